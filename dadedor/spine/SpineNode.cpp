// The spine node: construction and identity, values and curves, the small answers of the node
// protocol, render-cache slices, bones at a position and the button properties.
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/spine/SpineNode.h"

#include <cmath>

#include "dadedor/details/Cap.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyTableEdits.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SpineValue;

SSpinePart::SSpinePart() = default;
SSpinePart::~SSpinePart() = default;

// ---- Construction and identity ----

CSpineNode::CSpineNode() = default;

// The body runs before any member or the base class is destroyed, so the levels and the parts they
// hold go while the rest of the node still exists.
CSpineNode::~CSpineNode() { m_vLods.clear(); }

// The last three words pack the GUID's remaining bytes in little-endian order: 3756 and 4D2F join
// as 0x4D2F3756, and the bytes 8A 46 83 59 as 0x5983468A. This id differs from the m_classId in
// the kind table below, so the two cannot stand in for each other.
LumTypeId CSpineNode::GetTypeId() const
{
    // {F9E5F5B6-3756-4D2F-8A46-83590BA7104B}.
    return LumMakeTypeId(0xF9E5F5B6u, 0x4D2F3756u, 0x5983468Au, 0x4B10A70Bu);
}

// ---- Values and curves ----

float CSpineNode::GetNumberValue(int nIndex) const
{
    if (nIndex < 0 || nIndex >= SpineValue::COUNT)
        return 0.0f;
    const CSplineProperty* pCurve = nullptr;
    // The node's value does not tell its own type here; the generator's property at the same index
    // does. Without a generator, or with a shorter property list, pCurve stays null and the value
    // is read as an integer.
    if (m_pGenerator != nullptr && static_cast<size_t>(nIndex) < m_pGenerator->m_vProperties.size())
        pCurve = dynamic_cast<const CSplineProperty*>(m_pGenerator->m_vProperties[static_cast<size_t>(nIndex)]);
    // Properties that are not curves, and curves marked as integer, hold their number as an int;
    // reading those through GetFloatValue would take the wrong representation.
    if (pCurve == nullptr || pCurve->m_bInteger)
        return static_cast<float>(GetIntValue(nIndex));
    return GetFloatValue(nIndex);
}

uint32_t CSpineNode::GetEditCode(int nIndex) const
{
    // Gives only the node's own edit, without the value it modifies; 0 also stands for an index
    // out of range.
    return (nIndex >= 0 && nIndex < SpineValue::COUNT) ? m_aValues[nIndex].GetEditValue(m_vEdits) : 0u;
}

uint32_t CSpineNode::GetSeedValue(int nIndex) const
{
    if (nIndex < 0 || nIndex >= SpineValue::COUNT)
        return 0u;
    // Raw value plus edit in unsigned arithmetic: any seed folds without overflow.
    return static_cast<uint32_t>(m_aValues[nIndex].GetRawInt()) + m_aValues[nIndex].GetEditValue(m_vEdits);
}

// Samples the value's profile at t. The base is the generator's curve, or a preset when there is
// none, and a profile edit on this node is evaluated against that base.
float CSpineNode::SampleCurve(int nIndex, float t) const
{
    if (nIndex < 0 || nIndex >= SpineValue::COUNT)
        return 0.0f;
    // Despite its name, this points to the base curve, not to the generator.
    const LumBezierSpline* pGenerator = nullptr;
    if (m_pGenerator != nullptr && static_cast<size_t>(nIndex) < m_pGenerator->m_vProperties.size())
        if (const auto* pCurve = dynamic_cast<const CSplineProperty*>(m_pGenerator->m_vProperties[nIndex]))
            pGenerator = pCurve->m_pProfileCurve.get();
    // Reached without a generator, when the property is not a curve, or when it has no profile
    // curve yet. The record table then names the preset, with preset 1 for an index past its end,
    // so the pointer is set from here on.
    if (pGenerator == nullptr)
    {
        const PropertyRecordTable& vRecords = GetPropertyRecords();
        pGenerator = &PresetProfileCurve(
            static_cast<size_t>(nIndex) < vRecords.size() ? vRecords[static_cast<size_t>(nIndex)].m_nProfilePreset : 1);
    }
    const SNodeEdit* pEdit = m_aValues[nIndex].FindEdit(m_vEdits);
    const float f = (pEdit != nullptr && pEdit->m_pProfile) ? pEdit->m_pProfile->SampleValue(t, pGenerator)
                                                            : pGenerator->SampleValue(t);
    // A curve that yields NaN or infinity counts as 0, so the bad number does not spread into the
    // caller's arithmetic.
    return std::isfinite(f) ? f : 0.0f;
}

