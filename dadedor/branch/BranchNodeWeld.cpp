// The weld of a branch into its parent: the weld centre on the parent's surface, the start
// point moved there (with the weld offset) and three rings of parent-surface points around it,
// each the parent's skin vertex at a ray hit (of rings 1 and 2 the words read), so that the
// skin build can blend the branch into the parent. Variants: rays from outside the parent toward its spine (the
// parent-frame weld), rays along the branch axis (mesh-branch parents or forced), flat rings on
// the ground for trunks on the root.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dadedor/branch/BranchFlarePlaces.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchRayGroups.h"
#include "dadedor/branch/BranchRingTurns.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/ChildInputs.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/HeldThreadLists.h"
#include "dadedor/node_core/SkinHitBlend.h"
#include "lumcommon_source/LumAngle.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;

constexpr const char* kLowOnParent = "1Failed weld (branch too low on parent)";
constexpr const char* kHighOnParent = "1Failed weld (branch too high on parent)";
constexpr const char* kParentDeformed = "1Failed weld (parent too deformed?)";
constexpr const char* kRayCastFailed =
    "1Failed weld (Enable hints to see the errors and check start angle and weld offset)";

// The hint of a failed parent-frame weld by the position along the parent.
const char* HintByPosition(float t)
{
    if (t < 0.1f)
        return kLowOnParent;
    if (t > 0.9f)
        return kHighOnParent;
    return kParentDeformed;
}

float Clamp(float f, float lo, float hi) { return f < lo ? lo : (f > hi ? hi : f); }

using BranchRingTurns::RingFraction;

// The flare values of a weld (CWeldFlares'). Ring 0's flare factors depend on the
// radius, angle, noise scale and seed alone (the height only turns the flares on): their bits
// key the factors kept in the weld record (SBranchWeld::SKeptFlares).
struct SFlareValues
{
    float fRadius = 0.0f, fHeight = 0.0f, fAngle = 0.0f, fScale = 0.0f;
    int nSeed = 0;

    // All five of a node's values.
    static SFlareValues Of(const CBranchNode& node)
    {
        using namespace BranchValue;
        return SFlareValues{node.GetFloatValue(FLARES_RADIUS), node.GetFloatValue(FLARES_HEIGHT),
                            node.GetFloatValue(FLARES_ANGLE), node.GetFloatValue(FLARES_NOISE_SCALE),
                            node.GetIntValue(FLARES_SEED)};
    }
    bool On() const { return fRadius != 0.0f && fHeight != 0.0f; }
    void Bits(uint32_t (&auiBits)[4]) const
    {
        auiBits[0] = NodeFloatToBits(fRadius);
        auiBits[1] = NodeFloatToBits(fAngle);
        auiBits[2] = NodeFloatToBits(fScale);
        auiBits[3] = static_cast<uint32_t>(nSeed);
    }
    // The kept factors hold for flares of these values on a ring of n points.
    bool HeldBy(const SBranchWeld::SKeptFlares& kept, int n) const
    {
        uint32_t auiBits[4];
        Bits(auiBits);
        return On() && n >= 1 && kept.nCount == n && std::equal(auiBits, auiBits + 4, kept.auiBits);
    }
};

// The flare noise around the weld rings: on when the flare radius and height are both non-zero.
class CWeldFlares
{
public:
    explicit CWeldFlares(const SFlareValues& v)
        : m_fRadius(v.fRadius), m_bOn(v.On()), m_fAngle(v.fAngle), m_fScale(v.fScale)
    {
        if (m_bOn)
        {
            SRandomPosition pos = 0;
            FoldSeed(pos, static_cast<uint32_t>(v.nSeed));
            m_cNoise.Init(pos);
        }
    }
    bool IsOn() const { return m_bOn; }
    float Radius() const { return m_fRadius; }
    // The noise at ring vertex i of n.
    float Noise(int i, int n) const
    {
        float x, y;
        Point(i, n, x, y);
        return m_cNoise.Fractal2D(x, y);
    }
    // The radius factor of ring vertex i of n: 1 + radius x noise, 1 without flares.
    float Scale(int i, int n) const { return m_bOn ? 1.0f + m_fRadius * Noise(i, n) : 1.0f; }
    // Scale(i, n) for every vertex i of a ring of n into pfOut, the noise four vertices at a
    // time (Fractal2D4 gives each lane Fractal2D's bits) at the places kept in places. pfOut
    // has room for n rounded up to four, and the entries past n repeat the last vertex's factor
    // (with flares, the lanes of the last group, whose places repeat the last vertex's).
    void Scales(int n, float* pfOut, BranchFlarePlaces::CKeptPlaces& places) const
    {
        if (!m_bOn)
        {
            std::fill(pfOut, pfOut + std::max((n + 3) / 4 * 4, 0), 1.0f);
            return;
        }
        const float* pX = nullptr;
        const float* pY = nullptr;
        places.Get(n, m_fAngle, m_fScale, pX, pY);
#if defined(__SSE2__)
        const __m128 one = _mm_set1_ps(1.0f), radius = _mm_set1_ps(m_fRadius);
#endif
        for (int i0 = 0; i0 < n; i0 += 4)
        {
            float afNoise[4];
            m_cNoise.Fractal2D4(*reinterpret_cast<const float(*)[4]>(pX + i0),
                                *reinterpret_cast<const float(*)[4]>(pY + i0), afNoise);
#if defined(__SSE2__)
            _mm_storeu_ps(pfOut + i0, _mm_add_ps(one, _mm_mul_ps(radius, _mm_loadu_ps(afNoise))));
#else
            for (int k = 0; k < 4; ++k)
                pfOut[i0 + k] = 1.0f + m_fRadius * afNoise[k];
#endif
        }
    }

private:
    // Where ring vertex i of n reads the noise.
    void Point(int i, int n, float& x, float& y) const { BranchFlarePlaces::Place(i, n, m_fAngle, m_fScale, x, y); }

    float m_fRadius;
    bool m_bOn;
    float m_fAngle;
    float m_fScale;
    CGradientNoise m_cNoise{1, 0.8f, 1.0f};
};

void StoreRay(SBranchWeld& weld, const SLumRay& ray)
{
    weld.m_afWeldRay[0] = ray.m_vecOrigin.x;
    weld.m_afWeldRay[1] = ray.m_vecOrigin.y;
    weld.m_afWeldRay[2] = ray.m_vecOrigin.z;
    weld.m_afWeldRay[3] = ray.m_vecDirection.x;
    weld.m_afWeldRay[4] = ray.m_vecDirection.y;
    weld.m_afWeldRay[5] = ray.m_vecDirection.z;
}

void EmptyRings(SBranchWeld& weld)
{
    weld.m_bPlainRings = false;
    weld.m_vRings.clear();
    weld.m_vHits.clear();
    weld.m_vHitPlaces.clear();
}

// The default point and hit record, made once.
const CSkinVertex& DefaultPoint()
{
    static const CSkinVertex s_point;
    return s_point;
}
const SSkinHitRecord& DefaultHit()
{
    static const SSkinHitRecord s_hit;
    return s_hit;
}

// The rings at n default points each; the hit places left as they were. With bBlendsAlone,
// plain rings (m_bPlainRings) of n points are left as they are, for a caller that writes the
// blended words of every point (and resets a point to the default before any other write):
// true when they were left.
bool FillRings(SBranchWeld& weld, int n, bool bBlendsAlone = false)
{
    const size_t k = static_cast<size_t>(std::max(n, 0));
    const bool bLeft = bBlendsAlone && weld.m_bPlainRings && weld.m_vRings.size() == 3 * k && weld.m_vHits.size() == k;
    weld.m_bPlainRings = false;
    if (!bLeft)
    {
        weld.AssignRings(k, DefaultPoint());
        weld.m_vHits.assign(k, DefaultHit());
    }
    return bLeft;
}

// The rings at n default points each; no hit places.
void ResizeRings(SBranchWeld& weld, int n)
{
    FillRings(weld, n);
    weld.m_vHitPlaces.clear();
}

// The ray moved by fNudge to each side across itself, cast in turn until one hits.
template <typename Cast>
__attribute__((noinline)) bool CastNudged(const SLumRay& ray, float fNudge, const Cast& cast)
{
    if (!(fNudge > 0.0f) || !std::isfinite(fNudge))
        return false;
    // Two directions across the ray; if one runs along the edge, the other leaves it.
    const LumVector3 d = ray.m_vecDirection;
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    const LumVector3 least = ax <= ay && ax <= az ? LumVector3{1.0f, 0.0f, 0.0f}
                                                  : (ay <= az ? LumVector3{0.0f, 1.0f, 0.0f} : LumVector3{0.0f, 0.0f, 1.0f});
    const LumVector3 p1 = d.Cross(least).Normalized();
    const LumVector3 p2 = d.Cross(p1).Normalized();
    for (const LumVector3& side : {p1, -p1, p2, -p2})
    {
        SLumRay nudged = ray;
        nudged.m_vecOrigin += side * fNudge;
        if (cast(nudged))
            return true;
    }
    return false;
}

// A ray that runs exactly along an edge or through a corner of the parent's skin can miss both
// triangles beside it by rounding (a weld angle on one of the parent's vertex lines does that).
// On a miss the ray is cast again moved a little to each side across itself: a crack is
// crossed, a true miss stays a miss. The nudged casts are out of line: a miss is rare.
template <typename Cast>
inline bool CastAcrossCracks(const SLumRay& ray, float fNudge, const Cast& cast)
{
    return cast(ray) || CastNudged(ray, fNudge, cast);
}

// The nudge across a crack: a thousandth of the radius, far above rounding at tree sizes and far
// below anything seen.
constexpr float kCrackNudge = 0.001f;

// The corners of a ring point's hit triangle, found with its search for its blend, and of a
// point of ring 0 their side records.
struct SHitCorners
{
    const CSkinVertex* apVertex[3];
    const CSkinSideRecord* apSide[3];
};

// The working lists of a parent-frame weld, kept per thread so that the welds of a compute reuse
// their storage. A weld made while another one on the thread still holds them takes lists of
// its own.
struct SWeldLists
{
    CBranchNode::SPreparedRayRange range;
    std::vector<float> vPoints;
    std::vector<float> vPositions;
    std::vector<float> vSin, vCos;  // rings longer than the kept turns'
    BranchRingTurns::CKeptTurns turns;
    std::vector<float> vFlares;
    BranchFlarePlaces::CKeptPlaces flarePlaces;
    std::vector<CBranchNode::SAttachBlend> vBlends;
    std::vector<BranchRayGroups::SNearestHit> vNearest;
    std::vector<SLumRay> vRays;
    std::vector<uint32_t> vSearched;
    std::vector<SHitCorners> vCorners;
    std::vector<SWeldRayTurn> vTurns;  // rings longer than the weld's kept turns'
    std::vector<int32_t> vMaskIds;
    bool bHeld = false;
};
thread_local SWeldLists t_weldLists;

