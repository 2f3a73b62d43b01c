// The property bar over a document made here: the empty page and a generator's rows against
// reference pictures, number, curve, text and colour rows editing every selected generator
// with one undo step per edit, multi-property rows added, removed and deleted through undo and
// redo, and rows whose properties undo deletes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyleOptionSpinBox>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/MessagePane.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/property_ui/StiNumber.h"
#include "dadedor/property_ui/StiRows.h"
#include "dadedor/property_ui/StiSpline.h"
#include "dadedor/property_ui/ThumbWheel.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ImageCompare.h"

namespace {

// Ties a document, a dock window with the property bar and the App() callbacks together, so that
// edits reach the undo stack and refresh requests reach the bar. Refreshes that needn't run at
// once wait until a test calls Idle, so the test decides when they happen.
class PropertyBarTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // ThreeGenerators makes curve properties through App(), so the factory must be in place
        // before it.
        InstallCurvePropertyFactory(App());
        m_pDocument = std::make_unique<CTreeDocument>();
        // Records go into the document's open undo step, which grows until FinishUndoStep closes
        // it.
        App().m_fnOnUndoStep = [this](LumPropertyContainer* pObject, const std::string& text, bool bCreated) {
            m_pDocument->AddUndoStep(pObject, text, bCreated);
        };
        m_pWindow = std::make_unique<QMainWindow>();
        m_pWindow->setObjectName(QStringLiteral("BareWindow"));
        m_pWindow->setCentralWidget(new QWidget(m_pWindow.get()));
        m_pBar = new CPropertyBar(m_pWindow.get());
        m_pBar->setObjectName(QStringLiteral("dockPropertyBar"));
        m_pWindow->addDockWidget(Qt::LeftDockWidgetArea, m_pBar);
        // The selection may hold pointers to deleted generators, so entries are kept or dropped by
        // comparing addresses with the model's list and are not dereferenced. The order of the
        // kept ones stays.
        m_pBar->SetSelectionPruner([this](std::vector<LumPropertyContainer*>& vSelection) {
            std::vector<LumPropertyContainer*> vKept;
            for (LumPropertyContainer* pObject : vSelection)
                if (IsLive(pObject))
                    vKept.push_back(pObject);
            vSelection.swap(vKept);
        });
        // Requests marked as immediate run within the call. Of the others only a full rebuild is
        // remembered, for Idle to run; a deferred light refresh is dropped here.
        App().m_fnOnPropertyBarRefresh = [this](bool bFull, bool bNow) {
            if (bNow)
                bFull ? m_pBar->CollectSharedProperties() : m_pBar->RefreshToolbox();
            else
                m_bFullPending = m_bFullPending || bFull;
        };
        // Fixed window and dock sizes: the grabbed pictures are compared with stored ones and
        // would change with the layout.
        m_pWindow->resize(560, 720);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        m_pWindow->resizeDocks({m_pBar}, {460}, Qt::Horizontal);
    }

    void TearDown() override
    {
        // The callbacks capture this fixture and use the bar and the document, so they go first.
        // The window follows before the document, because the rows point at properties of the
        // document's generators. Variance mode is kept outside the fixture and would otherwise
        // carry over into the next test.
        App().m_fnOnUndoStep = nullptr;
        App().m_fnOnPropertyBarRefresh = nullptr;
        m_pWindow.reset();
        m_pDocument.reset();
        s_bVarianceMode = false;
    }

    bool IsLive(LumPropertyContainer* pObject) const
    {
        for (CGenerator* pGenerator : m_pDocument->GetModel().GetGenerators())
            if (static_cast<LumPropertyContainer*>(pGenerator) == pObject)
                return true;
        return false;
    }

    CNode* Template()
    {
        // Made on first use and shared by the generators of a test.
        if (m_pTemplate == nullptr)
        {
            m_pTemplate = new CTestNode();
            m_pDocument->GetModel().AddNodeTemplate(m_pTemplate);
        }
        return m_pTemplate;
    }

    // Three generators sharing "Main:Size" (0..100), "Main:Twist" (unbounded), "Main:Label",
    // "Main:Tint" and a curve "Main:Curve" with a variance.
    std::vector<LumPropertyContainer*> ThreeGenerators()
    {
        std::vector<LumPropertyContainer*> vSelection;
        const char* const names[] = {"Trunk", "Branches", "Twigs"};
        for (int i = 0; i < 3; ++i)
        {
            auto* pGenerator = new CGenerator(&m_pDocument->GetModel(), Template());
            pGenerator->SetName(names[i]);
            LumProperty* pSize = pGenerator->CreateProperty("Main:Size", LUM_PROPERTY_REAL, true);
            // The clamp is what gives this row a slider; Main:Twist without one gets a thumb
            // wheel.
            pSize->SetClampFloat(0.0f, 100.0f);
            // 1, 2 and 3 differ, so an undo that restored one common value would be noticed.
            pSize->SetFloat(1.0 + i);
            pGenerator->CreateProperty("Main:Twist", LUM_PROPERTY_REAL, true)->SetFloat(0.5);
            pGenerator->CreateProperty("Main:Label", LUM_PROPERTY_STRING, true)->SetString(i == 0 ? "bark" : "moss");
            LumPropertyValue tint;
            tint.m_uiBits = i == 0 ? 0xff0000ffu : 0xff00ff00u;
            pGenerator->CreateProperty("Main:Tint", LUM_PROPERTY_COLOR, true)->SetRawValue(tint);
            auto* pCurve = dynamic_cast<CSplineProperty*>(App().CreateCurveProperty(pGenerator, "Main:Curve", true));
            pCurve->m_bHasVariance = true;
            pCurve->m_fValue = 2.0f;
            pCurve->m_fVariance = 0.1f * static_cast<float>(i);
            // %d is the row index, so the two rows bring Main:Rows:0:Weight and
            // Main:Rows:1:Weight.
            LumMultiProperty* pRows = pGenerator->CreateMultiProperty("Main:Rows", {":%d:Weight"}, {LUM_PROPERTY_REAL}, true);
            pRows->AddRow();
            pRows->AddRow();
            m_pDocument->GetModel().AddGenerator(pGenerator);
            vSelection.push_back(pGenerator);
        }
        return vSelection;
    }

    // The idle pass: the open undo step closes, a requested rebuild runs, the rows lay out.
    void Idle()
    {
        m_pDocument->FinishUndoStep();
        if (m_bFullPending)
        {
            // Cleared before the rebuild, so a request made during it waits for the next pass
            // instead of being lost.
            m_bFullPending = false;
            m_pBar->CollectSharedProperties();
        }
        Layout();
    }

    void Layout()
    {
        // Queued events run first, then repaint paints at once, without waiting for a later paint
        // event, so tests can read the geometry straight away.
        QApplication::processEvents();
        m_pBar->GetToolbox()->viewport()->repaint();
    }

    void Select(const std::vector<LumPropertyContainer*>& vSelection)
    {
        m_pBar->BuildFilterTabs(vSelection, false);
        Layout();
    }

    // The test generators' own rows only (generators bring many of their own).
    void SelectTestRows(const std::vector<LumPropertyContainer*>& vSelection)
    {
        m_pBar->BuildFilterTabs(vSelection, false);
        m_pBar->SetFilterText("^Main:");
        Layout();
    }

    template <class T>
    T* Row(const std::string& path)
    {
        // Gives null for a path without a row and for a row of another class, which the tests use
        // both to demand and to rule out rows. Ask again after a rebuild: the path may then belong
        // to another row object.
        const auto& rows = m_pBar->GetRows();
        auto it = rows.find(path);
        return it != rows.end() ? qobject_cast<T*>(it->second) : nullptr;
    }

    double Value(LumPropertyContainer* pObject, const char* pszName)
    {
        return pObject->FindProperty(pszName)->GetFloat();
    }

    std::unique_ptr<CTreeDocument> m_pDocument;
    std::unique_ptr<QMainWindow> m_pWindow;
    // Owned by m_pWindow and gone with it.
    CPropertyBar* m_pBar = nullptr;
    CNode* m_pTemplate = nullptr;
    // Set by a deferred full refresh, used up by Idle.
    bool m_bFullPending = false;
};

