/*
 * Loads a color image and an alpha image, combines them into one block of BGRA texels and builds
 * the smaller levels behind it, at once or on a worker thread. RequestTexture queues a copy of the
 * request and gives the caller a placeholder; run takes requests off the queue, LoadTexture fills
 * them, and TakeLoadedTexture hands them out. m_pendingMutex guards the queue and the worker flag,
 * m_resultMutex the finished list. Neither is held while an image loads. Texel chains are raw
 * arrays made with new[], and whoever holds the request owns its chain.
 */
#include "dadedor/assets/TextureStreamer.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "lumcommon_source/LumImage.h"
#include "lumcommon_source/LumImageCheck.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumRegularFile.h"

namespace {

constexpr uint32_t kFlatNormal = 0xFF8080FFu;  // B 255, G 128, R 128, A 255
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr int kPlaceholderTexels = 342;        // 16 x 16 down to 1 x 1, and one more

// Pair index 1 is treated as a normal map here and in Downsample; every other index defaults to
// white.
uint32_t DefaultColor(int32_t nPairIndex)
{
    return nPairIndex == 1 ? kFlatNormal : kOpaqueWhite;
}

// Rounds up and leaves powers of two alone: 300 gives 512, 256 gives 256, and 0 gives 1.
uint64_t NextPowerOfTwo(uint64_t n)
{
    uint64_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Identifies and loads one file; null (with bFailed set) when that is not possible.
FIBITMAP* LoadImageFile(const std::string& path, bool& bFailed, float& fWidth, float& fHeight)
{
    if (!LumIsRegularFile(path))
    {
        bFailed = true;
        return nullptr;
    }
    // The file's content decides the format first; its name is asked only when the content is not
    // recognised.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN)
        format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format) || !LumImageFileFits(path, format))
    {
        bFailed = true;
        return nullptr;
    }
    const int nFlags = format == FIF_ICO ? ICO_MAKEALPHA : (format == FIF_JPEG ? JPEG_ACCURATE | JPEG_EXIFROTATE : 0);
    FIBITMAP* pBitmap = FreeImage_Load(format, path.c_str(), nFlags);
    if (pBitmap == nullptr)
    {
        bFailed = true;
        return nullptr;
    }
    // Read after loading, because JPEG_EXIFROTATE may have swapped the sides. This is the image's
    // own size, before PrepareImage scales it.
    fWidth = static_cast<float>(FreeImage_GetWidth(pBitmap));
    fHeight = static_cast<float>(FreeImage_GetHeight(pBitmap));
    return pBitmap;
}

// Brings the image to the size, then standard bitmaps to 32 bits. Null when FreeImage cannot.
FIBITMAP* PrepareImage(FIBITMAP* pBitmap, int nWidth, int nHeight)
{
    // Takes over the bitmap: each step unloads its input, so the caller may use only the returned
    // pointer. A null input, from a file that was missing or failed to load, passes through.
    if (pBitmap == nullptr)
        return nullptr;
    if (static_cast<int>(FreeImage_GetWidth(pBitmap)) != nWidth ||
        static_cast<int>(FreeImage_GetHeight(pBitmap)) != nHeight)
    {
        FIBITMAP* pScaled = FreeImage_Rescale(pBitmap, nWidth, nHeight, FILTER_CATMULLROM);
        FreeImage_Unload(pBitmap);
        pBitmap = pScaled;
    }
    // Other image types, such as 16-bit or float pixels, keep their format; ReadRow converts those
    // row by row.
    if (pBitmap != nullptr && FreeImage_GetImageType(pBitmap) == FIT_BITMAP && FreeImage_GetBPP(pBitmap) != 32)
    {
        FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pBitmap);
        FreeImage_Unload(pBitmap);
        pBitmap = p32;
    }
    return pBitmap;
}

