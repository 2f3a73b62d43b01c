// Recompute cost of small changes on the reference tree (a trunk with three levels of branches):
// - BM_FullCompute: the whole tree invalidated, every branch placed and built again;
// - BM_Edit/trunk, /middle, /last: "Skin:Roll" of one branch level's generator changed, as the
//   property bar changes it, and BM_Edit/middle_smooth: "Skin:Smooth" of the middle level; reports the time as a fraction of a full compute ("of full"), the
//   share of the tree's skin vertices (both skins of every branch: its skin and its weld blend
//   skin) the edit changes ("share"), the share whose branches built their skins again
//   ("rebuilt") and the goal, 1.3 x share of a full compute + 1 ms ("goal", as a fraction of a
//   full compute);
// - BM_NoOpCompute: a compute with nothing changed;
// - BM_FirstCompute: a fresh copy of the tree built and computed for the first time, as a load
//   or an export computes it; reports the time as a multiple of a full recompute ("of full");
// - BM_FirstComputeReused: the same in memory that the previous fresh tree freed;
// - BM_FirstComputeFresh/threads:N: the first compute of a new process: each iteration starts this
//   program again as a child that builds and computes the tree once (memory the process never
//   touched, no tree computed before it) and then recomputes it three times; "of full" is the
//   median over the children of the first compute against the median of their recomputes, all at
//   N threads, in wall time; "cpu of full" the same in processor time (of all threads), which a
//   busy machine disturbs less; "kernel" the share of the first compute's processor time spent in
//   the kernel (page faults, mostly); "MB new" the growth in anonymous memory of that first compute
//   and "MB next" that of the first compute of a second tree that each child builds after closing
//   the first (as a user opens another model), which should reuse the closed tree's pages.
// The others at the current OpenMP thread count. Each edit checks that the edited generator's branches
// built their skins again and that the edited tree is the one a full recompute gives.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchApp.h"
#include "bench/support/ReferenceTree.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"

namespace {

// The edits: a property of one generator set to a value and back to 0. A roll of 18 degrees (a
// quarter turn would map the rings of sides in multiples of 8 onto themselves) on three
// levels; a smoothing of the middle level, which changes that level's skins only.
struct SEdit
{
    int m_nLevel; // EEditedLevel
    const char* m_pszProperty;
    float m_fValue;
};

// The branch generators by level, the trunk's first.
std::vector<CGenerator*> BranchLevels(CTreeModel& model)
{
    std::vector<CGenerator*> vLevels;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->m_pTemplate != nullptr && dynamic_cast<CBranchNode*>(pGenerator->m_pTemplate) != nullptr)
            vLevels.push_back(pGenerator);
    std::stable_sort(vLevels.begin(), vLevels.end(),
                     [](const CGenerator* a, const CGenerator* b) { return a->GetLevel() < b->GetLevel(); });
    return vLevels;
}

// The edited generator of each case: the trunk, the middle branch level and the last one.
enum EEditedLevel
{
    EDIT_TRUNK,
    EDIT_MIDDLE,
    EDIT_LAST
};

CGenerator* EditedGenerator(CTreeModel& model, EEditedLevel eLevel)
{
    const std::vector<CGenerator*> vLevels = BranchLevels(model);
    if (vLevels.empty())
        return nullptr;
    switch (eLevel)
    {
    case EDIT_TRUNK:
        return vLevels.front();
    case EDIT_MIDDLE:
        return vLevels[vLevels.size() / 2];
    case EDIT_LAST:
        break;
    }
    return vLevels.back();
}

// Skin vertices (skin and weld blend skin) of the placed branches; with bRebuilt only of those
// whose skin flag is set (set again by the last compute after Timed cleared it).
double SkinVertices(CTreeModel& model, bool bRebuilt)
{
    double dVertices = 0.0;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode))
                if (pBranch->HasValidPosition() && (!bRebuilt || pBranch->HasSkin()))
                    dVertices += pBranch->m_sLod0.m_cSkin.m_uiNumVertices + pBranch->m_sLod0.m_cBlendSkin.m_uiNumVertices;
    return dVertices;
}

double RebuiltVertices(CTreeModel& model) { return SkinVertices(model, true); }

