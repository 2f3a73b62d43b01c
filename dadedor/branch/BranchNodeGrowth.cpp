// Spine growth of a procedural branch: the pruning rules that remove a branch before it
// grows, then a fixed number of equal steps from the start point, each turning a moving frame
// by twist, forces, path, early noise, the ancestor pull and gravity and testing the step
// against the collision meshes of the forces, then the break point, late noise and
// straightness.
//
// Turns toward a world direction (forces, ancestor pull, gravity, deflections) are applied in
// world space (frame x rotation); the twist, path and noise turns are about the frame's own
// axes (LumMatrix3::Rotate*).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/branch/GrowthForces.h"
#include "dadedor/node_core/Noise1D.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumPolyline.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

const LumVector3 kUp{0.0f, 0.0f, 1.0f};

using GrowthForces::SForceSet;
using GrowthForces::TurnFrame;
using GrowthForces::STEP_ENDED;
using GrowthForces::STEP_MOVED;
using GrowthForces::STEP_PRUNE;
using GrowthForces::STEP_STOP;

// The shared collision step; a branch that a verdict removes resets its placement.
unsigned CollideStep(CBranchNode& node, SForceSet& forces, const LumVector3& d0, const LumVector3& P,
                     LumMatrix3& F, float s, float r, float fTipRadius, float fDistance)
{
    const unsigned uResult = GrowthForces::CollideStep(node, forces, d0, P, F, s, r, fTipRadius, fDistance);
    if ((uResult & STEP_ENDED) != 0)
        node.ResetPlacement();
    return uResult;
}

// The samples of settled steps as a range: each keeps the frame, the position moves on by the
// step vector (P + step, word by word) from one sample to the next. The sample's twelve words are
// held in three lanes of four and handed out by value, so that the insert stores them straight
// into the list; the last four words (the frame's last and the position) move in lanes, the
// frame's word by -0 (which leaves every value as it is). Only walked forward.
class CSettledSamples
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = SBranchSpineSample;
    using difference_type = std::ptrdiff_t;
    using pointer = const SBranchSpineSample*;
    using reference = SBranchSpineSample;

#if defined(__SSE2__)
    CSettledSamples(const LumMatrix3& F, const LumVector3& P, const LumVector3& step, difference_type nIndex)
        : m_words0(_mm_loadu_ps(F.m_af)), m_words4(_mm_loadu_ps(F.m_af + 4)),
          m_words8(_mm_setr_ps(F.m_af[8], P.x, P.y, P.z)), m_step(_mm_setr_ps(-0.0f, step.x, step.y, step.z)),
          m_nIndex(nIndex)
    {
    }
    SBranchSpineSample operator*() const
    {
        static_assert(offsetof(SBranchSpineSample, m_vecPosition) == 9 * sizeof(float), "the position follows the frame");
        SBranchSpineSample sample;
        _mm_storeu_ps(sample.m_matFrame.m_af, m_words0);
        _mm_storeu_ps(sample.m_matFrame.m_af + 4, m_words4);
        _mm_storeu_ps(sample.m_matFrame.m_af + 8, m_words8);
        return sample;
    }
    CSettledSamples& operator++()
    {
        m_words8 = _mm_add_ps(m_words8, m_step);
        ++m_nIndex;
        return *this;
    }
    // The insert walks the range forward only; the step back completes the iterator.
    CSettledSamples& operator--()
    {
        m_words8 = _mm_sub_ps(m_words8, m_step);
        --m_nIndex;
        return *this;
    }
#else
    CSettledSamples(const LumMatrix3& F, const LumVector3& P, const LumVector3& step, difference_type nIndex)
        : m_sample{F, P}, m_step(step), m_nIndex(nIndex)
    {
    }
    SBranchSpineSample operator*() const { return m_sample; }
    CSettledSamples& operator++()
    {
        m_sample.m_vecPosition = m_sample.m_vecPosition + m_step;
        ++m_nIndex;
        return *this;
    }
    CSettledSamples& operator--()
    {
        m_sample.m_vecPosition = m_sample.m_vecPosition - m_step;
        --m_nIndex;
        return *this;
    }
