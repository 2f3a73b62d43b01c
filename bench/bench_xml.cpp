// XML document throughput: saving and loading a model-sized document (about 50 MB of text,
// mostly Base64 mesh arrays between small numeric elements) as a plain file, as a gzip file
// and as a compressed snapshot. Reports MB/s of XML text. One iteration each by default;
// pass --benchmark_min_time=... for steadier numbers.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "lumcommon_source/LumMasterXMLInterface.h"

namespace {

namespace fs = std::filesystem;

// 1950 nodes of 25.6 kB of Base64 make about 49.9 MB, nearly all of the text.
constexpr int kNodes = 1950;
constexpr int kVerticesPerNode = 600;  // 600 x 8 floats = 19.2 kB of bytes, 25.6 kB of Base64

// The document, built once; its files and snapshot are made when first needed (a benchmark
// that saves them leaves them for the loads).
struct SFixture
{
    SFixture()
    {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array. If
        // it fails, m_dir stays empty, the paths become relative to the working directory and the
        // destructor removes nothing.
        char pattern[] = "/tmp/sylva-bench-xml-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_dir = pattern;
        // The document must be complete before StringSize saves it to measure the text.
        Build();
        StringSize();
    }
    ~SFixture()
    {
        // The overload with an error code does not throw for file system errors, which matters in
        // a destructor.
        std::error_code ec;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ec);
    }

    void Build()
    {
        m_xml.NewDocument("Model", "benchmark model");
        m_xml.WriteAttributeInt("Version", 6);
        std::vector<float> vertices(kVerticesPerNode * 8);
        // A fixed start value makes the same document in each run. The unsigned arithmetic wraps
        // by definition, and the bits above 16 are used because the low bits of such a generator
        // repeat quickly.
        unsigned uState = 12345;
        for (int i = 0; i < kNodes; ++i)
        {
            m_xml.AddChild("Node");
            m_xml.WriteAttributeString("Name", "Branch " + std::to_string(i));
            m_xml.WriteChildFloat("Length", 0.37f * i);
            m_xml.WriteChildDouble("Angle", i / 7.0);
            // The largest value, 1949 x 7919 = 15,434,131, fits an int.
            m_xml.WriteChildInt("Seed", i * 7919);
            m_xml.WriteChildBool("Hidden", i % 5 == 0);
            unsigned char guid[16];
            for (unsigned char& b : guid)
                b = static_cast<unsigned char>((uState = uState * 214013u + 2531011u) >> 16);
            m_xml.WriteChildBinary("GUID", guid, sizeof(guid));
            for (size_t k = 0; k < vertices.size(); ++k)
            {
                uState = uState * 214013u + 2531011u;
                // The fraction is 0 to 32767 over 32768, so below 1. Component k % 8 sets the
                // whole part: k = 11 gives a value from 3 up to, but not including, 4.
                vertices[k] = static_cast<float>(k % 8) + static_cast<float>((uState >> 16) & 0x7FFF) / 32768.0f;
            }
            m_xml.AddChild("Skin");
            m_xml.WriteChildInt("VertexCount", kVerticesPerNode);
            m_xml.WriteChildBinary("Vertices", vertices.data(), vertices.size() * sizeof(float));
            // One step leaves Skin and the other leaves Node. With only one, the next Node would
            // be nested in this one instead of standing beside it.
            m_xml.GoToParent();
            m_xml.GoToParent();
        }
    }

    // The size of the text, from a plain save.
    void StringSize()
    {
        // The plain file stays in the directory, so EnsureFile(false) later finds it and need not
        // save again.
        m_xml.SaveFile(Path(false), false);
        m_nTextBytes = static_cast<size_t>(fs::file_size(Path(false)));
    }

