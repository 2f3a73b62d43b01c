// The smaller node operations of a branch: reference length, material copy, the end of a
// hand-drawn stroke, the integer or real state of "Physics:Bones", the template resets and
// the fixed answers of the node interface.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "dadedor/branch/MaterialCopy.h"

namespace {

// These numbers are record indices, the second column of kBranchRows in the property template, and
// not display positions: 52 is "Physics:Bones" and 59 "Physics:Bone style". A record that gets a
// new index there needs the same change here.
constexpr int kBones = 52;
constexpr int kBoneStyle = 59;
constexpr int kRoll = 10;
constexpr int kNewCurveFit = 66;
constexpr int kNewPointStyle = 67;
constexpr int kResampleCurveFit = 68;
constexpr int kResamplePointStyle = 69;
constexpr int kEarlyNoise = 93;
constexpr int kLateNoise = 96;
constexpr int kPercentOfParent = 73;

// Gives null for a negative index, an index past the end and an empty slot alike, so callers need
// one null test and also work with tables shorter than the full template.
LumProperty* Entry(const NodePropertyTable& vTable, int n)
{
    return (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? vTable[n] : nullptr;
}

// A dynamic_cast of null is null, so a missing entry and an entry that is a plain property both
// come back as null. Callers that must tell them apart ask Entry as well.
CSplineProperty* CurveEntry(const NodePropertyTable& vTable, int n)
{
    return dynamic_cast<CSplineProperty*>(Entry(vTable, n));
}

// The raw value of a table entry: a curve's value, else the property's number.
float RawValue(const NodePropertyTable& vTable, int n)
{
    if (const CSplineProperty* p = CurveEntry(vTable, n))
        return p->m_fValue;
    // A missing entry counts as 0, so its term simply drops out of the length sum in
    // ReferenceLength.
    LumProperty* p = Entry(vTable, n);
    return p != nullptr ? static_cast<float>(p->GetFloat()) : 0.0f;
}

// "Physics:Bones" real-valued for the "Relative" style, integer-valued otherwise.
void SetBonesType(LumProperty* pBones, bool bRelative)
{
    if (pBones == nullptr)
        return;
    const int32_t nType = bRelative ? LUM_PROPERTY_REAL : LUM_PROPERTY_INTEGER;
    // A curve property does not go through ChangeType; it is switched by its integer flag below.
    // The type comparison spares a plain property a conversion to the type it already has.
    if (!pBones->IsCurve() && pBones->GetType() != nType)
        pBones->ChangeType(nType);
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pBones))
    {
        pCurve->m_bInteger = !bRelative;
        pCurve->m_fValueMin = 0.0f;
        pCurve->m_fValueMax = FLT_MAX;
    }
    else
    {
        pBones->SetClampFloat(0.0f, FLT_MAX);
    }
}

// The reference length with a bound on the walk up the graph.
float ReferenceLength(const CBranchNode& node, const CGenerator* pGenerator, int nBudget)
{
    // Without a generator there is no table to read, and 1 serves as a neutral length to scale by.
    if (pGenerator == nullptr)
        return 1.0f;
    const NodePropertyTable& vTable = pGenerator->m_vProperties;
    float f = RawValue(vTable, BranchValue::SPINE_LENGTH_ABSOLUTE);
    // A generator outside a model has no parents to ask, and a spent budget ends the walk. In both
    // cases the absolute length stands alone, without a parent's share.
    if (pGenerator->m_pModel == nullptr || nBudget <= 0)
        return f;
    std::vector<CGenerator*> vParents;
    pGenerator->m_pModel->GetParentGenerators(pGenerator, vParents);
    // The share of the parent's length needs one definite parent. With none, or with two or more,
    // the result is the absolute length.
    if (vParents.size() != 1 || vParents[0] == nullptr || vParents[0]->m_pTemplate == nullptr)
        return f;
    const CGenerator* pParent = vParents[0];
    float fParent = 0.0f;
    // A branch parent is followed through this function and not through the member
    // GetReferenceLength, which would start again with a full budget at each level and so would
    // not end on a loop of branch generators.
    if (const auto* pBranch = dynamic_cast<const CBranchNode*>(pParent->m_pTemplate))
        fParent = ReferenceLength(*pBranch, pParent, nBudget - 1);
    else
        fParent = AttachOf(*pParent->m_pTemplate).GetReferenceLength(*pParent->m_pTemplate, pParent);
    // With an absolute length of 20 and a share of 0.5 on every level, a root branch gives 20, its
    // child 20 + 0.5 * 20 = 30 and the grandchild 20 + 0.5 * 30 = 35. A negative, NaN or infinite
    // share adds nothing, so one bad parent value does not spread down the chain.
    const float fExtra = RawValue(vTable, kPercentOfParent) * fParent;
    return f + (fExtra > 0.0f && std::isfinite(fExtra) ? fExtra : 0.0f);
}

}  // namespace

