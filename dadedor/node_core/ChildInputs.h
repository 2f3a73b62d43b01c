#pragma once
// What a recomputed node hands on to its children, and what a child read of its parent: the
// two halves of the children step's test that keeps a child whose inputs came out the same.
//
// A parent describes itself before it is placed again and after its geometry is built
// (CNode::DescribeForChildren): one hash of everything that does not lie along its spine, and
// per spine sample one hash of the sample and one of its ring of skin vertices. Comparing the
// two gives the samples and rings that changed (a ring in its positions or only in its other
// data), or "all" when the shared hash, the layout or the kind cannot tell. A child notes,
// while it is placed and built, which of its parent's samples and rings it read (SParentReads,
// filled through the thread's CParentReadScope by the parent's queries); it keeps its state
// when none of them changed, and a welded child whose parent rings changed only off their
// positions takes the new surface into its weld alone (CNode::KeepsThroughParentChange).
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class CNode;

struct SChildInputs
{
    // False: the node cannot describe what its children read; they are all invalidated.
    bool m_bKnown = false;
    uint64_t m_uShared = 0;
    std::vector<uint64_t> m_vSamples;
    // Per sample: its ring's vertices and side records, and the ring's positions alone.
    std::vector<uint64_t> m_vRings;
    std::vector<uint64_t> m_vRingShapes;
};

// What a child does after its parent recomputed: keeps its state, takes the parent's changed
// surface into its weld alone (CNode::RefreshFromParentSurface), or is placed and built again.
enum EParentChangeStep : uint8_t
{
    PARENT_CHANGE_KEEP,
    PARENT_CHANGE_REFRESH_WELD,
    PARENT_CHANGE_REBUILD
};

// What a refresh from the parent's surface came to: nothing of the node changed, its skins
// changed, or it could not tell (the node is then placed and built again).
enum ESurfaceRefresh : uint8_t
{
    SURFACE_REFRESH_UNCHANGED,
    SURFACE_REFRESH_CHANGED,
    SURFACE_REFRESH_FAILED
};

// The spine samples and rings whose data changed between two descriptions (per sample: bit 0
// the sample, bit 1 its ring, bit 2 its ring's positions); m_bAll when the children have to be
// invalidated whatever they read.
struct SChildChanges
{
    static constexpr uint8_t SAMPLE = 1;
    static constexpr uint8_t RING = 2;
    static constexpr uint8_t RING_SHAPE = 4;
    bool m_bAll = true;
    std::vector<uint8_t> m_vChanged;

    // Compares two descriptions of one node.
    void Compare(const SChildInputs& before, const SChildInputs& after)
    {
        m_bAll = !before.m_bKnown || !after.m_bKnown || before.m_uShared != after.m_uShared ||
                 before.m_vSamples.size() != after.m_vSamples.size() ||
                 before.m_vRings.size() != after.m_vRings.size() || after.m_vRings.size() != after.m_vSamples.size() ||
                 before.m_vRingShapes.size() != after.m_vRingShapes.size() ||
                 after.m_vRingShapes.size() != after.m_vSamples.size();
        m_vChanged.clear();
        if (m_bAll)
            return;
        m_vChanged.resize(after.m_vSamples.size());
        for (size_t i = 0; i < after.m_vSamples.size(); ++i)
            m_vChanged[i] = static_cast<uint8_t>((before.m_vSamples[i] != after.m_vSamples[i] ? SAMPLE : 0) |
                                                 (before.m_vRings[i] != after.m_vRings[i] ? RING : 0) |
                                                 (before.m_vRingShapes[i] != after.m_vRingShapes[i] ? RING_SHAPE : 0));
    }
    // Whether a sample (uWhat SAMPLE) or ring (RING, RING_SHAPE) in [nFirst, nLast] changed; an empty range
    // (nLast < nFirst) reads nothing, indices outside the spine count as changed.
    bool AnyIn(int nFirst, int nLast, uint8_t uWhat) const
    {
        if (nLast < nFirst)
            return false;
        if (m_bAll || nFirst < 0 || nLast >= static_cast<int>(m_vChanged.size()))
            return true;
        for (int i = nFirst; i <= nLast; ++i)
            if ((m_vChanged[static_cast<size_t>(i)] & uWhat) != 0)
                return true;
        return false;
    }
};

