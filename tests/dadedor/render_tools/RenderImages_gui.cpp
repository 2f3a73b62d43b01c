// "Render Images" on a sample in the main window: the dialog's row, size and frame rules; images
// written through the file question's answer hook (checked with ImageMagick and OpenEXR's
// tools); the refusals and failures that name their cause; and the thumbnail a save embeds.
// Each test runs in its own process with its own settings folder.
#include <cstdio>
#include <filesystem>

#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "dadedor/3d_display_system/ShaderSources.h"
#include "dadedor/dialogs/ProgressDialog.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/render_tools/ImageFileDialog.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/MainWindowFileTest.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace
{
// The standard output of a shell command.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buffer[512];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

class RenderImagesTest : public MainWindowFileTest
{
protected:
    void SetUp() override
    {
        MainWindowFileTest::SetUp();
        InstallApplicationFont();
    }
    void TearDown() override
    {
        SetShaderErrorPresenter(nullptr);
        MainWindowFileTest::TearDown();
    }
    void Answer(const std::string& path)
    {
        SetSaveFileNameHook([path](const QString&, const QString&, const QString&) {
            return QString::fromStdString(path);
        });
    }
    static bool Logged(const std::string& text)
    {
        return RecordingSysApp::Get().AllText().find(text) != std::string::npos;
    }
    // The dialog prepared for the task, its size set with the aspect lock off.
    static Ui_RenderModeImageDialog& Sized(CRenderModeImageDialog& dialog, CTreeWindow* pTree, int nTask, int nWidth,
                                           int nHeight)
    {
        dialog.Prepare(pTree, nTask);
        Ui_RenderModeImageDialog& ui = *dialog.Form();
        ui.m_pAspectRatio->setChecked(false);
        ui.m_pWidth->setValue(nWidth);
        ui.m_pHeight->setValue(nHeight);
        return ui;
    }
    static std::vector<QString> Suffixes(const CRenderModeImageDialog& dialog)
    {
        std::vector<QString> v;
        for (CRenderModeImage* pRow : dialog.Rows())
            v.push_back(pRow->m_pUi->m_pSuffix->text());
        return v;
    }
    static std::vector<QString> Titles(const CRenderModeImageDialog& dialog)
    {
        std::vector<QString> v;
        for (CRenderModeImage* pRow : dialog.Rows())
            v.push_back(pRow->m_pUi->m_pName->title());
        return v;
    }
    static CDisplaySystemWidget* CurrentView(MainWindow& window)
    {
        QMdiSubWindow* pSub = window.MdiArea()->currentSubWindow();
        auto* pGroup = pSub != nullptr ? qobject_cast<CDisplaySystemGroupWidget*>(pSub->widget()) : nullptr;
        return pGroup != nullptr ? pGroup->GlWidget() : nullptr;
    }
    static QImage ViewPicture(MainWindow& window)
    {
        CDisplaySystemWidget* pView = CurrentView(window);
        if (pView == nullptr)
            return QImage();
        pView->makeCurrent();
        pView->updateGL();
        pView->updateGL();
        return pView->grabFrameBuffer(false);
    }
    // The thumbnail bytes of a saved model ("<none>" when the elements are missing).
    static std::string SavedThumbnail(const std::string& path, int& nSize)
    {
        LumMasterXMLInterface xml;
        nSize = -1;
        if (!xml.LoadFile(path))
            return "<none>";
        nSize = xml.ReadChildInt("ThumbnailSize", -1);
        std::string bytes(static_cast<size_t>(std::max(nSize, 0)), '\0');
        if (nSize > 0 && !xml.ReadChildBinary("Thumbnail", bytes.data(), bytes.size()))
            return "<none>";
        return bytes;
    }
};
}  // namespace

