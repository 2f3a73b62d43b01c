// libSylvaformShellExtension.so as hosts use it: loaded into this program (through the C++
// interfaces) and into the plain C host ThumbnailHost.c, run without a display. The model files
// are made here: a sample model with a thumbnail added as the document stores it, small model
// texts around a JPEG made here, and hostile files.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "platform/ComInterfaces.h"
#include "platform/RegistryStore.h"
#include "tests/support/TestFiles.h"

// Exercises a COM-style thumbnail provider along two paths. In process, SProvider gets an object
// from the library's class factory, feeds it bytes through CTestStream and collects the bitmap
// with GetThumbnail; out of process, RunHost starts the C host and the tests compare its printed
// line, exit code, CPU time and memory. The inputs are built in layers: a picture, the model text
// around it, then gzip. The library is loaded once and its count of live objects is shared by the
// in-process tests, so they have to release what they take for DllCanUnloadNow to answer S_OK.
// Initialize must succeed before a bitmap can be taken, and it can be taken once.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The same identifier as kClsidText below, in binary form for DllGetClassObject; the text form is
// what the registry check expects. The two have to be changed together.
const CLSID kProviderClsid = {0x2670D4BC, 0x17B6, 0x492C, {0x87, 0x72, 0xED, 0xA4, 0x7B, 0xA4, 0x48, 0x6D}};
const char kClsidText[] = "{2670D4BC-17B6-492C-8772-EDA47BA4486D}";
// Stands for an identifier the library does not know. It serves both as an unknown class and as an
// unknown interface, since CLSID and IID are the same structure.
const IID kOtherIid = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// --- the library, loaded once into this program ---

struct SLibrary
{
    void* hModule = nullptr;
    PFN_DllCanUnloadNow pCanUnloadNow = nullptr;
    PFN_DllGetClassObject pGetClassObject = nullptr;
    PFN_DllRegisterServer pRegister = nullptr;
    PFN_DllUnregisterServer pUnregister = nullptr;
};

// The static local is filled on the first call and never closed, so the function pointers stay
// valid until the program ends. If dlopen fails, all the pointers stay null; the fixture's SetUp
// checks for that before a test body can call through them.
const SLibrary& Library()
{
    static const SLibrary s_library = [] {
        SLibrary lib;
        // RTLD_LOCAL keeps the library's symbols out of the lookup for later loads, and RTLD_NOW
        // makes an unresolved symbol fail here instead of in the middle of a test.
        lib.hModule = dlopen(SYLVA_EXTENSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (lib.hModule != nullptr)
        {
            lib.pCanUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(lib.hModule, "DllCanUnloadNow"));
            lib.pGetClassObject = reinterpret_cast<PFN_DllGetClassObject>(dlsym(lib.hModule, "DllGetClassObject"));
            lib.pRegister = reinterpret_cast<PFN_DllRegisterServer>(dlsym(lib.hModule, "DllRegisterServer"));
            lib.pUnregister = reinterpret_cast<PFN_DllUnregisterServer>(dlsym(lib.hModule, "DllUnregisterServer"));
        }
        return lib;
    }();
    return s_library;
}

// --- fixtures ---

