// The SubDiv class's property template: the 104 records in one table (in display order), the
// property order taken from it, the two class seeds and the property-bar tabs.
#include <cfloat>
#include <cstdio>

#include "dadedor/details/DetailCommon.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Turns a static table into the property records of the SubDiv class. A row carries its own record
// index, which keeps storage and display independent: RegisterProperties writes the row into the
// slot its index names, while DisplayOrder reads the indices in row order. WriteRow passes the
// values to the writer shared with the detail kinds and then sets the flags from the row's hex
// bytes. Registration does its work once, as later calls find the records filled. The tabs are
// built separately, from filters that repeat the leading parts of property names.
constexpr float M = FLT_MAX;
// The largest float below 2^31: a seed limit that converts to a 32-bit integer.
constexpr float kSeedMax = 2147483520.0f;
// Seed slots: Spine, Skin, none.
constexpr int S = 0, K = 1, N = -1;

// One record. Type 'I' integer, 'E' enumeration, 'R' real, 'B' Boolean, 'M' material list,
// 'D' displacement source. Presets 0 keep the record's defaults. Flags: the four flag bytes
// in hexadecimal, in order.
struct SSubDivRow
{
    // Slot in Records(), not the row's place. Index 13, the perturbance seed, stands after 14, 15
    // and 16, so it is shown at position 16 but stored in slot 13. Moving a row changes the
    // display only; changing an index changes which record the class reads under that number.
    int nIndex;
    // Path with colons between its levels. GetPropertyGroups filters by leading parts such as
    // "Cap:" or "Wind:", so a renamed first level has to be changed there too.
    const char* pszName;
    char cType;
    // Held as a float for all types: 0 or 1 for a Boolean, and for an enumeration the position in
    // pszOptions counted from 0. A default of 1 on "Relative|Absolute" picks Absolute.
    float fDefault;
    // The rows with a variance other than 0 all name a seed slot, S or K; keep to that when adding
    // a variance to a row marked N.
    float fVariance;
    float fMin;
    // For an enumeration this is the number of options minus one, such as 3 for the four texture
    // coordinate styles, so a new option needs a higher limit.
    float fMax;
    int nSeed;
    int nParentPreset;
    int nProfilePreset;
    // In the table the lowest bit of the first byte is set on exactly the rows whose
    // nProfilePreset is not 0, and the next bit on exactly those whose nParentPreset is not 0.
    // Keep them in step when a preset changes between zero and non-zero.
    const char* pszFlags;
    // Choices in the order of their values, separated by bars; set on the enumeration rows and
    // null on the others.
    const char* pszOptions;
};