// Without the hook the image save question is the main window's file question: its dialog,
// the folder remembered for the filter, the preselected filter and the filter's extension for a
// name typed without one; the render flag is cleared when it ends, also when cancelled.
TEST_F(RenderImagesTest, TheSaveQuestionIsTheMainWindowsFileQuestion)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString filter = QStringLiteral("Bitmap (*.bmp);;Portable Network Graphics (*.png);;");
    const QString png = QStringLiteral("Portable Network Graphics (*.png)");
    std::filesystem::create_directories(PathOf("pictures"));
    QSettings().setValue(QStringLiteral("FilterDirectories/") + filter, QString::fromStdString(PathOf("pictures")));

    SFileDialogSeen seen;
    AnswerFileDialog(QString::fromStdString(PathOf("pictures/shot")), &seen);
    window.SetRenderInProgress(true);
    EXPECT_EQ(AskSaveFileName(&window, QStringLiteral("Save Image"), filter, QStringLiteral("tree.png"), png).toStdString(),
              PathOf("pictures/shot.png"));
    ASSERT_TRUE(seen.m_bShown);
    EXPECT_EQ(seen.m_sCaption, "Save Image");
    EXPECT_EQ(seen.m_sSelectedFilter, png);
    EXPECT_EQ(seen.m_sDirectory.toStdString(), PathOf("pictures"));
    ASSERT_EQ(seen.m_vSelectedFiles.size(), 1);
    EXPECT_EQ(seen.m_vSelectedFiles.front().toStdString(), PathOf("pictures/tree.png"));
    EXPECT_FALSE(window.IsRenderInProgress());

    window.SetRenderInProgress(true);
    AnswerFileDialog(QString());
    EXPECT_TRUE(AskSaveFileName(&window, QStringLiteral("Save Image"), filter, QStringLiteral("tree.png"), png).isEmpty());
    EXPECT_FALSE(window.IsRenderInProgress());
}

// The dialog the window's "Export image..." and "Export material..." run opens whole (at
// least at the size its contents ask for) and Return accepts it wherever the focus is, a
// button of its own included: each Return asks the save question once. A picture of the
// dialog is written beside the test's files.
TEST_F(RenderImagesTest, TheDialogOpensWholeAndReturnAcceptsIt)
{
    MainWindow window(true, false);
    ASSERT_NE(Open(window, "two_level_tree.vpm"), nullptr);
    int nAsked = 0;
    SetSaveFileNameHook([&nAsked](const QString&, const QString&, const QString&) {
        ++nAsked;
        return QString();  // cancelled: the dialog stays for the next key
    });
    for (const char* pszAction : {"actionExport_image", "actionExport_material"})
    {
        SCOPED_TRACE(pszAction);
        bool bAnswered = false;
        AnswerNextModal<CRenderModeImageDialog>(
            [&](CRenderModeImageDialog* pDialog) {
                bAnswered = true;
                EXPECT_GE(pDialog->width(), pDialog->sizeHint().width());
                EXPECT_GE(pDialog->height(), pDialog->sizeHint().height());
                EXPECT_GE(pDialog->width(), pDialog->minimumSizeHint().width());
                EXPECT_GE(pDialog->height(), pDialog->minimumSizeHint().height());
                pDialog->grab().save(QString::fromStdString(PathOf(std::string(pszAction) + ".png")));
                Ui_RenderModeImageDialog& ui = *pDialog->Form();
                EXPECT_FALSE(pDialog->Rows().empty());
                if (pDialog->Rows().empty())
                {
                    pDialog->reject();
                    return;
                }
                Ui_RenderModeImage& row = *pDialog->Rows().front()->m_pUi;
                const size_t nRows = pDialog->Rows().size();
                QWidget* const apFocus[] = {ui.m_pAspectRatio, ui.m_pWidth, ui.m_pAddImage, row.m_pSuffix,
                                            row.m_pRGB, row.m_pBackgroundRGB};
                for (QWidget* pFocus : apFocus)
                {
                    SCOPED_TRACE(pFocus->objectName().toStdString());
                    pFocus->setFocus(Qt::TabFocusReason);
                    EXPECT_TRUE(QTest::qWaitFor([pFocus] { return pFocus->hasFocus(); }, 10000));
                    const int nBefore = nAsked;
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    EXPECT_EQ(nAsked, nBefore + 1);
                    EXPECT_EQ(pDialog->Rows().size(), nRows);
                    EXPECT_TRUE(pDialog->isVisible());
                }
                pDialog->reject();
            },
            [](CRenderModeImageDialog* pDialog) { return pDialog->isActiveWindow(); });
        QAction* pAction = window.findChild<QAction*>(QString::fromLatin1(pszAction));
        ASSERT_NE(pAction, nullptr);
        ASSERT_TRUE(pAction->isEnabled());
        pAction->trigger();
        EXPECT_TRUE(bAnswered);
    }
}

