#pragma once
// Base64 byte arrays of XML files (RFC 4648 alphabet A-Z a-z 0-9 + /, '=' padding, no line
// breaks). Pure functions; safe on any thread.
#include <cstddef>
#include <string>
#include <string_view>

// Replaces out with the encoding of nCount bytes at pData (four characters per three bytes,
// the last group padded with '='). pData may be null when nCount is 0. Always returns true.
bool EncodeBase64(const void* pData, size_t nCount, std::string& out);

// Decodes text into exactly nSize bytes at pBuffer.
// - text too short to hold nSize bytes (its length * 6 / 8 < nSize): false, buffer untouched;
// - otherwise the buffer is zeroed and filled from the first ceil(nSize * 4 / 3) characters;
//   '=' counts as 0, later characters (padding, extra data) are not looked at;
// - a character outside the alphabet ends the decode with false, the bytes decoded before it
//   staying in the buffer.
// nSize 0 returns true without touching the buffer.
bool DecodeBase64(std::string_view text, void* pBuffer, size_t nSize);
