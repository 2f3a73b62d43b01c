#include "lumcommon_source/LumSaveFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int nErrno)
{
    return std::error_code(nErrno, std::generic_category()).message();
}

// A name for the temporary file that no other writer of this or another process picks at
// the same time (O_EXCL decides in the end).
std::string TempName(const std::string& target, unsigned uiAttempt)
{
    static std::atomic<unsigned> s_uiCounter{0};
    const auto uiTicks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long uiMix = (uiTicks * 0x9E3779B97F4A7C15ull) ^
                                     (static_cast<unsigned long long>(getpid()) << 20) ^
                                     (s_uiCounter.fetch_add(1) * 0x100000001B3ull) ^ uiAttempt;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    unsigned long long v = uiMix;
    for (int i = 0; i < 8; ++i, v /= 36)
        suffix += kDigits[v % 36];
    return target + "." + suffix + ".tmp";
}

constexpr size_t kTempLetters = 8;

// The live temporary files, for a signal handler: an entry is taken (state 1 while its path is
// copied, 2 once usable) by the writer and given back after the file was renamed or removed.
constexpr int kTempSlots = 256;
struct STempSlot
{
    std::atomic<int> m_nState{0};
    char m_szPath[PATH_MAX];
};
STempSlot g_aTempSlots[kTempSlots];

int RegisterTemp(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kTempSlots; ++i)
    {
        int nFree = 0;
        if (!g_aTempSlots[i].m_nState.compare_exchange_strong(nFree, 1))
            continue;
        std::memcpy(g_aTempSlots[i].m_szPath, path.c_str(), path.size() + 1);
        g_aTempSlots[i].m_nState.store(2);
        return i;
    }
    return -1;
}

void ReleaseSlot(int& nSlot)
{
    if (nSlot >= 0)
        g_aTempSlots[nSlot].m_nState.store(0);
    nSlot = -1;
}

// True for "<name>.<kTempLetters letters or digits>.tmp".
bool IsTempNameOf(const std::string& entry, const std::string& name)
{
    if (entry.size() != name.size() + 1 + kTempLetters + 4 || entry.compare(0, name.size(), name) != 0 ||
        entry[name.size()] != '.' || entry.compare(entry.size() - 4, 4, ".tmp") != 0)
        return false;
    for (size_t i = name.size() + 1; i < name.size() + 1 + kTempLetters; ++i)
        if (!((entry[i] >= '0' && entry[i] <= '9') || (entry[i] >= 'a' && entry[i] <= 'z')))
            return false;
    return true;
}

// Open file description locks: held by the descriptor (and its duplicates) until the last is
// closed, seen by every other open of the file, this process's too, and independent of the
// flock locks that libraries writing the file by name may take (HDF5 does).
void LockAsLive(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    (void)fcntl(fd, F_OFD_SETLK, &lock);
}

bool IsLockedByWriter(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// Removes the temporary files of target that no writer holds any more (their lock is free):
// those of a writer that was killed.
void RemoveStaleTemps(const std::string& target)
{
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::vector<std::string> stale;
    if (DIR* pDir = opendir(folder.c_str()))
    {
        while (const dirent* pEntry = readdir(pDir))
            if (IsTempNameOf(pEntry->d_name, name))
                stale.push_back((slash == std::string::npos ? std::string() : folder) + pEntry->d_name);
        closedir(pDir);
    }
    for (const std::string& path : stale)
    {
        struct stat st{};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (!IsLockedByWriter(fd))
            unlink(path.c_str());
        close(fd);
    }
}

} // namespace

void LumRemoveSaveFileTemporaries()
{
    for (STempSlot& slot : g_aTempSlots)
        if (slot.m_nState.load() == 2)
            unlink(slot.m_szPath);
}

LumSaveFileGroup::~LumSaveFileGroup()
{
    DiscardAll();
}

void LumSaveFileGroup::NoteError(const std::string& text)
{
    if (m_sError.empty())
        m_sError = text;
}

std::vector<std::string> LumSaveFileGroup::GetTargets() const
{
    std::vector<std::string> targets;
    for (const SFinished& file : m_vFinished)
        targets.push_back(file.m_sTarget);
    return targets;
}

bool LumSaveFileGroup::CommitAll()
{
    bool bRenaming = m_sError.empty();
    for (SFinished& file : m_vFinished)
    {
        if (bRenaming && std::rename(file.m_sTemp.c_str(), file.m_sTarget.c_str()) != 0)
        {
            NoteError("cannot replace " + file.m_sTarget + ": " + ErrnoText(errno));
            bRenaming = false;
        }
        if (!bRenaming)
            unlink(file.m_sTemp.c_str());
        ReleaseSlot(file.m_nSlot);
        close(file.m_nFd);
    }
    m_vFinished.clear();
    return bRenaming;
}

void LumSaveFileGroup::DiscardAll()
{
    for (SFinished& file : m_vFinished)
    {
        unlink(file.m_sTemp.c_str());
        ReleaseSlot(file.m_nSlot);
        close(file.m_nFd);
    }
    m_vFinished.clear();
}

