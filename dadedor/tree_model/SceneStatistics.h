#pragma once
// SSceneStatistics: what the model currently draws, per geometry kind, for the statistics
// overlay and as the model's drawn extent. The model keeps one record for the whole model and
// one for the selection; CTreeModel::UpdateStatistics refills both from the render caches.
#include <cstdint>

#include "lumcommon_source/LumBoundingBox.h"

// The number of geometry kinds of the render caches (0 to 20).
constexpr int kGeometryKindCount = 21;

struct SSceneStatistics
{
    // Primitives per kind, only kinds whose draw-flag bit is set.
    int32_t m_anPrimitives[kGeometryKindCount];
    // GL primitive mode of the kind's buffers: 4 triangles ("tris"), anything else "quads".
    int32_t m_anPrimitiveTypes[kGeometryKindCount];
    int32_t m_nProxies;
    int32_t m_nMeshForcePrimitives;
    int32_t m_nMeshForcePrimitiveType;
    int32_t m_nBones;
    int32_t m_nCages;
    // Minimum corner, then maximum corner (+FLT_MAX and -FLT_MAX when empty).
    float m_afMin[3];
    float m_afMax[3];

    // The bounds as a box (empty when nothing was counted).
    LumBoundingBox GetBounds() const;
    void GrowBounds(const LumBoundingBox& box);
    // The sum of the primitive counts of all kinds.
    int64_t TotalPrimitives() const;
};
static_assert(sizeof(SSceneStatistics) == 53 * 4, "53 words");

// Empty bounds, then ClearStatisticsRecord.
void ResetStatisticsRecord(SSceneStatistics& record);
// Every word to its reset value: counts 0, primitive modes 4, bounds empty.
void ClearStatisticsRecord(SSceneStatistics& record);

// The overlay's rows: label and the kinds it adds up (a row ends at -1).
struct SStatisticsRow
{
    const char* m_pLabel;
    int m_anKinds[3];
};
extern const SStatisticsRow kStatisticsRows[10];
