// The season slider's steps and the stepping between season labels.
#include <cmath>
#include <limits>
#include <vector>

#include "dadedor/tree_model/TimelineSettings.h"
#include "tests/support/TestFixtures.h"

namespace {

using SeasonStepsTest = SylvaTest;

TEST_F(SeasonStepsTest, SliderValuesRoundAndClamp)
{
    const struct
    {
        float fSeason;
        int nValue;
    } cases[] = {{0.3333f, 3333}, {0.5f, 5000}, {0.0f, 0}, {1.0f, 10000}, {0.99996f, 10000},
                 // Values from a file outside 0..1, and NaN, never reach the int conversion.
                 {-4.0f, 0}, {7.5f, 10000}, {1e30f, 10000}, {-std::numeric_limits<float>::infinity(), 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SeasonToSliderValue(c.fSeason), c.nValue) << c.fSeason;
    EXPECT_EQ(SliderValueToSeason(5000), 0.5f);
    EXPECT_EQ(SliderValueToSeason(3330), 0.333f);
}

TEST_F(SeasonStepsTest, StepsBetweenLabelsWrapAround)
{
    const std::vector<SSeasonLabel> labels = STimelineSettings().m_vSeasonLabels;  // 0, 0.333, 0.666, 1
    const struct
    {
        float x;
        int nPrevious;
        int nNext;
    } cases[] = {
        {0.333f, 0, 2},   // from "Summer": back to "Spring", on to "Autumn"
        {1.0f, 2, 0},     // "Winter" wraps on to "Spring"
        {0.0f, 3, 1},     // "Spring" wraps back to "Winter"
        {0.3325f, 0, 2},  // "Summer" is less than 0.001 above: skipped
        {0.5f, 1, 2},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PreviousSeasonLabel(labels, c.x), c.nPrevious) << c.x;
        EXPECT_EQ(NextSeasonLabel(labels, c.x), c.nNext) << c.x;
    }
    EXPECT_EQ(PreviousSeasonLabel({}, 0.5f), -1);
    EXPECT_EQ(NextSeasonLabel({}, 0.5f), -1);
}

TEST_F(SeasonStepsTest, SortKeepsEqualPositionsInOrder)
{
    std::vector<SSeasonLabel> labels = {{"b", 0.5f}, {"a", 0.2f}, {"c", 0.5f}, {"", 0.0f}};
    SortSeasonLabels(labels);
    const std::vector<SSeasonLabel> expected = {{"", 0.0f}, {"a", 0.2f}, {"b", 0.5f}, {"c", 0.5f}};
    EXPECT_EQ(labels, expected);
}

}  // namespace
