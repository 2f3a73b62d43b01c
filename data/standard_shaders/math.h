// The constant block every program reads (152 vectors, uploaded whole at every program change)
// and names for its slots. Float f of the block is CB[f / 4] component f % 4; several groups
// start in the middle of a vector, so the names below spell out both.
uniform vec4 CB[152];

// Matrices. M0, M2 and M3 arrive transposed (their columns in CB), so p * mat4(...) applies
// them; M1 and M4 arrive as stored (their rows in CB), so mat4(...) * p applies them.
#define M0_WORLD_TO_CLIP mat4(CB[0], CB[1], CB[2], CB[3])
#define M1_VIEW_TO_WORLD mat4(CB[4], CB[5], CB[6], CB[7])
#define M2_OBJECT_TO_WORLD mat4(CB[8], CB[9], CB[10], CB[11])
#define M3_LIGHT mat4(CB[12], CB[13], CB[14], CB[15])

#define CAMERA_POSITION CB[20].xyz
#define VIEW_DIRECTION CB[21].xyz
#define LIGHT_DIRECTION CB[22].xyz
#define AMBIENT_SKY CB[23].rgb
#define AMBIENT_HORIZON CB[24].rgb
#define AMBIENT_GROUND CB[25].rgb
#define AMBIENT_INTENSITY CB[26].x
#define LIGHT_COLOR vec3(CB[26].y, CB[26].z, CB[26].w)
#define MATERIAL_TWO_SIDED CB[29].y
#define COLOR_CONSTANT vec3(CB[29].z, CB[29].w, CB[30].x)
#define OPACITY_CONSTANT CB[30].y
#define GLOSS_CONSTANT CB[30].w
#define SPECULAR_CONSTANT CB[31].xyz
#define SUBSURFACE_COLOR CB[32].xyz
#define SUBSURFACE_AMOUNT CB[32].w
#define TEXCOORD_SCALE vec2(CB[36].w, CB[37].x)
#define SHADOW_BIAS CB[78].w
#define SHADOW_TEXEL CB[79].x
#define DRAWING_SHADOW_MAP CB[79].y
#define SHADOWS_ON CB[79].z
#define ANIMATION_TIME CB[79].w
// The run-time wind block from float 511: direction (511-513) and strength (514) lead every
// wind type's block.
#define WIND_DIRECTION vec3(CB[127].w, CB[128].x, CB[128].y)
#define WIND_STRENGTH CB[128].z
#define CLIP_BELOW_GROUND CB[83].w
#define GROUND_SHADOW_WEIGHT CB[84].z
#define LINEAR_OUTPUT CB[88].x
#define PHOTO_LENS CB[88].y
#define FLIP_BACKSIDE_NORMALS CB[88].w
#define ALPHA_TEST_MODE CB[89].x
#define PHOTO_FOCUS_DISTANCE CB[89].y
#define PHOTO_FOCUS_BLUR CB[89].w
#define PHOTO_APERTURE_SAMPLE vec2(CB[90].x, CB[90].y)
#define DRAW_COLOR vec4(CB[90].w, CB[91].x, CB[91].y, CB[91].z)
#define PICK_COLOR vec4(CB[94].w, CB[95].x, CB[95].y, CB[95].z)
#define FOG_START CB[95].w
#define FOG_INVERSE_RANGE CB[96].x
#define FOG_EXPONENT CB[96].y
#define BACKGROUND_COLOR vec4(CB[96].w, CB[97].x, CB[97].y, CB[97].z)
#define SCREENSHOT_VALUE_VARIATION CB[98].z
#define SCREENSHOT_SEED CB[100].y

#ifndef NUM_SHADOW_SAMPLES
#define NUM_SHADOW_SAMPLES 1
#endif

// Float f of the block.
float ConstantFloat(int f)
{
    int v = f / 4;
    int c = f - 4 * v;
    vec4 r = CB[v];
    return c == 0 ? r.x : (c == 1 ? r.y : (c == 2 ? r.z : r.w));
}

// Record i of the sample kernel (floats 411 + 4i and 412 + 4i).
vec2 KernelPoint(int i)
{
    return vec2(CB[102 + i].w, CB[103 + i].x);
}

// Bit b (0-3) of a switch value stored as a float.
float SwitchBit(float value, float b)
{
    return mod(floor((value + 0.5) / exp2(b)), 2.0);
}

vec3 ToLinear(vec3 c)
{
    return pow(max(c, vec3(0.0)), vec3(2.2));
}

// A material map's parameter block (map m of Color, Opacity, Normal, Gloss, Specular, Metallic,
// SubsurfaceColor, SubsurfaceAmount, Custom, AO) applied to a sampled value.
vec3 ApplyMapParameters(vec3 value, int m)
{
#ifdef WITHOUT_MAP_PARAMETERS
    // Neutral parameters: scale 1, no offset, inversion or linearisation, contrast and
    // saturation 1, no brightness, no tint, the range [0, 1].
    return clamp(value, vec3(0.0), vec3(1.0));
#else
    int f = 151 + 16 * m;
    vec3 tint = vec3(ConstantFloat(f + 3), ConstantFloat(f + 7), ConstantFloat(f + 11));
    if (dot(tint, tint) == 0.0)
        tint = vec3(1.0);
    float bits = ConstantFloat(f + 12);
    vec3 v = value * ConstantFloat(f) + vec3(ConstantFloat(f + 4));
    v = mix(v, vec3(1.0) - v, vec3(SwitchBit(bits, 0.0), SwitchBit(bits, 1.0), SwitchBit(bits, 2.0)));
    v = (v - 0.5) * ConstantFloat(f + 5) + 0.5 + ConstantFloat(f + 9);
    float grey = dot(v, vec3(0.21, 0.72, 0.07));
    v = mix(vec3(grey), v, ConstantFloat(f + 10)) * tint;
    if (SwitchBit(bits, 3.0) > 0.5)
        v = ToLinear(v);
    return clamp(v, vec3(ConstantFloat(f + 14)), vec3(max(ConstantFloat(f + 14), ConstantFloat(f + 15))));
#endif
}
