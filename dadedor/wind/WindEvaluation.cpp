/*
 * Computes the displaced position of one plant vertex under three separate wind models, each fed
 * by a flat array of runtime floats read by index. Each evaluator starts from the vertex's rest
 * frame and keeps no state between calls, so equal input gives equal output. The legacy model sums
 * offsets for global, branch, frond and leaf motion. The VFX model chains rotations from level to
 * level and collects them in a matrix that also turns normal, binormal and tangent. The Lumberyard
 * model bends the position in a scaled space and leaves the frame at rest.
 */
#include "dadedor/wind/WindEvaluation.h"

#include <algorithm>
#include <cmath>

#include "dadedor/node_core/SkinWindData.h"

namespace {

constexpr float kTwoPi = 6.2831854820251465f;
constexpr float kPi = 3.1415927410125732f;

float Fract(float x)
{
    // Rounding down rather than toward zero keeps negative input in the same rising ramp: -0.25
    // gives 0.75, not -0.25.
    return x - std::floor(x);
}

float Clamp(float x, float lo, float hi)
{
    return std::min(std::max(x, lo), hi);
}

// Arc cosine and sqrt(1 - |x|) of a dot product of unit vectors, which may round past 1.
float SafeAcos(float x)
{
    return std::acos(Clamp(x, -1.0f, 1.0f));
}

float SafeRootOneMinus(float x)
{
    return std::sqrt(1.0f - std::fabs(Clamp(x, -1.0f, 1.0f)));
}

// 3x3 matrix for column vectors.
struct SMat3
{
    // Starts as the identity, so a matrix that no bend has touched leaves vectors unchanged.
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    LumVector3 operator*(const LumVector3& v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    SMat3 operator*(const SMat3& b) const
    {
        SMat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        return r;
    }
    SMat3 Transposed() const
    {
        SMat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[j][i];
        return r;
    }
};

// Rotation about k by theta radians, k used as given (not normalised).
SMat3 Rot(const LumVector3& k, float fTheta)
{
    // This is the axis-angle formula, a pure rotation just for a unit axis. A zero axis leaves
    // cos(theta) times the identity, which scales instead of turning, so callers that must keep a
    // length restore it afterwards.
    const float c = std::cos(fTheta);
    const float s = std::sin(fTheta);
    const float t = 1.0f - c;
    SMat3 r;
    r.m[0][0] = k.x * k.x * t + c;
    r.m[0][1] = k.x * k.y * t - s * k.z;
    r.m[0][2] = k.x * k.z * t + s * k.y;
    r.m[1][0] = k.y * k.x * t + s * k.z;
    r.m[1][1] = k.y * k.y * t + c;
    r.m[1][2] = k.y * k.z * t - s * k.x;
    r.m[2][0] = k.z * k.x * t - s * k.y;
    r.m[2][1] = k.z * k.y * t + s * k.x;
    r.m[2][2] = k.z * k.z * t + c;
    return r;
}

LumVector3 Vec(const float* p)
{
    return {p[0], p[1], p[2]};
}

// ---------------------------------------------------------------------------------------------
// Legacy

struct SFloat4
{
    float x, y, z, w;
};

SFloat4 Stw4(float a, float b, float c, float d)
{
    return {WindSmoothTriangleWave(a), WindSmoothTriangleWave(b), WindSmoothTriangleWave(c),
            WindSmoothTriangleWave(d)};
}

float Turb(float a, float b, float c, float d)
{
    // The squared product lies in 0..1, so for a positive d the result stays between 1 - d and 1:
    // d = 0.3 gives 0.7 to 1. The same d also sets how fast the second sine runs.
    const float s = std::sin(0.1f * a + b) * std::sin(0.1f * c * d + b);
    return 1.0f - s * s * d;
}

struct SLegacyBranchData
{
    float m_fWeight;
    float m_fPhaseOffset;
    LumVector3 m_vDirection;
    float m_fRaw;
};

// Unpacks two numbers from one float: the whole part is the weight in thousandths, the fraction
// the phase offset in hundredths. 500.25 gives weight 0.5 and phase offset 25. The packed
// direction is also kept raw, because Turb takes it as a phase.
SLegacyBranchData BranchData(float fWeightPhase, float fDirection)
{
    const float fFloor = std::floor(fWeightPhase);
    return {fFloor / 1000.0f, (fWeightPhase - fFloor) * 100.0f, DecodePackedVector(fDirection), fDirection};
}

// One legacy branch level: its runtime record at nBase and option flags from nFirstOption.
LumVector3 LegacyBranchLevel(const float* rt, int nBase, const bool* abOptions, int nFirstOption,
                             const SLegacyBranchData& data, const LumVector3& x0, const LumVector3& vTree)
{
    // The first three flags pick the mode, with simple before directional before frond when
    // several are set; with none of them the level adds nothing. Turbulence, whip and complex just
    // modify the chosen mode.
    const bool bSimple = abOptions[nFirstOption + 0];
    const bool bDirectional = abOptions[nFirstOption + 1];
    const bool bFrond = abOptions[nFirstOption + 2];
    const bool bTurbulence = abOptions[nFirstOption + 3];
    const bool bWhip = abOptions[nFirstOption + 4];
    const bool bComplex = abOptions[nFirstOption + 5];
    if (!bSimple && !bDirectional && !bFrond)
        return {};

    const float fPhase = rt[nBase + SWindRuntimeLegacy::kBranchPhase];
    const float fDistance = rt[nBase + SWindRuntimeLegacy::kBranchDistance];
    const float fBias = rt[nBase + SWindRuntimeLegacy::kBranchSwayBias];
    const float fSwayFreq = rt[nBase + SWindRuntimeLegacy::kBranchSwayFrequency];
    const float fWhip = rt[nBase + SWindRuntimeLegacy::kBranchWhip];
    const float fAdherence = rt[nBase + SWindRuntimeLegacy::kBranchDirectionAdherence];
    const float fTurbulence = rt[nBase + SWindRuntimeLegacy::kBranchTurbulence];
    const float s = rt[SWindRuntimeLegacy::kStrength];
    const float b = data.m_fWeight;
    const LumVector3 vWind = Vec(rt + SWindRuntimeLegacy::kDirection);

    const float t = fPhase + data.m_fPhaseOffset;
    // A smaller weight delays less than a larger one would advance: the phase is t + 1 at weight 0
    // and t at weight 1, so the whip wave travels along the branch.
    const float fWhipPhase = float(1.0 - double(b) + double(t));
    SFloat4 q;
    float fOsc;
    if (bComplex)
    {
        q = Stw4(t, t * fSwayFreq, float(0.5 * double(t) * double(fSwayFreq)), bWhip ? fWhipPhase : 0.0f);
        // Two rounds push the product of the waves toward the end of its own sign without passing
        // 1. For m = 0.5 the first gives 0.5 * 0.5 + 0.5 = 0.75, the second 0.25 * 0.5 + 0.75 =
        // 0.875.
        const float m = q.z * q.y;
        const float fSign = m < 0.0f ? -1.0f : 1.0f;
        const float k1 = (fSign - m) * std::fabs(m) + m;
        const float k2 = (fSign - k1) * std::fabs(m) + k1;
        // The bias blends that shaped wave with the plain one. The shaped share also fades with
        // strength and is gone at strength 1, which leaves (1 - bias) * q.x.
        fOsc = k2 * fBias * (1.0f - s) + (1.0f - fBias) * q.x;
    }
    else
    {
        q = Stw4(t, float(0.689 * double(t)), 0.0f, fWhipPhase);
        fOsc = q.x + q.x * q.y;
    }
    // q.w has to stay behind this flag: without whip the complex path fills it from phase 0, where
    // the smooth triangle wave is -1 and not 0.
    if (bWhip)
        fOsc = fOsc * (q.w * fWhip * b + 1.0f);

    const LumVector3& e = data.m_vDirection;
    if (bSimple)
        return e.Normalized() * (fDistance * fOsc * b);
    const float fTime = rt[SWindRuntimeLegacy::kTime];
    if (bDirectional)
    {
        float f = bTurbulence ? Turb(fPhase + vTree.x + vTree.y, data.m_fRaw, fTime, fTurbulence) : 1.0f;
        if (bWhip)
            f = f + q.w * s * fWhip;
        return (e * (fDistance * fOsc) + vWind * (fAdherence * f)) * b;
    }
    // In frond mode the point swings first and is then pulled toward the anchor by the fraction b
    // * adherence * f. A fraction of 0 leaves the swing alone, 1 lands on the anchor. Subtracting
    // x0 turns the result back into an offset.
    const LumVector3 y = x0 + e * (fDistance * fOsc * b);
    float f = bTurbulence ? Turb(2.0f * data.m_fPhaseOffset + fPhase, data.m_fRaw, fTime, fTurbulence) : 1.0f;
    if (bWhip)
        f = f + q.w * s * fWhip;
    const LumVector3 vAnchor = Vec(rt + SWindRuntimeLegacy::kAnchor);
    return y + (vAnchor - y) * (b * fAdherence * f) - x0;
}

// ---------------------------------------------------------------------------------------------
// Noise

float Mod289(float x)
{
    return x - std::floor(x * (1.0f / 289.0f)) * 289.0f;
}

float Permute(float x)
{
    // Reduced operands keep this exact. The largest sums passed in are near 577, and (577 * 34 +
    // 1) * 577 is about 11.3 million, below 2^24, up to which a float holds each whole number.
    return Mod289((x * 34.0f + 1.0f) * x);
}

float Step(float edge, float x)
{
    return x < edge ? 0.0f : 1.0f;
}

// Three-dimensional simplex noise, -1..1.
float SimplexNoise(const LumVector3& v)
{
    const float Cx = 1.0f / 6.0f, Cy = 1.0f / 3.0f;
    const float fSkew = (v.x + v.y + v.z) * Cy;
    LumVector3 i{std::floor(v.x + fSkew), std::floor(v.y + fSkew), std::floor(v.z + fSkew)};
    const float fUnskew = (i.x + i.y + i.z) * Cx;
    const LumVector3 x0{v.x - i.x + fUnskew, v.y - i.y + fUnskew, v.z - i.z + fUnskew};

    // Ranks the coordinates to find which of six tetrahedra holds the point. For x0 = (0.5, 0.3,
    // 0.1), g is (1, 1, 0) and l is (0, 0, 1), so i1 = (1, 0, 0) and i2 = (1, 1, 0): the walk
    // steps along the largest axis first, then the second.
    const LumVector3 g{Step(x0.y, x0.x), Step(x0.z, x0.y), Step(x0.x, x0.z)};
    const LumVector3 l{1.0f - g.x, 1.0f - g.y, 1.0f - g.z};
    const LumVector3 i1{std::min(g.x, l.z), std::min(g.y, l.x), std::min(g.z, l.y)};
    const LumVector3 i2{std::max(g.x, l.z), std::max(g.y, l.x), std::max(g.z, l.y)};
    // Each whole step along the lattice also adds one unskew of 1/6, so the corners get 1/6, 2/6
    // and 3/6. The last one is x0 - 1 + 3/6, hence the plain 0.5.
    const LumVector3 x1 = x0 - i1 + LumVector3{Cx, Cx, Cx};
    const LumVector3 x2 = x0 - i2 + LumVector3{Cy, Cy, Cy};
    const LumVector3 x3 = x0 - LumVector3{0.5f, 0.5f, 0.5f};

    i = {Mod289(i.x), Mod289(i.y), Mod289(i.z)};
    const float az[4] = {0.0f, i1.z, i2.z, 1.0f};
    const float ay[4] = {0.0f, i1.y, i2.y, 1.0f};
    const float ax[4] = {0.0f, i1.x, i2.x, 1.0f};
    float p[4];
    for (int k = 0; k < 4; ++k)
        p[k] = Permute(Permute(Permute(i.z + az[k]) + i.y + ay[k]) + i.x + ax[k]);

    const float n = 0.142857142857f;  // 1/7
    const float nsx = n * 2.0f, nsy = n * 0.5f - 1.0f, nsz = n;
    float gx[4], gy[4], gz[4];
    for (int k = 0; k < 4; ++k)
    {
        // Takes the hash modulo 49 and splits it into a 7 by 7 grid cell, xs and ys both 0..6.
        // These map to x and y between -13/14 and 11/14.
        const float j = p[k] - 49.0f * std::floor(p[k] * nsz * nsz);
        const float xs = std::floor(j * nsz);
        const float ys = std::floor(j - 7.0f * xs);
        const float x = xs * nsx + nsy;
        const float y = ys * nsx + nsy;
        // Lifts the grid point onto an octahedron where |x| + |y| + |z| = 1. When h is not
        // positive the point is folded under: x = y = 0.79 gives h = -0.57, and both become about
        // -0.21.
        const float h = 1.0f - std::fabs(x) - std::fabs(y);
        const float sx = std::floor(x) * 2.0f + 1.0f;
        const float sy = std::floor(y) * 2.0f + 1.0f;
        const float sh = -Step(h, 0.0f);
        gx[k] = x + sx * sh;
        gy[k] = y + sy * sh;
        gz[k] = h;
    }
    const LumVector3 corners[4] = {x0, x1, x2, x3};
    float fSum = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        const float fNorm = 1.79284291400159f - 0.85373472095314f * (gx[k] * gx[k] + gy[k] * gy[k] + gz[k] * gz[k]);
        const LumVector3 grad{gx[k] * fNorm, gy[k] * fNorm, gz[k] * fNorm};
        // A corner's influence ends at squared distance 0.6. The clamp must come before the
        // squaring, or a far corner's negative value would turn into a positive weight.
        float m = std::max(0.6f - corners[k].Dot(corners[k]), 0.0f);
        m = m * m;
        fSum += m * m * grad.Dot(corners[k]);
    }
    return 42.0f * fSum;
}

float ValueHash(float m)
{
    return Fract(std::sin(m) * 43758.546875f);
}

float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Trilinear value noise, 0..1.
float ValueNoise(const LumVector3& q)
{
    const LumVector3 s = q * 2.4f;
    const LumVector3 c{std::floor(s.x), std::floor(s.y), std::floor(s.z)};
    const LumVector3 f = s - c;
    // Smoothed weights have zero slope at both cell borders, so the noise shows no creases there.
    const LumVector3 w{f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y), f.z * f.z * (3.0f - 2.0f * f.z)};
    // Numbers the cell with steps of 1, 57 and 113 along x, y and z. The eight offsets below are
    // sums of these (58 = 57 + 1, 171 = 113 + 58), so neighbouring cells hash a shared corner to
    // the same value and the noise stays continuous.
    const float m = c.x + 57.0f * c.y + 113.0f * c.z;
    const float x00 = Mix(ValueHash(m + 0.0f), ValueHash(m + 1.0f), w.x);
    const float x10 = Mix(ValueHash(m + 57.0f), ValueHash(m + 58.0f), w.x);
    const float x01 = Mix(ValueHash(m + 113.0f), ValueHash(m + 114.0f), w.x);
    const float x11 = Mix(ValueHash(m + 170.0f), ValueHash(m + 171.0f), w.x);
    return Mix(Mix(x00, x10, w.y), Mix(x01, x11, w.y), w.z);
}

