#include "shell_extension/ModelThumbnail.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <pugixml.hpp>
#include <zlib.h>

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include "lumcommon_source/LumMasterXMLInterface.h"

namespace {

constexpr size_t kChunkBytes = 0x20000;
constexpr char kMarker[] = "VRT 06.0.0";
constexpr size_t kMarkerLength = sizeof(kMarker) - 1;

// The XML reader's document nodes may take this many bytes on one parse. A text that would
// need more (a small file of millions of empty elements) is refused before it is parsed,
// from its count of '<' (each opens a node; a node takes 64 bytes) and of '=' (attributes,
// 40 bytes); the allocation functions below hold the bound in any case. The library has its
// own copy of the XML reader, so they touch no other user of it in the process.
constexpr size_t kMaxXmlNodeBytes = size_t(256) << 20;
constexpr size_t kNoBudget = ~size_t(0);
thread_local size_t t_nXmlBudget = kNoBudget;
thread_local size_t t_nXmlUsed = 0;
constexpr size_t kBlockHeader = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;

void* XmlAllocate(size_t nBytes)
{
    if (t_nXmlUsed > t_nXmlBudget || nBytes > t_nXmlBudget - t_nXmlUsed)
        return nullptr;
    char* p = static_cast<char*>(std::malloc(nBytes + kBlockHeader));
    if (p == nullptr)
        return nullptr;
    std::memcpy(p, &nBytes, sizeof(nBytes));
    t_nXmlUsed += nBytes;
    return p + kBlockHeader;
}

void XmlFree(void* pBlock)
{
    if (pBlock == nullptr)
        return;
    char* p = static_cast<char*>(pBlock) - kBlockHeader;
    size_t nBytes = 0;
    std::memcpy(&nBytes, p, sizeof(nBytes));
    t_nXmlUsed -= nBytes < t_nXmlUsed ? nBytes : t_nXmlUsed;
    std::free(p);
}

// The library's one-time set-up, on first use: the bounded allocator of its XML reader. (No
// application object: images decode without one, and a host may be a Qt program itself.)
void EnsureSetUp()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { pugi::set_memory_management_functions(XmlAllocate, XmlFree); });
}

// This thread's XML budget for one parse; no bound outside it.
class CXmlBudget
{
public:
    CXmlBudget()
    {
        t_nXmlUsed = 0;
        t_nXmlBudget = kMaxXmlNodeBytes;
    }
    ~CXmlBudget() { t_nXmlBudget = kNoBudget; }
};

bool FitsXmlBudget(const std::string& text)
{
    size_t nOpen = 0;
    size_t nEquals = 0;
    for (char c : text)
    {
        nOpen += c == '<';
        nEquals += c == '=';
    }
    return nOpen <= kMaxXmlNodeBytes / 64 && nEquals <= kMaxXmlNodeBytes / 40 &&
           nOpen * 64 + nEquals * 40 <= kMaxXmlNodeBytes;
}

class CGzipReader
{
public:
    explicit CGzipReader(const unsigned char* pData, size_t nBytes)
    {
        m_bOk = inflateInit2(&m_z, 15 + 16) == Z_OK;
        m_z.next_in = const_cast<Bytef*>(pData);
        m_z.avail_in = static_cast<uInt>(nBytes);
    }
    ~CGzipReader()
    {
        if (m_bOk)
            inflateEnd(&m_z);
    }
    bool IsOk() const { return m_bOk; }
    // Inflates into pOut; nProduced is what came. Returns zlib's code.
    int Next(unsigned char* pOut, size_t nRoom, size_t& nProduced)
    {
        m_z.next_out = pOut;
        m_z.avail_out = static_cast<uInt>(nRoom);
        const int nResult = inflate(&m_z, Z_SYNC_FLUSH);
        nProduced = nRoom - m_z.avail_out;
        return nResult;
    }
    bool End()
    {
        m_bOk = false;
        return inflateEnd(&m_z) == Z_OK;
    }

private:
    z_stream m_z = {};
    bool m_bOk = false;
};

}  // namespace

