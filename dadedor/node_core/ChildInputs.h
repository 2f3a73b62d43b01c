#pragma once
// What a recomputed node hands on to its children, and what a child read of its parent: the
// two halves of the children step's test that keeps a child whose inputs came out the same.
//
// A parent describes itself before it is placed again and after its geometry is built
// (CNodeChildren::DescribeForChildren): one hash of the small things that do not lie along its spine,
// its spine samples, and its rings of skin vertices with the data every sample shares (the
// triangle lists, the vertices of no ring). The bulk data is compared byte for byte: the
// description made before the build copies it (SChildInputs::CopyData), the one after points
// at the node's own arrays. Comparing the two gives the samples and rings that changed (a ring
// in its shape or only in its other data), or "all" when the shared data, the layout or
// the kind cannot tell. A child notes, while it is placed and built, which of its parent's
// samples and rings it read (SParentReads, filled through the thread's CParentReadScope by the
// parent's queries); it keeps its state when none of them changed, and a welded child whose
// parent rings changed only off their shape takes the new surface into its weld alone
// (CNodeChildren::KeepsThroughParentChange).
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class CNode;

// Some 4-byte words of an element of uStride bytes (bit w of uWords: word w), read 8 bytes
// at a time with a mask each. Elements of more than 64 words, or not of whole words, are taken
// whole (m_bWhole).
struct SChildInputWords
{
    static constexpr size_t kMaxWords = 64;
    bool m_bWhole = false;
    size_t m_nReads = 0;
    uint16_t m_auOffsets[kMaxWords / 2] = {};
    uint64_t m_auMasks[kMaxWords / 2] = {};

    SChildInputWords(uint64_t uWords, size_t uStride)
    {
        const size_t nWords = uStride / 4;
        m_bWhole = uStride % 4 != 0 || nWords > kMaxWords;
        if (m_bWhole || nWords < 2)
        {
            m_bWhole = m_bWhole || (nWords == 1 && (uWords & 1u) != 0);
            return;
        }
        const auto wanted = [uWords](size_t w) { return ((uWords >> w) & 1u) != 0; };
        for (size_t w = 0; w < nWords; ++w)
        {
            if (!wanted(w))
                continue;
            // The read of words w and w + 1, or of the last two words.
            const size_t uLow = w + 1 < nWords ? w : w - 1;
            const uint32_t auMask[2] = {wanted(uLow) ? 0xFFFFFFFFu : 0u, wanted(uLow + 1) ? 0xFFFFFFFFu : 0u};
            m_auOffsets[m_nReads] = static_cast<uint16_t>(4 * uLow);
            std::memcpy(&m_auMasks[m_nReads], auMask, sizeof auMask);
            ++m_nReads;
            w = uLow + 1;
        }
    }
};

// A run of equal-sized elements of a node that its children may read, compared byte for byte.
// It points at the node's own array, or at its description's copy (SChildInputs::CopyData).
// A null array or a count of 0 is an empty block (null data).
struct SChildInputBlock
{
    const unsigned char* m_pData = nullptr;
    size_t m_uCount = 0;
    size_t m_uStride = 0;

    void Set(const void* pData, size_t uCount, size_t uStride)
    {
        const bool bEmpty = pData == nullptr || uCount == 0 || uStride == 0;
        m_pData = bEmpty ? nullptr : static_cast<const unsigned char*>(pData);
        m_uCount = bEmpty ? 0 : uCount;
        m_uStride = uStride;
    }
    size_t Bytes() const { return m_uCount * m_uStride; }
    // Whether two blocks are alike in their element size, their presence and count.
    bool SameLayout(const SChildInputBlock& other) const
    {
        return m_uStride == other.m_uStride && m_uCount == other.m_uCount &&
               (m_pData == nullptr) == (other.m_pData == nullptr);
    }
    // Whether both blocks have data and elements [uFirst, uFirst + uCount).
    bool BothHold(const SChildInputBlock& other, size_t uFirst, size_t uCount) const
    {
        return m_pData != nullptr && other.m_pData != nullptr && uFirst <= m_uCount && uCount <= m_uCount - uFirst &&
               uFirst <= other.m_uCount && uCount <= other.m_uCount - uFirst;
    }
    // Whether elements [uFirst, uFirst + uCount) hold the same bytes in both blocks (of one
    // layout); a range beyond the elements counts as different.
    bool SameIn(const SChildInputBlock& other, size_t uFirst, size_t uCount) const
    {
        if (uCount == 0 || (m_pData == nullptr && other.m_pData == nullptr))
            return true;
        if (!BothHold(other, uFirst, uCount))
            return false;
        return std::memcmp(m_pData + uFirst * m_uStride, other.m_pData + uFirst * m_uStride, uCount * m_uStride) == 0;
    }
    // The same for the words of each element that words names (of this block's element size).
    bool SameWordsIn(const SChildInputBlock& other, size_t uFirst, size_t uCount, const SChildInputWords& words) const;
};