// ---- Small answers ----

void CSpineNode::GetDefaultCountAndScale(int& nCount, float& fScale) const
{
    // Both conditions must hold. A spine forked at 0.4 with the adjustment on answers count 2 and
    // scale 0.4; any other answers 1 and 1.
    if (GetBoolValue(ADJUST_FREQUENCY) && IsBifurcated())
    {
        nCount = 2;
        fScale = m_fBifurcationSpot;
        return;
    }
    nCount = 1;
    fScale = 1.0f;
}

int32_t CSpineNode::GetMaterialForValue(int nValueIndex) const
{
    // These are the same three value indices under which ComputeSlice files its render-cache
    // entries. Any other index answers 0.
    switch (nValueIndex)
    {
    case MATERIALS_BRANCH: return m_nBranchMaterial;
    case MATERIALS_CAP: return m_nCapMaterial;
    case MATERIALS_FROND: return m_nFrondMaterial;
    default: return 0;
    }
}

void CSpineNode::SetLinkedValue(int nIndex, const SNodeValue& value)
{
    // The frond material set hands its geometry column over under its linked record's index
    // (its displacement source); it belongs in auxiliary slot 0.
    if (nIndex == FROND_DISP_SOURCE)
        nIndex = 0;
    // An index outside the auxiliary slots is dropped silently. Because of the redirection above,
    // the displacement source and index 0 write the same slot, and the later call wins.
    if (nIndex >= 0 && nIndex < static_cast<int>(m_anAuxValues.size()))
        m_anAuxValues[static_cast<size_t>(nIndex)] = value.GetRawValue();
}

int32_t CSpineNode::GetResolvedAuxiliaryValue() const
{
    // Slot 0 is the one SetLinkedValue fills from the frond material set; it is read as an integer
    // and combined with the node's mesh override.
    return ResolveIntOverride(static_cast<int32_t>(m_anAuxValues[0]), m_nMeshOverride);
}

bool CSpineNode::HasLeafStyleFronds() const { return GetBoolValue(GEOMETRY_FROND) && GetBoolValue(LEAF_STYLE_FRONDS); }

// Finds the bone for something attached at fPosition, using level 0 only. When the spine has no
// bone there, the answer comes from the parent, so a child of a boneless spine still follows the
// skeleton.
int CSpineNode::GetBoneIdAt(float fPosition, uint32_t uiSeedId) const
{
    if (!m_vLods.empty())
    {
        // Part 0 is the main spine, parts 1 and 2 are the arms. Past the fork the seed's lowest
        // bit picks the arm, even 1 and odd 2, so the same seed keeps its arm from call to call. A
        // position exactly at the fork stays on the main spine.
        int nPart = 0;
        if (IsBifurcated() && fPosition > m_fBifurcationSpot)
            nPart = (uiSeedId & 1u) != 0 ? 2 : 1;
        const SSpinePart* pPart = m_vLods[0].m_apParts[static_cast<size_t>(nPart)].get();
        if (pPart != nullptr && !pPart->m_vBones.empty())
        {
            // The last bone that starts at or before the position wins, which relies on bones
            // stored by ascending start. With starts 0, 0.3 and 0.6, position 0.5 takes the
            // second. Id 0 means none was found.
            int nId = 0;
            for (const CBone& bone : pPart->m_vBones)
                if (bone.m_fStartPosition <= fPosition)
                    nId = bone.m_nId;
            if (nId != 0)
                return nId;
        }
    }
    return ParentBoneId(*this);
}

