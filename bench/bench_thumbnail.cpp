// The thumbnail extension's Initialize on the large sample model with a 512 x 512 thumbnail
// added (as the document stores it), loaded into this program as a host loads it; beside it
// one plain inflate of the same file and the program's own reader of it (inflate and parse),
// so the cost of the extension's two inflate passes, parse and decode shows as ratios.
// Reports bytes of model file per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <unistd.h>
#include <zlib.h>

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>

#include "lumcommon_source/LumMasterXMLInterface.h"
#include "platform/ComInterfaces.h"

namespace {

// The class id that BM_ThumbnailInitialize passes to DllGetClassObject. If the library does not
// answer it with S_OK, the benchmark is skipped.
const CLSID kProviderClsid = {0x2670D4BC, 0x17B6, 0x492C, {0x87, 0x72, 0xED, 0xA4, 0x7B, 0xA4, 0x48, 0x6D}};

// The large sample with a thumbnail of gradients; empty when the sample cannot be read.
const std::string& ModelFile()
{
    // Made once, on first use. Later calls return the same string, so CStream can refer to it
    // without a copy.
    static const std::string s_file = [] {
        QImage image(512, 512, QImage::Format_RGB32);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                image.setPixel(x, y, qRgb(x / 2, y / 2, (x ^ y) & 0xFF));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        LumMasterXMLInterface xml;
        if (!xml.LoadFile(std::string(SYLVA_SOURCE_DIR) + "/tests/data/models/large_tree.vpm"))
            return std::string();
        xml.WriteChildInt("ThumbnailSize", jpeg.size());
        xml.WriteChildBinary("Thumbnail", jpeg.constData(), static_cast<size_t>(jpeg.size()));
        // The process id in the name keeps two runs at the same time from using one file.
        const std::string path = std::filesystem::temp_directory_path() / ("sylva-bench-thumb-" + std::to_string(getpid()) + ".vpm");
        std::string bytes;
        // The bytes are read back from the saved file, so they are in the form SaveFile writes. If
        // saving fails, the string stays empty.
        if (xml.SaveFile(path, true))
        {
            FILE* f = std::fopen(path.c_str(), "rb");
            char chunk[65536];
            size_t n;
            // fread returns 0 at the end or on an error, and either ends the loop. Appending n
            // bytes takes care of a short last chunk.
            while (f != nullptr && (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
                bytes.append(chunk, n);
            if (f != nullptr)
                std::fclose(f);
        }
        std::remove(path.c_str());
        return bytes;
    }();
    return s_file;
}

// A forward-only stream over bytes in memory, where only Read and Stat do any work. It cannot be
// rewound, so each run needs a new one. It keeps a reference, so the string must outlive it.
class CStream final : public IStream
{
public:
    explicit CStream(const std::string& bytes) : m_bytes(bytes) {}
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed and Release deletes nothing, because the stream lives on the
    // benchmark's stack. Whoever keeps the pointer must drop it before the stream goes out of
    // scope.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        // Cut to what is left: with 10 bytes remaining, a request for 64 copies 10 and answers
        // S_FALSE, and the next one copies 0. A request that is filled completely answers S_OK,
        // even when it reaches the end.
        const size_t n = std::min<size_t>(cb, m_bytes.size() - m_nPos);
        std::memcpy(pv, m_bytes.data() + m_nPos, n);
        m_nPos += n;
        *pcbRead = static_cast<ULONG>(n);
        return n == cb ? S_OK : S_FALSE;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* pStat, DWORD) override
    {
        // Zeroed first, so the fields other than the size, among them the name pointer, have a
        // defined value.
        std::memset(pStat, 0, sizeof(*pStat));
        pStat->cbSize.QuadPart = m_bytes.size();
        return S_OK;
    }
    HRESULT Clone(IStream** pp) override
    {
        *pp = nullptr;
        return E_NOTIMPL;
    }

private:
    const std::string& m_bytes;
    size_t m_nPos = 0;
};

void BM_ThumbnailInitialize(benchmark::State& state)
{
    // RTLD_NOW resolves the library's functions at loading, so a missing one shows here as a null
    // handle and not inside the timed loop.
    void* hModule = dlopen(SYLVA_EXTENSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto pGetClassObject = hModule ? reinterpret_cast<PFN_DllGetClassObject>(dlsym(hModule, "DllGetClassObject")) : nullptr;
    IClassFactory* pFactory = nullptr;
    // The order matters: a missing function pointer stops the || before the call through it.
    if (ModelFile().empty() || pGetClassObject == nullptr ||
        pGetClassObject(kProviderClsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)) != S_OK)
    {
        state.SkipWithError("the library or the sample model is missing");
        return;
    }
    // The measured time covers the whole life of one provider: creation, Initialize, GetThumbnail
    // and release.
    for (auto _ : state)
    {
        IInitializeWithStream* pInit = nullptr;
        IThumbnailProvider* pThumb = nullptr;
        pFactory->CreateInstance(nullptr, IID_IInitializeWithStream, reinterpret_cast<void**>(&pInit));
        // A second interface of the same object, so GetThumbnail works on what Initialize read.
        // Each interface holds its own reference, hence the two Release calls below.
        pInit->QueryInterface(IID_IThumbnailProvider, reinterpret_cast<void**>(&pThumb));
        CStream stream(ModelFile());
        if (pInit->Initialize(&stream, 0) != S_OK)
            state.SkipWithError("no thumbnail");
        // Starts as null, so the free below does nothing if no bitmap is returned. A returned
        // bitmap belongs to the caller.
        HBITMAP hBitmap = nullptr;
        WTS_ALPHATYPE alpha;
        pThumb->GetThumbnail(256, &hBitmap, &alpha);
        std::free(hBitmap);
        pThumb->Release();
        pInit->Release();
    }
    pFactory->Release();
    // Counts the file's stored size, not the inflated text. The other two benchmarks do the same,
    // so the three rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ModelFile().size()));
}
BENCHMARK(BM_ThumbnailInitialize)->Unit(benchmark::kMillisecond);

// One inflate of the same file into a growing text: the floor of any reader of it.
void BM_InflateOnce(benchmark::State& state)
{
    const std::string& file = ModelFile();
    std::string text;
    for (auto _ : state)
    {
        z_stream z = {};
        // 31 is 15 + 16: the largest window, 32 KB, plus zlib's flag for a gzip header and
        // trailer.
        inflateInit2(&z, 31);
        // The cast only suits zlib's field type: inflate reads the input and does not write to it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
        z.avail_in = static_cast<uInt>(file.size());
        text.clear();
        char chunk[0x20000];
        int nResult = Z_OK;
        // Runs until the result is no longer Z_OK: Z_STREAM_END after the last byte, or an error
        // code. Input that ends too early gives Z_BUF_ERROR, so it cannot loop forever.
        while (nResult == Z_OK)
        {
            // Only the output side is reset for each chunk. zlib moves next_in and avail_in on by
            // itself.
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof(chunk);
            nResult = inflate(&z, Z_SYNC_FLUSH);
            // avail_out is the space left over, so the difference is what was written: 131000 left
            // of 131072 means 72 bytes.
            text.append(chunk, sizeof(chunk) - z.avail_out);
        }
        // Frees what inflateInit2 allocated, once per run.
        inflateEnd(&z);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_InflateOnce)->Unit(benchmark::kMillisecond);

// The program's own reader of the same file (inflate and parse), from a file.
void BM_ProgramLoadFile(benchmark::State& state)
{
    const std::string path = std::filesystem::temp_directory_path() / ("sylva-bench-load-" + std::to_string(getpid()) + ".vpm");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(ModelFile().data(), 1, ModelFile().size(), f) != ModelFile().size())
        state.SkipWithError("cannot write the model file");
    // Closing before the loop flushes the buffered bytes, so LoadFile finds the complete file.
    if (f != nullptr)
        std::fclose(f);
    for (auto _ : state)
    {
        // A new reader for each run, so its construction and the release of the parsed document
        // are timed too.
        LumMasterXMLInterface xml;
        if (!xml.LoadFile(path))
            state.SkipWithError("cannot read the model file");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ModelFile().size()));
}
BENCHMARK(BM_ProgramLoadFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
