// The asset preview in bare top-level widgets with stand-in records: the mesh, displacement and
// mask modes as pictures, the missing marker of images without data, a mesh whose anchors name
// entries outside its lists, the upright thumbnail; and the image drop button's drag rules.
#include <cmath>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include "dadedor/assets/AssetImages.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/DisplacementAsset.h"
#include "dadedor/assets/MaskAsset.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/render_tools/OpenGLPreview.h"
#include "dadedor/render_tools/OpenGLPushButton.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"

namespace
{
std::string ReferencePath(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/images/asset_preview/" + name + ".png";
}

// A W x H grid, row 0 at the bottom: a left-to-right ramp, the top row white.
AssetGrid Ramp(uint32_t uiWidth, uint32_t uiHeight)
{
    AssetGrid grid(new float[static_cast<size_t>(uiWidth) * uiHeight]);
    for (uint32_t y = 0; y < uiHeight; ++y)
        for (uint32_t x = 0; x < uiWidth; ++x)
            grid[static_cast<size_t>(y) * uiWidth + x] =
                y + 1 == uiHeight ? 1.0f : static_cast<float>(x) / static_cast<float>(uiWidth - 1) * 0.5f;
    return grid;
}

// A pyramid of four triangles over a square, with two good anchors, one at -1, one past the
// index list, one whose triangle names a vertex past the vertex list, and a framed anchor past
// the list.
SMeshAsset Pyramid()
{
    SMeshAsset mesh;
    SMeshLod& lod = mesh.m_vLods[0];
    const float afCorners[5][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1.5f}};
    for (const auto& c : afCorners)
    {
        SMeshVertex v;
        for (int k = 0; k < 3; ++k)
            v.m_afPosition[k] = c[k];
        const float fLength = std::sqrt(c[0] * c[0] + c[1] * c[1] + 1.0f);
        v.m_afNormal[0] = c[0] / fLength;
        v.m_afNormal[1] = c[1] / fLength;
        v.m_afNormal[2] = 1.0f / fLength;
        lod.m_vVertices.push_back(v);
    }
    lod.m_vIndices = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 0, 1, 99};
    const int32_t anPositions[] = {0, 6, -1, 1000, 12};
    for (int32_t nPosition : anPositions)
    {
        SMeshAnchor anchor;
        anchor.m_nId = nPosition;
        anchor.m_afValues[0] = anchor.m_afValues[1] = anchor.m_afValues[2] = 1.0f / 3.0f;
        lod.m_vAnchors.push_back(anchor);
    }
    SMeshLeafReference reference;
    reference.m_nTriangle = 13;
    lod.m_vLeafReferences.push_back(reference);
    return mesh;
}

class AssetPreviewTest : public ::testing::Test
{
protected:
    // A shown preview of the size, drawn once.
    std::unique_ptr<COpenGLPreview> Shown(int nWidth, int nHeight)
    {
        auto pPreview = std::make_unique<COpenGLPreview>();
        pPreview->resize(nWidth, nHeight);
        pPreview->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pPreview.get()));
        return pPreview;
    }
    static QImage Picture(COpenGLPreview& preview)
    {
        preview.updateGL();
        return preview.grabFrameBuffer(false);
    }
};

}  // namespace

TEST_F(AssetPreviewTest, ImageModesAsPictures)
{
    SDisplacementAsset displacement;
    displacement.m_pGrid = Ramp(100, 100);
    displacement.m_uiGridWidth = displacement.m_uiGridHeight = 100;
    SMaskAsset mask;
    mask.m_nType = 2;
    mask.m_pGrid = Ramp(32, 64);
    mask.m_uiGridWidth = 32;
    mask.m_uiGridHeight = 64;

    auto pPreview = Shown(200, 100);
    pPreview->SetDisplacement(&displacement);
    EXPECT_EQ(pPreview->GetMode(), COpenGLPreview::MODE_DISPLACEMENT);
    EXPECT_TRUE(MatchesReferenceImage(Picture(*pPreview), ReferencePath("displacement_200x100")));
    EXPECT_FALSE(pPreview->IsDirty());
    pPreview->SetMask(&mask);
    EXPECT_TRUE(MatchesReferenceImage(Picture(*pPreview), ReferencePath("mask_200x100")));
    // A texture mask of 32 x 64 asks for twice the width as height; a hidden preview for the width.
    EXPECT_EQ(pPreview->heightForWidth(100), 200);
    pPreview->hide();
    EXPECT_EQ(pPreview->heightForWidth(100), 100);
}