int CSpineNode::GetBoneCount(int nLevel) const
{
    // A hidden node or hidden generator counts as having no bones, and so does a level that was
    // not built.
    if (nLevel < 0 || static_cast<size_t>(nLevel) >= m_vLods.size() || IsHidden() ||
        (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return 0;
    int n = 0;
    for (const auto& pPart : m_vLods[static_cast<size_t>(nLevel)].m_apParts)
        if (pPart)
            n += static_cast<int>(pPart->m_vBones.size());
    return n;
}

void CSpineNode::GetLodBones(int nLevel, std::vector<const CBone*>& vOut) const
{
    // Appends to vOut without clearing it, so a caller can gather several nodes in one list. The
    // pointers refer into the parts' own vectors and last only until those are changed or the node
    // is destroyed.
    if (nLevel < 0 || static_cast<size_t>(nLevel) >= m_vLods.size() || IsHidden())
        return;
    for (const auto& pPart : m_vLods[static_cast<size_t>(nLevel)].m_apParts)
        if (pPart)
            for (const CBone& bone : pPart->m_vBones)
                vOut.push_back(&bone);
}

bool CSpineNode::GetSpineRecord(int nSpine, int nLod, const std::vector<SSpineVertex>*& pSpine,
                                const CNodeSkin*& pSkin, const CNodeSkin*& pWeldSkin, bool& bThin, bool& bBroken,
                                bool) const
{
    // The outputs are cleared before any test, so a false return leaves null pointers. The weld
    // skin and the thin flag keep these values even on success.
    pSpine = nullptr;
    pSkin = nullptr;
    pWeldSkin = nullptr;
    bThin = false;
    bBroken = false;
    if (m_vLods.empty() || nLod != 0)
        return false;
    // -1 the main spine, 0 and 1 the arms.
    const int nPart = nSpine < 0 ? 0 : nSpine + 1;
    // Spine -1 maps to part 0, 0 to part 1 and 1 to part 2; a larger number, or an arm of an
    // unforked spine, is refused before the array is indexed.
    if (nPart > 2 || (nPart > 0 && !IsBifurcated()))
        return false;
    const SSpinePart* pPart = m_vLods[0].m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || pPart->m_vSpine.empty())
        return false;
    pSpine = &pPart->m_vSpine;
    // The skin may still be null when the function returns true; only the spine vertices are
    // guaranteed.
    pSkin = pPart->m_pBranchSkin.get();
    bBroken = m_aCuts[static_cast<size_t>(nPart)].m_bCut;
    return true;
}

bool CSpineNode::IsInSlice(int nIndex, int nSlice, int nSliceCount)
{
    // Guards the modulo below against a zero count. With 7 nodes and 3 slices, slice 0 takes nodes
    // 0, 3 and 6 and slice 1 takes 1 and 4, so each node falls into exactly one slice.
    if (nSliceCount < 1)
        return false;
    return nIndex % nSliceCount == nSlice;
}

// Registers the skins of this node's parts in its generator's render cache, provided the node's
// turn falls in nSlice. The skins must already be built: a node without the computed flag or
// without levels adds nothing.
void CSpineNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    if (IsDeleted() || IsCulled() || IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()) ||
        (m_ucModelFlags & MODEL_COMPUTED) == 0 || m_vLods.empty() || m_pGenerator == nullptr)
        return;
    // The node's place in its generator's list decides its slice, so inserting or removing an
    // earlier node can move it to another one.
    int nIndex = 0;
    for (size_t i = 0; i < m_pGenerator->m_vNodes.size(); ++i)
        if (m_pGenerator->m_vNodes[i] == this)
            nIndex = static_cast<int>(i);
    if (!IsInSlice(nIndex, nSlice, nSliceCount))
        return;
    // Record 0 serves every level.
    const LumBoundingBox& box = GetBoundingBox();
    const bool bLeafStyle = GetBoolValue(LEAF_STYLE_FRONDS);
    // Leaf-style fronds are filed under a kind of their own, 8 for wind group 0 and 10 for any
    // other group. The choice is used only when a part has a frond skin.
    const int nFrondKind = !bLeafStyle ? GeometryKind::FROND : (GetEnumValue(WIND_GROUP) == 0 ? 8 : 10);
    for (int k = 0; k < PartCount(); ++k)
    {
        SSpinePart* pPart = m_vLods[0].m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr)
            continue;
        // The part's bone count goes out with one entry only. With 5 bones, a branch entry carries
        // 5 and the frond entry 0; a part with fronds alone passes the 5 there. Caps always pass
        // 0.
        const int b = static_cast<int>(pPart->m_vBones.size());
        bool bBranch = false;
        if (pPart->m_pBranchSkin)
        {
            // Each skin gets the box of the whole node, not that of its part.
            pPart->m_pBranchSkin->SetBounds(box);
            m_pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::BRANCH, nRow, MATERIALS_BRANCH, nLod, nSlice,
                                                       static_cast<uint32_t>(m_nBranchMaterial),
                                                       pPart->m_pBranchSkin.get(), 0, b, 0);
            bBranch = true;
        }
        if (pPart->m_pCap)
        {
            pPart->m_pCap->m_cSkin.SetBounds(box);
            m_pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::CAP, nRow, MATERIALS_CAP, nLod, nSlice,
                                                       static_cast<uint32_t>(m_nCapMaterial), &pPart->m_pCap->m_cSkin,
                                                       0, 0, 0);
        }
        // A mesh skin takes precedence over the ordinary frond skin, so the two are never both
        // registered for a part.
        CNodeSkin* pFrond = pPart->m_pFrondMeshSkin ? pPart->m_pFrondMeshSkin.get() : pPart->m_pFrondSkin.get();
        if (pFrond != nullptr)
        {
            pFrond->SetBounds(box);
            m_pGenerator->FindOrCreateRenderCacheEntry(nFrondKind, nRow, MATERIALS_FROND, nLod, nSlice,
                                                       static_cast<uint32_t>(m_nFrondMaterial), pFrond, 0,
                                                       bBranch ? 0 : b, 0);
        }
    }
}

