#pragma once
// Small text helpers of the asset files: splitting at a character and the number rules of the
// mesh formats. Numbers are read by hand in the C form (point as decimal separator), whatever
// the locale. Pure functions, safe on any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lumcommon_source/LumVector.h"

// The text after the last cChar; empty when it does not occur.
std::string TextAfterLast(std::string_view text, char cChar);
// The text before the last cChar; the whole text when it does not occur.
std::string TextBeforeLast(std::string_view text, char cChar);
// The text up to and including the last byte that is one of the bytes of set; empty when none
// is (also for an empty text or set). With "/\\" a path's folder with its separator.
std::string TextThroughLastOf(std::string_view text, std::string_view set);
// The text after the last byte that is one of the bytes of set; the whole text when none is
// (also for an empty set). With "/\\" a path's file name.
std::string TextAfterLastOfOrAll(std::string_view text, std::string_view set);
// Lower-cases A to Z in place; every other byte stays (no locale is consulted).
void MakeLowerCase(std::string& text);

// sRGB-encoded colour components (IEC 61966-2-1) to linear light, in single precision: c up to
// 0.04045 becomes c / 12.92, a larger one ((c + 0.055) / 1.055) ^ 2.4. Alpha is copied.
LumVector3 ColorToLinearRgb(const LumVector3& color);
LumVector4 ColorToLinearRgba(const LumVector4& color);

// Reads one number at *ppCursor (not beyond pEnd) after skipping blanks (space, tab, line feed,
// carriage return): optional sign, digits, optional "." and digits (single precision, each
// fraction digit a tenth of the previous weight), optional exponent ("e"/"E", optional blanks,
// optional sign, digits). The cursor is left after the number; text that holds no digits reads 0
// and the cursor moves past it to the next blank. False only when the text was used up before a
// number started.
bool ReadFloatToken(const char** ppCursor, const char* pEnd, float& fOut);

// One number word of the mesh text formats by the rule above; an empty or digitless word gives 0.
float ParseNumberText(std::string_view text);

// Fills up to nCount values from a blank-separated list, the i-th at pDestination + i x
// nStrideBytes; stops when the text is used up, leaving the remaining entries untouched.
// Returns the number of values stored.
size_t ParseFloatList(std::string_view text, void* pDestination, size_t nStrideBytes, size_t nCount);
// Integers: optional "-", decimal digits (a number without digits reads 0); values outside the
// 32-bit range are clamped to it.
size_t ParseIntList(std::string_view text, void* pDestination, size_t nStrideBytes, size_t nCount);
