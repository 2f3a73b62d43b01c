// The context menu's "Level of detail" entries on a window whose tree has three dynamic levels
// and branches that lose radial segments with the level: each entry flips its Tree property
// as one undo step and shows it checked; with "Dynamic LOD" on, the view draws a coarser level
// once the camera has moved away from the tree, and full detail when framed or when it is off.
#include <GL/glew.h>

#include <QtGui/QImage>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

#include <cstdlib>
#include <memory>
#include <string>

#include "dadedor/3d_display_system/Projection.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/gl/Lum3dCamera.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/LodCurves.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int kSide = 256;
constexpr int kTolerance = 8;

QMenu* Submenu(QMenu* pMenu, const char* pszTitle)
{
    for (QAction* pAction : pMenu->actions())
        if (pAction->menu() != nullptr && pAction->text() == QLatin1String(pszTitle))
            return pAction->menu();
    return nullptr;
}

QAction* Entry(QMenu* pMenu, const char* pszText)
{
    for (QAction* pAction : pMenu != nullptr ? pMenu->actions() : QList<QAction*>())
        if (pAction->text() == QLatin1String(pszText))
            return pAction;
    return nullptr;
}

class TreeWindowLodTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        InstallCurvePropertyFactory(RecordingSysApp::Get());
        ASSERT_TRUE(m_gl.IsReady());
        m_gl.MakeCurrent();
        // A tree with three dynamic levels (off); its branches keep a third of their radial
        // segments at the coarsest level.
        ASSERT_TRUE(m_window.Load(SYLVA_TEST_DATA_DIR "/models/two_level_tree.vpm"));
        KeepAThirdOfTheRadialSegmentsAtTheCoarsestLevel(m_window.GetModel());
        CGenerator* pTree = m_window.GetModel().GetRootNode()->GetGenerator();
        ASSERT_TRUE(SampleModels::SetGeneratorValues(*pTree, {{"Dynamic LOD:Number", 3.0f}}));
        m_window.GetModel().RequestCompute();
        m_window.SetShowOverlay(false);
        m_window.OnInitializeGL();
        m_window.OnResize(kSide, kSide);
        Frame();
    }
    void TearDown() override
    {
        RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
        SylvaFileTest::TearDown();
    }
    // Two frames: the first runs the requested compute, the second draws what it left.
    QImage Frame()
    {
        m_gl.MakeCurrent();
        m_window.RenderFrame();
        m_window.RenderFrame();
        glFinish();
        QImage picture(kSide, kSide, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
        return picture.mirrored();
    }
    // The current pane's camera at fFactor times its distance from the model's centre.
    void MoveCamera(float fFactor)
    {
        C3dDisplaySystem& display = m_window.Display();
        auto* pCamera = dynamic_cast<Lum3dCamera*>(display.GetProjection(display.GetCurrentPane())->GetCamera());
        ASSERT_NE(pCamera, nullptr);
        const LumBoundingBox& box = m_window.GetModel().GetBoundingBox();
        const LumVector3 centre = (box.m_vecMin + box.m_vecMax) * 0.5f;
        LumMatrix4 m;
        pCamera->GetMatrix(m);
        const LumVector3 at = centre + (m.GetTranslation() - centre) * fFactor;
        m[12] = at.x;
        m[13] = at.y;
        m[14] = at.z;
        ASSERT_TRUE(pCamera->SetFromMatrix(m));
    }
    bool TreeBool(const char* pszName)
    {
        LumProperty* pProperty = m_window.GetModel().GetRootNode()->GetGenerator()->FindProperty(pszName);
        EXPECT_NE(pProperty, nullptr) << pszName;
        if (pProperty == nullptr)
            return false;
        pProperty->Refresh();
        return pProperty->GetRawValue().m_ucBool != 0;
    }
    int ShownLod() { return m_window.GetModel().GetDrawState().m_nShownLod; }
    static void Keep(const QImage& picture, const char* pszName, bool bFailed)
    {
        if (bFailed || std::getenv("SYLVA_KEEP_PICTURES") != nullptr)
            ImageCompareDetail::WriteFailureImages(picture, QImage(), QImage(), pszName);
    }

    GlTestWidget m_gl{kSide, kSide};
    CTreeWindow m_window;
};