// The skin vertices of every placed branch, branch by branch: its skin, then its weld blend skin
// (the welded branch's copy of the parent's surface around its base).
std::vector<std::vector<CSkinVertex>> SkinSnapshot(CTreeModel& model)
{
    std::vector<std::vector<CSkinVertex>> vSkins;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode))
                for (const CNodeSkin* pSkin : {&pBranch->m_sLod0.m_cSkin, &pBranch->m_sLod0.m_cBlendSkin})
                {
                    vSkins.emplace_back();
                    if (pBranch->HasValidPosition() && pSkin->m_pVertices != nullptr)
                        vSkins.back().assign(pSkin->m_pVertices, pSkin->m_pVertices + pSkin->m_uiNumVertices);
                }
    return vSkins;
}

// Vertices of after that differ from before byte for byte (all of a skin whose vertex count
// differs).
double DifferentVertices(const std::vector<std::vector<CSkinVertex>>& vBefore,
                         const std::vector<std::vector<CSkinVertex>>& vAfter)
{
    double dDifferent = 0.0;
    for (size_t i = 0; i < vAfter.size(); ++i)
    {
        const std::vector<CSkinVertex>& after = vAfter[i];
        if (i >= vBefore.size() || vBefore[i].size() != after.size())
        {
            dDifferent += static_cast<double>(after.size());
            continue;
        }
        for (size_t v = 0; v < after.size(); ++v)
            if (std::memcmp(&after[v], &vBefore[i][v], sizeof(CSkinVertex)) != 0)
                ++dDifferent;
    }
    return dDifferent + static_cast<double>(vBefore.size() > vAfter.size() ? vBefore.size() - vAfter.size() : 0);
}

// What the edit to fValue changes: the share of the tree's skin vertices that differ after its
// compute (negative when the edited tree differs from a full recompute of it). The value goes
// back to fBack afterwards.
double ChangedShare(CTreeModel& model, CGenerator& edited, const char* pszProperty, LumProperty& property,
                    float fValue, float fBack)
{
    const auto SetValue = [&](float f) {
        SampleModels::SetGeneratorValue(edited, pszProperty, f);
        property.NotifyChanged();
        model.Compute();
    };
    SetValue(fBack);
    const auto vBefore = SkinSnapshot(model);
    SetValue(fValue);
    const auto vAfter = SkinSnapshot(model);
    model.MarkTreeDirty();
    model.Compute();
    const bool bSameAsFull = DifferentVertices(vAfter, SkinSnapshot(model)) == 0.0;
    SetValue(fBack);
    double dAll = 0.0;
    for (const auto& skin : vAfter)
        dAll += static_cast<double>(skin.size());
    if (!bSameAsFull)
        return -1.0;
    return dAll > 0.0 ? DifferentVertices(vBefore, vAfter) / dAll : 0.0;
}

// Clears the skin flag of every branch; answers how many of the generator's (or the others')
// branches with a valid position have it again after fn.
template <typename Fn>
bool Timed(CTreeModel& model, Fn&& fn, double& dSeconds, size_t& nRebuilt, size_t& nOthers, const CGenerator* pEdited)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode))
                pBranch->m_ucStateFlags &= ~CNode::STATE_HAS_SKIN;
    const auto start = std::chrono::steady_clock::now();
    const bool bComputed = fn();
    dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    nRebuilt = nOthers = 0;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode))
                if (pBranch->HasValidPosition() && pBranch->HasSkin())
                    ++(pGenerator == pEdited ? nRebuilt : nOthers);
    return bComputed;
}

// Bytes of anonymous memory the process holds (resident less file-backed, /proc/self/statm);
// 0 where that cannot be read. Counted in bytes, not faults: a fault of a 2 MiB huge page is one
// fault, and the heap's new memory mostly comes in huge pages (SkinMemory.cpp).
double AnonymousBytes()
{
    FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile == nullptr)
        return 0.0;
    unsigned long ulSize = 0, ulResident = 0, ulFile = 0;
    const bool bRead = std::fscanf(pFile, "%lu %lu %lu", &ulSize, &ulResident, &ulFile) == 3;
    std::fclose(pFile);
    if (!bRead || ulResident < ulFile)
        return 0.0;
    return static_cast<double>(ulResident - ulFile) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Processor time of the process so far, in seconds: in the kernel, and in all.