#endif
    CSettledSamples& operator+=(difference_type n)
    {
        for (; n > 0; --n)
            ++*this;
        return *this;
    }
    difference_type operator-(const CSettledSamples& other) const { return m_nIndex - other.m_nIndex; }
    bool operator==(const CSettledSamples& other) const { return m_nIndex == other.m_nIndex; }
    bool operator!=(const CSettledSamples& other) const { return m_nIndex != other.m_nIndex; }

private:
#if defined(__SSE2__)
    __m128 m_words0, m_words4, m_words8;
    __m128 m_step;
#else
    SBranchSpineSample m_sample;
    LumVector3 m_step;
#endif
    difference_type m_nIndex;
};

// The steps left once nothing turns the frame again: each keeps F and moves P along its Z row
// by the same vector (F.GetRow(2) * s, as the full step computes it), from step i to the last.
template <class TTestGround>
void FillSettledSteps(SpineSampleList& vSamples, const LumMatrix3& F, LumVector3& P, float s, int i, int n,
                      bool bGroundPruning, TTestGround& testGround)
{
    const LumVector3 step = F.GetRow(2) * s;
    if (!bGroundPruning)
    {
        // Without the ground test the samples are made where they are kept.
        const CSettledSamples first(F, P, step, i), last(F, P, step, n);
        vSamples.insert(vSamples.end(), first, last);
        if (i < n)
            P = vSamples.back().m_vecPosition + step;
        return;
    }
    const size_t nFirst = vSamples.size();
    vSamples.resize(nFirst + static_cast<size_t>(n - i), SBranchSpineSample{F, P});
    SBranchSpineSample* pSample = vSamples.data() + nFirst;
    for (; i < n; ++i, ++pSample)
    {
        testGround();
        pSample->m_vecPosition = P;
        P = P + step;
    }
}

}  // namespace

// What the spine's stages hand to each other: the measured spine, the values the steps read,
// and what the steps leave for the finish.
struct CBranchNode::SSpineGrowth
{
    // Measured before the steps.
    bool bExtension = false;
    CNode* pParent = nullptr;
    float r0 = 0.0f;
    int n = 0;
    LumMatrix3 F;
    float L = 0.0f, s = 0.0f;
    // Read once for every step.
    bool bGroundPruning = false;
    LumVector3 P, start;
    LumMatrix3 oriented;
    float fEarlyAmount = 0.0f, fTurbulence = 0.0f, fThreshold = 0.0f;
    bool bEarlyNoise = false;
    float afNoise1[kNoise1DSize], afNoise2[kNoise1DSize];
    float fPathAmount = 0.0f, fPathLength = 0.0f, fPathOffset = 0.0f, fPathTwist = 0.0f;
    float fAncestor = 0.0f, fGravity = 0.0f, fTwistRate = 0.0f;
    int nIterations = 1;
    float fAncestorLength = 0.0f;
    LumVector3 startAxis;
    GrowthForces::SForceSet* pForces = nullptr;
    // Left by the steps.
    bool bGround = false;
    int nCut = -1;
};

float CBranchNode::GrowSpine(SOrientedStart* pKept)
{
    m_bSpineGrown = true;
    m_vSpineSamples.clear();
    m_fStopFraction = -1.0f;
    m_fCutPoint = -1.0f;
    if (IsHiddenSelf())
        return 0.0f;
    m_fBranchRadius = m_fStartRadius;
    SSpineGrowth g;
    if (!MeasureSpine(g, pKept))
        return 0.0f;
    SetUpSpineSteps(g);
    // Force records acting on the node (the model's forces; none until forces exist).
    SForceSet forces(*this);
    g.pForces = &forces;
    if (!StepSpine(g))
        return 0.0f;
    return FinishSpine(g);
}

