// Recompute cost of small changes on the reference tree (a trunk with three levels of branches):
// - BM_FullCompute: the whole tree invalidated, every branch placed and built again;
// - BM_EditLastLevel: "Skin:Roll" of the last branch level's generator changed, as the property
//   bar changes it; reports the time as a fraction of a full compute ("of full");
// - BM_NoOpCompute: a compute with nothing changed;
// - BM_FirstCompute: a fresh copy of the tree built and computed for the first time, as a load
//   or an export computes it; reports the time as a multiple of a full recompute ("of full");
// - BM_FirstComputeReused: the same in memory that the previous fresh tree freed.
// All at the current OpenMP thread count. Each edit checks that the edited generator's branches
// built their skins again and the other levels did not.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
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

constexpr const char* kEditedProperty = "Skin:Roll";

// The branch generator on the deepest level.
CGenerator* LastLevel(CTreeModel& model)
{
    CGenerator* pLast = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->m_pTemplate != nullptr && dynamic_cast<CBranchNode*>(pGenerator->m_pTemplate) != nullptr &&
            (pLast == nullptr || pGenerator->GetLevel() > pLast->GetLevel()))
            pLast = pGenerator;
    return pLast;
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

// Minor page faults of the process so far.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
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

void BM_EditLastLevel(benchmark::State& state)
{
    CTreeDocument* pDocument = ReferenceDocument();
    CTreeModel* pModel = pDocument != nullptr ? &pDocument->GetModel() : nullptr;
    CGenerator* pEdited = pModel != nullptr ? LastLevel(*pModel) : nullptr;
    LumProperty* pProperty = pEdited != nullptr ? pEdited->FindProperty(kEditedProperty) : nullptr;
    if (pProperty == nullptr)
    {
        state.SkipWithError("the reference tree or its last level's property is missing");
        return;
    }
    double dEdits = 0.0, dFull = 0.0;
    int nStep = 0;
    for (auto _ : state)
    {
        double d = 0.0;
        size_t nRebuilt = 0, nOthers = 0;
        Timed(
            *pModel,
            [&] {
                SampleModels::SetGeneratorValue(*pEdited, kEditedProperty, (++nStep % 2) != 0 ? 0.25f : 0.0f);
                pProperty->NotifyChanged();
                return pModel->Compute();
            },
            d, nRebuilt, nOthers, pEdited);
        if (nRebuilt == 0 || nOthers != 0)
        {
            state.SkipWithError(("the edit rebuilt " + std::to_string(nRebuilt) + " branches of the level and " +
                                 std::to_string(nOthers) + " others")
                                    .c_str());
            return;
        }
        state.SetIterationTime(d);
        dEdits += d;
        state.PauseTiming();
        dFull += FullSeconds(*pModel);
        state.ResumeTiming();
    }
    if (dFull > 0.0)
        state.counters["of full"] = dEdits / dFull;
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
// the process was given during a first compute (its minor page faults), per compute.
void FirstComputes(benchmark::State& state, bool bKeep)
{
    CTreeDocument* pDocument = ReferenceDocument();
    if (pDocument == nullptr)
    {
        state.SkipWithError("the reference tree was not built");
        return;
    }
    std::vector<std::unique_ptr<CTreeDocument>> vKept;
    double dFirst = 0.0, dFull = 0.0, dPages = 0.0;
    for (auto _ : state)
    {
        auto pFresh = std::make_unique<CTreeDocument>();
        const long nFaultsBefore = MinorFaults();
        const auto start = std::chrono::steady_clock::now();
        const bool bBuilt = SampleModels::BuildSample(*pFresh, kReferenceShape);
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        dPages += static_cast<double>(MinorFaults() - nFaultsBefore);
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
    state.counters["MB new"] = benchmark::Counter(dPages * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6,
                                                  benchmark::Counter::kAvgIterations);
}

void BM_FirstCompute(benchmark::State& state) { FirstComputes(state, true); }

void BM_FirstComputeReused(benchmark::State& state) { FirstComputes(state, false); }

BENCHMARK(BM_FullCompute)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditLastLevel)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoOpCompute)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstCompute)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstComputeReused)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
