#pragma once
// CKeptRingRays: the nearest hits a weld's ray searches found, kept for the next weld of the
// same branch. A search's answer depends only on the words it reads: the prepared range's
// lanes, its whole group pairs' rows, the four-lane rows of its odd group, and the ray's six
// words. The keep holds the range's key and, for each slot (a ring point or the centre), the
// words of the ray last searched there and the hit the search gave. A later weld whose range
// has the same key takes a slot's hit for a ray of the same words (compared as words: -0 and
// +0 differ, a NaN matches only its own bits); any other ray is searched again. The key is
// either the words the range is prepared from (TakeInputs: its index list's words, the
// positions of the vertices they name, the offset and the vertex count; checked before the
// range is prepared, so a weld whose rays all take kept hits prepares nothing) or, where the
// named vertices spread too wide for that, a copy of the prepared range's words
// (TakeRange). One block a weld, sized to its key and slots and the caller's words kept with
// them (Tail); a range of another key or size empties every slot.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dadedor/branch/BranchRayGroups.h"
#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/NodeValues.h"
#include "lumcommon_source/LumRay.h"

class CKeptRingRays
{
public:
    // A copy (a weld recorded for display) keeps nothing: its first weld searches every ray.
    // (A move is a copy.)
    CKeptRingRays() = default;
    CKeptRingRays(const CKeptRingRays&) {}
    CKeptRingRays& operator=(const CKeptRingRays&)
    {
        Clear();
        return *this;
    }

    // Keeps nothing, its block freed: the next weld searches every ray.
    void Clear()
    {
        m_pWords.reset();
        m_nRoom = m_nLanes = m_nSlots = 0;
        m_bInputs = false;
    }

    // Takes the range of nLanes lanes (a multiple of 4) and groups pGroups, laid out as
    // CBranchNode::PrepareRayRange makes them, for nSlots slots: where its words or the slot
    // count differ from the kept ones, keeps its words and empties every slot (then false).
    bool TakeRange(const float* pGroups, const uint32_t* pLanes, size_t nLanes, size_t nSlots, size_t nTailRoom = 0)
    {
        const size_t nPairWords = PairWords(nLanes);
        const bool bOdd = (nLanes & 4) != 0;
        const size_t nRangeWords = RangeWords(nLanes);
        const size_t nWords = nRangeWords + kSlotWords * nSlots;
        uint32_t* pWords = m_pWords.get();
        if (!m_bInputs && m_nLanes == nLanes && m_nSlots == nSlots &&
            SameBytes(pWords, pLanes, nLanes * sizeof(uint32_t)) &&
            SameBytes(pWords + nLanes, pGroups, nPairWords * sizeof(float)) &&
            (!bOdd || SameOddRows(pWords + nLanes + nPairWords, pGroups + nPairWords)))
            return true;
        pWords = Reserve(nWords + nTailRoom);
        m_bInputs = false;
        m_nLanes = nLanes;
        m_nSlots = nSlots;
        CopyBytes(pWords, pLanes, nLanes * sizeof(uint32_t));
        CopyBytes(pWords + nLanes, pGroups, nPairWords * sizeof(float));
        if (bOdd)
            for (size_t r = 0; r < 9; ++r)
                std::memcpy(pWords + nLanes + nPairWords + 4 * r, pGroups + nPairWords + 8 * r, 4 * sizeof(float));
        EmptySlots();
        return false;
    }

    // The words CBranchNode::PrepareRayRange prepares a range from: the index positions
    // [uiFirst, uiEnd) of pIndices (uiEnd within the list), the positions (three words each) of
    // the vertices below uiVertices they name, the offset added to the corners, and uiVertices
    // (which indices count, and the preparation's path).
    struct SRangeInputs
    {
        const uint32_t* pIndices = nullptr;
        uint32_t uiFirst = 0, uiEnd = 0;
        const CSkinVertex* pVertices = nullptr;
        uint32_t uiVertices = 0;
        LumVector3 offset;
    };

