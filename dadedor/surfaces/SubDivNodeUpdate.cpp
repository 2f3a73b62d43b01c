// The SubDiv node's property state (which rows the property bar shows and enables), the value
// queries the other steps share (radius, start angle, spine length, reference length, texture
// settings, materials) and the generator resets of wind and lightmap curves.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/PropertyTableEdits.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SubDivValue;
using namespace PropertyTableEdits;

namespace {

int TableInt(const NodePropertyTable& vTable, int n)
{
    LumProperty* p = TableEntry(vTable, n);
    return p != nullptr ? p->GetInt() : 0;
}

bool TableBool(const NodePropertyTable& vTable, int n)
{
    LumProperty* p = TableEntry(vTable, n);
    if (p == nullptr)
        return false;
    p->Refresh();
    return p->GetRawValue().m_ucBool != 0;
}

// A curve's own value (its base number is not kept up to date), else the property's number.
float TableFloat(const NodePropertyTable& vTable, int n)
{
    LumProperty* p = TableEntry(vTable, n);
    if (p == nullptr)
        return 0.0f;
    const CSplineProperty* pCurve = dynamic_cast<const CSplineProperty*>(p);
    const auto f = pCurve != nullptr ? pCurve->m_fValue : static_cast<float>(p->GetFloat());
    return std::isfinite(f) ? f : 0.0f;
}

bool NameIs(const LumProperty* p, int nRecord, const PropertyRecordTable& vRecords)
{
    return p != nullptr && static_cast<size_t>(nRecord) < vRecords.size() &&
           p->GetName() == vRecords[static_cast<size_t>(nRecord)].m_sPath;
}

}  // namespace

// ---- Property state ----

bool CSubDivNode::IsActionProperty(LumProperty* pProperty)
{
    if (HasNodeProperties() && pProperty != nullptr && pProperty == GetEditProperty(TOGGLE_HAND_DRAWN))
        return true;
    return CNode::IsActionProperty(pProperty);
}

bool CSubDivNode::IsShownByRules(LumProperty* pProperty, bool bPerturbance, int nLengthStyle,
                                 int nSpineLengthStyle, int nRadiusStyle) const
{
    if (pProperty == nullptr)
        return true;
    const std::string& name = pProperty->GetName();
    if (name.find("Lightmap:") != std::string::npos)
        return false;
    const PropertyRecordTable& vRecords = GetPropertyRecords();
    if (NameIs(pProperty, DISTURBANCE, vRecords) || NameIs(pProperty, JINK_AMOUNT, vRecords) ||
        NameIs(pProperty, JINK_FREQUENCY, vRecords))
        pProperty->SetEnabled(bPerturbance);
    // Rows hidden by a choice: (record, choice value that hides it).
    struct SHideRule
    {
        int nRecord;
        int nChoice;
        int nHiddenWhen;
    };
    const SHideRule kRules[] = {
        {SEGMENTS_RELATIVE_LENGTH, nLengthStyle, 1}, {SEGMENTS_ABSOLUTE_LENGTH, nLengthStyle, 0},
        {SPINE_LENGTH, nSpineLengthStyle, 1},        {SPINE_LENGTH_PERCENT, nSpineLengthStyle, 0},
        {RELATIVE_RADIUS, nRadiusStyle, 0},          {ABSOLUTE_RADIUS, nRadiusStyle, 1},
    };
    for (const SHideRule& rule : kRules)
        if (NameIs(pProperty, rule.nRecord, vRecords))
            return rule.nChoice != rule.nHiddenWhen;
    return !NameIs(pProperty, BREAKABLE_CHANCE, vRecords);
}

bool CSubDivNode::IsPropertyShown(LumProperty* pProperty)
{
    return IsShownByRules(pProperty, GetBoolValue(PERTURBANCE_ENABLED), GetEnumValue(SEGMENTS_LENGTH_STYLE),
                          GetEnumValue(SPINE_LENGTH_STYLE), GetEnumValue(RADIUS_STYLE));
}

bool CSubDivNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool, bool)
{
    return IsShownByRules(pProperty, TableBool(vTable, PERTURBANCE_ENABLED), TableInt(vTable, SEGMENTS_LENGTH_STYLE),
                          TableInt(vTable, SPINE_LENGTH_STYLE), TableInt(vTable, RADIUS_STYLE));
}

void CSubDivNode::OnGeneratorPropertiesChanged(NodePropertyTable& vTable)
{
    CSplineProperty* pBones = TableCurve(vTable, PHYSICS_BONES);
    if (pBones == nullptr)
        return;
    pBones->SetEnabled(TableInt(vTable, BONE_STYLE) != 1);
    pBones->OnEdited();
    pBones->m_fValueMin = 0.0f;
    pBones->m_fValueMax = FLT_MAX;
    pBones->OnEdited();
}

