// The pages of a model's compute: the first model's new memory in huge pages, and a model opened
// and computed after another one was closed takes the closed model's pages: the compute's
// threads share out the branches differently each time, and a thread that builds more skins
// than it built before finds the closed model's freed skin blocks wherever they lie.
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/SkinMemory.h"
#include "dadedor/tree_model/ComputeMemory.h"
#include "tests/support/TestFixtures.h"

namespace {

using NextModelMemoryTest = SylvaTest;

// Bytes of the pages the process was given so far.
double NewPageBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The first word of the file, or its bracketed choice ("always [madvise] never"), or "".
std::string SystemSetting(const char* pszPath)
{
    std::ifstream file(pszPath);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t uOpen = text.find('[');
    const size_t uClose = text.find(']', uOpen);
    if (uOpen != std::string::npos && uClose != std::string::npos)
        return text.substr(uOpen + 1, uClose - uOpen - 1);
    return text.substr(0, text.find_first_of(" \n"));
}

// Bytes of the process's anonymous memory in huge pages.
double HugePageBytes()
{
    std::ifstream maps("/proc/self/smaps");
    double dBytes = 0.0;
    for (std::string line; std::getline(maps, line);)
        if (line.rfind("AnonHugePages:", 0) == 0)
            dBytes += std::stod(line.substr(14)) * 1024.0;
    return dBytes;
}

} // namespace

// The first model of a process takes its skins' memory new; where the system hands out huge
// pages on request, that memory comes in huge pages (a fraction of the kernel's work per byte).
TEST_F(NextModelMemoryTest, FirstModelsSkinsComeInHugePages)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators are not the heap this advises";
#else
    const std::string enabled = SystemSetting("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string defrag = SystemSetting("/sys/kernel/mm/transparent_hugepage/defrag");
    if (enabled != "always" && enabled != "madvise")
        GTEST_SKIP() << "huge pages off (" << enabled << ")";
    if (defrag != "always" && defrag != "madvise" && defrag != "defer+madvise")
        GTEST_SKIP() << "huge pages are not made on request (" << defrag << ")";
    ConfigureComputeMemory();
    const SampleModels::SSampleShape shape = {"three_levels", 1.0f, {24.0f, 16.0f, 10.0f}, 1.5f, 30.0f, 3};
    const int nThreadsBefore = omp_get_max_threads();
    omp_set_num_threads(4);
    const double dHugeBefore = HugePageBytes();
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, shape));
    const double dHuge = HugePageBytes() - dHugeBefore;
    const double dSkins = static_cast<double>(GetSkinMemoryInUse());
    omp_set_num_threads(nThreadsBefore);
    ASSERT_GT(dSkins, 50e6);
    EXPECT_GT(dHuge, 0.5 * dSkins) << dHuge / 1e6 << " MB in huge pages for " << dSkins / 1e6 << " MB of skins";
#endif
}

TEST_F(NextModelMemoryTest, ClosedModelsPagesServeTheNextModel)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory apart";
#else
    // As the program sets up its allocator at start.
    ConfigureComputeMemory();
    const SampleModels::SSampleShape shape = {"three_levels", 1.0f, {24.0f, 16.0f, 10.0f}, 1.5f, 30.0f, 3};
    const int nThreadsBefore = omp_get_max_threads();
    omp_set_num_threads(8);
    auto pClosed = std::make_unique<CTreeDocument>();
    ASSERT_TRUE(SampleModels::BuildSample(*pClosed, shape));
    pClosed.reset();
    CTreeDocument next;
    const double dBefore = NewPageBytes();
    ASSERT_TRUE(SampleModels::BuildSample(next, shape));
    const double dNew = NewPageBytes() - dBefore;
    const double dSkins = static_cast<double>(GetSkinMemoryInUse());
    omp_set_num_threads(nThreadsBefore);
    ASSERT_GT(dSkins, 50e6);
    // The skins are about three fifths of the model; the rest of it comes from the threads' heaps.
    EXPECT_LT(dNew, 0.1 * dSkins) << dNew / 1e6 << " MB of new pages for " << dSkins / 1e6 << " MB of skins";
#endif
}
