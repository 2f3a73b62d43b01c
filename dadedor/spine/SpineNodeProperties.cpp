// The spine class's property template: the 196 records in one table, the registrars that write
// them, the property order, the property-bar tabs, the seed visibility and the icon choice.
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/details/Cap.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SpineValue;

namespace {

// Stands for "no limit" in the Min and Max columns. Integer rows may use it as a maximum too,
// because WriteRecord lowers it to kSeedMax before the limit can reach an integer conversion.
constexpr float M = FLT_MAX;
// The largest float below 2^31: seed limits stay inside int32 whatever converts them.
constexpr float kSeedMax = 2147483520.0f;

// Registrars, in the order the registration calls them.
enum ERegistrar
{
    // The enumerators double as pass numbers: RegisterProperties counts from 0 up to REG_COUNT, so
    // the values must stay consecutive and start at zero.
    REG_SEGMENTS_SPINE,
    REG_BRANCH,
    REG_TEXCOORDS,
    REG_DISPLACEMENT,
    REG_FLARES,
    REG_CAP,
    REG_FRONDS,
    REG_LOD,
    REG_WELDING,
    REG_WIND,
    REG_PHYSICS,
    REG_HAND_DRAWN,
    REG_GROWTH,
    REG_LIGHTMAP,
    // Loop bound for the passes, 14 at present. It has to stay last, since rows tagged with a
    // registrar placed after it would not be written by any pass.
    REG_COUNT
};

// Seed references.
constexpr int S = 0, B = 1, F = 2, L = 3, N = -1;

// One record. Type 'B' Boolean, 'I' Integer, 'R' Real, 'E' enumeration, 'M' material set, 'C'
// material choice, 'D' displacement source. Curve: null for a plain property, else letters v
// (value) w (variance) d (distribution) l (level-of-detail curve) c (clamped 0 to 1) n
// (variance not drawn); a profile preset above 0 adds the profile curve, a parent preset above
// 0 the parent-level curves. Change: I invalidate, G geometry, S interface-only selector, b
// +bar, s +states, h +highlight, r +resample, U not saved, P plain Boolean on nodes.
struct SSpineRow
{
    // Selects the pass that writes this row. It has no effect on where the record lands, which is
    // decided by nIndex alone.
    int nRegistrar;
    // Slot of the record in Records(), and the same number that DisplayOrder and the SpineValue
    // constants use. Rows are grouped by subject, so a row's position in the table says nothing
    // about its index: the sixth row, for instance, has index 13.
    int nIndex;
    // Colon-separated path. The tab patterns in FillPropertyGroups are matched against these
    // texts, so renaming a property can move it to another tab or drop it from one.
    const char* pszName;
    // Only B and R get a value type of their own in WriteRecord; the remaining letters are stored
    // as integers and told apart by flags or option names.
    char cType;
    // Written as a float whatever the type is: 0 or 1 for a Boolean, the number of the chosen
    // option for an enumeration.
    float fDefault;
    float fVariance;
    float fMin;
    float fMax;
    // Null and the empty string differ. Null makes a plain property whose value is shown; "" makes
    // a curve property that shows neither value nor variance, as Frond:Shape:Contour and
    // Branch:Welding:Normal blending do.
    const char* pszCurve;
    // 0 means no profile curve. A positive number both switches the curve on and picks its preset.
    int nProfile;
    // 0 means no parent-level curve. It is independent of nProfile: Spine:Length has parent preset
    // 1 and no profile, while Growth:Radius has profile 4 and no parent curve.
    int nParent;
    // Number of the random seed the property belongs to, or N for none. It must agree with the
    // order of SeedNames and with the cases of IsSeedVisibleFor.
    int nSeed;
    // Letters may be combined in any order, and upper and lower case mean different things. An
    // empty string requests nothing at all on a change, as for Hand Drawn:New:Curve fit.
    const char* pszChange;
    // Option texts separated by a vertical bar, in the order of their numbers, so inserting one in
    // the middle shifts the meaning of values after it. Null for rows that are not enumerations.
    const char* pszOptions;
};

// Short form that keeps the many segment and spine rows readable.
constexpr int SEG = REG_SEGMENTS_SPINE;
// Abbreviation for the most frequent curve setting. Rows are examined letter by letter and not by
// pointer, so writing "vw" out in a row gives the same result.
const char* const VW = "vw";
const char* const V = "v";

const SSpineRow kSpineRows[] = {
    // Segments.
    {SEG, 0, "Segments:Accuracy", 'I', 50, 0, 0, 100000, nullptr, 0, 0, N, "I", nullptr},
    {SEG, 1, "Segments:Length", 'I', 20, 0, 1, 100000, "vd", 1, 1, N, "I", nullptr},
    {SEG, 95, "Segments:Style", 'E', 1, 0, 0, 0, nullptr, 0, 0, N, "Is", "Relative|Length relative|Radial/width relative|Absolute"},
    {SEG, 128, "Segments:Multiplier", 'R', 1, 0, 0, 2, nullptr, 0, 0, N, "I", nullptr},
    {SEG, 146, "Segments:Optimization", 'R', 0, 0, 0, M, VW, 1, 1, N, "I", nullptr},
    {REG_BRANCH, 13, "Segments:Radial", 'I', 10, 0, 3, 100000, V, 1, 1, N, "G", nullptr},
    {REG_CAP, 55, "Segments:Cap", 'I', 1, 0, 1, 100000, V, 0, 1, N, "G", nullptr},
    // Spine.
    {SEG, 2, "Spine:Length", 'R', 20, 5, 0, M, VW, 0, 1, S, "I", nullptr},
    {SEG, 3, "Spine:Start angle", 'R', 0, 0, -1, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 4, "Spine:Disturbance", 'R', 0.1f, 0.05f, -M, M, VW, 4, 1, S, "I", nullptr},
    {SEG, 5, "Spine:Disturbance seed", 'I', 15000, 15000, 0, kSeedMax, VW, 0, 1, S, "I", nullptr},
    {SEG, 6, "Spine:Break chance", 'R', 0.2f, 0, 0, 1, VW, 0, 9, S, "I", nullptr},
    {SEG, 7, "Spine:Broken", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "I", nullptr},
    {SEG, 8, "Spine:Break spot", 'R', 0.5f, 0.25f, 0, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 9, "Spine:Break seed", 'I', 15000, 15000, 0, kSeedMax, VW, 0, 1, S, "I", nullptr},
    {SEG, 10, "Spine:Alignment", 'R', 1, 0, 0, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 11, "Spine:Roll", 'R', 0, 0, -1, 1, VW, 1, 1, S, "I", nullptr},
    {SEG, 129, "Spine:Jink frequency", 'R', 0.05f, 0, 0, 1, VW, 10, 1, S, "I", nullptr},
    {SEG, 130, "Spine:Jink amount", 'R', 0.25f, 0.2f, 0, M, VW, 10, 1, S, "I", nullptr},
    {SEG, 166, "Spine:Perturbance", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    {SEG, 174, "Spine:Length style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "Ib", "Absolute|Relative"},
    {SEG, 175, "Spine:Length %", 'R', 0.5f, 0, 0, M, VW, 0, 1, S, "I", nullptr},
    {SEG, 176, "Spine:Limit length", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    {SEG, 195, "Spine:Unify orientation", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    // Bifurcation.
    {SEG, 106, "Bifurcation:Seed", 'I', 15000, 15000, 0, kSeedMax, VW, 0, 1, S, "I", nullptr},
    {SEG, 107, "Bifurcation:Chance", 'R', 0.2f, 0, 0, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 108, "Bifurcation:Bifurcated", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "I", nullptr},
    {SEG, 109, "Bifurcation:Spot", 'R', 0.4f, 0.1f, 0, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 110, "Bifurcation:Angle", 'R', 0.25f, 0, 0, 1, "vwn", 1, 1, S, "I", nullptr},
    {SEG, 111, "Bifurcation:Distance", 'R', 0.8f, 0, 0, M, VW, 0, 1, S, "I", nullptr},
    {SEG, 112, "Bifurcation:Web:Angle", 'R', 0.9f, 0, 0.5f, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 113, "Bifurcation:Web:Thickness", 'R', 0.5f, 0, 0, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 114, "Bifurcation:Radius scale", 'R', 0.85f, 0, 0, 1, "vwn", 0, 1, S, "I", nullptr},
    {SEG, 115, "Bifurcation:Web:Spread", 'R', 0.5f, 0, 0, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 116, "Bifurcation:Left angle", 'R', 0, 0, -M, M, VW, 0, 1, S, "I", nullptr},
    {SEG, 117, "Bifurcation:Left radius scale", 'R', 1, 0, -M, M, VW, 0, 1, S, "I", nullptr},
    {SEG, 118, "Bifurcation:Right angle", 'R', 0, 0, -M, M, VW, 0, 1, S, "I", nullptr},
    {SEG, 119, "Bifurcation:Right radius scale", 'R', 1, 0, -M, M, VW, 0, 1, S, "I", nullptr},
    {SEG, 120, "Bifurcation:Break:Left break spot", 'R', 0.1f, 0, -1, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 121, "Bifurcation:Break:Right break spot", 'R', 0.1f, 0, -1, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 122, "Bifurcation:Break:Cap variance", 'R', 0.5f, 0.25f, 0, 1, VW, 0, 1, S, "I", nullptr},
    {SEG, 123, "Bifurcation:Break:Style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "I", "Random|Left|Right|Both|Neither"},
    {SEG, 143, "Bifurcation:Adjust frequency", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "I", nullptr},
    {SEG, 87, "Bifurcation:Adjust frond start", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "G", nullptr},
    // Geometry types and materials of branch and cap.
    {REG_BRANCH, 12, "Geometry Types:Branch", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    {REG_BRANCH, 151, "Geometry Types:Cap", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    {REG_BRANCH, 16, "Materials:Branch", 'M', 0, 0, 0, 0, nullptr, 0, 0, B, "I", nullptr},
    {REG_CAP, 50, "Materials:Cap", 'M', 0, 0, 0, 0, nullptr, 0, 0, B, "I", nullptr},
    {REG_BRANCH, 179, "Materials:Sync index", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    // Branch shape.
    {REG_BRANCH, 14, "Branch:Radius", 'R', 0.75f, 0.05f, 0, M, VW, 5, 1, B, "I", nullptr},
    {REG_BRANCH, 15, "Branch:Light seam reduction", 'R', 0, 0, 0, 1, VW, 1, 1, B, "G", nullptr},
    {REG_BRANCH, 148, "Branch:Clamp radius", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    {REG_BRANCH, 170, "Branch:Roll", 'R', 0, 0, -1, 1, VW, 0, 1, B, "G", nullptr},
    {REG_BRANCH, 177, "Branch:Radius style", 'E', 1, 0, 0, 0, nullptr, 0, 0, N, "I", "Absolute|Relative"},
    // Flares.
    {REG_FLARES, 44, "Branch:Flares:Seed", 'I', 15000, 15000, 0, kSeedMax, VW, 0, 1, B, "G", nullptr},
    {REG_FLARES, 45, "Branch:Flares:Number", 'I', 0, 0, 0, M, VW, 0, 1, B, "G", nullptr},
    {REG_FLARES, 46, "Branch:Flares:Balance", 'R', 1, 0, 0, 1, VW, 0, 1, B, "G", nullptr},
    {REG_FLARES, 47, "Branch:Flares:Length", 'R', 1, 0, 0, M, VW, 1, 1, B, "G", nullptr},
    {REG_FLARES, 48, "Branch:Flares:Width", 'R', 0.5f, 0, 0, M, VW, 0, 1, B, "G", nullptr},
    {REG_FLARES, 49, "Branch:Flares:Height", 'R', 3, 0, 0, M, VW, 5, 1, B, "G", nullptr},
    // Cap shape.
    {REG_CAP, 51, "Branch:Cap:Angle", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_CAP, 52, "Branch:Cap:Scale", 'R', 1, 0, 0, 1, VW, 0, 1, B, "G", nullptr},
    {REG_CAP, 53, "Branch:Cap:Border", 'R', 0, 0, 0, M, VW, 0, 1, B, "G", nullptr},
    {REG_CAP, 54, "Branch:Cap:Offset", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_CAP, 62, "Branch:Cap:Slope", 'R', 0.5f, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    // Texture coordinates.
    {REG_TEXCOORDS, 17, "Texture Coordinates:Layer", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "SU", "Base|Detail|Both"},
    {REG_TEXCOORDS, 18, "Texture Coordinates:Base:Style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "G", "Relative|U relative|V relative|Absolute"},
    {REG_TEXCOORDS, 19, "Texture Coordinates:Base:U tile", 'R', 1, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 20, "Texture Coordinates:Base:V tile", 'R', 1, 0, -M, M, VW, 1, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 21, "Texture Coordinates:Base:U offset", 'R', 0, 1, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 22, "Texture Coordinates:Base:V offset", 'R', 0, 1, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 23, "Texture Coordinates:Base:Twist", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 24, "Texture Coordinates:Base:Flip twist", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "G", nullptr},
    {REG_TEXCOORDS, 150, "Texture Coordinates:Base:U correction", 'E', 1, 0, 0, 0, nullptr, 0, 0, N, "G", "None|Early|Late"},
    {REG_TEXCOORDS, 172, "Texture Coordinates:Base:U lock", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    {REG_TEXCOORDS, 25, "Texture Coordinates:Detail:Style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "G", "Relative|U relative|V relative|Absolute"},
    {REG_TEXCOORDS, 26, "Texture Coordinates:Detail:U tile", 'R', 1, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 27, "Texture Coordinates:Detail:V tile", 'R', 1, 0, -M, M, VW, 1, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 28, "Texture Coordinates:Detail:U offset", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 29, "Texture Coordinates:Detail:V offset", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 30, "Texture Coordinates:Detail:Twist", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 31, "Texture Coordinates:Detail:Flip twist", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "G", nullptr},
    {REG_TEXCOORDS, 173, "Texture Coordinates:Detail:U lock", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    {REG_TEXCOORDS, 32, "Texture Coordinates:Detail:Clamp:Style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "G", "Both|U|V|Neither"},
    {REG_TEXCOORDS, 33, "Texture Coordinates:Detail:Clamp:Left", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 34, "Texture Coordinates:Detail:Clamp:Right", 'R', 1, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 35, "Texture Coordinates:Detail:Clamp:Bottom", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_TEXCOORDS, 36, "Texture Coordinates:Detail:Clamp:Top", 'R', 1, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    // Branch displacement.
    {REG_DISPLACEMENT, 37, "Displacement:Branch:Source", 'D', 0, 0, 0, 0, nullptr, 0, 0, N, "G", nullptr},
    {REG_DISPLACEMENT, 38, "Displacement:Branch:Mapping", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "G", "Use base tex coords|Override base tex coords"},
    {REG_DISPLACEMENT, 39, "Displacement:Branch:Amount", 'R', 0.5f, 0, -M, M, VW, 1, 1, B, "G", nullptr},
    {REG_DISPLACEMENT, 40, "Displacement:Branch:U tile", 'I', 1, 0, 0, 100000, VW, 0, 1, B, "G", nullptr},
    {REG_DISPLACEMENT, 41, "Displacement:Branch:V tile", 'R', 1, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_DISPLACEMENT, 42, "Displacement:Branch:U offset", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_DISPLACEMENT, 43, "Displacement:Branch:V offset", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_DISPLACEMENT, 144, "Displacement:Branch:Offset", 'R', 0, 0, -1, 1, VW, 0, 1, B, "G", nullptr},
    {REG_DISPLACEMENT, 152, "Displacement:Branch:Jaggedness", 'R', 0, 0, -M, M, VW, 1, 1, B, "G", nullptr},
    {REG_DISPLACEMENT, 153, "Displacement:Branch:Jaggedness tile", 'R', 1, 0, -M, M, VW, 1, 1, B, "G", nullptr},
    // Cap displacement.
    {REG_CAP, 56, "Displacement:Cap:Source", 'D', 0, 0, 0, 0, nullptr, 0, 0, N, "G", nullptr},
    {REG_CAP, 57, "Displacement:Cap:Amount", 'R', 0.25f, 0, -M, M, VW, 1, 1, B, "G", nullptr},
    {REG_CAP, 58, "Displacement:Cap:U offset", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_CAP, 59, "Displacement:Cap:V offset", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_CAP, 60, "Displacement:Cap:UV tile", 'R', 1, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    {REG_CAP, 61, "Displacement:Cap:Angle", 'R', 0, 0, -M, M, VW, 0, 1, B, "G", nullptr},
    // Fronds.
    {REG_FRONDS, 71, "Geometry Types:Frond", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "Gb", nullptr},
    {REG_FRONDS, 72, "Segments:Frond shape", 'I', 1, 0, 1, 100000, V, 0, 1, N, "G", nullptr},
    {REG_FRONDS, 147, "Segments:Frond optimization", 'R', 0, 0, 0, M, VW, 1, 1, N, "G", nullptr},
    {REG_FRONDS, 73, "Frond:Shape:Contour style", 'E', 1, 0, 0, 0, nullptr, 0, 0, N, "G", "Right side|Full width"},
    {REG_FRONDS, 74, "Frond:Shape:Contour", 'R', 1, 0, 0, M, "", 10, 0, F, "G", nullptr},
    {REG_FRONDS, 75, "Frond:Shape:Width", 'R', 1, 0, 0, M, VW, 1, 1, F, "G", nullptr},
    {REG_FRONDS, 76, "Frond:Shape:Height", 'R', 0.5f, 0, -M, M, VW, 1, 1, F, "G", nullptr},
    {REG_FRONDS, 78, "Frond:Shape:Lock aspect ratio", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "G", nullptr},
    {REG_FRONDS, 77, "Frond:Flip", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "G", "None|Mapping|Shape|Both"},
    {REG_FRONDS, 79, "Materials:Frond", 'M', 0, 0, 0, 0, nullptr, 0, 0, F, "I", nullptr},
    {REG_FRONDS, 80, "Frond:Start", 'R', 0, 0, 0, 1, VW, 0, 1, F, "G", nullptr},
    {REG_FRONDS, 81, "Frond:End", 'R', 1, 0, 0, 1, VW, 0, 1, F, "G", nullptr},
    {REG_FRONDS, 82, "Frond:Count", 'I', 1, 0, 1, 100000, VW, 0, 1, N, "G", nullptr},
    {REG_FRONDS, 83, "Frond:Spacing", 'R', 1, 0, -M, M, VW, 1, 1, F, "G", nullptr},
    {REG_FRONDS, 88, "Frond:Roll", 'R', 1, 0, -M, M, VW, 1, 1, F, "G", nullptr},
    {REG_FRONDS, 84, "Frond:Mapping", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "I", "Centered surface|Surface|Planar"},
    {REG_FRONDS, 85, "Frond:Normals:Alignment", 'R', 1, 0, -M, M, VW, 1, 1, F, "G", nullptr},
    {REG_FRONDS, 86, "Frond:Normals:Spread", 'R', 0.5f, 0, -M, M, VW, 1, 1, F, "G", nullptr},
    {REG_FRONDS, 168, "Frond:Normals:Invert", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "Gb", nullptr},
    {REG_FRONDS, 169, "Frond:Normals:Two sided", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "Gb", nullptr},
    {REG_FRONDS, 190, "Frond:Normals:Light seam reduction", 'R', 0, 0, 0, 1, VW, 7, 1, F, "G", nullptr},
    {REG_FRONDS, 154, "Frond:Mesh:Normal bias", 'R', 1, 0, 0, 1, VW, 0, 1, F, "G", nullptr},
    {REG_FRONDS, 155, "Frond:Mesh:Offset direction", 'E', 0, 0, 0, 0, nullptr, 0, 0, F, "G", "Frond|Spine"},
    {REG_FRONDS, 156, "Frond:Mesh:Z scale", 'R', 1, 0, -M, M, VW, 1, 1, F, "G", nullptr},
    // Frond displacement.
    {REG_FRONDS, 89, "Displacement:Frond:Source", 'D', 0, 0, 0, 0, nullptr, 0, 0, N, "G", nullptr},
    {REG_FRONDS, 90, "Displacement:Frond:Amount", 'R', 0, 0, -M, M, VW, 1, 1, F, "G", nullptr},
    {REG_FRONDS, 91, "Displacement:Frond:U tile", 'R', 1, 0, 0, 100000, VW, 0, 1, F, "G", nullptr},
    {REG_FRONDS, 92, "Displacement:Frond:V tile", 'R', 1, 0, -M, M, VW, 0, 1, F, "G", nullptr},
    {REG_FRONDS, 93, "Displacement:Frond:U offset", 'R', 0, 0, -M, M, VW, 0, 1, F, "G", nullptr},
    {REG_FRONDS, 94, "Displacement:Frond:V offset", 'R', 0, 0, -M, M, VW, 0, 1, F, "G", nullptr},
    {REG_FRONDS, 145, "Displacement:Frond:Offset", 'R', 0, 0, -1, 1, VW, 0, 1, F, "G", nullptr},
    // Levels of detail.
    {REG_LOD, 134, "Level of Detail:Keep override", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "G", nullptr},
    {REG_LOD, 135, "Level of Detail:Segment multiplier", 'R', 1, 0, 0, 1, "l", 9, 0, N, "G", nullptr},
    {REG_LOD, 97, "Level of Detail:Length segments", 'R', 1, 0, 0, 1, "l", 1, 0, N, "G", nullptr},
    {REG_LOD, 98, "Level of Detail:Radial segments", 'R', 1, 0, 0, 1, "l", 1, 0, N, "G", nullptr},
    {REG_LOD, 99, "Level of Detail:Cap rings", 'R', 1, 0, 0, 1, "l", 1, 0, N, "G", nullptr},
    {REG_LOD, 100, "Level of Detail:Frond shape segments", 'R', 1, 0, 0, 1, "l", 1, 0, N, "G", nullptr},
    {REG_LOD, 101, "Level of Detail:Frond count", 'R', 1, 0, 0, 1, "l", 1, 0, N, "G", nullptr},
    {REG_LOD, 105, "Level of Detail:Bones", 'R', 1, 0, 0, 1, "l", 1, 0, N, "G", nullptr},
    {REG_LOD, 102, "Level of Detail:Branch volume threshold", 'R', 1, 0, 0, 1, "vwl", 9, 1, L, "G", nullptr},
    {REG_LOD, 103, "Level of Detail:Cap threshold", 'R', 1, 0, 0, 1, "vwl", 5, 1, L, "G", nullptr},
    {REG_LOD, 104, "Level of Detail:Frond area threshold", 'R', 1, 0, 0, 1, "vwl", 1, 1, L, "G", nullptr},
    {REG_LOD, 161, "Level of Detail:Frond size scalar", 'R', 1, 0, 0, M, VW, 0, 1, L, "G", nullptr},
    {REG_LOD, 164, "Level of Detail:Frond mesh index", 'R', 1, 0, 0, 1, "vl", 5, 1, N, "G", nullptr},
    {REG_LOD, 149, "Level of Detail:Optimization", 'R', 0.25f, 0, 0, M, "vwl", 4, 1, N, "I", nullptr},
    // Welding.
    {REG_WELDING, 63, "Branch:Welding:Enabled", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    {REG_WELDING, 191, "Branch:Welding:Style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "Ibs", "Classic|Growth friendly"},
    {REG_WELDING, 64, "Branch:Welding:Normal blending", 'R', 0, 0, 0, 1, "", 7, 0, N, "G", nullptr},
    {REG_WELDING, 65, "Branch:Welding:Intersection Blending:Texture pull", 'R', 0.2f, 0, 0, 1, VW, 0, 1, N, "I", nullptr},
    {REG_WELDING, 178, "Branch:Welding:Intersection Blending:Offset", 'R', 0, 0, -2, 0.5f, VW, 0, 1, N, "I", nullptr},
    {REG_WELDING, 180, "Branch:Welding:Intersection Blending:Style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "Is", "Standard|Force|Disabled"},
    {REG_WELDING, 66, "Branch:Welding:Blend texture", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "G", nullptr},
    {REG_WELDING, 67, "Segments:Weld", 'I', 2, 0, 1, 100000, V, 0, 1, N, "I", nullptr},
    {REG_WELDING, 68, "Branch:Welding:Upper spread", 'R', 2, 0, 0, M, VW, 0, 1, N, "I", nullptr},
    {REG_WELDING, 69, "Branch:Welding:Lower spread", 'R', 2, 0, 0, M, VW, 0, 1, N, "I", nullptr},
    {REG_WELDING, 70, "Branch:Welding:Distance", 'R', 1.5f, 0, 0, M, VW, 5, 1, N, "I", nullptr},
    {REG_WELDING, 185, "Branch:Welding:Ratio", 'R', 0.75f, 0, 0, M, VW, 5, 1, N, "I", nullptr},
    // Wind.
    {REG_WIND, 124, "Wind:Apply", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "I", nullptr},
    {REG_WIND, 125, "Wind:Weight", 'R', 1, 0, -M, M, VW, 6, 1, S, "I", nullptr},
    {REG_WIND, 126, "Wind:Offset", 'R', 0, 1, -1, 1, VW, 0, 1, S, "I", nullptr},
    {REG_WIND, 127, "Wind:Rotation", 'R', 0, 1, -M, M, VW, 0, 1, S, "I", nullptr},
    {REG_WIND, 163, "Wind:Group", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "Is", "1|2"},
    {REG_WIND, 165, "Wind:Edit global wind", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "IP", nullptr},
    {REG_WIND, 162, "Geometry Types:Leaf style fronds", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "Ibh", nullptr},
    {REG_WIND, 171, "Wind:Frond style ripple", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "IP", nullptr},
    {REG_WIND, 131, "Wind:Fronds:Ripple U", 'R', 0.5f, 0.1f, -M, M, VW, 0, 1, F, "G", nullptr},
    {REG_WIND, 132, "Wind:Fronds:Ripple V", 'R', 10, 1, -M, M, VW, 0, 1, F, "G", nullptr},
    {REG_WIND, 133, "Wind:Fronds:Ripple scale", 'R', 1, 0.1f, -M, M, VW, 1, 1, F, "G", nullptr},
    // Physics.
    {REG_PHYSICS, 136, "Physics:Bone style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "Ibs", "Absolute|Relative"},
    {REG_PHYSICS, 96, "Physics:Bones", 'I', 1, 0, 0, 100000, "vwd", 1, 1, N, "G", nullptr},
    {REG_PHYSICS, 139, "Physics:Use frond geometry", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "I", nullptr},
    {REG_PHYSICS, 137, "Physics:Breakable chance", 'R', 0, 0, 0, 1, VW, 2, 1, N, "G", nullptr},
    {REG_PHYSICS, 138, "Physics:Cap override", 'C', 0, 0, 0, 0, nullptr, 0, 0, B, "G", nullptr},
    {REG_PHYSICS, 140, "Physics:Density", 'R', 1, 0.1f, 0, M, VW, 1, 1, S, "G", nullptr},
    {REG_PHYSICS, 141, "Physics:Radius scalar", 'R', 1, 0, 0.001f, M, V, 1, 1, N, "G", nullptr},
    {REG_PHYSICS, 142, "Physics:Length scalar", 'R', 1, 0, 0, 1, V, 0, 1, N, "G", nullptr},
    // Hand drawn.
    {REG_HAND_DRAWN, 167, "Hand Drawn:Toggle hand drawn", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "IsP", nullptr},
    {REG_HAND_DRAWN, 157, "Hand Drawn:New:Curve fit", 'R', 0.75f, 0, 0, M, V, 0, 1, N, "", nullptr},
    {REG_HAND_DRAWN, 158, "Hand Drawn:New:Control point style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "I", "Corner|Linear|Smooth"},
    {REG_HAND_DRAWN, 159, "Hand Drawn:Resample:Curve fit scalar", 'R', 1, 0, 0, M, V, 0, 1, N, "r", nullptr},
    {REG_HAND_DRAWN, 160, "Hand Drawn:Resample:Control point style", 'E', 0, 0, 0, 0, nullptr, 0, 0, N, "Ir", "Corner|Linear|Smooth"},
    // Growth.
    {REG_GROWTH, 181, "Growth:Speed scale", 'R', 1, 0, 0, M, "vwc", 4, 1, B, "I", nullptr},
    {REG_GROWTH, 182, "Growth:Radius", 'R', 0, 0, 0, M, "c", 4, 0, B, "I", nullptr},
    {REG_GROWTH, 183, "Growth:Start Scalars:Start angle", 'R', 1, 0, 0, M, "vwc", 4, 1, B, "I", nullptr},
    {REG_GROWTH, 189, "Growth:Start Scalars:Size", 'R', 0, 0, 0, 1, "vwc", 0, 1, S, "I", nullptr},
    {REG_GROWTH, 184, "Growth:Smoothing", 'R', 0, 0, 0, 1, "vwc", 0, 1, B, "I", nullptr},
    {REG_GROWTH, 186, "Growth:Timing:Start %", 'R', 1, 0, 0, 1, "vwc", 0, 1, B, "I", nullptr},
    {REG_GROWTH, 187, "Growth:Timing:Sync with", 'E', 0, 0, 0, 0, nullptr, 0, 0, B, "Ib", "Parent|Siblings|Parent's start and end|In place"},
    {REG_GROWTH, 188, "Growth:Timing:Offset", 'R', 0, 0, -M, M, "vwc", 0, 1, B, "I", nullptr},
    {REG_GROWTH, 192, "Growth:Mapping:Animate displacement", 'B', 0, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    {REG_GROWTH, 193, "Growth:Mapping:Pull texture", 'B', 1, 0, 0, 1, nullptr, 0, 0, N, "Ib", nullptr},
    // Lightmap.
    {REG_LIGHTMAP, 194, "Lightmap:Weight", 'R', 1, 0, 0, M, "vwd", 9, 1, B, "I", nullptr},
};
// Checks the number of rows, not their indexes. Each index from 0 to COUNT - 1 must still appear
// exactly once: with a repeated one, the row written later would win and some other slot would
// keep a default record.
static_assert(sizeof(kSpineRows) / sizeof(kSpineRows[0]) == SpineValue::COUNT, "one row per spine value");

// The auxiliary slots of the records that hand a value to the node instead of applying it.
int AuxiliarySlot(int nIndex)
{
    // The result goes to different fields: for the frond material it becomes the column override
    // index, for the two bifurcation rows marked n it becomes the paired record. A further row
    // marked n needs its own number here, or it is left with -1.
    return nIndex == MATERIALS_FROND ? 0 : (nIndex == BIFURCATION_ANGLE ? 1 : (nIndex == BIFURCATION_RADIUS_SCALE ? 2 : -1));
}

// A null string counts as having no letters, which lets WriteRecord test optional columns without
// checking them first. The search is case-sensitive: "Is" has the letter s but not S.
bool Has(const char* psz, char c) { return psz != nullptr && std::strchr(psz, c) != nullptr; }

// Translates one table row into a property record. The steps build on each other: the type decides
// how the limits are treated, and the curve letters decide whether a record gets an auxiliary slot
// near the end.
void WriteRecord(SPropertyRecord& r, const SSpineRow& row)
{
    // Starting from a fresh record matters because several fields below are assigned only under a
    // condition; whatever is not assigned keeps the default of SPropertyRecord and not a value
    // from an earlier write.
    r = SPropertyRecord();
    r.m_sPath = row.pszName;
    // Rows without options pass null here, so the splitter has to accept it.
    r.m_vOptionNames = SplitOptionNames(row.pszOptions);
    // E, M, C and D share the integer type with I. Materials, material choice and displacement
    // sources get a flag further down; an enumeration is marked by its option names alone.
    const int nType = row.cType == 'B' ? LUM_PROPERTY_BOOLEAN : (row.cType == 'R' ? LUM_PROPERTY_REAL : LUM_PROPERTY_INTEGER);
    // Comes before the other assignments so that the limits, flags and presets taken from the row
    // have the last word.
    SetRecordTypeAndDefaults(r, nType, row.fDefault, row.fVariance);
    // N is stored as -1, which marks a property without a random seed.
    r.m_nUpdateGroup = row.nSeed;
    r.m_fLowerLimit = row.fMin;
    // Taken over unchanged first, then lowered for integers. Branch:Flares:Number asks for FLT_MAX
    // and ends at 2147483520, while a limit of 100000 passes through untouched.
    r.m_fUpperLimit = row.fMax;
    // Integer limits convert to int32: "no limit" and 2^31 become the largest float below 2^31.
    if (nType == LUM_PROPERTY_INTEGER)
        r.m_fUpperLimit = std::min(r.m_fUpperLimit, kSeedMax);
    // Curves.
    const bool bCurve = row.pszCurve != nullptr;
    // A plain property shows its value without needing a letter. A curve property shows it only
    // with v, so the level-of-detail rows marked "l" and Growth:Radius, marked "c", offer their
    // curve without a value.
    r.m_bShowValue = !bCurve || Has(row.pszCurve, 'v');
    // Set for the letter w, the variance. Plain properties do not get it, even if their row were
    // to hold a variance.
    r.m_bFlagA4 = bCurve && Has(row.pszCurve, 'w');
    if (bCurve)
    {
        // Set for curve properties in general, even those with parent preset 0, whereas
        // m_bGeneratorCurve below depends on the preset.
        r.m_bGeneratorCurveAlways = true;
        // The presence of each curve is derived from its preset number, so there is no separate
        // letter that could contradict it. Spine:Length, with 0 and 1, gets the parent-level curve
        // and no profile curve.
        r.m_bCurve = row.nProfile > 0;
        r.m_bGeneratorCurve = row.nParent > 0;
        r.m_bCurveDisplayA = Has(row.pszCurve, 'd');
        r.m_bCurveFlagD6 = Has(row.pszCurve, 'l');
        r.m_bCurveFlagC6 = Has(row.pszCurve, 'c');
        // Besides hiding the variance, this flag is read again below to decide whether the record
        // receives an auxiliary slot, so it must be set before that test.
        r.m_bCurveFlagC7 = Has(row.pszCurve, 'n');
    }
    // Assigned only for positive numbers: 0 in the row means "no curve" and leaves the record's
    // own default preset in place instead of overwriting it.
    if (row.nProfile > 0)
        r.m_nProfilePreset = row.nProfile;
    // Same rule as for the profile preset. Spine:Break chance, for example, stores 9 here and
    // leaves the profile preset alone.
    if (row.nParent > 0)
        r.m_nListCurvePreset = row.nParent;
    // What a change requests.
    r.m_bInvalidatesNode = Has(row.pszChange, 'I');
    r.m_bInvalidatesGeometry = Has(row.pszChange, 'G');
    // Carried by Texture Coordinates:Layer alone, with "SU": switching between base and detail
    // changes what is displayed, requests neither a node nor a geometry rebuild, and is not saved.
    r.m_bPlainEnumeration = Has(row.pszChange, 'S');
    r.m_bRefreshBarWhenSelected = Has(row.pszChange, 'b');
    r.m_bUpdatesPropertyStates = Has(row.pszChange, 's');
    r.m_bClearsHighlight = Has(row.pszChange, 'h');
    // Of the two resample rows, the curve fit scalar has only r, while the control point style has
    // "Ir" and therefore invalidates the node as well.
    r.m_bRefitsHandDrawn = Has(row.pszChange, 'r');
    // The one inverted letter: a property is saved unless its row says U, so a new row is saved
    // without doing anything for it.
    r.m_bSaved = !Has(row.pszChange, 'U');
    r.m_bPlainBoolean = Has(row.pszChange, 'P');
    // Kinds of integer.
    r.m_bMaterialList = row.cType == 'M';
    // Physics:Cap override is the one row of type C. It is also the property that IsPropertyExempt
    // picks out.
    r.m_bResetsFirstRow = row.cType == 'C';
    r.m_bDisplacementSource = row.cType == 'D';
    // Each material is paired with the displacement source of the same part: 37 for the branch, 56
    // for the cap, 89 for the frond. These are nIndex values from the table, written as literals,
    // so they must follow if those rows are renumbered.
    if (row.nIndex == MATERIALS_BRANCH)
        r.m_nPairedRecord = 37;
    else if (row.nIndex == MATERIALS_CAP)
        r.m_nPairedRecord = 56;
    else if (row.nIndex == MATERIALS_FROND)
    {
        // The frond material needs more than its pairing. It also gets the geometry column, the
        // inherited choice and an override index, which the branch and cap materials do without.
        r.m_nPairedRecord = 89;
        r.m_bGeometryColumn = true;
        r.m_bInheritChoice = true;
        // Gives 0, the first auxiliary slot. It goes to a field of its own because m_nPairedRecord
        // already holds 89 for this record.
        r.m_nColumnOverrideIndex = AuxiliarySlot(row.nIndex);
    }
    else if (r.m_bCurveFlagC7)
        r.m_nPairedRecord = AuxiliarySlot(row.nIndex);
    // Seed values carry a randomize button.
    r.m_bFlagE1 = row.nIndex == DISTURBANCE_SEED || row.nIndex == BREAK_SEED || row.nIndex == FLARES_SEED ||
                  row.nIndex == BIFURCATION_SEED;
}

// Writes the rows of one registrar into the table. The vector must have its full size beforehand,
// because a row whose index lies outside it is skipped without any message.
void RunRegistrar(PropertyRecordTable& v, int nRegistrar)
{
    // Each pass walks the entire table and picks its own rows, so rows of different registrars may
    // be mixed freely, as the segment and displacement groups are. With 14 passes over 196 rows
    // this is cheap enough for a one-time registration.
    for (const SSpineRow& row : kSpineRows)
        if (row.nRegistrar == nRegistrar && row.nIndex >= 0 && static_cast<size_t>(row.nIndex) < v.size())
            WriteRecord(v[static_cast<size_t>(row.nIndex)], row);
}

// Bounds-checked lookup that returns null for an index outside the table as well as for an empty
// entry, so callers need a single test. The pointer still belongs to the table's owner.
LumProperty* TableEntry(const NodePropertyTable& vTable, int n)
{
    return (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? vTable[static_cast<size_t>(n)] : nullptr;
}

// Reads a Boolean property, with a missing entry counting as false. Callers that want "no table"
// to mean "show everything" must test for that before they call.
bool TableBool(const NodePropertyTable& vTable, int n)
{
    LumProperty* p = TableEntry(vTable, n);
    if (p == nullptr)
        return false;
    // Must precede GetRawValue, so that the value read is the one the refresh leaves behind.
    p->Refresh();
    // Reads the Boolean member of the value, so n has to name a Boolean property; the callers here
    // pass the branch and frond geometry switches.
    return p->GetRawValue().m_ucBool != 0;
}

}  // namespace

// Format string with one %s, so whoever prints it must supply exactly one C string.
const char* const CSpineNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]SpineNode template does not have matching property order and property record "
    "vectors.\n";

// Gives the order in which properties are listed, as record indexes. It is independent of the
// table order and must contain each index from 0 to 195 exactly once; a new property needs an
// entry here as well as a row.
const std::array<int, SpineValue::COUNT>& CSpineNode::DisplayOrder()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Too many numbers fail to compile, but too few do not: the missing places would be
    // filled with 0 and list Segments:Accuracy again.
    static const std::array<int, SpineValue::COUNT> s_order = {
        // Geometry types, hand drawn.
        71, 162, 12, 151, 167, 158, 157, 160, 159,
        // Segments.
        128, 95, 0, 1, 146, 13, 55, 67, 72, 147,
        // Spine.
        174, 175, 176, 2, 3, 10, 11, 195, 166, 5, 4, 129, 130, 6, 7, 8, 9,
        // Bifurcation.
        106, 107, 108, 109, 110, 116, 118, 111, 114, 117, 119, 143, 87, 112, 113, 115, 123, 120, 121, 122,
        // Fronds.
        75, 76, 74, 73, 84, 77, 78, 80, 81, 88, 82, 83, 85, 86, 190, 169, 168, 154, 155, 156,
        // Branch shape, flares, cap shape.
        177, 14, 148, 15, 170, 44, 45, 46, 48, 47, 49, 51, 52, 53, 54, 62,
        // Welding.
        63, 191, 66, 64, 70, 185, 68, 69, 180, 65, 178,
        // Texture coordinates.
        17, 18, 150, 172, 19, 20, 21, 22, 23, 24, 25, 173, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
        // Materials.
        16, 50, 79, 179,
        // Displacement.
        37, 38, 39, 152, 153, 144, 40, 41, 42, 43, 56, 57, 58, 59, 60, 61, 89, 90, 145, 91, 92, 93, 94,
        // Levels of detail.
        134, 149, 135, 97, 98, 99, 100, 101, 161, 102, 103, 104, 164, 105,
        // Wind, growth, physics, lightmap.
        124, 125, 126, 127, 171, 131, 132, 133, 163, 165, 181, 182, 184, 189, 183, 187, 186, 188, 193, 192, 139,
        136, 96, 141, 142, 140, 137, 138, 194};
    return s_order;
}

// Builds the template in a fixed sequence: names, sizing, the registrar passes, then the check.
void CSpineNode::RegisterProperties()
{
    // Makes repeated calls harmless: once records exist, the template is neither rebuilt nor
    // reset.
    if (!Records().empty())
        return;
    // Position is meaning here: 0 spine, 1 branch, 2 frond, 3 level of detail, matching S, B, F
    // and L in the table and the slots in IsSeedVisibleFor. Reordering the names alone would label
    // the seeds wrongly.
    SeedNames() = {"Random Seeds:Spine", "Random Seeds:Branch", "Random Seeds:Frond", "Random Seeds:LOD"};
    // Sizes the vector before the passes run. RunRegistrar ignores indexes beyond the end, so with
    // an empty vector it would write nothing.
    Records().assign(SpineValue::COUNT, SPropertyRecord());
    // The branch registrar ends with the texture-coordinate, displacement, flare and cap ones.
    for (int nRegistrar = 0; nRegistrar < REG_COUNT; ++nRegistrar)
        RunRegistrar(Records(), nRegistrar);
    // Comes last so that it sees the records after all passes have written them.
    CheckPropertyTemplate();
}

// ---- Tabs, seeds, icon ----

void CSpineNode::FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, const NodePropertyTable* pTable)
{
    // The caller's vector is emptied first, so calling this again replaces the tabs instead of
    // adding a second set.
    vGroups.clear();
    // Without a table both parts count as present, which yields the fullest set of patterns. With
    // one, the geometry switches decide which segment properties join the Branch and Frond tabs;
    // the tabs themselves are added either way.
    const bool bBranch = pTable == nullptr || TableBool(*pTable, GEOMETRY_BRANCH);
    const bool bFrond = pTable == nullptr || TableBool(*pTable, GEOMETRY_FROND);
    AddPropertyGroup(vGroups, "Gen", "Generation:");
    // The second argument is a pattern with alternatives separated by a vertical bar. Only
    // Segments:Accuracy is taken from the segment group here; the others are spread over the tabs
    // below.
    AddPropertyGroup(vGroups, "Spine", "Spine:|Bifurcation:|Segments:Accuracy|Forces:");
    // The lookahead (?!Cap) keeps cap properties out: Branch:Radius matches, Branch:Cap:Angle does
    // not. Of the alternatives added for an active branch, Segments:Length is the one the fixed
    // part does not already contain, so that is what the switch changes.
    AddPropertyGroup(vGroups, "Branch",
                     std::string("Geometry Types:Branch|(Branch:)(?!Cap)|Segments:Radial|Segments:Optimization|"
                                 "Segments:Weld|Materials:Branch|Texture Coordinates:") +
                         (bBranch ? "|Segments:Radial|Segments:Length|Segments:Optimization" : ""));
    // Segments:Frond covers both the frond shape and the frond optimization row. Segments:Length
    // can appear here and in the Branch tab, since a property may match several tabs.
    AddPropertyGroup(vGroups, "Frond",
                     std::string("Geometry Types:Frond|Geometry Types:Leaf|Frond:|Materials:Frond") +
                         (bFrond ? "|Segments:Frond|Segments:Length|Segments:Optimization" : ""));
    // No path in the table begins with Cap, so this relies on matching inside a path, as in
    // Segments:Cap, Branch:Cap:Angle or Geometry Types:Cap.
    AddPropertyGroup(vGroups, "Cap", "Cap");
    // These short words match widely: Light takes in Lightmap:Weight and also Branch:Light seam
    // reduction. Keep that in mind when naming a new property.
    AddPropertyGroup(vGroups, "Material", "Texture|Material|Normal|Ambient|Light");
    AddPropertyGroup(vGroups, "Animation", "Wind:|Growth:");
    AddPropertyGroup(vGroups, "LOD", "Segments:|Level of Detail:");
}

// Has no switches to consult, so it passes null and gets the patterns for both branch and frond.
void CSpineNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) { FillPropertyGroups(vGroups, nullptr); }

// A table shorter than the template is treated as no table. Otherwise its missing entries would
// read as false and the segment properties would vanish from the Branch and Frond tabs.
void CSpineNode::GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable& vTable)
{
    FillPropertyGroups(vGroups, vTable.size() >= static_cast<size_t>(SpineValue::COUNT) ? &vTable : nullptr);
}

// Decides whether a random seed is worth showing: the branch and frond seeds follow their geometry
// switch, and without a table they are shown. The node name serves only the error message.
bool CSpineNode::IsSeedVisibleFor(int nSlot, const NodePropertyTable* pTable, const std::string& nodeName)
{
    switch (nSlot)
    {
    // The spine and level-of-detail seeds do not depend on a geometry switch.
    case 0:
    case 3: return true;
    case 1: return pTable == nullptr || TableBool(*pTable, GEOMETRY_BRANCH);
    case 2: return pTable == nullptr || TableBool(*pTable, GEOMETRY_FROND);
    default:
        // An unknown slot is reported but still counts as visible, so a seed added without a case
        // here shows up together with a message instead of disappearing.
        LumSysApp::PrintMessage(
            "<error>[INTERNAL ERROR - '%s'] Generator queried visibility status of an invalid seed (%d)\n",
            nodeName.c_str(), nSlot);
        return true;
    }
}

// Looks up the generator's property table and leaves the decision to IsSeedVisibleFor. A missing
// generator or an incomplete table both become null, which shows all the seeds.
bool CSpineNode::IsSeedVisible(int nSlot) const
{
    const CGenerator* pGenerator = GetGenerator();
    const NodePropertyTable* pTable =
        pGenerator != nullptr && pGenerator->m_vProperties.size() >= static_cast<size_t>(SpineValue::COUNT)
            ? &pGenerator->m_vProperties
            : nullptr;
    return IsSeedVisibleFor(nSlot, pTable, GetName());
}

// Chooses among six icons for the eight combinations. Leaf style counts only together with fronds:
// branch and leaf style without frond gives generator_branch.tga. The results begin with "/../",
// so they are meant to be appended to a directory; they are string literals and need no freeing.
const char* CSpineNode::IconFileFor(bool bBranch, bool bFrond, bool bLeafStyle)
{
    if (bBranch)
        return !bFrond ? "/../app_data/Legacy/generator_branch.tga"
                       : (bLeafStyle ? "/../app_data/Legacy/generator_branch-frond-leaf.tga"
                                     : "/../app_data/Legacy/generator_branch-frond.tga");
    return !bFrond ? "/../app_data/Legacy/generator_spine.tga"
                   : (bLeafStyle ? "/../app_data/Legacy/generator_frond_leaf.tga"
                                 : "/../app_data/Legacy/generator_frond.tga");
}

// Recognizes the seed values by comparing pointers with the node's own properties, so an equal
// property of another node does not match.
bool CSpineNode::HasRandomizeButton(LumProperty* pProperty)
{
    // Ends early when there is no property to look for or the node has no properties, before
    // GetEditProperty is called.
    if (pProperty == nullptr || !HasNodeProperties())
        return false;
    // The same four values as in the m_bFlagE1 test of WriteRecord. A new seed value has to be
    // added in both places to be treated alike.
    for (int n : {DISTURBANCE_SEED, BREAK_SEED, FLARES_SEED, BIFURCATION_SEED})
        if (GetEditProperty(n) == pProperty)
            return true;
    return false;
}

// True for the cap override of the given table and for no other property. As the comparison is by
// pointer, the property has to come from that same table.
bool CSpineNode::IsPropertyExempt(const LumProperty* pProperty, const NodePropertyTable& vTable)
{
    // The null test is needed because TableEntry also returns null when the table is too short;
    // without it, a null property would compare equal to the missing entry and count as exempt.
    return pProperty != nullptr && TableEntry(vTable, CAP_OVERRIDE) == pProperty;
}