// Orients the start, measures the length and applies the pruning rules that remove a branch
// before it grows; false when the branch is removed.
bool CBranchNode::MeasureSpine(SSpineGrowth& g, SOrientedStart* pKept)
{
    using namespace BranchSpineValue;
    const bool bExtension = g.bExtension = IsExtension();
    auto remove = [this] { m_ucStateFlags &= ~STATE_VALID_POSITION; };
    CNode* pParent = g.pParent = GetParentNode();
    const float r0 = g.r0 = m_fStartRadius;
    // The length first: most parents are long enough.
    if (!bExtension && pParent != nullptr && 3.0f * r0 > pParent->GetLength() &&
        !pParent->GetKind().Has(NODE_KIND_TREE_ROOT | NODE_KIND_GROUND | NODE_KIND_MESH_SURFACE | NODE_KIND_DEFERRED_PASS))
    {
        QueueMessage("1Parent too short to support branch (branch removed).");
        remove();
        ClearGeometry();
        return false;
    }
    const int n = g.n = std::min(std::max(GetIntValue(BranchValue::SEGMENTS_ACCURACY), 2), kMaxSpineSegments);
    LumMatrix3& F = g.F;
    F = m_matFrame;
    float fRoll = 0.0f;
    const float L = g.L = OrientAndMeasureKept(F, fRoll, pKept);
    m_fSpineLength = m_fLength = L > 0.0f ? L : 0.0f;
    if (!(L > 0.0f))
    {
        if (bExtension)
            QueueMessage("1Branch extension has a length of 0.0.");
        remove();
        ClearGeometry();
        return false;
    }
    g.s = L / static_cast<float>(n - 1);
    const float fKill = GetFloatValue(LENGTH_KILL_RATIO);
    if (fKill > 0.0f && GetEnumValue(BranchValue::SKIN_TYPE) != SKIN_SPINE_ONLY && (r0 <= 0.0f || fKill < L / r0))
    {
        QueueMessage("1Branch removed (length/radius larger than kill ratio)");
        remove();
        ClearGeometry();
        m_vSpineSamples.clear();
        return false;
    }
    const float c = GetFloatValue(LENGTH_COMPENSATION) * 2.0f * r0;
    m_fLengthCompensation = 0.0f;
    if (c > 0.0f)
        m_fLengthCompensation = 1.0f - std::min(std::max((L - c) / (5.0f * c), 0.0f), 1.0f);
    const LumVector3 direction = F.GetRow(2);
    if (!bExtension)
    {
        const float fInterior = GetFloatValue(PRUNE_INTERIOR);
        if (fInterior > 0.0f && !PassesInteriorPrune(fInterior, direction))
            return remove(), false;
        const float fUp = GetFloatValue(PRUNE_UP);
        if (fUp > 0.0f && fUp > (1.0f - direction.Dot(kUp)) * 0.5f)
            return remove(), false;
        const float fDown = GetFloatValue(PRUNE_DOWN);
        if (fDown > 0.0f && fDown > (direction.Dot(kUp) + 1.0f) * 0.5f)
            return remove(), false;
    }
    if (GetFloatValue(PRUNE_GENERAL) > 0.5f)
        return remove(), false;
    return true;
}

