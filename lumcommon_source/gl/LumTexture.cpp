/*
 * Loads image files into GL textures and shares them by path through one static map of names and
 * sizes. LumTexture::Load looks in the map first, then tries LoadDdsFile, which hands the file's
 * bytes to ReadDdsFile, and falls back to decoding a LumImage for UploadImageTexture. Each
 * LumTexture keeps a copy of the name and size together with the purge count at load time.
 * PurgeAll deletes the textures and raises that count, which makes the copies still held read as
 * not loaded. The map and the counter have no lock.
 */
#include "lumcommon_source/gl/LumTexture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "lumcommon_source/LumDdsFile.h"
#include "lumcommon_source/LumImage.h"
#include "lumcommon_source/LumMipChain.h"
#include "lumcommon_source/LumRegularFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// 1 GiB, inclusive. It bounds the buffer LoadDdsFile allocates and still fits a 32-bit long.
constexpr long kMaxDdsFileBytes = 1L << 30;

// The size is kept beside the name so that a cache hit needs no GL query.
struct SCacheEntry
{
    uint32_t m_uiName = 0;
    uint16_t m_uiWidth = 0;
    uint16_t m_uiHeight = 0;
};

// A static inside the function is built on first use, so the map exists whichever caller comes
// first.
std::map<std::string, SCacheEntry>& Cache()
{
    static std::map<std::string, SCacheEntry> s_cache;
    return s_cache;
}

// Counts the purges: a texture loaded before the last one names a deleted GL texture.
uint32_t g_uiGeneration = 0;

// Takes the last dot and wants exactly three characters after it, in any case: "a/Wall.DDS"
// passes, "wall.ddsx" and "wall" do not.
bool HasDdsExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.size() - dot != 4)
        return false;
    std::string ext = path.substr(dot + 1);
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char above 127 could give.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "dds";
}

// When GL reports nothing the answer is 0, and UploadImageTexture then refuses every image.
uint32_t MaxTextureSize()
{
    GLint nSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nSize);
    return nSize > 0 ? static_cast<uint32_t>(nSize) : 0u;
}

