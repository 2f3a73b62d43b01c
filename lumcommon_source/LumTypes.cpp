/*
 * Converts LumGuid values to and from their 16-byte stored form and orders them. ToBytes and
 * FromBytes mirror each other byte for byte, so a change to one layout needs the same change in
 * the other. They shift instead of copying memory, which keeps the stored form the same on every
 * host byte order.
 */
#include "lumcommon_source/LumTypes.h"

void LumGuid::ToBytes(uint8_t out[16]) const
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(m_uiData1 >> (8 * i));
    out[4] = static_cast<uint8_t>(m_usData2);
    out[5] = static_cast<uint8_t>(m_usData2 >> 8);
    out[6] = static_cast<uint8_t>(m_usData3);
    out[7] = static_cast<uint8_t>(m_usData3 >> 8);
    std::memcpy(out + 8, m_aucData4, 8);
}

LumGuid LumGuid::FromBytes(const uint8_t in[16])
{
    LumGuid g;
    // Each byte is widened to uint32_t before its shift, because a byte promoted to int could
    // overflow the sign bit at << 24.
    g.m_uiData1 = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    g.m_usData2 = static_cast<uint16_t>(in[4] | in[5] << 8);
    g.m_usData3 = static_cast<uint16_t>(in[6] | in[7] << 8);
    std::memcpy(g.m_aucData4, in + 8, 8);
    return g;
}

bool LumGuid::IsNull() const
{
    return *this == LumGuid();
}

// Orders by numeric words, then by the last eight bytes, and agrees with operator==, so ids can
// serve as sorted keys. This is not the order of the stored bytes: m_uiData1 of 1 sorts before
// 256, although 01 00 compares above 00 01.
bool operator<(const LumGuid& a, const LumGuid& b)
{
    if (a.m_uiData1 != b.m_uiData1)
        return a.m_uiData1 < b.m_uiData1;
    if (a.m_usData2 != b.m_usData2)
        return a.m_usData2 < b.m_usData2;
    if (a.m_usData3 != b.m_usData3)
        return a.m_usData3 < b.m_usData3;
    return std::memcmp(a.m_aucData4, b.m_aucData4, 8) < 0;
}
