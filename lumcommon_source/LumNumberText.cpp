#include "lumcommon_source/LumNumberText.h"

#include <cstddef>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

size_t SkipSpace(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
        ++i;
    return i;
}

// Plain decimal text ("-12.5", "0.001", "1e-05") whose digits fit 2^53 and whose decimal
// exponent is within 22: the value is one correctly rounded multiplication or division of two
// exact doubles (Clinger's fast path), so it equals from_chars. False for anything else (more
// digits, larger exponents, words), which from_chars then reads. nConsumed as from_chars.
bool ParsePlainDecimal(const char* pBegin, const char* pEnd, double& dOut, size_t& nConsumed)
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = pBegin;
    const bool bNegative = p < pEnd && *p == '-';
    if (bNegative)
        ++p;
    uint64_t uMantissa = 0;
    int nDigits = 0, nFraction = 0;
    for (; p < pEnd && *p >= '0' && *p <= '9'; ++p, ++nDigits)
        uMantissa = uMantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (p < pEnd && *p == '.')
        for (++p; p < pEnd && *p >= '0' && *p <= '9'; ++p, ++nDigits, ++nFraction)
            uMantissa = uMantissa * 10 + static_cast<uint64_t>(*p - '0');
    // 19 digits cannot overflow the mantissa.
    if (nDigits == 0 || nDigits > 19 || uMantissa > (uint64_t(1) << 53))
        return false;
    int nExponent = 0;
    if (p < pEnd && (*p == 'e' || *p == 'E'))
    {
        const char* q = p + 1;
        const bool bNegativeExponent = q < pEnd && *q == '-';
        if (q < pEnd && (*q == '-' || *q == '+'))
            ++q;
        if (q == pEnd || *q < '0' || *q > '9')
            return false;
        for (; q < pEnd && *q >= '0' && *q <= '9' && nExponent < 1000; ++q)
            nExponent = nExponent * 10 + (*q - '0');
        if (q < pEnd && *q >= '0' && *q <= '9')
            return false;
        nExponent = bNegativeExponent ? -nExponent : nExponent;
        p = q;
    }
    const int nPower = nExponent - nFraction;
    double d = 0.0;
    if (uMantissa != 0)
    {
        if (nPower < -22 || nPower > 22)
            return false;
        d = nPower >= 0 ? static_cast<double>(uMantissa) * kPow10[nPower]
                        : static_cast<double>(uMantissa) / kPow10[-nPower];
    }
    dOut = bNegative ? -d : d;
    nConsumed = static_cast<size_t>(p - pBegin);
    return true;
}

// from_chars does not take a leading '+', and strtod's "inf"/"nan" spellings are not numbers
// of our files; both are handled the C way except that non-finite words are refused.
template <typename T>
bool ParseFloating(std::string_view text, T& out, size_t* pnConsumed)
{
    size_t i = SkipSpace(text);
    const size_t nStart = i;
    if (i < text.size() && text[i] == '+')
        ++i;
    if (i < text.size() && text[i] == '-' && nStart != i)
        return false;  // "+-1"
    T value{};
    const char* pBegin = text.data() + i;
    if constexpr (std::is_same_v<T, double>)
    {
        size_t nPlain = 0;
        if (ParsePlainDecimal(pBegin, text.data() + text.size(), value, nPlain))
        {
            out = value;
            if (pnConsumed)
                *pnConsumed = i + nPlain;
            return true;
        }
    }
    const auto result = std::from_chars(pBegin, text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range)
    {
        // strtod answers +-HUGE_VAL or 0 here; keep the sign and clamp to the largest finite value.
        const bool bNegative = *pBegin == '-';
        const char* p = pBegin + (bNegative ? 1 : 0);
        bool bTiny = true;
        while (p < result.ptr && *p != 'e' && *p != 'E')
        {
            if (*p >= '1' && *p <= '9')
                bTiny = false;
            ++p;
        }
        // A large mantissa with a negative exponent is still tiny; the exponent sign decides.
        if (p < result.ptr && p + 1 < result.ptr && p[1] == '-')
            bTiny = true;
        value = bTiny ? T(0) : (bNegative ? -std::numeric_limits<T>::max() : std::numeric_limits<T>::max());
    }
    out = value;
    if (pnConsumed)
        *pnConsumed = static_cast<size_t>(result.ptr - text.data());
    return true;
}

} // namespace

