/*
 * Carries the build, level of detail, collision, export and handle steps that card and leaf mesh
 * nodes share. The code is a template over the kind: casts to TKind reach the kind's bounds, level
 * meshes and handle filling, and its constant record tables say which value holds what. The steps
 * communicate through the node's two-skin LOD records, level 0 being a member and further levels
 * an optional vector. Level 0 must hold its vertices before BuildLod or the collision pass runs,
 * since both read them and give up on an empty skin.
 */
#include "dadedor/leaves/MeshLeafNode.h"

#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/NodeExport.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/LeafOrientation.h"
#include "dadedor/leaves/LeafValues.h"
#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/PropertyTableEdits.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Degrees to radians, pi / 180: 135 degrees become about 2.356.
constexpr float kMeshLeafRadians = 0.017453292f;

}  // namespace

// TWindScalar serves as the index of both the node's value and the generator's record, so the two
// tables must keep the same order. A node without a generator is left as it is.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ResetWindValues()
{
    if (this->m_pGenerator != nullptr)
        this->m_pGenerator->ApplyRecordToNode(this, TWindScalar);
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ResetLightmapValues()
{
    if (this->m_pGenerator != nullptr)
        this->m_pGenerator->ApplyRecordToNode(this, TLightmapWeight);
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SaveXml(LumMasterXMLInterface& xml)
{
    CNode::SaveXml(xml);
    // Written for every node, editable or not and also into backups: the choice is the user's.
    if (m_nChoiceOverride != 0)
        xml.WriteChildInt("AltOffset", m_nChoiceOverride);
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::LoadXml(LumMasterXMLInterface& xml)
{
    // A missing entry reads as 0 and so clears an earlier choice, which matches SaveXml leaving a
    // zero choice out.
    m_nChoiceOverride = xml.ReadChildInt("AltOffset", 0);
    CNode::LoadXml(xml);
    // Comes last, after both the choice and the base class's data have been replaced.
    this->Invalidate();
}

// Index 0 is the column that WriteLeafRecord assigns to a kind's type record, so the choice is
// stored under it. Other indices are ignored here and read back as 0 by GetColumnOverride.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SetColumnOverride(int nIndex, int32_t nValue)
{
    if (nIndex == 0)
        m_nChoiceOverride = nValue;
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
int32_t TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::GetColumnOverride(int nIndex) const
{
    return nIndex == 0 ? m_nChoiceOverride : 0;
}

// Worked out at each call from the node's own choice and the override, so a change to either takes
// effect without a refresh step.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
int32_t TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::GetMeshChoice() const
{
    return ResolveIntOverride(m_nOwnChoice, m_nChoiceOverride);
}

// The area of a disc whose diameter is the node's size: size 2 gives radius 1 and about 3.14,
// whatever the outline of the mesh.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
float TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::GetArea() const
{
    const float r = m_fSize * 0.5f;
    return 3.14159265f * r * r;
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SetCulled(bool bCulled)
{
    if (bCulled)
        this->m_ucStateFlags |= CNode::STATE_CULLED;
    else
        this->m_ucStateFlags &= static_cast<uint8_t>(~CNode::STATE_CULLED);
}

// The returned mesh belongs to the model, so the pointer must not be deleted or kept beyond the
// model's copy. A node without a model finds nothing.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
const SMeshAsset* TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::FindMesh(int32_t nId) const
{
    const CTreeModel* pModel = this->GetModel();
    if (pModel == nullptr)
        return nullptr;
    // Must be tested before the range check below, which would turn this id away with the other
    // ids under 1.
    if (nId == -3)
        return &pModel->GetDefaultLeafMesh(0);
    if (nId < 1)
        return nullptr;
    return pModel->GetAssets().GetMesh(nId);
}

// Samples the curve without the node's own edit. The edit pointer is cleared in a local copy, so
// the node keeps its edit.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
float TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SampleGeneratorCurve(int nIndex, float t) const
{
    SProfileCurve curve = this->GetCurve(nIndex);
    curve.m_pEdit = nullptr;
    return curve.Sample(t);
}

// Works on a property table rather than on the node's values. The scalar goes to 0 and its
// parent-level list is cut to one curve of preset 1; OnEdited follows once both are set. A table
// without this curve is left alone.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ResetLightmapScalars(NodePropertyTable& vTable)
{
    if (CSplineProperty* p = PropertyTableEdits::TableCurve(vTable, TLightmapWeight))
    {
        p->m_fValue = 0.0f;
        ResetParentCurves(*p, 1);
        p->OnEdited();
    }
}

// Handles two cases. A group above 1 just zeroes the wind scalar and leaves the group record as it
// stands; a group of 1 or less is written to the group record and gives the scalar's profile curve
// the preset, keeping the scalar's value.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ApplyWindGroup(NodePropertyTable& vTable, int nGroup,
                                                                                int nWindGroupRecord, int nPreset)
{
    CSplineProperty* pScalar = PropertyTableEdits::TableCurve(vTable, TWindScalar);
    if (nGroup > 1)
    {
        // A scalar that is already 0 is not reported as edited again.
        if (pScalar != nullptr && pScalar->m_fValue != 0.0f)
        {
            pScalar->m_fValue = 0.0f;
            pScalar->OnEdited();
        }
        return;
    }
    // A negative record index, one past the table or an empty slot skips the group, while the
    // curve below is still set.
    if (nWindGroupRecord >= 0 && static_cast<size_t>(nWindGroupRecord) < vTable.size() &&
        vTable[nWindGroupRecord] != nullptr)
        vTable[nWindGroupRecord]->SetInt(nGroup);
    if (pScalar != nullptr)
    {
        // The profile curve may not exist yet; it has to be there before the next line
        // dereferences it.
        pScalar->EnsureCurve();
        pScalar->m_pProfileCurve->SetPreset(nPreset);
        pScalar->OnEdited();
    }
}

// Adds this leaf to the collision groups of the pass. BeginCollisionEntry does the shared part,
// the kind completes the entry, and the finished entry is appended to the group found by its key.
// A leaf that BeginCollisionEntry refuses leaves the map untouched.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ApplyCollisionPass(void* pPassData, bool bRestore)
{
    // The cast is unchecked: the caller has to pass a LeafCollisionPassMap or null.
    auto* pMap = static_cast<LeafCollisionPassMap*>(pPassData);
    if (pMap == nullptr)
        return;
    auto& node = static_cast<TKind&>(*this);
    SLeafCollisionEntry entry;
    LumBoundingBox box;
    if (!BeginCollisionEntry(bRestore, node.m_sLod0, TKind::kCollisionRecords, entry, box))
        return;
    node.FinishCollisionEntry(entry, box);
    SLeafCollisionKey key;
    // Leaves are grouped by the position of their grandparent, so grandparents at one position
    // share a group. m_pParent is set here because BeginCollisionEntry fails without a parent.
    // With no grandparent the key keeps its default.
    if (const CNode* pGrandparent = entry.m_pParent->GetParentNode())
    {
        const LumVector3 p = pGrandparent->GetPosition();
        key = SLeafCollisionKey{p.x, p.y, p.z};
    }
    FindOrAddLeafCollisionGroup(*pMap, key).Append(entry);
}

// Fills the part of a collision entry that does not depend on the kind, and grows the box around
// the mesh. False means that the leaf takes no part, and then entry and box are untouched.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
bool TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::BeginCollisionEntry(
    bool bRestore, STwoSkinLod& lod0, const SMeshLeafCollisionRecords& records, SLeafCollisionEntry& entry,
    LumBoundingBox& box)
{
    const int32_t s = this->GetEnumValue(records.m_nStyle);
    if (this->IsHidden() || (this->m_pGenerator != nullptr && this->m_pGenerator->IsHidden()) || this->IsDeleted() ||
        this->IsCulled() || s == LEAF_COLLIDE_NOTHING || lod0.IsExcluded())
        return false;
    CNodeSkin& skin = lod0.m_cFirst;
    CNode* pParent = this->GetParentNode();
    if (skin.m_uiNumVertices == 0 || pParent == nullptr)
        return false;
    // Has to precede the loop at the end, which builds the box from these positions.
    if (bRestore)
        skin.RestoreStoredPositions();

    entry.m_pLeaf = this;
    entry.m_pParent = pParent;
    // The entry refers to the skin's own arrays instead of copying them, so the skin must not be
    // reallocated while the entry is in use.
    entry.m_pVertices = skin.m_pVertices;
    entry.m_pIndices = skin.m_pIndices;
    entry.m_nIndexCount = static_cast<int32_t>(skin.m_uiNumIndices);
    // At most one of these two flags is set; another style that reaches this point sets neither.
    entry.m_ucIgnoreSiblings = s == LEAF_COLLIDE_IGNORE_SIBLINGS ? 1 : 0;
    entry.m_ucKnockOutOthersOnly = s == LEAF_COLLIDE_KNOCK_OUT_OTHERS_ONLY ? 1 : 0;
    entry.m_ucTakeParent = this->GetBoolValue(records.m_nTakeParent) ? 1 : 0;

    // Summed as unsigned words: the same bits as the int sum, without its overflow.
    const LumVector3& p = this->m_vecPosition;
    // The weight follows from placement alone, so an unmoved leaf draws the same number again.
    // Angle 0.5 at (1, 2, 3) gives 250 + 300 + 200 + 100 = 850.
    const uint32_t uSeed = static_cast<uint32_t>(LumSaturateInt(this->GetEditedAngle() * 500.0f)) +
                           static_cast<uint32_t>(LumSaturateInt(p.z * 100.0f)) +
                           static_cast<uint32_t>(LumSaturateInt(p.y * 100.0f)) +
                           static_cast<uint32_t>(LumSaturateInt(p.x * 100.0f));
    SRandomPosition position = 0;
    FoldSeed(position, uSeed);
    entry.m_fWeight = this->GetFloatValue(records.m_nWeight) * DrawRandom(position);
    const float fSphere = this->GetFloatValue(records.m_nSphereThreshold);
    // The fourth power makes small thresholds much smaller: 0.5 becomes 0.0625, while 1 stays 1.
    entry.m_fTolerance = fSphere * fSphere * fSphere * fSphere;

    // Walks the index list, so vertices outside the triangles do not widen the box. Positions are
    // relative to the vertex anchor, hence the sum. An index beyond the vertices is passed by, and
    // a null list leaves the box as it came.
    for (uint32_t i = 0; i < skin.m_uiNumIndices && skin.m_pIndices != nullptr; ++i)
    {
        const uint32_t v = skin.m_pIndices[i];
        if (v < skin.m_uiNumVertices)
            box.GrowToInclude(skin.m_pVertices[v].m_vPosition + skin.m_pVertices[v].m_vAnchor);
    }
    return true;
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
bool TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::IsGathered(const CTreeGeometry& geometry) const
{
    return IsNodeExported(*this, geometry.m_Settings);
}

// Describes one level of this node to the geometry as a chunk. The chunk points at the level's
// skin and at the node's lightmap value, so node and record must stay in place as long as the
// chunk is used.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::AddExportChunk(
    CTreeGeometry& geometry, STwoSkinLod& record, int32_t nGeometryType, int32_t nMaterialId, int32_t nMeshAssetId,
    int nWindGroupRecord, const LumMatrix3& frame)
{
    SGeometryChunk chunk;
    chunk.m_pNode = this;
    chunk.m_pGenerator = this->m_pGenerator;
    chunk.m_eGeometryType = nGeometryType;
    chunk.m_bPartFlag = this->GetEnumValue(nWindGroupRecord) == 1;
    // Negative material ids are exported as 0.
    chunk.m_nMaterialId = nMaterialId < 0 ? 0 : nMaterialId;
    chunk.m_fNodeValue = this->GetFloatValue(TLightmapWeight);
    chunk.m_pNodeValue = &this->m_aValues[TLightmapWeight];
    chunk.m_nMeshAssetId = nMeshAssetId;
    chunk.m_nMeshLod = record.m_nMeshLod;
    chunk.m_pMesh = &record.m_cFirst;
    LumVector3 centre;
    float fRadius = 0.0f;
    static_cast<const TKind*>(this)->GetBoundingSphere(centre, fRadius);
    chunk.m_vecPosition = centre;
    SLumAxisAngle rotation;
    // The chunk takes the rotation as axis and angle, so the frame is converted instead of copied.
    frame.ToAxisAngle(rotation);
    chunk.m_vecRotationAxis = rotation.GetAxis();
    chunk.m_fRotationAngle = rotation.m_fAngle;
    // Three times the bounding radius: a radius of 2 gives a scale of 6.
    chunk.m_fScale = 3.0f * fRadius;

    const CNode* pParent = this->GetParentNode();
    // Written into the skin before the chunk that points to it is handed over. The bone is looked
    // up at the leaf's start position along its parent; without a parent the id is 0.
    record.m_cFirst.SetSideRecordField(
        pParent != nullptr ? BoneIdAt(*pParent, this->m_fAbsoluteStartPercent, this->m_uiSeedId) : 0);
    geometry.AddChunk(chunk);
}

// Appends 13 floats per leaf: the centre (3), the frame (9) and the bounding radius (1). In a list
// filled by this method alone, leaf i of a key therefore starts at 13 * i.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::AddLeafPlacement(
    std::map<std::string, std::vector<float>>& mapOut, int32_t nMaterial) const
{
    std::string key;
    const CTreeModel* pModel = this->GetModel();
    // A nonzero material names the list when there is a model; otherwise the generator's name
    // does. With neither, the key stays empty and such leaves share one list.
    if (nMaterial != 0 && pModel != nullptr)
        key = pModel->GetAssets().GetMaterialName(nMaterial);
    else if (this->m_pGenerator != nullptr)
        key = this->m_pGenerator->GetName();
    LumVector3 centre;
    float fRadius = 0.0f;
    static_cast<const TKind*>(this)->GetBoundingSphere(centre, fRadius);
    std::vector<float>& v = mapOut[key];
    v.insert(v.end(), {centre.x, centre.y, centre.z});
    v.insert(v.end(), this->m_matFrame.m_af, this->m_matFrame.m_af + 9);
    v.push_back(fRadius);
}

// Level 0 is the member and level n is vector entry n - 1. With four levels, index 3 returns entry
// 2, and index 4 or a negative one returns null.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
STwoSkinLod* TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::GetLodRecord(int nIndex)
{
    if (nIndex == 0)
        return &m_sLod0;
    if (nIndex > 0 && m_pLodRecords && static_cast<size_t>(nIndex - 1) < m_pLodRecords->size())
        return &(*m_pLodRecords)[static_cast<size_t>(nIndex - 1)];
    return nullptr;
}

// Discards the further levels with their skins, so pointers obtained from GetLodRecord for them
// become invalid. A count of 4 creates three empty records, a count of 1 or less none. Level 0
// keeps its skin and just loses its excluded mark.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SetLodCount(int nCount)
{
    m_pLodRecords.reset();
    if (nCount > 1)
        m_pLodRecords = std::make_unique<std::vector<STwoSkinLod>>(static_cast<size_t>(nCount - 1));
    m_sLod0.SetExcluded(false);
}

// Builds one level and the positions its vertices move to as it fades into the next. The level's
// own positions are scaled about the centre by fScaleNow, the LOD positions by fScaleAtLod, both
// weakened by the node's scale factor. Levels are meant to be built in rising order, because a
// collapsed level also rewrites the LOD positions of the one before it.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::BuildLod(int nIndex, float fLodValue, bool bCollapse,
                                                                          const LumVector3& vecCentre, float fScaleNow,
                                                                          float fScaleAtLod)
{
    STwoSkinLod* pRecord = GetLodRecord(nIndex);
    if (pRecord == nullptr)
        return;
    const CNodeSkin& first = m_sLod0.m_cFirst;
    // Level 0 decides for the whole node: with no vertices, or a zero normal on its first vertex,
    // the requested level is excluded and no mesh is built for it.
    if (first.m_uiNumVertices == 0 || first.m_pVertices[0].m_vNormal == LumVector3{})
    {
        pRecord->SetExcluded(true);
        return;
    }
    // Level 0 already has its mesh; a further level gets its own from the kind before the scaling
    // below.
    if (nIndex > 0)
        static_cast<TKind*>(this)->BuildLodMesh(*pRecord, fLodValue);
    if (bCollapse)
    {
        pRecord->SetExcluded(true);
        if (nIndex > 0)
        {
            // The leaf disappears at this level, so the previous one folds up on its way here.
            // Vertices with the same anchor receive the same target: on one axis, centre 10 and
            // anchor 2 give (10 - 2) * 0.75 = 6. A previous level that is itself excluded is left
            // alone.
            STwoSkinLod* pPrevious = GetLodRecord(nIndex - 1);
            if (pPrevious != nullptr && !pPrevious->IsExcluded())
            {
                CNodeSkin& skin = pPrevious->m_cFirst;
                for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
                    skin.m_pVertices[i].m_vLodPosition = (vecCentre - skin.m_pVertices[i].m_vAnchor) * 0.75f;
            }
        }
        return;
    }
    pRecord->SetExcluded(false);
    const bool bKeep = TKind::kValueRecords.m_bFoldedLevelKeepsPositions;
    // Sets how strongly a scale acts: scale 0.6 with factor 0.5 gives (0.6 - 1) * 0.5 + 1 = 0.8,
    // and factor 0 gives 1, no scaling.
    const float g = this->GetFloatValue(TKind::kValueRecords.m_nDynamicLodScaleFactor);
    CNodeSkin& skin = pRecord->m_cFirst;
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
    {
        CSkinVertex& v = skin.m_pVertices[i];
        // The point with its anchor added, taken before either position is written, so that both
        // results start from the unscaled mesh.
        const LumVector3 W = v.m_vPosition + v.m_vAnchor;
        const float k = (fScaleAtLod - 1.0f) * g + 1.0f;
        // Folded: a kind that keeps the positions takes k <= 0, the other any k not above 0.
        if (bKeep ? k <= 0.0f : !(k > 0.0f))
        {
            // A folded vertex takes its unscaled position as target. A kind that keeps positions
            // stops here; the other goes on and still scales the position itself.
            v.m_vLodPosition = v.m_vPosition;
            if (bKeep)
                continue;
        }
        else
        {
            v.m_vLodPosition = vecCentre + (W - vecCentre) * k - v.m_vAnchor;
        }
        // The anchor is subtracted again because positions are stored relative to it. With centre
        // 10, W = 14, anchor 2 and a combined scale of 0.5 the point moves to 12 and is stored as
        // 10.
        v.m_vPosition = vecCentre + (W - vecCentre) * ((fScaleNow - 1.0f) * g + 1.0f) - v.m_vAnchor;
    }
}

// Builds a level with no collapse and both scales at 1. The combined scales are then 1 as well, so
// positions stay put, apart from rounding, and the LOD positions match them.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::BuildLod(int nLevel, float fFactor)
{
    LumVector3 centre;
    float fRadius = 0.0f;
    static_cast<const TKind*>(this)->GetBoundingSphere(centre, fRadius);
    BuildLod(nLevel, fFactor, false, centre, 1.0f, 1.0f);
}

// Decides by identity for single properties and by name for whole groups. nHidden is the index of
// one more property that the kind wants hidden, or negative for none.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
bool TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::IsMeshLeafPropertyShown(LumProperty* pProperty,
                                                                                         int nHidden)
{
    if (pProperty == nullptr || pProperty == this->GetCommonProperty(CNode::PROP_NUM_CHILDREN))
        return false;
    if (nHidden >= 0 && pProperty == this->GetEditProperty(nHidden))
        return false;
    const std::string name = pProperty->GetName();
    // The group text is looked for anywhere in the name, not just at its start.
    if (name.find("Lightmap:") != std::string::npos)
        return false;
    const SMeshLeafModelSettings settings = GetModelSettings();
    if (!settings.m_bVertexColors && name.find("Vertex Color:") != std::string::npos)
        return false;
    const SMeshLeafValueRecords& records = TKind::kValueRecords;
    // Wind type 8 hides the wind group and wind seed; other types show both.
    return !(settings.m_nWindType == 8 && (pProperty == this->GetEditProperty(records.m_nWindGroup) ||
                                           pProperty == this->GetEditProperty(records.m_nWindSeed)));
}

// Returns a snapshot by value, so later changes to the model do not reach it. Without a model the
// defaults of the struct stand.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
SMeshLeafModelSettings TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::GetModelSettings() const
{
    SMeshLeafModelSettings settings;
    if (const CTreeModel* pModel = this->GetModel())
    {
        settings.m_fResolution = pModel->m_fResolution;
        settings.m_nWindType = pModel->m_nWindStateType;
        settings.m_bQuads = pModel->m_sTreeSettings.m_nLeafGeometryType != 0;
        settings.m_bVertexColors = pModel->m_bComputeVertexColors;
        settings.m_bShowDroppedLeaves = pModel->m_sTimelineData.m_bSeasonShowDroppedLeaves;
        settings.m_fSeason = pModel->m_fSeason;
    }
    return settings;
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::EmptySkins()
{
    m_sLod0.m_cFirst.ResetCounts();
    m_sLod0.m_cSecond.ResetCounts();
}

// Tells whether welding is on and makes room for the weld hint. The three numbers are allocated
// the first time and kept afterwards, even through builds with welding off; WeldAndTakeParentColor
// overwrites them once it finds a surface.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
bool TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::BeginWeld(int nWeldRecord)
{
    if (!this->GetBoolValue(nWeldRecord))
        return false;
    if (!m_pWeld)
        m_pWeld = std::make_unique<std::array<int32_t, 3>>(std::array<int32_t, 3>{0, 0, 0});
    return true;
}

// Moves the leaf onto its parent's surface and finds the colour it inherits. vecPosition and
// vecColor are in-out: without a hit the position stays as passed in, and the colour stays too
// unless the parent supplies one at the end.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::WeldAndTakeParentColor(
    bool bWeld, const SLumRay& ray, bool bCast, float fSize, const SMeshLeafModelSettings& settings,
    LumVector3& vecPosition, LumVector3& vecColor)
{
    CNode* pParent = this->GetParentNode();
    bool bWeldHit = false;
    if (bWeld && !IsAttachMode() && pParent != nullptr)
        if (CNode* pSurface = AttachOf(*pParent).GetSurfaceNode(*pParent))
        {
            // The start value for the ray cast, filled in from the leaf's place along its parent.
            // m_pWeld stores it before the cast, so it holds the estimate and not the outcome.
            std::array<int32_t, 3> hint = {-1, 0, 0};
            FillLeafWeldHint(*pSurface, this->GetClampedStartPercent(), hint);
            if (m_pWeld)
                *m_pWeld = hint;
            CSkinVertex hitVertex;
            SSkinHitRecord hit;
            if (bCast && AttachOf(*pSurface).CastRayOnSkin(*pSurface, ray, hitVertex, hit, fSize, &hint))
            {
                bWeldHit = true;
                vecPosition = hitVertex.m_vPosition;
                // The colour at the hit, unpacked from 8 bits per channel to 0..1: a byte of 51
                // gives 0.2.
                for (int k = 0; k < 3; ++k)
                    vecColor[k] = static_cast<float>((hitVertex.m_uiColor >> (8 * k)) & 0xFFu) / 255.0f;
            }
        }
    // Wind type 8 takes the parent's colour even after a hit, replacing the one read there. For
    // other types the parent is asked just when nothing was hit and vertex colours are on.
    if (pParent != nullptr && (settings.m_nWindType == 8 || (!bWeldHit && settings.m_bVertexColors)))
    {
        float afColor[3] = {0.0f, 0.0f, 0.0f};
        AnchorColorAt(*pParent, afColor, this->GetClampedStartPercent(), this->m_nAnchorIndex, IsAttachMode(),
                                this->m_vecPosition);
        vecColor = LumVector3{afColor[0], afColor[1], afColor[2]};
    }
}

// Clears the marks that the previous build left and resolves the material pair from the type
// value, the node's edits and the choice override. A first material of -9 makes the node invalid
// and empties level 0; other results leave the valid flag alone, so the caller has to look at
// nMaterial.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::BeginBuild(int32_t& nMaterial, int32_t& nSecond)
{
    this->m_ucPlacementFlags &= static_cast<uint8_t>(~CNode::PLACE_COLLISION_CHANGED);
    this->m_ucStateFlags &= static_cast<uint8_t>(~CNode::STATE_HAS_SKIN);
    const int nType = static_cast<const TKind*>(this)->GetMaterialValueIndex();
    this->m_aValues[nType].ResolveMaterialPair(this, nType, this->m_vEdits, m_nChoiceOverride, nMaterial, nSecond);
    if (nMaterial == -9)
    {
        SetValid(false);
        EmptySkins();
    }
}

// Both skins are emptied before the checks, so a null return leaves an empty level and no stale
// geometry. The size test is negated to refuse NaN as well as zero and negative sizes, and
// infinity is refused separately.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
const SMeshAsset* TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::BeginMeshBuild(int32_t nMeshId,
                                                                                             STwoSkinLod& record)
{
    record.m_cFirst.ResetCounts();
    record.m_cSecond.ResetCounts();
    const SMeshAsset* pMesh = FindMesh(nMeshId);
    // A node of no size has no geometry.
    if (pMesh == nullptr || !(m_fSize > 0.0f) || !std::isfinite(m_fSize))
        return nullptr;
    return pMesh;
}

// Finds the LOD record to draw for one slice, or null for a leaf that is not displayed. pGenerator
// is assigned before the checks, so it is filled in even when null is returned, and may itself be
// null.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
STwoSkinLod* TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::BeginSlice(int nLod, int nRow, int nSlice,
                                                                                    int nSliceCount,
                                                                                    CGenerator*& pGenerator)
{
    pGenerator = this->GetGenerator();
    if (pGenerator == nullptr || this->IsDeleted() || this->IsHidden() || this->IsCulled() ||
        !this->IsVisibleFlagSet() || pGenerator->IsHidden())
        return nullptr;
    return SliceRecord(static_cast<TKind&>(*this), nLod, nRow, nSlice, nSliceCount);
}

// Makes room for as many vertices as the level has, laid out for quads or triangles as the model's
// settings say. The anchor is then set to zero and the skin marked as having none.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::PrepareMeshSkin(CNodeSkin& skin, const SMeshLod& lod,
                                                                                 bool bFlipped)
{
    ReserveLevelSkin(skin, lod, static_cast<uint32_t>(lod.m_vVertices.size()), GetModelSettings().m_bQuads, bFlipped);
    skin.SetAnchor(LumVector3{}, false);
    skin.m_bNoAnchor = true;
}

// Fills the part of the deform parameters that does not concern colour. Values are passed together
// with their curves, so the deformation can vary them over the mesh. p keeps a pointer to this
// node and must not outlive it.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SetDeformBase(SLeafDeformParams& p,
                                                                               const SMeshLeafModelSettings& settings,
                                                                               const LumMatrix3& F,
                                                                               const SMeshAsset& mesh) const
{
    const SMeshLeafValueRecords& records = TKind::kValueRecords;
    p.m_fSize = m_fSize;
    p.m_bQuads = settings.m_bQuads;
    p.m_fWindScalar = this->GetFloatValue(TWindScalar);
    p.m_windScalarCurve = this->GetCurve(TWindScalar);
    // The mesh's wind direction is turned into the leaf's frame F, then packed into a single
    // float.
    p.m_fPackedWindDirection = LeafFrame::PackDirection(F.Transform(LumVector3{mesh.m_fWindX, mesh.m_fWindY, mesh.m_fWindZ}));
    SRandomPosition wind = 0;
    // Negative seeds count as 0. Leaves with the same wind seed get the same phases and random
    // value.
    FoldSeed(wind, static_cast<uint32_t>(std::max(this->GetIntValue(records.m_nWindSeed), 0)));
    // These three draws share one stream, so their order matters: swapping them or adding one
    // between them changes the wind of existing trees.
    p.m_fWindPhaseA = DrawRandom(wind) * 100.0f;
    p.m_fWindPhaseB = DrawRandom(wind) * 100.0f;
    p.m_fRandomValue = DrawRandom(wind);
    p.m_nVertexSeed = std::max(this->GetIntValue(records.m_nVertexSeed), 0);
    // The amount is relative to the leaf's size: 0.1 on a leaf of size 20 displaces by up to 2
    // before the curve and noise settings.
    p.m_fVertexAmount = this->GetFloatValue(records.m_nVertexAmount) * m_fSize;
    p.m_vertexAmountCurve = this->GetCurve(records.m_nVertexAmount);
    p.m_fVertexNoise = this->GetFloatValue(records.m_nVertexNoise);
    p.m_bWriteLodData = true;
    p.m_vecScale = LumVector3{this->GetFloatValue(records.m_anDeformScale[0]), this->GetFloatValue(records.m_anDeformScale[1]),
                              this->GetFloatValue(records.m_anDeformScale[2])};
    p.m_pNode = this;
}

