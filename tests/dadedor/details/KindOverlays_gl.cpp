// The overlays of knots, fronds, proxies, targets and branch meshes in one perspective pane
// (tests/support/ModelDrawHost.h): each shows only for a selected generator and while the
// model's draw flag of that overlay is on, in the overlay's own colour (the other generators
// hidden, so that nothing stands in front of them); the frond's puffiness helper for the model's
// focus node.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstdlib>
#include <functional>
#include <string>

#include "dadedor/details/FrondNode.h"
#include "dadedor/details/KnotNode.h"
#include "dadedor/details/ProxyNode.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/RecordingSysApp.h"

namespace {

// The model's draw flags of the overlays.
constexpr uint32_t kDrawHints = 0x80;
constexpr uint32_t kDrawNormals = 0x100;
constexpr uint32_t kDrawTargets = 0x400;

using PixelTest = std::function<bool(QRgb)>;

bool IsBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 40 && qGreen(c) < 40; }
// The normal (blue), tangent (red) and binormal (green) lines of vertex frames.
bool IsFrameLine(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return (b > 200 && r < 40 && g < 40) || (r > 200 && g < 40 && b < 40) || (g > 200 && r < 40 && b < 40);
}
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40; }
bool IsCyan(QRgb c) { return qGreen(c) > 200 && qBlue(c) > 200 && qRed(c) < 40; }
bool IsOrange(QRgb c) { return qRed(c) > 200 && qGreen(c) > 100 && qGreen(c) < 160 && qBlue(c) < 40; }

