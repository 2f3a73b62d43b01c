// The segment of a spine around a parameter: the search by halves against the linear search on
// spines whose parameters rise, and the test that tells such spines apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dadedor/node_core/SpineVertex.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<SSpineVertex> Spine(const std::vector<float>& vParameters)
{
    std::vector<SSpineVertex> v(vParameters.size());
    for (size_t j = 0; j < v.size(); ++j)
        v[j].m_fParameter = vParameters[j];
    return v;
}

uint32_t Bits(float f)
{
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

}  // namespace

TEST(SpineSegmentTest, RisingNeedsNumbersInOrder)
{
    const struct
    {
        std::vector<float> vParameters;
        bool bRises;
    } cases[] = {
        {{}, true},
        {{0.5f}, true},
        {{0.0f, 0.25f, 1.0f}, true},
        {{0.0f, 0.3f, 0.3f, 1.0f}, true},  // equal neighbours rise
        {{0.0f, -0.0f, 1.0f}, true},       // -0 is not below +0
        {{-kInf, 0.0f, kInf}, true},
        {{0.0f, 1.0f, 0.5f}, false},
        {{1.0f, 0.0f}, false},
        {{kNaN}, false},
        {{0.0f, kNaN, 1.0f}, false},
        {{0.0f, 1.0f, kNaN}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpineParametersRise(Spine(c.vParameters)), c.bRises) << c.vParameters.size() << " parameters";
}

namespace {

// Spines with rising parameters: evenly spaced, uneven lengths as a resampled spine has them,
// runs of equal parameters (zero-length segments), one vertex, none, signed zeros, infinite
// ends and parameters that do not start at 0 or end at 1.
std::vector<std::vector<float>> RisingSpines(std::mt19937& random)
{
    std::vector<std::vector<float>> vSpines = {
        {},
        {0.5f},
        {0.0f, 1.0f},
        {0.0f, 0.25f, 0.5f, 0.75f, 1.0f},
        {0.0f, 0.3f, 0.3f, 0.3f, 1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {-0.0f, 0.0f, 0.5f, 1.0f},
        {-kInf, 0.2f, kInf},
        {0.1f, 0.4f, 0.9f},
    };
    for (int nSize : {2, 3, 7, 31, 50, 64})
    {
        std::uniform_real_distribution<float> length(0.0f, 1.0f);
        std::vector<float> vLengths(static_cast<size_t>(nSize), 0.0f);
        for (int j = 1; j < nSize; ++j)
            vLengths[static_cast<size_t>(j)] = vLengths[static_cast<size_t>(j - 1)] + length(random);
        for (float& f : vLengths)
            f /= vLengths.back();
        vSpines.push_back(vLengths);
    }
    return vSpines;
}

// Every parameter, the search's threshold around each and the next floats either side, the
// ends and beyond them, NaN, infinities, and random positions.
std::vector<float> Queries(const std::vector<float>& vParameters, std::mt19937& random)
{
    std::vector<float> vQueries = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, 1e-7f, -1e-7f, kNaN, kInf, -kInf};
    for (float p : vParameters)
        for (float x : {p, p + 1e-7f, p - 1e-7f})
            for (float y : {x, std::nextafter(x, kInf), std::nextafter(x, -kInf)})
                vQueries.push_back(y);
    std::uniform_real_distribution<float> position(-0.1f, 1.1f);
    for (int k = 0; k < 200; ++k)
        vQueries.push_back(position(random));
    return vQueries;
}

struct SSegment
{
    bool bFound = false;
    size_t nPrev = 99, nNext = 99;
    float f = -1.0f;
};

void ExpectSameSegment(const SSegment& a, const SSegment& b, const std::string& where)
{
    ASSERT_EQ(a.bFound, b.bFound) << where;
    if (!a.bFound)
        return;
    EXPECT_EQ(a.nNext, b.nNext) << where;
    EXPECT_EQ(a.nPrev, b.nPrev) << where;
    EXPECT_EQ(Bits(a.f), Bits(b.f)) << where;
}

}  // namespace

TEST(SpineSegmentTest, SearchByHalvesGivesTheLinearSearchsSegment)
{
    std::mt19937 random(7);
    for (const std::vector<float>& vParameters : RisingSpines(random))
    {
        const std::vector<SSpineVertex> spine = Spine(vParameters);
        ASSERT_TRUE(SpineParametersRise(spine));
        for (float x : Queries(vParameters, random))
        {
            SSegment linear, halves;
            linear.bFound = FindSpineSegment(spine, x, linear.nPrev, linear.nNext, linear.f);
            halves.bFound = FindSpineSegmentRising(spine, x, halves.nPrev, halves.nNext, halves.f);
            ExpectSameSegment(halves, linear,
                              std::to_string(vParameters.size()) + " parameters, x " + std::to_string(x));
        }
    }
}

// A search of x that starts at the segment of a lower position (or at the end, where that
// position has none) finds what the search from vertex 0 finds, on spines whose parameters rise
// and on spines whose parameters fall back or hold a NaN.
TEST(SpineSegmentTest, SearchFromALowerPositionsSegmentGivesTheSameSegment)
{
    std::mt19937 random(9);
    std::vector<std::vector<float>> vSpines = RisingSpines(random);
    for (size_t k = 0, nRising = vSpines.size(); k < nRising; ++k)
    {
        if (vSpines[k].size() < 2)
            continue;
        std::vector<float> vFalling = vSpines[k];
        std::reverse(vFalling.begin(), vFalling.end());
        std::vector<float> vDip = vSpines[k];
        vDip[vDip.size() / 2] = vDip.front() - 0.25f;
        std::vector<float> vNaN = vSpines[k];
        vNaN[vNaN.size() / 2] = kNaN;
        vSpines.insert(vSpines.end(), {vFalling, vDip, vNaN});
    }
    for (const std::vector<float>& vParameters : vSpines)
    {
        const std::vector<SSpineVertex> spine = Spine(vParameters);
        std::vector<float> vQueries = Queries(vParameters, random);
        vQueries.erase(std::remove_if(vQueries.begin(), vQueries.end(), [](float f) { return std::isnan(f); }),
                       vQueries.end());
        std::sort(vQueries.begin(), vQueries.end());
        for (size_t i = 0; i < vQueries.size(); ++i)
            for (size_t nBack : {size_t(0), size_t(1), size_t(7), size_t(60), i})
            {
                const float fLow = vQueries[i - std::min(nBack, i)];
                SSegment low;
                low.bFound = FindSpineSegment(spine, fLow, low.nPrev, low.nNext, low.f);
                const size_t nFrom = low.bFound ? low.nNext : spine.size();
                for (float x : {vQueries[i], kNaN})
                {
                    SSegment from0, fromLow;
                    from0.bFound = FindSpineSegment(spine, x, from0.nPrev, from0.nNext, from0.f);
                    fromLow.bFound = FindSpineSegment(spine, x, fromLow.nPrev, fromLow.nNext, fromLow.f, nFrom);
                    ExpectSameSegment(fromLow, from0,
                                      std::to_string(vParameters.size()) + " parameters, x " + std::to_string(x) +
                                          " from the segment of " + std::to_string(fLow));
                }
            }
    }
}
