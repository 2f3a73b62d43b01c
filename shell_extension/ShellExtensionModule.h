#pragma once
// Module state of libSylvaformShellExtension.so and its four entry points, the only symbols it
// exports: a host dlopens the library, takes the class factory of the thumbnail provider from
// DllGetClassObject and registers or unregisters the library with the two registration
// entry points (in the registry stand-in, platform/RegistryStore.h). No message is shown or
// logged anywhere in the library.
#include <cstddef>

#include "platform/ComInterfaces.h"
#include "platform/RegistryStore.h"

// The provider's class identifier, and as registry text.
extern const CLSID kClsidThumbnailProvider;
inline constexpr char kClsidThumbnailProviderText[] = "{2670D4BC-17B6-492C-8772-EDA47BA4486D}";

// Live objects of the module (class factories and providers); interlocked. DllRelease never
// goes below 0. Both return the new count.
long DllAddRef();
long DllRelease();

// One row of a registration table.
struct SRegistryValue
{
    platform::ERegistryRoot root;
    const char* pszKey;
    const char* pszValueName;  // null: the key's default value
    DWORD dwType;              // platform::kRegSz, kRegExpandSz or kRegDword
    const char* pszData;       // the string of a string row
    DWORD dwData;              // the value of a DWORD row
};

// Writes every row in table order, whatever happened to the rows before. S_OK when all were
// written, else the HRESULT of the last row that failed (E_INVALIDARG for a bad type or a
// missing or too long string).
HRESULT RegisterValues(const SRegistryValue* pRows, size_t nCount);

SYLVA_COM_EXPORT HRESULT DllCanUnloadNow();
SYLVA_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
SYLVA_COM_EXPORT HRESULT DllRegisterServer();
SYLVA_COM_EXPORT HRESULT DllUnregisterServer();
