#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/Noise1D.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

// The word of a float, so that -0 and NaN payloads compare too.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Word for word; a NaN matches any NaN (two NaN operands give either one's payload, by the
// operand order the compiler picks).
bool SameBits(float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

// The noise's lane forms in turn: the narrow lanes, the wide ones with row loads, with gathers
// and with permutes (each where the processor has it, else a narrower form again).
struct SLaneForm
{
    bool m_bWide, m_bGathers, m_bPermutes;
};
constexpr SLaneForm kLaneForms[] = {{false, false, false}, {true, false, false}, {true, true, false}, {true, true, true}};

// Sets the noise's lane form for a test and gives the settings back when it ends, a failed
// assertion included.
class CLaneFormScope
{
public:
    CLaneFormScope()
        : m_bWide(CGradientNoise::SetWideLanes(false)), m_bGathers(CGradientNoise::SetGathers(false)),
          m_bPermutes(CGradientNoise::SetPermutes(false))
    {
    }
    ~CLaneFormScope() { Use({m_bWide, m_bGathers, m_bPermutes}); }
    CLaneFormScope(const CLaneFormScope&) = delete;
    CLaneFormScope& operator=(const CLaneFormScope&) = delete;

    static void Use(const SLaneForm& form)
    {
        CGradientNoise::SetWideLanes(form.m_bWide);
        CGradientNoise::SetGathers(form.m_bGathers);
        CGradientNoise::SetPermutes(form.m_bPermutes);
    }

private:
    bool m_bWide, m_bGathers, m_bPermutes;
};

TEST(Noise1DTest, DrawsInterleaveTheOctaves)
{
    SRandomPosition position = 100;
    float table[kNoise1DSize];
    EXPECT_EQ(BuildNoise1D(table, position), table);
    EXPECT_EQ(position, 175u);

    // Slot of the table, number of the draw (1 = first after position 100), amplitude.
    const struct
    {
        int m_nSlot, m_nDraw;
        float m_fAmplitude;
    } kCases[] = {
        {0, 1, 1.0f},      {5, 2, 0.5f},   {15, 3, 0.25f},  {35, 4, 0.125f}, {1, 5, 1.0f},
        {4, 17, 1.0f},     {9, 18, 0.5f},  {10, 21, 0.5f},  {25, 36, 0.25f}, {55, 56, 0.125f},
        {74, 75, 0.125f},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(table[c.m_nSlot], (2.0f * RandomTable[100 + c.m_nDraw] - 1.0f) * c.m_fAmplitude)
            << "slot " << c.m_nSlot;

    float second[kNoise1DSize];
    BuildNoise1D(second, position);
    EXPECT_NE(std::vector<float>(table, table + kNoise1DSize), std::vector<float>(second, second + kNoise1DSize));
}

TEST(Noise1DTest, SamplingIsPeriodicAndInterpolates)
{
    float table[kNoise1DSize] = {};
    table[0] = 0.5f;
    table[2] = 1.0f;
    table[3] = 3.0f;
    table[5] = 0.25f;
    table[15] = -0.125f;
    table[35] = 0.0625f;
    const float fAtZero = 0.5f + 0.25f - 0.125f + 0.0625f;

    const struct
    {
        float m_fX, m_fValue;
    } kCases[] = {
        {0.0f, fAtZero}, {1.0f, fAtZero}, {2.0f, fAtZero}, {7.0f, fAtZero},
        {0.5f, 2.0f},    // octave 1 halfway between samples 2 and 3; the others are 0 there
        {-0.5f, 2.0f},   // negative parameters fold like positive ones
        {1.5f, 2.0f},
        // Non-finite parameters read the start of the table instead of outside it.
        {std::numeric_limits<float>::quiet_NaN(), fAtZero},
        {std::numeric_limits<float>::infinity(), fAtZero},
        {-std::numeric_limits<float>::infinity(), fAtZero},
    };
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(SampleNoise1D(table, c.m_fX), c.m_fValue) << "x " << c.m_fX;

    // The last sample of an octave wraps to its first.
    float wrap[kNoise1DSize] = {};
    wrap[4] = 1.0f;
    EXPECT_FLOAT_EQ(SampleNoise1D(wrap, 0.9f), 0.5f);
}

TEST(Noise1DTest, PairSamplesGiveEachTablesBits)
{
    SRandomPosition position = 123;
    float afA[kNoise1DSize], afB[kNoise1DSize];
    BuildNoise1D(afA, position);
    BuildNoise1D(afB, position);
    // Fractions at octave sample edges, negative and large parameters, -0.
    const float kX[] = {0.0f, -0.0f, 0.2f, 0.05f, 0.999999f, 1.0f, -0.3f, -1.75f, 3.1f, 12345.678f, 0.025f, 0.5f};
    for (float x : kX)
    {
        float fA = 1.0f, fB = 1.0f;
        SampleNoise1DPair(afA, afB, x, &fA, &fB);
        EXPECT_EQ(Bits(fA), Bits(SampleNoise1D(afA, x))) << x;
        EXPECT_EQ(Bits(fB), Bits(SampleNoise1D(afB, x))) << x;
    }
}

TEST(Noise1DTest, BuiltTableStaysWithinItsBound)
{
    SRandomPosition position = 0;
    float table[kNoise1DSize];
    BuildNoise1D(table, position);
    for (int i = 0; i <= 1000; ++i)
        EXPECT_LE(std::fabs(SampleNoise1D(table, i * 0.00731f)), 1.875f);
}

CGradientNoise InitedNoise(int32_t nOctaves, uint32_t uiSeed)
{
    CGradientNoise noise(nOctaves, 0.8f, 1.0f);
    SRandomPosition position = 0;
    FoldSeed(position, uiSeed);
    noise.Init(position);
    return noise;
}

TEST(GradientNoiseTest, InitAdvancesBy447AndIsReproducible)
{
    CGradientNoise a(1, 0.8f, 1.0f);
    SRandomPosition position = 0;
    FoldSeed(position, 777);
    a.Init(position);
    EXPECT_EQ(position, 777u + 447u);

    const CGradientNoise b = InitedNoise(1, 777);
    const CGradientNoise other = InitedNoise(1, 778);
    bool bDiffers = false;
    for (int i = 0; i < 50; ++i)
    {
        const float p[3] = {i * 0.37f, i * -0.21f, i * 0.13f};
        EXPECT_EQ(a.Noise3D(p), b.Noise3D(p));
        EXPECT_EQ(a.Fractal2D(p[0], p[1]), b.Fractal2D(p[0], p[1]));
        bDiffers |= a.Noise3D(p) != other.Noise3D(p);
    }
    EXPECT_TRUE(bDiffers);
}

// Init leaves the position where 447 single draws would, from any start (also from the last
// entry and beyond it), and objects started at the same place evaluate alike.
TEST(GradientNoiseTest, InitAdvancesLikeSingleDrawsFromAnyStart)
{
    const SRandomPosition kStarts[] = {0, 1, 9552, 9553, 9554, 9998, 9999, 10000, 4000000000u};
    for (SRandomPosition start : kStarts)
    {
        SRandomPosition drawn = start;
        for (int i = 0; i < 447; ++i)
            DrawRandom(drawn);
        SRandomPosition position = start;
        CGradientNoise noise(1, 0.8f, 1.0f);
        noise.Init(position);
        EXPECT_EQ(position, drawn) << start;
    }

    const auto InitedAt = [](SRandomPosition start) {
        CGradientNoise noise(2, 0.8f, 1.0f);
        noise.Init(start);
        return noise;
    };
    const CGradientNoise last = InitedAt(9999), beyond = InitedAt(123456), before = InitedAt(9998);
    bool bDiffers = false;
    for (int i = 0; i < 50; ++i)
    {
        const float p[3] = {i * 0.37f, i * -0.21f, i * 0.13f};
        EXPECT_EQ(last.Noise3D(p), beyond.Noise3D(p)) << i;
        EXPECT_EQ(last.Fractal2D(p[0], p[1]), beyond.Fractal2D(p[0], p[1])) << i;
        bDiffers |= last.Noise3D(p) != before.Noise3D(p);
    }
    EXPECT_TRUE(bDiffers);
}

// The tables' draws from a start, pinned: a checksum of the 2-D and the 3-D values at points
// over the lattice, after an Init for two dimensions (the 3-D gradients drawn on the first 3-D
// evaluation) and after one for three, from starts whose 447 draws run round the table's end.
TEST(GradientNoiseTest, DrawsFromAStartArePinned)
{
    struct SCase
    {
        SRandomPosition m_start;
        uint32_t m_uiSum2D, m_uiSum3D;
    };
    const SCase kCases[] = {
        {0, 2938133389u, 2688822402u},    {4321, 265134022u, 2019071333u}, {9552, 776634829u, 1293907101u},
        {9553, 371679541u, 3147835190u}, {9700, 1140581953u, 2643412368u}, {9999, 2251092726u, 2261013854u},
    };
    const auto Checksum = [](uint32_t h, float f) { return (h ^ Bits(f)) * 16777619u; };
    for (const SCase& c : kCases)
        for (const bool b3D : {false, true})
        {
            CGradientNoise noise(2, 0.8f, 1.0f);
            SRandomPosition position = c.m_start;
            noise.Init(position, b3D);
            uint32_t uiSum2D = 2166136261u, uiSum3D = 2166136261u;
            for (int i = 0; i < 512; ++i)
            {
                const float p[3] = {i * 0.371f - 40.0f, i * -0.213f + 17.0f, i * 0.137f};
                uiSum2D = Checksum(uiSum2D, noise.Fractal2D(p[0], p[1]));
                uiSum3D = Checksum(uiSum3D, noise.Fractal3D(p[0], p[1], p[2]));
            }
            EXPECT_EQ(uiSum2D, c.m_uiSum2D) << c.m_start << (b3D ? " 3-D" : " 2-D");
            EXPECT_EQ(uiSum3D, c.m_uiSum3D) << c.m_start << (b3D ? " 3-D" : " 2-D");
        }
}

// The tables of every start position, pinned by checksums of the build that drew them one
// draw at a time: 2-D and 3-D values at points spread over the lattice cells.
TEST(GradientNoiseTest, TablesOfEveryStartArePinned)
{
    const auto Checksum = [](uint32_t h, float f) { return (h ^ Bits(f)) * 16777619u; };
    uint32_t uiSum2D = 2166136261u, uiSum3D = 2166136261u;
    for (SRandomPosition start = 0; start < kRandomTableSize; ++start)
    {
        CGradientNoise noise(1, 1.0f, 1.0f);
        SRandomPosition position = start;
        noise.Init(position, true);
        for (int i = 0; i < 64; ++i)
        {
            const float p[3] = {i * 1.618034f + 0.25f, i * 0.7548777f + 0.5f, i * 0.5698403f + 0.125f};
            uiSum2D = Checksum(uiSum2D, noise.Fractal2D(p[0], p[1]));
            uiSum3D = Checksum(uiSum3D, noise.Noise3D(p));
        }
    }
    EXPECT_EQ(uiSum2D, 2882636352u);
    EXPECT_EQ(uiSum3D, 259022009u);
}

// The first Init of a start position on many threads at once: every object sees the same tables.
TEST(GradientNoiseTest, ConcurrentFirstInitsAgree)
{
    constexpr int kThreads = 8;
    const float p[3] = {0.31f, 1.7f, -2.2f};
    float afValues[kThreads] = {};
#pragma omp parallel for num_threads(kThreads) schedule(static, 1)
    for (int t = 0; t < kThreads; ++t)
    {
        CGradientNoise noise(1, 0.8f, 1.0f);
        SRandomPosition position = 4321;
        noise.Init(position);
        afValues[t] = noise.Noise3D(p);
    }
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(afValues[t], afValues[0]) << t;
    EXPECT_NE(afValues[0], 0.0f);
}

TEST(GradientNoiseTest, LatticePointsAndEmptySums)
{
    const CGradientNoise noise = InitedNoise(1, 5);
    const float kLatticePoints[][3] = {{0, 0, 0}, {1, 2, 3}, {-5, 7, 63}, {64, -64, 100}, {-4000, 17, 1}};
    for (const auto& p : kLatticePoints)
        EXPECT_EQ(noise.Noise3D(p), 0.0f) << p[0] << " " << p[1] << " " << p[2];

    const CGradientNoise none = InitedNoise(0, 5);
    EXPECT_EQ(none.Fractal2D(0.3f, 0.7f), 0.0f);
    EXPECT_EQ(none.Fractal3D(0.3f, 0.7f, 0.1f), 0.0f);

    // Not initialised: no wild table reads, just 0.
    const CGradientNoise blank(2, 0.8f, 1.0f);
    const float p[3] = {0.3f, 0.6f, 0.2f};
    EXPECT_EQ(blank.Noise3D(p), 0.0f);
    EXPECT_EQ(blank.Fractal2D(0.3f, 0.6f), 0.0f);
}

TEST(GradientNoiseTest, PeriodicBoundedAndNotFlat)
{
    const CGradientNoise noise = InitedNoise(1, 42);
    float fLargest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        const float p[3] = {i * 0.173f, i * 0.071f + 0.5f, i * -0.113f};
        const float shifted[3] = {p[0] + 64.0f, p[1] - 128.0f, p[2] + 64.0f};
        const float v = noise.Noise3D(p);
        EXPECT_NEAR(v, noise.Noise3D(shifted), 2e-3f) << i;
        EXPECT_LE(std::fabs(v), 1.5f) << i;
        fLargest = std::max(fLargest, std::fabs(v));
    }
    EXPECT_GT(fLargest, 0.05f);
}

TEST(GradientNoiseTest, FractalAtPointScalesThePointInPlace)
{
    const CGradientNoise noise = InitedNoise(1, 9);
    float point[2] = {1.0f, 1.0f};
    EXPECT_EQ(noise.FractalAtPoint(point), noise.Fractal2D(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(point[0], 1.6f);
    EXPECT_FLOAT_EQ(point[1], 1.6f);

    const CGradientNoise three = InitedNoise(3, 9);
    float scratch[2] = {0.3f, -0.45f};
    EXPECT_EQ(three.FractalAtPoint(scratch), three.Fractal2D(0.3f, -0.45f));
    EXPECT_FLOAT_EQ(scratch[0], 0.3f * 0.8f * 8.0f);

    // The first octave is evaluated at frequency times the point.
    const float p[3] = {0.3f, 0.7f, 0.1f};
    const float scaled[3] = {0.8f * p[0], 0.8f * p[1], 0.8f * p[2]};
    EXPECT_EQ(noise.Fractal3D(p[0], p[1], p[2]), noise.Noise3D(scaled));
}

TEST(GradientNoiseTest, ColumnsAndHeightsGiveFractal3DBitForBit)
{
    struct SCase
    {
        int32_t m_nOctaves;
        float m_fFrequency;
    };
    const SCase cases[] = {{0, 0.8f}, {1, 0.8f}, {2, 0.8f}, {4, 2.5f}, {3, -0.3f}};
    // Negative, lattice and off-lattice coordinates, and -0.
    const float kCoordinates[] = {0.0f, -0.0f, 0.3f, -0.7f, 1.0f, 17.25f, -63.5f, 100.1f, -1999.9f, 0.001f};
    int nNonZero = 0;
    for (const SCase& c : cases)
    {
        CGradientNoise noise(c.m_nOctaves, c.m_fFrequency, 1.0f);
        SRandomPosition position = 0;
        FoldSeed(position, 31);
        noise.Init(position);
        ASSERT_EQ(noise.OctaveCount(), c.m_nOctaves);
        std::vector<CGradientNoise::SColumn> vColumn(4);
        std::vector<CGradientNoise::SHeight> vHeight(4);
        for (float x : kCoordinates)
            for (float y : kCoordinates)
            {
                // One column serves every height.
                noise.Column(x, y, vColumn.data());
                for (float z : kCoordinates)
                {
                    noise.Height(z, vHeight.data());
                    const float fDirect = noise.Fractal3D(x, y, z);
                    ASSERT_EQ(Bits(noise.Fractal3D(vColumn.data(), vHeight.data())), Bits(fDirect))
                        << c.m_nOctaves << " octaves at " << x << " " << y << " " << z;
                    nNonZero += fDirect != 0.0f;
                }
            }
    }
    EXPECT_GT(nNonZero, 1000);
}

TEST(GradientNoiseTest, FourLaneSumsGiveTheOneColumnBits)
{
    struct SCase
    {
        int32_t m_nOctaves;
        float m_fFrequency;
        float m_fAmplitude;
    };
    // An infinite amplitude makes NaN sums where a noise is 0 (lattice points).
    const SCase cases[] = {{0, 0.8f, 1.0f},  {1, 0.8f, 1.0f},   {2, 0.8f, 1.0f}, {3, -0.3f, 0.37f},
                           {4, 2.5f, -2.0f}, {2, 1e-30f, 1.0f}, {2, 0.8f, std::numeric_limits<float>::infinity()}};
    // Lattice points, cell edges, signed zeros, denormals, below the lattice shift and large.
    const float kSpecial[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1.0f, -1.0f, 63.0f, 64.0f, 0.99999994f,
                              -4096.0f, -5000.3f, 1e6f, -1e6f, 0.5f};
    skintest::CRandom rnd(45);
    auto coordinate = [&]() {
        const uint32_t k = rnd.Next() >> 24;
        return k < 80 ? kSpecial[k % (sizeof(kSpecial) / sizeof(kSpecial[0]))] : rnd.Uniform(-300.0f, 300.0f);
    };
    const CLaneFormScope scope;
    int nNaN = 0, nNonZero = 0;
    for (const SLaneForm& form : kLaneForms)
    for (const SCase& c : cases)
    {
        const bool bWide = form.m_bWide;
        CLaneFormScope::Use(form);
        CGradientNoise noise(c.m_nOctaves, c.m_fFrequency, c.m_fAmplitude);
        SRandomPosition position = 0;
        FoldSeed(position, 77);
        noise.Init(position);
        const size_t nOctaves = static_cast<size_t>(noise.OctaveCount());
        std::vector<CGradientNoise::SColumn4> vColumns4(nOctaves);
        std::vector<CGradientNoise::SColumn> vColumn(nOctaves);
        std::vector<CGradientNoise::SHeight> vHeight(nOctaves), vScratch(nOctaves);
        // Two groups at one height: the previous round's columns, then this round's.
        std::vector<CGradientNoise::SColumn4> vGroups(2 * nOctaves), vMany(9 * nOctaves);
        for (int nRound = 0; nRound < 3000; ++nRound)
        {
            float afX[4], afY[4];
            for (int l = 0; l < 4; ++l)
            {
                afX[l] = coordinate();
                afY[l] = coordinate();
            }
            noise.Column4(afX, afY, vColumns4.data());
            std::copy(vGroups.begin() + nOctaves, vGroups.end(), vGroups.begin());
            std::copy(vColumns4.begin(), vColumns4.end(), vGroups.begin() + nOctaves);
            // One set of columns at several heights, as a ring's vertices share them; the
            // heights again in one call, as a run of rings takes them.
            float afZ[3], afAtEach[3][8];
            for (int nHeight = 0; nHeight < 3; ++nHeight)
            {
                const float z = coordinate();
                afZ[nHeight] = z;
                noise.Height(z, vHeight.data());
                float afOut[4], afPrevious[4];
                float* const afGroups = afAtEach[nHeight];
                noise.Fractal3D4(vColumns4.data(), vHeight.data(), afOut);
                noise.Fractal3D4(vGroups.data(), vHeight.data(), afPrevious);
                noise.Fractal3D4AtHeight(vGroups.data(), 2, z, vScratch.data(), afGroups);
                for (int l = 0; l < 4; ++l)
                {
                    ASSERT_TRUE(SameBits(afGroups[l], afPrevious[l])) << "group 0 at one height, lane " << l << " at " << z;
                    ASSERT_TRUE(SameBits(afGroups[4 + l], afOut[l])) << "group 1 at one height, lane " << l << " at " << z;
                }
                for (int l = 0; l < 4; ++l)
                {
                    noise.Column(afX[l], afY[l], vColumn.data());
                    // Every word of the lane's records is the one-column record's.
                    for (size_t k = 0; nHeight == 0 && k < nOctaves; ++k)
                    {
                        const CGradientNoise::SColumn4& c4 = vColumns4[k];
                        const CGradientNoise::SColumn& c1 = vColumn[k];
                        const int32_t anLane[] = {c4.b00[l], c4.b10[l], c4.b01[l], c4.b11[l]};
                        const int32_t anOne[] = {c1.b00, c1.b10, c1.b01, c1.b11};
                        const float afLane[] = {c4.rx0[l], c4.rx1[l], c4.ry0[l], c4.ry1[l], c4.sx[l], c4.sy[l]};
                        const float afOne[] = {c1.rx0, c1.rx1, c1.ry0, c1.ry1, c1.sx, c1.sy};
                        for (int w = 0; w < 4; ++w)
                            ASSERT_EQ(anLane[w], anOne[w]) << "octave " << k << ", lane " << l << ", cell " << w;
                        for (int w = 0; w < 6; ++w)
                            ASSERT_TRUE(SameBits(afLane[w], afOne[w])) << "octave " << k << ", lane " << l << ", offset " << w;
                    }
                    const float fOne = noise.Fractal3D(vColumn.data(), vHeight.data());
                    const float fDirect = noise.Fractal3D(afX[l], afY[l], z);
                    ASSERT_TRUE(SameBits(afOut[l], fOne))
                        << (bWide ? (form.m_bPermutes  ? "permutes "
                                     : form.m_bGathers ? "gathers "
                                                       : "wide ")
                                  : "")
                        << c.m_nOctaves << " octaves, lane " << l << " at " << afX[l] << " " << afY[l] << " " << z
                        << ": " << afOut[l] << " against " << fOne;
                    ASSERT_TRUE(SameBits(fOne, fDirect)) << "the one-column form itself";
                    nNaN += std::isnan(fOne);
                    nNonZero += fOne != 0.0f;
                }
            }
            // One group (a ring of up to four vertices), three, and nine past a block of eight,
            // the two in turn (the ninth as the eighth), at one to three heights.
            constexpr int kMaxGroups = 9;
            const int anGroups[] = {1, 3, kMaxGroups};
            const int nGroups = anGroups[(nRound / 3) % 3];
            const auto source = [](int g) { return (g + g / 8) % 2; };
            for (int g = 0; g < nGroups; ++g)
                std::copy_n(vGroups.begin() + static_cast<ptrdiff_t>(source(g) * nOctaves), nOctaves,
                            vMany.begin() + static_cast<ptrdiff_t>(g * nOctaves));
            // One to three heights, or the three over and over past a block of eight heights.
            constexpr int kMaxHeights = 19;
            const int anHeights[] = {1, 2, 3, kMaxHeights};
            const int nHeights = anHeights[nRound % 4];
            float afRunZ[kMaxHeights], afHeights[kMaxHeights * 4 * kMaxGroups];
            for (int h = 0; h < nHeights; ++h)
                afRunZ[h] = afZ[h % 3];
            noise.Fractal3D4AtHeights(vMany.data(), nGroups, afRunZ, nHeights, vScratch.data(), afHeights);
            for (int h = 0; h < nHeights; ++h)
                for (int l = 0; l < 4 * nGroups; ++l)
                    ASSERT_TRUE(SameBits(afHeights[4 * nGroups * h + l], afAtEach[h % 3][source(l / 4) * 4 + l % 4]))
                        << nGroups << " groups, height " << h << " of a run, lane " << l;
        }
    }
    EXPECT_GT(nNaN, 10);
    EXPECT_GT(nNonZero, 50000);
}

TEST(GradientNoiseTest, RingRunsGiveTheGroupBits)
{
    struct SCase
    {
        int32_t m_nOctaves;
        float m_fFrequency;
        float m_fAmplitude;
    };
    // The displacement's noise; NaN sums from an infinite amplitude; other octave counts, which
    // take the groups' form.
    const SCase cases[] = {{2, 0.8f, 1.0f}, {2, 0.8f, std::numeric_limits<float>::infinity()}, {2, 1e-30f, -0.37f},
                           {1, 0.8f, 1.0f}, {3, -0.3f, 0.37f}};
    const float kEdges[] = {0.0f, -0.0f, 1e-45f, -1.0f, 63.0f, 64.0f, 0.99999994f, -4096.0f, -5000.3f, 1e6f};
    skintest::CRandom rnd(47);
    auto coordinate = [&]() {
        const uint32_t k = rnd.Next() >> 24;
        return k < 60 ? kEdges[k % (sizeof(kEdges) / sizeof(kEdges[0]))] : rnd.Uniform(-300.0f, 300.0f);
    };
    // Rings whose lanes are shared four heights at a time (3 and 5 columns) and others; runs of
    // whole blocks of four heights and with one to three left over.
    const int anColumns[] = {3, 5, 4, 6};
    const int anHeights[] = {1, 2, 3, 4, 5, 6, 7, 8, 13};
    constexpr int kMaxGroups = 2, kMaxHeights = 13, kGuard = 8;
    const CLaneFormScope scope;
    int nNaN = 0;
    for (const SLaneForm& form : kLaneForms)
    for (const SCase& c : cases)
    {
        CLaneFormScope::Use(form);
        CGradientNoise noise(c.m_nOctaves, c.m_fFrequency, c.m_fAmplitude);
        SRandomPosition position = 0;
        FoldSeed(position, 78);
        noise.Init(position, true);
        const size_t nOctaves = static_cast<size_t>(noise.OctaveCount());
        std::vector<CGradientNoise::SColumn4> vColumns(kMaxGroups * nOctaves);
        std::vector<CGradientNoise::SHeight> vScratch(nOctaves);
        for (int nRound = 0; nRound < 100; ++nRound)
        for (int nColumns : anColumns)
        {
            // The ring's columns, the last one again in the lanes after it, as the texture pass
            // makes them.
            float afX[4 * kMaxGroups], afY[4 * kMaxGroups];
            for (int l = 0; l < nColumns; ++l)
            {
                afX[l] = coordinate();
                afY[l] = coordinate();
            }
            const int nGroups = (nColumns + 3) / 4;
            for (int l = nColumns; l < 4 * nGroups; ++l)
            {
                afX[l] = afX[nColumns - 1];
                afY[l] = afY[nColumns - 1];
            }
            for (int g = 0; g < nGroups; ++g)
            {
                float afGroupX[4], afGroupY[4];
                std::copy_n(afX + 4 * g, 4, afGroupX);
                std::copy_n(afY + 4 * g, 4, afGroupY);
                noise.Column4(afGroupX, afGroupY, vColumns.data() + g * nOctaves);
            }
            for (int nHeights : anHeights)
            {
                const int nWords = 4 * nGroups * nHeights;
                float afZ[kMaxHeights], afGroups[4 * kMaxGroups * kMaxHeights], afRing[4 * kMaxGroups * kMaxHeights + kGuard];
                for (int h = 0; h < nHeights; ++h)
                    afZ[h] = coordinate();
                std::fill(std::begin(afRing), std::end(afRing), 7.0f);
                noise.Fractal3D4AtHeights(vColumns.data(), nGroups, afZ, nHeights, vScratch.data(), afGroups);
                noise.Fractal3D4AtHeightsOfRing(vColumns.data(), nColumns, afZ, nHeights, vScratch.data(), afRing);
                for (int w = 0; w < nWords; ++w)
                {
                    const int h = w / (4 * nGroups);
                    ASSERT_TRUE(SameBits(afRing[w], afGroups[w]))
                        << c.m_nOctaves << " octaves, " << nColumns << " columns, " << nHeights << " heights, height " << h
                        << " lane " << w % (4 * nGroups) << " at " << afZ[h] << ": " << afRing[w] << " against " << afGroups[w];
                    nNaN += std::isnan(afGroups[w]);
                }
                for (int w = nWords; w < nWords + kGuard; ++w)
                    ASSERT_EQ(Bits(afRing[w]), Bits(7.0f)) << nColumns << " columns, " << nHeights << " heights: word " << w
                                                           << " past the run written";
            }
        }
    }
    EXPECT_GT(nNaN, 10);
}

TEST(GradientNoiseTest, FourLaneTwoDimensionalSumsGiveTheOnePointBits)
{
    struct SCase
    {
        int32_t m_nOctaves;
        float m_fFrequency;
        float m_fAmplitude;
    };
    const SCase cases[] = {{0, 0.8f, 1.0f}, {1, 0.8f, 1.0f}, {1, 3.7f, 1.0f}, {3, -0.3f, 0.37f},
                           {2, 1e-30f, 1.0f}, {2, 0.8f, std::numeric_limits<float>::infinity()}};
    const float kSpecial[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1.0f, -1.0f, 63.0f, 64.0f, 0.99999994f,
                              -4096.0f, -5000.3f, 1e6f, -1e6f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
    skintest::CRandom rnd(46);
    auto coordinate = [&]() {
        const uint32_t k = rnd.Next() >> 24;
        return k < 80 ? kSpecial[k % (sizeof(kSpecial) / sizeof(kSpecial[0]))] : rnd.Uniform(-300.0f, 300.0f);
    };
    // The wide forms: the lookups by loads, by gathers and by permutes.
    const CLaneFormScope scope;
    int nNaN = 0, nNonZero = 0;
    for (const SLaneForm& form : {kLaneForms[1], kLaneForms[2], kLaneForms[3]})
    for (const SCase& c : cases)
    {
        const bool bGathers = form.m_bGathers;
        CLaneFormScope::Use(form);
        CGradientNoise noise(c.m_nOctaves, c.m_fFrequency, c.m_fAmplitude);
        SRandomPosition position = 0;
        FoldSeed(position, 78);
        noise.Init(position);
        for (int nRound = 0; nRound < 3000; ++nRound)
        {
            float afX[4], afY[4], afOut[4];
            for (int l = 0; l < 4; ++l)
            {
                afX[l] = coordinate();
                afY[l] = coordinate();
            }
            noise.Fractal2D4(afX, afY, afOut);
            for (int l = 0; l < 4; ++l)
            {
                const float fOne = noise.Fractal2D(afX[l], afY[l]);
                ASSERT_TRUE(SameBits(afOut[l], fOne)) << (bGathers ? "gathers " : "") << c.m_nOctaves << " octaves, lane " << l << " at " << afX[l] << " "
                                                      << afY[l] << ": " << afOut[l] << " against " << fOne;
                nNaN += std::isnan(fOne);
                nNonZero += fOne != 0.0f;
            }
        }
    }
    EXPECT_GT(nNaN, 10);
    EXPECT_GT(nNonZero, 10000);
}

} // namespace
