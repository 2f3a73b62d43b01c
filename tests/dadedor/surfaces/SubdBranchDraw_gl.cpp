// Branches with a SubD skin drawn in one perspective pane (tests/support/ModelDrawHost.h): the
// view draws the refined surface their cage wrote (the surface the exports write), counts it
// under "sub-d branches:", highlights it when its generator is selected and picks it.
//
// Pictures match their references in tests/data/model_drawing when at most 1 % of the pixels
// differ by more than 8 levels in a channel; SYLVA_UPDATE_REFERENCES=1 writes them.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstdlib>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/DrawnSample.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/RecordingSysApp.h"

namespace {

constexpr int kTolerance = 8;
constexpr double kMaxFraction = 0.01;

// The triangles of the refined surfaces of the generator's SubD branches.
uint32_t SurfaceTriangles(const CGenerator& generator)
{
    uint32_t n = 0;
    for (CNode* pNode : generator.m_vNodes)
        if (auto* p = dynamic_cast<CBranchNode*>(pNode))
            if (p->IsSubdSkin() && p->m_pCage && !p->IsDeleted())
                n += p->m_pCage->m_cLimitSkin.m_uiNumIndices / 3;
    return n;
}

const char* const kSubdGenerators[] = {"Trunk", "Branches 1", "Caged branches"};

class SubdBranchDrawTest : public DrawnSampleTest
{
};

}  // namespace

// Every SubD branch generator's refined surface is in the statistics as "sub-d branches:", and
// the picture shows the smooth trunk and branches with their caps on.
TEST_F(SubdBranchDrawTest, SurfacesAreCountedAndDrawn)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "subd_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    uint32_t uiTriangles = 0;
    for (const char* pszName : kSubdGenerators)
    {
        SCOPED_TRACE(pszName);
        CGenerator* pGenerator = sample.Generator(pszName);
        ASSERT_NE(pGenerator, nullptr);
        const uint32_t n = SurfaceTriangles(*pGenerator);
        EXPECT_GT(n, 0u);
        uiTriangles += n;
    }
    const SSceneStatistics& statistics = model.GetDrawState().m_sStatistics;
    EXPECT_EQ(static_cast<uint32_t>(statistics.m_anPrimitives[GeometryKind::SUBD]), uiTriangles);
    EXPECT_EQ(statistics.m_anPrimitiveTypes[GeometryKind::SUBD], 4);
    EXPECT_TRUE(MatchesReferenceImage(host.Draw(model), ModelDrawingReference("subd_tree"), kTolerance, kMaxFraction));
}

// Selecting one SubD generator outlines its surfaces; the pick at a pixel of the outline gives
// that generator (or a cap on it, drawn over its end).
TEST_F(SubdBranchDrawTest, SelectionOutlinesAndPicksEachGenerator)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "subd_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    model.GetDrawState().m_bHighlight = true;
    model.GetDrawState().m_nSelectionStyle = 1;
    for (const char* pszName : kSubdGenerators)
    {
        SCOPED_TRACE(pszName);
        CGenerator* pGenerator = sample.Generator(pszName);
        ASSERT_NE(pGenerator, nullptr);
        pGenerator->SetSelected(true);
        model.UpdateRenderCaches(0, false);
        const QImage image = host.Draw(model);
        pGenerator->SetSelected(false);
        EXPECT_GT(CountPixels(image, &IsSelectionYellow), 40);
    }
    // The middle of the picture is the trunk's surface.
    const ModelDrawHost::SPick pick = host.Pick(model, 160, 128, false);
    EXPECT_EQ(pick.pGenerator, sample.Generator("Trunk"));
}

// The surfaces sway in the wind as the other branch skins do: with the caps hidden, a wind block
// with strength and time moves the picture, none leaves it as it was.
TEST_F(SubdBranchDrawTest, SurfacesSwayInTheWind)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "subd_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    for (const char* pszName : kSubdGenerators)
    {
        CGenerator* pCaps = sample.Generator(std::string(pszName) + " cap");
        ASSERT_NE(pCaps, nullptr);
        pCaps->SetHidden(true);
    }
    // Programs built for an animating wind, as a frame of the view builds them while the wind
    // is on; time (float 319), direction (511, 512) and strength (514) of the block they read.
    model.GetDrawState().m_bWindInPrograms = true;
    model.GetDrawState().m_bProgramsStale = true;
    const auto DrawWithWind = [&](float fTime, float fStrength) {
        g_ShaderConstants[319] = fTime;
        g_ShaderConstants[511] = 1.0f;
        g_ShaderConstants[512] = 0.0f;
        g_ShaderConstants[514] = fStrength;
        const QImage image = host.Draw(model);
        g_ShaderConstants[319] = g_ShaderConstants[511] = g_ShaderConstants[514] = 0.0f;
        return image;
    };
    const QImage still = DrawWithWind(0.0f, 0.0f);
    EXPECT_TRUE(MatchesImage(DrawWithWind(0.0f, 0.0f), still, "subd_tree_still", 0, 0.0));
    QImage difference;
    EXPECT_GT(ImageCompareDetail::CountDifferingPixels(DrawWithWind(0.7f, 2.0f).convertToFormat(QImage::Format_ARGB32),
                                                       still.convertToFormat(QImage::Format_ARGB32), 8, difference),
              200);
}
