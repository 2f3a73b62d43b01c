// The zone sample drawn in one perspective pane (tests/support/ModelDrawHost.h): a selected mesh
// zone shows the normal lines of its mesh while the model draws normals; unselected, or with
// the normals off, it shows only its mesh.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstdlib>
#include <string>

#include "dadedor/details/ZoneNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/RecordingSysApp.h"

namespace {

// The model's draw flag for normal, tangent and binormal lines.
constexpr uint32_t kDrawNormals = 0x100;

// The normal lines are pure blue.
int CountBlue(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            n += qBlue(c) > 200 && qRed(c) < 40 && qGreen(c) < 40 ? 1 : 0;
        }
    return n;
}

TEST(ZoneDrawTest, ASelectedMeshZoneShowsItsNormalsWhileTheModelDrawsThem)
{
    InstallCurvePropertyFactory(RecordingSysApp::Get());
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    host.Gl().MakeCurrent();
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetZoneSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    model.UpdateRenderCaches(0, false);
    CZoneNode* pZone = nullptr;
    for (CGenerator* g : model.GetGenerators())
        if (g->GetName() == "Ground patch" && !g->m_vNodes.empty())
            pZone = dynamic_cast<CZoneNode*>(g->m_vNodes[0]);
    ASSERT_NE(pZone, nullptr);
    ASSERT_TRUE(pZone->IsMeshMode());
    ASSERT_TRUE(pZone->GetBoundingBox().IsValid());
    host.FrameBounds(pZone->GetBoundingBox());
    const struct
    {
        const char* pszName;
        bool bSelected;
        bool bNormals;
        bool bShown;
    } kCases[] = {{"selected", true, true, true}, {"unselected", false, true, false}, {"no normals", true, false, false}};
    const uint32_t uiFlags = model.GetDrawFlags();
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        pZone->GetGenerator()->SetSelected(c.bSelected);
        model.SetDrawFlags(c.bNormals ? (uiFlags | kDrawNormals) : (uiFlags & ~kDrawNormals));
        const QImage image = host.Draw(model);
        if (std::getenv("SYLVA_KEEP_PICTURES") != nullptr)
            image.save(QString("zone_%1.png").arg(c.pszName));
        if (c.bShown)
        {
            EXPECT_GT(CountBlue(image), 30);
        }
        else
        {
            EXPECT_LT(CountBlue(image), 10);
        }
    }
    model.SetDrawFlags(uiFlags);
}

}  // namespace
