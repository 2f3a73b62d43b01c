#include "lumcommon_source/LumRegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool LumIsRegularFile(const std::string& path)
{
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int LumOpenRegularFd(const std::string& path)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the file itself is then
    // checked, so nothing else is read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    const int nFlags = fcntl(fd, F_GETFL);
    if (nFlags != -1)
        (void)fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK);
    return fd;
}

FILE* LumOpenRegularFile(const std::string& path, const char* pszMode)
{
    const int fd = LumOpenRegularFd(path);
    if (fd < 0)
        return nullptr;
    FILE* pFile = fdopen(fd, pszMode);
    if (pFile == nullptr)
    {
        const int nErrno = errno;
        close(fd);
        errno = nErrno;
    }
    return pFile;
}
