// Force evaluation: the per-compute preparation, the evaluation call with its animation
// profile, container forces and distance attenuation, and the model of each force type.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/node_core/Octree.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/ForceProperties.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumSysApp.h"

using namespace ForceProperty;

namespace {

LumVector3 Normalize(const LumVector3& v)
{
    return v.Normalized();
}

float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// A row vector times a row-major 3x3 frame.
LumVector3 RowTimes(const LumVector3& v, const LumMatrix3& m)
{
    // Each output component is the dot product of v with one column, which turns coordinates along
    // the frame's rows into the space the rows are given in: v = (0, 0, 1) yields row 2.
    LumVector3 out;
    for (int j = 0; j < 3; ++j)
        out[j] = v.x * m.At(0, j) + v.y * m.At(1, j) + v.z * m.At(2, j);
    return out;
}

} // namespace

// Copies the properties, matrices and container lists into plain members, so that ComputeForce can
// run per sample without reading properties. It has to run before ComputeForce, and for the
// container forces too, because ContainsPoint uses the container's own matrix and search mesh.
void CForceObject::PrepareForEvaluation()
{
    LumMatrix4 W;
    GetWorldMatrix(W);
    m_matWorld = W;
    m_matInverse = W;
    // A matrix with no inverse, such as one with a zero scale, is replaced by a
    // default-constructed one.
    if (!m_matInverse.Invert())
        m_matInverse = LumMatrix4();
    m_vecPosition = W.TransformPoint(LumVector3{0.0f, 0.0f, 0.0f});
    // The difference of two transformed points cancels the translation: with a pure move by (5, 0,
    // 0) this is (5, 0, -1) - (5, 0, 0) = (0, 0, -1). Normalizing then removes the scale.
    m_vecAxis = Normalize(W.TransformPoint(LumVector3{0.0f, 0.0f, -1.0f}) - m_vecPosition);
    m_vecSecondAxis = Normalize(W.TransformPoint(LumVector3{-1.0f, 0.0f, 0.0f}) - m_vecPosition);
    if (m_bEvaluationMeshStale)
        PrepareMesh();

    // A missing property reads as a default value. The enabled flag and the mesh action are tested
    // separately because their fallbacks are chosen: enabled, and no force.
    auto raw = [this](int n) { return P(n) != nullptr ? P(n)->GetRawValue() : LumPropertyValue{}; };
    SEvaluationValues& v = m_sValues;
    v.m_bEnabled = P(FORCE_ENABLED) == nullptr || raw(FORCE_ENABLED).m_ucBool != 0;
    v.m_fStrength = raw(FORCE_STRENGTH).m_fReal;
    v.m_nAttenuation = raw(ATTENUATION_TYPE).m_nInt;
    v.m_nMeshForceAction = P(MESH_FORCE_ACTION) != nullptr ? raw(MESH_FORCE_ACTION).m_nInt : MESH_NO_FORCE;
    v.m_fObstructionDistance = raw(MESH_OBSTRUCTION_DISTANCE).m_fReal;
    v.m_nMaxIterations = std::min(std::max(raw(MESH_MAX_ITERATIONS).m_nInt, 1), kMaxObstructIterations);
    // The property holds a fraction of a half turn, so 0.5 becomes 90 degrees.
    v.m_fMaxAngle = raw(MESH_MAX_ANGLE).m_fReal * 180.0f;
    v.m_nGiveUpAction = raw(MESH_GIVE_UP_ACTION).m_nInt;
    m_nCollideAction = raw(MESH_COLLIDE_ACTION).m_nInt;
    m_nKeepAction = raw(MESH_KEEP_ACTION).m_nInt;
    m_fOuterDistance = raw(ATTENUATION_DISTANCE).m_fReal;
    // Full strength reaches out to the distance less the falloff: 15 and 5 give 10. A falloff
    // larger than the distance gives 0, so the ramp starts at once.
    m_fInnerDistance = std::max(0.0f, m_fOuterDistance - raw(ATTENUATION_FALLOFF).m_fReal);
    m_nStartFrame = raw(ANIMATION_START).m_nInt;
    m_nDuration = raw(ANIMATION_DURATION).m_nInt;
    v.m_bAnimateForces = m_pTreeModel != nullptr && m_pTreeModel->m_sTimelineData.m_bForces;
    v.m_uiCurrentFrame = m_pTreeModel != nullptr ? m_pTreeModel->m_sTimelineData.m_uiCurrentFrame : 0u;
    // Both curve pointers are borrowed from the spline properties, so they are good only as long
    // as those curves exist.
    v.m_pProfile = m_pProfileCurve != nullptr ? m_pProfileCurve->m_pProfileCurve.get() : nullptr;
    v.m_pLifetime = m_pLifetimeCurve != nullptr ? m_pLifetimeCurve->m_pProfileCurve.get() : nullptr;

    m_vInclude.clear();
    m_vExclude.clear();
    const std::string include = P(CONTAINER_INCLUDE) != nullptr ? P(CONTAINER_INCLUDE)->GetString() : std::string();
    const std::string exclude = P(CONTAINER_EXCLUDE) != nullptr ? P(CONTAINER_EXCLUDE)->GetString() : std::string();
    FindContainerForces(m_pTreeModel, include, m_vInclude, this);
    FindContainerForces(m_pTreeModel, exclude, m_vExclude, this);
    // The flags tell whether a force was matched, not whether text was entered. Text that matches
    // nothing leaves the force attenuated by its own position, as if it had no containers.
    m_bHasInclude = !m_vInclude.empty();
    m_bHasExclude = !m_vExclude.empty();
}

