#include "dadedor/shell/OutputFifo.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OpenOutputFifo()
{
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = pszRuntime != nullptr && pszRuntime[0] == '/'
                             ? std::string(pszRuntime)
                             : "/tmp/sylvaform-" + std::to_string(static_cast<unsigned long>(getuid()));
    const std::string path = folder + "/" + std::to_string(static_cast<long>(getpid())) + "cout";

    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != getuid())
        return false;
    // Without a reader the non-blocking open fails (ENXIO) instead of waiting.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened;
    const int nFlags = fcntl(fd, F_GETFL);
    if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino || nFlags < 0 ||
        fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK) != 0)
    {
        close(fd);
        return false;
    }
    std::fflush(stdout);
    if (fd == STDOUT_FILENO)
        fcntl(fd, F_SETFD, 0);
    else
    {
        const bool bDup = dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
        close(fd);
        if (!bDup)
            return false;
    }
    // With a buffer of its own the stream starts afresh in line mode, even when something was
    // printed (and flushed) before.
    static char s_buffer[BUFSIZ];
    std::setvbuf(stdout, s_buffer, _IOLBF, sizeof(s_buffer));
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}
