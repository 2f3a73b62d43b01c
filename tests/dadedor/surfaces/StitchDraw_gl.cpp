// The stitch samples drawn in one perspective pane (tests/support/ModelDrawHost.h): the location
// rays of a blend-geometry stitch show green, and a texture-band stitch without a band material
// draws its band-texture preview in a black frame at the bottom of the view until "Blend
// Region:Show" is switched off, and leaves the frame's top for the statistics overlay.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/RecordingSysApp.h"

namespace {

int CountPixels(const QImage& image, bool (*pfnTest)(QRgb), int nBottomRows)
{
    int n = 0;
    for (int y = nBottomRows > 0 ? image.height() - nBottomRows : 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += pfnTest(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool IsBlack(QRgb c) { return qRed(c) < 12 && qGreen(c) < 12 && qBlue(c) < 12; }
bool IsGreen(QRgb c) { return qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100; }

class StitchDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallCurvePropertyFactory(RecordingSysApp::Get());
        m_pHost = std::make_unique<ModelDrawHost>();
        m_pDocument = std::make_unique<CTreeDocument>();
    }
    // A stitch sample built in the host's context, its render caches filled, the view on the
    // stitch's box with bFrame; null unless the stitch sits validly inside its parent (with a
    // box to frame).
    CStitchNode* BuildDrawnSample(const char* pszName, bool bFrame)
    {
        m_pHost->Gl().MakeCurrent();
        if (!SurfaceSamples::BuildSurfaceSample(*m_pDocument, pszName))
            return nullptr;
        Model().UpdateRenderCaches(0, false);
        for (CGenerator* g : Model().GetGenerators())
            for (CNode* p : g->m_vNodes)
                if (auto* s = dynamic_cast<CStitchNode*>(p))
                {
                    if (!s->HasValidPosition() || (bFrame && !s->GetBoundingBox().IsValid()))
                        return nullptr;
                    if (bFrame)
                        m_pHost->FrameBounds(s->GetBoundingBox());
                    return s;
                }
        return nullptr;
    }
    CTreeModel& Model() { return m_pDocument->GetModel(); }
    QImage Draw() { return m_pHost->Draw(Model()); }
    // Writes the picture beside the test when SYLVA_KEEP_PICTURES is set, to look at.
    static void Keep(const QImage& image, const char* pszName)
    {
        if (std::getenv("SYLVA_KEEP_PICTURES") != nullptr)
            image.save(QString("stitch_%1.png").arg(pszName));
    }

    std::unique_ptr<ModelDrawHost> m_pHost;  // 320 x 256
    std::unique_ptr<CTreeDocument> m_pDocument;
};

}  // namespace

// The location rays show green inside the parent while the stitch's overlays are shown: the
// node or its generator selected; with nothing selected only the geometry is drawn.
TEST_F(StitchDrawTest, LocationRaysShowGreenInsideTheParentWhileSelected)
{
    ASSERT_TRUE(m_pHost->IsReady());
    CStitchNode* pStitch = BuildDrawnSample("stitch_blend", true);
    ASSERT_NE(pStitch, nullptr);
    const struct
    {
        const char* pszName;
        bool bNode;
        bool bGenerator;
        bool bShown;
    } kCases[] = {{"node", true, false, true}, {"generator", false, true, true}, {"none", false, false, false}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        // Node editing, so that selecting the node does not hand the selection to the generator.
        RecordingSysApp::Get().m_nEditMode = 4;
        pStitch->GetGenerator()->SetSelected(c.bGenerator);
        pStitch->SetSelected(c.bNode);
        RecordingSysApp::Get().m_nEditMode = 0;
        EXPECT_EQ(pStitch->ShowsOverlays(), c.bShown);
        const QImage image = Draw();
        Keep(image, (std::string("blend_") + c.pszName).c_str());
        if (c.bShown)
        {
            EXPECT_GT(CountPixels(image, &IsGreen, 0), 50);
        }
        else
        {
            EXPECT_LT(CountPixels(image, &IsGreen, 0), 5);
        }
    }
}

TEST_F(StitchDrawTest, BandTexturePreviewFollowsShow)
{
    ASSERT_TRUE(m_pHost->IsReady());
    CStitchNode* pStitch = BuildDrawnSample("stitch_band", false);
    ASSERT_NE(pStitch, nullptr);
    ASSERT_LE(pStitch->m_nBandMaterialId, 0);
    CTreeModel& model = Model();
    pStitch->GetGenerator()->SetSelected(true);
    m_pHost->FrameBounds(model.GetDrawState().m_sStatistics.GetBounds());
    // The preview sits 45 pixels above the bottom edge, g x aspect high with g = 220.
    const SBandPreviewLayout layout = pStitch->BandPreviewLayout(320, 256);
    ASSERT_TRUE(layout.IsDrawable());
    const int nRows = std::min(256, static_cast<int>(layout.m_fSide * layout.m_fAspect) + 60);
    // The frame's top edge is left for the statistics overlay, which keeps above it.
    float& fCoveredTop = model.GetDrawState().m_fBottomOverlayTop;
    fCoveredTop = 0.0f;
    const QImage shown = Draw();
    Keep(shown, "band");
    EXPECT_FLOAT_EQ(fCoveredTop, layout.m_aFrame[3].y);
    pStitch->m_aValues[StitchValue::BLEND_SHOW].SetRawInt(0);
    fCoveredTop = 0.0f;
    const QImage hidden = Draw();
    Keep(hidden, "band_hidden");
    EXPECT_EQ(fCoveredTop, 0.0f);
    // The frame alone is 5 pixels wide around the preview.
    EXPECT_GT(CountPixels(shown, &IsBlack, nRows), CountPixels(hidden, &IsBlack, nRows) + 400);
    // The band is much lower than it is round: the frame's left side still stands at least the
    // least preview height tall.
    int nFrameColumn = 0;
    for (int y = 0; y < shown.height(); ++y)
        nFrameColumn += IsBlack(shown.pixel(47, y)) ? 1 : 0;
    EXPECT_GE(nFrameColumn, static_cast<int>(kMinBandPreviewHeight) + 10);
}

// The markers of missed rays, in pairs, show as a red point at each pair's start and a red line
// to its end while the overlays are shown; an odd last point draws as a point alone.
TEST_F(StitchDrawTest, MissedRaysShowAsRedPointsAndLines)
{
    ASSERT_TRUE(m_pHost->IsReady());
    CStitchNode* pStitch = BuildDrawnSample("stitch_blend", true);
    ASSERT_NE(pStitch, nullptr);
    const LumBoundingBox box = pStitch->GetBoundingBox();
    pStitch->GetGenerator()->SetSelected(true);
    const auto IsRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    // Between the eye and the stitch, so that nothing of the model hides them.
    const LumVector3 centre = (box.m_vecMin + box.m_vecMax) * 0.5f;
    const float R = 0.5f * box.GetExtent().Length();
    const LumVector3 a = centre + LumVector3{0.35f, -1.0f, 0.3f} * (1.2f * R);
    const LumVector3 side{R * 0.3f, 0.0f, 0.0f};
    pStitch->m_vErrorMarkers.clear();
    const int nBase = CountPixels(Draw(), IsRed, 0);
    const auto RedAdded = [&](const std::vector<LumVector3>& vMarkers, const char* pszName) {
        pStitch->m_vErrorMarkers = vMarkers;
        const QImage image = Draw();
        Keep(image, (std::string("markers_") + pszName).c_str());
        return CountPixels(image, IsRed, 0) - nBase;
    };
    const int nPoint = RedAdded({a}, "point");
    const int nPair = RedAdded({a, a + side}, "pair");
    const int nTwoPairs = RedAdded({a, a + side, a - side, a - side * 2.0f}, "two_pairs");
    // A 10-pixel point, then the line to the pair's end, then a second point and line.
    EXPECT_GE(nPoint, 50);
    EXPECT_LE(nPoint, 150);
    EXPECT_GE(nPair, nPoint + 15);
    EXPECT_GE(nTwoPairs, nPair + 40);
    EXPECT_EQ(RedAdded({}, "none"), 0);
}
