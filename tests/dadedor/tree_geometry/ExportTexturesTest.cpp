#include <gtest/gtest.h>

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/tree_geometry/ExportSettings.h"
#include "dadedor/tree_geometry/ExportTextures.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ThreadCount.h"

namespace
{
// A 24-bit PNG of the given size filled with one colour.
void WriteSolidPng(const std::string& path, int width, int height, BYTE r, BYTE g, BYTE b)
{
    FIBITMAP* pBitmap = FreeImage_Allocate(width, height, 24);
    for (int y = 0; y < height; ++y)
    {
        BYTE* line = FreeImage_GetScanLine(pBitmap, y);
        for (int x = 0; x < width; ++x)
        {
            line[3 * x + FI_RGBA_RED] = r;
            line[3 * x + FI_RGBA_GREEN] = g;
            line[3 * x + FI_RGBA_BLUE] = b;
        }
    }
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, pBitmap, path.c_str(), 0));
    FreeImage_Unload(pBitmap);
}

// Width, height, bits per pixel and the first pixel of an image file.
struct SImageFacts
{
    int width = 0, height = 0, bpp = 0;
    std::array<int, 3> rgb{{-1, -1, -1}};
};

SImageFacts ReadFacts(const std::string& path)
{
    SImageFacts facts;
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
    FIBITMAP* pBitmap = FreeImage_Load(fif, path.c_str(), 0);
    if (pBitmap == nullptr)
        return facts;
    facts.width = static_cast<int>(FreeImage_GetWidth(pBitmap));
    facts.height = static_cast<int>(FreeImage_GetHeight(pBitmap));
    facts.bpp = static_cast<int>(FreeImage_GetBPP(pBitmap));
    RGBQUAD c;
    if (facts.bpp == 8)
    {
        BYTE index = 0;
        FreeImage_GetPixelIndex(pBitmap, 0, 0, &index);
        facts.rgb = {index, index, index};
    }
    else if (FreeImage_GetPixelColor(pBitmap, 0, 0, &c))
    {
        facts.rgb = {c.rgbRed, c.rgbGreen, c.rgbBlue};
    }
    FreeImage_Unload(pBitmap);
    return facts;
}

// The output of a program run with its arguments (no shell: the arguments are fixed here).
std::string CaptureTool(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    return out;
}

// A material whose slot names the file; every correction neutral, colour slots read as sRGB.
SMaterialAsset MaterialWithMap(int nSlot, const std::string& file, int nSource)
{
    SMaterialAsset material;
    material.m_sName = "Bark_Mat";
    material.m_nID = 3;
    SMaterialMap& map = material.m_aMaps[nSlot];
    map.m_sTexFilename = file;
    map.m_nTexSource = nSource;
    map.Set(MAP_TEX_ENABLED, true);
    map.Set(MAP_TEX_TO_LINEAR, IsColourMapSlot(nSlot));
    map.m_fColorX = map.m_fColorY = map.m_fColorZ = 1.0f;
    return material;
}

using ExportTexturesTest = SylvaFileTest;
}  // namespace

TEST_F(ExportTexturesTest, TargetSizes)
{
    struct SCase
    {
        int maxSize;
        bool game, billboard;
        int w, h, expectW, expectH;
    } cases[] = {
        {2, false, false, 8000, 2000, 2048, 512},  // limit 2048
        {0, true, false, 8000, 2000, 8192, 2048},  // no limit, game: powers of two
        {0, true, false, 3000, 1000, 4096, 1024},
        {0, false, false, 2, 2, 4, 4},             // at least 4
        {5, false, true, 1000, 600, 1000, 600},    // billboards keep their size
        {4, false, false, 500, 300, 500, 300},     // below the limit: unchanged
    };
    for (const SCase& c : cases)
    {
        SExportSettings settings;
        settings.m_nTextureMaxSize = c.maxSize;
        settings.m_bGameExport = c.game;
        int w = 0, h = 0;
        GetTextureTargetSize(settings, c.billboard, c.w, c.h, w, h);
        EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h;
    }
}

