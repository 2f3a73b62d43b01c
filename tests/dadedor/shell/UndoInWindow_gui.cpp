// Undo and redo as a user meets them in the window: twenty edits made in the property rows, the
// generation editor's Add menu and the curve editor, then Ctrl+Z pressed on whatever widget
// holds the focus, once per edit, and Ctrl+Y as often. Every press takes one step off its
// stack, and the saved file comes back byte for byte, ids included. Each test runs in its own
// process (ctest), with its own settings folder.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/GenerationEditorDockWidget.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/BezierSplineEditor.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/property_ui/SplineEditorDialog.h"
#include "dadedor/property_ui/StiProperty.h"
#include "dadedor/shell/ConsoleView.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/PrivateDisplay.h"

namespace {

// One user action: a number typed into a row of the generator of a kind and level, a click on
// the generation editor's Randomize with it selected, a default generator of a kind added below it from the Add menu, or
// a drag of its curve row's first control point in the curve editor.
struct SEdit
{
    enum EKind
    {
        Type,
        Randomize,
        Add,
        CurveDrag,
    } m_eKind;
    const char* m_pszGenerator;  // type name of the generator acted on ("Branch", "Leaf Mesh", ...)
    int m_nLevel;                // its level in the graph
    const char* m_pszRow;        // Type, CurveDrag: the row; Add: the kind's display name
    const char* m_pszText;       // Type: what is typed; CurveDrag: the new height of the point
};

class UndoInWindowTest : public ShellWindowTest
{
protected:
    // The window shown with a copy of the two-level sample open and computed.
    void Open(MainWindow& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.LoadModelFile(CopyOfSample("model.vpm"), false));
        ASSERT_TRUE(RunIdlePass(window));
        m_pDocument = window.FindCurrentTreeWindow();
        ASSERT_NE(m_pDocument, nullptr);
        MakeCurrent(m_pDocument);
        // As the program's own services do: a change of the graph lays the editor out again.
        RecordingSysApp::Get().m_fnRefreshGenerationEditor = [&window] { window.RefreshGenerationEditor(); };
        ASSERT_TRUE(m_pDocument->GetModel().Compute());
        ASSERT_TRUE(RunIdlePass(window));
    }

    CGenerator* Find(const SEdit& edit) const
    {
        for (CGenerator* pGenerator : m_pDocument->GetModel().GetGenerators())
            if (pGenerator->GetTypeName() == edit.m_pszGenerator && pGenerator->GetLevel() == edit.m_nLevel)
                return pGenerator;
        return nullptr;
    }

    // Selects the generator alone, as a click in the generation editor does, and lets the
    // property bar show its rows.
    static void SelectOnly(MainWindow& window, CTreeModel& model, CGenerator* pGenerator)
    {
        model.SetAllSelected(false);
        pGenerator->SetSelected(true);
        window.SceneChanged(true);
        ASSERT_TRUE(RunIdlePass(window));
    }

    static QPushButton* DockButton(MainWindow& window, const QString& text)
    {
        for (QPushButton* pButton : window.GenerationDock()->findChildren<QPushButton*>())
            if (pButton->text() == text)
                return pButton;
        return nullptr;
    }