// Fills the colour part of the deform parameters. Vertex colours take precedence; with them off,
// wind type 8 passes the parent's colour through unchanged, and other wind types leave the colour
// fields of p as they were.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SetDeformColors(SLeafDeformParams& p,
                                                                                 const SMeshLeafModelSettings& settings,
                                                                                 const LumVector3& vecParentColor) const
{
    const SMeshLeafValueRecords& records = TKind::kValueRecords;
    if (settings.m_bVertexColors)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Style 1 starts the channel from the parent's colour, any other style from 0. The
            // choice is made per channel, so red may be inherited while green is not.
            p.m_vecBaseColor[k] = this->GetEnumValue(records.m_anColorStyles[k]) == 1 ? vecParentColor[k] : 0.0f;
            p.m_vecColorValues[k] = this->GetFloatValue(records.m_anColorValues[k]);
            p.m_aColorCurves[k] = this->GetCurve(records.m_anColorValues[k]);
        }
        p.m_fMeshContribution = this->GetFloatValue(records.m_nMeshColorContribution);
        p.m_bAddMeshColor = this->GetEnumValue(records.m_nMeshColorStyle) == 1;
        p.m_aColorCurves[3] = this->GetCurve(records.m_nMeshColorContribution);
    }
    else if (settings.m_nWindType == 8)
    {
        p.m_vecBaseColor = vecParentColor;
    }
}

