// The photo dialog's size arithmetic: the cap at the renderbuffer limit, the aspect-locked edits,
// the preview render size and the depth cell of a click.
#include <gtest/gtest.h>

#include "dadedor/render_tools/RenderPhotoSizes.h"

TEST(RenderPhotoSizesTest, CapKeepsTheAspect)
{
    const struct
    {
        unsigned w, h, ew, eh;
    } cases[] = {{5000, 2500, 4096, 2048}, {2500, 5000, 2048, 4096}, {800, 600, 800, 600}, {9000, 9000, 4096, 4096}};
    for (const auto& c : cases)
    {
        unsigned w = c.w, h = c.h;
        CapPhotoSize(4096.0f, w, h);
        EXPECT_EQ(w, c.ew) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.eh) << c.w << " x " << c.h;
    }
}

TEST(RenderPhotoSizesTest, AspectLockedEdits)
{
    int w = 1000, h = 1;
    ASSERT_TRUE(KeepPhotoAspect(true, 800, 600, 4096, w, h));
    EXPECT_EQ(h, 750);
    w = 1;
    h = 300;
    ASSERT_TRUE(KeepPhotoAspect(false, 800, 600, 4096, w, h));
    EXPECT_EQ(w, 400);
    // Past the limit the other side is held and the edited one follows.
    w = 1;
    h = 4000;
    ASSERT_TRUE(KeepPhotoAspect(false, 2000, 1000, 4096, w, h));
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 2048);
    // No view size: nothing to keep.
    w = 640;
    h = 300;
    EXPECT_FALSE(KeepPhotoAspect(true, 0, 600, 4096, w, h));
    EXPECT_EQ(h, 300);
}

TEST(RenderPhotoSizesTest, PreviewSizeAndDepthCell)
{
    int w = 0, h = 0;
    PhotoPreviewSize(500, 400, 1600, 900, w, h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 281);
    PhotoPreviewSize(500, 400, 900, 1600, w, h);
    EXPECT_EQ(w, 225);
    EXPECT_EQ(h, 400);
    PhotoPreviewSize(500, 400, 0, 1600, w, h);
    EXPECT_EQ(w, 500);

    int c = 0, r = 0;
    PhotoDepthCell(160, 120, 1.0f, 1.0f, c, r);  // the top or right edge: the last row and column
    EXPECT_EQ(c, 159);
    EXPECT_EQ(r, 119);
    PhotoDepthCell(160, 120, 0.5f, 0.0f, c, r);
    EXPECT_EQ(c, 80);
    EXPECT_EQ(r, 0);
}