// Row 1 of R x F with RotateZ's R for the turn of cosine c and sine s (rows (c, s, 0), (-s, c, 0),
// (0, 0, 1)): each sum from +0 over k = 0, 1, 2 as its product makes it. False where a sum is not
// finite: a finite sum had finite operands all the way, but where a NaN or an infinity came in,
// two NaN may have met, and which one an operation keeps depends on the order of its operands,
// which is the compiler's choice (RotateZ itself answers then).
#if defined(__SSE2__)
// The three sums in lanes 0 to 2, each lane the operations of the plain loop below in their
// order (F's third row read as words 5 to 8, turned down one lane).
__attribute__((always_inline)) inline bool TurnedRow1(const float* F, float c, float s, __m128& row)
{
    const float r0 = -s, r1 = c, r2 = 0.0f;
    const __m128 F0 = _mm_loadu_ps(F), F1 = _mm_loadu_ps(F + 3);
    const __m128 F5 = _mm_loadu_ps(F + 5);
    const __m128 F2 = _mm_shuffle_ps(F5, F5, _MM_SHUFFLE(0, 3, 2, 1));
    __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_set1_ps(r0), F0));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r1), F1));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r2), F2));
    row = sum;
    // Not finite: its product with zero is NaN.
    const __m128 zeroed = _mm_mul_ps(sum, _mm_setzero_ps());
    return (_mm_movemask_ps(_mm_cmpunord_ps(zeroed, zeroed)) & 7) == 0;
}
#else
inline bool TurnedRow1(const float* F, float c, float s, float (&afRow)[3])
{
    const float r0 = -s, r1 = c, r2 = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        float fSum = 0.0f;
        fSum += r0 * F[j];
        fSum += r1 * F[3 + j];
        fSum += r2 * F[6 + j];
        afRow[j] = fSum;
    }
    return std::isfinite(afRow[0]) && std::isfinite(afRow[1]) && std::isfinite(afRow[2]);
}
#endif

// AttachRowFromBlend's answer for a found blend, inlined into the ring loops.
__attribute__((always_inline)) inline void OutwardRowFromBlend(const CBranchNode::SAttachBlend& blend, float fAngle,
                                                               LumVector3& vecPosition, LumVector3& vecRow1)
{
    vecPosition = blend.vecPoint;
    const float fDegrees = fAngle * 360.0f;
    const float fRadians = fDegrees * kLumDegToRad;
    auto turnWhole = [&]() {
        LumMatrix3 frame = blend.matFrame;
        frame.RotateZ(fDegrees);
        vecRow1 = frame.GetRow(1);
    };
    if (fRadians == 0.0f)
    {
        turnWhole();  // RotateZ's own way with a zero turn
        return;
    }
    const float c = std::cos(fRadians), s = std::sin(fRadians);
#if defined(__SSE2__)
    __m128 row;
    const bool bFinite = TurnedRow1(blend.matFrame.m_af, c, s, row);
    float afRow[4];
    _mm_storeu_ps(afRow, row);
#else
    float afRow[3];
    const bool bFinite = TurnedRow1(blend.matFrame.m_af, c, s, afRow);
#endif
    if (!bFinite)
    {
        turnWhole();
        return;
    }
    vecRow1 = LumVector3{afRow[0], afRow[1], afRow[2]};
}

#if defined(__SSE2__)
// std::cos and std::sin of fRadians into turn, whose angle had other bits.
inline void MakeRayTurn(float fRadians, uint32_t uiRadians, SWeldRayTurn& turn)
{
    turn.m_uiRadians = uiRadians;
    turn.m_fCos = std::cos(fRadians);
    turn.m_fSin = std::sin(fRadians);
}

// The ring ray of a found blend where OutwardRowFromBlend turns the frame's row itself, in lanes:
// the origin the point + row * fReach, the direction the row negated (-row, as row * -1 of a
// finite row). False where RotateZ answers (a zero turn, a sum not finite): nothing is written.
// reach: the reach in every lane. turn: the point's kept turn, made again where its angle's bits
// changed (the same bits give the same cosine and sine).
__attribute__((always_inline)) inline bool TurnedRingRay(const CBranchNode::SAttachBlend& blend, float fAngle,
                                                         __m128 reach, SWeldRayTurn& turn, SLumRay& ray)
{
    const float fRadians = (fAngle * 360.0f) * kLumDegToRad;
    if (fRadians == 0.0f)
        return false;
    const uint32_t uiRadians = NodeFloatToBits(fRadians);
    if (turn.m_uiRadians != uiRadians)
        MakeRayTurn(fRadians, uiRadians, turn);
    const float c = turn.m_fCos, s = turn.m_fSin;
    __m128 row;
    if (!TurnedRow1(blend.matFrame.m_af, c, s, row))
        return false;
    static_assert(offsetof(CBranchNode::SAttachBlend, matFrame) ==
                      offsetof(CBranchNode::SAttachBlend, vecPoint) + 3 * sizeof(float),
                  "the point is read as four floats");
    static_assert(sizeof(SLumRay) == 6 * sizeof(float) && offsetof(SLumRay, m_vecDirection) == 3 * sizeof(float),
                  "a ray is six floats");
    const __m128 origin = _mm_add_ps(_mm_loadu_ps(&blend.vecPoint.x), _mm_mul_ps(row, reach));
    const __m128 direction = _mm_xor_ps(row, _mm_set1_ps(-0.0f));
    float* pRay = &ray.m_vecOrigin.x;
    _mm_storeu_ps(pRay, origin);  // its fourth lane is written over by the direction
    _mm_storel_pi(reinterpret_cast<__m64*>(pRay + 3), direction);
    _mm_store_ss(pRay + 5, _mm_movehl_ps(direction, direction));
    return true;
}
#endif

// At least n entries: what the list held stays.
template <typename T>
void GrowTo(std::vector<T>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
}

// The place of a ring point on the parent: the shape the three rings take there.
struct SRingShape
{
    float t0 = 0.0f, q0 = 0.0f;  // the weld's position and angle on the parent
    float a = 0.0f;              // the start angle, 0 to 180
    float fSpread = 0.0f, fUpper = 0.0f, fLower = 0.0f;
    float w0 = 0.0f, w1 = 0.0f;  // ring 0's and ring 1's widths around the parent
    float m = 0.0f;              // the parent's length per turn of its girth
    float x = 0.0f, z = 0.0f;    // the squash's turn and amount
    float f0 = 0.0f;             // the roll of the first ring vertex
    bool bHalfTurn = false;
};

// The kept blends read at most this many parent spine vertices.
constexpr size_t kKeptSpineVertices = 16;
// A weld's kept hits' block holds room for the kept blends' words of this many (most welds'
// blends read no more; one that reads more grows the block).
constexpr size_t kKeptSpineRoom = 3;

// Whether the spine's vertices from pSpine on have the kept blends' words (SKeptBlends).
bool SameSpineWords(const SSpineVertex* pSpine, const uint32_t* pWords, size_t nVertices)
{
    constexpr size_t W = SBranchWeld::SKeptBlends::kSpineWords;
    static_assert(sizeof(SSpineVertex) >= W * sizeof(uint32_t), "the kept words lie in a vertex");
    static_assert(offsetof(SSpineVertex, m_matFrame) == 0 && offsetof(SSpineVertex, m_vecPosition) == 21 * sizeof(float) &&
                      offsetof(SSpineVertex, m_fParameter) == 29 * sizeof(float),
                  "the frame, position and parameter lie in the kept words");
    const float* pKept = reinterpret_cast<const float*>(pWords);
    for (size_t v = 0; v < nVertices; ++v)
        if (!SameWords<W>(pKept + W * v, reinterpret_cast<const float*>(pSpine + v)))
            return false;
    return true;
}

// The stages of a weld by the parent's frame after the branch is measured: the parent's ray
// range prepared, the centre ray, the places of the ring points on the parent, the parent's
// spine blended at them and the ring rays.
class CParentFrameWeld
{
public:
    CParentFrameWeld(CBranchNode& node, CNode& parent, float R, SWeldLists& lists)
        : m_node(node),
          m_parent(parent),
          m_pBranch(typeid(parent) == typeid(CBranchNode) ? static_cast<CBranchNode*>(&parent) : nullptr),
          m_queries(AttachOf(parent)),
          m_R(R),
          m_lists(lists)
    {
    }

    // A branch parent's search range is the same for every ray of the weld: found and its
    // triangles prepared once (Range). Only a plain branch: a kind that casts its own way keeps
    // its CastRayOnSkin. FindRange asks for the lines the preparation and the kept hits' check
    // read: work between FindRange and TakeRange overlaps their misses.
    void FindRange()
    {
        m_uiFirst = m_uiEnd = 0;
        if (m_pBranch != nullptr)
            m_pBranch->FindRayRange(1.5f * m_R, m_node.WeldRayHint(), m_uiFirst, m_uiEnd);
    }

    // The range's checks for the rays, and the weld's kept hits: they stand where the range
    // would be prepared from the kept words (or, where those are not kept, has the kept
    // range's words); only where the rays take the range straight. Where they stand, the range
    // is prepared only for a ray that takes no kept hit (Range); else now. The centre's slot is
    // the last, after the ring points' (0 to 3n - 1) where they are cast straight (ReadMasks is
    // made).
    void TakeRange(SBranchWeld& weld, int n)
    {
        m_bPrepared = false;
#if defined(__SSE2__)
        if (m_pBranch != nullptr)
        {
            // CastRayOnSkinPrepared's checks before its search of the range, made once.
            const CNodeSkin& skin = m_pBranch->m_sLod0.m_cSkin;
            m_bDirect = skin.m_uiNumIndices >= 3 && skin.m_pVertices != nullptr && m_uiFirst < m_uiEnd;
            m_bOffsets32 = BranchRayGroups::SkinOffsetsFit32(skin.m_uiNumVertices);
            m_search = BranchRayGroups::SearchOf(BranchRayGroups::BestPath());
            if (m_bDirect)
            {
                CKeptRingRays& kept = weld.m_keptRays;
                m_nCentreSlot = CastsPointsDirect() ? 3 * static_cast<size_t>(std::max(n, 0)) : 0;
                const size_t nSlots = m_nCentreSlot + 1;
                CKeptRingRays::SRangeInputs inputs;
                inputs.pIndices = skin.m_pIndices;
                inputs.uiFirst = m_uiFirst;
                inputs.uiEnd = std::min(m_uiEnd, skin.m_uiNumIndices);  // as PrepareRayRange cuts it
                inputs.pVertices = skin.m_pVertices;
                inputs.uiVertices = skin.m_uiNumVertices;
                inputs.offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
                // Room for KeepBlends's words (SKeptBlends) after the slots, in the same block.
                constexpr size_t nTailRoom = kKeptSpineRoom * SBranchWeld::SKeptBlends::kSpineWords;
                m_bKeptRange = kept.TakeInputs(inputs, nSlots, nTailRoom);
                if (!m_bKeptRange && !kept.KeepsInputs())
                {
                    const CBranchNode::SPreparedRayRange& range = Range();
                    m_bKeptRange = kept.TakeRange(range.m_vGroups.data(), range.m_vLanes.data(), range.m_vLanes.size(),
                                                  nSlots, nTailRoom);
                }
                m_keptSlots = kept.Slots();
            }
        }
#else
        (void)weld, (void)n;
#endif
        if (!m_bKeptRange)
            Range();
    }

    // The prepared range, prepared at the first call.
    const CBranchNode::SPreparedRayRange& Range()
    {
        CBranchNode::SPreparedRayRange& range = m_lists.range;
        if (!m_bPrepared)
        {
            m_bPrepared = true;
            range.m_uiFirst = range.m_uiEnd = 0;
            if (m_pBranch != nullptr)
                m_pBranch->PrepareRayRange(m_uiFirst, m_uiEnd, range);
        }
        return range;
    }

    // bPointOnly: the point's position and texture coordinates are all that is read of it (the
    // points of rings 1 and 2), where the parent is a plain branch.
    bool Cast(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& outHit, SWeldHitPlace* pPlace, bool bPointOnly)
    {
        return CastAcrossCracks(ray, kCrackNudge * m_R, [&](const SLumRay& nudged) {
            return m_pBranch != nullptr
                       ? m_pBranch->CastRayOnSkinPrepared(nudged, out, outHit, Range(), pPlace, bPointOnly)
                       : m_queries.CastRayOnSkin(m_parent, nudged, out, outHit, 1.5f * m_R, m_node.WeldRayHint());
        });
    }

