// FBX writing of sample trees of growing size (about 2k to 90k exported vertices), against
// the OBJ writer on the same finished object tree and against assimp's own FBX exporter on the
// same mesh (read from that OBJ). Each reports the bytes written (bytes per second) and the
// exported vertex count (vertices per second); the FBX writer is also timed with bones, whose
// skins add a cluster per bone to every mesh.
#include <benchmark/benchmark.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchApp.h"
#include "bench/support/ExportBenchModels.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/exporters/TreeGeometryFBXExporter.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

size_t CountVertices(const SExportObject& object)
{
    size_t uiVertices = object.m_vecVertices.size();
    for (const SExportObject* pChild : object.m_vecChildren)
        uiVertices += CountVertices(*pChild);
    return uiVertices;
}

// The finished geometry of the model for the target, built by a first export to it.
std::unique_ptr<CTreeGeometry> FinishedGeometry(CTreeModel& model, const std::string& target, bool bBones)
{
    CExportMeshOptions options;
    options.SetFormat(&model, target);
    SExportSettings settings = options.GetSettings();
    settings.m_bIncludeBones = bBones;
    settings.m_bIncludeBranchSeamBlending = false;  // as the OBJ, so both write the same mesh
    auto pGeometry = std::make_unique<CTreeGeometry>(&model, settings);
    model.GatherExportGeometry(*pGeometry);
    pGeometry->CollectMaterials(nullptr);
    if (!pGeometry->Export(target))
        pGeometry.reset();
    return pGeometry;
}

void SetCounters(benchmark::State& state, size_t uiVertices, uintmax_t uiBytes)
{
    state.counters["vertices"] = static_cast<double>(uiVertices);
    state.counters["bytes"] = static_cast<double>(uiBytes);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(uiVertices), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(uiBytes) * state.iterations());
}

// Our writer (with bones when the second argument is 1): scene, records and file.
void BM_WriteModelFbx(benchmark::State& state)
{
    CTreeModel* pModel = ExportModelOrSkip(state);
    if (pModel == nullptr)
        return;
    const SExportFolder folder("fbx");
    const std::string target = folder.Path("tree.fbx");
    std::unique_ptr<CTreeGeometry> pGeometry = FinishedGeometry(*pModel, target, state.range(1) != 0);
    const size_t uiVertices = pGeometry != nullptr ? CountVertices(pGeometry->m_RootObject) : 0;
    if (uiVertices == 0)
    {
        state.SkipWithError(("the export wrote no vertices: " + App().m_sErrors).c_str());
        return;
    }
    for (auto _ : state)
        if (!TheFBXExporter().Export(pGeometry.get(), target))
        {
            state.SkipWithError("writing failed");
            return;
        }
    SetCounters(state, uiVertices, std::filesystem::file_size(target));
}

// The OBJ writer on the same object tree.
void BM_WriteModelObj(benchmark::State& state)
{
    CTreeModel* pModel = ExportModelOrSkip(state);
    if (pModel == nullptr)
        return;
    const SExportFolder folder("fbx");
    const std::string target = folder.Path("tree.obj");
    std::unique_ptr<CTreeGeometry> pGeometry = FinishedGeometry(*pModel, target, false);
    const size_t uiVertices = pGeometry != nullptr ? CountVertices(pGeometry->m_RootObject) : 0;
    if (uiVertices == 0)
    {
        state.SkipWithError(("the export wrote no vertices: " + App().m_sErrors).c_str());
        return;
    }
    for (auto _ : state)
        if (!TheOBJExporter().Export(pGeometry.get(), target))
        {
            state.SkipWithError("writing failed");
            return;
        }
    SetCounters(state, uiVertices, std::filesystem::file_size(target));
}

// assimp's binary FBX exporter on the same mesh, read once from the OBJ.
void BM_AssimpExportFbx(benchmark::State& state)
{
    CTreeModel* pModel = ExportModelOrSkip(state);
    if (pModel == nullptr)
        return;
    const SExportFolder folder("fbx");
    const std::string obj = folder.Path("tree.obj");
    std::unique_ptr<CTreeGeometry> pGeometry = FinishedGeometry(*pModel, obj, false);
    const size_t uiVertices = pGeometry != nullptr ? CountVertices(pGeometry->m_RootObject) : 0;
    Assimp::Importer importer;
    const aiScene* pScene = uiVertices > 0 ? importer.ReadFile(obj, 0) : nullptr;
    if (pScene == nullptr)
    {
        state.SkipWithError("the OBJ could not be read");
        return;
    }
    const std::string target = folder.Path("assimp.fbx");
    Assimp::Exporter exporter;
    for (auto _ : state)
        if (exporter.Export(pScene, "fbx", target) != aiReturn_SUCCESS)
        {
            state.SkipWithError(exporter.GetErrorString());
            return;
        }
    SetCounters(state, uiVertices, std::filesystem::file_size(target));
}

void ModelSizes(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->ArgName("model")->DenseRange(0, kExportShapeCount - 1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void ModelSizesWithBones(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->ArgNames({"model", "bones"})
        ->ArgsProduct({benchmark::CreateDenseRange(0, kExportShapeCount - 1, 1), {0, 1}})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WriteModelFbx)->Apply(ModelSizesWithBones);
BENCHMARK(BM_WriteModelObj)->Apply(ModelSizes);
BENCHMARK(BM_AssimpExportFbx)->Apply(ModelSizes);

} // namespace

BENCHMARK_MAIN();
