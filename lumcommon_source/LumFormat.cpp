/*
 * Formats text and integers into strings without a fixed length limit. FormatString only wraps its
 * arguments for FormatStringV, which retries with a larger buffer until the result fits, while
 * FormatThousands builds its digits by hand.
 */
#include "lumcommon_source/LumFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

std::string FormatStringV(const char* pszFormat, va_list args)
{
    if (pszFormat == nullptr || *pszFormat == '\0')
        return std::string();

    size_t nCapacity = 2 * std::strlen(pszFormat) + 1;
    std::vector<char> buffer(nCapacity, '\0');
    for (;;)
    {
        // vsnprintf uses up the list it is given, so each attempt needs a fresh copy of args.
        va_list copy;
        va_copy(copy, args);
        const int nWritten = std::vsnprintf(buffer.data(), buffer.size(), pszFormat, copy);
        va_end(copy);
        if (nWritten < 0)
        {
            // A formatter that reports failure: double the buffer and try again, up to a cap.
            if (buffer.size() > (size_t(1) << 26))
                return std::string();
            buffer.assign(buffer.size() * 2, '\0');
            continue;
        }
        // The returned length excludes the terminator, so a length equal to the buffer size means
        // the last character was lost and another round is needed.
        if (static_cast<size_t>(nWritten) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(nWritten));
        buffer.assign(std::max(static_cast<size_t>(nWritten) + 1, buffer.size() * 2), '\0');
    }
}

std::string FormatString(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string text = FormatStringV(pszFormat, args);
    va_end(args);
    return text;
}

std::string FormatThousands(int nValue)
{
    // The magnitude as unsigned, so the most negative value has one too.
    unsigned int uiMagnitude = nValue < 0 ? 0u - static_cast<unsigned int>(nValue) : static_cast<unsigned int>(nValue);
    char digits[16];
    int nDigits = 0;
    // Runs at least once, so 0 yields the digit "0". Digits are stored lowest first.
    do
    {
        digits[nDigits++] = static_cast<char>('0' + uiMagnitude % 10u);
        uiMagnitude /= 10u;
    } while (uiMagnitude != 0u);
    std::string text = nValue < 0 ? "-" : "";
    for (int i = nDigits - 1; i >= 0; --i)
    {
        text += digits[i];
        // i counts the digits still to come: 1200000 gets commas after i = 6 and i = 3. Testing i
        // > 0 prevents a trailing comma.
        if (i > 0 && i % 3 == 0)
            text += ',';
    }
    return text;
}