    // The hit position of a cast with bPointOnly and no place, the prepared range's nearest lane
    // taken straight where the rays may take it (then only the corners' positions are read,
    // which the range's preparation read last).
    bool CastPosition(const SLumRay& ray, LumVector3& vecPosition)
    {
        if (m_bDirect)
        {
            BranchRayGroups::SNearestHit best;
            if (!(m_bKeptRange && m_keptSlots.Find(m_nCentreSlot, ray, best)))
            {
                const CBranchNode::SPreparedRayRange& range = Range();
                m_search(range.m_vGroups.data(), range.m_vLanes.data(), range.m_vLanes.size(), ray.m_vecOrigin,
                         ray.m_vecDirection, best);
                m_keptSlots.Keep(m_nCentreSlot, ray, best);
            }
            if (best.m_uiTriangle != 0xFFFFFFFFu)
            {
                const float afW[3] = {1.0f - best.m_fU - best.m_fV, best.m_fU, best.m_fV};
                vecPosition = BranchRayGroups::BlendHitPosition(m_pBranch->m_sLod0.m_cSkin, best.m_uiTriangle, afW);
                return true;
            }
        }
        CSkinVertex hitVertex;
        SSkinHitRecord hit;
        if (!Cast(ray, hitVertex, hit, nullptr, true))
            return false;
        vecPosition = hitVertex.m_vPosition;
        return true;
    }

    // Sizes the lists for n vertices a ring: where the points hit a plain branch parent (ring
    // 0's, ring 1's, ring 2's), and the points' places, written straight into the weld's hit
    // places. Each entry is written before it is read (a place by its point's cast, which every
    // kept place had; a failed weld empties the places), so what a list held stays. The lists
    // read only as far as the points go only grow.
    void SizeLists(SBranchWeld& weld, int n)
    {
        m_n = n;
        m_nPoints = 3 * static_cast<size_t>(std::max(n, 0));
        m_pPlaces = &weld.m_vHitPlaces;
        m_pPlaces->resize(m_pBranch != nullptr ? m_nPoints : 0);
        // Room for the points' groups of four (PlaceRingPoints), and for the kept places'
        // whole lists, which it copies in one fixed size.
        using SKept = SBranchWeld::SKeptPlaces;
        constexpr size_t nKeptPoints = sizeof SKept::afPoints / sizeof(float);
        constexpr size_t nKeptPositions = sizeof SKept::afPositions / sizeof(float);
        GrowTo(m_lists.vPoints, std::max(2 * (m_nPoints + 3), nKeptPoints));
        GrowTo(m_lists.vPositions, std::max(m_nPoints + 3, nKeptPositions));
    }

    // Ring 0's flare factors (CWeldFlares::Scales): the weld's kept factors where bKept (the
    // values' HeldBy), else made, and kept for a ring of up to kTurnedRingMax points with
    // flares.
    const float* FlareFactors(SBranchWeld& weld, const SFlareValues& v, bool bKept)
    {
        SBranchWeld::SKeptFlares& kept = weld.m_keptFlares;
        if (bKept)
            return kept.afFactors;
        const int n = m_n;
        const size_t nGroups = (static_cast<size_t>(std::max(n, 0)) + 3) / 4 * 4;
        std::vector<float>& vFlares = m_lists.vFlares;
        GrowTo(vFlares, nGroups);  // every entry read is written here
        const CWeldFlares flares(v);
        flares.Scales(n, vFlares.data(), m_lists.flarePlaces);
        if (flares.IsOn() && n >= 1 && n <= SBranchWeld::kTurnedRingMax)
        {
            v.Bits(kept.auiBits);
            kept.nCount = n;
            std::copy(vFlares.begin(), vFlares.begin() + static_cast<std::ptrdiff_t>(nGroups), kept.afFactors);
        }
        return vFlares.data();
    }

    // Point k of the rings (ring 0's, ring 1's, ring 2's) at position vPoints[2k] and angle
    // vPoints[2k + 1] on the parent; vPositions holds the positions alone, in groups of four
    // (the last group's spare entries repeat the last position), and the lowest is kept.
    // pFlares: ring 0's flare factors (FlareFactors). Rings of up to kTurnedRingMax points take
    // the places kept in the weld record where they came from the same words, and keep theirs.
    void PlaceRingPoints(SBranchWeld& weld, const SRingShape& s, const float* pFlares)
    {
        const int n = m_n;
        if (n < 1 || n > SBranchWeld::kTurnedRingMax)
        {
            MakeRingPoints(s, pFlares);
            return;
        }
        SBranchWeld::SKeptPlaces& kept = weld.m_keptPlaces;
        uint32_t auiInputs[SBranchWeld::SKeptPlaces::kInputWords] = {};
        const float afShape[12] = {s.t0, s.q0, s.a, s.fSpread, s.fUpper, s.fLower,
                                   s.w0, s.w1, s.m, s.x,       s.z,      s.f0};
        static_assert(sizeof afShape / sizeof(float) + 2 == SBranchWeld::SKeptPlaces::kShapeWords,
                      "the shape's words, the half-turn flag and the count");
        std::memcpy(auiInputs, afShape, sizeof afShape);
        auiInputs[12] = s.bHalfTurn ? 1u : 0u;
        auiInputs[13] = static_cast<uint32_t>(n);
        const size_t nGroups = (static_cast<size_t>(n) + 3) / 4 * 4;
        std::memcpy(auiInputs + SBranchWeld::SKeptPlaces::kShapeWords, pFlares, nGroups * sizeof(float));
        float* pPoints = m_lists.vPoints.data();
        float* pPositions = m_lists.vPositions.data();
        if (kept.bKept && std::memcmp(kept.auiInputs, auiInputs, sizeof auiInputs) == 0)
        {
            // The whole kept lists, a fixed size (a copy of the entries the points write, to the
            // end of ring 2's last group, is a string move, slow to start); the entries past
            // those are written before they are read.
            std::memcpy(pPoints, kept.afPoints, sizeof kept.afPoints);
            std::memcpy(pPositions, kept.afPositions, sizeof kept.afPositions);
            m_fLowest = kept.fLowest;
            m_bPlacesKept = true;
            return;
        }
        MakeRingPoints(s, pFlares);
        // Kept as the whole lists too (SizeLists gave them the room): the entries past those
        // the points wrote are never read.
        std::memcpy(kept.auiInputs, auiInputs, sizeof auiInputs);
        std::memcpy(kept.afPoints, pPoints, sizeof kept.afPoints);
        std::memcpy(kept.afPositions, pPositions, sizeof kept.afPositions);
        kept.fLowest = m_fLowest;
        kept.bKept = true;
    }

private:
    void MakeRingPoints(const SRingShape& s, const float* pFlares)
    {
        const int n = m_n;
        const size_t nRing = static_cast<size_t>(std::max(n, 0));
        // The three rings share their angles: sine and cosine once per ring vertex, of a short
        // ring found among the thread's kept rings. The lists run to whole groups of four, the
        // last vertex repeated.
        const size_t nGroups = (nRing + 3) / 4 * 4;
        const float* pSin = nullptr;
        const float* pCos = nullptr;
        if (n >= 1 && n <= BranchRingTurns::CKeptTurns::kMaxCount)
            m_lists.turns.Get(n, s.bHalfTurn, s.f0, pSin, pCos);
        else
        {
            std::vector<float>& vSin = m_lists.vSin;
            std::vector<float>& vCos = m_lists.vCos;
            GrowTo(vSin, nGroups);  // every entry read is written here
            GrowTo(vCos, nGroups);
            BranchRingTurns::FillRing(n, s.bHalfTurn, s.f0, vSin.data(), vCos.data());
            pSin = vSin.data();
            pCos = vCos.data();
        }
        // The shape, the lists and the lowest point in locals: the points' stores may alias them
        // for the compiler.
        const float a = s.a, x = s.x, z = s.z, m = s.m;
        const float t0 = s.t0, q0 = s.q0, w0 = s.w0, w1 = s.w1;
        const float fSpread = s.fSpread, fUpper = s.fUpper, fLower = s.fLower;
        float* pPoints = m_lists.vPoints.data();
        float* pPositions = m_lists.vPositions.data();
        const float fAcross = 1.0f - x * z, fAround = 1.0f - (1.0f - x) * z;
        const float fLowerSlope = a < 90.0f ? 1.0f - a / 90.0f : 0.0f;
        const float fUpperSlope = a > 90.0f ? (a - 90.0f) / 90.0f : 0.0f;
#if defined(__SSE2__)
        // Four ring vertices a step, each lane the plain loop's operations in their order. A
        // ring's last group runs past its end on repeats of its last vertex: those points are
        // the last point again, written over by the next ring (SizeLists leaves room after the
        // last ring).
        const __m128 t0s = _mm_set1_ps(t0), q0s = _mm_set1_ps(q0), ms = _mm_set1_ps(m);
        const __m128 across = _mm_set1_ps(fAcross), around = _mm_set1_ps(fAround);
        const __m128 one = _mm_set1_ps(1.0f);
        __m128 lowest = _mm_set1_ps(m_fLowest);
        auto store = [&](size_t k, __m128 position, __m128 angle) {
            _mm_storeu_ps(pPoints + 2 * k, _mm_unpacklo_ps(position, angle));
            _mm_storeu_ps(pPoints + 2 * k + 4, _mm_unpackhi_ps(position, angle));
            _mm_storeu_ps(pPositions + k, position);
            lowest = _mm_min_ps(position, lowest);
        };
        {
            const __m128 spread = _mm_set1_ps(fSpread + 1.0f), w0s = _mm_set1_ps(w0);
            const __m128 lowerSlope = _mm_set1_ps(fLowerSlope), upperSlope = _mm_set1_ps(fUpperSlope);
            const __m128 lower = _mm_set1_ps(fLower), upper = _mm_set1_ps(fUpper);
            for (size_t i = 0; i < nRing; i += 4)
            {
                const __m128 h = _mm_loadu_ps(pSin + i);
                const __m128 below = _mm_cmplt_ps(h, _mm_setzero_ps());
                const __m128 W = _mm_or_ps(_mm_and_ps(below, lower), _mm_andnot_ps(below, upper));
                const __m128 hs = _mm_mul_ps(h, spread);
                const __m128 eLower = _mm_mul_ps(_mm_mul_ps(hs, _mm_set1_ps(-2.0f)), lowerSlope);
                const __m128 eUpper = _mm_mul_ps(_mm_mul_ps(hs, _mm_set1_ps(2.0f)), upperSlope);
                const __m128 e = _mm_or_ps(_mm_and_ps(below, eLower), _mm_andnot_ps(below, eUpper));
                const __m128 cw = _mm_mul_ps(_mm_loadu_ps(pFlares + i), w0s);
                const __m128 flare = _mm_add_ps(one, _mm_mul_ps(W, _mm_add_ps(one, e)));
                const __m128 position =
                    _mm_add_ps(t0s, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(h, cw), ms), across), flare));
                const __m128 angle = _mm_add_ps(q0s, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(pCos + i), cw), around));
                store(i, position, angle);
            }
        }
        for (size_t nRingIndex = 1; nRingIndex <= 2; ++nRingIndex)
        {
            const __m128 w = _mm_set1_ps(nRingIndex == 1 ? w1 : w1 * 0.25f);
            for (size_t i = 0; i < nRing; i += 4)
            {
                const __m128 position =
                    _mm_add_ps(t0s, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(pSin + i), w), ms), across));
                const __m128 angle = _mm_add_ps(q0s, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(pCos + i), w), around));
                store(nRingIndex * nRing + i, position, angle);
            }
        }
        // The lanes' least (the repeats change nothing; of a -0 and a +0 either serves, the
        // lowest being only compared).
        float afLowest[4];
        _mm_storeu_ps(afLowest, lowest);
        m_fLowest = std::min(std::min(afLowest[0], afLowest[1]), std::min(afLowest[2], afLowest[3]));