float CBranchNode::GetReferenceLength(const CGenerator* pGenerator) const
{
    // A chain that visits no generator twice is at most as long as the generator list, so one step
    // more than that is enough to reach the root. With 5 generators the budget is 6.
    const int nBudget = (pGenerator != nullptr && pGenerator->m_pModel != nullptr)
                            ? static_cast<int>(pGenerator->m_pModel->GetGenerators().size()) + 1
                            : 1;
    return ReferenceLength(*this, pGenerator, nBudget);
}

// Carries over just the skin type, and does nothing unless both tables have the entry.
void CBranchNode::CopyGeneratorProperties(NodePropertyTable& vTo, const NodePropertyTable& vFrom)
{
    LumProperty* pTo = Entry(vTo, BranchValue::SKIN_TYPE);
    LumProperty* pFrom = Entry(vFrom, BranchValue::SKIN_TYPE);
    if (pTo != nullptr && pFrom != nullptr)
        pTo->SetInt(pFrom->GetInt());
}

// Puts back the value, the first parent curve and the profile that the "Lightmap:Weight" record
// registers: 1.0, preset 1 and preset 9. The variance and further parent curves keep their state.
void CBranchNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    CSplineProperty* p = CurveEntry(vTable, BranchValue::LIGHTMAP_WEIGHT);
    if (p == nullptr)
        return;
    if (p->m_fValue != 1.0f)
    {
        p->m_fValue = 1.0f;
        p->OnEdited();
    }
    // The list can be empty and the profile pointer unset, so each is ensured before it is indexed
    // or dereferenced.
    p->EnsureCurveCount(1);
    p->m_vecParentCurves[0].SetPreset(1);
    p->EnsureCurve();
    p->m_pProfileCurve->SetPreset(9);
    p->OnEdited();
}

// Sets both noise amounts, early and late, to zero. Their variance, curves and the other noise
// settings are left as they are.
void CBranchNode::OnHandDrawn(NodePropertyTable& vTable)
{
    for (int n : {kEarlyNoise, kLateNoise})
    {
        if (CSplineProperty* p = CurveEntry(vTable, n))
        {
            if (p->m_fValue != 0.0f)
            {
                p->m_fValue = 0.0f;
                p->OnEdited();
            }
        }
        else if (LumProperty* q = Entry(vTable, n))
        {
            // A plain property has no m_fValue to write, so it is set through its own setter.
            q->SetFloat(0.0);
        }
    }
}

// The style's options are "Absolute" (0) and "Relative" (1). A table without the style entry is
// treated as "Absolute", which makes the bones an integer. UpdatePropertyStates applies the same
// rule to a node's own edit properties.
void CBranchNode::OnGeneratorPropertiesChanged(NodePropertyTable& vTable)
{
    LumProperty* pStyle = Entry(vTable, kBoneStyle);
    SetBonesType(Entry(vTable, kBones), pStyle != nullptr && pStyle->GetInt() == 1);
}

void CBranchNode::UpdatePropertyStates() { SetBonesType(GetEditProperty(kBones), GetEnumValue(kBoneStyle) == 1); }

// Closes the gaps left by the four orders that have no value: 54 stays 54, 57 becomes 55, 60
// becomes 58 and 63 becomes 59. The test for those four has to come before the range test, or 55
// and 56 would be turned into 53 and 54, which belong to other orders.
int CBranchNode::GetValueIndexByOrder(int nOrder) const
{
    if (nOrder <= 54)
        return nOrder;
    if (nOrder == 55 || nOrder == 56 || nOrder == 61 || nOrder == 62)
        return -1;
    if (nOrder <= 60)
        return nOrder - 2;
    return nOrder - 4;
}

