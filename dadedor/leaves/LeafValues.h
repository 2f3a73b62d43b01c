#pragma once
// What the leaf kinds (leaf meshes, cards, the older leaves) share about their templates and
// per-node values: the writer of one record from a row of a kind's table, and the name of the
// getters of a node's values and curves (node_core/ValueTable.h).
#include <cstdint>

#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/node_core/NodeValues.h"
#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/ValueTable.h"
#include "lumcommon_source/LumProperty.h"

class CGenerator;

// Fills r from one row of a kind's record table. Row fields: pszName, pszOptions, cType ('B'
// Boolean; 'I', 'E', 'M' integer; else real), fDefault, fVariance, fMin, fMax, nParentPreset and
// nProfilePreset (0 keeps the record's default) and pszFlags. The kind gives the second flag
// list, the seed group and whether the row is its "Leaves:Type" record (column override 0).
template <typename Row>
void WriteLeafRecord(SPropertyRecord& r, const Row& row, const char* pszFlags2, int nSeedGroup, bool bTypeRow)
{
    r = SPropertyRecord();
    r.m_sPath = row.pszName;
    r.m_vOptionNames = SplitOptionNames(row.pszOptions);
    const bool bInteger = row.cType == 'I' || row.cType == 'E' || row.cType == 'M';
    SetRecordTypeAndDefaults(r, row.cType == 'B' ? LUM_PROPERTY_BOOLEAN : bInteger ? LUM_PROPERTY_INTEGER : LUM_PROPERTY_REAL,
                             row.fDefault, row.fVariance);
    r.m_nUpdateGroup = nSeedGroup;
    r.m_fLowerLimit = row.fMin;
    r.m_fUpperLimit = row.fMax;
    if (row.nParentPreset != 0)
        r.m_nListCurvePreset = row.nParentPreset;
    if (row.nProfilePreset != 0)
        r.m_nProfilePreset = row.nProfilePreset;
    if (bTypeRow)
        r.m_nColumnOverrideIndex = 0;
    SetRecordFlagLists(r, row.pszFlags, pszFlags2);
}

// A node's values as the leaf kinds read them.
using SLeafValues = SNodeValueTable;