// Row y of the prepared image as BGRA bytes (nWidth texels) into pOut.
void ReadRow(FIBITMAP* pBitmap, int y, int nWidth, unsigned char* pOut)
{
    const BYTE* pLine = FreeImage_GetScanLine(pBitmap, y);
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(pBitmap);
    if (type == FIT_BITMAP)
    {
        for (int x = 0; x < nWidth; ++x)
        {
            // The FI_RGBA constants give FreeImage's byte order on the platform, so the output is
            // BGRA wherever it runs. This branch counts on the 32 bits per texel that PrepareImage
            // provides.
            const BYTE* p = pLine + x * 4;
            pOut[x * 4 + 0] = p[FI_RGBA_BLUE];
            pOut[x * 4 + 1] = p[FI_RGBA_GREEN];
            pOut[x * 4 + 2] = p[FI_RGBA_RED];
            pOut[x * 4 + 3] = p[FI_RGBA_ALPHA];
        }
        return;
    }
    LumConvertImageRow(static_cast<int>(type), pLine, nWidth, pOut);
}

unsigned char AlphaFrom(const unsigned char* pBgra, int32_t nChannel)
{
    // The texel is in BGRA order, so channels 1 to 4 are red, green, blue and alpha. Any other
    // number takes a weighted grey, in which green counts most: pure green gives 183.
    switch (nChannel)
    {
    case 1: return pBgra[2];
    case 2: return pBgra[1];
    case 3: return pBgra[0];
    case 4: return pBgra[3];
    default:
    {
        const float fGrey = 0.21f * pBgra[2] + 0.72f * pBgra[1] + 0.07f * pBgra[0];
        return static_cast<unsigned char>(std::min(255.0f, fGrey));
    }
    }
}

unsigned char ToByte(float fValue)
{
    const float f = fValue * 255.0f;
    // Written as a negated comparison so that NaN also ends as 0. Fractions are cut off, not
    // rounded: 0.5 gives 127.
    if (!(f > 0.0f))
        return 0;
    return f >= 255.0f ? 255 : static_cast<unsigned char>(f);
}

// Level n + 1 (nWidth x nHeight) from level n (twice the size).
void Downsample(const uint32_t* puiSource, int nWidth, int nHeight, uint32_t* puiTarget, bool bNormalMap)
{
    const int nSourceWidth = nWidth * 2;
#pragma omp parallel for schedule(static)
    // Each target texel depends only on its own 2 x 2 source block, so rows can be computed in any
    // order. The source must have exactly twice the target's sides.
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            const uint32_t* p0 = puiSource + static_cast<size_t>(2 * y) * nSourceWidth + 2 * x;
            const uint32_t* p1 = p0 + nSourceWidth;
            const uint32_t auiBlock[4] = {p0[0], p0[1], p1[0], p1[1]};
            float afMean[4] = {0, 0, 0, 0}, afSquares[3] = {0, 0, 0};
            for (uint32_t uiTexel : auiBlock)
                for (int c = 0; c < 4; ++c)
                {
                    const float v = static_cast<float>((uiTexel >> (8 * c)) & 0xFF) / 255.0f;
                    afMean[c] += v * 0.25f;
                    if (c < 3)
                        afSquares[c] += v * v * 0.25f;
                }
            unsigned char aucOut[4];
            if (bNormalMap)
            {
                // Subtracting 0.5 centers the averaged direction on 0. Its length does not matter,
                // since it is brought to 1 next; only normals that cancel each other need the
                // fallback.
                float n[3] = {afMean[0] - 0.5f, afMean[1] - 0.5f, afMean[2] - 0.5f};
                const float fLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (fLength > 1e-6f)
                    for (float& v : n)
                        v /= fLength;
                else
                    n[0] = 1.0f, n[1] = 0.0f, n[2] = 0.0f;  // blue channel first: flat normal (0, 0, 1)
                for (int c = 0; c < 3; ++c)
                    aucOut[c] = ToByte(n[c] * 0.5f + 0.5f);
            }
            else
            {
                // Colors use the root of the mean square, which keeps bright texels from fading:
                // two texels of 255 and two of 0 give 180, where a plain mean would give 127.
                // Alpha below uses the plain mean.
                for (int c = 0; c < 3; ++c)
                    aucOut[c] = ToByte(std::sqrt(afSquares[c]));
            }
            aucOut[3] = ToByte(afMean[3]);
            puiTarget[static_cast<size_t>(y) * nWidth + x] =
                uint32_t(aucOut[0]) | uint32_t(aucOut[1]) << 8 | uint32_t(aucOut[2]) << 16 | uint32_t(aucOut[3]) << 24;
        }
}

} // namespace