TEST_F(AssetPreviewTest, ImagesWithoutDataShowTheMissingMarker)
{
    auto pPreview = Shown(100, 100);
    SDisplacementAsset named;
    named.m_sFilename = "/nowhere/bark.png";
    pPreview->SetDisplacement(&named);
    const QImage marker = Picture(*pPreview);
    EXPECT_TRUE(MatchesReferenceImage(marker, ReferencePath("missing_marker_displacement")));
    // The marker's diagonal crosses the centre in red; the background is grey.
    EXPECT_GT(qRed(marker.pixel(50, 50)), 150);
    EXPECT_LT(qGreen(marker.pixel(50, 50)), 100);

    // A grid that claims a width of 0 draws the marker too, not a division by zero.
    SMaskAsset empty;
    empty.m_nType = 2;
    empty.m_pGrid = Ramp(4, 4);
    empty.m_uiGridWidth = 0;
    empty.m_uiGridHeight = 4;
    pPreview->SetMask(&empty);
    EXPECT_TRUE(MatchesReferenceImage(Picture(*pPreview), ReferencePath("missing_marker")));
    EXPECT_EQ(pPreview->heightForWidth(100), 100);

    // Without a record, and for a record without a file, only the checkered background.
    SDisplacementAsset unnamed;
    pPreview->SetDisplacement(&unnamed);
    const QImage background = Picture(*pPreview);
    EXPECT_NEAR(qRed(background.pixel(34, 50)), qGreen(background.pixel(34, 50)), 2);
}

TEST_F(AssetPreviewTest, MeshWithAnchorsOutsideItsListsDraws)
{
    const SMeshAsset mesh = Pyramid();
    auto pPreview = Shown(120, 120);
    pPreview->SetMesh(&mesh, false);
    EXPECT_EQ(pPreview->GetMode(), COpenGLPreview::MODE_MESH);
    EXPECT_TRUE(MatchesReferenceImage(Picture(*pPreview), ReferencePath("mesh_pyramid")));
    EXPECT_FALSE(pPreview->IsDirty());

    // A level without geometry that names a file: the marker; LOD past the list: background.
    SMeshAsset missing;
    missing.m_vLods[1].m_sFilename = "/nowhere/leaf.obj";
    pPreview->SetMesh(&missing, false);
    pPreview->SetLevelOfDetail(1);
    EXPECT_TRUE(MatchesReferenceImage(Picture(*pPreview), ReferencePath("missing_marker_120")));
    pPreview->SetLevelOfDetail(7);
    const QImage background = Picture(*pPreview);
    EXPECT_NEAR(qRed(background.pixel(60, 60)), qGreen(background.pixel(60, 60)), 2);
}

TEST_F(AssetPreviewTest, ThumbnailIsUprightAndKeepsTheWidgetSize)
{
    // The upper half white, the lower half black (row 0 is the bottom row).
    SDisplacementAsset displacement;
    displacement.m_pGrid = AssetGrid(new float[64]);
    for (int i = 0; i < 64; ++i)
        displacement.m_pGrid[i] = i >= 32 ? 1.0f : 0.0f;
    displacement.m_uiGridWidth = displacement.m_uiGridHeight = 8;
    auto pPreview = Shown(120, 80);
    pPreview->SetDisplacement(&displacement);
    const QPixmap first = pPreview->RenderThumbnail();
    ASSERT_FALSE(first.isNull());
    const QImage thumbnail = first.toImage();
    EXPECT_EQ(thumbnail.size(), QSize(50, 50));
    EXPECT_EQ(pPreview->size(), QSize(120, 80));
    // Row 0 of the thumbnail is the top of the view.
    EXPECT_GT(qGreen(thumbnail.pixel(25, 10)), 240);
    EXPECT_LT(qGreen(thumbnail.pixel(25, 40)), 40);
    // The buffer is kept: a second thumbnail is the same picture.
    EXPECT_EQ(pPreview->RenderThumbnail().toImage(), thumbnail);
    // The widget still draws at its own size.
    EXPECT_EQ(Picture(*pPreview).size(), QSize(120, 80));
}