TEST_F(PropertyBarTest, EmptyPageThenTheRootGeneratorsRows)
{
    // Without a selection the bar shows the page named SimpleWidget and hides the toolbox;
    // selecting a generator swaps the two.
    Select({});
    EXPECT_EQ(m_pBar->windowTitle(), QStringLiteral("Properties"));
    QWidget* pPage = m_pBar->findChild<QWidget*>(QStringLiteral("SimpleWidget"));
    ASSERT_NE(pPage, nullptr);
    EXPECT_TRUE(pPage->isVisible());
    EXPECT_FALSE(m_pBar->GetToolbox()->isVisible());
    EXPECT_TRUE(MatchesReferenceImage(m_pWindow->grab().toImage(), ReferencePath("property_bar_empty")));

    // A new document already has its tree generator, so nothing is added here.
    CGenerator* pRoot = m_pDocument->GetModel().FindTreeGenerator();
    ASSERT_NE(pRoot, nullptr);
    Select({pRoot});
    EXPECT_EQ(m_pBar->windowTitle(), QStringLiteral("Properties - ") + QString::fromStdString(pRoot->GetName()));
    EXPECT_FALSE(pPage->isVisible());
    EXPECT_TRUE(m_pBar->GetToolbox()->isVisible());
    EXPECT_FALSE(m_pBar->GetRows().empty());
    EXPECT_FALSE(m_pBar->GetToolbox()->GetItems().empty());
    EXPECT_TRUE(MatchesReferenceImage(m_pWindow->grab().toImage(), ReferencePath("property_bar_root")));
}

