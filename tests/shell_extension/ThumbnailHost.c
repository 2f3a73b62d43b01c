/* A plain C host of the thumbnail extension, calling it the way a C client calls an in-process
 * COM server: dlopen the library, take its entry points with dlsym, and go through the
 * interfaces' function tables.
 *
 *   ThumbnailHost <library> register | unregister
 *       prints the entry point's HRESULT as 0x%08x; exit code 0
 *   ThumbnailHost <library> thumb <model file> [<out.png>]
 *       hands the file to a provider as a stream and asks for its thumbnail; prints
 *       "Initialize 0x... GetThumbnail 0x... <w>x<h> row <bytes> bits <bpp> alpha <type>
 *       unload 0x..."; writes the bitmap as an RGBA PNG when asked; exit code 0 with a bitmap,
 *       1 without
 *
 * Exit code 2: the library or an entry point could not be loaded, or the host failed itself.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zlib.h>

#include "platform/ComInterfaces.h"

/* The provider's class, as the registration writes it. */
static const CLSID kProviderClsid = {0x2670D4BC, 0x17B6, 0x492C, {0x87, 0x72, 0xED, 0xA4, 0x7B, 0xA4, 0x48, 0x6D}};

/* --- a read-only stream over bytes in memory --- */

typedef struct SMemoryStream
{
    /* IStream callers hold a pointer to this member, and the methods cast it straight back to
       SMemoryStream. That cast works only while it stays the first field. */
    IStream stream; /* first: the object's interface pointer */
    /* Starts at 1 for the host's own reference. Reaching zero frees nothing. */
    ULONG nRefs;
    const unsigned char* pData;
    size_t nSize;
    /* Read position, kept between 0 and nSize by StreamRead and StreamSeek. StreamRead's
       subtraction would wrap around if it ever passed nSize. */
    size_t nPos;
} SMemoryStream;

static HRESULT StreamQueryInterface(IStream* This, REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualGUID(riid, &IID_IUnknown))
    {
        *ppv = This;
        This->lpVtbl->AddRef(This);
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}
static ULONG StreamAddRef(IStream* This)
{
    return ++((SMemoryStream*)This)->nRefs;
}
static ULONG StreamRelease(IStream* This)
{
    return --((SMemoryStream*)This)->nRefs; /* lives on the host's stack */
}
/* Copies what is left, up to cb bytes, and moves the position on. With 100 bytes and the position
   at 90, a request for 16 copies 10, reports 10 and returns S_FALSE; at the end it copies 0. A
   request for 0 bytes returns S_OK. */