// Each entry flips its property, shows it checked in the next menu and is one undo step that
// undo takes back.
TEST_F(TreeWindowLodTest, EachEntryFlipsItsTreePropertyAsOneUndoStep)
{
    const struct
    {
        const char* m_pszEntry;
        const char* m_pszProperty;
    } cases[] = {{"Dynamic LOD", "Dynamic LOD:Enabled"},
                 {"Interactive degradation", "Interactive Degradation:Enabled"},
                 {"Low detail navigation", "Interactive Degradation:Low detail navigation"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszEntry);
        std::unique_ptr<QMenu> pMenu(m_window.BuildContextMenu());
        QAction* pAction = Entry(Submenu(pMenu.get(), "Level of detail"), c.m_pszEntry);
        ASSERT_NE(pAction, nullptr);
        ASSERT_TRUE(pAction->isEnabled());
        ASSERT_TRUE(pAction->isCheckable());
        EXPECT_FALSE(pAction->isChecked());
        ASSERT_FALSE(TreeBool(c.m_pszProperty));
        const size_t uiSteps = m_window.GetUndoStack().size();

        pAction->trigger();
        EXPECT_TRUE(TreeBool(c.m_pszProperty));
        ASSERT_EQ(m_window.GetUndoStack().size(), uiSteps + 1);
        EXPECT_EQ(m_window.GetUndoStack().back().m_sDescription, "property change");
        pMenu.reset(m_window.BuildContextMenu());
        pAction = Entry(Submenu(pMenu.get(), "Level of detail"), c.m_pszEntry);
        ASSERT_NE(pAction, nullptr);
        EXPECT_TRUE(pAction->isChecked());

        m_window.Undo();
        Frame();
        EXPECT_FALSE(TreeBool(c.m_pszProperty));
        pMenu.reset(m_window.BuildContextMenu());
        EXPECT_FALSE(Entry(Submenu(pMenu.get(), "Level of detail"), c.m_pszEntry)->isChecked());
    }
}

// Off, the view draws full detail wherever the camera is; on, the model keeps three levels and
// the view draws a coarser one when the tree is small on screen, full detail when it fills the
// view; off again (the entry, then undo of it), full detail.
TEST_F(TreeWindowLodTest, DynamicLodDrawsACoarserLevelWhenTheTreeIsSmallOnScreen)
{
    CTreeModel& model = m_window.GetModel();
    EXPECT_EQ(model.GetLodCount(), 1);
    EXPECT_FALSE(model.IsLodPreviewOn());
    const QImage framedFull = Frame();
    EXPECT_EQ(ShownLod(), 0);
    MoveCamera(3.0f);
    const QImage farFull = Frame();
    EXPECT_EQ(ShownLod(), 0);

    std::unique_ptr<QMenu> pMenu(m_window.BuildContextMenu());
    Entry(Submenu(pMenu.get(), "Level of detail"), "Dynamic LOD")->trigger();
    const QImage farCoarse = Frame();
    EXPECT_EQ(model.GetLodCount(), 3);
    EXPECT_TRUE(model.IsLodPreviewOn());
    EXPECT_GT(model.GetDynamicLod().m_fValue, 0.0f);
    EXPECT_GE(ShownLod(), 1);
    const long nChanged = CountColourDifferences(farFull, farCoarse, kTolerance);
    Keep(farFull, "dynamic_lod_far_full", nChanged < 20);
    Keep(farCoarse, "dynamic_lod_far_coarse", nChanged < 20);
    EXPECT_GE(nChanged, 20);

    // Framed again, the tree fills the view: full detail.
    m_window.Zoom(0);
    const QImage framedOn = Frame();
    EXPECT_EQ(ShownLod(), 0);
    const long nFramed = CountColourDifferences(framedFull, framedOn, kTolerance);
    Keep(framedOn, "dynamic_lod_framed_on", nFramed > kSide * kSide / 100);
    EXPECT_LE(nFramed, kSide * kSide / 100);

    // Off from the menu, then on again by undoing that step: far away, full detail and then
    // the coarser level again.
    MoveCamera(3.0f);
    Frame();
    ASSERT_GE(ShownLod(), 1);
    pMenu.reset(m_window.BuildContextMenu());
    Entry(Submenu(pMenu.get(), "Level of detail"), "Dynamic LOD")->trigger();
    const QImage farOff = Frame();
    EXPECT_FALSE(model.IsLodPreviewOn());
    EXPECT_EQ(model.GetLodCount(), 1);
    EXPECT_EQ(ShownLod(), 0);
    const long nOff = CountColourDifferences(farFull, farOff, kTolerance);
    Keep(farOff, "dynamic_lod_far_off", nOff > kSide * kSide / 100);
    EXPECT_LE(nOff, kSide * kSide / 100);
    m_window.Undo();
    Frame();
    EXPECT_TRUE(model.IsLodPreviewOn());
    EXPECT_GE(ShownLod(), 1);
}

}  // namespace
