// Cap and fin throughput: a tree of blunt-ended branches (a trunk, 30 branches, 12 twigs each,
// 6 sub-twigs each: about 2,550 ends, each with a cap) and 8 fins on every twig (about 2,900
// fins), grown once; each run then builds every cap or every fin again (BuildGeometry, one node
// per OpenMP iteration) at 1, 2, 4 and all threads. Reports nodes per second and the speed-up
// over one thread.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/BenchApp.h"
#include "bench/support/BenchTree.h"
#include "bench/support/TimedRun.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

struct SDetailTree
{
    CTreeDocument document;
    std::vector<CNode*> vCaps;
    std::vector<CNode*> vFins;
};

SDetailTree& Tree()
{
    App();
    static SDetailTree* s_pTree = [] {
        auto* p = new SDetailTree;
        CTreeModel& model = p->document.GetModel();
        const std::vector<CGenerator*> vLevels = GrowBenchBranchLevels(model, {30.0f, 12.0f, 6.0f});
        const int32_t nMesh = SampleModels::AddSampleFinMesh(model);
        const uint32_t uiMaterial = model.GetAssets().AddMaterial("Fin", -1);
        SMaterialAsset& material = model.GetAssets().GetMaterials()[uiMaterial];
        material.m_SeasonCurve.Get().SetPreset(1);
        const int32_t nMaterial = material.m_nID;
        model.GetAssets().SetMaterialCutoutMesh(nMaterial, nMesh, false);
        std::vector<CGenerator*> vCapGenerators;
        for (CGenerator* pLevel : vLevels)
        {
            SampleModels::MakeEndsBlunt(*pLevel);
            vCapGenerators.push_back(SampleModels::AddCapGenerator(model, pLevel, false, 0));
            SampleModels::SetGeneratorValues(*vCapGenerators.back(), {{"Segments:Rings", 3.0f}, {"Cap:Slope", 0.3f}});
        }
        CGenerator* pFins = SampleModels::AddFinGenerator(model, vLevels[2], nMaterial, AssetIds::kCutoutPrimary, 8.0f);
        SampleModels::SetGeneratorValues(*pFins, {{"Fins:Size", 0.3f}, {"Deformation:Curl", 0.2f}});
        SampleModels::RandomizeSeeds(model, 9);
        model.Compute();
        for (CGenerator* pCaps : vCapGenerators)
            p->vCaps.insert(p->vCaps.end(), pCaps->m_vNodes.begin(), pCaps->m_vNodes.end());
        p->vFins = pFins->m_vNodes;
        return p;
    }();
    return *s_pTree;
}

// Builds every node of the list per run; nodes per second and the speed-up over one thread.
void BuildNodes(benchmark::State& state, const std::vector<CNode*>& vNodes, double& dSingle)
{
    RunTimedItems(state, vNodes, "nodes", "the tree grew no nodes of the kind", dSingle,
                  [](CNode& node) { node.BuildGeometry(); });
}

void BM_BuildCaps(benchmark::State& state)
{
    static double s_dSingle = 0.0;
    BuildNodes(state, Tree().vCaps, s_dSingle);
}

void BM_BuildFins(benchmark::State& state)
{
    static double s_dSingle = 0.0;
    BuildNodes(state, Tree().vFins, s_dSingle);
}

}  // namespace

BENCHMARK(BM_BuildCaps)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFins)->Arg(1)->Arg(2)->Arg(4)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