    // TakeRange before the range is prepared, by the words it is prepared from (the same words
    // prepare the same range), for nSlots slots: where they or the slot count differ from the
    // kept ones, keeps them and empties every slot (then false). Also false, keeping nothing
    // new, where the named vertices span more vertices than the range has index words
    // (KeepsInputs() then false: the prepared range's words may be taken instead).
    bool TakeInputs(const SRangeInputs& in, size_t nSlots, size_t nTailRoom = 0)
    {
        const size_t nIndices = in.uiEnd > in.uiFirst ? in.uiEnd - in.uiFirst : 0;
        const uint32_t* pIndices = in.pIndices + in.uiFirst;
        const uint32_t auiHead[kHeadWords] = {in.uiFirst,
                                              in.uiEnd,
                                              in.uiVertices,
                                              NodeFloatToBits(in.offset.x),
                                              NodeFloatToBits(in.offset.y),
                                              NodeFloatToBits(in.offset.z)};
        uint32_t* pWords = m_pWords.get();
        // The same index words name the same vertices: only then are the kept positions compared.
        if (m_bInputs && m_nSlots == nSlots && m_nIndices == nIndices &&
            std::memcmp(pWords, auiHead, sizeof auiHead) == 0 &&
            SameBytes(pWords + kHeadWords, pIndices, nIndices * sizeof(uint32_t)) &&
            SamePositions(pWords + kHeadWords + nIndices, in.pVertices + m_uiLow, m_nSpan))
            return true;
        // The vertices the indices name that the preparation reads (those below the count):
        // mostly every index is below it.
        uint32_t uiLow = UINT32_MAX, uiHigh = 0;
        IndexBounds(pIndices, nIndices, uiLow, uiHigh);
        if (nIndices != 0 && uiHigh >= in.uiVertices)
        {
            uiLow = UINT32_MAX, uiHigh = 0;
            for (size_t i = 0; i < nIndices; ++i)
                if (pIndices[i] < in.uiVertices)
                {
                    uiLow = std::min(uiLow, pIndices[i]);
                    uiHigh = std::max(uiHigh, pIndices[i]);
                }
        }
        const size_t nSpan = uiLow <= uiHigh ? size_t{uiHigh} - uiLow + 1 : 0;
        if (nSpan > nIndices)
        {
            // A kept input key goes; a prepared range's key stays for TakeRange.
            if (m_bInputs)
            {
                m_bInputs = false;
                m_nSlots = 0;
            }
            return false;
        }
        const size_t nKeyWords = kHeadWords + nIndices + 4 * nSpan;
        pWords = Reserve(nKeyWords + kSlotWords * nSlots + nTailRoom);
        m_bInputs = true;
        m_nIndices = nIndices;
        m_uiLow = nSpan != 0 ? uiLow : 0;
        m_nSpan = nSpan;
        m_nSlots = nSlots;
        std::memcpy(pWords, auiHead, sizeof auiHead);
        CopyBytes(pWords + kHeadWords, pIndices, nIndices * sizeof(uint32_t));
        uint32_t* pPositions = pWords + kHeadWords + nIndices;
        for (size_t v = 0; v < nSpan; ++v)
            std::memcpy(pPositions + 4 * v, &in.pVertices[m_uiLow + v], 4 * sizeof(float));
        EmptySlots();
        return false;
    }
    // Whether the kept key is the words a range is prepared from (TakeInputs).
    bool KeepsInputs() const { return m_bInputs; }

    // A caller's nWords words kept after the slots of the range last taken, in the same block:
    // a range taken again with the same key and slot count finds them as they were left (a
    // range of another key may move or overwrite them). Where the block lacks the room it
    // grows, its key and slots kept (nTailRoom, given to TakeRange or TakeInputs, saves that).
    uint32_t* Tail(size_t nWords)
    {
        const size_t nUsed = UsedWords();
        if (nUsed + nWords > m_nRoom)
        {
            std::unique_ptr<uint32_t[]> pWords(new uint32_t[nUsed + nWords]);
            CopyBytes(pWords.get(), m_pWords.get(), nUsed * sizeof(uint32_t));
            m_pWords = std::move(pWords);
            m_nRoom = nUsed + nWords;
        }
        return m_pWords.get() + nUsed;
    }
    // The words Tail last gave, for a range taken with its key and slot count.
    const uint32_t* Tail() const { return m_pWords.get() + UsedWords(); }