// PNG and TGA outputs have the export size; a single-value slot writes 8-bit grey, and the
// opacity flip stores int(255 * (1 - 0.25)).
TEST_F(ExportTexturesTest, PngAndTgaSizesAndValues)
{
    const std::string source = PathOf("source.png");
    WriteSolidPng(source, 40, 20, 64, 128, 255);  // red 64/255 ~ 0.25

    SExportSettings settings;
    settings.m_nTextureMaxSize = 5;  // 256: unchanged
    SMapImage colour;
    ASSERT_TRUE(BuildMapImage(settings, MaterialWithMap(MAP_COLOR, source, 0), MAP_COLOR, false, colour));
    EXPECT_EQ(colour.m_nWidth, 40);
    EXPECT_EQ(colour.m_nHeight, 20);
    SExportedTexture record;
    ASSERT_TRUE(SaveTextureImage(PathOf("Bark.tga"), false, colour, true, record));
    EXPECT_EQ(record.m_sFormat, "TARGA (RGB)");
    EXPECT_EQ(record.m_nWidth, 40);
    const SImageFacts tga = ReadFacts(PathOf("Bark.tga"));
    EXPECT_EQ(tga.width, 40);
    EXPECT_EQ(tga.height, 20);
    EXPECT_EQ(tga.bpp, 24);
    // sRGB to linear on reading, linear to sRGB on saving: the colour comes back within rounding.
    EXPECT_NEAR(tga.rgb[0], 64, 1);
    EXPECT_NEAR(tga.rgb[1], 128, 1);
    EXPECT_NEAR(tga.rgb[2], 255, 1);

    settings.m_bTextureFlipOpacity = true;
    const std::string grey = PathOf("grey.png");
    WriteSolidPng(grey, 8, 8, 64, 64, 64);  // 0.25098
    SMapImage opacity;
    ASSERT_TRUE(BuildMapImage(settings, MaterialWithMap(MAP_OPACITY, grey, 1), MAP_OPACITY, false, opacity));
    ASSERT_TRUE(SaveTextureImage(PathOf("Bark_Opacity.png"), true, opacity, false, record));
    EXPECT_EQ(record.m_sFormat, "PNG (Grayscale)");
    const SImageFacts png = ReadFacts(PathOf("Bark_Opacity.png"));
    EXPECT_EQ(png.bpp, 8);
    EXPECT_EQ(png.rgb[0], 191);  // int(255 * (1 - 64/255))
}

