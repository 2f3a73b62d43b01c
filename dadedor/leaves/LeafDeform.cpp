// The shared leaf vertex writer and the normal passes after it. The fold bends each half of
// the leaf (x > 0 and x <= 0) onto a cylinder along the leaf's Y axis, the curl rolls the leaf
// along its length onto a circle tilted back by 45 degrees per unit of curl, the twist turns
// it about its Y axis by a curve of the height along the leaf.
#include "dadedor/leaves/LeafDeform.h"

#include <algorithm>
#include <cmath>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/leaves/LeafOrientation.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumRandomTable.h"

namespace {

// Fold and curl are given in turns per unit of length, and this converts them to radians for the
// arc formulas.
constexpr float kTwoPi = 6.28318530718f;
// The matrix rotations take degrees while std::sin and std::cos take radians, so the bend angles
// are kept in degrees and converted where both are needed.
constexpr float kRadiansPerDegree = 0.017453292f;

LumVector3 FromArray(const float* p) { return {p[0], p[1], p[2]}; }

// A NaN fails both comparisons and comes back unchanged, so a caller that may get one has to test
// for it separately.
float Clamp(float f, float lo, float hi) { return f < lo ? lo : (f > hi ? hi : f); }

// Turns a frame vector by a rotation (row vector times matrix).
void TurnFrame(CSkinVertex& v, const LumMatrix3& R)
{
    // All three vectors get the same rotation, which keeps the angles between them.
    v.m_vNormal = R.Transform(v.m_vNormal);
    v.m_vBinormal = R.Transform(v.m_vBinormal);
    v.m_vTangent = R.Transform(v.m_vTangent);
}

uint32_t PackColor(const LumVector3& c)
{
    // The cast cuts off the fraction, so 0.5 becomes 127. Red is the lowest byte and alpha is
    // fixed at 255: the colour (1, 0.5, 0) packs to 0xFF007FFF.
    const auto Byte = [](float f) { return static_cast<uint32_t>(Clamp(f, 0.0f, 1.0f) * 255.0f); };
    return Byte(c.x) | (Byte(c.y) << 8) | (Byte(c.z) << 16) | (255u << 24);
}

// Steps 4 to 6 of BuildDeformedLeafMesh on one scaled point (x, y, z) whose unscaled x and y
// were x0 and y0: the fold, the curl and the twist, with the turn of the frame vectors in N.
void BendLeafPoint(const SLeafDeformParams& p, float x0, float y0, float& x, float& y, float& z, LumMatrix3& N)
{
    // 4. Fold.
    if (p.m_fFold != 0.0f)
    {
        // The fold is the share of a full turn made per unit of distance from the Y axis. With f =
        // 0.25, no curve and a flat point at x = 1, theta is a quarter turn and r is 0.637, so the
        // point moves to x = 0.637, z = 0.637. A negative fold makes both r and theta negative,
        // which keeps the sign of x and bends z the other way.
        const float f = p.m_fFold;
        const float s = std::fabs(x);
        const float c = p.m_foldCurve.Exists() ? p.m_foldCurve.Sample(s) : 1.0f;
        const float theta = kTwoPi * f * s;
        const float r = 1.0f / (kTwoPi * f);
        const float sigma = x0 > 0.0f ? 1.0f : -1.0f;
        const float h = x0 > 0.0f ? 0.95f * z : z;
        // The frame vectors are mirrored in x before N is applied to them, and a mirror in x
        // reverses a turn about Y. The sign therefore depends on m_bFlipped here and in the twist,
        // but not in the curl, which turns about X.
        const float alpha = (p.m_bFlipped ? 1.0f : -1.0f) * sigma * 360.0f * f * s * c;
        N.RotateY(alpha);
        const float fAlpha = alpha * kRadiansPerDegree;
        x = x + (sigma * r * std::sin(theta) - x) * c + h * std::sin(fAlpha);
        z = z + (r * (1.0f - std::cos(theta)) - z) * c + h * std::cos(fAlpha);
    }
    // 5. Curl.
    if (p.m_fCurl != 0.0f)
    {
        // Same arc as the fold, but in the y-z plane and with no curve. For k = 0.5 and y = 0.5,
        // theta is a quarter turn, phi is -22.5 degrees and psi is -22.5 + 90 = 67.5 degrees.
        const float k = p.m_fCurl;
        const float s = std::fabs(y);
        const float theta = kTwoPi * k * s;
        const float r = 1.0f / (kTwoPi * k);
        const float sigma = y0 > 0.0f ? 1.0f : -1.0f;
        const float phi = -45.0f * k;
        const float psi = phi + sigma * 360.0f * k * s;
        LumMatrix3 tilt;
        tilt.RotateX(phi);
        const LumVector3 circle =
            tilt.Transform(LumVector3{0.0f, sigma * r * std::sin(theta), r * (1.0f - std::cos(theta))});
        const float fPsi = psi * kRadiansPerDegree;
        // y has to be computed first, because it needs the old z that the next line overwrites.
        y = circle.y - z * std::sin(fPsi);
        z = circle.z + z * std::cos(fPsi);
        N.RotateX(psi);
    }
    // 6. Twist.
    if (p.m_fTwist != 0.0f)
    {
        // Sampled at the unscaled height, so changing the Y scale does not shift the twist curve
        // along the leaf.
        const float u = p.m_twistCurve.Exists() ? p.m_twistCurve.Sample(y0) : 1.0f;
        // A twist of 1 is a quarter turn where the curve is 1. A twist of 0.5 at a curve value of
        // 0.5 gives 22.5 degrees.
        const float fAngle = 90.0f * p.m_fTwist * u;
        LumMatrix3 R;
        R.RotateAxisAngle(0.0f, 1.0f, 0.0f, fAngle);
        const LumVector3 q = R.Transform(LumVector3{x, y, z});
        x = q.x;
        y = q.y;
        z = q.z;
        N.RotateY(p.m_bFlipped ? -fAngle : fAngle);
    }
}

// Step 12 of BuildDeformedLeafMesh: the packed colour of a vertex at fParameter.
uint32_t LeafVertexColor(const SLeafDeformParams& p, const SMeshVertex& mv, float fParameter, bool bVertexColors,
                         int nWindType)
{
    // Vertex colours take precedence over the wind case. Sums may leave the range 0..1 on the way,
    // since clamping happens only in PackColor.
    if (bVertexColors)
    {
        LumVector3 c;
        for (int k = 0; k < 3; ++k)
        {
            const float fCurve = p.m_aColorCurves[k].Exists() ? p.m_aColorCurves[k].Sample(fParameter) : 1.0f;
            c[k] = p.m_vecBaseColor[k] + p.m_vecColorValues[k] * fCurve;
        }
        const float m = p.m_fMeshContribution;
        if (m > 0.0f)
        {
            const float fCurve = p.m_aColorCurves[3].Exists() ? p.m_aColorCurves[3].Sample(fParameter) : 1.0f;
            for (int k = 0; k < 3; ++k)
            {
                // The curve scales the mesh colour and not its weight, so when blending, a curve
                // value of 0 pulls the result toward black instead of leaving it alone. With c =
                // 0.2, fMesh = 0.6 and m = 0.5, adding gives 0.5 and blending gives 0.4.
                const float fMesh = mv.m_afColor[k] * fCurve;
                c[k] = p.m_bAddMeshColor ? c[k] + fMesh * m : c[k] + (fMesh - c[k]) * m;
            }
        }
        return PackColor(c);
    }
    else if (nWindType == 8)
    {
        // The scalar may lie outside 0..1, but packing clamps it, so any value above 1 gives full
        // red. Green and blue stay at the base colour.
        float r = p.m_fWindScalar;
        if (p.m_windScalarCurve.Exists())
            r *= p.m_windScalarCurve.Sample(fParameter);
        return PackColor(LumVector3{r, p.m_vecBaseColor.y, p.m_vecBaseColor.z});
    }
    else
    {
        return 0xFFFFFFFFu;
    }
}

}  // namespace