double ProcessorSeconds(bool bKernelOnly)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto Seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return Seconds(usage.ru_stime) + (bKernelOnly ? 0.0 : Seconds(usage.ru_utime));
}

double FullSeconds(CTreeModel& model)
{
    double d = 0.0;
    size_t nRebuilt = 0, nOthers = 0;
    Timed(model, [&] { model.MarkTreeDirty(); return model.Compute(); }, d, nRebuilt, nOthers, nullptr);
    return d;
}

void BM_FullCompute(benchmark::State& state)
{
    CTreeDocument* pDocument = ReferenceDocument();
    if (pDocument == nullptr)
    {
        state.SkipWithError(("the reference tree was not built: " + App().m_sErrors).c_str());
        return;
    }
    CTreeModel& model = pDocument->GetModel();
    for (auto _ : state)
        state.SetIterationTime(FullSeconds(model));
}

// "share": the part of the tree's skin vertices the edit changes; "rebuilt": the part whose
// branches built their skins again; "goal": 1.3 times the share of a full compute plus 1 ms,
// as a fraction of a full compute.
void BM_Edit(benchmark::State& state, SEdit edit)
{
    const EEditedLevel eLevel = static_cast<EEditedLevel>(edit.m_nLevel);
    const char* const pszProperty = edit.m_pszProperty;
    CTreeDocument* pDocument = ReferenceDocument();
    CTreeModel* pModel = pDocument != nullptr ? &pDocument->GetModel() : nullptr;
    CGenerator* pEdited = pModel != nullptr ? EditedGenerator(*pModel, eLevel) : nullptr;
    LumProperty* pProperty = pEdited != nullptr ? pEdited->FindProperty(pszProperty) : nullptr;
    if (pProperty == nullptr)
    {
        state.SkipWithError("the reference tree or the edited level's property is missing");
        return;
    }
    const double dShare = ChangedShare(*pModel, *pEdited, pszProperty, *pProperty, edit.m_fValue, 0.0f);
    if (dShare < 0.0)
    {
        state.SkipWithError("the edited tree differs from a full recompute of it");
        return;
    }
    const double dAll = std::max(1.0, SkinVertices(*pModel, false));
    double dEdits = 0.0, dFull = 0.0, dRebuilt = 0.0;
    int nStep = 0;
    for (auto _ : state)
    {
        double d = 0.0;
        size_t nRebuilt = 0, nOthers = 0;
        Timed(
            *pModel,
            [&] {
                SampleModels::SetGeneratorValue(*pEdited, pszProperty, (++nStep % 2) != 0 ? edit.m_fValue : 0.0f);
                pProperty->NotifyChanged();
                return pModel->Compute();
            },
            d, nRebuilt, nOthers, pEdited);
        if (nRebuilt == 0)
        {
            state.SkipWithError("the edit did not build the level's skins again");
            return;
        }
        state.SetIterationTime(d);
        dEdits += d;
        dRebuilt += RebuiltVertices(*pModel) / dAll;
        state.PauseTiming();
        dFull += FullSeconds(*pModel);
        state.ResumeTiming();
    }
    // The next case (or run) starts from the unedited tree.
    SampleModels::SetGeneratorValue(*pEdited, pszProperty, 0.0f);
    pProperty->NotifyChanged();
    pModel->Compute();
    const double dIterations = static_cast<double>(state.iterations());
    state.counters["share"] = dShare;
    state.counters["rebuilt"] = dRebuilt / std::max(1.0, dIterations);
    if (dFull > 0.0)
    {
        state.counters["of full"] = dEdits / dFull;
        state.counters["goal"] = (1.3 * dShare * dFull + 1e-3 * dIterations) / dFull;
    }
}