void CBranchNode::FinishDrawing()
{
    if (m_pGenerator == nullptr)
        return;
    CSplineProperty* P = CurveEntry(m_pGenerator->m_vProperties, BranchValue::SPINE_LENGTH_ABSOLUTE);
    if (P == nullptr)
        return;
    const float L = GetLength();
    // A generator with several nodes only raises its length, so a short stroke does not shrink the
    // others' setting; with a single node the length follows the stroke both ways. With a value of
    // 20 and a stroke of 15, three nodes leave 20 in place and one node gives 15.
    if (!(L > P->m_fValue) && m_pGenerator->m_vNodes.size() != 1)
        return;
    if (P->m_fValue != L)
    {
        P->m_fValue = L;
        P->OnEdited();
    }
    // The value is now a measured length, so the random spread around it is removed, and both the
    // parent curve and the profile go to preset 1.
    if (P->m_fVariance != 0.0f)
    {
        P->m_fVariance = 0.0f;
        P->OnEdited();
    }
    P->EnsureCurveCount(1);
    P->m_vecParentCurves[0].SetPreset(1);
    P->EnsureCurve();
    P->m_pProfileCurve->SetPreset(1);
}

// Appends to the text and leaves what is already there. Style 0 is "Absolute"; a branch whose
// length is matched to one V tile is exempt, as is a decorator.
void CBranchNode::AppendAbsoluteVWarning(std::string& text) const
{
    if (m_pGenerator == nullptr || IsDecoratorTable(m_pGenerator->m_vProperties))
        return;
    LumProperty* pStyle = Entry(m_pGenerator->m_vProperties, BranchValue::V_STYLE);
    LumProperty* pMatch = Entry(m_pGenerator->m_vProperties, BranchValue::MATCH_ONE_V_TILE);
    if (pStyle != nullptr && pStyle->GetInt() == 0 && (pMatch == nullptr || pMatch->GetInt() == 0))
        text += "<warning>Absolute V coord style used, consider relative to maintain aspect ratio\n";
}

void CBranchNode::GetShapeControlFlags(bool& bStartsChain, bool& bStopsChain, bool& bOwnShape,
                                       const NodePropertyTable& vTable, int)
{
    // The caller's values are cleared first, so a missing entry reads as "off". Starting and
    // stopping are decided separately, and one table can set both.
    bStartsChain = bStopsChain = bOwnShape = false;
    LumProperty* pStyle = Entry(vTable, BranchValue::SHAPE_CONTROL_STYLE);
    if (pStyle != nullptr && pStyle->GetInt() != 0)
        bStartsChain = bOwnShape = true;
    LumProperty* pStop = Entry(vTable, BranchValue::STOP_SHAPE_CONTROL);
    if (pStop != nullptr && pStop->GetInt() != 0)
        bStopsChain = true;
}

void CBranchNode::CollectSkins(std::vector<CNodeSkin*>& vSkins) { vSkins.push_back(&m_sLod0.m_cSkin); }

// Passes over SubD skins and nodes with a cage. UnpackFinishedSkins makes no such test and calls
// both skins in any case.
void CBranchNode::PackFinishedSkins()
{
    if (IsSubdSkin() || m_pCage != nullptr)
        return;
    m_sLod0.m_cSkin.Pack();
    m_sLod0.m_cBlendSkin.Pack();
}

void CBranchNode::UnpackFinishedSkins()
{
    m_sLod0.m_cSkin.Unpack();
    m_sLod0.m_cBlendSkin.Unpack();
}

