#pragma once
// The models the export benchmarks write, and a folder for their files.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchApp.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/tree_model/TreeModel.h"

// Smallest first (about 2k to 90k exported vertices): branch frequencies per level below one
// trunk, each with roughly two to four times the vertices of the one before.
inline const SampleModels::SSampleShape kExportShapes[] = {
    {"export_1", 1.0f, {4.0f, 3.0f}, 1.5f, 30.0f, 1},         {"export_2", 1.0f, {10.0f, 6.0f}, 1.5f, 30.0f, 1},
    {"export_3", 1.0f, {10.0f, 6.0f, 4.0f}, 1.5f, 30.0f, 1},  {"export_4", 1.0f, {14.0f, 10.0f, 6.0f}, 1.5f, 30.0f, 1},
    {"export_5", 1.0f, {20.0f, 12.0f, 8.0f}, 1.5f, 30.0f, 1},
};
constexpr int kExportShapeCount = static_cast<int>(sizeof kExportShapes / sizeof kExportShapes[0]);

// The built and computed document of shape nShape, made once per process; null when it could
// not be built.
inline CTreeDocument* ExportShapeDocument(int64_t nShape)
{
    App();
    static std::map<int64_t, std::unique_ptr<CTreeDocument>> s_mapModels;
    auto it = s_mapModels.find(nShape);
    if (it == s_mapModels.end())
    {
        auto pDocument = std::make_unique<CTreeDocument>();
        if (!SampleModels::BuildSample(*pDocument, kExportShapes[nShape]))
            pDocument.reset();
        it = s_mapModels.emplace(nShape, std::move(pDocument)).first;
    }
    return it->second.get();
}

// The model of the benchmark's shape (its first argument); null, with the benchmark skipped,
// when it could not be built.
inline CTreeModel* ExportModelOrSkip(benchmark::State& state)
{
    CTreeDocument* pDocument = ExportShapeDocument(state.range(0));
    if (pDocument == nullptr)
    {
        state.SkipWithError(("the model was not built: " + App().m_sErrors).c_str());
        return nullptr;
    }
    return &pDocument->GetModel();
}

// A folder of this process for the written files, empty on entry; removed with the object.
struct SExportFolder
{
    explicit SExportFolder(const std::string& kind)
        : m_path(std::filesystem::temp_directory_path() /
                 ("sylva_bench_export_" + kind + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~SExportFolder() { std::filesystem::remove_all(m_path); }
    SExportFolder(const SExportFolder&) = delete;
    SExportFolder& operator=(const SExportFolder&) = delete;
    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    // Bytes of every file in the folder.
    uintmax_t Bytes() const
    {
        uintmax_t uiBytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            uiBytes += entry.file_size();
        return uiBytes;
    }
    std::filesystem::path m_path;
};
