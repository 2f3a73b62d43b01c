#pragma once
// The thumbnail a saved model file carries: "ThumbnailSize" bytes, Base64-encoded in the root's
// child "Thumbnail" (a JPEG as the program writes it). Files are untrusted: the text read is
// capped, and the stated size is checked against the Base64 text before anything is allocated.
// Safe on any thread; nothing is shared.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// The largest text inflated from a model file read for its thumbnail.
constexpr size_t kThumbnailReadMaxTextBytes = size_t(256) << 20;

// The encoded image bytes, or empty: the file does not parse, has no positive "ThumbnailSize",
// states more bytes than its Base64 text can hold, or *pStop (may be null) was set before the
// bytes were read.
std::vector<unsigned char> ReadEmbeddedThumbnail(const std::string& path, const std::atomic<bool>* pStop = nullptr);
