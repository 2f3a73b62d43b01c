#include "dadedor/leaves/MeshLeafNode.h"

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"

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