#else
        float fLowest = m_fLowest;
        auto setPoint = [&](size_t k, float fPosition, float fAngle) {
            pPoints[2 * k] = fPosition;
            pPoints[2 * k + 1] = fAngle;
            pPositions[k] = fPosition;
            fLowest = std::min(fLowest, fPosition);
        };
        for (size_t i = 0; i < nRing; ++i)
        {
            const float h = pSin[i];
            float W = 0.0f, e = 0.0f;
            if (h < 0.0f)
            {
                W = fLower;
                e = h * (fSpread + 1.0f) * -2.0f * fLowerSlope;
            }
            else
            {
                W = fUpper;
                e = h * (fSpread + 1.0f) * 2.0f * fUpperSlope;
            }
            const float g = pFlares[i];
            const float cw = g * w0;
            setPoint(i, t0 + h * cw * m * fAcross * (1.0f + W * (1.0f + e)), q0 + pCos[i] * cw * fAround);
        }
        for (size_t nRingIndex = 1; nRingIndex <= 2; ++nRingIndex)
        {
            const float w = nRingIndex == 1 ? w1 : w1 * 0.25f;
            for (size_t i = 0; i < nRing; ++i)
                setPoint(nRingIndex * nRing + i, t0 + pSin[i] * w * m * fAcross, q0 + pCos[i] * w * fAround);
        }
        m_fLowest = fLowest;
#endif
    }

public:
    // The generator's masks pass every point when it has none (they do not change during the
    // weld): its ring points then skip the mask lookup, and a plain branch parent gives each
    // point its way out alone (the ray reads nothing else of the turned frame).
    void ReadMasks()
    {
        m_pMaskGenerator = m_node.GetGenerator();
        if (m_pMaskGenerator != nullptr)
        {
            std::vector<int32_t>& vMaskIds = m_lists.vMaskIds;
            vMaskIds.clear();
            m_pMaskGenerator->GetMaskIds(vMaskIds);
            if (vMaskIds.empty())
                m_pMaskGenerator = nullptr;
        }
        m_bOutwardOnly = m_pBranch != nullptr && m_pMaskGenerator == nullptr;
    }

    // A plain branch parent blends its spine at every point first. bKeptBlends: the weld before
    // kept its blends' words (SKeptBlends). Where this weld's points took their kept places, its
    // rays take the range straight with the kept hits standing, and the spine has the kept
    // words, the blends would be that weld's, and so would the rays and their hits: the blends
    // and rays are left out, and CastPointsDirect takes the kept hits.
    void BlendParentSpine(SBranchWeld& weld, bool bKeptBlends)
    {
        if (m_pBranch == nullptr)
            return;
        std::vector<float>& vPositions = m_lists.vPositions;
        std::vector<CBranchNode::SAttachBlend>& vBlends = m_lists.vBlends;
        // No vertex before the first that passes the segment search's test at the lowest
        // position passes it at a higher one, rising parameters or not: every search starts
        // there.
        const SpineVertexList& vParentSpine = m_pBranch->m_sLod0.m_vSpine;
        size_t a = 0, b = 0;
        float f = 0.0f;
        const size_t nSearchFrom = FindSpineSegment(vParentSpine, m_fLowest, a, b, f) ? b : vParentSpine.size();
        m_nSearchFrom = nSearchFrom;
        const SBranchWeld::SKeptBlends& kept = weld.m_keptBlends;
        if (bKeptBlends && m_bPlacesKept && m_bKeptRange && CastsPointsDirect() &&
            kept.uiRadius == NodeFloatToBits(m_R) && kept.nSearchFrom == nSearchFrom &&
            kept.nSpine == m_pBranch->PlacedSpineCount() &&
            SameSpineWords(vParentSpine.data() + kept.nFirst, weld.m_keptRays.Tail(), kept.nVertices))
        {
            m_bBlendsKept = true;
            return;
        }
        GrowTo(vBlends, m_nPoints);  // blended in place
        m_pBranch->BlendAttachPoints4(vPositions.data(), vBlends.data(), nSearchFrom, m_nPoints);
    }

    // The ring points are cast straight on the prepared range, each giving its way out alone:
    // a hit writes the blended words of its point alone.
    bool CastsPointsDirect() const { return m_bOutwardOnly && m_bDirect && m_bOffsets32; }

    // bLeft: the rings were left as the weld before made them (FillRings).
    void SetRingsLeft(bool bLeft) { m_bRingsLeft = bLeft; }

    // The ring rays in ring order, until one fails; the parent spine's vertices read noted once
    // after them.
    bool CastRings(SBranchWeld& weld)
    {
        const int n = m_n;
        bool bOk = true;
        if (CastsPointsDirect())
            bOk = CastPointsDirect(weld);
        else
        {
            for (int i = 0; bOk && i < n; ++i)
                bOk = CastPoint(static_cast<size_t>(i), weld.Ring(0)[i], &weld.m_vHits[i], static_cast<size_t>(i));
            for (int nRing = 1; bOk && nRing <= 2; ++nRing)
            {
                CSkinVertex* const ring = weld.Ring(nRing);
                for (int i = 0; bOk && i < n; ++i)
                {
                    const size_t k = static_cast<size_t>(nRing) * static_cast<size_t>(n) + static_cast<size_t>(i);
                    bOk = CastPoint(k, ring[i], nullptr, k);
                }
            }
        }
        if (m_nReadFirst <= m_nReadLast)
            NoteSpineRead(m_pBranch, m_nReadFirst, m_nReadLast);
        return bOk;
    }

    // Kept for a refresh when every point hit one prepared range of a plain branch parent.
    void KeepHitPlaces(SBranchWeld& weld) const
    {
        // Plain rings: every point's place was written by its straight hit.
        if (weld.m_bPlainRings)
            return;
        std::vector<SWeldHitPlace>& vPlaces = weld.m_vHitPlaces;
        if (!std::all_of(vPlaces.begin(), vPlaces.end(),
                         [](const SWeldHitPlace& place) { return place.m_uiTriangle != 0xFFFFFFFFu; }))
            vPlaces.clear();
    }

    // The hint of the failed ring ray.
    const char* Failure() const { return m_pszFailure != nullptr ? m_pszFailure : kParentDeformed; }

