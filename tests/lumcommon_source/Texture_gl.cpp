// Textures: the DDS reader on the nvcompress fixtures (every level read back against
// FreeImage's decoding of it), truncated DDS data, the texture cache, and images with their CPU mipmap chain.
#include <cmath>
#include <cstring>
#include <filesystem>

#include "lumcommon_source/LumDdsFile.h"
#include "lumcommon_source/LumImage.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/TestFiles.h"

namespace {

std::string DdsPath(const std::string& name) { return std::string(SYLVA_TEST_DATA_DIR) + "/images/dds/" + name; }

std::vector<unsigned char> FileBytes(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

struct SPixels
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<unsigned char> m_vBgra;  // row 0 at the bottom
};

// Works on whatever texture is bound to GL_TEXTURE_2D, so callers bind first; LoadDdsFile leaves
// its new texture bound. A level that does not exist has width 0 and gives an empty picture.
SPixels ReadLevel(int nLevel)
{
    SPixels level;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_WIDTH, &level.m_nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_HEIGHT, &level.m_nHeight);
    level.m_vBgra.resize(size_t(level.m_nWidth) * level.m_nHeight * 4);
    // The buffer has exactly width x height x 4 bytes. A pack row length left over from other code
    // would spread the rows apart and make glGetTexImage write past its end.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, nLevel, GL_BGRA, GL_UNSIGNED_BYTE, level.m_vBgra.data());
    return level;
}

// The largest difference of a channel; 256 when the sizes differ.
int MaxDifference(const SPixels& a, const SPixels& b)
{
    // Without the empty test two failed reads, both 0x0, would compare as equal. 256 is above the
    // largest possible byte difference, 255, so it exceeds both tolerances used here.
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_vBgra.empty())
        return 256;
    int nMax = 0;
    for (size_t i = 0; i < a.m_vBgra.size(); ++i)
        nMax = std::max(nMax, std::abs(int(a.m_vBgra[i]) - int(b.m_vBgra[i])));
    return nMax;
}

// The top left w x h pixels of a picture decoded by FreeImage (LumImage), row 0 at the bottom
// as in GL.
SPixels DecodedPixels(const std::string& path, int w, int h)
{
    LumImage image;
    EXPECT_TRUE(image.Load(path)) << path;
    SPixels pixels;
    if (image.GetWidth() < w || image.GetHeight() < h)
        return pixels;
    pixels.m_nWidth = w;
    pixels.m_nHeight = h;
    // Rows run bottom up, so the top h rows are the last ones. A level 6 pixels tall stored in two
    // rows of blocks decodes to 8 rows, and y runs from 2 to 7.
    for (int y = image.GetHeight() - h; y < image.GetHeight(); ++y)
    {
        const unsigned char* pRow = image.GetPixels() + size_t(y) * image.GetWidth() * 4;
        pixels.m_vBgra.insert(pixels.m_vBgra.end(), pRow, pRow + size_t(w) * 4);
    }
    return pixels;
}

// Stores the value in little-endian order as DDS headers need, whatever the machine: 0x1007
// becomes the bytes 07 10 00 00. The four bytes must already exist in data.
void PutU32(std::string& data, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>(v >> (8 * i));
}

// A DDS file holding one level of another: its header with the level's size and no mipmaps.
// Compressed levels are given whole blocks (FreeImage decodes no partial ones); the picture's
// own pixels are then its top left corner.
std::string SingleLevelDds(const std::vector<unsigned char>& file, const SLumDdsImage& image, const SLumDdsLevel& level)
{
    // The division drops the remainder before the multiplication, which rounds up to a multiple of
    // 4: 6 becomes 9 / 4 * 4 = 8, and 1 becomes 4.
    const uint32_t w = image.IsCompressed() ? (level.m_uiWidth + 3) / 4 * 4 : level.m_uiWidth;
    const uint32_t h = image.IsCompressed() ? (level.m_uiHeight + 3) / 4 * 4 : level.m_uiHeight;
    // The 4-byte magic and the 124-byte header are copied so that the pixel format carries over;
    // the calls below change only what differs for a single level.
    std::string out(reinterpret_cast<const char*>(file.data()), 128);
    PutU32(out, 8, 0x1007 | (image.IsCompressed() ? 0x80000 : 0x8));  // caps, size, format, pitch or linear size
    PutU32(out, 12, h);
    PutU32(out, 16, w);
    // The flag chosen above decides how this field is read: the total byte count for blocks, the
    // bytes of one row otherwise. A 16 pixel wide row at 3 bytes a pixel gives 48.
    PutU32(out, 20, image.IsCompressed() ? uint32_t(level.m_nBytes) : level.m_uiWidth * image.m_uiBytesPerPixel);
    // A count of 0, with plain texture caps below, tells a decoder to look for one level only.
    PutU32(out, 28, 0);
    PutU32(out, 108, 0x1000);  // a plain texture
    out.append(reinterpret_cast<const char*>(file.data()) + level.m_nOffset, level.m_nBytes);
    return out;
}