TEST_F(PropertyBarTest, GroupsNestByPathAndGroupButtonsSpanTheHeader)
{
    const std::vector<LumPropertyContainer*> vSelection = ThreeGenerators();
    SelectTestRows(vSelection);
    CStiProperty* pMain = Row<CStiProperty>("Main");
    ASSERT_NE(pMain, nullptr);
    EXPECT_TRUE(pMain->m_vProperties.empty()) << "a group level binds nothing";
    // Size, Twist, Label, Tint, Curve and Rows.
    EXPECT_EQ(pMain->m_vChildren.size(), 6);
    ASSERT_NE(Row<CStiNumber>("Main:Size"), nullptr);
    // One row binds the same property of each selected generator.
    EXPECT_EQ(Row<CStiNumber>("Main:Size")->m_vProperties.size(), 3u);
    EXPECT_NE(Row<CStiString>("Main:Label"), nullptr);
    EXPECT_NE(Row<CStiColor>("Main:Tint"), nullptr);
    EXPECT_NE(Row<CStiSpline>("Main:Curve"), nullptr);
    EXPECT_NE(Row<CStiMultiGroup>("Main:Rows"), nullptr);
    EXPECT_EQ(Row<CStiMultiGroup>("Main:Rows")->m_pwWidget->objectName(), QStringLiteral("PropertyAdd"));
    EXPECT_EQ(m_pBar->windowTitle(), QStringLiteral("Properties - (3 selected)"));

    // At scale 1: group button to 15 pixels short of the header's right edge, the help button
    // in the strip beside it, both a pixel above the header.
    ASSERT_NE(pMain->m_pwWidget, nullptr);
    const QRect header = pMain->m_rcItem;
    EXPECT_EQ(pMain->m_pwWidget->geometry().right(), header.right() - 15);
    EXPECT_EQ(pMain->m_pwWidget->geometry().top(), header.top() - 1);
    EXPECT_EQ(pMain->m_pwHelpButton->geometry().left(), header.right() - 15);
    EXPECT_EQ(CScrollableToolbox::s_nRowHeight, 20);
}

TEST_F(PropertyBarTest, NumberRowEditsEverySelectedGeneratorAsOneStep)
{
    const std::vector<LumPropertyContainer*> vSelection = ThreeGenerators();
    SelectTestRows(vSelection);
    CStiNumber* pRow = Row<CStiNumber>("Main:Size");
    ASSERT_NE(pRow, nullptr);
    auto* pSpin = qobject_cast<CDoubleSpinBox*>(pRow->m_pwWidget);
    ASSERT_NE(pSpin, nullptr);
    ASSERT_NE(pRow->m_pwSlider, nullptr) << "a bounded Real gets a slider";
    EXPECT_NE(pSpin->styleSheet(), QString()) << "differing values show darkened";

    // Ends with Idle, so each typed text closes its own undo step.
    auto type = [&](const char* pszText) {
        pSpin->setFocus();
        pSpin->selectAll();
        QTest::keyClicks(pSpin, QString::fromLatin1(pszText));
        QTest::keyClick(pSpin, Qt::Key_Return);
        Idle();
    };
    type("abc");
    EXPECT_DOUBLE_EQ(Value(vSelection[1], "Main:Size"), 2.0) << "letters are refused";
    type("-5");
    EXPECT_DOUBLE_EQ(Value(vSelection[0], "Main:Size"), 0.0);
    EXPECT_DOUBLE_EQ(pSpin->value(), 0.0) << "the clamped value shows";
    type("25");
    for (LumPropertyContainer* pObject : vSelection)
        EXPECT_DOUBLE_EQ(Value(pObject, "Main:Size"), 25.0);
    // Takes back only the 25; the second undo takes back the clamped 0 and gives each generator
    // its own size again.
    m_pDocument->Undo();
    EXPECT_DOUBLE_EQ(Value(vSelection[0], "Main:Size"), 0.0);
    EXPECT_DOUBLE_EQ(Value(vSelection[1], "Main:Size"), 0.0);
    m_pDocument->Undo();
    EXPECT_DOUBLE_EQ(Value(vSelection[1], "Main:Size"), 2.0) << "one undo restores all three";
    EXPECT_DOUBLE_EQ(Value(vSelection[2], "Main:Size"), 3.0);
}