// Works on the first uiCount vertices. The parent's puffiness comes first, so the leaf's own
// puffiness acts on its result; exchanging the two would alter the look.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ApplyPuffiness(CNodeSkin& skin,
                                                                                const LumVector3& vecCentre,
                                                                                uint32_t uiCount) const
{
    const SMeshLeafValueRecords& records = TKind::kValueRecords;
    const float fParentPuffiness = this->GetFloatValue(records.m_nParentPuffinessAmount);
    LumVector3 anchor;
    // The anchor is asked for just when the amount is above 0, and a kind of anchor that cannot be
    // found skips this step without affecting the next.
    if (fParentPuffiness > 0.0f && this->GetAnchorByKind(this->GetEnumValue(records.m_nParentPuffinessAnchor), anchor))
        ApplyParentPuffiness(fParentPuffiness, vecCentre, anchor, m_fSize, skin, 0, uiCount);
    const float fPuffiness = this->GetFloatValue(records.m_nPuffiness);
    if (fPuffiness > 0.0f && uiCount > 0)
        ApplyNormalPuffiness(fPuffiness, skin, 0, uiCount);
}

// The winding is corrected at any LOD value, but a flip is reported just for LOD value 0. A caller
// must therefore not read false as proof that the index list is unchanged.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
bool TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::FixWinding(CNodeSkin& skin, float fLodValue) const
{
    if (!this->GetBoolValue(TKind::kValueRecords.m_nFixWinding) || skin.m_uiNumIndices < 3)
        return false;
    bool bFlipped = false;
    skin.FixTriangleWinding(true, &bFlipped, 0, 0);
    return fLodValue == 0.0f && bFlipped;
}

