#pragma once
// Helpers the detail and surface kinds share: property rows as data (one table per kind, written
// into the kind's record table by its registrars or FillTemplate), the property-bar tabs, the
// class id of the mesh kinds, the frame turn of the cap and fin builders, the hidden-or-gone
// test, the mesh pane's mesh id into a kind's rows and the rings and arrows of the proxies' and
// zones' handles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/SylvaformBaseObject.h"
#include "dadedor/node_core/ValueTable.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumTypes.h"
#include "lumcommon_source/LumVector.h"

class CNode;
class LumProperty;
struct CSkinVertex;
struct SPropertyHandle;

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
// Fills a kind's empty template: its seed slot names and nCount fresh records, each row written
// into the record of its index (a row outside the count is passed over); record nColumnRecord,
// unless -1, takes the column overrides from column 0. False, and nothing changes, when the
// template holds records already.
bool FillTemplate(PropertyRecordTable& records, std::vector<std::string>& vSeedNames,
                  std::vector<std::string> vSeeds, int nCount, const SPropertyRow* pRows, size_t nRows,
                  int nColumnRecord);
template <size_t N>
bool FillTemplate(PropertyRecordTable& records, std::vector<std::string>& vSeedNames,
                  std::vector<std::string> vSeeds, int nCount, const SPropertyRow (&rows)[N], int nColumnRecord = -1)
{
    return FillTemplate(records, vSeedNames, std::move(vSeeds), nCount, rows, N, nColumnRecord);
}
// {ECD0E107-A51E-4CCD-BA06-58BE5DE94867}: the class of branch-mesh, knot and stitch nodes.
LumTypeId MeshClassId();

// One tab of a kind's property bar: its name and the name prefixes it shows (joined by "|").
struct SPropertyTab
{
    const char* pszTab;
    const char* pszPrefixes;
};
// The kind's tabs into vGroups (emptied first): "Gen" ("Generation:") while generators are
// edited, then the tabs in their order.
void FillPropertyTabs(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited, const SPropertyTab* pTabs,
                      size_t nTabs);
template <size_t N>
void FillPropertyTabs(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited, const SPropertyTab (&tabs)[N])
{
    FillPropertyTabs(vGroups, bGeneratorsEdited, tabs, N);
}
// Whether generators are being edited: no application, or its edit mode below 4 (node editing).
bool AreGeneratorsEdited();
bool NameHas(const std::string& name, const char* psz);
// The angle in degrees between two vectors: 0 when either is zero or q >= 1, 180 for q <= -1.
float AngleBetween(const LumVector3& a, const LumVector3& b);
// Turns the vertex's normal, binormal and tangent so that the normal points along v; nothing
// for angles up to 0.001 degrees. A v opposite the normal turns about an axis perpendicular to
// the normal (the tangent when it is, else any). Answers whether the frame turned.
bool TurnFrameToward(CSkinVertex& vertex, const LumVector3& v);

// The node offers no geometry: it or its generator is hidden, it is deleted or, with bCulled,
// culled.
bool IsHiddenOrGone(const CNode& node, bool bCulled);
// The property filter the cap, frond, stitch and target kinds share: false for every property
// whose name contains "Lightmap:" and for the node's own "Common:Number of children".
bool IsDetailPropertyShown(const CNode& node, LumProperty* pProperty);
// The leaf kinds' material-list copy: the multi-value "Leaves:Type" of the source into the
// target when the target's list is empty (nothing for kinds without that property).
void CopyLeafTypeList(CNode* pSource, CNode* pTarget, bool bFlag);
// The mesh pane's mesh id into the first column of every row of a multi-property (one row made
// when there is none); nothing for a property that is not a multi-property.
void SetMeshOfEveryRow(LumProperty* pMeshes, int32_t nMeshId);

// One of the three rotation rings of a proxy's or zone's manipulators: it turns record nRecord;
// drag scales and the label's arc in degrees.
struct SRotationRing
{
    const char* pszLabel;
    int nRecord;
    float afDrag[2];
    float afLabelArc[2];
};
// The sizes of a kind's rings and offset arrows.
struct SRingsAndArrowsLook
{
    float fRingSize, fRingScale, fInnerRadius, fOuterRadius;
    float fArrowSize, fArrowScale, fArrowDrag;
};
// Fills the node's handles from its first handle index: three rings about vecPosition in
// ringFrames (bound to their records when the node has properties), then three offset arrows
// ("X offset" .. "Z offset", bound to the node's offsets) in arrowFrame from arrowEnds[i][0] to
// arrowEnds[i][1]. A handle out of bounds gives a warning and ends the filling.
void FillRingsAndArrows(std::vector<SPropertyHandle>& vHandles, CNode& node, const LumVector3& vecPosition,
                        const SRotationRing (&rings)[3], const LumMatrix3 (&ringFrames)[3],
                        const LumMatrix3& arrowFrame, const LumVector3 (&arrowEnds)[3][2],
                        const SRingsAndArrowsLook& look);

}  // namespace DetailKinds