// The values every step reads: ground pruning, early noise tables, path, ancestor pull, gravity,
// twist and the growth record's start rotation.
void CBranchNode::SetUpSpineSteps(SSpineGrowth& g)
{
    using namespace BranchSpineValue;
    g.bGroundPruning = GetBoolValue(PRUNE_GROUND);
    g.P = g.start = m_vecPosition;
    const LumMatrix3& oriented = g.oriented = g.F;
    g.fEarlyAmount = GetFloatValue(EARLY_NOISE_AMOUNT) * 10.0f;
    g.fTurbulence = GetFloatValue(EARLY_NOISE_TURBULENCE);
    g.fThreshold = GetFloatValue(EARLY_NOISE_THRESHOLD) * 45.0f;
    // Without an amount every turn the early noise sums is 0 (or NaN), never above a threshold of
    // 0 or more: such a branch neither builds nor samples the noise.
    g.bEarlyNoise = !(g.fEarlyAmount == 0.0f && !(g.fThreshold < 0.0f));
    if (g.bEarlyNoise)
    {
        SRandomPosition noisePosition = 0;
        FoldSeed(noisePosition, static_cast<uint32_t>(GetIntValue(NOISE_SEED)));
        BuildNoise1D(g.afNoise1, noisePosition);
        BuildNoise1D(g.afNoise2, noisePosition);
    }
    const float L = g.L;
    g.fPathAmount = GetFloatValue(PATH_AMOUNT) * 180.0f;
    if (g.fPathAmount != 0.0f)
    {
        g.fPathLength = GetFloatValue(PATH_LENGTH);
        g.fPathOffset = GetFloatValue(PATH_OFFSET);
        g.fPathTwist = GetFloatValue(PATH_TWIST) * 180.0f;
        if (!(g.fPathLength > 0.0f))
        {
            g.fPathAmount = 0.0f;
        }
        else
        {
            g.fPathAmount *= g.fPathLength / L;
            g.fPathTwist *= g.fPathLength / L;
        }
    }
    g.fAncestor = GetFloatValue(SHAPE_ANCESTOR);
    g.fGravity = GetFloatValue(SHAPE_GRAVITY);
    g.fTwistRate = GetFloatValue(SHAPE_TWIST) * 0.1f;
    const CTreeModel* pModel = GetModel();
    g.nIterations = pModel != nullptr ? pModel->m_sTimelineData.m_nForceIterations : 1;
    if (g.bExtension && g.pParent != nullptr)
        for (const CNode* p = g.pParent; p != nullptr && !p->IsTreeRoot(); p = p->GetParentNode())
            g.fAncestorLength += p->GetLength();
    const LumVector3 startAxis = g.startAxis = m_matFrame.GetRow(2);
    if (m_pGrowth)
    {
        m_pGrowth->m_matOrientedStart = oriented;
        m_pGrowth->m_matStartFrame = m_matFrame;
        m_pGrowth->m_matStartRotation = LumMatrix3();
        const float fAngle = AngleBetween(startAxis, oriented.GetRow(2));
        const LumVector3 axis = startAxis.Cross(oriented.GetRow(2)).Normalized();
        if (fAngle > 0.001f && axis != LumVector3{})
            m_pGrowth->m_matStartRotation = AxisRotation(axis, fAngle);
    }
    // Each step appends its sample whole (every early return clears the list).
    m_vSpineSamples.reserve(static_cast<size_t>(g.n));
    // The samples' block, last written a compute ago, asked for while the steps are set up.
    CachePrefetch::Elements(m_vSpineSamples.data(), static_cast<size_t>(g.n));
    // The break's draw (SetBreakPoint) reads the table at a place of its own, seldom in the
    // caches: asked for before the steps (the draw after the fold reads the next entry).
    SRandomPosition breakDraw = 0;
    FoldSeed(breakDraw, static_cast<uint32_t>(GetIntValue(BREAK_SEED)));
    CachePrefetch::Line(reinterpret_cast<uintptr_t>(RandomTable + breakDraw + 1));
}

