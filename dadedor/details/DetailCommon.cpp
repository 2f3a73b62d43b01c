#include "dadedor/details/DetailCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace DetailKinds {


void WriteRecord(SPropertyRecord& r, const SPropertyRow& row)
{
    r = SPropertyRecord();
    r.m_sPath = row.pszName;
    r.m_vOptionNames = SplitOptionNames(row.pszOptions);
    r.m_defaultValue.m_uiBits = 0;
    r.m_defaultVariance.m_uiBits = 0;
    switch (row.cType)
    {
    case 'B':
        r.m_nType = LUM_PROPERTY_BOOLEAN;
        r.m_defaultValue.m_ucBool = row.fDefault != 0.0f ? 1 : 0;
        break;
    case 'I':
    case 'E':
    case 'M':
    case 'D':
        r.m_nType = LUM_PROPERTY_INTEGER;
        r.m_defaultValue.m_nInt = static_cast<int32_t>(row.fDefault);
        r.m_defaultVariance.m_nInt = static_cast<int32_t>(row.fVariance);
        break;
    default:
        r.m_nType = LUM_PROPERTY_REAL;
        r.m_defaultValue.m_fReal = row.fDefault;
        r.m_defaultVariance.m_fReal = row.fVariance;
        break;
    }
    r.m_nUpdateGroup = row.nSeed;
    r.m_fLowerLimit = row.fMin;
    r.m_fUpperLimit = row.fMax;
    if (row.nParentPreset != 0)
        r.m_nListCurvePreset = row.nParentPreset;
    if (row.nProfilePreset != 0)
        r.m_nProfilePreset = row.nProfilePreset;
    SetRecordFlagLists(r, row.pszFlags, row.pszFlags2);
}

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
    if (nColumnRecord >= 0 && nColumnRecord < nCount)
        records[static_cast<size_t>(nColumnRecord)].m_nColumnOverrideIndex = 0;
    return true;
}

LumTypeId MeshClassId() { return LumMakeTypeId(0xECD0E107u, 0x4CCDA51Eu, 0xBE5806BAu, 0x6748E95Du); }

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
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp == nullptr || pApp->GetEditMode() < 4;
}

bool NameHas(const std::string& name, const char* psz) { return name.find(psz) != std::string::npos; }

float AngleBetween(const LumVector3& a, const LumVector3& b)
{
    const float k = a.Length() * b.Length();
    if (!(k > 0.0f))
        return 0.0f;
    const float q = a.Dot(b) / k;
    if (q >= 1.0f)
        return 0.0f;
    if (q <= -1.0f)
        return 180.0f;
    return std::acos(q) * 57.295776f;
}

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
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumMultiProperty.h"

namespace DetailKinds {

bool IsHiddenOrGone(const CNode& node, bool bCulled)
{
    const CGenerator* pGenerator = node.GetGenerator();
    return node.IsHidden() || (pGenerator != nullptr && pGenerator->IsHidden()) || node.IsDeleted() ||
           (bCulled && node.IsCulled());
}

bool IsDetailPropertyShown(const CNode& node, LumProperty* pProperty)
{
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
    if (from.IsCurve() && to.IsCurve())
    {
        // The weight column: value, variance and curves.
        static_cast<CSplineProperty&>(to).CopyFrom(static_cast<const CSplineProperty&>(from));
        static_cast<CSplineProperty&>(to).OnEdited();
        return;
    }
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
        const std::vector<LumProperty*> vTo = pTo->GetRow(pTo->GetRowCount() - 1);
        for (size_t c = 0; c < vFrom.size() && c < vTo.size(); ++c)
            if (vFrom[c] != nullptr && vTo[c] != nullptr)
                CopyCell(*vFrom[c], *vTo[c]);
    }
}

void SetMeshOfEveryRow(LumProperty* pMeshes, int32_t nMeshId)
{
    auto* pMulti = dynamic_cast<LumMultiProperty*>(pMeshes);
    if (pMulti == nullptr)
        return;
    if (pMulti->GetRowCount() == 0)
        pMulti->AddRow();
    for (int r = 0; r < pMulti->GetRowCount(); ++r)
    {
        const std::vector<LumProperty*> vRow = pMulti->GetRow(r);
        if (!vRow.empty() && vRow[0] != nullptr)
            vRow[0]->SetInt(nMeshId);
    }
}

void FillRingsAndArrows(std::vector<SPropertyHandle>& vHandles, CNode& node, const LumVector3& vecPosition,
                        const SRotationRing (&rings)[3], const LumMatrix3 (&ringFrames)[3],
                        const LumMatrix3& arrowFrame, const LumVector3 (&arrowEnds)[3][2],
                        const SRingsAndArrowsLook& look)
{
    constexpr float kRadians = 0.017453292f;
    const int e = node.GetFirstHandleIndex();
    const int n = static_cast<int>(vHandles.size());
    const bool bProperties = node.HasNodeProperties();
    for (int i = 0; i < 3; ++i)
    {
        if (e < 0 || e + i >= n)
        {
            LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", e + i, n);
            return;
        }
        const SRotationRing& ring = rings[i];
        SPropertyHandle& h = vHandles[static_cast<size_t>(e + i)];
        h = SPropertyHandle();
        h.m_sLabel = ring.pszLabel;
        h.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
        h.m_pOwner = &node;
        h.m_vecPosition = vecPosition;
        h.m_pBoundProperty = bProperties ? node.GetEditProperty(ring.nRecord) : nullptr;
        h.m_nValueIndex = ring.nRecord;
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
        h.m_afLabelArc[0] = ring.afLabelArc[0] * kRadians;
        h.m_afLabelArc[1] = ring.afLabelArc[1] * kRadians;
        h.m_aucShow[0] = h.m_aucShow[1] = 1;
        h.m_aucOptions[1] = 1;
    }
    static const int kOffsets[3] = {CNode::PROP_X, CNode::PROP_Y, CNode::PROP_Z};
    static const char* const kLabels[3] = {"X offset", "Y offset", "Z offset"};
    for (int i = 0; i < 3; ++i)
    {
        if (e < 0 || e + 3 + i >= n)
        {
            LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                                    node.GetName().c_str(), e + 3 + i);
            return;
        }
        SPropertyHandle& h = vHandles[static_cast<size_t>(e + 3 + i)];
        h = SPropertyHandle();
        h.m_sLabel = kLabels[i];
        h.m_nKind = SPropertyHandle::KIND_POSITION;
        h.m_pOwner = &node;
        h.m_matFrame = arrowFrame;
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
