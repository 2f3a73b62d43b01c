// The vertex wind of the tree's geometry: the same evaluation as the export's wind pass, from
// the run-time wind block at float 511 of the constant block and the vertex's wind words. The
// legacy types (their option flags arrive as VX_WIND_LEGACY_* defines), the visual-effects type
// and the Lumberyard type move the vertex; the run-time SDK type and "off" leave it still, as
// the export does. The tree stands at the origin, as in the export.
//
// The sixteen wind words of the export are read from the vertex where the render vertex keeps
// them: words 1-12 in in_vBranchWindAlpha/Beta/Gamma, the extras in in_vTexCoords.zw,
// in_vAnchor.w and in_vBinormal.w.

#ifndef VX_WIND_SHADER_MODE_VFX
#define VX_WIND_SHADER_MODE_VFX 0
#endif
#ifndef VX_WIND_SHADER_MODE_LUMBERYARD
// Needs a value even when unset, because GLSL does not treat an undefined name in the #elif tests
// below as 0.
#define VX_WIND_SHADER_MODE_LUMBERYARD 0
#endif

const float WIND_PI = 3.1415927410125732;
const float WIND_TWO_PI = 6.2831854820251465;
const vec3 WIND_TREE_POSITION = vec3(0.0);

// Indices count from the start of the run-time block, so WindBlock(10) reads float 521, which is
// CB[130].y. Only indices 0 to 3 mean the same in every mode.
float WindBlock(int i)
{
    return ConstantFloat(511 + i);
}

vec3 WindBlockVector(int i)
{
    return vec3(ConstantFloat(511 + i), ConstantFloat(512 + i), ConstantFloat(513 + i));
}

// The fraction with the sign of x (C's modf).
vec3 WindFraction(vec3 x)
{
    // step(x, 0) is 0 for positive x, which picks floor, and 1 otherwise, which picks ceil. So
    // -1.25 gives -0.25, where fract would give 0.75.
    return x - mix(floor(x), ceil(x), step(x, vec3(0.0)));
}

// A unit direction packed as three two-digit fractions.
vec3 WindDecodeVector(float word)
{
    // Each fraction maps from 0..1 to -1..1: 75.5 gives fractions 0.755, 0.5 and 0, hence (0.51,
    // 0, -1) before normalising. A word of 0 therefore decodes to the diagonal (-1, -1, -1), not
    // to a missing direction.
    vec3 v = (WindFraction(vec3(word * 0.01, word, word * 100.0)) - 0.5) * 2.0;
    float len = length(v);
    return len == 0.0 ? v : v / len;
}

// A position packed as radius * 10 in the integer part and two angles in the fraction.
vec3 WindDecodePosition(float word)
{
    // For 25.5 the radius is 2.5, t1 is 0 and t2 is -pi, which gives about (-2.5, 0, 0). The
    // second angle comes from the digits after the first two decimals, and any word from 0 up to 1
    // has radius 0.
    float i = floor(word);
    float r = word - i;
    float t1 = r * WIND_TWO_PI - WIND_PI;
    float t2 = fract(100.0 * r) * WIND_TWO_PI - WIND_PI;
    float radius = i / 10.0;
    return vec3(radius * cos(t1) * cos(t2), radius * sin(t1) * cos(t2), radius * sin(t2));
}

float WindTriangleWave(float x)
{
    // Period 1 and range 0..1: 0 at whole numbers, 1 at the halves.
    return abs(fract(x + 0.5) * 2.0 - 1.0);
}

vec4 WindTriangleWave4(vec4 x)
{
    return abs(fract(x + 0.5) * 2.0 - 1.0);
}

float WindSmoothTriangleWave(float x)
{
    // The result runs from -1 at whole numbers through 0 at the quarters to 1 at the halves, so a
    // phase of 0 gives -1 and not rest.
    float t = WindTriangleWave(x);
    return 2.0 * (t * t * (3.0 - 2.0 * t)) - 1.0;
}

vec4 WindSmoothTriangleWave4(vec4 x)
{
    vec4 t = WindTriangleWave4(x);
    return 2.0 * (t * t * (3.0 - 2.0 * t)) - 1.0;
}

// Rotation about k (used as given) by theta radians, for column vectors.
mat3 WindRotation(vec3 k, float theta)
{
    float c = cos(theta);
    float s = sin(theta);
    float t = 1.0 - c;
    // Each line is one column. An axis shorter than one makes the matrix scale as well, and a zero
    // axis leaves cos(theta) times the identity, so callers that pass a raw cross product restore
    // the length of the moved vector afterwards.
    return mat3(k.x * k.x * t + c, k.y * k.x * t + s * k.z, k.z * k.x * t - s * k.y,
                k.x * k.y * t - s * k.z, k.y * k.y * t + c, k.z * k.y * t + s * k.x,
                k.x * k.z * t + s * k.y, k.y * k.z * t - s * k.x, k.z * k.z * t + c);
}

// A vector of no length keeps no direction: it stays as it is.
vec3 WindNormalized(vec3 v)
{
    float len = length(v);
    return len > 0.0 ? v / len : v;
}