static HRESULT StreamRead(IStream* This, void* pv, ULONG cb, ULONG* pcbRead)
{
    SMemoryStream* s = (SMemoryStream*)This;
    size_t n = s->nSize - s->nPos;
    if (n > cb)
        n = cb;
    memcpy(pv, s->pData + s->nPos, n);
    s->nPos += n;
    if (pcbRead != NULL)
        *pcbRead = (ULONG)n;
    return n == cb ? S_OK : S_FALSE;
}
static HRESULT StreamWrite(IStream* This, const void* pv, ULONG cb, ULONG* pcbWritten)
{
    (void)This, (void)pv, (void)cb, (void)pcbWritten;
    return E_NOTIMPL;
}
static HRESULT StreamSeek(IStream* This, LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* pNewPosition)
{
    SMemoryStream* s = (SMemoryStream*)This;
    /* An unknown origin falls through to the end-of-stream base here and is turned down by the
       check below, before the position changes. */
    int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? (int64_t)s->nPos : (int64_t)s->nSize;
    int64_t pos = base + move.QuadPart;
    if (origin > STREAM_SEEK_END || pos < 0)
        return E_INVALIDARG;
    /* A target past the end is clamped to it: with 100 bytes, position 90 and a relative move of
       20, the result is 100, not 110. The caller is told the clamped value. */
    s->nPos = (size_t)pos > s->nSize ? s->nSize : (size_t)pos;
    if (pNewPosition != NULL)
        pNewPosition->QuadPart = s->nPos;
    return S_OK;
}
static HRESULT StreamSetSize(IStream* This, ULARGE_INTEGER newSize)
{
    (void)This, (void)newSize;
    return E_NOTIMPL;
}
static HRESULT StreamCopyTo(IStream* This, IStream* pTarget, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten)
{
    (void)This, (void)pTarget, (void)cb, (void)pcbRead, (void)pcbWritten;
    return E_NOTIMPL;
}
static HRESULT StreamCommit(IStream* This, DWORD flags)
{
    (void)This, (void)flags;
    return E_NOTIMPL;
}
static HRESULT StreamRevert(IStream* This)
{
    (void)This;
    return E_NOTIMPL;
}
static HRESULT StreamLockRegion(IStream* This, ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType)
{
    (void)This, (void)offset, (void)cb, (void)lockType;
    return E_NOTIMPL;
}
static HRESULT StreamUnlockRegion(IStream* This, ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD lockType)
{
    (void)This, (void)offset, (void)cb, (void)lockType;
    return E_NOTIMPL;
}
static HRESULT StreamStat(IStream* This, STATSTG* pStatstg, DWORD statFlag)
{
    (void)statFlag;
    /* Clearing the whole structure leaves the fields not set here, the name included, as zero. */
    memset(pStatstg, 0, sizeof(*pStatstg));
    pStatstg->type = STGTY_STREAM;
    pStatstg->cbSize.QuadPart = ((SMemoryStream*)This)->nSize;
    return S_OK;
}
static HRESULT StreamClone(IStream* This, IStream** ppStream)
{
    (void)This;
    *ppStream = NULL;
    return E_NOTIMPL;
}

/* The initializers are positional, so their order must match the members of IStreamVtbl. One
   constant table serves any number of streams, since the state lives in SMemoryStream. */
static const IStreamVtbl kMemoryStreamVtbl = {
    StreamQueryInterface, StreamAddRef, StreamRelease, StreamRead, StreamWrite, StreamSeek, StreamSetSize,
    StreamCopyTo, StreamCommit, StreamRevert, StreamLockRegion, StreamUnlockRegion, StreamStat, StreamClone};

/* --- PNG output (RGBA, 8 bits a channel) --- */

static void PutBig32(unsigned char* p, uint32_t n)
{
    /* PNG stores integers with the high byte first, whatever the host's byte order: 256 becomes 00
       00 01 00. */
    p[0] = (unsigned char)(n >> 24);
    p[1] = (unsigned char)(n >> 16);
    p[2] = (unsigned char)(n >> 8);
    p[3] = (unsigned char)n;
}

/* Writes length, type, data and checksum in that order, returning 1 only if every write was
   complete. The length counts the data alone, while the checksum covers type and data. */
static int WriteChunk(FILE* f, const char* type, const unsigned char* data, uint32_t n)
{
    unsigned char head[8];
    unsigned char crc[4];
    uLong c = crc32(0, (const Bytef*)type, 4);
    PutBig32(head, n);
    memcpy(head + 4, type, 4);
    /* IEND comes with NULL data. Given a null buffer, zlib's crc32 returns its starting value,
       which would discard the checksum of the type. */
    if (n > 0)
        c = crc32(c, data, n);
    PutBig32(crc, (uint32_t)c);
    return fwrite(head, 1, 8, f) == 8 && (n == 0 || fwrite(data, 1, n, f) == n) && fwrite(crc, 1, 4, f) == 4;
}

/* Expects 32-bit pixels in blue, green, red, alpha order, starting right after the header block.
   Returns 1 when the file was written and closed without error, otherwise 0. */
