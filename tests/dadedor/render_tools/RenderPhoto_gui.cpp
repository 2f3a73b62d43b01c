// "Render Photo" on a sample in the main window: the size rules, the first preview after one
// refresh tick, the focus click at the edge, Ok's PNG against a reference and the clipboard's
// image, Ok pressed again inside a render, a file name that cannot be written, and the wind
// switch and selection after the render. Each test runs in its own process and settings folder.
#include <filesystem>

#include <FreeImage.h>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include "dadedor/generation/Generator.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ThumbWheelNumber.h"
#include "dadedor/render_tools/ImageFileDialog.h"
#include "dadedor/render_tools/PhotoPreview.h"
#include "dadedor/render_tools/RenderPhotoDialog.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/MainWindowFileTest.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace
{
std::string ReferencePath(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/images/render_photo/" + name + ".png";
}

class RenderPhotoTest : public MainWindowFileTest
{
protected:
    // The dialog bound to the window, shown, with the aspect lock off and the photo size set.
    static void Start(CRenderPhotoDialog& dialog, CTreeWindow* pTree, int nWidth, int nHeight)
    {
        dialog.Bind(pTree);
        dialog.resize(700, 420);
        dialog.show();
        Ui_CRenderPhotoDialog& ui = *dialog.Form();
        ui.m_pAspectRatio->setChecked(false);
        ui.m_pWidth->setValue(nWidth);
        ui.m_pHeight->setValue(nHeight);
    }
    // Waits until the preview shows an image (one tick after Bind).
    static bool WaitForPreview(CRenderPhotoDialog& dialog)
    {
        return QTest::qWaitFor([&dialog] { return dialog.Form()->m_pPreview->GetImage() != nullptr; }, 60000);
    }
};
}  // namespace

TEST_F(RenderPhotoTest, SizesFollowTheViewTheLimitAndTheAspect)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderPhotoDialog dialog(&window);
    EXPECT_GE(dialog.GetSizeLimit(), 8);
    dialog.SetSizeLimit(4096);
    Ui_CRenderPhotoDialog& ui = *dialog.Form();

    // The first use takes the capped view size into the boxes.
    pTree->Display().OnResize(5000, 2500);
    dialog.Bind(pTree);
    EXPECT_EQ(ui.m_pWidth->value(), 4096);
    EXPECT_EQ(ui.m_pHeight->value(), 2048);
    // Ok and To Clipboard are usable before the first preview.
    EXPECT_TRUE(ui.m_pOk->isEnabled());
    EXPECT_TRUE(ui.m_pToClipboard->isEnabled());

    // A later use keeps the boxes; Current takes the new view size.
    pTree->Display().OnResize(800, 600);
    dialog.Bind(pTree);
    EXPECT_EQ(ui.m_pWidth->value(), 4096);
    ui.m_pCurrent->click();
    EXPECT_EQ(ui.m_pWidth->value(), 800);
    EXPECT_EQ(ui.m_pHeight->value(), 600);

    // With the aspect kept: 1000 wide gives 750 high, 300 high gives 400 wide.
    ASSERT_TRUE(ui.m_pAspectRatio->isChecked());
    ui.m_pWidth->setValue(1000);
    EXPECT_EQ(ui.m_pHeight->value(), 750);
    ui.m_pHeight->setValue(300);
    EXPECT_EQ(ui.m_pWidth->value(), 400);

    // x2 stops at the limit, half of 9 at the minimum 8.
    ui.m_pAspectRatio->setChecked(false);
    ui.m_pWidth->setValue(3000);
    ui.m_pDouble->click();
    EXPECT_EQ(ui.m_pWidth->value(), 4096);
    ui.m_pWidth->setValue(9);
    ui.m_pHalf->click();
    EXPECT_EQ(ui.m_pWidth->value(), 8);

    // A view without size leaves the boxes as they are.
    ui.m_pAspectRatio->setChecked(true);
    pTree->Display().OnResize(0, 0);
    ui.m_pWidth->setValue(640);
    EXPECT_EQ(ui.m_pWidth->value(), 640);
    EXPECT_EQ(ui.m_pHeight->value(), 300);
}

