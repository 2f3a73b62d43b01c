// Long renders in the main window stay answerable: the photo dialog's Cancel, Ok and To
// Clipboard work while its preview renders, Cancel closes it within a second and no preview
// starts again by itself. The model is leaf_tree.vpm with a large focus blur, so that a preview
// takes many samples (seconds under a software GL).
#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ThumbWheelNumber.h"
#include "dadedor/render_tools/ImageFileDialog.h"
#include "dadedor/render_tools/PhotoPreview.h"
#include "dadedor/render_tools/RenderPhotoDialog.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace
{
class LongRendersTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(PathOf("config")));
        CApplication::SetUpIdentity();
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        QSettings settings;
        settings.setValue(QStringLiteral("MainWindow/Maximized"), false);
        settings.setValue(QStringLiteral("MainWindow/Width"), 1000);
        settings.setValue(QStringLiteral("MainWindow/Height"), 700);
    }
    void TearDown() override
    {
        SetSaveFileNameHook(nullptr);
        SylvaFileTest::TearDown();
    }
    CTreeWindow* Open(MainWindow& window)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || !window.LoadModelFile(SampleModel("leaf_tree.vpm"), false))
            return nullptr;
        Wait(200);
        return dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    }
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