TEST_F(AssetPreviewTest, MouseKeepsZoomAndPitchInsideTheirLimits)
{
    SDisplacementAsset displacement;
    displacement.m_pGrid = Ramp(16, 16);
    displacement.m_uiGridWidth = displacement.m_uiGridHeight = 16;
    auto pPreview = Shown(100, 100);
    pPreview->SetDisplacement(&displacement);
    QWheelEvent wheel(QPointF(50, 50), pPreview->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, 1200),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pPreview.get(), &wheel);
    EXPECT_FLOAT_EQ(pPreview->GetView()[0], 1.0f);
    QWheelEvent back(QPointF(50, 50), pPreview->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -2000),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pPreview.get(), &back);
    EXPECT_FLOAT_EQ(pPreview->GetView()[0], 3.0f);
    QTest::mouseDClick(pPreview.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_FLOAT_EQ(pPreview->GetView()[0], 1.0f);

    pPreview->SetMaterial(nullptr);
    EXPECT_FLOAT_EQ(pPreview->GetView()[1], -1.7278761f);
    QTest::mousePress(pPreview.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 5000), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pPreview.get(), &move);
    QTest::mouseRelease(pPreview.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 5000));
    EXPECT_FLOAT_EQ(pPreview->GetView()[1], -0.31415927f);
    // A right click outside the mesh mode opens no menu (the test would wait on it).
    QTest::mouseClick(pPreview.get(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// ---- image drop button ----

namespace
{
QMimeData* Urls(const QList<QUrl>& urls)
{
    auto* pData = new QMimeData;
    pData->setUrls(urls);
    return pData;
}

// Whether a drag of the URLs onto the target is accepted.
bool DragAccepted(QWidget* pTarget, const QList<QUrl>& urls)
{
    std::unique_ptr<QMimeData> pData(Urls(urls));
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, pData.get(), Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(pTarget, &event);
    return event.isAccepted();
}

void Drop(QWidget* pTarget, const QList<QUrl>& urls)
{
    std::unique_ptr<QMimeData> pData(Urls(urls));
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, pData.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &event);
}
}  // namespace

TEST(OpenGLPushButtonTest, AcceptsLocalImageFilesOnly)
{
    COpenGLPushButton button;
    button.resize(64, 64);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    button.SetAcceptDrops(true);
    const QUrl leaf = QUrl::fromLocalFile("/maps/leaf.PNG");
    const struct
    {
        QList<QUrl> urls;
        bool bAccepted;
    } cases[] = {
        {{leaf}, true},
        {{QUrl::fromLocalFile("/maps/bark.tiff")}, true},
        {{QUrl::fromLocalFile("/maps/leaf.psd")}, false},
        {{QUrl::fromLocalFile("/maps/leaf")}, false},
        {{QUrl::fromLocalFile("/maps.v2/leaf")}, false},
        {{QUrl("http://example.com/leaf.png")}, false},
        {{QUrl::fromLocalFile("/maps/leaf.psd"), leaf}, false},  // only the first counts
        {{leaf, QUrl::fromLocalFile("/maps/leaf.psd")}, true},
    };
    for (const auto& c : cases)
    {
        const QString first = c.urls.first().toString();
        EXPECT_EQ(DragAccepted(&button, c.urls), c.bAccepted) << first.toStdString();
        // Over the preview the same as over the frame.
        EXPECT_EQ(DragAccepted(button.Preview(), c.urls), c.bAccepted) << first.toStdString();
    }

    QSignalSpy dropped(&button, &COpenGLPushButton::FileDropped);
    Drop(&button, {leaf, QUrl::fromLocalFile("/maps/second.png")});
    Drop(button.Preview(), {QUrl("http://example.com/leaf.png")});
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toString(), QStringLiteral("/maps/leaf.PNG"));

    button.SetAcceptDrops(false);
    EXPECT_FALSE(DragAccepted(&button, {leaf}));
    EXPECT_FALSE(DragAccepted(button.Preview(), {leaf}));
    Drop(&button, {leaf});
    EXPECT_EQ(dropped.count(), 1);
}

TEST(OpenGLPushButtonTest, PreviewFollowsTheButtonAndPassesClicks)
{
    COpenGLPushButton button;
    button.resize(64, 64);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    EXPECT_EQ(button.objectName(), QStringLiteral("OpenGLPushButton"));
    EXPECT_FALSE(button.Preview()->isVisible());
    EXPECT_EQ(button.Preview()->focusPolicy(), Qt::NoFocus);

    button.UpdatePreview(nullptr, 3);
    EXPECT_TRUE(button.Preview()->isVisible());
    EXPECT_EQ(button.Preview()->GetMode(), COpenGLPreview::MODE_MATERIAL_MAP);
    EXPECT_EQ(button.Preview()->GetMapSlot(), 3);
    EXPECT_TRUE(button.Preview()->IsAutoFit());

    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, button.Preview()->geometry().center());
    EXPECT_EQ(clicked.count(), 1);
    // The preview takes no mouse event of its own: the button is what lies under the pointer
    // (asked of the widget, not of the display server, whose window places lag under load).
    EXPECT_EQ(button.childAt(button.Preview()->geometry().center()), nullptr);

    button.setEnabled(false);
    button.UpdatePreview(nullptr, 3);
    EXPECT_FALSE(button.Preview()->isVisible());
}