// ---- Buttons and resets ----

using namespace PropertyTableEdits;

namespace {

// True while the model is undoing, when property buttons must not trigger new actions. A node
// without a model is not blocked.
bool IsBlocked(const CTreeModel* pModel)
{
    return pModel != nullptr && pModel->GetActivity().m_bUndoing;
}

}  // namespace

bool CSpineNode::IsActionProperty(LumProperty* pProperty)
{
    // Properties are matched by address. The null test comes first, because a null argument would
    // otherwise equal an edit property that is absent.
    if (pProperty != nullptr &&
        (pProperty == GetEditProperty(EDIT_GLOBAL_WIND) || pProperty == GetEditProperty(TOGGLE_HAND_DRAWN)))
        return true;
    return CNode::IsActionProperty(pProperty);
}

void CSpineNode::OnActionProperty(LumProperty* pProperty)
{
    if (IsBlocked(GetModel()))
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    CTreeModel* pModel = GetModel();
    if (pProperty != nullptr && pProperty == GetEditProperty(EDIT_GLOBAL_WIND))
    {
        if (pModel != nullptr && pModel->GetFan() != nullptr)
            pModel->GetFan()->SetSelected(true);
        if (pApp != nullptr)
            pApp->SceneChanged();
    }
    // The base class is called for the wind button too. The hand-drawn toggle, which
    // IsActionProperty also claims, has no branch here and is left entirely to the base.
    CNode::OnActionProperty(pProperty);
}

void CSpineNode::OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable)
{
    if (IsBlocked(GetModel()) || pProperty == nullptr)
        return;
    // The counterpart of OnActionProperty for a property table: the button is looked up in vTable
    // instead of among the node's edit properties. The size check covers a short table, and since
    // pProperty is not null here, an empty entry cannot match.
    if (pProperty == (EDIT_GLOBAL_WIND < static_cast<int>(vTable.size()) ? vTable[EDIT_GLOBAL_WIND] : nullptr))
    {
        CTreeModel* pModel = GetModel();
        if (pModel != nullptr && pModel->GetFan() != nullptr)
            pModel->GetFan()->SetSelected(true);
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->SceneChanged();
    }
}

