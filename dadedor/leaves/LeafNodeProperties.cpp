// The leaf class's property template: the 77 records in one table, the registrars that write
// them (one per property group, in registration order), and the display order.
#include <cfloat>
#include <cstring>
#include <string>

#include "dadedor/leaves/LeafNode.h"
#include "dadedor/leaves/LeafValues.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Keeps the leaf property template as constant data and writes it into the class's records.
// RegisterProperties opens the template, makes one pass over the table per registrar, and finishes
// with a check. Each pass selects the rows that carry its number and hands them to WriteRecord,
// which adds the seed group and passes the row on. Three orders live side by side: the table runs
// by property index, writing runs by registrar, and kDisplayOrder lists the same indices in a
// third order. A new property therefore needs a row, a registrar number and a display entry.
constexpr float kMax = FLT_MAX;

// One record. Type 'R' real, 'I' integer, 'E' enumeration, 'B' Boolean, 'M' rows of
// Geometry, Material, Weight. Seed group 'P' Placement, 'S' Skin, 'D' Level of detail, '-'
// none. Parent-level and profile presets: 0 keeps the record's default. Registrar: which
// registrar writes the record (its position in kRegistrars).
struct SLeafRow : SLeafRowHead
{
    // Choices of an 'E' row, separated by bars; rows of the other types hold nullptr. The 'E' rows
    // keep 0 and 1 in the columns before the seed letter even with four choices, so the choice
    // count has to come from this text.
    const char* pszOptions;
    // Compared with the pass number in RegisterProperties, so a value outside 0 to REG_COUNT - 1
    // would leave the row unwritten. A row that omits it still compiles and gets 0, which is
    // REG_LEAVES.
    int nRegistrar;
};

// The numeric order is the write order, because RegisterProperties counts up from 0. Moving an
// enumerator changes when its rows are written, though not their indices.
enum
{
    // Takes the Cards and Meshes rows as well, and two rows named Placement (33 and 34): the
    // column decides, not the name's prefix.
    REG_LEAVES,
    REG_PLACEMENT,
    REG_LIGHTING,
    REG_LOD,
    REG_WIND,
    REG_GROWTH,
    REG_SEASON,
    REG_LIGHTMAP,
    // Loop bound, not a registrar; a new registrar goes above it or its pass never runs.
    REG_COUNT
};