static int WritePng(const char* path, const SBitmapBlock* pBitmap)
{
    const int w = pBitmap->nWidth;
    const int h = pBitmap->nHeight;
    const unsigned char* pRows = (const unsigned char*)(pBitmap + 1);
    /* Each PNG row is one filter byte plus four bytes per pixel, so 256x128 takes 128 * 1025 =
       131200 bytes. */
    size_t nRaw = (size_t)h * (1 + (size_t)w * 4);
    unsigned char* pRaw = malloc(nRaw);
    /* Worst-case size, so compress2 cannot run out of room. The call then replaces it with the
       real length, which is what goes into IDAT. */
    uLongf nPacked = compressBound(nRaw);
    unsigned char* pPacked = malloc(nPacked);
    unsigned char ihdr[13] = {0};
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    FILE* f;
    int ok = 0;
    int x, y;
    if (pRaw == NULL || pPacked == NULL)
        goto done;
    for (y = 0; y < h; ++y)
    {
        unsigned char* pOut = pRaw + (size_t)y * (1 + (size_t)w * 4);
        /* Input rows are stepped by the bitmap's own stride, so any padding after the pixels is
           skipped; output rows are packed. The zero written next is the row's filter type, meaning
           unfiltered. */
        const unsigned char* pIn = pRows + (size_t)y * (size_t)pBitmap->nBytesPerRow;
        *pOut++ = 0;
        for (x = 0; x < w; ++x, pIn += 4, pOut += 4)
        {
            /* Swaps blue and red for PNG's RGBA order. Alpha is copied unchanged and the colours
               are not rescaled by it. */
            pOut[0] = pIn[2];
            pOut[1] = pIn[1];
            pOut[2] = pIn[0];
            pOut[3] = pIn[3];
        }
    }
    if (compress2(pPacked, &nPacked, pRaw, nRaw, 6) != Z_OK)
        goto done;
    PutBig32(ihdr, (uint32_t)w);
    PutBig32(ihdr + 4, (uint32_t)h);
    ihdr[8] = 8; /* bits per channel */
    ihdr[9] = 6; /* RGBA */
    f = fopen(path, "wb");
    if (f == NULL)
        goto done;
    ok = fwrite(kSignature, 1, 8, f) == 8 && WriteChunk(f, "IHDR", ihdr, 13) &&
         WriteChunk(f, "IDAT", pPacked, (uint32_t)nPacked) && WriteChunk(f, "IEND", NULL, 0);
    /* fclose stands first so that the file is closed even after a failed write, and so that an
       error while flushing buffered data counts as failure. */
    ok = fclose(f) == 0 && ok;
done:
    free(pRaw);
    free(pPacked);
    return ok;
}

/* --- the host --- */

static unsigned char* ReadWholeFile(const char* path, size_t* pnSize)
{
    /* Returns a malloc'd buffer that the caller frees, or NULL if the file cannot be opened or
       memory runs out. An empty file gives a non-null buffer with size 0. */
    FILE* f = fopen(path, "rb");
    unsigned char* p = NULL;
    size_t n = 0, cap = 0;
    if (f == NULL)
        return NULL;
    for (;;)
    {
        size_t got;
        /* Growing when full means fread is never asked for 0 bytes, so a result of 0 ends the
           loop. A file of 100000 bytes fills 65536, doubles the buffer to 131072, reads 34464
           more, then gets 0. */
        if (n == cap)
        {
            unsigned char* q;
            cap = cap ? cap * 2 : 65536;
            /* The result goes to a second pointer because a failed realloc leaves the old block
               allocated, and it still has to be freed. */
            q = realloc(p, cap);
            if (q == NULL)
            {
                free(p);
                fclose(f);
                return NULL;
            }
            p = q;
        }
        got = fread(p + n, 1, cap - n, f);
        n += got;
        if (got == 0)
            break;
    }
    fclose(f);
    *pnSize = n;
    return p ? p : malloc(1);
}

/* Returns the process exit code. The class factory creates the object through
   IInitializeWithStream, and QueryInterface then gives its IThumbnailProvider. */