// The sixteen wind words of the export's vertex record.
struct SWindWords
{
    // The layout follows the export record, not the vertex attributes. The active mode's WindWords
    // fills it: the legacy one stores raw words beside decoded directions, the visual effects one
    // gathers anchors, directions and weights by level.
    vec4 a;  // words 1-4
    vec4 b;  // words 5-8
    vec4 c;  // words 9-12
    vec4 d;  // words 13-16
};

// The vertex's wind kind, as the export names it.
const int WIND_KIND_NONE = 0;
const int WIND_KIND_BRANCH = 1;
const int WIND_KIND_FROND = 2;
const int WIND_KIND_LEAF1 = 3;
const int WIND_KIND_LEAF2 = 4;
const int WIND_KIND_FACING_LEAF1 = 5;
const int WIND_KIND_FACING_LEAF2 = 6;

#if defined(TREE_GEOM_BRANCH)
const int WIND_KIND = WIND_KIND_BRANCH;
#elif defined(TREE_GEOM_FROND)
const int WIND_KIND = WIND_KIND_FROND;
#elif defined(TREE_GEOM_LEAF1)
const int WIND_KIND = WIND_KIND_LEAF1;
#elif defined(TREE_GEOM_LEAF2)
const int WIND_KIND = WIND_KIND_LEAF2;
#elif defined(TREE_GEOM_FACINGLEAF1)
const int WIND_KIND = WIND_KIND_FACING_LEAF1;
#elif defined(TREE_GEOM_FACINGLEAF2)
const int WIND_KIND = WIND_KIND_FACING_LEAF2;
#else
// Without a TREE_GEOM_* define the visual effects mover returns the vertex unchanged, while the
// legacy one skips only its frond and leaf steps and the Lumberyard one never reads the kind.
const int WIND_KIND = WIND_KIND_NONE;
#endif

// Where the moved vertex went and how its frame turned.
struct SWindMoved
{
    vec3 position;
    // Accumulated turn for the normal, binormal and tangent; the identity in modes that only move
    // the position. It can scale slightly, so a vector turned by it is not sure to have unit
    // length.
    mat3 turn;
};

#if defined(VX_WIND_LEGACY_GLOBAL_WIND)
// ---------------------------------------------------------------------------------------------
// Legacy types: the word layout of their wind words.

SWindWords WindWords()
{
    // The same three words serve as plain numbers and as packed directions, depending on the
    // geometry, so both readings are kept. The raw e3 weighs the frond ripple and e1 scales leaf
    // motion; d1 is the two-sided ripple direction, d2 the tumble axis and d3 the computed leaf
    // ripple direction.
    float e1 = in_vTexCoords.z, e2 = in_vTexCoords.w, e3 = in_vAnchor.w;
    vec3 d1 = WindDecodeVector(e1), d2 = WindDecodeVector(e2), d3 = WindDecodeVector(e3);
    SWindWords w;
    w.a = in_vBranchWindAlpha;
    w.b = vec4(d1, e3);
    w.c = vec4(e2, e1, d2.x, d2.y);
    w.d = vec4(d2.z, d3);
    return w;
}

float WindTurbulence(float a, float b, float c, float d)
{
    // With d from 0 to 1 the result stays between 1 - d and 1, so turbulence can only weaken the
    // push, and d = 0 switches it off.
    float s = sin(0.1 * a + b) * sin(0.1 * c * d + b);
    return 1.0 - s * s * d;
}

// One branch level: its record at base of the block and its option flags.
vec3 WindLegacyBranch(int base, bool bSimple, bool bDirectional, bool bFrond, bool bTurbulence, bool bWhip,
                      bool bComplex, float weightPhase, float packedDirection, vec3 x0)
{
    // The result is an offset from x0, not a position. When several mode flags are set, simple
    // wins over directional, and directional over frond.
    if (!bSimple && !bDirectional && !bFrond)
        return vec3(0.0);
    // One word carries two values: 750.25 is weight 0.75 with phase offset 25.
    float whole = floor(weightPhase);
    float weight = whole / 1000.0;
    float phaseOffset = (weightPhase - whole) * 100.0;
    vec3 e = WindDecodeVector(packedDirection);

    float phase = WindBlock(base);
    float distance = WindBlock(base + 1);
    float bias = WindBlock(base + 2);
    float swayFrequency = WindBlock(base + 3);
    float whip = WindBlock(base + 4);
    float adherence = WindBlock(base + 5);
    float turbulence = WindBlock(base + 6);
    float strength = WindBlock(3);
    vec3 wind = WindBlockVector(0);

    float t = phase + phaseOffset;
    // A larger weight makes this phase smaller, so the whip wave reaches heavily weighted vertices
    // later than lightly weighted ones.
    float whipPhase = 1.0 - weight + t;
    vec4 q;
    float oscillation;
    if (bComplex)
    {
        // Without whip the fourth wave is a filler of -1; q.w is read only under bWhip.
        q = WindSmoothTriangleWave4(vec4(t, t * swayFrequency, 0.5 * t * swayFrequency, bWhip ? whipPhase : 0.0));
        float m = q.z * q.y;
        float signM = m < 0.0 ? -1.0 : 1.0;
        // Two easing steps push the product of the slow waves towards -1 or 1 and keep its sign:
        // 0.5 becomes 0.75, then 0.875. Zero stays zero.
        float k1 = (signM - m) * abs(m) + m;
        float k2 = (signM - k1) * abs(m) + k1;
        // The bias blends the eased product with the plain wave, and the product's share fades to
        // nothing as strength reaches 1.
        oscillation = k2 * bias * (1.0 - strength) + (1.0 - bias) * q.x;
    }
    else
    {
        q = WindSmoothTriangleWave4(vec4(t, 0.689 * t, 0.0, whipPhase));
        oscillation = q.x + q.x * q.y;
    }
    if (bWhip)
        oscillation *= q.w * whip * weight + 1.0;

    if (bSimple)
        return WindNormalized(e) * (distance * oscillation * weight);
    float time = WindBlock(7);
    vec3 tree = WIND_TREE_POSITION;
    if (bDirectional)
    {
        // The packed direction doubles as a per-branch seed here, so it is passed undecoded.
        float f = bTurbulence ? WindTurbulence(phase + tree.x + tree.y, packedDirection, time, turbulence) : 1.0;
        if (bWhip)
            f += q.w * strength * whip;
        return (e * (distance * oscillation) + wind * (adherence * f)) * weight;
    }
    // The oscillated point is drawn towards the point held in block floats 4 to 6: a pull factor
    // of 0 leaves the oscillation alone, a factor of 1 lands on that point. Subtracting x0 turns
    // the result back into an offset.
    vec3 y = x0 + e * (distance * oscillation * weight);
    float f = bTurbulence ? WindTurbulence(2.0 * phaseOffset + phase, packedDirection, time, turbulence) : 1.0;
    if (bWhip)
        f += q.w * strength * whip;
    return y + (WindBlockVector(4) - y) * (weight * adherence * f) - x0;
}

