#pragma once
// Turns by the angle of a cosine (AngleOfCosine's, with that angle's cosine and sine in radians
// as the axis rotation takes them) kept by the thread in slots chosen by a hash of the cosine's
// bits. The spine's turns onto its chords repeat few cosines: a weld's lead-in vertices and the
// vertices of a straight run meet their chords at the same few roundings, so in the reference
// tree about nine turns in ten find theirs made before; the weld rings' tilts of siblings
// mostly repeat theirs too.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/NodeValues.h"
#include "lumcommon_source/LumAngle.h"

namespace BranchKeptAngles {

// A turn by fAngle degrees: fCos and fSin are std::cos and std::sin of fAngle * kLumDegToRad.
struct STurn
{
    float fAngle;
    float fCos;
    float fSin;
};

inline STurn TurnOfCosine(float c)
{
    const float fAngle = AngleOfCosine(c);
    const float fRad = fAngle * kLumDegToRad;
    return STurn{fAngle, std::cos(fRad), std::sin(fRad)};
}

class CKeptAngles
{
public:
    // TurnOfCosine(c), bit for bit.
    STurn Get(float c)
    {
        if (!(c > -1.0f && c < 1.0f))
            return TurnOfCosine(c);  // the ends and NaN are not kept
        const uint32_t uiKey = NodeFloatToBits(c) ^ kOneBits;
        SSlot& slot = m_aSlots[(uiKey * 0x9E3779B1u) >> (32 - kSlotBits)];
        if (slot.uiKey != uiKey)
            Keep(slot, uiKey, c);
        return slot.turn;
    }

private:
    static constexpr unsigned kSlotBits = 10;
    // Keys are the cosine's bits with 1's bits flipped: 1 is never kept, so zeroed slots are
    // empty.
    static constexpr uint32_t kOneBits = 0x3F800000u;
    struct SSlot
    {
        uint32_t uiKey;
        STurn turn;
    };
    // The slot's turn made anew (out of line: most turns find theirs).
    __attribute__((noinline)) static void Keep(SSlot& slot, uint32_t uiKey, float c)
    {
        slot.uiKey = uiKey;
        slot.turn = TurnOfCosine(c);
    }
    SSlot m_aSlots[size_t{1} << kSlotBits] = {};
};

}  // namespace BranchKeptAngles