private:
    // One ring point: the parent's surface at point k seen from outside. Of a point of ring 1
    // or 2 only the position (the spread's guides, the blend's distances) and the texture
    // coordinates (the blend's) are read: on a plain branch parent only they are blended, the
    // rest stays the default point's. Its hit record is never read: one for all of them.
    // Inlined into the ring loops, which give it a constant pHit.
    __attribute__((always_inline)) bool CastPoint(size_t k, CSkinVertex& out, SSkinHitRecord* pHit, size_t uiPlace)
    {
        const float fPosition = m_lists.vPoints[2 * k], fAngle = m_lists.vPoints[2 * k + 1];
        if (fPosition < 0.0f)
        {
            m_pszFailure = kLowOnParent;
            return false;
        }
        if (fPosition > 1.0f)
        {
            m_pszFailure = kHighOnParent;
            return false;
        }
        LumVector3 point, outward;
        bool bFound = false;
        if (m_bOutwardOnly)
        {
            const CBranchNode::SAttachBlend& blend = m_lists.vBlends[k];
            bFound = m_pBranch->AttachRowFromBlend(blend, fAngle, point, outward, false);
            if (bFound)
            {
                m_nReadFirst = std::min(m_nReadFirst, blend.a);  // a segment's first vertex is never after its last
                m_nReadLast = std::max(m_nReadLast, blend.b);
            }
        }
        else
        {
            LumMatrix3 G, attach;
            float fParameter = 0.0f, fRadius = 0.0f;
            bFound = m_pBranch != nullptr
                         ? m_pBranch->FindAttachPointFromBlend(m_lists.vBlends[k], fAngle, point, G, attach,
                                                               fParameter, fRadius, m_pMaskGenerator)
                         : m_queries.FindAttachPoint(m_parent, fPosition, fAngle, -1, point, G, attach, fParameter,
                                                     fRadius, nullptr, m_node.m_uiSeedId, m_node.GetGenerator(), false);
            outward = G.GetRow(1);
        }
        if (!bFound)
        {
            m_pszFailure = HintByPosition(fPosition);
            return false;
        }
        SLumRay ringRay;
        ringRay.m_vecOrigin = point + outward * (5.0f * m_R);
        ringRay.m_vecDirection = outward * -1.0f;
        std::vector<SWeldHitPlace>& vPlaces = *m_pPlaces;
        SWeldHitPlace* pPlace = uiPlace < vPlaces.size() ? &vPlaces[uiPlace] : nullptr;
        SSkinHitRecord& hit = pHit != nullptr ? *pHit : m_unreadHit;
        if (!(m_bDirect && CastInRange(ringRay, out, hit, pPlace, pHit == nullptr)) &&
            !Cast(ringRay, out, hit, pPlace, pHit == nullptr))
        {
            m_pszFailure = HintByPosition(fPosition);
            return false;
        }
        return true;
    }

    // CastPoint for every point where each point gives its way out alone and the rays take the
    // prepared range straight: the lists and the skin read once for all of them. The searches
    // only read the range, so all of them come first, in point order up to the first point
    // that fails before its cast, each asking for the lines its blend reads (the parent's skin
    // and side records, a compute after they were written); the blends and the whole casts of
    // the misses follow in point order.
    bool CastPointsDirect(SBranchWeld& weld)
    {
        const size_t n = static_cast<size_t>(m_n);
        const float* pPoints = m_lists.vPoints.data();
        const CBranchNode::SAttachBlend* pBlends = m_lists.vBlends.data();
        SWeldHitPlace* pPlaces = m_pPlaces->data();  // one for every point (a plain branch parent)
        const BranchRayGroups::Search search = m_search;
        // The process's path, chosen once.
        static const BranchRayGroups::SearchTwo searchTwo = BranchRayGroups::SearchTwoOf(BranchRayGroups::BestPath());
        const CBranchNode& parent = *m_pBranch;
        const CNodeSkin& skin = parent.m_sLod0.m_cSkin;
        const uint32_t* pIndices = skin.m_pIndices;
        const CSkinVertex* pVertices = skin.m_pVertices;
        const CSkinSideRecord* pSideRecords = skin.m_pSideRecords;
        const LumVector3 offset = skin.m_bAnchorAdded ? skin.m_vAnchor : LumVector3{};
        const float fReach = 5.0f * m_R;
#if defined(__SSE2__)
        const __m128 reach = _mm_set1_ps(fReach);
#endif
        std::vector<BranchRayGroups::SNearestHit>& vNearest = m_lists.vNearest;
        GrowTo(vNearest, m_nPoints);  // every entry read is written in the first pass
        BranchRayGroups::SNearestHit* pNearest = vNearest.data();
        GrowTo(m_lists.vCorners, m_nPoints);  // every entry read is written with its point's search
        SHitCorners* pCorners = m_lists.vCorners.data();
        // The ray of point k from its blend, found. Out of line: it is the rare turn RotateZ
        // answers, and inlined it kept its angle across every other ray's sine and cosine call.
        // The out-of-line lambdas take copies of the locals they only read: a local taken by
        // reference lives in memory and is read again after every call.
        auto rayOf = [pBlends, pPoints, fReach](size_t k, SLumRay& ray) __attribute__((noinline)) {
            LumVector3 point, outward;
            OutwardRowFromBlend(pBlends[k], pPoints[2 * k + 1], point, outward);
            ray.m_vecOrigin = point + outward * fReach;
            ray.m_vecDirection = outward * -1.0f;
        };
        // The points before nFailed are cast; nFailed fails before its cast (m_pszFailure).
        // Their rays first, then the searches: neither waits on the other's last result.
        size_t nFailed = 3 * n;
        std::vector<SLumRay>& vRays = m_lists.vRays;
        GrowTo(vRays, m_nPoints);  // every entry read is written here
        SLumRay* pRays = vRays.data();
        // The points searched, in point order. A ring's last vertex closes it: where its place
        // has the first vertex's bits (most rings), it is the first point again (a blend is its
        // position's), so it takes the first point's ray and search. aClosing holds those last
        // points.
        GrowTo(m_lists.vSearched, m_nPoints);  // every entry read is written here
        uint32_t* pSearched = m_lists.vSearched.data();
        // The points' kept turns: the weld's, or of longer rings the thread's (every kept turn
        // holds its angle's cosine and sine, whichever point it was kept for).
        SWeldRayTurn* pTurns = weld.m_aRayTurns;
        if (n > static_cast<size_t>(SBranchWeld::kTurnedRingMax))
        {
            GrowTo(m_lists.vTurns, m_nPoints);
            pTurns = m_lists.vTurns.data();
        }
        size_t nSearch = 0;
        size_t aClosing[3];
        size_t nClosing = 0;
        // Point k's checks, its search and its ray; false where it fails before its cast.
        auto placeRay = [&](size_t k) __attribute__((always_inline)) {
            const float fPosition = pPoints[2 * k];
            if (fPosition < 0.0f || fPosition > 1.0f || !pBlends[k].bFound)
            {
                m_pszFailure = fPosition < 0.0f   ? kLowOnParent
                               : fPosition > 1.0f ? kHighOnParent
                                                  : HintByPosition(fPosition);
                nFailed = k;
                return false;
            }
            pSearched[nSearch++] = static_cast<uint32_t>(k);
#if defined(__SSE2__)
            if (TurnedRingRay(pBlends[k], pPoints[2 * k + 1], reach, pTurns[k], pRays[k]))
                return true;
#endif
            rayOf(k, pRays[k]);
            return true;
        };
        // Ring by ring, each ring's last point after the loop over the others, which then asks
        // no point whether it closes its ring. With the blends kept, the points' hits are the
        // kept ones: the loop is TakeKeptHits'.
        for (size_t nRing = 0; !m_bBlendsKept && n != 0 && nRing < 3; ++nRing)
        {
            const size_t kFirst = nRing * n, kLast = kFirst + n - 1;
            size_t k = kFirst;
            while (k < kLast && placeRay(k))
                ++k;
            if (k < kLast)
                break;
            // The first point passed the checks.
            if (n > 1 && std::memcmp(pPoints + 2 * kLast, pPoints + 2 * kFirst, 2 * sizeof(float)) == 0)
            {
                pRays[kLast] = pRays[kFirst];
                aClosing[nClosing++] = kLast;
            }
            else if (!placeRay(kLast))
                break;
        }
        // Asks for the lines of point k's hit corners that its blend reads.
        auto askForCorners = [&](size_t k) {
            const BranchRayGroups::SNearestHit& best = pNearest[k];
            if (best.m_uiTriangle != 0xFFFFFFFFu)
                for (uint32_t c = 0; c < 3; ++c)
                {
                    // The first line of each corner holds its position, which the range's
                    // preparation read. The corners are kept for the blends.
                    const uint32_t uiVertex = pIndices[best.m_uiTriangle + c];
                    // A prepared lane's corners are below the vertex count: a 32-bit offset.
                    const CSkinVertex* pCorner = reinterpret_cast<const CSkinVertex*>(
                        reinterpret_cast<const char*>(pVertices) + uiVertex * uint32_t{sizeof(CSkinVertex)});
                    pCorners[k].apVertex[c] = pCorner;
                    const uintptr_t uVertex = reinterpret_cast<uintptr_t>(pCorner);
                    if (k < n)
                    {
                        // Words 0 to 34 of the corners, the surface coordinates of their side records.
                        CachePrefetch::Line(uVertex + 64);
                        CachePrefetch::Line(uVertex + 128);
                        CachePrefetch::Line(uVertex + 139);
                        const CSkinSideRecord* pSide = reinterpret_cast<const CSkinSideRecord*>(
                            reinterpret_cast<const char*>(pSideRecords) + uiVertex * uint32_t{sizeof(CSkinSideRecord)});
                        pCorners[k].apSide[c] = pSide;
                        const uintptr_t uSide = reinterpret_cast<uintptr_t>(pSide->m_afSurfaceCoords);
                        CachePrefetch::Line(uSide);
                        CachePrefetch::Line(uSide + 7);
                    }
                    else
                    {
                        // Words 0 to 3 and 15 to 18 of the corners.
                        CachePrefetch::Line(uVertex + 60);
                        CachePrefetch::Line(uVertex + 75);
                    }
                }
        };
        // Of a kept range, the points whose rays have their kept rays' words take the kept
        // hits; the others stay in pSearched, in point order, and are searched and kept.
        const CKeptRingRays::CSlots kept = m_keptSlots;
        if (m_bBlendsKept)
            TakeKeptHits(kept, aClosing, nClosing, askForCorners);
        size_t nMissed = nSearch;
        if (m_bKeptRange)
        {
            nMissed = 0;
            for (size_t s = 0; s < nSearch; ++s)
            {
                const size_t k = pSearched[s];
                if (kept.Find(k, pRays[k], pNearest[k]))
                    askForCorners(k);
                else
                    pSearched[nMissed++] = static_cast<uint32_t>(k);
            }
        }
        // Two rays a search: the call's set-up is shared, and an odd group of lanes is tested
        // for both at once. The range is prepared only where a ray is searched.
        if (nMissed != 0)
        {
            const CBranchNode::SPreparedRayRange& range = Range();
            const float* pGroups = range.m_vGroups.data();
            const uint32_t* pLanes = range.m_vLanes.data();
            const size_t nLanes = range.m_vLanes.size();
            size_t nSearched = 0;
            for (; nSearched + 2 <= nMissed; nSearched += 2)
            {
                const size_t k = pSearched[nSearched], j = pSearched[nSearched + 1];
                // Each from its own stores: a copy of one just stored would wait for them.
                pNearest[k] = BranchRayGroups::SNearestHit{};
                pNearest[j] = BranchRayGroups::SNearestHit{};
                searchTwo(pGroups, pLanes, nLanes, pRays[k], pRays[j], pNearest[k], pNearest[j]);
                kept.Keep(k, pRays[k], pNearest[k]);
                kept.Keep(j, pRays[j], pNearest[j]);
                askForCorners(k);
                askForCorners(j);
            }
            if (nSearched < nMissed)
            {
                const size_t k = pSearched[nSearched];
                pNearest[k] = BranchRayGroups::SNearestHit{};
                search(pGroups, pLanes, nLanes, pRays[k].m_vecOrigin, pRays[k].m_vecDirection, pNearest[k]);
                kept.Keep(k, pRays[k], pNearest[k]);
                askForCorners(k);
            }
        }
        for (size_t c = 0; c < nClosing; ++c)
        {
            const size_t k = aClosing[c], kFirst = k - (n - 1);
            pNearest[k] = pNearest[kFirst];
            pCorners[k] = pCorners[kFirst];
        }
        bool bPlain = true;  // every point a straight hit
        size_t nRead = nFailed;  // the points whose spine reads are noted
        SSkinHitRecord* pHits = weld.m_vHits.data();
        // The whole cast of a point that missed the range, from the default point (it may write
        // any word); false where it fails. Out of line: a miss is rare.
        auto castWhole = [this, n, pPoints, pRays, pPlaces, pHits, &bPlain,
                          &nRead](size_t k, size_t nRing, CSkinVertex& point) __attribute__((noinline)) {
            const size_t i = k - nRing * n;
            if (m_bRingsLeft)
            {
                point = DefaultPoint();
                if (nRing == 0)
                    pHits[i] = DefaultHit();
            }
            bPlain = false;
            if (Cast(pRays[k], point, nRing == 0 ? pHits[i] : m_unreadHit, &pPlaces[k], nRing != 0))
                return true;
            m_pszFailure = HintByPosition(pPoints[2 * k]);
            nRead = k + 1;  // the points up to this one were read
            return false;
        };
        // The points of ring nRing before nFailed; ring 0 blends whole vertices and hit records,
        // rings 1 and 2 the points alone (a loop of each, with no test of the ring a point).
        auto blendRing = [&](auto ringZero, size_t nRing) __attribute__((always_inline)) {
            CSkinVertex* pRing = weld.Ring(static_cast<int>(nRing));
            const size_t nCast = std::min(n, nFailed - std::min(nFailed, nRing * n));
            for (size_t i = 0; i < nCast; ++i)
            {
                const size_t k = nRing * n + i;
                const BranchRayGroups::SNearestHit& best = pNearest[k];
                if (best.m_uiTriangle != 0xFFFFFFFFu)
                {
                    const float afW[3] = {1.0f - best.m_fU - best.m_fV, best.m_fU, best.m_fV};
                    const SHitCorners& corners = pCorners[k];
                    if (ringZero)
                        SkinHitBlend::BlendWalkHitCorners(corners.apVertex, corners.apSide, offset, afW, pRing[i],
                                                          pHits[i]);
                    else
                        BranchRayGroups::BlendHitPointCorners(*corners.apVertex[0], *corners.apVertex[1],
                                                              *corners.apVertex[2], offset, afW, pRing[i]);
                    pPlaces[k] = SWeldHitPlace{best.m_uiTriangle, best.m_fU, best.m_fV};
                }
                else if (!castWhole(k, nRing, pRing[i]))
                    return false;
            }
            return nCast == n;
        };
        const bool bOk =
            blendRing(std::true_type{}, 0) && blendRing(std::false_type{}, 1) && blendRing(std::false_type{}, 2);
        // The parent spine's vertices the rows of the points before nRead read (a segment's
        // first vertex is never after its last), in a loop of their own: kept in the ray loop,
        // they held registers it needed. A closing point that took its first point's ray has
        // that point's blend (a blend is its position's), so it changes neither end.
        size_t nReadFirst = m_nReadFirst, nReadLast = m_nReadLast;
        if (m_bBlendsKept)
        {
            nReadFirst = std::min(nReadFirst, weld.m_keptBlends.nReadFirst);
            nReadLast = std::max(nReadLast, weld.m_keptBlends.nReadLast);
        }
        else
            for (size_t k = 0; k < nRead; ++k)
            {
                nReadFirst = std::min(nReadFirst, pBlends[k].a);
                nReadLast = std::max(nReadLast, pBlends[k].b);
            }
        m_nReadFirst = nReadFirst;
        m_nReadLast = nReadLast;
        weld.m_bPlainRings = bOk && bPlain;
        if (bOk && bPlain)
            KeepBlends(weld);
        return bOk;
    }

    // The kept hits of every point (SKeptBlends): the weld before cast every point straight
    // from the same places, blends and range, so a point's slot holds its search's hit, and a
    // ring's closing point takes its first point's (aClosing, as the ray loop finds them).
    template <typename AskForCorners>
    void TakeKeptHits(const CKeptRingRays::CSlots& kept, size_t (&aClosing)[3], size_t& nClosing,
                      const AskForCorners& askForCorners)
    {
        const size_t n = static_cast<size_t>(m_n);
        const float* pPoints = m_lists.vPoints.data();
        BranchRayGroups::SNearestHit* pNearest = m_lists.vNearest.data();
        auto take = [&](size_t k) {
            kept.Hit(k, pNearest[k]);
            askForCorners(k);
        };
        for (size_t nRing = 0; n != 0 && nRing < 3; ++nRing)
        {
            const size_t kFirst = nRing * n, kLast = kFirst + n - 1;
            for (size_t k = kFirst; k < kLast; ++k)
                take(k);
            if (n > 1 && std::memcmp(pPoints + 2 * kLast, pPoints + 2 * kFirst, 2 * sizeof(float)) == 0)
                aClosing[nClosing++] = kLast;
            else
                take(kLast);
        }
    }

    // After every point hit the prepared range straight: the parent spine's words the blends
    // read kept for the next weld (SKeptBlends), for rings of up to kTurnedRingMax points (their
    // places are kept) reading at most kKeptSpineVertices vertices.
    void KeepBlends(SBranchWeld& weld)
    {
        SBranchWeld::SKeptBlends& kept = weld.m_keptBlends;
        if (m_bBlendsKept)
        {
            kept.bSet = true;  // the same words
            return;
        }
        if (m_n < 1 || m_n > SBranchWeld::kTurnedRingMax || m_nReadFirst > m_nReadLast)
            return;
        // The searches test parameters from the search's first vertex on.
        const size_t nFirst = std::min(m_nSearchFrom, m_nReadFirst);
        const size_t nCount = m_nReadLast - nFirst + 1;
        const SpineVertexList& vSpine = m_pBranch->m_sLod0.m_vSpine;
        if (nCount > kKeptSpineVertices || m_nReadLast >= vSpine.size())
            return;
        constexpr size_t W = SBranchWeld::SKeptBlends::kSpineWords;
        uint32_t* pWords = weld.m_keptRays.Tail(W * nCount);
        m_keptSlots = weld.m_keptRays.Slots();  // where the block grew
        for (size_t v = 0; v < nCount; ++v)
            std::memcpy(pWords + W * v, &vSpine[nFirst + v], W * sizeof(uint32_t));
        kept.nVertices = nCount;
        kept.uiRadius = NodeFloatToBits(m_R);
        kept.nSpine = m_pBranch->PlacedSpineCount();
        kept.nSearchFrom = m_nSearchFrom;
        kept.nFirst = nFirst;
        kept.nReadFirst = m_nReadFirst;
        kept.nReadLast = m_nReadLast;
        kept.bSet = true;
    }

    // CastRayOnSkinPrepared's answer where the ray hits the prepared range (false where it
    // misses: then the whole cast is made, the nudges across cracks included).
    bool CastInRange(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& outHit, SWeldHitPlace* pPlace,
                     bool bPointOnly)
    {
        const CBranchNode::SPreparedRayRange& range = Range();
        BranchRayGroups::SNearestHit best;
        m_search(range.m_vGroups.data(), range.m_vLanes.data(), range.m_vLanes.size(), ray.m_vecOrigin,
                 ray.m_vecDirection, best);
        const uint32_t uiBest = best.m_uiTriangle;
        if (uiBest == 0xFFFFFFFFu)
            return false;
        const CNodeSkin& skin = m_pBranch->m_sLod0.m_cSkin;
        const float fBestU = best.m_fU, fBestV = best.m_fV;
        const float afW[3] = {1.0f - fBestU - fBestV, fBestU, fBestV};
        if (bPointOnly)
            BranchRayGroups::BlendHitPoint(skin, uiBest, afW, out);
        else
            skin.BlendWalkHit(uiBest, afW, skin.m_bAnchorAdded, out, outHit);
        if (pPlace != nullptr)
            *pPlace = SWeldHitPlace{uiBest, fBestU, fBestV};
        return true;
    }

    CBranchNode& m_node;
    CNode& m_parent;
    CBranchNode* m_pBranch;
    const CNodeChildren& m_queries;
    const float m_R;
    SWeldLists& m_lists;
    uint32_t m_uiFirst = 0, m_uiEnd = 0;              // the range FindRange found
    std::vector<SWeldHitPlace>* m_pPlaces = nullptr;  // the weld's hit places, one a point
    int m_n = 0;
    size_t m_nPoints = 0;
    float m_fLowest = FLT_MAX;
    CGenerator* m_pMaskGenerator = nullptr;
    bool m_bOutwardOnly = false;
    // The parent spine's vertices the outward rows read.
    size_t m_nReadFirst = SIZE_MAX, m_nReadLast = 0;
    const char* m_pszFailure = nullptr;
    SSkinHitRecord m_unreadHit;
    // The rays take the prepared range's nearest lane straight (a plain branch parent with a
    // range and a skin to search).
    bool m_bDirect = false;
    BranchRayGroups::Search m_search = nullptr;  // set with m_bDirect
    bool m_bOffsets32 = false;                   // every vertex's byte offset below 2^32
    // The weld's kept hits, set by TakeRange (every direct cast keeps its hit there);
    // m_bKeptRange: kept for the same range. m_bPrepared: Range has prepared the range.
    CKeptRingRays::CSlots m_keptSlots{nullptr, nullptr};
    bool m_bKeptRange = false;
    bool m_bPrepared = false;
    // The ring points took their kept places; the blends and rays were left out for the kept
    // hits (BlendParentSpine); the search's first vertex of the blends.
    bool m_bPlacesKept = false;
    bool m_bBlendsKept = false;
    size_t m_nSearchFrom = 0;
    size_t m_nCentreSlot = 0;
    bool m_bRingsLeft = false;
};
}  // namespace