// Rows stand in index order, each nIndex equal to its position, while the last column decides when
// a row is written. Pass 0 takes rows 0 to 14, 20, 33, 34 and 43 to 50; only then does pass 1 take
// 15 to 19, 35, 36, 41, 42 and 76. Row 61, for example, has seed letter 'S', parent-level preset
// 1, profile preset 4 and REG_SEASON, so it is written in pass 6 with seed group 1.
const SLeafRow kLeafRows[] = {
    {0, "Leaves:Size", 'R', 4, 0.5f, 0, kMax, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {1, "Leaves:Flip", 'B', 1, 0, 0, 1, 'S', 0, 0, "4-5,7,24", nullptr, REG_LEAVES},
    {2, "Cards:Aspect ratio", 'R', 1, 0.1f, 0, kMax, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {3, "Cards:X pivot offset", 'R', 0, 0.05f, -0.5f, 0.5f, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {4, "Cards:Y pivot offset", 'R', 0.15f, 0.05f, -0.5f, 0.5f, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {5, "Cards:Jitter", 'R', 0.4f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {6, "Cards:Leaf card offset A", 'R', 0, 1, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {7, "Cards:Leaf card offset B", 'R', 0, 1, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {8, "Cards:Leaf card offset C", 'R', 0, 1, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {9, "Cards:Leaf card offset D", 'R', 0, 1, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {10, "Meshes:Alignment", 'R', 1, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {11, "Meshes:Hang", 'R', 0.5f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {12, "Meshes:Up rotation", 'R', 0, 0, -kMax, kMax, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {13, "Meshes:Out rotation", 'R', 0, 0, -kMax, kMax, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {14, "Meshes:Right rotation", 'R', 0, 0, -kMax, kMax, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {15, "Placement:Max distance", 'R', 4, 0, -kMax, kMax, 'P', 1, 10, "0-1,4-7,18,24", nullptr, REG_PLACEMENT},
    {16, "Placement:Min distance", 'R', 0.5f, 0, -kMax, kMax, 'P', 1, 1, "0-1,4-7,18,24", nullptr, REG_PLACEMENT},
    {17, "Placement:Exponent", 'R', 1, 0, -kMax, kMax, 'P', 1, 0, "1,4-7,24", nullptr, REG_PLACEMENT},
    {18, "Placement:Distance", 'R', 0.5f, 0.5f, 0, 1, 'P', 1, 0, "1,4-7,24", nullptr, REG_PLACEMENT},
    {19, "Placement:Angle", 'R', 0.35f, 0, -kMax, kMax, 'P', 9, 0, "1,4-7,24", nullptr, REG_PLACEMENT},
    {20, "Leaves:Type", 'M', 0, 0, 0, 1, 'P', 0, 0, "5,7-12,24", nullptr, REG_LEAVES},
    {21, "Lighting:Local smoothing", 'R', 0.5f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LIGHTING},
    {22, "Lighting:Global reference", 'R', 1, 0, 0, kMax, 'S', 4, 0, "1,4,7,24", nullptr, REG_LIGHTING},
    {23, "Lighting:Global smoothing", 'R', 0.5f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LIGHTING},
    {24, "Lighting:Card smoothing", 'R', 0.5f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LIGHTING},
    {25, "Ambient Occlusion:Dimming", 'R', 0, 0, 0, 1, 'S', 5, 1, "0-1,4-5,7,24", nullptr, REG_LIGHTING},
    {26, "Level of Detail:Keep override", 'B', 0, 0, 0, 1, '-', 0, 0, "5,7,24", nullptr, REG_LOD},
    {27, "Level of Detail:Size scale", 'R', 2, 0.1f, 0, kMax, '-', 1, 0, "1,4-5,7,24", nullptr, REG_LOD},
    {28, "Level of Detail:Keep", 'R', 0.25f, 0.1f, 0, kMax, 'D', 1, 5, "0-1,3-5,7,24", nullptr, REG_LOD},
    {29, "Level of Detail:Position influence", 'R', 1, 0, 0, 1, '-', 5, 0, "1,6-7,18,21,24", nullptr, REG_LOD},
    {30, "Level of Detail:Size influence", 'R', 0, 0, 0, 1, '-', 0, 0, "5,7,24", nullptr, REG_LOD},
    {31, "Level of Detail:Fuzziness", 'R', 0.5f, 0, 0, 1, 'D', 0, 0, "4,7,20,24", nullptr, REG_LOD},
    {32, "Lighting:Range", 'R', 0, 0, 0, 1, '-', 0, 4, "0,7,24", nullptr, REG_LIGHTING},
    {33, "Placement:Spread scalar", 'R', 1, 0, 0, kMax, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {34, "Placement:Cull scalar", 'R', 1, 0, 0, kMax, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {35, "Placement:Edit leaf collision...", 'B', 0, 0, 0, 1, '-', 0, 0, "5,24", nullptr, REG_PLACEMENT},
    {36, "Placement:Ignore spread", 'B', 0, 0, 0, 1, '-', 0, 0, "5-6,24", nullptr, REG_PLACEMENT},
    {37, "Wind:Scalar", 'R', 1, 0, -10, 10, 'S', 1, 6, "0-1,4-5,7,24", nullptr, REG_WIND},
    {38, "Wind:Group", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,16,24", "1|2", REG_WIND},
    {39, "Level of Detail:Mesh index", 'R', 1, 0, 0, 1, '-', 1, 5, "0-1,3,5-7,18,24", nullptr, REG_LOD},
    {40, "Wind:Edit global wind", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,24,27", nullptr, REG_WIND},
    {41, "Placement:Weld", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,15,24", nullptr, REG_PLACEMENT},
    {42, "Placement:Surface adhesion", 'R', 1, 0, 0, 1, 'P', 1, 0, "1,4-7,24", nullptr, REG_PLACEMENT},
    {43, "Meshes:Face camera", 'B', 0, 0, 0, 1, 'S', 0, 0, "4-5,7", nullptr, REG_LEAVES},
    {44, "Meshes:Jitter", 'R', 0, 0, -kMax, kMax, 'S', 1, 1, "0-1,4-5,7,24", nullptr, REG_LEAVES},
    {45, "Meshes:Orientation", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,15,24", "Default|Sky sensitive|Camera facing",
     REG_LEAVES},
    {46, "Meshes:Sensitivity:Parent", 'R', 0.8f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {47, "Meshes:Sensitivity:Sky", 'R', 0.5f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {48, "Meshes:Sensitivity:Angle", 'R', 0.8f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {49, "Meshes:Sensitivity:Parent amount", 'R', 0.8f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LEAVES},
    {50, "Leaves:Use actual size", 'B', 0, 0, 0, 1, 'S', 0, 0, "4-5,7,15-16,24", nullptr, REG_LEAVES},
    {51, "Growth:Speed scale", 'R', 1, 0, 0, kMax, 'P', 1, 4, "0-1,4-7,22,24", nullptr, REG_GROWTH},
    {52, "Growth:Start Scalars:Rotation", 'R', 1, 0, 0, kMax, 'P', 1, 4, "0-1,4-7,22,24", nullptr, REG_GROWTH},
    {53, "Growth:Start Scalars:Orientation", 'R', 1, 0, 0, kMax, 'P', 1, 4, "0-1,4-7,22,24", nullptr, REG_GROWTH},
    {54, "Growth:Timing:Orientation time", 'R', 2, 0, 0, kMax, 'P', 1, 0, "1,4-7,22,24", nullptr, REG_GROWTH},
    {55, "Growth:Timing:Start %", 'R', 1, 0, 0, 1, 'P', 1, 0, "1,4-7,22,24", nullptr, REG_GROWTH},
    {56, "Growth:Timing:Sync with", 'E', 0, 0, 0, 1, 'P', 0, 0, "5-7,22,24",
     "Parent|Siblings|Parent's start and end|In place", REG_GROWTH},
    {57, "Growth:Timing:Offset", 'R', 0, 0, -kMax, kMax, 'P', 1, 0, "1,4-7,22,24", nullptr, REG_GROWTH},
    {58, "Growth:Start Scalars:Size", 'R', 0, 0, 0, 1, 'P', 1, 0, "1,4-7,22,24", nullptr, REG_GROWTH},
    {59, "Season:Start distance", 'R', 30, 0.05f, 0, kMax, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_SEASON},
    {60, "Season:Anatomical sensitivity", 'R', 0.8f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_SEASON},
    {61, "Season:Change duration", 'R', 0.2f, 0.05f, 0, 1, 'S', 1, 4, "0-1,4-5,7,24", nullptr, REG_SEASON},
    {62, "Season:Life duration", 'R', 0.2f, 0.05f, 0, 2, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_SEASON},
    {63, "Season:Visibility", 'R', 0, 0.05f, -1, 1, 'S', 1, 1, "0-1,4-5,7,24", nullptr, REG_SEASON},
    {64, "Season:Visibility style", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,15,24",
     "Pop|Scale|Scale in, pop out|pop in, scale out", REG_SEASON},
    {65, "Lighting:Global style", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,15-16,24", "Parent curve reference|Anatomical anchor",
     REG_LIGHTING},
    {66, "Lighting:Global anchor", 'R', 0.5f, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LIGHTING},
    {67, "Lighting:Per vertex smoothing", 'B', 0, 0, 0, 1, '-', 0, 0, "5,7,24", nullptr, REG_LIGHTING},
    {68, "Level of Detail:Collapse:Point %", 'R', 0.65f, 0, 0, 2, '-', 1, 0, "1,4-5,7,24", nullptr, REG_LOD},
    {69, "Level of Detail:Collapse:Line %", 'R', 0.75f, 0, 0, 1, '-', 1, 0, "1,4-5,7,24", nullptr, REG_LOD},
    {70, "Level of Detail:Grow:Point %", 'R', 0.8f, 0, 0, 2, '-', 1, 0, "1,4-5,7,24", nullptr, REG_LOD},
    {71, "Level of Detail:Grow:Size Scale:X", 'R', 1, 0, 0, 2, '-', 1, 0, "1,4-5,7,24", nullptr, REG_LOD},
    {72, "Level of Detail:Grow:Size Scale:Y", 'R', 1, 0, 0, 2, '-', 1, 0, "1,4-5,7,24", nullptr, REG_LOD},
    {73, "Level of Detail:Grow:Size Scale:Z", 'R', 1, 0, 0, 2, '-', 1, 0, "1,4-5,7,24", nullptr, REG_LOD},
    {74, "Lighting:Puffiness", 'R', 0, 0, 0, 1, 'S', 1, 0, "1,4-5,7,24", nullptr, REG_LIGHTING},
    {75, "Lightmap:Weight", 'R', 0, 0, 0, kMax, 'S', 1, 0, "1,4-7,24", nullptr, REG_LIGHTMAP},
    {76, "Placement:Unify orientation", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,15,24", nullptr, REG_PLACEMENT},
};

constexpr int kRowCount = static_cast<int>(sizeof(kLeafRows) / sizeof(kLeafRows[0]));
// Catches a missing or surplus row at compile time, but compares the count alone: a repeated or
// swapped nIndex would still build.
static_assert(kRowCount == LeafValue::COUNT, "one row per leaf value");

// Entries are property indices, and each of 0 to 76 appears once. The list opens with 41
// (Placement:Weld) and 76 (Placement:Unify orientation), although 76 is the last table row. The
// array takes its size from COUNT, so a forgotten entry would not stop the build: the tail would
// be filled with 0 and Leaves:Size would be listed twice.
constexpr std::array<int, LeafValue::COUNT> kDisplayOrder = {
    41, 76, 42, 18, 15, 16, 17, 19, 33, 34, 36, 35, 0,  50, 1,  20, 45, 46, 49, 48, 47, 43, 10, 11, 12, 13,
    14, 44, 2,  5,  3,  4,  6,  7,  8,  9,  65, 67, 22, 66, 23, 21, 24, 74, 32, 25, 37, 38, 40, 26, 27, 28,
    29, 30, 31, 39, 68, 69, 70, 71, 72, 73, 51, 58, 53, 52, 56, 55, 57, 54, 59, 60, 61, 62, 63, 64, 75};

// The numbers follow the order of the three seed names that RegisterProperties passes to
// BeginLeafTemplate; reorder one and the other must follow.
int SeedGroup(char c)
{
    switch (c)
    {
    case 'P': return 0;
    case 'S': return 1;
    case 'D': return 2;
    // Reached by '-', meaning no seed group, but also by a mistyped letter, which would drop the
    // row's group without an error.
    default: return -1;
    }
}

void WriteRecord(SPropertyRecord& r, const SLeafRow& row)
{
    // The last argument is true just for the row whose index is LeafValue::TYPE, so that record is
    // singled out by index and not by its type letter.
    WriteLeafRecord(r, row, "", SeedGroup(row.cSeed), row.nIndex == LeafValue::TYPE);
}

}  // namespace

const char* const CLeafNode::kTemplateMismatchMessage = kLeafTemplateMismatchMessage;

// Hands out a reference to a constant with static storage, so callers may keep it without copying.
const std::array<int, LeafValue::COUNT>& CLeafNode::DisplayOrder() { return kDisplayOrder; }

void CLeafNode::RegisterProperties()
{
    // A false result ends registration here: no row is written and the closing check is not run.
    // The order of the names must match SeedGroup, with Placement 0, Skin 1 and Level of detail 2.
    if (!BeginLeafTemplate(Records(), SeedNames(),
                           {"Random Seeds:Placement", "Random Seeds:Skin", "Random Seeds:Level of detail"},
                           LeafValue::COUNT))
        return;
    // The lambda copies n, so each pass filters on its own registrar number.
    for (int n = 0; n < REG_COUNT; ++n)
        WriteLeafRows(Records(), kLeafRows, [n](const SLeafRow& row) { return row.nRegistrar == n; }, WriteRecord);
    // Comes after the last pass because rows of later registrars are still unwritten until then.
    CheckPropertyTemplate();
}