static int Thumbnail(void* hLibrary, const char* pszModel, const char* pszPng)
{
    PFN_DllGetClassObject pGetClassObject = (PFN_DllGetClassObject)dlsym(hLibrary, "DllGetClassObject");
    PFN_DllCanUnloadNow pCanUnloadNow = (PFN_DllCanUnloadNow)dlsym(hLibrary, "DllCanUnloadNow");
    IClassFactory* pFactory = NULL;
    IInitializeWithStream* pInit = NULL;
    IThumbnailProvider* pProvider = NULL;
    HBITMAP hBitmap = NULL;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    SMemoryStream stream;
    /* hrThumb keeps this value, and is printed with it, when Initialize fails and GetThumbnail is
       not called. */
    HRESULT hrInit, hrThumb = E_NOTIMPL;
    size_t nSize = 0;
    int nExit;

    if (pGetClassObject == NULL || pCanUnloadNow == NULL)
        return 2;
    memset(&stream, 0, sizeof(stream));
    stream.stream.lpVtbl = &kMemoryStreamVtbl;
    stream.nRefs = 1;
    stream.pData = ReadWholeFile(pszModel, &nSize);
    stream.nSize = nSize;
    if (stream.pData == NULL)
        return 2;
    /* The chain stops at the first failure, so no call goes through an interface pointer that an
       earlier step did not deliver. */
    if (pGetClassObject(&kProviderClsid, &IID_IClassFactory, (void**)&pFactory) != S_OK ||
        pFactory->lpVtbl->CreateInstance(pFactory, NULL, &IID_IInitializeWithStream, (void**)&pInit) != S_OK ||
        pInit->lpVtbl->QueryInterface(pInit, &IID_IThumbnailProvider, (void**)&pProvider) != S_OK)
        return 2;
    pFactory->lpVtbl->Release(pFactory);

    hrInit = pInit->lpVtbl->Initialize(pInit, &stream.stream, 0);
    if (hrInit == S_OK)
        hrThumb = pProvider->lpVtbl->GetThumbnail(pProvider, 256, &hBitmap, &alpha);
    /* Both interface references are dropped before the model bytes are freed and before
       DllCanUnloadNow is asked, so its answer is taken with no interface still held by the host. */
    pInit->lpVtbl->Release(pInit);
    pProvider->lpVtbl->Release(pProvider);
    free((void*)stream.pData);

    printf("Initialize 0x%08x GetThumbnail 0x%08x", (unsigned)hrInit, (unsigned)hrThumb);
    if (hBitmap != NULL)
        printf(" %dx%d row %d bits %d alpha %d", hBitmap->nWidth, hBitmap->nHeight, hBitmap->nBytesPerRow,
               hBitmap->nBitsPerPixel, (int)alpha);
    printf(" unload 0x%08x\n", (unsigned)pCanUnloadNow());
    nExit = hBitmap != NULL ? 0 : 1;
    /* A thumbnail that cannot be saved turns the exit code from 0 into 2, after the result line
       has been printed. */
    if (hBitmap != NULL && pszPng != NULL && !WritePng(pszPng, hBitmap))
        nExit = 2;
    /* Header and pixels are one block owned by the host, so a single free releases both; it does
       nothing when there is no bitmap. */
    free(hBitmap);
    return nExit;
}

int main(int argc, char** argv)
{
    void* hLibrary;
    /* Stays 2 for an unknown command, a missing registration entry point, or thumb without a model
       file. */
    int nExit = 2;
    if (argc < 3)
    {
        fprintf(stderr, "usage: %s <library> register | unregister | thumb <model file> [<out.png>]\n", argv[0]);
        return 2;
    }
    /* RTLD_NOW resolves the library's undefined functions at load, so a missing one is reported
       here instead of stopping a later call. */
    hLibrary = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (hLibrary == NULL)
    {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    if (strcmp(argv[2], "register") == 0 || strcmp(argv[2], "unregister") == 0)
    {
        /* One pointer type serves both entry points. The strcmp tests above already limit the
           command to two words, so its first letter is enough to choose. */
        PFN_DllRegisterServer pEntry =
            (PFN_DllRegisterServer)dlsym(hLibrary, argv[2][0] == 'r' ? "DllRegisterServer" : "DllUnregisterServer");
        if (pEntry != NULL)
        {
            printf("0x%08x\n", (unsigned)pEntry());
            nExit = 0;
        }
    }
    else if (strcmp(argv[2], "thumb") == 0 && argc >= 4)
        nExit = Thumbnail(hLibrary, argv[3], argc >= 5 ? argv[4] : NULL);
    /* Pushes the output out before dlclose runs the library's unload code. */
    fflush(stdout);
    dlclose(hLibrary);
    return nExit;
}