// Bundles what the bends of one vertex share. It holds plain pointers to the caller's runtime
// values and options, so it must not outlive them. Noise maps both noise kinds to 0..1, and the
// bends rely on that range when they form 2n - 1.
struct SVfxContext
{
    const float* rt;
    const SWindVfxOptions* pOptions;
    LumVector3 vTree;
    LumVector3 vWind;

    float Noise(const LumVector3& q) const
    {
        return pOptions->m_bFastNoise ? ValueNoise(q) : 0.5f + 0.5f * SimplexNoise(q);
    }
};

// One level bend; the record holds noise offset (0-2), independence, bend, turbulence,
// flexibility.
LumVector3 Bend(const SVfxContext& ctx, const float* pRecord, const LumVector3& vLever, const LumVector3& vPoint,
                const LumVector3& e, float fLength, float fWeight, float fHash, SMat3& M)
{
    const LumVector3& D = ctx.vWind;
    const float fIndependence = pRecord[3];
    const float fBend = pRecord[4];
    const float fTurbulence = pRecord[5];
    const float fFlexibility = pRecord[6];

    // x is the cosine between branch and wind. The product of angle and root is 0 when the branch
    // runs straight with or against the wind and pi/2 at right angles to it. g is 1 for a branch
    // pointing downwind and 0 for one pointing upwind.
    const float x = Clamp(e.Dot(D), -1.0f, 1.0f);
    const float fAlpha = SafeAcos(x);
    const float fMu = SafeRootOneMinus(x);
    const float g = ((x + 1.0f) * 0.5f) * ((x + 1.0f) * 0.5f);

    // Independence scales how far apart two branches sample the noise. At 0 just the last term
    // still tells them apart, so they sway nearly together.
    const LumVector3 q = LumVector3{pRecord[0] + 100.0f, pRecord[1] - 100.0f, pRecord[2] + 55.0f} +
                         (ctx.vTree * ctx.pOptions->m_fNoiseScale + vPoint + e * fLength) * fIndependence +
                         D * (fFlexibility * fWeight * g);
    const float n = ctx.Noise(q);

    const LumVector3 c = D.Cross(e);
    const float fOneMinus = 1.0f - fBend;
    // The hash gives an angle in -pi..pi that spreads the bend axes of different branches. The
    // fourth power fades it quickly with bend: at 0.5 at most pi / 16 is left, at 1 nothing, and
    // the branch then bends squarely with the wind.
    const float fTwist = fOneMinus * fOneMinus * fOneMinus * fOneMinus * (fHash * kTwoPi - kPi);
    const LumVector3 k = Rot(e, fTwist).Transposed() * c;

    const float fTheta = fWeight * fTurbulence * (2.0f * n - 1.0f) - fWeight * fBend * fAlpha * fMu;
    const SMat3 R = Rot(k, fTheta);
    LumVector3 vOut = R * vLever;
    // The axis is not normalised, so R may change lengths; the lever's length is therefore set
    // here. It shrinks with the angle by up to a tenth: theta = 0.5 keeps 95 percent. A zero lever
    // skips the normalisation.
    const float fLambda = vLever.Length() * (1.0f - 0.1f * std::min(std::fabs(fTheta), 1.0f));
    if (fLambda > 0.0f)
        vOut = vOut.Normalized() * fLambda;
    // The frame turns twice where the lever turns once, as the end of a circular arc turns by
    // twice the angle of its chord. Updating M last means that this level affects the levels after
    // it.
    M = R * R * M;
    return vOut;
}