// One leaf group's motion (record at base), its option flags.
vec3 WindLegacyLeaf(int base, bool bRippleNormal, bool bRippleComputed, bool bTumble, bool bTwitch, bool bOcclusion,
                    SWindWords w, vec3 p, vec3 a, vec3 normal)
{
    vec3 D = WindBlockVector(0);
    vec3 T = WIND_TREE_POSITION;
    float c = w.c.y;
    if (bOcclusion)
    {
        // A leaf on the vertical axis has no side: it gets the factor halfway.
        vec3 side = WindNormalized(vec3(a.xy, 0.0));
        // o is 1 on the windward side and -1 on the lee side. With g2 = 0.4 the motion is scaled
        // by 1 to windward, 0.7 across the wind and 0.4 to leeward.
        float o = D.x * -side.x + D.y * -side.y;
        float g2 = WindBlock(base + 2);
        c *= ((o + 1.0) / 2.0) * (1.0 - g2) + g2;
    }
    vec3 motion = vec3(0.0);
    if (bRippleNormal || bRippleComputed)
    {
        // The phase includes the vertex position, so the vertices of one leaf ripple differently.
        // The tumble phase below uses the anchor alone, which makes the whole leaf turn as one
        // piece.
        float s1 = 10.0 * (T.x + T.y + T.z + a.x + a.y + a.z + p.x + p.y + p.z);
        vec3 k = bRippleNormal ? normal : w.d.yzw;
        motion += k * (WindSmoothTriangleWave(s1 + WindBlock(base)) * WindBlock(base + 1) * c);
    }
    if (bTumble)
    {
        float g3 = WindBlock(base + 3);
        float s2 = 10.0 * (T.x + T.y + T.z + a.x + a.y + a.z);
        vec4 s = WindSmoothTriangleWave4(vec4(s2 + g3, 0.75 * g3 - s2, 0.01 * g3 + s2, s2 + g3));
        vec3 A = vec3(w.c.zw, w.d.x);
        mat3 M1 = WindRotation(A, (s.y * s.y + s.x) * c * WindBlock(base + 5));
        float cw = clamp(dot(D, A), -1.0, 1.0);
        // The cross product vanishes when the leaf axis lies along the wind; the vertical term
        // then still supplies an axis.
        vec3 A2 = WindNormalized(cross(A, D) + vec3(0.0, 0.0, cw));
        float angle = ((-0.6981317007977321 * cw) * cw - 0.8726646259971648) * cw + 1.5707963267948966;
        float twitch = 0.0;
        if (bTwitch)
        {
            float g9 = WindBlock(base + 9);
            float y0 = WindSmoothTriangleWave(s2 * s2 + s2 + g9);
            float y1 = WindSmoothTriangleWave(0.87 * (s2 + g9) + s2);
            // The wave product is mapped to 0..1 before the power, because pow has no defined
            // result for a negative base. A larger exponent leaves only short, sharp twitches.
            float x = clamp((y0 * y1 * y1 + 1.0) / 2.0, 0.0, 1.0);
            twitch = (x > 0.0 ? pow(x, WindBlock(base + 8)) : 0.0) * WindBlock(base + 7);
        }
        mat3 M2 = WindRotation(A2, (angle * WindBlock(base + 6) + (s.y - s.x * s.x) * WindBlock(base + 4) + twitch) * c);
        vec3 rel = p - a;
        // Rescaling to the rest distance keeps the leaf from stretching, and subtracting p makes
        // this an offset that can be added to the ripple.
        motion += a + WindNormalized(M2 * M1 * rel) * length(rel) - p;
    }
    return motion;
}

