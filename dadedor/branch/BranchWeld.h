#pragma once
// SBranchWeld: the weld record of a branch node, the result of seating the branch's base in
// its parent's surface. The weld pass fills the rings and the centre; the spine builder
// stores the number of spine segments the weld takes; the radial profile, the texture
// coordinates and the blend skin read it. Created on first use and owned by its branch node;
// one thread at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dadedor/branch/BranchKeptRays.h"
#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumVector.h"

// Where a weld ray hit a plain branch parent's level-0 skin: the triangle (the position of its
// first index) and the hit's weights u and v (the first corner's is 1 - u - v).
struct SWeldHitPlace
{
    uint32_t m_uiTriangle = 0xFFFFFFFFu;
    float m_fU = 0.0f;
    float m_fV = 0.0f;
};

// The cosine and sine std::cos and std::sin give an angle of uiRadians' bits (the default: +0).
struct SWeldRayTurn
{
    uint32_t m_uiRadians = 0;
    float m_fCos = 1.0f;
    float m_fSin = 0.0f;
};

// std::cos of the angle of uiRadians' bits (the default: +0's).
struct SWeldKeptCos
{
    uint32_t m_uiRadians = 0;
    float m_fCos = 1.0f;
};

struct SBranchWeld
{
    // The three rings, all of one count, one after another in one block (Ring(k)): ring 0 on
    // the parent's surface (the branch's first skin ring), ring 1 the guide that shapes the
    // spread between ring 0 and the first free ring, ring 2 the parent-surface points under
    // ring 0 (the blend skin fades toward their texture coordinates). Of rings 1 and 2 nothing
    // reads the frames: a refresh from the parent's surface leaves them as the cast made them.
    std::vector<CSkinVertex> m_vRings;
    // Ring 0's hit records, one a point.
    std::vector<SSkinHitRecord> m_vHits;
    // The weld centre on the parent's surface: the lead-in of the spine starts here.
    LumVector3 m_vecCentre;
    LumVector3 m_vecUnweldedStart;
    // Spine segments taken by the weld (the welded ring count), set by the spine builder.
    int m_nWeldSegments = 0;
    float m_fAngleFactor = 0.0f;
    float m_fSpreadStrength = 0.0f;
    bool m_bRadiusKnown = false;
    bool m_bDone = false;
    // The weld asks the radial profile for a full flare pinch.
    bool m_bPinch = false;
    float m_afWeldRay[6] = {0, 0, 0, 0, 0, 0};
    // Every point of ring 0 and every hit record is the default but for the words a straight
    // hit's blend writes (SkinHitBlend::BlendWalkHitAt), and every point of rings 1 and 2 the
    // default but for its position and texture coordinates, as the parent-frame weld's straight
    // casts leave them (a refresh, which blends fresh default points of ring 0 the same way,
    // keeps it): the next such weld writes those words alone.
    bool m_bPlainRings = false;