// The material and map modes draw through the current tree window's programs: a stand-in
// material (a 64 x 32 colour picture with an alpha ramp) added to a sample's library, on the
// preview object and as its colour and opacity maps fitted into the widget.
TEST(AssetPreviewModelTest, MaterialAndMapModesInTheMainWindow)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sylva-preview-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder / "config").string()));
    CApplication::SetUpIdentity();
    RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
    QImage picture(64, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgba(x * 4, 255 - y * 8, (x / 8 + y / 8) % 2 == 0 ? 40 : 200, x * 4));
    const std::string image = (folder / "leaf.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(image)));

    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(SampleModel("two_level_tree.vpm"), false));
    Wait(300);
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    ASSERT_NE(pTree, nullptr);
    CAssets& assets = pTree->GetModel().GetAssets();
    const uint32_t uiPosition = assets.AddMaterial("Stand-in", -1);
    ASSERT_LT(uiPosition, assets.GetMaterials().size());
    SMaterialAsset* pMaterial = &assets.GetMaterials()[uiPosition];
    for (int nSlot : {MAP_COLOR, MAP_OPACITY})
    {
        SMaterialMap& map = pMaterial->m_aMaps[nSlot];
        map.m_sTexFilename = image;
        map.m_nTexSource = nSlot == MAP_OPACITY ? IMAGE_CHANNEL_ALPHA : 1;
        map.Set(MAP_TEX_ENABLED | MAP_NEEDS_RELOAD | MAP_LOAD_IMMEDIATELY, true);
    }

    COpenGLPreview preview;
    preview.resize(128, 96);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    preview.SetMaterial(pMaterial);
    preview.updateGL();
    Wait(200);
    preview.updateGL();
    EXPECT_TRUE(MatchesReferenceImage(preview.grabFrameBuffer(false), ReferencePath("material_leaf")));
    EXPECT_TRUE(preview.sizePolicy().hasHeightForWidth());
    EXPECT_TRUE(MatchesReferenceImage(preview.RenderThumbnail().toImage(), ReferencePath("material_leaf_thumbnail")));

    preview.SetMaterialMap(pMaterial, MAP_COLOR, true);
    preview.MarkMapDirty();
    preview.updateGL();
    EXPECT_EQ(pMaterial->m_aMaps[MAP_COLOR].m_fTexSizeX, 64.0f);
    EXPECT_EQ(pMaterial->m_aMaps[MAP_COLOR].m_fTexSizeY, 32.0f);
    EXPECT_TRUE(MatchesReferenceImage(preview.grabFrameBuffer(false), ReferencePath("map_leaf_color")));
    preview.SetMaterialMap(pMaterial, MAP_OPACITY, false);
    preview.updateGL();
    EXPECT_TRUE(MatchesReferenceImage(preview.grabFrameBuffer(false), ReferencePath("map_leaf_opacity")));
    // A slot whose image failed to load shows the marker.
    pMaterial->m_aMaps[MAP_GLOSS].Set(MAP_FILE_MISSING, true);
    preview.SetMaterialMap(pMaterial, MAP_GLOSS, false);
    preview.updateGL();
    const QImage marker = preview.grabFrameBuffer(false);
    EXPECT_GT(qRed(marker.pixel(64, 48)), 150);
    EXPECT_LT(qGreen(marker.pixel(64, 48)), 100);
    pMaterial->m_aMaps[MAP_GLOSS].Set(MAP_FILE_MISSING, false);

    // The library grows and moves its records: the preview finds its material again by ID,
    // and once the material is removed it draws none (the bare background).
    preview.SetMaterialMap(nullptr, MAP_COLOR, true);
    preview.updateGL();
    const QImage empty = preview.grabFrameBuffer(false);
    assets.RebuildIdMaps();
    preview.SetMaterialMap(pMaterial, MAP_COLOR, true);
    preview.MarkMapDirty();
    preview.updateGL();
    const QImage shown = preview.grabFrameBuffer(false);
    EXPECT_NE(shown, empty);
    const int32_t nId = pMaterial->m_nID;
    for (const size_t nCapacity = assets.GetMaterials().capacity(); assets.GetMaterials().capacity() == nCapacity;)
        assets.AddMaterial("Filler", -1);
    assets.RebuildIdMaps();
    ASSERT_NE(assets.GetMaterial(nId), pMaterial);
    preview.updateGL();
    EXPECT_EQ(preview.grabFrameBuffer(false), shown);
    for (uint32_t i = 0; i < assets.GetMaterials().size(); ++i)
        if (assets.GetMaterials()[i].m_nID == nId)
            assets.RemoveMaterial(i);
    assets.RebuildIdMaps();
    preview.updateGL();
    EXPECT_EQ(preview.grabFrameBuffer(false), empty);
    std::filesystem::remove_all(folder);
}
