#pragma once
// The thumbnail stored in a model file: the file is gzip-compressed XML, optionally followed
// (inside the compressed text) by a compiled real-time block that begins "VRT 06.0.0"; the
// root element's children "ThumbnailSize" (a byte count) and "Thumbnail" (those bytes in
// Base64) hold an image, a JPEG as the program writes it. Files are untrusted: every size is
// bounded before anything is allocated for it. Safe on any thread; nothing is shared.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ComInterfaces.h"

// Largest model file read (compressed), largest text inflated from it, largest image side.
constexpr uint64_t kMaxModelFileBytes = uint64_t(256) << 20;
constexpr size_t kMaxModelTextBytes = size_t(256) << 20;
constexpr int kMaxThumbnailSide = 8192;

// Inflates a whole gzip stream and gives the text that is parsed as XML: cut before the last
// "VRT 06.0.0" marker (the byte before the marker goes too) and ended at its first zero byte.
// False when the data is not one complete gzip stream (truncated, corrupt, a failed check),
// inflates to more than kMaxModelTextBytes, or leaves an empty text. Only the text kept is
// allocated: the stream is inflated once to measure it and once more to copy it.
bool ExtractModelText(const unsigned char* pData, size_t nBytes, std::string& text);

// Parses the text, decodes the stored image and converts it into a bitmap block (see
// ComInterfaces.h), owned by the caller. Null when the text does not parse, "ThumbnailSize" is
// missing or not positive or larger than its Base64 text can hold, the text is not Base64,
// the image does not decode or claims more than kMaxThumbnailSide pixels a side, or memory
// runs out. The XML reader's document nodes are bounded (256 MiB): a text of millions of
// empty elements is refused unparsed.
HBITMAP MakeThumbnailBitmap(std::string&& text);
