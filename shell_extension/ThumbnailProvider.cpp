/*
 * Turns a model stream into a bitmap in one step and gives that bitmap away in another. Initialize
 * does the work: it sizes the stream, reads it, inflates it with ExtractModelText and decodes it
 * with MakeThumbnailBitmap; GetThumbnail then passes on the stored handle. m_bHasBitmap says
 * whether the object still owns the handle. Construction and destruction move the module's count,
 * so DllCanUnloadNow refuses while a provider lives.
 */
#include "shell_extension/ThumbnailProvider.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "shell_extension/ModelThumbnail.h"
#include "shell_extension/ShellExtensionModule.h"

// A host's stream may be a C table of function pointers laid out like a C++ vtable, without
// run-time type information: the sanitizers' vptr check does not apply to calls on it.
#define SYLVA_CALLS_HOST_INTERFACES __attribute__((no_sanitize("vptr")))

namespace {

// Reads up to nSize bytes: until the size or until the stream gives no more. False when the
// stream fails (an error code); otherwise nRead says how many bytes came.
SYLVA_CALLS_HOST_INTERFACES bool ReadStream(IStream* pStream, unsigned char* pBuffer, size_t nSize, size_t& nRead)
{
    nRead = 0;
    while (nRead < nSize)
    {
        const size_t nWant = nSize - nRead;
        // Capped so the count fits a ULONG; a file at the 268435456-byte limit still goes out as
        // one request.
        const ULONG cb = nWant > 0x40000000u ? 0x40000000u : static_cast<ULONG>(nWant);
        ULONG cbRead = 0;
        const HRESULT hr = pStream->Read(pBuffer + nRead, cb, &cbRead);
        if (FAILED(hr))
            return false;
        // A success without bytes is taken as the end; without this exit the loop would not
        // advance.
        if (cbRead == 0)
            break;
        // The stream's count is limited to what was asked, so the write position stays inside the
        // buffer.
        nRead += cbRead < cb ? cbRead : cb;
        if (hr != S_OK)
            break;
    }
    return true;
}

}  // namespace

CThumbnailProvider::CThumbnailProvider()
{
    DllAddRef();
}

CThumbnailProvider::~CThumbnailProvider()
{
    if (m_pSite != nullptr)
        m_pSite->Release();
    if (m_bHasBitmap)
        std::free(m_hBitmap);
    DllRelease();
}

HRESULT CThumbnailProvider::CreateInstance(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    CThumbnailProvider* pProvider = new (std::nothrow) CThumbnailProvider();
    if (pProvider == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = pProvider->QueryInterface(riid, ppv);
    pProvider->Release();
    return hr;
}

HRESULT CThumbnailProvider::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    // Three bases each bring their own IUnknown, so it must map to the same one every time: COM
    // compares that pointer for identity.
    if (riid == IID_IInitializeWithStream || riid == IID_IUnknown)
        *ppv = static_cast<IInitializeWithStream*>(this);
    else if (riid == IID_IThumbnailProvider)
        *ppv = static_cast<IThumbnailProvider*>(this);
    else if (riid == IID_IObjectWithSite)
        *ppv = static_cast<IObjectWithSite*>(this);
    else
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CThumbnailProvider::AddRef()
{
    return ++m_nRefs;
}

ULONG CThumbnailProvider::Release()
{
    const ULONG nRefs = --m_nRefs;
    if (nRefs == 0)
        delete this;
    return nRefs;
}

SYLVA_CALLS_HOST_INTERFACES HRESULT CThumbnailProvider::Initialize(IStream* pStream, DWORD)
{
    if (m_bHasBitmap)
        std::free(m_hBitmap);
    // Cleared before the checks below, so an early S_FALSE cannot leave a freed handle to be freed
    // again.
    m_hBitmap = nullptr;
    m_bHasBitmap = false;
    if (pStream == nullptr)
        return S_FALSE;

    STATSTG stat = {};
    if (pStream->Stat(&stat, STATFLAG_NONAME) != S_OK)
        return S_FALSE;
    const uint64_t nSize = stat.cbSize.QuadPart;
    if (nSize == 0 || nSize > kMaxModelFileBytes)
        return S_FALSE;
    std::unique_ptr<unsigned char[]> pFile(new (std::nothrow) unsigned char[nSize]);
    if (!pFile)
        return S_FALSE;
    size_t nRead = 0;
    // A stream shorter than Stat announced is accepted, and nRead rather than nSize goes on.
    if (!ReadStream(pStream, pFile.get(), static_cast<size_t>(nSize), nRead) || nRead == 0)
        return S_FALSE;

    std::string text;
    if (!ExtractModelText(pFile.get(), nRead, text))
        return S_FALSE;
    pFile.reset();
    HBITMAP hBitmap = MakeThumbnailBitmap(std::move(text));
    if (hBitmap == nullptr)
        return S_FALSE;
    m_hBitmap = hBitmap;
    m_bHasBitmap = true;
    return S_OK;
}

HRESULT CThumbnailProvider::GetThumbnail(UINT, HBITMAP* phbmp, WTS_ALPHATYPE* pAlpha)
{
    if (phbmp != nullptr)
        *phbmp = nullptr;
    if (pAlpha != nullptr)
        *pAlpha = WTSAT_ARGB;
    if (phbmp == nullptr || pAlpha == nullptr)
        return E_POINTER;
    if (!m_bHasBitmap)
        return E_NOTIMPL;
    *phbmp = m_hBitmap;
    // The caller owns the bitmap from here, so the destructor must no longer free it.
    m_hBitmap = nullptr;
    m_bHasBitmap = false;
    return S_OK;
}

HRESULT CThumbnailProvider::SetSite(IUnknown* pSite)
{
    // Taken before the old reference is dropped: setting the same site again could otherwise
    // destroy it in between.
    if (pSite != nullptr)
        pSite->AddRef();
    if (m_pSite != nullptr)
        m_pSite->Release();
    m_pSite = pSite;
    return S_OK;
}

HRESULT CThumbnailProvider::GetSite(REFIID riid, void** ppvSite)
{
    if (ppvSite == nullptr)
        return E_POINTER;
    *ppvSite = nullptr;
    if (m_pSite == nullptr)
        return E_NOINTERFACE;
    return m_pSite->QueryInterface(riid, ppvSite);
}