inline bool SChildInputBlock::SameWordsIn(const SChildInputBlock& other, size_t uFirst, size_t uCount,
                                          const SChildInputWords& words) const
{
    if (words.m_bWhole)
        return SameIn(other, uFirst, uCount);
    if (uCount == 0 || words.m_nReads == 0 || (m_pData == nullptr && other.m_pData == nullptr))
        return true;
    if (!BothHold(other, uFirst, uCount))
        return false;
    const unsigned char* p = m_pData + uFirst * m_uStride;
    const unsigned char* q = other.m_pData + uFirst * m_uStride;
    for (size_t i = 0; i < uCount; ++i, p += m_uStride, q += m_uStride)
    {
        uint64_t uDiffer = 0;
        for (size_t k = 0; k < words.m_nReads; ++k)
        {
            uint64_t a, b;
            std::memcpy(&a, p + words.m_auOffsets[k], sizeof a);
            std::memcpy(&b, q + words.m_auOffsets[k], sizeof b);
            uDiffer |= (a ^ b) & words.m_auMasks[k];
        }
        if (uDiffer != 0)
            return false;
    }
    return true;
}

// A range of elements of a block.
struct SChildInputRange
{
    uint32_t m_uFirst = 0;
    uint32_t m_uCount = 0;
    bool operator==(const SChildInputRange& other) const
    {
        return m_uFirst == other.m_uFirst && m_uCount == other.m_uCount;
    }
    bool operator!=(const SChildInputRange& other) const { return !(*this == other); }
};

struct SChildInputs
{
    SChildInputs() = default;
    // Moved, the blocks keep pointing at the copy; a copy of a description would not.
    SChildInputs(SChildInputs&&) = default;
    SChildInputs& operator=(SChildInputs&&) = default;
    SChildInputs(const SChildInputs&) = delete;
    SChildInputs& operator=(const SChildInputs&) = delete;
    // The copy's storage goes to the thread's spare (see CopyData).
    ~SChildInputs()
    {
        std::vector<unsigned char>& vSpare = SpareCopy();
        if (m_vCopy.size() > vSpare.size())
            m_vCopy.swap(vSpare);
    }

    // False: the node cannot describe what its children read; they are all invalidated.
    bool m_bKnown = false;
    // The small data off the spine's rings (node numbers, values, counts, the layout).
    uint64_t m_uShared = 0;
    // One element per spine sample.
    SChildInputBlock m_samples;
    // Elements of one index in the two blocks belong together (a skin vertex and its side
    // record); per sample the range of its ring (empty: none), and the ranges of no ring, which
    // belong to every sample.
    SChildInputBlock m_ringElements;
    SChildInputBlock m_ringRecords;
    std::vector<SChildInputRange> m_vRings;
    std::vector<SChildInputRange> m_vOffRing;
    // The 4-byte words of a ring element that give the ring's shape (bit w: word w): those
    // a child takes from it besides what a weld refresh takes in again (its position, for one).
    uint64_t m_uShapeWords = 0;
    // Data every sample shares (the skin's triangle and quad lists).
    std::vector<SChildInputBlock> m_vShared;

