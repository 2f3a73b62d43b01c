#include <cmath>
#include <cstring>
#include <limits>

#include "dadedor/node_core/SkinHitBlend.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

using skintest::CRandom;

#if defined(__SSE2__)
constexpr int kWords = static_cast<int>(sizeof(CSkinVertex) / sizeof(float));

float Special(CRandom& rnd)
{
    static const float kSpecial[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, 1.0f, -1.0f, 3e38f, -3e38f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    const uint32_t k = rnd.Next() >> 24;
    return k < 60 ? kSpecial[k % (sizeof(kSpecial) / sizeof(kSpecial[0]))] : rnd.Uniform(-3.0f, 3.0f);
}

// Every word random (colour and id words any bits), special values now and then.
CSkinVertex RandomVertex(CRandom& rnd)
{
    CSkinVertex v;
    for (int i = 0; i < kWords; ++i)
        SetSkinWord(v, i, Special(rnd));
    v.m_uiVertexId = rnd.Next();
    v.m_uiColor = rnd.Next();
    return v;
}

// Barycentric weights as hits give them, their edges, and out-of-range or special ones.
void RandomWeights(CRandom& rnd, float (&w)[3])
{
    const uint32_t k = rnd.Next() >> 29;
    const float u = rnd.Uniform(0.0f, 1.0f), v = rnd.Uniform(0.0f, 1.0f - u);
    switch (k)
    {
    case 0:
        w[0] = 1.0f, w[1] = 0.0f, w[2] = 0.0f;
        break;
    case 1:
        w[0] = 1.0f - u - v, w[1] = u, w[2] = -1e-7f;
        break;
    case 2:
        w[0] = Special(rnd), w[1] = Special(rnd), w[2] = Special(rnd);
        break;
    case 3:
        w[0] = rnd.Uniform(-2e9f, 2e9f), w[1] = rnd.Uniform(-40.0f, 40.0f), w[2] = rnd.Uniform(-1.0f, 1.0f);
        break;
    default:
        w[0] = 1.0f - u - v, w[1] = u, w[2] = v;
    }
}

// Word for word; a NaN matches any NaN (which NaN two NaN operands give depends on the operand
// order the compiler picks). The id and colour words are whole words.
bool SameWords(const CSkinVertex& a, const CSkinVertex& b, int& nWord)
{
    for (nWord = 0; nWord < kWords; ++nWord)
    {
        const float fa = SkinWord(a, nWord), fb = SkinWord(b, nWord);
        const bool bFloat = nWord < 39;
        if (std::memcmp(&fa, &fb, sizeof(float)) != 0 && !(bFloat && std::isnan(fa) && std::isnan(fb)))
            return false;
    }
    return true;
}

// The four-lane hit blend against the plain one: random corners, weights, offsets and output
// words, with and without word 3, the output alone, as a corner and as the wind source.
TEST(SkinHitBlendTest, FourLaneBlendGivesThePlainBits)
{
    CRandom rnd(45);
    int nColourChecks = 0;
    for (int nRound = 0; nRound < 20000; ++nRound)
    {
        CSkinVertex corners[4] = {RandomVertex(rnd), RandomVertex(rnd), RandomVertex(rnd), RandomVertex(rnd)};
        float w[3];
        RandomWeights(rnd, w);
        const LumVector3 offset = (rnd.Next() & 1) ? LumVector3{} : LumVector3{Special(rnd), Special(rnd), Special(rnd)};
        const bool bSkipWord3 = (rnd.Next() & 1) != 0;
        // 0: separate output; 1: output is corner 0; 2: output is the wind source (corner 3).
        const int nAlias = static_cast<int>(rnd.Next() % 3);
        const int nWind = static_cast<int>(rnd.Next() % 4);
        CSkinVertex plainSet[4], laneSet[4], plainOut = corners[3], laneOut = corners[3];
        std::memcpy(plainSet, corners, sizeof(corners));
        std::memcpy(laneSet, corners, sizeof(corners));
        auto run = [&](CSkinVertex (&set)[4], CSkinVertex& separate, bool bLanes) -> CSkinVertex& {
            const CSkinVertex* v[3] = {&set[0], &set[1], &set[2]};
            CSkinVertex& out = nAlias == 0 ? separate : (nAlias == 1 ? set[0] : set[3]);
            const CSkinVertex& wind = nAlias == 2 ? set[3] : set[nWind];
            if (bLanes)
                SkinHitBlend::BlendHitVertex(out, v, w, offset, bSkipWord3, wind);
            else
                SkinHitBlend::BlendHitVertexPlain(out, v, w, offset, bSkipWord3, wind);
            return out;
        };
        const CSkinVertex& expected = run(plainSet, plainOut, false);
        const CSkinVertex& actual = run(laneSet, laneOut, true);
        int nWord = 0;
        ASSERT_TRUE(SameWords(actual, expected, nWord))
            << "round " << nRound << " word " << nWord << " alias " << nAlias << " skip " << bSkipWord3;
        nColourChecks += expected.m_uiColor != 0;
    }
    EXPECT_GT(nColourChecks, 10000);
}

// The walk hit's surface coordinates, blended in two lanes, against the plain sums of the side
// records' words, with zeros of both signs, infinities and NaN among the words and weights.
TEST(SkinHitBlendTest, WalkHitSurfaceCoordinatesGiveThePlainBits)
{
    CRandom rnd(46);
    for (int nRound = 0; nRound < 20000; ++nRound)
    {
        const CSkinVertex corners[3] = {RandomVertex(rnd), RandomVertex(rnd), RandomVertex(rnd)};
        CSkinSideRecord sides[3];
        for (CSkinSideRecord& side : sides)
        {
            // Two words of a random vertex.
            const CSkinVertex words = RandomVertex(rnd);
            side.m_afSurfaceCoords[0] = SkinWord(words, 7);
            side.m_afSurfaceCoords[1] = SkinWord(words, 8);
        }
        float w[3];
        RandomWeights(rnd, w);
        const CSkinVertex* const v[3] = {&corners[0], &corners[1], &corners[2]};
        const CSkinSideRecord* const s[3] = {&sides[0], &sides[1], &sides[2]};
        CSkinVertex out;
        SSkinHitRecord hit;
        SkinHitBlend::BlendWalkHitCorners(v, s, LumVector3{}, w, out, hit);
        for (int k = 0; k < 2; ++k)
        {
            const float expected = s[0]->m_afSurfaceCoords[k] * w[0] + s[1]->m_afSurfaceCoords[k] * w[1] +
                                   s[2]->m_afSurfaceCoords[k] * w[2];
            const float actual = hit.m_afSurfaceCoords[k];
            ASSERT_TRUE(std::memcmp(&actual, &expected, sizeof(float)) == 0 ||
                        (std::isnan(actual) && std::isnan(expected)))
                << "round " << nRound << " word " << k;
        }
    }
}

// Colour bytes at the truncation's edges: weights that put a channel just below and above each
// byte value, beyond 2^31 and negative.
TEST(SkinHitBlendTest, ColourBytesTruncateAsThePlainBlend)
{
    const float afWeights[] = {0.0f, -0.0f, 1.0f, 0.99999994f, 1.00000012f, -1.0f, -0.5f, 3.0f, 256.0f, 8.5e6f,
                               2.2e9f, -2.2e9f, 5e9f, 1e20f, -1e20f, 3e38f,
                               std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    const uint32_t auColours[] = {0x00000000u, 0xFFFFFFFFu, 0x01FF7F80u, 0x80010203u};
    CSkinVertex v0, v1, v2;
    for (uint32_t c0 : auColours)
        for (uint32_t c1 : auColours)
            for (float w0 : afWeights)
                for (float w1 : afWeights)
                {
                    v0.m_uiColor = c0;
                    v1.m_uiColor = c1;
                    v2.m_uiColor = c0 ^ c1;
                    const CSkinVertex* v[3] = {&v0, &v1, &v2};
                    const float w[3] = {w0, w1, 0.25f};
                    CSkinVertex plain, lanes;
                    SkinHitBlend::BlendHitVertexPlain(plain, v, w, LumVector3{}, true, v0);
                    SkinHitBlend::BlendHitVertex(lanes, v, w, LumVector3{}, true, v0);
                    ASSERT_EQ(lanes.m_uiColor, plain.m_uiColor) << std::hex << c0 << " " << c1 << " " << w0 << " " << w1;
                }
}
#endif

}  // namespace
