#pragma once
// The angles of a spine's turns (AngleOfCosine of each turning vertex's cosine) kept by the
// thread in slots chosen by a hash of the cosine's bits. The turns repeat few cosines: a weld's
// lead-in vertices and the vertices of a straight run meet their chords at the same few
// roundings, so in the reference tree about nine turns in ten find their angle made before.
#include <cstdint>
#include <cstring>

#include "dadedor/node_core/GeometryHelpers.h"

namespace BranchKeptAngles {

class CKeptAngles
{
public:
    // AngleOfCosine(c), bit for bit.
    float Get(float c)
    {
        if (!(c > -1.0f && c < 1.0f))
            return AngleOfCosine(c);  // the ends and NaN take no arc cosine
        uint32_t uiBits = 0;
        std::memcpy(&uiBits, &c, sizeof uiBits);
        const uint32_t uiKey = uiBits ^ kOneBits;
        SSlot& slot = m_aSlots[(uiKey * 0x9E3779B1u) >> (32 - kSlotBits)];
        if (slot.uiKey != uiKey)
            Keep(slot, uiKey, c);
        return slot.fAngle;
    }

private:
    static constexpr unsigned kSlotBits = 10;
    // Keys are the cosine's bits with 1's bits flipped: 1 is never kept, so zeroed slots are
    // empty.
    static constexpr uint32_t kOneBits = 0x3F800000u;
    struct SSlot
    {
        uint32_t uiKey;
        float fAngle;
    };
    // The slot's angle made anew (out of line: most turns find theirs).
    __attribute__((noinline)) static void Keep(SSlot& slot, uint32_t uiKey, float c)
    {
        slot.uiKey = uiKey;
        slot.fAngle = AngleOfCosine(c);
    }
    SSlot m_aSlots[size_t{1} << kSlotBits] = {};
};

}  // namespace BranchKeptAngles