// Gives each test a live GL context and an empty texture cache. The widget comes before the purge
// in SetUp because deleting textures needs a context.
class TextureTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_pGl = std::make_unique<GlTestWidget>();
        ASSERT_TRUE(m_pGl->IsReady());
        LumTextureCache::PurgeAll(true);
    }
    void TearDown() override
    {
        // m_pGl is destroyed with the fixture, after TearDown, so the context still exists while
        // the cache deletes its textures.
        LumTextureCache::PurgeAll(true);
        SylvaFileTest::TearDown();
    }

    std::unique_ptr<GlTestWidget> m_pGl;
};

// For a refused file the expected size is 0x0, and the last three fields are not checked.
struct SDdsCase
{
    const char* m_pszFile;
    bool m_bRead;  // false: the reader refuses the file
    int m_nWidth, m_nHeight, m_nLevels;
    GLint m_nInternalFormat;
    GLint m_nMinFilter;
};

// Each level against FreeImage's decoding of the same level (a DDS file of that level
// alone): the same blocks decoded twice, so only the decoders' rounding differs. A level whose
// rows cross its blocks (6 pixels tall) is turned over by decoding and compressing it again,
// so it also carries the second compression's error.
constexpr int kDecodedTolerance = 3;
constexpr int kRecompressedTolerance = 32;

// Full chains halve down to 1x1: 16x12, 8x6, 4x3, 2x1, 1x1 makes 5 levels. The short file ends at
// 4x4. The file with one level expects GL_LINEAR although the test asks for a mipmap filter.
const SDdsCase kDdsCases[] = {
    {"dxt1_16x12.dds", true, 16, 12, 5, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_LINEAR_MIPMAP_LINEAR},
    {"dxt1_16x4.dds", true, 16, 4, 1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_LINEAR},
    {"dxt3_16x16.dds", true, 16, 16, 5, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_LINEAR_MIPMAP_LINEAR},
    {"dxt5_16x16.dds", true, 16, 16, 5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_LINEAR_MIPMAP_LINEAR},
    {"dxt5_16x16_short.dds", true, 16, 16, 3, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_LINEAR_MIPMAP_LINEAR},
    {"bgra_16x12.dds", true, 16, 12, 5, 4, GL_LINEAR_MIPMAP_LINEAR},
    {"bgr_16x12.dds", true, 16, 12, 5, 3, GL_LINEAR_MIPMAP_LINEAR},
    {"cube_16.dds", false, 0, 0, 0, 0, 0},
    {"bad_magic.dds", false, 0, 0, 0, 0, 0},
};

TEST_F(TextureTest, DdsFixturesReadBackUprightLevelByLevel)
{
    std::vector<uint32_t> vNames;
    for (const SDdsCase& c : kDdsCases)
    {
        // 99 is a size no fixture has, so a refused file passes only if the loader itself writes
        // 0.
        uint16_t uiWidth = 99, uiHeight = 99;
        const uint32_t uiName =
            LoadDdsFile(DdsPath(c.m_pszFile), GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, uiWidth, uiHeight, true);
        EXPECT_EQ(uiWidth, c.m_nWidth) << c.m_pszFile;
        EXPECT_EQ(uiHeight, c.m_nHeight) << c.m_pszFile;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.m_pszFile;
        if (!c.m_bRead)
        {
            EXPECT_EQ(uiName, 0u) << c.m_pszFile;
            // Refused files all give 0; adding those to vNames would look like a duplicate name.
            continue;
        }
        ASSERT_NE(uiName, 0u) << c.m_pszFile;
        // The textures stay alive through the loop. GL may hand out a deleted name again, which
        // would spoil the uniqueness check at the end.
        vNames.push_back(uiName);
        GLint nBound = 0, nFormat = 0, nMin = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
        EXPECT_EQ(GLuint(nBound), uiName) << c.m_pszFile << ": the texture stays bound";
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << c.m_pszFile;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &nFormat);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMin);
        EXPECT_EQ(nFormat, c.m_nInternalFormat) << c.m_pszFile;
        EXPECT_EQ(nMin, c.m_nMinFilter) << c.m_pszFile;

        const std::vector<unsigned char> file = FileBytes(DdsPath(c.m_pszFile));
        SLumDdsImage image;
        std::string sError;
        ASSERT_TRUE(ParseDdsImage(file.data(), file.size(), 4096, image, sError)) << c.m_pszFile;
        ASSERT_EQ(int(image.m_vLevels.size()), c.m_nLevels) << c.m_pszFile;
        for (int nLevel = 0; nLevel < c.m_nLevels; ++nLevel)
        {
            const SLumDdsLevel& level = image.m_vLevels[nLevel];
            const std::string single = PathOf("level" + std::to_string(nLevel) + ".dds");
            WriteFileBytes(single, SingleLevelDds(file, image, level));
            const int nDifference =
                MaxDifference(ReadLevel(nLevel), DecodedPixels(single, level.m_uiWidth, level.m_uiHeight));
            const int nTolerance =
                IsDdsLevelFlippableInPlace(image, level) ? kDecodedTolerance : kRecompressedTolerance;
            EXPECT_LE(nDifference, nTolerance)
                << c.m_pszFile << " level " << nLevel << " (" << level.m_uiWidth << "x" << level.m_uiHeight << ")";
        }
    }
    // std::unique removes only neighbouring duplicates, so the names are sorted first. It returns
    // the end when nothing was removed.
    std::sort(vNames.begin(), vNames.end());
    EXPECT_EQ(std::unique(vNames.begin(), vNames.end()), vNames.end()) << "every file gets its own texture";
}

