// Frond building of spine branches against fronds on branches of the same shape: a trunk 20
// long with 200 branches 8 long on it, once as spine generators whose nodes carry their own
// fronds, once as branch generators with a frond node on every branch. Two kinds: ribbons
// (three around every spine, one procedural frond per branch) and the sample leaf mesh bent
// along the frond (on both trees). Each run builds every frond again in parallel (the spine
// nodes' BuildFronds on their record, the frond nodes' BuildGeometry) and reports frond
// vertices per second on 1 and N threads, the branch tree's rate and the ratio of the two.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchApp.h"
#include "bench/support/SpineBenchTree.h"
#include "dadedor/assets/AssetIds.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"

namespace {

constexpr float kBranches = 200.0f;

int32_t AddMaterial(CTreeModel& model)
{
    const uint32_t uiPosition = model.GetAssets().AddMaterial("Frond", -1);
    SMaterialAsset& material = model.GetAssets().GetMaterials()[uiPosition];
    material.m_SeasonCurve.Get().SetPreset(1);
    return material.m_nID;
}

// The spine tree: ribbon fronds, three around each branch, or the mesh along it.
bool BuildSpineTree(CTreeDocument& document, bool bMesh)
{
    using namespace SampleModels;
    CGenerator* pBranches = BuildSpineBenchTree(document, kBranches,
                                                {{"Geometry Types:Frond", 1.0f},
                                                 {"Frond:Count", bMesh ? 1.0f : 3.0f},
                                                 {"Segments:Frond shape", 6.0f}});
    if (pBranches == nullptr)
        return false;
    CTreeModel& model = document.GetModel();
    if (auto* pRows = dynamic_cast<LumMultiProperty*>(pBranches->FindProperty("Materials:Frond")))
    {
        if (pRows->GetRowCount() == 0)
            pRows->AddRow();
        if (LumProperty* pMesh = pRows->GetChild(0, 0))
            pMesh->SetInt(bMesh ? AddSampleLeafMesh(model) : 0);
        if (LumProperty* pMaterial = pRows->GetChild(0, 1))
            pMaterial->SetInt(AddMaterial(model));
    }
    return model.Compute();
}

// The branch tree of the same shape with a frond node on every branch.
bool BuildBranchTree(CTreeDocument& document, bool bMesh)
{
    using namespace SampleModels;
    if (!BuildSample(document, SSampleShape{"branch_tree", 1.0f, {kBranches}}))
        return false;
    CTreeModel& model = document.GetModel();
    CGenerator* pBranches = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetLevel() == 2)
            pBranches = pGenerator;
    if (pBranches == nullptr)
        return false;
    // A frond node takes its mesh from its material's cutout mesh.
    CGenerator* pFronds =
        bMesh ? AddFrondGenerator(model, pBranches, AddSampleLeafMaterial(model, AddSampleLeafMesh(model)),
                                  AssetIds::kCutoutPrimary)
              : AddFrondGenerator(model, pBranches, AddMaterial(model), 0);
    if (pFronds == nullptr)
        return false;
    SetGeneratorValues(*pFronds, {{"Shape:Scale:Width", 0.3f}, {"Segments:Accuracy", 8.0f}});
    model.RequestCompute();
    return model.Compute();
}