// Drops the old search mesh first, so a missing asset or one with fewer than three indices leaves
// a null pointer, which the mesh queries treat as no mesh. The matrices are refreshed as well, to
// match the mesh when this is called on its own.
void CForceObject::PrepareMesh()
{
    m_pSearchMesh.reset();
    const int32_t nId = P(MESH_MESH) != nullptr ? P(MESH_MESH)->GetRawValue().m_nInt : 0;
    if (nId != 0 && m_pTreeModel != nullptr)
    {
        if (SMeshAsset* pMesh = m_pTreeModel->GetAssets().GetMesh(nId))
        {
            pMesh->BuildSearchMesh(0);
            if (!pMesh->m_vLods.empty() && pMesh->m_vLods[0].m_pSearchMesh &&
                pMesh->m_vLods[0].m_pSearchMesh->m_uiNumIndices >= 3)
                m_pSearchMesh = pMesh->m_vLods[0].m_pSearchMesh;
        }
    }
    LumMatrix4 W;
    GetWorldMatrix(W);
    m_matWorld = W;
    m_matInverse = W;
    if (!m_matInverse.Invert())
        m_matInverse = LumMatrix4();
    m_bEvaluationMeshStale = false;
}

// Maps a distance to a share of the force. Container mode matters only for the type None: a point
// outside a container then gets 0, while an ordinary force keeps its full strength at any
// distance.
float CForceObject::Attenuate(float d, bool bContainerMode) const
{
    const float O = m_fOuterDistance;
    const float I = m_fInnerDistance;
    switch (m_sValues.m_nAttenuation)
    {
    case ATTENUATION_NONE: return bContainerMode ? 0.0f : 1.0f;
    case ATTENUATION_LINEAR:
    case ATTENUATION_QUADRATIC:
    {
        // An empty falloff (outer = inner) has no ramp: the force ends at the outer distance.
        if (!(O - I > 0.0f))
            return d <= O ? 1.0f : 0.0f;
        // With outer 15 and inner 10, a distance of 12.5 gives t = 0.5, hence 0.5 for linear and
        // 0.25 for quadratic. Below the inner distance t is negative and the force is whole;
        // beyond the outer one the cap on t makes it 0.
        const float t = (d - I) / (O - I);
        if (t < 0.0f)
            return 1.0f;
        const float f = 1.0f - std::min(t, 1.0f);
        return m_sValues.m_nAttenuation == ATTENUATION_LINEAR ? f : f * f;
    }
    case ATTENUATION_HARD: return d <= O ? 1.0f : 0.0f;
    default: return 1.0f;
    }
}

float CForceObject::EvaluateGrowthLifetime(float x) const
{
    const LumBezierSpline* pCurve = m_pLifetimeCurve != nullptr ? m_pLifetimeCurve->m_pProfileCurve.get() : nullptr;
    return pCurve != nullptr ? pCurve->SampleValue(Clamp01(x)) : 1.0f;
}

