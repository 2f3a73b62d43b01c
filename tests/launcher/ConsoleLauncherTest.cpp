// SylvaformConsole run as a user runs it: beside a fake program (FakeChild.c, copied in as
// SylvaformDadedor), alone, and beside the real program; and its FIFO rules in the process.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "launcher/ConsoleLauncher.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TimeScale.h"

// POSIX leaves the declaration of environ to the program. RunProgram reads it to build the child's
// environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// What one RunProgram call leaves behind. If the pipes or the spawn fail, the defaults stay: empty
// texts, code -1 and 0 seconds.
struct SRun
{
    std::string out;
    std::string err;
    int nCode = -1;  // exit code, 128 + signal, -1 when it could not run
    double dSeconds = 0.0;
};

// Runs a program with the arguments (no shell), its environment being ours with the given
// variables set ("" removes one), standard output and error captured. bClosedOutput: its
// standard output is a pipe whose reading end is already closed. Killed after 60 s.
SRun RunProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, bool bClosedOutput = false)
{
    SRun run;
    std::vector<std::string> envStrings;
    // Entries whose name is also in env are left out here, so a variable set by the caller does
    // not reach the child twice with two values.
    for (char** p = environ; *p != nullptr; ++p)
    {
        const std::string entry = *p;
        const std::string name = entry.substr(0, entry.find('='));
        if (env.count(name) == 0)
            envStrings.push_back(entry);
    }
    // An empty value adds nothing, and its inherited entry is already gone, so {"DISPLAY", ""}
    // leaves the child without DISPLAY.
    for (const auto& [name, value] : env)
        if (!value.empty())
            envStrings.push_back(name + "=" + value);
    // posix_spawn takes arrays of char* that end with a null pointer. They point into envStrings,
    // which must not grow from here on, because a reallocation would leave the pointers dangling.
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv;
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int aOut[2];
    int aErr[2];
    // Close-on-exec keeps the four pipe ends out of the child. The dup2 actions below make copies
    // without that flag, so the child reaches the pipes through descriptors 1 and 2 alone.
    if (pipe2(aOut, O_CLOEXEC) != 0 || pipe2(aErr, O_CLOEXEC) != 0)
        return run;
    // With the reading end gone before the start, the child's first write to its standard output
    // already meets a broken pipe. The -1 tells the code below that there is nothing to read or
    // close.
    if (bClosedOutput)
    {
        close(aOut[0]);
        aOut[0] = -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aOut[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, aErr[1], STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int nSpawn = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the writing ends must go: while one stays open, read reports no end of file
    // and the loop below would run into its 60 s limit.
    close(aOut[1]);
    close(aErr[1]);
    if (nSpawn != 0)
    {
        if (aOut[0] >= 0)
            close(aOut[0]);
        close(aErr[0]);
        return run;
    }
    std::vector<pollfd> fds;
    if (aOut[0] >= 0)
        fds.push_back({aOut[0], POLLIN, 0});
    fds.push_back({aErr[0], POLLIN, 0});
    // Both streams are drained together. Reading one to its end first could leave the child
    // blocked on the other's full pipe. A descriptor leaves the list at its end of file, so an
    // empty list ends the loop.
    while (!fds.empty())
    {
        const double dElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (dElapsed > 60.0)
        {
            kill(pid, SIGKILL);
            break;
        }
        // The timeout of one second brings a quiet child back to the time check above. A poll
        // interrupted by a signal is simply repeated.
        if (poll(fds.data(), fds.size(), 1000) <= 0)
            continue;
        // The index moves on only where an entry stays, since erasing entry i puts the next one in
        // its place.
        for (size_t i = 0; i < fds.size();)
        {
            if (fds[i].revents == 0)
            {
                ++i;
                continue;
            }
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
            // Appending with a count keeps zero bytes in the captured text. A result of 0 or -1
            // drops the descriptor below, so a read error counts as the end of that stream.
            if (n > 0)
            {
                (fds[i].fd == aErr[0] ? run.err : run.out).append(buffer, static_cast<size_t>(n));
                ++i;
                continue;
            }
            close(fds[i].fd);
            fds.erase(fds.begin() + static_cast<long>(i));
        }
    }
    // Descriptors are left here only after the time limit broke the loop.
    for (const pollfd& fd : fds)
        close(fd.fd);
    int status = 0;
    // A process can close its output before it ends, so the code and the time are taken after
    // waiting for the process itself.
    waitpid(pid, &status, 0);
    run.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An exit with 7 gives 7; an end by SIGKILL (9) gives 128 + 9 = 137.
    run.nCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return run;
}

// Names directly in the folder, in no set order. A folder that cannot be opened gives an empty
// list instead of an exception.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

// A folder with a copy of the launcher (its name holds a blank) and a runtime folder.
class LauncherTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the paths below are built from its m_dir.
        SylvaFileTest::SetUp();
        m_bin = m_dir / "launcher dir";
        m_run = m_dir / "run";
        fs::create_directory(m_bin);
        fs::create_directory(m_run);
        fs::permissions(m_run, fs::perms::owner_all, fs::perm_options::replace);
        // The copy starts out with no program beside it; a test that needs one calls
        // PlaceFakeChild.
        fs::copy_file(fs::path(SYLVA_BIN_DIR) / "SylvaformConsole", m_bin / "SylvaformConsole");
    }
    // Call it once per test: copy_file without options throws when the target is already there.
    void PlaceFakeChild() { fs::copy_file(SYLVA_FAKE_CHILD, m_bin / kLauncherChildName); }
    std::string Launcher() const { return (m_bin / "SylvaformConsole").string(); }
    // The line the launcher prints before it relays anything. The arguments are inserted as given,
    // so a caller must write the quotes the launcher would add. Without arguments there is no
    // blank after the path.
    std::string CallingLine(const std::string& args) const
    {
        return "Calling \"" + (m_bin / kLauncherChildName).string() + "\"" + (args.empty() ? "" : " " + args) + "\n";
    }
    std::map<std::string, std::string> Env() const { return {{"XDG_RUNTIME_DIR", m_run.string()}}; }

    fs::path m_bin;
    fs::path m_run;
};

