#include "dadedor/tree_model/TimelineSettings.h"

STimelineSettings::STimelineSettings()
    : m_vSeasonLabels{{"Spring", 0.0f}, {"Summer", 0.333f}, {"Autumn", 0.666f}, {"Winter", 1.0f}}
{
}