    // Clicks the dock's Add button and chooses "Default generator" > the kind in its menu.
    static void AddFromMenu(MainWindow& window, const QString& kind)
    {
        QPushButton* pAdd = DockButton(window, QStringLiteral("Add"));
        ASSERT_NE(pAdd, nullptr);
        bool bChosen = false;
        QTimer::singleShot(0, [&] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (pMenu == nullptr)
                return;
            for (QAction* pEntry : pMenu->actions())
                if (pEntry->menu() != nullptr && pEntry->text() == QStringLiteral("Default generator"))
                    for (QAction* pKind : pEntry->menu()->actions())
                        if (pKind->text() == kind && !bChosen)
                        {
                            bChosen = true;
                            pKind->trigger();
                        }
            pMenu->close();
        });
        QTest::mouseClick(pAdd, Qt::LeftButton);
        ASSERT_TRUE(bChosen) << "no default generator " << kind.toStdString() << " in the Add menu";
    }

    // The row scrolled into view, where the bar gives it its widgets.
    static CStiProperty* ShowRow(MainWindow& window, const std::string& row)
    {
        const auto& rows = window.GetPropertyBar()->GetRows();
        auto it = rows.find(row);
        if (it == rows.end())
        {
            std::string have;
            for (const auto& entry : rows)
                have += " '" + entry.first + "'";
            ADD_FAILURE() << "no row " << row << " among" << have;
            return nullptr;
        }
        CScrollableToolbox* pToolbox = window.GetPropertyBar()->GetToolbox();
        pToolbox->ScrollToPath(QString::fromStdString(row));
        pToolbox->viewport()->repaint();
        QCoreApplication::processEvents();
        return it->second;
    }

    // Clicks into the row's number box, types the text over it and presses Return.
    static void TypeIntoRow(MainWindow& window, const std::string& row, const char* pszText)
    {
        CStiProperty* pRow = ShowRow(window, row);
        ASSERT_NE(pRow, nullptr);
        auto* pSpin = qobject_cast<CDoubleSpinBox*>(pRow->m_pwWidget);
        ASSERT_NE(pSpin, nullptr) << "no number box in the row " << row;
        QApplication::setActiveWindow(&window);
        QTest::mouseClick(pSpin, Qt::LeftButton);
        pSpin->setFocus();
        pSpin->selectAll();
        QTest::keyClicks(pSpin, QString::fromLatin1(pszText));
        QTest::keyClick(pSpin, Qt::Key_Return);
    }

    // Opens the curve editor on the row's own curve, as its curve button does, and drags the
    // curve's first control point to the height.
    void DragCurvePoint(MainWindow& window, CGenerator& generator, const std::string& row, float fY)
    {
        auto* pCurve = dynamic_cast<CSplineProperty*>(generator.FindProperty(row));
        ASSERT_NE(pCurve, nullptr) << "no curve row " << row;
        ASSERT_TRUE(pCurve->m_bHasProfileCurve && pCurve->m_pProfileCurve) << row;
        window.ShowCurveEditor({pCurve}, 2, window.mapToGlobal(QPoint(200, 200)), 0.0f, 1.0f, -1);
        CSplineEditorDialog* pDialog = window.GetCurveEditor();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pDialog));
        CBezierSplineEditor& editor = *pDialog->m_pwEditor;
        const SLumControlPoint point = pCurve->m_pProfileCurve->GetControlPoints().front();
        const auto At = [&editor](float x, float y) {
            const LumVector2 p = editor.CurveToPixel(x, y);
            return QPoint(static_cast<int>(std::lround(p.x)), editor.height() - static_cast<int>(std::lround(p.y)));
        };
        const auto Send = [&editor](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, editor.mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(&editor, &event);
        };
        QApplication::setActiveWindow(pDialog);
        editor.setFocus();
        // A first move over the editor, as the mouse comes in: the editor takes its size.
        Send(QEvent::MouseMove, editor.rect().center(), Qt::NoButton, Qt::NoButton);
        const QPoint from = At(point.m_fX, point.m_fY);
        const QPoint to = At(point.m_fX, fY);
        Send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 4; ++i)
            Send(QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        EXPECT_NE(pCurve->m_pProfileCurve->GetControlPoints().front().m_fY, point.m_fY)
            << "the drag from " << from.x() << "," << from.y() << " to " << to.x() << "," << to.y() << " in "
            << editor.width() << "x" << editor.height() << " moved nothing";
    }

    void Do(MainWindow& window, const SEdit& edit)
    {
        CGenerator* pGenerator = Find(edit);
        if (pGenerator == nullptr)
        {
            std::string have;
            for (const CGenerator* p : m_pDocument->GetModel().GetGenerators())
                have += " " + p->GetTypeName() + "@" + std::to_string(p->GetLevel());
            FAIL() << "no " << edit.m_pszGenerator << " at level " << edit.m_nLevel << " among" << have;
        }
        ASSERT_NO_FATAL_FAILURE(SelectOnly(window, m_pDocument->GetModel(), pGenerator));
        switch (edit.m_eKind)
        {
        case SEdit::Type: ASSERT_NO_FATAL_FAILURE(TypeIntoRow(window, edit.m_pszRow, edit.m_pszText)); break;
        case SEdit::Randomize:
            ASSERT_NE(DockButton(window, QStringLiteral("Randomize")), nullptr);
            QTest::mouseClick(DockButton(window, QStringLiteral("Randomize")), Qt::LeftButton);
            break;
        case SEdit::Add: ASSERT_NO_FATAL_FAILURE(AddFromMenu(window, QString::fromLatin1(edit.m_pszRow))); break;
        case SEdit::CurveDrag:
            ASSERT_NO_FATAL_FAILURE(DragCurvePoint(window, *pGenerator, edit.m_pszRow, std::stof(edit.m_pszText)));
            break;
        }
        // The user waits for the picture: the idle pass closes the step and computes.
        ASSERT_TRUE(RunIdlePass(window));
        ASSERT_TRUE(m_pDocument->GetModel().Compute());
        ASSERT_TRUE(RunIdlePass(window));
    }

    // Presses the key on the widget that has the focus (the window when none has) and answers
    // that widget's class, for the messages.
    static std::string PressOnFocus(MainWindow& window, Qt::Key eKey)
    {
        QWidget* pFocus = QApplication::focusWidget();
        if (pFocus == nullptr)
            pFocus = &window;
        const std::string name = pFocus->metaObject()->className();
        QApplication::setActiveWindow(pFocus->window());
        QTest::keyClick(pFocus, eKey, Qt::ControlModifier);
        return name;
    }

    // The model saved to its own file (the file's name is the model's name), kept under the
    // name for the messages.
    std::string Saved(const std::string& name)
    {
        EXPECT_TRUE(m_pDocument->Save(PathOf("model.vpm"), false, false)) << RecordingSysApp::Get().AllText();
        const std::string bytes = ReadFileBytes(PathOf("model.vpm"));
        WriteFileBytes(PathOf(name), bytes);
        return bytes;
    }

    // The first line where two saved models differ, from their decompressed text.
    std::string FirstDifference(const std::string& a, const std::string& b)
    {
        std::string textA, textB;
        RunTool({"gzip", "-dc", PathOf(a)}, textA);
        RunTool({"gzip", "-dc", PathOf(b)}, textB);
        size_t uiLine = 1, i = 0;
        while (i < textA.size() && i < textB.size() && textA[i] == textB[i])
            uiLine += textA[i++] == '\n' ? 1 : 0;
        const auto LineAt = [i](const std::string& text) {
            const size_t uiStart = text.rfind('\n', i == 0 ? 0 : i - 1);
            const size_t uiFrom = uiStart == std::string::npos ? 0 : uiStart + 1;
            return text.substr(uiFrom, text.find('\n', i) - uiFrom);
        };
        return "line " + std::to_string(uiLine) + ": " + LineAt(textA) + " | " + LineAt(textB);
    }

    CTreeDocument* m_pDocument = nullptr;
};

