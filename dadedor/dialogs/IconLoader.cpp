/*
 * Loads thumbnails for file paths on a background thread, giving a FreeImage bitmap for pictures
 * and .vpm files or a loaded mesh for mesh files. RequestIcon queues a path and starts the thread
 * when it is not running; run takes small batches, loads each in parallel through LoadThumbnail,
 * stores the results and emits IconLoaded. The receiver then moves them out with TakeResult.
 * Requests and results each have their own mutex, and the two are not held together.
 */
#include "dadedor/dialogs/IconLoader.h"

#include <algorithm>
#include <vector>

#include <FreeImage.h>
#include <QtCore/QFileInfo>

#include "dadedor/assets/MeshLod.h"
#include "dadedor/document/EmbeddedThumbnail.h"

namespace {

constexpr int kThumbnailSide = 512;

std::string LowerSuffix(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).suffix().toLower().toStdString();
}

int LoadFlags(FREE_IMAGE_FORMAT eFormat)
{
    return eFormat == FIF_ICO ? ICO_MAKEALPHA : eFormat == FIF_JPEG ? JPEG_ACCURATE | JPEG_EXIFROTATE : 0;
}

// Whether a header read without pixels states a size that may be decoded.
bool HeaderFits(FIBITMAP* pHeader)
{
    // Takes ownership of the header bitmap and unloads it on every path, so callers can pass the
    // load call's result straight in, null included.
    if (pHeader == nullptr)
        return false;
    const unsigned w = FreeImage_GetWidth(pHeader), h = FreeImage_GetHeight(pHeader);
    FreeImage_Unload(pHeader);
    return w > 0 && h > 0 && w <= static_cast<unsigned>(CIconLoader::kMaxImageSide) &&
           h <= static_cast<unsigned>(CIconLoader::kMaxImageSide);
}

FIBITMAP* LoadImageFile(const std::string& path)
{
    // The file's content decides the format first; the extension is consulted only when the
    // signature is not recognised.
    FREE_IMAGE_FORMAT eFormat = FreeImage_GetFileType(path.c_str(), 0);
    if (eFormat == FIF_UNKNOWN)
        eFormat = FreeImage_GetFIFFromFilename(path.c_str());
    if (eFormat == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(eFormat))
        return nullptr;
    // Reads the header alone first, so an image with oversized dimensions is rejected before
    // memory for its pixels is allocated.
    if (!HeaderFits(FreeImage_Load(eFormat, path.c_str(), FIF_LOAD_NOPIXELS | LoadFlags(eFormat))))
        return nullptr;
    return FreeImage_Load(eFormat, path.c_str(), LoadFlags(eFormat));
}

FIBITMAP* LoadJpegBytes(std::vector<unsigned char>& bytes)
{
    // The memory stream wraps the vector's buffer without copying it, so the bytes must stay alive
    // and unchanged until FreeImage_CloseMemory.
    FIMEMORY* pMemory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    if (pMemory == nullptr)
        return nullptr;
    FIBITMAP* pBitmap = nullptr;
    if (HeaderFits(FreeImage_LoadFromMemory(FIF_JPEG, pMemory, FIF_LOAD_NOPIXELS | JPEG_ACCURATE)))
    {
        // The header read moved the stream position; without rewinding, the full decode would not
        // start at the beginning of the JPEG.
        FreeImage_SeekMemory(pMemory, 0, SEEK_SET);
        pBitmap = FreeImage_LoadFromMemory(FIF_JPEG, pMemory, JPEG_ACCURATE | JPEG_EXIFROTATE);
    }
    FreeImage_CloseMemory(pMemory);
    return pBitmap;
}

// Rescaled to 512 on the longer side, 32 bits, top row first; null (and released) otherwise.
FIBITMAP* PostProcess(FIBITMAP* pBitmap)
{
    if (pBitmap == nullptr)
        return nullptr;
    // Only standard bitmaps go on; types such as 16-bit or floating-point images are released and
    // yield null.
    if (FreeImage_GetImageType(pBitmap) != FIT_BITMAP)
    {
        FreeImage_Unload(pBitmap);
        return nullptr;
    }
    const unsigned w = FreeImage_GetWidth(pBitmap), h = FreeImage_GetHeight(pBitmap);
    if (w != kThumbnailSide || h != kThumbnailSide)
    {
        // The longer side decides the scale, and smaller images are enlarged: 1024x256 gives s =
        // 0.5 and 512x128, 64x32 gives s = 8 and 512x256. For 2000x1 the height would truncate to
        // 0, so it is raised to 1.
        const double s = static_cast<double>(kThumbnailSide) / std::max(w, h);
        const int nw = std::max(1, static_cast<int>(w * s)), nh = std::max(1, static_cast<int>(h * s));
        FIBITMAP* pScaled = FreeImage_Rescale(pBitmap, nw, nh, FILTER_CATMULLROM);
        FreeImage_Unload(pBitmap);
        pBitmap = pScaled;
        if (pBitmap == nullptr)
            return nullptr;
    }
    if (FreeImage_GetBPP(pBitmap) != 32)
    {
        FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pBitmap);
        FreeImage_Unload(pBitmap);
        pBitmap = p32;
        if (pBitmap == nullptr)
            return nullptr;
    }
    // FreeImage keeps the bottom row first, so the flip puts the top row first in memory.
    FreeImage_FlipVertical(pBitmap);
    return pBitmap;
}

}  // namespace

SIconRequest::SIconRequest() = default;

SIconRequest::SIconRequest(std::string path) : m_sPath(std::move(path)) {}

