#pragma once
// Small value types shared by the whole framework: unique ids, type ids, colours, rectangles.
#include <cfloat>
#include <cstdint>
#include <cstring>

// A 16-byte unique id in GUID layout: one 32-bit word, two 16-bit words, eight bytes.
// ToBytes/FromBytes use the little-endian word order of the stored form.
struct LumGuid
{
    uint32_t m_uiData1 = 0;
    uint16_t m_usData2 = 0;
    uint16_t m_usData3 = 0;
    uint8_t m_aucData4[8] = {};

    void ToBytes(uint8_t out[16]) const;
    static LumGuid FromBytes(const uint8_t in[16]);
    bool IsNull() const;

    friend bool operator==(const LumGuid& a, const LumGuid& b)
    {
        return a.m_uiData1 == b.m_uiData1 && a.m_usData2 == b.m_usData2 && a.m_usData3 == b.m_usData3 &&
               std::memcmp(a.m_aucData4, b.m_aucData4, 8) == 0;
    }
    friend bool operator!=(const LumGuid& a, const LumGuid& b) { return !(a == b); }
    friend bool operator<(const LumGuid& a, const LumGuid& b);
};

// A class's fixed 128-bit type identifier, four 32-bit words.
struct LumTypeId
{
    uint32_t m_auiWords[4] = {};

    friend bool operator==(const LumTypeId& a, const LumTypeId& b)
    {
        return std::memcmp(a.m_auiWords, b.m_auiWords, sizeof(a.m_auiWords)) == 0;
    }
    friend bool operator!=(const LumTypeId& a, const LumTypeId& b) { return !(a == b); }
};

// A type id from its four words in their stored order.
constexpr LumTypeId LumMakeTypeId(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    LumTypeId id;
    id.m_auiWords[0] = a;
    id.m_auiWords[1] = b;
    id.m_auiWords[2] = c;
    id.m_auiWords[3] = d;
    return id;
}

// RGBA colour with float channels in [0, 1].
struct LumColorRGBA
{
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    friend bool operator==(const LumColorRGBA& x, const LumColorRGBA& y)
    {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
};

// Axis-aligned 2-D rectangle; the empty rectangle has its minimum above its maximum.
struct LumRect
{
    float m_fMinX = FLT_MAX, m_fMinY = FLT_MAX;
    float m_fMaxX = -FLT_MAX, m_fMaxY = -FLT_MAX;

    bool IsEmpty() const { return m_fMinX > m_fMaxX || m_fMinY > m_fMaxY; }
};
