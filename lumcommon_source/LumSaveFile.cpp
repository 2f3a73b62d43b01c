#include "lumcommon_source/LumSaveFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <system_error>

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

} // namespace

LumSaveFile::~LumSaveFile()
{
    Discard();
}

void LumSaveFile::Fail(const char* pszWhat, int nErrno)
{
    m_bFailed = true;
    if (m_sError.empty())
        m_sError = std::string(pszWhat) + " " + m_sTarget + ": " + ErrnoText(nErrno);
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
            m_sError = m_sTarget + " is not a regular file";
            return false;
        }
        bExists = true;
    }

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
    if (bExists)
        (void)fchmod(fd, st.st_mode & 07777);
    m_pFile = fdopen(fd, "wb");
    if (m_pFile == nullptr)
    {
        nErrno = errno;
        close(fd);
        unlink(m_sTemp.c_str());
        m_sTemp.clear();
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
    const int nClose = std::fclose(m_pFile);
    const int nCloseErrno = errno;
    m_pFile = nullptr;
    if (!m_bFailed && nClose != 0)
        Fail("write error on", nCloseErrno);
    if (!m_bFailed && std::rename(m_sTemp.c_str(), m_sTarget.c_str()) != 0)
        Fail("cannot replace", errno);
    if (m_bFailed)
    {
        unlink(m_sTemp.c_str());
        m_sTemp.clear();
        return false;
    }
    m_sTemp.clear();
    return true;
}

void LumSaveFile::Discard()
{
    if (m_pFile != nullptr)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_sTemp.empty())
    {
        unlink(m_sTemp.c_str());
        m_sTemp.clear();
    }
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