TEST_F(PropertyBarTest, SpinSliderAndThumbWheelDragsAreOneUndoStepEach)
{
    const std::vector<LumPropertyContainer*> vSelection = ThreeGenerators();
    SelectTestRows(vSelection);
    // Each case performs one whole gesture with several changes inside it; the loop below judges
    // them alike.
    struct
    {
        const char* m_pszCase;
        std::function<void()> m_fnDrag;
        const char* m_pszProperty;
    } cases[] = {
        {"spin box",
         [&] {
             auto* pSpin = qobject_cast<CDoubleSpinBox*>(Row<CStiNumber>("Main:Size")->m_pwWidget);
             QStyleOptionSpinBox option;
             option.initFrom(pSpin);
             option.subControls = QStyle::SC_SpinBoxUp;
             option.frame = true;
             const QPoint up =
                 pSpin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, pSpin).center();
             Press(pSpin, up);
             for (int i = 0; i < 4; ++i)
                 MoveHeld(pSpin, up - QPoint(0, 10 * (i + 1)));
             Release(pSpin, up - QPoint(0, 40));
         },
         "Main:Size"},
        {"slider",
         [&] {
             QSlider* pSlider = Row<CStiNumber>("Main:Size")->m_pwSlider;
             // setSliderDown emits sliderPressed and sliderReleased, which bracket the changes
             // like a real drag.
             pSlider->setSliderDown(true);
             for (int v : {300, 400, 500})
                 pSlider->setValue(v);
             pSlider->setSliderDown(false);
         },
         "Main:Size"},
        {"thumb wheel",
         [&] {
             CThumbWheel* pWheel = Row<CStiNumber>("Main:Twist")->m_pwThumbWheel;
             ASSERT_NE(pWheel, nullptr);
             ASSERT_TRUE(pWheel->isVisible());
             Press(pWheel, QPoint(5, 4));
             for (int x : {15, 25, 35})
                 MoveHeld(pWheel, QPoint(x, 4));
             Release(pWheel, QPoint(35, 4));
         },
         "Main:Twist"},
    };
    for (const auto& c : cases)
    {
        // Read from the third generator, so a drag that reached only the first would show.
        const double dBefore = Value(vSelection[2], c.m_pszProperty);
        // The recorded list keeps growing from case to case, so the difference is counted.
        const size_t nRecorded = App().m_vUndoSteps.size();
        const int nUndo = static_cast<int>(m_pDocument->GetUndoStack().size());
        c.m_fnDrag();
        Idle();
        EXPECT_EQ(App().m_vUndoSteps.size() - nRecorded, 3u) << c.m_pszCase << ": one record per object";
        // Three records, but one entry on the stack: the records made before Idle join one step.
        EXPECT_EQ(static_cast<int>(m_pDocument->GetUndoStack().size()), nUndo + 1) << c.m_pszCase;
        const double dAfter = Value(vSelection[2], c.m_pszProperty);
        EXPECT_NE(dAfter, dBefore) << c.m_pszCase;
        // The gesture writes one common value to the generators instead of shifting each by the
        // same amount.
        EXPECT_DOUBLE_EQ(Value(vSelection[0], c.m_pszProperty), dAfter) << c.m_pszCase << ": all objects move";
        // Puts the old values back, so the slider case starts from the sizes 1, 2 and 3 again.
        m_pDocument->Undo();
        EXPECT_DOUBLE_EQ(Value(vSelection[2], c.m_pszProperty), dBefore) << c.m_pszCase;
        Idle();
    }
}

