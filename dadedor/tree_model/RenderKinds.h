#pragma once
// The geometry kinds of the render caches (0 to 20) and the model's record of programs per
// kind. Every cached piece of render geometry carries one kind; the kind decides the draw-flag
// bit that shows it, the first drawing stage it is drawn in and the programs it is drawn with.
#include <cstdint>

#include "dadedor/tree_model/SceneStatistics.h"
#include "dadedor/tree_model/ShaderConstants.h"

namespace GeometryKind {
constexpr int BRANCH = 0;
constexpr int BRANCH_BLEND = 1;
constexpr int BRANCH_SPINE_ONLY = 2;
constexpr int SUBD = 3;
constexpr int CAP = 4;
constexpr int SUBD_CAP = 5;
constexpr int FROND = 6;
constexpr int ZONE = 15;
constexpr int GROUND_LINES = 16;
constexpr int GROUND_SHADOW = 17;
constexpr int PROXY = 18;
constexpr int TARGET = 20;
} // namespace GeometryKind

// Draw-flag bit of each kind (the kind is drawn only while the bit is set in the model's draw
// flags) and its first drawing stage.
extern const uint32_t kGeometryKindDrawBits[kGeometryKindCount];
extern const int kGeometryKindStages[kGeometryKindCount];

// The model's draw flags as a new model has them: leaves, branches, fronds, zones, targets,
// proxies and the two unnamed bits 16 and 2048.
constexpr uint32_t kDefaultDrawFlags = 7711;
// Bit 21: back faces are culled even for two-sided materials.
constexpr uint32_t kDrawFlagNoTwoSided = 0x200000;

// The programs of one geometry kind.
struct SRenderModeProgramSet
{
    uint32_t m_uiDrawBit = 0;
    SRenderModeProgram m_RenderMode;   // lit and textured, the current render mode
    SRenderModeProgram m_Depth;        // shadow map and pick passes
    SRenderModeProgram m_Solid;        // flat colour
    SRenderModeProgram m_SolidSecond;  // the same define block again
    int32_t m_nStage = 0;
};

// The define blocks of one kind set, in the order render-mode, depth, solid (the second solid
// program uses the solid block); null for kinds without programs.
struct SKindProgramDefines
{
    int m_nKind;
    const char* m_pRenderMode;
    const char* m_pDepth;
    const char* m_pSolid;
};
// In link order: kind sets 0, 1, 3, 6, 4, 5, 8, 10, 7, 9, 15, 16, 17.
extern const SKindProgramDefines kKindProgramDefines[13];
// The six single programs: mesh render-mode, mesh solid, mesh ground, mesh texture preview,
// environment, preview.
extern const char* const kSingleProgramDefines[6];