// Sway, branch, frond and leaf offsets are each worked out from the rest vertex and summed; only
// the second branch level starts from a moved point. The frame is not turned.
SWindMoved WindMove(vec3 p, vec3 a, vec3 normal)
{
    SWindWords w = WindWords();
    vec3 D = WindBlockVector(0);
    vec3 T = WIND_TREE_POSITION;
    vec3 moved = p;

    // The whole tree sways.
    float H = WindBlock(10);
    // A height of 0 or less skips the sway, which also protects the division by H.
    if (VX_WIND_LEGACY_GLOBAL_WIND && H > 0.0)
    {
        // The lowest quarter of the tree stands still: with H = 10 the factor is 0 up to z = 2.5
        // and 0.75 at z = 10.
        float h = clamp(max(p.z - 0.25 * H, 0.0) / H, 0.0, 1.0);
        float exponent = WindBlock(11);
        // GLSL leaves pow(0, 0) undefined, so the zero base is handled by hand, with 0 to the
        // power 0 counting as 1.
        h = h > 0.0 ? pow(h, exponent) : (exponent == 0.0 ? 1.0 : 0.0);
        float phase = WindBlock(8);
        float sx = WindSmoothTriangleWave(phase + T.x);
        float sy = WindSmoothTriangleWave(0.8 * phase + T.y);
        // The oscillation comes on top of a steady lean that grows with the tree height.
        float m = ((sx + sy * sy) * WindBlock(9) + WindBlock(12) * H) * h;
        vec3 q = p + vec3(D.xy * m, 0.0);
        // Restoring the distance from the origin makes the vertex swing on an arc instead of
        // shearing sideways.
        if (VX_WIND_LEGACY_GLOBAL_PRESERVE_SHAPE)
            q = WindNormalized(q) * length(p);
        moved += q - p;
    }

    // The two branch levels.
    vec3 d1 = WindLegacyBranch(16, VX_WIND_LEGACY_BRANCH_1_SIMPLE, VX_WIND_LEGACY_BRANCH_1_DIRECTIONAL,
                               VX_WIND_LEGACY_BRANCH_1_DIRECTIONAL_FROND, VX_WIND_LEGACY_BRANCH_1_TURBULENCE,
                               VX_WIND_LEGACY_BRANCH_1_WHIP, VX_WIND_LEGACY_BRANCH_1_OSC_COMPLEX, w.a.x, w.a.y, p);
    // The start point p + d1 matters only to the frond variant, which pulls towards a fixed point;
    // the other variants ignore it.
    vec3 d2 = WindLegacyBranch(24, VX_WIND_LEGACY_BRANCH_2_SIMPLE, VX_WIND_LEGACY_BRANCH_2_DIRECTIONAL,
                               VX_WIND_LEGACY_BRANCH_2_DIRECTIONAL_FROND, VX_WIND_LEGACY_BRANCH_2_TURBULENCE,
                               VX_WIND_LEGACY_BRANCH_2_WHIP, VX_WIND_LEGACY_BRANCH_2_OSC_COMPLEX, w.a.z, w.a.w,
                               p + d1);
    moved += d1 + d2;

    // Frond ripple.
    if (WIND_KIND == WIND_KIND_FROND)
    {
        float phase = WindBlock(56);
        float distance = WindBlock(57);
        float tile = WindBlock(58);
        if (VX_WIND_LEGACY_FROND_RIPPLE_ONE_SIDED)
        {
            // The half with u below 0.5 runs three quarters of a period ahead, so the two sides of
            // the frond do not move together.
            float psi = phase * in_vTexCoords.y * tile + (in_vTexCoords.x < 0.5 ? 0.75 : 0.0);
            moved += normal * (WindSmoothTriangleWave(psi) * w.b.w * distance);
        }
        else if (VX_WIND_LEGACY_FROND_RIPPLE_TWO_SIDED)
        {
            float psi = phase * w.c.x * tile;
            moved += w.b.xyz * (WindSmoothTriangleWave(psi) * w.b.w * distance);
        }
    }

    // Leaves, by group.
    if (WIND_KIND == WIND_KIND_LEAF1 || WIND_KIND == WIND_KIND_FACING_LEAF1)
        moved += WindLegacyLeaf(32, VX_WIND_LEGACY_LEAF_RIPPLE_VERTEX_NORMAL_1, VX_WIND_LEGACY_LEAF_RIPPLE_COMPUTED_1,
                                VX_WIND_LEGACY_LEAF_TUMBLE_1, VX_WIND_LEGACY_LEAF_TWITCH_1,
                                VX_WIND_LEGACY_LEAF_OCCLUSION_1, w, p, a, normal);
    if (WIND_KIND == WIND_KIND_LEAF2 || WIND_KIND == WIND_KIND_FACING_LEAF2)
        moved += WindLegacyLeaf(44, VX_WIND_LEGACY_LEAF_RIPPLE_VERTEX_NORMAL_2, VX_WIND_LEGACY_LEAF_RIPPLE_COMPUTED_2,
                                VX_WIND_LEGACY_LEAF_TUMBLE_2, VX_WIND_LEGACY_LEAF_TWITCH_2,
                                VX_WIND_LEGACY_LEAF_OCCLUSION_2, w, p, a, normal);
    return SWindMoved(moved, mat3(1.0));
}