GLenum CompressedFormat(ELumDdsFormat eFormat)
{
    switch (eFormat)
    {
    case ELumDdsFormat::Dxt1:
        return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case ELumDdsFormat::Dxt3:
        return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    default:
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

// Indexed by bytes per pixel, which must be 0 to 4; 3 gives GL_BGR.
GLenum UncompressedFormat(uint32_t uiBytesPerPixel)
{
    static const GLenum kFormats[5] = {0, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_BGR, GL_BGRA};
    return kFormats[uiBytesPerPixel];
}

// A compressed level whose rows cross block boundaries: GL decodes what was uploaded, the rows
// are turned over and the level is uploaded again for GL to compress.
void ReuploadFlipped(const SLumDdsImage& image, const SLumDdsLevel& level, int nLevel)
{
    const size_t nRow = size_t(level.m_uiWidth) * 4;
    std::vector<unsigned char> pixels(nRow * level.m_uiHeight);
    // The read comes from the texture bound to GL_TEXTURE_2D, and the level must have been
    // uploaded already. A row length left over from an earlier upload would spread the rows beyond
    // the tight buffer.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, nLevel, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> row(nRow);
    // Swaps row i with its mirror. With 5 rows the pairs are 0 and 4, 1 and 3, and row 2 stays; a
    // single row is left alone.
    for (size_t i = 0; i < level.m_uiHeight / 2; ++i)
    {
        unsigned char* a = pixels.data() + i * nRow;
        unsigned char* b = pixels.data() + (level.m_uiHeight - 1 - i) * nRow;
        std::copy(a, a + nRow, row.begin());
        std::copy(b, b + nRow, a);
        std::copy(row.begin(), row.end(), b);
    }
    glTexImage2D(GL_TEXTURE_2D, nLevel, CompressedFormat(image.m_eFormat), level.m_uiWidth, level.m_uiHeight, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

} // namespace

struct LumTexture::LumTextureDef
{
    uint32_t m_uiName = 0;
    uint16_t m_uiWidth = 0;
    uint16_t m_uiHeight = 0;
    // The value of g_uiGeneration at the last Load. A new object has 0 here, but its name is 0
    // too, so Live answers 0 whatever the count is.
    uint32_t m_uiGeneration = 0;

    // The name, or 0 once the cache was purged after the load.
    uint32_t Live() const { return m_uiGeneration == g_uiGeneration ? m_uiName : 0; }
};

LumTexture::LumTexture() : m_pDef(std::make_unique<LumTextureDef>()) {}

// Only clears fields and makes no GL call, so a texture object may be destroyed without a current
// context.
LumTexture::~LumTexture() { Unload(); }

// The routes leave different GL bindings: a DDS load leaves its texture bound and GL_TEXTURE_2D
// enabled, an image upload leaves 0 bound, and a cache hit changes nothing. Call Bind before
// drawing.
bool LumTexture::Load(const std::string& path, bool bWarn)
{
    Unload();
    // Stamped before any name is stored; without it Live would answer 0 for a texture loaded after
    // a purge.
    m_pDef->m_uiGeneration = g_uiGeneration;
    if (path.empty())
        return false;
    auto found = Cache().find(path);
    // A hit never looks at the file, so a change on disk is not seen until the cache is purged.
    if (found != Cache().end())
    {
        m_pDef->m_uiName = found->second.m_uiName;
        m_pDef->m_uiWidth = found->second.m_uiWidth;
        m_pDef->m_uiHeight = found->second.m_uiHeight;
        return true;
    }
    LumTextureDef& d = *m_pDef;
    if (HasDdsExtension(path))
        d.m_uiName = LoadDdsFile(path, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, d.m_uiWidth, d.m_uiHeight, true);
    if (d.m_uiName == 0)
    {
        LumImage image;
        if (image.Load(path))
            d.m_uiName = UploadImageTexture(image, d.m_uiWidth, d.m_uiHeight);
    }
    if (d.m_uiName != 0)
        Cache()[path] = {d.m_uiName, d.m_uiWidth, d.m_uiHeight};
    else
    {
        d.m_uiWidth = d.m_uiHeight = 0;
        if (bWarn)
            LumSysApp::PrintMessage("<warning> Texture [%s] failed to load\n", path.c_str());
    }
    return d.m_uiName != 0;
}

bool LumTexture::Bind() const
{
    const uint32_t uiName = m_pDef->Live();
    glBindTexture(GL_TEXTURE_2D, uiName);
    return uiName != 0;
}

// The getters go through Live, so after a purge the size reads as 0 although the old numbers are
// still stored.
bool LumTexture::IsLoaded() const { return m_pDef->Live() != 0; }
uint32_t LumTexture::GetName() const { return m_pDef->Live(); }
uint16_t LumTexture::GetWidth() const { return m_pDef->Live() != 0 ? m_pDef->m_uiWidth : 0; }
uint16_t LumTexture::GetHeight() const { return m_pDef->Live() != 0 ? m_pDef->m_uiHeight : 0; }

void LumTexture::Unload()
{
    m_pDef->m_uiName = 0;
    m_pDef->m_uiWidth = 0;
    m_pDef->m_uiHeight = 0;
}

// The parameter is unnamed because both values act alike. A context that shares the cached
// textures must be current for the deletes.
void LumTextureCache::PurgeAll(bool)
{
    for (auto& entry : Cache())
    {
        const GLuint uiName = entry.second.m_uiName;
        glDeleteTextures(1, &uiName);
    }
    Cache().clear();
    // Without this, objects still holding a deleted name would go on binding it, and GL may hand
    // the same name to a different texture.
    ++g_uiGeneration;
}

size_t LumTextureCache::GetCount() { return Cache().size(); }
uint32_t LumTextureCache::GetGeneration() { return g_uiGeneration; }

uint32_t UploadImageTexture(const LumImage& image, uint16_t& uiWidth, uint16_t& uiHeight)
{
    uiWidth = uiHeight = 0;
    const int nChannels = image.GetChannels();
    const std::vector<SLumMipLevel> chain =
        BuildMipChain(image.GetPixels(), image.GetWidth(), image.GetHeight(), nChannels);
    // The size is returned in 16 bits, so 65535 is the cap even where GL allows more.
    const uint32_t uiMax = std::min<uint32_t>(MaxTextureSize(), 65535u);
    if (chain.empty() || uint32_t(image.GetWidth()) > uiMax || uint32_t(image.GetHeight()) > uiMax)
        return 0;

    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_ROW_LENGTH, image.GetWidth());
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows are packed without padding: 5 pixels of 3 bytes take 15 bytes, where GL's default
    // alignment of 4 would step 16 and shear the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint uiName = 0;
    glGenTextures(1, &uiName);
    glBindTexture(GL_TEXTURE_2D, uiName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const GLint nInternal = nChannels == 3 ? GL_RGB8 : GL_RGBA8;
    const GLenum eFormat = nChannels == 3 ? GL_BGR : GL_BGRA;
    for (size_t i = 0; i < chain.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), nInternal, chain[i].m_nWidth, chain[i].m_nHeight, 0,
                     eFormat, GL_UNSIGNED_BYTE, chain[i].m_pPixels);
    // A chain of 9 levels sets 8 here. GL then counts the texture as complete without looking for
    // levels beyond the last one uploaded.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(chain.size()) - 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A pack row length left at the image width would make later reads of several rows into
    // a tight buffer write past it.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The sizes are filled in only with a name, so a caller never gets a size for a texture that
    // does not exist.
    if (uiName != 0)
    {
        uiWidth = static_cast<uint16_t>(image.GetWidth());
        uiHeight = static_cast<uint16_t>(image.GetHeight());
    }
    return uiName;
}

uint32_t LoadDdsFile(const std::string& path, int nMinFilter, int nMagFilter, uint16_t& uiWidth,
                     uint16_t& uiHeight, bool bFlip)
{
    uiWidth = uiHeight = 0;
    if (path.empty())
        return 0;
    FILE* pFile = LumOpenRegularFile(path, "rb");
    if (pFile == nullptr)
        return 0;
    uint32_t uiName = 0;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
    {
        const long nSize = std::ftell(pFile);
        // The lower bound also catches the -1 that ftell returns on failure.
        if (nSize > 0 && nSize <= kMaxDdsFileBytes && std::fseek(pFile, 0, SEEK_SET) == 0)
        {
            std::vector<unsigned char> bytes(static_cast<size_t>(nSize));
            // A short read leaves the name 0 and still reaches the fclose below.
            if (std::fread(bytes.data(), 1, bytes.size(), pFile) == bytes.size())
                uiName = ReadDdsFile(bytes.data(), bytes.size(), nMinFilter, nMagFilter, uiWidth, uiHeight, bFlip);
        }
    }
    std::fclose(pFile);
    return uiName;
}

uint32_t ReadDdsFile(unsigned char* pBytes, size_t nBytes, int nMinFilter, int nMagFilter, uint16_t& uiWidth,
                     uint16_t& uiHeight, bool bFlip)
{
    uiWidth = uiHeight = 0;
    if (!GLEW_ARB_texture_compression)
        return 0;
    SLumDdsImage image;
    std::string sError;
    // The refusal comes before glGenTextures, so there is nothing to delete. The reason in sError
    // is dropped; callers see only 0.
    if (!ParseDdsImage(pBytes, nBytes, MaxTextureSize(), image, sError))
        return 0;

    GLuint uiName = 0;
    glGenTextures(1, &uiName);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, uiName);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Set before the first upload because it acts when level 0 is specified: GL derives the
    // smaller levels, and those the file brings replace them afterwards.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const bool bMipmaps = image.m_uiMipmapCount != 0;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bMipmaps ? nMinFilter : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, bMipmaps ? nMagFilter : GL_LINEAR);
    uiWidth = static_cast<uint16_t>(image.m_uiWidth);
    uiHeight = static_cast<uint16_t>(image.m_uiHeight);

    for (size_t i = 0; i < image.m_vLevels.size(); ++i)
    {
        const SLumDdsLevel& level = image.m_vLevels[i];
        // Points into the caller's buffer, and flipping writes there: the bytes come back changed,
        // so reading the same buffer again with bFlip would turn those levels back.
        unsigned char* pLevel = pBytes + level.m_nOffset;
        const GLint nLevel = static_cast<GLint>(i);
        // False either because no flip was asked for or because the level could not be turned in
        // place. In the second case it is uploaded as it is and ReuploadFlipped corrects it
        // afterwards.
        const bool bFlippedInPlace = bFlip && FlipDdsLevel(pLevel, image, level);
        if (image.IsCompressed())
            glCompressedTexImage2D(GL_TEXTURE_2D, nLevel, CompressedFormat(image.m_eFormat), level.m_uiWidth,
                                   level.m_uiHeight, 0, static_cast<GLsizei>(level.m_nBytes), pLevel);
        else
        {
            glPixelStorei(GL_PACK_ROW_LENGTH, level.m_uiWidth);
            // The internal format is given as the number of components, 1 to 4, a form that legacy
            // GL accepts.
            glTexImage2D(GL_TEXTURE_2D, nLevel, image.m_uiBytesPerPixel, level.m_uiWidth, level.m_uiHeight, 0,
                         UncompressedFormat(image.m_uiBytesPerPixel), GL_UNSIGNED_BYTE, pLevel);
        }
        if (bFlip && !bFlippedInPlace)
            ReuploadFlipped(image, level, nLevel);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return uiName;
}