TEST_F(RenderImagesTest, RowsTakeTheFirstFreeSuffixAndAreRenumberedAfterADeletion)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderModeImageDialog dialog(&window);
    dialog.Prepare(pTree, 0);
    dialog.AddImage();
    dialog.AddImage();
    EXPECT_EQ(Suffixes(dialog), (std::vector<QString>{"", "2", "3"}));
    EXPECT_EQ(Titles(dialog), (std::vector<QString>{"1", "2", "3"}));

    dialog.Rows()[1]->m_pUi->m_pDelete->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Suffixes(dialog), (std::vector<QString>{"", "3"}));
    EXPECT_EQ(Titles(dialog), (std::vector<QString>{"1", "2"}));
    dialog.AddImage();
    EXPECT_EQ(Suffixes(dialog), (std::vector<QString>{"", "3", "2"}));
    EXPECT_EQ(Titles(dialog), (std::vector<QString>{"1", "2", "3"}));

    // A second use keeps the rows.
    dialog.Prepare(pTree, 0);
    EXPECT_EQ(dialog.Rows().size(), 3u);

    // A red pick for an alpha background is kept as its grey.
    CRenderModeImage* pRow = dialog.Rows()[0];
    pRow->m_pUi->m_pBackgroundAlpha->click();
    dialog.ColorChanged(QColor(255, 0, 0));
    const QColor grey = pRow->m_pUi->m_pBackgroundAlpha->GetColor();
    EXPECT_NEAR(grey.redF(), 0.299, 1e-3);
    EXPECT_NEAR(grey.greenF(), 0.299, 1e-3);
    EXPECT_NEAR(grey.blueF(), 0.299, 1e-3);
}

TEST_F(RenderImagesTest, SizesFollowTheViewAndItsAspect)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    pTree->m_pGLWidget->makeCurrent();
    const struct
    {
        int m_nTask, m_nViewWidth, m_nViewHeight, m_nWidth, m_nHeight;
    } opening[] = {
        {0, 1920, 1080, 1920, 1080},
        {0, 5000, 2000, 4096, 1638},
        {1, 1000, 600, 1024, 1024},
        {1, 3000, 600, 4096, 1024},
    };
    for (const auto& c : opening)
    {
        pTree->Display().OnResize(c.m_nViewWidth, c.m_nViewHeight);
        CRenderModeImageDialog dialog(&window);
        dialog.Prepare(pTree, c.m_nTask);
        EXPECT_EQ(dialog.Form()->m_pWidth->value(), c.m_nWidth) << c.m_nViewWidth << " x " << c.m_nViewHeight;
        EXPECT_EQ(dialog.Form()->m_pHeight->value(), c.m_nHeight) << c.m_nViewWidth << " x " << c.m_nViewHeight;
    }

    // The material task's seven rows find their authored render modes.
    CRenderModeImageDialog material(&window);
    material.Prepare(pTree, 1);
    const std::vector<QString> modes = {"Material / Color",   "Material / Opacity",    "Material / Normal",
                                        "Material / Gloss",   "AO",                    "Material / Subsurface",
                                        "Material / Subsurface Amount"};
    ASSERT_EQ(material.Rows().size(), modes.size());
    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_EQ(material.Rows()[i]->m_pUi->m_pRGB->currentText(), modes[i]) << i;

    // Keep aspect ratio: the view's ratio, limited to 4096 a side.
    pTree->Display().OnResize(1920, 1080);
    CRenderModeImageDialog dialog(&window);
    dialog.Prepare(pTree, 0);
    Ui_RenderModeImageDialog& ui = *dialog.Form();
    ASSERT_TRUE(ui.m_pAspectRatio->isChecked());
    const struct
    {
        CDoubleSpinBox* m_pBox;
        int m_nValue, m_nWidth, m_nHeight;
    } aspect[] = {
        {ui.m_pWidth, 1000, 1000, 562},
        {ui.m_pHeight, 2700, 4096, 2304},
        {ui.m_pHeight, 540, 960, 540},
    };
    for (const auto& c : aspect)
    {
        c.m_pBox->setValue(c.m_nValue);
        EXPECT_EQ(ui.m_pWidth->value(), c.m_nWidth) << c.m_nValue;
        EXPECT_EQ(ui.m_pHeight->value(), c.m_nHeight) << c.m_nValue;
    }
    // A view without a size keeps the values as typed.
    pTree->Display().OnResize(0, 0);
    ui.m_pWidth->setValue(700);
    EXPECT_EQ(ui.m_pWidth->value(), 700);
    EXPECT_EQ(ui.m_pHeight->value(), 540);
}