TEST_F(PropertyBarTest, CurveRowInVarianceModeEditsVariances)
{
    const std::vector<LumPropertyContainer*> vSelection = ThreeGenerators();
    SelectTestRows(vSelection);
    m_pBar->VarianceMode(true);
    Layout();
    CStiSpline* pRow = Row<CStiSpline>("Main:Curve");
    ASSERT_NE(pRow, nullptr);
    ASSERT_NE(pRow->m_pwVarianceButton, nullptr);
    EXPECT_EQ(pRow->m_pwVarianceButton->text(), QStringLiteral("#"));
    auto* pSpin = qobject_cast<CDoubleSpinBox*>(pRow->m_pwWidget);
    ASSERT_NE(pSpin, nullptr);
    EXPECT_DOUBLE_EQ(pSpin->value(), 0.0) << "the first object's variance";
    EXPECT_TRUE(pSpin->styleSheet().contains(QStringLiteral("VarianceIcon.png")));
    EXPECT_FALSE(Row<CStiNumber>("Main:Size")->m_pwWidget->isEnabled()) << "number rows are off in variance mode";
    pSpin->setFocus();
    pSpin->selectAll();
    QTest::keyClicks(pSpin, QStringLiteral("0.5"));
    QTest::keyClick(pSpin, Qt::Key_Return);
    // The typed number goes to the variance of each curve, and the curve's value of 2 must not
    // move.
    for (LumPropertyContainer* pObject : vSelection)
    {
        auto* pCurve = dynamic_cast<CSplineProperty*>(pObject->FindProperty("Main:Curve"));
        EXPECT_FLOAT_EQ(pCurve->m_fVariance, 0.5f);
        EXPECT_FLOAT_EQ(pCurve->m_fValue, 2.0f);
    }

    // The summary has room for three characters: 0.256 loses its leading zero and becomes .26,
    // 123.4 loses its decimals. 0 and 1000 give the plain sign instead.
    struct
    {
        float m_fVariance;
        const char* m_pszText;
    } summaries[] = {{0.0f, "+/-"}, {0.256f, ".26"}, {3.14f, "3.1"}, {123.4f, "123"}, {1000.0f, "+/-"}};
    for (const auto& s : summaries)
        EXPECT_EQ(VarianceSummary(s.m_fVariance), QString::fromLatin1(s.m_pszText)) << s.m_fVariance;
}

TEST_F(PropertyBarTest, TextAndColourRowsChangeOnlyWhenEdited)
{
    const std::vector<LumPropertyContainer*> vSelection = ThreeGenerators();
    SelectTestRows(vSelection);
    auto* pEdit = qobject_cast<QLineEdit*>(Row<CStiString>("Main:Label")->m_pwWidget);
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(pEdit->text(), QStringLiteral("bark"));
    // Grey marks that the labels differ; the text is that of the first generator.
    EXPECT_EQ(pEdit->styleSheet(), QStringLiteral("background-color:lightgrey;"));
    // Entering and leaving the field changes nothing.
    pEdit->setFocus();
    // Return without typing: writing the shown text would turn moss into bark on the other
    // generators.
    QTest::keyClick(pEdit, Qt::Key_Return);
    EXPECT_EQ(vSelection[1]->FindProperty("Main:Label")->GetString(), "moss");
    pEdit->selectAll();
    QTest::keyClicks(pEdit, QStringLiteral("lichen"));
    QTest::keyClick(pEdit, Qt::Key_Return);
    for (LumPropertyContainer* pObject : vSelection)
        EXPECT_EQ(pObject->FindProperty("Main:Label")->GetString(), "lichen");

    auto* pColor = qobject_cast<CColorButton*>(Row<CStiColor>("Main:Tint")->m_pwWidget);
    ASSERT_NE(pColor, nullptr);
    EXPECT_EQ(pColor->styleSheet(), QStringLiteral("background-color:lightgrey;")) << "differing colours show grey";
    // Closes the step of the label edits, so that the undo below takes back the colour alone.
    Idle();
    const size_t nRecorded = App().m_vUndoSteps.size();
    // Calls the slot by name through the meta-object; on the same thread it runs before the next
    // line.
    QMetaObject::invokeMethod(pColor, "pasteColor", Q_ARG(QColor, QColor(10, 20, 30)));
    EXPECT_EQ(App().m_vUndoSteps.size() - nRecorded, 3u) << "a pasted colour records first";
    Idle();
    m_pDocument->Undo();
    // The first generator gets its own tint back, not the colour the others had.
    EXPECT_EQ(vSelection[0]->FindProperty("Main:Tint")->GetRawValue().m_uiBits, 0xff0000ffu);
}

