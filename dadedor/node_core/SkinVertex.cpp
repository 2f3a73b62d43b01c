#include "dadedor/node_core/SkinVertex.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "dadedor/node_core/SkinWindData.h"

namespace {

float Word(const CSkinVertex& v, int i) { return SkinWord(v, i); }
void SetWord(CSkinVertex& v, int i, float f) { SetSkinWord(v, i, f); }

// Normalised unless of length 0.
LumVector3 NormalizedOrSame(const LumVector3& v)
{
    const float len = v.Length();
    return len != 0.0f ? v * (1.0f / len) : v;
}

bool Close(float a, float b) { return std::fabs(a - b) <= 0.00001f; }

bool Close(const LumVector3& a, const LumVector3& b) { return Close(a.x, b.x) && Close(a.y, b.y) && Close(a.z, b.z); }

// -1, 0, +1 for a before, equivalent to, after b; NaN is equivalent to NaN and after numbers.
int CompareTotal(double a, double b)
{
    const bool bNanA = std::isnan(a);
    const bool bNanB = std::isnan(b);
    if (bNanA || bNanB)
        return bNanA == bNanB ? 0 : (bNanA ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

CSkinVertex::CSkinVertex()
    : m_vPosition{0.0f, 0.0f, 0.0f},
      m_fOcclusion(1.0f),
      m_vNormal{0.0f, 0.0f, 1.0f},
      m_fNormalW(0.0f),
      m_vBinormal{0.0f, 1.0f, 0.0f},
      m_fBinormalW(0.0f),
      m_vTangent{1.0f, 0.0f, 0.0f},
      m_afTexCoords{0.0f, 0.0f},
      m_fWindExtra1(0.0f),
      m_fWindExtra2(0.0f),
      m_vLodPosition{0.0f, 0.0f, 0.0f},
      m_fRefineWeight(0.0f),
      m_afWindData{},
      m_vAnchor{0.0f, 0.0f, 0.0f},
      m_fWindExtra3(0.0f),
      m_uiVertexId(0),
      m_uiColor(0)
{
    static const SWindData s_wind;  // the default words, built once
    std::memcpy(m_afWindData, s_wind.m_af, sizeof(m_afWindData));
}

void CSkinVertex::ResetForMesh()
{
    m_vPosition = {0.0f, 0.0f, 0.0f};
    m_fOcclusion = 1.0f;
    m_vNormal = {0.0f, 0.0f, 1.0f};
    m_vBinormal = {0.0f, 1.0f, 0.0f};
    m_fBinormalW = 1.0f;
    m_vTangent = {1.0f, 0.0f, 0.0f};
    for (int w = 15; w <= 21; ++w)
        SetWord(*this, w, 0.0f);
    m_fRefineWeight = 1.0f;
    for (int w = 24; w <= 37; ++w)
        SetWord(*this, w, 0.0f);
    m_fWindExtra3 = 1.0f;
    m_uiVertexId = 0xFFFFFFFFu;
    m_uiColor = 0xFFFFFFFFu;
}

void CSkinVertex::Interpolate(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t,
                              int nWindKind)
{
    const SWindData wind = InterpolateWindData(a.m_afWindData, b.m_afWindData, t, nWindKind);
    uint32_t uiColor = 0;
    for (int c = 0; c < 4; ++c)
    {
        const float ca = float((a.m_uiColor >> (8 * c)) & 0xFFu) / 255.0f;
        const float cb = float((b.m_uiColor >> (8 * c)) & 0xFFu) / 255.0f;
        const uint32_t uiChannel = uint32_t(std::trunc(((cb - ca) * t + ca) * 255.0f)) & 0xFFu;
        uiColor |= uiChannel << (8 * c);
    }
    float afWords[kWordCount];
    for (int w = 0; w < kWordCount; ++w)
        afWords[w] = Word(out, w);
    for (int w = 0; w <= 22; ++w)
        afWords[w] = Word(a, w) + (Word(b, w) - Word(a, w)) * t;
    for (int w = 35; w <= 38; ++w)
        afWords[w] = Word(a, w) + (Word(b, w) - Word(a, w)) * t;
    std::memcpy(afWords + 23, wind.m_af, sizeof(wind.m_af));
    for (int w = 0; w < 39; ++w)
        SetWord(out, w, afWords[w]);
    out.m_uiColor = uiColor;
    out.m_vNormal = NormalizedOrSame(out.m_vNormal);
    out.m_vBinormal = NormalizedOrSame(out.m_vBinormal);
    out.m_vTangent = NormalizedOrSame(out.m_vTangent);
}

bool CSkinVertex::NearlyEqual(const CSkinVertex& a, const CSkinVertex& b)
{
    return Close(a.m_vPosition, b.m_vPosition) && Close(a.m_vAnchor, b.m_vAnchor) && Close(a.m_vNormal, b.m_vNormal) &&
           Close(a.m_vBinormal, b.m_vBinormal) && Close(a.m_vTangent, b.m_vTangent) &&
           Close(a.m_afTexCoords[0], b.m_afTexCoords[0]) && Close(a.m_afTexCoords[1], b.m_afTexCoords[1]) &&
           a.m_uiVertexId == b.m_uiVertexId && a.m_uiColor == b.m_uiColor;
}

bool CSkinVertex::Less(const CSkinVertex& a, const CSkinVertex& b)
{
    for (int w = 0; w < kWordCount; ++w)
    {
        const int n = CompareTotal(Word(a, w), Word(b, w));
        if (n != 0)
            return n < 0;
    }
    return false;
}

CSkinSideRecord::CSkinSideRecord()
    : m_afTexCoords{0.0f, 0.0f},
      m_vGrowthReference{0.0f, 0.0f, 0.0f},
      m_fOcclusion(1.0f),
      m_nBoneId(0),
      m_afSurfaceCoords{0.0f, 0.0f},
      m_afDetail{0.0f, 0.0f, 0.0f},
      m_afAlternateCoords{0.0f, 0.0f},
      m_pUserData(nullptr),
      m_fBoneSource(0.0f),
      m_vStoredPosition{-FLT_MAX, -FLT_MAX, -FLT_MAX}
{
}

SSkinHitRecord::SSkinHitRecord()
{
    m_vGrowthReference = {1.0f, 0.0f, 0.0f};
    m_fOcclusion = 1.0f;
    m_vStoredPosition = {0.0f, 0.0f, 0.0f};
}

bool PositionLess(const LumVector3& a, const LumVector3& b)
{
    const double kGrid = 0.00001;
    for (int i = 0; i < 3; ++i)
    {
        const int n = CompareTotal(std::floor(double(a[i]) / kGrid), std::floor(double(b[i]) / kGrid));
        if (n != 0)
            return n < 0;
    }
    return false;
}