CTextureStreamer::CTextureStreamer()
{
    // The signal is emitted on the worker thread. The queued connection runs TextureDone in the
    // thread this object belongs to, once its event loop gets there.
    connect(this, &CTextureStreamer::TextureLoaded, this, &CTextureStreamer::TextureDone, Qt::QueuedConnection);
}

CTextureStreamer::~CTextureStreamer()
{
    {
        QMutexLocker lock(&m_pendingMutex);
        // Emptying the queue lets the worker stop after the request it has in hand. That one still
        // lands in the results, so they may be freed only after wait().
        m_listPending.clear();
    }
    wait();
    QMutexLocker lock(&m_resultMutex);
    for (STextureLoadRequest& result : m_listResults)
        delete[] result.m_puiPixels;
    m_listResults.clear();
}

void CTextureStreamer::RequestTexture(STextureLoadRequest& request, bool bImmediate)
{
    if (bImmediate)
    {
        // Loads on the calling thread and returns the finished chain in the request itself, past
        // the queue and the result list.
        LoadTexture(request);
        return;
    }
    if (request.FileCount() > 0)
    {
        STextureLoadRequest copy = request;
        copy.m_puiPixels = nullptr;  // the caller keeps its chain
        // The entry is added and the flag tested under one lock. The worker therefore either sees
        // the new entry or has already cleared the flag, and no request is left behind without a
        // worker.
        QMutexLocker lock(&m_pendingMutex);
        m_listPending.push_back(copy);
        if (!m_bWorkerActive)
        {
            m_bWorkerActive = true;
            // A worker that cleared the flag is leaving without touching the queue again.
            wait();
            // start() does nothing on a thread that is still running, which is why the old run has
            // to end first. Waiting with the mutex held cannot block the worker, as it takes this
            // mutex no more once the flag is cleared.
            start(QThread::InheritPriority);
        }
    }
    else
    {
        // Without any file there is nothing to load, so the old chain is dropped and the
        // placeholder below takes its place.
        delete[] request.m_puiPixels;
        request.m_puiPixels = nullptr;
    }
    // A request that already has a chain keeps showing it until the new one is taken.
    if (request.m_puiPixels == nullptr)
    {
        request.m_fWidth = request.m_fHeight = 16.0f;
        uint32_t* puiPixels = new uint32_t[kPlaceholderTexels];
        const uint32_t uiColor = DefaultColor(request.m_nPairIndex);
#pragma omp parallel for schedule(static)
        for (int i = 0; i < kPlaceholderTexels; ++i)
            puiPixels[i] = uiColor;
        request.m_puiPixels = puiPixels;
    }
}

bool CTextureStreamer::TakeLoadedTexture(STextureLoadRequest& out)
{
    QMutexLocker lock(&m_resultMutex);
    if (m_listResults.empty())
        return false;
    // The chain passes to the caller with this copy, and removing the entry keeps the destructor
    // from freeing it too. The pointer that out held before is overwritten, not freed.
    out = m_listResults.front();
    m_listResults.pop_front();
    return true;
}

bool CTextureStreamer::GetProgress(float* pfProgress)
{
    // The pointer may be null when only the running state is wanted. The request being loaded has
    // already left the queue and does not count.
    if (pfProgress != nullptr)
    {
        QMutexLocker lock(&m_pendingMutex);
        *pfProgress = ProgressForQueued(m_listPending.size());
    }
    return isRunning();
}

float CTextureStreamer::ProgressForQueued(size_t uiQueued)
{
    const float n = static_cast<float>(uiQueued);
    // An empty queue gives 1, 25 entries give 0.6, and 100 or more give 0. The value can fall when
    // new requests arrive.
    return std::min(1.0f, std::max(0.0f, 1.0f - 2.0f * n / (n + 100.0f)));
}

void CTextureStreamer::run()
{
    QThread::usleep(10);
    while (true)
    {
        STextureLoadRequest request;
        {
            QMutexLocker lock(&m_pendingMutex);
            if (m_listPending.empty())
            {
                // Cleared under the same lock that found the queue empty, as RequestTexture relies
                // on it.
                m_bWorkerActive = false;
                return;
            }
            // Sorted anew for each request, since others may have come in during the last load.
            // Lower pair indices go first, then requests with fewer files; std::list keeps equal
            // ones in order of arrival.
            m_listPending.sort([](const STextureLoadRequest& a, const STextureLoadRequest& b) {
                if (a.m_nPairIndex != b.m_nPairIndex)
                    return a.m_nPairIndex < b.m_nPairIndex;
                return a.FileCount() < b.FileCount();
            });
            request = m_listPending.front();
            m_listPending.pop_front();
        }
        LoadTexture(request);
        {
            QMutexLocker lock(&m_resultMutex);
            m_listResults.push_back(request);
        }
        // Emitted after the result is stored, so the update it triggers can already find it.
        emit TextureLoaded();
    }
}

