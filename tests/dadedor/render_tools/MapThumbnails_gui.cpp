// The Materials pane's map thumbnails stay their own pictures: a thumbnail repainted while the
// view draws its frame (a map reloads, a shader is rebuilt) leaves the view drawing into its
// own context, so neither the view's picture (its statistics text) lands in a thumbnail nor
// the thumbnail in the view.
#include <cstdlib>

#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>
#include <QtGui/QScreen>
#include <QtOpenGL/QGLWidget>
#include <QtTest/QTest>

#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/render_tools/OpenGLPreview.h"
#include "dadedor/render_tools/OpenGLPushButton.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace
{
class MapThumbnailsTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        UseSettingsFolder(PathOf("config"));
        CApplication::SetUpIdentity();
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        QSettings settings;
        settings.setValue(QStringLiteral("MainWindow/Maximized"), false);
        settings.setValue(QStringLiteral("MainWindow/Width"), 1280);
        settings.setValue(QStringLiteral("MainWindow/Height"), 1000);
    }
};

// The share of pixels that are neither grey (the checkerboard, r = g = b within 12) nor the
// cross's red: what the missing-map picture must not have.
double ForeignShare(const QImage& image)
{
    if (image.isNull())
        return 1.0;
    int nForeign = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            const bool bGrey = std::abs(r - g) <= 12 && std::abs(g - b) <= 12;
            const bool bRed = r > g + 40 && r > b + 40;
            nForeign += !bGrey && !bRed;
        }
    return static_cast<double>(nForeign) / (image.width() * image.height());
}

QImage OnScreen(const QWidget* pWidget)
{
    const QPoint at = pWidget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), pWidget->width(), pWidget->height()).toImage();
}
}  // namespace

// The broadleaf's bark has no metallic map: its thumbnail shows the cross on the checkerboard.
// The bark's colour map reloads in the view's next frame (which repaints the thumbnails), with
// the statistics text on. Stated tolerance: at most 2 % of the thumbnail's pixels on the screen
// are neither grey nor red, and the frame's context is the view's again after a thumbnail
// repaint asked for inside it.
TEST_F(MapThumbnailsTest, AThumbnailRepaintedDuringTheViewsFrameKeepsItsPicture)
{
    // The screen is read back: no other test's window may cover this one.
    if (const int nCopy = RunOnPrivateDisplay(120000); nCopy != -2)
    {
        EXPECT_EQ(nCopy, 0) << "the thumbnail check failed or did not finish in its copy (its output is above)";
        return;
    }
    MainWindow window(true, false);
    // The program's window serves the model's requests to repaint the thumbnails.
    RecordingSysApp::Get().m_fnRepaintMaterialPreviews = [&window] { window.RepaintMaterialPreviews(); };
    window.move(0, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(PlantSample("broadleaf_tree.vpm"), false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    pTree->SetShowOverlay(true);
    Wait(1500);
    auto* pPane = qobject_cast<CAssetMaterialPane*>(window.Dock("AssetMaterialPane"));
    ASSERT_NE(pPane, nullptr);
    SMaterialAsset* pBark = nullptr;  // the pane shows the first material, the bark
    for (SMaterialAsset& material : pTree->GetModel().GetAssets().GetMaterials())
        if (material.m_sName == pPane->Form()->m_pwNameCombo->currentText().toStdString())
            pBark = &material;
    ASSERT_NE(pBark, nullptr);
    COpenGLPreview* pPreview = pPane->MapTexture(MAP_METALLIC)->Preview();
    ASSERT_TRUE(pPreview->isVisible());
    EXPECT_LE(ForeignShare(OnScreen(pPreview)), 0.02);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        pBark->m_aMaps[MAP_COLOR].Set(MAP_NEEDS_RELOAD, true);
        pTree->m_pGLWidget->updateGL();
        Wait(300);
        const QImage shown = OnScreen(pPreview);
        EXPECT_LE(ForeignShare(shown), 0.02);
        if (ForeignShare(shown) > 0.02)
            shown.save(QString::fromStdString(PathOf("metallic_thumbnail.png")));
    }

    // A repaint of the thumbnails asked for with the view's context current leaves it current.
    pTree->m_pGLWidget->makeCurrent();
    QOpenGLContext* pViewContext = QOpenGLContext::currentContext();
    ASSERT_NE(pViewContext, nullptr);
    window.RepaintMaterialPreviews();
    EXPECT_EQ(QOpenGLContext::currentContext(), pViewContext);
}