std::string Gzip(const std::string& text)
{
    z_stream z = {};
    // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead
    // of its own.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this input, so the single deflate call with Z_FINISH
    // has room to complete; no loop is needed. The string is cut to total_out afterwards.
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A picture with gradients and edges, as a JPEG.
std::string MakeJpeg(int nWidth, int nHeight)
{
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    // Red grows with x, green with y, and blue changes between 200 and 40 in squares of 32 pixels.
    // In a picture 512 wide, pixel (40, 0) gets red 40 * 255 / 512 = 19, green 0 and blue 200,
    // because 40 / 32 + 0 is odd. A 16 x 16 picture lies within one square, so its blue is 40
    // before the ellipse is drawn.
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            image.setPixel(x, y, qRgb(x * 255 / nWidth, y * 255 / nHeight, (x / 32 + y / 32) % 2 ? 200 : 40));
    QPainter painter(&image);
    painter.setBrush(QColor(30, 160, 60));
    painter.drawEllipse(nWidth / 4, nHeight / 4, nWidth / 2, nHeight / 2);
    // Drawing has to be finished before the image is saved below, while the painter object itself
    // lives until the function returns.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes.toStdString();
}

std::string Base64(const std::string& bytes)
{
    std::string text;
    EncodeBase64(bytes.data(), bytes.size(), text);
    return text;
}

// A small model text holding the picture; before and after go around its elements.
std::string ModelText(const std::string& jpeg, const std::string& inside = "", const std::string& after = "\n")
{
    // ThumbnailSize states the byte count before Base64 encoding, not the length of the encoded
    // text. The parameter inside goes ahead of the two thumbnail elements within the root; after
    // follows the root's closing '>' directly, with nothing between, which the marker cases depend
    // on.
    return "<?xml version=\"1.0\"?>\n<Sylvaform Version=\"8\">\n\t<SmartSave>true</SmartSave>\n" + inside +
           "\t<ThumbnailSize>" + std::to_string(jpeg.size()) + "</ThumbnailSize>\n\t<Thumbnail>" + Base64(jpeg) +
           "</Thumbnail>\n</Sylvaform>" + after;
}

// The sample model with a thumbnail added as the document writes it (children of the root).
std::string SampleModelWithThumbnail(const std::string& jpeg, const std::string& path)
{
    // The sample is saved as plain text first so that its empty elements can be found and erased
    // as strings, then loaded again and given the real picture. A failure at any step returns an
    // empty string, which the caller has to check.
    LumMasterXMLInterface xml;
    const fs::path sample = fs::path(SYLVA_TEST_DATA_DIR) / "models" / "two_level_tree.vpm";
    // The sample carries the empty picture of a save without a window: it goes first.
    const std::string plain = path + ".xml";
    if (!xml.LoadFile(sample.string()) || !xml.SaveFile(plain, false))
        return std::string();
    std::string text = ReadFileBytes(plain);
    for (const char* pszEmpty : {"<ThumbnailSize>0</ThumbnailSize>", "<Thumbnail />"})
    {
        // If the sample no longer holds this exact element, give up: writing the new elements
        // beside differently spelled old ones could leave the root with two of the same name.
        if (text.find(pszEmpty) == std::string::npos)
            return std::string();
        text.erase(text.find(pszEmpty), std::strlen(pszEmpty));
    }
    if (!xml.LoadFromString(text))
        return std::string();
    xml.WriteChildInt("ThumbnailSize", static_cast<int>(jpeg.size()));
    xml.WriteChildBinary("Thumbnail", jpeg.data(), jpeg.size());
    return xml.SaveFile(path, true) ? ReadFileBytes(path) : std::string();
}

// A gzip stream of "<Sylvaform>" and then spaces, nMiB MiB in all, made from one repeated
// compressed block (the compressor starts afresh after each full flush).
std::string GzipBomb(size_t nMiB)
{
    // The size of one uncompressed block. Both inputs have exactly this size, which lets the
    // checksum and the total be computed from the block count.
    const size_t kBlock = size_t(1) << 20;
    std::string first(kBlock, ' ');
    // "<Sylvaform>" is 11 characters and replaces 11 spaces, so the block keeps its length of 1
    // MiB.
    first.replace(0, 11, "<Sylvaform>");
    const std::string spaces(kBlock, ' ');
    z_stream z = {};
    // Negative window bits give a raw deflate stream without header or trailer. Both are written
    // by hand here, because the compressor sees just two of the blocks and could not compute the
    // checksum or size of the whole.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    auto pack = [&](const std::string& in, int nFlush) {
        std::string out(kBlock, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(&out[0]);
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, nFlush);
        // total_out would add up over the calls, so the length of this piece comes from the space
        // left over.
        out.resize(out.size() - z.avail_out);
        return out;
    };
    // The length is passed explicitly because the gzip header contains zero bytes, which would end
    // a plain C string early.
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += pack(first, Z_FULL_FLUSH);
    // After the full flush above, this piece refers to no earlier data and ends on a byte
    // boundary, so copies of it can be appended one after another. For 1536 MiB the loop adds it
    // 1535 times, the first block being the one with the root tag.
    const std::string repeated = pack(spaces, Z_FULL_FLUSH);
    for (size_t i = 1; i < nMiB; ++i)
        out += repeated;
    // Writes the final block that ends the deflate stream; without it a reader would find the data
    // cut off rather than complete.
    out += pack(std::string(), Z_FINISH);
    deflateEnd(&z);
    // The checksum of the whole is put together from the checksums of the two blocks:
    // crc32_combine needs just the length of the second part, so the 1.5 GiB are never produced in
    // memory.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(first.data()), static_cast<uInt>(kBlock));
    const uLong crcSpaces = crc32(0, reinterpret_cast<const Bytef*>(spaces.data()), static_cast<uInt>(kBlock));
    for (size_t i = 1; i < nMiB; ++i)
        crc = crc32_combine(crc, crcSpaces, static_cast<z_off_t>(kBlock));
    // The gzip trailer holds the checksum and then the size modulo 2^32, both with the lowest byte
    // first. 1536 * 2^20 is 0x60000000, written as 00 00 00 60.
    const uint32_t nSize = static_cast<uint32_t>(nMiB * kBlock);
    for (uint32_t n : {static_cast<uint32_t>(crc), nSize})
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((n >> (8 * i)) & 0xFF);
    return out;
}

// The JPEG with its frame header claiming another size.
std::string ClaimSize(std::string jpeg, int nWidth, int nHeight)
{
    // FF C0 starts the baseline frame header. After the marker come two length bytes and one
    // precision byte, so the height is at offsets 5 and 6 and the width at 7 and 8, high byte
    // first; 60000 is EA 60. The compressed pixels stay as they were, so only the claim is large.
    // A picture without this header gives an empty string.
    const size_t i = jpeg.find("\xFF\xC0");
    if (i == std::string::npos || i + 9 > jpeg.size())
        return std::string();
    jpeg[i + 5] = static_cast<char>(nHeight >> 8);
    jpeg[i + 6] = static_cast<char>(nHeight & 0xFF);
    jpeg[i + 7] = static_cast<char>(nWidth >> 8);
    jpeg[i + 8] = static_cast<char>(nWidth & 0xFF);
    return jpeg;
}

