/*
 * Counts the module's live objects, hands out the class factory and writes or removes the registry
 * keys by which a host finds the library. Objects raise and lower the shared counter through
 * DllAddRef and DllRelease, and DllCanUnloadNow answers from it. Registration builds a small table
 * around the path ModulePath finds and passes it to RegisterValues, which turns store errors into
 * HRESULTs.
 */
#include "shell_extension/ShellExtensionModule.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>

#include "shell_extension/ClassFactory.h"

const CLSID kClsidThumbnailProvider = {0x2670D4BC, 0x17B6, 0x492C, {0x87, 0x72, 0xED, 0xA4, 0x7B, 0xA4, 0x48, 0x6D}};

namespace {

std::atomic<long> g_nModuleRefs{0};

constexpr size_t kMaxRegistryString = 1073741822;
constexpr char kClsidKey[] = "CLSID\\{2670D4BC-17B6-492C-8772-EDA47BA4486D}";
constexpr char kInprocServerKey[] = "CLSID\\{2670D4BC-17B6-492C-8772-EDA47BA4486D}\\InprocServer32";
// The model extension's thumbnail-handler key: the GUID is the thumbnail provider's IID.
constexpr char kThumbnailHandlerKey[] = ".VPM\\shellex\\{E357FCCD-A995-4576-B01F-234630154E96}";

// This library's own path, whole and absolute (from the loader's record of the library that
// holds this function).
std::string ModulePath()
{
    Dl_info info = {};
    if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    // With a null second argument realpath allocates its result with malloc, so the path is copied
    // into a string and the buffer released with free. If it fails, the loader's own spelling of
    // the path is used.
    char* pszReal = realpath(info.dli_fname, nullptr);
    if (pszReal == nullptr)
        return std::string(info.dli_fname);
    std::string path(pszReal);
    std::free(pszReal);
    return path;
}

}  // namespace

long DllAddRef()
{
    return ++g_nModuleRefs;
}

long DllRelease()
{
    long nRefs = g_nModuleRefs.load();
    // A failed exchange reloads nRefs, so the test for zero is repeated on the current count: at 0
    // nothing is subtracted, and of two threads releasing at 1, one gets 0 by the exchange and the
    // other finds 0 and leaves it.
    while (nRefs > 0 && !g_nModuleRefs.compare_exchange_weak(nRefs, nRefs - 1))
    {
    }
    return nRefs > 0 ? nRefs - 1 : 0;
}

HRESULT RegisterValues(const SRegistryValue* pRows, size_t nCount)
{
    HRESULT hrResult = S_OK;
    for (size_t i = 0; i < nCount; ++i)
    {
        const SRegistryValue& row = pRows[i];
        platform::SRegistryData data;
        data.nType = row.dwType;
        HRESULT hr = S_OK;
        if (row.dwType == platform::kRegSz || row.dwType == platform::kRegExpandSz)
        {
            if (row.pszData == nullptr || std::strlen(row.pszData) > kMaxRegistryString)
                hr = E_INVALIDARG;
            else
                data.text = row.pszData;
        }
        else if (row.dwType == platform::kRegDword)
            data.nDword = row.dwData;
        else
            hr = E_INVALIDARG;
        if (hr == S_OK)
        {
            const long nError = platform::RegistrySetValue(row.root, row.pszKey != nullptr ? row.pszKey : "",
                                                           row.pszValueName != nullptr ? row.pszValueName : "", data);
            // Error 0 maps to S_OK, so a written row leaves an earlier row's failure in hrResult.
            hr = HRESULT_FROM_WIN32(nError);
        }
        if (hr != S_OK)
            hrResult = hr;
    }
    return hrResult;
}

HRESULT DllCanUnloadNow()
{
    return g_nModuleRefs.load() == 0 ? S_OK : S_FALSE;
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_INVALIDARG;
    *ppv = nullptr;
    if (clsid != kClsidThumbnailProvider)
        return CLASS_E_CLASSNOTAVAILABLE;
    CClassFactory* pFactory = new (std::nothrow) CClassFactory();
    if (pFactory == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = pFactory->QueryInterface(riid, ppv);
    // Dropped on success and failure alike: the caller's hold is the reference QueryInterface
    // took.
    pFactory->Release();
    return hr;
}

HRESULT DllRegisterServer()
{
    const std::string modulePath = ModulePath();
    using platform::ERegistryRoot;
    using platform::kRegSz;
    // An empty path becomes a null string, which RegisterValues refuses with E_INVALIDARG; the
    // other three rows are still written.
    const SRegistryValue rows[] = {
        {ERegistryRoot::ClassesRoot, kClsidKey, nullptr, kRegSz, "Sylvaform Thumbnail Provider", 0},
        {ERegistryRoot::ClassesRoot, kInprocServerKey, nullptr, kRegSz, modulePath.empty() ? nullptr : modulePath.c_str(), 0},
        {ERegistryRoot::ClassesRoot, kInprocServerKey, "ThreadingModel", kRegSz, "Apartment", 0},
        {ERegistryRoot::ClassesRoot, kThumbnailHandlerKey, nullptr, kRegSz, kClsidThumbnailProviderText, 0},
    };
    return RegisterValues(rows, sizeof(rows) / sizeof(rows[0]));
}

HRESULT DllUnregisterServer()
{
    return HRESULT_FROM_WIN32(platform::RegistryDeleteTree(platform::ERegistryRoot::ClassesRoot, kClsidKey));
}