bool CBranchNode::AttachRowFromBlend(const SAttachBlend& blend, float fAngle, LumVector3& vecPosition,
                                     LumVector3& vecRow1, bool bNoteRead) const
{
    if (!blend.bFound)
        return false;
    if (bNoteRead)
        NoteSpineRead(this, blend.a, blend.b);
    OutwardRowFromBlend(blend, fAngle, vecPosition, vecRow1);
    return true;
}

void UnwrapRingU(CSkinVertex* pRing0, CSkinVertex* pRing2, size_t n, const SSkinHitRecord& first)
{
    const float fSpan = first.m_afSurfaceCoords[1] - first.m_afSurfaceCoords[0];
    if (n == 0 || !(fSpan > 0.0f) || !std::isfinite(fSpan))
        return;
    // Each u unwrapped against the one before, and the range of the unwrapped u taken in the
    // same pass, in the same order.
    const float fHalf = fSpan * 0.5f;
    float fPrevious = pRing0[0].m_afTexCoords[0];
    float fMin = fPrevious, fMax = fPrevious;
    for (size_t i = 1; i < n; ++i)
    {
        float u = pRing0[i].m_afTexCoords[0];
        if (u - fPrevious > fHalf)
            u -= fSpan;
        else if (fPrevious - u > fHalf)
            u += fSpan;
        pRing0[i].m_afTexCoords[0] = u;
        fMin = std::min(fMin, u);
        fMax = std::max(fMax, u);
        fPrevious = u;
    }
    if (pRing2 == nullptr)
        return;
    for (size_t i = 0; i < n; ++i)
    {
        float& u = pRing2[i].m_afTexCoords[0];
        if (u < fMin)
            u += fSpan;
        else if (u > fMax)
            u -= fSpan;
    }
}

void UnwrapRingU(SBranchWeld& weld)
{
    if (weld.m_vRings.empty() || weld.m_vHits.empty())
        return;
    UnwrapRingU(weld.Ring(0), weld.Ring(2), weld.RingCount(), weld.m_vHits[0]);
}

float CBranchNode::GetWeldRadius()
{
    return m_fStartRadius * (m_bStub ? 1.0f : SampleCurve(BranchValue::RADIUS_ABSOLUTE, 0.0f));
}

int CBranchNode::GetWeldRingCount()
{
    using namespace BranchValue;
    int n = MakeWeldSegmentCount();
    if (IsExtension() || IsSubdSkin() || m_bBroken)
        return n;
    const float fChance = GetFloatValue(SPLITS_CHANCE);
    if (fChance == 0.0f)
        return n;
    SRandomPosition pos = 0;
    FoldSeed(pos, static_cast<uint32_t>(std::max(GetIntValue(SPLITS_SEED), 0)));
    if (!(fChance > DrawRandom(pos)))
        return n;
    STextureMappingSettings settings;
    GetTextureMappingSettings(settings);
    if (settings.m_fUTileCount < 2.0f)
        return n;
    const int k = std::max(1, LumSaturateInt(settings.m_fUTileCount + 0.5f));
    int i = std::max(n, 3 * k);
    while ((i - 1) % k != 0)
        ++i;
    return std::min(i, kMaxRingVertices);
}

void CBranchNode::WeldToParent(SOrientedStart* pKeep)
{
    CNode* pParent = GetParentNode();
    if (pParent == nullptr || IsExtension())
    {
        m_bWeldActive = false;
        if (!HasEditTable())
            ClearGeometry();
        return;
    }
    if (pParent->IsTreeRoot())
    {
        WeldOnGround(pKeep);
        return;
    }
    // A parent that gave no radius (-1) is treated like a parent of radius 0.
    if (GetParentAttachRadius() <= 0.0f)
    {
        m_bWeldActive = false;
        if (!HasEditTable())
            ClearGeometry();
        return;
    }
    CNode* pSurface = AttachOf(*pParent).GetSurfaceNode(*pParent);
    if ((pSurface != nullptr && pSurface->HasKindFlag(NODE_KIND_MESH_SURFACE)) || GetBoolValue(BranchValue::WELDING_FORCE_RAY_CASTS))
        WeldByRayCasts(pKeep);
    else
        WeldByParentFrame(pKeep);
}