struct STree
{
    STree(bool bSpine, bool bMesh) : m_bSpine(bSpine)
    {
        App();
        document = std::make_unique<CTreeDocument>();
        if (bSpine)
            BuildSpineTree(*document, bMesh);
        else
            BuildBranchTree(*document, bMesh);
        const int nLevel = bSpine ? 2 : 3;
        for (CGenerator* pGenerator : document->GetModel().GetGenerators())
            if (pGenerator->GetLevel() == nLevel)
                for (CNode* pNode : pGenerator->m_vNodes)
                    nodes.push_back(pNode);
    }
    // One parallel build of every frond; answers the seconds taken and adds the frond vertices.
    double Build(uint64_t& uiVertices)
    {
        const int64_t n = static_cast<int64_t>(nodes.size());
        const auto start = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(dynamic, 4)
        for (int64_t i = 0; i < n; ++i)
        {
            CNode* pNode = nodes[static_cast<size_t>(i)];
            if (!m_bSpine)
            {
                pNode->BuildGeometry();
                continue;
            }
            auto* pSpine = static_cast<CSpineNode*>(pNode);
            if (pSpine->m_vLods.empty())
                continue;
            for (int k = 0; k < pSpine->PartCount(); ++k)
                pSpine->BuildFronds(pSpine->m_vLods[0], 0.0f, k);
        }
        const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (CNode* pNode : nodes)
        {
            if (!m_bSpine)
            {
                std::vector<CNodeSkin*> vSkins;
                pNode->CollectSkins(vSkins);
                for (const CNodeSkin* pSkin : vSkins)
                    uiVertices += pSkin != nullptr ? pSkin->m_uiNumVertices : 0u;
                continue;
            }
            for (const SSpineLod& record : static_cast<CSpineNode*>(pNode)->m_vLods)
                for (const auto& pPart : record.m_apParts)
                    if (pPart)
                        uiVertices += pPart->m_pFrondMeshSkin && pPart->m_pFrondMeshSkin->m_uiNumVertices > 0
                                          ? pPart->m_pFrondMeshSkin->m_uiNumVertices
                                          : (pPart->m_pFrondSkin ? pPart->m_pFrondSkin->m_uiNumVertices : 0u);
        }
        return fSeconds;
    }
    bool m_bSpine;
    std::unique_ptr<CTreeDocument> document;
    std::vector<CNode*> nodes;
};

STree& Tree(bool bSpine, bool bMesh)
{
    static STree s_aTrees[4] = {STree(false, false), STree(false, true), STree(true, false), STree(true, true)};
    return s_aTrees[(bSpine ? 2 : 0) + (bMesh ? 1 : 0)];
}

void RunFronds(benchmark::State& state, bool bMesh)
{
    omp_set_num_threads(static_cast<int>(state.range(0)));
    uint64_t uiSpine = 0, uiBranch = 0;
    double fSpine = 0.0, fBranch = 0.0;
    for (auto _ : state)
    {
        const double f = Tree(true, bMesh).Build(uiSpine);
        fSpine += f;
        state.SetIterationTime(f);
    }
    for (int64_t i = 0; i < state.iterations(); ++i)
        fBranch += Tree(false, bMesh).Build(uiBranch);
    const double fSpineRate = fSpine > 0.0 ? static_cast<double>(uiSpine) / fSpine : 0.0;
    const double fBranchRate = fBranch > 0.0 ? static_cast<double>(uiBranch) / fBranch : 0.0;
    const uint64_t uiRuns = static_cast<uint64_t>(state.iterations());
    state.counters["frond vertices/s"] = fSpineRate;
    state.counters["branch frond vertices/s"] = fBranchRate;
    state.counters["spine/branch"] = fBranchRate > 0.0 ? fSpineRate / fBranchRate : 0.0;
    state.counters["frond vertices"] = static_cast<double>(uiSpine / uiRuns);
    state.counters["branch frond vertices"] = static_cast<double>(uiBranch / uiRuns);
    state.counters["ms per tree"] = 1000.0 * fSpine / static_cast<double>(uiRuns);
    state.counters["branch ms per tree"] = 1000.0 * fBranch / static_cast<double>(uiRuns);
    omp_set_num_threads(omp_get_num_procs());
}

void BM_SpineRibbonFronds(benchmark::State& state) { RunFronds(state, false); }
void BM_SpineMeshFronds(benchmark::State& state) { RunFronds(state, true); }

}  // namespace

BENCHMARK(BM_SpineRibbonFronds)->Arg(1)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpineMeshFronds)->Arg(1)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