TEST_F(PropertyBarTest, MultiRowsAddRemoveAndDeleteThroughUndoAndRedo)
{
    const std::vector<LumPropertyContainer*> vSelection = ThreeGenerators();
    SelectTestRows(vSelection);
    auto rows = [&](int i) { return dynamic_cast<LumMultiProperty*>(vSelection[i]->FindProperty("Main:Rows"))->GetRowCount(); };
    // Looked up on each use, since a rebuild may bind the path to another row object.
    auto group = [&] { return Row<CStiMultiGroup>("Main:Rows"); };
    ASSERT_NE(group(), nullptr);
    ASSERT_NE(Row<CStiProperty>("Main:Rows:1"), nullptr);

    qobject_cast<QPushButton*>(group()->m_pwWidget)->click();  // add
    Idle();
    // The checks go round the generators, 0, 2 and 1, as add, undo and redo must reach each of
    // them.
    EXPECT_EQ(rows(0), 3);
    EXPECT_NE(Row<CStiProperty>("Main:Rows:2"), nullptr);
    m_pDocument->Undo();
    Idle();
    EXPECT_EQ(rows(2), 2);
    EXPECT_EQ(Row<CStiProperty>("Main:Rows:2"), nullptr);
    m_pDocument->Redo();
    Idle();
    EXPECT_EQ(rows(1), 3);

    // Removing rebuilds the rows within the click, so the row is gone before Idle runs; adding is
    // checked only after Idle.
    qobject_cast<QPushButton*>(group()->m_pwRemoveButton)->click();  // remove the last
    EXPECT_EQ(Row<CStiProperty>("Main:Rows:2"), nullptr) << "rebuilt at once";
    Layout();
    Idle();
    EXPECT_EQ(rows(0), 2);

    CStiProperty* pFirst = Row<CStiProperty>("Main:Rows:0");
    ASSERT_NE(pFirst, nullptr);
    ASSERT_TRUE(pFirst->m_bMultiRow);
    ASSERT_NE(pFirst->m_pwWidget, nullptr);
    // Marks row 1, so that its 7 is seen to arrive in row 0 when row 0 is deleted.
    vSelection[0]->FindProperty("Main:Rows:1:Weight")->SetFloat(7.0);
    qobject_cast<QPushButton*>(pFirst->m_pwWidget)->click();  // delete row 0
    Idle();
    EXPECT_EQ(rows(0), 1);
    EXPECT_DOUBLE_EQ(Value(vSelection[0], "Main:Rows:0:Weight"), 7.0) << "row 1 moved up";
    m_pDocument->Undo();
    Idle();
    EXPECT_EQ(rows(0), 2);
    m_pDocument->Redo();
    Idle();
    EXPECT_EQ(rows(0), 1);
    EXPECT_NE(Row<CStiProperty>("Main:Rows:0"), nullptr);
}

TEST_F(PropertyBarTest, UndoingAGeneratorCreationWhileItsRowsShow)
{
    auto* pGenerator = new CGenerator(&m_pDocument->GetModel(), Template());
    pGenerator->SetName("Fresh");
    pGenerator->CreateProperty("Main:Size", LUM_PROPERTY_REAL, true);
    pGenerator->CreateMultiProperty("Main:Rows", {":%d:Weight"}, {LUM_PROPERTY_REAL}, true)->AddRow();
    m_pDocument->GetModel().AddGenerator(pGenerator);
    // The true marks a creation: undoing this step deletes the generator instead of restoring its
    // values.
    m_pDocument->AddUndoStep(pGenerator, "generator creation", true);
    m_pDocument->FinishUndoStep();
    Select({pGenerator});
    ASSERT_NE(Row<CStiNumber>("Main:Size"), nullptr);

    m_pDocument->Undo();  // deletes the generator and the properties the rows hold
    // Checked before Idle: the undo itself must clear the rows, since the properties they were
    // bound to are already deleted.
    EXPECT_TRUE(m_pBar->GetToolbox()->GetItems().empty()) << "the bindings went first";
    EXPECT_TRUE(m_pBar->GetRows().empty());
    Idle();
    Idle();
    // The pruner set in SetUp drops it, as IsLive no longer finds it in the model.
    EXPECT_TRUE(m_pBar->GetSelection().empty()) << "the deleted generator left the selection";
    EXPECT_TRUE(m_pBar->findChild<QWidget*>(QStringLiteral("SimpleWidget"))->isVisible());
}

