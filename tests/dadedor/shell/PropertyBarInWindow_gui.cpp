// The curve editor, the timeline and the toolbox's copy and paste inside the program's window
// with a sample model: the window's one curve editor opens on a generator's curve, a preset is
// one undo step of the model that undo takes back, the timeline reads the current model, and a
// group copied from one generator's rows is pasted onto another generator as one undo step.
// Each test runs in its own process (ctest), with its own settings folder.
#include <string>

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "dadedor/assets/Assets.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/property_ui/ScrollableToolboxItem.h"
#include "dadedor/property_ui/SplineEditorDialog.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

class PropertyBarInWindowTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        UseSettingsFolder(PathOf("config"));
        CancelPendingAnswers();
        ResetProcessRandomState();
        CApplication::SetUpIdentity();
        // The authored render modes and shaders for the views.
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        InstallApplicationFont();
        QSettings settings;
        settings.setValue(QStringLiteral("MainWindow/Maximized"), false);
        settings.setValue(QStringLiteral("MainWindow/Width"), 1600);
        settings.setValue(QStringLiteral("MainWindow/Height"), 1000);
    }

    // The window shown with the two-level sample open; its undo steps reach the document.
    static void OpenSample(MainWindow& window, CTreeDocument*& pDocument)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.LoadModelFile(SYLVA_SOURCE_DIR "/tests/data/models/two_level_tree.vpm", false));
        Wait(300);
        // The property bar is filled by the load's idle pass, however late it comes.
        ASSERT_TRUE(RunIdlePass(window));
        pDocument = window.FindCurrentTreeWindow();
        ASSERT_NE(pDocument, nullptr);
        RecordingSysApp& app = RecordingSysApp::Get();
        app.m_pCurrentTreeDocument = pDocument;
        CTreeDocument* pOpen = pDocument;
        app.m_fnOnUndoStep = [pOpen](LumPropertyContainer* pObject, const std::string& text, bool bForce) {
            pOpen->AddUndoStep(pObject, text, bForce);
        };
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
    CTreeDocument* pDocument = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSample(window, pDocument));
    RecordingSysApp& app = RecordingSysApp::Get();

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

// A number property's value, whether it is a curve or a plain real.
float NumberOf(LumProperty* pProperty)
{
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
        return pCurve->m_fValue;
    return pProperty != nullptr ? static_cast<float>(pProperty->GetFloat()) : -1.0f;
}

void SetNumber(LumProperty* pProperty, float fValue)
{
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        pCurve->m_fValue = fValue;
        pCurve->OnEdited();
    }
    else if (pProperty != nullptr)
        pProperty->SetFloat(fValue);
}

// Right-clicks the group's header in the toolbox and chooses the entry with the keyboard, as a
// user does (the menu runs modally); answers the entries it showed, " (off)" after a disabled
// one. An entry that is not there or is disabled closes the menu instead.
std::vector<std::string> ChooseFromGroupMenu(CScrollableToolbox* pToolbox, const QString& group, const QString& entry)
{
    CScrollableToolboxItem* pGroup = nullptr;
    std::string labels;
    for (CScrollableToolboxItem* pItem : pToolbox->GetItems())
    {
        labels += " '" + pItem->GetLabel().toStdString() + "'";
        if (pItem->GetLabel() == group)
            pGroup = pItem;
    }
    if (pGroup == nullptr)
    {
        ADD_FAILURE() << "no group " << group.toStdString() << " among" << labels;
        return {};
    }
    std::vector<std::string> vEntries;
    bool bShown = false;
    QTimer::singleShot(0, [&] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (pMenu == nullptr)
            return;
        bShown = true;
        QAction* pChosen = nullptr;
        for (QAction* pAction : pMenu->actions())
        {
            if (pAction->isSeparator())
                continue;
            vEntries.push_back(pAction->text().toStdString() + (pAction->isEnabled() ? "" : " (off)"));
            if (pAction->text() == entry && pAction->isEnabled())
                pChosen = pAction;
        }
        if (pChosen == nullptr)
        {
            pMenu->close();
            return;
        }
        pMenu->setActiveAction(pChosen);
        QTest::keyClick(pMenu, Qt::Key_Return);
    });
    QTest::mouseClick(pToolbox->viewport(), Qt::RightButton, Qt::NoModifier, pGroup->m_rcItem.center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(bShown) << "no menu opened on " << group.toStdString();
    return vEntries;
}

