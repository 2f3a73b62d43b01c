// The branch class's property template: the 176 records in one table, the registrars that
// write them, the display order, and the property rules of branch nodes and generators
// (which properties are shown and enabled, the tabs, the suffixed name and the icon).
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// One record as registered. Type 'B' Boolean, 'I' Integer, 'R' Real. Flags, one letter each:
// F own profile curve, P parent-level curves, D distribution curve, K and Q and L curve marks,
// V variance, W value, R a node change recomputes the node, G a node change rebuilds its
// geometry, C clamp the curve, S refresh the bar when selected, A refresh property states
// after the change, H rebuild the hand-drawn edit, B plain Boolean on nodes, T invalidate the
// root, N seed value, M material list, X displacement asset. Options are joined by '|'.
struct SBranchRow
{
    // Selects the RunRegistrar pass that writes the row. It need not agree with the name's prefix:
    // "Segments:Length:Weld scalar" belongs to the welding registrar.
    int nRegistrar;
    // The slot in Records(), which is also the slot in a property table. It is independent of the
    // row's place here: the fourth row has index 64. Code refers to records by this number, partly
    // as plain literals such as 75 or 111, so an index must keep its meaning and be used by one
    // row alone.
    int nIndex;
    // Colons separate the levels of the path. The rules further down look for parts of the name
    // such as "Subdivision:" or "Welding:", and the tabs are built from prefixes, so renaming a
    // record can change where it appears and when it is enabled.
    const char* pszName;
    // WriteRecord tests for 'B' and 'I'; any other letter is registered as a real number.
    char cType;
    // Held as a float for all three types: a Boolean uses 0 or 1, and an integer such as a seed is
    // written 15000.0f.
    float fDefault;
    float fVariance;
    // The lower and upper limits go into the record unchanged. FLT_MAX or its negative marks a
    // side without a practical bound, as in "Spine:Shape:Twist".
    float fMin;
    float fMax;
    // Follows the order of the names in SeedNames(): 0 spine, 1 branch, 2 LOD, 3 vertex colors. A
    // row with -1 belongs to none of them.
    int nSeed;
    // Starting presets for the parent-level curve and the node's own profile. The template resets
    // further down write preset numbers of their own, so a changed default here does not reach
    // them by itself.
    int nParentPreset;
    int nProfilePreset;
    // The order of the letters does not matter. WriteRecord walks the string up to its terminator,
    // so a row without flags needs an empty string and not nullptr.
    const char* pszFlags;
    // The place in the displayed list, from 0 to 175, each used by exactly one row. Inserting a
    // property in the middle means moving up every later position; CheckPropertyTemplate stops the
    // program if one is repeated or out of range.
    int nPosition;
    // Index of another record, or -1 for none. The relative radial segments (14) name the absolute
    // ones (13), and the radius share of the parent (16) names the absolute radius (15).
    int nCompanion;
    // Index of another record, or -1 for none. Both material lists, 18 and 159, name the
    // displacement source, 29.
    int nPaired;
    // The place of an option is its stored integer: in "None|Sphere|Enabled force meshes", 1 means
    // "Sphere". New options belong at the end, because code compares with these numbers. Rows
    // without choices pass nullptr.
    const char* pszOptions;
};

// Local names for the class's registrar constants keep the rows below short enough to read as a
// table.
constexpr int REG_SPINE = CBranchNode::REG_SPINE;
constexpr int REG_SKIN = CBranchNode::REG_SKIN;
constexpr int REG_UV_MAPPING = CBranchNode::REG_UV_MAPPING;
constexpr int REG_DISPLACEMENT = CBranchNode::REG_DISPLACEMENT;
constexpr int REG_WELDING = CBranchNode::REG_WELDING;
constexpr int REG_SKIN_SUBDIVISION = CBranchNode::REG_SKIN_SUBDIVISION;
constexpr int REG_INTERSECTION_BLEND = CBranchNode::REG_INTERSECTION_BLEND;
constexpr int REG_DYNAMIC_LOD = CBranchNode::REG_DYNAMIC_LOD;
constexpr int REG_WIND = CBranchNode::REG_WIND;
constexpr int REG_SEASON = CBranchNode::REG_SEASON;
constexpr int REG_PHYSICS = CBranchNode::REG_PHYSICS;
constexpr int REG_HAND_DRAWN = CBranchNode::REG_HAND_DRAWN;
constexpr int REG_GROWTH = CBranchNode::REG_GROWTH;
constexpr int REG_LIGHTMAP = CBranchNode::REG_LIGHTMAP;
constexpr int REG_PATH = CBranchNode::REG_PATH;
constexpr int REG_NOISE = CBranchNode::REG_NOISE;
constexpr int REG_RESOLUTION = CBranchNode::REG_RESOLUTION;
constexpr int REG_SPLITS = CBranchNode::REG_SPLITS;
constexpr int REG_SHAPE_CONTROL = CBranchNode::REG_SHAPE_CONTROL;
constexpr int REG_DECORATOR = CBranchNode::REG_DECORATOR;
constexpr int REG_VERTEX_COLOR = CBranchNode::REG_VERTEX_COLOR;