#elif VX_WIND_SHADER_MODE_VFX
// ---------------------------------------------------------------------------------------------
// Visual effects type: the branch chain bends level by level in noise, the tree bends as a
// whole, fronds ripple and leaves turn about their anchors.

SWindWords WindWords()
{
    // The twelve floats are four runs of anchor, direction and weight. Level 1, for example, is
    // p.w, q.x and q.y, so it crosses two attributes.
    vec4 p = in_vBranchWindAlpha, q = in_vBranchWindBeta, r = in_vBranchWindGamma;
    SWindWords w;
    w.a = vec4(p.x, p.w, q.z, r.y);  // level anchors
    w.b = vec4(p.y, q.x, q.w, r.z);  // level directions
    w.c = vec4(p.z, q.y, r.x, r.w);  // level weights
    w.d = vec4(in_vTexCoords.zw, in_vAnchor.w, in_vBinormal.w);
    return w;
}

#ifdef VX_WIND_FAST_NOISE
float WindValueHash(float m)
{
    return fract(sin(m) * 43758.546875);
}

// Trilinear value noise, 0..1.
float WindNoise(vec3 q)
{
    vec3 s = q * 2.4;
    vec3 c = floor(s);
    vec3 f = s - c;
    vec3 w = f * f * (3.0 - 2.0 * f);
    // Neighbouring cells differ by 1 in x, 57 in y and 113 in z, so the far corner of the cell is
    // m + 171.
    float m = c.x + 57.0 * c.y + 113.0 * c.z;
    float x00 = mix(WindValueHash(m), WindValueHash(m + 1.0), w.x);
    float x10 = mix(WindValueHash(m + 57.0), WindValueHash(m + 58.0), w.x);
    float x01 = mix(WindValueHash(m + 113.0), WindValueHash(m + 114.0), w.x);
    float x11 = mix(WindValueHash(m + 170.0), WindValueHash(m + 171.0), w.x);
    return mix(mix(x00, x10, w.y), mix(x01, x11, w.y), w.z);
}
#else
vec4 WindMod289(vec4 x)
{
    return x - floor(x * (1.0 / 289.0)) * 289.0;
}

vec3 WindMod289(vec3 x)
{
    return x - floor(x * (1.0 / 289.0)) * 289.0;
}

vec4 WindPermute(vec4 x)
{
    // Inputs here reach at most about 577, and 577 * (34 * 577 + 1) is about 11.3 million, still
    // below 2^24, so single precision holds the whole numbers exactly. That depends on reducing
    // the cell index by 289 first.
    return WindMod289((x * 34.0 + 1.0) * x);
}

// Three-dimensional simplex noise mapped to 0..1.
float WindNoise(vec3 v)
{
    const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);
    // Skewing by a third finds the simplex cell, and a sixth undoes the skew for the offset x0.
    // Comparing the components of x0 then selects which tetrahedron of the cell holds the point.
    vec3 i = floor(v + dot(v, C.yyy));
    vec3 x0 = v - i + dot(i, C.xxx);
    vec3 g = step(x0.yzx, x0.xyz);
    vec3 l = 1.0 - g;
    vec3 i1 = min(g.xyz, l.zxy);
    vec3 i2 = max(g.xyz, l.zxy);
    vec3 x1 = x0 - i1 + C.xxx;
    vec3 x2 = x0 - i2 + C.yyy;
    vec3 x3 = x0 - 0.5;
    i = WindMod289(i);
    vec4 p = WindPermute(WindPermute(WindPermute(i.z + vec4(0.0, i1.z, i2.z, 1.0)) + i.y +
                                     vec4(0.0, i1.y, i2.y, 1.0)) +
                         i.x + vec4(0.0, i1.x, i2.x, 1.0));
    const float n = 0.142857142857;
    vec3 ns = n * vec3(2.0, 0.5, 1.0) - vec3(0.0, 1.0, 0.0);
    // Reduces each hash to one of 49 gradients on a 7 by 7 grid, which the next steps fold onto an
    // octahedron.
    vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
    vec4 xs = floor(j * ns.z);
    vec4 ys = floor(j - 7.0 * xs);
    vec4 x = xs * ns.x + ns.y;
    vec4 y = ys * ns.x + ns.y;
    vec4 h = 1.0 - abs(x) - abs(y);
    vec4 sh = -step(h, vec4(0.0));
    vec4 gx = x + (floor(x) * 2.0 + 1.0) * sh;
    vec4 gy = y + (floor(y) * 2.0 + 1.0) * sh;
    vec4 norm = 1.79284291400159 - 0.85373472095314 * (gx * gx + gy * gy + h * h);
    vec3 g0 = vec3(gx.x, gy.x, h.x) * norm.x;
    vec3 g1 = vec3(gx.y, gy.y, h.y) * norm.y;
    vec3 g2 = vec3(gx.z, gy.z, h.z) * norm.z;
    vec3 g3 = vec3(gx.w, gy.w, h.w) * norm.w;
    // Each corner's influence ends at squared distance 0.6; the clamp stops corners farther away
    // from contributing.
    vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
    m = m * m;
    float sum = dot(m * m, vec4(dot(g0, x0), dot(g1, x1), dot(g2, x2), dot(g3, x3)));
    return 0.5 + 0.5 * (42.0 * sum);
}
#endif