void BuildDeformedLeafMesh(const SMeshAsset& mesh, uint32_t uiFirst, CNodeSkin& skin, float /*fLodValue*/,
                           const SMeshLod& lod, const LumMatrix3& matLeaf, const SLeafDeformParams& p,
                           bool bVertexColors, bool /*bGeneratorFlag*/, int nWindType)
{
    const uint32_t uiCount = static_cast<uint32_t>(lod.m_vVertices.size());
    // If the run does not fit, nothing is written at all. The loop also writes one side record per
    // vertex, so those records must cover the same range.
    if (uiCount == 0 || uiFirst + uiCount > skin.m_uiNumVertices || skin.m_pVertices == nullptr)
        return;
    // The radii are used only when there is one per vertex. Otherwise the parameter is 0
    // throughout and the curves that use it are read at their start.
    const bool bRadii = lod.m_vNormalizedRadii.size() == lod.m_vVertices.size();
    const bool bFrameTurn = p.m_fFold != 0.0f || p.m_fCurl != 0.0f || p.m_fTwist != 0.0f;
    LumMatrix3 cross;
    cross.RotateY(90.0f);

    // One noise field for all vertices: the generator is seeded the same way for each.
    CGradientNoise noise(2, 0.8f, 1.0f);
    if (p.m_fVertexAmount != 0.0f)
    {
        // Starting from zero makes the noise field depend on the vertex seed alone, so the same
        // seed gives the same roughness in each build.
        SRandomPosition position = 0;
        FoldSeed(position, static_cast<uint32_t>(p.m_nVertexSeed));
        noise.Init(position);
    }

    const float fSize = p.m_fSize * (p.m_bUseActualSize ? lod.m_fOrigScale : 1.0f);
    const float fRaise = 0.001f * p.m_fSize;
    const LumVector3 rippleWorld =
        matLeaf.Transform(LumVector3{mesh.m_fRippleDirX, mesh.m_fRippleDirY, mesh.m_fRippleDirZ});
    const float fPackedRipple = LeafFrame::PackDirection(rippleWorld);

    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const SMeshVertex& mv = lod.m_vVertices[i];
        const float fParameter = bRadii ? lod.m_vNormalizedRadii[i] : 0.0f;
        LumVector3 pos = FromArray(mv.m_afPosition);
        LumVector3 n = FromArray(mv.m_afNormal);
        LumVector3 b = FromArray(mv.m_afBinormal);
        LumVector3 t = FromArray(mv.m_afTangent);
        // Taken before the cross turn, which moves x into z. The cross wind curve below thus reads
        // the mesh's own x on both crossed copies.
        const float fStoredX = mv.m_afPosition[0];

        // 1. Cross.
        if (p.m_bCross)
        {
            pos = cross.Transform(pos);
            n = cross.Transform(n);
            b = cross.Transform(b);
            t = cross.Transform(t);
        }
        // 2. Vertex noise.
        if (p.m_fVertexAmount != 0.0f)
        {
            // Sampled before scaling, so the scale stretches the roughness along with the leaf.
            // The value depends on position only, so vertices that share a position and a normal
            // move together and do not split.
            const float w = noise.Fractal3D(pos.x * p.m_fVertexNoise + 1000.0f, pos.y * p.m_fVertexNoise + 1000.0f,
                                            pos.z * p.m_fVertexNoise + 1000.0f);
            const float u = p.m_vertexAmountCurve.Exists() ? p.m_vertexAmountCurve.Sample(fParameter) : 1.0f;
            pos += n * (p.m_fVertexAmount * w * u);
        }
        // Kept after the noise and before the scale: the bends choose the half of the leaf from
        // these, and the twist curve is read at y0.
        const float x0 = pos.x, y0 = pos.y;
        // 3. Scale.
        float x = pos.x * p.m_vecScale.x, y = pos.y * p.m_vecScale.y, z = pos.z * p.m_vecScale.z;
        LumMatrix3 N;
        // 4-6. Fold, curl and twist.
        BendLeafPoint(p, x0, y0, x, y, z, N);
        // 7. Size and mirror.
        x *= fSize;
        y *= fSize;
        z *= fSize;
        if (p.m_bFlipped)
            x = -x;
        // 8. Place.
        LumVector3 placed = matLeaf.Transform(LumVector3{x, y, z}) + p.m_vecLeafOffset;
        if (placed.Length() <= fRaise)
            placed.z += fRaise;

        CSkinVertex& v = skin.m_pVertices[uiFirst + i];
        // The reset has to come before the writes below, or it would undo them.
        v.ResetForMesh();
        v.m_vPosition = placed;
        // 9. Frame vectors.
        if (p.m_bFlipped)
        {
            // The mirror must precede N, whose fold and twist angles were signed for mirrored
            // vectors. The leaf matrix comes last, as it does for the position.
            n.x = -n.x;
            b.x = -b.x;
            t.x = -t.x;
        }
        if (bFrameTurn)
        {
            n = N.Transform(n);
            b = N.Transform(b);
            t = N.Transform(t);
        }
        v.m_vNormal = matLeaf.Transform(n);
        v.m_vBinormal = matLeaf.Transform(b);
        v.m_vTangent = matLeaf.Transform(t);
        // 10. Texture and wind data.
        v.m_afTexCoords[0] = mv.m_afTexcoord[0];
        v.m_afTexCoords[1] = mv.m_afTexcoord[1];
        // Both curves scale the same wind scalar and their parts add up. A scalar of 2 with curve
        // values 0.5 and 0.25 gives 1 + 0.5 = 1.5, which wind type 6 then cuts to 1.
        float fWeight = p.m_fWindScalar;
        if (p.m_windScalarCurve.Exists())
            fWeight *= p.m_windScalarCurve.Sample(fParameter);
        if (p.m_windCrossCurve.Exists())
            fWeight += p.m_fWindScalar * p.m_windCrossCurve.Sample(std::fabs(fStoredX));
        fWeight = nWindType == 6 ? Clamp(fWeight, 0.0f, 1.0f) : Clamp(fWeight, -10.0f, 10.0f);
        // Infinities were already limited by the clamp, so what this catches is a NaN, which
        // passes through it.
        if (!std::isfinite(fWeight))
            fWeight = 0.0f;
        v.m_fWindExtra1 = fWeight;
        v.m_fWindExtra2 = p.m_fPackedWindDirection;
        v.m_fBinormalW = p.m_fRandomValue;
        v.m_fRefineWeight = 1.0f;
        // 11. Wind vectors and the packed orientation.
        for (int k = 0; k < 12; ++k)
            v.m_afWindData[k] = p.m_afWind[k];
        // Reads the placed normal, so step 9 must be done by now. In the other case one direction,
        // packed before the loop, serves the whole leaf.
        v.m_fWindExtra3 = mesh.m_bRippleDirectionIsNormal ? LeafFrame::PackDirection(v.m_vNormal) : fPackedRipple;
        // 12. Colour.
        v.m_uiColor = LeafVertexColor(p, mv, fParameter, bVertexColors, nWindType);
        // 13. Side record.
        CSkinSideRecord& side = skin.m_pSideRecords[uiFirst + i];
        side = CSkinSideRecord();
        side.m_vGrowthReference = LumVector3{};
        side.m_fOcclusion = 1.0f;
        side.m_afSurfaceCoords[0] = side.m_afSurfaceCoords[1] = 0.0f;
        LumVector3 offset = p.m_vecSideOffset;
        // The placed position is relative to the wind reference point, so the push leads away from
        // that point. Zero and negative values add nothing.
        if (p.m_fGrowthPush > 0.0f)
            offset += placed.Normalized() * p.m_fGrowthPush;
        side.m_afDetail[0] = offset.x;
        side.m_afDetail[1] = offset.y;
        side.m_afDetail[2] = offset.z;
        side.m_afAlternateCoords[0] = mv.m_afCarried[0];
        side.m_afAlternateCoords[1] = mv.m_afCarried[1];
        // The record's field is not const, hence the cast. The node is only stored here and not
        // changed.
        side.m_pUserData = const_cast<CNode*>(p.m_pNode);
        side.m_fBoneSource = p.m_fSideConstant;
        side.m_vStoredPosition = placed;
        // 14. Level-of-detail data.
        if (p.m_bWriteLodData)
        {
            v.m_vLodPosition = placed;
            v.m_vAnchor = p.m_vecWindReference;
        }
        else
        {
            v.m_vLodPosition = LumVector3{};
            v.m_vAnchor = LumVector3{};
        }
    }
}

