#include "lumcommon_source/LumSaveFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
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

// The live temporary files, for a signal handler: an entry is taken (kSlotFilling while its
// paths are copied) by the writer before it creates the file, and given back after the file
// was renamed or removed. A handler removes the file of a kSlotCreating entry when it exists
// and no writer holds it (a signal between the file's creation and its entry's next state),
// removes the file of a kSlotRemove entry, renames that of a kSlotRename entry over its target
// (a set whose journal is complete is finished, not dropped), and removes the kSlotJournal
// ones last.
constexpr int kTempSlots = 256;
enum : int
{
    kSlotFree = 0,
    kSlotFilling,
    kSlotCreating,
    kSlotRemove,
    kSlotRename,
    kSlotJournal,
};
struct STempSlot
{
    std::atomic<int> m_nState{kSlotFree};
    char m_szPath[PATH_MAX];
    char m_szTarget[PATH_MAX];
};
STempSlot g_aTempSlots[kTempSlots];

int RegisterTemp(const std::string& path, const std::string& target = std::string(), int nState = kSlotRemove)
{
    if (path.size() >= PATH_MAX || target.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kTempSlots; ++i)
    {
        int nFree = kSlotFree;
        if (!g_aTempSlots[i].m_nState.compare_exchange_strong(nFree, kSlotFilling))
            continue;
        std::memcpy(g_aTempSlots[i].m_szPath, path.c_str(), path.size() + 1);
        std::memcpy(g_aTempSlots[i].m_szTarget, target.c_str(), target.size() + 1);
        g_aTempSlots[i].m_nState.store(nState);
        return i;
    }
    return -1;
}

void SetSlotState(int nSlot, int nState)
{
    if (nSlot >= 0)
        g_aTempSlots[nSlot].m_nState.store(nState);
}

void ReleaseSlot(int& nSlot)
{
    if (nSlot >= 0)
        g_aTempSlots[nSlot].m_nState.store(kSlotFree);
    nSlot = -1;
}

// True for "<name>.<kTempLetters letters or digits><suffix>".
bool IsTempNameOf(const std::string& entry, const std::string& name, const std::string& suffix = ".tmp")
{
    if (entry.size() != name.size() + 1 + kTempLetters + suffix.size() || entry.compare(0, name.size(), name) != 0 ||
        entry[name.size()] != '.' || entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t i = name.size() + 1; i < name.size() + 1 + kTempLetters; ++i)
        if (!((entry[i] >= '0' && entry[i] <= '9') || (entry[i] >= 'a' && entry[i] <= 'z')))
            return false;
    return true;
}

std::string FolderPart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The journal of a set of files put in place together: written complete before the first
// rename and removed after the last, so that a set whose renames a kill interrupted is
// finished by the next writer in its folder (one that a kill stopped before the journal was
// complete is dropped: its targets were not touched). Text: the first line, then for each
// member "<bytes> <temporary path>\n<bytes> <target>\n", then the last line.
const char kJournalFirstLine[] = "sylvaform file set 1\n";
const char kJournalLastLine[] = "end\n";
const char kJournalSuffix[] = ".commit";
constexpr size_t kMaxJournalBytes = 1 << 20;

// The members of a journal, or false when it is incomplete or not one.
bool ParseJournal(const std::string& text, std::vector<std::pair<std::string, std::string>>& members)
{
    const size_t nFirst = sizeof kJournalFirstLine - 1, nLast = sizeof kJournalLastLine - 1;
    if (text.size() < nFirst + nLast || text.compare(0, nFirst, kJournalFirstLine) != 0 ||
        text.compare(text.size() - nLast, nLast, kJournalLastLine) != 0)
        return false;
    size_t at = nFirst;
    const size_t end = text.size() - nLast;
    auto readPath = [&](std::string& path) {
        size_t nBytes = 0;
        while (at < end && text[at] >= '0' && text[at] <= '9' && nBytes < PATH_MAX)
            nBytes = nBytes * 10 + static_cast<size_t>(text[at++] - '0');
        if (at >= end || text[at] != ' ' || nBytes == 0 || nBytes >= PATH_MAX || end - at - 1 < nBytes + 1 ||
            text[at + 1 + nBytes] != '\n')
            return false;
        path = text.substr(at + 1, nBytes);
        at += nBytes + 2;
        return true;
    };
    while (at < end)
    {
        std::pair<std::string, std::string> member;
        if (!readPath(member.first) || !readPath(member.second))
            return false;
        // Only a temporary file of its own target is ever renamed.
        if (FolderPart(member.first) != FolderPart(member.second) ||
            !IsTempNameOf(NamePart(member.first), NamePart(member.second)))
            return false;
        members.push_back(std::move(member));
    }
    return true;
}