int Count(const QImage& image, const PixelTest& test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

struct SOverlayCase
{
    const char* pszName;
    std::function<bool(CTreeDocument&)> build;
    const SNodeKind& (*pfnKind)();
    // The generator of that kind to select: the first with nodes when empty.
    const char* pszGenerator;
    uint32_t uiFlag;
    PixelTest test;
};

std::function<bool(CTreeDocument&)> Sample(const SampleModels::SSampleShape& shape)
{
    return [shape](CTreeDocument& document) { return SampleModels::BuildSample(document, shape); };
}

std::function<bool(CTreeDocument&)> MeshTree()
{
    return [](CTreeDocument& document) { return SurfaceSamples::BuildSurfaceSample(document, "mesh_tree"); };
}

TEST(KindOverlaysTest, ASelectedGeneratorShowsItsOverlaysWhileTheModelDrawsThem)
{
    InstallCurvePropertyFactory(RecordingSysApp::Get());
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    host.Gl().MakeCurrent();
    const SOverlayCase kCases[] = {
        {"knot normals", Sample(SampleModels::GetFrondSampleShapes().front()), &KnotKind, "", kDrawNormals,
         IsFrameLine},
        {"frond normals", Sample(SampleModels::GetFrondSampleShapes().front()), &FrondKind, "", kDrawNormals,
         IsBlue},
        {"proxy normals", Sample(SampleModels::GetZoneSampleShapes().front()), &ProxyKind, "", kDrawNormals,
         IsFrameLine},
        {"target spheres", Sample(SampleModels::GetZoneSampleShapes().front()), &TargetKind, "", kDrawTargets,
         IsRed},
        {"branch-mesh normals", MeshTree(), &BranchMeshKind, "Welded meshes", kDrawNormals, IsFrameLine},
        {"branch-mesh weld rings", MeshTree(), &BranchMeshKind, "Welded meshes", kDrawHints, IsCyan},
    };
    for (const SOverlayCase& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        CTreeDocument document;
        ASSERT_TRUE(c.build(document));
        CTreeModel& model = document.GetModel();
        CGenerator* pGenerator = nullptr;
        LumBoundingBox box;
        for (CGenerator* g : model.GetGenerators())
            if (pGenerator == nullptr && g->m_pTemplate != nullptr && &g->m_pTemplate->GetKind() == &c.pfnKind() &&
                (*c.pszGenerator == '\0' || g->GetName() == c.pszGenerator))
                for (CNode* p : g->m_vNodes)
                    if (p != nullptr && p->GetBoundingBox().IsValid())
                    {
                        pGenerator = g;
                        box = p->GetBoundingBox();
                        break;
                    }
        ASSERT_NE(pGenerator, nullptr);
        // Only the generator's own geometry stands in front of its overlays.
        for (CGenerator* g : model.GetGenerators())
            if (g != pGenerator)
                g->SetHidden(true);
        model.UpdateRenderCaches(0, false);
        // The node and some room around it.
        const LumVector3 centre = (box.m_vecMin + box.m_vecMax) * 0.5f;
        const LumVector3 half = box.GetExtent() * 1.5f;
        host.FrameBounds(LumBoundingBox(centre - half, centre + half));
        const uint32_t uiFlags = model.GetDrawFlags() & ~(kDrawHints | kDrawNormals | kDrawTargets);
        const auto Draw = [&](bool bSelected, bool bFlag) {
            pGenerator->SetSelected(bSelected);
            model.SetDrawFlags(bFlag ? (uiFlags | c.uiFlag) : uiFlags);
            const QImage image = host.Draw(model);
            if (std::getenv("SYLVA_KEEP_PICTURES") != nullptr)
                image.save(QString("overlay_%1_%2%3.png").arg(c.pszName).arg(bSelected).arg(bFlag));
            return Count(image, c.test);
        };
        const int nShown = Draw(true, true);
        const int nUnselected = Draw(false, true);
        const int nFlagOff = Draw(true, false);
        EXPECT_GT(nShown, nUnselected + 20) << nShown << " " << nUnselected;
        EXPECT_GT(nShown, nFlagOff + 20) << nShown << " " << nFlagOff;
        model.SetDrawFlags(uiFlags);
    }
}

// The puffiness helper (orange cross and rays) shows for a frond that is selected or is the
// model's focus node: with only its generator selected, the generator's first node is the focus
// and shows it; nothing without the helpers flag.
TEST(KindOverlaysTest, TheFocusFrondShowsItsPuffinessHelper)
{
    InstallCurvePropertyFactory(RecordingSysApp::Get());
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    host.Gl().MakeCurrent();
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetFrondSampleShapes().front()));
    CTreeModel& model = document.GetModel();
    CGenerator* pFronds = nullptr;
    for (CGenerator* g : model.GetGenerators())
        if (pFronds == nullptr && g->m_pTemplate != nullptr && &g->m_pTemplate->GetKind() == &FrondKind() &&
            !g->m_vNodes.empty())
            pFronds = g;
    ASSERT_NE(pFronds, nullptr);
    // Puffiness about the anchor on the frond's own level, which every frond has.
    ASSERT_TRUE(SampleModels::SetGeneratorValues(
        *pFronds, {{"Lighting:Parent Puffiness:Amount", 0.5f}, {"Lighting:Parent Puffiness:Anchor", 3.0f}}));
    ASSERT_TRUE(model.Compute());
    for (CGenerator* g : model.GetGenerators())
        g->SetHidden(g != pFronds);
    model.UpdateRenderCaches(0, false);
    pFronds->SetSelected(true);
    CNode* pFocus = model.GetFocusNode();
    ASSERT_EQ(pFocus, pFronds->m_vNodes.front());
    ASSERT_FALSE(pFocus->IsSelected());
    const LumBoundingBox box = pFocus->GetBoundingBox();
    ASSERT_TRUE(box.IsValid());
    const LumVector3 centre = (box.m_vecMin + box.m_vecMax) * 0.5f;
    const LumVector3 half = box.GetExtent() * 1.5f;
    host.FrameBounds(LumBoundingBox(centre - half, centre + half));
    const uint32_t uiFlags = model.GetDrawFlags() & ~kDrawHints;
    const auto Draw = [&](bool bHelpers) {
        model.SetDrawFlags(bHelpers ? (uiFlags | kDrawHints) : uiFlags);
        const QImage image = host.Draw(model);
        if (std::getenv("SYLVA_KEEP_PICTURES") != nullptr)
            image.save(QString("overlay_puffiness_%1.png").arg(bHelpers));
        return Count(image, IsOrange);
    };
    const int nShown = Draw(true);
    const int nNoHelpers = Draw(false);
    model.SetDrawFlags(uiFlags);
    EXPECT_GT(nShown, nNoHelpers + 20) << nShown << " " << nNoHelpers;
}

}  // namespace
