/*
 * Decides before decoding whether an image file is worth reading, and gives the reason when it is
 * not. LumImageFileFits asks LumImageFileProblem and prints its answer as a warning. That function
 * first has Targa files measured against their own header, then compares the memory a decoded
 * picture would need with what the process has left. A file that cannot be opened or whose header
 * cannot be loaded counts as having no problem here, so that the decoder reports it.
 */
#include "lumcommon_source/LumImageCheck.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumProcessMemory.h"
#include "lumcommon_source/LumRegularFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace {
// Bytes the decoded image takes per pixel beyond its own: the 32-bit copy a bitmap is
// converted to and the copy the caller keeps.
constexpr uint64_t kCopiesPerPixel = 8;

// Rounds up, so 1 byte counts as 1 MB. The limit in the message is rounded down, which keeps the
// printed need above the printed limit.
uint64_t Megabytes(uint64_t uBytes) { return (uBytes + (1u << 20) - 1) >> 20; }

// Targa numbers are little-endian; joining the bytes by hand works on any host byte order.
uint32_t Little16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

// Whether a Targa file holds all the pixels its header claims; false with the reason otherwise.
bool TargaComplete(const std::string& path, std::string& reason)
{
    FILE* pFile = LumOpenRegularFile(path, "rb");
    if (pFile == nullptr)
        return true;  // the decoder says why
    unsigned char h[18] = {};
    bool bComplete = true;
    if (std::fread(h, 1, sizeof h, pFile) != sizeof h)
    {
        reason = "its header is cut short";
        bComplete = false;
    }
    const int nType = h[2];
    const uint64_t uPixels = static_cast<uint64_t>(Little16(h + 12)) * Little16(h + 14);
    // Bits are rounded up to whole bytes: 15 bits take 2.
    const uint64_t uPixelBytes = (static_cast<uint64_t>(h[16]) + 7) / 8;
    const uint64_t uMapBytes = h[1] != 0 ? Little16(h + 5) * ((static_cast<uint64_t>(h[7]) + 7) / 8) : 0;
    // Pixels start after the 18-byte header, the identification field and the colour map: no field
    // and 256 map entries of 24 bits give 18 + 768 = 786.
    const long nData = 18 + static_cast<long>(h[0]) + static_cast<long>(uMapBytes);
    if (bComplete && (nType == 1 || nType == 2 || nType == 3))
    {
        std::fseek(pFile, 0, SEEK_END);
        const uint64_t uSize = static_cast<uint64_t>(std::max(std::ftell(pFile), 0L));
        const uint64_t uNeeded = static_cast<uint64_t>(nData) + uPixels * uPixelBytes;
        // Extra bytes after the pixels are accepted. A 100 x 100 picture of 24 bits without field
        // or map needs 18 + 30000 bytes; a file of 20018 gives "20000 of 30000".
        if (uSize < uNeeded)
        {
            reason = FormatString(
                "its pixel data is cut short (%llu of %llu bytes)",
                static_cast<unsigned long long>(uSize > static_cast<uint64_t>(nData) ? uSize - nData : 0),
                static_cast<unsigned long long>(uPixels * uPixelBytes));
            bComplete = false;
        }
    }
    else if (bComplete && (nType == 9 || nType == 10 || nType == 11) && uPixelBytes > 0)
    {
        // Run-length packets: a header byte, then one pixel (a run) or count pixels.
        std::fseek(pFile, nData, SEEK_SET);
        uint64_t uRead = 0;
        while (uRead < uPixels)
        {
            const int c = std::fgetc(pFile);
            if (c == EOF)
                break;
            // The low seven bits hold the count less one: 0x83 is a run of 4 pixels storing one,
            // 0x03 is 4 pixels stored singly.
            const uint64_t uCount = static_cast<uint64_t>(c & 0x7F) + 1;
            const uint64_t uSkip = (c & 0x80) != 0 ? uPixelBytes : uCount * uPixelBytes;
            // fseek may succeed beyond the end of the file, so the packet's last byte is really
            // read to prove it is there. A pixel size of 0 would make uSkip - 1 wrap, hence the
            // test in the branch above.
            if (std::fseek(pFile, static_cast<long>(uSkip - 1), SEEK_CUR) != 0 || std::fgetc(pFile) == EOF)
                break;
            uRead += uCount;
        }
        // A last packet may run past the picture's end, so only too few pixels count as cut short.
        if (uRead < uPixels)
        {
            reason = FormatString("its pixel data is cut short (%llu of %llu pixels)",
                                  static_cast<unsigned long long>(uRead), static_cast<unsigned long long>(uPixels));
            bComplete = false;
        }
    }
    std::fclose(pFile);
    return bComplete;
}
}  // namespace

// An empty string means no problem was found. Formats that cannot be loaded without pixels skip
// the memory test.
std::string LumImageFileProblem(const std::string& path, int nFreeImageFormat)
{
    const auto format = static_cast<FREE_IMAGE_FORMAT>(nFreeImageFormat);
    std::string reason;
    if (format == FIF_TARGA && !TargaComplete(path, reason))
        return reason;
    if (!FreeImage_FIFSupportsNoPixels(format))
        return std::string();
    FIBITMAP* pHeader = FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS);
    if (pHeader == nullptr)
        return std::string();  // the decoder says why
    const uint64_t uWidth = FreeImage_GetWidth(pHeader), uHeight = FreeImage_GetHeight(pHeader);
    const uint64_t uBits = FreeImage_GetBPP(pHeader);
    FreeImage_Unload(pHeader);
    // At 24 bits a pixel costs 3 + 8 = 11 bytes, so 4000 x 3000 pixels need 132000000 bytes, shown
    // as 126 MB.
    const uint64_t uBytes = uWidth * uHeight * ((uBits + 7) / 8 + kCopiesPerPixel);
    const uint64_t uLeft = LumMemoryLeft();
    // Half of what is left: the rest stays for the model and the export.
    if (uLeft != SIZE_MAX && uBytes > uLeft / 2)
        return FormatString(
            "it claims %llu x %llu pixels, which would take %llu MB, more than the %llu MB this process "
            "may use for it",
            static_cast<unsigned long long>(uWidth), static_cast<unsigned long long>(uHeight),
            static_cast<unsigned long long>(Megabytes(uBytes)), static_cast<unsigned long long>((uLeft / 2) >> 20));
    return std::string();
}

bool LumImageFileFits(const std::string& path, int nFreeImageFormat)
{
    const std::string problem = LumImageFileProblem(path, nFreeImageFormat);
    if (problem.empty())
        return true;
    LumSysApp::PrintMessage("<warning> Image [%s] was not read: %s.\n", path.c_str(), problem.c_str());
    return false;
}