void CBranchNode::WeldByParentFrame(SOrientedStart* pKeep)
{
    using namespace BranchValue;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    const float R = GetParentAttachRadius();
    LumMatrix3 oriented;
    float p = 0.0f;
    const float fLength = OrientAndMeasureKept(oriented, p, pKeep);
    SRingShape shape;
    // A zero squash amount or turn takes no curve sample: a sample is finite, so its product
    // is a zero either way, which the point places (1 - x z) and the cosine (even) give alike.
    const float fSquash = GetFloatValue(SQUASH_AMOUNT), fSquashTurn = GetFloatValue(SQUASH_ROTATE);
    shape.z = fSquash == 0.0f ? 0.0f : Clamp(fSquash * SampleCurve(SQUASH_AMOUNT, 0.0f), 0.0f, 0.99999f);
    const float fTurn = fSquashTurn == 0.0f ? 0.0f : fSquashTurn * SampleCurve(SQUASH_ROTATE, 0.0f) * kPi;
    const float fSquashAngle = fTurn + p * kDegToRad;
    auto fail = [&]() {
        m_bWeldActive = false;
        if (!HasEditTable())
        {
            m_ucStateFlags &= ~STATE_VALID_POSITION;
            ClearGeometry();
        }
    };
    if (!(fLength > 0.0f) || !(R > 0.0f))
    {
        fail();
        return;
    }
    if (!m_pWeld)
        m_pWeld = std::make_unique<SBranchWeld>();
    SBranchWeld& weld = *m_pWeld;
    weld.m_bDone = false;
    if (const uint32_t uiAngle = NodeFloatToBits(fSquashAngle); uiAngle != weld.m_squashCos.m_uiRadians)
    {
        weld.m_squashCos.m_uiRadians = uiAngle;
        weld.m_squashCos.m_fCos = std::cos(fSquashAngle);
    }
    const float k = std::fabs(weld.m_squashCos.m_fCos);
    shape.x = (k * k + k) * 0.5f;
    // The kept blends stand only for the weld right after the one that kept them.
    const bool bKeptBlends = weld.m_keptBlends.bSet;
    weld.m_keptBlends.bSet = false;
    // The rings' lists, last written a compute ago, are written again below (FillRings and the
    // ring rays): asked for now, while the ray range is found and prepared and the first ray
    // cast.
    CachePrefetch::ElementsToL2(weld.m_vRings.data(), weld.m_vRings.size());
    CachePrefetch::ElementsToL2(weld.m_vHits.data(), weld.m_vHits.size());
    CachePrefetch::ElementsToL2(weld.m_vHitPlaces.data(), weld.m_vHitPlaces.size());
    // The centre's kept slot, which its cast reads first, and the kept blends' spine words.
    weld.m_keptRays.AskForLastSlotAndTail(
        bKeptBlends ? weld.m_keptBlends.nVertices * SBranchWeld::SKeptBlends::kSpineWords : 0);
    // The flare noise's start position, as CWeldFlares takes it: its slot asked for now, its
    // tables once the centre's ray is cast, where the weld does not keep ring 0's factors.
    SFlareValues flareValues;
    flareValues.fRadius = GetFloatValue(FLARES_RADIUS);
    flareValues.fHeight = GetFloatValue(FLARES_HEIGHT);
    flareValues.nSeed = GetIntValue(FLARES_SEED);
    const bool bFlares = flareValues.On();
    SRandomPosition flarePos = 0;
    if (bFlares)
    {
        FoldSeed(flarePos, static_cast<uint32_t>(flareValues.nSeed));
        CGradientNoise::PrefetchSlot(flarePos);
    }
    shape.t0 = GetClampedStartPercent();
    shape.q0 = m_fAngleStartPercent + GetCommonOffsetB();
    weld.m_bRadiusKnown = R > 0.0f;
    const float r = GetWeldRadius();
    const float a = shape.a = Clamp(GetStartAngle(), 0.0f, 180.0f);
    weld.m_fAngleFactor = ((a - 90.0f) / 90.0f) * ((a - 90.0f) / 90.0f);
    shape.fSpread = GetFloatValue(WELD_SPREAD_AMOUNT);
    shape.fUpper = GetFloatValue(WELD_SPREAD_UPPER);
    shape.fLower = GetFloatValue(WELD_SPREAD_LOWER);
    const float fOffset = GetFloatValue(WELDING_OFFSET);
    shape.w0 = std::min(R, (shape.fSpread + 1.0f) * r) / R / 1.18f / (2.0f * kPi);
    shape.w1 = std::min(R, (shape.fSpread * weld.m_fAngleFactor + 1.0f) * r) / R / 1.18f / (2.0f * kPi);

    // The centre: the parent's surface straight under the start point.
    const LumMatrix3 F = m_matFrame;
    SLumRay ray;
    ray.m_vecOrigin = m_vecPosition + F.GetRow(1) * (5.0f * R);
    ray.m_vecDirection = F.GetRow(1) * -1.0f;
    weld.m_vecUnweldedStart = m_vecPosition;
    // The first weld ray is kept for display whether the weld fails at it or later in a ring.
    StoreRay(weld, ray);
    CHeldThreadLists<SWeldLists> held(t_weldLists);
    CParentFrameWeld stages(*this, *pParent, R, held.Get());
    stages.FindRange();
    // The ring count and the generator's masks read none of the range's lines: made while they
    // come.
    const int n = GetWeldRingCount();
    flareValues.fAngle = GetFloatValue(FLARES_ANGLE);
    flareValues.fScale = GetFloatValue(FLARES_NOISE_SCALE);
    const bool bFlaresKept = flareValues.HeldBy(weld.m_keptFlares, n);
    stages.ReadMasks();
    stages.TakeRange(weld, n);
    // Only the centre's position is read.
    LumVector3 centre;
    if (!stages.CastPosition(ray, centre))
    {
        QueueMessage(HintByPosition(shape.t0));
        fail();
        return;
    }
    if (bFlares && !bFlaresKept)
        CGradientNoise::PrefetchTables(flarePos);
    weld.m_vecCentre = centre;
    m_vecPosition = centre + F.GetRow(1) * (r * fOffset);
    const float c = fOffset * 2.0f * r;
    if (a < 90.0f)
        m_vecPosition += F.GetRow(2) * ((1.0f - a / 90.0f) * c);
    else
        m_vecPosition += F.GetRow(2) * (-((a - 90.0f) / 90.0f) * c);

    // The ring points' places on the parent.
    shape.f0 = (GetFloatValue(SKIN_ROLL) * 180.0f + p) * kDegToRad;
    stages.SetRingsLeft(FillRings(weld, n, stages.CastsPointsDirect()));
    stages.SizeLists(weld, n);
    const float fParentLength = pParent->GetLength();
    shape.m = fParentLength > 0.0f ? 2.0f * kPi * R * 1.18f / fParentLength : 0.0f;
    shape.bHalfTurn = m_bWeldRingTurned;
    stages.PlaceRingPoints(weld, shape, stages.FlareFactors(weld, flareValues, bFlaresKept));

    // The parent's spine at the points, then a ray from outside at each.
    stages.BlendParentSpine(weld, bKeptBlends);
    if (stages.CastRings(weld))
    {
        UnwrapRingU(weld);
        weld.m_bDone = true;
        stages.KeepHitPlaces(weld);
        return;
    }
    QueueMessage(stages.Failure());
    m_vecPosition = weld.m_vecUnweldedStart;
    EmptyRings(weld);
    m_bWeldActive = false;
    if (!HasEditTable() && !GetBoolValue(WELDING_KEEP_FAILED))
    {
        m_ucStateFlags &= ~STATE_VALID_POSITION;
        ClearGeometry();
    }
}

void CBranchNode::WeldByRayCasts(SOrientedStart* pKeep)
{
    using namespace BranchValue;
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    LumMatrix3 Fo;
    float p = 0.0f;
    const float fLength = OrientAndMeasureKept(Fo, p, pKeep);
    if (!(fLength > 0.0f) || pSurface == nullptr)
    {
        m_bWeldActive = false;
        if (!KeepsFailedWeld())
        {
            m_ucStateFlags &= ~STATE_VALID_POSITION;
            ClearGeometry();
        }
        return;
    }
    if (!m_pWeld)
        m_pWeld = std::make_unique<SBranchWeld>();
    const CNodeChildren& surface = AttachOf(*pSurface);
    SBranchWeld& weld = *m_pWeld;
    const float r = GetWeldRadius();
    weld.m_bRadiusKnown = 10.0f * r > 0.0f;
    const float a = Clamp(GetStartAngle(), 0.0f, 180.0f);
    weld.m_fAngleFactor = ((a - 90.0f) / 90.0f) * ((a - 90.0f) / 90.0f);
    weld.m_bDone = true;
    const float fSpread = GetFloatValue(WELD_SPREAD_AMOUNT);
    const float fUpper = GetFloatValue(WELD_SPREAD_UPPER);
    const float fLower = GetFloatValue(WELD_SPREAD_LOWER);
    const float fOffset = GetFloatValue(WELDING_OFFSET);
    const float gs = fSpread * r;
    const float r0 = std::min(10.0f * r, gs + r);
    const float r1 = std::min(10.0f * r, gs * 0.5f + r);
    const float r2 = std::min(10.0f * r, gs * 0.25f + r);

    LumMatrix3 Fr = Fo;
    Fr.RotateX(-90.0f);
    const LumVector3 growth = Fo.GetRow(2);
    weld.m_vecUnweldedStart = m_vecPosition;
    SLumRay ray;
    ray.m_vecOrigin = m_vecPosition + growth * (50.0f * r);
    ray.m_vecDirection = growth * -1.0f;
    CSkinVertex hitVertex;
    SSkinHitRecord hit;
    auto fail = [&]() {
        m_bWeldActive = false;
        if (!KeepsFailedWeld())
        {
            m_ucStateFlags &= ~STATE_VALID_POSITION;
            ClearGeometry();
        }
    };
    auto castOnSurface = [&](const SLumRay& cast, CSkinVertex& out, SSkinHitRecord& outHit) {
        return CastAcrossCracks(cast, kCrackNudge * r, [&](const SLumRay& nudged) {
            return surface.CastRayOnSkin(*pSurface, nudged, out, outHit, 15.0f * r, WeldRayHint());
        });
    };
    if (!castOnSurface(ray, hitVertex, hit))
    {
        StoreRay(weld, ray);
        QueueMessage(kRayCastFailed);
        EmptyRings(weld);
        fail();
        return;
    }
    StoreRay(weld, ray);
    const LumVector3 centre = hitVertex.m_vPosition;
    weld.m_vecCentre = centre;
    const float u = fOffset * 2.0f * r;
    m_vecPosition = centre + growth * u;
    const float f0 = GetFloatValue(SKIN_ROLL) * 180.0f * kDegToRad;
    const int n = GetWeldRingCount();
    ResizeRings(weld, n);

    const CWeldFlares flares(SFlareValues::Of(*this));

    const float z = Clamp(GetFloatValue(SQUASH_AMOUNT) * SampleCurve(SQUASH_AMOUNT, 0.0f), 0.0f, 0.99999f);
    LumVector3 squashLine;
    if (z > 0.0f)
    {
        LumMatrix3 S = Fr;
        S.RotateY(-(GetFloatValue(SQUASH_ROTATE) * SampleCurve(SQUASH_ROTATE, 0.0f) * 180.0f));
        squashLine = S.GetRow(0);
    }

    bool bOk = true;
    for (int nRing = 0; bOk && nRing <= 2; ++nRing)
    {
        CSkinVertex* const ring = weld.Ring(nRing);
        for (int i = 0; bOk && i < n; ++i)
        {
            const float g = flares.Scale(i, n);
            float fRadius = 0.0f;
            if (nRing == 0)
            {
                const float h = std::sin(RingFraction(i, n) * 2.0f * kPi + f0 + kPi * 0.5f);
                const float W = h < 0.0f ? fLower : fUpper;
                const float ah = std::fabs(h);
                fRadius = g * r0 * (ah * ah * ah * W + 1.0f);
            }
            else
            {
                fRadius = g * (nRing == 1 ? r1 : r2);
            }
            LumMatrix3 D = Fr;
            D.RotateY(90.0f - RingFraction(i, n) * 360.0f);
            LumVector3 point = centre + D.GetRow(2) * fRadius;
            if (z > 0.0f)
            {
                const LumVector3 onLine = centre + squashLine * (point - centre).Dot(squashLine);
                point += (onLine - point) * z;
            }
            SLumRay ringRay;
            ringRay.m_vecOrigin = point + growth * u;
            ringRay.m_vecDirection = growth * -1.0f;
            SSkinHitRecord scratch;
            if (!castOnSurface(ringRay, ring[i], nRing == 0 ? weld.m_vHits[i] : scratch))
            {
                StoreRay(weld, ringRay);
                bOk = false;
            }
            else if (nRing == 0 && (ring[i].m_vPosition - centre).Length() > u + r0)
            {
                bOk = false;
            }
        }
    }
    if (bOk)
        return;
    QueueMessage(kRayCastFailed);
    m_vecPosition = weld.m_vecUnweldedStart;
    EmptyRings(weld);
    fail();
}