std::string RandomBytes(size_t n, unsigned nSeed)
{
    // The standard fixes the output of mt19937 for a given seed, so a failing input comes back the
    // same on the next run.
    std::mt19937 random(nSeed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// --- a stream over bytes, with the faults a host's stream may have ---

struct SStreamOptions
{
    // Returned by Stat after the fields are filled in, so a caller that ignores the result would
    // still see a plausible size.
    HRESULT hrStat = S_OK;
    // A flag of its own, because 0 is also a size a test may want reported.
    bool bReportSize = false;  // report nReportedSize instead of the real size
    uint64_t nReportedSize = 0;
    ULONG nMaxPerRead = 0;  // 0: as much as asked
};

// Just Stat and Read do real work; Seek and Clone fail, so a reader has to take the size from Stat
// and read forward once. The counting methods return fixed numbers and never delete, since the
// object lives on the stack of SProvider::Initialize. It must not be used after that call.
class CTestStream final : public IStream
{
public:
    CTestStream(std::string bytes, SStreamOptions options) : m_bytes(std::move(bytes)), m_options(options) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = riid == IID_IUnknown ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        ++m_nReads;
        // At the end of the data this is 0, so reading past the end copies nothing.
        size_t n = std::min<size_t>(cb, m_bytes.size() - m_nPos);
        if (m_options.nMaxPerRead != 0)
            n = std::min<size_t>(n, m_options.nMaxPerRead);
        std::memcpy(pv, m_bytes.data() + m_nPos, n);
        m_nPos += n;
        *pcbRead = static_cast<ULONG>(n);
        // A read shortened by nMaxPerRead still returns S_OK, one shortened by the end of the data
        // without that limit returns S_FALSE. With a limit of 1000, asking for 4096 gives 1000
        // bytes and S_OK; the reader has to go by the byte count and ask again until nothing
        // comes.
        return n == cb ? S_OK : (m_options.nMaxPerRead != 0 && n > 0 ? S_OK : S_FALSE);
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
        std::memset(pStat, 0, sizeof(*pStat));
        pStat->type = STGTY_STREAM;
        pStat->cbSize.QuadPart = m_options.bReportSize ? m_options.nReportedSize : m_bytes.size();
        return m_options.hrStat;
    }
    HRESULT Clone(IStream** pp) override
    {
        *pp = nullptr;
        return E_NOTIMPL;
    }

    int m_nReads = 0;

private:
    std::string m_bytes;
    SStreamOptions m_options;
    size_t m_nPos = 0;
};

// A site that counts its references.
class CTestSite final : public IUnknown
{
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown)
        {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    // Reaching 0 deletes nothing, because the sites here are local variables; the count is just
    // there to be compared.
    ULONG Release() override { return --m_nRefs; }
    // Starts at 1 for the test's own hold, so a provider that keeps the site shows as 2.
    ULONG m_nRefs = 1;
};

// One provider with its two interfaces; released at the end of its scope.
struct SProvider
{
    // Leaves both pointers null if a step fails, so a test should check pThumb before calling
    // anything. The factory is released at once; the provider lives on the references held by
    // pInit and pThumb, which the destructor gives back.
    SProvider()
    {
        IClassFactory* pFactory = nullptr;
        if (Library().pGetClassObject(kProviderClsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)) != S_OK)
            return;
        pFactory->CreateInstance(nullptr, IID_IInitializeWithStream, reinterpret_cast<void**>(&pInit));
        pFactory->Release();
        if (pInit != nullptr)
            pInit->QueryInterface(IID_IThumbnailProvider, reinterpret_cast<void**>(&pThumb));
    }
    ~SProvider()
    {
        if (pThumb != nullptr)
            pThumb->Release();
        if (pInit != nullptr)
            pInit->Release();
    }
    HRESULT Initialize(const std::string& bytes, SStreamOptions options = SStreamOptions())
    {
        // The stream ends with this call, so the provider has to read all it needs within
        // Initialize. The number of reads is copied out for the same reason.
        CTestStream stream(bytes, options);
        const HRESULT hr = pInit->Initialize(&stream, 0);
        m_nReads = stream.m_nReads;
        return hr;
    }
    // GetThumbnail's result; a bitmap received is checked for its shape and freed.
    HRESULT Take(int* pnWidth = nullptr, int* pnHeight = nullptr, UINT cx = 256)
    {
        // Starts as a value that is neither null nor a bitmap: a provider that fails without
        // writing the out parameter is caught by the check for null below. The alpha type is
        // expected to be set even when the call fails.
        HBITMAP hBitmap = reinterpret_cast<HBITMAP>(1);
        WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
        const HRESULT hr = pThumb->GetThumbnail(cx, &hBitmap, &alpha);
        EXPECT_EQ(alpha, WTSAT_ARGB);
        EXPECT_EQ(hBitmap == nullptr, hr != S_OK);
        if (hBitmap != nullptr)
        {
            EXPECT_EQ(hBitmap->nBytesPerRow, 4 * hBitmap->nWidth);
            EXPECT_EQ(hBitmap->nBitsPerPixel, 32);
            if (pnWidth != nullptr)
                *pnWidth = hBitmap->nWidth;
            if (pnHeight != nullptr)
                *pnHeight = hBitmap->nHeight;
            // The receiver owns the bitmap and gives it back with free().
            std::free(hBitmap);
        }
        return hr;
    }

    IInitializeWithStream* pInit = nullptr;
    IThumbnailProvider* pThumb = nullptr;
    int m_nReads = 0;
};

// --- running the C host ---

struct SHostRun
{
    // -1 means the host was not started or was ended by a signal; any other value is its own exit
    // code.
    int nCode = -1;
    std::string out;
    double dSeconds = 0.0;     // wall clock
    double dCpuSeconds = 0.0;  // user + system: what a loaded machine does not stretch
    long nPeakKiB = 0;
};

