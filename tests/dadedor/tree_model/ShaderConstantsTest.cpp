#include <algorithm>
#include <cmath>
#include <vector>

#include "dadedor/tree_model/ShaderConstants.h"
#include "tests/support/TestFixtures.h"

namespace {

TEST(ShaderConstantsTest, NewBlockHoldsOnlyTheKernel)
{
    const CShaderConstants block;
    for (int i = 0; i < CShaderConstants::kFloatCount; ++i)
    {
        const bool bKernel = i >= 411 && i <= 510 && (i - 411) % 4 < 2;
        if (!bKernel)
            EXPECT_EQ(block[i], 0.0f) << "float " << i;
        else
            EXPECT_GT(std::fabs(block[i]), 0.0f) << "float " << i;
    }
    // Record 19 and the first and last records, at their float positions.
    EXPECT_FLOAT_EQ(block[487], 0.971589f);
    EXPECT_FLOAT_EQ(block[488], 0.134291f);
    EXPECT_EQ(block[489], 0.0f);
    EXPECT_EQ(block[490], 0.0f);
    EXPECT_FLOAT_EQ(block[411], 0.220583f);
    EXPECT_FLOAT_EQ(block[508], -0.747004f);
    for (int r = 0; r < 25; ++r)
        EXPECT_LE(std::hypot(block[411 + 4 * r], block[412 + 4 * r]), 1.0f) << "record " << r;
}

TEST(ShaderConstantsTest, WindBlockLengthFollowsTheShaderMode)
{
    const struct
    {
        int m_nMode;
        size_t m_uiBytes;
    } kCases[] = {{0, 240}, {5, 240}, {6, 208}, {7, 336}, {8, 48}, {9, 0}, {-1, 0}};
    std::vector<float> vSource(97);
    for (size_t i = 0; i < vSource.size(); ++i)
        vSource[i] = 1.0f + static_cast<float>(i);
    for (const auto& c : kCases)
    {
        CShaderConstants block;
        for (int i = 511; i < 608; ++i)
            block[i] = -5.0f;
        block.CopyWindBlock(vSource.data(), c.m_nMode);
        EXPECT_EQ(CShaderConstants::WindBlockBytes(c.m_nMode), c.m_uiBytes);
        const size_t uiFloats = c.m_uiBytes / 4;
        for (size_t i = 0; i < 97; ++i)
            EXPECT_EQ(block[511 + i], i < uiFloats ? vSource[i] : -5.0f) << "mode " << c.m_nMode << " float " << i;
        EXPECT_EQ(block[608], 0.0f);  // never part of the wind block
    }
    CShaderConstants block;
    block.CopyWindBlock(nullptr, 8);
    EXPECT_EQ(block[511], 0.0f);
}

TEST(ShaderConstantsTest, SrgbToLinearHasTwoPieces)
{
    EXPECT_FLOAT_EQ(SrgbToLinear(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SrgbToLinear(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(SrgbToLinear(0.5f), 0.214041f, 1e-5f);
    EXPECT_FLOAT_EQ(SrgbToLinear(1.0f), 1.0f);
}

uint32_t s_uiErrorsLeft = 0;
uint32_t ReadError()
{
    if (s_uiErrorsLeft == UINT32_MAX)
        return 0x0502;  // a context that answers an error for ever
    return s_uiErrorsLeft > 0 ? (--s_uiErrorsLeft, 0x0500u) : 0u;
}

TEST(ShaderConstantsTest, ErrorDrainStopsAtNoErrorOrTheLimit)
{
    s_uiErrorsLeft = 3;
    EXPECT_EQ(DrainErrorQueue(&ReadError, 16), 4);  // three errors, then GL_NO_ERROR
    s_uiErrorsLeft = UINT32_MAX;
    EXPECT_EQ(DrainErrorQueue(&ReadError, 16), 16);
    s_uiErrorsLeft = 0;
    EXPECT_EQ(DrainErrorQueue(&ReadError, 16), 1);
}

// A block as the material binding leaves it for a material whose maps have neutral parameters
// (the colour map's block on every map), with shadows and fog off.
CShaderConstants NeutralBlock()
{
    CShaderConstants block;
    const float afNeutral[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int m = 0; m < 10; ++m)
        std::copy(afNeutral, afNeutral + 16, block.Data() + 151 + 16 * m);
    return block;
}

TEST(ShaderConstantsTest, ProgramsLeaveOutTheCodeTheBlockHasOff)
{
    const uint32_t kAll = kWithoutShadows | kWithoutFog | kWithoutMapParameters;
    const struct
    {
        int m_nFloat;
        float m_fValue;
        uint32_t m_uiBits;
    } kCases[] = {
        {0, 0.0f, kAll},                                   // M0 is not read
        {318, 1.0f, kWithoutFog | kWithoutMapParameters},  // shadows on
        {318, 0.5f, kWithoutFog | kWithoutMapParameters},
        {318, 0.49f, kAll},
        {384, 0.01f, kWithoutShadows | kWithoutMapParameters},  // a fog range
        {384, -2.0f, kAll},
        {151, 2.0f, kWithoutShadows | kWithoutFog},        // the colour map's scale
        {151 + 16 + 4, 0.1f, kWithoutShadows | kWithoutFog},  // the opacity map's offset
        {151 + 16 * 9 + 5, 0.5f, kWithoutShadows | kWithoutFog},  // the last map's contrast
        {151 + 16 * 3 + 9, 0.2f, kWithoutShadows | kWithoutFog},  // brightness
        {151 + 16 * 2 + 10, 0.0f, kWithoutShadows | kWithoutFog},  // saturation
        {151 + 12, 8.0f, kWithoutShadows | kWithoutFog},   // linearised
        {151 + 12, 1.0f, kWithoutShadows | kWithoutFog},   // inverted red
        {151 + 7, 0.5f, kWithoutShadows | kWithoutFog},    // a tint
        {151 + 14, 0.1f, kWithoutShadows | kWithoutFog},   // the range
        {151 + 15, 2.0f, kWithoutShadows | kWithoutFog},
        {151 + 1, 5.0f, kAll},                             // floats the parameters do not read
        {151 + 13, 5.0f, kAll},
        {150, 5.0f, kAll},
        {311, 5.0f, kAll},
    };
    for (const auto& c : kCases)
    {
        CShaderConstants block = NeutralBlock();
        block[static_cast<size_t>(c.m_nFloat)] = c.m_fValue;
        EXPECT_EQ(ProgramCodeLeftOut(block), c.m_uiBits) << "float " << c.m_nFloat << " = " << c.m_fValue;
    }
    // A white tint is neutral as well; a block of zeros (no material bound yet) is not.
    CShaderConstants white = NeutralBlock();
    for (int m = 0; m < 10; ++m)
        for (int f : {3, 7, 11})
            white[static_cast<size_t>(151 + 16 * m + f)] = 1.0f;
    EXPECT_EQ(ProgramCodeLeftOut(white), kAll);
    EXPECT_EQ(ProgramCodeLeftOut(CShaderConstants()), kWithoutShadows | kWithoutFog);

    EXPECT_EQ(ProgramCodeLeftOutDefines(0), "");
    EXPECT_EQ(ProgramCodeLeftOutDefines(kAll),
              "#define WITHOUT_SHADOWS\n#define WITHOUT_FOG\n#define WITHOUT_MAP_PARAMETERS\n");
    EXPECT_EQ(ProgramCodeLeftOutDefines(kWithoutFog), "#define WITHOUT_FOG\n");
}

TEST(ShaderConstantsTest, NewProgramRecordIsEmpty)
{
    const SRenderModeProgram program;
    EXPECT_EQ(program.m_uiProgram, 0u);
    EXPECT_EQ(program.m_nConstantsLocation, -1);
    EXPECT_FALSE(program.IsValid());
    EXPECT_EQ(program.m_pVariants, nullptr);
}

} // namespace