TEST_F(RenderImagesTest, FramesFollowLengthAndRateOrTheTimeline)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderModeImageDialog dialog(&window);
    dialog.Prepare(pTree, 2);
    Ui_RenderModeImageDialog& ui = *dialog.Form();
    EXPECT_TRUE(ui.m_pSequence->isChecked());
    ui.m_pLength->setValue(10);
    ui.m_pFps->setValue(30);
    EXPECT_EQ(ui.m_pFrames->value(), 300);

    pTree->GetModel().m_sTimelineData.m_uiEndFrame = 120;
    ui.m_pUseTimeline->setChecked(true);
    EXPECT_EQ(ui.m_pFrames->value(), 120);
    ui.m_pLength->setValue(8);
    EXPECT_EQ(ui.m_pFps->value(), 15);
    ui.m_pFps->setValue(24);
    EXPECT_EQ(ui.m_pLength->value(), 5);
    EXPECT_EQ(ui.m_pFrames->value(), 120);
}

TEST_F(RenderImagesTest, TwoRowsGiveTheImageAndTheImageWithAlpha)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderModeImageDialog dialog(&window);
    Sized(dialog, pTree, 0, 320, 240);
    dialog.AddImage();
    dialog.SelectModeByName(dialog.Rows()[1]->m_pUi->m_pAlpha, QStringLiteral("Material / Opacity"));
    ASSERT_EQ(dialog.Rows()[1]->m_pUi->m_pAlpha->currentText(), QStringLiteral("Material / Opacity"));

    Answer(PathOf("tree.png"));
    dialog.Accepted();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Shell("identify -format '%m %w %h %z %[channels]' " + PathOf("tree.png")), "PNG 320 240 8 srgb");
    EXPECT_EQ(Shell("identify -format '%m %w %h %z %[channels]' " + PathOf("tree_2.png")), "PNG 320 240 8 srgba");

    // The tree is in the picture; its alpha is opaque on the tree and clear around it.
    const QImage colour(QString::fromStdString(PathOf("tree.png")));
    const QImage alpha(QString::fromStdString(PathOf("tree_2.png")));
    ASSERT_FALSE(colour.isNull());
    ASSERT_FALSE(alpha.isNull());
    int nTree = 0, nOpaque = 0;
    const QRgb corner = colour.pixel(2, 2);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
        {
            nTree += qAbs(qGray(colour.pixel(x, y)) - qGray(corner)) > 24;
            nOpaque += qAlpha(alpha.pixel(x, y)) == 255;
        }
    EXPECT_GT(nTree, 320 * 240 / 400);
    EXPECT_GT(nOpaque, 320 * 240 / 100);
    EXPECT_EQ(qAlpha(alpha.pixel(2, 2)), 0);
    EXPECT_EQ(alpha.pixel(160, 120) & 0xffffff, colour.pixel(160, 120) & 0xffffff);
}

