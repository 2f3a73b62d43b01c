/*
 * Reads and parses one model file on a background thread and hands the result over once, provided
 * the file is still the same. The constructor registers the object in g_pActive and starts the
 * thread. Take unregisters it, joins the thread and compares the path and the stamp. The mutex
 * guards the g_pActive slot, while the reader's results pass to the other thread through the join.
 */
#include "dadedor/document/ModelFilePrefetch.h"

#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "lumcommon_source/LumMasterXMLInterface.h"

namespace {

// What tells a file apart from a changed or replaced one.
struct SFileStamp
{
    bool m_bValid = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_nSize = 0;
    struct timespec m_modified = {};
    struct timespec m_changed = {};

    static SFileStamp Of(const std::string& path)
    {
        SFileStamp stamp;
        struct stat st{};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return stamp;
        stamp.m_bValid = true;
        stamp.m_device = st.st_dev;
        stamp.m_inode = st.st_ino;
        stamp.m_nSize = st.st_size;
        stamp.m_modified = st.st_mtim;
        stamp.m_changed = st.st_ctim;
        return stamp;
    }
    bool operator==(const SFileStamp& o) const
    {
        // An invalid stamp equals nothing, itself included, so a file that could not be examined
        // never counts as unchanged.
        return m_bValid && o.m_bValid && m_device == o.m_device && m_inode == o.m_inode && m_nSize == o.m_nSize &&
               m_modified.tv_sec == o.m_modified.tv_sec && m_modified.tv_nsec == o.m_modified.tv_nsec &&
               m_changed.tv_sec == o.m_changed.tv_sec && m_changed.tv_nsec == o.m_changed.tv_nsec;
    }
};

std::mutex g_mutex;
CModelFilePrefetch* g_pActive = nullptr;

} // namespace

struct CModelFilePrefetch::SState
{
    std::string m_sPath;
    std::unique_ptr<LumMasterXMLInterface> m_pXml;
    SFileStamp m_stamp;  // the file as it was before and after the read; invalid if it changed
    std::thread m_reader;
};

CModelFilePrefetch::CModelFilePrefetch(const std::string& path)
{
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_pActive != nullptr)
        return;
    m_pState = std::make_unique<SState>();
    m_pState->m_sPath = path;
    // The thread works through this raw pointer, which stays valid when Take moves the unique_ptr,
    // since the SState itself does not move.
    SState* pState = m_pState.get();
    pState->m_reader = std::thread([pState] {
        const SFileStamp before = SFileStamp::Of(pState->m_sPath);
        auto pXml = std::make_unique<LumMasterXMLInterface>();
        if (!before.m_bValid || !pXml->LoadFile(pState->m_sPath))
            return;
        // A file changed while it was being parsed gives a different second stamp, and the parsed
        // text is then dropped.
        if (!(SFileStamp::Of(pState->m_sPath) == before))
            return;
        pState->m_stamp = before;
        pState->m_pXml = std::move(pXml);
    });
    g_pActive = this;
}

CModelFilePrefetch::~CModelFilePrefetch()
{
    if (!m_pState)
        return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_pActive == this)
            g_pActive = nullptr;
    }
    if (m_pState->m_reader.joinable())
        m_pState->m_reader.join();
}

std::unique_ptr<LumMasterXMLInterface> CModelFilePrefetch::Take(const std::string& path)
{
    std::unique_ptr<SState> pState;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_pActive == nullptr)
            return nullptr;
        // Moving the state out leaves the destructor nothing to join, and the join below runs
        // without the mutex held.
        pState = std::move(g_pActive->m_pState);
        g_pActive = nullptr;
    }
    pState->m_reader.join();
    if (pState->m_sPath != path || !pState->m_pXml || !(SFileStamp::Of(path) == pState->m_stamp))
        return nullptr;
    return std::move(pState->m_pXml);
}
