// Frond and knot throughput: a reference tree (a trunk, 30 branches, 12 twigs each, 6 sub-twigs
// each) with a procedural frond on every sub-twig (about 2,160 fronds) and 4 knots on every twig
// (about 1,440 knots), grown once; each run then places and builds every frond again
// (AttachToParent and BuildGeometry) or builds every knot again (BuildGeometry), one node per
// OpenMP iteration, at 1, 2, 4 and all threads. Reports nodes per second and the speed-up over
// one thread.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/BenchApp.h"
#include "bench/support/BenchTree.h"
#include "bench/support/TimedRun.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/details/FrondNode.h"
#include "dadedor/details/KnotNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

struct SFrondTree
{
    CTreeDocument document;
    std::vector<CNode*> vFronds;
    std::vector<CNode*> vKnots;
};

SFrondTree& Tree()
{
    App();
    static SFrondTree* s_pTree = [] {
        auto* p = new SFrondTree;
        CTreeModel& model = p->document.GetModel();
        const std::vector<CGenerator*> vLevels = GrowBenchBranchLevels(model, {30.0f, 12.0f, 6.0f});
        const uint32_t uiMaterial = model.GetAssets().AddMaterial("Frond", -1);
        SMaterialAsset& material = model.GetAssets().GetMaterials()[uiMaterial];
        material.m_SeasonCurve.Get().SetPreset(1);
        CGenerator* pFronds = SampleModels::AddFrondGenerator(model, vLevels[3], material.m_nID, 0);
        SampleModels::SetGeneratorValues(*pFronds, {{"Shape:Scale:Width", 0.15f},
                                                    {"Shape:Gravity", 0.5f},
                                                    {"Segments:Accuracy", 6.0f}});
        CGenerator* pKnots = SampleModels::AddKnotGenerator(model, vLevels[2], 4.0f);
        SampleModels::RandomizeSeeds(model, 9);
        model.Compute();
        p->vFronds = pFronds->m_vNodes;
        p->vKnots = pKnots->m_vNodes;
        return p;
    }();
    return *s_pTree;
}

template <bool bPlace>
void BuildNodes(benchmark::State& state, const std::vector<CNode*>& vNodes, double& dSingle)
{
    RunTimedItems(state, vNodes, "nodes", "the tree grew no nodes of the kind", dSingle, [](CNode& node) {
        if (bPlace)
            node.AttachToParent();
        node.BuildGeometry();
    });
}

void BM_BuildFronds(benchmark::State& state)
{
    static double s_dSingle = 0.0;
    BuildNodes<true>(state, Tree().vFronds, s_dSingle);
}

void BM_BuildKnots(benchmark::State& state)
{
    static double s_dSingle = 0.0;
    BuildNodes<false>(state, Tree().vKnots, s_dSingle);
}

}  // namespace

BENCHMARK(BM_BuildFronds)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildKnots)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
