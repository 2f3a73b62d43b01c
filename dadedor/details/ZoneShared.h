#pragma once
// Small pieces the zone, target and proxy kinds share: their type identifiers from GUID text,
// the class identifier the zone, proxy and cage kinds answer, the selection test without the
// has-skin condition, and the zone kinds' readiness with collection meshes.
#include <array>
#include <cstdint>

#include "lumcommon_source/LumTypes.h"

class CNode;

namespace DetailIds {

// The identifier of GUID text {d1-d2-d3-b0b1-b2...b7}, its words stored little-endian.
constexpr LumTypeId MakeTypeId(uint32_t d1, uint16_t d2, uint16_t d3, const std::array<uint8_t, 8>& b)
{
    LumTypeId id;
    id.m_auiWords[0] = d1;
    id.m_auiWords[1] = static_cast<uint32_t>(d2) | (static_cast<uint32_t>(d3) << 16);
    id.m_auiWords[2] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    id.m_auiWords[3] = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<uint32_t>(b[7]) << 24);
    return id;
}

// {03612FE7-AE31-43AA-B887-5636B717EBC3}: the class of zone, proxy and cage nodes.
constexpr LumTypeId SharedPlacementClassId()
{
    return MakeTypeId(0x03612FE7u, 0xAE31, 0x43AA, {0xB8, 0x87, 0x56, 0x36, 0xB7, 0x17, 0xEB, 0xC3});
}

}  // namespace DetailIds

// The node has a valid position, is neither deleted nor suppressed, and neither it nor its
// generator is hidden; with the flag every node ancestor is placed and visible too. The node
// core's test without its has-skin condition.
bool IsSelectableWithoutSkin(const CNode& node, bool bIncludeAncestors);