// The vector is enlarged first because the fill methods write into existing slots and do not
// append. Growing it can move the elements, so references to earlier handles must not be held
// across this call.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::AppendHandles(std::vector<SPropertyHandle>& vHandles)
{
    vHandles.resize(vHandles.size() + TKind::kHandleCount);
    static_cast<TKind*>(this)->FillManipulators(vHandles);
}

// Writes one ring handle per entry of pRings, starting at the node's first handle index. The
// handles borrow the bound property and the node by pointer. When the slots run out it returns
// false, and the rings written before that remain.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
bool TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::FillRingHandles(std::vector<SPropertyHandle>& vHandles,
                                                                                 const SMeshLeafRing* pRings,
                                                                                 int nCount,
                                                                                 const LumVector3& vecPosition,
                                                                                 float fScale)
{
    const int k = this->m_nFirstHandleIndex;
    const int n = static_cast<int>(vHandles.size());
    for (int i = 0; i < nCount; ++i)
    {
        if (k + i >= n)
        {
            LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", k + i, n);
            return false;
        }
        const SMeshLeafRing& ring = pRings[i];
        const SMeshLeafRingRow& row = *ring.pRow;
        SPropertyHandle& h = vHandles[static_cast<size_t>(k + i)];
        h.m_sLabel = row.pszLabel;
        h.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
        h.m_pOwner = static_cast<const TKind*>(this);
        h.m_pBoundProperty = ring.pBound;
        h.m_nValueIndex = ring.nValueIndex;
        h.m_matFrame = ring.matFrame;
        // The tilt goes onto the handle's copy; the ring's own frame is not changed.
        h.m_matFrame.RotateX(ring.fTilt);
        h.m_vecPosition = vecPosition;
        h.m_afValueScale[0] = h.m_afValueScale[1] = fScale;
        h.m_afDragLimits[0] = h.m_afDragLimits[1] = ring.fLimit;
        h.m_bDragLimitsSet = true;
        // Radii in the row are for scale 1: an inner radius of 1.2 at scale 5 gives 6.
        h.m_fInnerRadius = row.fInner * fScale;
        h.m_fOuterRadius = row.fOuter * fScale;
        h.m_nStyle = row.nStyle;
        // The row gives half of the opening in degrees: 45 spans about -0.785 to 0.785 radians.
        // The label arc below is passed on as the row has it, while afArc is converted.
        h.m_afHalfAngles[0] = -row.fHalfAngle * kMeshLeafRadians;
        h.m_afHalfAngles[1] = row.fHalfAngle * kMeshLeafRadians;
        h.m_afLabelArc[0] = row.afLabelArc[0];
        h.m_afLabelArc[1] = row.afLabelArc[1];
        h.m_afArc[0] = row.afArc[0] * kMeshLeafRadians;
        h.m_afArc[1] = row.afArc[1] * kMeshLeafRadians;
        h.m_fSize = 0.05f * fScale;
        h.m_aucShow[0] = h.m_aucShow[1] = 1;
        h.m_aucOptions[0] = ring.bFirstOption ? 1 : 0;
        h.m_aucOptions[1] = 0;
    }
    return true;
}

