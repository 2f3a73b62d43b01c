#include <cmath>
#include <cstring>
#include <limits>

#include "dadedor/branch/BranchSkinFrames.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

using skintest::CRandom;
using namespace SkinFrames;

#if defined(__SSE2__)
// Inputs for the frame tests: special values in any coordinate, ordinary vectors, and the
// degenerate cases (zero vectors, parallel tangent and up, a target opposite the frame).
class CFrameInputs
{
public:
    explicit CFrameInputs(uint32_t uiSeed) : m_rnd(uiSeed) {}

    LumVector3 Vector(int nKind)
    {
        switch (nKind)
        {
        case 0:
            return {Coordinate(), Coordinate(), Coordinate()};
        case 1:
            return m_rnd.Point(3.0f);
        default:
            return m_rnd.Direction() * m_rnd.Uniform(1e-6f, 2.0f);
        }
    }
    float Coordinate()
    {
        static const float kSpecial[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, 1e-20f, 1.0f, -1.0f, 3e38f, -3e38f,
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN()};
        const uint32_t k = m_rnd.Next() >> 24;
        return k < 100 ? kSpecial[k % (sizeof(kSpecial) / sizeof(kSpecial[0]))] : m_rnd.Uniform(-2.0f, 2.0f);
    }
    // A weight from the ends of its range or inside it.
    float Weight()
    {
        static const float kWeights[] = {0.0f, 1.0f, 0.99999f, 0.5f};
        const uint32_t k = m_rnd.Next() >> 28;
        return k < 4 ? kWeights[k] : m_rnd.Uniform(0.0f, 1.0f);
    }
    CRandom m_rnd;
};

// Word for word; a NaN matches any NaN (which NaN two NaN operands give depends on the operand
// order the compiler picks).
bool SameBits(const SFrameOutput& a, const SFrameOutput& b)
{
    const float* pa = &a.normal.x;
    const float* pb = &b.normal.x;
    for (int i = 0; i < 9; ++i)
        if (std::memcmp(pa + i, pb + i, sizeof(float)) != 0 && !(std::isnan(pa[i]) && std::isnan(pb[i])))
            return false;
    return true;
}

TEST(BranchSkinFramesTest, FourLaneRingFramesGiveTheOneVertexBits)
{
    CFrameInputs inputs(45);
    int nFallbacks = 0;
    for (int nRound = 0; nRound < 20000; ++nRound)
    {
        const int nKind = nRound % 3;
        SFrameInput in[4];
        for (SFrameInput& i : in)
        {
            i.tangent = inputs.Vector(nKind);
            const uint32_t uiShape = inputs.m_rnd.Next() >> 29;
            // Up along the tangent, zero, or free.
            i.up = uiShape == 0 ? i.tangent * 2.0f : uiShape == 1 ? LumVector3{} : inputs.Vector(nKind);
        }
        const LumVector3 fallback = inputs.Vector(nKind).Normalized();
        const LumVector3 spine = inputs.Vector(nKind).Normalized();
        const float w = inputs.Weight();
        const bool bFlipped = (nRound & 4) != 0;
        SFrameOutput out[4];
        SkinFrame4(in, fallback, spine, w, bFlipped, out);
        for (int l = 0; l < 4; ++l)
        {
            const SFrameOutput expected = SkinFrame(in[l], fallback, spine, w, bFlipped);
            ASSERT_TRUE(SameBits(out[l], expected)) << "round " << nRound << " lane " << l;
            nFallbacks += in[l].tangent.Cross(in[l].up).Normalized() == LumVector3{};
        }
    }
    EXPECT_GT(nFallbacks, 5000);
}

TEST(BranchSkinFramesTest, FourLaneWeldBlendsGiveTheOneVertexBits)
{
    CFrameInputs inputs(46);
    int nOpposite = 0;
    for (int nRound = 0; nRound < 20000; ++nRound)
    {
        const int nKind = nRound % 3;
        SBlendInput in[4];
        for (SBlendInput& i : in)
        {
            i.normal = inputs.Vector(nKind);
            i.binormal = inputs.Vector(nKind);
            // A target opposite the frame cancels it half way.
            const bool bOpposite = (inputs.m_rnd.Next() >> 29) == 0;
            i.targetNormal = bOpposite ? -i.normal : inputs.Vector(nKind);
            i.targetBinormal = bOpposite ? -i.binormal : inputs.Vector(nKind);
            nOpposite += bOpposite;
        }
        const float e = (nRound & 1) != 0 ? 0.5f : inputs.Weight();
        SFrameOutput out[4];
        BlendFrame4(in, e, out);
        for (int l = 0; l < 4; ++l)
            ASSERT_TRUE(SameBits(out[l], BlendFrame(in[l], e))) << "round " << nRound << " lane " << l;
    }
    EXPECT_GT(nOpposite, 5000);
}

// The lanes go to the vertices' x, y and z and leave the word after each (a skin vertex keeps
// data there); the same vertex in several lanes takes the last lane.
TEST(BranchSkinFramesTest, LanesGoToTheirVectorsAndLeaveTheNextWord)
{
    struct SSlot
    {
        LumVector3 v;
        float fAfter;
    };
    SSlot aSlots[3];
    for (SSlot& slot : aSlots)
        slot = {{-1.0f, -1.0f, -1.0f}, 7.5f};
    const SLanes3 lanes = {_mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f), _mm_setr_ps(5.0f, 6.0f, 7.0f, 8.0f),
                           _mm_setr_ps(9.0f, 10.0f, 11.0f, 12.0f)};
    ScatterLanes(lanes, aSlots[0].v, aSlots[1].v, aSlots[2].v, aSlots[2].v);
    const LumVector3 expected[3] = {{1.0f, 5.0f, 9.0f}, {2.0f, 6.0f, 10.0f}, {4.0f, 8.0f, 12.0f}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(aSlots[i].v == expected[i]) << "slot " << i;
        EXPECT_EQ(aSlots[i].fAfter, 7.5f) << "slot " << i;
    }
    const SLanes3 back = GatherLanes(aSlots[0].v, aSlots[1].v, aSlots[2].v, aSlots[0].v);
    alignas(16) float afX[4];
    _mm_store_ps(afX, back.x);
    EXPECT_EQ(afX[2], 4.0f);
    EXPECT_EQ(afX[3], 1.0f);
}
#endif

} // namespace