TEST_F(RenderImagesTest, ThePictureShowsNoSelectionAndTheSelectionStays)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderModeImageDialog dialog(&window);
    Sized(dialog, pTree, 0, 200, 200);
    QImage plain, selected;
    ASSERT_TRUE(dialog.RenderImages(QString(), &plain));
    const QImage viewPlain = ViewPicture(window);

    CGenerator* pTrunk = nullptr;
    for (CGenerator* pGenerator : pTree->GetModel().GetGenerators())
        if (pTrunk == nullptr && pGenerator->GetLevel() == 1)
            pTrunk = pGenerator;
    ASSERT_NE(pTrunk, nullptr);
    pTrunk->SetSelected(true);
    pTree->GetModel().GetDrawState().m_bSelectionBuffersStale = true;
    pTree->GetModel().SetHoverObject(pTrunk);
    // The view outlines the hovered trunk; the picture does not, and selection and hover are kept.
    EXPECT_NE(ViewPicture(window), viewPlain);
    ASSERT_TRUE(dialog.RenderImages(QString(), &selected));
    EXPECT_EQ(selected, plain);
    EXPECT_TRUE(pTrunk->IsSelected());
    EXPECT_EQ(pTree->GetModel().GetDrawState().m_pHoverObject, pTrunk);
    EXPECT_NE(ViewPicture(window), viewPlain);
}

TEST_F(RenderImagesTest, AnExrSequenceHoldsEveryRowAsALayer)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderModeImageDialog dialog(&window);
    Ui_RenderModeImageDialog& ui = Sized(dialog, pTree, 2, 64, 48);
    ui.m_pLength->setValue(1);
    ui.m_pFps->setValue(2);
    dialog.AddImage();
    dialog.SelectModeByName(dialog.Rows()[1]->m_pUi->m_pAlpha, QStringLiteral("Material / Opacity"));

    Answer(PathOf("seq.exr"));
    dialog.Accepted();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::exists(PathOf("seq_0000.exr")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("seq_0002.exr")));
    const std::string header = Shell("exrheader " + PathOf("seq_0001.exr"));
    for (const char* pszChannel : {"2.A", "2.B", "2.G", "2.R", "B", "G", "R"})
        EXPECT_NE(header.find(std::string("\n    ") + pszChannel + ", 16-bit floating-point"), std::string::npos)
            << pszChannel << "\n" << header;
    EXPECT_NE(header.find("dataWindow (type box2i): (0 0) - (63 47)"), std::string::npos) << header;
}

TEST_F(RenderImagesTest, RefusalsAndFailedWritesAreNamedAndKeepTheDialogOpen)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderModeImageDialog dialog(&window);
    Sized(dialog, pTree, 0, 32, 32);
    dialog.AddImage();

    // The second row has no colour render mode: nothing is rendered.
    dialog.SelectModeByName(dialog.Rows()[1]->m_pUi->m_pRGB, QStringLiteral("No Such Mode"));
    ASSERT_EQ(dialog.Rows()[1]->m_pUi->m_pRGB->currentIndex(), -1);
    Answer(PathOf("refused.png"));
    dialog.Accepted();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Logged("Image 2 has no render mode"));
    EXPECT_FALSE(std::filesystem::exists(PathOf("refused.png")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("refused_2.png")));

    // A file that cannot be written is named with the cause.
    dialog.Rows()[1]->m_pUi->m_pRGB->setCurrentIndex(0);
    const std::string missing = PathOf("no/such/folder/tree.png");
    Answer(missing);
    dialog.Accepted();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    const std::string cause = " (the folder " + PathOf("no/such/folder") + " does not exist)";
    EXPECT_TRUE(Logged("<alert>These images could not be written:\n" + missing + cause + "\n" +
                       PathOf("no/such/folder/tree_2.png") + cause))
        << RecordingSysApp::Get().AllText();
}

