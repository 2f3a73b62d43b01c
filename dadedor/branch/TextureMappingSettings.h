#pragma once
// STextureMappingSettings: the texture-coordinate parameters of one branch skin build, filled
// by CBranchNode::GetTextureMappingSettings from the node's values and read by the radial
// profile, the split and the texture-coordinate pass. A plain value made on the stack.
#include <cstdint>
#include <limits>

struct STextureMappingSettings
{
    float m_fTilesPerUnit = 0.0f;   // U tiles per unit of sqrt(radius), or the fractional value
    bool m_bFractional = false;     // the subdivision U count uses the tiles value directly
    float m_fUOffset = 0.0f;
    bool m_bReservedA = false;
    float m_afReservedA[2] = {0.0f, 1.0f};
    float m_fVScale = 0.0f;
    bool m_bVAbsolute = false;      // "UV Mapping:V:Style" "Absolute"
    float m_fVOffset = 0.0f;        // stored negated
    bool m_bReservedB = false;
    float m_afReservedB[2] = {0.0f, 1.0f};
    float m_fUTwist = 0.0f;
    bool m_bFilled = true;
    float m_fRadius = 1.0f;         // the branch radius
    float m_fUTileCount = 1.0f;     // U tiles around a ring
    int32_t m_nUAbsoluteTiles = 1;
    bool m_bVKeepAspect = false;    // "UV Mapping:V:Style" "Relative (keep aspect ratio)"
    bool m_bFreeExtension = false;  // map an extension as a free branch
    bool m_bVFromStart = true;      // "UV Mapping:V:Anchor" "Start"
    float m_afReservedC[2] = {0.0f, 1.0f};
};

// The U tiles around a ring from its unrounded count: std::floor(fCount), at least 1, and 1
// where the count is not finite. Below 2^23 the (positive) count is floored by truncation;
// from 2^23 on every float is whole already.
inline float UTileCountOf(float fCount)
{
    if (!(fCount >= 1.0f) || !(fCount <= std::numeric_limits<float>::max()))
        return 1.0f;
    return fCount < 8388608.0f ? static_cast<float>(static_cast<int32_t>(fCount)) : fCount;
}