SHostRun RunHost(const std::vector<std::string>& args, const std::string& configFolder)
{
    SHostRun run;
    std::vector<std::string> envStrings;
    for (char** p = environ; *p != nullptr; ++p)
    {
        const std::string entry = *p;
        // rfind with position 0 tests for a prefix. The display variables are dropped so that the
        // host runs without a screen, and an inherited XDG_CONFIG_HOME is dropped so that the
        // entry added below is the sole one.
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
            envStrings.push_back(entry);
    }
    envStrings.push_back("XDG_CONFIG_HOME=" + configFolder);
    // Pointers are taken after envStrings is complete: adding a string could move the others and
    // leave the pointers dangling. The same holds for argStrings and argv. Both arrays need the
    // closing null.
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {SYLVA_EXTENSION_HOST};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int aOut[2];
    // With O_CLOEXEC both ends close in the host when it starts; what remains there is the copy
    // made on standard output, which does not inherit the flag.
    if (pipe2(aOut, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aOut[1], STDOUT_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int nSpawn = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The writing end has to be closed here before reading, or the loop below would never see the
    // end of the output and would hang.
    close(aOut[1]);
    if (nSpawn != 0)
    {
        close(aOut[0]);
        return run;
    }
    char buffer[4096];
    ssize_t n;
    // The output is drained before waiting: a host that filled the pipe would block on writing
    // while this program blocked on its exit.
    while ((n = read(aOut[0], buffer, sizeof(buffer))) > 0)
        run.out.append(buffer, static_cast<size_t>(n));
    close(aOut[0]);
    int status = 0;
    struct rusage usage = {};
    // Collects the host and its own resource usage in one call, where getrusage for children would
    // add up the runs made before.
    wait4(pid, &status, 0, &usage);
    run.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.dCpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.nPeakKiB = usage.ru_maxrss;
    run.nCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class ThumbnailExtensionTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can call the
        // class object function without checking it again.
        ASSERT_NE(Library().hModule, nullptr) << dlerror();
        ASSERT_NE(Library().pGetClassObject, nullptr);
    }
};

TEST_F(ThumbnailExtensionTest, ExportsOnlyItsFourEntryPoints)
{
    // dlsym answers null for a name the library does not export. The names in the list are
    // mangled, so they carry the parameter types: when one of those functions changes its
    // signature, its entry has to be renewed, or the null result says nothing about it.
    const SLibrary& lib = Library();
    EXPECT_NE(lib.pCanUnloadNow, nullptr);
    EXPECT_NE(lib.pRegister, nullptr);
    EXPECT_NE(lib.pUnregister, nullptr);
    // Its own copies of the XML reader, the registry stand-in and pugixml stay inside.
    for (const char* pszInside : {"_ZN21LumMasterXMLInterfaceC1Ev", "_Z12DecodeBase64St17basic_string_viewIcSt11char_traitsIcEEPvm",
                                  "_ZN8platform16RegistrySetValueENS_13ERegistryRootERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES9_RKNS_13SRegistryDataE",
                                  "_ZN4pugi12xml_documentC1Ev", "_Z17ExtractModelTextPKhmRNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"})
        EXPECT_EQ(dlsym(lib.hModule, pszInside), nullptr) << pszInside;
}

TEST_F(ThumbnailExtensionTest, EntryPointsAndFactoryEdgeCases)
{
    const SLibrary& lib = Library();
    // Checked before and after the cases, because they share one module count: an object left
    // alive by one case would make the later checks answer S_FALSE.
    ASSERT_EQ(lib.pCanUnloadNow(), S_OK);
    // Each case is a function of its own, so a failed ASSERT leaves just that case and the
    // following ones still run.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a null out pointer is refused before the class is looked at",
         [&] {
             EXPECT_EQ(lib.pGetClassObject(kOtherIid, IID_IClassFactory, nullptr), E_INVALIDARG);
             EXPECT_EQ(lib.pGetClassObject(kProviderClsid, IID_IClassFactory, nullptr), E_INVALIDARG);
         }},
        {"another class",
         [&] {
             // Pointing p at itself makes it non-null without needing an object, so the check
             // below proves that the failed call wrote null. The other cases set p the same way
             // before a call that must clear it.
             void* p = &p;
             EXPECT_EQ(lib.pGetClassObject(kOtherIid, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
             EXPECT_EQ(p, nullptr);
         }},
        {"the factory does not answer for the provider's interfaces",
         [&] {
             void* p = &p;
             EXPECT_EQ(lib.pGetClassObject(kProviderClsid, IID_IThumbnailProvider, &p), E_NOINTERFACE);
             EXPECT_EQ(p, nullptr);
         }},
        {"a live factory holds the module",
         [&] {
             IClassFactory* pFactory = nullptr;
             ASSERT_EQ(lib.pGetClassObject(kProviderClsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)), S_OK);
             EXPECT_EQ(lib.pCanUnloadNow(), S_FALSE);
             IUnknown* pUnknown = nullptr;
             ASSERT_EQ(pFactory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnknown)), S_OK);
             EXPECT_EQ(static_cast<void*>(pUnknown), static_cast<void*>(pFactory));
             // QueryInterface added a reference to the same object: the first Release leaves 1,
             // the second reaches 0, destroys the factory and frees the module for unloading.
             EXPECT_EQ(pUnknown->Release(), 1u);
             EXPECT_EQ(pFactory->Release(), 0u);
             EXPECT_EQ(lib.pCanUnloadNow(), S_OK);
         }},
        {"no aggregation, no locks, no other interfaces, no null out pointer",
         [&] {
             IClassFactory* pFactory = nullptr;
             ASSERT_EQ(lib.pGetClassObject(kProviderClsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)), S_OK);
             CTestSite outer;
             void* p = &p;
             EXPECT_EQ(pFactory->CreateInstance(&outer, IID_IInitializeWithStream, &p), CLASS_E_NOAGGREGATION);
             EXPECT_EQ(p, nullptr);
             // A refused aggregation must not keep a reference to the outer object.
             EXPECT_EQ(outer.m_nRefs, 1u);
             EXPECT_EQ(pFactory->LockServer(TRUE), E_NOTIMPL);
             EXPECT_EQ(pFactory->LockServer(FALSE), E_NOTIMPL);
             p = &p;
             // The class is right but the interface is not, so a provider made on the way has to
             // be destroyed again; the unload check at the end of this case would show one left
             // over.
             EXPECT_EQ(pFactory->CreateInstance(nullptr, kOtherIid, &p), E_NOINTERFACE);
             EXPECT_EQ(p, nullptr);
             EXPECT_EQ(pFactory->CreateInstance(nullptr, IID_IThumbnailProvider, nullptr), E_POINTER);
             pFactory->Release();
             EXPECT_EQ(lib.pCanUnloadNow(), S_OK) << "a provider was left alive";
         }},
        {"the provider's interfaces; the base interface is the first of them; the site",
         [&] {
             // Held by pointer so that the provider can be destroyed in the middle of the case,
             // while the site is still there to be counted.
             auto provider = std::make_unique<SProvider>();
             ASSERT_NE(provider->pThumb, nullptr);
             EXPECT_EQ(lib.pCanUnloadNow(), S_FALSE);
             void* pUnknown = nullptr;
             ASSERT_EQ(provider->pThumb->QueryInterface(IID_IUnknown, &pUnknown), S_OK);
             // COM identifies an object by its IUnknown pointer, so asking through any interface
             // has to give the same address.
             EXPECT_EQ(pUnknown, static_cast<void*>(provider->pInit));
             static_cast<IUnknown*>(pUnknown)->Release();
             IObjectWithSite* pSite = nullptr;
             ASSERT_EQ(provider->pInit->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&pSite)), S_OK);
             void* p = &p;
             EXPECT_EQ(pSite->QueryInterface(kOtherIid, &p), E_NOINTERFACE);
             EXPECT_EQ(p, nullptr);
             EXPECT_EQ(pSite->QueryInterface(IID_IThumbnailProvider, nullptr), E_POINTER);
             p = &p;
             EXPECT_EQ(pSite->GetSite(IID_IUnknown, &p), E_NOINTERFACE);
             EXPECT_EQ(p, nullptr);
             CTestSite site;
             EXPECT_EQ(pSite->SetSite(&site), S_OK);
             // The site's count runs 1, then 2 after SetSite, 3 after GetSite, 2 after the test's
             // Release, 1 after SetSite(nullptr), 2 when set again, and 1 once the provider is
             // gone.
             EXPECT_EQ(site.m_nRefs, 2u);
             EXPECT_EQ(pSite->GetSite(IID_IUnknown, &p), S_OK);
             EXPECT_EQ(p, static_cast<void*>(&site));
             site.Release();
             EXPECT_EQ(pSite->SetSite(nullptr), S_OK);
             EXPECT_EQ(site.m_nRefs, 1u);
             EXPECT_EQ(pSite->SetSite(&site), S_OK);
             // This reference has to go before the reset, or the provider would outlive it and
             // still hold the site.
             pSite->Release();
             provider.reset();
             EXPECT_EQ(site.m_nRefs, 1u) << "the final Release drops the site";
         }},
    };
    for (const auto& [pszName, check] : cases)
    {
        SCOPED_TRACE(pszName);
        check();
    }
    EXPECT_EQ(lib.pCanUnloadNow(), S_OK);
}