// Writes the position handle and then the rotation handle, nFirst slots after the node's first
// one, which leaves room for rings before them. Running out of slots ends the method, possibly
// with just the position handle written.
template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::FillPlacementHandles(
    std::vector<SPropertyHandle>& vHandles, int nFirst, const SMeshLeafPlacementHandles& placement)
{
    const int k = this->m_nFirstHandleIndex + nFirst;
    const int n = static_cast<int>(vHandles.size());
    const float s = placement.fScale;
    const CNode* pParent = this->GetParentNode();
    for (int i = 0; i < 2; ++i)
    {
        if (k + i >= n)
        {
            LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                                    this->GetName().c_str(), k + i);
            return;
        }
        SPropertyHandle& h = vHandles[static_cast<size_t>(k + i)];
        h.m_pOwner = static_cast<const TKind*>(this);
        h.m_vecPosition = placement.vecOrigin;
        // These handles are bound to properties common to all nodes, not to an entry of the kind's
        // value table, hence no value index.
        h.m_nValueIndex = -1;
        h.m_bDragLimitsSet = true;
        h.m_aucOptions[0] = h.m_aucOptions[1] = 0;
        h.m_fSize = 0.05f * s;
        // The tip lies one scale length along the frame's third row. It starts at the leaf's
        // position, except that the position handle may be asked to start at the placement's
        // origin.
        h.m_vecTip = (i == 0 && placement.bPositionTipAtOrigin ? placement.vecOrigin : this->m_vecPosition) +
                     this->m_matFrame.GetRow(2) * s;
        h.m_matFrame = this->m_matFrame;
        if (i == 0)
        {
            h.m_sLabel = "Position";
            h.m_nKind = SPropertyHandle::KIND_POSITION;
            h.m_pBoundProperty = this->GetCommonProperty(CNode::PROP_POSITION);
            h.m_afValueScale[0] = h.m_afValueScale[1] = 0.25f * s;
            // The reach grows with the parent: a length of 4 allows 120. Without a parent it is 1.
            h.m_afDragLimits[0] = pParent != nullptr ? pParent->GetLength() * 30.0f : 1.0f;
            h.m_afDragLimits[1] = 500.0f;
        }
        else
        {
            h.m_sLabel = "Rotation";
            h.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
            // Turns the handle's copy of the frame after the tip has been taken from the unturned
            // one.
            h.m_matFrame.RotateY(90.0f);
            h.m_pBoundProperty = this->GetCommonProperty(CNode::PROP_ROTATION);
            h.m_afValueScale[0] = h.m_afValueScale[1] = s;
            h.m_afDragLimits[0] = h.m_afDragLimits[1] = -500.0f;
            // A quarter circle centred on 180 degrees, on the far side of the ring.
            h.m_afHalfAngles[0] = 135.0f * kMeshLeafRadians;
            h.m_afHalfAngles[1] = 225.0f * kMeshLeafRadians;
            // Keeps the ring outside the leaf: radius 2 and scale 4 give an inner radius of 3 and
            // an outer one of 4.
            h.m_fInnerRadius = 1.5f * placement.fRadius;
            h.m_fOuterRadius = 1.5f * placement.fRadius + 0.25f * s;
            // A negative style leaves the handle's present one in place.
            if (placement.nRotationStyle >= 0)
                h.m_nStyle = placement.nRotationStyle;
        }
    }
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SetValid(bool bValid)
{
    if (bValid)
        this->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    else
        this->m_ucStateFlags &= static_cast<uint8_t>(~CNode::STATE_VALID_POSITION);
}

// The member bodies live in this .cpp, so other translation units rely on these two instantiations
// when linking. A further leaf kind built on the template needs its own line here, with its value
// count and the indices of its wind scalar and lightmap weight.
template class TMeshLeafNode<CCardNode, CardValue::COUNT, CardValue::WIND_SCALAR, CardValue::LIGHTMAP_WEIGHT>;
template class TMeshLeafNode<CLeafMeshNode, LeafMeshValue::COUNT, LeafMeshValue::WIND_SCALAR,
                             LeafMeshValue::LIGHTMAP_WEIGHT>;
