/*
 * Gives tests real files, outside programs and a way to make writes fail. The fixture's SetUp
 * creates the folder that PathOf, Listing and TearDown work on, so a derived fixture must call it
 * before using them. Both RunTool forms spawn the program and wait for it to end; the one with
 * output drains a pipe in between. SylvaFileSizeLimit changes a limit of the whole process and
 * puts the old one back when destroyed.
 */
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <csignal>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

extern char** environ;

namespace fs = std::filesystem;

void SylvaFileTest::SetUp()
{
    SylvaTest::SetUp();
    char pattern[] = "/tmp/sylva-test-XXXXXX";
    // mkdtemp writes the final name into pattern, which therefore has to be a writable array. On
    // failure the assertion leaves SetUp with m_dir empty, and TearDown removes nothing because
    // the test has failed.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
}

void SylvaFileTest::TearDown()
{
    // A failed test keeps its files: failure messages name them.
    if (HasFailure())
    {
        std::fprintf(stderr, "The test's files are kept in %s\n", m_dir.c_str());
        return;
    }
    std::error_code ec;
    // With the error code this overload reports a failed removal without throwing, and the test
    // result stays as it was.
    fs::remove_all(m_dir, ec);
}

std::vector<std::string> SylvaFileTest::Listing() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int RunTool(const std::vector<std::string>& args, std::string& output)
{
    output.clear();
    if (args.empty())
        return -1;
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error share one pipe, so output holds both in the order they were
    // written.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The list must end with a null pointer. The others point into args, which has to stay
    // unchanged until the spawn.
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int nSpawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must come before the read loop: while this process holds the write end open, read never
    // reports the end and the loop would hang.
    close(fds[1]);
    char buffer[4096];
    // Read to the end before waiting: a program that writes more than the pipe holds would block,
    // and waitpid with it.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    // Checked only now so that both pipe ends are closed on this path too.
    if (nSpawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // An exit with code 2 gives 2; a program ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunTool(const std::vector<std::string>& args)
{
    if (args.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Without file actions the program writes straight to the output of the test program.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SylvaFileSizeLimit::SylvaFileSizeLimit(rlim_t nBytes)
{
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without special rights.
    limit.rlim_cur = nBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

SylvaFileSizeLimit::~SylvaFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
}

std::string GzipOnce(const std::string& text)
{
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    // deflateBound gives the worst-case size, so the single Z_FINISH call has room to reach the
    // end.
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const bool bEnded = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    // Cuts off the unused tail: a buffer of 200 bytes with 150 left over keeps 50.
    out.resize(bEnded ? out.size() - stream.avail_out : 0);
    deflateEnd(&stream);
    return out;
}