void ApplyParentPuffiness(float fAmount, const LumVector3& vecLeafPosition, const LumVector3& vecAnchor, float fSize,
                          CNodeSkin& skin, uint32_t uiFirst, uint32_t uiCount)
{
    // A run that reaches past the last vertex is cut short rather than rejected.
    const uint32_t uiEnd = std::min(uiFirst + uiCount, skin.m_uiNumVertices);
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        CSkinVertex& v = skin.m_pVertices[i];
        // Vertex positions are relative, so the leaf position is added before the anchor is
        // subtracted.
        LumVector3 d = vecLeafPosition + v.m_vPosition - vecAnchor;
        // The left side is a squared distance: at size 1, vertices closer than about 0.032 are
        // skipped because their direction means little.
        if (d.Dot(d) < 0.001f * fSize)
            continue;
        d = d.Normalized();
        const LumVector3 axis = LeafFrame::TurnAxis(v.m_vNormal, d, v.m_vTangent);
        // Only a share of the full turn is made. A normal 80 degrees away from d turns by 20
        // degrees at an amount of 0.25.
        const float fAngle = LeafFrame::Angle(v.m_vNormal, d) * fAmount;
        if (fAngle == 0.0f)
            continue;
        LumMatrix3 R;
        R.RotateAxisAngle(axis, fAngle);
        TurnFrame(v, R);
    }
}