// Gathers one weight from the profile and the containers, returns early if it is zero or not
// finite, and only then models the force. Mesh forces attenuate by distance to their surface;
// other types attenuate by distance to their position, and only if no container was matched.
LumVector3 CForceObject::ComputeForce(float fWeight, const LumVector3& vecNode, const LumMatrix3& matNode,
                                      const LumVector3& vecSample, const LumMatrix3& matGrowth,
                                      const LumVector3& vecReference, const LumVector3&) const
{
    const SEvaluationValues& v = m_sValues;
    float w = fWeight;
    // 1. The animation profile, in signed 64-bit frames so that a negative start frame counts.
    if (v.m_bAnimateForces && m_nDuration != 0 && v.m_pProfile != nullptr)
    {
        // With start -100 and duration 300, frame 50 samples the profile at 0.5. Frames up to the
        // start use its value at 0, and frames from 200 on its value at 1.
        const int64_t F = static_cast<int64_t>(v.m_uiCurrentFrame);
        const int64_t S = m_nStartFrame;
        const int64_t D = m_nDuration;
        float t = 0.0f;
        if (F >= S + D)
            t = 1.0f;
        else if (F > S)
            t = static_cast<float>(static_cast<double>(F - S) / static_cast<double>(D));
        w *= v.m_pProfile->SampleValue(t);
    }
    // 2, 3. Containers.
    if (m_bHasInclude)
    {
        // Include containers combine as a union, so the largest share wins: 0.3 and 0.6 give 0.6.
        // The ramp outside a container uses the distances of this force, not those of the
        // container.
        float a = 0.0f;
        for (const CForceObject* pContainer : m_vInclude)
        {
            if (!(a < 1.0f))
                break;
            float fDistance = 0.0f;
            if (pContainer->ContainsPoint(vecSample, fDistance))
                a = 1.0f;
            else
                a = std::max(a, Clamp01(Attenuate(fDistance, true)));
        }
        w *= a;
    }
    if (m_bHasExclude)
    {
        // Exclusion mirrors inclusion: it starts whole, the smallest remainder wins, and a point
        // inside one container ends the search with 0.
        float a = 1.0f;
        for (const CForceObject* pContainer : m_vExclude)
        {
            if (!(a > 0.0f))
                break;
            float fDistance = 0.0f;
            if (pContainer->ContainsPoint(vecSample, fDistance))
                a = 0.0f;
            else
                a = std::min(a, 1.0f - Clamp01(Attenuate(fDistance, true)));
        }
        w *= a;
    }
    // 4.
    if (!v.m_bEnabled || w == 0.0f || !std::isfinite(w))
        return LumVector3{};
    // 5. Mesh forces: no attenuation toward the force's position.
    if (m_nType == FORCE_MESH)
    {
        if (v.m_nMeshForceAction == MESH_AVOID)
            return ApplyMeshAvoid(w, vecSample, matGrowth.GetRow(2));
        if (v.m_nMeshForceAction == MESH_ATTRACT)
            return ApplyMeshAttract(w, vecSample);
        return LumVector3{};
    }
    // 6.
    if (!m_bHasInclude && !m_bHasExclude)
        w *= Attenuate((m_vecPosition - vecSample).Length(), false);
    if (m_nType < 0 || m_nType >= FORCE_TYPE_COUNT)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s']Invalid force type.\n", GetName().c_str());
        return LumVector3{};
    }
    return ApplyType(w, vecNode, matNode, vecSample, matGrowth, vecReference);
}

// k carries the sign of the strength, so a negative strength reverses the vector types. Row 2 of
// the growth frame serves as the growth direction.
LumVector3 CForceObject::ApplyType(float w, const LumVector3& q, const LumMatrix3& F1, const LumVector3& p,
                                   const LumMatrix3& G, const LumVector3& r) const
{
    const float k = w * m_sValues.m_fStrength;
    const LumVector3& A = m_vecAxis;
    const LumVector3 d = G.GetRow(2);
    switch (m_nType)
    {
    case FORCE_DIRECTION:
    case FORCE_SEASON_WIND: return Normalize(A) * k;
    case FORCE_MAGNET: return Normalize(m_vecPosition - p) * k;
    case FORCE_GNARL: return Normalize(d.Cross(A)) * k;
    case FORCE_TWIST:
    {
        const LumVector3 A1 = RowTimes(A, F1);
        // The twist fades as growth aligns with the axis: for unit vectors 60 degrees apart the
        // dot product is 0.5, which halves the force, and for parallel ones it vanishes.
        return Normalize(d.Cross(A1)) * (k * (1.0f - std::fabs(d.Dot(A1))));
    }
    case FORCE_CURL: return Normalize(d.Cross(RowTimes(m_vecSecondAxis, G))) * k;
    // For a unit axis the double cross product equals d - A(d.A), the part of the growth direction
    // that lies in the plane perpendicular to the axis.
    case FORCE_PLANAR: return Normalize((-A).Cross(d).Cross(-A)) * k;
    case FORCE_RETURN: return Normalize(r) * k;
    case FORCE_SEASON_LIGHT: return Normalize(m_vecPosition - q) * k;
    case FORCE_KNOCKOUT:
    {
        const float c = Clamp01(k);
        LumVector3 out;
        // The result is a flag in x, not a direction. The dot product is mapped from -1..1 to 0..1
        // and compared with 1 - c: at k = 0.25 the limit is 0.75, so the dot product must exceed
        // 0.5.
        out.x = (r.Dot(A) + 1.0f) * 0.5f > 1.0f - c ? 1.0f : 0.0f;
        return out;
    }
    default: return LumVector3{};
    }
}

