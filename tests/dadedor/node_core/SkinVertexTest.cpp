/*
 * Checks the word layout of skin vertices and side records, the packing and blending of their wind
 * words, and the orderings that sort vertices. The interpolation tests run one set of inputs
 * through two forms, a plain or one-vertex form as the reference and a packed, paired, cached or
 * ring form beside it, and compare the results word by word. Inputs come from fixed tables or from
 * CRandom with a constant seed, so a failing round number can be reproduced. The wind AVX setting
 * is shared state: the tests that switch it go through WithAndWithoutWindAvx, which puts it back.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/node_core/SkinWindData.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

using SkinVertexTest = SylvaTest;
using skintest::CRandom;

// Word i is the four bytes at offset 4 * i, so i has to stay below CSkinSideRecord::kWordCount.
// DefaultStates passes a hit record through this parameter too, which relies on that type
// converting to a side record.
float SideWord(const CSkinSideRecord& s, int i)
{
    float f;
    // Copying the bytes reads a word whatever type its member has, without breaking the aliasing
    // rules.
    std::memcpy(&f, reinterpret_cast<const unsigned char*>(&s) + 4 * i, sizeof(f));
    return f;
}

// The default and reset states, word by word where they are not 0.
TEST_F(SkinVertexTest, DefaultStates)
{
    struct SWord
    {
        int m_nWord;
        float m_fValue;
    };
    const CSkinVertex def;
    // Words missing from this table are expected to be 0, apart from the wind words 23 to 34,
    // which the loop works out below.
    const SWord vertexWords[] = {{3, 1}, {6, 1}, {9, 1}, {12, 1}};
    for (int w = 0; w < CSkinVertex::kWordCount; ++w)
    {
        float fExpected = 0.0f;
        for (const SWord& e : vertexWords)
            if (e.m_nWord == w)
                fExpected = e.m_fValue;
        // The twelve wind words form four groups of three with the same defaults: word 23 gives 0
        // % 3 = 0 and 0.0001, word 24 gives 50.5099, word 25 gives 0, and word 26 starts over with
        // 0.0001.
        if (w >= 23 && w <= 34)
            fExpected = (w - 23) % 3 == 0 ? 0.0001f : ((w - 23) % 3 == 1 ? 50.5099f : 0.0f);
        EXPECT_EQ(fExpected, SkinWord(def, w)) << "vertex word " << w;
    }

    // Three words get values unlike their defaults before the reset, so that a word that is kept
    // can be told from one that is written again.
    CSkinVertex reset;
    reset.m_fNormalW = 7.0f;
    reset.m_afWindData[0] = 8.0f;
    reset.m_afWindData[5] = 9.0f;
    reset.ResetForMesh();
    EXPECT_EQ(7.0f, reset.m_fNormalW);          // word 7 kept
    EXPECT_EQ(8.0f, reset.m_afWindData[0]);     // word 23 kept
    EXPECT_EQ(0.0f, reset.m_afWindData[5]);
    EXPECT_EQ(1.0f, reset.m_fBinormalW);
    EXPECT_EQ(1.0f, reset.m_fRefineWeight);
    EXPECT_EQ(1.0f, reset.m_fWindExtra3);
    // Compared as integers, since these bits read as a float are a NaN, which equals nothing, not
    // even itself.
    EXPECT_EQ(0xFFFFFFFFu, reset.m_uiColor);
    EXPECT_EQ(0xFFFFFFFFu, reset.m_uiVertexId);

    const CSkinSideRecord side;
    const SSkinHitRecord hit;
    for (int w = 0; w < CSkinSideRecord::kWordCount; ++w)
    {
        // The side record's word count bounds the loop for both records. Its words from 17 on
        // start at -FLT_MAX, the lowest finite float, while the hit record has 0 there and a 1 in
        // word 2 that the side record lacks.
        const float fSide = w == 5 ? 1.0f : (w >= 17 ? -FLT_MAX : 0.0f);
        EXPECT_EQ(fSide, SideWord(side, w)) << "side word " << w;
        const float fHit = (w == 2 || w == 5) ? 1.0f : 0.0f;
        EXPECT_EQ(fHit, SideWord(hit, w)) << "hit word " << w;
    }
}

TEST_F(SkinVertexTest, PackedVectorRoundTripsEveryDirection)
{
    // An exact comparison, because DefaultStates expects this same float in the second word of
    // each wind group: a default vertex thus holds the direction +z there.
    EXPECT_EQ(50.5099f, EncodePackedVector({0, 0, 1}));  // the default wind word
    struct SCase
    {
        LumVector3 m_v;
    };
    // The axis ends, +x among them, which the plain scaling would carry into the hundreds.
    const SCase cases[] = {{{1, 0, 0}}, {{-1, 0, 0}}, {{0, 1, 0}}, {{0, -1, 0}}, {{0, 0, 1}}, {{0, 0, -1}},
                           {{0.70710678f, 0.70710678f, 0}}, {{0.57735f, -0.57735f, 0.57735f}}};
    for (const SCase& c : cases)
    {
        const LumVector3 back = DecodePackedVector(EncodePackedVector(c.m_v));
        // Packing loses precision, so the test bounds the angle instead of the components: for
        // unit vectors a dot product of 0.998 is about 3.6 degrees, and the 0.995 used for random
        // directions about 5.7 degrees.
        EXPECT_GT(back.Dot(c.m_v), 0.998f) << c.m_v.x << " " << c.m_v.y << " " << c.m_v.z;
    }
    CRandom rnd(2);
    for (int q = 0; q < 5000; ++q)
    {
        const LumVector3 v = rnd.Direction();
        const LumVector3 back = DecodePackedVector(EncodePackedVector(v));
        EXPECT_GT(back.Dot(v), 0.995f) << "case " << q;
        // The dot product alone would let a decoded vector that is too long hide an error in its
        // direction, so the length is held to 1 as well.
        EXPECT_NEAR(1.0f, back.Length(), 1e-5f);
    }
}

TEST_F(SkinVertexTest, PackedPair)
{
    float fFirst = 0, fFraction = 0;
    // A pair shares one float: the first value in thousandths as the whole part, the second as the
    // fraction. Here 1.234 and 0.5 make about 1234.5, and unpacking splits that at the decimal
    // point. Both results are rounded, hence the float tolerance.
    UnpackWindPair(PackWindPair(1.234f, 0.5f), fFirst, fFraction);
    EXPECT_FLOAT_EQ(1.234f, fFirst);
    EXPECT_FLOAT_EQ(0.5f, fFraction);
    // A word below 1 has no whole part, so the first value comes out as exactly 0.
    UnpackWindPair(0.0001f, fFirst, fFraction);  // the default word: (0, 0.0001)
    EXPECT_EQ(0.0f, fFirst);
    EXPECT_FLOAT_EQ(0.0001f, fFraction);
}

TEST_F(SkinVertexTest, WindInterpolationByKind)
{
    // Both records start from the defaults, and words 2 and 3 are left alone, so they are equal in
    // a and b. The check of word 3 below depends on that.
    SWindData a, b;
    a.m_af[0] = PackWindPair(1.0f, 0.25f);
    b.m_af[0] = PackWindPair(2.0f, 0.75f);
    a.m_af[1] = EncodePackedVector({1, 0, 0});
    b.m_af[1] = EncodePackedVector({0, 1, 0});
    // With b ten times a, the midpoint of word w is 5.5 * w, for example 22 for word 4 from 4 and
    // 40. That differs from both ends, so a blended word cannot be mistaken for a copied one.
    for (int w = 4; w < 12; ++w)
    {
        a.m_af[w] = float(w);
        b.m_af[w] = float(10 * w);
    }

    const SWindData packed = InterpolateWindData(a.m_af, b.m_af, 0.5f, 0);
    // The two halves of the pair are blended separately: 1.0 and 2.0 give 1.5, 0.25 and 0.75 give
    // 0.5, which pack to 1500.5.
    EXPECT_NEAR(1500.5f, packed.m_af[0], 1e-3f);
    const LumVector3 half = DecodePackedVector(packed.m_af[1]);
    // Halfway between +x and +y lies (0.7071, 0.7071, 0) once normalized; the tolerance of 0.03
    // leaves room for the loss in packing.
    EXPECT_NEAR(0.7071f, half.x, 0.03f);
    EXPECT_NEAR(0.7071f, half.y, 0.03f);
    EXPECT_EQ(a.m_af[3], packed.m_af[3]);  // equal words copied bit for bit
    // Kind 0 does not blend words 4 to 11 but takes them from the first record, even at a fraction
    // of 0.5.
    for (int w = 4; w < 12; ++w)
        EXPECT_EQ(a.m_af[w], packed.m_af[w]) << "word " << w;

    // Kind 6 blends words 4, 8, 9 and 10 as plain numbers. Words 5, 6, 7 and 11 come from a
    // default record, not from either input.
    const SWindData plain = InterpolateWindData(a.m_af, b.m_af, 0.5f, 6);
    const SWindData def;
    for (int w : {4, 8, 9, 10})
        EXPECT_FLOAT_EQ(5.5f * float(w), plain.m_af[w]) << "word " << w;
    for (int w : {5, 6, 7, 11})
        EXPECT_EQ(def.m_af[w], plain.m_af[w]) << "word " << w;

    SWindData ta, tb;
    ta.m_af[0] = 25.5f;
    tb.m_af[0] = 45.5f;
    EXPECT_FLOAT_EQ(35.5f, InterpolateWindData(ta.m_af, tb.m_af, 0.5f, 7).m_af[0]);

    // A kind that the interpolation does not handle, such as 9, yields the default record in full,
    // whatever the inputs hold.
    const SWindData unknown = InterpolateWindData(a.m_af, b.m_af, 0.5f, 9);
    EXPECT_EQ(0, std::memcmp(def.m_af, unknown.m_af, sizeof(def.m_af)));

    float out[12];
    // The three weights belong to the three records in order. As b is passed twice with 0.25 each,
    // word 4 becomes 0.5 * 4 + 0.5 * 40 = 22.
    InterpolateBranchWind(out, a.m_af, b.m_af, b.m_af, 0.5f, 0.25f, 0.25f, 6);
    EXPECT_FLOAT_EQ(0.5f * 4 + 0.5f * 40, out[4]);
    // For kind 3 the first record is copied whole. The array still holds the kind 6 result, 22 in
    // word 4, so a word that this call failed to write would show.
    InterpolateBranchWind(out, a.m_af, b.m_af, b.m_af, 0.5f, 0.25f, 0.25f, 3);
    EXPECT_EQ(0, std::memcmp(a.m_af, out, sizeof(out)));
}

// f(bAvx) with the wind helpers' AVX forms allowed, then without them, the setting restored.
template <typename F>
void WithAndWithoutWindAvx(F f)
{
    for (bool bAvx : {true, false})
    {
        // SetWindAvx returns the setting it replaces. A failed ASSERT inside the callback returns
        // only from the callback, so the setting is still restored and the second pass still runs.
        const bool bBefore = SetWindAvx(bAvx);
        f(bAvx);
        SetWindAvx(bBefore);
    }
}

// Kind 7 in lanes against the plain form, bit for bit (a NaN word matches any NaN): the
// truncations and floors at their edges (signed zeros, negative fractions, whole numbers,
// 2^23 and beyond, infinities, NaN) in every group, at fractions inside and outside 0 to 1.
TEST_F(SkinVertexTest, WindKindSevenGivesThePlainBits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // From 8388608, which is 2^23, a float has no fraction bits left, and 3e9 lies beyond a 32-bit
    // signed integer, so truncating through an integer and flooring as a float can part ways here.
    const float kValues[] = {0.0f,       -0.0f,      0.5f,       -0.5f,      0.99999994f, -0.99999994f, 1.0f,
                             -1.0f,      -1.5f,      25.5f,      -25.5f,     45.25f,      7.0f,         -9.75f,
                             8388607.5f, 8388608.0f, -8388608.0f, 8388609.0f, 3e9f,       -3e9f,        3e38f,
                             inf,        -inf,       nan,        1e-45f,     -1e-45f};
    const float kFractions[] = {0.0f, 0.5f, 1.0f, -0.25f, 1.75f, 0.3f, nan};
    // Bits are compared first, so 0 and -0 count as different; a NaN in both passes whatever its
    // sign or payload.
    const auto same = [](float x, float y) {
        return std::memcmp(&x, &y, sizeof(x)) == 0 || (std::isnan(x) && std::isnan(y));
    };
    const int nValues = static_cast<int>(sizeof(kValues) / sizeof(kValues[0]));
    WithAndWithoutWindAvx([&](bool bAvx) {
        for (int i = 0; i < nValues; ++i)
            for (int j = 0; j < nValues; ++j)
                for (float t : kFractions)
                {
                    // Each group gets another pair, so that every lane meets every edge.
                    float afA[12], afB[12];
                    for (int w = 0; w < 12; ++w)
                    {
                        // There are 26 values, and adding a constant modulo 26 only shifts the
                        // table. Over the i and j loops each word therefore meets all 676 pairs.
                        // With i = j = 0, word 1 takes entries 5 and 3, -0.99999994 and -0.5.
                        afA[w] = kValues[(i + 5 * w) % nValues];
                        afB[w] = kValues[(j + 3 * w) % nValues];
                    }
                    const SWindData lanes = InterpolateWindData(afA, afB, t, 7);
                    const SWindData plain = InterpolateWindDataPlain(afA, afB, t, 7);
                    for (int w = 0; w < 12; ++w)
                        ASSERT_TRUE(same(lanes.m_af[w], plain.m_af[w]))
                            << "word " << w << " of " << afA[w] << " and " << afB[w] << " at " << t << ": "
                            << lanes.m_af[w] << " against " << plain.m_af[w] << (bAvx ? "" : ", AVX off");
                }
    });
}

// The kept pair's record is InterpolateWindData's for every call of a sequence in which each
// key changes alone (a word of either record, t, the kind) and then comes back.
TEST_F(SkinVertexTest, WindPairCacheGivesTheRecordOfEachCall)
{
    SWindData a, b;
    for (int w = 0; w < 12; ++w)
    {
        a.m_af[w] = 10.5f * static_cast<float>(w) - 20.25f;
        b.m_af[w] = 7.75f * static_cast<float>(w) + 3.5f;
    }
    SWindData aNext = a, bNext = b;
    aNext.m_af[9] = 44.5f;   // a group's first word (kind 7's tenths)
    bNext.m_af[11] = -6.0f;  // a group's third word (kind 7's blend)
    struct SCall
    {
        const SWindData* pA;
        const SWindData* pB;
        float t;
        int nKind;
    };
    // Call 0 fills the cache and call 1 repeats it. Calls 2, 4, 5 and 6 each change one input: a
    // word of a, a word of b, t, then the kind. A cache that left one of these out of its
    // comparison would hand back the record of an earlier call.
    const SCall aCalls[] = {{&a, &b, 0.5f, 7},    {&a, &b, 0.5f, 7},  {&aNext, &b, 0.5f, 7}, {&a, &b, 0.5f, 7},
                            {&a, &bNext, 0.5f, 7}, {&a, &b, 0.25f, 7}, {&a, &b, 0.5f, 6},     {&a, &b, 0.5f, 7}};
    // One cache serves the whole sequence, since a new one for each call would have no stale
    // record to return.
    CWindPairCache cache;
    for (size_t i = 0; i < sizeof(aCalls) / sizeof(aCalls[0]); ++i)
    {
        const SCall& c = aCalls[i];
        const SWindData expected = InterpolateWindData(c.pA->m_af, c.pB->m_af, c.t, c.nKind);
        // The result is held by reference and compared before the next call, which may replace the
        // kept record.
        const SWindData& kept = cache.Interpolate(c.pA->m_af, c.pB->m_af, c.t, c.nKind);
        EXPECT_EQ(0, std::memcmp(expected.m_af, kept.m_af, sizeof(expected.m_af))) << "call " << i;
    }
}

TEST_F(SkinVertexTest, VertexInterpolation)
{
    CSkinVertex a, b, out;
    a.m_uiColor = 0;
    b.m_uiColor = 0xFFFFFFFFu;
    a.m_vNormal = {1, 0, 0};
    b.m_vNormal = {0, 1, 0};
    a.m_vPosition = {0, 0, 0};
    b.m_vPosition = {2, 4, 6};
    // The id is no blend of the inputs: interpolation leaves the one that the output vertex
    // already had, so it is set beforehand to be checked afterwards.
    out.m_uiVertexId = 77;
    CSkinVertex::Interpolate(out, a, b, 0.5f, 0);
    // Each colour byte is truncated, not rounded: halfway between 0 and 255 is 127.5, which
    // becomes 0x7F.
    EXPECT_EQ(0x7F7F7F7Fu, out.m_uiColor);
    EXPECT_EQ(77u, out.m_uiVertexId);
    EXPECT_EQ((LumVector3{1, 2, 3}), out.m_vPosition);
    // The plain average of the two normals is (0.5, 0.5, 0) with length 0.707, so a length of 1
    // shows that the result is normalized again.
    EXPECT_NEAR(1.0f, out.m_vNormal.Length(), 1e-6f);
    // Interpolating into one of the inputs.
    CSkinVertex::Interpolate(a, a, b, 1.0f, 0);
    EXPECT_EQ(b.m_vPosition, a.m_vPosition);
}

// The packed interpolation against the word-by-word one: every word of random vertices
// (special values, colours of any byte, fractions outside 0 to 1 and NaN), into a third vertex
// and into one of the inputs, and its frames alone; a NaN word matches any NaN.
TEST_F(SkinVertexTest, InterpolationGivesTheWordByWordBits)
{
    CRandom rnd(84);
    const float kSpecial[] = {0.0f, -0.0f, 1e-45f, 1e-38f, 1.0f, -1.0f, 3e38f, -3e38f,
                              std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    const auto word = [&]() {
        // The top byte is used because the low bits of a linear congruential source repeat after
        // short periods. Values below 40 of 256 pick a special number, about one word in six, each
        // of the ten being equally likely.
        const uint32_t k = rnd.Next() >> 24;
        return k < 40 ? kSpecial[k % (sizeof(kSpecial) / sizeof(kSpecial[0]))] : rnd.Uniform(-3.0f, 3.0f);
    };
    const float kFractions[] = {0.0f, 1.0f, 0.5f, -0.25f, 1.75f, 3e9f, std::numeric_limits<float>::quiet_NaN()};
    // Returns the index of the first word that differs, or -1 if there is none, so that a failing
    // assertion prints the word.
    const auto same = [](const CSkinVertex& x, const CSkinVertex& y) {
        for (int w = 0; w < CSkinVertex::kWordCount; ++w)
        {
            const float fx = SkinWord(x, w), fy = SkinWord(y, w);
            // Words from 39 on are the integer id and colour. The NaN exemption must not reach
            // them, or two different colours whose bits both read as NaN would pass as equal.
            const bool bNaN = w < 39 && std::isnan(fx) && std::isnan(fy);
            if (std::memcmp(&fx, &fy, sizeof(fx)) != 0 && !bNaN)
                return w;
        }
        return -1;
    };
    for (int nRound = 0; nRound < 4000; ++nRound)
    {
        CSkinVertex a, b, out;
        for (int w = 0; w < 39; ++w)
        {
            // Some vertices with zero frame vectors, which stay as they are.
            const bool bZeroFrame = nRound % 5 == 0 && w >= 4 && w <= 14;
            SetSkinWord(a, w, bZeroFrame ? 0.0f : word());
            SetSkinWord(b, w, bZeroFrame ? 0.0f : word());
            SetSkinWord(out, w, word());
        }
        a.m_uiColor = rnd.Next();
        b.m_uiColor = rnd.Next();
        // One colour at both ends in some rounds.
        if (nRound % 4 == 1)
            b.m_uiColor = a.m_uiColor;
        out.m_uiVertexId = rnd.Next();
        // Every third round takes the next of the seven listed fractions, while the wind kind runs
        // through 0 to 7. As 3, 7 and 8 share no factor, each listed fraction meets each kind
        // within 168 rounds.
        const float t = nRound % 3 == 0 ? kFractions[(nRound / 3) % 7] : rnd.Uniform(0.0f, 1.0f);
        const int nWind = nRound % 8;
        // Both results start as copies of the same random vertex. A word that neither form writes,
        // such as the id, stays equal, and a stray write by one of them shows up.
        CSkinVertex packed = out, plain = out;
        CSkinVertex::Interpolate(packed, a, b, t, nWind);
        CSkinVertex::InterpolatePlain(plain, a, b, t, nWind);
        ASSERT_EQ(-1, same(packed, plain)) << "round " << nRound << " t " << t;
        CSkinVertex withWind = out;
        InterpolateSkinVertex(withWind, a, b, t, InterpolateWindData(a.m_afWindData, b.m_afWindData, t, nWind));
        ASSERT_EQ(-1, same(withWind, plain)) << "round " << nRound << " with the wind given";
        CSkinVertex withColor = out;
        InterpolateSkinVertex(withColor, a, b, t, InterpolateWindData(a.m_afWindData, b.m_afWindData, t, nWind),
                              InterpolateSkinColor(a.m_uiColor, b.m_uiColor, t));
        ASSERT_EQ(-1, same(withColor, plain)) << "round " << nRound << " with the wind and colour given";
        // Two at once, the second of another pair with the same wind record and colour.
        CSkinVertex a1 = b, b1 = a, plain1 = out;
        // The pair form takes a single wind record and a single colour for both outputs. The
        // second pair swaps the ends for its other words but must carry the same wind words and
        // colour at each end, or its plain result would not be comparable.
        std::memcpy(a1.m_afWindData, a.m_afWindData, sizeof(a.m_afWindData));
        std::memcpy(b1.m_afWindData, b.m_afWindData, sizeof(b.m_afWindData));
        a1.m_uiColor = a.m_uiColor;
        b1.m_uiColor = b.m_uiColor;
        CSkinVertex::InterpolatePlain(plain1, a1, b1, t, nWind);
        CSkinVertex pair0 = out, pair1 = out;
        InterpolateSkinVertexPair(pair0, a, b, pair1, a1, b1, t, InterpolateWindData(a.m_afWindData, b.m_afWindData, t, nWind),
                                  InterpolateSkinColor(a.m_uiColor, b.m_uiColor, t));
        ASSERT_EQ(-1, same(pair0, plain)) << "round " << nRound << " the first of a pair";
        ASSERT_EQ(-1, same(pair1, plain1)) << "round " << nRound << " the second of a pair";
        CSkinVertex intoA = a, intoAPlain = a;
        // Output and first input are the same vertex here, so a form that wrote a word before it
        // had finished reading the inputs would give other bits.
        CSkinVertex::Interpolate(intoA, intoA, b, t, nWind);
        CSkinVertex::InterpolatePlain(intoAPlain, intoAPlain, b, t, nWind);
        ASSERT_EQ(-1, same(intoA, intoAPlain)) << "round " << nRound << " into a";
        // The frames alone: the plain form's frame words, every other word kept.
        const auto withFrames = [](CSkinVertex v, const CSkinVertex& from) {
            // Only the three vectors are taken over; the words between them, such as m_fNormalW,
            // stay those of v, which is passed by value and so leaves the caller's vertex alone.
            v.m_vNormal = from.m_vNormal;
            v.m_vBinormal = from.m_vBinormal;
            v.m_vTangent = from.m_vTangent;
            return v;
        };
        CSkinVertex frames = out;
        CSkinVertex::InterpolateFrames(frames, a, b, t);
        ASSERT_EQ(-1, same(frames, withFrames(out, plain))) << "round " << nRound << " frames";
        CSkinVertex framesIntoA = a;
        CSkinVertex::InterpolateFrames(framesIntoA, framesIntoA, b, t);
        ASSERT_EQ(-1, same(framesIntoA, withFrames(a, intoAPlain))) << "round " << nRound << " frames into a";
    }
}

// A ring with its diagonal vertices against one InterpolateSkinVertex per vertex: every ring
// size through a few 256-bit steps, random words with special values and zero frames; the
// vertex after the last output and a ring of no columns stay untouched.
TEST_F(SkinVertexTest, RingWithDiagonalsGivesTheOneVertexBits)
{
    CRandom rnd(85);
    const float kSpecial[] = {0.0f, -0.0f, 1e-45f, 1.0f, -1.0f, 3e38f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    const auto word = [&]() {
        const uint32_t k = rnd.Next() >> 24;
        return k < 30 ? kSpecial[k % (sizeof(kSpecial) / sizeof(kSpecial[0]))] : rnd.Uniform(-3.0f, 3.0f);
    };
    const auto differs = [](const CSkinVertex& x, const CSkinVertex& y) {
        for (int w = 0; w < CSkinVertex::kWordCount; ++w)
        {
            const float fx = SkinWord(x, w), fy = SkinWord(y, w);
            if (std::memcmp(&fx, &fy, sizeof(fx)) != 0 && !(w < 39 && std::isnan(fx) && std::isnan(fy)))
                return true;
        }
        return false;
    };
    for (int n = 0; n <= 7; ++n)
        for (int nRound = 0; nRound < 40; ++nRound)
        {
            std::vector<CSkinVertex> a(n), b(n);
            for (int i = 0; i < n; ++i)
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                {
                    // Depends on the column as well as the round, so that within one ring vertices
                    // with zero frames can sit beside ordinary ones and be handled in the same
                    // step.
                    const bool bZeroFrame = (nRound + i) % 5 == 0 && w >= 4 && w <= 14;
                    SetSkinWord(a[i], w, bZeroFrame ? 0.0f : word());
                    SetSkinWord(b[i], w, bZeroFrame ? 0.0f : word());
                }
            const float t = nRound % 4 == 0 ? word() : rnd.Uniform(0.0f, 1.0f);
            SWindData wind;
            for (float& f : wind.m_af)
                f = word();
            const uint32_t uiColor = rnd.Next();
            CSkinVertex guard;
            for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                SetSkinWord(guard, w, rnd.Uniform(-3.0f, 3.0f));
            // A ring of n columns gives n straight vertices with a diagonal one between
            // neighbours: 5 for n = 3. For n = 0 the formula yields -1, which is raised to 0.
            const int nOut = std::max(2 * n - 1, 0);
            // One vertex more than the call should write, so that a write past the end lands in
            // memory the test owns and is found by the comparison after the loop.
            std::vector<CSkinVertex> out(nOut + 1, guard);
            InterpolateSkinRingWithDiagonals(out.data(), a.data(), b.data(), n, t, wind, uiColor);
            for (int v = 0; v < nOut; ++v)
            {
                // Even outputs blend a[i] with b[i], odd ones the diagonal from a[i - 1] to b[i].
                // So output 0 uses a[0] and b[0], output 1 a[0] and b[1], output 2 a[1] and b[1],
                // output 3 a[1] and b[2].
                const int i = (v + 1) / 2;
                CSkinVertex expected = guard;
                InterpolateSkinVertex(expected, a[v % 2 == 0 ? i : i - 1], b[i], t, wind, uiColor);
                // The ring form sets the id to 0, whereas InterpolateSkinVertex keeps the one
                // already there, here the guard's.
                expected.m_uiVertexId = 0;
                ASSERT_FALSE(differs(out[v], expected)) << n << " columns, round " << nRound << ", vertex " << v;
            }
            ASSERT_EQ(0, std::memcmp(&out[nOut], &guard, sizeof(guard))) << n << " columns, round " << nRound;
        }
}

// Two rings whose vertices share their ring's wind words (23-34) and colour (40) but differ in
// every other word hold one record each; one bit changed in any vertex of either ring, in a
// wind word or the colour, makes them not, in no other word. Each ring size through a few steps.
TEST_F(SkinVertexTest, EachRingHoldsOneWindRecordSeesEveryWindWordAndTheColour)
{
    CRandom rnd(86);
    const auto counts = [](int w) { return (w >= 23 && w <= 34) || w == 40; };
    WithAndWithoutWindAvx([&](bool bAvx) {
    for (int n = 0; n <= 6; ++n)
    {
        std::vector<CSkinVertex> rings[2] = {std::vector<CSkinVertex>(n), std::vector<CSkinVertex>(n)};
        for (std::vector<CSkinVertex>& ring : rings)
            for (int i = 0; i < n; ++i)
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                {
                    // Word 23 is a NaN in every vertex, so the function has to compare bits: as
                    // floats, equal NaN words would count as different. The other shared words are
                    // plain numbers, -24 for word 24.
                    const float fShared = w == 23 ? std::numeric_limits<float>::quiet_NaN() : -0.0f - float(w);
                    SetSkinWord(ring[i], w, counts(w) ? fShared : rnd.Uniform(-3.0f, 3.0f));
                }
        ASSERT_TRUE(EachRingHoldsOneWindRecord(rings[0].data(), rings[1].data(), n)) << n << " columns";
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < n; ++i)
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                {
                    CSkinVertex& v = rings[r][i];
                    uint32_t uiWord;
                    // The original bits are saved and put back after the check, so each step
                    // starts from rings that agree and tests one changed word alone.
                    std::memcpy(&uiWord, reinterpret_cast<const unsigned char*>(&v) + 4 * w, sizeof(uiWord));
                    const auto set = [&](uint32_t ui) {
                        std::memcpy(reinterpret_cast<unsigned char*>(&v) + 4 * w, &ui, sizeof(ui));
                    };
                    set(uiWord ^ 0x80000000u);
                    // Vertices are compared only within their own ring, so with fewer than two
                    // columns there is nothing to disagree with and the answer stays true.
                    // Flipping the sign bit leaves the NaN of word 23 a NaN, but with other bits.
                    EXPECT_EQ(n < 2 || !counts(w), EachRingHoldsOneWindRecord(rings[0].data(), rings[1].data(), n))
                        << n << " columns, ring " << r << ", vertex " << i << ", word " << w
                        << (bAvx ? "" : ", AVX off");
                    set(uiWord);
                }
    }
    });
}

TEST_F(SkinVertexTest, NearlyEqualCompares)
{
    struct SCase
    {
        const char* m_pszLabel;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*m_pfnChange)(CSkinVertex&);
        bool m_bEqual;
    };
    const SCase cases[] = {
        {"position within 0.00001", [](CSkinVertex& v) { v.m_vPosition.x += 0.000005f; }, true},
        {"position beyond", [](CSkinVertex& v) { v.m_vPosition.x += 0.00002f; }, false},
        {"texture coordinate beyond", [](CSkinVertex& v) { v.m_afTexCoords[1] += 0.001f; }, false},
        {"anchor copy beyond", [](CSkinVertex& v) { v.m_vAnchor.z += 0.001f; }, false},
        {"one colour bit", [](CSkinVertex& v) { v.m_uiColor ^= 1u; }, false},
        {"vertex id", [](CSkinVertex& v) { v.m_uiVertexId = 3; }, false},
        {"LOD position is not compared", [](CSkinVertex& v) { v.m_vLodPosition.x = 5; }, true},
        {"wind data is not compared", [](CSkinVertex& v) { v.m_afWindData[3] = 5; }, true},
    };
    for (const SCase& c : cases)
    {
        CSkinVertex a, b;
        // Both vertices are equal before the change, so the verdict depends on that change alone.
        // At x = 1 neighbouring floats are about 0.0000001 apart, fine enough for the added
        // 0.000005 to survive rounding.
        a.m_vPosition = b.m_vPosition = {1, 2, 3};
        c.m_pfnChange(b);
        EXPECT_EQ(c.m_bEqual, CSkinVertex::NearlyEqual(a, b)) << c.m_pszLabel;
    }
}

// Checks the axioms of a strict weak ordering over every triple of the values.
template <typename T, typename Less>
void ExpectStrictWeakOrdering(const std::vector<T>& values, Less less, const char* pszLabel)
{
    // Two values are equivalent when neither is less than the other. Sorting needs this relation
    // to be transitive as well, which is checked last in the innermost loop.
    auto equiv = [&](const T& a, const T& b) { return !less(a, b) && !less(b, a); };
    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_FALSE(less(values[i], values[i])) << pszLabel << " irreflexive " << i;
        for (size_t j = 0; j < values.size(); ++j)
        {
            if (less(values[i], values[j]))
            {
                EXPECT_FALSE(less(values[j], values[i])) << pszLabel << " asymmetric " << i << " " << j;
            }
            for (size_t k = 0; k < values.size(); ++k)
            {
                if (less(values[i], values[j]) && less(values[j], values[k]))
                {
                    EXPECT_TRUE(less(values[i], values[k])) << pszLabel << " transitive " << i << j << k;
                }
                // A bare tolerance test fails here: with a tolerance of 0.00001, 0 matches
                // 0.000006 and that matches 0.000012, yet 0 and 0.000012 are too far apart.
                if (equiv(values[i], values[j]) && equiv(values[j], values[k]))
                {
                    EXPECT_TRUE(equiv(values[i], values[k])) << pszLabel << " equivalence " << i << j << k;
                }
            }
        }
    }
}

TEST_F(SkinVertexTest, SortKeysAreStrictWeakOrderings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Chains of points 0.6 tolerances apart: "within tolerance" is not transitive along them.
    std::vector<LumVector3> points;
    for (float x : {0.0f, 0.000006f, 0.000012f, 0.000018f, -0.000006f, nan})
        for (float y : {0.0f, 0.000007f, nan})
            points.push_back({x, y, 1.0f});
    ExpectStrictWeakOrdering(points, PositionLess, "PositionLess");
    ExpectStrictWeakOrdering(points, WeldLess{0.00001f}, "WeldLess");
    ExpectStrictWeakOrdering(points, WeldLess{0.0f}, "WeldLess exact");

    // Vertex 0 keeps the defaults. Vertices 1 and 4 share a NaN x and differ in the normal, so the
    // ordering must treat the NaN words as equal and go on to later words to separate them.
    std::vector<CSkinVertex> vertices(6);
    vertices[1].m_vPosition.x = nan;
    vertices[2].m_vPosition.x = 1.0f;
    vertices[3].m_vNormal.y = nan;
    vertices[4].m_vPosition.x = nan;
    vertices[4].m_vNormal.y = 2.0f;
    vertices[5].m_uiColor = 0x7FC00001u;  // a NaN bit pattern in an integer word
    ExpectStrictWeakOrdering(vertices, CSkinVertex::Less, "CSkinVertex::Less");
    // Words that are NaN in both vertices compare equal, whatever the payload.
    CSkinVertex a, b;
    a.m_vPosition.y = nan;
    // Negating the NaN changes its sign bit, so the two words differ in bits although both are
    // NaN; neither vertex may then sort before the other.
    b.m_vPosition.y = -nan;
    EXPECT_FALSE(CSkinVertex::Less(a, b));
    EXPECT_FALSE(CSkinVertex::Less(b, a));
}

}  // namespace
