#include "dadedor/details/DetailCommon.h"

#include <cmath>
#include <cstdlib>

#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"

namespace DetailKinds {

namespace {

template <typename Fn>
void ForEachBit(const char* psz, Fn&& fn)
{
    const char* p = psz;
    while (p != nullptr && *p != '\0')
    {
        char* pEnd = nullptr;
        const long a = std::strtol(p, &pEnd, 10);
        long b = a;
        p = pEnd;
        if (*p == '-')
        {
            b = std::strtol(p + 1, &pEnd, 10);
            p = pEnd;
        }
        for (long i = a; i <= b; ++i)
            fn(static_cast<int>(i));
        if (*p == ',')
            ++p;
        else
            break;
    }
}

void SetFlagBit(SPropertyRecord& r, int nBit, bool bOn)
{
    switch (nBit)
    {
    case 0: r.m_bCurve = bOn; break;
    case 1: r.m_bGeneratorCurve = bOn; break;
    case 2: r.m_bCurveDisplayA = bOn; break;
    case 3: r.m_bCurveDisplayB = bOn; break;
    case 4: r.m_bFlagA4 = bOn; break;
    case 5: r.m_bShowValue = bOn; break;
    case 6: r.m_bInvalidatesNode = bOn; break;
    case 7: r.m_bInvalidatesGeometry = bOn; break;
    case 8: r.m_bResetsFirstRow = bOn; break;
    case 9: r.m_bMaterialList = bOn; break;
    case 10: r.m_bGeometryColumn = bOn; break;
    case 11: r.m_bCardsChoice = bOn; break;
    case 12: r.m_bSimpleLeafChoice = bOn; break;
    case 13: r.m_bDisplacementSource = bOn; break;
    case 14: r.m_bPlainEnumeration = bOn; break;
    case 15: r.m_bRefreshBarWhenSelected = bOn; break;
    case 16: r.m_bUpdatesPropertyStates = bOn; break;
    case 17: r.m_bFlagC1 = bOn; break;
    case 18: r.m_bFlagC2 = bOn; break;
    case 19: r.m_bClearsHighlight = bOn; break;
    case 20: r.m_bGeneratorCurveAlways = bOn; break;
    case 21: r.m_bCurveFlagC5 = bOn; break;
    case 22: r.m_bCurveFlagC6 = bOn; break;
    case 23: r.m_bCurveFlagC7 = bOn; break;
    case 24: r.m_bSaved = bOn; break;
    case 25: r.m_bRefitsHandDrawn = bOn; break;
    case 26: r.m_bFlagD2 = bOn; break;
    case 27: r.m_bPlainBoolean = bOn; break;
    case 28: r.m_bInheritChoice = bOn; break;
    case 29: r.m_bFlagD5 = bOn; break;
    case 30: r.m_bCurveFlagD6 = bOn; break;
    case 31: r.m_bInvalidatesRoot = bOn; break;
    default: break;
    }
}

void SetFlag2Bit(SPropertyRecord& r, int nBit, bool bOn)
{
    switch (nBit)
    {
    case 0: r.m_bCurveFlagE0 = bOn; break;
    case 1: r.m_bFlagE1 = bOn; break;
    case 2: r.m_bMeshColumn = bOn; break;
    case 3: r.m_bInvalidatesParent = bOn; break;
    default: break;
    }
}

}  // namespace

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
    for (int nBit = 0; nBit < 32; ++nBit)
        SetFlagBit(r, nBit, false);
    for (int nBit = 0; nBit < 4; ++nBit)
        SetFlag2Bit(r, nBit, false);
    ForEachBit(row.pszFlags, [&](int nBit) { SetFlagBit(r, nBit, true); });
    ForEachBit(row.pszFlags2, [&](int nBit) { SetFlag2Bit(r, nBit, true); });
}

const LumBezierSpline& PresetCurve(int nCode)
{
    static const std::vector<LumBezierSpline> s_vPresets = [] {
        std::vector<LumBezierSpline> v(LumBezierSpline::kPresetCount);
        for (int i = 0; i < LumBezierSpline::kPresetCount; ++i)
        {
            v[i].SetPreset(i == 0 ? 1 : i);
            v[i].UpdateSamples(true);
            v[i].UpdateTotal();
        }
        return v;
    }();
    if (nCode < 0 || nCode >= LumBezierSpline::kPresetCount)
        nCode = 1;
    return s_vPresets[nCode];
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