void CSpineNode::ResetWindValues()
{
    // Copies the generator's records over the node again for the same three values that
    // ResetWindCurves sets in a property table. A node without a generator keeps its values.
    if (m_pGenerator != nullptr)
        for (int n : {static_cast<int>(WIND_WEIGHT), static_cast<int>(WIND_ROTATION), 133})
            m_pGenerator->ApplyRecordToNode(this, n);
}

void CSpineNode::ResetLightmapValues()
{
    if (m_pGenerator != nullptr)
        m_pGenerator->ApplyRecordToNode(this, LIGHTMAP_WEIGHT);
}

void CSpineNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    if (CSplineProperty* p = TableCurve(vTable, LIGHTMAP_WEIGHT))
        ResetLightmapWeight(*p);
}

namespace
{
bool TableBool(const NodePropertyTable& vTable, int n)
{
    // A missing entry reads as false, so callers need not check the table's length.
    LumProperty* p = TableEntry(vTable, n);
    return p != nullptr && p->GetInt() != 0;
}
}  // namespace

// The same test as HasLeafStyleFronds, but read from a property table instead of the node's
// values.
bool CSpineNode::IsLeafLike(const NodePropertyTable& vTable) const
{
    return TableBool(vTable, GEOMETRY_FROND) && TableBool(vTable, LEAF_STYLE_FRONDS);
}

// A group above 1 switches the wind weight to 0 and leaves the group property alone. Groups 0 and
// 1 are written to the property, and the weight's curve is reset for group 1 or when nFlag is set;
// group 0 without the flag changes nothing else.
void CSpineNode::OnGeneratorProperties(NodePropertyTable& vTable, int nGroup, int nFlag)
{
    CSplineProperty* pWeight = TableCurve(vTable, WIND_WEIGHT);
    if (nGroup > 1)
    {
        // The zero test avoids reporting an edit when the weight is already 0.
        if (pWeight != nullptr && pWeight->m_fValue != 0.0f)
        {
            pWeight->m_fValue = 0.0f;
            pWeight->OnEdited();
        }
        return;
    }
    if (LumProperty* pGroup = TableEntry(vTable, WIND_GROUP))
        pGroup->SetInt(nGroup);
    if ((nGroup == 1 || nFlag != 0) && pWeight != nullptr)
    {
        // The curve may not exist yet, and the next line dereferences it.
        pWeight->EnsureCurve();
        pWeight->m_pProfileCurve->SetPreset(1);
        pWeight->OnEdited();
    }
}

void CSpineNode::SetWindApply(NodePropertyTable& vTable, bool bApply)
{
    if (LumProperty* p = TableEntry(vTable, WIND_APPLY))
        p->SetBool(bApply);
}