LumSaveFile::~LumSaveFile()
{
    Discard();
}

void LumSaveFile::Fail(const char* pszWhat, int nErrno)
{
    m_bFailed = true;
    if (m_sError.empty())
        m_sError = std::string(pszWhat) + " " + m_sTarget + ": " + ErrnoText(nErrno);
    if (m_pGroup != nullptr)
        m_pGroup->NoteError(m_sError);
}

void LumSaveFile::ReleaseTemp(bool bRemove)
{
    if (bRemove && !m_sTemp.empty())
        unlink(m_sTemp.c_str());
    ReleaseSlot(m_nSlot);
    m_sTemp.clear();
}

bool LumSaveFile::Open(const std::string& path)
{
    Discard();
    m_sError.clear();
    m_bFailed = false;
    m_sTarget = path;
    if (path.empty())
    {
        m_sError = "no file name given";
        if (m_pGroup != nullptr)
            m_pGroup->NoteError(m_sError);
        return false;
    }

    struct stat st{};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr)
        {
            Fail("cannot follow the link", errno);
            return false;
        }
        m_sTarget = resolved;
    }
    bool bExists = false;
    if (stat(m_sTarget.c_str(), &st) == 0)
    {
        if (!S_ISREG(st.st_mode))
        {
            m_sError = m_sTarget + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file");
            if (m_pGroup != nullptr)
                m_pGroup->NoteError(m_sError);
            return false;
        }
        bExists = true;
    }
    RemoveStaleTemps(m_sTarget);

    int fd = -1;
    int nErrno = 0;
    for (unsigned uiAttempt = 0; uiAttempt < 64 && fd < 0; ++uiAttempt)
    {
        m_sTemp = TempName(m_sTarget, uiAttempt);
        fd = open(m_sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        nErrno = errno;
        if (fd < 0 && nErrno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        m_sTemp.clear();
        Fail("cannot create a file beside", nErrno);
        return false;
    }
    // The lock tells a later writer of the same target that this file is live.
    LockAsLive(fd);
    m_nSlot = RegisterTemp(m_sTemp);
    if (bExists)
        (void)fchmod(fd, st.st_mode & 07777);
    m_pFile = fdopen(fd, "wb");
    if (m_pFile == nullptr)
    {
        nErrno = errno;
        close(fd);
        ReleaseTemp(true);
        Fail("cannot write", nErrno);
        return false;
    }
    return true;
}

bool LumSaveFile::Write(const void* pData, size_t nBytes)
{
    if (m_pFile == nullptr || m_bFailed)
        return false;
    if (nBytes == 0)
        return true;
    if (std::fwrite(pData, 1, nBytes, m_pFile) != nBytes)
    {
        Fail("write error on", errno);
        return false;
    }
    return true;
}

bool LumSaveFile::Commit()
{
    if (m_pFile == nullptr)
    {
        if (m_sError.empty())
            m_sError = "no file is open";
        return false;
    }
    if (!m_bFailed && std::fflush(m_pFile) != 0)
        Fail("write error on", errno);
    // Data on disk before the rename, so that a crash leaves the old or the new file whole.
    if (!m_bFailed && fdatasync(fileno(m_pFile)) != 0 && errno != EINVAL && errno != EROFS)
        Fail("write error on", errno);
    if (!m_bFailed && std::ferror(m_pFile))
        Fail("write error on", EIO);
    // A group member keeps a descriptor, and so its lock, until the group renames it.
    const int nKept = m_pGroup != nullptr && !m_bFailed ? dup(fileno(m_pFile)) : -1;
    const int nClose = std::fclose(m_pFile);
    const int nCloseErrno = errno;
    m_pFile = nullptr;
    if (!m_bFailed && nClose != 0)
        Fail("write error on", nCloseErrno);
    if (m_pGroup != nullptr && !m_bFailed)
    {
        LumSaveFileGroup::SFinished finished;
        finished.m_sTemp = m_sTemp;
        finished.m_sTarget = m_sTarget;
        finished.m_nFd = nKept;
        finished.m_nSlot = m_nSlot;
        m_pGroup->m_vFinished.push_back(std::move(finished));
        m_nSlot = -1;
        m_sTemp.clear();
        return true;
    }
    if (nKept >= 0)
        close(nKept);
    if (!m_bFailed && std::rename(m_sTemp.c_str(), m_sTarget.c_str()) != 0)
        Fail("cannot replace", errno);
    ReleaseTemp(m_bFailed);
    return !m_bFailed;
}

void LumSaveFile::Discard()
{
    if (m_pFile != nullptr)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    ReleaseTemp(true);
}

std::string LumDescribeWriteProblem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (folder.empty())
        folder = "/";
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
        return "the folder \"" + folder + "\" does not exist";
    if (!S_ISDIR(info.st_mode))
        return "\"" + folder + "\" is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder \"" + folder + "\" is not writable";
    struct statvfs space;
    if (statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0)
        return "the disk holding \"" + folder + "\" is full";
    return std::string();
}
