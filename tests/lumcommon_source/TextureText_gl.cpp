// Bitmap-font text drawn under Xvfb: the twelve alignments, a cut with three dots and bytes
// without glyphs, against reference images (tests/data/images/text); the ink against the
// text's bounds; the matrix a drawing leaves; and the not-initialised and refused cases.
//
// The references are renders of this test. To make them again after a deliberate change, run
// the test with SYLVA_UPDATE_REFERENCES=1 and look at the pictures before committing them.
#include <cstdlib>
#include <filesystem>

#include <QtGui/QImage>

#include "lumcommon_source/LumFontFile.h"
#include "lumcommon_source/LumImage.h"
#include "lumcommon_source/gl/LumTextureText.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 192;
// A pixel may differ by this much in a channel (another Mesa version, another rasteriser),
// and at most kMaxDifferentPixels pixels may differ by more.
constexpr int kChannelTolerance = 24;
constexpr int kMaxDifferentPixels = 40;

std::string ReferencePath(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/images/text/" + name + ".png";
}

struct SFrame
{
    std::vector<unsigned char> m_vRgba;  // row 0 at the bottom

    int At(int x, int y, int c) const { return m_vRgba[(size_t(y) * kWidth + x) * 4 + c]; }
};

SFrame ReadFrame()
{
    SFrame frame;
    frame.m_vRgba.resize(size_t(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.m_vRgba.data());
    return frame;
}

QImage ToImage(const SFrame& frame)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, kHeight - 1 - y, qRgb(frame.At(x, y, 0), frame.At(x, y, 1), frame.At(x, y, 2)));
    return image;
}

// Compares the frame with its reference (see tests/support/ImageCompare.h).
void ExpectMatchesReference(const SFrame& frame, const std::string& name)
{
    EXPECT_TRUE(MatchesReferenceImage(ToImage(frame), ReferencePath(name), kChannelTolerance,
                                      (kMaxDifferentPixels + 0.5) / (kWidth * kHeight)));
}

class TextureTextTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pGl = std::make_unique<GlTestWidget>(kWidth, kHeight);
        ASSERT_TRUE(m_pGl->IsReady());
    }

    static bool InitShippedFont()
    {
        const std::string bytes = ReadFileBytes(std::string(SYLVA_TEST_DATA_DIR) + "/../../data/app_data/verdana_large.fnt");
        return LumTextureText::InitFont(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }

    // Pixel projection over the widget, white text on black.
    static void BeginFrame()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, 0, kHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A red point at the origin of the current matrix.
    static void DrawAnchor()
    {
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 0, 0, 1);
        glPointSize(3);
        glBegin(GL_POINTS);
        glVertex2f(0, 0);
        glEnd();
    }

    // The anchor of alignment code n: four rows of three.
    static void AnchorOf(int nCode, float& x, float& y)
    {
        x = 80.0f + 160.0f * (nCode % 3);
        y = kHeight - 24.0f - 48.0f * (nCode / 3);
    }

    std::unique_ptr<GlTestWidget> m_pGl;
};

TEST_F(TextureTextTest, AlignmentsPlaceTheTextAroundItsAnchor)
{
    ASSERT_TRUE(InitShippedFont());
    BeginFrame();
    LumTextureText text;
    text.SetSize(24);
    text.SetLeaveMatrix(false);
    std::vector<LumBoundingBox> vBounds;
    for (int nCode = 0; nCode < 12; ++nCode)
    {
        float x, y;
        AnchorOf(nCode, x, y);
        text.SetAlignment(nCode);
        vBounds.push_back(text.GetBounds("Hgy" + std::to_string(nCode)));
        glLoadIdentity();
        glTranslatef(x, y, 0);
        text.Begin(true);
        glColor4f(1, 1, 1, 1);
        text.Draw("Hgy" + std::to_string(nCode), 0);
        DrawAnchor();
    }
    const SFrame frame = ReadFrame();
    ExpectMatchesReference(frame, "alignments");

    // The ink of each text lies inside its bounds and spans most of their width.
    for (int nCode = 0; nCode < 12; ++nCode)
    {
        float ax, ay;
        AnchorOf(nCode, ax, ay);
        const LumBoundingBox& b = vBounds[nCode];
        const int x0 = int(ax + b.m_vecMin.x) - 2, x1 = int(ax + b.m_vecMax.x) + 2;
        const int y0 = int(ay + b.m_vecMin.y) - 2, y1 = int(ay + b.m_vecMax.y) + 2;
        int inkMinX = kWidth, inkMaxX = -1, nOutside = 0;
        // The texts of neighbouring anchors lie 24 pixels or more away.
        for (int y = std::max(0, int(ay) - 23); y < std::min(kHeight, int(ay) + 23); ++y)
            for (int x = std::max(0, int(ax) - 80); x < std::min(kWidth, int(ax) + 80); ++x)
            {
                if (frame.At(x, y, 1) < 128)  // white ink, not the red anchor
                    continue;
                if (x < x0 || x > x1 || y < y0 || y > y1)
                    ++nOutside;
                inkMinX = std::min(inkMinX, x);
                inkMaxX = std::max(inkMaxX, x);
            }
        EXPECT_EQ(nOutside, 0) << "alignment " << nCode;
        EXPECT_GT(inkMaxX - inkMinX, 0.8f * (b.m_vecMax.x - b.m_vecMin.x)) << "alignment " << nCode;
    }
}