// The bend of the whole tree; t is the height fraction.
LumVector3 SharedBend(const SVfxContext& ctx, const LumVector3& P, float t, SMat3& M)
{
    const float* rt = ctx.rt;
    const LumVector3& D = ctx.vWind;
    // The sample point depends on the tree and not on the vertex, so all vertices of one tree get
    // the same two noise values and lean as one. The second sample uses half the scale and a fixed
    // shift to differ from the first.
    const LumVector3 q1 = ctx.vTree * ctx.pOptions->m_fNoiseScale + Vec(rt + SWindRuntimeVfx::kShared);
    const float nu1 = ctx.Noise(q1);
    const LumVector3 q2 = q1 * 0.5f + LumVector3{150.0f, 100.0f, -300.0f};
    const float nu2 = ctx.Noise(q2);
    const float wz = Clamp(D.z, -1.0f, 1.0f);
    const float fLength = P.Length();
    if (fLength == 0.0f)
        return P;
    const float fBend = rt[SWindRuntimeVfx::kShared + 4];
    const float fTurbulence = rt[SWindRuntimeVfx::kShared + 5];
    const float fTwist = rt[SWindRuntimeVfx::kShared + 6];
    const SMat3 R1 = Rot({0.0f, 0.0f, 1.0f}, (2.0f * nu2 - 1.0f) * fTwist * t);
    // The axis is horizontal and at right angles to the wind. With D = (1, 0, 0) it is (0, -1, 0),
    // and the negative bend angle tips an upright point toward +x, downwind. A vertical wind makes
    // both the axis and the bend term 0.
    const SMat3 R2 = Rot({D.y, -D.x, 0.0f}, (2.0f * nu1 - 1.0f) * t * fTurbulence -
                                                SafeRootOneMinus(wz) * SafeAcos(wz) * fBend * t);
    M = R2 * R2 * M;
    return (R1 * (R2 * P)).Normalized() * fLength;
}

