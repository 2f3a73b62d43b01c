/*
 * Loads small picture files into LumImage and compares the resulting BGRA bytes with values worked
 * out by hand, then checks resizing, allocation and the file dialog filter. The table of load
 * cases names a file, its size and its expected bytes, and one loop runs them all through the same
 * path and byte helpers. Failures are expected to leave an image with zero sizes and no pixels,
 * and a failed load to post no message. Resizing is counted through the application object, which
 * does the resampling.
 */
#include <vector>

#include "lumcommon_source/LumImage.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/ThreadCount.h"

namespace {

std::string ImagePath(const char* pszName)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/images/" + pszName;
}

// Copies the pixels as one block of width x height x channels with no padding between rows. The
// cast comes first so that the product is computed in size_t, and an image without pixels gives an
// empty vector.
std::vector<unsigned char> Bytes(const LumImage& image)
{
    const unsigned char* p = image.GetPixels();
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * image.GetChannels();
    return p ? std::vector<unsigned char>(p, p + n) : std::vector<unsigned char>();
}

struct SLoadCase
{
    const char* m_pszFile;
    int m_nWidth;
    int m_nHeight;
    std::vector<unsigned char> m_vBgra;  // row 0 (the picture's bottom row) first
};

// Each file's pixel type goes through its own conversion rule.
const SLoadCase kLoadCases[] = {
    // 24-bit RGB: alpha 255; the bottom row (blue, (10,20,30)) comes first.
    {"rgb24.png", 2, 2, {255, 0, 0, 255, 30, 20, 10, 255, 0, 0, 255, 255, 0, 255, 0, 255}},
    // Recognised from its contents when the extension says nothing.
    {"rgb24_named.dat", 2, 2, {255, 0, 0, 255, 30, 20, 10, 255, 0, 0, 255, 255, 0, 255, 0, 255}},
    // 32-bit with transparency keeps its alpha bytes.
    {"rgba32.png", 2, 1, {3, 2, 1, 0, 6, 5, 4, 128}},
    // 16-bit grey: 65535 is white, opaque.
    {"grey16.png", 2, 1, {255, 255, 255, 255, 0, 0, 0, 255}},
    // 16-bit RGBA: 32768 / 65535 x 255 = 127.5 truncates to 127.
    {"rgba64.png", 1, 1, {0, 127, 255, 255}},
    // Float RGB: 2.0 clamps to 255, -1.0 to 0, 0.5 gives 127.
    {"rgbf.pfm", 2, 1, {127, 0, 255, 255, 0, 255, 63, 255}},
};

class ImageTest : public SylvaTest {};

TEST_F(ImageTest, LoadConvertsEveryPixelTypeToBgra)
{
    for (const SLoadCase& c : kLoadCases)
    {
        LumImage image;
        ASSERT_TRUE(image.Load(ImagePath(c.m_pszFile))) << c.m_pszFile;
        EXPECT_EQ(image.GetWidth(), c.m_nWidth) << c.m_pszFile;
        EXPECT_EQ(image.GetHeight(), c.m_nHeight) << c.m_pszFile;
        EXPECT_EQ(image.GetChannels(), 4) << c.m_pszFile;
        EXPECT_EQ(Bytes(image), c.m_vBgra) << c.m_pszFile;
    }
}

TEST_F(ImageTest, FailedLoadLeavesTheImageEmptyAndSilent)
{
    // The empty name leaves the path of the images directory itself, so a path that exists but is
    // no file has to fail too.
    const char* kBad[] = {"missing.png", "broken.png", "make_images.py", ""};
    for (const char* pszFile : kBad)
    {
        LumImage image;
        // Gives the image contents first, so the zeros below show that a failed load clears what
        // was there rather than leaving it alone.
        image.Allocate(3, 3, 4);
        EXPECT_FALSE(image.Load(ImagePath(pszFile))) << pszFile;
        EXPECT_EQ(image.GetWidth(), 0) << pszFile;
        EXPECT_EQ(image.GetHeight(), 0) << pszFile;
        EXPECT_EQ(image.GetChannels(), 0) << pszFile;
        EXPECT_EQ(image.GetPixels(), nullptr) << pszFile;
    }
    EXPECT_TRUE(App().Messages().empty());
}

TEST_F(ImageTest, LoadDoesNotDependOnTheThreadCount)
{
    std::vector<std::vector<unsigned char>> results;
    // The same file is loaded with one thread and with four; the bytes must agree, so no pixel may
    // depend on how the work is divided.
    for (int n : {1, 4})
    {
        const SylvaThreadCount threads(n);
        LumImage image;
        ASSERT_TRUE(image.Load(ImagePath("rgb24.png")));
        results.push_back(Bytes(image));
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(ImageTest, ResizeGoesThroughTheApplicationResampler)
{
    LumImage empty;
    // An image without pixels is refused before the resampler is reached, so the counter stays at
    // 0.
    EXPECT_FALSE(empty.Resize(4, 4));
    EXPECT_EQ(App().m_nResampleCalls, 0);

    LumImage image;
    ASSERT_TRUE(image.Load(ImagePath("rgba32.png")));
    // A zero size is refused as well, again without a call: the counter reads 1 after the valid
    // resize. The image stays usable, as that resize shows.
    EXPECT_FALSE(image.Resize(0, 2));
    ASSERT_TRUE(image.Resize(4, 2));
    EXPECT_EQ(App().m_nResampleCalls, 1);
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetChannels(), 4);
    // The 2 x 1 source becomes 4 x 2 by repeating: each pixel twice across, and the row twice.
    // Nothing is blended, so the expected bytes are exact.
    const std::vector<unsigned char> kExpected = {3, 2, 1, 0,   3, 2, 1, 0,   6, 5, 4, 128, 6, 5, 4, 128,
                                                  3, 2, 1, 0,   3, 2, 1, 0,   6, 5, 4, 128, 6, 5, 4, 128};
    EXPECT_EQ(Bytes(image), kExpected);
}

TEST_F(ImageTest, AllocateSetsTheNumbersOrStaysEmpty)
{
    LumImage image;
    // Three channels are kept as asked for; only Load brings everything to four.
    image.Allocate(5, 3, 3);
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(image.GetChannels(), 3);
    EXPECT_NE(image.GetPixels(), nullptr);
    // A negative size also discards the earlier 5 x 3 pixels, so the image does not keep its old
    // contents.
    image.Allocate(-1, 3, 3);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetPixels(), nullptr);
}

TEST_F(ImageTest, FileFilterListsTheDialogChoices)
{
    // rfind with position 0 can match only at the very start, so this checks that the combined
    // image entry comes first in the list.
    EXPECT_EQ(LumImage::FileFilter().rfind("Images (*.bmp *.gif *.jpg *.jpeg *.png *.tga *.tif *.tiff);;", 0), 0u);
    EXPECT_NE(LumImage::FileFilter().find(";;All (*.*);;"), std::string::npos);
}

} // namespace
