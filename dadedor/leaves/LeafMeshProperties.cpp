// The leaf-mesh class's property template: the 89 records in one table, the registrars that
// write them (one per property group, by the group of the path), and the display order.
#include <cfloat>
#include <cstring>
#include <string>

#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/LeafValues.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Used in the table as a limit that in practice never binds, with a minus sign where a value may
// go either way.
constexpr float kMax = FLT_MAX;

// Seed group 'L' Leaves, 'D' LOD, 'V' Vertex colors, '-' none.
using SLeafMeshRow = SLeafPlacedRow;

// Three rows share this list: 73, 74 and 75. Options count from 0, so the default 2 of row 74 is
// Intermediate and the default 1 of row 75 is Deep. Inserting an option in the middle would shift
// the meaning of stored numbers for all three.
const char* const kAnchorOptions = "Global|Deep|Intermediate|Local|None";

// Index, name, type, default, variance, min, max, seed, parent preset, profile preset, flag
// bits, flags2 bits, display position, options.
const SLeafMeshRow kLeafMeshRows[] = {
    {0, "Leaves:Size", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 1, nullptr},
    {1, "Leaves:Use actual size", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,24", "", 0, nullptr},
    {2, "Leaves:Flip", 'B', 1, 0, 0, 1, '-', 0, 0, "4-7,24", "", 3, nullptr},
    {3, "Leaves:Weld", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,15,24", "", 4, nullptr},
    {4, "Leaves:Type", 'M', 0, 0, 0, 1, 'L', 0, 0, "5-9,12,24,29", "2", 7, nullptr},
    {5, "Local Orientation:Sky influence", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 12, nullptr},
    {6, "Local Orientation:Fold", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 13, nullptr},
    {7, "Local Orientation:Align", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 14, nullptr},
    {8, "Local Orientation:Face", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 15, nullptr},
    {9, "Sensitivity:Parent:Amount", 'R', 0, 0, -1, 1, 'L', 1, 0, "1,4-7,24", "", 16, nullptr},
    {10, "Sensitivity:Sky", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 18, nullptr},
    {11, "Final Adjustments:Up", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", 19, nullptr},
    {12, "Final Adjustments:Right", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", 20, nullptr},
    {13, "Final Adjustments:Out", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", 21, nullptr},
    {14, "Deformation:Fold", 'R', 0, 0, -kMax, kMax, 'L', 1, 1, "0-1,4-7,24", "", 22, nullptr},
    {15, "Deformation:Curl", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", 23, nullptr},
    {16, "Deformation:Scale:X", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 28, nullptr},
    {17, "Deformation:Scale:Y", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 29, nullptr},
    {18, "Deformation:Scale:Z", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 30, nullptr},
    {19, "Deformation:Vertex:Amount", 'R', 0, 0, -kMax, kMax, 'L', 1, 4, "0-1,4-7,24", "", 25, nullptr},
    {20, "Deformation:Vertex:Noise", 'R', 0.25f, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 26, nullptr},
    {21, "Deformation:Vertex:Seed", 'I', 15000, 15000, 0, 30000, 'L', 1, 0, "1,4-7,24", "1", 27, nullptr},
    {22, "Lighting:Parent Puffiness:Amount", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 32, nullptr},
    {23, "Lighting:Puffiness", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 34, nullptr},
    {24, "Wind:Scalar", 'R', 1, 0, -10, 10, 'L', 1, 6, "0-1,4-5,7,24", "", 39, nullptr},
    {25, "Wind:Group", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 41, "1|2"},
    {26, "Growth:Speed scale", 'R', 1, 0, 0, kMax, 'L', 1, 4, "0-1,4-7,22,24,31", "", 44, nullptr},
    {27, "Growth:Transitions:Orientation style", 'E', 0, 0, 0, 1, 'L', 0, 0, "5-7,22,24,31", "", 47,
     "Local + Sensitivity + Final|Sensitivity + Final|Final|Fold out"},
    {28, "Growth:Transitions:Orientation", 'R', 0, 0, -1, 1, 'L', 1, 12, "0-1,4-7,24,31", "", 48, nullptr},
    {29, "Growth:Transitions:Curl", 'R', 0, 0, -kMax, kMax, 'L', 1, 12, "0-1,4-7,24,31", "", 49, nullptr},
    {30, "Growth:Transitions:Fold", 'R', 0, 0, -kMax, kMax, 'L', 1, 12, "0-1,4-7,24,31", "", 50, nullptr},
    {31, "Growth:Timing:Start %", 'R', 1, 0, 0, 1, 'L', 1, 0, "1,4-7,22,24,31", "", 52, nullptr},
    {32, "Growth:Timing:Style", 'E', 0, 0, 0, 1, 'L', 0, 0, "5-7,22,24,31", "", 51,
     "In place|Parent|Parent's start and end"},
    {33, "Growth:Timing:Offset", 'I', 0, 0, 0, kMax, 'L', 1, 0, "1,4-7,22,24,31", "", 53, nullptr},
    {34, "Growth:Transitions:Size", 'R', 1, 0, 0, 1, 'L', 0, 12, "0,6-7,22,24,31", "", 46, nullptr},
    {35, "Season:Start offset", 'R', 0, 0.05f, -0.25f, 0.25f, 'L', 1, 0, "1,4-5,7,24", "", 59, nullptr},
    {36, "Season:Time scale", 'R', 1, 0.05f, 0, 2, 'L', 1, 0, "1,4-5,7,24", "", 60, nullptr},
    {37, "Season:Drop time", 'R', 0.75f, 0.2f, 0, 1, 'L', 1, 0, "1,4-5,7,24", "", 61, nullptr},
    {38, "Season:Droop", 'R', 0, 0, 0, 1, 'L', 1, 4, "0-1,4-5,7,24", "", 62, nullptr},
    {39, "Season:Curl", 'R', 0, 0, -kMax, kMax, 'L', 1, 4, "0-1,4-5,7,24", "", 63, nullptr},
    {40, "Season:Fold", 'R', 0, 0, -kMax, kMax, 'L', 1, 4, "0-1,4-5,7,24", "", 64, nullptr},
    {41, "Season:Fallen:Ground duration", 'R', 0.5f, 0, 0, 2, 'L', 1, 0, "1,4-5,7,24", "", 65, nullptr},
    {42, "Season:Fallen:Spread", 'R', 0.2f, 0, 0, 2, 'L', 1, 0, "1,4-5,7,24", "", 66, nullptr},
    {43, "Season:Fallen:Flatten", 'R', 0.5f, 0, 0, 1, 'L', 1, 0, "1,4-5,7,24", "", 67, nullptr},
    {44, "Season:Fallen:Slope limit", 'R', 0.5f, 0, 0, 1, 'L', 1, 0, "1,4-5,7,24", "", 69, nullptr},
    {45, "Season:Fallen:Jumble", 'R', 0.1f, 0.1f, 0, 1, 'L', 1, 0, "1,4-5,7,24", "", 68, nullptr},
    {46, "Lightmap:Weight", 'R', 0, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 88, nullptr},
    {47, "Wind:Seed", 'I', 15000, 15000, 0, 30000, 'L', 1, 0, "1,4-7,24", "1", 42, nullptr},
    {48, "Leaves:Resolution:Mesh LOD offset", 'I', 0, 0, -2.4f, 2.4f, '-', 1, 0, "1,5,7,24", "", 10, nullptr},
    {49, "Leaves:Resolution:Mesh LOD", 'R', 1, 0, 0, 1, '-', 0, 22, "0,6-7,24,30", "", 9, nullptr},
    {50, "Collision:Style", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,24", "3", 81,
     "Everything|Ignore siblings|Knock out others only|Nothing"},
    {51, "Collision:Take parent", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,24", "3", 82, nullptr},
    {52, "Collision:Weight", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-5,24", "3", 85, nullptr},
    {53, "Collision:Pivot threshold", 'R', 0.2f, 0, 0, 2, 'L', 0, 0, "4-5,24", "3", 86, nullptr},
    {54, "Leaves:Cross", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,15,24", "", 5, nullptr},
    {55, "Leaves:Resolution:Size increase %", 'R', 1, 0, 0, 1, '-', 0, 2, "0,6-7,24,30", "", 8, nullptr},
    {56, "Dynamic LOD:Mesh index", 'R', 1, 0, 0, 1, 'D', 0, 5, "0,3,24", "0", 72, nullptr},
    {57, "Dynamic LOD:Weight", 'R', 1, 0, 0, kMax, 'D', 1, 0, "1,4-6,24", "", 70, nullptr},
    {58, "Dynamic LOD:Scale factor", 'R', 1, 0, 0, kMax, 'D', 1, 0, "1,4-5,24", "0", 71, nullptr},
    {59, "Vertex Color:Red:Style", 'E', 1, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 73, "Set|Offset from parent"},
    {60, "Vertex Color:Red:Value", 'R', 0, 0, -kMax, kMax, 'V', 1, 1, "0-1,4-7,24", "", 74, nullptr},
    {61, "Vertex Color:Green:Style", 'E', 1, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 75, "Set|Offset from parent"},
    {62, "Vertex Color:Green:Value", 'R', 0, 0, -kMax, kMax, 'V', 1, 1, "0-1,4-7,24", "", 76, nullptr},
    {63, "Vertex Color:Blue:Style", 'E', 1, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 77, "Set|Offset from parent"},
    {64, "Vertex Color:Blue:Value", 'R', 0, 0, -kMax, kMax, 'V', 1, 1, "0-1,4-7,24", "", 78, nullptr},
    {65, "Vertex Color:Mesh Asset:Contribution", 'R', 0, 0, 0, 1, 'L', 1, 1, "0-1,4-7,24", "", 80, nullptr},
    {66, "Deformation:Twist", 'R', 0, 0, -kMax, kMax, 'L', 1, 4, "0-1,4-7,24", "", 24, nullptr},
    {67, "Collision:Sphere threshold", 'R', 0.2f, 0, 0, 1, 'L', 1, 0, "1,4-5,24", "3", 87, nullptr},
    {68, "Lighting:Adjustments:Up", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", 36, nullptr},
    {69, "Lighting:Adjustments:Out", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", 38, nullptr},
    {70, "Lighting:Adjustments:Right", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", 37, nullptr},
    {71, "Leaves:Fix winding", 'B', 1, 0, 0, 1, '-', 0, 0, "4-7,24", "", 6, nullptr},
    {72, "Lighting:Unify", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 35, nullptr},
    {73, "Local Orientation:Unification", 'E', 0, 0, 1, 1000, 'L', 0, 0, "5-7,24", "", 11, kAnchorOptions},
    {74, "Sensitivity:Parent:Anchor", 'E', 2, 0, 0, 1, 'L', 0, 0, "5-7,24", "", 17, kAnchorOptions},
    {75, "Lighting:Parent Puffiness:Anchor", 'E', 1, 0, 0, 1, 'L', 0, 0, "5-7,24", "", 33, kAnchorOptions},
    {76, "Vertex Color:Mesh Asset:Style", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", 79, "Interpolate|Add"},
    {77, "Growth:Noise:Wobble:Amount", 'R', 0.1f, 0, 0, 1, 'L', 1, 7, "0-1,4-7,22,24,31", "", 54, nullptr},
    {78, "Growth:Noise:Wobble:Frequency", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,22,24,31", "", 55, nullptr},
    {79, "Growth:Noise:Seed", 'I', 15000, 15000, 0, 30000, 'L', 1, 0, "1,4-7,24,31", "1", 58, nullptr},
    {80, "Growth:Noise:Speed:Amount", 'R', 0.5f, 0, 0, kMax, 'L', 1, 7, "0-1,4-7,22,24,31", "", 56, nullptr},
    {81, "Growth:Noise:Speed:Frequency", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,22,24,31", "", 57, nullptr},
    {82, "Growth:Smoothing", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,22,24,31", "", 45, nullptr},
    {83, "Lighting:Smooth", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", 31, nullptr},
    {84, "Collision:Also remove descendants", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,24", "3", 84, nullptr},
    {85, "Collision:Ignore parent", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,24", "3", 83, nullptr},
    {86, "Leaves:+ % of parent", 'R', 0, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", 2, nullptr},
    {87, "Wind:Lock to parent", 'B', 1, 0, 0, 1, '-', 0, 0, "5-7,24", "3", 43, nullptr},
    {88, "Wind:Cross", 'R', 0, 0, 0, 1, 'L', 0, 2, "0,24", "", 40, nullptr},
};

// The count follows the table by itself. In the table above, the indices run from 0 to 88 in
// order, while the display positions are a separate permutation of the same range, so a row can
// move in the display without changing its index.
constexpr int kRowCount = static_cast<int>(sizeof(kLeafMeshRows) / sizeof(kLeafMeshRows[0]));
// This compares the number of rows only. A repeated index, or two rows with swapped indices, still
// compiles, so a new row needs its matching value in LeafMeshValue checked by hand.
static_assert(kRowCount == LeafMeshValue::COUNT, "one row per leaf-mesh value");

void WriteRecord(SPropertyRecord& r, const SLeafMeshRow& row)
{
    // Adapts one row to the shared leaf writer. The seed letter is translated to a group here
    // because the letters belong to the mesh leaf's table, and the last argument is true only for
    // the row whose index is TYPE.
    WriteLeafRecord(r, row, row.pszFlags2, MeshLeafSeedGroup(row.cSeed), row.nIndex == LeafMeshValue::TYPE);
}

void RunRegistrar(PropertyRecordTable& v, int nRegistrar)
{
    // Rows are grouped by path prefix and not by index range, because the groups are interleaved:
    // the Wind rows are 24, 25, 47, 87 and 88. A new path group needs an entry here, a registrar
    // and a call in RegisterProperties, or its rows are never written.
    static const std::pair<const char*, int> kGroups[] = {
        {"Leaves:", CLeafMeshNode::REG_LEAVES},
        {"Local Orientation:", CLeafMeshNode::REG_ORIENTATION},
        {"Sensitivity:", CLeafMeshNode::REG_SENSITIVITY},
        {"Final Adjustments:", CLeafMeshNode::REG_ADJUSTMENTS},
        {"Deformation:", CLeafMeshNode::REG_DEFORMATION},
        {"Lighting:", CLeafMeshNode::REG_LIGHTING},
        {"Wind:", CLeafMeshNode::REG_WIND},
        {"Growth:", CLeafMeshNode::REG_GROWTH},
        {"Season:", CLeafMeshNode::REG_SEASON},
        {"Lightmap:", CLeafMeshNode::REG_LIGHTMAP},
        {"Collision:", CLeafMeshNode::REG_COLLISION},
        {"Dynamic LOD:", CLeafMeshNode::REG_DYNAMIC_LOD},
        {"Vertex Color:", CLeafMeshNode::REG_VERTEX_COLOR},
    };
    // Every call scans the groups and writes just the rows under the matching prefix; a registrar
    // number not in the list writes nothing. REG_LIGHTMAP, for example, writes the single row 46.
    for (const auto& group : kGroups)
        if (group.second == nRegistrar)
            WriteLeafRows(v, kLeafMeshRows, [&](const SLeafMeshRow& row) { return LeafRowInGroup(row, group.first); },
                          WriteRecord);
}

}  // namespace

// The class offers the shared leaf text under its own name, so rewording the shared constant
// changes this message too.
const char* const CLeafMeshNode::kTemplateMismatchMessage = kLeafTemplateMismatchMessage;

const std::array<int, LeafMeshValue::COUNT>& CLeafMeshNode::DisplayOrder()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The first three display positions belong to rows 1, 0 and 86. Positions must stay unique
    // from 0 to 88: to move one row, the rows between its old and new place have to be renumbered
    // as well.
    static const std::array<int, LeafMeshValue::COUNT> s_order = LeafDisplayOrder<LeafMeshValue::COUNT>(kLeafMeshRows);
    return s_order;
}

void CLeafMeshNode::RegisterProperties()
{
    // A false answer ends the registration before any row is written. The seed names stand in the
    // same order as the letters L, D and V in the table's legend, and both must stay in step with
    // MeshLeafSeedGroup, or rows would draw from another group's seed.
    if (!BeginLeafTemplate(Records(), SeedNames(),
                           {"Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors"},
                           LeafMeshValue::COUNT))
        return;
    // The thirteen groups do not overlap and together cover all 89 rows, so each record is written
    // once. Leaving out one of these calls would leave that group's records unwritten.
    RegisterLeavesProperties();
    RegisterOrientationProperties();
    RegisterSensitivityProperties();
    RegisterAdjustmentProperties();
    RegisterDeformationProperties();
    RegisterLightingProperties();
    RegisterWindProperties();
    RegisterGrowthProperties();
    RegisterSeasonProperties();
    RegisterLightmapProperties();
    RegisterCollisionProperties();
    RegisterDynamicLodProperties();
    RegisterVertexColorProperties();
    // The check has to come last, since the records are complete only after the final registrar
    // has run.
    CheckPropertyTemplate();
}

// Writes rows 0 to 4, 48, 49, 54, 55, 71 and 86: a row added to a group later sits at the end of
// the table but still belongs to its path's registrar.
void CLeafMeshNode::RegisterLeavesProperties() { RunRegistrar(Records(), REG_LEAVES); }
void CLeafMeshNode::RegisterOrientationProperties() { RunRegistrar(Records(), REG_ORIENTATION); }
// Row 74, the parent anchor choice, belongs here with rows 9 and 10, although its index is far
// from theirs.
void CLeafMeshNode::RegisterSensitivityProperties() { RunRegistrar(Records(), REG_SENSITIVITY); }
void CLeafMeshNode::RegisterAdjustmentProperties() { RunRegistrar(Records(), REG_ADJUSTMENTS); }
// Covers rows 14 to 21 and the twist in row 66.
void CLeafMeshNode::RegisterDeformationProperties() { RunRegistrar(Records(), REG_DEFORMATION); }
// The prefix with its colon keeps this group apart from Lightmap, which has a registrar of its
// own.
void CLeafMeshNode::RegisterLightingProperties() { RunRegistrar(Records(), REG_LIGHTING); }
void CLeafMeshNode::RegisterWindProperties() { RunRegistrar(Records(), REG_WIND); }
// The largest group, with fifteen rows: 26 to 34 and the smoothing and noise rows 77 to 82.
void CLeafMeshNode::RegisterGrowthProperties() { RunRegistrar(Records(), REG_GROWTH); }
void CLeafMeshNode::RegisterSeasonProperties() { RunRegistrar(Records(), REG_SEASON); }
void CLeafMeshNode::RegisterLightmapProperties() { RunRegistrar(Records(), REG_LIGHTMAP); }
// Covers rows 50 to 53, 67, 84 and 85. FinishCollisionEntry reads two of these values, the pivot
// threshold and the ignore-parent switch.
void CLeafMeshNode::RegisterCollisionProperties() { RunRegistrar(Records(), REG_COLLISION); }
void CLeafMeshNode::RegisterDynamicLodProperties() { RunRegistrar(Records(), REG_DYNAMIC_LOD); }
// Covers rows 59 to 65 and 76. Each colour channel has a style and a value row, and the mesh asset
// rows share the group because their paths begin with Vertex Color too.
void CLeafMeshNode::RegisterVertexColorProperties() { RunRegistrar(Records(), REG_VERTEX_COLOR); }

int CLeafMeshNode::MapLegacyValueIndex(int nOrder)
{
    // Starting from -1 makes every order number that no branch accepts, including negative ones,
    // come out as unmapped.
    int n = -1;
    // Three ranges are packed into one run without gaps: 0 to 8 stay as they are, 11 to 23 become
    // 9 to 21, and 26 onward starts at 22. Orders 9, 10, 24 and 25 have no counterpart and give
    // -1. The results are the table's own indices, so renumbering rows there would make old order
    // numbers point to other properties.
    if (nOrder >= 0 && nOrder <= 8)
        n = nOrder;
    else if (nOrder >= 11 && nOrder <= 23)
        n = nOrder - 2;
    else if (nOrder >= 26)
        n = nOrder - 4;
    // The last range has no upper end, so the bound is applied here. With 89 values, order 92 maps
    // to 88, the last row, and order 93 would be 89 and gives -1. A caller must test for -1 before
    // using the result as an index.
    return (n >= 0 && n < LeafMeshValue::COUNT) ? n : -1;
}
