// A model opened and computed after another one was closed takes the closed model's pages: the
// compute's threads share out the branches differently each time, and a thread that builds more
// skins than it built before finds the closed model's freed skin blocks wherever they lie.
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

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

} // namespace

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
