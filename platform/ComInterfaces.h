#ifndef SYLVA_PLATFORM_COM_INTERFACES_H
#define SYLVA_PLATFORM_COM_INTERFACES_H
/* Our stand-ins for the COM types and interfaces of the thumbnail extension, in COM's binary
 * shape, so that a C host calls them as COM C clients do and a C++ host as COM C++ clients do:
 * each interface is an object whose first word points to a table of functions, IUnknown's
 * three first, then the interface's own in COM's order. In C++ they are abstract classes
 * without data members or virtual destructor; in C, structs with an lpVtbl pointer. Types
 * have fixed sizes (HRESULT, ULONG, DWORD, UINT and BOOL 32 bits, GUID 16 bytes in Windows
 * order, OLECHAR char16_t); the interface identifiers and result codes are COM's.
 *
 * HBITMAP here is one malloc'd block: the four 32-bit fields of SBitmapBlock, then the rows
 * top-down, each pixel B, G, R, A bytes with straight (not premultiplied) alpha. Whoever
 * receives one frees it with free().
 */
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
#define SYLVA_COM_REF(type) const type&
#else
#define SYLVA_COM_REF(type) const type*
#endif

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef int32_t LONG;
typedef uint8_t BYTE;
typedef uint16_t WORD;
#ifdef __cplusplus
typedef char16_t OLECHAR;
#else
typedef uint16_t OLECHAR;
#endif
typedef OLECHAR* LPOLESTR;

typedef struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef SYLVA_COM_REF(GUID) REFGUID;
typedef SYLVA_COM_REF(IID) REFIID;
typedef SYLVA_COM_REF(CLSID) REFCLSID;

/* 64-bit counts and offsets of the stream interface (8 bytes, 8-aligned, passed by value). */
typedef struct LARGE_INTEGER
{
    int64_t QuadPart;
} LARGE_INTEGER;
typedef struct ULARGE_INTEGER
{
    uint64_t QuadPart;
} ULARGE_INTEGER;
typedef struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

/* Stream statistics, in COM's field order. */
typedef struct STATSTG
{
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
} STATSTG;

typedef struct SBitmapBlock
{
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBytesPerRow; /* 4 x width */
    int32_t nBitsPerPixel; /* 32 */
    /* the rows follow */
} SBitmapBlock;
typedef SBitmapBlock* HBITMAP;

typedef enum WTS_ALPHATYPE
{
    WTSAT_UNKNOWN = 0,
    WTSAT_RGB = 1,
    WTSAT_ARGB = 2
} WTS_ALPHATYPE;

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111u)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

/* A system error code as an HRESULT: 0x8007 in the upper half, the code's low 16 bits below;
 * zero and negative values pass unchanged. */
static inline HRESULT HRESULT_FROM_WIN32(LONG nCode)
{
    return nCode <= 0 ? (HRESULT)nCode : (HRESULT)(((uint32_t)nCode & 0x0000FFFFu) | 0x80070000u);
}

#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STGTY_STREAM 2
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

static const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID IID_IInitializeWithStream = {0xB824B49D, 0x22AC, 0x4161, {0xAC, 0x8A, 0x99, 0x16, 0xE8, 0xFA, 0x3F, 0x7F}};
static const IID IID_IThumbnailProvider = {0xE357FCCD, 0xA995, 0x4576, {0xB0, 0x1F, 0x23, 0x46, 0x30, 0x15, 0x4E, 0x96}};
static const IID IID_IObjectWithSite = {0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};

static inline int IsEqualGUID(const GUID* a, const GUID* b)
{
    return memcmp(a, b, sizeof(GUID)) == 0;
}

#ifdef __cplusplus

inline bool operator==(const GUID& a, const GUID& b)
{
    return IsEqualGUID(&a, &b) != 0;
}
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}

class IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

class IClassFactory : public IUnknown
{
public:
    virtual HRESULT CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) = 0;
    virtual HRESULT LockServer(BOOL bLock) = 0;
};

