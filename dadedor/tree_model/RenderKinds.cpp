/*
 * Holds the constant tables that turn a geometry kind into its draw bit, its first stage and the
 * define text of its programs. The first two arrays are indexed by the kind itself. The program
 * table skips some kinds and is not in ascending order, so a row is identified by its m_nKind and
 * not by its position.
 */
#include "dadedor/tree_model/RenderKinds.h"

// Kinds that share a bit are shown and hidden together, as kinds 0 to 5 are with bit 4. The
// default flags 7711 lack 32, 128 and 256, so kinds 12, 13 and 14 start hidden.
const uint32_t kGeometryKindDrawBits[kGeometryKindCount] = {4,   4,   4,   4,   4,   4,   8,   1,    2, 1, 2,
                                                             16, 128, 256, 32, 512, 512, 512, 4096, 2, 1024};
const int kGeometryKindStages[kGeometryKindCount] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 1, 0, 0, 1};

// Expands to two initialisers, depth and then solid, so one use fills the last two members of a
// row. The argument must be a string literal, because the text is joined by literal concatenation.
#define SOLID_DEPTH(g) "#define " g "\n#define SHADER_DEPTH\n", "#define " g "\n#define SHADER_SOLID\n"

const SKindProgramDefines kKindProgramDefines[13] = {
    {0, "#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_BRANCH")},
    {1, "#define TREE_GEOM_BRANCH_BLEND\n#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n",
     SOLID_DEPTH("TREE_GEOM_BRANCH")},
    {3, "#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_BRANCH")},
    {6, "#define TREE_GEOM_FROND\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_FROND")},
    {4, "#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_BRANCH")},
    {5, "#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_BRANCH")},
    {8, "#define TREE_GEOM_LEAF1\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_LEAF1")},
    {10, "#define TREE_GEOM_LEAF2\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_LEAF2")},
    {7, "#define TREE_GEOM_FACINGLEAF1\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_FACINGLEAF1")},
    {9, "#define TREE_GEOM_FACINGLEAF2\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_FACINGLEAF2")},
    {15, "#define TREE_GEOM_ZONE\n#define SHADER_RENDER_MODE\n", SOLID_DEPTH("TREE_GEOM_ZONE")},
    {16, "#define TREE_GEOM_ZONE\n#define SHADER_SOLID\n", SOLID_DEPTH("TREE_GEOM_ZONE")},
    {17, "#define TREE_GEOM_ZONE\n#define SHADER_SOLID\n", SOLID_DEPTH("TREE_GEOM_ZONE")},
};

#undef SOLID_DEPTH

const char* const kSingleProgramDefines[6] = {
    "#define MESH_GEOM\n#define SHADER_RENDER_MODE\n",     "#define MESH_GEOM\n#define SHADER_SOLID\n",
    "#define MESH_GEOM\n#define SHADER_GROUND\n",          "#define MESH_GEOM\n#define SHADER_TEXTURE_PREVIEW\n",
    "#define SHADER_ENVIRONMENT\n",                        "#define MESH_GEOM\n #define SHADER_RENDER_MODE\n"};