// The callback is asked for each skin on its own, so one that is still read keeps its vertex and
// index blocks while the other gives them up. The spine lists and seam rings go without asking it.
void CBranchNode::ReleaseExportedGeometry(const std::function<bool(const CNodeSkin&)>& fnStillRead)
{
    // A SubD skin's cage reads them.
    if (IsSubdSkin() || m_pCage != nullptr)
        return;
    // A skin the export left out (a blend skin) would keep its blocks to the end.
    for (CNodeSkin* pSkin : {&m_sLod0.m_cSkin, &m_sLod0.m_cBlendSkin})
        if (!fnStillRead(*pSkin))
        {
            pSkin->ClearVertices(true);
            pSkin->ClearIndices(true);
            pSkin->ClearQuadIndices(true);
        }
    // The lists stay (emptied): the export's chunks point at them.
    SpineVertexList().swap(m_sLod0.m_vSpine);
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity. The arms are emptied one by one so that the list objects keep their addresses.
    if (m_sLod0.m_pSplitArms)
        for (SpineVertexList& arm : *m_sLod0.m_pSplitArms)
            SpineVertexList().swap(arm);
    if (m_sLod0.m_pReversedSpine)
        SpineVertexList().swap(*m_sLod0.m_pReversedSpine);
    std::vector<SBranchSeamRing>().swap(m_sLod0.m_vSeamRings);
}

// Returns true when something was given up. The spine samples serve as the mark: once they are
// empty, a second call returns false and touches nothing. SubD skins, nodes with a cage and nodes
// with growth data keep everything.
bool CBranchNode::ReleaseStepData()
{
    if (IsSubdSkin() || m_pCage != nullptr || m_pGrowth || m_vSpineSamples.empty())
        return false;
    SpineSampleList().swap(m_vSpineSamples);
    if (m_pWeld)
    {
        std::vector<CSkinVertex>().swap(m_pWeld->m_vRings);
        std::vector<SSkinHitRecord>().swap(m_pWeld->m_vHits);
        // A refresh from the parent's surface reads these with the rings.
        std::vector<SWeldHitPlace>().swap(m_pWeld->m_vHitPlaces);
        std::vector<LumVector3>().swap(m_pWeld->m_vUnlitFrames);
        std::vector<LumVector3>().swap(m_pWeld->m_vUnlitBlock);
        m_pWeld->m_keptRays.Clear();
        m_pWeld->m_keptBlends = {};
    }
    m_displacementNoise = {};
    return true;
}

// The first skin is the one stored by SaveSkin, the second that of the requested level, or null if
// the level has no record. Both pointers refer to members of the node, which keeps ownership.
void CBranchNode::GetSkinPair(int nLod, CNodeSkin*& pFirst, CNodeSkin*& pSecond)
{
    pFirst = &m_cSavedSkin;
    SBranchLodRecord* pRecord = GetLodRecord(nLod);
    pSecond = pRecord != nullptr ? &pRecord->m_cSkin : nullptr;
}

void CBranchNode::SaveSkin() { m_cSavedSkin = m_sLod0.m_cSkin; }

// Relies on an earlier SaveSkin, since it overwrites the current skin with whatever m_cSavedSkin
// holds. The blend skin takes no part in either direction.
void CBranchNode::RestoreSkin() { m_sLod0.m_cSkin = m_cSavedSkin; }

float CBranchNode::GetNewCurveFit() const { return GetFloatValue(kNewCurveFit); }

int CBranchNode::GetNewControlPointStyle() const { return GetEnumValue(kNewPointStyle); }

float CBranchNode::GetResampleCurveFitScalar() const
{
    const float f = GetFloatValue(kResampleCurveFit);
    // Negative values and NaN fail the comparison and become 0.
    return f > 0.0f ? f : 0.0f;
}

int CBranchNode::GetResampleControlPointStyle() const { return GetIntValue(kResamplePointStyle); }

LumMatrix3 CBranchNode::GetRollFrame() const
{
    LumMatrix3 m;
    // The roll property runs from -1 to 1, which becomes -180 to 180 about the Y axis; 0.25 gives
    // 45.
    m.RotateAxisAngle(LumVector3{0.0f, 1.0f, 0.0f}, GetFloatValue(kRoll) * 180.0f);
    return m;
}

void CBranchNode::GetBounds(LumBoundingBox& box) const
{
    if (IsEditable(false))
        m_sLod0.m_cSkin.ComputeBounds(box);
    CNode::GetBounds(box);
}

