/*
 * Clears, grows and sums a record of drawn primitives and their extent, and groups the kinds into
 * labelled rows. The record has no initialisers of its own, so it has to be cleared before
 * anything is added to it.
 */
#include "dadedor/tree_model/SceneStatistics.h"

#include <cfloat>

// Kinds 2, 11 to 14, 16, 17, 19 and 20 belong to no row, yet they count in TotalPrimitives. The
// mesh force row lists no kind because its count has a field of its own.
const SStatisticsRow kStatisticsRows[10] = {
    {"branches:", {0, 1, -1}},     {"sub-d branches:", {3, -1, -1}}, {"caps:", {4, -1, -1}},
    {"sub-d caps:", {5, -1, -1}},  {"fronds/fins:", {6, -1, -1}},    {"leaf cards", {7, 9, -1}},
    {"leaf meshes:", {8, 10, -1}}, {"zones:", {15, -1, -1}},         {"proxies:", {18, -1, -1}},
    {"mesh forces:", {-1, -1, -1}}};

void ClearStatisticsRecord(SSceneStatistics& record)
{
    for (int i = 0; i < kGeometryKindCount; ++i)
    {
        record.m_anPrimitives[i] = 0;
        record.m_anPrimitiveTypes[i] = 4;
    }
    record.m_nProxies = 0;
    record.m_nMeshForcePrimitives = 0;
    record.m_nMeshForcePrimitiveType = 4;
    record.m_nBones = 0;
    record.m_nCages = 0;
    // The limits are inverted so that the first valid box replaces both corners without a special
    // case for an empty record.
    for (int i = 0; i < 3; ++i)
    {
        record.m_afMin[i] = FLT_MAX;
        record.m_afMax[i] = -FLT_MAX;
    }
}

void ResetStatisticsRecord(SSceneStatistics& record)
{
    ClearStatisticsRecord(record);
}

LumBoundingBox SSceneStatistics::GetBounds() const
{
    LumBoundingBox box;
    box.m_vecMin = LumVector3{m_afMin[0], m_afMin[1], m_afMin[2]};
    box.m_vecMax = LumVector3{m_afMax[0], m_afMax[1], m_afMax[2]};
    return box;
}

void SSceneStatistics::GrowBounds(const LumBoundingBox& box)
{
    const float afMin[3] = {box.m_vecMin.x, box.m_vecMin.y, box.m_vecMin.z};
    const float afMax[3] = {box.m_vecMax.x, box.m_vecMax.y, box.m_vecMax.z};
    // All three axes are checked before anything is written, so a rejected box never changes only
    // part of the bounds.
    for (int i = 0; i < 3; ++i)
    {
        // A valid box has no corner at the float limits and its minimum not above its maximum.
        if (afMin[i] >= FLT_MAX || afMax[i] <= -FLT_MAX || afMin[i] > afMax[i])
            return;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (afMin[i] < m_afMin[i])
            m_afMin[i] = afMin[i];
        if (afMax[i] > m_afMax[i])
            m_afMax[i] = afMax[i];
    }
}

int64_t SSceneStatistics::TotalPrimitives() const
{
    // Summed in 64 bits, since 21 counts of 32 bits can exceed the range of one.
    int64_t n = 0;
    for (int i = 0; i < kGeometryKindCount; ++i)
        n += m_anPrimitives[i];
    return n;
}