// The branch chain on x; M receives the frame turn.
LumVector3 BranchChain(const SVfxContext& ctx, const SWindVertex& vertex, const LumVector3& x, SMat3& M)
{
    const float* rt = ctx.rt;
    LumVector3 A[4], E[4];
    float W[4], H[4], Len[4];
    for (int k = 0; k < 4; ++k)
    {
        // Slots 0-3 hold the packed base points of the four levels, 4-7 their directions and 8-11
        // the distances that are divided by the longest branch to give weights.
        A[k] = DecodePackedPosition(vertex.m_afWind[k]);
        E[k] = DecodePackedDirection(vertex.m_afWind[4 + k]);
        Len[k] = rt[SWindRuntimeVfx::kLongestBranch + k];
        // A level whose longest branch is 0 (or whose weight is not a number) has no weight.
        const float w = Len[k] != 0.0f ? vertex.m_afWind[8 + k] / Len[k] : 0.0f;
        W[k] = std::isfinite(w) ? w : 0.0f;
        // Hashes the base point, so vertices that share a branch base get the same value and bend
        // as one piece.
        const double h = double(A[k].x) * 1346.3 * double(A[k].y) + double(A[k].z);
        H[k] = float(h - std::floor(h));
    }
    auto Level = [rt](int k) { return rt + SWindRuntimeVfx::kLevel1 + SWindRuntimeVfx::kLevelStride * k; };

    LumVector3 T0 = A[0];
    LumVector3 e = E[0];
    int nLevel = 0;
    LumVector3 vLast = A[0];
    // Walks from base to base: each pass bends the piece between two bases and moves T0 to the
    // bent end. With weights 1, 0.4, 0, 0 the first pass bends A[0] to A[1], the others are
    // skipped, and nLevel = 1 leaves the piece from A[1] to x for the final bend.
    for (int k = 0; k < 3; ++k)
    {
        if (W[k + 1] == 0.0f || A[k + 1] == A[k])
            continue;
        // M still holds just the earlier turns when the lever is built, because the argument is
        // evaluated before Bend changes M.
        T0 = T0 + Bend(ctx, Level(k), M * (A[k + 1] - A[k]), T0, e, Len[k], W[k], H[k], M);
        e = k == 0 ? E[1] : M * E[k + 1];
        vLast = A[k + 1];
        nLevel = k + 1;
    }
    LumVector3 xb = x;
    if (W[nLevel] != 0.0f)
        xb = T0 + Bend(ctx, Level(nLevel), M * (x - vLast), T0, e, Len[nLevel], W[nLevel], H[nLevel], M);

    // A zero or unusable height gives no height-driven motion.
    const float fInverseHeight = rt[SWindRuntimeVfx::kInverseHeight];
    float t = 0.0f;
    if (fInverseHeight > 0.0f && std::isfinite(fInverseHeight))
    {
        const float fHeight = 1.0f / fInverseHeight;
        const float fStart = rt[SWindRuntimeVfx::kShared + 3];
        // Height is taken after the branch bends, and below the start fraction the tree stays
        // still. With height 20, start 0.25 and z = 10 the fraction is (10 - 5) / 20 = 0.25.
        t = std::max(xb.z - fStart * fHeight, 0.0f) / fHeight;
        if (!std::isfinite(t))
            t = 0.0f;
    }
    return SharedBend(ctx, xb, t, M);
}