// The equal steps from the start point, each turning the frame and testing the step against
// the collision meshes; false when a collision removed the branch.
bool CBranchNode::StepSpine(SSpineGrowth& g)
{
    using namespace BranchSpineValue;
    const int n = g.n;
    const float L = g.L, s = g.s, r0 = g.r0;
    const bool bExtension = g.bExtension, bGroundPruning = g.bGroundPruning, bEarlyNoise = g.bEarlyNoise;
    const float fEarlyAmount = g.fEarlyAmount, fTurbulence = g.fTurbulence, fThreshold = g.fThreshold;
    const float fPathAmount = g.fPathAmount, fPathLength = g.fPathLength, fPathOffset = g.fPathOffset;
    const float fPathTwist = g.fPathTwist;
    const float fAncestor = g.fAncestor, fGravity = g.fGravity, fTwistRate = g.fTwistRate;
    const float fAncestorLength = g.fAncestorLength;
    const int nIterations = g.nIterations;
    const LumVector3 start = g.start, startAxis = g.startAxis;
    const LumMatrix3 oriented = g.oriented;
    const float* afNoise1 = g.afNoise1;
    const float* afNoise2 = g.afNoise2;
    LumMatrix3 F = g.F;
    LumVector3 P = g.P;
    bool bGround = false, bGroundHinted = false, bPrune = false;
    int nCut = -1;
    SForceSet& forces = *g.pForces;
    const std::vector<const SForceProperty*>& vActive = forces.vActive;
    // The tip radius the collision steps read.
    const float fTipRadius = vActive.empty() ? 0.0f : (m_bStub ? r0 : std::max(0.0f, r0 * GetRadiusProfile(1.0f)));
    auto periodic = [this](int nIndex, float x) {
        const LumBezierSpline* pBase = ProfileCurve(nIndex);
        const SNodeEdit* pEdit = m_aValues[nIndex].FindEdit(m_vEdits);
        const float f = (pEdit != nullptr && pEdit->m_pProfile) ? pBase->SampleValueContinued(x, pEdit->m_pProfile.get())
                                                                : pBase->SampleValueContinued(x);
        return std::isfinite(f) ? f : 0.0f;
    };

    // The curves of the turns that run (the others are never sampled).
    const SCurveSampler earlyNoiseCurve = bEarlyNoise ? CurveSampler(EARLY_NOISE_AMOUNT) : SCurveSampler{};
    const SCurveSampler ancestorCurve = fAncestor != 0.0f ? CurveSampler(SHAPE_ANCESTOR) : SCurveSampler{};
    const SCurveSampler gravityCurve = fGravity != 0.0f ? CurveSampler(SHAPE_GRAVITY) : SCurveSampler{};
    // When the twist alone turns the frame and turns it by 0, the first turn leaves it settled (a
    // zero turn of finite entries only makes -0 into +0) and the later ones are skipped.
    const bool bTwistOnly =
        vActive.empty() && fPathAmount == 0.0f && !bEarlyNoise && fAncestor == 0.0f && fGravity == 0.0f;
    // A zero rate over finite distances turns every step by 0.
    const bool bNoTwist = fTwistRate == 0.0f && std::isfinite(fAncestorLength) &&
                          std::isfinite(static_cast<float>(n - 1) * s + fAncestorLength);
    bool bFrameSettled = false;
    float nx = 0.0f;
    auto testGround = [&]() {
        if (bGroundPruning && P.z <= 0.0f)
        {
            bGround = true;
            if (bExtension && !bGroundHinted)
            {
                QueueMessage("1Ground pruning ignored on branch extension.");
                bGroundHinted = true;
            }
        }
    };
    for (int i = 0; i < n; ++i)
    {
        if (bFrameSettled && bNoTwist)
        {
            FillSettledSteps(m_vSpineSamples, F, P, s, i, n, bGroundPruning, testGround);
            break;
        }
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        testGround();
        {
            const float fTwist = (static_cast<float>(i) * s + fAncestorLength) * fTwistRate;
            F.RotateZ(fTwist);
            bFrameSettled = bTwistOnly && fTwist == 0.0f &&
                            std::all_of(F.m_af, F.m_af + 9, [](float f) { return std::isfinite(f); });
        }
        const LumVector3 d0 = F.GetRow(2);
        if (!vActive.empty() && !bPrune)
        {
            LumVector3 v = forces.Push(*this, nIterations, t, d0, start, oriented, P, F, oriented.GetRow(2),
                                       oriented.GetRow(2));
            v = v.Normalized();
            if (v != LumVector3{})
                TurnFrame(F, d0, v, AngleBetween(d0, v));
        }
        m_vSpineSamples.push_back(SBranchSpineSample{F, P});
        if (fPathAmount != 0.0f && i > 1)
        {
            auto p = [&](int nCurve, int k) {
                return periodic(nCurve, ((static_cast<float>(k) / static_cast<float>(n - 1)) * L + fPathOffset) /
                                            fPathLength);
            };
            F.RotateY((p(PATH_AMOUNT, i - 2) - 2.0f * p(PATH_AMOUNT, i - 1) + p(PATH_AMOUNT, i)) * fPathAmount);
            if (fPathTwist != 0.0f)
                F.RotateX((p(PATH_TWIST, i - 2) - 2.0f * p(PATH_TWIST, i - 1) + p(PATH_TWIST, i)) * fPathTwist);
        }
        if (bEarlyNoise)
        {
            const float fNoiseCurve = earlyNoiseCurve.Sample(t);
            float fNoise1 = 0.0f, fNoise2 = 0.0f;
            SampleNoise1DPair(afNoise1, afNoise2, t * fTurbulence, &fNoise1, &fNoise2);
            nx += fNoise1 * fEarlyAmount * fNoiseCurve;
            const float ny = fNoise2 * fEarlyAmount * fNoiseCurve;
            if (std::fabs(nx) + std::fabs(ny) > fThreshold)
            {
                F.RotateY(nx);
                F.RotateX(ny);
                nx = 0.0f;
            }
        }
        LumVector3 Q = P + F.GetRow(2) * s;
        if (fAncestor != 0.0f)
        {
            const LumVector3 z = F.GetRow(2);
            const float a = AngleBetween(z, startAxis);
            TurnFrame(F, z, startAxis, a * fAncestor * ancestorCurve.Sample(t));
            Q = P + F.GetRow(2) * s;
        }
        if (fGravity != 0.0f)
        {
            const LumVector3 z = F.GetRow(2);
            const LumVector3 target = (z - kUp * (fGravity * gravityCurve.Sample(t))).Normalized();
            TurnFrame(F, z, target, AngleBetween(z, target));
            Q = P + F.GetRow(2) * s;
        }
        if (!vActive.empty() && !bPrune)
        {
            const float r = m_bStub ? r0 : std::max(0.0f, r0 * GetRadiusProfile(t));
            if (i == 0 && IsWelded())
            {
                const LumVector3 segment = P - m_pWeld->m_vecUnweldedStart;
                const LumVector3 dirIn = segment.Normalized();
                for (const SForceProperty* pRecord : vActive)
                {
                    LumVector3 dir = dirIn;
                    if (pRecord->m_pForce->ComputeCollision(dirIn, m_pWeld->m_vecUnweldedStart, dir, segment.Length(),
                                                            r, r, 0.0f) != CForceObject::COLLISION_CLEAR)
                    {
                        ResetPlacement();
                        return false;
                    }
                }
            }
            const unsigned uStep = CollideStep(*this, forces, d0, P, F, s, r, fTipRadius, static_cast<float>(i) * s);
            if ((uStep & STEP_ENDED) != 0)
                return false;
            if ((uStep & STEP_PRUNE) != 0)
            {
                bPrune = true;
                nCut = i + 1 < n ? i + 1 : -1;
            }
            const bool bMoved = (uStep & STEP_MOVED) != 0, bStop = (uStep & STEP_STOP) != 0;
            if (bMoved)
                Q = P + F.GetRow(2) * s;
            if (bStop && m_fStopFraction < 0.0f)
            {
                m_fStopFraction = t;
                m_fSpineLength *= t;
                m_fLength *= t;
            }
        }
        P = Q;
    }

    g.bGround = bGround;
    g.nCut = nCut;
    return true;
}

