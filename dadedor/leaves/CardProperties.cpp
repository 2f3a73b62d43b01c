// The card class's property template: the 45 records in one table, the registrars that write
// them (one per property group, by the group of the path), and the display order.
#include <cfloat>
#include <cstring>
#include <string>

#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafValues.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// This is the open end of a range in the table. Negated, it is the lower limit of properties that
// may go below zero, such as row 4. It is the largest finite float, not infinity.
constexpr float kMax = FLT_MAX;

// One record as registered: the leaf columns (seed group 'L' Leaves, 'D' LOD, 'V' Vertex colors,
// '-' none), the second-byte bits and the options joined by '|'.
struct SCardRow : SLeafRowHead
{
    // A list of bit numbers in the same notation as the effects column. The two integer seeds in
    // rows 12 and 21 carry "1", and row 28 carries "0".
    const char* pszFlags2;
    // Filled in on the 'E' rows and nullptr on the rest. The bar separates the choices, so "1|2"
    // in row 16 gives two and the list in row 43 gives five.
    const char* pszOptions;
};

// Effects: bits 6 and 7 for a change that re-places the card, 7 alone for one that rebuilds
// its geometry, neither for a change that acts later.
const SCardRow kCardRows[] = {
    {0, "Leaves:Size", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {1, "Leaves:Flip", 'B', 1, 0, 0, 1, '-', 0, 0, "4-7,24", "", nullptr},
    {2, "Leaves:Weld", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,15,24", "", nullptr},
    {3, "Leaves:Type", 'M', 0, 0, 0, 1, 'L', 0, 0, "5,7-9,24", "", nullptr},
    {4, "Final Adjustments:Up", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {5, "Final Adjustments:Right", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {6, "Final Adjustments:Out", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {7, "Deformation:Scale:X", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {8, "Deformation:Scale:Y", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {9, "Deformation:Scale:Z", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {10, "Deformation:Vertex:Amount", 'R', 0, 0, -kMax, kMax, 'L', 1, 4, "0-1,4-7,24", "", nullptr},
    {11, "Deformation:Vertex:Noise", 'R', 0.25f, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {12, "Deformation:Vertex:Seed", 'I', 15000, 15000, 0, 30000, 'L', 1, 0, "1,4-7,24", "1", nullptr},
    {13, "Lighting:Parent Puffiness:Amount", 'R', 1, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {14, "Lighting:Puffiness", 'R', 0, 0, 0, 1, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {15, "Wind:Scalar", 'R', 1, 0, -10, 10, 'L', 1, 1, "0-1,4-5,7,24", "", nullptr},
    {16, "Wind:Group", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", "1|2"},
    {17, "Season:Start offset", 'R', 0, 0.05f, -0.25f, 0.25f, 'L', 1, 0, "1,4-5,7,24", "", nullptr},
    {18, "Season:Time scale", 'R', 1, 0.05f, 0, 2, 'L', 1, 0, "1,4-5,7,24", "", nullptr},
    {19, "Season:Drop time", 'R', 0.75f, 0.2f, 0, 1, 'L', 1, 0, "1,4-5,7,24", "", nullptr},
    {20, "Lightmap:Weight", 'R', 0, 0, 0, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {21, "Wind:Seed", 'I', 15000, 15000, 0, 30000, 'L', 1, 0, "1,4-7,24", "1", nullptr},
    {22, "Leaves:Resolution:Mesh LOD offset", 'I', 0, 0, -2.4f, 2.4f, '-', 1, 0, "1,5,7,24", "", nullptr},
    {23, "Leaves:Resolution:Mesh LOD", 'R', 1, 0, 0, 1, '-', 0, 22, "0,6-7,24,30", "", nullptr},
    {24, "Collision:Style", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,24", "", "Everything|Ignore siblings|Knock out others only|Nothing"},
    {25, "Collision:Take parent", 'B', 0, 0, 0, 1, '-', 0, 0, "5-7,24", "", nullptr},
    {26, "Collision:Weight", 'R', 1, 0, 0, kMax, 'L', 1, 0, "1,4-5,24", "", nullptr},
    {27, "Leaves:Resolution:Size increase %", 'R', 1, 0, 0, 1, '-', 0, 2, "0,6-7,24,30", "", nullptr},
    {28, "Dynamic LOD:Mesh index", 'R', 1, 0, 0, 1, '-', 0, 5, "0,3,24", "0", nullptr},
    {29, "Dynamic LOD:Weight", 'R', 1, 0, 0, kMax, 'D', 1, 0, "1,4-7,24", "", nullptr},
    {30, "Dynamic LOD:Scale factor", 'R', 1, 0, 0, kMax, 'D', 1, 0, "1,4-7,24", "", nullptr},
    {31, "Vertex Color:Red:Style", 'E', 1, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    {32, "Vertex Color:Red:Value", 'R', 0, 0, -kMax, kMax, 'V', 1, 1, "0-1,4-7,24", "", nullptr},
    {33, "Vertex Color:Green:Style", 'E', 1, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    {34, "Vertex Color:Green:Value", 'R', 0, 0, -kMax, kMax, 'V', 1, 1, "0-1,4-7,24", "", nullptr},
    {35, "Vertex Color:Blue:Style", 'E', 1, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", "Set|Offset from parent"},
    {36, "Vertex Color:Blue:Value", 'R', 0, 0, -kMax, kMax, 'V', 1, 1, "0-1,4-7,24", "", nullptr},
    {37, "Vertex Color:Mesh Asset:Contribution", 'R', 0, 0, 0, 1, 'L', 1, 1, "0-1,4-7,24", "", nullptr},
    {38, "Collision:Sphere threshold", 'R', 0.75f, 0, 0, 1, 'L', 1, 0, "1,4-5,24", "", nullptr},
    {39, "Lighting:Adjustments:Up", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {40, "Lighting:Adjustments:Out", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {41, "Lighting:Adjustments:Right", 'R', 0, 0, -kMax, kMax, 'L', 1, 0, "1,4-7,24", "", nullptr},
    {42, "Leaves:Fix winding", 'B', 1, 0, 0, 1, '-', 0, 0, "4-7,24", "", nullptr},
    {43, "Lighting:Parent Puffiness:Anchor", 'E', 2, 0, 0, 1, 'L', 0, 0, "5-7,24", "",
     "Global|Deep|Intermediate|Local|None"},
    {44, "Vertex Color:Mesh Asset:Style", 'E', 0, 0, 0, 1, '-', 0, 0, "5-7,16,24", "", "Interpolate|Add"},
};

// Taken from the table itself, so adding or removing a row changes it without a second edit.
constexpr int kRowCount = static_cast<int>(sizeof(kCardRows) / sizeof(kCardRows[0]));
// This compares counts only: two rows with swapped or repeated indices would still compile. The
// display order below is sized by the same COUNT but is not checked for completeness. If COUNT
// grows and no entry is added there, the array ends in a 0 and value 0 is listed twice.
static_assert(kRowCount == CardValue::COUNT, "one row per card value");

// Value indices in display order.
constexpr std::array<int, CardValue::COUNT> kDisplayOrder = {
    0,  1,  2,  42, 3,  27, 23, 22, 4,  5,  6,  10, 11, 12, 7,  8,  9,  13, 43, 14, 39, 41, 40,
    15, 16, 21, 17, 18, 19, 29, 30, 28, 31, 32, 33, 34, 35, 36, 44, 37, 24, 25, 26, 38, 20};

// The registrars by path group, in registration order.
const char* const kRegistrarGroups[] = {"Leaves:",   "Final Adjustments:", "Deformation:", "Lighting:",
                                        "Wind:",     "Season:",            "Lightmap:",    "Collision:",
                                        "Dynamic LOD:", "Vertex Color:"};

// The callback that WriteLeafRows gets for the rows of one group. It has no state of its own, so a
// record depends only on its row.
void WriteRecord(SPropertyRecord& r, const SCardRow& row)
{
    // The row goes in through its SLeafRowHead part, which has no second-byte bits, so those are
    // passed separately. The seed letter is turned into a seed group here. The last argument is
    // true for a single row, "Leaves:Type", the one with type letter 'M'.
    WriteLeafRecord(r, row, row.pszFlags2, MeshLeafSeedGroup(row.cSeed), row.nIndex == CardValue::TYPE);
}

}  // namespace

// Points at the text shared by the leaf code, so a change of wording there shows up here too.
const char* const CCardNode::kTemplateMismatchMessage = kLeafTemplateMismatchMessage;

// Maps a display position to a value index: position 3 holds 42, so "Leaves:Fix winding" comes
// fourth although its row is near the end of the table. The reference is to a constant with static
// storage and stays valid for the whole run.
const std::array<int, CardValue::COUNT>& CCardNode::DisplayOrder() { return kDisplayOrder; }

// Works in three steps whose order matters: open the template, write the rows group by group, then
// check the result.
void CCardNode::RegisterProperties()
{
    // When this returns false the function ends at once, so no row is written and no check runs.
    // The three names are those of the seed groups that the letters 'L', 'D' and 'V' refer to in
    // the table.
    if (!BeginLeafTemplate(Records(), SeedNames(),
                           {"Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors"}, CardValue::COUNT))
        return;
    // The whole table is walked once per group, so records are written in group order and not by
    // index: row 42 belongs to the first pass, while row 4 waits for the second. A row under a new
    // top-level group needs its prefix in kRegistrarGroups as well, or no pass picks it up.
    for (const char* pszGroup : kRegistrarGroups)
        WriteLeafRows(Records(), kCardRows, [&](const SCardRow& row) { return LeafRowInGroup(row, pszGroup); },
                      WriteRecord);
    // Comes last because the template is complete only after the final group has been written.
    CheckPropertyTemplate();
}