// An opacity map keeps its grey and carries it again as alpha where the format has alpha, so
// that readers taking either channel see the cut-out; formats without alpha stay grey.
TEST_F(ExportTexturesTest, OpacityMapsCarryTheirValueAsAlpha)
{
    SMapImage image;
    image.m_nWidth = 4;
    image.m_nHeight = 1;
    const float values[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (float v : values)
        image.m_vecPixels.insert(image.m_vecPixels.end(), {v, v, v});
    const struct
    {
        const char* file;
        int bpp;
        const char* format;
    } cases[] = {{"o.png", 32, "PNG (Grayscale with alpha)"},
                 {"o.tga", 32, "TARGA (Grayscale with alpha)"},
                 {"o.tif", 32, "TIFF (Grayscale with alpha)"},
                 {"o.jpg", 8, "JPEG (Grayscale)"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        SExportedTexture record;
        ASSERT_TRUE(SaveTextureImage(PathOf(c.file), true, image, false, record, nullptr, true));
        EXPECT_EQ(record.m_sFormat, c.format);
        FIBITMAP* pBitmap = FreeImage_Load(FreeImage_GetFileType(PathOf(c.file).c_str(), 0), PathOf(c.file).c_str(), 0);
        ASSERT_NE(pBitmap, nullptr);
        EXPECT_EQ(static_cast<int>(FreeImage_GetBPP(pBitmap)), c.bpp);
        for (int x = 0; x < 4; ++x)
        {
            const int expected = static_cast<int>(255.0f * values[x]);
            RGBQUAD colour{};
            BYTE index = 0;
            int grey = -1;
            if (c.bpp == 8 && FreeImage_GetPixelIndex(pBitmap, x, 0, &index))
                grey = index;
            else if (FreeImage_GetPixelColor(pBitmap, x, 0, &colour))
                grey = colour.rgbRed;
            EXPECT_NEAR(grey, expected, c.bpp == 8 ? 8 : 0) << x;
            if (c.bpp == 32)
            {
                EXPECT_EQ(colour.rgbGreen, colour.rgbRed) << x;
                EXPECT_EQ(static_cast<int>(colour.rgbReserved), expected) << x;
            }
        }
        FreeImage_Unload(pBitmap);
    }
}

TEST_F(ExportTexturesTest, UnreadableOrDisabledSlotsBuildNothing)
{
    WriteFileBytes(PathOf("broken.png"), "not an image");
    SExportSettings settings;
    SMapImage image;
    EXPECT_FALSE(BuildMapImage(settings, MaterialWithMap(MAP_COLOR, PathOf("missing.png"), 0), MAP_COLOR, false, image));
    EXPECT_FALSE(BuildMapImage(settings, MaterialWithMap(MAP_COLOR, PathOf("broken.png"), 0), MAP_COLOR, false, image));
    SMaterialAsset disabled = MaterialWithMap(MAP_COLOR, PathOf("broken.png"), 0);
    disabled.m_aMaps[MAP_COLOR].Set(MAP_TEX_ENABLED, false);
    EXPECT_FALSE(BuildMapImage(settings, disabled, MAP_COLOR, false, image));
    SExportedTexture record;
    EXPECT_FALSE(SaveTextureImage(PathOf("x.unknown"), false, image, false, record));
}

// DDS files are DXT5 with the full mip chain; the program's own levels stop where a side
// reaches 1 and the compressor adds the rest.
TEST_F(ExportTexturesTest, DdsIsDxt5WithMipChain)
{
    struct SCase
    {
        int w, h, mips;
    } cases[] = {{8, 8, 4}, {64, 16, 7}, {5, 3, 3}};
    for (const SCase& c : cases)
    {
        SMapImage image;
        image.m_nWidth = c.w;
        image.m_nHeight = c.h;
        image.m_vecPixels.assign(static_cast<size_t>(c.w) * c.h * 3, 0.5f);
        const std::string path = PathOf("t" + std::to_string(c.w) + ".dds");
        SExportedTexture record;
        ASSERT_TRUE(SaveTextureImage(path, true, image, false, record)) << path;
        EXPECT_EQ(record.m_sFormat, "DDS (DXT5)");
        const std::string info = CaptureTool("nvddsinfo '" + path + "' 2>&1");
        EXPECT_NE(info.find("DXT5"), std::string::npos) << info;
        EXPECT_NE(info.find("Mipmap count: " + std::to_string(c.mips)), std::string::npos) << info;
        EXPECT_NE(info.find("Width: " + std::to_string(c.w)), std::string::npos) << info;
    }
}

// A normalised slot stretches the image's range to 0..1 with the smallest and largest value
// over all rows, found by the row loop's threads together: the same bytes at one thread and at
// many, the darkest row 0 and the brightest 1 (tools/run_tsan.sh runs this for its race).
TEST_F(ExportTexturesTest, NormalizedRangeDoesNotDependOnTheThreadCount)
{
    const std::string source = PathOf("gradient.png");
    {
        FIBITMAP* pBitmap = FreeImage_Allocate(16, 256, 24);
        for (int y = 0; y < 256; ++y)
        {
            BYTE* line = FreeImage_GetScanLine(pBitmap, y);
            const BYTE v = static_cast<BYTE>(20 + (y * 37) % 200);  // extremes in the middle rows
            for (int x = 0; x < 3 * 16; ++x)
                line[x] = v;
        }
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, pBitmap, source.c_str(), 0));
        FreeImage_Unload(pBitmap);
    }
    SMaterialAsset material = MaterialWithMap(MAP_OPACITY, source, 1);
    material.m_aMaps[MAP_OPACITY].Set(MAP_NORMALIZE, true);
    SExportSettings settings;
    settings.m_nTextureMaxSize = 5;
    std::vector<SMapImage> images(2);
    for (int i = 0; i < 2; ++i)
    {
        SylvaThreadCount threads(i == 0 ? 1 : 8);
        ASSERT_TRUE(BuildMapImage(settings, material, MAP_OPACITY, false, images[i]));
    }
    ASSERT_EQ(images[0].m_vecPixels.size(), images[1].m_vecPixels.size());
    EXPECT_TRUE(images[0].m_vecPixels == images[1].m_vecPixels);
    const auto extremes = std::minmax_element(images[1].m_vecPixels.begin(), images[1].m_vecPixels.end());
    EXPECT_FLOAT_EQ(*extremes.first, 0.0f);
    EXPECT_FLOAT_EQ(*extremes.second, 1.0f);
}