    // Asks for the lines of the last slot's hit and ray and of nTailWords words of the tail, as
    // the block is laid out now (the next weld's checks read them last, after the key's lines).
    void AskForLastSlotAndTail(size_t nTailWords) const
    {
        if (m_nSlots == 0)
            return;
        const uint32_t* pHits = HitWords();
        CachePrefetch::Elements(pHits + kHitWords * (m_nSlots - 1), kHitWords);
        CachePrefetch::Elements(pHits + kHitWords * m_nSlots + kRayWords * (m_nSlots - 1), kRayWords);
        if (nTailWords != 0)
            CachePrefetch::Elements(Tail(), nTailWords);
    }

private:
    static_assert(sizeof(SLumRay) == 6 * sizeof(float), "a ray is its origin's and direction's six words");
    static_assert(sizeof(BranchRayGroups::SNearestHit) == 4 * sizeof(uint32_t), "a hit is four words");
    static constexpr size_t kRayWords = 6;
    static constexpr size_t kHitWords = 4;  // the hit's triangle, then t, u and v
    static constexpr size_t kSlotWords = kRayWords + kHitWords;
    static constexpr size_t kOddWords = 36;  // nine rows of four lanes
    static constexpr size_t kHeadWords = 6;  // an input key's first and end index, vertex count and offset
    // No search gives this triangle (a lane's is an index position at least 3 below the index
    // count; a miss gives 0xFFFFFFFF): the slot holds no hit.
    static constexpr uint32_t kEmpty = 0xFFFFFFFEu;

public:
    // The slots of the range last taken, their place read once for a loop of finds and keeps:
    // every slot's hit, then every slot's ray (a caller that takes the hits alone, Hit, reads
    // only their lines).
    class CSlots
    {
    public:
        CSlots(uint32_t* pHits, uint32_t* pRays) : m_pHits(pHits), m_pRays(pRays) {}

        // Slot s's kept hit into hit where ray has the words of the slot's ray.
        bool Find(size_t s, const SLumRay& ray, BranchRayGroups::SNearestHit& hit) const
        {
            const uint32_t* pHit = m_pHits + kHitWords * s;
            if (pHit[0] == kEmpty || std::memcmp(m_pRays + kRayWords * s, &ray, kRayWords * sizeof(uint32_t)) != 0)
                return false;
            std::memcpy(static_cast<void*>(&hit), pHit, sizeof(hit));
            return true;
        }

        // Slot s's kept hit, for a caller that knows the slot holds the hit of its point's ray.
        void Hit(size_t s, BranchRayGroups::SNearestHit& hit) const
        {
            assert(m_pHits[kHitWords * s] != kEmpty);
            std::memcpy(static_cast<void*>(&hit), m_pHits + kHitWords * s, sizeof(hit));
        }

        // Keeps in slot s the hit a search of the taken range gave ray.
        void Keep(size_t s, const SLumRay& ray, const BranchRayGroups::SNearestHit& hit) const
        {
            std::memcpy(m_pRays + kRayWords * s, &ray, kRayWords * sizeof(uint32_t));
            std::memcpy(m_pHits + kHitWords * s, &hit, sizeof(hit));
        }

    private:
        uint32_t* m_pHits;
        uint32_t* m_pRays;
    };
    // The slots' place moves where Tail grows the block.
    CSlots Slots()
    {
        uint32_t* pHits = HitWords();
        return CSlots(pHits, pHits + kHitWords * m_nSlots);
    }

private:
    // Room for nWords words, what the block held not kept: every word is written before it is
    // read, so the block is not cleared.
    uint32_t* Reserve(size_t nWords)
    {
        if (nWords > m_nRoom)
        {
            m_pWords.reset(new uint32_t[nWords]);
            m_nRoom = nWords;
        }
        return m_pWords.get();
    }
    // The kept key's words: an input key's head, index words and positions, or a prepared range's words.
    size_t KeyWords() const { return m_bInputs ? kHeadWords + m_nIndices + 4 * m_nSpan : RangeWords(m_nLanes); }
    size_t UsedWords() const { return KeyWords() + kSlotWords * m_nSlots; }
    // The slots' hits, then their rays, after the key.
    uint32_t* HitWords() const { return m_pWords.get() + KeyWords(); }
    void EmptySlots()
    {
        uint32_t* const pHits = HitWords();
        for (size_t s = 0; s < m_nSlots; ++s)
            pHits[kHitWords * s] = kEmpty;
    }
    // The least and greatest of nIndices indices into uiLow and uiHigh (left as they are for none).
    static void IndexBounds(const uint32_t* pIndices, size_t nIndices, uint32_t& uiLow, uint32_t& uiHigh)
    {
        size_t i = 0;
#if defined(__SSE2__)
        if (nIndices >= 4)
        {
            // Four at a time as signed numbers with their sign bits flipped, which orders them as
            // unsigned ones.
            const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
            __m128i low = _mm_set1_epi32(INT32_MAX), high = _mm_set1_epi32(INT32_MIN);
            for (; i + 4 <= nIndices; i += 4)
            {
                const __m128i x =
                    _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pIndices + i)), bias);
                const __m128i below = _mm_cmpgt_epi32(low, x), above = _mm_cmpgt_epi32(x, high);
                low = _mm_or_si128(_mm_and_si128(below, x), _mm_andnot_si128(below, low));
                high = _mm_or_si128(_mm_and_si128(above, x), _mm_andnot_si128(above, high));
            }
            uint32_t auiLow[4], auiHigh[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(auiLow), _mm_xor_si128(low, bias));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(auiHigh), _mm_xor_si128(high, bias));
            for (int k = 0; k < 4; ++k)
            {
                uiLow = std::min(uiLow, auiLow[k]);
                uiHigh = std::max(uiHigh, auiHigh[k]);
            }
        }
