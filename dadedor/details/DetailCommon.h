#pragma once
// Helpers the detail kinds share: property rows as data (one table per kind, written into the
// kind's record table by its registrars) and the frame turn of the cap and fin builders.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/ValueTable.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CNode;
class LumProperty;
struct CSkinVertex;

namespace DetailKinds {

// One record as registered. Type 'R' real, 'I' integer, 'E' enumeration, 'B' Boolean, 'M'
// material rows, 'D' displacement source. Seed: the seed slot (0, 1, 2) or -1. Presets 0 keep
// the record's defaults. Flag bits and second-byte bits as lists of bit numbers and ranges
// ("0-1,4-7,24"), the bits of SPropertyRecord's flag bytes A to D in order, then E.
struct SPropertyRow
{
    int nIndex;
    const char* pszName;
    char cType;
    float fDefault;
    float fVariance;
    float fMin;
    float fMax;
    int nSeed;
    int nParentPreset;
    int nProfilePreset;
    const char* pszFlags;
    const char* pszFlags2;
    const char* pszOptions;
};

// Writes the row into the record (a fresh record first).
void WriteRecord(SPropertyRecord& record, const SPropertyRow& row);
bool NameHas(const std::string& name, const char* psz);
// The angle in degrees between two vectors: 0 when either is zero or q >= 1, 180 for q <= -1.
float AngleBetween(const LumVector3& a, const LumVector3& b);
// Turns the vertex's normal, binormal and tangent so that the normal points along v; nothing
// for angles up to 0.001 degrees. A v opposite the normal turns about an axis perpendicular to
// the normal (the tangent when it is, else any). Answers whether the frame turned.
bool TurnFrameToward(CSkinVertex& vertex, const LumVector3& v);

// The property filter the cap, frond, stitch and target kinds share: false for every property
// whose name contains "Lightmap:" and for the node's own "Common:Number of children".
bool IsDetailPropertyShown(const CNode& node, LumProperty* pProperty);
// The leaf kinds' material-list copy: the multi-value "Leaves:Type" of the source into the
// target when the target's list is empty (nothing for kinds without that property).
void CopyLeafTypeList(CNode* pSource, CNode* pTarget, bool bFlag);
// The mesh pane's mesh id into the first column of every row of a multi-property (one row made
// when there is none); nothing for a property that is not a multi-property.
void SetMeshOfEveryRow(LumProperty* pMeshes, int32_t nMeshId);

}  // namespace DetailKinds
