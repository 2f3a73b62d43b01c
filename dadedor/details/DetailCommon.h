#pragma once
// Helpers the detail and surface kinds share: property rows as data (one table per kind, written
// into the kind's record table by its registrars or FillTemplate), the property-bar tabs, the
// class id of the mesh kinds, the frame turn of the cap and fin builders, the mesh pane's mesh id
// into a kind's rows, the hidden and export tests, the level records, skin lists and render rows,
// the mesh faces and leaf collision entry of fins and fronds, the lightmap resets, and the handles
// (rings, position and rotation, the proxies' and zones' arrows).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/SylvaformBaseObject.h"
#include "dadedor/node_core/ValueTable.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumTypes.h"
#include "lumcommon_source/LumVector.h"

class CNode;
class CNodeSkin;
class CTreeGeometry;
class LumProperty;
struct CSkinVertex;
struct SLeafCollisionEntry;
struct SMeshLod;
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
constexpr LumTypeId MeshClassId() { return LumMakeTypeId(0xECD0E107u, 0x4CCDA51Eu, 0xBE5806BAu, 0x6748E95Du); }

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

// The node offers no geometry (draws and exports nothing): it or its generator is hidden, it is
// deleted or, with bCulled, culled.
bool IsHiddenOrGone(const CNode& node, bool bCulled = true);
// The property filter the cap, frond, stitch and target kinds share: false for every property
// whose name contains "Lightmap:" and for the node's own "Common:Number of children".
bool IsDetailPropertyShown(const CNode& node, LumProperty* pProperty);
// The leaf kinds' material-list copy: the multi-value "Leaves:Type" of the source into the
// target when the target's list is empty (nothing for kinds without that property).
void CopyLeafTypeList(CNode* pSource, CNode* pTarget, bool bFlag);
// Record nIndex of a generator's table back to fValue with one parent curve of preset 1 (nothing
// for an entry that is missing or not a curve).
void ResetLightmapScalar(std::vector<LumProperty*>& vTable, int nIndex, float fValue);
// Record nIndex of a generator's table to fValue (notified only when that changes it) with its
// first parent curve (made when missing) a fresh one of preset 1, the others kept; nothing for an
// entry that is missing or not a curve.
void SetLightmapScalar(std::vector<LumProperty*>& vTable, int nIndex, float fValue);
// The mesh pane's mesh id into the first column of every row of a multi-property (one row made
// when there is none); nothing for a property that is not a multi-property.
void SetMeshOfEveryRow(LumProperty* pMeshes, int32_t nMeshId);

// Whether an export gathers the node: editable, and selected when only the selection is.
bool IsGathered(const CNode& node, const CTreeGeometry& geometry);

// A kind's level records: level 0 in the node, the further levels in an owned array. The
// record of a level, null outside.
template <class TRecord>
TRecord* LodRecordAt(TRecord& lod0, const std::unique_ptr<std::vector<TRecord>>& pLods, int nIndex)
{
    if (nIndex == 0)
        return &lod0;
    if (nIndex >= 1 && pLods && static_cast<size_t>(nIndex - 1) < pLods->size())
        return &(*pLods)[static_cast<size_t>(nIndex - 1)];
    return nullptr;
}
// A fresh array of the records above level 0 for nCount levels (none for one level, or when
// memory runs out).
template <class TRecord>
void ResetLodLevels(std::unique_ptr<std::vector<TRecord>>& pLods, int nCount)
{
    pLods.reset();
    if (nCount <= 1)
        return;
    try
    {
        pLods = std::make_unique<std::vector<TRecord>>(static_cast<size_t>(nCount - 1));
    }
    catch (const std::bad_alloc&)
    {
        pLods.reset();
    }
}

// The fin and frond kinds' skin lists and render rows: level nLod's first skin into vOut unless
// the node is hidden or gone or the record is missing or excluded.
template <class TNode>
void AddFirstSkinOfLevel(TNode& node, int nLod, std::vector<CNodeSkin*>& vOut)
{
    STwoSkinLod* pRecord = node.GetLodRecord(nLod);
    if (!IsHiddenOrGone(node) && pRecord != nullptr && !pRecord->IsExcluded())
        vOut.push_back(&pRecord->m_cFirst);
}
// The skin into the node's generator's render cache as a frond (the node's material value index
// nMaterialIndex, material nMaterial or 0 for none).
void AddFrondCacheEntry(CNode& node, int nMaterialIndex, CNodeSkin& skin, int nLod, int nRow, int nSlice,
                        int32_t nMaterial);
// The slice's render row of level nLod's first skin (SliceRecord) as a frond; nothing without a
// generator or for a node that is hidden, gone or not visible.
template <class TNode>
void AddFirstSkinSlice(TNode& node, int nLod, int nRow, int nSlice, int nSliceCount, int32_t nMaterial)
{
    if (node.GetGenerator() == nullptr || IsHiddenOrGone(node) || !node.IsVisibleFlagSet())
        return;
    if (STwoSkinLod* pRecord = SliceRecord(node, nLod, nRow, nSlice, nSliceCount))
        AddFrondCacheEntry(node, node.GetMaterialValueIndex(), pRecord->m_cFirst, nLod, nRow, nSlice, nMaterial);
}

// The faces of a mesh level into the skin (whose vertices the caller reserved): the triangles,
// and the quads when bQuads (else the skin's quads are cleared), that name only vertices of the
// level; when bTwoSided each face again after them, reversed and on the copies of the vertices
// that follow the level's own. The winding flips at the end when bMirrored.
void CopyMeshFaces(CNodeSkin& skin, const SMeshLod& lod, bool bQuads, bool bTwoSided, bool bMirrored);

// The part of a leaf collision entry the fin and frond kinds fill alike from their first skin:
// the box of the placed vertices its faces name, the weight (fWeight times a draw seeded by the
// node's angle and position), the pivot size (fPivotThreshold of the box's longest side, 0 for
// an empty box), the sibling rule of collision style nStyle, node, parent and faces.
void FillSkinCollisionEntry(SLeafCollisionEntry& entry, CNode& node, const CNodeSkin& skin, int32_t nStyle,
                            float fWeight, float fPivotThreshold);

// Handle i after the node's first handle index, reset; null, with the out-of-bounds warning
// (by index and count, or by the node's name when bByName), outside the list.
SPropertyHandle* ResetHandle(std::vector<SPropertyHandle>& vHandles, const CNode& node, int i, bool bByName);
// Handle i as a property ring of the node's record nRecord at vecAt, bound to the node's edit
// property of it when the node has properties; null as ResetHandle.
SPropertyHandle* ResetRingHandle(std::vector<SPropertyHandle>& vHandles, CNode& node, int i, bool bByName,
                                 const char* pszLabel, int nRecord, const LumVector3& vecAt);
// Handle i as the node's "Position" arrow (bPosition; second drag scale 10000) or "Rotation"
// ring (frame turned 90 degrees about Y, 45 degrees of arc either side in 32 segments, drag
// scales -500 and -5000), bound to the node's common property, at vecAt in frame; null, with
// the warning by name, outside the list.
SPropertyHandle* ResetPlacementHandle(std::vector<SPropertyHandle>& vHandles, CNode& node, int i, bool bPosition,
                                      const LumVector3& vecAt, const LumMatrix3& frame);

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