// In display order: row p is shown at position p.
const SSubDivRow kRows[] = {
    {0, "Segments:Accuracy", 'I', 50, 0, 0, 100000, N, 0, 0, "e0 00 00 01", nullptr},
    {1, "Segments:Length Style", 'E', 1, 0, 0, 1, N, 0, 0, "e0 80 01 01", "Relative|Absolute"},
    {2, "Segments:Relative length", 'R', 20, 0, 0, M, N, 1, 1, "e7 00 00 01", nullptr},
    {3, "Segments:Absolute length", 'I', 20, 0, 1, 100000, N, 1, 1, "e7 00 00 01", nullptr},
    {4, "Segments:Radial", 'I', 10, 0, 3, 100000, N, 1, 1, "a3 00 00 01", nullptr},
    {5, "Segments:Cap rings", 'I', 2, 0, 1, 100000, N, 1, 1, "e7 00 00 01", nullptr},
    {6, "Spine:Length style", 'E', 0, 0, 0, 1, N, 0, 0, "e0 80 00 01", "Absolute|Relative"},
    {7, "Spine:Length", 'R', 20, 5, 0, M, S, 1, 0, "f2 00 00 01", nullptr},
    {8, "Spine:Length %", 'R', 0.5f, 0, 0, M, S, 1, 0, "f2 00 00 01", nullptr},
    {9, "Spine:Start angle", 'R', 0, 0, 0, 1, S, 1, 0, "f2 00 00 01", nullptr},
    {10, "Spine:Roll", 'R', 0, 0, -1, 1, S, 1, 1, "f3 00 00 01", nullptr},
    {11, "Spine:Perturbance:Enabled", 'B', 1, 0, 0, 1, N, 0, 0, "f0 80 00 01", nullptr},
    {12, "Spine:Perturbance:Disturbance", 'R', 0.1f, 0.05f, -M, M, S, 1, 4, "f3 00 00 01", nullptr},
    {14, "Spine:Perturbance:Jink frequency", 'R', 0.05f, 0, 0, 1, S, 1, 10, "f3 00 00 01", nullptr},
    {15, "Spine:Perturbance:Jink amount", 'R', 0.25f, 0.2f, 0, M, S, 1, 10, "f3 00 00 01", nullptr},
    {16, "Spine:Perturbance:Return", 'R', 0.25f, 0, 0, M, S, 1, 1, "f3 00 00 01", nullptr},
    {13, "Spine:Perturbance:Seed", 'I', 15000, 15000, 0, kSeedMax, S, 1, 0, "f2 00 00 01", nullptr},
    {88, "Hand Drawn:Toggle hand drawn", 'B', 0, 0, 0, 1, N, 0, 0, "e0 00 01 09", nullptr},
    {89, "Hand Drawn:New:Curve fit", 'R', 0.75f, 0, 0, M, N, 1, 0, "22 00 00 01", nullptr},
    {90, "Hand Drawn:New:Control point style", 'E', 0, 0, 0, 2, N, 0, 0, "e0 00 00 01", "Corner|Linear|Smooth"},
    {91, "Hand Drawn:Resample:Curve fit scalar", 'R', 1, 0, 0, M, N, 1, 0, "22 00 00 03", nullptr},
    {92, "Hand Drawn:Resample:Control point style", 'E', 0, 0, 0, 2, N, 0, 0, "e0 00 00 03", "Corner|Linear|Smooth"},
    {17, "Branch:Radius style", 'E', 0, 0, 0, 1, N, 0, 0, "e0 00 00 01", "Absolute|Relative"},
    {18, "Branch:Absolute radius", 'R', 3, 0.05f, 0, M, K, 1, 5, "f3 00 00 01", nullptr},
    {19, "Branch:Relative radius", 'R', 1, 0.05f, 0, M, K, 1, 5, "f3 00 00 01", nullptr},
    {100, "Branch:Collision radius scale", 'R', 1, 0.05f, 0, 2, K, 1, 1, "f3 00 00 01", nullptr},
    {20, "Branch:Intersection:Smooth", 'R', 0.5f, 0.05f, 0, M, K, 1, 0, "f2 00 00 01", nullptr},
    {23, "Branch:Intersection:Relax scale", 'R', 1, 0, 0, 1, K, 1, 7, "f3 00 00 01", nullptr},
    {21, "Branch:Intersection:Upper spread", 'R', 0, 0.05f, 0, M, K, 1, 0, "f2 00 00 01", nullptr},
    {22, "Branch:Intersection:Lower spread", 'R', 0, 0.05f, 0, M, K, 1, 0, "f2 00 00 01", nullptr},
    {24, "Branch:Intersection:Texture pull", 'R', 1, 0, 0, 2, N, 1, 0, "f2 00 00 01", nullptr},
    {25, "Branch:Intersection:Texture density", 'R', 1, 0, 0, M, N, 1, 0, "f2 00 00 01", nullptr},
    {26, "Branch:Flares:Style", 'E', 0, 0, 0, 1, N, 0, 0, "e0 80 00 01", "Standard (external)|Internal"},
    {28, "Branch:Flares:Number", 'I', 0, 0, 0, M, K, 1, 0, "b2 00 00 01", nullptr},
    {29, "Branch:Flares:Balance", 'R', 1, 0, 0, 1, K, 1, 0, "b2 00 00 01", nullptr},
    {30, "Branch:Flares:Length", 'R', 1, 0, 0, M, K, 1, 1, "b3 00 00 01", nullptr},
    {31, "Branch:Flares:Width", 'R', 0.5f, 0, 0, M, K, 1, 0, "b2 00 00 01", nullptr},
    {32, "Branch:Flares:Height", 'R', 3, 0, 0, M, K, 1, 5, "b3 00 00 01", nullptr},
    {33, "Branch:Flares:Pinch", 'R', 0, 0, 0, M, K, 1, 0, "b2 00 00 01", nullptr},
    {34, "Branch:Flares:Twist", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {27, "Branch:Flares:Seed", 'I', 15000, 15000, 0, kSeedMax, K, 1, 0, "b2 00 00 01", nullptr},
    {35, "Branch:Flares:Contribution", 'R', 0, 0, 0, 1, K, 0, 1, "81 00 00 01", nullptr},
    {101, "Branch:Squeeze:Amount", 'R', 0, 0.05f, 0, 1, K, 1, 1, "f3 00 00 01", nullptr},
    {102, "Branch:Squeeze:Vertical dampening", 'R', 0, 0.05f, 0, 1, K, 1, 1, "f3 00 00 01", nullptr},
    {103, "Branch:Contribute to collections", 'B', 1, 0, 0, 1, N, 0, 0, "f0 80 00 01", nullptr},
    {36, "Cap:Border", 'R', 0.1f, 0.05f, 0, M, K, 1, 0, "f2 00 00 01", nullptr},
    {37, "Cap:Offset", 'R', 0, 0, -M, M, K, 1, 0, "f2 00 00 01", nullptr},
    {38, "Cap:Lip", 'R', 0.05f, 0, 0, M, K, 1, 0, "f2 00 00 01", nullptr},
    {39, "Cap:Lip sharpness", 'R', 0, 0, 0, 1, K, 1, 0, "f2 00 00 01", nullptr},
    {40, "Cap:Angle", 'R', 0, 0, -M, M, K, 1, 0, "f2 00 00 01", nullptr},
    {41, "Cap:Slope", 'R', 0, 0, -M, M, K, 1, 0, "f2 00 00 01", nullptr},
    {42, "Texture Coordinates:Base:Style", 'E', 0, 0, 0, 3, N, 0, 0, "a0 00 00 01", "Relative|U relative|V relative|Absolute"},
    {43, "Texture Coordinates:Base:U tile", 'R', 1, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {44, "Texture Coordinates:Base:V tile", 'R', 1, 0, -M, M, K, 1, 1, "b3 00 00 01", nullptr},
    {45, "Texture Coordinates:Base:U offset", 'R', 0, 1, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {46, "Texture Coordinates:Base:V offset", 'R', 0, 1, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {47, "Texture Coordinates:Base:Twist", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {48, "Texture Coordinates:Base:Flip twist", 'B', 1, 0, 0, 1, N, 0, 0, "b0 00 00 01", nullptr},
    {61, "Texture Coordinates:Detail:Start", 'E', 0, 0, 0, 1, N, 0, 0, "a0 00 00 01", "From bottom|From top"},
    {49, "Texture Coordinates:Detail:Style", 'E', 0, 0, 0, 3, N, 0, 0, "a0 00 00 01", "Relative|U relative|V relative|Absolute"},
    {50, "Texture Coordinates:Detail:U tile", 'R', 1, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {51, "Texture Coordinates:Detail:V tile", 'R', 1, 0, -M, M, K, 1, 1, "b3 00 00 01", nullptr},
    {52, "Texture Coordinates:Detail:U offset", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {53, "Texture Coordinates:Detail:V offset", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {54, "Texture Coordinates:Detail:Twist", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {55, "Texture Coordinates:Detail:Flip twist", 'B', 1, 0, 0, 1, N, 0, 0, "b0 00 00 01", nullptr},
    {56, "Texture Coordinates:Detail:Clamp:Style", 'E', 0, 0, 0, 3, N, 0, 0, "a0 00 00 01", "Both|U|V|Neither"},
    {57, "Texture Coordinates:Detail:Clamp:Left", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {58, "Texture Coordinates:Detail:Clamp:Right", 'R', 1, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {59, "Texture Coordinates:Detail:Clamp:Bottom", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {60, "Texture Coordinates:Detail:Clamp:Top", 'R', 1, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {63, "Texture Coordinates:Cap:Angle", 'R', 0, 0, -1, 1, K, 1, 0, "b2 00 00 01", nullptr},
    {62, "Texture Coordinates:Cap:Coverage", 'R', 1, 0, 0.01f, 1, K, 1, 0, "b2 00 00 01", nullptr},
    {64, "Materials:Branch", 'M', 0, 0, 0, 1, K, 0, 0, "e0 03 00 01", nullptr},
    {65, "Materials:Cap", 'M', 0, 0, 0, 1, K, 0, 0, "e0 03 00 01", nullptr},
    {66, "Displacement:Branch:Source", 'D', 0, 0, -M, M, N, 0, 0, "b0 20 00 01", nullptr},
    {67, "Displacement:Branch:Mapping", 'E', 1, 0, 0, 1, N, 0, 0, "b0 00 00 01", "Use base tex coords|Override base tex coords"},
    {68, "Displacement:Branch:Amount", 'R', 0.5f, 0, -M, M, K, 1, 1, "b3 00 00 01", nullptr},
    {69, "Displacement:Branch:Direction offset", 'R', 0, 0, 0, 1, K, 1, 1, "b3 00 00 01", nullptr},
    {70, "Displacement:Branch:U tile", 'I', 1, 0, 0, 100000, K, 1, 0, "b2 00 00 01", nullptr},
    {71, "Displacement:Branch:V tile", 'R', 1, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {72, "Displacement:Branch:U offset", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {73, "Displacement:Branch:V offset", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {74, "Displacement:Branch:Offset", 'R', 0, 0, -1, 1, K, 1, 0, "b2 00 00 01", nullptr},
    {75, "Displacement:Cap:Source", 'D', 0, 0, -M, M, N, 0, 0, "b0 20 00 01", nullptr},
    {76, "Displacement:Cap:Amount", 'R', 0.25f, 0, -M, M, K, 1, 1, "b3 00 00 01", nullptr},
    {77, "Displacement:Cap:U offset", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {78, "Displacement:Cap:V offset", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {79, "Displacement:Cap:UV tile", 'R', 1, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {80, "Displacement:Cap:Angle", 'R', 0, 0, -M, M, K, 1, 0, "b2 00 00 01", nullptr},
    {81, "Wind:Apply", 'B', 0, 0, 0, 1, N, 0, 0, "e0 00 00 01", nullptr},
    {82, "Wind:Weight", 'R', 1, 0, -M, M, S, 1, 6, "f3 00 00 01", nullptr},
    {83, "Wind:Rotation", 'R', 0, 1, -M, M, S, 1, 0, "f2 00 00 01", nullptr},
    {84, "Ambient Occlusion:Offset", 'R', 0.3f, 0, -M, M, N, 0, 0, "30 00 08 01", nullptr},
    {85, "Ambient Occlusion:Contrast", 'R', 1, 0, 0, M, N, 0, 0, "30 00 08 01", nullptr},
    {86, "Ambient Occlusion:Min", 'R', 0.3f, 0, 0, 1, N, 0, 0, "30 00 08 01", nullptr},
    {87, "Ambient Occlusion:Max", 'R', 1, 0, 0, 1, N, 0, 0, "30 00 08 01", nullptr},
    {94, "Physics:Bone style", 'E', 0, 0, 0, 1, N, 0, 0, "e0 00 01 01", "Absolute|Relative"},
    {93, "Physics:Bones", 'I', 1, 0, 0, 100000, N, 1, 1, "27 00 00 01", nullptr},
    {97, "Physics:Radius scalar", 'R', 1, 0, 0.001f, M, N, 1, 1, "a3 00 00 01", nullptr},
    {98, "Physics:Length scalar", 'R', 1, 0, 0, 1, N, 1, 0, "a2 00 00 01", nullptr},
    {96, "Physics:Density", 'R', 1, 0.1f, 0, M, S, 1, 1, "b3 00 00 01", nullptr},
    {95, "Physics:Breakable chance", 'R', 0, 0, 0, 1, N, 1, 2, "b3 00 00 01", nullptr},
    {99, "Lightmap:Weight", 'R', 1, 0, 0, M, K, 1, 9, "f7 00 00 01", nullptr},
};
// This counts rows only. The indices from 0 to COUNT - 1 must also appear exactly once each: a
// repeated one would write the same record twice and leave another as it was default-constructed.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == SubDivValue::COUNT, "one row per record");

// "e7 00 00 01" as the bit list of SetRecordFlagLists (byte 1 bits 0-7, byte 2 bits 8-15...).
std::string FlagBits(const char* pszBytes)
{
    std::string bits;
    // Starting from zeros means that a byte sscanf cannot read adds no bits.
    unsigned int auBytes[4] = {0, 0, 0, 0};
    std::sscanf(pszBytes, "%x %x %x %x", &auBytes[0], &auBytes[1], &auBytes[2], &auBytes[3]);
    // Bits count from the lowest of each byte, eight to a byte. "e0 80 01 01" gives 5, 6 and 7
    // from the first byte, then 15, 16 and 24, so the result is "5,6,7,15,16,24".
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 8; ++k)
            if ((auBytes[b] >> k) & 1u)
                bits += (bits.empty() ? "" : ",") + std::to_string(8 * b + k);
    return bits;
}

void WriteRow(SPropertyRecord& r, const SSubDivRow& row)
{
    // The material and displacement rows take the detail kinds' writer; their type letters agree.
    const DetailKinds::SPropertyRow detail = {row.nIndex, row.pszName, row.cType, row.fDefault, row.fVariance,
                                              row.fMin, row.fMax, row.nSeed, row.nParentPreset, row.nProfilePreset,
                                              "", "", row.pszOptions};
    DetailKinds::WriteRecord(r, detail);
    // Done after WriteRecord, so the row's flags are the ones that remain. The string from
    // FlagBits is a temporary that lives until the end of this statement, which covers the call
    // but no later use of the pointer.
    SetRecordFlagLists(r, FlagBits(row.pszFlags).c_str(), "");
}

}  // namespace

const char* const CSubDivNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]SubDivNode template does not have matching property order and property record "
    "vectors.\n";

// The rows' order.
const std::array<int, SubDivValue::COUNT>& CSubDivNode::DisplayOrder()
{
    // Built on the first call and then kept; the language lets only one thread run the
    // initialiser. The static_assert on kRows ensures that n ends at COUNT and does not run past
    // the array.
    static const std::array<int, SubDivValue::COUNT> s_order = [] {
        std::array<int, SubDivValue::COUNT> a{};
        size_t n = 0;
        for (const SSubDivRow& row : kRows)
            a[n++] = row.nIndex;
        return a;
    }();
    return s_order;
}

void CSubDivNode::RegisterProperties()
{
    // Without this return, a later call would reset all the records and write them again.
    if (!Records().empty())
        return;
    // S and K in the table are positions in this list, 0 and 1, so the order of the names must not
    // change.
    SeedNames() = {"Random Seeds:Spine", "Random Seeds:Skin"};
    // All slots must exist before the loop, because rows arrive in display order: slot 14 is
    // written before slot 13.
    Records().assign(SubDivValue::COUNT, SPropertyRecord());
    for (const SSubDivRow& row : kRows)
        WriteRow(Records()[static_cast<size_t>(row.nIndex)], row);
    // Runs last, once the rows have been written to their slots.
    CheckPropertyTemplate();
}

// Rebuilds the list at each call, so old entries do not pile up. A filter may serve several tabs:
// "Segments:" is in three of them and "Wind:" in two.
void CSubDivNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    vGroups.clear();
    LumSysApp* pApp = LumSysApp::GetInstance();
    // This tab is left out only when an application exists and its edit mode is 4 or more. The
    // null test comes first, so GetEditMode is not called without an instance.
    if (pApp == nullptr || pApp->GetEditMode() < 4)
        AddPropertyGroup(vGroups, "Gen", "Generation:");
    AddPropertyGroup(vGroups, "Spine", "Segments:|Spine:|Forces:|Wind:");
    AddPropertyGroup(vGroups, "Branch", "Segments:|Branch:");
    // The last filter goes one level deeper than the others, to name the cap's texture coordinates
    // apart from the base and detail ones.
    AddPropertyGroup(vGroups, "Cap", "Segments:|Cap:|Texture Coordinates:Cap");
    // These filters stop before the colon and are shortened beginnings of names: "Texture" for
    // "Texture Coordinates:", "Light" for "Lightmap:".
    AddPropertyGroup(vGroups, "Material", "Texture|Material|Normal|Ambient|Light");
    AddPropertyGroup(vGroups, "Animation", "Wind:|Growth:");
}

// Gives the generator the same tabs as a node; the table parameter is unnamed because it is not
// read.
void CSubDivNode::GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable&)
{
    GetPropertyGroups(vGroups);
}