// The break point, late noise and straightness of a spine that kept its steps; its length.
float CBranchNode::FinishSpine(const SSpineGrowth& g)
{
    using namespace BranchSpineValue;
    const bool bExtension = g.bExtension, bGround = g.bGround;
    const int nCut = g.nCut;
    const float L = g.L;
    const SForceSet& forces = *g.pForces;
    const std::vector<const SForceProperty*>& vActive = forces.vActive;
    if (!bExtension && bGround)
    {
        ResetPlacement();
        return 0.0f;
    }
    if (!forces.KeepsBranch())
    {
        ResetPlacement();
        return 0.0f;
    }
    SetBreakPoint(nCut);
    if (m_fStopFraction >= 0.0f)
        m_fCutPoint = m_fStopFraction;
    const float w = GetFloatValue(LATE_NOISE_AMOUNT) * L * 0.1f;
    if (w > 0.0f)
    {
        for (const SForceProperty* pRecord : vActive)
            if (forces.HasHit(pRecord))
                QueueMessage("1Late noise may have moved this branch off of or into a collision mesh.");
        ApplyLateNoise(w);
    }
    ApplyStraightness();
    return L;
}

void CBranchNode::GetHandDrawnPlacement(LumMatrix3& matOrientation, float& fScale) const
{
    // Orientation: the roll turn expressed in the start frame.
    LumMatrix3 M;
    M.RotateZ(GetFloatValue(BranchSpineValue::ROLL) * 180.0f);
    matOrientation = M * m_matFrame;
    fScale = GetSizeScalar();
    if (m_pHandDrawn && m_pHandDrawn->m_fStartSizeScalar != 0.0f)
        fScale /= m_pHandDrawn->m_fStartSizeScalar;
}

