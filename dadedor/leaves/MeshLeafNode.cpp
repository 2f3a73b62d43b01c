#include "dadedor/leaves/MeshLeafNode.h"

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/PropertyTableEdits.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSaturate.h"

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ForEachChildResetValues()
{
    if (this->m_pGenerator != nullptr)
        this->m_pGenerator->ApplyRecordToNode(this, TWindScalar);
    CNode::ForEachChildResetValues();
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ForEachChildResetValues2()
{
    if (this->m_pGenerator != nullptr)
        this->m_pGenerator->ApplyRecordToNode(this, TLightmapWeight);
    CNode::ForEachChildResetValues2();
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
    m_nChoiceOverride = xml.ReadChildInt("AltOffset", 0);
    CNode::LoadXml(xml);
    this->Invalidate();
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SetColumnOverride(int nIndex, int32_t nValue)
{
    if (nIndex == 0)
        m_nChoiceOverride = nValue;
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
bool TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::HasNoColumnOverride(int nIndex) const
{
    return nIndex != 0 || m_nChoiceOverride == 0;
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::GetColumnOverride(int32_t& nOut, int nIndex) const
{
    nOut = nIndex == 0 ? m_nChoiceOverride : 0;
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
int32_t TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::GetMeshChoice() const
{
    return ResolveIntOverride(m_nOwnChoice, m_nChoiceOverride);
}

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

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::BuildRenderData()
{
    if (this->IsHidden() || this->IsDeleted() || this->IsCulled())
        return;
    CNode::BuildRenderData();
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
const SMeshAsset* TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::FindMesh(int32_t nId) const
{
    const CTreeModel* pModel = this->GetModel();
    if (pModel == nullptr)
        return nullptr;
    if (nId == -3)
        return &pModel->GetDefaultLeafMesh(0);
    if (nId < 1)
        return nullptr;
    return pModel->GetAssets().GetMesh(nId);
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
float TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SampleGeneratorCurve(int nIndex, float t) const
{
    SProfileCurve curve = this->GetCurve(nIndex);
    curve.m_pEdit = nullptr;
    return curve.Sample(t);
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ResetLightmapScalars(NodePropertyTable& vTable)
{
    if (CSplineProperty* p = PropertyTableEdits::TableCurve(vTable, TLightmapWeight))
    {
        p->m_fValue = 0.0f;
        LumBezierSpline curve;
        curve.SetPreset(1);
        p->m_vecParentCurves.assign(1, curve);
        p->OnEdited();
    }
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ApplyWindGroup(NodePropertyTable& vTable, int nGroup,
                                                                                int nWindGroupRecord, int nPreset)
{
    CSplineProperty* pScalar = PropertyTableEdits::TableCurve(vTable, TWindScalar);
    if (nGroup > 1)
    {
        if (pScalar != nullptr && pScalar->m_fValue != 0.0f)
        {
            pScalar->m_fValue = 0.0f;
            pScalar->OnEdited();
        }
        return;
    }
    if (nWindGroupRecord >= 0 && static_cast<size_t>(nWindGroupRecord) < vTable.size() &&
        vTable[nWindGroupRecord] != nullptr)
        vTable[nWindGroupRecord]->SetInt(nGroup);
    if (pScalar != nullptr)
    {
        pScalar->EnsureCurve();
        pScalar->m_pProfileCurve->SetPreset(nPreset);
        pScalar->OnEdited();
    }
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::ApplyCollisionPass(void* pPassData, bool bRestore)
{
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
    if (const CNode* pGrandparent = entry.m_pParent->GetParentNode())
    {
        const LumVector3 p = pGrandparent->GetPosition();
        key = SLeafCollisionKey{p.x, p.y, p.z};
    }
    FindOrAddLeafCollisionGroup(*pMap, key).Append(entry);
}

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
    if (bRestore)
        skin.RestoreStoredPositions();

    entry.m_pLeaf = this;
    entry.m_pParent = pParent;
    entry.m_pVertices = skin.m_pVertices;
    entry.m_pIndices = skin.m_pIndices;
    entry.m_nIndexCount = static_cast<int32_t>(skin.m_uiNumIndices);
    entry.m_ucIgnoreSiblings = s == LEAF_COLLIDE_IGNORE_SIBLINGS ? 1 : 0;
    entry.m_ucKnockOutOthersOnly = s == LEAF_COLLIDE_KNOCK_OUT_OTHERS_ONLY ? 1 : 0;
    entry.m_ucTakeParent = this->GetBoolValue(records.m_nTakeParent) ? 1 : 0;

    // Summed as unsigned words: the same bits as the int sum, without its overflow.
    const LumVector3& p = this->m_vecPosition;
    const uint32_t uSeed = static_cast<uint32_t>(LumSaturateInt(this->GetEditedAngle() * 500.0f)) +
                           static_cast<uint32_t>(LumSaturateInt(p.z * 100.0f)) +
                           static_cast<uint32_t>(LumSaturateInt(p.y * 100.0f)) +
                           static_cast<uint32_t>(LumSaturateInt(p.x * 100.0f));
    SRandomPosition position = 0;
    FoldSeed(position, uSeed);
    entry.m_fWeight = this->GetFloatValue(records.m_nWeight) * DrawRandom(position);
    const float fSphere = this->GetFloatValue(records.m_nSphereThreshold);
    entry.m_fTolerance = fSphere * fSphere * fSphere * fSphere;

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
    return !(geometry.m_Settings.m_bSelectedOnly && !this->IsSelfOrGeneratorSelected()) && this->IsEditable(false);
}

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
    frame.ToAxisAngle(rotation);
    chunk.m_vecRotationAxis = rotation.GetAxis();
    chunk.m_fRotationAngle = rotation.m_fAngle;
    chunk.m_fScale = 3.0f * fRadius;

    const CNode* pParent = this->GetParentNode();
    record.m_cFirst.SetSideRecordField(
        pParent != nullptr ? pParent->GetBoneIdAt(this->m_fAbsoluteStartPercent, this->m_uiSeedId) : 0);
    geometry.AddChunk(chunk);
}

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::AddLeafPlacement(
    std::map<std::string, std::vector<float>>& mapOut, int32_t nMaterial) const
{
    std::string key;
    const CTreeModel* pModel = this->GetModel();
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

template <typename TKind, int TCount, int TWindScalar, int TLightmapWeight>
void TMeshLeafNode<TKind, TCount, TWindScalar, TLightmapWeight>::SetValid(bool bValid)
{
    if (bValid)
        this->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    else
        this->m_ucStateFlags &= static_cast<uint8_t>(~CNode::STATE_VALID_POSITION);
}

template class TMeshLeafNode<CCardNode, CardValue::COUNT, CardValue::WIND_SCALAR, CardValue::LIGHTMAP_WEIGHT>;
template class TMeshLeafNode<CLeafMeshNode, LeafMeshValue::COUNT, LeafMeshValue::WIND_SCALAR,
                             LeafMeshValue::LIGHTMAP_WEIGHT>;