void TurnFrame(const SMat3& M, SWindResult& r)
{
    r.m_vNormal = M * r.m_vNormal;
    r.m_vBinormal = M * r.m_vBinormal;
    r.m_vTangent = M * r.m_vTangent;
}

// A rotation whose axis has (nearly) no length turns nothing.
SMat3 LeafRot(const LumVector3& k, float fTheta)
{
    // Without this test Rot would return cos(theta) times the identity for a zero axis and so
    // shrink or flip the normals.
    if (k.Dot(k) < 1e-12f)
        return SMat3{};
    return Rot(k, fTheta);
}

SWindResult FrameOf(const SWindVertex& vertex)
{
    SWindResult r;
    r.m_vPosition = vertex.m_vPosition;
    r.m_vNormal = vertex.m_vNormal;
    r.m_vBinormal = vertex.m_vBinormal;
    r.m_vTangent = vertex.m_vTangent;
    return r;
}

}  // namespace

// The part flag matters just for the two leaf types, where it selects the second leaf group.
// Unlisted types map to none, which EvaluateVfxWind returns at rest.
int WindKindOfGeometry(int nGeometryType, bool bPartFlag)
{
    switch (nGeometryType)
    {
    case 0:
    case 1:
    case 2:
        return kWindKindBranch;
    case 3:
        return kWindKindFrond;
    case 4:
        return bPartFlag ? kWindKindLeaf2 : kWindKindLeaf1;
    case 5:
        return bPartFlag ? kWindKindFacingLeaf2 : kWindKindFacingLeaf1;
    default:
        return kWindKindNone;
    }
}

// Has period 1, with 0 at whole numbers and 1 halfway between: 0.25 gives |0.75 * 2 - 1| = 0.5.
float WindTriangleWave(float x)
{
    return std::fabs(Fract(x + 0.5f) * 2.0f - 1.0f);
}

// Eases 0..1 onto 0..1 with zero slope at both ends. Input is not clamped, and 2 would give -4.
float WindSmoothCurve(float x)
{
    return x * x * (3.0f - 2.0f * x);
}

// Runs from -1 at whole numbers through 0 at quarters to 1 at halves, so a phase of 0 means full
// swing to one side, not rest.
float WindSmoothTriangleWave(float x)
{
    return 2.0f * WindSmoothCurve(WindTriangleWave(x)) - 1.0f;
}

// The whole part is the radius in tenths, the fraction the first angle, and the fraction of 100
// times that the second. 50.505 gives radius 5, t1 of about 0.031 and t2 of about 0, so roughly
// (5, 0.16, 0). Values from 0 up to 1 decode to the origin.
LumVector3 DecodePackedPosition(float fPacked)
{
    const float i = std::floor(fPacked);
    const float r = fPacked - i;
    const float t1 = r * kTwoPi - kPi;
    const float t2 = Fract(100.0f * r) * kTwoPi - kPi;
    const float fRadius = i / 10.0f;
    return {fRadius * std::cos(t1) * std::cos(t2), fRadius * std::sin(t1) * std::cos(t2), fRadius * std::sin(t2)};
}

LumVector3 DecodePackedDirection(float fPacked)
{
    return DecodePackedVector(fPacked);
}

