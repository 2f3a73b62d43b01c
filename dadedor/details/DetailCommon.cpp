/*
 * Gives several node kinds one set of helpers for property tables, vertex frames, row copying,
 * mesh faces, collision entries and edit handles. FillTemplate turns a table of rows into property
 * records through WriteRecord, and FillPropertyTabs groups properties by name prefix.
 * CopyMeshFaces fills a skin's index buffers after dropping faces with bad indices, and
 * FillSkinCollisionEntry reads such buffers to build a box and a random weight. The handle
 * functions go through ResetHandle, which finds the slot inside the node's block and returns null
 * when it is out of range. The helpers keep no changing state of their own and work on what the
 * caller passes in.
 */
#include "dadedor/details/DetailCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/details/NodeExport.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

namespace DetailKinds {


void WriteRecord(SPropertyRecord& r, const SPropertyRow& row)
{
    // Starting from a fresh record means a slot written twice keeps nothing from the first row.
    r = SPropertyRecord();
    r.m_sPath = row.pszName;
    r.m_vOptionNames = SplitOptionNames(row.pszOptions);
    // The boolean case below sets no variance, so the zero written here is what it keeps.
    r.m_defaultValue.m_uiBits = 0;
    r.m_defaultVariance.m_uiBits = 0;
    switch (row.cType)
    {
    case 'B':
        r.m_nType = LUM_PROPERTY_BOOLEAN;
        r.m_defaultValue.m_ucBool = row.fDefault != 0.0f ? 1 : 0;
        break;
    // These four letters share integer storage. The casts cut toward zero, so a default of 2.9 is
    // stored as 2 and -2.9 as -2.
    case 'I':
    case 'E':
    case 'M':
    case 'D':
        r.m_nType = LUM_PROPERTY_INTEGER;
        r.m_defaultValue.m_nInt = static_cast<int32_t>(row.fDefault);
        r.m_defaultVariance.m_nInt = static_cast<int32_t>(row.fVariance);
        break;
    // A letter not listed above is treated as a real number.
    default:
        r.m_nType = LUM_PROPERTY_REAL;
        r.m_defaultValue.m_fReal = row.fDefault;
        r.m_defaultVariance.m_fReal = row.fVariance;
        break;
    }
    r.m_nUpdateGroup = row.nSeed;
    r.m_fLowerLimit = row.fMin;
    r.m_fUpperLimit = row.fMax;
    // Zero in a row means "not given" for both presets: the record then keeps the value it was
    // constructed with, so a row cannot ask for preset 0 explicitly.
    if (row.nParentPreset != 0)
        r.m_nListCurvePreset = row.nParentPreset;
    if (row.nProfilePreset != 0)
        r.m_nProfilePreset = row.nProfilePreset;
    SetRecordFlagLists(r, row.pszFlags, row.pszFlags2);
}

// Fills the table once: if it already has records, nothing changes, the seed names included, and
// the result is false. A row's nIndex is its slot, so the order of rows matters only for
// duplicates, where the last one wins. Rows outside 0 to nCount - 1 are skipped, and slots that no
// row names stay default records.
bool FillTemplate(PropertyRecordTable& records, std::vector<std::string>& vSeedNames, std::vector<std::string> vSeeds,
                  int nCount, const SPropertyRow* pRows, size_t nRows, int nColumnRecord)
{
    if (!records.empty())
        return false;
    vSeedNames = std::move(vSeeds);
    records.assign(static_cast<size_t>(std::max(nCount, 0)), SPropertyRecord());
    for (size_t i = 0; i < nRows; ++i)
        if (pRows[i].nIndex >= 0 && pRows[i].nIndex < nCount)
            WriteRecord(records[static_cast<size_t>(pRows[i].nIndex)], pRows[i]);
    // Must follow the row loop, because WriteRecord resets the whole record and would wipe this
    // index. A negative nColumnRecord means the table has no such column.
    if (nColumnRecord >= 0 && nColumnRecord < nCount)
        records[static_cast<size_t>(nColumnRecord)].m_nColumnOverrideIndex = 0;
    return true;
}

// Rebuilds the list from empty, so repeated calls do not pile up tabs. The generation tab, when
// wanted, comes before those of the table.
void FillPropertyTabs(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited, const SPropertyTab* pTabs,
                      size_t nTabs)
{
    vGroups.clear();
    if (bGeneratorsEdited)
        AddPropertyGroup(vGroups, "Gen", "Generation:");
    for (size_t i = 0; i < nTabs; ++i)
        AddPropertyGroup(vGroups, pTabs[i].pszTab, pTabs[i].pszPrefixes);
}

bool AreGeneratorsEdited()
{
    // With no application object the answer is true; otherwise edit modes below 4 count, so mode 3
    // gives true and mode 4 false.
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp == nullptr || pApp->GetEditMode() < 4;
}

// Matches the text anywhere in the name, not just at the start, and is case sensitive.
bool NameHas(const std::string& name, const char* psz) { return name.find(psz) != std::string::npos; }

// Returns degrees from 0 to 180; the inputs need not be unit length. For (2,0,0) and (0,3,0), k is
// 6 and q is 0, which gives 90.
float AngleBetween(const LumVector3& a, const LumVector3& b)
{
    const float k = a.Length() * b.Length();
    // Written as a negated test so that a NaN length is caught along with zero, before the
    // division.
    if (!(k > 0.0f))
        return 0.0f;
    const float q = a.Dot(b) / k;
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos would return
    // NaN; the two limits answer those cases directly.
    if (q >= 1.0f)
        return 0.0f;
    if (q <= -1.0f)
        return 180.0f;
    return std::acos(q) * 57.295776f;
}

// Rotates normal, tangent and binormal by one matrix so that the normal points along v and the
// angles between the three stay as they were. Returns false, with the vertex untouched, when the
// turn is 0.001 degrees or less or no axis can be found.
bool TurnFrameToward(CSkinVertex& vertex, const LumVector3& v)
{
    const float fAngle = AngleBetween(vertex.m_vNormal, v);
    if (!(fAngle > 0.001f))
        return false;
    LumVector3 axis = vertex.m_vNormal.Cross(v).Normalized();
    if (!(axis.Length() > 0.0f))
    {
        // Opposite vectors: any perpendicular axis turns the normal onto v.
        const LumVector3 n = vertex.m_vNormal.Normalized();
        // Removes the part of the tangent that lies along the normal, leaving a perpendicular
        // axis. If nearly nothing remains, a world axis is crossed with n instead: X normally, Y
        // when n lies close to X, since crossing near-parallel vectors gives almost zero. For n =
        // (1,0,0) the result is (0,0,-1).
        LumVector3 t = vertex.m_vTangent - n * vertex.m_vTangent.Dot(n);
        if (!(t.Length() > 1e-6f))
            t = std::fabs(n.x) < 0.9f ? LumVector3{1.0f, 0.0f, 0.0f}.Cross(n) : LumVector3{0.0f, 1.0f, 0.0f}.Cross(n);
        axis = t.Normalized();
        if (!(axis.Length() > 0.0f))
            return false;
    }
    LumMatrix3 R;
    R.RotateAxisAngle(axis, fAngle);
    vertex.m_vNormal = R.Transform(vertex.m_vNormal);
    vertex.m_vTangent = R.Transform(vertex.m_vTangent);
    vertex.m_vBinormal = R.Transform(vertex.m_vBinormal);
    return true;
}

}  // namespace DetailKinds

