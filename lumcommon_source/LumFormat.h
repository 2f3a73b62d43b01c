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