TEST_F(TextureTest, CompressedLevelsAreUploadedAsStored)
{
    uint16_t w = 0, h = 0;
    ASSERT_NE(LoadDdsFile(DdsPath("dxt5_16x16.dds"), GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, w, h, true), 0u);
    // DXT5 uses 16 bytes for each 4x4 block: 16x16 is 16 blocks or 256 bytes, 8x8 is 64. The 2x2
    // and 1x1 levels still take one whole block.
    const int kBytes[5] = {256, 64, 16, 16, 16};
    for (int nLevel = 0; nLevel < 5; ++nLevel)
    {
        GLint nSize = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, nLevel, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &nSize);
        EXPECT_EQ(nSize, kBytes[nLevel]) << nLevel;
    }
}

// Every prefix of a valid file is refused without a texture, and none makes the reader step
// outside its buffer (each prefix is a heap block of exactly its length).
TEST_F(TextureTest, EveryTruncatedLengthOfADdsFileIsRefused)
{
    for (const char* pszFile : {"dxt1_16x12.dds", "dxt5_16x16.dds", "bgr_16x12.dds"})
    {
        const std::vector<unsigned char> bytes = FileBytes(DdsPath(pszFile));
        for (size_t n = 0; n < bytes.size(); ++n)
        {
            std::unique_ptr<unsigned char[]> pPrefix(new unsigned char[n == 0 ? 1 : n]);
            std::memcpy(pPrefix.get(), bytes.data(), n);
            uint16_t w = 1, h = 1;
            ASSERT_EQ(ReadDdsFile(pPrefix.get(), n, GL_LINEAR, GL_LINEAR, w, h, true), 0u) << pszFile << " cut to " << n;
            EXPECT_EQ(w, 0);
            EXPECT_EQ(h, 0);
        }
    }
    // GL keeps an error until it is read, so one check covers all the prefixes.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, TheCacheSharesOneTexturePerPathSpelling)
{
    const std::string png = ReadFileBytes(std::string(SYLVA_TEST_DATA_DIR) + "/images/rgb24.png");
    WriteFileBytes(PathOf("leaf.png"), png);
    // On a file system that ignores case both paths name one file. The test still holds, because
    // the cache tells entries apart by the spelling of the path.
    WriteFileBytes(PathOf("LEAF.png"), png);

    uint32_t uiFirst = 0;
    {
        LumTexture a, b, upper;
        ASSERT_TRUE(a.Load(PathOf("leaf.png"), true));
        ASSERT_TRUE(b.Load(PathOf("leaf.png"), true));
        ASSERT_TRUE(upper.Load(PathOf("LEAF.png"), true));
        EXPECT_EQ(a.GetName(), b.GetName());
        EXPECT_NE(upper.GetName(), a.GetName()) << "another spelling is another entry";
        EXPECT_EQ(a.GetWidth(), 2);
        EXPECT_EQ(a.GetHeight(), 2);
        EXPECT_TRUE(a.Bind());
        uiFirst = a.GetName();
        a.Unload();
        EXPECT_FALSE(a.IsLoaded());
        EXPECT_EQ(a.GetWidth(), 0);
        EXPECT_FALSE(a.Bind());
    }
    EXPECT_EQ(LumTextureCache::GetCount(), 2u);
    EXPECT_TRUE(glIsTexture(uiFirst)) << "textures belong to the cache";
    {
        // The new view brings its own context, and the query below is made there. Afterwards the
        // first context must be made current again.
        GlTestWidget otherView(16, 16);
        ASSERT_TRUE(otherView.IsSharing());
        EXPECT_TRUE(glIsTexture(uiFirst)) << "every view sees the same names";
    }
    m_pGl->MakeCurrent();

    std::filesystem::remove(PathOf("leaf.png"));
    LumTexture third;
    ASSERT_TRUE(third.Load(PathOf("leaf.png"), true)) << "served from the cache, the file is not read";
    EXPECT_EQ(third.GetName(), uiFirst);

    // third still refers to the texture, but the purge deletes it all the same: its lifetime is up
    // to the cache, not to the handles.
    LumTextureCache::PurgeAll(true);
    EXPECT_EQ(LumTextureCache::GetCount(), 0u);
    EXPECT_FALSE(glIsTexture(uiFirst));
    EXPECT_TRUE(App().Messages().empty());
}

TEST_F(TextureTest, DdsFilesGoToTheDdsReaderWhateverTheCaseOfTheirExtension)
{
    WriteFileBytes(PathOf("bark.DDS"), ReadFileBytes(DdsPath("dxt1_16x12.dds")));
    LumTexture texture;
    ASSERT_TRUE(texture.Load(PathOf("bark.DDS"), true));
    EXPECT_TRUE(texture.Bind());
    GLint nCompressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &nCompressed);
    EXPECT_TRUE(nCompressed) << "the image loader would have made an uncompressed texture";
    EXPECT_EQ(texture.GetWidth(), 16);
    EXPECT_EQ(texture.GetHeight(), 12);
}