void CBranchNode::BuildHandDrawnSpine()
{
    using namespace BranchSpineValue;
    const SHandDrawnRecord* pRecord = m_pHandDrawn.get();
    if (pRecord == nullptr || pRecord->m_vTransformedControlPoints.size() < 2)
        return;
    if (!m_pHandDrawnGeometry)
        m_pHandDrawnGeometry = std::make_unique<SBranchHandDrawnGeometry>();
    SBranchHandDrawnGeometry& geometry = *m_pHandDrawnGeometry;

    LumMatrix3 M;
    float m = 1.0f;
    GetHandDrawnPlacement(M, m);
    geometry.m_matOrientation = M;
    const std::vector<LumVector3>& vPoints = pRecord->m_vTransformedControlPoints;
    const bool bOffsets = pRecord->m_vControlPointOffsets.size() == vPoints.size();
    geometry.m_vTransformedPoints.resize(vPoints.size());
    for (size_t k = 0; k < vPoints.size(); ++k)
    {
        const LumVector3 p = bOffsets ? vPoints[k] + pRecord->m_vControlPointOffsets[k] : vPoints[k];
        geometry.m_vTransformedPoints[k] = M.Transform(p) * m + m_vecPosition;
    }

    // The Bezier chain sampled evenly in its parameter, then resampled evenly by length.
    const int nSamples = std::min(std::max(GetIntValue(BranchValue::SEGMENTS_ACCURACY), 0) +
                                      3 * static_cast<int>(std::min<size_t>(vPoints.size(), kMaxSpineSegments)),
                                  kMaxSpineSegments);
    std::vector<LumVector3> vSamples;
    if (geometry.m_vTransformedPoints.size() >= 4)
        PolylineResampleByParameter(geometry.m_vTransformedPoints, nSamples, vSamples);
    if (vSamples.size() < 2)
        vSamples = geometry.m_vTransformedPoints;
    const float fLength = PolylineResample(vSamples, geometry.m_vCurvePoints, nSamples);
    m_fSpineLength = m_fLength = std::isfinite(fLength) ? fLength : 0.0f;
    const std::vector<LumVector3>& C = geometry.m_vCurvePoints;
    const size_t n = C.size();
    if (n < 2)
    {
        m_vSpineSamples.clear();
        return;
    }

    // Frames along the curve.
    LumMatrix3 R = M;
    R.RotateZ(180.0f);
    std::vector<LumMatrix3> vFrames(n);
    const float fRoll0 = SampleCurve(ROLL, 0.0f);
    for (size_t j = 0; j + 1 < n; ++j)
    {
        const LumVector3 u = (C[j + 1] - C[j]).Normalized();
        if (u != LumVector3{} && AngleBetween(u, R.GetRow(2)) > 0.001f)
        {
            LumMatrix3 frame;
            LumVector3 y = R.GetRow(2).Cross(u).Normalized();
            if (y == LumVector3{})
                y = (R.GetRow(1) - u * R.GetRow(1).Dot(u)).Normalized();
            frame.SetRow(2, u);
            frame.SetRow(1, y);
            frame.SetRow(0, y.Cross(u).Normalized());
            if (j > 0 && AngleBetween(frame.GetRow(0), vFrames[j - 1].GetRow(0)) > 90.0f)
                frame.RotateZ(180.0f);
            const float t = static_cast<float>(j) / static_cast<float>(nSamples - 1);
            frame.RotateZ((SampleCurve(ROLL, t) - fRoll0) * 5.0f);
            R = frame;
        }
        vFrames[j] = R;
    }
    vFrames[n - 1] = vFrames[n - 2];
    geometry.m_matStartFrame = vFrames[0];

    // Each frame relative to the one before: frame j = relative j x frame j-1.
    std::vector<LumMatrix3> vRelative(n);
    for (size_t j = 1; j < n; ++j)
    {
        LumMatrix3 inverse = vFrames[j - 1];
        if (!inverse.Invert())
            continue;
        vRelative[j] = vFrames[j] * inverse;
        vRelative[j].Orthonormalize();
    }
    ApplyForcesAndCollisions(vRelative);
    m_pHandDrawn->m_bPlaced = true;
}