// Twenty edits of the kinds a user makes on the two-level sample, a Leaf Mesh and a Cap among
// them (the rows of the new generators are edited too), and property changes that change how
// many nodes the branches grow.
const SEdit kEdits[] = {
    {SEdit::Type, "Branch Generator", 1, "Skin:Smooth", "0.3"},
    {SEdit::Type, "Branch Generator", 2, "Generation:Classic:Frequency", "2"},
    {SEdit::CurveDrag, "Branch Generator", 1, "Skin:Radius:Absolute", "0.4"},
    {SEdit::Add, "Branch Generator", 2, "Leaf Mesh", ""},
    {SEdit::Type, "Leaf Mesh Generator", 3, "Generation:Classic:Frequency", "7"},
    {SEdit::Type, "Branch Generator", 2, "Skin:Roll", "0.2"},
    {SEdit::Add, "Branch Generator", 1, "Cap", ""},
    {SEdit::Type, "Branch Generator", 1, "Generation:Classic:Frequency", "1"},
    {SEdit::CurveDrag, "Branch Generator", 2, "Skin:Radius:Absolute", "0.7"},
    {SEdit::Type, "Branch Generator", 2, "Generation:Classic:Frequency", "5"},
    {SEdit::Type, "Leaf Mesh Generator", 3, "Generation:Classic:Frequency", "3"},
    {SEdit::Type, "Branch Generator", 1, "Skin:Roll", "0.6"},
    {SEdit::CurveDrag, "Branch Generator", 1, "Skin:Radius:Absolute", "0.9"},
    {SEdit::Type, "Branch Generator", 2, "Skin:Smooth", "0.8"},
    {SEdit::Randomize, "Branch Generator", 1, "", ""},
    {SEdit::Type, "Branch Generator", 2, "Generation:Classic:Frequency", "1"},
    {SEdit::CurveDrag, "Branch Generator", 2, "Skin:Radius:Absolute", "0.2"},
    {SEdit::Type, "Branch Generator", 1, "Skin:Roll", "0.4"},
    {SEdit::Type, "Leaf Mesh Generator", 3, "Generation:Classic:Frequency", "11"},
    {SEdit::Type, "Branch Generator", 2, "Skin:Roll", "0.9"},
};