void CSubDivNode::UpdatePropertyStates()
{
    if (m_pValues == nullptr || !HasNodeProperties() || GetEditProperty(0) == nullptr)
        return;
    if (auto* pBones = dynamic_cast<CSplineProperty*>(GetEditProperty(PHYSICS_BONES)))
    {
        pBones->SetEnabled(GetEnumValue(SEGMENTS_LENGTH_STYLE) != 1);
        pBones->OnEdited();
    }
    if (IsSelected())
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestPropertyBarRefresh(true, false);
}

void CSubDivNode::OnHandDrawn(NodePropertyTable& vTable)
{
    if (LumProperty* p = TableEntry(vTable, PERTURBANCE_ENABLED))
        p->SetBool(false);
}

// ---- Hand-drawn settings ----

LumMatrix3 CSubDivNode::GetRollFrame() const
{
    LumMatrix3 frame;
    frame.RotateAxisAngle(-1.0f, 0.0f, 0.0f, GetStartAngle());
    return frame;
}

float CSubDivNode::GetNewCurveFit() const { return GetFloatValue(NEW_CURVE_FIT); }
int CSubDivNode::GetNewControlPointStyle() const { return GetEnumValue(NEW_CONTROL_POINT_STYLE); }
float CSubDivNode::GetResampleCurveFitScalar() const { return std::max(GetFloatValue(RESAMPLE_CURVE_FIT_SCALAR), 0.0f); }
int CSubDivNode::GetResampleControlPointStyle() const { return GetEnumValue(RESAMPLE_CONTROL_POINT_STYLE); }

// ---- Value queries ----

float CSubDivNode::GetRadius() const
{
    const float R = m_fParentRadius;
    float r = 0.0f;
    if (GetEnumValue(RADIUS_STYLE) != 0)
    {
        r = GetFloatValue(RELATIVE_RADIUS);
        if (R >= 0.0f)
            r = std::min(r * R, R);
    }
    else
    {
        r = GetFloatValue(ABSOLUTE_RADIUS);
        if (R >= 0.0f)
            r = std::min(r, R);
    }
    return std::isfinite(r) ? r : 0.0f;
}

float CSubDivNode::GetStartAngle() const
{
    return std::min(std::max(GetFloatValue(START_ANGLE) * 180.0f, 0.0f), 180.0f);
}

float CSubDivNode::GetSpineLengthValue() const
{
    const CNode* pParent = GetParentNode();
    if (GetEnumValue(SPINE_LENGTH_STYLE) == 1 && pParent != nullptr)
    {
        const float b = pParent->GetLength() * std::fabs(GetFloatValue(SPINE_LENGTH_PERCENT));
        const float s = pParent->GetSizeScalar();
        const float f = s != 0.0f ? std::max(b, 0.0f) / s : 0.0f;
        return std::isfinite(f) ? f : 0.0f;
    }
    return std::fabs(GetFloatValue(SPINE_LENGTH));
}

float CSubDivNode::GetReferenceLength(const CGenerator* pGenerator) const
{
    // Parent generators of a cyclic graph from a file are each asked once.
    std::set<const CGenerator*> setVisited;
    float fFactor = 1.0f;
    while (pGenerator != nullptr && setVisited.insert(pGenerator).second)
    {
        const NodePropertyTable& vTable = pGenerator->GetPropertyTable();
        if (TableInt(vTable, SPINE_LENGTH_STYLE) != 1)
            return std::max(0.0f, fFactor * TableFloat(vTable, SPINE_LENGTH));
        fFactor *= TableFloat(vTable, SPINE_LENGTH_PERCENT);
        std::vector<CGenerator*> vParents;
        if (pGenerator->m_pModel != nullptr)
            pGenerator->m_pModel->GetParentGenerators(pGenerator, vParents);
        if (vParents.size() != 1 || vParents[0]->m_pTemplate == nullptr)
            return 0.0f;
        const CNode* pTemplate = vParents[0]->m_pTemplate;
        if (!pTemplate->IsOfKind(SubDivKind()))
            return std::max(0.0f, fFactor * AttachOf(*pTemplate).GetReferenceLength(*pTemplate, vParents[0]));
        pGenerator = vParents[0];
    }
    return 0.0f;
}

int32_t CSubDivNode::GetMaterialChoice(int nRecord) const
{
    if (nRecord == MATERIALS_BRANCH)
        return m_nBranchMaterial;
    if (nRecord == MATERIALS_CAP)
        return m_nCapMaterial;
    return 0;
}

