// Forces and collision: force evaluations per second for each force type (a prepared force
// asked for 100,000 growth samples spread through its attenuation range; the mesh force avoids
// a ground plane), and the leaf-collision solve of the leaf sample at collision quality 3
// (entries per second) on 1 and all threads, with the speed-up over one thread.
#include <omp.h>

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchApp.h"
#include "bench/support/TimedRun.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

constexpr int kSamples = 100000;

void BM_ForceEvaluation(benchmark::State& state)
{
    App();
    const int nType = static_cast<int>(state.range(0));
    CTreeModel model;
    CForceObject* pForce = ObjectManager::CreateForce(&model, nType);
    pForce->FindProperty("Attenuation:Type")->SetInt(CForceObject::ATTENUATION_LINEAR);
    pForce->FindProperty("Attenuation:Distance")->SetFloat(20.0);
    if (nType == CForceObject::FORCE_MESH)
    {
        pForce->FindProperty("Mesh:Mesh")->SetInt(SampleModels::AddSampleGroundMesh(model, 60.0f));
        pForce->FindProperty("Mesh:Force action")->SetInt(CForceObject::MESH_AVOID);
    }
    // Follows the property settings, so the preparation works on the configured force.
    model.PrepareForces();
    std::vector<LumVector3> vPoints(kSamples);
    // x and y walk a 41 by 41 grid from -20 to 20 while z cycles through 13 heights from 0.1 to
    // 6.1. Sample 100 gives 100 % 41 = 18, 100 / 41 = 2 and 100 % 13 = 9, so its point is (-2,
    // -18, 4.6).
    for (int i = 0; i < kSamples; ++i)
        vPoints[static_cast<size_t>(i)] = {static_cast<float>(i % 41) - 20.0f, static_cast<float>((i / 41) % 41) - 20.0f,
                                           static_cast<float>(i % 13) * 0.5f + 0.1f};
    LumMatrix3 frame;
    // The raw vector is about 0.997 long, so it is normalized before it serves as a direction.
    frame.SetRow(2, LumVector3{0.3f, 0.2f, -0.93f}.Normalized());
    // Summing one component and handing the sum to DoNotOptimize keeps the compiler from dropping
    // the force calls as unused.
    float fSum = 0.0f;
    for (auto _ : state)
    {
        for (const LumVector3& p : vPoints)
        {
            const LumVector3 v = pForce->ComputeForce(0.8f, p, frame, p, frame, frame.GetRow(2), frame.GetRow(2));
            fSum += v.x;
        }
    }
    benchmark::DoNotOptimize(fSum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
    state.SetLabel(CForceObject::ForceTypeName(nType));
}

struct SLeafTree
{
    CTreeDocument document;
};

// Built on the first call and then shared by the one-thread and all-thread runs. The object is
// never deleted, so the document's destructor does not run at exit.
SLeafTree& Tree()
{
    static SLeafTree* s_pTree = [] {
        App();
        auto* p = new SLeafTree;
        SampleModels::SSampleShape shape = SampleModels::GetLeafSampleShapes().front();
        shape.m_nCollisionQuality = 3;
        SampleModels::BuildSample(p->document, shape);
        return p;
    }();
    return *s_pTree;
}

// Static, so the value outlives one benchmark run: RunTimed gets the same reference for both
// thread settings. It starts at 0.
double& SingleThreadSeconds()
{
    static double s_d = 0.0;
    return s_d;
}

void BM_CollisionSolve(benchmark::State& state)
{
    CTreeModel& model = Tree().document.GetModel();
    // A solve removes the losers' geometry: every run solves a fresh compute (not timed).
    const int64_t nRuns = RunTimed(
        state, SingleThreadSeconds(),
        [&] {
            // Invalidate comes first so that Compute starts over instead of relying on results the
            // previous solve has already changed.
            model.m_pRootNode->Invalidate();
            model.Compute();
        },
        [&] { model.SolveCollisionNow(); });
    size_t nEntries = 0;
    for (const auto& group : model.GetCollisionMap())
        nEntries += group.second.m_vEntries.size();
    if (nEntries == 0)
    {
        state.SkipWithError("the leaf tree registered no collision entries");
        return;
    }
    state.SetItemsProcessed(nRuns * static_cast<int64_t>(nEntries));
    state.counters["entries"] = static_cast<double>(nEntries);
}

}  // namespace

// DenseRange includes its upper end, hence the - 1.
BENCHMARK(BM_ForceEvaluation)->DenseRange(0, CForceObject::FORCE_TYPE_COUNT - 1)->Unit(benchmark::kMillisecond);
// Manual time leaves the recompute before a solve out of the result. The one-thread case is
// registered first, so its time can serve as the base for the speed-up.
BENCHMARK(BM_CollisionSolve)->Arg(1)->Arg(omp_get_num_procs())->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