std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // Changes the first match only, and returns the text unchanged when there is none, so a search
    // string that no longer fits ModelText leaves a case with a valid model.
    const size_t i = text.find(from);
    return i == std::string::npos ? text : text.replace(i, from.size(), to);
}

const std::string& Jpeg512()
{
    // Encoded once and shared by the tests that need a large picture; as a 32-bit bitmap it takes
    // 512 * 512 * 4 bytes, 1 MiB.
    static const std::string s_jpeg = MakeJpeg(512, 512);
    return s_jpeg;
}

TEST_F(ThumbnailExtensionTest, InitializeEdgeCases)
{
    const std::string& jpeg = Jpeg512();
    const std::string text = ModelText(jpeg);
    const std::string size = "<ThumbnailSize>" + std::to_string(jpeg.size()) + "</ThumbnailSize>";
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(40, 30, QImage::Format_ARGB32).save(&buffer, "PNG");
    }
    SStreamOptions statFails;
    statFails.hrStat = E_FAIL;
    // The sizes passed in aim at different mistakes. 300 << 20 is 314572800, above the 268435456
    // bytes of 256 MiB. 0x80000010 turns negative in a signed 32-bit number and would slip under
    // an upper limit. 2^32 + 100 has low 32 bits of 100 and would look like a tiny file if cut to
    // them.
    auto reporting = [](uint64_t nSize) {
        SStreamOptions o;
        o.bReportSize = true;
        o.nReportedSize = nSize;
        return o;
    };
    SStreamOptions shortReads;
    shortReads.nMaxPerRead = 1000;
    const std::string gzipped = Gzip(text);
    // In the two-marker case the first marker stands in a Note ahead of the thumbnail, so cutting
    // there would lose the picture; success shows that the text was cut at the later one. The cut
    // also takes the byte before the marker: a line feed there does no harm, but a '>' leaves
    // "</Sylvaform" and the XML no longer parses. The 60000 x 60000 claim would need 14.4 GB at
    // four bytes a pixel.
    struct SCase
    {
        const char* pszName;
        std::string bytes;
        SStreamOptions options;
        HRESULT hr;
        int nWidth;  // of the bitmap when S_OK
        bool bNoRead;  // the stream is not read at all
    } cases[] = {
        {"a model with its thumbnail", gzipped, {}, S_OK, 512, false},
        {"two markers: cut before the second", Gzip(ModelText(jpeg, "\t<Note>VRT 06.0.0</Note>\n", "\nVRT 06.0.0 block")), {}, S_OK, 512, false},
        {"a marker right after the root's '>' takes the '>' with it", Gzip(ModelText(jpeg, "", "VRT 06.0.0 block")), {}, S_FALSE, 0, false},
        {"a marker at byte 0 leaves nothing", Gzip("VRT 06.0.0" + text), {}, S_FALSE, 0, false},
        {"a zero byte ends the text", Gzip(text + std::string(1, '\0') + "<<< not XML"), {}, S_OK, 512, false},
        {"0 bytes", "", {}, S_FALSE, 0, true},
        {"a model not compressed", text, {}, S_FALSE, 0, false},
        {"no ThumbnailSize", Gzip(Replace(text, size, "")), {}, S_FALSE, 0, false},
        {"ThumbnailSize 0", Gzip(Replace(text, size, "<ThumbnailSize>0</ThumbnailSize>")), {}, S_FALSE, 0, false},
        {"a Base64 text shorter than ThumbnailSize",
         Gzip(Replace(text, size, "<ThumbnailSize>" + std::to_string(jpeg.size() + 100) + "</ThumbnailSize>")), {}, S_FALSE, 0, false},
        {"ThumbnailSize 2^31 - 1", Gzip(Replace(text, size, "<ThumbnailSize>2147483647</ThumbnailSize>")), {}, S_FALSE, 0, false},
        {"a picture claiming 60000 x 60000", Gzip(ModelText(ClaimSize(MakeJpeg(16, 16), 60000, 60000))), {}, S_FALSE, 0, false},
        {"a PNG thumbnail (the format comes from the data)", Gzip(ModelText(png.toStdString())), {}, S_OK, 40, false},
        {"Stat fails", gzipped, statFails, S_FALSE, 0, true},
        {"a stream of more than 256 MiB", gzipped, reporting(uint64_t(300) << 20), S_FALSE, 0, true},
        {"a size whose low 32 bits are negative", gzipped, reporting(0x80000010u), S_FALSE, 0, true},
        {"a size of 4 GiB + 100 (not its low 32 bits)", gzipped, reporting((uint64_t(1) << 32) + 100), S_FALSE, 0, true},
        {"short reads are read on", gzipped, shortReads, S_OK, 512, false},
        {"a stream holding less than it reports: what came is used", gzipped, reporting(gzipped.size() + 5000), S_OK, 512, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // A new provider for each case, so a bitmap from an earlier case cannot stand in for a
        // result.
        SProvider provider;
        ASSERT_NE(provider.pThumb, nullptr);
        EXPECT_EQ(provider.Take(), E_NOTIMPL) << "before Initialize";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(provider.Initialize(c.bytes, c.options), c.hr);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        if (c.bNoRead)
        {
            EXPECT_EQ(provider.m_nReads, 0);
        }
        if (c.hr != S_OK)
        {
            EXPECT_EQ(provider.Take(), E_NOTIMPL);
            continue;
        }
        // Null out pointers are refused and hand nothing over.
        WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
        HBITMAP hBitmap = reinterpret_cast<HBITMAP>(1);
        // These two refused calls come before the successful Take on purpose: if either gave up
        // the stored bitmap, that Take would fail.
        EXPECT_EQ(provider.pThumb->GetThumbnail(16, nullptr, &alpha), E_POINTER);
        EXPECT_EQ(alpha, WTSAT_ARGB);
        EXPECT_EQ(provider.pThumb->GetThumbnail(16, &hBitmap, nullptr), E_POINTER);
        EXPECT_EQ(hBitmap, nullptr);
        // The stored size whatever is asked, handed over once.
        int nWidth = 0;
        int nHeight = 0;
        EXPECT_EQ(provider.Take(&nWidth, &nHeight, 16), S_OK);
        EXPECT_EQ(nWidth, c.nWidth);
        // The PNG is the one picture that is not square, 40 x 30; the others are 512 x 512.
        EXPECT_EQ(nHeight, c.nWidth == 40 ? 30 : c.nWidth);
        EXPECT_EQ(provider.Take(nullptr, nullptr, 2048), E_NOTIMPL) << "handed over already";
    }
    EXPECT_EQ(Library().pCanUnloadNow(), S_OK);
}

