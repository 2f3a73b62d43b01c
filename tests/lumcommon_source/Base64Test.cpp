/*
 * Checks EncodeBase64 and DecodeBase64 with fixed pairs, with round trips over the lengths 0 to
 * 259, and with short, unpadded or malformed texts. The decoder is told how many bytes to deliver,
 * so the tests fill its buffer with a marker beforehand and then look at the bytes behind that
 * size. A decode that fails may already have written part of its result, and the expected buffers
 * record exactly which part.
 */
#include <cstring>
#include <string>
#include <vector>

#include "lumcommon_source/LumBase64.h"
#include "tests/support/TestFixtures.h"

namespace {

struct SVectorCase
{
    const char* m_pszBytes;
    // Given explicitly because some inputs hold zero bytes, where strlen would stop early.
    size_t m_nBytes;
    const char* m_pszText;
};

// RFC 4648 section 10, plus the zero-bits edge cases of one and two trailing bytes.
const SVectorCase kVectors[] = {
    {"", 0, ""},
    {"f", 1, "Zg=="},
    {"fo", 2, "Zm8="},
    {"foo", 3, "Zm9v"},
    {"foob", 4, "Zm9vYg=="},
    {"fooba", 5, "Zm9vYmE="},
    {"foobar", 6, "Zm9vYmFy"},
    {"\x40", 1, "QA=="},
    {"\x40\x00", 2, "QAA="},
    {"\x00\x00\x00", 3, "AAAA"},
    {"\xff\xff\xfe", 3, "///+"},
    {"\xfb\xef\xbe", 3, "++++"},
};

TEST(Base64Test, KnownVectorsEncodeAndDecodeExactly)
{
    for (const SVectorCase& c : kVectors)
    {
        // The old content shows that the encoder replaces the text rather than appending to it.
        std::string text = "stale";
        EXPECT_TRUE(EncodeBase64(c.m_pszBytes, c.m_nBytes, text));
        EXPECT_EQ(text, c.m_pszText);
        std::vector<char> buffer(c.m_nBytes + 1, '#');
        EXPECT_TRUE(DecodeBase64(c.m_pszText, buffer.data(), c.m_nBytes)) << c.m_pszText;
        EXPECT_EQ(std::memcmp(buffer.data(), c.m_pszBytes, c.m_nBytes), 0) << c.m_pszText;
        EXPECT_EQ(buffer[c.m_nBytes], '#') << "wrote past the buffer for " << c.m_pszText;
    }
}

TEST(Base64Test, EveryByteValueAndLengthRoundTrips)
{
    std::vector<unsigned char> bytes(259);
    // Steps of 7 modulo 256 run through all 256 byte values before one repeats: 255, 248, 241 and
    // so on.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(255 - i * 7);
    for (size_t n = 0; n <= bytes.size(); ++n)
    {
        std::string text;
        EncodeBase64(bytes.data(), n, text);
        // Four characters for each group of three bytes begun: n = 4 gives (4 + 2) / 3 * 4 = 8.
        ASSERT_EQ(text.size(), (n + 2) / 3 * 4);
        ASSERT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        std::vector<unsigned char> back(n + 1, 0xA5);
        ASSERT_TRUE(DecodeBase64(text, back.data(), n)) << n;
        ASSERT_EQ(std::memcmp(back.data(), bytes.data(), n), 0) << n;
        ASSERT_EQ(back[n], 0xA5) << n;
    }
}

struct SDecodeCase
{
    const char* m_pszLabel;
    std::string m_text;
    size_t m_nSize;
    bool m_bOk;
    // After a bad character the rest of its group counts as zero bits. In "QU!D", Q is 16 and U is
    // 20, which gives 0x41, then 0x40 from U's low four bits, then 0x00.
    std::vector<unsigned char> m_expected;  // the whole 4-byte buffer afterwards
};

// The buffer starts as AA AA AA AA before every decode.
const SDecodeCase kDecodeCases[] = {
    {"one byte from four characters", "QA==", 1, true, {0x40, 0xAA, 0xAA, 0xAA}},
    {"final zero character left out", "Q==", 1, true, {0x40, 0xAA, 0xAA, 0xAA}},
    {"unpadded two characters", "Zg", 1, true, {'f', 0xAA, 0xAA, 0xAA}},
    {"three bytes into four: too short, untouched", "AAEC", 4, false, {0xAA, 0xAA, 0xAA, 0xAA}},
    {"three bytes into two: first two", "AAEC", 2, true, {0x00, 0x01, 0xAA, 0xAA}},
    {"bad third character keeps what came before", "QU!D", 3, false, {0x41, 0x40, 0x00, 0xAA}},
    {"bad character after the needed ones is not read", "QUJD!!", 3, true, {0x41, 0x42, 0x43, 0xAA}},
    {"byte above 0x7F", std::string("QU\xc3\xa9"), 3, false, {0x41, 0x40, 0x00, 0xAA}},
    {"blank inside", "QU JD", 3, false, {0x41, 0x40, 0x00, 0xAA}},
    {"zero byte inside", std::string("Q\0JD", 4), 3, false, {0x40, 0x00, 0x00, 0xAA}},
    {"empty text into one byte", "", 1, false, {0xAA, 0xAA, 0xAA, 0xAA}},
    {"size zero", "", 0, true, {0xAA, 0xAA, 0xAA, 0xAA}},
};

TEST(Base64Test, DecodeLengthAndAlphabetRules)
{
    for (const SDecodeCase& c : kDecodeCases)
    {
        std::vector<unsigned char> buffer(4, 0xAA);
        EXPECT_EQ(DecodeBase64(c.m_text, buffer.data(), c.m_nSize), c.m_bOk) << c.m_pszLabel;
        EXPECT_EQ(buffer, c.m_expected) << c.m_pszLabel;
    }
}

} // namespace