// Registrar, index, name, type, default, variance, min, max, seed, parent preset, profile
// preset, flags, display position, companion, paired record, options.
const SBranchRow kBranchRows[] = {
    {REG_SPINE, 0, "Segments:Accuracy", 'I', 50.0f, 0.0f, 0.0f, 100000.0f, -1, 1, 4, "WRG", 6, -1, -1, nullptr},
    {REG_SPINE, 1, "Segments:Length:Absolute", 'I', 10.0f, 0.0f, 0.0f, 100000.0f, -1, 1, 1, "FPDWRG", 7, -1, -1, nullptr},
    {REG_SPINE, 2, "Segments:Length: + Relative", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PDWRG", 8, -1, -1, nullptr},
    {REG_SPINE, 64, "Segments:Length:Optimization", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 1, "FPVWRG", 10, -1, -1, nullptr},
    {REG_SPINE, 3, "Spine:Length:Absolute", 'R', 20.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PVWRG", 15, -1, -1, nullptr},
    {REG_SPINE, 73, "Spine:Length:+ % of parent", 'R', 0.5f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PVWRG", 16, -1, -1, nullptr},
    {REG_SPINE, 146, "Spine:Length:+ % of radius", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PVWRG", 17, -1, -1, nullptr},
    {REG_SPINE, 128, "Spine:Length:Stop shape control", 'B', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "VWRGT", 19, -1, -1, nullptr},
    {REG_SPINE, 127, "Spine:Length:Shape scale", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PVWRG", 20, -1, -1, nullptr},
    {REG_SPINE, 4, "Spine:Orientation:Start angle", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 21, -1, -1, nullptr},
    {REG_SPINE, 5, "Spine:Break:Chance", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 9, 4, "PDVWRG", 47, -1, -1, nullptr},
    {REG_SPINE, 6, "Spine:Break:Broken", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "VWRG", 46, -1, -1, nullptr},
    {REG_SPINE, 7, "Spine:Break:Spot", 'R', 0.5f, 0.25f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 48, -1, -1, nullptr},
    {REG_SPINE, 8, "Spine:Break:Seed", 'I', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, 1, 4, "PVWRGN", 49, -1, -1, nullptr},
    {REG_SPINE, 9, "Spine:Orientation:Alignment", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 22, -1, -1, nullptr},
    {REG_SPINE, 118, "Spine:Prune:Interior", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 30, -1, -1, nullptr},
    {REG_SPINE, 119, "Spine:Prune:Up", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 31, -1, -1, nullptr},
    {REG_SPINE, 120, "Spine:Prune:Down", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 32, -1, -1, nullptr},
    {REG_SPINE, 161, "Spine:Prune:General", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 33, -1, -1, nullptr},
    {REG_SPINE, 129, "Spine:Prune:Ground", 'B', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "VWRG", 34, -1, -1, nullptr},
    {REG_SPINE, 10, "Spine:Orientation:Roll", 'R', 0.0f, 0.0f, -1.0f, 1.0f, 0, 1, 4, "PVWRG", 23, -1, -1, nullptr},
    {REG_SPINE, 11, "Spine:Shape:Twist", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, 1, 4, "PVWRG", 29, -1, -1, nullptr},
    {REG_SPINE, 101, "Spine:Shape:Ancestor", 'R', 0.0f, 0.0f, -1.0f, 1.0f, 0, 1, 5, "FPVWRG", 27, -1, -1, nullptr},
    {REG_SPINE, 130, "Spine:Shape:Gravity", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, 1, 4, "FPVWRG", 26, -1, -1, nullptr},
    {REG_SPINE, 92, "Spine:Orientation:Unify", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "VWRGS", 24, -1, -1, nullptr},
    {REG_SPINE, 171, "Spine:Orientation:Weld start", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "VWRGS", 25, -1, -1, nullptr},
    {REG_SPINE, 99, "Spine:Shape:Straightness", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 28, -1, -1, nullptr},
    {REG_SPINE, 151, "Spine:Length:Match one v tile", 'B', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "VWRGT", 18, -1, -1, nullptr},
    {REG_SKIN_SUBDIVISION, 102, "Skin:Subdivision:Smooth", 'R', 0.5f, 0.05f, 0.0f, FLT_MAX, 1, 1, 4, "PVWRG", 78, -1, -1, nullptr},
    {REG_SKIN_SUBDIVISION, 103, "Skin:Subdivision:Relax scale", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 1, 1, 7, "FPVWRG", 77, -1, -1, nullptr},
    {REG_SKIN_SUBDIVISION, 104, "Skin:Subdivision:Texture density", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PVWRG", 79, -1, -1, nullptr},
    {REG_WELDING, 46, "Skin:Welding:Enabled", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "WRGS", 66, -1, -1, nullptr},
    {REG_WELDING, 172, "Skin:Welding:Keep failed", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "WRGS", 67, -1, -1, nullptr},
    {REG_WELDING, 173, "Skin:Welding:Force ray casts", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "WRGS", 68, -1, -1, nullptr},
    {REG_WELDING, 49, "Segments:Length:Weld scalar", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PDWRG", 9, -1, -1, nullptr},
    {REG_WELDING, 84, "Skin:Welding:Blend:Lighting", 'R', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 7, "FG", 76, -1, -1, nullptr},
    {REG_WELDING, 50, "Skin:Subdivision:Upper spread", 'R', 2.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PVWRG", 80, -1, -1, nullptr},
    {REG_WELDING, 51, "Skin:Subdivision:Lower spread", 'R', 2.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PVWRG", 81, -1, -1, nullptr},
    {REG_WELDING, 83, "Skin:Welding:Blend:Texture", 'R', 0.75f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "PVWRG", 73, -1, -1, nullptr},
    {REG_WELDING, 131, "Skin:Welding:Blend:Contrast", 'R', 5.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PVWRG", 74, -1, -1, nullptr},
    {REG_WELDING, 132, "Skin:Welding:Blend:Noise", 'R', 3.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PVWRG", 75, -1, -1, nullptr},
    {REG_WELDING, 79, "Skin:Welding:Offset", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PVWRG", 69, -1, -1, nullptr},
    {REG_WELDING, 80, "Skin:Welding:Spread:Amount", 'R', 0.1f, 0.0f, 0.0f, FLT_MAX, -1, 1, 5, "FPVWRG", 70, -1, -1, nullptr},
    {REG_WELDING, 81, "Skin:Welding:Spread:Upper scale", 'R', 0.25f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PVWRG", 71, -1, -1, nullptr},
    {REG_WELDING, 82, "Skin:Welding:Spread:Lower scale", 'R', 0.25f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PVWRG", 72, -1, -1, nullptr},
    {REG_INTERSECTION_BLEND, 48, "Skin:Intersection:Texture Blend:Enabled", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "WG", 82, -1, -1, nullptr},
    {REG_INTERSECTION_BLEND, 47, "Skin:Intersection:Texture Blend:Pull", 'R', 0.2f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "PVWRG", 83, -1, -1, nullptr},
    {REG_INTERSECTION_BLEND, 74, "Skin:Intersection:Texture Blend:Offset", 'R', 0.0f, 0.0f, -2.0f, 0.5f, -1, 1, 4, "PVWRG", 84, -1, -1, nullptr},
    {REG_DYNAMIC_LOD, 53, "Dynamic LOD:Length segments", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 1, "FKL", 132, -1, -1, nullptr},
    {REG_DYNAMIC_LOD, 54, "Dynamic LOD:Radial segments", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 1, "FKL", 133, -1, -1, nullptr},
    {REG_DYNAMIC_LOD, 65, "Dynamic LOD:Optimization", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 2, 1, 4, "FPKVWRGL", 131, -1, -1, nullptr},
    {REG_DYNAMIC_LOD, 150, "Dynamic LOD:Weight", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 2, 1, 4, "PVWR", 130, -1, -1, nullptr},
    {REG_WIND, 55, "Wind:Apply", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "WRG", 134, -1, -1, nullptr},
    {REG_WIND, 138, "Wind:Level offset", 'I', 0.0f, 0.0f, 0.0f, 4.0f, 0, 1, 4, "WRG", 137, -1, -1, nullptr},
    {REG_WIND, 56, "Wind:Weight", 'R', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, 1, 6, "FPVWRG", 135, -1, -1, nullptr},
    {REG_WIND, 162, "Wind:Inherited weight scale", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PVWRG", 136, -1, -1, nullptr},
    {REG_WIND, 57, "Wind:Offset", 'R', 0.0f, 1.0f, -1.0f, 1.0f, 0, 1, 4, "PVWRG", 138, -1, -1, nullptr},
    {REG_WIND, 58, "Wind:Rotation", 'R', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 0, 1, 4, "PVWRG", 139, -1, -1, nullptr},
    {REG_WIND, 70, "Wind:Edit global wind", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "WRGB", 140, -1, -1, nullptr},
    {REG_SEASON, 105, "Season:Start offset", 'R', 0.0f, 0.05f, -0.25f, 0.25f, 1, 1, 4, "PVWRG", 141, -1, -1, nullptr},
    {REG_SEASON, 106, "Season:Time scale", 'R', 1.0f, 0.05f, 0.0f, 1.0f, 1, 1, 4, "FPVWRG", 142, -1, -1, nullptr},
    {REG_SEASON, 107, "Season:Descendant offset", 'R', 0.0f, 0.0f, 0.0f, 2.0f, 1, 1, 4, "PVWRG", 143, -1, -1, nullptr},
    {REG_LIGHTMAP, 91, "Lightmap:Weight", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 9, "FPDVWRG", 172, -1, -1, nullptr},
    {REG_PATH, 166, "Spine:Path:Amount", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 3, "FPVWRG", 35, -1, -1, nullptr},
    {REG_PATH, 169, "Spine:Path:Twist", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 3, "FPVWRG", 36, -1, -1, nullptr},
    {REG_PATH, 167, "Spine:Path:Length", 'R', 5.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PVWRG", 37, -1, -1, nullptr},
    {REG_PATH, 168, "Spine:Path:Offset", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 0, 1, 4, "PVWRG", 38, -1, -1, nullptr},
    {REG_NOISE, 93, "Spine:Noise:Early:Amount", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "FPVWRG", 39, -1, -1, nullptr},
    {REG_NOISE, 94, "Spine:Noise:Early:Turbulence", 'R', 0.5f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PVWRG", 40, -1, -1, nullptr},
    {REG_NOISE, 95, "Spine:Noise:Early:Threshold", 'R', 0.5f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PVWRG", 41, -1, -1, nullptr},
    {REG_NOISE, 96, "Spine:Noise:Late:Amount", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "FPVWRG", 42, -1, -1, nullptr},
    {REG_NOISE, 97, "Spine:Noise:Late:Turbulence", 'R', 0.5f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PVWRG", 43, -1, -1, nullptr},
    {REG_NOISE, 98, "Spine:Noise:Late:Smooth", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 44, -1, -1, nullptr},
    {REG_NOISE, 100, "Spine:Noise:Seed", 'I', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, 1, 4, "PVWRGN", 45, -1, -1, nullptr},
    {REG_RESOLUTION, 108, "Segments:Resolution:Length", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 0, 1, 21, "FRGQ", 13, -1, -1, nullptr},
    {REG_RESOLUTION, 109, "Segments:Resolution:Radial", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 0, 1, 22, "FRGQ", 14, -1, -1, nullptr},
    {REG_SPLITS, 110, "Skin:Splits:Chance", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PDVWRG", 87, -1, -1, nullptr},
    {REG_SPLITS, 111, "Skin:Splits:Blend", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 1, 1, 4, "FRG", 88, -1, -1, nullptr},
    {REG_SPLITS, 112, "Skin:Splits:Spread 1", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 89, -1, -1, nullptr},
    {REG_SPLITS, 113, "Skin:Splits:Spread 2", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 90, -1, -1, nullptr},
    {REG_SPLITS, 114, "Skin:Splits:Balance", 'R', 0.5f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 91, -1, -1, nullptr},
    {REG_SPLITS, 115, "Skin:Splits:Seed", 'I', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, 1, 4, "PVWRGN", 92, -1, -1, nullptr},
    {REG_SPLITS, 116, "Skin:Splits:Smooth:Inner", 'R', 0.25f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 93, -1, -1, nullptr},
    {REG_SPLITS, 117, "Skin:Splits:Smooth:Outer", 'R', 0.5f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 94, -1, -1, nullptr},
    {REG_DECORATOR, 134, "Decorator:Enabled", 'B', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "VWRG", 173, -1, -1, nullptr},
    {REG_DECORATOR, 135, "Decorator:Position", 'R', 0.5f, 0.25f, 0.0f, 1.0f, 0, 1, 4, "PVWRG", 174, -1, -1, nullptr},
    {REG_DECORATOR, 136, "Decorator:Scale", 'R', 1.05f, 0.0f, 1.0f, 2.0f, 0, 1, 1, "FPVWRG", 175, -1, -1, nullptr},
    {REG_SKIN, 12, "Skin:Type", 'I', 0.0f, 0.0f, 0.0f, 3.0f, -1, 1, 4, "RSA", 56, -1, -1, "Polygons|SubD surface (rectangular attachments)|SubD surface (arbitrary attachments)|Spine only"},
    {REG_SKIN, 137, "Skin:Visibility", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "PWR", 57, -1, -1, nullptr},
    {REG_SKIN, 13, "Segments:Radial:Absolute", 'I', 3.0f, 0.0f, 0.0f, 100000.0f, -1, 1, 1, "FPWR", 11, -1, -1, nullptr},
    {REG_SKIN, 14, "Segments:Radial: + Relative", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PWR", 12, 13, -1, nullptr},
    {REG_SKIN, 15, "Skin:Radius:Absolute", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 5, "FPWVR", 58, -1, -1, nullptr},
    {REG_SKIN, 16, "Skin:Radius:+ % of parent", 'R', 0.75f, 0.05f, 0.0f, FLT_MAX, 1, 1, 4, "PWVR", 59, 15, -1, nullptr},
    {REG_SKIN, 143, "Skin:Radius:Clamp to parent", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "R", 60, -1, -1, nullptr},
    {REG_SKIN, 144, "Skin:Radius:Length compensation", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "PWVR", 61, -1, -1, nullptr},
    {REG_SKIN, 145, "Skin:Radius:Length kill ratio", 'R', 500.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "PWVR", 62, -1, -1, nullptr},
    {REG_SKIN, 17, "Skin:Light seam reduction", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 1, "FPWVRG", 63, -1, -1, nullptr},
    {REG_SKIN, 72, "Skin:Roll", 'R', 0.0f, 0.0f, -1.0f, 1.0f, 1, 1, 4, "PWVRG", 64, -1, -1, nullptr},
    {REG_SKIN, 121, "Skin:Smooth", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 4, "PWVG", 65, -1, -1, nullptr},
    {REG_SKIN, 18, "Materials:Branch", 'I', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 4, "RM", 108, -1, 29, nullptr},
    {REG_SKIN, 159, "Materials:Extension", 'I', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 4, "RM", 109, -1, 29, nullptr},
    {REG_SKIN, 141, "Skin:Squash:Amount", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 1, "FPWVR", 85, -1, -1, nullptr},
    {REG_SKIN, 142, "Skin:Squash:Rotate", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "FPWVR", 86, -1, -1, nullptr},
    {REG_UV_MAPPING, 158, "UV Mapping:Style", 'I', 0.0f, 0.0f, 0.0f, 2.0f, -1, 1, 4, "R", 95, -1, -1, "Unrestricted|U locked [0, 1], V unrestricted|U and V locked [0, 1]"},
    {REG_UV_MAPPING, 19, "UV Mapping:U:Absolute", 'I', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 4, "PWVR", 96, -1, -1, nullptr},
    {REG_UV_MAPPING, 20, "UV Mapping:U:+ Relative", 'R', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 4, "PWVR", 97, -1, -1, nullptr},
    {REG_UV_MAPPING, 21, "UV Mapping:U:Offset", 'R', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 1, 1, 4, "PWVR", 98, -1, -1, nullptr},
    {REG_UV_MAPPING, 22, "UV Mapping:U:Twist:Amount", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 4, "PWVR", 101, -1, -1, nullptr},
    {REG_UV_MAPPING, 23, "UV Mapping:U:Twist:Random flip", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "R", 102, -1, -1, nullptr},
    {REG_UV_MAPPING, 164, "UV Mapping:U:Fractional:Enable", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "RSA", 99, -1, -1, nullptr},
    {REG_UV_MAPPING, 165, "UV Mapping:U:Fractional:Value", 'R', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 4, "PWVR", 100, -1, -1, nullptr},
    {REG_UV_MAPPING, 24, "UV Mapping:V:Style", 'I', 1.0f, 0.0f, 0.0f, 2.0f, -1, 1, 4, "R", 103, -1, -1, "Absolute|Relative (keep aspect ratio)|Relative"},
    {REG_UV_MAPPING, 25, "UV Mapping:V:Anchor", 'I', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "R", 104, -1, -1, "Start|End"},
    {REG_UV_MAPPING, 26, "UV Mapping:V:Scale", 'R', 1.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 4, "PWVR", 105, -1, -1, nullptr},
    {REG_UV_MAPPING, 27, "UV Mapping:V:Offset", 'R', 0.0f, 1.0f, -FLT_MAX, FLT_MAX, 1, 1, 4, "PWVR", 106, -1, -1, nullptr},
    {REG_UV_MAPPING, 133, "UV Mapping:V:Override V coords for extensions", 'B', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "R", 107, -1, -1, nullptr},
    {REG_DISPLACEMENT, 29, "Displacement:Source", 'I', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, -1, 1, 4, "GX", 112, -1, -1, nullptr},
    {REG_DISPLACEMENT, 30, "Displacement:Mapping", 'I', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "G", 113, -1, -1, "Use UVs|Fit to geometry"},
    {REG_DISPLACEMENT, 28, "Displacement:Amount", 'R', 0.5f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "FPWVRG", 110, -1, -1, nullptr},
    {REG_DISPLACEMENT, 139, "Displacement:Sharpness", 'R', 0.5f, 0.0f, 0.0f, 1.0f, 1, 1, 4, "FRG", 111, -1, -1, nullptr},
    {REG_DISPLACEMENT, 31, "Displacement:U scale", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "PWVRG", 114, -1, -1, nullptr},
    {REG_DISPLACEMENT, 32, "Displacement:V scale", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "PWVRG", 115, -1, -1, nullptr},
    {REG_DISPLACEMENT, 33, "Displacement:Fine:Amount", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "FPWVRG", 117, -1, -1, nullptr},
    {REG_DISPLACEMENT, 140, "Displacement:Fine:Sharpness", 'R', 0.5f, 0.0f, 0.0f, 1.0f, 1, 1, 4, "FRG", 118, -1, -1, nullptr},
    {REG_DISPLACEMENT, 34, "Displacement:Fine:Scale", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "PWVRG", 119, -1, -1, nullptr},
    {REG_DISPLACEMENT, 35, "Displacement:Seed", 'I', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 1, 4, "PWVRGN", 116, -1, -1, nullptr},
    {REG_DISPLACEMENT, 36, "Displacement:Shape:Amount", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 5, "FPWVRG", 120, -1, -1, nullptr},
    {REG_DISPLACEMENT, 37, "Displacement:Shape:Twist", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "PWVRG", 121, -1, -1, nullptr},
    {REG_DISPLACEMENT, 38, "Displacement:Shape:Scale", 'R', 2.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "PWVRG", 122, -1, -1, nullptr},
    {REG_DISPLACEMENT, 39, "Displacement:Shape:Seed", 'I', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 1, 4, "PWVRGN", 123, -1, -1, nullptr},
    {REG_DISPLACEMENT, 41, "Displacement:Flares:Radius", 'R', 0.5f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "PWVRG", 124, -1, -1, nullptr},
    {REG_DISPLACEMENT, 42, "Displacement:Flares:Height", 'R', 0.25f, 0.0f, 0.0f, 1.0f, 1, 1, 7, "FPWVRG", 126, -1, -1, nullptr},
    {REG_DISPLACEMENT, 43, "Displacement:Flares:Pinch", 'R', 0.5f, 0.0f, 0.0f, 1.0f, 1, 1, 1, "FPWVRG", 127, -1, -1, nullptr},
    {REG_DISPLACEMENT, 44, "Displacement:Flares:Angle", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 1, 1, 1, "FPWVRG", 128, -1, -1, nullptr},
    {REG_DISPLACEMENT, 40, "Displacement:Flares:Noise scale", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 1, "FPWVRG", 125, -1, -1, nullptr},
    {REG_DISPLACEMENT, 45, "Displacement:Flares:Seed", 'I', 15000.0f, 15000.0f, 0.0f, 30000.0f, 1, 1, 4, "PWVRGN", 129, -1, -1, nullptr},
    {REG_PHYSICS, 59, "Physics:Bone style", 'I', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "RSA", 159, -1, -1, "Absolute|Relative"},
    {REG_PHYSICS, 52, "Physics:Bones", 'I', 1.0f, 0.0f, 0.0f, 100000.0f, -1, 1, 1, "FPWVDG", 160, -1, -1, nullptr},
    {REG_PHYSICS, 61, "Physics:Density", 'R', 1.0f, 0.1f, 0.0f, FLT_MAX, 0, 1, 1, "FPWVRG", 163, -1, -1, nullptr},
    {REG_PHYSICS, 60, "Physics:Breakable chance", 'R', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 2, "FPWVG", 164, -1, -1, nullptr},
    {REG_PHYSICS, 62, "Physics:Radius scalar", 'R', 1.0f, 0.0f, 0.001f, FLT_MAX, -1, 1, 1, "FPWG", 161, -1, -1, nullptr},
    {REG_PHYSICS, 63, "Physics:Length scalar", 'R', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "PWG", 162, -1, -1, nullptr},
    {REG_HAND_DRAWN, 71, "Hand Drawn:Convert to hand drawn", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "RAB", 0, -1, -1, nullptr},
    {REG_HAND_DRAWN, 170, "Hand Drawn:Fit to mesh", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "RAB", 1, -1, -1, nullptr},
    {REG_HAND_DRAWN, 67, "Hand Drawn:New:Control point style", 'I', 0.0f, 0.0f, 0.0f, 2.0f, -1, 1, 4, "R", 2, -1, -1, "Corner|Linear|Smooth"},
    {REG_HAND_DRAWN, 66, "Hand Drawn:New:Curve fit", 'R', 0.75f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PW", 3, -1, -1, nullptr},
    {REG_HAND_DRAWN, 69, "Hand Drawn:Resample:Control point style", 'I', 0.0f, 0.0f, 0.0f, 2.0f, -1, 1, 4, "RH", 4, -1, -1, "Corner|Linear|Smooth"},
    {REG_HAND_DRAWN, 68, "Hand Drawn:Resample:Curve fit scalar", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, -1, 1, 4, "PWH", 5, -1, -1, nullptr},
    {REG_GROWTH, 75, "Growth:Speed scale", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "FPWVRCT", 144, -1, -1, nullptr},
    {REG_GROWTH, 76, "Growth:Radius", 'R', 0.0f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "FRCT", 145, -1, -1, nullptr},
    {REG_GROWTH, 78, "Growth:Smoothing", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 4, "PWVRCT", 146, -1, -1, nullptr},
    {REG_GROWTH, 85, "Growth:Timing:Start %", 'R', 1.0f, 0.0f, 0.0f, 1.0f, 1, 1, 4, "PWVRCT", 150, -1, -1, nullptr},
    {REG_GROWTH, 86, "Growth:Timing:Style", 'I', 0.0f, 0.0f, 0.0f, 2.0f, 1, 1, 4, "RST", 149, -1, -1, "In place|Parent|Parent's start and end"},
    {REG_GROWTH, 87, "Growth:Timing:Offset", 'I', 0.0f, 0.0f, 0.0f, 100000.0f, 1, 1, 4, "PWVRCT", 151, -1, -1, nullptr},
    {REG_GROWTH, 77, "Growth:Noise:Wobble:Amount", 'R', 0.1f, 0.0f, 0.0f, 1.0f, 1, 1, 7, "FPWVRCT", 152, -1, -1, nullptr},
    {REG_GROWTH, 88, "Growth:Noise:Wobble:Frequency", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PWVRCT", 153, -1, -1, nullptr},
    {REG_GROWTH, 89, "Growth:Mapping:Animate displacement", 'B', 0.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "RST", 158, -1, -1, nullptr},
    {REG_GROWTH, 90, "Growth:Mapping:Animate texture", 'B', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "RST", 157, -1, -1, nullptr},
    {REG_GROWTH, 147, "Growth:Noise:Seed", 'I', 15000.0f, 15000.0f, 0.0f, 30000.0f, 0, 1, 4, "PWVRTN", 156, -1, -1, nullptr},
    {REG_GROWTH, 148, "Growth:Noise:Speed:Amount", 'R', 0.5f, 0.0f, 0.0f, FLT_MAX, 1, 1, 7, "FPWVRCT", 154, -1, -1, nullptr},
    {REG_GROWTH, 149, "Growth:Noise:Speed:Frequency", 'R', 1.0f, 0.0f, 0.0f, FLT_MAX, 0, 1, 4, "PWVRCT", 155, -1, -1, nullptr},
    {REG_GROWTH, 174, "Growth:Allow extension control", 'B', 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "R", 148, -1, -1, nullptr},
    {REG_GROWTH, 175, "Growth:Unfurl", 'R', 0.0f, 0.0f, 0.0f, 1.0f, 1, 1, 7, "FPWVRT", 147, -1, -1, nullptr},
    {REG_SHAPE_CONTROL, 122, "Shape Control:Style", 'I', 0.0f, 0.0f, 0.0f, 2.0f, 0, 1, 4, "RSA", 50, -1, -1, "None|Sphere|Enabled force meshes"},
    {REG_SHAPE_CONTROL, 123, "Shape Control:Position", 'R', 0.75f, 0.05f, -FLT_MAX, FLT_MAX, 1, 1, 4, "PWVR", 51, -1, -1, nullptr},
    {REG_SHAPE_CONTROL, 124, "Shape Control:Size:Absolute", 'R', 0.0f, 0.05f, 0.0f, FLT_MAX, 1, 1, 1, "FPWVR", 54, -1, -1, nullptr},
    {REG_SHAPE_CONTROL, 125, "Shape Control:Size:+ % of size", 'R', 1.5f, 0.0f, 0.0f, FLT_MAX, 1, 1, 4, "PWVR", 55, -1, -1, nullptr},
    {REG_SHAPE_CONTROL, 126, "Shape Control:Distribution", 'R', 0.75f, 0.05f, 0.0f, 1.0f, 1, 1, 4, "PWDR", 53, -1, -1, nullptr},
    {REG_SHAPE_CONTROL, 163, "Shape Control:Distribution style", 'I', 1.0f, 0.0f, 0.0f, 1.0f, 0, 1, 4, "RSA", 52, -1, -1, "Branches only|All descendants"},
    {REG_VERTEX_COLOR, 153, "Vertex Color:Red:Value", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 3, 1, 1, "FPWVR", 166, -1, -1, nullptr},
    {REG_VERTEX_COLOR, 155, "Vertex Color:Green:Value", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 3, 1, 1, "FPWVR", 168, -1, -1, nullptr},
    {REG_VERTEX_COLOR, 160, "Vertex Color:Hidden Green:Value", 'R', 0.5f, 0.5f, 0.0f, 1.0f, 3, 1, 4, "PWVR", 171, -1, -1, nullptr},
    {REG_VERTEX_COLOR, 157, "Vertex Color:Blue:Value", 'R', 0.0f, 0.0f, -FLT_MAX, FLT_MAX, 3, 1, 1, "FPWVR", 170, -1, -1, nullptr},
    {REG_VERTEX_COLOR, 152, "Vertex Color:Red:Style", 'I', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "RA", 165, -1, -1, "Set|Offset from parent"},
    {REG_VERTEX_COLOR, 154, "Vertex Color:Green:Style", 'I', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "RA", 167, -1, -1, "Set|Offset from parent"},
    {REG_VERTEX_COLOR, 156, "Vertex Color:Blue:Style", 'I', 1.0f, 0.0f, 0.0f, 1.0f, -1, 1, 4, "RA", 169, -1, -1, "Set|Offset from parent"},
};

constexpr int kRowCount = static_cast<int>(sizeof(kBranchRows) / sizeof(kBranchRows[0]));
// Catches a row that was added without raising BranchValue::COUNT, or the reverse, when compiling.
// It compares counts alone; repeated positions are found at run time by CheckPropertyTemplate.
static_assert(kRowCount == BranchValue::COUNT, "one row per branch record");

// Turns one table row into a full record. The flags of the row "Segments:Length:Absolute",
// "FPDWRG", switch on the profile curve, the parent-level curves, the distribution display and the
// value, and make a change recompute the node and rebuild its geometry. As V is missing, the
// record offers no variance.
void WriteRecord(SPropertyRecord& r, const SBranchRow& row)
{
    // Starts from a default record, so nothing from an earlier write survives and writing a row
    // twice gives the same result.
    r = SPropertyRecord();
    r.m_sPath = row.pszName;
    r.m_vOptionNames = SplitOptionNames(row.pszOptions);
    SetRecordTypeAndDefaults(r, row.cType == 'B'   ? LUM_PROPERTY_BOOLEAN
                                : row.cType == 'I' ? LUM_PROPERTY_INTEGER
                                                   : LUM_PROPERTY_REAL,
                             row.fDefault, row.fVariance);
    // These fields are set after SetRecordTypeAndDefaults, so the row's own limits, presets and
    // references are what the record ends up with.
    r.m_nUpdateGroup = row.nSeed;
    r.m_fLowerLimit = row.fMin;
    r.m_fUpperLimit = row.fMax;
    r.m_nListCurvePreset = row.nParentPreset;
    r.m_nProfilePreset = row.nProfilePreset;
    r.m_nAlternativeRecord = row.nCompanion;
    r.m_nPairedRecord = row.nPaired;
    // The default row offers value and variance; each row names the flags it keeps.
    r.m_bFlagA4 = false;
    r.m_bShowValue = false;
    for (const char* p = row.pszFlags; *p != '\0'; ++p)
    {
        // A letter without a case is passed over silently, so a mistyped flag shows up as a
        // missing behavior and not as an error. The flag 'B' is unrelated to the type letter 'B':
        // it sets the plain Boolean mark and leaves the type alone.
        switch (*p)
        {
        case 'F': r.m_bCurve = true; break;
        case 'P': r.m_bGeneratorCurve = true; break;
        case 'D': r.m_bCurveDisplayA = true; break;
        case 'K': r.m_bCurveDisplayB = true; break;
        case 'V': r.m_bFlagA4 = true; break;
        case 'W': r.m_bShowValue = true; break;
        case 'R': r.m_bInvalidatesNode = true; break;
        case 'G': r.m_bInvalidatesGeometry = true; break;
        case 'M': r.m_bMaterialList = true; break;
        case 'X': r.m_bDisplacementSource = true; break;
        case 'S': r.m_bRefreshBarWhenSelected = true; break;
        case 'A': r.m_bUpdatesPropertyStates = true; break;
        case 'C': r.m_bCurveFlagC6 = true; break;
        case 'H': r.m_bRefitsHandDrawn = true; break;
        case 'B': r.m_bPlainBoolean = true; break;
        case 'Q': r.m_bCurveFlagD6 = true; break;
        case 'T': r.m_bInvalidatesRoot = true; break;
        case 'L': r.m_bCurveFlagE0 = true; break;
        case 'N': r.m_bFlagE1 = true; break;
        default: break;
        }
    }
}

// Writes the rows of one registrar, in table order.
void RunRegistrar(PropertyRecordTable& v, int nRegistrar)
{
    // Scans the whole table, so rows of one registrar may stand anywhere in it. The vector must
    // already hold BranchValue::COUNT records, since the index is used without a bounds check.
    for (const SBranchRow& row : kBranchRows)
        if (row.nRegistrar == nRegistrar)
            WriteRecord(v[row.nIndex], row);
}

}  // namespace

// ---- Registration ----

void CBranchNode::RegisterProperties()
{
    // The records are shared by the class, and a filled table means that registration has run.
    // Later calls return here and leave the records as they are.
    if (!Records().empty())
        return;
    // The order is part of the contract with the table's seed column: a row with seed 2 refers to
    // "Random Seeds:LOD".
    SeedNames() = {"Random Seeds:Spine", "Random Seeds:Branch", "Random Seeds:LOD", "Random Seeds:Vertex colors"};
    // Sizes the table before the first registrar, because RunRegistrar writes straight into its
    // slots. The registrars write separate slots and could run in any order between this line and
    // the final check.
    Records().assign(BranchValue::COUNT, SPropertyRecord());
    RegisterSpineProperties();
    RegisterSkinProperties();
    RegisterDynamicLodProperties();
    RegisterWindProperties();
    RegisterSeasonProperties();
    RegisterPhysicsProperties();
    RegisterHandDrawnProperties();
    RegisterGrowthProperties();
    RegisterLightmapProperties();
    RegisterPathProperties();
    RegisterNoiseProperties();
    RegisterResolutionProperties();
    RegisterSplitProperties();
    RegisterShapeControlProperties();
    RegisterDecoratorProperties();
    RegisterVertexColorProperties();
    // Has to come last: it derives the display order and ends the program if the template does not
    // fit together.
    CheckPropertyTemplate();
}

void CBranchNode::RegisterSpineProperties() { RunRegistrar(Records(), REG_SPINE); }
// Besides its own rows, this runs the five registrars for UV mapping, displacement, welding,
// subdivision and intersection blending, which is why RegisterProperties does not call them. A new
// registrar constant needs a call on one of the two levels, or its slots keep default records.
void CBranchNode::RegisterSkinProperties()
{
    RunRegistrar(Records(), REG_SKIN);
    RegisterUvMappingProperties();
    RegisterDisplacementProperties();
    RegisterWeldingProperties();
    RegisterSkinSubdivisionProperties();
    RegisterIntersectionBlendProperties();
}
void CBranchNode::RegisterUvMappingProperties() { RunRegistrar(Records(), REG_UV_MAPPING); }
void CBranchNode::RegisterDisplacementProperties() { RunRegistrar(Records(), REG_DISPLACEMENT); }
void CBranchNode::RegisterWeldingProperties() { RunRegistrar(Records(), REG_WELDING); }
void CBranchNode::RegisterSkinSubdivisionProperties() { RunRegistrar(Records(), REG_SKIN_SUBDIVISION); }
void CBranchNode::RegisterIntersectionBlendProperties() { RunRegistrar(Records(), REG_INTERSECTION_BLEND); }
void CBranchNode::RegisterDynamicLodProperties() { RunRegistrar(Records(), REG_DYNAMIC_LOD); }
void CBranchNode::RegisterWindProperties() { RunRegistrar(Records(), REG_WIND); }
void CBranchNode::RegisterSeasonProperties() { RunRegistrar(Records(), REG_SEASON); }
void CBranchNode::RegisterPhysicsProperties() { RunRegistrar(Records(), REG_PHYSICS); }
void CBranchNode::RegisterHandDrawnProperties() { RunRegistrar(Records(), REG_HAND_DRAWN); }
void CBranchNode::RegisterGrowthProperties() { RunRegistrar(Records(), REG_GROWTH); }
void CBranchNode::RegisterLightmapProperties() { RunRegistrar(Records(), REG_LIGHTMAP); }
void CBranchNode::RegisterPathProperties() { RunRegistrar(Records(), REG_PATH); }
void CBranchNode::RegisterNoiseProperties() { RunRegistrar(Records(), REG_NOISE); }
void CBranchNode::RegisterResolutionProperties() { RunRegistrar(Records(), REG_RESOLUTION); }
void CBranchNode::RegisterSplitProperties() { RunRegistrar(Records(), REG_SPLITS); }
void CBranchNode::RegisterShapeControlProperties() { RunRegistrar(Records(), REG_SHAPE_CONTROL); }
void CBranchNode::RegisterDecoratorProperties() { RunRegistrar(Records(), REG_DECORATOR); }
void CBranchNode::RegisterVertexColorProperties() { RunRegistrar(Records(), REG_VERTEX_COLOR); }

// Builds the display order as the inverse of the position column: element p holds the index of the
// record shown at place p. "Hand Drawn:Convert to hand drawn" has position 0 and index 71, so
// element 0 becomes 71; "Segments:Accuracy" has position 6 and index 0, so element 6 becomes 0.
void CBranchNode::CheckPropertyTemplate()
{
    const PropertyRecordTable& vRecords = Records();
    // The value -1 marks a place that no row has claimed yet, which works because record indices
    // start at 0.
    std::vector<int> vOrder(vRecords.size(), -1);
    // If the sizes differ, the loop leaves on its first pass before it touches vOrder, whose size
    // would then not suit the positions.
    bool bComplete = vRecords.size() == static_cast<size_t>(kRowCount);
    for (const SBranchRow& row : kBranchRows)
    {
        // The range is tested before vOrder is indexed. A separate search for gaps is not needed:
        // as many rows as places, all in range and none repeated, must fill every place.
        if (!bComplete || row.nPosition < 0 || row.nPosition >= kRowCount || vOrder[row.nPosition] != -1)
        {
            bComplete = false;
            break;
        }
        vOrder[row.nPosition] = row.nIndex;
    }
    if (!bComplete)
    {
        LumSysApp::PrintMessage("<alert>[INTERNAL ERROR - %s]The property template does not have matching property "
                                "order and property record vectors.\n",
                                GetName().c_str());
        // A template that does not fit together would put wrong properties in the display, so the
        // process ends here with -1 and does not go on with a partial order.
        std::exit(-1);
    }
    // Published after the whole table has passed, so readers of Order() do not meet the -1 marks.
    Order() = vOrder;
}

// ---- Property rules ----

namespace {

// Finds the text anywhere in the name, not just at its start, and respects case. That is how
// "Subdivision:" matches "Skin:Subdivision:Smooth".
bool NameHas(const std::string& name, const char* psz) { return name.find(psz) != std::string::npos; }

// The properties that still have a meaning on a decorator. The full "Materials:Branch" is
// deliberate in its effect: a looser "Materials:" would let "Materials:Extension" through as well.
bool IsDecoratorKeep(const std::string& name)
{
    return NameHas(name, "Decorator:") || NameHas(name, "Materials:Branch") || NameHas(name, "UV Mapping:") ||
           NameHas(name, "Lightmap:");
}

// Answers null for an index outside the table and for an empty slot. The helpers below turn that
// into 0, false or no action, so the rules need no tests of their own.
LumProperty* TableEntry(const NodePropertyTable& vTable, int n)
{
    return (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? vTable[n] : nullptr;
}

// A missing entry reads as 0, which is also the first option of a choice. Where that difference
// matters, as in GetSuffixedTypeName, the caller tests for the entry itself.
int TableInt(const NodePropertyTable& vTable, int n)
{
    LumProperty* p = TableEntry(vTable, n);
    return p != nullptr ? p->GetInt() : 0;
}

bool TableBool(const NodePropertyTable& vTable, int n)
{
    LumProperty* p = TableEntry(vTable, n);
    // Reads the Boolean member of the raw value directly, so the index should be that of a Boolean
    // record. A missing entry is false.
    return p != nullptr && p->GetRawValue().m_ucBool != 0;
}

void SetEnabledIf(LumProperty* p, bool bEnabled)
{
    if (p != nullptr)
        p->SetEnabled(bEnabled);
}

}  // namespace

// Decides whether one property is listed for a node. It also has a side effect: on a branch that
// is not a decorator, each call sets the enabled state of related properties from the node's
// current values, whichever property was asked about. GetPropertyState does the same work for a
// generator's table, with some different rules.
bool CBranchNode::IsPropertyShown(LumProperty* pProperty)
{
    using namespace BranchValue;
    if (pProperty == nullptr)
        return false;
    const std::string name = pProperty->GetName();
    // Compares pointers, so pProperty must be the node's own edit property. Since it is not null
    // here, an index without a property cannot match.
    auto is = [&](int n) { return pProperty == GetEditProperty(n); };
    if (!GetModelSettings().m_bVertexColors && NameHas(name, "Vertex Color:"))
        return false;
    // Hidden in every mode. Of the plain numbers, 111 is "Skin:Splits:Blend", 48, 47 and 74 are
    // the intersection texture blend, and 66 to 69 are the hand-drawn settings for new and
    // resampled curves.
    for (int n : {int(VERTEX_COLOR_HIDDEN_GREEN), int(DECORATOR_ENABLED), 111, 48, 47, 74, 66, 67, 68, 69})
        if (is(n))
            return false;
    // On a decorator everything outside the short keep list disappears, and the enabled states are
    // left as they were, since the rules for them are in the other branch.
    if (GetBoolValue(DECORATOR_ENABLED))
    {
        if (!IsDecoratorKeep(name))
            return false;
    }
    else
    {
        // These two settings depend on how the node was placed and not on another property: they
        // are enabled if the placement flags carry the inherited mark.
        const bool bInheritsShapeControl = (m_ucPlacementFlags & PLACE_INHERITED_BRANCH_MARK) != 0;
        SetEnabledIf(GetEditProperty(SHAPE_SCALE_LENGTH), bInheritsShapeControl);
        SetEnabledIf(GetEditProperty(STOP_SHAPE_CONTROL), bInheritsShapeControl);
        // The styles are 0 "None", 1 "Sphere" and 2 "Enabled force meshes". Position, both sizes
        // and the distribution style need the sphere, while the distribution also stays enabled
        // for force meshes.
        const int s = GetEnumValue(SHAPE_CONTROL_STYLE);
        SetEnabledIf(GetEditProperty(SHAPE_CONTROL_POSITION), s == 1);
        SetEnabledIf(GetEditProperty(SHAPE_CONTROL_DISTRIBUTION), s != 0);
        SetEnabledIf(GetEditProperty(SHAPE_CONTROL_SIZE_ABSOLUTE), s == 1);
        SetEnabledIf(GetEditProperty(SHAPE_CONTROL_SIZE_PERCENT), s == 1);
        SetEnabledIf(GetEditProperty(SHAPE_CONTROL_DISTRIBUTION_STYLE), s == 1);
        // Unlike the shape control rules, these two change the property being asked about, and a
        // name with neither part keeps its state. A spine-only skin counts as not SubD, so its
        // welding settings are enabled and its subdivision settings disabled.
        const int k = GetEnumValue(SKIN_TYPE);
        const bool bSubd = k == SKIN_SUBD_RECTANGULAR || k == SKIN_SUBD_ARBITRARY;
        if (NameHas(name, "Subdivision:"))
            pProperty->SetEnabled(bSubd);
        if (NameHas(name, "Welding:"))
            pProperty->SetEnabled(!bSubd);
        // The U tiling comes either from the absolute and relative pair or from the fractional
        // value. The switch enables one side and disables the other, so both are not editable at
        // the same time.
        const bool bFractional = GetBoolValue(U_FRACTIONAL_ENABLE);
        SetEnabledIf(GetEditProperty(U_ABSOLUTE), !bFractional);
        SetEnabledIf(GetEditProperty(U_RELATIVE), !bFractional);
        SetEnabledIf(GetEditProperty(U_FRACTIONAL_VALUE), bFractional);
    }
    // Tested after the decorator split, so these wind settings are hidden for both kinds of
    // branch.
    if (is(WIND_OFFSET) || is(WIND_ROTATION) || is(WIND_EDIT_GLOBAL))
        return false;
    const CTreeModel* pModel = GetModel();
    // The level offset depends on the model's wind state as well. A node without a model has no
    // state to rule it out and shows the property.
    if (is(WIND_LEVEL_OFFSET) && pModel != nullptr && pModel->m_nWindStateType == 8)
        return false;
    return true;
}

// The counterpart of IsPropertyShown for a generator: values come from vTable and not from the
// node, and the caller passes in whether vertex colors are in use. It too updates enabled states
// while answering. It leaves the welding settings and the two settings that depend on a node's
// placement as they are.
bool CBranchNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool /*bGeneratorFlag*/,
                                   bool bVertexColors)
{
    using namespace BranchValue;
    if (pProperty == nullptr)
        return false;
    const std::string name = pProperty->GetName();
    auto is = [&](int n) { return pProperty == TableEntry(vTable, n); };
    if (!bVertexColors && NameHas(name, "Vertex Color:"))
        return false;
    // The list used for nodes with two differences: "Hand Drawn:Fit to mesh" is hidden as well,
    // and the hidden green vertex color is not in it.
    for (int n : {int(DECORATOR_ENABLED), 111, 48, 47, 74, 66, 67, 68, 69, int(FIT_TO_MESH)})
        if (is(n))
            return false;
    if (TableBool(vTable, DECORATOR_ENABLED))
    {
        if (!IsDecoratorKeep(name))
            return false;
    }
    else
    {
        // Position and scale of a decorator are left out when the generator is an ordinary branch.
        // On a decorator they pass through the "Decorator:" part of the keep list.
        if (is(DECORATOR_POSITION) || is(DECORATOR_SCALE))
            return false;
        // A table without the style entry reads as 0, "None", which disables all five shape
        // control settings.
        const int s = TableInt(vTable, SHAPE_CONTROL_STYLE);
        SetEnabledIf(TableEntry(vTable, SHAPE_CONTROL_POSITION), s == 1);
        SetEnabledIf(TableEntry(vTable, SHAPE_CONTROL_SIZE_ABSOLUTE), s == 1);
        SetEnabledIf(TableEntry(vTable, SHAPE_CONTROL_SIZE_PERCENT), s == 1);
        SetEnabledIf(TableEntry(vTable, SHAPE_CONTROL_DISTRIBUTION_STYLE), s == 1);
        SetEnabledIf(TableEntry(vTable, SHAPE_CONTROL_DISTRIBUTION), s != 0);
        // Whether a spine is broken is shown on single nodes, where IsPropertyShown lets it
        // through, and left out for a generator.
        if (is(BREAK_BROKEN))
            return false;
        // The skin type is shown whatever its value, so the answer is given before the rules that
        // depend on that value.
        if (is(SKIN_TYPE))
            return true;
        const int k = TableInt(vTable, SKIN_TYPE);
        // Changes the queried property if its name has this part, so the subdivision settings are
        // brought up to date one by one as they are asked for.
        if (NameHas(name, "Subdivision:"))
            pProperty->SetEnabled(k == SKIN_SUBD_RECTANGULAR || k == SKIN_SUBD_ARBITRARY);
        const bool bFractional = TableBool(vTable, U_FRACTIONAL_ENABLE);
        SetEnabledIf(TableEntry(vTable, U_ABSOLUTE), !bFractional);
        SetEnabledIf(TableEntry(vTable, U_RELATIVE), !bFractional);
        SetEnabledIf(TableEntry(vTable, U_FRACTIONAL_VALUE), bFractional);
    }
    // The lightmap weight passes the decorator's keep list through its "Lightmap:" prefix and is
    // still turned down here, so a generator does not list it in either mode.
    if (is(WIND_OFFSET) || is(WIND_ROTATION) || is(WIND_EDIT_GLOBAL) || is(LIGHTMAP_WEIGHT))
        return false;
    return true;
}

std::string CBranchNode::GetSuffixedTypeName(const NodePropertyTable& vTable) const
{
    // Needed because TableInt reads a missing entry as 0, the place of "Polygons" among the
    // options. Without this test a table that has no skin type would be named as a polygon branch.
    if (TableEntry(vTable, BranchValue::SKIN_TYPE) == nullptr)
        return "Branch";
    switch (TableInt(vTable, BranchValue::SKIN_TYPE))
    {
    case SKIN_POLYGONS: return "Branch_Polygons";
    case SKIN_SUBD_RECTANGULAR:
    case SKIN_SUBD_ARBITRARY: return "Branch_SubD";
    case SKIN_SPINE_ONLY: return "Branch_Spine";
    // A value outside the known skin types gets the plain name without a suffix.
    default: return "Branch";
    }
}

// The decorator switch is asked first and wins over the skin type, so a decorator with a SubD skin
// still gets the decorator icon. Polygon skins, unknown values and tables without a skin type
// share the general branch icon.
const char* CBranchNode::GetGeneratorIconFile(const NodePropertyTable& vTable)
{
    if (TableBool(vTable, BranchValue::DECORATOR_ENABLED))
        return "/../app_data/generator_branch_node_decorator.tga";
    const int k = TableInt(vTable, BranchValue::SKIN_TYPE);
    if (k == SKIN_SUBD_RECTANGULAR || k == SKIN_SUBD_ARBITRARY)
        return "/../app_data/generator_branches_subd.tga";
    if (k == SKIN_SPINE_ONLY)
        return "/../app_data/generator_branch_spine.tga";
    return "/../app_data/generator_branch_node.tga";
}

void CBranchNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups, const NodePropertyTable* pTable,
                                    bool bGeneratorsEdited)
{
    // With a table the decorator switch is read from it; with null the node's own value decides.
    // This lets one function serve nodes and generators.
    const bool bDecorator =
        pTable != nullptr ? TableBool(*pTable, BranchValue::DECORATOR_ENABLED) : GetBoolValue(BranchValue::DECORATOR_ENABLED);
    // Returns before the list is cleared, so for a decorator vGroups keeps what the caller put in
    // it.
    if (bDecorator)
        return;
    vGroups.clear();
    // The generation tab comes first in the list and is added when generators are being edited.
    if (bGeneratorsEdited)
        AddPropertyGroup(vGroups, "Gen", "Generation:");
    AddPropertyGroup(vGroups, "Spine", "Spine:|Forces:");
    AddPropertyGroup(vGroups, "Shape", "Shape Control:");
    AddPropertyGroup(vGroups, "Skin", "Skin:");
    // The second text holds name parts separated by '|'. "Lightmap" is given both here and for the
    // material tab, so the lightmap settings are offered in two places. None of the parts names
    // the "Physics:", "Dynamic LOD:" or "Decorator:" records.
    AddPropertyGroup(vGroups, "UV", "UV Mapping|Lightmap");
    AddPropertyGroup(vGroups, "Displacement", "Displacement");
    AddPropertyGroup(vGroups, "Material", "Materials:|Season:|Vertex Color:|Lightmap");
    AddPropertyGroup(vGroups, "Animation", "Wind:|Growth:");
    AddPropertyGroup(vGroups, "Segments", "Segments:");
    AddPropertyGroup(vGroups, "Hand Drawn", "Hand Drawn:");
}

void CBranchNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // An edit mode below 4 counts as editing generators, and so does running without an
    // application object. The null table makes the shared function read the decorator switch from
    // this node.
    GetPropertyGroups(vGroups, nullptr, pApp == nullptr || pApp->GetEditMode() < 4);
}

void CBranchNode::GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable& vTable)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Uses the same mode test as the node version but hands over the generator's table, so the
    // decorator switch is taken from there.
    GetPropertyGroups(vGroups, &vTable, pApp == nullptr || pApp->GetEditMode() < 4);
}

// Option 1 is "All descendants". A missing entry gives false, although the registered default of
// this record is 1.
bool CBranchNode::AffectsAllDescendants(const NodePropertyTable& vTable)
{
    return TableInt(vTable, BranchValue::SHAPE_CONTROL_DISTRIBUTION_STYLE) == 1;
}

// Gives other branch code the decorator switch without access to the helpers here;
// AppendAbsoluteVWarning uses it to skip decorators. A missing entry means an ordinary branch.
bool CBranchNode::IsDecoratorTable(const NodePropertyTable& vTable)
{
    return TableBool(vTable, BranchValue::DECORATOR_ENABLED);
}

// ---- Template operations ----

namespace {

// Null for a missing entry and for a property that is not a curve, so the template operations
// below pass over both without an error.
CSplineProperty* CurveEntry(NodePropertyTable& vTable, int n)
{
    return dynamic_cast<CSplineProperty*>(TableEntry(vTable, n));
}

// Writes value and variance only where they differ, each change with an edit notification.
void SetValueAndVariance(CSplineProperty& p, float fValue, float fVariance, bool bVariance)
{
    // With bVariance false the variance stays as it is and the fVariance argument has no effect. A
    // call that finds both numbers already in place sends no notification.
    if (p.m_fValue != fValue)
    {
        p.m_fValue = fValue;
        p.OnEdited();
    }
    if (bVariance && p.m_fVariance != fVariance)
    {
        p.m_fVariance = fVariance;
        p.OnEdited();
    }
}

void SetOwnPreset(CSplineProperty& p, int nPreset)
{
    // Creates the profile if there is none yet, which the next line depends on. The notification
    // is sent even if the preset was already the same.
    p.EnsureCurve();
    p.m_pProfileCurve->SetPreset(nPreset);
    p.OnEdited();
}

// Empties the parent-level list and leaves one curve at preset 1.
void ResetParentCurves(CSplineProperty& p)
{
    // Clearing first drops the curves of all levels, so settings made for a single parent level
    // are lost on purpose of the reset. No notification is sent from here; ResetWindCurves sends
    // its own right after the call.
    p.m_vecParentCurves.clear();
    p.EnsureCurveCount(1);
    p.m_vecParentCurves[0].SetPreset(1);
}

}  // namespace

// A table too short for the entry, or one with an empty slot, is left alone without an error.
void CBranchNode::SetWindApply(NodePropertyTable& vTable, bool bApply)
{
    if (static_cast<size_t>(BranchValue::WIND_APPLY) < vTable.size() && vTable[BranchValue::WIND_APPLY] != nullptr)
        vTable[BranchValue::WIND_APPLY]->SetBool(bApply);
}

// Restores the wind weight to 1 with no variance and the rotation to 0 with a variance of 1, which
// are the numbers their records register. The weight's profile is built from two points and does
// not use the preset from its record.
void CBranchNode::ResetWindCurves(NodePropertyTable& vTable)
{
    if (CSplineProperty* pWeight = CurveEntry(vTable, BranchValue::WIND_WEIGHT))
    {
        SetValueAndVariance(*pWeight, 1.0f, 0.0f, true);
        ResetParentCurves(*pWeight);
        pWeight->OnEdited();
        pWeight->EnsureCurve();
        LumBezierSpline& curve = *pWeight->m_pProfileCurve;
        // The old points must go first, or the two new ones would be added to them. The new curve
        // starts at (0, 0) and ends at (1, 1), so the weight is nothing at one end of the profile
        // and full at the other.
        curve.Reset();
        curve.AddControlPoint({0.0f, 0.0f}, {1.0f, 0.0f}, 0.5f);
        curve.AddControlPoint({1.0f, 1.0f}, {0.5f, 0.75f}, 0.45f);
        // The earlier notification was sent before the profile was rebuilt, so the new curve needs
        // another one.
        pWeight->OnEdited();
    }
    if (CSplineProperty* pRotation = CurveEntry(vTable, BranchValue::WIND_ROTATION))
    {
        SetValueAndVariance(*pRotation, 0.0f, 1.0f, true);
        // The list is not cleared as it is for the weight; the first curve alone is set back to
        // preset 1.
        pRotation->EnsureCurveCount(1);
        pRotation->m_vecParentCurves[0].SetPreset(1);
        pRotation->OnEdited();
    }
}

// Writes a complete set of growth values in one of two modes. With bReveal a branch grows in place
// with a start of 1 and no smoothing; otherwise it is timed by its parent and starts earlier the
// deeper its level. Entries that are missing or are not curves are passed over one at a time, so a
// partial table is still filled as far as it goes.
void CBranchNode::ApplyGrowthWizard(NodePropertyTable& vTable, bool bReveal, int nLevel)
{
    // Used further down as the profile of "Growth:Radius": it runs from (0, 0) to (1, 1), with the
    // first point's direction set steeply upward.
    LumBezierSpline local;
    local.AddControlPoint({0.0f, 0.0f}, {0.05f, 1.0f}, 1.0f);
    local.AddControlPoint({1.0f, 1.0f}, {1.0f, 0.0f}, 0.5f);
    // These are the growth records that hold curves and are set below; the growth seed (147) and
    // "Growth:Unfurl" (175) are not touched. The loop must run before the settings that follow,
    // because the start percentage writes to the first parent curve and needs it to exist.
    for (int n : {75, 76, 78, 85, 87, 77, 88, 148, 149})
        if (CSplineProperty* p = CurveEntry(vTable, n))
            ResetParentCurves(*p);
    // Speed scale 1 with a variance of 0.1. Level 1 gets its own profile preset, 12, and all other
    // levels get 4.
    if (CSplineProperty* p = CurveEntry(vTable, 75))
    {
        SetValueAndVariance(*p, 1.0f, 0.1f, true);
        SetOwnPreset(*p, nLevel == 1 ? 12 : 4);
    }
    if (CSplineProperty* p = CurveEntry(vTable, 76))
    {
        p->SetCurve(local);
        p->OnEdited();
    }
    // As the last argument is false, the smoothing value is written and its variance is kept.
    if (CSplineProperty* p = CurveEntry(vTable, 78))
        SetValueAndVariance(*p, bReveal ? 0.0f : 0.75f, 0.0f, false);
    // The timing style has the options "In place" (0), "Parent" (1) and "Parent's start and end"
    // (2). The last of them is not chosen here.
    if (LumProperty* p = TableEntry(vTable, 86))
        p->SetInt(bReveal ? 0 : 1);
    if (CSplineProperty* p = CurveEntry(vTable, 85))
    {
        if (bReveal)
            SetValueAndVariance(*p, 1.0f, 0.0f, true);
        else
        {
            // The start comes earlier with depth and is held between 0.2 and 0.8: level 1 gives
            // 1.6 / 2 = 0.8, level 3 gives 0.4, and level 9 gives 0.16, which is raised to 0.2.
            // Level 0 would give 1.6 and is cut to 0.8.
            float f = 1.6f / static_cast<float>(nLevel + 1);
            f = f < 0.2f ? 0.2f : (f > 0.8f ? 0.8f : f);
            SetValueAndVariance(*p, f, 0.1f, true);
            // Indexing the first curve relies on ResetParentCurves in the loop above. It replaces
            // the preset 1 set there, and the notification covers the curve even when value and
            // variance did not change.
            p->m_vecParentCurves[0].SetPreset(9);
            p->OnEdited();
        }
    }
    // The variance is written equal to the value in both modes, 15 and 15 when revealing and 10
    // and 10 otherwise, so branches are spread out in time and do not start together.
    if (CSplineProperty* p = CurveEntry(vTable, 87))
        SetValueAndVariance(*p, bReveal ? 15.0f : 10.0f, bReveal ? 15.0f : 10.0f, true);
    if (CSplineProperty* p = CurveEntry(vTable, 77))
    {
        // The mode decides the wobble's base value; the variance of 0.05 and profile preset 7 are
        // the same for both.
        SetValueAndVariance(*p, bReveal ? 0.0f : 0.1f, 0.05f, true);
        SetOwnPreset(*p, 7);
    }
    if (CSplineProperty* p = CurveEntry(vTable, 88))
        SetValueAndVariance(*p, 3.0f, 0.0f, false);
    // Speed noise does not depend on the mode or the level: 0.5 with a variance of 0.1, under the
    // same profile preset as the wobble.
    if (CSplineProperty* p = CurveEntry(vTable, 148))
    {
        SetValueAndVariance(*p, 0.5f, 0.1f, true);
        SetOwnPreset(*p, 7);
    }
    if (CSplineProperty* p = CurveEntry(vTable, 149))
        SetValueAndVariance(*p, 15.0f, 0.0f, false);
    // Texture animation is the opposite of bReveal, while displacement animation is switched off
    // in both modes.
    if (LumProperty* p = TableEntry(vTable, BranchValue::GROWTH_ANIMATE_TEXTURE))
        p->SetBool(!bReveal);
    if (LumProperty* p = TableEntry(vTable, BranchValue::GROWTH_ANIMATE_DISPLACEMENT))
        p->SetBool(false);
}
