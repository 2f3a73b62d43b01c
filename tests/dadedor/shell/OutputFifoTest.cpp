// The program's side of the launcher's FIFO, in forked children (it changes the process's
// standard output and SIGPIPE).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dadedor/shell/OutputFifo.h"
#include "tests/support/TestFiles.h"

namespace {

// Forks a child for each kind of path and checks whether OpenOutputFifo makes that path the
// child's standard output. Two byte-long messages over a pipe keep the processes in step: the
// first tells the child that the path is ready, the second, sent just in the reader case, that the
// reader has gone. The child judges its own descriptor and reports through its exit code, which
// the parent compares with the table. The fixture points XDG_RUNTIME_DIR at the test's folder
// before the fork, so the child inherits it.
enum class EPath
{
    None,
    FifoWithReader,
    FifoWithoutReader,
    RegularFile,
    SymlinkToFifo,
};

// Child exit codes.
constexpr int kOpenedAndSurvivedBrokenPipe = 10;
// A refusal counts as this only if standard output is also still the same file as before the call.
constexpr int kNotOpened = 20;
constexpr int kOpenedWrongly = 30;

class OutputFifoTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        const char* psz = std::getenv("XDG_RUNTIME_DIR");
        m_bHadRuntime = psz != nullptr;
        m_sOldRuntime = psz != nullptr ? psz : "";
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_bHadRuntime)
            setenv("XDG_RUNTIME_DIR", m_sOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        SylvaFileTest::TearDown();
    }

    // Tells an unset variable from an empty one, which m_sOldRuntime alone cannot, so that
    // TearDown restores the right state.
    bool m_bHadRuntime = false;
    std::string m_sOldRuntime;
};

TEST_F(OutputFifoTest, TakesOnlyAFifoOfItsOwnWithAReader)
{
    struct SCase
    {
        const char* pszName;
        EPath path;
        int nExpected;
    } cases[] = {
        {"a FIFO with a reader becomes standard output; a closed reader does not end the program",
         EPath::FifoWithReader, kOpenedAndSurvivedBrokenPipe},
        {"nothing there", EPath::None, kNotOpened},
        {"a FIFO nobody reads (the open does not wait)", EPath::FifoWithoutReader, kNotOpened},
        {"a regular file", EPath::RegularFile, kNotOpened},
        {"a symlink to a FIFO", EPath::SymlinkToFifo, kNotOpened},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        int aGo[2];
        ASSERT_EQ(pipe(aGo), 0);
        // Text still buffered here would be copied into the child and could come out a second
        // time, even through the FIFO.
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // The child: wait until the path is prepared, take the FIFO, print, wait until the
            // reader has gone, print again.
            char cGo = 0;
            if (read(aGo[0], &cGo, 1) != 1)
                _exit(1);
            struct stat before;
            fstat(STDOUT_FILENO, &before);
            const bool bOpened = OpenOutputFifo();
            struct stat after;
            fstat(STDOUT_FILENO, &after);
            // Inode and device together identify a file, so a refused open that still replaced
            // standard output gives 30, not 20.
            if (!bOpened)
                _exit(after.st_ino == before.st_ino && after.st_dev == before.st_dev ? kNotOpened : kOpenedWrongly);
            // A descriptor left non-blocking would make later prints fail when the FIFO is full
            // instead of waiting.
            if (!S_ISFIFO(after.st_mode) || (fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) != 0)
                _exit(kOpenedWrongly);
            std::printf("hello through the FIFO\n");  // line-buffered: no flush needed
            if (read(aGo[0], &cGo, 1) != 1)
                _exit(1);
            std::printf("nobody reads this\n");
            // The write happens here at the latest. With no reader it raises SIGPIPE, whose
            // default action would end the child before it reaches its exit code.
            std::fflush(stdout);
            _exit(kOpenedAndSurvivedBrokenPipe);
        }
        close(aGo[0]);
        // A failed assertion leaves no child behind.
        struct SChild
        {
            // A pid of 0 or an nGo of -1 means already released, and the destructor skips it.
            pid_t pid;
            int nGo;
            ~SChild()
            {
                if (nGo >= 0)
                    close(nGo);
                if (pid > 0)
                {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                }
            }
        } child = {pid, aGo[1]};

        // The name holds the child's pid, such as 1234cout for pid 1234, so the path can only be
        // made after the fork.
        const std::string path = (m_dir / (std::to_string(pid) + "cout")).string();
        const std::string elsewhere = PathOf("elsewhere");
        int nReader = -1;
        switch (c.path)
        {
        case EPath::None:
            break;
        case EPath::FifoWithReader:
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            // Without O_NONBLOCK this open would wait for a writer, while the child waits for the
            // go byte below.
            nReader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            break;
        case EPath::FifoWithoutReader:
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            break;
        case EPath::RegularFile:
            WriteFileBytes(path, "untouched");
            break;
        case EPath::SymlinkToFifo:
            ASSERT_EQ(mkfifo(elsewhere.c_str(), 0600), 0);
            // The target has a live reader, so the link itself is what sets this case apart from
            // the accepted one.
            nReader = open(elsewhere.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
            break;
        }
        ASSERT_EQ(write(aGo[1], "g", 1), 1);
        if (c.path == EPath::FifoWithReader)
        {
            std::string got;
            while (got.find('\n') == std::string::npos)
            {
                pollfd fd = {nReader, POLLIN, 0};
                ASSERT_GT(poll(&fd, 1, 10000), 0) << "the line did not come";
                char buffer[256];
                const ssize_t n = read(nReader, buffer, sizeof(buffer));
                if (n > 0)
                    got.append(buffer, static_cast<size_t>(n));
            }
            EXPECT_EQ(got, "hello through the FIFO\n");
        }
        // Must come before the second go byte, or the child's second line would still find a
        // reader.
        if (nReader >= 0)
            close(nReader);
        if (c.path == EPath::FifoWithReader)
        {
            ASSERT_EQ(write(aGo[1], "g", 1), 1);
        }
        close(aGo[1]);
        // Keeps the destructor from closing this number again, when it may already belong to
        // another descriptor.
        child.nGo = -1;
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        child.pid = 0;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.nExpected);
        if (c.path == EPath::RegularFile)
        {
            EXPECT_EQ(ReadFileBytes(path), "untouched");
        }
        unlink(path.c_str());
        unlink(elsewhere.c_str());
    }
}

}  // namespace