LumVector3 CForceObject::ApplyMeshAttract(float w, const LumVector3& p) const
{
    const float k = w * m_sValues.m_fStrength;
    if (!m_pSearchMesh)
        return LumVector3{};
    LumVector3 C;
    if (!NearestMeshPoint(p, C))
        return LumVector3{};
    return Normalize(C - p) * (Attenuate((p - C).Length(), false) * k);
}

// Turns growth that heads for the surface sideways along it. With v = (0, 0, 1) and d = (0.6, 0,
// -0.8), e is -0.8 and the force points along (1, 0, 0) at 0.8 of its strength. Growth leading
// away gets none, and neither does a negative k.
LumVector3 CForceObject::ApplyMeshAvoid(float w, const LumVector3& p, const LumVector3& d) const
{
    const float k = w * m_sValues.m_fStrength;
    if (k < 0.0f || !m_pSearchMesh)
        return LumVector3{};
    LumVector3 C;
    if (!NearestMeshPoint(p, C))
        return LumVector3{};
    const LumVector3 v = Normalize(p - C);
    const float e = v.Dot(d);
    if (e > 0.0f)
        return LumVector3{};
    return Normalize(d - v * e) * (-e * Attenuate((p - C).Length(), false) * k);
}

// Searches in mesh space and returns the point in world space. The distance found is in mesh units
// and is dropped; callers measure again in world space.
bool CForceObject::NearestMeshPoint(const LumVector3& vecPoint, LumVector3& vecNearest) const
{
    if (!m_pSearchMesh)
        return false;
    LumVector3 closest;
    float fDistance = 0.0f;
    if (m_pSearchMesh->ClosestTriangleFast(m_matInverse.TransformPoint(vecPoint), closest, fDistance, true) < 0)
        return false;
    vecNearest = m_matWorld.TransformPoint(closest);
    return true;
}

bool CForceObject::ContainsPoint(const LumVector3& vecPoint, float& fDistance) const
{
    fDistance = 0.0f;
    if (!m_pSearchMesh)
        return false;
    SLumRay ray;
    ray.m_vecOrigin = m_matInverse.TransformPoint(vecPoint);
    ray.m_vecDirection = m_matInverse.TransformDirection(LumVector3{1.0f, 0.0f, 0.0f});
    std::vector<SOctreeHit> vHits;
    m_pSearchMesh->QueryOctree(ray, vHits, true);
    // An odd number of crossings along the ray means inside: one hit is inside, two are outside.
    // This holds only for a closed mesh.
    if (vHits.size() % 2 == 1)
        return true;
    LumVector3 C;
    fDistance = NearestMeshPoint(vecPoint, C) ? (vecPoint - C).Length() : FLT_MAX;
    return false;
}

// Appends the mesh forces whose name contains at least one of the space-separated words,
// case-sensitively. "Wall 1" therefore also selects "Rock 12", through the word "1".
void CForceObject::FindContainerForces(const CTreeModel* pModel, const std::string& text,
                                       std::vector<CForceObject*>& vOut, const CForceObject* pExcluded)
{
    if (pModel == nullptr || text.empty())
        return;
    std::vector<std::string> vWords;
    size_t nStart = 0;
    while (nStart < text.size())
    {
        const size_t nEnd = text.find(' ', nStart);
        const size_t nStop = nEnd == std::string::npos ? text.size() : nEnd;
        // Doubled spaces produce empty words, which must be dropped because an empty string is
        // found in every name.
        if (nStop > nStart)
            vWords.push_back(text.substr(nStart, nStop - nStart));
        nStart = nStop + 1;
    }
    for (CForceObject* pForce : pModel->GetForces())
    {
        if (pForce == nullptr || pForce == pExcluded || pForce->GetForceType() != FORCE_MESH)
            continue;
        if (std::find(vOut.begin(), vOut.end(), pForce) != vOut.end())
            continue;
        const std::string name = pForce->GetName();
        for (const std::string& word : vWords)
        {
            if (name.find(word) != std::string::npos)
            {
                vOut.push_back(pForce);
                break;
            }
        }
    }
}
