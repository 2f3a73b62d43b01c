// Skin building of spine branches against branches of the same shape: a trunk 20 long with 200
// welded branches 8 long on it, once as spine generators and once as branch generators; every
// branch builds its geometry (spine, skin, texture coordinates, weld) in parallel as a compute
// builds one level. Reports skin vertices per second on 1 and N threads for both trees, and on
// the spine tree the ratio of its rate to the branch tree's.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchApp.h"
#include "bench/support/SpineBenchTree.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

constexpr float kBranches = 200.0f;

// The branch sample's shape in spine generators, welded.
bool BuildSpineTree(CTreeDocument& document)
{
    return BuildSpineBenchTree(document, kBranches, {{"Branch:Welding:Enabled", 1.0f}}) != nullptr &&
           document.GetModel().Compute();
}

struct STree
{
    explicit STree(bool bSpine)
    {
        CBenchApp& app = App();
        (void)app;
        document = std::make_unique<CTreeDocument>();
        if (bSpine)
            BuildSpineTree(*document);
        else
            SampleModels::BuildSample(*document, SampleModels::SSampleShape{"branch_tree", 1.0f, {kBranches}});
        for (CGenerator* pGenerator : document->GetModel().GetGenerators())
            if (pGenerator->GetLevel() == 2)
                for (CNode* pNode : pGenerator->m_vNodes)
                    nodes.push_back(pNode);
    }
    // One parallel build of every branch; answers the seconds taken and adds the vertices.
    double Build(uint64_t& uiVertices)
    {
        const int64_t n = static_cast<int64_t>(nodes.size());
        const auto start = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(dynamic, 4)
        for (int64_t i = 0; i < n; ++i)
            nodes[static_cast<size_t>(i)]->BuildGeometry();
        const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (CNode* pNode : nodes)
        {
            std::vector<CNodeSkin*> vSkins;
            pNode->CollectSkins(vSkins);
            for (const CNodeSkin* pSkin : vSkins)
                uiVertices += pSkin != nullptr ? pSkin->m_uiNumVertices : 0u;
        }
        return fSeconds;
    }
    std::unique_ptr<CTreeDocument> document;
    std::vector<CNode*> nodes;
};

STree& SpineTree()
{
    static STree s_tree(true);
    return s_tree;
}

STree& BranchTree()
{
    static STree s_tree(false);
    return s_tree;
}

void BM_SpineSkins(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    uint64_t uiSpine = 0, uiBranch = 0;
    double fSpine = 0.0, fBranch = 0.0;
    for (auto _ : state)
    {
        const double f = SpineTree().Build(uiSpine);
        fSpine += f;
        state.SetIterationTime(f);
    }
    // The branch tree at the same thread count, as many times, for the ratio.
    for (int64_t i = 0; i < state.iterations(); ++i)
        fBranch += BranchTree().Build(uiBranch);
    const double fSpineRate = fSpine > 0.0 ? static_cast<double>(uiSpine) / fSpine : 0.0;
    const double fBranchRate = fBranch > 0.0 ? static_cast<double>(uiBranch) / fBranch : 0.0;
    state.counters["vertices/s"] = fSpineRate;
    state.counters["branch vertices/s"] = fBranchRate;
    state.counters["spine/branch"] = fBranchRate > 0.0 ? fSpineRate / fBranchRate : 0.0;
    state.counters["vertices"] = static_cast<double>(uiSpine / static_cast<uint64_t>(state.iterations()));
    state.counters["branch vertices"] = static_cast<double>(uiBranch / static_cast<uint64_t>(state.iterations()));
    omp_set_num_threads(omp_get_num_procs());
}

void BM_BranchSkins(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    uint64_t uiVertices = 0;
    double fSeconds = 0.0;
    for (auto _ : state)
    {
        const double f = BranchTree().Build(uiVertices);
        fSeconds += f;
        state.SetIterationTime(f);
    }
    state.counters["vertices/s"] = fSeconds > 0.0 ? static_cast<double>(uiVertices) / fSeconds : 0.0;
    omp_set_num_threads(omp_get_num_procs());
}

}  // namespace

BENCHMARK(BM_SpineSkins)->Arg(1)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BranchSkins)->Arg(1)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
