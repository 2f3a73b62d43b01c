#pragma once
// STimelineSettings: the growth and season timeline of one model. Whether growth is animated
// and at which rates, the current and last frame, the playback rate, the season position with
// its named labels, and whether forces and wind follow the timeline. The tree model owns one
// (m_sTimelineData) and writes it under "m_sTimelineData." member names; the growth code of the
// node kinds works on copies of it. Plain value type; the two curve pointers are not owned.
#include <cstdint>
#include <string>
#include <vector>

class CSplineProperty;

struct SSeasonLabel
{
    std::string m_sName;
    float m_fPosition = 0.0f;

    friend bool operator==(const SSeasonLabel& a, const SSeasonLabel& b)
    {
        return a.m_sName == b.m_sName && a.m_fPosition == b.m_fPosition;
    }
};

struct STimelineSettings
{
    // The defaults below and the labels Spring 0, Summer 0.333, Autumn 0.666, Winter 1.0.
    STimelineSettings();

    bool m_bGrowth = false;
    float m_fBranchRateGUI = 1.0f;
    float m_fLeafRateGUI = 1.0f;
    // The working rates: the branch rate shown / 10 and / 100 (CTreeModel::SetTimelineData).
    float m_fBranchRate = 0.1f;
    float m_fLeafRate = 0.01f;
    uint32_t m_uiCurrentFrame = 0;
    uint32_t m_uiEndFrame = 300;
    // Not stored: while growth is on, the end frame times the "Growth" curve at current frame /
    // end frame (0 when the end frame is 0), set before every compute.
    float m_fGrowthFrame = 0.0f;
    std::string m_strPlaybackFPS;
    float m_fSeason = 0.0f;
    bool m_bSeasonShowDroppedLeaves = false;
    std::vector<SSeasonLabel> m_vSeasonLabels;
    bool m_bForces = false;
    int32_t m_nForceIterations = 1;
    // The model's "Growth" curve; not owned, may be null.
    CSplineProperty* m_pGrowthCurve = nullptr;
    bool m_bWind = false;
    // The model's "Wind Strength" curve; not owned, may be null.
    CSplineProperty* m_pWindCurve = nullptr;
};

// The season selector's slider runs from 0 to this many steps.
constexpr int kSeasonSliderMax = 10000;
// The slider step of a season position: the integer part of (steps x position + 0.5) in single
// precision, the position first clamped to 0..1 (NaN gives 0), so a season read from a file
// can never overflow the conversion.
int SeasonToSliderValue(float fSeason);
// The season position of a slider step: step / steps in single precision.
float SliderValueToSeason(int nValue);
// The label that stepping back from season x reaches: searching from the last label, the first
// whose position is at most x - 0.001; none qualifying wraps to the last label. -1 without labels.
int PreviousSeasonLabel(const std::vector<SSeasonLabel>& vLabels, float x);
// The label that stepping on reaches: from the first label, the first whose position is at least
// x + 0.001; none qualifying wraps to the first label. -1 without labels.
int NextSeasonLabel(const std::vector<SSeasonLabel>& vLabels, float x);
// Orders labels by ascending position; labels of equal position keep their order.
void SortSeasonLabels(std::vector<SSeasonLabel>& vLabels);
