/*
 * Turns text into numbers and pieces of strings by walking a pointer towards a fixed end, never
 * relying on a terminating zero. The float readers share ScanNumber, which consumes what it
 * recognises and reports whether there were mantissa digits; ReadFloatToken adds the skipping of
 * blanks and digitless words, and ParseFloatList repeats it per entry. ParseIntList has its own
 * loop, since it must clamp instead of round. No state is kept between calls except the caller's
 * cursor.
 */
#include "dadedor/assets/AssetText.h"

#include <cmath>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(const char*& p, const char* pEnd)
{
    while (p < pEnd && IsBlank(*p))
        ++p;
}

// The number at p (no leading blanks); sets bDigits when any mantissa digit was read.
float ScanNumber(const char*& p, const char* pEnd, bool& bDigits)
{
    // "-12.5e2" runs as sign, 12, fraction 0.5, exponent 2, giving -1250. Scanning stops at the
    // first character that does not fit, so "12abc" gives 12 and leaves p at "abc".
    bDigits = false;
    bool bNegative = false;
    if (p < pEnd && (*p == '-' || *p == '+'))
        bNegative = *p++ == '-';
    float fValue = 0.0f;
    while (p < pEnd && IsDigit(*p))
    {
        fValue = fValue * 10.0f + static_cast<float>(*p++ - '0');
        bDigits = true;
    }
    if (p < pEnd && *p == '.')
    {
        // The point is consumed even without digits around it: "5." is 5, while a lone "." leaves
        // bDigits false.
        ++p;
        // The fraction is summed on its own and added once: added digit by digit to a large
        // integer part, its small terms would be rounded away.
        float fWeight = 0.1f;
        float fFraction = 0.0f;
        while (p < pEnd && IsDigit(*p))
        {
            fFraction += static_cast<float>(*p++ - '0') * fWeight;
            fWeight *= 0.1f;
            bDigits = true;
        }
        fValue += fFraction;
    }
    // An exponent needs a mantissa before it, so "e5" is not read as a number here and
    // ReadFloatToken skips it as a word.
    if (bDigits && p < pEnd && (*p == 'e' || *p == 'E'))
    {
        ++p;
        SkipBlanks(p, pEnd);
        bool bNegativeExponent = false;
        if (p < pEnd && (*p == '-' || *p == '+'))
            bNegativeExponent = *p++ == '-';
        int nExponent = 0;
        while (p < pEnd && IsDigit(*p))
        {
            // The exponent stops growing once it reaches 100000, so it stays below 1000000 and
            // cannot overflow the int; the remaining digits are still consumed.
            if (nExponent < 100000)
                nExponent = nExponent * 10 + (*p - '0');
            ++p;
        }
        // A zero mantissa skips the power: 0 times an infinite pow result would be NaN for text
        // such as "0e999".
        if (nExponent != 0 && fValue != 0.0f)
            fValue = static_cast<float>(fValue * std::pow(10.0, bNegativeExponent ? -nExponent : nExponent));
    }
    return bNegative ? -fValue : fValue;
}

} // namespace

std::string TextAfterLast(std::string_view text, char cChar)
{
    const size_t n = text.rfind(cChar);
    return n == std::string_view::npos ? std::string() : std::string(text.substr(n + 1));
}

std::string TextBeforeLast(std::string_view text, char cChar)
{
    const size_t n = text.rfind(cChar);
    return std::string(n == std::string_view::npos ? text : text.substr(0, n));
}

std::string TextThroughLastOf(std::string_view text, std::string_view set)
{
    if (set.empty())
        return std::string();
    const size_t n = text.find_last_of(set);
    return n == std::string_view::npos ? std::string() : std::string(text.substr(0, n + 1));
}

std::string TextAfterLastOfOrAll(std::string_view text, std::string_view set)
{
    if (set.empty())
        return std::string(text);
    const size_t n = text.find_last_of(set);
    return std::string(n == std::string_view::npos ? text : text.substr(n + 1));
}

