// Saving and loading a large model file: the large sample tree with a fan of extra branch
// generators below its trunk (about 7.8 MB of XML), saved gzip-compressed with SmartSave (every
// save sets it) and read back into a fresh document. Reports the time of each and the file size.
// The save is timed for smaller models too (argument 0: a new model with its tree alone, 1: the
// two-level sample tree, 2: the large model).
//
// Each iteration also times what gzip does with the same bytes, in the same process and right
// after the save or load: the save against deflating the file's text at gzip's level 6 into a
// gzip stream, the load against inflating the file. "vs_gzip" is the ratio of the sums, so a
// machine whose speed drifts during the run moves both sides alike. "cpu_vs_gzip" and
// "cpu_vs_parse" are the same ratios of the processor time of all the process's threads: on one
// core that other programs share, they leave out the time the core spent on the others.
//
// The allocator is set up as the program sets it up (ConfigureComputeMemory): a document's
// memory freed at the end of one save stays with the process for the next, as in the program.
//
// The file goes to the temporary folder (TMPDIR); a save ends with the file's data on disk, so a
// folder in memory (TMPDIR=/dev/shm) leaves the disk's flush out of the figure.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/ComputeMemory.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

class CBenchApp : public LumSysApp
{
public:
    CBenchApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    void OutputMessage(const std::string&) override {}
    std::string MakeRelativePath(const std::string& path) override { return path; }
    std::string MakeAbsolutePath(const std::string& path) override { return path; }
    uint32_t m_uiIds = 0;
};

// The allocator set up as the program sets it up before its first model.
CBenchApp& App()
{
    static CBenchApp s_app;
    ConfigureComputeMemory();
    return s_app;
}

// Extra branch generators below the trunk of the large sample.
constexpr int kExtraGenerators = 40;

// nSize 0: a new model, 1: the two-level sample tree, 2: the large model.
std::unique_ptr<CTreeDocument> MakeModel(int nSize)
{
    auto pDoc = std::make_unique<CTreeDocument>();
    CTreeModel& model = pDoc->GetModel();
    if (nSize == 0)
        SampleModels::PrepareModel(model);
    else
        SampleModels::BuildSample(*pDoc, nSize == 1 ? SampleModels::GetSampleShapes().front()
                                                    : SampleModels::GetSampleShapes().back());
    if (nSize == 2)
    {
        CGenerator* pTrunk = model.GetGenerators().size() > 1 ? model.GetGenerators()[1] : nullptr;
        for (int i = 0; i < kExtraGenerators; ++i)
            SampleModels::AddBranchGenerator(model, pTrunk, 3.0f);
    }
    model.Compute();
    return pDoc;
}

