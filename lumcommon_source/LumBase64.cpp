/*
 * Converts between bytes and Base64 text through one alphabet and a decode table derived from it
 * at compile time. Encoding takes three bytes at a time and pads the rest. Decoding runs whole
 * groups quickly, then finishes character by character where a group is partial or holds a bad
 * character.
 */
#include "lumcommon_source/LumBase64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable()
{
    std::array<uint8_t, 256> table{};
    for (auto& v : table)
        v = kInvalid;
    for (int i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    // Padding decodes as zero bits, so it passes the validity test like a letter.
    table[static_cast<uint8_t>('=')] = 0;
    return table;
}

constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

// ORs the six bits of one character into the buffer at bit position nBit (high bits first),
// dropping bits beyond the buffer's end.
void PutSixBits(uint8_t* pBuffer, size_t nSize, size_t nBit, uint8_t uValue)
{
    for (int k = 5; k >= 0; --k, ++nBit)
    {
        const size_t nByte = nBit / 8;
        // For a one-byte buffer the second character starts at bit 6: its top two bits land in the
        // byte and the other four are dropped here.
        if (nByte >= nSize)
            return;
        if ((uValue >> k) & 1)
            pBuffer[nByte] |= static_cast<uint8_t>(0x80u >> (nBit % 8));
    }
}

} // namespace

bool EncodeBase64(const void* pData, size_t nCount, std::string& out)
{
    out.clear();
    if (nCount == 0)
        return true;
    out.reserve(nCount * 4 / 3 + 4);
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    size_t i = 0;
    for (; i + 3 <= nCount; i += 3)
    {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t nRest = nCount - i;
    if (nRest == 1)
    {
        out += kAlphabet[p[i] >> 2];
        out += kAlphabet[(p[i] & 0x03) << 4];
        out += "==";
    }
    else if (nRest == 2)
    {
        out += kAlphabet[p[i] >> 2];
        out += kAlphabet[((p[i] & 0x03) << 4) | (p[i + 1] >> 4)];
        out += kAlphabet[(p[i + 1] & 0x0F) << 2];
        out += '=';
    }
    return true;
}

bool DecodeBase64(std::string_view text, void* pBuffer, size_t nSize)
{
    if (nSize == 0)
        return true;
    // Passing this test also guarantees that text has the nChars characters read below, so the
    // loops need no check against its length.
    if (text.size() * 6 / 8 < nSize)
        return false;
    uint8_t* pOut = static_cast<uint8_t*>(pBuffer);
    std::memset(pOut, 0, nSize);
    // Rounds nSize * 4 / 3 up: 1 byte needs 2 characters, 3 bytes need 4, and 4 bytes need 6.
    const size_t nChars = (nSize * 4 + 2) / 3;
    const auto* pText = reinterpret_cast<const uint8_t*>(text.data());

    // Whole groups of four characters fill three bytes each (nChars >= i + 4 implies the
    // group's three bytes lie inside the buffer).
    size_t i = 0;
    for (; i + 4 <= nChars; i += 4)
    {
        const uint8_t a = kDecode[pText[i]], b = kDecode[pText[i + 1]];
        const uint8_t c = kDecode[pText[i + 2]], d = kDecode[pText[i + 3]];
        // Nothing of this group has been written yet. The loop below stores its good characters
        // and returns false at the bad one.
        if (a == kInvalid || b == kInvalid || c == kInvalid || d == kInvalid)
            break;
        const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | d;
        uint8_t* q = pOut + i / 4 * 3;
        q[0] = static_cast<uint8_t>(v >> 16);
        q[1] = static_cast<uint8_t>(v >> 8);
        q[2] = static_cast<uint8_t>(v);
    }
    // The partial last group, or the group holding a bad character, one character at a time.
    for (; i < nChars; ++i)
    {
        const uint8_t v = kDecode[pText[i]];
        if (v == kInvalid)
            return false;
        PutSixBits(pOut, nSize, i * 6, v);
    }
    return true;
}