float WindSafeAcos(float x)
{
    // Rounding can push a dot product of unit vectors just past 1, where acos is undefined.
    return acos(clamp(x, -1.0, 1.0));
}

float WindSafeRootOneMinus(float x)
{
    // Zero when the direction lies exactly along or against the wind, so the steady bend fades out
    // at both ends.
    return sqrt(1.0 - abs(clamp(x, -1.0, 1.0)));
}

// One level's bend (record at base: noise offset, independence, bend, turbulence, flexibility).
vec3 WindBend(int base, vec3 lever, vec3 point, vec3 e, float len, float weight, float hash, inout mat3 M)
{
    vec3 D = WindBlockVector(0);
    float independence = WindBlock(base + 3);
    float bend = WindBlock(base + 4);
    float turbulence = WindBlock(base + 5);
    float flexibility = WindBlock(base + 6);
    float x = clamp(dot(e, D), -1.0, 1.0);
    float alpha = WindSafeAcos(x);
    float mu = WindSafeRootOneMinus(x);
    // 1 for a branch along the wind, 0.25 across it and 0 against it.
    float g = ((x + 1.0) * 0.5) * ((x + 1.0) * 0.5);
    vec3 q = WindBlockVector(base) + vec3(100.0, -100.0, 55.0) + (point + e * len) * independence +
             D * (flexibility * weight * g);
    float n = WindNoise(q);
    vec3 c = cross(D, e);
    float rest = 1.0 - bend;
    // A weakly bending level swings about an axis turned by its hash, up to half a turn either
    // way. At bend 0.5 the factor is 1/16, about 0.2 radians at most, and at bend 1 the twist is
    // gone.
    float twist = rest * rest * rest * rest * (hash * WIND_TWO_PI - WIND_PI);
    vec3 k = transpose(WindRotation(e, twist)) * c;
    // Noise swings the branch both ways, while the second term is the steady bend towards the
    // wind.
    float theta = weight * turbulence * (2.0 * n - 1.0) - weight * bend * alpha * mu;
    mat3 R = WindRotation(k, theta);
    vec3 moved = R * lever;
    // The lever shortens by up to a tenth as it bends, reaching 0.9 of its length at one radian.
    float lambda = length(lever) * (1.0 - 0.1 * min(abs(theta), 1.0));
    if (lambda > 0.0)
        moved = WindNormalized(moved) * lambda;
    // The frame turns twice as far as the lever, as the tangent at the end of an arc turns twice
    // as far as its chord. M is also what carries this bend into the following levels.
    M = R * R * M;
    return moved;
}

// The bend of the whole tree; t is the height fraction.
vec3 WindSharedBend(vec3 P, float t, inout mat3 M)
{
    vec3 D = WindBlockVector(0);
    vec3 q1 = WindBlockVector(12);
    float nu1 = WindNoise(q1);
    float nu2 = WindNoise(q1 * 0.5 + vec3(150.0, 100.0, -300.0));
    float wz = clamp(D.z, -1.0, 1.0);
    float len = length(P);
    if (len == 0.0)
        return P;
    mat3 R1 = WindRotation(vec3(0.0, 0.0, 1.0), (2.0 * nu2 - 1.0) * WindBlock(18) * t);
    // The axis is horizontal and square to the wind. A negative angle tips the top downwind, so
    // the subtracted term is the steady lean and the noise term swings around it.
    mat3 R2 = WindRotation(vec3(D.y, -D.x, 0.0), (2.0 * nu1 - 1.0) * t * WindBlock(17) -
                                                      WindSafeRootOneMinus(wz) * WindSafeAcos(wz) * WindBlock(16) * t);
    // Only the tilt enters the frame, doubled as in WindBend; the twist about the vertical moves
    // the position alone.
    M = R2 * R2 * M;
    return WindNormalized(R1 * (R2 * P)) * len;
}