// ---- Behaviour the detail kinds share with the leaf kinds ----

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/PropertyTableEdits.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMultiProperty.h"

namespace DetailKinds {

// A node also counts as hidden when its generator is. Culling is considered only if bCulled is
// set, so callers can choose to keep culled nodes.
bool IsHiddenOrGone(const CNode& node, bool bCulled)
{
    const CGenerator* pGenerator = node.GetGenerator();
    return node.IsHidden() || (pGenerator != nullptr && pGenerator->IsHidden()) || node.IsDeleted() ||
           (bCulled && node.IsCulled());
}

bool IsDetailPropertyShown(const CNode& node, LumProperty* pProperty)
{
    // A null property counts as shown; the tests after this one need a real pointer.
    if (pProperty == nullptr)
        return true;
    if (pProperty == node.GetCommonProperty(CNode::PROP_NUM_CHILDREN))
        return false;
    return !NameHas(pProperty->GetName(), "Lightmap:");
}

namespace {

// One cell of a row list, copied as its column's type.
void CopyCell(LumProperty& from, LumProperty& to)
{
    // Both cells must be curves for this path. The static casts rely on IsCurve being true only
    // for CSplineProperty objects.
    if (from.IsCurve() && to.IsCurve())
    {
        // The weight column: value, variance and curves.
        static_cast<CSplineProperty&>(to).CopyFrom(static_cast<const CSplineProperty&>(from));
        static_cast<CSplineProperty&>(to).OnEdited();
        return;
    }
    // The target's type decides, and the source is read through the matching getter. Types not
    // named here are copied as integers.
    switch (to.GetType())
    {
    case LUM_PROPERTY_REAL:
        to.SetFloat(from.GetFloat());
        break;
    case LUM_PROPERTY_BOOLEAN:
        to.SetBool(from.GetRawValue().m_ucBool != 0);
        break;
    case LUM_PROPERTY_STRING:
    case LUM_PROPERTY_FILENAME:
    case LUM_PROPERTY_FOLDER:
        to.SetString(from.GetString());
        break;
    default:
        to.SetInt(from.GetInt());
        break;
    }
}

}  // namespace

// Copies rows only into an empty list, so a target that already has rows is never merged or
// overwritten, and a second call after a successful copy does nothing.
void CopyLeafTypeList(CNode* pSource, CNode* pTarget, bool /*bFlag*/)
{
    if (pSource == nullptr || pTarget == nullptr || pSource == pTarget)
        return;
    auto* pFrom = dynamic_cast<LumMultiProperty*>(pSource->FindProperty("Leaves:Type"));
    auto* pTo = dynamic_cast<LumMultiProperty*>(pTarget->FindProperty("Leaves:Type"));
    if (pFrom == nullptr || pTo == nullptr || pTo->GetRowCount() != 0)
        return;
    for (int r = 0; r < pFrom->GetRowCount(); ++r)
    {
        const std::vector<LumProperty*> vFrom = pFrom->GetRow(r);
        pTo->AddRow();
        // The new row is fetched again from the end of the list after AddRow. Cells are then
        // paired by position up to the shorter row, and null cells are skipped.
        const std::vector<LumProperty*> vTo = pTo->GetRow(pTo->GetRowCount() - 1);
        for (size_t c = 0; c < vFrom.size() && c < vTo.size(); ++c)
            if (vFrom[c] != nullptr && vTo[c] != nullptr)
                CopyCell(*vFrom[c], *vTo[c]);
    }
}

// Sets the value and cuts the parent curves down to a single one with preset 1, then reports the
// edit even if the value was already the same.
void ResetLightmapScalar(std::vector<LumProperty*>& vTable, int nIndex, float fValue)
{
    CSplineProperty* p = PropertyTableEdits::TableCurve(vTable, nIndex);
    if (p == nullptr)
        return;
    p->m_fValue = fValue;
    LumBezierSpline curve;
    curve.SetPreset(1);
    p->m_vecParentCurves.assign(1, curve);
    p->OnEdited();
}

// Gentler than ResetLightmapScalar: the edit is reported only when the value differs, and just the
// first parent curve is replaced, so further ones survive.
void SetLightmapScalar(std::vector<LumProperty*>& vTable, int nIndex, float fValue)
{
    CSplineProperty* p = PropertyTableEdits::TableCurve(vTable, nIndex);
    if (p == nullptr)
        return;
    if (p->m_fValue != fValue)
    {
        p->m_fValue = fValue;
        p->OnEdited();
    }
    LumBezierSpline curve;
    curve.SetPreset(1);
    if (p->m_vecParentCurves.empty())
        p->m_vecParentCurves.push_back(curve);
    else
        p->m_vecParentCurves.front() = curve;
}

void SetMeshOfEveryRow(LumProperty* pMeshes, int32_t nMeshId)
{
    auto* pMulti = dynamic_cast<LumMultiProperty*>(pMeshes);
    if (pMulti == nullptr)
        return;
    // An empty list gets one row first, otherwise the mesh id would have nowhere to go. The id
    // goes into column 0 of each row.
    if (pMulti->GetRowCount() == 0)
        pMulti->AddRow();
    for (int r = 0; r < pMulti->GetRowCount(); ++r)
    {
        const std::vector<LumProperty*> vRow = pMulti->GetRow(r);
        if (!vRow.empty() && vRow[0] != nullptr)
            vRow[0]->SetInt(nMeshId);
    }
}

bool IsGathered(const CNode& node, const CTreeGeometry& geometry) { return IsNodeExported(node, geometry.m_Settings); }

void AddFrondCacheEntry(CNode& node, int nMaterialIndex, CNodeSkin& skin, int nLod, int nRow, int nSlice,
                        int32_t nMaterial)
{
    // The node must have a generator, as it is used without a test. A negative material becomes 0
    // before the unsigned cast, which would otherwise turn -1 into 4294967295.
    node.GetGenerator()->FindOrCreateRenderCacheEntry(GeometryKind::FROND, nRow, nMaterialIndex, nLod, nSlice,
                                                      static_cast<uint32_t>(std::max(nMaterial, 0)), &skin, 0, 0, 0);
}

namespace {

// The faces of n corners in vFrom that name only vertices below nv.
std::vector<uint32_t> KeptFaces(const std::vector<uint32_t>& vFrom, size_t n, size_t nv)
{
    std::vector<uint32_t> vKept;
    vKept.reserve(vFrom.size());
    // The bound is written as i + n - 1 so that an incomplete face at the end is left out: with n
    // = 3 and 7 indices, faces start at 0 and 3, and the seventh index is dropped.
    for (size_t i = 0; i + n - 1 < vFrom.size(); i += n)
    {
        bool bKept = true;
        for (size_t k = 0; k < n; ++k)
            bKept = bKept && vFrom[i + k] < nv;
        if (bKept)
            vKept.insert(vKept.end(), vFrom.begin() + static_cast<std::ptrdiff_t>(i),
                         vFrom.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    return vKept;
}

}  // namespace

// Writes indices only. With bTwoSided the skin's vertices must hold the mesh's vertices twice, the
// second copy directly after the first, since back faces are addressed by adding nv.
void CopyMeshFaces(CNodeSkin& skin, const SMeshLod& lod, bool bQuads, bool bTwoSided, bool bMirrored)
{
    const size_t nv = lod.m_vVertices.size();
    const uint32_t uiSides = bTwoSided ? 2u : 1u;
    // The faces to pOut, then when two-sided each again on the copied vertices, its corners in
    // the back order (a triangle keeps its first corner, a quad turns whole).
    const auto Write = [&](uint32_t* pOut, const std::vector<uint32_t>& vFaces, size_t n, const size_t* pBack) {
        std::copy(vFaces.begin(), vFaces.end(), pOut);
        if (!bTwoSided)
            return;
        // With nv = 4, triangle 0 1 2 gets the back face 4 6 5, and quad 0 1 2 3 gets 7 6 5 4. The
        // back faces follow all the front faces in the buffer.
        for (size_t i = 0; i < vFaces.size(); i += n)
            for (size_t k = 0; k < n; ++k)
                pOut[vFaces.size() + i + k] = vFaces[i + pBack[k]] + static_cast<uint32_t>(nv);
    };
    static const size_t kTriangleBack[3] = {0, 2, 1};
    static const size_t kQuadBack[4] = {3, 2, 1, 0};
    const std::vector<uint32_t> vTriangles = KeptFaces(lod.m_vIndices, 3, nv);
    // Space for both sides is reserved before m_pIndices is read, because Write fills the buffer
    // without checking its size.
    skin.ReserveIndices(static_cast<uint32_t>(vTriangles.size() * uiSides));
    Write(skin.m_pIndices, vTriangles, 3, kTriangleBack);
    skin.SetIndexCount(static_cast<uint32_t>(vTriangles.size() * uiSides));
    if (bQuads)
    {
        const std::vector<uint32_t> vQuads = KeptFaces(lod.m_vQuadIndices, 4, nv);
        skin.ReserveQuadIndices(static_cast<uint32_t>(vQuads.size() * uiSides));
        Write(skin.m_pQuadIndices, vQuads, 4, kQuadBack);
        skin.m_uiNumQuadIndices = static_cast<uint32_t>(vQuads.size() * uiSides);
    }
    else
        skin.ClearQuadIndices(true);
    // Comes last so that the flip works on the finished indices.
    if (bMirrored)
        skin.FlipWinding();
}

void FillSkinCollisionEntry(SLeafCollisionEntry& entry, CNode& node, const CNodeSkin& skin, int32_t nStyle,
                            float fWeight, float fPivotThreshold)
{
    // Grows the box already in the entry, so the caller decides its starting limits. Going through
    // the indices leaves out vertices that no face uses, and indices past the vertex count are
    // ignored.
    for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
    {
        const uint32_t k = skin.m_pIndices[i];
        if (k >= skin.m_uiNumVertices)
            continue;
        const LumVector3& p = skin.m_pVertices[k].m_vPosition;
        for (int c = 0; c < 3; ++c)
        {
            entry.m_afBox[c] = std::min(entry.m_afBox[c], p[c]);
            entry.m_afBox[3 + c] = std::max(entry.m_afBox[3 + c], p[c]);
        }
    }
    SRandomPosition position = 0;
    const LumVector3 x = node.GetPosition();
    // The seed depends only on the node's angle and position, cut to whole steps. An angle of 0.5
    // at (1,2,3) gives 250 + 300 + 200 + 100 = 850. Going through int32_t keeps negative
    // coordinates valid, and the unsigned sum may wrap harmlessly.
    const uint32_t uSeed = static_cast<uint32_t>(static_cast<int32_t>(node.GetEditedAngle() * 500.0f)) +
                           static_cast<uint32_t>(static_cast<int32_t>(x.z * 100.0f)) +
                           static_cast<uint32_t>(static_cast<int32_t>(x.y * 100.0f)) +
                           static_cast<uint32_t>(static_cast<int32_t>(x.x * 100.0f));
    FoldSeed(position, uSeed);
    entry.m_fWeight = fWeight * DrawRandom(position);
    float fLargest = 0.0f;
    bool bEmpty = false;
    for (int c = 0; c < 3; ++c)
    {
        const float d = entry.m_afBox[3 + c] - entry.m_afBox[c];
        // A maximum below its minimum, or a NaN, on one axis marks the box as empty and forces the
        // pivot size to 0. Otherwise the longest side counts: sides 2, 5 and 1 with a threshold of
        // 0.1 give 0.5.
        bEmpty = bEmpty || !(d >= 0.0f);
        fLargest = std::max(fLargest, d);
    }
    entry.m_fPivotSize = bEmpty ? 0.0f : fPivotThreshold * fLargest;
    entry.m_ucIgnoreSiblings = nStyle == 1 ? 1 : 0;
    entry.m_pParent = node.GetParentNode();
    entry.m_pLeaf = &node;
    entry.m_nIndexCount = static_cast<int32_t>(skin.m_uiNumIndices);
    entry.m_fTolerance = 0.1f;
    // The entry borrows the skin's buffers. If the skin reallocates or frees them, these pointers
    // go stale and the entry must be filled again.
    entry.m_pVertices = skin.m_pVertices;
    entry.m_pIndices = skin.m_pIndices;
}

// Slot i is counted from the node's first handle index; a negative first index means the node has
// no block. With a first index of 6 and 9 handles, i = 2 is the last valid slot and i = 3 returns
// null. The result points into the vector, so it is valid only until the vector is resized.
SPropertyHandle* ResetHandle(std::vector<SPropertyHandle>& vHandles, const CNode& node, int i, bool bByName)
{
    const int e = node.GetFirstHandleIndex();
    const int n = static_cast<int>(vHandles.size());
    if (e < 0 || e + i >= n)
    {
        // bByName changes only the wording of the warning, not the outcome.
        if (bByName)
            LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                                    node.GetName().c_str(), e + i);
        else
            LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", e + i,
                                    n);
        return nullptr;
    }
    SPropertyHandle& h = vHandles[static_cast<size_t>(e + i)];
    // Clears what an earlier use left, so callers need to set only the fields that differ from the
    // defaults.
    h = SPropertyHandle();
    return &h;
}

SPropertyHandle* ResetRingHandle(std::vector<SPropertyHandle>& vHandles, CNode& node, int i, bool bByName,
                                 const char* pszLabel, int nRecord, const LumVector3& vecAt)
{
    SPropertyHandle* pHandle = ResetHandle(vHandles, node, i, bByName);
    if (pHandle == nullptr)
        return nullptr;
    SPropertyHandle& h = *pHandle;
    h.m_sLabel = pszLabel;
    h.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
    h.m_pOwner = &node;
    // A node without its own properties still gets a ring, but one bound to nothing.
    h.m_pBoundProperty = node.HasNodeProperties() ? node.GetEditProperty(nRecord) : nullptr;
    h.m_nValueIndex = nRecord;
    h.m_vecPosition = vecAt;
    return pHandle;
}

SPropertyHandle* ResetPlacementHandle(std::vector<SPropertyHandle>& vHandles, CNode& node, int i, bool bPosition,
                                      const LumVector3& vecAt, const LumMatrix3& frame)
{
    constexpr float kRadians = 1.0f / 57.295776f;
    SPropertyHandle* pHandle = ResetHandle(vHandles, node, i, true);
    if (pHandle == nullptr)
        return nullptr;
    SPropertyHandle& h = *pHandle;
    h.m_sLabel = bPosition ? "Position" : "Rotation";
    h.m_nKind = bPosition ? SPropertyHandle::KIND_POSITION : SPropertyHandle::KIND_PROPERTY_RING;
    h.m_pOwner = &node;
    h.m_pBoundProperty = node.GetCommonProperty(bPosition ? CNode::PROP_POSITION : CNode::PROP_ROTATION);
    // The property comes from the common set rather than from a numbered record, hence no record
    // index.
    h.m_nValueIndex = -1;
    h.m_vecPosition = vecAt;
    h.m_matFrame = frame;
    // The position handle keeps the caller's frame as it is; the quarter turn and the arc below
    // apply only to the rotation ring.
    if (bPosition)
    {
        h.m_afDragScale[1] = 10000.0f;
        return pHandle;
    }
    h.m_matFrame.RotateY(90.0f);
    h.m_nStyle = 32;
    // Arc limits are stored in radians, so this is about -0.785 to 0.785.
    h.m_afArc[0] = -45.0f * kRadians;
    h.m_afArc[1] = 45.0f * kRadians;
    h.m_afDragScale[0] = -500.0f;
    h.m_afDragScale[1] = -5000.0f;
    return pHandle;
}

// Fills six consecutive slots of the node's block: 0 to 2 for the rings, 3 to 5 for the offset
// arrows. Slots are taken in rising order, so the first one out of range ends the work with a
// single warning, and the handles before it stay filled.
void FillRingsAndArrows(std::vector<SPropertyHandle>& vHandles, CNode& node, const LumVector3& vecPosition,
                        const SRotationRing (&rings)[3], const LumMatrix3 (&ringFrames)[3],
                        const LumMatrix3& arrowFrame, const LumVector3 (&arrowEnds)[3][2],
                        const SRingsAndArrowsLook& look)
{
    constexpr float kRadians = 0.017453292f;
    for (int i = 0; i < 3; ++i)
    {
        const SRotationRing& ring = rings[i];
        SPropertyHandle* pHandle = ResetRingHandle(vHandles, node, i, false, ring.pszLabel, ring.nRecord, vecPosition);
        if (pHandle == nullptr)
            return;
        SPropertyHandle& h = *pHandle;
        h.m_matFrame = ringFrames[i];
        h.m_fSize = look.fRingSize;
        h.m_fScale = look.fRingScale;
        h.m_fInnerRadius = look.fInnerRadius;
        h.m_fOuterRadius = look.fOuterRadius;
        h.m_nStyle = 69;
        h.m_afArc[0] = -35.0f * kRadians;
        h.m_afArc[1] = 35.0f * kRadians;
        h.m_afDragScale[0] = ring.afDrag[0];
        h.m_afDragScale[1] = ring.afDrag[1];
        h.m_afHalfAngles[0] = 40.0f;
        h.m_afHalfAngles[1] = 70.0f;
        // The label arcs arrive in degrees and are converted here, unlike m_afHalfAngles above,
        // which is stored without conversion.
        h.m_afLabelArc[0] = ring.afLabelArc[0] * kRadians;
        h.m_afLabelArc[1] = ring.afLabelArc[1] * kRadians;
        h.m_aucShow[0] = h.m_aucShow[1] = 1;
        h.m_aucOptions[1] = 1;
    }
    // The offsets, the labels and arrowEnds share one index, so all three must stay in X, Y, Z
    // order.
    static const int kOffsets[3] = {CNode::PROP_X, CNode::PROP_Y, CNode::PROP_Z};
    static const char* const kLabels[3] = {"X offset", "Y offset", "Z offset"};
    for (int i = 0; i < 3; ++i)
    {
        SPropertyHandle* pHandle = ResetHandle(vHandles, node, 3 + i, true);
        if (pHandle == nullptr)
            return;
        SPropertyHandle& h = *pHandle;
        h.m_sLabel = kLabels[i];
        h.m_nKind = SPropertyHandle::KIND_POSITION;
        h.m_pOwner = &node;
        h.m_matFrame = arrowFrame;
        // Each arrow runs from the first point of its pair to the second.
        h.m_vecPosition = arrowEnds[i][0];
        h.m_vecTip = arrowEnds[i][1];
        h.m_pBoundProperty = node.GetCommonProperty(kOffsets[i]);
        h.m_fSize = look.fArrowSize;
        h.m_fScale = look.fArrowScale;
        h.m_afDragScale[0] = look.fArrowDrag;
        h.m_afDragScale[1] = 500.0f;
    }
}

}  // namespace DetailKinds
