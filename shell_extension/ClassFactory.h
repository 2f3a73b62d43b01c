#pragma once
// The class factory of the thumbnail provider. Counts itself as a live object of the module
// from creation to its final Release.
#include <atomic>

#include "platform/ComInterfaces.h"

class CClassFactory final : public IClassFactory
{
public:
    // Reference count 1; DllAddRef.
    CClassFactory();

    // IClassFactory and IUnknown; E_POINTER for a null ppv, E_NOINTERFACE (ppv null) for others.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    // At 0: DllRelease and delete.
    ULONG Release() override;
    // CLASS_E_NOAGGREGATION for an outer object (nothing made); else a provider's answer.
    HRESULT CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override;
    // E_NOTIMPL for lock and unlock; the module's state does not change.
    HRESULT LockServer(BOOL bLock) override;

private:
    ~CClassFactory() = default;
    std::atomic<ULONG> m_nRefs{1};
};