    // Kept for a refresh from the parent's surface (CBranchNode::RefreshFromParentSurface):
    // where each point of rings 0, 1 and 2 (in that order) hit the parent, empty unless every
    // point came from one prepared range of a plain branch parent; and from the level-0 build
    // the first skin ring's normals and binormals before the lighting blend (pairs, one per
    // blended vertex), the blend's amount, and the weld blend skin's ring count and last cut.
    std::vector<SWeldHitPlace> m_vHitPlaces;
    std::vector<LumVector3> m_vUnlitFrames;
    // While a level-0 build runs, the block of the last build's unlit frames: m_vUnlitFrames
    // reads empty until the frame pass takes the block back and writes the frames over it (a
    // block of the same length is not filled with zeros first).
    std::vector<LumVector3> m_vUnlitBlock;
    // Of rings of up to kTurnedRingMax points, the turn of each point's ray (rings 0, 1 and 2,
    // one after another) as the last straight casts made it: a point whose angle has the same
    // bits in the next compute takes its cosine and sine here.
    static constexpr int kTurnedRingMax = 8;
    SWeldRayTurn m_aRayTurns[3 * kTurnedRingMax];
    // Of rings of up to kTurnedRingMax points, ring 0's flare factors as the last parent-frame
    // weld with flares made them (the entries past the count repeat the last factor, up to a
    // multiple of four), and the bits of the flare radius, angle, noise scale and seed they came
    // from: a weld of the same count with the same bits takes them.
    struct SKeptFlares
    {
        uint32_t auiBits[4] = {0, 0, 0, 0};
        int nCount = 0;  // 0: none kept
        float afFactors[kTurnedRingMax] = {};
    };
    SKeptFlares m_keptFlares;
    // Of rings of up to kTurnedRingMax points, the places of the ring points on the parent as
    // the last parent-frame weld wrote them into its lists (the points' position and angle
    // pairs and the positions, the lists' first entries whole, of which those to the end of the
    // last ring's last group of four are read, and the lowest position), with the words of what
    // they came from (the ring shape, the count and ring 0's flare factors): a weld whose words
    // are the same takes them.
    struct SKeptPlaces
    {
        // The ring shape's twelve words, the half-turn flag and the count, then ring 0's flare
        // factors.
        static constexpr int kShapeWords = 14;
        static constexpr int kInputWords = kShapeWords + kTurnedRingMax;
        static constexpr int kPositions = 3 * kTurnedRingMax;
        uint32_t auiInputs[kInputWords] = {};
        float afPoints[2 * kPositions] = {};
        float afPositions[kPositions] = {};
        float fLowest = 0.0f;
        bool bKept = false;
        // The points the weld reads reach the end of the last ring's last group of four.
        static_assert(kPositions >= 2 * kTurnedRingMax + (kTurnedRingMax + 3) / 4 * 4,
                      "the kept positions hold a whole ring's groups of four");
    };
    SKeptPlaces m_keptPlaces;
    // The nearest hits of the last straight casts' ray searches, by the words their range is
    // prepared from (where the named vertices spread too wide, the prepared range's words) and
    // the rays' words.
    CKeptRingRays m_keptRays;
    // Of rings of up to kTurnedRingMax points whose points all hit the prepared range straight,
    // the words of the parent spine that the last parent-frame weld's ring point blends read
    // (the first kSpineWords words of vertices nFirst on, with the frame, position and
    // parameter), the weld's radius bits, the spine's count and its search's first vertex, and
    // the vertices the blends read (nReadFirst to nReadLast). m_keptRays then holds every
    // searched point's hit: the next weld, with the same places and range, takes them without
    // the blends and the rays where these words are the same.
    struct SKeptBlends
    {
        static constexpr size_t kSpineWords = 32;
        bool bSet = false;
        uint32_t uiRadius = 0;
        size_t nSpine = 0, nSearchFrom = 0, nFirst = 0, nReadFirst = 0, nReadLast = 0;
        size_t nVertices = 0;  // kept after m_keptRays' slots (its Tail), kSpineWords a vertex
    };
    SKeptBlends m_keptBlends;
    // The squash cosine of the last parent-frame weld: std::cos of the angle of these bits (the
    // angle's cosine is made again where its bits changed).
    SWeldKeptCos m_squashCos;
    float m_fLightingBlend = 0.0f;
    int m_nBlendRings = 0;
    float m_fBlendCut = 1.0f;
    bool m_bBlendCut = false;

    // The points of each ring.
    size_t RingCount() const { return m_vRings.size() / 3; }
    // Ring k's first point (k of 0 to 2).
    CSkinVertex* Ring(int k) { return m_vRings.data() + static_cast<size_t>(k) * RingCount(); }
    const CSkinVertex* Ring(int k) const { return m_vRings.data() + static_cast<size_t>(k) * RingCount(); }
    // The three rings at n copies of point each.
    void AssignRings(size_t n, const CSkinVertex& point) { m_vRings.assign(3 * n, point); }
};

// U made continuous along ring 0 and ring 2 brought into ring 0's U range, by the U span of the
// first hit record (the last step of a weld that hit its parent's surface).
void UnwrapRingU(SBranchWeld& weld);
// The same for rings of n points at pRing0 and pRing2 (ring 0 alone where pRing2 is null) and
// the first hit record of ring 0.
void UnwrapRingU(CSkinVertex* pRing0, CSkinVertex* pRing2, size_t n, const SSkinHitRecord& first);
