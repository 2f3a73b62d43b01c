// The seed corpus of every fuzz target, replayed in every build: valid, damaged and hostile
// files of each format go through the program's readers without a crash or a hang (the
// sanitizer build also sees their memory and arithmetic faults).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzTargets.h"
#include "tests/support/TestFixtures.h"

namespace {

class FuzzReplayTest : public SylvaTest, public ::testing::WithParamInterface<SFuzzTarget>
{
};

std::vector<std::filesystem::path> CorpusFiles(const std::string& name)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(SYLVA_TEST_DATA_DIR) / "fuzz" / name;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST_P(FuzzReplayTest, SeedCorpusRunsThrough)
{
    const SFuzzTarget& target = GetParam();
    const std::vector<std::filesystem::path> files = CorpusFiles(target.m_pszName);
    ASSERT_FALSE(files.empty()) << "no seed files for " << target.m_pszName;
    for (const std::filesystem::path& file : files)
    {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        App().Reset();
        target.m_pfnRun(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(FuzzTargets()),
                         [](const ::testing::TestParamInfo<SFuzzTarget>& info) {
                             return std::string(info.param.m_pszName);
                         });
