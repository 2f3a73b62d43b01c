// The curve editor and the timeline inside the program's window with a sample model: the
// window's one curve editor opens on a generator's curve, a preset is one undo step of the
// model that undo takes back, and the timeline reads the current model. Each test runs in its
// own process (ctest), with its own settings folder.
#include <string>

#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/SplineEditorDialog.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace {

void Wait(int nMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < nMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class PropertyBarInWindowTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(PathOf("config")));
        CApplication::SetUpIdentity();
        // The authored render modes and shaders for the views.
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        InstallApplicationFont();
        QSettings settings;
        settings.setValue(QStringLiteral("MainWindow/Maximized"), false);
        settings.setValue(QStringLiteral("MainWindow/Width"), 1600);
        settings.setValue(QStringLiteral("MainWindow/Height"), 1000);
    }

    static QPushButton* Button(QWidget* pParent, const QString& text)
    {
        for (QPushButton* pButton : pParent->findChildren<QPushButton*>())
            if (pButton->text() == text && pButton->isVisible())
                return pButton;
        return nullptr;
    }
};

// In the test program the recording services are the application, so the window's own
// services are reached through the recording hooks here.
TEST_F(PropertyBarInWindowTest, TheCurveEditorEditsAGeneratorsCurveAsOneUndoStep)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(SYLVA_SOURCE_DIR "/data/samples/two_level_tree.vpm", false));
    Wait(300);
    CTreeDocument* pDocument = window.FindCurrentTreeWindow();
    ASSERT_NE(pDocument, nullptr);
    RecordingSysApp& app = RecordingSysApp::Get();
    app.m_pCurrentTreeDocument = pDocument;
    app.m_fnOnUndoStep = [pDocument](LumPropertyContainer* pObject, const std::string& text, bool bForce) {
        pDocument->AddUndoStep(pObject, text, bForce);
    };

    QPushButton* pGlobal = Button(window.GetPropertyBar(), QStringLiteral("Global properties"));
    ASSERT_NE(pGlobal, nullptr);
    EXPECT_FALSE(pGlobal->icon().isNull()) << "the big buttons carry their pictures";

    // The Tree generator's first curve with an own curve, as its row opens it.
    CGenerator* pTree = pDocument->GetModel().FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    CSplineProperty* pCurve = nullptr;
    for (int i = 0; i < pTree->GetPropertyCount() && pCurve == nullptr; ++i)
        if (auto* p = dynamic_cast<CSplineProperty*>(pTree->GetProperty(i)); p != nullptr && p->m_bHasProfileCurve)
            pCurve = p;
    ASSERT_NE(pCurve, nullptr);
    const std::string name = pCurve->GetName();
    window.ShowCurveEditor({pCurve}, 2, QPoint(200, 200), 0.0f, 1.0f, -1);
    CSplineEditorDialog* pEditor = window.GetCurveEditor();
    ASSERT_TRUE(pEditor->isVisible());
    EXPECT_EQ(pEditor->windowTitle().toStdString(), "Curve - Tree." + name + ".Profile");
    EXPECT_FALSE(pEditor->m_pwPresets->itemIcon(11).isNull()) << "the preset pictures are resources";

    // A preset is one undo step of the model; undo brings the curve back.
    auto sample = [&] {
        auto* p = dynamic_cast<CSplineProperty*>(pDocument->GetModel().FindTreeGenerator()->FindProperty(name));
        return p != nullptr && p->m_pProfileCurve ? p->m_pProfileCurve->SampleValue(0.25f) : -1.0f;
    };
    const float fBefore = sample();
    pEditor->m_pwPresets->setCurrentIndex(11);  // "Bell"
    EXPECT_NE(sample(), fBefore);
    pDocument->FinishUndoStep();  // the idle pass
    EXPECT_TRUE(pDocument->IsModified());
    pDocument->Undo();
    Wait(100);
    EXPECT_FLOAT_EQ(sample(), fBefore);
    EXPECT_TRUE(pEditor->GetProperties().empty() || pEditor->GetProperties().front() == pCurve)
        << "an editor never keeps a property undo took away";

    // The timeline reads the model's record.
    CTimelineDockWidget* pTimeline = window.GetTimeline();
    pTimeline->UpdateFromModel();
    int nFirst = -1, nLast = -1;
    pTimeline->GetFrameRange(nFirst, nLast);
    EXPECT_EQ(nLast, static_cast<int>(pDocument->GetModel().GetTimelineData().m_uiEndFrame));
    app.m_fnOnUndoStep = nullptr;
    app.m_pCurrentTreeDocument = nullptr;
}

} // namespace