TEST_F(PropertyBarTest, ResetEndsASpinGestureAndScrollingStopsWhenTheRangeShrinks)
{
    const std::vector<LumPropertyContainer*> vSelection = ThreeGenerators();
    SelectTestRows(vSelection);
    CStiNumber* pRow = Row<CStiNumber>("Main:Twist");
    // Starts a gesture without a mouse, so no release will come to end it; the rebuild has to.
    pRow->StartSpin();
    ASSERT_TRUE(pRow->m_bSpinning);
    m_pBar->CollectSharedProperties();  // a rebuild mid-drag
    Layout();
    EXPECT_FALSE(pRow->m_bSpinning);
    CStiNumber* pRebound = Row<CStiNumber>("Main:Twist");
    ASSERT_NE(pRebound, nullptr);
    const size_t nRecorded = App().m_vUndoSteps.size();
    auto* pSpin = qobject_cast<CDoubleSpinBox*>(pRebound->m_pwWidget);
    pSpin->setValue(4.0);
    // Three records show that the next edit is not taken for part of the cut-off gesture.
    pRebound->EditingFinished();
    EXPECT_EQ(App().m_vUndoSteps.size() - nRecorded, 3u) << "the next binding's edits record";

    // An animated scroll toward the end, then a rebuild that shrinks the range.
    CScrollableToolbox* pToolbox = m_pBar->GetToolbox();
    m_pBar->SetFilterText("");  // every row of the generators
    // A low window and all rows make a scroll range to work with.
    m_pWindow->resize(560, 300);
    Layout();
    Layout();
    QScrollBar* pBar = pToolbox->verticalScrollBar();
    ASSERT_GT(pBar->maximum(), 0);
    pToolbox->ScrollToItem(pToolbox->GetItems().back(), false);
    // Short enough to stop in the middle of the animation, so that the filter below shrinks the
    // range under it.
    QTest::qWait(60);
    m_pBar->SetFilterText("Label");
    Layout();
    QTest::qWait(400);
    EXPECT_LE(pBar->value(), pBar->maximum());
    // Any scroll steps left over would pull the bar away from 0 during the wait.
    pBar->setValue(0);
    QTest::qWait(200);
    EXPECT_EQ(pBar->value(), 0) << "no scroll chain pins the bar";
}

TEST_F(PropertyBarTest, MessagePaneAnswersWhatItShows)
{
    CGenerator* pRoot = m_pDocument->GetModel().FindTreeGenerator();
    CMessagePane* pPane = m_pBar->GetMessagePane();
    // The first character of a text is its level: 1 a warning, 2 a note, 3 never shown. Refill
    // gives 2 for no message at all, 1 when a warning is present and 0 for the rest, so 3quiet
    // alone gives 0 and not 2.
    struct
    {
        const char* m_pszCase;
        std::vector<const char*> m_vTexts;
        int m_nExpected;
    } cases[] = {
        {"no message", {}, 2},
        {"only texts that are never shown", {"3quiet"}, 0},
        {"a note", {"2note"}, 0},
        {"a warning", {"1careful", "2note"}, 1},
    };
    for (const auto& c : cases)
    {
        // The cases share the root generator, so messages of the case before must go first.
        pRoot->m_cMessages.Clear();
        CNode* pNode = pRoot->NewNode();
        pNode->SetGenerator(pRoot);
        pRoot->AddNode(pNode);
        for (const char* pszText : c.m_vTexts)
            pRoot->m_cMessages.Post(pszText, pNode);
        // Merge comes between posting and Refill, so the pane is filled after the posted texts are
        // merged.
        pRoot->m_cMessages.Merge();
        EXPECT_EQ(pPane->Refill({pRoot}), c.m_nExpected) << c.m_pszCase;
        // findChild also finds hidden widgets, so the label has to be removed, not just hidden,
        // when a message exists.
        const bool bNoneLabel = pPane->findChild<QWidget*>(QStringLiteral("NoMessages")) != nullptr;
        EXPECT_EQ(bNoneLabel, c.m_nExpected == 2) << c.m_pszCase;
    }
}

} // namespace
