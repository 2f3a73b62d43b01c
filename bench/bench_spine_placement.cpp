// Placement of spine branches against branches: a trunk with 200 branches placed on it, once as
// spine generators on the spine sample's spine trunk and once as branch generators, placed in
// parallel as a compute places one level. Reports spine (placement) vertices per second and nodes per second
// on 1 and N threads; the ratio of the two trees' node rates compares the generators.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchApp.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

constexpr float kBranches = 200.0f;

struct STree
{
    explicit STree(bool bSpine)
    {
        App();
        SampleModels::SSampleShape shape = bSpine ? SampleModels::GetSpineSampleShapes().front()
                                                  : SampleModels::SSampleShape{"branch_tree", 1.0f, {kBranches}};
        shape.m_vBranchCounts = {kBranches};
        document = std::make_unique<CTreeDocument>();
        SampleModels::BuildSample(*document, shape);
        // The spine sample's branches sit on its spine trunk: its other level-2 generators (the
        // spines on the branch trunk, the drawn spine) are left out.
        for (CGenerator* pGenerator : document->GetModel().GetGenerators())
            if (pGenerator->GetLevel() == 2 && (!bSpine || pGenerator->GetName() == "Spine branches 1"))
                for (CNode* pNode : pGenerator->m_vNodes)
                    nodes.push_back(pNode);
    }
    std::unique_ptr<CTreeDocument> document;
    std::vector<CNode*> nodes;
};

void Place(benchmark::State& state, STree& tree, bool bSpine)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    const int64_t n = static_cast<int64_t>(tree.nodes.size());
    int64_t nVertices = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(dynamic, 4)
        for (int64_t i = 0; i < n; ++i)
            tree.nodes[static_cast<size_t>(i)]->AttachToParent();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (bSpine)
            for (CNode* pNode : tree.nodes)
                if (auto* p = dynamic_cast<CSpineNode*>(pNode))
                    for (const auto& pSpine : p->m_apPlacementSpines)
                        nVertices += pSpine ? static_cast<int64_t>(pSpine->size()) : 0;
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(n * state.iterations()), benchmark::Counter::kIsRate);
    if (bSpine)
        state.counters["spine vertices/s"] = benchmark::Counter(static_cast<double>(nVertices), benchmark::Counter::kIsRate);
    omp_set_num_threads(omp_get_num_procs());
}

void BM_PlaceSpineTree(benchmark::State& state)
{
    static STree s_tree(true);
    Place(state, s_tree, true);
}

void BM_PlaceBranchTree(benchmark::State& state)
{
    static STree s_tree(false);
    Place(state, s_tree, false);
}

}  // namespace

BENCHMARK(BM_PlaceSpineTree)->Arg(1)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceBranchTree)->Arg(1)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