void CBranchNode::ApplyForcesAndCollisions(const std::vector<LumMatrix3>& vRelativeFrames)
{
    using namespace BranchSpineValue;
    m_vSpineSamples.clear();
    m_fStopFraction = -1.0f;
    if (!m_pHandDrawnGeometry)
        return;
    const SBranchHandDrawnGeometry& geometry = *m_pHandDrawnGeometry;
    const std::vector<LumVector3>& C = geometry.m_vCurvePoints;
    const size_t n = std::min(C.size(), vRelativeFrames.size());
    if (n < 2)
        return;
    m_fStartRadius = ComputeStartRadius();
    m_fBranchRadius = m_fStartRadius;
    const float r0 = m_fStartRadius;
    const float fTipRadius = std::max(0.0f, r0 * GetRadiusProfile(1.0f));
    LumVector3 P = m_vecPosition;
    const LumVector3 start = P;
    LumMatrix3 F = geometry.m_matStartFrame;
    const LumMatrix3 oriented = F;
    const float fHandRoll = m_pHandDrawn ? m_pHandDrawn->m_fRollAngle : 0.0f;
    SForceSet forces(*this);
    bool bPrune = false;
    m_vSpineSamples.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        SBranchSpineSample& sample = m_vSpineSamples[i];
        sample.m_vecPosition = P;
        const LumVector3 d0 = F.GetRow(2);
        if (!forces.vActive.empty() && !bPrune)
        {
            const LumVector3 v = (d0 + forces.Sum(*this, t, start, oriented, P, F, oriented.GetRow(2), oriented.GetRow(2))).Normalized();
            if (v != LumVector3{})
                TurnFrame(F, d0, v, AngleBetween(d0, v));
        }
        sample.m_matFrame = F;
        sample.m_matFrame.RotateZ(fHandRoll);
        F = vRelativeFrames[i] * F;
        const float fStep = i + 1 < n ? (C[i + 1] - C[i]).Length() : 0.0f;
        if (!forces.vActive.empty() && !bPrune)
        {
            const float r = m_bStub ? r0 : std::max(0.0f, r0 * GetRadiusProfile(t));
            const unsigned uStep = CollideStep(*this, forces, d0, P, F, fStep, r, fTipRadius, t * m_fSpineLength);
            if ((uStep & STEP_ENDED) != 0)
                return;
            bPrune = bPrune || (uStep & STEP_PRUNE) != 0;
            if ((uStep & STEP_STOP) != 0)
                m_fStopFraction = t;
        }
        P = P + F.GetRow(2) * fStep;
    }
    if (!forces.KeepsBranch())
    {
        ResetPlacement();
        return;
    }

    // Frames from the sample positions.
    SpineSampleList& v = m_vSpineSamples;
    for (int k = 0; k < 3; ++k)
        v[0].m_matFrame.SetRow(k, v[0].m_matFrame.GetRow(k).Normalized());
    const float fRoll = GetFloatValue(ROLL);
    const float fRoll0 = SampleCurve(ROLL, 0.0f);
    for (size_t i = 1; i + 1 < n; ++i)
    {
        const LumVector3 z = (v[i + 1].m_vecPosition - v[i].m_vecPosition).Normalized();
        if (z == LumVector3{})
        {
            v[i].m_matFrame = v[i - 1].m_matFrame;
            continue;
        }
        LumVector3 y = z.Cross(v[i - 1].m_matFrame.GetRow(0)).Normalized();
        if (y == LumVector3{})
            y = v[i - 1].m_matFrame.GetRow(1);
        LumMatrix3 frame;
        frame.SetRow(2, z);
        frame.SetRow(1, y);
        frame.SetRow(0, y.Cross(z));
        if (fRoll != 0.0f)
        {
            const float t = static_cast<float>(i) / static_cast<float>(n - 1);
            frame.RotateZ(fRoll * 180.0f * (SampleCurve(ROLL, t) - fRoll0));
        }
        v[i].m_matFrame = frame;
    }
    v[n - 1].m_matFrame = v[n - 2].m_matFrame;
    ApplyLateNoise(GetFloatValue(LATE_NOISE_AMOUNT) * m_fSpineLength * 0.1f);
}
