/*
 * Passes COM creation requests on to CThumbnailProvider, while an atomic reference count decides
 * when the factory deletes itself and gives back the module count its constructor took.
 */
#include "shell_extension/ClassFactory.h"

#include "shell_extension/ShellExtensionModule.h"
#include "shell_extension/ThumbnailProvider.h"

CClassFactory::CClassFactory()
{
    DllAddRef();
}

HRESULT CClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IClassFactory || riid == IID_IUnknown)
    {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CClassFactory::AddRef()
{
    return ++m_nRefs;
}

ULONG CClassFactory::Release()
{
    // The local copy is what gets tested and returned, since m_nRefs no longer exists after the
    // delete; of two racing releases from 2, just one sees 0.
    const ULONG nRefs = --m_nRefs;
    if (nRefs == 0)
    {
        DllRelease();
        delete this;
    }
    return nRefs;
}

HRESULT CClassFactory::CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (pOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    return CThumbnailProvider::CreateInstance(riid, ppv);
}

HRESULT CClassFactory::LockServer(BOOL)
{
    return E_NOTIMPL;
}
