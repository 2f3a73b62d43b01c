// Branches with a SubD skin drawn in one perspective pane (tests/support/ModelDrawHost.h): the
// view draws the refined surface their cage wrote (the surface the exports write), counts it
// under "sub-d branches:", highlights it when its generator is selected and picks it.
//
// Pictures match their references in tests/data/model_drawing when at most 1 % of the pixels
// differ by more than 8 levels in a channel; SYLVA_UPDATE_REFERENCES=1 writes them.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_geometry/WindData.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/wind/WindWizard.h"
#include "tests/support/DrawnSample.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/WindExportFrame.h"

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

// The surfaces sway in the wind as the export's wind pass moves them: after the wind wizard
// (ornamental, stormy) the export moves the SubD-branch vertices at frame 12 of an animated
// export, and the view at that frame's wind state, caps hidden, moves the picture; the wind at
// rest leaves it as it was.
TEST_F(SubdBranchDrawTest, SurfacesSwayInTheWind)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "subd_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    SetWindWizardAnswerHook([](SWindWizardAnswers& answers) {
        answers.m_nModel = WIND_WIZARD_ORNAMENTAL;
        answers.m_nConditions = 4;  // "Stormy"
        return true;
    });
    model.GetFan()->RunWindWizard();
    SetWindWizardAnswerHook(nullptr);
    ASSERT_TRUE(model.Compute());
    ASSERT_TRUE(model.IsWindAnimating());

    // The export's SubD-branch vertices at frame 12.
    CWindStateMgr frameState(kWindTypeOff);
    size_t uSurfaceVertices = 0;
    float fLongest = 0.0f;
    ForEachExportWindMove(
        model, 12,
        [&](const SExportVertex& v, const LumVector3& move) {
            if (v.m_ucGeometryType != kExportSubDBranch)
                return;
            ++uSurfaceVertices;
            fLongest = std::max(fLongest, move.Length());
        },
        &frameState);
    EXPECT_GT(uSurfaceVertices, 0u);
    EXPECT_GT(fLongest, 0.05f);

    // The view at that frame's wind state and clock.
    for (const char* pszName : kSubdGenerators)
    {
        CGenerator* pCaps = sample.Generator(std::string(pszName) + " cap");
        ASSERT_NE(pCaps, nullptr);
        pCaps->SetHidden(true);
    }
    model.UpdateRenderCaches(0, false);
    model.GetWindState() = frameState;
    RecordingSysApp::Get().m_dSeconds = frameState.m_fTime;
    const auto DrawWithWind = [&](bool bAtRest) {
        model.GetDrawState().m_bWindAtRest = bAtRest;
        model.AdvanceWindForFrame();
        return host.Draw(model).convertToFormat(QImage::Format_ARGB32);
    };
    const QImage still = DrawWithWind(true);
    EXPECT_TRUE(MatchesImage(DrawWithWind(true), still, "subd_tree_still", 0, 0.0));
    QImage difference;
    EXPECT_GT(ImageCompareDetail::CountDifferingPixels(DrawWithWind(false), still, 8, difference), 200);
    model.GetDrawState().m_bWindAtRest = false;
    RecordingSysApp::Get().m_dSeconds = 0.0;
}
