// The names of rendered image files, the alpha combine, and the layered EXR frame.
#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <gtest/gtest.h>

#include "dadedor/render_tools/RenderImageFiles.h"
#include "tests/support/TestFiles.h"

TEST(RenderImageFilesTest, FrameNumbersAndFileNames)
{
    const struct
    {
        // The number is padded to four digits and widens with the digits of the frame count: 9999
        // still gives four, 10000 gives five.
        int m_nFrames;
        const char* m_pszPattern;
    } patterns[] = {{0, "_%04d"}, {1, "_%04d"}, {300, "_%04d"}, {9999, "_%04d"}, {10000, "_%05d"}, {123456, "_%06d"}};
    for (const auto& c : patterns)
        EXPECT_EQ(FramePattern(c.m_nFrames), c.m_pszPattern) << c.m_nFrames;
    EXPECT_EQ(FormatFrame("_%04d", 7), "_0007");

    const struct
    {
        // A suffix gets an underscore unless it brings its own, and an empty one adds nothing. The
        // extension is lowered in case, the dot in the folder "a.b" is left alone, and the frame
        // number appears only for a sequence.
        const char* m_pszFile;
        const char* m_pszSuffix;
        bool m_bSequence;
        int m_nFrame;
        const char* m_pszExpected;
    } rows[] = {
        {"/t/tree.png", "", false, 0, "/t/tree.png"},
        {"/t/tree.PNG", "2", false, 0, "/t/tree_2.png"},
        {"/t/tree.png", "_Opacity", false, 0, "/t/tree_Opacity.png"},
        {"/t/a.b/seq.Tga", "Normal", true, 12, "/t/a.b/seq_Normal_0012.tga"},
        {"/t/seq.bmp", "", true, 3, "/t/seq_0003.bmp"},
    };
    for (const auto& c : rows)
        EXPECT_EQ(RowImageFileName(c.m_pszFile, c.m_pszSuffix, c.m_bSequence, c.m_nFrame, "_%04d"), c.m_pszExpected)
            << c.m_pszFile << " " << c.m_pszSuffix;
    // No suffix is passed here, unlike for the other image files.
    EXPECT_EQ(ExrFrameFileName("/t/seq.EXR", true, 12, "_%04d"), "/t/seq_0012.exr");
    EXPECT_EQ(ExrFrameFileName("/t/one.exr", false, 12, "_%04d"), "/t/one.exr");
    EXPECT_TRUE(IsExrFileName("a.ExR"));
    // A name without a dot has no extension, and only the last extension counts.
    EXPECT_FALSE(IsExrFileName("exr"));
    EXPECT_FALSE(IsExrFileName("a.exr.png"));
}

TEST(RenderImageFilesTest, AlphaIsTheLuminanceOfTheAlphaRender)
{
    // B, G, R colour; B, G, R, A alpha render.
    const uint8_t colour[6] = {10, 20, 30, 1, 2, 3};
    // The fourth bytes start at 0, unlike both expected alphas, so leaving them untouched would
    // fail.
    uint8_t alpha[8] = {100, 50, 200, 0, 255, 255, 255, 0};
    CombineAlpha(alpha, 8, colour, 6, 2, 1, false);
    // The first alpha is 42 + 36 + 7 = 85, and white gives 255. The colour bytes replace the alpha
    // render's own in the same buffer.
    const uint8_t expected[8] = {10, 20, 30, 85, 1, 2, 3, 255};  // 0.21 x 200 + 0.72 x 50 + 0.07 x 100
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(alpha[i], expected[i]) << i;
}

namespace
{
class ExrFrameTest : public SylvaFileTest
{
};
}  // namespace

TEST_F(ExrFrameTest, HoldsEveryLayerOnceAndFailsWithAMessage)
{
    const int w = 4, h = 2;
    std::vector<Imath::half> rgb(static_cast<size_t>(w) * h * 3, Imath::half(0.5f));
    std::vector<Imath::half> rgba(static_cast<size_t>(w) * h * 4, Imath::half(0.25f));
    // The layers point into rgb and rgba without copying, so both vectors must outlive the write.
    auto layer = [&](const char* pszPrefix, bool bAlpha) {
        SExrLayer l;
        l.m_sPrefix = pszPrefix;
        l.m_pPixels = reinterpret_cast<const uint8_t*>(bAlpha ? rgba.data() : rgb.data());
        // A half takes two bytes, so a row is 4 x 6 = 24 bytes without alpha and 4 x 8 = 32 with
        // it.
        l.m_nPitch = w * (bAlpha ? 8 : 6);
        l.m_bAlpha = bAlpha;
        return l;
    };
    // The second "2." layer replaces the first.
    const std::vector<SExrLayer> layers = {layer("", false), layer("2.", false), layer("2.", true)};
    const std::string path = PathOf("frame.exr");
    std::string error;
    ASSERT_TRUE(WriteExrFrame(path, w, h, layers, error)) << error;

    Imf::InputFile file(path.c_str());
    std::vector<std::string> names;
    for (auto it = file.header().channels().begin(); it != file.header().channels().end(); ++it)
        names.push_back(it.name());
    // The channel list iterates in name order, digits before letters. "2.A" can come only from the
    // second "2." layer, the one with alpha.
    EXPECT_EQ(names, (std::vector<std::string>{"2.A", "2.B", "2.G", "2.R", "B", "G", "R"}));

    // The missing folder makes the write fail, which must come back as false with a message.
    EXPECT_FALSE(WriteExrFrame(PathOf("no/such/folder/frame.exr"), w, h, layers, error));
    EXPECT_FALSE(error.empty());
}
