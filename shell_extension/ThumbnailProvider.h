#pragma once
// The thumbnail provider: a host hands it a model file's content as a stream (Initialize) and
// then takes the thumbnail stored in it as a bitmap (GetThumbnail). One provider serves one
// stream; the first successful GetThumbnail hands the bitmap over to the caller, who frees it
// with free(). Called on one thread at a time (apartment model); only the reference counts
// are interlocked.
#include <atomic>

#include "platform/ComInterfaces.h"

class CThumbnailProvider final : public IThumbnailProvider, public IObjectWithSite, public IInitializeWithStream
{
public:
    // Sets *ppv to null, makes a provider (a live object of the module), queries it for riid
    // and drops the creation reference: an unsupported riid destroys it and gives
    // E_NOINTERFACE. E_POINTER for a null ppv, E_OUTOFMEMORY when it cannot be made.
    static HRESULT CreateInstance(REFIID riid, void** ppv);

    // IInitializeWithStream, IThumbnailProvider, IObjectWithSite; IUnknown gets the first.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    // At 0: releases the site, frees a bitmap not handed out, DllRelease, delete.
    ULONG Release() override;

    // Reads the whole stream and makes the bitmap of the thumbnail stored in it: S_OK with a
    // bitmap, S_FALSE (no bitmap) on every failure. A bitmap of an earlier Initialize that was
    // not handed out is freed first. The mode is not used.
    HRESULT Initialize(IStream* pStream, DWORD mode) override;
    // Sets *phbmp to null and *pAlpha to WTSAT_ARGB first; E_POINTER when either is null;
    // E_NOTIMPL when no bitmap is held (never made, or handed out already); else hands the
    // bitmap over (S_OK). The bitmap has the stored thumbnail's size whatever cx asks.
    HRESULT GetThumbnail(UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pAlpha) override;
    // Holds a reference to pSite (none for null), releasing the one held before. S_OK.
    HRESULT SetSite(IUnknown* pSite) override;
    // The site's own QueryInterface; E_NOINTERFACE (ppv null) when none is held.
    HRESULT GetSite(REFIID riid, void** ppvSite) override;

private:
    CThumbnailProvider();
    ~CThumbnailProvider();

    std::atomic<ULONG> m_nRefs{1};
    IUnknown* m_pSite = nullptr;
    HBITMAP m_hBitmap = nullptr;
    bool m_bHasBitmap = false;
};