void ReserveLevelSkin(CNodeSkin& skin, const SMeshLod& lod, uint32_t uiVertices, bool bQuads, bool bFlipped)
{
    skin.ReserveVertices(uiVertices);
    // The indices are copied without an offset, so they refer to vertices counted from 0.
    skin.ReserveIndices(static_cast<uint32_t>(lod.m_vIndices.size()));
    if (!lod.m_vIndices.empty())
        std::copy(lod.m_vIndices.begin(), lod.m_vIndices.end(), skin.m_pIndices);
    if (bQuads && !lod.m_vQuadIndices.empty())
    {
        skin.ReserveQuadIndices(static_cast<uint32_t>(lod.m_vQuadIndices.size()));
        std::copy(lod.m_vQuadIndices.begin(), lod.m_vQuadIndices.end(), skin.m_pQuadIndices);
    }
    else
    {
        // Drops quads left from an earlier use of the skin, which would not match the new
        // triangles.
        skin.ClearQuadIndices(true);
    }
    // Runs after both index lists are in place. Mirroring the positions in x reverses the facing
    // of each face, and turning the winding restores it.
    if (bFlipped)
        skin.FlipWinding();
}

void TurnVertexFrames(CNodeSkin& skin, uint32_t uiFirst, uint32_t uiCount, const LumMatrix3& R)
{
    // The range is not cut to the vertex count as in the puffiness passes, so the caller must pass
    // one that exists.
    for (uint32_t i = uiFirst; i < uiFirst + uiCount; ++i)
        TurnFrame(skin.m_pVertices[i], R);
}