std::string JournalText(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string text = kJournalFirstLine;
    for (const auto& member : members)
        for (const std::string* pPath : {&member.first, &member.second})
            text += std::to_string(pPath->size()) + " " + *pPath + "\n";
    return text;
}

// Test seams: with the variable named in the environment set to N, the process gets the
// signal at the N-th call (counted over the process).
class CTestSeam
{
public:
    CTestSeam(const char* pszVariable, int nSignal) : m_nSignal(nSignal)
    {
        const char* pszValue = std::getenv(pszVariable);
        m_nAt = pszValue != nullptr ? std::strtol(pszValue, nullptr, 10) : 0L;
    }
    void Step()
    {
        if (m_nAt > 0 && m_nCount.fetch_add(1) + 1 == m_nAt)
            raise(m_nSignal);
    }

private:
    long m_nAt = 0;
    int m_nSignal;
    std::atomic<long> m_nCount{0};
};

// SYLVAFORM_TEST_KILL_AT_COMMIT_STEP=N: SIGKILL (as by kill -9) at the N-th step of committing
// sets: a set's steps are the end of its journal, each rename, and the journal's removal.
void CommitStep()
{
    static CTestSeam s_seam("SYLVAFORM_TEST_KILL_AT_COMMIT_STEP", SIGKILL);
    s_seam.Step();
}

// SYLVAFORM_TEST_SIGNAL_AT_CREATE=N: SIGTERM as the N-th temporary file is created, before the
// writer goes on.
void CreateStep()
{
    static CTestSeam s_seam("SYLVAFORM_TEST_SIGNAL_AT_CREATE", SIGTERM);
    s_seam.Step();
}

void SyncFolder(const std::string& path)
{
    const std::string folder = FolderPart(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        (void)fsync(fd);
        close(fd);
    }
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

// Creates path (new, O_EXCL) as a live temporary file in the state nState: its entry is taken
// before the file exists, so that a signal at any point finds it. The descriptor, or -1 with
// errno set (the entry given back).
int CreateTemp(const std::string& path, const std::string& target, int nState, mode_t mode, int& nSlot)
{
    nSlot = RegisterTemp(path, target, kSlotCreating);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
    {
        const int nErrno = errno;
        ReleaseSlot(nSlot);
        errno = nErrno;
        return -1;
    }
    CreateStep();
    SetSlotState(nSlot, nState);
    // The lock tells a later writer of the same target that this file is live.
    LockAsLive(fd);
    return fd;
}

// Removes the regular file at path unless a writer holds it. Async-signal-safe.
void RemoveUnlessHeld(const char* pszPath)
{
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st{};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !IsLockedByWriter(fd))
        unlink(pszPath);
    close(fd);
}

// Finishes the sets of the folder whose journal no writer holds any more (their writer was
// killed while it put them in place) and removes the journals; an incomplete journal is only
// removed.
void CompleteStaleSets(const std::string& folder)
{
    std::vector<std::string> journals;
    if (DIR* pDir = opendir(folder.empty() ? "." : folder.c_str()))
    {
        while (const dirent* pEntry = readdir(pDir))
        {
            const std::string entry = pEntry->d_name;
            const size_t nSuffix = sizeof kJournalSuffix - 1;
            if (entry.size() > 1 + kTempLetters + nSuffix &&
                IsTempNameOf(entry, entry.substr(0, entry.size() - 1 - kTempLetters - nSuffix), kJournalSuffix))
                journals.push_back(folder + entry);
        }
        closedir(pDir);
    }
    std::sort(journals.begin(), journals.end());
    for (const std::string& path : journals)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st{};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || IsLockedByWriter(fd) ||
            static_cast<size_t>(st.st_size) > kMaxJournalBytes)
        {
            close(fd);
            continue;
        }
        std::string text(static_cast<size_t>(st.st_size), '\0');
        const bool bRead = pread(fd, &text[0], text.size(), 0) == static_cast<ssize_t>(text.size());
        close(fd);
        std::vector<std::pair<std::string, std::string>> members;
        if (bRead && ParseJournal(text, members))
        {
            for (const auto& member : members)
            {
                struct stat temp{};
                if (lstat(member.first.c_str(), &temp) == 0 && S_ISREG(temp.st_mode))
                    (void)std::rename(member.first.c_str(), member.second.c_str());
            }
            SyncFolder(path);
        }
        unlink(path.c_str());
    }
}

