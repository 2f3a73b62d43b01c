// The pages of a model's compute: the first model's new memory in huge pages, and a model opened
// and computed after another one was closed takes the closed model's pages: the compute's
// threads share out the branches differently each time, and a thread that builds more skins
// than it built before finds the closed model's freed skin blocks wherever they lie.
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

// The [heap] mappings in address order: their start, their end, and whether they are advised
// for huge pages (VmFlags "hg").
struct SHeapMapping
{
    uintptr_t m_uBegin = 0, m_uEnd = 0;
    bool m_bAdvised = false;
};
std::vector<SHeapMapping> HeapMappings()
{
    std::ifstream maps("/proc/self/smaps");
    std::vector<SHeapMapping> v;
    bool bHeap = false;
    for (std::string line; std::getline(maps, line);)
    {
        const size_t uDash = line.find('-');
        if (uDash != std::string::npos && uDash > 0 && line.find(' ') > uDash &&
            line.find_first_not_of("0123456789abcdef") == uDash)
        {
            bHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
            if (bHeap)
                v.push_back({std::stoull(line.substr(0, uDash), nullptr, 16),
                             std::stoull(line.substr(uDash + 1), nullptr, 16), false});
        }
        else if (bHeap && line.rfind("VmFlags:", 0) == 0)
            v.back().m_bAdvised = (line + " ").find(" hg ") != std::string::npos;
    }
    return v;
}

}  // namespace

// The main heap is advised for huge pages ahead of the writes that would fault its pages in
// 4 KiB: the pad's memory once the allocator is set up, before any compute writes there, and
// each stretch it grows by, from the break it grew at (a mapping left without the advice takes
// 4 KiB pages for good once written).
TEST_F(NextModelMemoryTest, MainHeapIsAdvisedAheadOfItsWrites)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators are not the heap this advises";
#else
    const std::string enabled = SystemSetting("/sys/kernel/mm/transparent_hugepage/enabled");
    if (enabled != "always" && enabled != "madvise")
        GTEST_SKIP() << "huge pages off (" << enabled << ")";
    ConfigureComputeMemory();
    const uintptr_t uBreak = reinterpret_cast<uintptr_t>(sbrk(0));
    const std::vector<SHeapMapping> vStart = HeapMappings();
    const auto itTop = std::find_if(vStart.begin(), vStart.end(),
                                    [&](const SHeapMapping& m) { return m.m_uBegin < uBreak && uBreak <= m.m_uEnd; });
    ASSERT_NE(itTop, vStart.end());
    EXPECT_TRUE(itTop->m_bAdvised);
    EXPECT_GE(itTop->m_uEnd - itTop->m_uBegin, uintptr_t(32) << 20);
    // One thread: every skin block comes from the main heap, which grows past its pad.
    const SampleModels::SSampleShape shape = {"three_levels", 1.0f, {24.0f, 16.0f, 10.0f}, 1.5f, 30.0f, 3};
    const int nThreadsBefore = omp_get_max_threads();
    omp_set_num_threads(1);
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, shape));
    omp_set_num_threads(nThreadsBefore);
    const std::vector<SHeapMapping> v = HeapMappings();
    ASSERT_GT(reinterpret_cast<uintptr_t>(sbrk(0)), itTop->m_uEnd);
    const auto itFirst = std::find_if(v.begin(), v.end(), [](const SHeapMapping& m) { return m.m_bAdvised; });
    ASSERT_NE(itFirst, v.end());
    for (auto it = itFirst; it != v.end(); ++it)
        EXPECT_TRUE(it->m_bAdvised) << std::hex << it->m_uBegin << "-" << it->m_uEnd << " not advised";
#endif
}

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