TEST_F(PropertyBarInWindowTest, ValuesCopiedFromOneGeneratorPasteOntoAnotherAsOneUndoStep)
{
    MainWindow window(true, false);
    CTreeDocument* pDocument = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSample(window, pDocument));
    RecordingSysApp& app = RecordingSysApp::Get();
    PropertyCopyBuffer().clear();
    PropertyCopyBufferName().clear();
    CTreeModel& model = pDocument->GetModel();
    // The trunk (level 1) and the branches (level 2) are both branch generators; undo may bring
    // back new objects, so they are looked up each time.
    const auto FirstAt = [&model](int nLevel) -> CGenerator* {
        for (CGenerator* pGenerator : model.GetGenerators())
            if (pGenerator->GetLevel() == nLevel)
                return pGenerator;
        return nullptr;
    };
    ASSERT_NE(FirstAt(1), nullptr);
    ASSERT_NE(FirstAt(2), nullptr);
    ASSERT_EQ(FirstAt(1)->m_pTemplate, FirstAt(2)->m_pTemplate);
    const auto SelectOnly = [&](CGenerator* pGenerator) {
        model.SetAllSelected(false);
        pGenerator->SetSelected(true);
        window.SceneChanged(true);
        // The pass that follows rebuilds the property bar for the selection.
        ASSERT_TRUE(RunIdlePass(window));
    };
    CScrollableToolbox* pToolbox = window.GetPropertyBar()->GetToolbox();
    ASSERT_NE(pToolbox, nullptr);
    const char* const apszSkin[] = {"Skin:Roll", "Skin:Smooth"};

    struct SCase
    {
        const char* m_pszName;
        const char* m_pszCopy;    // the entry that copies
        const char* m_pszBuffer;  // the buffer's name afterwards
    };
    const SCase kCases[] = {
        {"one group", "Copy 'Skin'", "Skin"},
        {"every visible row, pasted row by row", "Copy all visible", "All"},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        for (const char* pszName : apszSkin)
        {
            ASSERT_NE(FirstAt(1)->FindProperty(pszName), nullptr) << pszName;
            SetNumber(FirstAt(1)->FindProperty(pszName), 0.25f);
            SetNumber(FirstAt(2)->FindProperty(pszName), 0.75f);
        }
        pDocument->FinishUndoStep();
        const size_t uiSteps = pDocument->GetUndoStack().size();
        PropertyCopyBuffer().clear();
        PropertyCopyBufferName().clear();

        // Copied from the trunk's rows, with nothing to paste yet.
        SelectOnly(FirstAt(1));
        EXPECT_EQ(ChooseFromGroupMenu(pToolbox, QStringLiteral("Skin"), QString::fromLatin1(c.m_pszCopy)),
                  (std::vector<std::string>{"Copy 'Skin'", "Copy all visible", "Paste (off)", "Help"}));
        EXPECT_EQ(PropertyCopyBufferName(), c.m_pszBuffer);
        ASSERT_FALSE(PropertyCopyBuffer().empty());

        // Pasted onto the branches: they take the trunk's values, the trunk keeps its own.
        SelectOnly(FirstAt(2));
        EXPECT_EQ(ChooseFromGroupMenu(pToolbox, QStringLiteral("Skin"), QStringLiteral("Paste")),
                  (std::vector<std::string>{"Copy 'Skin'", "Copy all visible", "Paste", "Help"}));
        for (const char* pszName : apszSkin)
        {
            EXPECT_FLOAT_EQ(NumberOf(FirstAt(2)->FindProperty(pszName)), 0.25f) << pszName;
            EXPECT_FLOAT_EQ(NumberOf(FirstAt(1)->FindProperty(pszName)), 0.25f) << pszName;
        }
        pDocument->FinishUndoStep();  // the idle pass
        ASSERT_EQ(pDocument->GetUndoStack().size(), uiSteps + 1) << "one step for the whole paste";

        // One undo gives the branches their own values back.
        pDocument->Undo();
        Wait(100);
        for (const char* pszName : apszSkin)
            EXPECT_FLOAT_EQ(NumberOf(FirstAt(2)->FindProperty(pszName)), 0.75f) << pszName;
    }
    app.m_fnOnUndoStep = nullptr;
    app.m_pCurrentTreeDocument = nullptr;
}