// The samples and rings of one parent a child read while it was placed or built; m_bWhole when
// it read beyond them (the whole skin, another arm, another level of detail).
struct SParentReads
{
    const CNode* m_pParent = nullptr;
    int m_nFirst = INT_MAX;
    int m_nLast = -1;
    int m_nRingFirst = INT_MAX;
    int m_nRingLast = -1;
    bool m_bWhole = false;
    // False until a placement or build filled it.
    bool m_bValid = false;

    void Reset(const CNode* pParent)
    {
        m_pParent = pParent;
        m_nFirst = m_nRingFirst = INT_MAX;
        m_nLast = m_nRingLast = -1;
        m_bWhole = false;
        m_bValid = true;
    }
};

// The reads of the node being placed or built on this thread (null outside).
extern thread_local SParentReads* t_pParentReads;

// Installs reads as the thread's record for the scope, reset to pParent; restores the previous.
class CParentReadScope
{
public:
    CParentReadScope(SParentReads& reads, const CNode* pParent) : m_pPrevious(t_pParentReads)
    {
        reads.Reset(pParent);
        t_pParentReads = &reads;
    }
    ~CParentReadScope() { t_pParentReads = m_pPrevious; }
    CParentReadScope(const CParentReadScope&) = delete;
    CParentReadScope& operator=(const CParentReadScope&) = delete;

private:
    SParentReads* m_pPrevious;
};

inline void NoteRange(int& nFirst, int& nLast, size_t a, size_t b)
{
    const int nA = static_cast<int>(a < b ? a : b);
    const int nB = static_cast<int>(a < b ? b : a);
    if (nA < nFirst)
        nFirst = nA;
    if (nB > nLast)
        nLast = nB;
}

// Called by a node's queries: spine samples [a, b] of pNode were read.
inline void NoteSpineRead(const CNode* pNode, size_t a, size_t b)
{
    SParentReads* p = t_pParentReads;
    if (p != nullptr && p->m_pParent == pNode)
        NoteRange(p->m_nFirst, p->m_nLast, a, b);
}

// Called by a node's queries: the skin vertices of the rings of samples [a, b] of pNode were read.
inline void NoteRingRead(const CNode* pNode, size_t a, size_t b)
{
    SParentReads* p = t_pParentReads;
    if (p != nullptr && p->m_pParent == pNode)
        NoteRange(p->m_nRingFirst, p->m_nRingLast, a, b);
}

// Called by a node's queries that read more than a stretch of samples.
inline void NoteWholeRead(const CNode* pNode)
{
    SParentReads* p = t_pParentReads;
    if (p != nullptr && p->m_pParent == pNode)
        p->m_bWhole = true;
}

// A 64-bit hash of bytes, eight at a time (a multiply and shift mix per word). From 32 bytes on
// four words at a time go into four lanes of an xor and a multiply each (for a given word a
// bijection of the lane, so a changed word always changes its lane), whose multiplies overlap;
// the lanes end in the full mix.
inline uint64_t HashBytes(uint64_t h, const void* pData, size_t nBytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t kLane = 0xFF51AFD7ED558CCDull;
    auto mixInto = [](uint64_t& x, uint64_t w) {
        x ^= w + kMul + (x << 6) + (x >> 2);
        x *= kLane;
        x ^= x >> 32;
    };
    size_t i = 0;
    if (nBytes >= 32)
    {
        uint64_t a = h ^ 0x27D4EB2F165667C5ull, b = h ^ 0x165667B19E3779F9ull, c = h ^ 0x85EBCA77C2B2AE63ull,
                 d = h ^ 0xC2B2AE3D27D4EB4Full;
        for (; i + 32 <= nBytes; i += 32)
        {
            uint64_t w[4];
            std::memcpy(w, p + i, 32);
            a = (a ^ w[0]) * kLane;
            b = (b ^ w[1]) * kLane;
            c = (c ^ w[2]) * kLane;
            d = (d ^ w[3]) * kLane;
        }
        mixInto(h, a);
        mixInto(h, b);
        mixInto(h, c);
        mixInto(h, d);
    }
    for (; i + 8 <= nBytes; i += 8)
    {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        mixInto(h, w);
    }
    if (i < nBytes)
    {
        uint64_t w = 0;
        std::memcpy(&w, p + i, nBytes - i);
        mixInto(h, w ^ (static_cast<uint64_t>(nBytes - i) << 56));
    }
    mixInto(h, static_cast<uint64_t>(nBytes));
    return h;
}

template <typename T>
inline uint64_t HashValue(uint64_t h, const T& value)
{
    return HashBytes(h, &value, sizeof value);
}