#endif
        for (; i < nIndices; ++i)
        {
            uiLow = std::min(uiLow, pIndices[i]);
            uiHigh = std::max(uiHigh, pIndices[i]);
        }
    }

    // The kept positions of nSpan vertices from pVertices on, four words a vertex (the fourth,
    // the vertex's occlusion, neither read by the preparation nor compared).
    static bool SamePositions(const uint32_t* pKept, const CSkinVertex* pVertices, size_t nSpan)
    {
        static_assert(offsetof(CSkinVertex, m_vPosition) == 0, "a vertex's first three words are its position");
#if defined(__SSE2__)
        // Every word's differences gathered in one register, tested once.
        __m128i diff = _mm_setzero_si128();
        for (size_t v = 0; v < nSpan; ++v)
            diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pKept + 4 * v)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pVertices[v]))));
        return (_mm_movemask_epi8(_mm_cmpeq_epi32(diff, _mm_setzero_si128())) & 0xFFF) == 0xFFF;
#else
        for (size_t v = 0; v < nSpan; ++v)
            if (std::memcmp(pKept + 4 * v, &pVertices[v].m_vPosition, 3 * sizeof(float)) != 0)
                return false;
        return true;
#endif
    }

    // memcmp's and memcpy's answers, their pointers read only for some bytes (an empty range's
    // lists may have none).
    static bool SameBytes(const void* pA, const void* pB, size_t nBytes)
    {
        return nBytes == 0 || std::memcmp(pA, pB, nBytes) == 0;
    }
    static void CopyBytes(void* pTo, const void* pFrom, size_t nBytes)
    {
        if (nBytes != 0)
            std::memcpy(pTo, pFrom, nBytes);
    }

    // The words of the whole group pairs, which lie first.
    static size_t PairWords(size_t nLanes) { return 9 * (nLanes & ~size_t{7}); }
    // The kept range's words: the lanes, the pair rows and the odd group's rows.
    static size_t RangeWords(size_t nLanes) { return nLanes + PairWords(nLanes) + ((nLanes & 4) != 0 ? kOddWords : 0); }

    // The odd group's rows lie at a stride of eight floats, beside four floats the search never reads.
    static bool SameOddRows(const uint32_t* pKept, const float* pRows)
    {
        for (size_t r = 0; r < 9; ++r)
            if (std::memcmp(pKept + 4 * r, pRows + 8 * r, 4 * sizeof(float)) != 0)
                return false;
        return true;
    }

    // The key's KeyWords() words, then m_nSlots slots' hits and their rays, then a caller's
    // words (Tail), in a block of m_nRoom words. A prepared
    // range's key: its lanes, pair rows and odd rows (RangeWords(m_nLanes)). An input key
    // (m_bInputs): the head, the m_nIndices index words, then the first four words (the
    // position, then a word not compared) of the m_nSpan vertices from m_uiLow on.
    std::unique_ptr<uint32_t[]> m_pWords;
    size_t m_nRoom = 0;
    size_t m_nLanes = 0;
    size_t m_nSlots = 0;
    bool m_bInputs = false;
    size_t m_nIndices = 0;
    uint32_t m_uiLow = 0;
    size_t m_nSpan = 0;
};
