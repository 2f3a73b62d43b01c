// The asset preview's view arithmetic: image and map fits with their pan limits, the auto-fit
// zoom, heightForWidth, and the limits of the mouse controls.
#include <gtest/gtest.h>

#include "dadedor/render_tools/AssetPreviewFit.h"

TEST(AssetPreviewFitTest, ImagesAndMapsFillTheShorterFit)
{
    // The expected half extents are the ratios of widget to image size, divided by the smaller
    // ratio: 0.0625 and 0.5 give 1 and 8. The pan limit is (zoom - half) / half / zoom, or 0 where
    // that is negative. The first row has (1 - 2) / 2 = -0.5 across, so its pan of 0.7 becomes 0;
    // the third has (8 - 1) / 8 = 0.875.
    const struct
    {
        bool bMap;
        int nWidth, nHeight;
        float fImageWidth, fImageHeight, fZoom, fPanX, fPanY;
        float fHalfX, fHalfY, fClampedX, fClampedY;
    } cases[] = {
        // 200 x 100 over a 100 x 100 image: fills the height, centred, no pan at zoom 1.
        {false, 200, 100, 100, 100, 1, 0.7f, -0.4f, 2, 1, 0, 0},
        // Taller than wide: ex 1, ey 2; zoom 4 leaves (4 - 1) / 1 / 4 and (4 - 2) / 2 / 4.
        {false, 100, 200, 100, 100, 4, 5, -5, 1, 2, 0.75f, -0.25f},
        // A 1024 x 128 map in a 64 x 64 button at zoom 8: a = 0.0625 < b = 0.5.
        {true, 64, 64, 1024, 128, 8, -3, 3, 1, 8, -0.875f, 0},
        // A wide widget over a square map: a = 2 > b = 1.
        {true, 200, 100, 100, 100, 1, 0.5f, 0.5f, 2, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SPreviewImageFrame frame;
        const bool bFitted = c.bMap ? FitPreviewMap(c.nWidth, c.nHeight, c.fImageWidth, c.fImageHeight, c.fZoom,
                                                    c.fPanX, c.fPanY, frame)
                                    : FitPreviewImage(c.nWidth, c.nHeight, c.fImageWidth, c.fImageHeight, c.fZoom,
                                                      c.fPanX, c.fPanY, frame);
        ASSERT_TRUE(bFitted) << c.nWidth << " x " << c.nHeight;
        EXPECT_FLOAT_EQ(frame.m_fHalfX, c.fHalfX) << c.nWidth << " x " << c.nHeight;
        EXPECT_FLOAT_EQ(frame.m_fHalfY, c.fHalfY) << c.nWidth << " x " << c.nHeight;
        EXPECT_FLOAT_EQ(frame.m_fPanX, c.fClampedX) << c.nWidth << " x " << c.nHeight;
        EXPECT_FLOAT_EQ(frame.m_fPanY, c.fClampedY) << c.nWidth << " x " << c.nHeight;
    }
}

TEST(AssetPreviewFitTest, ASizeOfZeroFitsNothing)
{
    SPreviewImageFrame frame;
    // A marker value: the fits below fail, and a failed fit must leave the frame as it was.
    frame.m_fPanX = 0.25f;
    EXPECT_FALSE(FitPreviewImage(100, 100, 0, 64, 1, 0, 0, frame));
    EXPECT_FALSE(FitPreviewImage(100, 100, 64, 0, 1, 0, 0, frame));
    EXPECT_FALSE(FitPreviewImage(0, 100, 64, 64, 1, 0, 0, frame));
    EXPECT_FALSE(FitPreviewMap(64, 64, 0, 0, 1, 0, 0, frame));
    EXPECT_FALSE(FitPreviewMap(64, 0, 16, 16, 1, 0, 0, frame));
    EXPECT_FLOAT_EQ(frame.m_fPanX, 0.25f);
    // Without a usable ratio the zoom falls back to 1.
    EXPECT_FLOAT_EQ(AutoFitMapZoom(64, 64, 0, 128), 1.0f);
}

TEST(AssetPreviewFitTest, AutoFitZoomsOnlyFromARatioOfThree)
{
    // The longer side over the shorter one becomes the zoom, whichever way the map lies: 1024 /
    // 128 = 8. Below a ratio of 3 the map stays at zoom 1.
    EXPECT_FLOAT_EQ(AutoFitMapZoom(64, 64, 1024, 128), 8.0f);
    EXPECT_FLOAT_EQ(AutoFitMapZoom(64, 64, 128, 1024), 8.0f);
    EXPECT_FLOAT_EQ(AutoFitMapZoom(64, 64, 256, 100), 1.0f);  // 2.56
    EXPECT_FLOAT_EQ(AutoFitMapZoom(64, 64, 400, 100), 4.0f);
}

TEST(AssetPreviewFitTest, HeightForWidthFollowsTallImagesOnly)
{
    EXPECT_EQ(PreviewHeightForWidth(100, false, true, 300, 600), 100);  // hidden
    EXPECT_EQ(PreviewHeightForWidth(100, true, true, 300, 600), 200);
    // The height never falls below the width: a wide image gets 100 here, not 50. An image width
    // of 0, as in the last case, also gives the width instead of a division.
    EXPECT_EQ(PreviewHeightForWidth(100, true, true, 600, 300), 100);
    EXPECT_EQ(PreviewHeightForWidth(101, true, true, 2, 3), 152);  // 151.5 rounds up
    EXPECT_EQ(PreviewHeightForWidth(100, true, false, 300, 600), 100);
    EXPECT_EQ(PreviewHeightForWidth(100, true, true, 0, 600), 100);
}

TEST(AssetPreviewFitTest, PitchAndZoomStayInsideTheirLimits)
{
    float fYaw = kPreviewDefaultYaw, fPitch = kPreviewDefaultPitch;
    // A pixel turns the yaw by 0.01, so 100 pixels take off 1. The pitch would go far past its
    // limit and stops there; the next drag starts from that limit and runs to the other one.
    DragPreviewMaterial(fYaw, fPitch, 100, 100000);
    EXPECT_FLOAT_EQ(fPitch, kPreviewMaxPitch);
    EXPECT_FLOAT_EQ(fYaw, kPreviewDefaultYaw - 1.0f);
    DragPreviewMaterial(fYaw, fPitch, 0, -100000);
    EXPECT_FLOAT_EQ(fPitch, kPreviewMinPitch);

    // Dragging adds 0.01 per pixel and the wheel takes off 0.001 per unit; the last argument
    // reverses either direction. The zoom never goes below 1.
    EXPECT_FLOAT_EQ(DragPreviewZoom(1.5f, -1000, false), 1.0f);
    EXPECT_FLOAT_EQ(DragPreviewZoom(1.0f, 100, false), 2.0f);
    EXPECT_FLOAT_EQ(DragPreviewZoom(2.0f, 100, true), 1.0f);
    EXPECT_FLOAT_EQ(WheelPreviewZoom(1.0f, 120, false), 1.0f);  // wheel forward zooms out, not below 1
    EXPECT_FLOAT_EQ(WheelPreviewZoom(1.0f, -1000, false), 2.0f);
    EXPECT_FLOAT_EQ(WheelPreviewZoom(1.0f, 1000, true), 2.0f);

    float fPanX = 0.0f, fPanY = 0.0f;
    // 50 of 100 pixels are half the width, which is 1 on a scale of -1..1, and zoom 2 halves that
    // to 0.5. The vertical result is negative because the two axes run opposite ways.
    DragPreviewPan(fPanX, fPanY, 50, 25, 100, 50, 2.0f, false);
    EXPECT_FLOAT_EQ(fPanX, 0.5f);
    EXPECT_FLOAT_EQ(fPanY, -0.5f);
    // The widget size is a divisor, so a size of 0 has to leave the pan alone.
    DragPreviewPan(fPanX, fPanY, 50, 25, 0, 0, 2.0f, false);  // unsized: unchanged
    EXPECT_FLOAT_EQ(fPanX, 0.5f);
}