    std::string Path(bool bGzip) const { return (m_dir / (bGzip ? "model.xml.gz" : "model.xml")).string(); }
    const std::string& EnsureFile(bool bGzip)
    {
        // The returned reference is to one string shared by all calls, and the next call
        // overwrites it. A caller that needs the path for longer must copy it, as BM_LoadFile
        // does.
        static std::string s_path;
        s_path = Path(bGzip);
        if (!fs::exists(s_path))
            m_xml.SaveFile(s_path, bGzip);
        return s_path;
    }
    const std::vector<unsigned char>& EnsureSnapshot()
    {
        if (m_snapshot.empty())
        {
            size_t nBytes = 0;
            unsigned char* p = m_xml.SaveToCompressedBuffer(nBytes);
            m_snapshot.assign(p, p + nBytes);
            // The buffer belongs to the caller and is an array, so it is released with delete[]
            // once its bytes are copied.
            delete[] p;
        }
        return m_snapshot;
    }

    fs::path m_dir;
    LumMasterXMLInterface m_xml;
    std::vector<unsigned char> m_snapshot;
    size_t m_nTextBytes = 0;
};

// Built on the first call, which each benchmark makes before its timed loop, so building is never
// timed. The destructor removes the directory at exit.
SFixture& Fixture()
{
    static SFixture s_fixture;
    return s_fixture;
}

// The rate counts the uncompressed text in all cases, so plain, gzip and snapshot figures compare
// directly. The size really stored appears only in its own counter.
void Report(benchmark::State& state, size_t nFileBytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Fixture().m_nTextBytes));
    state.counters["text_MB"] = static_cast<double>(Fixture().m_nTextBytes) / 1e6;
    state.counters["stored_MB"] = static_cast<double>(nFileBytes) / 1e6;
}

void BM_SaveFile(benchmark::State& state)
{
    const bool bGzip = state.range(0) != 0;
    SFixture& f = Fixture();
    const std::string path = f.Path(bGzip);
    for (auto _ : state)
        if (!f.m_xml.SaveFile(path, bGzip))
            state.SkipWithError(f.m_xml.GetLastError().c_str());
    Report(state, static_cast<size_t>(fs::file_size(path)));
}

void BM_LoadFile(benchmark::State& state)
{
    const bool bGzip = state.range(0) != 0;
    SFixture& f = Fixture();
    // Made before the loop, so a save that is still needed does not count as loading.
    const std::string path = f.EnsureFile(bGzip);
    for (auto _ : state)
    {
        // A fresh object per iteration means that building and destroying the document tree are
        // part of the measured load.
        LumMasterXMLInterface xml;
        if (!xml.LoadFile(path))
            state.SkipWithError(xml.GetLastError().c_str());
        benchmark::DoNotOptimize(xml.IsValid());
    }
    Report(state, static_cast<size_t>(fs::file_size(path)));
}

void BM_SaveSnapshot(benchmark::State& state)
{
    SFixture& f = Fixture();
    size_t nBytes = 0;
    for (auto _ : state)
    {
        unsigned char* p = f.m_xml.SaveToCompressedBuffer(nBytes);
        // The first result is kept so that BM_LoadSnapshot need not compress the document again.
        // The emptiness test limits this copy to one iteration.
        if (f.m_snapshot.empty())
            f.m_snapshot.assign(p, p + nBytes);
        delete[] p;
    }
    Report(state, nBytes);
}

void BM_LoadSnapshot(benchmark::State& state)
{
    // The snapshot is created here if no save has left one, outside the timed loop.
    const std::vector<unsigned char>& snapshot = Fixture().EnsureSnapshot();
    for (auto _ : state)
    {
        LumMasterXMLInterface xml;
        if (!xml.LoadFromCompressedBuffer(snapshot.data(), snapshot.size()))
            state.SkipWithError(xml.GetLastError().c_str());
    }
    Report(state, snapshot.size());
}

// Argument 0 is the plain file and 1 the gzip file. The saves are registered ahead of the loads,
// which then reuse their output.
BENCHMARK(BM_SaveFile)->ArgName("gzip")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->ArgName("gzip")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSnapshot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSnapshot)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
