// A pane looking through the cameras of the Blender-made camera fixture: the box's silhouette
// at frames 0, 50 and 100 against Blender's own renders of the animated camera, the still
// camera's picture against its reference, and the letterbox of the 2:1 camera in a taller pane.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QtGui/QImage>

#include "dadedor/3d_display_system/Projection.h"
#include "dadedor/exporters/FbxSceneHolder.h"
#include "dadedor/node_core/ViewParameters.h"
#include "tests/support/DisplaySystemTestHost.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestFixtures.h"

namespace
{
// Blender's picture size; the fixture's cameras are 2:1.
constexpr int kWidth = 320;
constexpr int kHeight = 160;
// A silhouette edge pixel matches when the other silhouette has an edge pixel within this
// distance; this share of the edge pixels must match, both ways.
constexpr int kEdgeDistance = 2;
constexpr double kEdgeShare = 0.99;
// The pane's own picture: software rendering is exact, the grid lines may shift a little
// between Mesa versions.
constexpr int kTolerance = 16;
constexpr double kMaxFraction = 0.01;

std::string FbxData(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/fbx/" + name;
}

constexpr int kOurBox = 170;

CFbxSceneHolder* g_pHolder = nullptr;

// Which pixels of a picture are the box: bright in ours (the white box is lit, its darkest face
// well above the background and the grid lines), and in Blender's white-on-black renders.
std::vector<bool> Silhouette(const QImage& image, int nThreshold)
{
    std::vector<bool> inside(static_cast<size_t>(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            inside[static_cast<size_t>(y * image.width() + x)] =
                qRed(c) >= nThreshold && qGreen(c) >= nThreshold && qBlue(c) >= nThreshold;
        }
    return inside;
}

// Inside pixels with a 4-neighbour outside (the picture's border counts as outside).
std::vector<std::pair<int, int>> Edge(const std::vector<bool>& inside, int w, int h)
{
    std::vector<std::pair<int, int>> edge;
    const auto At = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && inside[static_cast<size_t>(y * w + x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (At(x, y) && (!At(x - 1, y) || !At(x + 1, y) || !At(x, y - 1) || !At(x, y + 1)))
                edge.emplace_back(x, y);
    return edge;
}

// The share of a's edge pixels that have one of b's within kEdgeDistance.
double MatchedShare(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b, int w,
                    int h)
{
    if (a.empty())
        return 0.0;
    std::vector<bool> mark(static_cast<size_t>(w * h), false);
    for (const auto& p : b)
        mark[static_cast<size_t>(p.second * w + p.first)] = true;
    size_t nMatched = 0;
    for (const auto& p : a)
    {
        bool bFound = false;
        for (int dy = -kEdgeDistance; dy <= kEdgeDistance && !bFound; ++dy)
            for (int dx = -kEdgeDistance; dx <= kEdgeDistance && !bFound; ++dx)
            {
                const int x = p.first + dx, y = p.second + dy;
                bFound = dx * dx + dy * dy <= kEdgeDistance * kEdgeDistance && x >= 0 && y >= 0 && x < w && y < h &&
                         mark[static_cast<size_t>(y * w + x)];
            }
        nMatched += bFound ? 1 : 0;
    }
    return static_cast<double>(nMatched) / static_cast<double>(a.size());
}

class FbxCameraPaneTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        OpenFbxScene(m_holder, FbxData("camera_fixture.fbx"), false);
        ASSERT_TRUE(m_holder.m_pLoader->LoadFile()) << m_holder.m_pLoader->GetError();
        ASSERT_TRUE(m_holder.m_pLoader->SelectAnimationStack(0));
        g_pHolder = &m_holder;
        CFbxCamera::SetSceneLookup([]() { return g_pHolder; });
        // The fixture's box: 2 x 1 x 3 standing on the ground at the origin, pure white.
        m_box.SetScale({1.0f, 0.5f, 1.5f});
        m_box.SetTranslation({0.0f, 0.0f, 1.5f});
    }
    void TearDown() override
    {
        m_pWindow.reset();
        CFbxCamera::SetSceneLookup(nullptr);
        g_pHolder = nullptr;
    }

    // A window of the size with one pane looking through the named camera.
    void Open(int nWidth, int nHeight, const char* pszCamera)
    {
        m_pWindow = std::make_unique<CDisplaySystemTestWindow>(nWidth, nHeight);
        ASSERT_TRUE(m_pWindow->IsReady());
        C3dDisplaySystem& display = m_pWindow->Display();
        display.AddDisplayObject(&m_box);
        display.SetLayout(LO_ONE);
        display.SetPaneProjection(5, nullptr, pszCamera);
        // The silhouettes are the box's alone: no pane label over them.
        display.m_nShowLabels = 2;
    }

    CFbxSceneHolder m_holder;
    CTestCube m_box{"Box", LumColorRGBA{1.0f, 1.0f, 1.0f, 1.0f}};
    std::unique_ptr<CDisplaySystemTestWindow> m_pWindow;
};
}  // namespace

TEST_F(FbxCameraPaneTest, SilhouetteFollowsBlendersRenderOfTheAnimatedCamera)
{
    Open(kWidth, kHeight, "CamMove");
    for (int nFrame : {0, 50, 100})
    {
        SCOPED_TRACE("frame " + std::to_string(nFrame));
        SetFbxSceneFrame(m_holder, nFrame);
        const QImage ours = m_pWindow->Grab();
        char name[64];
        std::snprintf(name, sizeof name, "camera_fixture_move_%03d.png", nFrame);
        const QImage blender(QString::fromStdString(FbxData(name)));
        ASSERT_EQ(blender.size(), ours.size());
        const auto a = Edge(Silhouette(blender, 128), kWidth, kHeight);
        const auto b = Edge(Silhouette(ours, kOurBox), kWidth, kHeight);
        ASSERT_GT(a.size(), 100u);
        const double dBlenderInOurs = MatchedShare(a, b, kWidth, kHeight);
        const double dOursInBlender = MatchedShare(b, a, kWidth, kHeight);
        EXPECT_GE(dBlenderInOurs, kEdgeShare);
        EXPECT_GE(dOursInBlender, kEdgeShare);
        if (dBlenderInOurs < kEdgeShare || dOursInBlender < kEdgeShare)
            ImageCompareDetail::WriteFailureImages(ours, blender, QImage(), QString("camera_fixture_move_%1").arg(nFrame));
    }
}

// The still 2:1 camera in a 320 x 240 pane: bands above and below, the picture in the middle
// 320 x 160, and the picture as its reference shows it.
TEST_F(FbxCameraPaneTest, TwoToOneCameraIsLetterboxed)
{
    Open(kWidth, 240, "CamStill");
    const QImage image = m_pWindow->Grab();
    const SViewParameters* pView = m_pWindow->Display().GetPaneView(m_pWindow->Display().GetCurrentPane());
    EXPECT_EQ(pView->m_anViewport[0], 0);
    EXPECT_EQ(pView->m_anViewport[1], 40);
    EXPECT_EQ(pView->m_anViewport[2], 320);
    EXPECT_EQ(pView->m_anViewport[3], 160);
    // The bands are the darker background, the same colour across them.
    const QRgb band = image.pixel(5, 5);
    EXPECT_EQ(image.pixel(300, 235), band);
    EXPECT_NE(image.pixel(5, 45), band);
    EXPECT_TRUE(MatchesReferenceImage(image,
                                      std::string(SYLVA_TEST_DATA_DIR) + "/images/display_system/fbx_camera_still.png",
                                      kTolerance, kMaxFraction));

    // Its box matches Blender's render of that camera within the silhouette tolerance.
    const QImage blender(QString::fromStdString(FbxData("camera_fixture_still.png")));
    const QImage picture = image.copy(0, 40, kWidth, kHeight);
    const auto a = Edge(Silhouette(blender, 128), kWidth, kHeight);
    const auto b = Edge(Silhouette(picture, kOurBox), kWidth, kHeight);
    EXPECT_GE(MatchedShare(a, b, kWidth, kHeight), kEdgeShare);
    EXPECT_GE(MatchedShare(b, a, kWidth, kHeight), kEdgeShare);
}
