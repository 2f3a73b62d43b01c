/*
 * Converts a season to and from slider steps and finds the neighbouring label, wrapping at the
 * ends. Both searches expect labels in ascending order, as SortSeasonLabels leaves them.
 */
#include "dadedor/tree_model/TimelineSettings.h"

#include <algorithm>
#include <cmath>

STimelineSettings::STimelineSettings()
    : m_vSeasonLabels{{"Spring", 0.0f}, {"Summer", 0.333f}, {"Autumn", 0.666f}, {"Winter", 1.0f}}
{
}

int SeasonToSliderValue(float fSeason)
{
    // NaN would pass through min and max, and converting it to int is undefined.
    const float x = std::isnan(fSeason) ? 0.0f : std::min(std::max(fSeason, 0.0f), 1.0f);
    return static_cast<int>(static_cast<float>(kSeasonSliderMax) * x + 0.5f);
}

float SliderValueToSeason(int nValue)
{
    return static_cast<float>(nValue) / static_cast<float>(kSeasonSliderMax);
}

int PreviousSeasonLabel(const std::vector<SSeasonLabel>& vLabels, float x)
{
    if (vLabels.empty())
        return -1;
    // The margin steps off a label already reached: 0.333 finds Spring, and 0 wraps to Winter.
    for (int i = static_cast<int>(vLabels.size()) - 1; i >= 0; --i)
        if (vLabels[static_cast<size_t>(i)].m_fPosition <= x - 0.001f)
            return i;
    return static_cast<int>(vLabels.size()) - 1;
}

int NextSeasonLabel(const std::vector<SSeasonLabel>& vLabels, float x)
{
    if (vLabels.empty())
        return -1;
    for (size_t i = 0; i < vLabels.size(); ++i)
        if (vLabels[i].m_fPosition >= x + 0.001f)
            return static_cast<int>(i);
    return 0;
}

void SortSeasonLabels(std::vector<SSeasonLabel>& vLabels)
{
    // Stable, so labels at equal positions keep their order.
    std::stable_sort(vLabels.begin(), vLabels.end(),
                     [](const SSeasonLabel& a, const SSeasonLabel& b) { return a.m_fPosition < b.m_fPosition; });
}
