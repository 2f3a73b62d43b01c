// The example kind's squares are drawn: the picture of a tree with quads differs from the same
// tree with the Quad generator hidden where the square lies (QuadKindTest.cpp builds, exports and
// saves them).
#include <cstdlib>

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/example_kind/QuadSample.h"
#include "tests/support/DrawnSample.h"
#include "tests/support/ModelDrawHost.h"

namespace {

// Pixels of two pictures of one size that differ by more than a few levels.
int CountDiffering(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 12)
                ++n;
        }
    return n;
}

class QuadKindDrawingTest : public DrawnSampleTest
{
protected:
    static void SetUpTestSuite() { RegisterNodeKind(QuadKind()); }
};

} // namespace

TEST_F(QuadKindDrawingTest, TheSquaresAreDrawn)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    host.Gl().MakeCurrent();
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    const SQuadSample sample = MakeQuadSample(model, true, 6.0f, 1.0f);
    ASSERT_NE(sample.pQuads, nullptr);
    ASSERT_TRUE(model.Compute());
    model.UpdateRenderCaches(0, false);
    host.FrameBounds(model.GetDrawState().m_sStatistics.GetBounds());
    const QImage withQuads = host.Draw(model);

    sample.pQuads->SetHidden(true);
    ASSERT_TRUE(model.Compute());
    model.UpdateRenderCaches(0, false);
    const QImage without = host.Draw(model);
    ASSERT_EQ(withQuads.size(), without.size());
    // The square at the trunk's foot: a patch of a few thousand pixels, nothing else changes.
    EXPECT_GT(CountDiffering(withQuads, without), 1000);
}