void CBranchNode::WeldOnGround(SOrientedStart* pKeep)
{
    using namespace BranchValue;
    LumMatrix3 oriented;
    float p = 0.0f;
    const float fLength = OrientAndMeasureKept(oriented, p, pKeep);
    if (!(fLength > 0.0f))
    {
        m_bWeldActive = false;
        m_ucStateFlags &= ~STATE_VALID_POSITION;
        ClearGeometry();
        return;
    }
    if (!m_pWeld)
        m_pWeld = std::make_unique<SBranchWeld>();
    SBranchWeld& weld = *m_pWeld;
    weld.m_bRadiusKnown = false;
    weld.m_bDone = false;
    const float r = m_fStartRadius;
    const float a = Clamp(GetStartAngle(), 0.0f, 180.0f);
    weld.m_fAngleFactor = std::fabs(a - 90.0f) / 90.0f;
    const float fSpread = GetFloatValue(WELD_SPREAD_AMOUNT);
    const float fOffset = GetFloatValue(WELDING_OFFSET);

    weld.m_vecUnweldedStart = m_vecPosition;
    weld.m_vecCentre = m_vecPosition;
    const float e = fOffset * r;
    m_vecPosition.z += e;
    const float e2 = a < 90.0f ? e * (1.0f - a / 90.0f) : e * (a - 90.0f) / 90.0f;
    m_vecPosition += m_matFrame.GetRow(2) * e2;

    const float b = r + fSpread * m_vecPosition.z;
    const float B = (GetFloatValue(SKIN_ROLL) * 180.0f + p) * kDegToRad + kPi * 0.5f + (m_pHandDrawn ? kPi : 0.0f);

    const CWeldFlares flares(SFlareValues::Of(*this));
    const float M = SampleCurve(FLARES_PINCH, 0.0f) * GetFloatValue(FLARES_PINCH) * -0.5f + 0.5f;

    const int n = GetWeldRingCount();
    ResizeRings(weld, n);
    for (int i = 0; i < n; ++i)
    {
        float K = 1.0f, J = 1.0f;
        if (flares.IsOn())
        {
            const float Q = flares.Noise(i, n);
            const float fPinched = Q * 0.5f * (1.0f - M) + M;
            K = fPinched * flares.Radius() + 1.0f;
            J = fPinched * flares.Radius() * 0.5f + 1.0f;
        }
        const float theta = RingFraction(i, n) * 2.0f * kPi + B;
        const float radii[3] = {(fSpread + 1.0f) * b * K, (fSpread + 1.0f) * b * J, b};
        CSkinVertex* rings[3] = {&weld.Ring(0)[i], &weld.Ring(1)[i], &weld.Ring(2)[i]};
        for (int k = 0; k < 3; ++k)
        {
            rings[k]->ResetForMesh();
            rings[k]->m_vPosition = {m_vecPosition.x + std::cos(theta) * radii[k],
                                     m_vecPosition.y + std::sin(theta) * radii[k], 0.0f};
        }
        weld.m_vHits[i] = SSkinHitRecord();
        static_cast<CSkinSideRecord&>(weld.m_vHits[i]) = CSkinSideRecord();
    }
}

namespace {

constexpr const char* kHandDrawnLow = "1Failed hand drawn weld (branch too low on parent)";
constexpr const char* kHandDrawnHigh = "1Failed hand drawn weld (branch too high on parent)";
constexpr const char* kHandDrawnDeformed = "1Failed hand drawn weld (parent too deformed?)";

const char* HandDrawnHint(float t)
{
    if (t > 0.9f)
        return kHandDrawnHigh;
    if (t < 0.1f)
        return kHandDrawnLow;
    return kHandDrawnDeformed;
}

}  // namespace

void CBranchNode::SetFirstFreeSample(int nSample)
{
    if (!m_pHandDrawnGeometry)
        m_pHandDrawnGeometry = std::make_unique<SBranchHandDrawnGeometry>();
    m_pHandDrawnGeometry->m_nFirstFreeSample = nSample;
}

void CBranchNode::WeldHandDrawn()
{
    using namespace BranchValue;
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    const float R = GetParentAttachRadius();
    if (pSurface == nullptr || !(R > 0.0f) || IsExtension() || pSurface->IsTreeRoot())
    {
        m_bWeldActive = false;
        return;
    }
    const CNodeChildren& surface = AttachOf(*pSurface);
    if (CNode* pBelow = surface.GetSurfaceNode(*pSurface);
        pBelow != nullptr && pBelow->HasKindFlag(NODE_KIND_MESH_SURFACE))
    {
        WeldHandDrawnRings();
        return;
    }
    if (!m_pWeld)
        m_pWeld = std::make_unique<SBranchWeld>();
    SBranchWeld& weld = *m_pWeld;
    weld.m_vecCentre = LumVector3{};
    SetFirstFreeSample(0);
    const SpineSampleList& spine = m_vSpineSamples;
    auto fail = [&](const char* pszHint) {
        QueueMessage(pszHint);
        SetFirstFreeSample(0);
        m_pWeld.reset();
        m_bWeldActive = false;
    };
    // The first spine segment that leaves the parent's skin gives the centre.
    size_t nHit = spine.size();
    for (size_t i = 0; i + 1 < spine.size(); ++i)
    {
        const LumVector3 d = spine[i + 1].m_vecPosition - spine[i].m_vecPosition;
        const float fLength = d.Length();
        if (!(fLength > 0.0f))
            continue;
        SLumRay ray;
        ray.m_vecOrigin = spine[i].m_vecPosition;
        ray.m_vecDirection = d * (1.0f / fLength);
        CSkinVertex v;
        SSkinHitRecord h;
        if (surface.IntersectSkin(*pSurface, ray, v, h) && (v.m_vPosition - ray.m_vecOrigin).Length() <= fLength)
        {
            weld.m_vecCentre = v.m_vPosition;
            nHit = i;
            break;
        }
    }
    if (nHit >= spine.size())
    {
        fail(kHandDrawnDeformed);
        return;
    }
    const float sr = m_fStartRadius;
    const float fOffset = GetFloatValue(WELDING_OFFSET);
    size_t nOutside = std::min(nHit + 1, spine.size() - 1);
    while (nOutside + 1 < spine.size() &&
           (spine[nOutside].m_vecPosition - weld.m_vecCentre).Length() < 2.0f * fOffset * sr)
        ++nOutside;
    SetFirstFreeSample(static_cast<int>(nOutside));

    LumVector3 P0;
    LumMatrix3 G, attach;
    float fParameter = 0.0f, fRadius = 0.0f;
    if (!surface.FindAttachPoint(*pSurface, GetClampedStartPercent(), 0.0f, -1, P0, G, attach, fParameter, fRadius,
                                 nullptr, m_uiSeedId, m_pGenerator, false))
    {
        fail(kHandDrawnDeformed);
        return;
    }
    const LumVector3 pd = G.GetRow(2);
    weld.m_fAngleFactor = 1.0f;
    const float fSpread = GetFloatValue(WELD_SPREAD_AMOUNT);
    const float fUpper = GetFloatValue(WELD_SPREAD_UPPER);
    const float fLower = GetFloatValue(WELD_SPREAD_LOWER);
    const float E[3] = {std::min(R, (fSpread + 1.0f) * sr), std::min(sr, R / 1.18f), std::min(sr, R / 1.18f) * 0.25f};
    const float w = GetFloatValue(SKIN_ROLL) * 180.0f;
    const LumVector3 direction = (spine[nOutside].m_vecPosition - P0).Normalized();
    const int n = GetWeldRingCount();
    ResizeRings(weld, n);
    const float t = GetClampedStartPercent();
    CSkinVertex* rings[3] = {weld.Ring(0), weld.Ring(1), weld.Ring(2)};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < n; ++j)
        {
            LumMatrix3 frame = spine[nOutside].m_matFrame;
            frame.RotateZ(RingFraction(j, n) * 360.0f + w);
            const LumVector3 row0 = frame.GetRow(0);
            SLumRay ray;
            ray.m_vecOrigin = P0 + row0 * E[k];
            if (k == 0)
            {
                const float C = Clamp(row0.Dot(pd), 0.0f, 1.0f);
                const float D = Clamp(-row0.Dot(pd), 0.0f, 1.0f);
                ray.m_vecOrigin += pd * ((C * C * fUpper - D * D * fLower) * E[0]);
            }
            ray.m_vecDirection = direction;
            SSkinHitRecord scratch;
            if (!surface.IntersectSkin(*pSurface, ray, rings[k][j], k == 0 ? weld.m_vHits[j] : scratch))
            {
                fail(HandDrawnHint(t));
                return;
            }
        }
    UnwrapRingU(weld);
    weld.m_bDone = true;
}

void CBranchNode::WeldHandDrawnRings()
{
    using namespace BranchValue;
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    if (pSurface == nullptr || m_vSpineSamples.empty())
    {
        m_bWeldActive = false;
        return;
    }
    const CNodeChildren& surface = AttachOf(*pSurface);
    if (!m_pWeld)
        m_pWeld = std::make_unique<SBranchWeld>();
    SBranchWeld& weld = *m_pWeld;
    const LumMatrix3 frame0 = m_vSpineSamples.front().m_matFrame;
    const LumVector3 growth = frame0.GetRow(2);
    const float r = m_fStartRadius;
    weld.m_bRadiusKnown = 10.0f * r > 0.0f;
    weld.m_bDone = true;
    const float fSpread = GetFloatValue(WELD_SPREAD_AMOUNT);
    const float fUpper = GetFloatValue(WELD_SPREAD_UPPER);
    const float fLower = GetFloatValue(WELD_SPREAD_LOWER);
    const float u = GetFloatValue(WELDING_OFFSET) * 2.0f * r;
    const float radii[3] = {std::min(10.0f * r, fSpread * r + r), std::min(10.0f * r, 0.5f * fSpread * r + r),
                            std::min(10.0f * r, 0.1f * fSpread * r + r)};
    weld.m_vecUnweldedStart = m_vecPosition;
    SLumRay ray;
    ray.m_vecOrigin = m_vecPosition + growth * (50.0f * r);
    ray.m_vecDirection = growth * -1.0f;
    StoreRay(weld, ray);
    CSkinVertex hitVertex;
    SSkinHitRecord hit;
    auto fail = [&]() {
        QueueMessage(kRayCastFailed);
        m_vecPosition = weld.m_vecUnweldedStart;
        EmptyRings(weld);
        m_bWeldActive = false;
    };
    auto castOnSurface = [&](const SLumRay& cast, CSkinVertex& out, SSkinHitRecord& outHit) {
        return CastAcrossCracks(cast, kCrackNudge * r, [&](const SLumRay& nudged) {
            return surface.CastRayOnSkin(*pSurface, nudged, out, outHit, 15.0f * r, WeldRayHint());
        });
    };
    if (!castOnSurface(ray, hitVertex, hit))
    {
        fail();
        return;
    }
    const LumVector3 centre = hitVertex.m_vPosition;
    weld.m_vecCentre = centre;
    m_vecPosition = centre + growth * u;
    const float f0 = GetFloatValue(SKIN_ROLL) * 180.0f * kDegToRad;
    const float fRotate = GetFloatValue(SQUASH_ROTATE) * 180.0f;
    const int n = GetWeldRingCount();
    ResizeRings(weld, n);
    const CWeldFlares flares(SFlareValues::Of(*this));
    CSkinVertex* rings[3] = {weld.Ring(0), weld.Ring(1), weld.Ring(2)};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < n; ++i)
        {
            const float g = flares.Scale(i, n);
            float fRadius = g * radii[k];
            if (k == 0)
            {
                const float h = std::sin(RingFraction(i, n) * 2.0f * kPi + f0 + kPi * 0.5f);
                const float ah = std::fabs(h);
                fRadius *= ah * ah * ah * (h < 0.0f ? fLower : fUpper) + 1.0f;
            }
            LumMatrix3 D = frame0;
            D.RotateZ(RingFraction(i, n) * 360.0f + fRotate);
            SLumRay ringRay;
            ringRay.m_vecOrigin = centre + D.GetRow(0) * fRadius + growth * u;
            ringRay.m_vecDirection = growth * -1.0f;
            SSkinHitRecord scratch;
            if (!castOnSurface(ringRay, rings[k][i], k == 0 ? weld.m_vHits[i] : scratch))
            {
                StoreRay(weld, ringRay);
                fail();
                return;
            }
        }
}