void BM_NoOpCompute(benchmark::State& state)
{
    CTreeDocument* pDocument = ReferenceDocument();
    if (pDocument == nullptr)
    {
        state.SkipWithError("the reference tree was not built");
        return;
    }
    CTreeModel& model = pDocument->GetModel();
    model.Compute();
    for (auto _ : state)
    {
        double d = 0.0;
        size_t nRebuilt = 0, nOthers = 0;
        Timed(model, [&] { return model.Compute(); }, d, nRebuilt, nOthers, nullptr);
        if (nOthers != 0)
        {
            state.SkipWithError(("a compute with nothing changed rebuilt " + std::to_string(nOthers) + " branches").c_str());
            return;
        }
        state.SetIterationTime(d);
    }
}

// Fresh trees built and computed for the first time. With bKeep every tree is kept until the
// end, so that each first compute gets memory never used before, as in a new process; without
// it each tree is freed before the next, whose first compute then reuses that memory. The two
// ratios tell the cost of new pages from the cost of the compute itself. "MB new" is the memory
// the process was given during a first compute (its growth in anonymous memory), per compute.
void FirstComputes(benchmark::State& state, bool bKeep)
{
    CTreeDocument* pDocument = ReferenceDocument();
    if (pDocument == nullptr)
    {
        state.SkipWithError("the reference tree was not built");
        return;
    }
    std::vector<std::unique_ptr<CTreeDocument>> vKept;
    double dFirst = 0.0, dFull = 0.0, dBytes = 0.0;
    for (auto _ : state)
    {
        auto pFresh = std::make_unique<CTreeDocument>();
        const double dBytesBefore = AnonymousBytes();
        const auto start = std::chrono::steady_clock::now();
        const bool bBuilt = SampleModels::BuildSample(*pFresh, kReferenceShape);
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        dBytes += AnonymousBytes() - dBytesBefore;
        if (!bBuilt)
        {
            state.SkipWithError("the fresh tree was not built");
            return;
        }
        state.SetIterationTime(d);
        dFirst += d;
        state.PauseTiming();
        dFull += FullSeconds(pFresh->GetModel());
        if (bKeep)
            vKept.push_back(std::move(pFresh));
        else
            pFresh.reset();
        state.ResumeTiming();
    }
    if (dFull > 0.0)
        state.counters["of full"] = dFirst / dFull;
    state.counters["MB new"] = benchmark::Counter(dBytes / 1e6, benchmark::Counter::kAvgIterations);
}

void BM_FirstCompute(benchmark::State& state) { FirstComputes(state, true); }

void BM_FirstComputeReused(benchmark::State& state) { FirstComputes(state, false); }

// The child's side of BM_FirstComputeFresh: the tree built and computed once in this new process
// at nThreads threads, then recomputed three times; prints the first compute's seconds, the
// median recompute's seconds and the growth in anonymous bytes of the first compute; then closes
// the tree and builds and computes another, and prints that one's growth.
constexpr const char* kFreshChildFlag = "--first_compute_child=";

int FreshFirstComputeChild(int nThreads)
{
    ConfigureComputeMemory();
    App();
    omp_set_num_threads(std::max(1, nThreads));
    auto pDocument = std::make_unique<CTreeDocument>();
    CTreeDocument& document = *pDocument;
    const double dBytesBefore = AnonymousBytes();
    const double dKernelBefore = ProcessorSeconds(true);
    const double dProcessorBefore = ProcessorSeconds(false);
    const auto start = std::chrono::steady_clock::now();
    const bool bBuilt = SampleModels::BuildSample(document, kReferenceShape);
    const double dFirst = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double dKernel = ProcessorSeconds(true) - dKernelBefore;
    const double dProcessor = ProcessorSeconds(false) - dProcessorBefore;
    const double dBytes = AnonymousBytes() - dBytesBefore;
    if (!bBuilt)
        return 1;
    double adFull[3], adFullProcessor[3];
    for (int i = 0; i < 3; ++i)
    {
        const double dBefore = ProcessorSeconds(false);
        adFull[i] = FullSeconds(document.GetModel());
        adFullProcessor[i] = ProcessorSeconds(false) - dBefore;
    }
    std::sort(adFull, adFull + 3);
    std::sort(adFullProcessor, adFullProcessor + 3);
    // Another tree built and computed after this one is closed, as a user opens the next model.
    pDocument.reset();
    CTreeDocument next;
    const double dNextBefore = AnonymousBytes();
    if (!SampleModels::BuildSample(next, kReferenceShape))
        return 1;
    const double dNextBytes = AnonymousBytes() - dNextBefore;
    std::printf("%.9f %.9f %.0f %.9f %.9f %.9f %.0f\n", dFirst, adFull[1], dBytes, dKernel, dProcessor,
                adFullProcessor[1], dNextBytes);
    return 0;
}

