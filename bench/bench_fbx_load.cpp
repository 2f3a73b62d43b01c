// FBX reading: the large sample tree exported as FBX, read back as a mesh level (the loader's
// LoadFile, with its trial read in the helper process, plus ExtractMesh). Reports the level's
// vertices per second and the file's bytes per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchApp.h"
#include "dadedor/assets/MeshLod.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportMeshOptions.h"
#include "dadedor/exporters/FbxSceneHolder.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

// The large sample written once as FBX into a folder of this process; "" when that failed.
const std::string& LargeSampleFbx()
{
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sylva_bench_fbx_load_" + std::to_string(::getpid()));
    static const std::string path = [] {
        App();
        std::filesystem::create_directories(dir);
        const std::string target = (dir / "large_tree.fbx").string();
        CTreeDocument document;
        for (const SampleModels::SSampleShape& shape : SampleModels::GetSampleShapes())
            if (shape.m_sName == "large_tree" && SampleModels::BuildSample(document, shape))
            {
                CExportMeshOptions options;
                options.SetFormat(&document.GetModel(), target);
                CTreeGeometry geometry(&document.GetModel(), options.GetSettings());
                document.GetModel().GatherExportGeometry(geometry);
                geometry.CollectMaterials(nullptr);
                if (geometry.Export(target))
                    return target;
            }
        return std::string();
    }();
    static const struct SRemove
    {
        ~SRemove() { std::filesystem::remove_all(dir); }
    } s_remove;
    return path;
}

void BM_LoadAndExtract(benchmark::State& state)
{
    const std::string& path = LargeSampleFbx();
    if (path.empty())
    {
        state.SkipWithError(("the sample was not exported: " + App().m_sErrors).c_str());
        return;
    }
    size_t uiVertices = 0;
    for (auto _ : state)
    {
        SMeshLod level;
        level.m_sFilename = path;
        CFbxSceneHolder holder;
        OpenFbxScene(holder, path, false);
        if (!holder.m_pLoader->LoadFile())
        {
            state.SkipWithError(holder.m_pLoader->GetError().c_str());
            return;
        }
        holder.m_pLoader->ExtractMesh(level);
        uiVertices = level.m_vVertices.size();
        benchmark::DoNotOptimize(level.m_vIndices.data());
    }
    state.counters["vertices"] = static_cast<double>(uiVertices);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(uiVertices), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(std::filesystem::file_size(path)) * state.iterations());
}

BENCHMARK(BM_LoadAndExtract)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
