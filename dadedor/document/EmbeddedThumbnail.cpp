/*
 * Loads a model file under a text cap and decodes the thumbnail bytes kept in its root, giving an
 * empty list when a step fails; the stop flag is looked at after the load and again before
 * decoding.
 */
#include "dadedor/document/EmbeddedThumbnail.h"

#include <cstdint>
#include <new>

#include "lumcommon_source/LumMasterXMLInterface.h"

std::vector<unsigned char> ReadEmbeddedThumbnail(const std::string& path, const std::atomic<bool>* pStop)
{
    const auto Stopped = [pStop] { return pStop != nullptr && pStop->load(); };
    LumMasterXMLInterface xml;
    xml.SetMaxTextBytes(kThumbnailReadMaxTextBytes);
    if (!xml.LoadFile(path) || !xml.IsValid() || Stopped())
        return {};
    // A missing size reads as 0 and ends here; 400 Base64 characters admit at most 300 bytes.
    const int nSize = xml.ReadChildInt("ThumbnailSize", 0);
    if (nSize <= 0)
        return {};
    // Base64 holds three bytes in every four characters.
    if (static_cast<uint64_t>(nSize) > xml.ReadChildString("Thumbnail", std::string()).size() * uint64_t(3) / 4)
        return {};
    std::vector<unsigned char> bytes;
    try
    {
        bytes.resize(static_cast<size_t>(nSize));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    if (Stopped() || !xml.ReadChildBinary("Thumbnail", bytes.data(), bytes.size()))
        return {};
    return bytes;
}