TEST_F(ThumbnailExtensionTest, EveryTruncationFails)
{
    // A small picture keeps the file short, since the loop runs one Initialize for each possible
    // length and its cost grows with the square of the size.
    const std::string file = Gzip(ModelText(MakeJpeg(16, 16)));
    SProvider provider;
    // The whole file has to work first, so that the failures below come from the cut. The loop
    // goes from 0 bytes to one byte less than the file; the last lengths lose just part of the
    // gzip trailer, so the complete text alone is not enough for success.
    ASSERT_EQ(provider.Initialize(file), S_OK);
    EXPECT_EQ(provider.Take(), S_OK);
    const auto start = std::chrono::steady_clock::now();
    for (size_t n = 0; n < file.size(); ++n)
        ASSERT_EQ(provider.Initialize(file.substr(0, n)), S_FALSE) << n << " of " << file.size() << " bytes";
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0 * 10);
}

TEST_F(ThumbnailExtensionTest, ASecondInitializeFreesTheFirstBitmap)
{
    const std::string file = Gzip(ModelText(Jpeg512()));
    SProvider provider;
    // Done before the memory is measured, so that what is allocated once on first use does not
    // count against the loop. Twenty lost bitmaps would add 20 MiB, well above the 4 MiB allowed.
    ASSERT_EQ(provider.Initialize(file), S_OK);
#ifndef __SANITIZE_ADDRESS__
    // A bitmap not handed out is 1 MiB; 20 of them kept would show.
    const size_t nBefore = mallinfo2().uordblks;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(provider.Initialize(file), S_OK);
    EXPECT_LT(mallinfo2().uordblks, nBefore + (size_t(4) << 20));
#else
    ASSERT_EQ(provider.Initialize(file), S_OK);  // the leak checker sees a lost bitmap
#endif
    // A failing Initialize leaves no bitmap behind.
    EXPECT_EQ(provider.Initialize("not a model"), S_FALSE);
    EXPECT_EQ(provider.Take(), E_NOTIMPL);
}

