/*
 * Fills the float block that programs take their constants from and derives from it which shader
 * code can be left out. Values sit at fixed float positions, which the writers and the tests here
 * must agree on. ProgramCodeLeftOut reads the block as it stands and ProgramCodeLeftOutDefines
 * turns the resulting bits into text, so the block has to be filled first.
 */
#include "dadedor/tree_model/ShaderConstants.h"

#include <cmath>
#include <cstring>

// Constructed during static initialisation. The constructor can already read kKernel, whose
// constant values are in place before any constructor runs.
CShaderConstants g_ShaderConstants;

const char* const kShaderAttributeNames[12] = {
    "in_vPosition",        "in_vNormal",         "in_vBinormal",        "in_vTangent",
    "in_vTexCoords",       "in_vLodData",        "in_vBranchWindAlpha", "in_vBranchWindBeta",
    "in_vBranchWindGamma", "in_vAnchor",         "in_vPickIndex",       "in_vColor"};

const char* const kShaderSamplerNames[7] = {"g_samColorOpacity", "g_samNormalGloss", "g_samSpecularMetal",
                                            "g_samSubsurface",   "g_samCustomAO",    "g_samShadow",
                                            "g_samNoiseKernel"};

namespace {

// The sample kernel: 25 points inside the unit disc.
const float kKernel[CShaderConstants::kKernelRecords][2] = {
    {0.220583f, 0.507135f},   {0.722004f, 0.459627f},   {0.442734f, 0.763049f},   {-0.053948f, 0.321693f},
    {0.270601f, 0.107293f},   {0.059384f, 0.94969f},    {-0.094875f, 0.644342f},  {0.645308f, 0.15153f},
    {-0.482804f, 0.396805f},  {-0.389108f, 0.814584f},  {-0.232337f, -0.062553f}, {-0.773657f, -0.154342f},
    {-0.491957f, 0.091171f},  {0.022924f, -0.472869f},  {-0.349481f, -0.593163f}, {-0.461037f, -0.268781f},
    {-0.838213f, 0.35125f},   {-0.807709f, -0.456578f}, {0.154366f, -0.173008f},  {0.971589f, 0.134291f},
    {0.858188f, -0.326404f},  {0.43049f, -0.679938f},   {0.531933f, -0.238139f},  {0.009856f, -0.799642f},
    {-0.63417f, -0.747004f}};

// Visits only the pairs above the diagonal; going over all sixteen elements would swap each pair
// back. A second call restores the matrix.
void TransposeInPlace(float* m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            const float t = m[r * 4 + c];
            m[r * 4 + c] = m[c * 4 + r];
            m[c * 4 + r] = t;
        }
}

} // namespace

CShaderConstants::CShaderConstants()
{
    std::memset(m_afValues, 0, sizeof(m_afValues));
    // Each record takes four floats and only the first two are set. The last record ends at float
    // 510, directly before the wind block at 511.
    for (int i = 0; i < kKernelRecords; ++i)
    {
        m_afValues[kKernelFirst + 4 * i] = kKernel[i][0];
        m_afValues[kKernelFirst + 4 * i + 1] = kKernel[i][1];
    }
}

size_t CShaderConstants::WindBlockBytes(int nShaderMode)
{
    if (nShaderMode >= 0 && nShaderMode <= 5)
        return 240;
    switch (nShaderMode)
    {
    case 6: return 208;
    case 7: return 336;
    case 8: return 48;
    default: return 0;
    }
}

// The source must hold at least the mode's byte count. Going from mode 7 (84 floats) to mode 8 (12
// floats) leaves the older values in floats 523 to 594.
void CShaderConstants::CopyWindBlock(const void* pBlock, int nShaderMode)
{
    static_assert(336 <= kWindFloats * sizeof(float), "the largest wind block fits");
    const size_t n = WindBlockBytes(nShaderMode);
    if (pBlock != nullptr && n > 0)
        std::memcpy(m_afValues + kWindFirst, pBlock, n);
}

void CShaderConstants::TransposeUploadedMatrices()
{
    TransposeInPlace(m_afValues + kMatrixWorldToClip);
    TransposeInPlace(m_afValues + kMatrixLight);
    TransposeInPlace(m_afValues + kMatrixObjectToWorld);
}

// The read that answers 0 is counted too: two pending errors give 3. A limit of 0 or less reads
// nothing.
int DrainErrorQueue(uint32_t (*pfnRead)(), int nMaxReads)
{
    int nReads = 0;
    while (nReads < nMaxReads)
    {
        ++nReads;
        if (pfnRead() == 0)
            break;
    }
    return nReads;
}

float SrgbToLinear(float c)
{
    // Negative input also takes this branch, so pow never gets a negative base from it.
    if (c <= 0.04045f)
        return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

void CShaderConstants::SetPickId(uint32_t id)
{
    // For example, id 0x010203 gives 3/255, 2/255, 1/255 and 0.
    for (int k = 0; k < 4; ++k)
        m_afValues[kPickId + k] = static_cast<float>((id >> (8 * k)) & 255) / 255.0f;
}

namespace {

// A map's parameter block that leaves a sampled value as it is (clamped to [0, 1]).
bool IsNeutralMapBlock(const float* f)
{
    // The tint must be all 0 or all 1; a mixture is not neutral. The comparisons are exact, so a
    // value that is only nearly neutral keeps the code in.
    const bool bTintOff = f[3] == 0.0f && f[7] == 0.0f && f[11] == 0.0f;
    const bool bTintWhite = f[3] == 1.0f && f[7] == 1.0f && f[11] == 1.0f;
    return f[0] == 1.0f && f[4] == 0.0f && f[5] == 1.0f && f[9] == 0.0f && f[10] == 1.0f && f[12] == 0.0f &&
           f[14] == 0.0f && f[15] == 1.0f && (bTintOff || bTintWhite);
}

} // namespace

uint32_t ProgramCodeLeftOut(const CShaderConstants& block)
{
    // Ten blocks of 16 floats from 151 on cover floats 151 to 310.
    constexpr int kShadowsOn = 318, kFogInverseRange = 384, kFirstMapBlock = 151, kMapBlocks = 10;
    uint32_t uiBits = 0;
    // The programs' own tests, on the same floats.
    if (block[kShadowsOn] < 0.5f)
        uiBits |= kWithoutShadows;
    if (block[kFogInverseRange] <= 0.0f)
        uiBits |= kWithoutFog;
    // One map that is not neutral keeps the code for all ten, so the loop stops at the first.
    bool bNeutral = true;
    for (int m = 0; m < kMapBlocks && bNeutral; ++m)
        bNeutral = IsNeutralMapBlock(block.Data() + kFirstMapBlock + 16 * m);
    if (bNeutral)
        uiBits |= kWithoutMapParameters;
    return uiBits;
}

std::string ProgramCodeLeftOutDefines(uint32_t uiBits)
{
    // The fixed order gives equal bits equal text. Bits 5 yield the shadow and map lines; 0 yields
    // an empty string, which leaves nothing out.
    std::string text;
    if ((uiBits & kWithoutShadows) != 0)
        text += "#define WITHOUT_SHADOWS\n";
    if ((uiBits & kWithoutFog) != 0)
        text += "#define WITHOUT_FOG\n";
    if ((uiBits & kWithoutMapParameters) != 0)
        text += "#define WITHOUT_MAP_PARAMETERS\n";
    return text;
}