// Removes the temporary files of target that no writer holds any more (their lock is free):
// those of a writer that was killed. The folder's interrupted sets are finished first.
void RemoveStaleTemps(const std::string& target)
{
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    CompleteStaleSets(FolderPart(target));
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
    {
        const int nState = slot.m_nState.load();
        if (nState == kSlotRemove)
            unlink(slot.m_szPath);
        else if (nState == kSlotCreating)
            RemoveUnlessHeld(slot.m_szPath);
        else if (nState == kSlotRename)
            (void)rename(slot.m_szPath, slot.m_szTarget);
    }
    for (STempSlot& slot : g_aTempSlots)
        if (slot.m_nState.load() == kSlotJournal)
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

bool LumSaveFileGroup::WriteJournal(std::string& journal, int& nFd, int& nSlot)
{
    std::vector<std::pair<std::string, std::string>> members;
    for (const SFinished& file : m_vFinished)
        members.emplace_back(file.m_sTemp, file.m_sTarget);
    const std::string text = JournalText(members);
    const std::string& last = m_vFinished.back().m_sTarget;
    int nErrno = 0;
    for (unsigned uiAttempt = 0; uiAttempt < 64 && nFd < 0; ++uiAttempt)
    {
        journal = TempName(last, uiAttempt);
        journal.replace(journal.size() - 4, 4, kJournalSuffix);
        nFd = CreateTemp(journal, std::string(), kSlotJournal, 0600, nSlot);
        nErrno = errno;
        if (nFd < 0 && nErrno != EEXIST)
            break;
    }
    if (nFd < 0)
    {
        journal.clear();
        NoteError("cannot create a file beside " + last + ": " + ErrnoText(nErrno));
        return false;
    }
    auto writeAll = [nFd](const char* pData, size_t nBytes) {
        while (nBytes > 0)
        {
            const ssize_t n = write(nFd, pData, nBytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            pData += n;
            nBytes -= static_cast<size_t>(n);
        }
        return true;
    };
    bool bWritten = writeAll(text.data(), text.size());
    CommitStep();
    bWritten = bWritten && writeAll(kJournalLastLine, sizeof kJournalLastLine - 1);
    if (bWritten && fdatasync(nFd) != 0 && errno != EINVAL && errno != EROFS)
        bWritten = false;
    if (!bWritten)
    {
        NoteError("write error on " + journal + ": " + ErrnoText(errno));
        return false;
    }
    SyncFolder(journal);
    return true;
}

bool LumSaveFileGroup::CommitAll()
{
    bool bRenaming = m_sError.empty();
    std::string journal;
    int nJournalFd = -1, nJournalSlot = -1;
    // One file needs no journal: its rename is the one step.
    const bool bJournal = bRenaming && m_vFinished.size() > 1;
    if (bJournal)
        bRenaming = WriteJournal(journal, nJournalFd, nJournalSlot);
    // From here a signal handler finishes the set rather than dropping it.
    if (bRenaming)
        for (SFinished& file : m_vFinished)
            SetSlotState(file.m_nSlot, kSlotRename);
    bool bComplete = bRenaming;
    for (SFinished& file : m_vFinished)
    {
        if (bRenaming)
        {
            CommitStep();
            if (std::rename(file.m_sTemp.c_str(), file.m_sTarget.c_str()) != 0)
            {
                NoteError("cannot replace " + file.m_sTarget + ": " + ErrnoText(errno));
                bComplete = false;
            }
        }
        else
        {
            unlink(file.m_sTemp.c_str());
        }
        ReleaseSlot(file.m_nSlot);
        close(file.m_nFd);
    }
    m_vFinished.clear();
    if (!journal.empty())
    {
        if (bRenaming)
        {
            SyncFolder(journal);
            CommitStep();
        }
        // A set that could not be renamed whole keeps the journal: the next writer in the
        // folder tries the rest again.
        if (bComplete || !bRenaming)
            unlink(journal.c_str());
        ReleaseSlot(nJournalSlot);
        if (nJournalFd >= 0)
            close(nJournalFd);
    }
    return bComplete;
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
        fd = CreateTemp(m_sTemp, m_sTarget, kSlotRemove, 0666, m_nSlot);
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

bool LumSaveFile::Seek(long long nOffset, int nWhence)
{
    if (m_pFile == nullptr || m_bFailed)
        return false;
    if (fseeko(m_pFile, static_cast<off_t>(nOffset), nWhence) != 0)
    {
        Fail("write error on", errno);
        return false;
    }
    return true;
}

long long LumSaveFile::Tell() const
{
    return m_pFile != nullptr ? static_cast<long long>(ftello(m_pFile)) : -1;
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
    // A file system of no blocks (/proc, /sys) is not a full disk.
    if (statvfs(folder.c_str(), &space) == 0 && space.f_blocks > 0 && space.f_bavail == 0)
        return "the disk holding \"" + folder + "\" is full";
    return std::string();
}
