// Subdivision and branch-mesh throughput. The cage of the SubD sample (the Tree's cage: the
// trunk and its branches) is welded once; each run of BM_CageRefine refines it to the level and
// evaluates the surface into output vertices (the cage node's whole build after the weld), and
// BM_FarUniform runs only OpenSubdiv's own uniform refinement of the same cage with its
// positions, the limit the build can approach. Both report refined faces per second.
// BM_BranchMeshBuild places and builds every branch mesh of the mesh sample again (bent,
// rigid and welded ones) and reports meshes per second.
#include <benchmark/benchmark.h>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchApp.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

// The pointers refer to nodes inside the two documents and are valid only as long as these live. A
// null pCage or an empty vMeshes means the sample gave nothing to measure.
struct SSurfaceSamples
{
    CTreeDocument subd;
    CTreeDocument meshes;
    const CCageNode* pCage = nullptr;
    std::vector<CBranchMeshNode*> vMeshes;
};

// Both samples are built on the first call, whichever benchmark makes it. The benchmarks call this
// before their timed loops, so the build is not measured.
SSurfaceSamples& Samples()
{
    App();
    static SSurfaceSamples* s_p = [] {
        auto* p = new SSurfaceSamples;
        SurfaceSamples::BuildSurfaceSample(p->subd, "subd_tree", 0);
        SurfaceSamples::BuildSurfaceSample(p->meshes, "mesh_tree");
        // dynamic_cast turns a null pointer as well as a node of another type into null, so the
        // cage benchmarks need only one null test.
        p->pCage = dynamic_cast<const CCageNode*>(CageNodeOf(p->subd.GetModel().GetRootNode()));
        for (CGenerator* g : p->meshes.GetModel().GetGenerators())
            for (CNode* n : g->m_vNodes)
                if (auto* m = dynamic_cast<CBranchMeshNode*>(n))
                    p->vMeshes.push_back(m);
        return p;
    }();
    return *s_p;
}

void BM_CageRefine(benchmark::State& state)
{
    const SSurfaceSamples& s = Samples();
    if (s.pCage == nullptr || s.pCage->GetCageFaceCount() == 0)
    {
        state.SkipWithError("the SubD sample has no cage");
        return;
    }
    const Subdivision::SCage& cage = s.pCage->GetCage();
    const int nLevel = static_cast<int>(state.range(0));
    // One input for each source the cage was built from. Only the source flag is set, the other
    // fields keep their defaults.
    std::vector<Subdivision::SEvaluationInput> vInputs(s.pCage->GetBuiltSources().size());
    for (auto& input : vInputs)
        input.m_bHasSource = true;
    size_t uiFaces = 0;
    for (auto _ : state)
    {
        // The mesh and the output are new in each run, so their allocation is part of the measured
        // time.
        Subdivision::SRefinedMesh mesh;
        std::string error;
        if (!Subdivision::RefineCage(cage, nLevel, mesh, error))
        {
            // RefineCage's own error text becomes the skip reason, and the return leaves the loop
            // at once.
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<Subdivision::SInputOutput> vOut;
        Subdivision::EvaluateSurface(mesh, cage.m_vFaceRecords, vInputs, 0, vOut);
        uiFaces += mesh.QuadCount();
        benchmark::DoNotOptimize(vOut.data());
    }
    // kIsRate makes the library divide the sum by the measured time, so the raw total is passed
    // here.
    state.counters["faces/s"] = benchmark::Counter(static_cast<double>(uiFaces), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CageRefine)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// The element type for PrimvarRefiner::Interpolate, which clears each target and then adds
// weighted sources to it. Clear and AddWithWeight are the interface it expects, so their names
// must stay.
struct SPosition
{
    float p[3];
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
    // Adds on top of what is there, so it relies on Clear having run. Four corners with weight
    // 0.25 each add up to their mean, the new point of a quad.
    void AddWithWeight(const SPosition& s, float w)
    {
        for (int i = 0; i < 3; ++i)
            p[i] += w * s.p[i];
    }
};

// Topology, refiner and position buffer are made anew in each run, so the rate covers the topology
// work as well as the interpolation.
void BM_FarUniform(benchmark::State& state)
{
    using namespace OpenSubdiv;
    const SSurfaceSamples& s = Samples();
    if (s.pCage == nullptr || s.pCage->GetCageFaceCount() == 0)
    {
        state.SkipWithError("the SubD sample has no cage");
        return;
    }
    const Subdivision::SCage& cage = s.pCage->GetCage();
    const int nLevel = static_cast<int>(state.range(0));
    // Each cage face is a quad, so the index list has to hold four entries per face.
    std::vector<int> vVerts(cage.QuadCount(), 4);
    // The descriptor takes pointers to int and copies nothing, so both vectors must outlive the
    // Create call.
    std::vector<int> vIndices(cage.m_vFaceVertices.begin(), cage.m_vFaceVertices.end());
    size_t uiFaces = 0;
    for (auto _ : state)
    {
        Far::TopologyDescriptor desc;
        desc.numVertices = static_cast<int>(cage.m_vPoints.size());
        desc.numFaces = static_cast<int>(cage.QuadCount());
        desc.numVertsPerFace = vVerts.data();
        desc.vertIndicesPerFace = vIndices.data();
        Sdc::Options options;
        // Open borders of the cage are kept as smooth edge curves, and corners on them are not
        // pinned.
        options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
        using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
        // Create hands over a new object. The unique_ptr frees it at the end of each run.
        std::unique_ptr<Far::TopologyRefiner> pRefiner(
            Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
        pRefiner->RefineUniform(Far::TopologyRefiner::UniformOptions(nLevel));
        // The total counts the cage's own points and those of each refined level, so one buffer
        // holds them all.
        std::vector<SPosition> v(static_cast<size_t>(pRefiner->GetNumVerticesTotal()));
        for (size_t i = 0; i < cage.m_vPoints.size(); ++i)
            v[i] = {{cage.m_vPoints[i].x, cage.m_vPoints[i].y, cage.m_vPoints[i].z}};
        Far::PrimvarRefiner primvar(*pRefiner);
        SPosition* pSrc = v.data();
        for (int level = 1; level <= nLevel; ++level)
        {
            // The levels lie back to back, and each reads the one before, so they must run upward
            // from 1. For a cube, level 1 starts at 8 and has 26 vertices, so level 2 starts at
            // 34.
            SPosition* pDst = pSrc + pRefiner->GetLevel(level - 1).GetNumVertices();
            primvar.Interpolate(level, pSrc, pDst);
            pSrc = pDst;
        }
        // Only the finest level counts. Each level splits a quad into four, so 100 cage quads
        // count as 6400 at level 3.
        uiFaces += static_cast<size_t>(pRefiner->GetLevel(nLevel).GetNumFaces());
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["faces/s"] = benchmark::Counter(static_cast<double>(uiFaces), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FarUniform)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_BranchMeshBuild(benchmark::State& state)
{
    SSurfaceSamples& s = Samples();
    if (s.vMeshes.empty())
    {
        state.SkipWithError("the mesh sample has no branch meshes");
        return;
    }
    size_t uiMeshes = 0;
    for (auto _ : state)
    {
        // The nodes are rebuilt in place, one after another on one thread, each placed before its
        // geometry is built.
        for (CBranchMeshNode* p : s.vMeshes)
        {
            p->AttachToParent();
            p->BuildGeometry();
        }
        // Counts meshes, not passes: 12 meshes built 50 times make 600.
        uiMeshes += s.vMeshes.size();
    }
    state.counters["meshes/s"] = benchmark::Counter(static_cast<double>(uiMeshes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BranchMeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