TEST_F(RenderImagesTest, ASaveEmbedsAnUprightThumbnailOfTheView)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    // The statistics overlay is the view's alone.
    pTree->SetShowOverlay(false);
    const QImage view = ViewPicture(window);
    ASSERT_FALSE(view.isNull());

    const std::string path = PathOf("saved.vpm");
    ASSERT_TRUE(pTree->Save(path, false, false));
    int nSize = 0;
    const std::string jpeg = SavedThumbnail(path, nSize);
    ASSERT_GT(nSize, 0);
    ASSERT_EQ(jpeg.size(), static_cast<size_t>(nSize));

    WriteFileBytes(PathOf("thumbnail.jpg"), jpeg);
    EXPECT_EQ(Shell("identify -format '%m %w %h' " + PathOf("thumbnail.jpg")), "JPEG 512 512");

    // Both show the pane's full height: at the view's scale, their common middle columns must
    // agree. The view alone has the grid, the pane label and the height ruler. Stated
    // tolerance: 40 levels per channel (JPEG, multisampling) on at most 5 % of the pixels.
    const QImage thumbnail = QImage::fromData(QByteArray(jpeg.data(), static_cast<int>(jpeg.size())), "JPG");
    ASSERT_EQ(thumbnail.size(), QSize(512, 512));
    const int h = view.height(), w = std::min(view.width(), h);
    const QImage scaled = thumbnail.scaled(h, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage ours = scaled.copy((h - w) / 2, 0, w, h);
    const QImage reference = view.copy((view.width() - w) / 2, 0, w, h);
    ASSERT_TRUE(reference.save(QString::fromStdString(PathOf("view.png"))));
    EXPECT_TRUE(MatchesReferenceImage(ours, PathOf("view.png"), 40, 0.05));
    // Upright: above the grid, the tree's pixels (far from the background) fall where the view
    // has them, and far fewer of them miss than upside down. The corner icons (axis, wind fan)
    // are the view's alone and stay out of the count.
    const QRgb background = reference.pixel(w / 2, 4);
    auto misses = [&](const QImage& image) {
        int n = 0;
        for (int y = h / 10; y < h * 7 / 10; ++y)
            for (int x = w / 10; x < w * 3 / 4; ++x)
                n += (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 40) !=
                     (qAbs(qGray(reference.pixel(x, y)) - qGray(background)) > 40);
        return n;
    };
    EXPECT_GT(misses(ours.mirrored(false, true)), 2 * misses(ours));
}

TEST_F(RenderImagesTest, ASaveWhoseThumbnailFailsStillSavesAndSaysSo)
{
    // An application folder whose render modes can be broken after the view has drawn.
    namespace fs = std::filesystem;
    const fs::path root = PathOf("app");
    fs::create_directories(root / "bin");
    fs::create_directories(root / "render_modes");
    fs::create_directory_symlink(SYLVA_SOURCE_DIR "/data/app_data", root / "app_data");
    fs::create_directory_symlink(SYLVA_SOURCE_DIR "/data/standard_shaders", root / "standard_shaders");
    fs::copy_file(SYLVA_SOURCE_DIR "/data/render_modes/Default.fx", root / "render_modes" / "Default.fx");
    RecordingSysApp::Get().m_sApplicationFolder = (root / "bin").string();
    int nDialogs = 0;
    SetShaderErrorPresenter([&nDialogs](const std::string&, const std::string&) {
        ++nDialogs;
        return 2;
    });

    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    ASSERT_FALSE(ViewPicture(window).isNull());
    // The thumbnail takes the first mode of the list.
    WriteFileBytes((root / "render_modes" / "Broken.fx").string(), "this is no shader {\n");

    const std::string path = PathOf("saved.vpm");
    ASSERT_TRUE(pTree->Save(path, false, false));
    EXPECT_EQ(nDialogs, 0);
    EXPECT_TRUE(Logged("<warning>The thumbnail of [" + path + "] could not be rendered"));
    int nSize = 0;
    SavedThumbnail(path, nSize);
    EXPECT_EQ(nSize, 0);
    CTreeDocument reopened;
    EXPECT_TRUE(reopened.Load(path));
}