bool ExtractModelText(const unsigned char* pData, size_t nBytes, std::string& text)
{
    text.clear();
    if (pData == nullptr || nBytes == 0 || nBytes > kMaxModelFileBytes)
        return false;
    constexpr size_t npos = std::string::npos;

    // First pass: the text's length, its first zero byte and its last marker, nothing kept.
    // The chunk buffer begins with the tail of the previous chunk, so that a marker across two
    // chunks is found.
    std::unique_ptr<unsigned char[]> pChunk(new (std::nothrow) unsigned char[kMarkerLength + kChunkBytes]);
    CGzipReader gzip(pData, nBytes);
    if (!pChunk || !gzip.IsOk())
        return false;
    size_t nTotal = 0;
    size_t nFirstZero = npos;
    size_t nLastMarker = npos;
    size_t nCarry = 0;
    bool bComplete = false;
    for (;;)
    {
        size_t nOut = 0;
        const int nResult = gzip.Next(pChunk.get() + nCarry, kChunkBytes, nOut);
        if (nOut > kMaxModelTextBytes - nTotal)
            return false;
        const unsigned char* pNew = pChunk.get() + nCarry;
        if (nFirstZero == npos)
        {
            const void* pZero = std::memchr(pNew, 0, nOut);
            if (pZero != nullptr)
                nFirstZero = nTotal + static_cast<size_t>(static_cast<const unsigned char*>(pZero) - pNew);
        }
        const size_t nHave = nCarry + nOut;
        const size_t nBase = nTotal - nCarry;  // text index of pChunk[0]
        for (size_t i = 0; i + kMarkerLength <= nHave;)
        {
            const void* pHit = memmem(pChunk.get() + i, nHave - i, kMarker, kMarkerLength);
            if (pHit == nullptr)
                break;
            i = static_cast<size_t>(static_cast<const unsigned char*>(pHit) - pChunk.get());
            nLastMarker = nBase + i;
            ++i;
        }
        nTotal += nOut;
        nCarry = nHave < kMarkerLength - 1 ? nHave : kMarkerLength - 1;
        std::memmove(pChunk.get(), pChunk.get() + nHave - nCarry, nCarry);
        if (nResult == Z_STREAM_END)
        {
            bComplete = true;
            break;
        }
        // An error, or the input ran out before the stream's end (a chunk not filled).
        if (nResult != Z_OK || nOut < kChunkBytes)
            break;
    }
    if (!gzip.End() || !bComplete)
        return false;

    // Cut before the last marker, dropping the byte before it too; a marker at byte 0 leaves
    // nothing. The parse reads up to the first zero byte.
    size_t nLength = nTotal;
    if (nLastMarker != npos)
        nLength = nLastMarker == 0 ? 0 : nLastMarker - 1;
    if (nFirstZero != npos && nFirstZero < nLength)
        nLength = nFirstZero;
    if (nLength == 0)
        return false;

    // Second pass: inflate again and keep the text's first nLength bytes.
    try
    {
        text.reserve(nLength);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    CGzipReader again(pData, nBytes);
    if (!again.IsOk())
        return false;
    while (text.size() < nLength)
    {
        size_t nOut = 0;
        const int nResult = again.Next(pChunk.get(), kChunkBytes, nOut);
        text.append(reinterpret_cast<const char*>(pChunk.get()), std::min(nOut, nLength - text.size()));
        if (nResult != Z_OK || nOut == 0)
            break;
    }
    if (text.size() != nLength)
    {
        text.clear();
        return false;
    }
    return true;
}

HBITMAP MakeThumbnailBitmap(std::string&& text)
{
    EnsureSetUp();
    LumMasterXMLInterface xml;
    if (!FitsXmlBudget(text))
        return nullptr;
    {
        CXmlBudget budget;
        const bool bLoaded = xml.LoadFromString(text);
        std::string().swap(text);
        if (!bLoaded || !xml.IsValid())
            return nullptr;
    }
    const int nSize = xml.ReadChildInt("ThumbnailSize", 0);
    if (nSize <= 0)
        return nullptr;
    // The Base64 text must be able to hold that many bytes before they are allocated.
    if (static_cast<uint64_t>(nSize) > xml.ReadChildString("Thumbnail", std::string()).size() * uint64_t(3) / 4)
        return nullptr;
    std::unique_ptr<char[]> pBytes(new (std::nothrow) char[static_cast<size_t>(nSize)]);
    if (!pBytes || !xml.ReadChildBinary("Thumbnail", pBytes.get(), static_cast<size_t>(nSize)))
        return nullptr;
    xml.Clear();

    QByteArray data = QByteArray::fromRawData(pBytes.get(), nSize);
    QBuffer device(&data);
    if (!device.open(QIODevice::ReadOnly))
        return nullptr;
    QImageReader reader(&device);
    // The header's size first: a picture claiming 60000 x 60000 is never decoded.
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.width() > kMaxThumbnailSide || claimed.height() > kMaxThumbnailSide)
        return nullptr;
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.width() > kMaxThumbnailSide ||
        image.height() > kMaxThumbnailSide)
        return nullptr;
    pBytes.reset();
    image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return nullptr;

    const int nWidth = image.width();
    const int nHeight = image.height();
    const size_t nRowBytes = size_t(4) * static_cast<size_t>(nWidth);
    auto* pBlock = static_cast<SBitmapBlock*>(std::malloc(sizeof(SBitmapBlock) + nRowBytes * static_cast<size_t>(nHeight)));
    if (pBlock == nullptr)
        return nullptr;
    pBlock->nWidth = nWidth;
    pBlock->nHeight = nHeight;
    pBlock->nBytesPerRow = static_cast<int32_t>(nRowBytes);
    pBlock->nBitsPerPixel = 32;
    unsigned char* pOut = reinterpret_cast<unsigned char*>(pBlock + 1);
    for (int y = 0; y < nHeight; ++y)
    {
        const QRgb* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < nWidth; ++x, pOut += 4)
        {
            pOut[0] = static_cast<unsigned char>(qBlue(pLine[x]));
            pOut[1] = static_cast<unsigned char>(qGreen(pLine[x]));
            pOut[2] = static_cast<unsigned char>(qRed(pLine[x]));
            pOut[3] = static_cast<unsigned char>(qAlpha(pLine[x]));
        }
    }
    return pBlock;
}