TEST_F(TextureTextTest, CutTextsEndInDotsAndBytesWithoutGlyphsDrawNothing)
{
    ASSERT_TRUE(InitShippedFont());
    BeginFrame();
    LumTextureText text;
    text.SetSize(20);
    text.SetLeaveMatrix(false);
    text.Begin(true);
    glColor4f(1, 1, 1, 1);
    const struct
    {
        const char* m_pszText;
        float m_fLimit;
    } kLines[] = {
        {"Sylvaform Dadedor", 0},
        {"Sylvaform Dadedor", 120},     // cut, ending in three dots
        {"Fr\xC3\xBChling \x01tree", 0},  // UTF-8 and a control byte: no glyphs, no advance
        {"Frhling tree", 0},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        glLoadIdentity();
        glTranslatef(8.0f, kHeight - 32.0f - 44.0f * i, 0);
        text.Draw(kLines[i].m_pszText, kLines[i].m_fLimit);
    }
    const SFrame frame = ReadFrame();
    ExpectMatchesReference(frame, "cut_and_missing");

    // The last two lines are the same pixels: the missing bytes neither draw nor advance.
    int nDifferent = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < kWidth; ++x)
            nDifferent += frame.At(x, kHeight - 32 - 88 - 10 + y, 1) != frame.At(x, kHeight - 32 - 132 - 10 + y, 1);
    EXPECT_EQ(nDifferent, 0);
    EXPECT_LT(text.TextWidth("Sylvaform D..."), 130.0f);
    EXPECT_EQ(text.TextWidth("\xC3\xBC\xFF"), 0.0f);
    EXPECT_EQ(text.TextWidth("Fr\xC3\xBChling \x01tree"), text.TextWidth("Frhling tree"));
}

TEST_F(TextureTextTest, LeftMatrixCarriesAlignmentScaleAndAdvances)
{
    ASSERT_TRUE(InitShippedFont());
    LumTextureText text;
    text.SetSize(24);
    text.SetAlignment(4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    text.Begin(true);
    text.Draw("AB", 0);  // the leave-matrix flag is set at construction
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float w = text.TextWidth("AB");
    EXPECT_NEAR(m[0], 0.5f, 1e-6f) << "24 / the nominal 48";
    EXPECT_NEAR(m[5], 0.5f, 1e-6f);
    EXPECT_NEAR(m[12], -w / 2 + w, 1e-4f) << "centred, then both advances";
    EXPECT_NEAR(m[13], -12.0f, 1e-4f);

    text.SetLeaveMatrix(false);
    glLoadIdentity();
    text.Draw("AB", 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTextTest, WithoutAFontNothingIsDrawnOrMeasured)
{
    if (LumTextureText::IsFontBuilt())
        GTEST_SKIP() << "another test of this process built the font";
    std::vector<unsigned char> bad(SLumFontData::kCoverageOffset + 16, 1);  // first number not 6666
    EXPECT_FALSE(LumTextureText::InitFont(bad.data(), bad.size()));
    EXPECT_TRUE(App().Messages().empty()) << "a refused font says nothing";

    LumTextureText text;
    EXPECT_EQ(text.TextWidth("Tree"), 0.0f);
    text.Begin(true);
    text.Draw("Tree", 0);
    const std::vector<std::string> messages = App().Messages();
    ASSERT_EQ(messages.size(), 3u);
    for (const std::string& message : messages)
        EXPECT_EQ(message, "<error> LumTextureText is not initialized.\n");
}

} // namespace