// One child run: false when the child could not be started or failed.
struct SFreshRun
{
    double m_dFirst = 0.0, m_dFull = 0.0;                   // wall seconds
    double m_dBytes = 0.0;                                  // growth in anonymous bytes of the first compute
    double m_dKernel = 0.0;                                 // the first compute's kernel seconds
    double m_dFirstProcessor = 0.0, m_dFullProcessor = 0.0; // processor seconds
    double m_dNextBytes = 0.0;                              // the same of the next tree's first compute
};

bool RunFreshChild(int nThreads, SFreshRun& run)
{
    char szPath[4096];
    const ssize_t nLength = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (nLength <= 0)
        return false;
    szPath[nLength] = '\0';
    int aiPipe[2];
    if (pipe(aiPipe) != 0)
        return false;
    std::string flag = kFreshChildFlag + std::to_string(nThreads);
    char* const argv[] = {szPath, flag.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aiPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, aiPipe[0]);
    posix_spawn_file_actions_addclose(&actions, aiPipe[1]);
    pid_t pid = 0;
    const int nSpawned = posix_spawn(&pid, szPath, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(aiPipe[1]);
    std::string text;
    char szBuffer[256];
    ssize_t nRead = 0;
    while (nSpawned == 0 && (nRead = read(aiPipe[0], szBuffer, sizeof(szBuffer))) > 0)
        text.append(szBuffer, static_cast<size_t>(nRead));
    close(aiPipe[0]);
    if (nSpawned != 0)
        return false;
    int nStatus = 0;
    if (waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return false;
    return std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &run.m_dFirst, &run.m_dFull, &run.m_dBytes,
                       &run.m_dKernel, &run.m_dFirstProcessor, &run.m_dFullProcessor, &run.m_dNextBytes) == 7 &&
           run.m_dFull > 0.0 && run.m_dFullProcessor > 0.0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_FirstComputeFresh(benchmark::State& state)
{
    const int nThreads = static_cast<int>(state.range(0));
    std::vector<double> vRatios, vProcessorRatios;
    double dBytes = 0.0, dKernelShare = 0.0, dNextBytes = 0.0;
    for (auto _ : state)
    {
        SFreshRun run;
        if (!RunFreshChild(nThreads, run))
        {
            state.SkipWithError("the child process did not build and compute the tree");
            return;
        }
        state.SetIterationTime(run.m_dFirst);
        vRatios.push_back(run.m_dFirst / run.m_dFull);
        vProcessorRatios.push_back(run.m_dFirstProcessor / run.m_dFullProcessor);
        dBytes += run.m_dBytes;
        dNextBytes += run.m_dNextBytes;
        dKernelShare += run.m_dKernel / std::max(run.m_dFirstProcessor, 1e-9);
    }
    state.counters["of full"] = Median(vRatios);
    state.counters["cpu of full"] = Median(vProcessorRatios);
    state.counters["MB new"] = benchmark::Counter(dBytes / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["MB next"] = benchmark::Counter(dNextBytes / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["kernel"] = benchmark::Counter(dKernelShare, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_FullCompute)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, trunk, SEdit{EDIT_TRUNK, "Skin:Roll", 0.1f})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, middle, SEdit{EDIT_MIDDLE, "Skin:Roll", 0.1f})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, last, SEdit{EDIT_LAST, "Skin:Roll", 0.1f})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, middle_smooth, SEdit{EDIT_MIDDLE, "Skin:Smooth", 0.5f})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoOpCompute)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstCompute)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstComputeReused)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstComputeFresh)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], kFreshChildFlag, std::strlen(kFreshChildFlag)) == 0)
        return FreshFirstComputeChild(std::atoi(argv[1] + std::strlen(kFreshChildFlag)));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