TEST_F(RenderImagesTest, ShadowsOnlyDarkenAndFollowThePhotoSampleTurn)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "large_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderModeImageDialog dialog(&window);
    Ui_RenderModeImageDialog& ui = Sized(dialog, pTree, 0, 256, 256);
    auto render = [&](bool bShadows) {
        ui.m_pShadows->setChecked(bShadows);
        QImage image;
        EXPECT_TRUE(dialog.RenderImages(QString(), &image));
        return image;
    };
    const QImage off = render(false), on = render(true);
    int nDarker = 0, nBrighter = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const int d = qGray(on.pixel(x, y)) - qGray(off.pixel(x, y));
            nDarker += d < -24;
            nBrighter += d > 24;
        }
    EXPECT_GT(nDarker, 100);
    EXPECT_LT(nBrighter, nDarker / 20);

    // A photo sample turns the light by sample x spread degrees about its own axes.
    g_ShaderConstants[357] = 1.0f;
    g_ShaderConstants[360] = 1.0f;
    g_ShaderConstants[362] = 20.0f;
    const QImage turned = render(true);
    g_ShaderConstants[357] = g_ShaderConstants[360] = g_ShaderConstants[362] = 0.0f;
    EXPECT_NE(turned, on);
    EXPECT_EQ(render(true), on);
}

// Every picture comes out whole at the size asked for, also the first after a picture of
// another size (a save's 512 x 512 thumbnail among them): the same size twice gives the same
// picture, and no corner of it stays black.
TEST_F(RenderImagesTest, EveryPictureIsRenderedWholeAtTheAskedSize)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderModeImageDialog dialog(&window);
    const std::pair<int, int> sizes[] = {{512, 512}, {826, 818}, {826, 818}, {400, 396}, {826, 818}};
    QSize previousSize;
    for (const auto& size : sizes)
    {
        Sized(dialog, pTree, 0, size.first, size.second);
        QImage image;
        ASSERT_TRUE(dialog.RenderImages(QString(), &image));
        ASSERT_EQ(image.size(), QSize(size.first, size.second));
        // The four corners show the background, none is black.
        for (const QPoint& corner : {QPoint(2, 2), QPoint(size.first - 3, 2), QPoint(2, size.second - 3),
                                     QPoint(size.first - 3, size.second - 3)})
            EXPECT_GT(qGray(image.pixel(corner)), 8)
                << size.first << " x " << size.second << " at " << corner.x() << ", " << corner.y();
        // Stated tolerance: 8 levels per channel on at most 0.1 % of the pixels.
        const std::string previousPath = PathOf("previous.png");
        if (image.size() == previousSize)
        {
            EXPECT_TRUE(MatchesReferenceImage(image, previousPath, 8, 0.001)) << size.first << " x " << size.second;
        }
        image.save(QString::fromStdString(previousPath));
        previousSize = image.size();
    }
}

// A long render shows its progress, and its Cancel stops it: the dialog stays open and the
// frames after the cancel are not written.
TEST_F(RenderImagesTest, ALongRenderShowsProgressAndCanBeCancelled)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window, "two_level_tree.vpm");
    ASSERT_NE(pTree, nullptr);
    CRenderModeImageDialog dialog(&window);
    Ui_RenderModeImageDialog& ui = Sized(dialog, pTree, 2, 64, 48);
    ui.m_pLength->setValue(100);
    ui.m_pFps->setValue(30);
    ASSERT_EQ(ui.m_pFrames->value(), 3000);
    bool bShown = false;
    // Cancel once the first frame is written: a slow machine may show the window before it.
    const std::string firstFrame = PathOf("seq_0000.png");
    AnswerNextModal<CProgressDialog>(
        [&bShown](CProgressDialog* pProgress) {
            bShown = pProgress->ProgressBar()->maximum() > 3000 && pProgress->ProgressBar()->value() > 0;
            auto* pCancel = pProgress->findChild<QPushButton*>(QStringLiteral("m_pCancel"));
            ASSERT_NE(pCancel, nullptr);
            QTest::mouseClick(pCancel, Qt::LeftButton);
        },
        [firstFrame](CProgressDialog*) { return std::filesystem::exists(firstFrame); });
    Answer(PathOf("seq.png"));
    dialog.Accepted();
    EXPECT_TRUE(bShown);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::exists(PathOf("seq_0000.png")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("seq_2999.png")));
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CProgressDialog*>(pWidget) != nullptr && pWidget->isVisible());
}
