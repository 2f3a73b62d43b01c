#pragma once
// printf-style formatting into std::string. The output buffer starts at twice the format's
// length and grows until the whole text fits, so no text is ever cut.
#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define LUM_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define LUM_PRINTF(fmt, args)
#endif

// The formatted text; an empty or null format gives an empty string.
std::string FormatString(const char* pszFormat, ...) LUM_PRINTF(1, 2);
std::string FormatStringV(const char* pszFormat, va_list args);

// The value in decimal with a comma between groups of three digits: 1200000 gives
// "1,200,000", 0 gives "0", -1234 gives "-1,234".
std::string FormatThousands(int nValue);