SWindResult EvaluateLegacyWind(const SWindRuntimeLegacy& runtime, const bool (&abOptions)[kWindOptionCount],
                               const LumVector3& vTreePos, const SWindVertex& vertex)
{
    const float* rt = runtime.m_afValues;
    const float* w = vertex.m_afWind;
    const LumVector3 p = vertex.m_vPosition;
    const LumVector3 D = Vec(rt + SWindRuntimeLegacy::kDirection);
    const LumVector3& T = vTreePos;
    SWindResult result = FrameOf(vertex);

    // Global motion.
    LumVector3 G;
    const float H = rt[SWindRuntimeLegacy::kTreeHeight];
    if (abOptions[kWindOptionGlobalWind] && H > 0.0f && std::isfinite(H))
    {
        const float L = p.Length();
        // The lowest quarter stands still. With H = 10 a point at 7.5 gets 0.5, and an exponent of
        // 2 lowers that to 0.25.
        float h = Clamp(std::max(p.z - 0.25f * H, 0.0f) / H, 0.0f, 1.0f);
        h = std::pow(h, rt[SWindRuntimeLegacy::kHeightExponent]);
        const float fPhase = rt[SWindRuntimeLegacy::kGlobalPhase];
        // Adding the tree's x and y to the phases keeps neighbouring trees out of step.
        const float sx = WindSmoothTriangleWave(fPhase + T.x);
        const float sy = WindSmoothTriangleWave(float(0.8 * double(fPhase)) + T.y);
        const float m = ((sx + sy * sy) * rt[SWindRuntimeLegacy::kGlobalDistance] +
                         rt[SWindRuntimeLegacy::kGlobalDirectionAdherence] * H) *
                        h;
        LumVector3 q = p + LumVector3{D.x * m, D.y * m, 0.0f};
        // The sideways push lengthens the distance to the origin; scaling back to L makes it a
        // bend instead of a shear.
        if (abOptions[kWindOptionGlobalPreserveShape])
            q = q.Normalized() * L;
        G = q - p;
    }

    // Branch motion.
    const SLegacyBranchData b1 = BranchData(w[0], w[1]);
    const SLegacyBranchData b2 = BranchData(w[2], w[3]);
    const LumVector3 d1 = LegacyBranchLevel(rt, SWindRuntimeLegacy::kBranch1, abOptions, kWindOptionBranch1Simple,
                                            b1, p, T);
    // The second level starts from the point the first has already moved. Just the frond mode
    // reads that point; the other modes ignore it.
    const LumVector3 d2 = LegacyBranchLevel(rt, SWindRuntimeLegacy::kBranch2, abOptions, kWindOptionBranch2Simple,
                                            b2, p + d1, T);
    const LumVector3 B = d1 + d2;

    // Frond ripple.
    LumVector3 F;
    if (vertex.m_nKind == kWindKindFrond)
    {
        const float fPhase = rt[SWindRuntimeLegacy::kFrondRipplePhase];
        const float fDistance = rt[SWindRuntimeLegacy::kFrondRippleDistance];
        const float fTile = rt[SWindRuntimeLegacy::kFrondRippleTile];
        if (abOptions[kWindOptionFrondRippleOneSided])
        {
            // Vertices with a first texture coordinate below 0.5 run three quarters of a period
            // ahead, so the two halves of the frond do not ripple together.
            const float psi = fPhase * vertex.m_afTexCoords[1] * fTile + (vertex.m_afTexCoords[0] < 0.5f ? 0.75f : 0.0f);
            F = vertex.m_vNormal * (WindSmoothTriangleWave(psi) * w[7] * fDistance);
        }
        else if (abOptions[kWindOptionFrondRippleTwoSided])
        {
            const float psi = fPhase * w[8] * fTile;
            F = Vec(w + 4) * (WindSmoothTriangleWave(psi) * w[7] * fDistance);
        }
    }

    // Leaf motion.
    LumVector3 Lm;
    // The range test and the offsets from nOpt depend on the order of the constants: the four leaf
    // kinds must be adjacent, and both leaf groups must list their five flags in the same order.
    if (vertex.m_nKind >= kWindKindLeaf1 && vertex.m_nKind <= kWindKindFacingLeaf2)
    {
        const bool bGroup2 = vertex.m_nKind == kWindKindLeaf2 || vertex.m_nKind == kWindKindFacingLeaf2;
        const float* g = rt + (bGroup2 ? SWindRuntimeLegacy::kLeaf2 : SWindRuntimeLegacy::kLeaf1);
        const int nOpt = bGroup2 ? kWindOptionLeafRippleVertexNormal2 : kWindOptionLeafRippleVertexNormal1;
        const bool bRippleNormal = abOptions[nOpt + 0];
        const bool bRippleComputed = abOptions[nOpt + 1];
        const bool bTumble = abOptions[nOpt + 2];
        const bool bTwitch = abOptions[nOpt + 3];
        const bool bOcclusion = abOptions[nOpt + 4];
        const LumVector3 a = vertex.m_vAnchor;
        float c = w[9];
        if (bOcclusion)
        {
            // A leaf on the vertical axis has no side: it gets the factor halfway.
            const LumVector3 hv = LumVector3{a.x, a.y, 0.0f}.Normalized();
            // Compares the wind with the direction from the leaf toward the trunk axis. With g[2]
            // = 0.2 and a level unit wind, a leaf on the windward side keeps factor 1, one at the
            // side gets 0.6 and one in the lee 0.2.
            const float o = D.x * -hv.x + D.y * -hv.y;
            c = c * (float((double(o) + 1.0) / 2.0) * (1.0f - g[2]) + g[2]);
        }
        LumVector3 R;
        if (bRippleNormal || bRippleComputed)
        {
            // Includes the vertex position, so the corners of one leaf ripple apart. The tumble
            // seed further down leaves it out, so a leaf turns as a rigid piece.
            const float s1 = 10.0f * (T.x + T.y + T.z + a.x + a.y + a.z + p.x + p.y + p.z);
            const LumVector3 k = bRippleNormal ? vertex.m_vNormal : Vec(w + 13);
            R = k * (WindSmoothTriangleWave(s1 + g[0]) * g[1] * c);
        }
        LumVector3 U;
        if (bTumble)
        {
            const float s2 = 10.0f * (T.x + T.y + T.z + a.x + a.y + a.z);
            const SFloat4 s = Stw4(s2 + g[3], 0.75f * g[3] - s2, 0.01f * g[3] + s2, s2 + g[3]);
            const LumVector3 A = Vec(w + 10);
            const SMat3 M1 = Rot(A, (s.y * s.y + s.x) * c * g[5]);
            const float cw = Clamp(D.Dot(A), -1.0f, 1.0f);
            // The cross product vanishes when the leaf axis lies along the wind; the added z part
            // then still gives an axis that can be normalised.
            const LumVector3 A2 = (A.Cross(D) + LumVector3{0.0f, 0.0f, cw}).Normalized();
            const double dc = cw;
            // A cubic in place of the arc cosine: it gives pi at -1, pi/2 at 0, pi/3 at 0.5 and 0
            // at 1.
            const float an = float(((-0.6981317007977321 * dc) * dc - 0.8726646259971648) * dc + 1.5707963267948966);
            float tw = 0.0f;
            if (bTwitch)
            {
                const float y0 = WindSmoothTriangleWave(s2 * s2 + s2 + g[9]);
                const float y1 = WindSmoothTriangleWave(0.87f * (s2 + g[9]) + s2);
                // A power above 1 flattens low values, so the twitch comes as short peaks: 0.5 to
                // the fourth is 0.06. The clamp keeps rounding from handing pow a negative base.
                tw = std::pow(Clamp((y0 * y1 * y1 + 1.0f) / 2.0f, 0.0f, 1.0f), g[8]) * g[7];
            }
            const SMat3 M2 = Rot(A2, (an * g[6] + (s.y - s.x * s.x) * g[4] + tw) * c);
            const SMat3 M = M2 * M1;
            const LumVector3 rel = p - a;
            U = a + (M * rel).Normalized() * rel.Length() - p;
        }
        Lm = R + U;
    }

    result.m_vPosition = p + G + B + F + Lm;
    return result;
}

