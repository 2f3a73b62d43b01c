#pragma once
// What the leaf kinds (leaf meshes, cards, the older leaves) share about their templates and
// per-node values: the writer of one record from a row of a kind's table, and the name of the
// getters of a node's values and curves (node_core/ValueTable.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/node_core/NodeValues.h"
#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/ValueTable.h"
#include "lumcommon_source/LumProperty.h"

class CGenerator;
class CSplineProperty;

// The columns every leaf kind's record table begins with: the value index, the path, the type
// ('R' real, 'I' integer, 'E' enumeration, 'B' Boolean, 'M' material rows), default, variance,
// limits, the seed group's letter (the kind's), the parent and profile presets (0 keeps the
// record's default) and the flag bits of bytes A to D as bit numbers and ranges ("0-1,4-7,24").
struct SLeafRowHead
{
    int nIndex;
    const char* pszName;
    char cType;
    float fDefault;
    float fVariance;
    float fMin;
    float fMax;
    char cSeed;
    int nParentPreset;
    int nProfilePreset;
    const char* pszFlags;
};

// A row of the tables that also give the second flag byte's bits, the display position and the
// options joined by '|' (leaf meshes, batched leaves).
struct SLeafPlacedRow : SLeafRowHead
{
    const char* pszFlags2;
    int nPosition;
    const char* pszOptions;
};

// The seed groups of the mesh leaf kinds (leaf meshes, cards): 'L' Leaves, 'D' LOD, 'V' Vertex
// colors; -1 for none.
int MeshLeafSeedGroup(char cSeed);

// The report of a leaf kind whose records do not match its values (a format with the node's name).
inline constexpr char kLeafTemplateMismatchMessage[] =
    "<alert>[INTERNAL ERROR - %s]LeafNode template does not have matching property order and property record "
    "vectors.\n";

// Starts a leaf kind's template: false when it is built already; else names the seed slots and
// gives one empty record per value, for the kind's registrars to write.
bool BeginLeafTemplate(PropertyRecordTable& vRecords, std::vector<std::string>& vSeedNames,
                       std::vector<std::string> vNames, int nCount);

// A generator curve property's parent-level list set to one curve of preset nPreset.
void ResetParentCurves(CSplineProperty& p, int nPreset);

// Whether a row's path lies in the group pszGroup ("Leaves:").
template <typename Row>
bool LeafRowInGroup(const Row& row, const char* pszGroup)
{
    return std::strncmp(row.pszName, pszGroup, std::strlen(pszGroup)) == 0;
}

// Writes the record of every row of a kind's table that bTake(row) takes, with
// write(record, row); rows whose index lies outside vRecords are passed by.
template <typename Row, size_t N, typename Take, typename Write>
void WriteLeafRows(PropertyRecordTable& vRecords, const Row (&rows)[N], Take bTake, Write write)
{
    for (const Row& row : rows)
        if (bTake(row) && row.nIndex >= 0 && row.nIndex < static_cast<int>(vRecords.size()))
            write(vRecords[static_cast<size_t>(row.nIndex)], row);
}

// The display order of a table with a position column: entry p is the index of the row shown at
// position p, -1 where no row is.
template <int TCount, typename Row, size_t N>
std::array<int, TCount> LeafDisplayOrder(const Row (&rows)[N])
{
    std::array<int, TCount> a;
    a.fill(-1);
    for (const Row& row : rows)
        if (row.nPosition >= 0 && row.nPosition < TCount)
            a[static_cast<size_t>(row.nPosition)] = row.nIndex;
    return a;
}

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