std::string LumPrintG(double dValue, int nPrecision)
{
    char buffer[64];
    if (std::isnan(dValue))
        return std::signbit(dValue) ? "-nan" : "nan";
    if (std::isinf(dValue))
        return dValue < 0 ? "-inf" : "inf";
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), dValue, std::chars_format::general, nPrecision);
    std::string text(buffer, result.ptr);
    // to_chars writes the exponent with at least two digits, as printf does.
    return text;
}

std::string LumPrintInt(long long nValue)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), nValue);
    return std::string(buffer, result.ptr);
}

std::string LumPrintHex(unsigned long long uValue)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), uValue, 16);
    return std::string(buffer, result.ptr);
}

std::string LumGcvt(double dValue, int nDigits)
{
    std::string text = LumPrintG(dValue, nDigits);
    if (text.find_first_of("ni") != std::string::npos && text.find('e') == std::string::npos)
        return text;  // nan, inf
    const size_t nExponent = text.find('e');
    const std::string mantissa = text.substr(0, nExponent);
    if (mantissa.find('.') == std::string::npos)
        text.insert(mantissa.size(), ".");
    return text;
}

void LumAppendSevenDigits(std::string& out, double dValue)
{
    if (std::isnan(dValue))
        dValue = 0.0;
    else if (std::isinf(dValue))
        dValue = dValue < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    // "d.dddddde[+-]x..": the seven digits and the exponent after rounding.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), dValue, std::chars_format::scientific, 6);
    const char* p = buffer;
    if (*p == '-')
        out += *p++;
    char digits[7];
    digits[0] = *p++;
    ++p;  // the point
    for (int i = 1; i < 7; ++i)
        digits[i] = *p++;
    ++p;  // 'e'
    const bool bNegativeExponent = *p++ == '-';
    int nExponent = 0;
    for (; p < result.ptr; ++p)
        nExponent = 10 * nExponent + (*p - '0');
    if (bNegativeExponent)
        nExponent = -nExponent;
    const bool bZero = dValue == 0.0;
    if (bZero)
        nExponent = -1;

    // The digits after the point, without its trailing zeros.
    auto appendFraction = [&out](const char* pFraction, int nCount) {
        while (nCount > 0 && pFraction[nCount - 1] == '0')
            --nCount;
        out.append(pFraction, static_cast<size_t>(nCount));
    };
    if (nExponent >= -1 && nExponent <= 6)
    {
        if (nExponent == -1)
        {
            out += "0.";
            if (!bZero)
                appendFraction(digits, 7);
        }
        else
        {
            out.append(digits, static_cast<size_t>(nExponent + 1));
            if (nExponent < 6)
            {
                out += '.';
                appendFraction(digits + nExponent + 1, 6 - nExponent);
            }
        }
        return;
    }
    out += digits[0];
    out += '.';
    appendFraction(digits + 1, 6);
    out += 'e';
    out += nExponent < 0 ? '-' : '+';
    const int nMagnitude = nExponent < 0 ? -nExponent : nExponent;
    char exponent[8];
    const auto written = std::to_chars(exponent, exponent + sizeof(exponent), nMagnitude);
    for (std::ptrdiff_t n = written.ptr - exponent; n < 3; ++n)
        out += '0';
    out.append(exponent, written.ptr);
}

std::string LumPrintSevenDigits(double dValue)
{
    std::string text;
    LumAppendSevenDigits(text, dValue);
    return text;
}