// The branch chain moves x; M receives the frame's turn.
vec3 WindBranchChain(SWindWords w, vec3 x, inout mat3 M)
{
    vec3 A[4], E[4];
    float W[4], H[4], L[4];
    for (int k = 0; k < 4; ++k)
    {
        A[k] = WindDecodePosition(w.a[k]);
        E[k] = WindDecodeVector(w.b[k]);
        L[k] = WindBlock(8 + k);
        // A level whose longest branch is 0 has no weight.
        W[k] = L[k] != 0.0 ? w.c[k] / L[k] : 0.0;
        // The hash depends on the anchor alone, so all vertices sharing that anchor get the same
        // twist.
        H[k] = fract(A[k].x * 1346.3 * A[k].y + A[k].z);
    }
    vec3 T0 = A[0];
    vec3 e = E[0];
    int level = 0;
    vec3 last = A[0];
    for (int k = 0; k < 3; ++k)
    {
        // Weights of 0.8, 0.5, 0, 0 run only the first pass and leave level at 1. A repeated
        // anchor is skipped because it gives no segment to bend.
        if (W[k + 1] == 0.0 || A[k + 1] == A[k])
            continue;
        // The rest segment is first turned by the bends so far, then bent by its own level; T0
        // follows the moved anchor and last keeps its rest position. The passes must therefore run
        // from the trunk outwards.
        T0 = T0 + WindBend(20 + 8 * k, M * (A[k + 1] - A[k]), T0, e, L[k], W[k], H[k], M);
        e = k == 0 ? E[1] : M * E[k + 1];
        last = A[k + 1];
        level = k + 1;
    }
    vec3 xb = x;
    float weight = W[0], len = L[0], hash = H[0];
    for (int k = 1; k < 4; ++k)
        if (k == level)
        {
            weight = W[k];
            len = L[k];
            hash = H[k];
        }
    // A level reached by the loop has a weight, so this test fails only for a vertex still on
    // level 0 with no weight. It then takes just the bend of the whole tree.
    if (weight != 0.0)
        xb = T0 + WindBend(20 + 8 * level, M * (x - last), T0, e, len, weight, hash, M);

    // A zero height gives no height-driven motion.
    float inverseHeight = WindBlock(4);
    // With inverse height 0.1 and block float 15 at 0.2, a vertex bent to z = 7 gets t = 0.5.
    // Everything below z = 2 gets 0.
    float t = 0.0;
    if (inverseHeight > 0.0)
        t = max(xb.z - WindBlock(15) / inverseHeight, 0.0) * inverseHeight;
    return WindSharedBend(xb, t, M);
}

mat3 WindLeafRotation(vec3 k, float theta)
{
    // When the axis vanishes, as for a leaf along the wind, the plain rotation would shrink the
    // leaf by cos(theta); the identity leaves it alone.
    return dot(k, k) < 1e-12 ? mat3(1.0) : WindRotation(k, theta);
}

// The leaves' signed power of a noise value.
float WindLeafShape(float v, float exponent)
{
    // Recentres the noise on zero and keeps its sign, since pow cannot take a negative base.
    // Exponents above 1 damp small values: noise 0.75 becomes 0.5 and, at exponent 1.75, about
    // 0.3.
    float x = 2.0 * v - 1.0;
    return x == 0.0 ? 0.0 : sign(x) * pow(abs(x), exponent);
}

// Branch vertices follow the chain directly, frond vertices ripple about their anchor first and
// then follow it, and leaves send only their anchor through the chain.
SWindMoved WindMove(vec3 p, vec3 a, vec3 normal)
{
    SWindWords w = WindWords();
    vec3 D = WindBlockVector(0);
    mat3 M = mat3(1.0);
    if (WIND_KIND == WIND_KIND_NONE)
        return SWindMoved(p, M);
    if (WIND_KIND == WIND_KIND_BRANCH)
    {
        vec3 moved = WindBranchChain(w, p, M);
        return SWindMoved(moved, M);
    }
    if (WIND_KIND == WIND_KIND_FROND)
    {
        vec3 x = p;
        vec3 rel = x - a;
        float dist = length(rel);
        mat3 ripple = mat3(1.0);
        // A vertex at its anchor has no direction to divide out, so it skips the ripple.
        if (dist > 0.001)
        {
            vec3 offset = WindBlockVector(52);
            float independence = WindBlock(55), bend = WindBlock(56), turbulence = WindBlock(57);
            float rippleScale = WindBlock(58);
            vec3 f = WindDecodeVector(w.d.x);
            float omega = w.d.y;
            vec3 u = rel / dist;
            vec3 c = cross(D, u);
            mat3 M1 = mat3(1.0);
            // Within about six degrees of the wind's line the cross product is too short to serve
            // as an axis, so the bend is left out.
            if (length(c) >= 0.1)
                M1 = WindRotation(c / dist, -WindSafeAcos(dot(D, u)) * bend * abs(omega));
            vec3 B = WindDecodePosition(w.a.x);
            float n = WindNoise((rel - B) * rippleScale + B + offset);
            mat3 M2 = WindRotation(f, (2.0 * turbulence * n - turbulence) * omega);
            x = a + WindNormalized(M1 * (M2 * rel)) * dist;
            float nA = WindNoise((a - f * (0.1 * dist)) * independence + offset);
            float nB = WindNoise((a + f * (0.1 * dist)) * independence + offset);
            // The frame twists by the difference between the noise on either side of the anchor;
            // equal noise gives no twist.
            float psi = (2.0 * turbulence * nA - turbulence) * omega - (2.0 * turbulence * nB - turbulence) * omega;
            ripple = M1 * WindRotation(u, psi) * M1 * M2;
        }
        vec3 moved = WindBranchChain(w, x, M);
        return SWindMoved(moved, M * ripple);
    }

    // Leaves: the chain moves the anchor, the leaf turns about it.
    vec3 bent = WindBranchChain(w, a, M);
    int group = WIND_KIND == WIND_KIND_LEAF2 || WIND_KIND == WIND_KIND_FACING_LEAF2 ? 72 : 60;
    vec3 turbulenceOffset = WindBlockVector(group);
    float independence = WindBlock(group + 3);
    vec3 flutterOffset = WindBlockVector(group + 4);
    float bend = WindBlock(group + 7), turbulence = WindBlock(group + 8), flutter = WindBlock(group + 9);
    float s = WindBlock(3);
    vec3 rel = p - a;
    float d = w.d.x;
    vec3 L = WindDecodeVector(w.d.y);
    float amount = w.d.w;
    // The exponent falls from 1.75 in still air to 1 at full strength, so weak wind suppresses
    // small flutter the most.
    float exponent = 1.75 - 0.75 * s;
    float nu1 = WindNoise(a * independence + turbulenceOffset - vec3(0.0, 0.0, amount));
    // Clamping the cosine at 0 caps the steady turn at a right angle, even for leaves pointing
    // into the wind.
    mat3 R1 = WindLeafRotation(cross(D, L), (4.0 * turbulence * nu1 - 2.0 * turbulence) * d * nu1 -
                                                acos(clamp(dot(L, D), 0.0, 1.0)) * d * bend);
    float u2 = WindLeafShape(WindNoise(flutterOffset + a + vec3(0.0, 0.0, amount)), exponent);
    mat3 R2 = WindLeafRotation(L, (4.0 * flutter * u2 - 2.0 * flutter) * d * (amount + 0.5));
    // Moving amount from z to y samples a different noise point, so the two flutters differ unless
    // amount is 0.
    float u3 = WindLeafShape(WindNoise(flutterOffset + a + vec3(0.0, amount, 0.0)), exponent);
    mat3 R3 = WindLeafRotation(vec3(-L.y, L.x, 0.0), (4.0 * flutter * u3 - 2.0 * flutter) * d * (amount + 0.5));
    mat3 ML = R3 * R2 * R1;
    vec3 moved = bent + WindNormalized(ML * rel) * length(rel);
    return SWindMoved(moved, ML * M);
}

