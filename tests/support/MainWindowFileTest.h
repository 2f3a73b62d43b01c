#pragma once
// The fixture of the widget tests that open sample models in the main window: a settings
// folder of the test's own, the program's identity and application folder, and an unmaximised
// 1000 x 700 main window.
#include <string>

#include <QtCore/QSettings>
#include <QtTest/QTest>

#include "dadedor/render_tools/ImageFileDialog.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

class MainWindowFileTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(PathOf("config")));
        CApplication::SetUpIdentity();
        // The authored render modes and shaders for the views.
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
    // The window shown with the model file loaded, after nSettle ms of events; its tree
    // window, or nullptr when the window was not exposed or the file did not load.
    static CTreeWindow* OpenFile(MainWindow& window, const std::string& path, int nSettle = 200)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || !window.LoadModelFile(path, false))
            return nullptr;
        Wait(nSettle);
        return dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    }
    // The same with a test model of tests/data/models.
    static CTreeWindow* Open(MainWindow& window, const std::string& sample)
    {
        return OpenFile(window, SampleModel(sample));
    }
};