TEST_F(RenderPhotoTest, PreviewFocusOkAndClipboard)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CTreeModel& model = pTree->GetModel();
    // The wind on and a generator selected before the render.
    CFan* pFan = model.GetFan();
    ASSERT_NE(pFan, nullptr);
    LumProperty* pEnabled = pFan->FindProperty("Settings:Enabled");
    ASSERT_NE(pEnabled, nullptr);
    pEnabled->Refresh();
    if (pEnabled->GetRawValue().m_ucBool == 0)
        pFan->ToggleEnabled();
    ASSERT_FALSE(model.GetGenerators().empty());
    CGenerator* pGenerator = model.GetGenerators().back();
    pGenerator->SetSelected(true);

    CRenderPhotoDialog dialog(&window);
    Start(dialog, pTree, 160, 120);
    Ui_CRenderPhotoDialog& ui = *dialog.Form();
    ASSERT_TRUE(WaitForPreview(dialog));
    EXPECT_TRUE(ui.m_pOk->isEnabled());
    ASSERT_NE(dialog.GetDepthMap(), nullptr);
    ASSERT_NE(dialog.GetAccumulatedPhoto(), nullptr);

    // A click at the top-right corner of the image focuses on the depth map's last row and column.
    FIBITMAP* pDepth = const_cast<FIBITMAP*>(dialog.GetDepthMap());
    const int nDepthWidth = static_cast<int>(FreeImage_GetWidth(pDepth));
    const int nDepthHeight = static_cast<int>(FreeImage_GetHeight(pDepth));
    const float fCorner =
        reinterpret_cast<const float*>(FreeImage_GetScanLine(pDepth, nDepthHeight - 1))[nDepthWidth - 1];
    FIBITMAP* pShown = ui.m_pPreview->GetImage();
    const QPoint corner = ui.m_pPreview->ImageOffset() + QPoint(static_cast<int>(FreeImage_GetWidth(pShown)) - 1, 0);
    QTest::mouseClick(ui.m_pPreview, Qt::LeftButton, Qt::NoModifier, corner);
    EXPECT_NEAR(ui.m_pFocusDistance->value(), fCorner, 0.001);

    // Focus on the trunk near the bottom centre, then Ok: a PNG of the boxes' size. Ok pressed again
    // inside the render (its events run meanwhile) is ignored.
    dialog.PreviewClicked(0.5f, 0.15f);
    ui.m_pFocusMaxBlur->SetValue(0.1f, false);
    const std::string path = PathOf("photo.png");
    int nAsked = 0;
    SetSaveFileNameHook([&](const QString&, const QString&, const QString& suggestion) {
        ++nAsked;
        EXPECT_EQ(suggestion, QStringLiteral("two_level_tree.png"));
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.Form()->m_pOk->click(); });
        return QString::fromStdString(path);
    });
    ui.m_pOk->click();
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(dialog.SavedCount(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetAccumulatedPhoto(), nullptr);
    const QImage photo(QString::fromStdString(path));
    ASSERT_EQ(photo.size(), QSize(160, 120));
    EXPECT_TRUE(MatchesReferenceImage(photo, ReferencePath("two_level_tree_160x120"), 8, 0.01));

    // The wind switch and the selection are as before the render.
    pEnabled->Refresh();
    EXPECT_NE(pEnabled->GetRawValue().m_ucBool, 0);
    EXPECT_TRUE(pGenerator->IsSelected());

    // To Clipboard: the same photo, upright.
    SetSaveFileNameHook(nullptr);
    Start(dialog, pTree, 160, 120);
    dialog.PreviewClicked(0.5f, 0.15f);  // no depth map yet: nothing happens
    ASSERT_TRUE(WaitForPreview(dialog));
    dialog.PreviewClicked(0.5f, 0.15f);
    Wait(50);
    ui.m_pToClipboard->click();
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(160, 120));
    EXPECT_TRUE(MatchesReferenceImage(copied, ReferencePath("two_level_tree_160x120"), 8, 0.01));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(RenderPhotoTest, AFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderPhotoDialog dialog(&window);
    Start(dialog, pTree, 64, 48);
    ASSERT_TRUE(WaitForPreview(dialog));
    RecordingSysApp::Get().ClearMessages();
    const struct
    {
        std::string m_sPath;
        const char* m_pszReason;
    } cases[] = {
        {PathOf("photo.xyz"), "no image format that can be written"},
        {PathOf("missing/photo.png"), "could not be written"},
    };
    for (const auto& c : cases)
    {
        SetSaveFileNameHook([&c](const QString&, const QString&, const QString&) {
            return QString::fromStdString(c.m_sPath);
        });
        dialog.Form()->m_pOk->click();
        EXPECT_TRUE(dialog.isVisible()) << c.m_sPath;
        EXPECT_FALSE(std::filesystem::exists(c.m_sPath)) << c.m_sPath;
        const std::string text = RecordingSysApp::Get().AllText();
        EXPECT_NE(text.find(c.m_sPath), std::string::npos) << text;
        EXPECT_NE(text.find(c.m_pszReason), std::string::npos) << text;
    }
    EXPECT_EQ(dialog.SavedCount(), 0);
    for (const std::string& name : Listing())
        EXPECT_EQ(name.find("photo"), std::string::npos) << name;  // no temporary file left
}

// Ok in each of the five formats: ImageMagick reads every file with the chosen size and format
// (BMP3: the Windows 3 bitmap FreeImage writes).
TEST_F(RenderPhotoTest, OkWritesEachOfTheFiveFormats)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderPhotoDialog dialog(&window);
    const struct
    {
        const char* m_pszName;
        const char* m_pszFormat;
    } cases[] = {{"photo.bmp", "BMP3"}, {"photo.jpg", "JPEG"}, {"photo.png", "PNG"}, {"photo.tga", "TGA"},
                 {"photo.tif", "TIFF"}};
    for (const auto& c : cases)
    {
        Start(dialog, pTree, 72, 40);
        ASSERT_TRUE(WaitForPreview(dialog)) << c.m_pszName;
        const std::string path = PathOf(c.m_pszName);
        SetSaveFileNameHook([&path](const QString&, const QString&, const QString&) {
            return QString::fromStdString(path);
        });
        dialog.Form()->m_pOk->click();
        std::string output;
        ASSERT_EQ(RunTool({"identify", "-format", "%m %w %h", path}, output), 0) << c.m_pszName;
        EXPECT_EQ(output, std::string(c.m_pszFormat) + " 72 40");
    }
}
