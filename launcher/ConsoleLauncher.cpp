#include "launcher/ConsoleLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t kChunkBytes = 1024;

// The FIFO's path for the termination handler (which may only call async-signal-safe code).
char g_szFifoPath[4096];
volatile sig_atomic_t g_bFifoPathSet = 0;

// A launcher ended by its terminal (SIGHUP) or by kill (SIGTERM) still removes its FIFO.
void OnTerminate(int nSignal)
{
    if (g_bFifoPathSet)
        unlink(g_szFifoPath);
    signal(nSignal, SIG_DFL);
    raise(nSignal);
}

void RememberFifoPath(const std::string& path)
{
    if (path.size() >= sizeof(g_szFifoPath))
        return;
    std::memcpy(g_szFifoPath, path.c_str(), path.size() + 1);
    g_bFifoPathSet = 1;
    signal(SIGHUP, OnTerminate);
    signal(SIGTERM, OnTerminate);
}

void ForgetFifoPath()
{
    g_bFifoPathSet = 0;
}

// The launcher's own folder, from the kernel's link to the running executable; empty when
// it cannot be read.
std::string OwnFolder()
{
    std::string path(256, '\0');
    for (;;)
    {
        const ssize_t n = readlink("/proc/self/exe", &path[0], path.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < path.size())
        {
            path.resize(static_cast<size_t>(n));
            break;
        }
        if (path.size() > (size_t(1) << 20))
            return std::string();
        path.resize(path.size() * 2);
    }
    const size_t nSlash = path.rfind('/');
    if (nSlash == std::string::npos)
        return std::string();
    return nSlash == 0 ? std::string("/") : path.substr(0, nSlash);
}

std::string JoinPath(const std::string& folder, const char* pszName)
{
    if (folder.empty())
        return std::string();
    return folder.back() == '/' ? folder + pszName : folder + "/" + pszName;
}