TEST_F(TextureTest, FailedLoadsWarnEveryTimeAndEmptyPathsSayNothing)
{
    LumTexture texture;
    EXPECT_FALSE(texture.Load("", true));
    EXPECT_TRUE(App().Messages().empty());
    const std::string missing = PathOf("missing.png");
    const std::string warning = "<warning> Texture [" + missing + "] failed to load\n";
    for (int i = 1; i <= 2; ++i)
    {
        EXPECT_FALSE(texture.Load(missing, true));
        ASSERT_EQ(App().Messages().size(), size_t(i)) << "a failed load is not cached";
        EXPECT_EQ(App().Messages().back(), warning);
    }
    // With false as the second argument the load fails silently and the count stays at 2.
    EXPECT_FALSE(texture.Load(missing, false));
    EXPECT_EQ(App().Messages().size(), 2u);
    EXPECT_EQ(LumTextureCache::GetCount(), 0u);
}

TEST_F(TextureTest, ImagesUploadTheirMipmapChain)
{
    const struct
    {
        // The chain stops once the shorter side is 2: 256x64 halves to 8x2 in 6 levels, 256x256 to
        // 2x2 in 8. A side of 1 leaves only level 0.
        int w, h;
        int m_nLevels;
    } kCases[] = {{256, 256, 8}, {256, 64, 6}, {1, 64, 1}, {64, 1, 1}};
    for (const auto& c : kCases)
    {
        LumImage image;
        image.Allocate(c.w, c.h, 4);
        // One value everywhere makes all levels look alike, so the drawn pixel is 200 whichever
        // level GL samples.
        std::memset(image.GetPixels(), 200, size_t(c.w) * c.h * 4);
        uint16_t w = 0, h = 0;
        const uint32_t uiName = UploadImageTexture(image, w, h);
        ASSERT_NE(uiName, 0u) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        glBindTexture(GL_TEXTURE_2D, uiName);
        GLint nMaxLevel = -2, nLastWidth = 0, nPastWidth = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &nMaxLevel);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, c.m_nLevels - 1, GL_TEXTURE_WIDTH, &nLastWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, c.m_nLevels, GL_TEXTURE_WIDTH, &nPastWidth);
        // GL's default maximum level is 1000. A chain that ends at 2 would then count as
        // incomplete under a mipmap filter.
        EXPECT_EQ(nMaxLevel, c.m_nLevels - 1) << c.w << "x" << c.h;
        EXPECT_EQ(nLastWidth, std::max(1, c.w >> (c.m_nLevels - 1))) << c.w << "x" << c.h;
        EXPECT_EQ(nPastWidth, 0) << c.w << "x" << c.h;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.w << "x" << c.h;

        // The texture is complete: a quad drawn with it shows the pixels.
        glEnable(GL_TEXTURE_2D);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        // The corners fill the whole view when the matrices are identity. An incomplete texture
        // acts as if texturing were off, and the quad would show its plain colour instead of 200.
        glTexCoord2f(0, 0), glVertex2f(-1, -1);
        glTexCoord2f(1, 0), glVertex2f(1, -1);
        glTexCoord2f(1, 1), glVertex2f(1, 1);
        glTexCoord2f(0, 1), glVertex2f(-1, 1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        unsigned char rgba[4] = {};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        EXPECT_NEAR(rgba[0], 200, 1) << c.w << "x" << c.h;
        glDeleteTextures(1, &uiName);
    }
}

} // namespace