TEST_F(LauncherTest, RelaysTheFakeProgramAndReturnsItsCode)
{
    PlaceFakeChild();
    // The same pattern as FakeChild's zeros mode. As 251 divides no power of two, a lost or
    // repeated block of such a size shifts the pattern and shows: 4096 % 251 is 80.
    std::string zeros(size_t(1) << 20, '\0');
    for (size_t i = 0; i < zeros.size(); ++i)
        zeros[i] = static_cast<char>(i % 251);
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> args;
        bool bClosedOutput;
        int nCode;
        std::string relayed;   // after the Calling line (not checked with a closed output)
        // Seconds before scaling. The silent child sleeps 0.6 s, so its limit of 0.6 + 1.0 makes
        // the launcher return within a second of the child's end instead of waiting for a FIFO
        // writer that does not come.
        double dMaxSeconds;
    } cases[] = {
        {"1 MiB with zero bytes, byte for byte", {"zeros", "7"}, false, 7, zeros, 30.0},
        {"never opens the FIFO: the Calling line only, soon after it ends", {"silent", "3", "600"}, false, 3, "", 0.6 + 1.0},
        {"writes on while the launcher's output is a closed pipe", {"flood", "5", "8"}, true, 5, "", 30.0},
        {"killed by SIGKILL", {"kill"}, false, 128 + SIGKILL, "before kill\n", 30.0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> argv = {Launcher()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const SRun run = RunProgram(argv, Env(), c.bClosedOutput);
        EXPECT_EQ(run.nCode, c.nCode);
        EXPECT_EQ(run.err, "");
        // With a closed output nothing was captured, so there the exit code, the error text and
        // the time have to do.
        if (!c.bClosedOutput)
        {
            std::string args;
            // Joining with plain blanks matches the launcher's line because no argument in these
            // cases needs quotes.
            for (const std::string& a : c.args)
                args += (args.empty() ? "" : " ") + a;
            const std::string expected = CallingLine(args) + c.relayed;
            // The sizes are compared first and the text through EXPECT_TRUE, so a failure prints
            // two numbers and 200 characters rather than 1 MiB twice.
            EXPECT_EQ(run.out.size(), expected.size());
            EXPECT_TRUE(run.out == expected) << run.out.substr(0, 200);
        }
        EXPECT_LT(run.dSeconds, c.dMaxSeconds * kTestTimeScale);
        EXPECT_TRUE(Entries(m_run).empty()) << "a FIFO was left behind";
    }
}

TEST_F(LauncherTest, PassesArgumentsUnchanged)
{
    PlaceFakeChild();
    // The child writes back what it received in brackets, which makes even the empty argument
    // visible as []. The Calling line is for reading: it shows "quoted" with no further quotes,
    // while the brackets prove that the quotes belong to the argument.
    const std::vector<std::string> args = {"args", "model with blanks.vpm", "-export", "out dir/my tree.obj", "", "tab\there",
                                           "\"quoted\""};
    std::vector<std::string> argv = {Launcher()};
    argv.insert(argv.end(), args.begin(), args.end());
    const SRun run = RunProgram(argv, Env());
    EXPECT_EQ(run.nCode, 0);
    EXPECT_EQ(run.out, CallingLine("args \"model with blanks.vpm\" -export \"out dir/my tree.obj\" \"\" \"tab\there\" \"quoted\"") +
                           "[model with blanks.vpm]\n[-export]\n[out dir/my tree.obj]\n[]\n[tab\there]\n[\"quoted\"]\n");
}

TEST_F(LauncherTest, FailsAloneOrWithoutItsFifo)
{
    // Alone in its folder.
    SRun run = RunProgram({Launcher(), "-h"}, Env());
    EXPECT_EQ(run.nCode, 1);
    // The Calling line is printed before the start is tried, so it appears even though there is no
    // program to call.
    EXPECT_EQ(run.out, CallingLine("-h"));
    EXPECT_EQ(run.err, std::string(kErrorNoProcess) + "\n");
    EXPECT_TRUE(Entries(m_run).empty());

    // The FIFO cannot be made: the suspended program is ended and never runs.
    PlaceFakeChild();
    // The touch mode makes this file without opening the FIFO, so the file would appear as soon as
    // the child was allowed to run.
    const fs::path marker = m_dir / "the program ran";
    run = RunProgram({Launcher(), "touch", marker.string(), "0"}, {{"XDG_RUNTIME_DIR", (m_dir / "no such folder").string()}});
    EXPECT_EQ(run.nCode, 1);
    EXPECT_EQ(run.err, std::string(kErrorNoPipe) + "\n");
    EXPECT_LT(run.dSeconds, 5.0);
    // A child let loose could outlive the launcher. The pause gives it time to make the marker
    // before its absence is checked.
    usleep(300 * 1000);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(LauncherTest, NeverTakesOverAnExistingPath)
{
    // The path CreateOutputPipe(4242) goes for below, so whatever is put there stands in its way.
    const std::string path = FormatPipeName(m_run.string(), 4242);
    struct SCase
    {
        const char* pszName;
        // An ASSERT inside one of these functions returns from that function alone; the lstat
        // assertion in the loop stops the test when nothing was made.
        void (*make)(const std::string& path);
    } cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a file", [](const std::string& p) { WriteFileBytes(p, "keep me"); }},
        {"a symlink", [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        c.make(path);
        struct stat before;
        // lstat looks at the entry itself. stat would follow the symlink and compare /dev/null
        // with itself.
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        {
            // The relay lives in an inner scope, so its destructor has run too before the path is
            // looked at again. Neither it nor ClosePipe may remove an entry the relay did not
            // make.
            CConsoleRelay relay(m_run.string());
            EXPECT_FALSE(relay.CreateOutputPipe(4242));
            EXPECT_EQ(relay.GetPipePath(), "");
            relay.ClosePipe();
        }
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        // Clears the path for the next case, and after the last one for the fresh FIFO below.
        unlink(path.c_str());
    }

    // A fresh path: a FIFO only its user may open, gone after ClosePipe.
    CConsoleRelay relay(m_run.string());
    ASSERT_TRUE(relay.CreateOutputPipe(4242));
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // 077 picks the bits of group and others: 0600 & 077 is 0, while 0640 & 077 would be 040.
    EXPECT_EQ(st.st_mode & 077, 0u);
    relay.ClosePipe();
    EXPECT_NE(lstat(path.c_str(), &st), 0);
}

TEST_F(LauncherTest, ChoosesItsFifoFolder)
{
    const std::string fallback = (m_dir / "fallback").string();
    const std::string other = (m_dir / "other").string();
    fs::create_directory(other);
    struct SCase
    {
        const char* pszName;
        const char* pszRuntime;
        void (*prepare)(const std::string& fallback, const std::string& other);
        bool bFallbackUsed;  // else the result is empty (or the runtime folder when given)
    } cases[] = {
        {"a missing fallback is made", nullptr, [](const std::string&, const std::string&) {}, true},
        {"a relative runtime folder is not used", "relative/dir", [](const std::string&, const std::string&) {}, true},
        {"an empty runtime folder is not used", "", [](const std::string&, const std::string&) {}, true},
        {"a fallback open to others is narrowed",
         nullptr,
         [](const std::string& f, const std::string&) { ASSERT_EQ(mkdir(f.c_str(), 0755), 0); },
         true},
        {"a symlinked fallback is refused",
         nullptr,
         [](const std::string& f, const std::string& o) { ASSERT_EQ(symlink(o.c_str(), f.c_str()), 0); },
         false},
        {"a file is refused", nullptr, [](const std::string& f, const std::string&) { WriteFileBytes(f, ""); }, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        c.prepare(fallback, other);
        const std::string folder = FifoFolder(c.pszRuntime, fallback);
        if (c.bFallbackUsed)
        {
            EXPECT_EQ(folder, fallback);
            struct stat st;
            // lstat again, so a symlink to a folder would not pass for a folder. The full mode
            // must be 0700, also where the case made the folder with 0755.
            ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
        else
            EXPECT_EQ(folder, "");
        // Takes away the folder, link or file, so the next case begins without a fallback. For a
        // symlink this removes the link and leaves its target.
        std::error_code ec;
        fs::remove(fallback, ec);
    }
    // An absolute runtime folder is preferred to the fallback and loses its trailing slash. A
    // relative fallback is refused like a relative runtime folder.
    EXPECT_EQ(FifoFolder("/run/user/1000/", fallback), "/run/user/1000");
    EXPECT_EQ(FifoFolder(nullptr, "relative"), "");
}

// The real program beside the real launcher, run without a display.
class LauncherProgramTest : public LauncherTest
{
protected:
    // Hides the base version, which is not virtual. The empty values take the display variables
    // and the Qt platform choice out of the child's environment.
    std::map<std::string, std::string> Env() const
    {
        return {{"XDG_RUNTIME_DIR", m_run.string()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    }
    static std::string RealLauncher() { return (fs::path(SYLVA_BIN_DIR) / "SylvaformConsole").string(); }
    static std::string RealProgram() { return (fs::path(SYLVA_BIN_DIR) / kLauncherChildName).string(); }
};

TEST_F(LauncherProgramTest, RelaysTheProgramsOutputAndCode)
{
    const std::string model = PathOf("my model.vpm");
    fs::copy_file(fs::path(SYLVA_TEST_DATA_DIR) / "models" / "two_level_tree.vpm", model);
    fs::create_directory(m_dir / "out dir");
    const std::string exported = (m_dir / "out dir" / "my tree.obj").string();
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> args;
        bool bFails;
    } cases[] = {
        {"help", {"-h"}, false},
        {"a failing export", {PathOf("missing.vpm"), "-export", PathOf("out.obj")}, true},
        {"paths with blanks", {model, "-export", exported}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> argv = {RealProgram()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const SRun direct = RunProgram(argv, Env());
        // Only the program path changes, so both runs get the same arguments and the direct run
        // serves as the expected result.
        argv[0] = RealLauncher();
        const SRun launched = RunProgram(argv, Env());

        EXPECT_EQ(launched.nCode, direct.nCode);
        // Equal codes alone would also hold if both runs failed, so the outcome itself is checked
        // too.
        EXPECT_EQ(launched.nCode != 0, c.bFails);
        EXPECT_EQ(launched.out, "Calling " + FormatCommandLine(RealProgram(), c.args) + "\n" + direct.out);
        if (c.bFails)
        {
            EXPECT_NE(launched.out.find("<sylvaform error>"), std::string::npos) << launched.out;
        }
        EXPECT_TRUE(Entries(m_run).empty()) << "a FIFO was left behind";
    }
    EXPECT_TRUE(fs::exists(exported));
}

}  // namespace