SIconRequest::SIconRequest(SIconRequest&& other) noexcept
    : m_sPath(std::move(other.m_sPath)), m_pBitmap(other.m_pBitmap), m_pMesh(std::move(other.m_pMesh))
{
    // The bitmap is a raw owned pointer; clearing it in the source keeps both destructors from
    // unloading the same bitmap.
    other.m_pBitmap = nullptr;
}

SIconRequest& SIconRequest::operator=(SIconRequest&& other) noexcept
{
    if (this != &other)
    {
        if (m_pBitmap != nullptr)
            FreeImage_Unload(m_pBitmap);
        m_sPath = std::move(other.m_sPath);
        m_pBitmap = other.m_pBitmap;
        other.m_pBitmap = nullptr;
        m_pMesh = std::move(other.m_pMesh);
    }
    return *this;
}

SIconRequest::~SIconRequest()
{
    if (m_pBitmap != nullptr)
        FreeImage_Unload(m_pBitmap);
}

CIconLoader::CIconLoader() = default;

CIconLoader::~CIconLoader() { Stop(); }

void CIconLoader::RequestIcon(const QString& path)
{
    bool bAppended = false;
    {
        QMutexLocker lock(&m_mutexRequests);
        const std::string narrow = path.toStdString();
        // The set holds the paths of the batch being loaded, so a request for one of them adds
        // nothing; its result is already on the way.
        if (m_setInFlight.count(narrow) == 0)
        {
            m_listRequests.emplace_back(narrow);
            bAppended = true;
        }
    }
    if (bAppended && !isRunning())
        start(QThread::HighPriority);
}

void CIconLoader::ClearRequests()
{
    QMutexLocker lock(&m_mutexRequests);
    m_listRequests.clear();
}

bool CIconLoader::TakeResult(SIconRequest& out)
{
    QMutexLocker lock(&m_mutexResults);
    if (m_listResults.empty())
        return false;
    // Moving the entry hands its bitmap and mesh to the caller, and whatever out held before is
    // released by the move assignment.
    out = std::move(m_listResults.front());
    m_listResults.pop_front();
    return true;
}

void CIconLoader::Stop()
{
    // The order matters: emptying the queue lets run finish after its current batch, wait blocks
    // until it has, and only then can the results be cleared with no more arriving.
    ClearRequests();
    wait();
    QMutexLocker lock(&m_mutexResults);
    m_listResults.clear();
}

void CIconLoader::run()
{
    for (;;)
    {
        std::vector<SIconRequest> vBatch;
        {
            QMutexLocker lock(&m_mutexRequests);
            // Runs for the final, empty batch too, so no path stays marked as in flight once the
            // thread ends. Twelve queued requests are taken as 5, 5 and 2, and the next pass finds
            // nothing and returns.
            m_setInFlight.clear();
            while (vBatch.size() < 5 && !m_listRequests.empty())
            {
                m_setInFlight.insert(m_listRequests.front().m_sPath);
                vBatch.push_back(std::move(m_listRequests.front()));
                m_listRequests.pop_front();
            }
        }
        if (vBatch.empty())
            return;
        const int n = static_cast<int>(vBatch.size());
#pragma omp parallel for schedule(static)
        // Each iteration touches only its own element, so the loop needs no lock on the batch; the
        // mutex passed along makes FBX files load one at a time while other formats run in
        // parallel.
        for (int i = 0; i < n; ++i)
            vBatch[static_cast<size_t>(i)] = LoadThumbnail(vBatch[static_cast<size_t>(i)].m_sPath, &m_mutexFbx);
        {
            QMutexLocker lock(&m_mutexResults);
            for (SIconRequest& request : vBatch)
                m_listResults.push_back(std::move(request));
        }
        // Emitted once per batch, after the lock is released, so a receiver should call TakeResult
        // until it returns false. Failed loads are in the list too, with a path but neither bitmap
        // nor mesh.
        emit IconLoaded();
    }
}

SIconRequest CIconLoader::LoadThumbnail(const std::string& path, QMutex* pFbxMutex)
{
    SIconRequest result(path);
    const std::string suffix = LowerSuffix(path);
    if (suffix == "vxm" || suffix == "obj" || suffix == "fbx" || suffix == "xml")
    {
        const QFileInfo info(QString::fromStdString(path));
        if (!info.isFile() || info.size() > kMaxMeshBytes)
            return result;
        auto pMesh = std::make_unique<SMeshLod>();
        pMesh->m_sFilename = path;
        bool bLoaded = false;
        if (suffix == "fbx" && pFbxMutex != nullptr)
        {
            QMutexLocker lock(pFbxMutex);
            bLoaded = pMesh->LoadFile();
        }
        else
            bLoaded = pMesh->LoadFile();
        if (bLoaded)
            result.m_pMesh = std::move(pMesh);
        return result;
    }
    std::string image = path;
    if (suffix == "vpm")
    {
        const QFileInfo info(QString::fromStdString(path));
        // The complete base name drops only the last suffix: "Oak.v2.vpm" looks for
        // "Thumb_Oak.v2.jpg" in the same folder. That file takes precedence over the embedded
        // thumbnail, which is read only when it does not exist.
        const QString side = info.absolutePath() + QStringLiteral("/Thumb_") + info.completeBaseName() + ".jpg";
        if (QFileInfo(side).isFile())
            image = side.toStdString();
        else
        {
            std::vector<unsigned char> bytes = ReadEmbeddedThumbnail(path);
            if (!bytes.empty())
            {
                result.m_pBitmap = PostProcess(LoadJpegBytes(bytes));
                if (result.m_pBitmap != nullptr)
                    return result;
            }
            return result;
        }
    }
    if (!QFileInfo(QString::fromStdString(image)).isFile())
        return result;
    result.m_pBitmap = PostProcess(LoadImageFile(image));
    return result;
}