SWindResult EvaluateVfxWind(const SWindRuntimeVfx& runtime, const SWindVfxOptions& options,
                            const LumVector3& vTreePos, const SWindVertex& vertex)
{
    SWindResult result = FrameOf(vertex);
    if (vertex.m_nKind <= kWindKindNone || vertex.m_nKind > kWindKindFacingLeaf2)
        return result;
    SVfxContext ctx{runtime.m_afValues, &options, vTreePos, Vec(runtime.m_afValues + SWindRuntimeVfx::kDirection)};
    const float* rt = runtime.m_afValues;
    const LumVector3& D = ctx.vWind;
    const float* w = vertex.m_afWind;

    if (vertex.m_nKind == kWindKindBranch)
    {
        SMat3 M;
        result.m_vPosition = BranchChain(ctx, vertex, vertex.m_vPosition, M);
        TurnFrame(M, result);
        return result;
    }

    if (vertex.m_nKind == kWindKindFrond)
    {
        LumVector3 x = vertex.m_vPosition;
        const LumVector3 a = vertex.m_vAnchor;
        const LumVector3 rel = x - a;
        const float fDist = rel.Length();
        // Points this close to the anchor skip the frond's own motion, because the direction u
        // divides by the distance.
        if (fDist > 0.001f)
        {
            const float* fr = rt + SWindRuntimeVfx::kFrond;
            const LumVector3 Of = Vec(fr);
            const float fIndependence = fr[3], fBend = fr[4], fTurbulence = fr[5], fRipple = fr[6];
            const LumVector3 f = DecodePackedDirection(w[12]);
            const float fOmega = w[13];
            const LumVector3 u = rel * (1.0f / fDist);
            const LumVector3 c = D.Cross(u);
            SMat3 M1;
            if (c.Length() >= 0.1f)
                M1 = Rot(c * (1.0f / fDist), -SafeAcos(D.Dot(u)) * fBend * std::fabs(fOmega));
            const LumVector3 B = DecodePackedPosition(w[0]);
            const float n = ctx.Noise((rel - B) * fRipple + B + Of);
            const SMat3 M2 = Rot(f, (2.0f * fTurbulence * n - fTurbulence) * fOmega);
            x = a + (M1 * (M2 * rel)).Normalized() * fDist;
            // Samples the noise a little to either side of the anchor and rolls the frond by the
            // difference. With turbulence 0.5, w[13] = 1 and samples 0.75 and 0.25 the roll is
            // 0.25 + 0.25 = 0.5 radians; equal samples give none.
            const float nA = ctx.Noise((a - f * (0.1f * fDist)) * fIndependence + Of);
            const float nB = ctx.Noise((a + f * (0.1f * fDist)) * fIndependence + Of);
            const float psi = (2.0f * fTurbulence * nA - fTurbulence) * fOmega - (2.0f * fTurbulence * nB - fTurbulence) * fOmega;
            const SMat3 R3 = Rot(u, psi);
            TurnFrame(M1 * R3 * M1 * M2, result);
        }
        SMat3 M;
        // The chain takes the point the frond motion has already moved, and its turn is applied to
        // the frame after the frond's own.
        result.m_vPosition = BranchChain(ctx, vertex, x, M);
        TurnFrame(M, result);
        return result;
    }

    // Leaves: the chain moves the anchor, the leaf turns about it.
    SMat3 M;
    const LumVector3 a = vertex.m_vAnchor;
    const LumVector3 aBent = BranchChain(ctx, vertex, a, M);
    TurnFrame(M, result);

    const bool bGroup2 = vertex.m_nKind == kWindKindLeaf2 || vertex.m_nKind == kWindKindFacingLeaf2;
    const float* G = rt + SWindRuntimeVfx::kLeaf1 + (bGroup2 ? SWindRuntimeVfx::kLeafStride : 0);
    const float s = rt[SWindRuntimeVfx::kStrength];
    const LumVector3 rel = vertex.m_vPosition - a;
    const float d = w[12];
    const LumVector3 L = DecodePackedDirection(w[13]);
    const float fAmount = w[15];
    // Stronger wind makes the response more linear. A noise value of 0.75 becomes x = 0.5, which
    // gives about 0.3 at strength 0 (exponent 1.75) and 0.5 at strength 1. S takes the sign out
    // first, since pow cannot raise a negative base to a fractional power.
    const float fExponent = 1.75f - 0.75f * s;
    auto S = [fExponent](float v) {
        const float x = 2.0f * v - 1.0f;
        const float fSign = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
        return fSign * std::pow(std::fabs(x), fExponent);
    };
    const float nu1 = ctx.Noise(a * G[3] + LumVector3{G[0], G[1], G[2] - fAmount});
    // Clamping the cosine at 0 caps the angle at pi/2, so a leaf facing against the wind turns no
    // further than one at right angles to it.
    const SMat3 R1 = LeafRot(D.Cross(L), (4.0f * G[8] * nu1 - 2.0f * G[8]) * d * nu1 -
                                             std::acos(Clamp(L.Dot(D), 0.0f, 1.0f)) * d * G[7]);
    // The leaf's own amount shifts z here and y in the next sample, so the two rotations do not
    // follow the same noise.
    const float u2 = S(ctx.Noise({G[4] + a.x, G[5] + a.y, G[6] + a.z + fAmount}));
    const SMat3 R2 = LeafRot(L, (4.0f * G[9] * u2 - 2.0f * G[9]) * d * (fAmount + 0.5f));
    const float u3 = S(ctx.Noise({G[4] + a.x, G[5] + a.y + fAmount, G[6] + a.z}));
    const SMat3 R3 = LeafRot({-L.y, L.x, 0.0f}, (4.0f * G[9] * u3 - 2.0f * G[9]) * d * (fAmount + 0.5f));
    const SMat3 ML = R3 * R2 * R1;
    result.m_vPosition = aBent + (ML * rel).Normalized() * rel.Length();
    TurnFrame(ML, result);
    return result;
}