// Tests the skin of the finest record and writes fDistance on a hit alone, so after false the
// caller's value is unchanged.
bool CBranchNode::IntersectRay(const LumVector3& vecOrigin, const LumVector3& vecDirection, float& fDistance)
{
    NoteWholeRead(this);
    const CNodeSkin& skin = m_sLod0.m_cSkin;
    if (skin.m_uiNumIndices == 0)
        return false;
    SLumRay ray;
    ray.m_vecOrigin = vecOrigin;
    ray.m_vecDirection = vecDirection;
    CSkinVertex hit;
    SSkinHitRecord record;
    if (!skin.IntersectTriangles(ray, hit, record, false))
        return false;
    // Measured from the hit point and not from a ray parameter, so the length of vecDirection does
    // not scale it.
    fDistance = (hit.m_vPosition - vecOrigin).Length();
    return true;
}

// Copies a multi-value row set from source to target when the geometry switch is on.
void CopyMaterialRowsIfOn(LumPropertyContainer& source, LumPropertyContainer& target, const char* pszSwitch,
                          const char* pszMaterials)
{
    LumProperty* pSwitch = source.FindProperty(pszSwitch);
    if (pSwitch == nullptr)
        return;
    pSwitch->Refresh();
    if (pSwitch->GetInt() == 0)
        return;
    auto* pFrom = dynamic_cast<LumMultiProperty*>(source.FindProperty(pszMaterials));
    auto* pTo = dynamic_cast<LumMultiProperty*>(target.FindProperty(pszMaterials));
    // Rows are copied into an empty target alone; this keeps a target's own materials and stops a
    // second call from adding the rows twice.
    if (pFrom == nullptr || pTo == nullptr || pTo->GetRowCount() != 0)
        return;
    for (int r = 0; r < pFrom->GetRowCount(); ++r)
    {
        if (pTo->AddRow() == nullptr)
            continue;
        // The target row is taken from its own count, because a failed AddRow makes the two lists
        // differ: if source row 1 of 3 fails, source row 2 lands in target row 1.
        const int nRow = pTo->GetRowCount() - 1;
        LumProperty* pFrom0 = pFrom->GetChild(r, 0);
        LumProperty* pFrom1 = pFrom->GetChild(r, 1);
        if (LumProperty* pTo0 = pTo->GetChild(nRow, 0))
            if (pFrom0 != nullptr)
                pTo0->SetInt(pFrom0->GetInt());
        if (LumProperty* pTo1 = pTo->GetChild(nRow, 1))
            if (pFrom1 != nullptr)
                pTo1->SetFloat(pFrom1->GetFloat());
    }
}

// Both nodes must be non-null. Base style 0 copies both tilings, 1 the U tiling and 2 the V
// tiling, and the target takes the same style. For any other value the base settings of the target
// stay as they are.
void CopyTextureTiling(CNode* pSource, CNode* pTarget)
{
    LumProperty* pFromStyle = pSource->FindProperty("Texture Coordinates:Base:Style");
    LumProperty* pToStyle = pTarget->FindProperty("Texture Coordinates:Base:Style");
    if (pFromStyle == nullptr || pToStyle == nullptr)
        return;
    const int b = pFromStyle->GetInt();
    const bool bU = b == 0 || b == 1;
    const bool bV = b == 0 || b == 2;
    if (bU)
        CNode::CopyCurveValue(pSource, pTarget, "Texture Coordinates:Base:U tile");
    if (bV)
        CNode::CopyCurveValue(pSource, pTarget, "Texture Coordinates:Base:V tile");
    if (bU && bV)
        pToStyle->SetInt(0);
    else if (bU)
        pToStyle->SetInt(1);
    else if (bV)
        pToStyle->SetInt(2);
    // The detail layer is copied whatever the base style says, but it is not reached when either
    // node lacks the base style property.
    for (const char* pszName :
         {"Texture Coordinates:Detail:Style", "Texture Coordinates:Detail:U tile", "Texture Coordinates:Detail:V tile",
          "Texture Coordinates:Detail:Twist", "Texture Coordinates:Detail:Random twist direction",
          "Texture Coordinates:Detail:Clamp:Style", "Texture Coordinates:Detail:Clamp:Left",
          "Texture Coordinates:Detail:Clamp:Right", "Texture Coordinates:Detail:Clamp:Bottom",
          "Texture Coordinates:Detail:Clamp:Top"})
        CNode::CopyCurveValue(pSource, pTarget, pszName);
}
