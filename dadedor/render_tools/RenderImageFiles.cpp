/*
 * Turns a render's settings into file names and its pixels into finished pictures. FramePattern is
 * called for the whole sequence, and its result then goes to RowImageFileName or ExrFrameFileName
 * for each frame, both of which split the name the same way. CombineAlpha works in place and has
 * to run before the picture is saved or copied into a layer. WriteExrFrame only borrows the
 * layers' pixels, so the caller keeps them alive until it returns. No state is kept between calls.
 */
#include "dadedor/render_tools/RenderImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>

namespace
{
std::string Lowered(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void SplitName(const std::string& fileName, std::string& base, std::string& extension)
{
    const size_t nDot = fileName.rfind('.');
    base = nDot == std::string::npos ? fileName : fileName.substr(0, nDot);
    extension = nDot == std::string::npos ? std::string() : Lowered(fileName.substr(nDot + 1));
}
}  // namespace

std::string FramePattern(int nFrameCount)
{
    // Counts of zero or less skip the logarithm, which has no finite value there. 9999 gives 4
    // digits and 10000 gives 5.
    int nDigits = nFrameCount > 0 ? static_cast<int>(std::log10(static_cast<double>(nFrameCount))) + 1 : 1;
    nDigits = std::max(nDigits, 4);
    char text[16];
    // The doubled percent sign survives as one, so 4 digits produce "_%04d".
    std::snprintf(text, sizeof(text), "_%%0%dd", nDigits);
    return text;
}

std::string FormatFrame(const std::string& pattern, int nFrame)
{
    char text[64];
    // The pattern is itself the format string, so it must hold exactly one int conversion, as
    // FramePattern builds it.
    std::snprintf(text, sizeof(text), pattern.c_str(), nFrame);
    return text;
}

bool IsExrFileName(const std::string& fileName)
{
    // The length test comes first because size() - 4 would wrap around for shorter names.
    return fileName.size() >= 4 && Lowered(fileName.substr(fileName.size() - 4)) == ".exr";
}

std::string RowImageFileName(const std::string& fileName, const std::string& suffix, bool bSequence, int nFrame,
                             const std::string& pattern)
{
    std::string base, extension;
    SplitName(fileName, base, extension);
    std::string name = base;
    // "a.PNG" with suffix "rgb" and frame 7 of a short sequence becomes "a_rgb_0007.png".
    if (!suffix.empty())
        name += (suffix[0] == '_' ? "" : "_") + suffix;
    if (bSequence)
        name += FormatFrame(pattern, nFrame);
    return name + "." + extension;
}

std::string ExrFrameFileName(const std::string& fileName, bool bSequence, int nFrame, const std::string& pattern)
{
    std::string base, extension;
    SplitName(fileName, base, extension);
    return base + (bSequence ? FormatFrame(pattern, nFrame) : std::string()) + "." + extension;
}

void CombineAlpha(uint8_t* pAlpha, int nAlphaPitch, const uint8_t* pColor, int nColorPitch, int nWidth, int nHeight,
                  bool bHalf)
{
#pragma omp parallel for schedule(static)
    // Each pass writes only its own alpha row, so the rows can run in parallel.
    for (int y = 0; y < nHeight; ++y)
    {
        uint8_t* a = pAlpha + static_cast<size_t>(y) * nAlphaPitch;
        const uint8_t* c = pColor + static_cast<size_t>(y) * nColorPitch;
        for (int x = 0; x < nWidth; ++x)
        {
            if (!bHalf)
            {
                uint8_t* p = a + 4 * x;
                // The luminance has to be taken before the copy below overwrites these channels. B
                // 10, G 20, R 30 give 21.4, stored as 21.
                const float fLum = 0.21f * p[2] + 0.72f * p[1] + 0.07f * p[0];
                p[3] = static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, fLum)));
                std::memcpy(p, c + 3 * x, 3);
                continue;
            }
            // Offsets are in halves here but in bytes for the colour row, where a pixel takes 6.
            // The luminance is not clamped, so values above 1 survive.
            Imath::half* p = reinterpret_cast<Imath::half*>(a) + 4 * x;
            const float fLum = 0.21f * static_cast<float>(p[2]) + 0.72f * static_cast<float>(p[1]) +
                               0.07f * static_cast<float>(p[0]);
            p[3] = Imath::half(fLum);
            std::memcpy(p, c + 6 * x, 6);
        }
    }
}

bool WriteExrFrame(const std::string& path, int nWidth, int nHeight, const std::vector<SExrLayer>& vLayers,
                   std::string& error)
{
    try
    {
        Imf::Header header(nWidth, nHeight, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                           Imf::ZIP_COMPRESSION);
        Imf::FrameBuffer frame;
        // A later layer with the same prefix takes the names: keep the last of each prefix.
        std::map<std::string, const SExrLayer*> byPrefix;
        // The map points into vLayers, which stays unchanged during the call.
        for (const SExrLayer& layer : vLayers)
            byPrefix[layer.m_sPrefix] = &layer;
        for (const auto& entry : byPrefix)
        {
            const SExrLayer& layer = *entry.second;
            const size_t uiStride = layer.m_bAlpha ? 8 : 6;
            const struct
            {
                // Byte offsets of the 2-byte halves within a B, G, R(, A) pixel.
                const char* m_pszName;
                size_t m_uiOffset;
            } channels[] = {{"R", 4}, {"G", 2}, {"B", 0}, {"A", 6}};
            for (const auto& channel : channels)
            {
                const bool bAlphaChannel = channel.m_pszName[0] == 'A';
                if (bAlphaChannel && !layer.m_bAlpha)
                    continue;
                const std::string name = layer.m_sPrefix + channel.m_pszName;
                header.channels().insert(name, Imf::Channel(Imf::HALF, 1, 1, layer.m_bLinearMarked && !bAlphaChannel));
                // Slice takes a non-const pointer, though writing a file only reads through it.
                // The image starts at (0, 0), so the base address needs no shift.
                frame.insert(name, Imf::Slice(Imf::HALF, const_cast<char*>(reinterpret_cast<const char*>(
                                                             layer.m_pPixels + channel.m_uiOffset)),
                                              uiStride, static_cast<size_t>(layer.m_nPitch), 1, 1, 0.0));
            }
        }
        // The file takes its channel list from the header here, so every channel must be inserted
        // before this point.
        Imf::OutputFile file(path.c_str(), header, Imf::globalThreadCount());
        file.setFrameBuffer(frame);
        file.writePixels(nHeight);
        return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }
}