// Per channel within 8/255 on 99 % of the pixels; both pictures are written on failure.
void ExpectSamePicture(const QImage& actual, const QImage& expected, const std::string& name)
{
    ASSERT_EQ(actual.size(), expected.size());
    // Counts pixels that are off, not the size of the error: decoders round differently, so small
    // differences are expected, while alpha has to match exactly.
    size_t nOff = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
        {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(e)) > 8 || std::abs(qGreen(a) - qGreen(e)) > 8 || std::abs(qBlue(a) - qBlue(e)) > 8 ||
                qAlpha(a) != qAlpha(e))
                ++nOff;
        }
    const size_t nPixels = static_cast<size_t>(actual.width()) * static_cast<size_t>(actual.height());
    // Compared in whole numbers to avoid rounding: of 262144 pixels, 2621 may differ (262100), and
    // 2622 (262200) fail.
    EXPECT_LE(nOff * 100, nPixels) << nOff << " of " << nPixels << " pixels differ";
    if (nOff * 100 > nPixels)
    {
        actual.save(QString::fromStdString(name + "_actual.png"));
        expected.save(QString::fromStdString(name + "_expected.png"));
        ADD_FAILURE() << "wrote " << name << "_actual.png and " << name << "_expected.png in " << fs::current_path();
    }
}

// The JPEG decoded by another library than the extension's.
QImage DecodeIndependently(const std::string& jpeg)
{
    // FreeImage reads from the caller's buffer without copying it, so jpeg has to stay alive until
    // the picture is loaded. The cast is needed for the parameter type.
    FIMEMORY* pMemory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(jpeg.data())), static_cast<DWORD>(jpeg.size()));
    FIBITMAP* pLoaded = FreeImage_LoadFromMemory(FIF_JPEG, pMemory, JPEG_ACCURATE);
    FreeImage_CloseMemory(pMemory);
    if (pLoaded == nullptr)
        return QImage();
    FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pLoaded);
    FreeImage_Unload(pLoaded);
    const int nWidth = static_cast<int>(FreeImage_GetWidth(p32));
    const int nHeight = static_cast<int>(FreeImage_GetHeight(p32));
    QImage image(nWidth, nHeight, QImage::Format_ARGB32);
    for (int y = 0; y < nHeight; ++y)
    {
        const BYTE* pRow = FreeImage_GetScanLine(p32, nHeight - 1 - y);  // bottom-up
        for (int x = 0; x < nWidth; ++x)
            image.setPixel(x, y, qRgba(pRow[4 * x + FI_RGBA_RED], pRow[4 * x + FI_RGBA_GREEN], pRow[4 * x + FI_RGBA_BLUE], 255));
    }
    FreeImage_Unload(p32);
    return image;
}

TEST_F(ThumbnailExtensionTest, HostWithoutDisplayGetsTheStoredPicture)
{
    const std::string& jpeg = Jpeg512();
    // The space in the name shows that the path reaches the host as one argument; no shell is
    // involved.
    const std::string model = PathOf("tree model.vpm");
    ASSERT_FALSE(SampleModelWithThumbnail(jpeg, model).empty());
    const std::string png = PathOf("thumbnail.png");
    const SHostRun run = RunHost({SYLVA_EXTENSION_LIBRARY, "thumb", model, png}, PathOf("config"));
    ASSERT_EQ(run.nCode, 0) << run.out;
    // One line covers the whole run: both calls return S_OK, a row is 512 * 4 = 2048 bytes, alpha
    // 2 is WTSAT_ARGB, and the final 0 says that the library could be unloaded after the host
    // released its objects.
    EXPECT_EQ(run.out, "Initialize 0x00000000 GetThumbnail 0x00000000 512x512 row 2048 bits 32 alpha 2 unload 0x00000000\n");
    QImage actual(QString::fromStdString(png));
    ASSERT_FALSE(actual.isNull());
    actual = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage expected = DecodeIndependently(jpeg);
    ASSERT_FALSE(expected.isNull());
    ExpectSamePicture(actual, expected, "shell_extension_thumbnail");
}