void CTextureStreamer::TextureDone()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp == nullptr)
        return;
    pApp->RequestUpdate();
    if (!pApp->IsBatchMode())
        pApp->RepaintMaterialPreviews();
}

void CTextureStreamer::LoadTexture(STextureLoadRequest& request)
{
    // Set even when nothing could be read; the two failed flags tell the difference.
    request.m_bLoaded = true;
    delete[] request.m_puiPixels;
    request.m_puiPixels = nullptr;

    FIBITMAP* pColor = nullptr;
    FIBITMAP* pAlpha = nullptr;
    if (!request.m_sColorFile.empty())
        pColor = LoadImageFile(request.m_sColorFile, request.m_bColorFailed, request.m_fColorWidth,
                               request.m_fColorHeight);
    if (!request.m_sAlphaFile.empty())
        pAlpha = LoadImageFile(request.m_sAlphaFile, request.m_bAlphaFailed, request.m_fAlphaWidth,
                               request.m_fAlphaHeight);

    // Target size, in 64 bits; a cap of 0 means none, and no side falls under 16 texels.
    const uint64_t uiW0 = std::max<uint64_t>(16, static_cast<uint64_t>(std::max(
                                                     pColor ? request.m_fColorWidth : 0.0f,
                                                     pAlpha ? request.m_fAlphaWidth : 0.0f)));
    const uint64_t uiH0 = std::max<uint64_t>(16, static_cast<uint64_t>(std::max(
                                                     pColor ? request.m_fColorHeight : 0.0f,
                                                     pAlpha ? request.m_fAlphaHeight : 0.0f)));
    const int64_t nCap = request.m_nSizeCap <= 0 ? kMaxSide : std::min<int64_t>(kMaxSide, std::max(16, request.m_nSizeCap));
    // The scale only shrinks, and the sides are then rounded up to powers of two. A 3000 x 1000
    // image with a cap of 1024 becomes 1024 x 341 and then 1024 x 512; without a cap that matters,
    // 300 x 200 becomes 512 x 256.
    const double dScale = std::min(1.0, static_cast<double>(nCap) / static_cast<double>(std::max(uiW0, uiH0)));
    const uint64_t uiWidth = std::min<uint64_t>(
        kMaxSide, std::max<uint64_t>(16, NextPowerOfTwo(static_cast<uint64_t>(std::floor(uiW0 * dScale)))));
    const uint64_t uiHeight = std::min<uint64_t>(
        kMaxSide, std::max<uint64_t>(16, NextPowerOfTwo(static_cast<uint64_t>(std::floor(uiH0 * dScale)))));
    const int nWidth = static_cast<int>(uiWidth), nHeight = static_cast<int>(uiHeight);

#pragma omp parallel sections
    {
#pragma omp section
        // Both images must have the same size, because they are merged texel by texel below. Each
        // section touches only its own bitmap.
        pColor = PrepareImage(pColor, nWidth, nHeight);
#pragma omp section
        pAlpha = PrepareImage(pAlpha, nWidth, nHeight);
    }

    // Room for level 0 and a third more, which the smaller levels cannot exceed. For 64 x 64 this
    // is 5461 texels, of which the levels 64, 32 and 16 use 4096 + 1024 + 256 = 5376.
    const size_t uiChain = static_cast<size_t>(uiWidth * uiHeight * 4 / 3);
    uint32_t* puiPixels = new (std::nothrow) uint32_t[uiChain];
    if (puiPixels == nullptr)
    {
        // No memory for the chain: the record comes back with the placeholder's size.
        if (pColor != nullptr)
            FreeImage_Unload(pColor);
        if (pAlpha != nullptr)
            FreeImage_Unload(pAlpha);
        request.m_bColorFailed = request.m_bColorFailed || !request.m_sColorFile.empty();
        request.m_bAlphaFailed = request.m_bAlphaFailed || !request.m_sAlphaFile.empty();
        request.m_fWidth = request.m_fHeight = 16.0f;
        request.m_puiPixels = new uint32_t[kPlaceholderTexels];
        std::fill(request.m_puiPixels, request.m_puiPixels + kPlaceholderTexels, DefaultColor(request.m_nPairIndex));
        request.m_fAlphaMin = request.m_fAlphaMax = request.m_fAlphaAverage = 1.0f;
        return;
    }
    const uint32_t uiDefault = DefaultColor(request.m_nPairIndex);

    // Level 0. The alpha sum is kept in whole bytes so that it does not depend on the threads.
    int nAlphaMin = 255, nAlphaMax = 0;
    uint64_t uiAlphaSum = 0;
#pragma omp parallel
    {
        // Each thread has its own row buffers and alpha totals, so the totals need the critical
        // section only once per thread.
        std::vector<unsigned char> vColorRow(static_cast<size_t>(nWidth) * 4), vAlphaRow(static_cast<size_t>(nWidth) * 4);
        int nRowMin = 255, nRowMax = 0;
        uint64_t uiRowSum = 0;
#pragma omp for schedule(static)
        for (int y = 0; y < nHeight; ++y)
        {
            if (pColor != nullptr)
                ReadRow(pColor, y, nWidth, vColorRow.data());
            if (pAlpha != nullptr)
                ReadRow(pAlpha, y, nWidth, vAlphaRow.data());
            uint32_t* puiRow = puiPixels + static_cast<size_t>(y) * nWidth;
            for (int x = 0; x < nWidth; ++x)
            {
                // The default's alpha is masked off because the alpha byte is merged in
                // separately. A missing color image leaves the default color, and a missing alpha
                // image gives 255. An alpha channel inside the color image is not used.
                uint32_t uiTexel = uiDefault & 0x00FFFFFFu;
                if (pColor != nullptr)
                {
                    const unsigned char* p = vColorRow.data() + x * 4;
                    uiTexel = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                }
                const int nAlpha = pAlpha != nullptr ? AlphaFrom(vAlphaRow.data() + x * 4, request.m_nAlphaChannel) : 255;
                puiRow[x] = uiTexel | uint32_t(nAlpha) << 24;
                nRowMin = std::min(nRowMin, nAlpha);
                nRowMax = std::max(nRowMax, nAlpha);
                uiRowSum += static_cast<uint64_t>(nAlpha);
            }
        }
#pragma omp critical(TextureStreamerAlpha)
        {
            nAlphaMin = std::min(nAlphaMin, nRowMin);
            nAlphaMax = std::max(nAlphaMax, nRowMax);
            uiAlphaSum += uiRowSum;
        }
    }
    request.m_fWidth = static_cast<float>(nWidth);
    request.m_fHeight = static_cast<float>(nHeight);
    request.m_fAlphaMin = static_cast<float>(nAlphaMin) / 255.0f;
    request.m_fAlphaMax = static_cast<float>(nAlphaMax) / 255.0f;
    // Back from bytes to the range 0 to 1: a fully opaque texture gives exactly 1. The three alpha
    // figures describe level 0 only.
    request.m_fAlphaAverage =
        static_cast<float>(static_cast<double>(uiAlphaSum) / 255.0 / (static_cast<double>(uiWidth) * uiHeight));
    if (pColor != nullptr)
        FreeImage_Unload(pColor);
    if (pAlpha != nullptr)
        FreeImage_Unload(pAlpha);

    // Further levels while the next one keeps both sides above 8.
    uint32_t* puiLevel = puiPixels;
    int w = nWidth, h = nHeight;
    // 64 x 32 is followed by 32 x 16 and stops there, since the next height would be 8. Each level
    // starts right behind the previous one, so a reader can find it from the sizes alone.
    while (w / 2 > 8 && h / 2 > 8)
    {
        uint32_t* puiNext = puiLevel + static_cast<size_t>(w) * h;
        Downsample(puiLevel, w / 2, h / 2, puiNext, request.m_nPairIndex == 1);
        puiLevel = puiNext;
        w /= 2;
        h /= 2;
    }
    // The levels stop at 16 texels; the block's rest is defined too.
    std::fill(puiLevel + static_cast<size_t>(w) * h, puiPixels + uiChain, 0u);
    request.m_puiPixels = puiPixels;
}