void CSubDivNode::GetBaseTexCoordSettings(STexCoordLayer& s) const
{
    const int nStyle = GetEnumValue(BASE_STYLE);
    s.m_fUTile = GetFloatValue(BASE_U_TILE);
    s.m_fUOffset = GetFloatValue(BASE_U_OFFSET);
    s.m_fVTile = GetFloatValue(BASE_V_TILE);
    s.m_fVStart = -GetFloatValue(BASE_V_OFFSET);
    s.m_fTwist = GetFloatValue(BASE_TWIST);
    s.m_bUAbsolute = nStyle == 2 || nStyle == 3;
    s.m_bVAbsolute = nStyle == 1 || nStyle == 3;
    // The child index and the seed id are one value here.
    if (GetBoolValue(BASE_FLIP_TWIST) && (m_uiSeedId & 1u) == 0)
        s.m_fTwist = -s.m_fTwist;
    if (!s.m_bVAbsolute)
    {
        const float f = GetSizeScalar();
        s.m_fVTile = f != 0.0f ? s.m_fVTile / f : 0.0f;
    }
}

void CSubDivNode::GetDetailTexCoordSettings(STexCoordLayer& s) const
{
    const int nStyle = GetEnumValue(DETAIL_STYLE);
    const int nClamp = GetEnumValue(DETAIL_CLAMP_STYLE);
    s.m_fUTile = GetFloatValue(DETAIL_U_TILE);
    s.m_fUOffset = GetFloatValue(DETAIL_U_OFFSET);
    s.m_fVTile = GetFloatValue(DETAIL_V_TILE);
    s.m_fVStart = -GetFloatValue(DETAIL_V_OFFSET);
    s.m_fTwist = GetFloatValue(DETAIL_TWIST);
    s.m_bUAbsolute = nStyle == 2 || nStyle == 3;
    s.m_bVAbsolute = nStyle == 1 || nStyle == 3;
    s.m_bClampU = nClamp == 0 || nClamp == 1;
    s.m_fClampLeft = GetFloatValue(CLAMP_LEFT);
    s.m_fClampRight = GetFloatValue(CLAMP_RIGHT);
    s.m_bClampV = nClamp == 0 || nClamp == 2;
    s.m_fClampBottom = GetFloatValue(CLAMP_BOTTOM);
    s.m_fClampTop = GetFloatValue(CLAMP_TOP);
    if (!s.m_bVAbsolute)
    {
        const float f = GetSizeScalar();
        s.m_fVTile = f != 0.0f ? s.m_fVTile / f : 0.0f;
    }
}

// ---- Resets ----

void CSubDivNode::ForEachChildResetValues()
{
    if (m_pGenerator != nullptr)
        for (int n : {static_cast<int>(WIND_WEIGHT), static_cast<int>(WIND_ROTATION)})
            m_pGenerator->ApplyRecordToNode(this, n);
    CNode::ForEachChildResetValues();
}

void CSubDivNode::ForEachChildResetValues2()
{
    if (m_pGenerator != nullptr)
        m_pGenerator->ApplyRecordToNode(this, LIGHTMAP_WEIGHT);
    CNode::ForEachChildResetValues2();
}

void CSubDivNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    CSplineProperty* p = TableCurve(vTable, LIGHTMAP_WEIGHT);
    if (p != nullptr)
        ResetLightmapWeight(*p);
}

void CSubDivNode::SetWindApply(NodePropertyTable& vTable, bool bApply)
{
    if (LumProperty* p = TableEntry(vTable, WIND_APPLY))
        p->SetBool(bApply);
}

void CSubDivNode::ResetWindCurves(NodePropertyTable& vTable)
{
    if (CSplineProperty* pWeight = TableCurve(vTable, WIND_WEIGHT))
    {
        SetValueAndVariance(*pWeight, 1.0f, 0.0f);
        SetFirstListPreset(*pWeight, 1);
        SetRisingWindWeightCurve(*pWeight);
        pWeight->OnEdited();
        const CSplineProperty* pLength = TableCurve(vTable, SPINE_LENGTH);
        if (pLength != nullptr && !pLength->m_vecParentCurves.empty() && !pWeight->m_vecParentCurves.empty())
            pWeight->m_vecParentCurves[0].Assign(pLength->m_vecParentCurves[0]);
    }
    if (CSplineProperty* pRotation = TableCurve(vTable, WIND_ROTATION))
    {
        SetValueAndVariance(*pRotation, 0.0f, 1.0f);
        SetFirstListPreset(*pRotation, 1);
        pRotation->OnEdited();
    }
}