void CSpineNode::ResetWindCurves(NodePropertyTable& vTable)
{
    CSplineProperty* pWeight = TableCurve(vTable, WIND_WEIGHT);
    if (pWeight != nullptr)
    {
        // The weight returns to 1 without variance; its own profile then depends on the frond
        // style.
        SetValueAndVariance(*pWeight, 1.0f, 0.0f);
        SetFirstListPreset(*pWeight, 1);
        // Refresh runs first, through the comma operator, so the raw byte read after it is
        // current. A short table or an empty entry counts as not leaf style.
        const bool bLeaf = LEAF_STYLE_FRONDS < static_cast<int>(vTable.size()) && vTable[LEAF_STYLE_FRONDS] != nullptr &&
                           (vTable[LEAF_STYLE_FRONDS]->Refresh(), vTable[LEAF_STYLE_FRONDS]->GetRawValue().m_ucBool != 0);
        if (bLeaf)
        {
            SetOwnPreset(*pWeight, 4);
        }
        else
        {
            SetRisingWindWeightCurve(*pWeight);
        }
        pWeight->OnEdited();
        if (CSplineProperty* pLength = TableCurve(vTable, SPINE_LENGTH))
        {
            // Both curve lists are ensured and then checked, because the copy below uses entry 0
            // of each. The wind weight thereby follows the spine length's first parent curve.
            pLength->EnsureListCurve();
            pWeight->EnsureListCurve();
            if (!pLength->m_vecParentCurves.empty() && !pWeight->m_vecParentCurves.empty())
                pWeight->m_vecParentCurves[0].Assign(pLength->m_vecParentCurves[0]);
        }
    }
    if (CSplineProperty* p = TableCurve(vTable, WIND_ROTATION))
    {
        // Rotation gets value 0 with variance 1, the reverse of the weight above.
        SetValueAndVariance(*p, 0.0f, 1.0f);
        SetFirstListPreset(*p, 1);
        p->OnEdited();
    }
    if (CSplineProperty* p = TableCurve(vTable, 133))
    {
        SetValueAndVariance(*p, 1.0f, 0.0f);
        SetFirstListPreset(*p, 1);
        SetOwnPreset(*p, 1);
        p->OnEdited();
    }
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// A spine gives a capsule along its spine.
class CSpineCollision final : public CNodeCollision
{
public:
    // The cast is unchecked, so the node must be a CSpineNode; that holds as long as only the
    // spine's kind refers to kCollision. The spine reports a radius and the caller wants a
    // diameter: 0.25 becomes 0.5. On failure fDiameter is left untouched.
    bool GetCapsule(const CNode& node, float fEncompass, LumVector3& A, float& fDiameter, LumVector3& B) const override
    {
        float fRadius = 0.0f;
        uint8_t ucFlag = 0;
        if (!static_cast<const CSpineNode&>(node).GetCollisionCapsule(A, fRadius, ucFlag, B, fEncompass))
            return false;
        fDiameter = 2.0f * fRadius;
        return true;
    }
    bool GetSphere(const CNode&, LumVector3&, float&) const override { return false; }
};

// These helper objects need static storage and must precede kSpineKind, whose constant initialiser
// takes their addresses.
const CSpineCollision kCollision{};
const TNodeGeneratorEditing<CSpineNode> kGeneratorEditing{};
// The frond mesh override, the seeds the generator shows and the states of the node's properties.
const TNodeColumns<CSpineNode> kColumns{};
// A welded spine's subtree follows a re-placed parent; collection meshes.
const TNodePasses<CSpineNode> kPasses{};
const TNodeChildren<CSpineNode> kChildren{};
const TNodeBones<CSpineNode> kBones{};
const TNodeWind<CSpineNode> kWind{};
const TNodePropertyTables<CSpineNode> kPropertyTables{};
// The spine's handles, and its generators' buttons.
const TNodeHandles<CSpineNode> kHandles{};
// A spine is drawn from its placement spine; its start frame takes the edit orientation.
const TNodeHandDrawing<CSpineNode> kHandDrawing{};
// A spine's skin, handed to the collections after its level.
const TNodeGeometry<CSpineNode> kGeometry{};
// One constant table for the whole kind. Designated initialisers have to follow the declaration
// order of SNodeKind's members, so a new entry belongs at its matching place and not simply at the
// end.
constexpr SNodeKind kSpineKind{
    .m_uiFileId = 1,
    .m_szTypeName = "Spine",
    .m_szClassName = "CSpineNode",
    .m_szDisplayName = "Spine",
    .m_classId = LumMakeTypeId(0x4276B3ABu, 0x4E86F487u, 0x982531BBu, 0xB5704BF9u),
    .m_pfnCreate = &CreateNodeOfKind<CSpineNode>,
    .m_szIcon = "Legacy/generator_spine.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_LEGACY | NODE_KIND_HAND_DRAWN | NODE_KIND_BRANCH_WIND | NODE_KIND_INHERITED_MATERIAL,
    .m_pPropertyTables = &kPropertyTables,
    .m_pCollision = &kCollision,
    .m_pColumns = &kColumns,
    .m_pPasses = &kPasses,
    .m_pChildren = &kChildren,
    .m_pBones = &kBones,
    .m_pWind = &kWind,
    .m_pHandles = &kHandles,
    .m_pHandDrawing = &kHandDrawing,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

// Gives the kind without needing a node. CSpineNode::GetKind returns the same object, so the two
// can be compared by address.
const SNodeKind& SpineKind()
{
    return kSpineKind;
}

const SNodeKind& CSpineNode::GetKind() const
{
    return kSpineKind;
}
