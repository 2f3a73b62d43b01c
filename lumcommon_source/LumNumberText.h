#pragma once
// Numbers as text in the C numeric form (point as decimal separator), whatever the user's
// locale, without touching the process locale. Every number written to or read from a file
// goes through these helpers.
#include <cstdint>
#include <string>
#include <string_view>

// printf "%g" with the given precision (default 6): "0.5", "1", "1e+10", "-0.000123".
std::string LumPrintG(double dValue, int nPrecision = 6);
// printf "%d" and "%x".
std::string LumPrintInt(long long nValue);
std::string LumPrintHex(unsigned long long uValue);
// The C runtime's _gcvt(value, digits) form: like "%.<digits>g" but the mantissa always
// keeps its decimal point ("1.", "1.5", "1.e+10").
std::string LumGcvt(double dValue, int nDigits = 6);
// Seven significant digits in the form of the mesh value lists: fixed notation for decimal
// exponents -1 to 6 ("0.5", "1234567"), else one digit, the point, six digits and a signed
// three-digit exponent ("1.234568e+007"); trailing zeros of the fraction dropped, the point
// kept ("1.", "5.e-002", "0."). Appended to out; no allocation beyond out's growth. A NaN is
// written as 0 and an infinity as the largest double of its sign.
void LumAppendSevenDigits(std::string& out, double dValue);
std::string LumPrintSevenDigits(double dValue);

// The shortest text that reads back as the same float (LumParseFloat, or LumParseDouble and a
// cast to float): at most nine significant digits, fixed or exponent form, whichever is shorter
// ("0.242535844", "1234567", "1e+10", "-0"). NaN and infinities as LumPrintG.
std::string LumPrintFloatExact(float fValue);
// LumPrintFloatExact and LumPrintRealExact into a buffer of kExactTextBytes, without an
// allocation: the length of the text (no terminating zero).
constexpr size_t kExactTextBytes = 40;
size_t LumFormatFloatExact(float fValue, char* pBuffer);
size_t LumFormatRealExact(double dValue, char* pBuffer);
// The significant digits of a number's text: those of its mantissa from the first non-zero
// one to the last non-zero one ("0.0250" and "2.5e-2" have 2, "0" has 0).
size_t LumSignificantDigits(std::string_view text);
// A double that holds a float value as LumPrintFloatExact; any other double in the shortest
// text that reads back as the same double.
std::string LumPrintRealExact(double dValue);

// strtod/strtol in the C locale: leading white space is skipped, a leading '+' accepted.
// On success the number and the count of characters read (white space included) are
// returned; on failure false and nothing is written.
bool LumParseDouble(std::string_view text, double& dOut, size_t* pnConsumed = nullptr);
bool LumParseFloat(std::string_view text, float& fOut, size_t* pnConsumed = nullptr);
bool LumParseInt(std::string_view text, long long& nOut, size_t* pnConsumed = nullptr);
bool LumParseInt(std::string_view text, int& nOut, size_t* pnConsumed = nullptr);

// atof/atoi semantics for attribute and child values: the leading number, or 0.
double LumToDouble(std::string_view text);
int LumToInt(std::string_view text);