#elif VX_WIND_SHADER_MODE_LUMBERYARD
// ---------------------------------------------------------------------------------------------
// Lumberyard type: every vertex bends with the tree and its detail bending from the colour.

SWindMoved WindMove(vec3 p, vec3 a, vec3 n)
{
    vec3 T = WIND_TREE_POSITION;
    float r = in_vColor.r, g = in_vColor.g, b = in_vColor.b;
    float s = WindBlock(3);
    float t = WindBlock(4);
    float bending = WindBlock(5);
    float inverseHeight = WindBlock(9);
    // The constants below work on positions scaled by 0.3; the return statement undoes the scale.
    vec3 P = p * 0.3;
    vec2 cw = 0.25 * s * vec2(WindBlock(0), WindBlock(1));
    // A soft limit: a wind vector of length 2 shrinks to 1, and no length reaches 2.
    cw *= 2.0 / (length(cw) + 2.0);
    float cx = cw.x, cy = cw.y;
    float o = length(cw);
    // Taller trees sway more slowly: height 10 gives hs = 3 and f = 0.3, while a zero inverse
    // height gives the fastest rate, 0.6.
    float hs = inverseHeight > 0.0 ? 0.3 / inverseHeight : inverseHeight;
    float f = 0.4 / (hs + 1.0) + 0.2;
    float a1 = sin((0.125 * T.x + t * f) * WIND_TWO_PI) * (0.002 * cy + 0.008 * cx);
    float a2 = sin((1.125 * f * t + 0.125 * T.y) * WIND_TWO_PI) * (0.008 * cy - 0.002 * cx);
    float rr = sqrt((a2 + cy) * (a2 + cy) + (a1 + cx) * (a1 + cx));

    // Detail bending.
    float amplitude = 0.6 * rr;
    float phi = 2.0 * (T.x + T.y + T.z) + g;
    float sum = phi * (P.x + P.y + P.z) + t;
    vec4 v = vec4(sum, sum, t + phi, t + phi);
    // The amplitude scales the argument of the wave rather than its result, so with no wind all
    // four waves are 0 and the detail bending stops.
    vec4 q = WindTriangleWave4((fract(v * vec4(1.975, 0.793, 0.375, 0.193)) * 2.0 - 1.0) * WindBlock(8) * amplitude);
    // Blue 1 blocks the vertical movement and red 0 the movement along the normal, while green
    // only shifts the phase.
    P.z += (1.0 - b) * WindBlock(6) * (q.z + q.w);
    P.xy += n.xy * (r * WindBlock(7) * (q.x + q.y));

    // Main bending.
    float bx = (50.0 * a1 + cx) * 0.1 * bending;
    float by = (50.0 * a2 + cy) * 0.1 * bending;
    float bz = 2.0 * o * 0.1 * bending;
    // Taken after the detail bending, so the main bend keeps that displacement and only swings the
    // point about the origin. The push grows with the square of the height.
    float len = length(P);
    float bf = (P.z * bz) * (P.z * bz);
    P.xy += vec2(bx, by) * bf;
    P = WindNormalized(P) * len;
    return SWindMoved(P * (1.0 / 0.3), mat3(1.0));
}

#else
// The run-time SDK type and "off": the export leaves the geometry as it stands.
SWindMoved WindMove(vec3 p, vec3 a, vec3 normal)
{
    return SWindMoved(p, mat3(1.0));
}
#endif