class ISequentialStream : public IUnknown
{
public:
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

class IStream : public ISequentialStream
{
public:
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* pNewPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT CopyTo(IStream* pTarget, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* pStatstg, DWORD statFlag) = 0;
    virtual HRESULT Clone(IStream** ppStream) = 0;
};

class IInitializeWithStream : public IUnknown
{
public:
    virtual HRESULT Initialize(IStream* pStream, DWORD mode) = 0;
};

class IThumbnailProvider : public IUnknown
{
public:
    virtual HRESULT GetThumbnail(UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pAlpha) = 0;
};

class IObjectWithSite : public IUnknown
{
public:
    virtual HRESULT SetSite(IUnknown* pSite) = 0;
    virtual HRESULT GetSite(REFIID riid, void** ppvSite) = 0;
};

#define SYLVA_COM_EXPORT extern "C" __attribute__((visibility("default")))

#else /* C */

typedef struct IUnknown IUnknown;
typedef struct IClassFactory IClassFactory;
typedef struct IStream IStream;
typedef struct IInitializeWithStream IInitializeWithStream;
typedef struct IThumbnailProvider IThumbnailProvider;
typedef struct IObjectWithSite IObjectWithSite;

#define SYLVA_COM_UNKNOWN_METHODS(type)                                    \
    HRESULT (*QueryInterface)(type * This, REFIID riid, void** ppv);       \
    ULONG (*AddRef)(type * This);                                          \
    ULONG (*Release)(type * This);

typedef struct IUnknownVtbl
{
    SYLVA_COM_UNKNOWN_METHODS(IUnknown)
} IUnknownVtbl;
struct IUnknown
{
    const IUnknownVtbl* lpVtbl;
};

typedef struct IClassFactoryVtbl
{
    SYLVA_COM_UNKNOWN_METHODS(IClassFactory)
    HRESULT (*CreateInstance)(IClassFactory* This, IUnknown* pOuter, REFIID riid, void** ppv);
    HRESULT (*LockServer)(IClassFactory* This, BOOL bLock);
} IClassFactoryVtbl;
struct IClassFactory
{
    const IClassFactoryVtbl* lpVtbl;
};

typedef struct IStreamVtbl
{
    SYLVA_COM_UNKNOWN_METHODS(IStream)
    HRESULT (*Read)(IStream* This, void* pv, ULONG cb, ULONG* pcbRead);
    HRESULT (*Write)(IStream* This, const void* pv, ULONG cb, ULONG* pcbWritten);
    HRESULT (*Seek)(IStream* This, LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* pNewPosition);
    HRESULT (*SetSize)(IStream* This, ULARGE_INTEGER newSize);
    HRESULT (*CopyTo)(IStream* This, IStream* pTarget, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten);
    HRESULT (*Commit)(IStream* This, DWORD flags);
    HRESULT (*Revert)(IStream* This);
    HRESULT (*LockRegion)(IStream* This, ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType);
    HRESULT (*UnlockRegion)(IStream* This, ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType);
    HRESULT (*Stat)(IStream* This, STATSTG* pStatstg, DWORD statFlag);
    HRESULT (*Clone)(IStream* This, IStream** ppStream);
} IStreamVtbl;
struct IStream
{
    const IStreamVtbl* lpVtbl;
};

typedef struct IInitializeWithStreamVtbl
{
    SYLVA_COM_UNKNOWN_METHODS(IInitializeWithStream)
    HRESULT (*Initialize)(IInitializeWithStream* This, IStream* pStream, DWORD mode);
} IInitializeWithStreamVtbl;
struct IInitializeWithStream
{
    const IInitializeWithStreamVtbl* lpVtbl;
};

typedef struct IThumbnailProviderVtbl
{
    SYLVA_COM_UNKNOWN_METHODS(IThumbnailProvider)
    HRESULT (*GetThumbnail)(IThumbnailProvider* This, UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pAlpha);
} IThumbnailProviderVtbl;
struct IThumbnailProvider
{
    const IThumbnailProviderVtbl* lpVtbl;
};

typedef struct IObjectWithSiteVtbl
{
    SYLVA_COM_UNKNOWN_METHODS(IObjectWithSite)
    HRESULT (*SetSite)(IObjectWithSite* This, IUnknown* pSite);
    HRESULT (*GetSite)(IObjectWithSite* This, REFIID riid, void** ppvSite);
} IObjectWithSiteVtbl;
struct IObjectWithSite
{
    const IObjectWithSiteVtbl* lpVtbl;
};

#undef SYLVA_COM_UNKNOWN_METHODS
#define SYLVA_COM_EXPORT __attribute__((visibility("default")))

#endif /* __cplusplus */

/* The four entry points of an in-process server library, as a host finds them with dlsym. */
typedef HRESULT (*PFN_DllCanUnloadNow)(void);
typedef HRESULT (*PFN_DllGetClassObject)(REFCLSID clsid, REFIID riid, void** ppv);
typedef HRESULT (*PFN_DllRegisterServer)(void);
typedef HRESULT (*PFN_DllUnregisterServer)(void);

#endif /* SYLVA_PLATFORM_COM_INTERFACES_H */
