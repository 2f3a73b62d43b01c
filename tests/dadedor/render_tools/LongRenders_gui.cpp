// Long renders in the main window stay answerable: the photo dialog's Cancel, Ok and To
// Clipboard work while its preview renders, Cancel closes it within a second and no preview
// starts again by itself. The model is leaf_tree.vpm with a large focus blur, so that a preview
// takes many samples (seconds under a software GL).
#include <algorithm>
#include <cstdio>

#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ThumbWheelNumber.h"
#include "dadedor/render_tools/ImageFileDialog.h"
#include "dadedor/render_tools/PhotoPreview.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/render_tools/RenderPhotoDialog.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MainWindowForm.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/MainWindowFileTest.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace
{
class LongRendersTest : public MainWindowFileTest
{
protected:
    static CTreeWindow* Open(MainWindow& window) { return MainWindowFileTest::Open(window, "leaf_tree.vpm"); }
    // The dialog shown on the window with a preview of many samples; the photo itself is small.
    static void Start(CRenderPhotoDialog& dialog, CTreeWindow* pTree)
    {
        dialog.Bind(pTree);
        dialog.resize(900, 600);
        dialog.show();
        Ui_CRenderPhotoDialog& ui = *dialog.Form();
        ui.m_pAspectRatio->setChecked(false);
        ui.m_pWidth->setValue(64);
        ui.m_pHeight->setValue(48);
        ui.m_pFocusMaxBlur->SetValue(1.0f, false);
    }
    // Runs fnPress inside the first preview render, once it has drawn for a while (the press
    // arrives through the events the render lets run); false when no render began in 30 s.
    static bool PressDuringPreview(CRenderPhotoDialog& dialog, const std::function<void()>& fnPress)
    {
        QElapsedTimer rendering;
        bool bPressed = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (bPressed || !dialog.IsRendering())
                return;
            if (!rendering.isValid())
                rendering.start();
            else if (rendering.elapsed() >= 400)
            {
                bPressed = true;
                fnPress();
            }
        });
        poll.start(10);
        return QTest::qWaitFor([&bPressed] { return bPressed; }, 30000);
    }
};
}  // namespace

// Cancel pressed while the first preview renders: the button is usable, the dialog closes and
// the render stops within a second, and no render starts again afterwards.
TEST_F(LongRendersTest, CancelDuringThePreviewClosesAtOnceAndNothingRestarts)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window);
    ASSERT_NE(pTree, nullptr);
    CRenderPhotoDialog dialog(&window);
    Start(dialog, pTree);
    Ui_CRenderPhotoDialog& ui = *dialog.Form();
    QElapsedTimer sinceCancel;
    bool bEnabled = false;
    ASSERT_TRUE(PressDuringPreview(dialog, [&] {
        bEnabled = ui.m_pCancel->isEnabled() && ui.m_pOk->isEnabled() && ui.m_pToClipboard->isEnabled();
        sinceCancel.start();
        QTest::mouseClick(ui.m_pCancel, Qt::LeftButton);
    }));
    EXPECT_TRUE(bEnabled);
    // Stated bound: 1 s from the press to the hidden dialog and to the end of the render.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible() && !dialog.IsRendering(); }, 10000));
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_EQ(dialog.GetAccumulatedPhoto(), nullptr);
    // No render in the 2.5 s after (a refresh tick comes one second after a request).
    int nStarts = 0;
    bool bWasRendering = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        nStarts += dialog.IsRendering() && !bWasRendering;
        bWasRendering = dialog.IsRendering();
    });
    poll.start(5);
    Wait(2500);
    EXPECT_EQ(nStarts, 0);
}

// Ok and To Clipboard pressed during the first preview stop it and do their work: Ok asks for the
// file and writes the photo at the boxes' size, To Clipboard puts it on the clipboard; both close
// the dialog.
TEST_F(LongRendersTest, OkAndToClipboardDuringThePreviewDeliverThePhoto)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = Open(window);
    ASSERT_NE(pTree, nullptr);
    CRenderPhotoDialog dialog(&window);
    const std::string path = PathOf("photo.png");
    SetSaveFileNameHook([&path](const QString&, const QString&, const QString&) { return QString::fromStdString(path); });
    struct SCase
    {
        const char* m_pszButton;
        bool bOk;
    };
    for (const SCase& c : {SCase{"Ok", true}, SCase{"To Clipboard", false}})
    {
        SCOPED_TRACE(c.m_pszButton);
        QApplication::clipboard()->clear();
        Start(dialog, pTree);
        Ui_CRenderPhotoDialog& ui = *dialog.Form();
        QPushButton* pButton = c.bOk ? ui.m_pOk : ui.m_pToClipboard;
        ASSERT_TRUE(PressDuringPreview(dialog, [&] {
            // The photo itself quick: the smallest blur takes five samples.
            ui.m_pFocusMaxBlur->SetValue(0.0f, false);
            QTest::mouseClick(pButton, Qt::LeftButton);
        }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible() && !dialog.IsRendering(); }, 30000));
        const QImage photo = c.bOk ? QImage(QString::fromStdString(path)) : QApplication::clipboard()->image();
        EXPECT_EQ(photo.size(), QSize(64, 48));
        EXPECT_EQ(dialog.SavedCount(), 1);
    }
}