TEST_F(PropertyBarInWindowTest, ClickingAMaskRowsNameShowsThatMaskInTheMaskPane)
{
    MainWindow window(true, false);
    CTreeDocument* pDocument = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSample(window, pDocument));
    CTreeModel& model = pDocument->GetModel();
    CAssets& assets = model.GetAssets();
    // Two masks, so that the pane's choice moves to the row's.
    assets.AddMask("First", 501);
    assets.AddMask("Second", 502);
    model.RefreshMaskChoices(true);
    CGenerator* pTrunk = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetLevel() == 1 && pTrunk == nullptr)
            pTrunk = pGenerator;
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pTrunk->m_pMasksProperty, nullptr);
    LumProperty* pRow = pTrunk->m_pMasksProperty->AddRow();
    ASSERT_NE(pRow, nullptr);
    model.RefreshMaskChoices(true);
    pRow->SetInt(502);
    window.RefreshAssetPanes();
    auto* pPane = window.Dock("AssetMaskPane");
    ASSERT_NE(pPane, nullptr);
    auto* pCombo = pPane->findChild<QComboBox*>(QStringLiteral("m_pwNameCombo"));
    ASSERT_NE(pCombo, nullptr);
    pCombo->setCurrentIndex(pCombo->findText(QStringLiteral("First")));
    pPane->hide();

    model.SetAllSelected(false);
    pTrunk->SetSelected(true);
    window.SceneChanged(true);
    ASSERT_TRUE(RunIdlePass(window));
    CScrollableToolbox* pToolbox = window.GetPropertyBar()->GetToolbox();
    ASSERT_NE(pToolbox, nullptr);
    CScrollableToolboxItem* pItem = nullptr;
    for (CScrollableToolboxItem* pTop : pToolbox->GetItems())
        if (pItem == nullptr)
            pItem = pTop->FindItem(QStringLiteral("Generation:Masks:Masks 0"));
    ASSERT_NE(pItem, nullptr);
    // The row's name button runs this slot (the row may lie outside the bar's visible band).
    const auto clickName = [pItem]() { ASSERT_TRUE(QMetaObject::invokeMethod(pItem, "NameClick")); };
    clickName();
    EXPECT_TRUE(pPane->isVisible());
    EXPECT_EQ(pCombo->currentText(), QStringLiteral("Second"));

    // A row set to "None" names no mask: the pane stays as it is.
    pPane->hide();
    pRow->SetInt(-1);
    ASSERT_EQ(pRow->GetInt(), -1);
    clickName();
    EXPECT_FALSE(pPane->isVisible());
    EXPECT_EQ(pCombo->currentText(), QStringLiteral("Second"));
    const QString shot = qEnvironmentVariable("SYLVA_MASK_SCREENSHOT");
    if (!shot.isEmpty())
    {
        pRow->SetInt(501);
        clickName();
        QCoreApplication::processEvents();
        window.grab().save(shot);
    }
}

} // namespace