TEST_F(UndoInWindowTest, TwentyEditsAndTwentyControlZGiveBackTheSavedFileAndControlYTheEditedOne)
{
    // Key presses go to the focused widget: on an X server of its own no window of the tests
    // beside it takes the focus.
    if (const int nCopy = RunOnPrivateDisplay(240000); nCopy != -2)
    {
        EXPECT_EQ(nCopy, 0) << "the test failed in its copy (its output is above)";
        return;
    }
    MainWindow window(true, false);
    ASSERT_NO_FATAL_FAILURE(Open(window));
    const std::string original = Saved("a.vpm");

    int nEdit = 0;
    for (const SEdit& edit : kEdits)
    {
        SCOPED_TRACE("edit " + std::to_string(++nEdit) + ": " + edit.m_pszGenerator + " " + edit.m_pszRow);
        const size_t uiSteps = m_pDocument->GetUndoStack().size();
        ASSERT_NO_FATAL_FAILURE(Do(window, edit));
        ASSERT_EQ(m_pDocument->GetUndoStack().size(), uiSteps + 1) << "one undo step per edit";
    }
    const std::string edited = Saved("e.vpm");
    ASSERT_NE(edited, original);

    const auto PressAll = [&](Qt::Key eKey, bool bUndo) {
        for (int i = 1; i <= static_cast<int>(std::size(kEdits)); ++i)
        {
            const size_t uiSteps = (bUndo ? m_pDocument->GetUndoStack() : m_pDocument->GetRedoStack()).size();
            const std::string focus = PressOnFocus(window, eKey);
            ASSERT_TRUE(RunIdlePass(window));
            ASSERT_TRUE(m_pDocument->GetModel().Compute());
            ASSERT_EQ((bUndo ? m_pDocument->GetUndoStack() : m_pDocument->GetRedoStack()).size() + 1, uiSteps)
                << "press " << i << " on a " << focus << " did not reach the " << (bUndo ? "undo" : "redo")
                << " stack";
        }
    };
    ASSERT_NO_FATAL_FAILURE(PressAll(Qt::Key_Z, true));
    EXPECT_TRUE(m_pDocument->GetUndoStack().empty());
    const std::string undone = Saved("b.vpm");
    EXPECT_TRUE(undone == original) << "after the undos: " << FirstDifference("a.vpm", "b.vpm");

    ASSERT_NO_FATAL_FAILURE(PressAll(Qt::Key_Y, false));
    const std::string redone = Saved("c.vpm");
    EXPECT_TRUE(redone == edited) << "after the redos: " << FirstDifference("e.vpm", "c.vpm");
    RecordingSysApp::Get().m_fnRefreshGenerationEditor = nullptr;
}

// Where the focus is after an edit, Ctrl+Z takes that edit back: a number box that keeps its
// own text undo, the curve editor (a window of its own, where Z alone fits the view), the
// generation editor. With nothing left to undo the press says so in the console.
TEST_F(UndoInWindowTest, ControlZReachesTheUndoStackFromWhereTheFocusIs)
{
    // Key presses go to the focused widget: on an X server of its own no window of the tests
    // beside it takes the focus.
    if (const int nCopy = RunOnPrivateDisplay(240000); nCopy != -2)
    {
        EXPECT_EQ(nCopy, 0) << "the test failed in its copy (its output is above)";
        return;
    }
    MainWindow window(true, false);
    ASSERT_NO_FATAL_FAILURE(Open(window));
    const struct
    {
        const char* m_pszCase;
        SEdit m_edit;
        bool m_bFocusOnGenerationEditor;  // else the focus stays where the edit left it
    } kCases[] = {
        {"a number box typed into", {SEdit::Type, "Branch Generator", 1, "Skin:Smooth", "0.3"}, false},
        {"the curve editor after a drag", {SEdit::CurveDrag, "Branch Generator", 2, "Skin:Radius:Absolute", "0.5"},
         false},
        {"the generation editor", {SEdit::Add, "Branch Generator", 2, "Leaf Mesh", ""}, true},
    };
    auto* pConsole = window.findChild<CConsoleView*>();
    ASSERT_NE(pConsole, nullptr);
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszCase);
        const std::string before = Saved("before.vpm");
        ASSERT_NO_FATAL_FAILURE(Do(window, c.m_edit));
        ASSERT_EQ(m_pDocument->GetUndoStack().size(), 1u);
        if (c.m_bFocusOnGenerationEditor)
            window.GenerationDock()->GetDisplayWidget()->setFocus();
        const std::string focus = PressOnFocus(window, Qt::Key_Z);
        ASSERT_TRUE(RunIdlePass(window));
        EXPECT_TRUE(m_pDocument->GetUndoStack().empty()) << "the press on a " << focus << " undid nothing";
        ASSERT_TRUE(m_pDocument->GetModel().Compute());
        EXPECT_TRUE(Saved("after.vpm") == before) << FirstDifference("before.vpm", "after.vpm");

        // Nothing left: the press is answered in the console.
        pConsole->Refresh();
        const int nAnswers = pConsole->toPlainText().count(QStringLiteral("Nothing to undo"));
        PressOnFocus(window, Qt::Key_Z);
        ASSERT_TRUE(RunIdlePass(window));
        pConsole->Refresh();
        EXPECT_EQ(pConsole->toPlainText().count(QStringLiteral("Nothing to undo")), nAnswers + 1);
        m_pDocument->ClearUndo(true, true);
    }
    RecordingSysApp::Get().m_fnRefreshGenerationEditor = nullptr;
}

} // namespace
