#pragma once
// GL 2-D textures loaded from image files through one process-wide cache: every LumTexture
// that loads the same path (compared byte for byte: case matters, no normalisation) shares one
// GL texture. DDS files go to the framework's DDS reader, which uploads DXT1, DXT3 and DXT5
// data compressed and flips every level upright; every other file, and a DDS file the reader
// refuses, is decoded into a LumImage and uploaded with a mipmap chain built on the CPU
// (LumMipChain.h).
//
// Ownership: texture names in the cache belong to the cache. A LumTexture never deletes a GL
// texture; LumTextureCache::PurgeAll deletes them all when the window's shared GL context goes.
// Threads: GUI thread only, with a GL context current that shares the cache's textures.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class LumImage;

class LumTexture
{
public:
    // Not loaded: no name, size 0.
    LumTexture();
    LumTexture(const LumTexture&) = delete;
    LumTexture& operator=(const LumTexture&) = delete;
    // Lets go of the cached texture (it stays in the cache).
    virtual ~LumTexture();

    // Lets go of the texture held so far, then loads the path through the cache. An empty path
    // answers false without a message; a failed load (not cached, so the next attempt reads the
    // file again) prints "<warning> Texture [path] failed to load" when bWarn is set.
    bool Load(const std::string& path, bool bWarn);
    // Binds the name (0 when not loaded) to GL_TEXTURE_2D; true when loaded.
    bool Bind() const;
    bool IsLoaded() const;
    uint32_t GetName() const;
    uint16_t GetWidth() const;
    uint16_t GetHeight() const;
    // Lets go of the cached texture and clears name and size.
    void Unload();

private:
    struct LumTextureDef;
    std::unique_ptr<LumTextureDef> m_pDef;
};

class LumTextureCache
{
public:
    // Deletes every GL texture of the cache and empties it. The main window calls it with
    // bForce set and the shared GL context current, after all model windows have closed and
    // before its shared context goes.
    static void PurgeAll(bool bForce);
    // The number of cached paths.
    static size_t GetCount();
    // Counts the purges. A LumTexture loaded before the last purge is no longer loaded (its
    // GL texture is gone); other GL objects kept for the process compare it to know when to
    // make theirs again.
    static uint32_t GetGeneration();
};

// Uploads an image (3 or 4 bytes a pixel, blue first, row 0 at the bottom) as a new GL texture
// with its CPU mipmap chain; answers the name, or 0 (with width and height 0) for an empty
// image or one larger than the GL texture size limit.
uint32_t UploadImageTexture(const LumImage& image, uint16_t& uiWidth, uint16_t& uiHeight);

// Reads the whole file into memory and passes it to ReadDdsFile; 0 for an empty path, a file
// that cannot be opened or read, an empty one or one above 1 GiB.
uint32_t LoadDdsFile(const std::string& path, int nMinFilter, int nMagFilter, uint16_t& uiWidth,
                     uint16_t& uiHeight, bool bFlip);
// Creates a GL texture from a DDS image held in memory (ParseDdsImage, LumDdsFile.h); with
// bFlip every level is turned upright (in place in pBytes). A mipmap count of 0 gives GL_LINEAR
// filters, otherwise the caller's. Answers the name, which stays bound to an enabled
// GL_TEXTURE_2D, or 0 (with the sizes 0 and nothing left behind) when the driver lacks
// GL_ARB_texture_compression or the reader refuses the data.
uint32_t ReadDdsFile(unsigned char* pBytes, size_t nBytes, int nMinFilter, int nMagFilter, uint16_t& uiWidth,
                     uint16_t& uiHeight, bool bFlip);