SWindResult EvaluateLumberyardWind(const SWindRuntimeLumberyard& runtime, const LumVector3& vTreePos,
                                   const SWindVertex& vertex)
{
    const float* rt = runtime.m_afValues;
    SWindResult result = FrameOf(vertex);
    const LumVector3& T = vTreePos;
    const LumVector3& n = vertex.m_vNormal;
    // Vertex colour steers the detail motion: red scales the edge flutter, green shifts the phase,
    // and blue holds the branch still, with 1 stopping its vertical motion.
    const float r = vertex.m_afColor[0], g = vertex.m_afColor[1], b = vertex.m_afColor[2];
    const float s = rt[SWindRuntimeLumberyard::kStrength];
    const float t = rt[SWindRuntimeLumberyard::kTime];
    const float fBending = rt[SWindRuntimeLumberyard::kBending];
    const float fBranchAmp = rt[SWindRuntimeLumberyard::kBranchAmplitude];
    const float fEdgesAmp = rt[SWindRuntimeLumberyard::kEdgesAmplitude];
    const float fDetailFreq = rt[SWindRuntimeLumberyard::kDetailFrequency];
    const float ih = rt[SWindRuntimeLumberyard::kInverseHeight];

    LumVector3 P = vertex.m_vPosition * 0.3f;
    float cx = 0.25f * s * rt[0];
    float cy = 0.25f * s * rt[1];
    // Soft limit on the wind vector: a length of 2 becomes 1 and larger ones approach 2 without
    // reaching it.
    const float k = 2.0f / (std::sqrt(cx * cx + cy * cy) + 2.0f);
    cx *= k;
    cy *= k;
    const float o = std::sqrt(cx * cx + cy * cy);

    // Turns the inverse height into a height in the same 0.3 scale as P. Taller plants sway more
    // slowly: height 10 gives hs = 3 and f = 0.3, while an inverse height of 0 gives f = 0.6.
    const float hs = ih > 0.0f ? 0.3f / ih : ih;
    const float f = 0.4f / (hs + 1.0f) + 0.2f;
    const float a1 = std::sin((float(0.125 * double(T.x)) + t * f) * kTwoPi) * (0.002f * cy + 0.008f * cx);
    const float a2 = std::sin((float(1.125 * double(f)) * t + float(0.125 * double(T.y))) * kTwoPi) *
                     (0.008f * cy - 0.002f * cx);
    const float rr = std::sqrt((a2 + cy) * (a2 + cy) + (a1 + cx) * (a1 + cx));

    // Detail bending.
    const float A = float(0.3 * 2.0) * rr;
    const float phi = 2.0f * (T.x + T.y + T.z) + g;
    // The first two waves vary with the vertex position and make edges flutter; the last two
    // depend on tree and green alone, so equally coloured vertices move together.
    const float fSum = phi * (P.x + P.y + P.z) + t;
    const float v[4] = {fSum, fSum, t + phi, t + phi};
    const float scale[4] = {1.975f, 0.793f, 0.375f, 0.193f};
    float q[4];
    for (int i = 0; i < 4; ++i)
    {
        // With no wind A is 0, so each wave gives 0 and the vertex does not shift.
        const float wv = (Fract(v[i] * scale[i]) * 2.0f - 1.0f) * fDetailFreq * A;
        q[i] = WindTriangleWave(wv);
    }
    P.z += (1.0f - b) * fBranchAmp * (q[2] + q[3]);
    P.x += n.x * r * fEdgesAmp * (q[0] + q[1]);
    P.y += n.y * r * fEdgesAmp * (q[0] + q[1]);

    // Main bending.
    const float bx = float(50.0 * double(a1) + double(cx)) * 0.1f * fBending;
    const float by = float(50.0 * double(a2) + double(cy)) * 0.1f * fBending;
    const float bz = 2.0f * o * 0.1f * fBending;
    const float fLength = P.Length();
    // Bending grows with the square of height and is 0 at the ground. The length taken beforehand
    // is put back afterwards, so the plant curves without stretching.
    const float bf = (P.z * bz) * (P.z * bz);
    P.x += bx * bf;
    P.y += by * bf;
    P = P.Normalized() * fLength;
    result.m_vPosition = P * (1.0f / 0.3f);
    return result;
}