    // Copies every block's data into storage of the description's own, before the node changes
    // it. The storage of the thread's last description is taken again: it is still in the cache,
    // where new memory would be fetched before it is written.
    void CopyData()
    {
        if (m_bCopied)
            return;
        m_bCopied = true;
        SChildInputBlock* apBlocks[3] = {&m_samples, &m_ringElements, &m_ringRecords};
        size_t uBytes = 0;
        for (const SChildInputBlock* pBlock : apBlocks)
            uBytes += pBlock->Bytes();
        for (const SChildInputBlock& block : m_vShared)
            uBytes += block.Bytes();
        if (m_vCopy.size() < uBytes)
        {
            std::vector<unsigned char>& vSpare = SpareCopy();
            if (vSpare.size() > m_vCopy.size())
                m_vCopy.swap(vSpare);
            if (m_vCopy.size() < uBytes)
                m_vCopy.resize(uBytes);
        }
        unsigned char* p = m_vCopy.data();
        const auto copy = [&p](SChildInputBlock& block) {
            if (block.m_pData == nullptr)
                return;
            std::memcpy(p, block.m_pData, block.Bytes());
            block.m_pData = p;
            p += block.Bytes();
        };
        for (SChildInputBlock* pBlock : apBlocks)
            copy(*pBlock);
        for (SChildInputBlock& block : m_vShared)
            copy(block);
    }

private:
    static std::vector<unsigned char>& SpareCopy()
    {
        thread_local std::vector<unsigned char> t_vSpare;
        return t_vSpare;
    }
    std::vector<unsigned char> m_vCopy;
    bool m_bCopied = false;
};

// What a child does after its parent recomputed: keeps its state, takes the parent's changed
// surface into its weld alone (CNodeChildren::RefreshFromParentSurface), or is placed and built again.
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
// the sample, bit 1 its ring, bit 2 its ring's shape); m_bAll when the children have to be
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
        m_vChanged.clear();
        m_bAll = !before.m_bKnown || !after.m_bKnown || before.m_uShared != after.m_uShared ||
                 !before.m_samples.SameLayout(after.m_samples) ||
                 !before.m_ringElements.SameLayout(after.m_ringElements) ||
                 !before.m_ringRecords.SameLayout(after.m_ringRecords) || before.m_vRings != after.m_vRings ||
                 after.m_vRings.size() != after.m_samples.m_uCount || before.m_vOffRing != after.m_vOffRing ||
                 before.m_uShapeWords != after.m_uShapeWords ||
                 before.m_vShared.size() != after.m_vShared.size();
        for (size_t b = 0; b < after.m_vShared.size() && !m_bAll; ++b)
            m_bAll = !before.m_vShared[b].SameLayout(after.m_vShared[b]) ||
                     !before.m_vShared[b].SameIn(after.m_vShared[b], 0, after.m_vShared[b].m_uCount);
        for (size_t r = 0; r < after.m_vOffRing.size() && !m_bAll; ++r)
        {
            const SChildInputRange& range = after.m_vOffRing[r];
            m_bAll = !before.m_ringElements.SameIn(after.m_ringElements, range.m_uFirst, range.m_uCount) ||
                     !before.m_ringRecords.SameIn(after.m_ringRecords, range.m_uFirst, range.m_uCount);
        }
        if (m_bAll)
            return;
        m_vChanged.resize(after.m_vRings.size());
        const SChildInputWords shape(after.m_uShapeWords, after.m_ringElements.m_uStride);
        for (size_t i = 0; i < after.m_vRings.size(); ++i)
        {
            const SChildInputRange& ring = after.m_vRings[i];
            uint8_t u = before.m_samples.SameIn(after.m_samples, i, 1) ? 0 : SAMPLE;
            if (!before.m_ringElements.SameIn(after.m_ringElements, ring.m_uFirst, ring.m_uCount) ||
                !before.m_ringRecords.SameIn(after.m_ringRecords, ring.m_uFirst, ring.m_uCount))
            {
                u |= RING;
                if (!before.m_ringElements.SameWordsIn(after.m_ringElements, ring.m_uFirst, ring.m_uCount, shape))
                    u |= RING_SHAPE;
            }
            m_vChanged[i] = u;
        }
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
