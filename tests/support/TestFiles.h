#pragma once
// File helpers of the test programs: a fixture with its own empty folder, byte-level file
// reads and writes, and running a Debian tool (gzip, xmllint, assimp) as an outside checker.
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "tests/support/TestFixtures.h"

// Each test gets its own empty folder under /tmp, removed afterwards.
class SylvaFileTest : public SylvaTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
    // File names in the folder, sorted (to see that no temporary file was left behind).
    std::vector<std::string> Listing() const;

    std::filesystem::path m_dir;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// What one deflate call makes of the whole text (zlib's default level, gzip header): the bytes
// a model save must give. Empty when zlib fails.
std::string GzipOnce(const std::string& text);

// Runs a program found on PATH with the arguments (no shell) and answers its exit code,
// or -1 when it could not be started or did not exit normally.
int RunTool(const std::vector<std::string>& args);
// The same, with the program's standard output and error collected into output.
int RunTool(const std::vector<std::string>& args, std::string& output);

// While it lives, no file of this process grows beyond nBytes: writes fail as on a full disk,
// for root as well (a read-only folder does not stop root).
class SylvaFileSizeLimit
{
public:
    explicit SylvaFileSizeLimit(rlim_t nBytes);
    ~SylvaFileSizeLimit();
    SylvaFileSizeLimit(const SylvaFileSizeLimit&) = delete;
    SylvaFileSizeLimit& operator=(const SylvaFileSizeLimit&) = delete;

private:
    rlimit m_old{};
};
