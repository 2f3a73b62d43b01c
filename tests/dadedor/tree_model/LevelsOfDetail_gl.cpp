// The level-of-detail preview in one perspective pane (tests/support/ModelDrawHost.h): with the
// Tree's dynamic level of detail on and branches whose radial segments fall with the level, a
// dynamic value of 1 makes the model's update build every level and the view draw the coarsest
// one, which differs from full detail (more than 1 % of the pixels by more than 8 levels); back
// at 0 the view draws full detail again.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstdlib>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/LodCurves.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/RecordingSysApp.h"

namespace {

constexpr int kTolerance = 8;

// The share of pixels that differ by more than the tolerance in some colour channel.
double DifferingFraction(const QImage& a, const QImage& b)
{
    return a.isNull() ? 1.0 : static_cast<double>(CountColourDifferences(a, b, kTolerance)) / (a.width() * a.height());
}

TEST(LevelsOfDetailDrawTest, TheViewDrawsTheDynamicLevel)
{
    InstallCurvePropertyFactory(RecordingSysApp::Get());
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    host.Gl().MakeCurrent();
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetDetailSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    KeepAThirdOfTheRadialSegmentsAtTheCoarsestLevel(model);
    CGenerator* pTree = model.GetRootNode()->GetGenerator();
    ASSERT_TRUE(SampleModels::SetGeneratorValues(*pTree, {{"Dynamic LOD:Enabled", 1.0f}, {"Dynamic LOD:Number", 3.0f}}));
    model.RequestCompute();
    ASSERT_TRUE(model.Compute());
    ASSERT_EQ(model.GetLodCount(), 3);
    model.UpdateRenderCaches(0, false);
    host.FrameBounds(model.GetDrawState().m_sStatistics.GetBounds());
    const QImage full = host.Draw(model);

    model.SetDynamicLodMode(0, 1.0f);
    model.Update(nullptr);
    EXPECT_FALSE(model.AreLodCachesStale());
    EXPECT_EQ(model.GetDrawState().m_nShownLod, 2);
    const QImage coarsest = host.Draw(model);
    const double dChanged = DifferingFraction(full, coarsest);
    if (dChanged <= 0.01 || std::getenv("SYLVA_KEEP_PICTURES") != nullptr)
        ImageCompareDetail::WriteFailureImages(coarsest, full, QImage(), "lod_coarsest");
    EXPECT_GT(dChanged, 0.01);

    model.SetDynamicLodMode(0, 0.0f);
    model.Update(nullptr);
    EXPECT_EQ(model.GetDrawState().m_nShownLod, 0);
    const QImage again = host.Draw(model);
    const double dBack = DifferingFraction(full, again);
    if (dBack > 0.01)
        ImageCompareDetail::WriteFailureImages(again, full, QImage(), "lod_full_again");
    EXPECT_LE(dBack, 0.01);
}

}  // namespace