void MakeLowerCase(std::string& text)
{
    // Bytes above 127 are untouched, so UTF-8 sequences stay intact.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

namespace {

float SrgbToLinear(float c)
{
    // Negative components take the linear branch too, so pow never sees a negative base.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

} // namespace

LumVector3 ColorToLinearRgb(const LumVector3& color)
{
    return LumVector3{SrgbToLinear(color.x), SrgbToLinear(color.y), SrgbToLinear(color.z)};
}

LumVector4 ColorToLinearRgba(const LumVector4& color)
{
    return LumVector4{SrgbToLinear(color.x), SrgbToLinear(color.y), SrgbToLinear(color.z), color.w};
}

bool ReadFloatToken(const char** ppCursor, const char* pEnd, float& fOut)
{
    fOut = 0.0f;
    const char* p = *ppCursor;
    SkipBlanks(p, pEnd);
    if (p >= pEnd)
    {
        *ppCursor = p;
        return false;
    }
    bool bDigits = false;
    const float fValue = ScanNumber(p, pEnd, bDigits);
    if (bDigits)
        fOut = fValue;
    else
    {
        // Moving to the next blank guarantees progress: "abc 3" reads as 0 and then 3, not as 0
        // over and over.
        while (p < pEnd && !IsBlank(*p))
            ++p;
    }
    *ppCursor = p;
    return true;
}

float ParseNumberText(std::string_view text)
{
    const char* p = text.data();
    const char* pEnd = p + text.size();
    SkipBlanks(p, pEnd);
    bool bDigits = false;
    return ScanNumber(p, pEnd, bDigits);  // a digitless word is 0 (or -0 after a "-")
}

size_t ParseFloatList(std::string_view text, void* pDestination, size_t nStrideBytes, size_t nCount)
{
    const char* p = text.data();
    const char* pEnd = p + text.size();
    unsigned char* pOut = static_cast<unsigned char*>(pDestination);
    size_t i = 0;
    for (; i < nCount; ++i)
    {
        float fValue;
        if (!ReadFloatToken(&p, pEnd, fValue))
            break;
        // Copied bytewise because the stride may put an entry at an address not aligned for float.
        std::memcpy(pOut + i * nStrideBytes, &fValue, sizeof(float));
    }
    return i;
}

size_t ParseIntList(std::string_view text, void* pDestination, size_t nStrideBytes, size_t nCount)
{
    const char* p = text.data();
    const char* pEnd = p + text.size();
    unsigned char* pOut = static_cast<unsigned char*>(pDestination);
    size_t i = 0;
    for (; i < nCount; ++i)
    {
        SkipBlanks(p, pEnd);
        if (p >= pEnd)
            break;
        bool bNegative = false;
        // Only "-" counts as a sign here; "+5" has no leading digit and reads 0.
        if (*p == '-')
        {
            bNegative = true;
            ++p;
        }
        long long nValue = 0;
        bool bDigits = false;
        while (p < pEnd && IsDigit(*p))
        {
            // Accumulation stops once the value is past the 32-bit range, so the 64-bit sum cannot
            // overflow however long the number is. The value is then already large enough for the
            // clamp below.
            if (nValue <= 0x80000000LL)
                nValue = nValue * 10 + (*p - '0');
            ++p;
            bDigits = true;
        }
        // In an integer list "1.5" fills two entries: 1, then 0 for the digitless rest ".5".
        if (!bDigits)
        {
            while (p < pEnd && !IsBlank(*p))
                ++p;
        }
        // Negated before clamping so that -2147483648, which has no positive 32-bit counterpart,
        // is kept exactly.
        if (bNegative)
            nValue = -nValue;
        if (nValue > 0x7FFFFFFFLL)
            nValue = 0x7FFFFFFFLL;
        if (nValue < -0x80000000LL)
            nValue = -0x80000000LL;
        const int32_t n = static_cast<int32_t>(nValue);
        std::memcpy(pOut + i * nStrideBytes, &n, sizeof(int32_t));
    }
    return i;
}