TEST_F(ThumbnailExtensionTest, RegistersIntoTheUsersConfigFolder)
{
    // The library under a path longer than 260 characters: registered whole.
    fs::path folder = m_dir;
    // Three folder names of 100 characters get past 260 in total while each stays below the usual
    // limit of 255 for one name.
    for (char c : {'a', 'b', 'c'})
        folder /= std::string(100, c);
    fs::create_directories(folder);
    const fs::path library = folder / "libSylvaformShellExtension.so";
    fs::copy_file(SYLVA_EXTENSION_LIBRARY, library);
    ASSERT_GT(library.string().size(), 300u);
    const std::string config = PathOf("config");
    const std::string lib = library.string();

    const SHostRun first = RunHost({lib, "register"}, config);
    ASSERT_EQ(first.nCode, 0);
    EXPECT_EQ(first.out, "0x00000000\n");
    const std::string registry = ReadFileBytes(config + "/Sylvaform/registry.reg");

    // The four values, read as a host reads them.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string clsidKey = std::string("CLSID\\") + kClsidText;
    const std::string handlerKey = ".VPM\\shellex\\{E357FCCD-A995-4576-B01F-234630154E96}";
    struct SValue
    {
        std::string key, name, data;
    } values[] = {
        {clsidKey, "", "Sylvaform Thumbnail Provider"},
        {clsidKey + "\\InprocServer32", "", lib},
        {clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {handlerKey, "", kClsidText},
    };
    for (const SValue& v : values)
    {
        platform::SRegistryData data;
        EXPECT_EQ(platform::RegistryGetValue(platform::ERegistryRoot::ClassesRoot, v.key, v.name, data), platform::kRegOk) << v.key;
        EXPECT_EQ(data.nType, platform::kRegSz);
        EXPECT_EQ(data.text, v.data);
    }

    const SHostRun second = RunHost({lib, "register"}, config);
    EXPECT_EQ(second.out, "0x00000000\n");
    EXPECT_EQ(ReadFileBytes(config + "/Sylvaform/registry.reg"), registry) << "registering twice leaves the same";

    // Unregistering removes the class key but leaves the handler key under the file extension. The
    // second attempt finds no class key and returns 0x80070002, the HRESULT form of the Windows
    // error "file not found".
    EXPECT_EQ(RunHost({lib, "unregister"}, config).out, "0x00000000\n");
    EXPECT_FALSE(platform::RegistryKeyExists(platform::ERegistryRoot::ClassesRoot, clsidKey));
    EXPECT_TRUE(platform::RegistryKeyExists(platform::ERegistryRoot::ClassesRoot, handlerKey));
    EXPECT_EQ(RunHost({lib, "unregister"}, config).out, "0x80070002\n");
    // The checks since setenv do not end the test early, so this is reached and later tests do not
    // inherit the folder.
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ThumbnailExtensionTest, HostileFilesFailQuicklyInBoundedMemory)
{
    const std::string jpeg = MakeJpeg(16, 16);
    const std::string text = ModelText(jpeg);
    std::string tiny = "<?xml version=\"1.0\"?>\n<Sylvaform>";
    // Ten million elements of 4 characters make 40 MB of text that compresses to very little. The
    // memory limit below, 400000 KiB, leaves about 41 bytes for each element with the text
    // included, so a full tree of nodes would go over it.
    for (int i = 0; i < 10000000; ++i)
        tiny += "<a/>";
    tiny += "</Sylvaform>\n";
    const struct
    {
        const char* pszName;
        std::string bytes;
    } cases[] = {
        {"a gzip bomb of 1.5 GiB", GzipBomb(1536)},
        {"ThumbnailSize 2^31 - 1",
         Gzip(Replace(text, "<ThumbnailSize>" + std::to_string(jpeg.size()), "<ThumbnailSize>2147483647"))},
        {"a marker at byte 0", Gzip("VRT 06.0.0" + text)},
        {"plain XML", text},
        {"0 bytes", ""},
        {"a JPEG claiming 60000 x 60000", Gzip(ModelText(ClaimSize(jpeg, 60000, 60000)))},
        {"random bytes", RandomBytes(65536, 7)},
        {"compressed random bytes", Gzip(RandomBytes(65536, 8))},
        {"40 MB of empty elements", Gzip(tiny)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string path = PathOf("hostile.vpm");
        WriteFileBytes(path, c.bytes);
        // Run in a process of its own, so that a crash or runaway memory use shows as a failed
        // case instead of ending the test program.
        const SHostRun run = RunHost({SYLVA_EXTENSION_LIBRARY, "thumb", path}, PathOf("config"));
        EXPECT_EQ(run.nCode, 1) << run.out;
        // 0x00000001 is S_FALSE: the file has to be turned down by Initialize itself, not by an
        // error code or a crash later on.
        EXPECT_EQ(run.out.rfind("Initialize 0x00000001 ", 0), 0u) << run.out;
        EXPECT_LT(run.dCpuSeconds, 2.0) << "CPU seconds";
        EXPECT_LT(run.nPeakKiB, 400L * 1000) << "peak memory in KiB";
    }
}

}  // namespace