void ApplyNormalPuffiness(float fAmount, CNodeSkin& skin, uint32_t uiFirst, uint32_t uiCount)
{
    const uint32_t uiEnd = std::min(uiFirst + uiCount, skin.m_uiNumVertices);
    // The box below starts from the first vertex, so an empty run must leave before that read.
    if (uiEnd <= uiFirst)
        return;
    LumVector3 lo = skin.m_pVertices[uiFirst].m_vPosition, hi = lo;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        const LumVector3& q = skin.m_pVertices[i].m_vPosition;
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
        }
    }
    const LumVector3 centre = (lo + hi) * 0.5f;
    const LumVector3 extent = hi - lo;
    const float fQuarter = 0.25f * std::max(extent.x, std::max(extent.y, extent.z));
    // Holds when all positions coincide. The negated test also stops on a NaN, and the division
    // below needs a positive value.
    if (!(fQuarter > 0.0f))
        return;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        CSkinVertex& v = skin.m_pVertices[i];
        const LumVector3 out = v.m_vPosition - centre;
        const float fDistance = out.Length();
        if (!(fDistance > 0.0f))
            continue;
        const LumVector3 dir = out * (1.0f / fDistance);
        // The amount sets how soon the full turn is reached, not its limit. With a quarter of 1
        // and an amount of 0.5, a vertex at distance 1 makes half the turn, and from distance 2 on
        // it points straight outward.
        const float fFactor = std::min(1.0f, fDistance / fQuarter * fAmount);
        const float fAngle = LeafFrame::Angle(v.m_vNormal, dir) * fFactor;
        if (fAngle == 0.0f)
            continue;
        LumMatrix3 R;
        R.RotateAxisAngle(LeafFrame::TurnAxis(v.m_vNormal, dir, v.m_vTangent), fAngle);
        TurnFrame(v, R);
    }
}

void ApplyLightingUnify(float fAmount, CNodeSkin& skin, uint32_t uiFirst, uint32_t uiCount)
{
    const uint32_t uiEnd = std::min(uiFirst + uiCount, skin.m_uiNumVertices);
    LumVector3 sumN, sumT;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        sumN += skin.m_pVertices[i].m_vNormal;
        sumT += skin.m_pVertices[i].m_vTangent;
    }
    // Opposite vectors can cancel to a zero sum, which has no direction to blend toward. The
    // frames then stay as they were.
    if (!(sumN.Length() > 0.0f) || !(sumT.Length() > 0.0f))
        return;
    sumN = sumN.Normalized();
    sumT = sumT.Normalized();
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        CSkinVertex& v = skin.m_pVertices[i];
        v.m_vNormal = (v.m_vNormal + (sumN - v.m_vNormal) * fAmount).Normalized();
        v.m_vTangent = (v.m_vTangent + (sumT - v.m_vTangent) * fAmount).Normalized();
        // Blending normal and tangent separately can leave them at an angle other than 90 degrees.
        // The binormal is taken from both first, and the tangent is then rebuilt from it, so the
        // normal keeps its blended direction and the tangent gives way.
        v.m_vBinormal = v.m_vNormal.Cross(v.m_vTangent);
        v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal);
    }
}