size_t LumFormatFloatExact(float fValue, char* pBuffer)
{
    if (!std::isfinite(fValue))
    {
        const std::string text = LumPrintG(static_cast<double>(fValue));
        std::memcpy(pBuffer, text.data(), text.size());
        return text.size();
    }
    char* const pEnd = pBuffer + kExactTextBytes;
    auto result = std::to_chars(pBuffer, pEnd, fValue);
    // The fixed form of a large whole number spells out all its digits ("1383795261440"): more
    // than the float holds. The exponent form then has only the shortest digits. A text of
    // nine characters or fewer has no more digits than that.
    if (result.ptr - pBuffer > 9 &&
        LumSignificantDigits(std::string_view(pBuffer, static_cast<size_t>(result.ptr - pBuffer))) > 9)
        result = std::to_chars(pBuffer, pEnd, fValue, std::chars_format::scientific);
    // Readers that take the text as a double and then cast it round twice; for a handful of
    // floats the shortest text then lands on the neighbour, and nine digits do not.
    double dBack = 0.0;
    if (!LumParseDouble(std::string_view(pBuffer, static_cast<size_t>(result.ptr - pBuffer)), dBack) ||
        static_cast<float>(dBack) != fValue)
        result = std::to_chars(pBuffer, pEnd, fValue, std::chars_format::general, 9);
    return static_cast<size_t>(result.ptr - pBuffer);
}

std::string LumPrintFloatExact(float fValue)
{
    char buffer[kExactTextBytes];
    return std::string(buffer, LumFormatFloatExact(fValue, buffer));
}

size_t LumSignificantDigits(std::string_view text)
{
    size_t nDigits = 0, nZeros = 0;
    bool bLeading = true;
    for (char c : text)
    {
        if (c == 'e' || c == 'E')
            break;
        if (c < '0' || c > '9' || (bLeading && c == '0'))
            continue;
        bLeading = false;
        nZeros = c == '0' ? nZeros + 1 : 0;
        ++nDigits;
    }
    return nDigits - nZeros;
}

size_t LumFormatRealExact(double dValue, char* pBuffer)
{
    const float fValue = static_cast<float>(dValue);
    if (!std::isfinite(dValue) || static_cast<double>(fValue) == dValue)
        return LumFormatFloatExact(fValue, pBuffer);
    return static_cast<size_t>(std::to_chars(pBuffer, pBuffer + kExactTextBytes, dValue).ptr - pBuffer);
}

std::string LumPrintRealExact(double dValue)
{
    char buffer[kExactTextBytes];
    return std::string(buffer, LumFormatRealExact(dValue, buffer));
}

bool LumParseDouble(std::string_view text, double& dOut, size_t* pnConsumed)
{
    return ParseFloating(text, dOut, pnConsumed);
}

bool LumParseFloat(std::string_view text, float& fOut, size_t* pnConsumed)
{
    double d = 0.0;
    if (!ParseFloating(text, d, pnConsumed))
        return false;
    if (d > std::numeric_limits<float>::max())
        d = std::numeric_limits<float>::max();
    else if (d < -std::numeric_limits<float>::max())
        d = -std::numeric_limits<float>::max();
    fOut = static_cast<float>(d);
    return true;
}

bool LumParseInt(std::string_view text, long long& nOut, size_t* pnConsumed)
{
    size_t i = SkipSpace(text);
    if (i < text.size() && text[i] == '+')
    {
        ++i;
        if (i < text.size() && text[i] == '-')
            return false;
    }
    long long value = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        value = text[i] == '-' ? LLONG_MIN : LLONG_MAX;
    nOut = value;
    if (pnConsumed)
        *pnConsumed = static_cast<size_t>(result.ptr - text.data());
    return true;
}

bool LumParseInt(std::string_view text, int& nOut, size_t* pnConsumed)
{
    long long n = 0;
    if (!LumParseInt(text, n, pnConsumed))
        return false;
    nOut = n > INT_MAX ? INT_MAX : (n < INT_MIN ? INT_MIN : static_cast<int>(n));
    return true;
}

double LumToDouble(std::string_view text)
{
    double d = 0.0;
    return LumParseDouble(text, d) ? d : 0.0;
}

int LumToInt(std::string_view text)
{
    int n = 0;
    return LumParseInt(text, n) ? n : 0;
}
