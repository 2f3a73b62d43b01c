#pragma once
// The open dialog's thumbnail loader: a thread that turns the paths the view asks for into
// thumbnails, five at a time, each batch decoded in parallel. Images and the pictures of model
// files (a "Thumb_<name>.jpg" beside the model first, else the embedded one) become 32-bit
// bitmaps of 512 pixels on the longer side, top row first; mesh files up to 32 MiB become loaded
// meshes, which the view renders itself. Failures give a result without bitmap and mesh;
// nothing is reported. RequestIcon, TakeResult, ClearRequests and Stop run on the GUI thread.
#include <list>
#include <memory>
#include <set>
#include <string>

#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QThread>

struct FIBITMAP;
struct SMeshLod;

// One request and its result; whoever holds it owns the bitmap and the mesh.
struct SIconRequest
{
    SIconRequest();
    explicit SIconRequest(std::string path);
    SIconRequest(SIconRequest&& other) noexcept;
    SIconRequest& operator=(SIconRequest&& other) noexcept;
    ~SIconRequest();

    std::string m_sPath;
    FIBITMAP* m_pBitmap = nullptr;
    std::unique_ptr<SMeshLod> m_pMesh;
};

class CIconLoader : public QThread
{
    Q_OBJECT

public:
    // Mesh files larger than this are not loaded.
    static constexpr qint64 kMaxMeshBytes = qint64(32) << 20;
    // Pictures whose header states more than this a side are not decoded.
    static constexpr int kMaxImageSide = 16384;

    CIconLoader();
    ~CIconLoader() override;

    // Queues a path unless it is being loaded now; starts the thread when it is not running.
    void RequestIcon(const QString& path);
    // Empties the queue (the view rebuilds it before every paint).
    void ClearRequests();
    // Takes the oldest finished request; false when there is none.
    bool TakeResult(SIconRequest& out);
    // Empties the queue, waits for the thread and releases every result not taken.
    void Stop();

    // The thumbnail of one path, as run does it (any thread).
    static SIconRequest LoadThumbnail(const std::string& path, QMutex* pFbxMutex = nullptr);

signals:
    void IconLoaded();

protected:
    void run() override;

private:
    QMutex m_mutexRequests;
    QMutex m_mutexResults;
    QMutex m_mutexFbx;
    std::list<SIconRequest> m_listRequests;
    std::set<std::string> m_setInFlight;
    std::list<SIconRequest> m_listResults;
};