// ---- the textured broadleaf sample (70k triangles, every material mapped) ----
// Each long render within its stated bound under a software GL: Save As (with its thumbnail
// render) 5 s, Export image at 1024 x 1024 60 s, ambient occlusion 5 s, the photo preview 60 s
// and its Cancel 1 s.
namespace
{
class BroadleafRendersTest : public LongRendersTest
{
protected:
    static CTreeWindow* OpenBroadleaf(MainWindow& window)
    {
        return OpenFile(window, PlantSample("broadleaf_tree.vpm"), 500);
    }
};
}  // namespace

// File > Save As writes the model with its 512 x 512 thumbnail within 5 s, and Export image at
// 1024 x 1024 writes its picture within 60 s; the window answers (a timer fires) meanwhile or
// the render is over before a second has passed.
TEST_F(BroadleafRendersTest, SaveAsAndExportImageFinishInTheirBounds)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = OpenBroadleaf(window);
    ASSERT_NE(pTree, nullptr);
    const std::string saved = PathOf("saved.vpm");
    AnswerFileDialog(QString::fromStdString(saved));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(window.SaveAs(false));
    const qint64 nSave = clock.elapsed();
    EXPECT_LE(nSave, 5000);
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(saved));
    EXPECT_GT(xml.ReadChildInt("ThumbnailSize", -1), 0);

    CRenderModeImageDialog dialog(&window);
    dialog.Prepare(pTree, 0);
    Ui_RenderModeImageDialog& ui = *dialog.Form();
    ui.m_pAspectRatio->setChecked(false);
    ui.m_pWidth->setValue(1024);
    ui.m_pHeight->setValue(1024);
    // The longest wait between two timer ticks while the render runs.
    QElapsedTimer sinceTick;
    qint64 nLongestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        nLongestGap = std::max(nLongestGap, sinceTick.restart());
    });
    const std::string picture = PathOf("export.png");
    clock.restart();
    sinceTick.start();
    tick.start(20);
    ASSERT_TRUE(dialog.RenderImages(QString::fromStdString(picture), nullptr));
    const qint64 nExport = clock.elapsed();
    tick.stop();
    nLongestGap = std::max(nLongestGap, sinceTick.elapsed());
    EXPECT_LE(nExport, 60000);
    EXPECT_EQ(QImage(QString::fromStdString(picture)).size(), QSize(1024, 1024));
    EXPECT_LE(nLongestGap, 1000) << "the window froze during the export";
    std::printf("[ timing ] Save As %lld ms, Export image 1024 x 1024 %lld ms\n", static_cast<long long>(nSave),
                static_cast<long long>(nExport));
}

// Tools > Render ambient occlusion (key O) computes the model's occlusion grid within 5 s.
TEST_F(BroadleafRendersTest, AmbientOcclusionFinishesInFiveSeconds)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = OpenBroadleaf(window);
    ASSERT_NE(pTree, nullptr);
    QAction* pAction = window.Form().Action("actionCompute_ambient_occlusion");
    ASSERT_NE(pAction, nullptr);
    EXPECT_EQ(pAction->shortcut(), QKeySequence(Qt::Key_O));
    QElapsedTimer clock;
    clock.start();
    pAction->trigger();
    const qint64 nOcclusion = clock.elapsed();
    EXPECT_LE(nOcclusion, 5000);
    EXPECT_FALSE(pTree->GetModel().GetOcclusionGrid().empty());
    std::printf("[ timing ] ambient occlusion %lld ms\n", static_cast<long long>(nOcclusion));
}

// Render photo's first preview ends within 60 s; Cancel pressed at any moment of it (before
// the render begins, in the depth pass, among the samples) hides the dialog within 1 s.
TEST_F(BroadleafRendersTest, ThePhotoPreviewEndsInAMinuteAndCancelClosesWithinASecond)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = OpenBroadleaf(window);
    ASSERT_NE(pTree, nullptr);
    {
        CRenderPhotoDialog dialog(&window);
        dialog.Bind(pTree);
        dialog.resize(900, 600);
        dialog.show();
        QElapsedTimer clock;
        clock.start();
        qint64 nStart = -1, nEnd = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (dialog.IsRendering() && nStart < 0)
                nStart = clock.elapsed();
            if (!dialog.IsRendering() && nStart >= 0 && nEnd < 0)
                nEnd = clock.elapsed();
        });
        poll.start(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return nEnd >= 0; }, 90000));
        EXPECT_LE(nEnd - nStart, 60000);
        EXPECT_NE(dialog.GetAccumulatedPhoto(), nullptr);
        std::printf("[ timing ] photo preview %lld ms\n", static_cast<long long>(nEnd - nStart));
        dialog.reject();
    }
    // Milliseconds after the dialog is shown (the render begins a second after the request).
    for (const int nAt : {300, 1100, 1600, 3000})
    {
        SCOPED_TRACE(nAt);
        CRenderPhotoDialog dialog(&window);
        dialog.Bind(pTree);
        dialog.resize(900, 600);
        dialog.show();
        QElapsedTimer clock, sinceCancel;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!sinceCancel.isValid() && clock.elapsed() >= nAt)
            {
                sinceCancel.start();
                QTest::mouseClick(dialog.Form()->m_pCancel, Qt::LeftButton);
            }
        });
        poll.start(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sinceCancel.isValid() && !dialog.isVisible() && !dialog.IsRendering(); },
                                    30000));
        EXPECT_LT(sinceCancel.elapsed(), 1000);
    }
}