ssize_t ReadFull(int fd, void* pBuffer, size_t nBytes)
{
    size_t nDone = 0;
    while (nDone < nBytes)
    {
        const ssize_t n = read(fd, static_cast<char*>(pBuffer) + nDone, nBytes - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(nDone);
}

void Reap(pid_t pid, int* pStatus)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (pStatus != nullptr)
        *pStatus = status;
}

int Fail(const char* pszMessage)
{
    std::fprintf(stderr, "%s\n", pszMessage);
    std::fflush(stderr);
    return 1;
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The forked child until it execs: waits for the launcher's one byte (the FIFO exists then),
// then becomes the program. Only async-signal-safe calls. An exec failure goes back to the
// launcher as errno through the close-on-exec status pipe.
[[noreturn]] void ChildWaitAndExec(int nGo, int nStatus, int nNull, const char* pszPath, char* const* argv)
{
    signal(SIGPIPE, SIG_DFL);
    char c = 0;
    ssize_t n;
    do
        n = read(nGo, &c, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1)
        _exit(127);
    // Only the relay writes to the terminal's standard output: a program that never opens the
    // FIFO shows nothing there. Its standard error stays the terminal's.
    if (nNull >= 0)
        dup2(nNull, STDOUT_FILENO);
    execv(pszPath, argv);
    const int nError = errno;
    ssize_t nWritten;
    do
        nWritten = write(nStatus, &nError, sizeof(nError));
    while (nWritten < 0 && errno == EINTR);
    _exit(127);
}

}  // namespace

std::string FifoFolder(const char* pszRuntimeDir, const std::string& fallback)
{
    if (pszRuntimeDir != nullptr && pszRuntimeDir[0] == '/')
    {
        std::string folder(pszRuntimeDir);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    if (fallback.empty() || fallback[0] != '/')
        return std::string();
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st;
    if (lstat(fallback.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return std::string();
    if ((st.st_mode & 077) != 0 && chmod(fallback.c_str(), 0700) != 0)
        return std::string();
    return fallback;
}

std::string DefaultFifoFallback()
{
    return "/tmp/sylvaform-" + std::to_string(static_cast<unsigned long>(getuid()));
}

std::string FormatPipeName(const std::string& folder, pid_t pid)
{
    return JoinPath(folder, (std::to_string(static_cast<long>(pid)) + "cout").c_str());
}

std::string FormatCommandLine(const std::string& path, const std::vector<std::string>& args)
{
    auto word = [](const std::string& s) {
        return s.empty() || s.find_first_of(" \t") != std::string::npos ? "\"" + s + "\"" : s;
    };
    std::string line = word(path);
    for (const std::string& arg : args)
        line += " " + word(arg);
    return line;
}

int ExitCodeOfStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

CConsoleRelay::CConsoleRelay(std::string folder) : m_sFolder(std::move(folder)) {}

CConsoleRelay::~CConsoleRelay()
{
    StopPipeReader();
    ClosePipe();
}

bool CConsoleRelay::CreateOutputPipe(pid_t pid)
{
    if (m_sFolder.empty() || m_nPipe >= 0)
        return false;
    const std::string path = FormatPipeName(m_sFolder, pid);
    // mkfifo fails on any existing path, so a leftover of another run is never taken over.
    if (mkfifo(path.c_str(), 0600) != 0)
        return false;
    m_sPipePath = path;
    // Read and write: the FIFO then never reads as ended before the program has opened it,
    // and the relay polls it instead of blocking in open.
    m_nPipe = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (m_nPipe < 0 || fstat(m_nPipe, &st) != 0 || !S_ISFIFO(st.st_mode))
    {
        ClosePipe();
        return false;
    }
    return true;
}

bool CConsoleRelay::StartPipeReader()
{
    if (m_nPipe < 0 || m_relay.joinable())
        return false;
    if (pipe2(m_aWake, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        m_aWake[0] = m_aWake[1] = -1;
        return false;
    }
    try
    {
        m_relay = std::thread(&CConsoleRelay::PipeReaderThread, this);
    }
    catch (const std::system_error&)
    {
        CloseIfOpen(m_aWake[0]);
        CloseIfOpen(m_aWake[1]);
        return false;
    }
    return true;
}

void CConsoleRelay::StopPipeReader()
{
    if (m_relay.joinable())
    {
        const char c = 1;
        while (write(m_aWake[1], &c, 1) < 0 && errno == EINTR)
        {
        }
        m_relay.join();
    }
    CloseIfOpen(m_aWake[0]);
    CloseIfOpen(m_aWake[1]);
}

void CConsoleRelay::ClosePipe()
{
    CloseIfOpen(m_nPipe);
    if (!m_sPipePath.empty())
        unlink(m_sPipePath.c_str());
    m_sPipePath.clear();
}

bool CConsoleRelay::WriteAll(const char* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t nWritten = write(STDOUT_FILENO, p, n);
        if (nWritten > 0)
        {
            p += nWritten;
            n -= static_cast<size_t>(nWritten);
            continue;
        }
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // A terminal or pipe left non-blocking by someone else: wait until it takes more.
            pollfd out = {STDOUT_FILENO, POLLOUT, 0};
            if (poll(&out, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

void CConsoleRelay::PipeReaderThread()
{
    char chunk[kChunkBytes];
    bool bOutputWorks = true;
    bool bDraining = false;
    for (;;)
    {
        if (!bDraining)
        {
            pollfd fds[2] = {{m_nPipe, POLLIN, 0}, {m_aWake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                bDraining = true;
            }
            else if (fds[1].revents != 0)
                bDraining = true;
        }
        const ssize_t n = read(m_nPipe, chunk, sizeof(chunk));
        if (n > 0)
        {
            // The bytes as read, zero bytes included; once standard output has failed they
            // are dropped, but the FIFO is still emptied.
            if (bOutputWorks)
                bOutputWorks = WriteAll(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Empty now. While the program runs, wait for more; once it has ended, stop.
        if (bDraining || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return;
    }
}

int LauncherMain(int argc, char** argv)
{
    // The relay must outlive a closed terminal pipe (`SylvaformConsole ... | head`).
    signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    const std::string folder = OwnFolder();
    const std::string childPath = folder.empty() ? std::string(kLauncherChildName) : JoinPath(folder, kLauncherChildName);

    std::printf("Calling %s\n", FormatCommandLine(childPath, args).c_str());
    std::fflush(stdout);
    if (folder.empty())
        return Fail(kErrorNoProcess);

    std::vector<char*> childArgv;
    childArgv.push_back(const_cast<char*>(childPath.c_str()));
    for (int i = 1; i < argc; ++i)
        childArgv.push_back(argv[i]);
    childArgv.push_back(nullptr);

    int aGo[2] = {-1, -1};
    int aStatus[2] = {-1, -1};
    if (pipe2(aGo, O_CLOEXEC) != 0 || pipe2(aStatus, O_CLOEXEC) != 0)
    {
        CloseIfOpen(aGo[0]);
        CloseIfOpen(aGo[1]);
        return Fail(kErrorNoProcess);
    }
    int nNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0)
        ChildWaitAndExec(aGo[0], aStatus[1], nNull, childPath.c_str(), childArgv.data());
    CloseIfOpen(aGo[0]);
    CloseIfOpen(aStatus[1]);
    CloseIfOpen(nNull);
    if (pid < 0)
    {
        CloseIfOpen(aGo[1]);
        CloseIfOpen(aStatus[0]);
        return Fail(kErrorNoProcess);
    }

    CConsoleRelay relay(FifoFolder(std::getenv("XDG_RUNTIME_DIR"), DefaultFifoFallback()));
    const bool bPipe = relay.CreateOutputPipe(pid);
    if (bPipe)
        RememberFifoPath(relay.GetPipePath());
    if (!bPipe || !relay.StartPipeReader())
    {
        // The child still waits for its byte: it must not be left behind.
        kill(pid, SIGKILL);
        Reap(pid, nullptr);
        CloseIfOpen(aGo[1]);
        CloseIfOpen(aStatus[0]);
        ForgetFifoPath();
        relay.ClosePipe();
        return Fail(kErrorNoPipe);
    }
    // Ctrl+C and Ctrl+\ reach the program from the terminal; the launcher ends with it.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);

    const char cGo = 1;
    while (write(aGo[1], &cGo, 1) < 0 && errno == EINTR)
    {
    }
    CloseIfOpen(aGo[1]);
    int nExecError = 0;
    const bool bExecFailed = ReadFull(aStatus[0], &nExecError, sizeof(nExecError)) == sizeof(nExecError);
    CloseIfOpen(aStatus[0]);

    int status = 0;
    Reap(pid, &status);
    relay.StopPipeReader();
    ForgetFifoPath();
    relay.ClosePipe();
    if (bExecFailed)
        return Fail(kErrorNoProcess);
    return ExitCodeOfStatus(status);
}
