#pragma once
// CKeptRingRays: the nearest hits a weld's ray searches found, kept for the next weld of the
// same branch. A search's answer depends only on the words it reads: the prepared range's
// lanes, its whole group pairs' rows, the four-lane rows of its odd group, and the ray's six
// words. The keep holds a copy of the range's words and, for each slot (a ring point or the
// centre), the words of the ray last searched there and the hit the search gave. A later weld
// whose range has the same words takes a slot's hit for a ray of the same words (compared as
// words: -0 and +0 differ, a NaN matches only its own bits); any other ray is searched again.
// One block a weld, sized to its range and slots; a range of other words or size empties
// every slot.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dadedor/branch/BranchRayGroups.h"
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
    }

    // Takes the range of nLanes lanes (a multiple of 4) and groups pGroups, laid out as
    // CBranchNode::PrepareRayRange makes them, for nSlots slots: where its words or the slot
    // count differ from the kept ones, keeps its words and empties every slot (then false).
    bool TakeRange(const float* pGroups, const uint32_t* pLanes, size_t nLanes, size_t nSlots)
    {
        const size_t nPairWords = PairWords(nLanes);
        const bool bOdd = (nLanes & 4) != 0;
        const size_t nRangeWords = RangeWords(nLanes);
        const size_t nWords = nRangeWords + kSlotWords * nSlots;
        uint32_t* pWords = m_pWords.get();
        if (m_nLanes == nLanes && m_nSlots == nSlots && SameBytes(pWords, pLanes, nLanes * sizeof(uint32_t)) &&
            SameBytes(pWords + nLanes, pGroups, nPairWords * sizeof(float)) &&
            (!bOdd || SameOddRows(pWords + nLanes + nPairWords, pGroups + nPairWords)))
            return true;
        // Every word is written before it is read: the block is not cleared.
        if (nWords > m_nRoom)
        {
            m_pWords.reset(new uint32_t[nWords]);
            m_nRoom = nWords;
        }
        m_nLanes = nLanes;
        m_nSlots = nSlots;
        pWords = m_pWords.get();
        CopyBytes(pWords, pLanes, nLanes * sizeof(uint32_t));
        CopyBytes(pWords + nLanes, pGroups, nPairWords * sizeof(float));
        if (bOdd)
            for (size_t r = 0; r < 9; ++r)
                std::memcpy(pWords + nLanes + nPairWords + 4 * r, pGroups + nPairWords + 8 * r, 4 * sizeof(float));
        for (size_t s = 0; s < nSlots; ++s)
            pWords[nRangeWords + kSlotWords * s + kHitWord] = kEmpty;
        return false;
    }

private:
    static_assert(sizeof(SLumRay) == 6 * sizeof(float), "a ray is its origin's and direction's six words");
    static_assert(sizeof(BranchRayGroups::SNearestHit) == 4 * sizeof(uint32_t), "a hit is four words");
    static constexpr size_t kRayWords = 6;
    static constexpr size_t kHitWord = kRayWords;  // the hit's triangle, then t, u and v
    static constexpr size_t kSlotWords = kRayWords + 4;
    static constexpr size_t kOddWords = 36;  // nine rows of four lanes
    // No search gives this triangle (a lane's is an index position at least 3 below the index
    // count; a miss gives 0xFFFFFFFF): the slot holds no hit.
    static constexpr uint32_t kEmpty = 0xFFFFFFFEu;

public:
    // The slots of the range last taken, their place read once for a loop of finds and keeps.
    class CSlots
    {
    public:
        explicit CSlots(uint32_t* pSlots) : m_pSlots(pSlots) {}

        // Slot s's kept hit into hit where ray has the words of the slot's ray.
        bool Find(size_t s, const SLumRay& ray, BranchRayGroups::SNearestHit& hit) const
        {
            const uint32_t* pSlot = m_pSlots + kSlotWords * s;
            if (pSlot[kHitWord] == kEmpty || std::memcmp(pSlot, &ray, kRayWords * sizeof(uint32_t)) != 0)
                return false;
            std::memcpy(static_cast<void*>(&hit), pSlot + kHitWord, sizeof(hit));
            return true;
        }

        // Keeps in slot s the hit a search of the taken range gave ray.
        void Keep(size_t s, const SLumRay& ray, const BranchRayGroups::SNearestHit& hit) const
        {
            uint32_t* pSlot = m_pSlots + kSlotWords * s;
            std::memcpy(pSlot, &ray, kRayWords * sizeof(uint32_t));
            std::memcpy(pSlot + kHitWord, &hit, sizeof(hit));
        }

    private:
        uint32_t* m_pSlots;
    };
    CSlots Slots() { return CSlots(m_pWords.get() + RangeWords(m_nLanes)); }

private:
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

    // The range's lanes, pair rows and odd rows (RangeWords(m_nLanes)), then m_nSlots slots, in
    // a block of m_nRoom words.
    std::unique_ptr<uint32_t[]> m_pWords;
    size_t m_nRoom = 0;
    size_t m_nLanes = 0;
    size_t m_nSlots = 0;
};