std::string BenchPath()
{
    return (std::filesystem::temp_directory_path() / ("sylva_bench_model_" + std::to_string(::getpid()) + ".vpm"))
        .string();
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's text as gzip -d gives it (empty when it cannot be inflated), or with bKeep false
// only its size, the text passing through one block as gzip -d passes it to its output.
std::string Inflate(const std::string& bytes, bool bKeep, size_t* pSize = nullptr)
{
    std::string text;
    size_t nSize = 0;
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return text;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::vector<char> block(1 << 17);
    int nResult = Z_OK;
    while (nResult == Z_OK)
    {
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = static_cast<uInt>(block.size());
        nResult = inflate(&stream, Z_NO_FLUSH);
        nSize += block.size() - stream.avail_out;
        if (bKeep)
            text.append(block.data(), block.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    if (pSize != nullptr)
        *pSize = nResult == Z_STREAM_END ? nSize : 0;
    return nResult == Z_STREAM_END ? text : std::string();
}

// The limit of a load: the file read, inflated and parsed into an XML document (pugixml, with
// the options the model reader uses), in this process. Answers whether it parsed.
bool InflateAndParse(const std::string& path)
{
    std::string text = Inflate(ReadBytes(path), true);
    pugi::xml_document document;
    return document.load_buffer_inplace(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single) &&
           document.first_child() != nullptr;
}

// What gzip -6 does with the text, into memory: the size of the gzip stream.
size_t Deflate(const std::string& text)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    std::vector<char> block(1 << 17);
    size_t nOut = 0;
    int nResult = Z_OK;
    while (nResult == Z_OK)
    {
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = static_cast<uInt>(block.size());
        nResult = deflate(&stream, Z_FINISH);
        nOut += block.size() - stream.avail_out;
    }
    deflateEnd(&stream);
    return nOut;
}

template <typename Fn>
double Seconds(Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of every thread of the process, in seconds.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs fn, adding its wall time to dWall and the process's processor time to dCpu.
template <typename Fn>
void Measure(double& dWall, double& dCpu, Fn&& fn)
{
    const double dStart = ProcessSeconds();
    dWall += Seconds(fn);
    dCpu += ProcessSeconds() - dStart;
}

void BM_SaveModel(benchmark::State& state)
{
    App();
    auto pDoc = MakeModel(static_cast<int>(state.range(0)));
    const std::string path = BenchPath();
    pDoc->Save(path, false, false);
    const std::string text = Inflate(ReadBytes(path), true);
    double dSave = 0.0, dGzip = 0.0, dSaveCpu = 0.0, dGzipCpu = 0.0;
    for (auto _ : state)
    {
        bool bSaved = false;
        const double dBefore = dSave;
        Measure(dSave, dSaveCpu, [&] { bSaved = pDoc->Save(path, false, false); });
        if (!bSaved)
        {
            state.SkipWithError("the model was not saved");
            break;
        }
        state.SetIterationTime(dSave - dBefore);
        Measure(dGzip, dGzipCpu, [&] { benchmark::DoNotOptimize(Deflate(text)); });
    }
    const double dBytes = static_cast<double>(std::filesystem::file_size(path));
    state.counters["file_bytes"] = dBytes;
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["generators"] = static_cast<double>(pDoc->GetModel().GetGenerators().size());
    if (dGzip > 0.0)
        state.counters["vs_gzip"] = dSave / dGzip;
    if (dGzipCpu > 0.0)
        state.counters["cpu_vs_gzip"] = dSaveCpu / dGzipCpu;
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveModel)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadModel(benchmark::State& state)
{
    App();
    const std::string path = BenchPath();
    {
        auto pDoc = MakeModel(2);
        pDoc->Save(path, false, false);
    }
    const std::string bytes = ReadBytes(path);
    CTreeDocument reader;
    SampleModels::PrepareModel(reader.GetModel());
    double dLoad = 0.0, dGzip = 0.0, dParse = 0.0, dLoadCpu = 0.0, dGzipCpu = 0.0, dParseCpu = 0.0;
    size_t nText = 0;
    for (auto _ : state)
    {
        bool bLoaded = false;
        const double dBefore = dLoad;
        Measure(dLoad, dLoadCpu, [&] { bLoaded = reader.Load(path); });
        if (!bLoaded)
        {
            state.SkipWithError("the model was not loaded");
            break;
        }
        state.SetIterationTime(dLoad - dBefore);
        // gzip -d reads the file as well.
        Measure(dGzip, dGzipCpu, [&] { Inflate(ReadBytes(path), false, &nText); });
        Measure(dParse, dParseCpu, [&] { benchmark::DoNotOptimize(InflateAndParse(path)); });
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["text_bytes"] = static_cast<double>(nText);
    state.counters["generators"] = static_cast<double>(reader.GetModel().GetGenerators().size());
    if (dGzip > 0.0)
        state.counters["vs_gzip"] = dLoad / dGzip;
    if (dParse > 0.0)
        state.counters["vs_parse"] = dLoad / dParse;
    if (dParseCpu > 0.0)
        state.counters["cpu_vs_parse"] = dLoadCpu / dParseCpu;
    state.SetBytesProcessed(static_cast<int64_t>(nText) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadModel)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
