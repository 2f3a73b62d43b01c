// The generation editor over a test document in a bare GL window (480 x 480 pixels over
// (-12, -6)-(12, 18): 20 pixels a unit): generator drags through the widget's mouse events,
// keys, the context and background menus, level moves, the variance commands, asset drops, and
// one undo for every command that changes the model.
#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtCore/QTimer>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/FrondNode.h"
#include "dadedor/document/Clipboard.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

// These two constants and the view rectangle set in SetUp() belong together: 480 pixels over 24
// graph units make 20 pixels a unit. At() does its arithmetic from them, so changing one alone
// sends every simulated click beside its icon.
constexpr int kPixels = 480;
constexpr float kScale = 20.0f;

// The texts of a menu's entries: "-" for a separator, "Title>" for a sub-menu, " (off)" after a
// disabled entry.
std::vector<std::string> Entries(const QMenu* pMenu)
{
    // The suffixes are added in a fixed order, the sub-menu mark before " (off)", so a disabled
    // sub-menu would read "Title> (off)". A shortcut is part of the action's text after a tab,
    // which is why expected entries look like "Zoom all\tA".
    std::vector<std::string> v;
    for (const QAction* pAction : pMenu->actions())
    {
        std::string s = pAction->isSeparator() ? "-" : pAction->text().toStdString();
        if (pAction->menu() != nullptr)
            s += ">";
        if (!pAction->isSeparator() && !pAction->isEnabled())
            s += " (off)";
        v.push_back(s);
    }
    return v;
}

const QMenu* SubMenu(const QMenu* pMenu, const QString& title)
{
    // The title must match exactly, and a plain entry with the same text is passed over because it
    // has no menu. The result is null when nothing matches, so callers test it before looking
    // inside.
    for (const QAction* pAction : pMenu->actions())
        if (pAction->menu() != nullptr && pAction->text() == title)
            return pAction->menu();
    return nullptr;
}

size_t Count(const std::string& text, const std::string& part)
{
    // The search resumes one character after each hit, so overlapping occurrences count too: "aa"
    // is found twice in "aaa".
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Adds forces as the tree window does (made, recorded, selected) and keeps the kinds asked for.
class CForceDocument : public CTreeDocument
{
public:
    CForceObject* AddForce(int32_t nKind) override
    {
        // The kind is kept before the force is made, and as it was asked for, so a test sees 12
        // here even though the force created below is of kind 6.
        m_vKinds.push_back(nKind);
        // A kind above 10 asks for a mesh force with a mesh of the library. The model only gets a
        // force of kind 6 from it; which mesh was meant survives in m_vKinds alone.
        CForceObject* pForce = ObjectManager::CreateForce(&GetModel(), nKind > 10 ? 6 : nKind);
        if (pForce == nullptr)
            return nullptr;
        // The step is recorded once the force exists, with the flag that marks a new object, so
        // that one undo can take the force out of the model again.
        AddUndoStep(pForce, "new force", true);
        // Leaves the new force as the one selected force; generators keep their selection.
        for (CForceObject* pOther : GetModel().GetForces())
            pOther->SetSelected(pOther == pForce);
        return pForce;
    }
    // Holds one entry for each call, in call order. A test that checks a single command clears it
    // first.
    std::vector<int32_t> m_vKinds;
};

// T is the Tree generator. P A C D is a chain of branch generators at levels 1 to 4, and so is
// B E F G beside it.
class EditorCommandsTest : public SylvaFileTest
{
protected:
    // Builds the document, fills its model with nine generators, hooks the application's callbacks
    // to this fixture and shows the editor in a window with a fixed view. Several tests call
    // TearDown() and SetUp() again inside a loop to get a fresh model for each case. Neither
    // resets m_fnChoose, m_vMenu, m_vShown or m_eButtons, so a test that restarts the fixture sets
    // those itself where they matter.
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        App().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        InstallCurvePropertyFactory(App());
        // The clipboard and the property copy buffer are globals that outlive a fixture. Without
        // this, a copy left by an earlier test would make the checks for an empty clipboard fail
        // and enable the paste entries of the menus.
        g_xmlClipboard.Clear();
        g_bClipboardSingleGenerator = false;
        PropertyCopyBuffer().clear();
        PropertyCopyBufferName().clear();
        auto pDocument = std::make_unique<CForceDocument>();
        // The plain pointer is taken before the move, which leaves pDocument null. Both members
        // then refer to the same document, owned by m_pDocument.
        m_pForceDocument = pDocument.get();
        m_pDocument = std::move(pDocument);
        CTreeModel& model = Model();
        ASSERT_TRUE(SampleModels::PrepareModel(model));
        // Empties the prepared model, so the generators made below are the only ones and the
        // counts in the tests start from a known nine: the Tree generator and eight branches.
        model.DeleteAllObjects(true, false);
        model.CreateRootGenerator();
        m_mapGenerators['T'] = model.FindTreeGenerator();
        // Each pair is a parent letter and the letter of its new child. A parent has to come
        // before its children, as G() throws for a letter it does not know. The order also fixes
        // the generator list, T P A C D B E F G, and makes P the sibling before B; several tests
        // compare against both.
        for (const char* pszLink : {"TP", "PA", "AC", "CD", "TB", "BE", "EF", "FG"})
            Add(pszLink[1], G(pszLink[0]));
        // As every model read from a file has them (the reading of the Tree generator sets them).
        G('T')->FindProperty("Level of Detail:Enabled")->SetBool(false);
        G('T')->FindProperty("Level of Detail:Count")->SetInt(1);
        App().m_pCurrentTreeDocument = m_pDocument.get();
        // Plays the main window's part for "select all" and "select none"; it reaches forces as
        // well as generators.
        App().m_fnSelectAll = [this](bool bSelect) {
            for (CGenerator* g : Model().GetGenerators())
                g->SetSelected(bSelect);
            for (CForceObject* f : Model().GetForces())
                f->SetSelected(bSelect);
        };
        // Steps that the editor reports to the application land in the document, so the tests can
        // count them on its undo stack and take them back.
        App().m_fnOnUndoStep = [this](LumPropertyContainer* pObject, const std::string& text, bool bCreated) {
            m_pDocument->AddUndoStep(pObject, text, bCreated);
        };

        m_pWidget = std::make_unique<CDisplaySystemWidget>(nullptr, CDisplaySystemWidget::ViewFormat());
        m_pEditor = new CGenerationEditor();
        m_pWidget->SetDisplaySystem(m_pEditor);
        m_pWidget->setAcceptDrops(true);
        m_pEditor->m_pwGLWidget = m_pWidget.get();
        // What the main window does after an undo.
        App().m_fnRefreshGenerationEditor = [this]() {
            m_pEditor->UpdateChildFlags();
            m_pEditor->LayoutGraph();
        };
        // Holds the graph in portrait with the automatic choice off. Tests rely on a row lying at
        // y = 4 times its level, for example level 4 at y = 16; a graph that turned itself to
        // landscape would break those positions and the drop points made from them.
        m_pEditor->m_bLandscape = m_pEditor->m_bAutoLandscape = false;
        // Takes the place of showing the pop-up menu, so no test waits for a user. It notes the
        // entries as text, which stays readable after the menu is gone, then lets m_fnChoose pick
        // an action. With no chooser set it returns null, as if the menu had been dismissed.
        m_pEditor->m_fnRunMenu = [this](QMenu* pMenu) {
            m_vMenu = Entries(pMenu);
            // Cleared first, because the background menu has no "Select" sub-menu and must not
            // show the entries of the menu before it.
            m_vSelectMenu.clear();
            if (const QMenu* pSelect = SubMenu(pMenu, QStringLiteral("Select")))
                m_vSelectMenu = Entries(pSelect);
            return m_fnChoose ? m_fnChoose(pMenu) : nullptr;
        };
        // Messages are collected instead of shown, so a test can compare them and no message box
        // blocks the run.
        m_pEditor->m_fnShowMessage = [this](const QString& text) { m_vShown.push_back(text.toStdString()); };
        m_pWidget->setFixedSize(kPixels, kPixels);
        m_pWidget->show();
        QApplication::setActiveWindow(m_pWidget.get());
        m_pWidget->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWidget.get()));
        m_pEditor->SetTreeModel(&model);
        m_pEditor->UpdateChildFlags();
        // The events from showing the window run first, then the pending zoom is cancelled, and
        // the view is set last. In another order a late zoom over the whole graph could replace
        // the rectangle that At() assumes.
        QCoreApplication::processEvents();
        m_pEditor->m_bZoomAllPending = false;
        m_pEditor->m_cView.SetMapSize(kPixels, kPixels);
        m_pEditor->m_cView.SetView({-12.0f, -6.0f, 12.0f, 18.0f});
        Settle();
    }

    // Takes things down against the order of their making: the editor lets go of the model, the
    // widget goes together with the editor, then the application's hooks, and the document last.
    // The editor thus never outlives the model it draws.
    void TearDown() override
    {
        // An assertion that stops SetUp() early leaves no editor behind, and gtest still calls
        // TearDown() after that.
        if (m_pEditor != nullptr)
            m_pEditor->SetTreeModel(nullptr);
        m_pWidget.reset();
        App().m_pCurrentTreeDocument = nullptr;
        // These callbacks captured this fixture. Left in place, they would be called on an object
        // that no longer exists once the next test has its own fixture.
        App().m_fnSelectAll = nullptr;
        App().m_fnOnUndoStep = nullptr;
        App().m_fnRefreshGenerationEditor = nullptr;
        m_pDocument.reset();
        // Refers to the document just destroyed, so it is cleared with it.
        m_pForceDocument = nullptr;
        g_xmlClipboard.Clear();
        PropertyCopyBuffer().clear();
        PropertyCopyBufferName().clear();
        SylvaFileTest::TearDown();
    }

    // Refers to the current document's model. References and pointers taken from it end with
    // TearDown(), so tests that restart the fixture fetch the model, its assets and its generators
    // again inside the loop.
    CTreeModel& Model() { return m_pDocument->GetModel(); }
    // Gives the object noted when the letter was added or last refreshed, and throws for an
    // unknown letter. An undo may have replaced that object by a new one; after an undo use
    // Named(), or point the map at the new objects first.
    CGenerator* G(char c) { return m_mapGenerators.at(c); }
    // Runs "Upgrade" and answers its dialog with fnAnswer; false when the dialog did not open.
    template <typename Answer>
    bool UpgradeAnswering(Answer fnAnswer)
    {
        // The upgrade command runs a modal dialog and returns when that closes. The timer is
        // therefore set beforehand: it fires from the dialog's own event loop, finds the dialog
        // and hands it to fnAnswer. The answer has to press a button that closes the dialog, or
        // the command would not come back.
        bool bSeen = false;
        QTimer::singleShot(0, [&] {
            QWidget* pDialog = QApplication::activeModalWidget();
            // Another modal window, or none, is not answered, and the false result then tells the
            // test that the expected dialog was missing.
            if (pDialog == nullptr || pDialog->objectName() != "UpgradeDialog")
                return;
            bSeen = true;
            fnAnswer(*pDialog);
        });
        m_pEditor->SlotUpgradeLegacyGenerators();
        return bSeen;
    }
    // The letters among pszLetters whose generators pass the test, in that order.
    template <typename Test>
    std::string Letters(const char* pszLetters, Test test)
    {
        // One string makes a comparison cover every letter asked about: "DG" out of "TPACDBEFG"
        // says that D and G pass and also that the other seven do not. The letters go through G(),
        // so each has to be known.
        std::string s;
        for (const char* p = pszLetters; *p != '\0'; ++p)
            if (test(*G(*p)))
                s += *p;
        return s;
    }

    // A null pParent makes a generator without a parent link, which the conversion test needs.
    // Adding a letter a second time points the map at the newer generator.
    CGenerator* Add(char c, CGenerator* pParent, int nKind = BranchKind().m_uiFileId)
    {
        CGenerator* pGenerator = SampleModels::AddGenerator(Model(), pParent, nKind, 1.0f);
        // The qualified call goes straight to the base class and passes by any override of
        // SetName(). The one-letter name is what Named(), Order() and ParentOf() work with later.
        pGenerator->LumBase::SetName(std::string(1, c));
        m_mapGenerators[c] = pGenerator;
        return pGenerator;
    }

    // The generator of that name in the model now (undo brings back new objects).
    CGenerator* Named(char c)
    {
        // Looks in the model itself, so it finds the objects an undo has put there; null means the
        // generator is gone. Add() did not name the Tree generator, so tests fetch that one with
        // FindTreeGenerator() instead.
        for (CGenerator* g : Model().GetGenerators())
            if (g->GetName() == std::string(1, c))
                return g;
        return nullptr;
    }

    // The icons where their animation ends.
    void Settle()
    {
        // Moves the application's clock on by a whole second, well past a glide of 0.2 s, and lets
        // the editor catch up. After that the icons stand where Place() says they do, and a click
        // there can hit them.
        App().m_dSeconds += 1.0;
        m_pEditor->Animate();
    }

    void Select(const std::string& letters)
    {
        // Clears every generator now in the model before selecting, so what an earlier step or an
        // undo left selected does not leak in. An empty string selects nothing. Forces are left as
        // they are.
        for (CGenerator* g : Model().GetGenerators())
            g->SetSelected(false);
        for (char c : letters)
            G(c)->SetSelected(true);
    }

    // A graph point as a widget pixel (origin top left).
    static QPoint At(const LumVector2& p)
    {
        // Graph y grows upwards and widget y downwards, hence the subtraction. The graph point (0,
        // 4) becomes x = 12 * 20 = 240 and y = 480 - 10 * 20 = 280. Cutting to whole pixels can
        // shift a point by just under 0.05 units, so comparisons of dropped positions need some
        // tolerance.
        return QPoint(static_cast<int>((p.x + 12.0f) * kScale), kPixels - static_cast<int>((p.y + 6.0f) * kScale));
    }
    // Asks for the end of the icon's glide, not for where it is drawn at the moment. The two agree
    // once Settle() has run.
    LumVector2 Place(char c) { return G(c)->InterpolateEditorPosition(1.0f); }

    // Sends one event at once, so its effects can be checked right after the call. The held
    // buttons are remembered between calls, because Qt wants them in each event: a press already
    // includes its button, a release no longer does, and a move names no button of its own but
    // still reports those held.
    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button)
    {
        if (type == QEvent::MouseButtonPress)
            m_eButtons |= button;
        else if (type == QEvent::MouseButtonRelease)
            m_eButtons &= ~Qt::MouseButtons(button);
        // The application keeps its own state of the left button beside the one in the event, and
        // the two have to agree.
        App().m_abMouseButtons[0] = (m_eButtons & Qt::LeftButton) != 0;
        // The test programs share one display without a window manager: another program taking
        // the focus deactivates this window whenever events are processed, and the widget drops
        // moves outside the active window. A user's input goes to the active window.
        if (!m_pWidget->isActiveWindow())
            QApplication::setActiveWindow(m_pWidget.get());
        QMouseEvent event(type, pos, type == QEvent::MouseMove ? Qt::NoButton : button, m_eButtons, Qt::NoModifier);
        QApplication::sendEvent(m_pWidget.get(), &event);
    }

    // Presses on the generator, moves past the drag threshold and on to the point, releases.
    void Drag(char c, const LumVector2& to)
    {
        // Taken once, before the drag begins, since the icon moves during it.
        const QPoint from = At(Place(c));
        // Puts the pointer on the icon before the button goes down; one pixel off, so the press is
        // not at the very same point.
        Mouse(QEvent::MouseMove, from + QPoint(0, 1), Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Six pixels, 0.3 units, are enough for the press to count as a drag. The icon trails the
        // pointer by about this much, which is why a test that looks at the dropped position
        // allows for it.
        Mouse(QEvent::MouseMove, from + QPoint(6, 0), Qt::NoButton);
        // A fatal assertion inside a helper ends only the helper, and the calling test runs on to
        // its own checks. The text makes clear that these then fail because no drag took place.
        ASSERT_FALSE(m_pEditor->m_mapDragged.empty()) << "the drag did not start";
        // A last pair of moves, one beside the target and one on it, so the release happens
        // exactly where the editor saw the pointer last.
        Mouse(QEvent::MouseMove, At(to) + QPoint(1, 0), Qt::NoButton);
        Mouse(QEvent::MouseMove, At(to), Qt::NoButton);
        Mouse(QEvent::MouseButtonRelease, At(to), Qt::LeftButton);
        // Whatever the drop does, the release has to end the drag.
        EXPECT_TRUE(m_pEditor->m_mapDragged.empty());
    }

    std::string Levels(const std::string& letters)
    {
        // Writes one digit for each letter: "456" for "ACD" means A at 4, C at 5 and D at 6. It
        // reads through Named(), so it is right after an undo too, but every letter must still be
        // in the model, and a level of ten or more would blur the digits.
        std::string s;
        for (char c : letters)
            s += std::to_string(Named(c)->GetLevel());
        return s;
    }

    std::string Order()
    {
        // The Tree generator is recognised by its flag and written as "T", whatever its name is.
        std::string s;
        for (const CGenerator* g : Model().GetGenerators())
            s += g->m_bIsTreeGenerator ? std::string("T") : g->GetName();
        return s;
    }

    std::string ParentOf(char c)
    {
        // Reports the first parent found, "T" for the Tree generator and "-" for a generator
        // without one. The generator itself has to exist.
        std::vector<CGenerator*> v;
        Model().GetParentGenerators(Named(c), v);
        return v.empty() ? std::string("-") : (v.front()->m_bIsTreeGenerator ? std::string("T") : v.front()->GetName());
    }

    // The saved model as plain XML, without the window element (the view and the document's
    // own state).
    std::string SavedText(const std::string& name)
    {
        // Saves through the document and then turns the file into plain XML, so what is compared
        // is what a file would really hold. The name becomes part of the file names: a second call
        // with the same name overwrites the first text, while "before" and "after" stay side by
        // side.
        EXPECT_TRUE(m_pDocument->Save(PathOf(name + ".vpm"), false, false));
        LumMasterXMLInterface xml;
        if (!xml.LoadFile(PathOf(name + ".vpm")) || !xml.SaveFile(PathOf(name + ".xml"), false))
            return "<not saved>";
        std::string text = ReadFileBytes(PathOf(name + ".xml"));
        // Cuts from the opening tag up to the closing one, which stays in the text. That happens
        // to both texts of a comparison alike, so it does not show as a difference.
        const size_t a = text.find("<Window>"), b = text.find("</Window>");
        if (a != std::string::npos && b != std::string::npos)
            text.erase(a, b - a);
        return text;
    }

    // "" when equal, else both texts around the first difference. Numbers compare within the
    // six digits a snapshot keeps.
    static std::string Difference(const std::string& a, const std::string& b)
    {
        // Two positions are needed because equal values may be written with different lengths,
        // such as 0.5 and 0.500000, after which the texts no longer run in step.
        size_t i = 0, j = 0;
        while (i < a.size() && j < b.size())
        {
            // A number is tried only where an element's content starts in both texts. Digits
            // within names or later in a content are compared as characters. Both positions
            // advance together, so i > 0 also guarantees that b[j - 1] exists.
            if (i > 0 && a[i - 1] == '>' && b[j - 1] == '>' && (std::isdigit(a[i]) || a[i] == '-'))
            {
                char* pEndA = nullptr;
                char* pEndB = nullptr;
                const double x = std::strtod(a.c_str() + i, &pEndA), y = std::strtod(b.c_str() + j, &pEndB);
                // The tolerance is 2e-6 up to a size of one and grows with the value above that.
                // So 1000 and 1000.001 are equal, as 0.001 is below 0.002, while 0.5 and 0.50001
                // are not. Numbers that differ by more fall through to the character comparison,
                // which then stops at the first digit that differs.
                if (pEndA != a.c_str() + i && pEndB != b.c_str() + j &&
                    std::fabs(x - y) <= 2e-6 * std::max(1.0, std::fabs(x)))
                {
                    // Each position jumps over its own number, however long it was written.
                    i = static_cast<size_t>(pEndA - a.c_str());
                    j = static_cast<size_t>(pEndB - b.c_str());
                    continue;
                }
            }
            if (a[i] != b[j])
                break;
            ++i;
            ++j;
        }
        // Both ends have to be reached. A text that merely begins like the other one is still
        // different.
        if (i == a.size() && j == b.size())
            return "";
        // Shows up to 300 characters before the difference and about 200 after it, enough to see
        // which property it belongs to.
        return "before: " + a.substr(i > 300 ? i - 300 : 0, 500) + "\n--- now: " + b.substr(j > 300 ? j - 300 : 0, 500);
    }

    // The payload of an asset pane drag: kind, row and id.
    void DropPayload(const QPoint& pos, const char* pszFormat, int32_t nKind, int32_t nId, int nBytes = 12)
    {
        // Packs three 32-bit integers in the machine's byte order, the row being 0. The bytes are
        // copied at full length first and cut or extended afterwards, so a length other than 12
        // makes a malformed payload: with 11 the id loses its last byte.
        QByteArray data(12, '\0');
        const int32_t aValues[3] = {nKind, 0, nId};
        std::memcpy(data.data(), aValues, 12);
        data.resize(nBytes);
        QMimeData mime;
        mime.setData(QString::fromLatin1(pszFormat), data);
        // The event refers to the local mime data without owning it. That is enough here, because
        // the event is handled before this method returns.
        QDropEvent event(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Straight to the widget: the application delivers drops only while a drag runs.
        static_cast<QObject*>(m_pWidget.get())->event(&event);
    }

    // The value in the first shown material list of the generator (its first row), or -2.
    static int32_t MaterialOf(CGenerator* pGenerator)
    {
        // Records and properties run in parallel: record r describes property r. The loop stops at
        // the shorter of the two lists.
        const std::vector<SPropertyRecord>& vRecords = pGenerator->GetPropertyRecordCopies();
        for (size_t r = 0; r < vRecords.size() && r < pGenerator->m_vProperties.size(); ++r)
        {
            // A generator may have several material lists, not all of them shown. Hidden ones are
            // skipped, so the answer is about a list the user can see.
            if (!vRecords[r].m_bMaterialList || !pGenerator->IsPropertyShownAt(static_cast<int>(r)))
                continue;
            LumProperty* pProperty = pGenerator->m_vProperties[r];
            if (pProperty == nullptr || !pProperty->IsMulti())
                return -2;
            auto* pRows = static_cast<LumMultiProperty*>(pProperty);
            if (pRows->GetRowCount() == 0)
                return -2;
            const std::vector<LumProperty*> vRow = pRows->GetRow(0);
            // In a list with a geometry column the material is the second value of a row,
            // otherwise the first.
            const size_t uiColumn = vRecords[r].m_bGeometryColumn ? 1 : 0;
            // A row too short for that column gives -2 as well, so the tests can tell "no material
            // list to read" from an id.
            return uiColumn < vRow.size() && vRow[uiColumn] != nullptr ? vRow[uiColumn]->GetInt() : -2;
        }
        return -2;
    }

    // Owns the model that the editor and the generator pointers refer to, so it is the last thing
    // TearDown() releases.
    std::unique_ptr<CTreeDocument> m_pDocument;
    // The same document under its own type, for reading the kinds that were asked for.
    CForceDocument* m_pForceDocument = nullptr;
    std::unique_ptr<CDisplaySystemWidget> m_pWidget;
    CGenerationEditor* m_pEditor = nullptr;  // owned by the widget
    // Plain pointers that own nothing. After an undo a test refreshes them before it uses G(),
    // Select() or Place() again.
    std::map<char, CGenerator*> m_mapGenerators;
    // The buttons held down between calls of Mouse(). When a press opens a menu, the release never
    // comes through here, so such tests set this back by hand.
    Qt::MouseButtons m_eButtons = Qt::NoButton;
    // The entries of the last menu that was run. Tests clear it before a command, so that a menu
    // which did not open shows up as an empty list.
    std::vector<std::string> m_vMenu;
    std::vector<std::string> m_vSelectMenu;
    // Messages pile up over a whole test, so a comparison with the full list also proves that no
    // other message came.
    std::vector<std::string> m_vShown;
    // Picks the action a user would choose from the menu just built; null, or no function at all,
    // chooses nothing.
    std::function<QAction*(QMenu*)> m_fnChoose;
};

// ---- generator drags ----

TEST_F(EditorCommandsTest, ADragIntoARowTwoLevelsDownMovesTheSubtreeAndOneUndoPutsItBack)
{
    // Dropping A at y = 16 puts it in row 16 / 4 = 4, two levels below its old row. Its link to P
    // stays, and C and D move down by the same two levels, from 3 and 4 to 5 and 6.
    const std::string orderBefore = Order();
    // After G, the last of row 4 once A's own subtree is lifted out.
    Drag('A', {Place('G').x + 2.5f, 16.0f});

    EXPECT_EQ(Levels("ACD"), "456");
    EXPECT_EQ(ParentOf('A'), "P");
    const LumVector2 g = G('G')->GetEditorTarget(), a = G('A')->GetEditorTarget();
    EXPECT_FLOAT_EQ(a.y, 16.0f);
    EXPECT_GT(a.x, g.x) << "A follows G in its new row";
    // The icons glide: the animation restarted and ends within 0.2 s.
    EXPECT_EQ(m_pEditor->m_fAnimT, 0.0f);
    EXPECT_NEAR(m_pEditor->m_dAnimEnd - m_pEditor->m_dAnimStart, 0.2, 1e-9);

    // Closes the step that the drag opened, and the stack is counted after that. The size of one
    // shows that moving three generators needs a single undo.
    m_pDocument->FinishUndoStep();
    ASSERT_EQ(m_pDocument->GetUndoStack().size(), 1u);
    m_pDocument->Undo();
    // Read through Named(), since the undo may have put new objects in place of A, C and D.
    EXPECT_EQ(Levels("ACD"), "234");
    EXPECT_EQ(Order(), orderBefore);
    EXPECT_EQ(ParentOf('A'), "P");
}

TEST_F(EditorCommandsTest, ADropOnEmptySpaceGlidesBackAndChangesNothing)
{
    // The text is saved before the drag, so the comparison covers the whole saved model and not
    // just A's position.
    const std::string before = SavedText("before");
    const LumVector2 home = G('A')->GetEditorTarget();
    // Inside the view, at pixel (420, 460), but on no generator and in no row that takes the drop.
    const LumVector2 empty{9.0f, -5.0f};
    Drag('A', empty);

    EXPECT_EQ(Difference(before, SavedText("after")), "");
    EXPECT_TRUE(m_pDocument->GetUndoStack().empty());
    // The icon starts from where it was dropped and ends at home.
    const LumVector2 target = G('A')->GetEditorTarget();
    EXPECT_FLOAT_EQ(target.x, home.x);
    EXPECT_FLOAT_EQ(target.y, home.y);
    // The parameter 0 asks for the start of the glide, so this is the point where the icon was let
    // go.
    const LumVector2 start = G('A')->InterpolateEditorPosition(0.0f);
    // (Less the few pixels between the press and the start of the drag.)
    EXPECT_NEAR(start.x, empty.x, 0.5f);
    EXPECT_NEAR(start.y, empty.y, 0.2f);
}

TEST_F(EditorCommandsTest, ADropOntoAnotherGeneratorRelinksAndUndoRestoresParentAndLevels)
{
    const std::string orderBefore = Order();
    // E is at level 2, so A lands below it at level 3, and C and D follow to 4 and 5. Unlike a
    // drop into a row, this one replaces the link to P.
    Drag('A', Place('E'));

    EXPECT_EQ(ParentOf('A'), "E");
    EXPECT_EQ(Levels("ACD"), "345");
    m_pDocument->FinishUndoStep();
    ASSERT_EQ(m_pDocument->GetUndoStack().size(), 1u);

    m_pDocument->Undo();
    EXPECT_EQ(ParentOf('A'), "P");
    EXPECT_EQ(Levels("ACD"), "234");
    EXPECT_EQ(Order(), orderBefore);
    // Looks at the link from the other end as well: restoring A's parent is not enough if E still
    // counted A among its children.
    std::vector<CGenerator*> vChildren;
    Model().GetChildGenerators(Named('E'), vChildren);
    EXPECT_EQ(vChildren.size(), 1u) << "E keeps only F";
}

// ---- keys ----

TEST_F(EditorCommandsTest, DeleteKeepsTheTreeGeneratorWithOneWarningAndDeletesTheRest)
{
    // The string stands for three generators, T, A and B. The Tree generator refuses with a single
    // warning and does not hold up the other two.
    Select("TAB");
    QTest::keyClick(m_pWidget.get(), Qt::Key_Delete);

    EXPECT_EQ(Count(App().AllText(), "<warning>The 'Tree Generator' cannot be deleted.\n"), 1u);
    // C and E lose their parents but stay in the model, and the order of the remaining seven is
    // unchanged.
    EXPECT_EQ(Order(), "TPCDEFG");
    m_pDocument->FinishUndoStep();
    m_pDocument->Undo();
    EXPECT_EQ(Model().GetGenerators().size(), 9u);
    // The undo has to restore links as well as objects, both the one above A and the one below it.
    EXPECT_EQ(ParentOf('A'), "P");
    EXPECT_EQ(ParentOf('C'), "A");
}

TEST_F(EditorCommandsTest, ControlDDuplicatesWhatACollapsedGeneratorFolds)
{
    // Collapsing A folds C and D into it, so the copy takes three generators: 9 + 3 = 12.
    m_pEditor->ToggleCollapse(G('A'));
    Select("A");
    QTest::keyClick(m_pWidget.get(), Qt::Key_D, Qt::ControlModifier);

    EXPECT_EQ(Model().GetGenerators().size(), 12u);
    m_pDocument->FinishUndoStep();
    m_pDocument->Undo();
    EXPECT_EQ(Model().GetGenerators().size(), 9u);
}

TEST_F(EditorCommandsTest, CWithControlCopiesWithoutItDoesNot)
{
    Select("A");
    // The same key without Control is the one that hides the deepest row, so it must leave the
    // clipboard alone.
    QTest::keyClick(m_pWidget.get(), Qt::Key_C);
    EXPECT_FALSE(g_xmlClipboard.IsValid());
    QTest::keyClick(m_pWidget.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(g_xmlClipboard.IsValid());
    // One generator was selected, and the paste entries of the menu depend on this flag.
    EXPECT_TRUE(g_bClipboardSingleGenerator);
}

TEST_F(EditorCommandsTest, TheEditorKeysReachTheirCommands)
{
    // G is the last of its chain, so deleting or cutting it takes nothing else.
    struct SCase
    {
        // Each case names the generators to select, the key with its modifiers, and a check that
        // is run after the key. The checks look things up through the fixture when they run, so
        // they hold for the model rebuilt for that case.
        const char* m_pszName;
        const char* m_pszSelected;
        Qt::Key m_eKey;
        Qt::KeyboardModifiers m_eModifiers;
        std::function<bool()> m_fnDone;
    };
    // The cases refer to this lambda, so it has to stay alive as long as the table does.
    const auto Selected = [this]() { return Letters("TPACDBEFG", [](CGenerator& g) { return g.IsSelected(); }); };
    const SCase kCases[] = {
        {"Backspace deletes", "G", Qt::Key_Backspace, Qt::NoModifier, [this]() { return Named('G') == nullptr; }},
        {"Delete deletes", "G", Qt::Key_Delete, Qt::NoModifier, [this]() { return Named('G') == nullptr; }},
        {"Ctrl+X cuts", "G", Qt::Key_X, Qt::ControlModifier,
         [this]() { return Named('G') == nullptr && g_xmlClipboard.IsValid(); }},
        {"H hides", "G", Qt::Key_H, Qt::NoModifier, [this]() { return G('G')->IsHiddenSelf(); }},
        {"Ctrl+D duplicates", "G", Qt::Key_D, Qt::ControlModifier,
         [this]() { return Model().GetGenerators().size() == 10u; }},
        {"D alone does nothing", "G", Qt::Key_D, Qt::NoModifier,
         [this]() { return Model().GetGenerators().size() == 9u && Named('G') != nullptr; }},
        {"Down walks to the parent", "G", Qt::Key_Down, Qt::NoModifier, [&Selected]() { return Selected() == "F"; }},
        {"Up walks to the first child", "P", Qt::Key_Up, Qt::NoModifier, [&Selected]() { return Selected() == "A"; }},
        {"Right walks to the next sibling", "P", Qt::Key_Right, Qt::NoModifier,
         [&Selected]() { return Selected() == "B"; }},
        {"Left wraps to the last sibling", "P", Qt::Key_Left, Qt::NoModifier,
         [&Selected]() { return Selected() == "B"; }},
        {"T targets a hand-drawn generator", "G", Qt::Key_T, Qt::NoModifier,
         [this]() { return G('G')->m_bHandDrawnTarget; }},
        {"L flips the lock", "G", Qt::Key_L, Qt::NoModifier, [this]() { return !G('G')->m_bHandDrawnSource; }},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Every case gets a fresh model. Otherwise the first one would delete G and the later ones
        // would find nothing to work on.
        TearDown();
        SetUp();
        ASSERT_EQ(Model().GetGenerators().size(), 9u);
        // The keys for hand drawing need a hand-drawn generator. The target flag starts off and
        // the lock flag on, so a changed value can only come from the key.
        G('G')->m_bHandDrawn = true;
        G('G')->m_bHandDrawnTarget = false;
        G('G')->m_bHandDrawnSource = true;
        Select(c.m_pszSelected);
        QTest::keyClick(m_pWidget.get(), c.m_eKey, c.m_eModifiers);
        EXPECT_TRUE(c.m_fnDone());
        // A command that answers its key with a message that it is not available fails here, even
        // if the state happens to look right.
        EXPECT_EQ(App().AllText().find("not available"), std::string::npos) << App().AllText();
    }
}

TEST_F(EditorCommandsTest, LevelKeysHideAndRevealRowsAndIIsolates)
{
    // Lists what is hidden in a fixed order, so one string describes the whole graph after each
    // key.
    const auto Hidden = [this]() { return Letters("TPACDBEFG", [](CGenerator& g) { return g.IsHidden(); }); };
    // The rows follow the compute's walk from the Tree generator.
    Model().Compute();
    // Above A (level 2): the deepest shown row goes first, then the next one.
    Select("A");
    // A is at level 2. The first press hides level 4, which is D and G, the second level 3 as
    // well, which is C and F. A's own row and those nearer the root stay.
    QTest::keyClick(m_pWidget.get(), Qt::Key_C);
    EXPECT_EQ(Hidden(), "DG");
    QTest::keyClick(m_pWidget.get(), Qt::Key_C);
    EXPECT_EQ(Hidden(), "CDFG");
    // The other key goes back in the opposite order: the row hidden last, level 3, is the first to
    // come back.
    QTest::keyClick(m_pWidget.get(), Qt::Key_X);
    EXPECT_EQ(Hidden(), "DG");
    QTest::keyClick(m_pWidget.get(), Qt::Key_X);
    EXPECT_EQ(Hidden(), "");
    // Ctrl+C copies and hides nothing.
    QTest::keyClick(m_pWidget.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Hidden(), "");
    EXPECT_TRUE(g_xmlClipboard.IsValid());

    // I isolates the selection and a second I ends it.
    QTest::keyClick(m_pWidget.get(), Qt::Key_I);
    EXPECT_FALSE(G('A')->IsHidden());
    EXPECT_TRUE(G('E')->IsHidden());
    QTest::keyClick(m_pWidget.get(), Qt::Key_I);
    EXPECT_EQ(Hidden(), "");
}

// ---- selecting like, visibility ----

TEST_F(EditorCommandsTest, SelectLikeFollowsTheLastSelectedKindAndLevel)
{
    // E's spine-only skin makes it unlike the polygon branches; R (level 3) and S (level 4) are fronds.
    ASSERT_NE(G('E')->FindProperty("Skin:Type"), nullptr);
    // With this skin E is still a branch generator, so the cases show that the kind alone does not
    // decide what counts as alike.
    G('E')->FindProperty("Skin:Type")->SetInt(CBranchNode::SKIN_SPINE_ONLY);
    Add('R', G('A'), FrondKind().m_uiFileId);
    Add('S', G('F'), FrondKind().m_uiFileId);
    struct SCase
    {
        const char* m_pszName;
        const char* m_pszSelected;
        bool m_bLevel;
        const char* m_pszAfter;
    };
    // In the first case the frond R is selected last, so S joins it, while A stays selected
    // without drawing in other branches. In the third, C's level 3 also holds the frond R, but
    // only F is a branch like C.
    const SCase kCases[] = {
        {"the last selected decides, the others stay", "AR", false, "ARS"},
        {"polygon branches only", "C", false, "PACDBFG"},
        {"at the same level", "C", true, "CF"},
        {"nothing selected selects nothing", "", false, ""},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        Select(c.m_pszSelected);
        c.m_bLevel ? m_pEditor->SlotSelectAllLikeLevel() : m_pEditor->SlotSelectAllLike();
        EXPECT_EQ(Letters("TPACDBEFGRS", [](CGenerator& g) { return g.IsSelected(); }), c.m_pszAfter);
    }
}

TEST_F(EditorCommandsTest, HidingACollapsedGeneratorHidesWhatItFolds)
{
    // The Tree generator is left out of the letters here; the other eight are enough to see what
    // the key reached.
    const auto Hidden = [this]() { return Letters("PACDBEFG", [](CGenerator& g) { return g.IsHiddenSelf(); }); };
    // C and D are folded into A, so hiding A has to take them along. Otherwise they would remain
    // visible in the tree with no icon left to show them by.
    m_pEditor->ToggleCollapse(G('A'));
    Select("A");
    QTest::keyClick(m_pWidget.get(), Qt::Key_H);
    EXPECT_EQ(Hidden(), "ACD");
    QTest::keyClick(m_pWidget.get(), Qt::Key_H);
    EXPECT_EQ(Hidden(), "");
    // Expanded, only the generator itself.
    Select("B");
    QTest::keyClick(m_pWidget.get(), Qt::Key_H);
    EXPECT_EQ(Hidden(), "B");
}

TEST_F(EditorCommandsTest, ClearFromTheHandDrawingMenuSparesProceduralGenerators)
{
    // Computing grows the nodes. Without it both generators would be empty and the test could not
    // tell a cleared one from a spared one.
    Model().Compute();
    // Set after the compute, so A counts as hand drawn and still has nodes to lose.
    G('A')->m_bHandDrawn = true;
    const size_t uiBranchNodes = G('B')->m_vNodes.size();
    ASSERT_FALSE(G('A')->m_vNodes.empty());
    ASSERT_GT(uiBranchNodes, 0u);
    Select("AB");
    // Goes through the sub-menu as a user would. If the entry is missing the chooser returns null,
    // nothing is cleared, and the check on A's nodes fails.
    m_fnChoose = [](QMenu* pMenu) -> QAction* {
        if (const QMenu* pHand = SubMenu(pMenu, QStringLiteral("Hand drawing")))
            for (QAction* pAction : pHand->actions())
                if (pAction->text() == QStringLiteral("Clear"))
                    return pAction;
        return nullptr;
    };
    m_pEditor->ShowActionsMenu();
    EXPECT_TRUE(G('A')->m_vNodes.empty());
    EXPECT_EQ(G('B')->m_vNodes.size(), uiBranchNodes);
}

TEST_F(EditorCommandsTest, ConvertToHandDrawnFromTheMenuGoesBothWays)
{
    Model().Compute();
    ASSERT_FALSE(G('A')->m_vNodes.empty());
    Select("A");
    // The entry has the same text in both directions, so one chooser serves for converting and for
    // going back.
    m_fnChoose = [](QMenu* pMenu) -> QAction* {
        if (const QMenu* pHand = SubMenu(pMenu, QStringLiteral("Hand drawing")))
            for (QAction* pAction : pHand->actions())
                if (pAction->text() == QStringLiteral("Convert to hand drawn"))
                    return pAction;
        return nullptr;
    };
    // Three rounds show that the entry works as a switch: on, off, and on again from a generator
    // that had already been converted once.
    for (const bool bExpected : {true, false, true})
    {
        m_pEditor->ShowActionsMenu();
        EXPECT_EQ(G('A')->m_bHandDrawn, bExpected);
        // Computes between the rounds, so each conversion starts from an up-to-date tree.
        Model().Compute();
    }
}

TEST_F(EditorCommandsTest, ADoubleClickCollapsesSelectsLikeOrZoomsAll)
{
    // Sends the events in Qt's order for a double click: press, release, double click, release.
    // The moves beforehand put the pointer on the icon first.
    const auto DoubleClick = [this](const QPoint& at) {
        Mouse(QEvent::MouseMove, at + QPoint(0, 1), Qt::NoButton);
        Mouse(QEvent::MouseMove, at, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
    };
    // Collapsing A marks C and D but not A, whose icon has to remain so that it can be opened
    // again.
    const auto Folded = [this]() { return Letters("PACDBEFG", [](CGenerator& g) { return g.m_bHiddenByCollapse; }); };
    DoubleClick(At(Place('A')));
    EXPECT_TRUE(G('A')->m_bCollapsed);
    EXPECT_EQ(Folded(), "CD");
    DoubleClick(At(Place('A')));
    EXPECT_FALSE(G('A')->m_bCollapsed);
    EXPECT_EQ(Folded(), "");

    // With Control, every generator like the one clicked.
    Add('R', G('A'), FrondKind().m_uiFileId);
    // The new generator needs its flags, a place in the layout and a finished glide. R also shares
    // the row with C, so C's icon may have moved, and Place() is asked again below.
    m_pEditor->UpdateChildFlags();
    m_pEditor->LayoutGraph();
    Settle();
    Select("");
    // The mouse events carry no modifiers here, so the Control key is given through the
    // application's own state and taken back right after the click.
    App().m_bControlDown = true;
    DoubleClick(At(Place('C')));
    App().m_bControlDown = false;
    for (char l : std::string("PADEFG"))
        EXPECT_TRUE(G(l)->IsSelected()) << l;
    // R hangs below A as C does but is a frond, so it is not like the generator clicked.
    EXPECT_FALSE(G('R')->IsSelected());
    // With Control held the double click selects and must not fold as well.
    EXPECT_FALSE(G('C')->m_bCollapsed);

    // On the background: the whole graph in view.
    const LumRect before = m_pEditor->m_cView.GetTarget();
    // This point lies clear of the icons. The target view is compared instead of the current one,
    // because it is known at once while the picture may still be moving towards it.
    DoubleClick(At({9.0f, 15.0f}));
    const LumRect after = m_pEditor->m_cView.GetTarget();
    EXPECT_FALSE(after.m_fMinX == before.m_fMinX && after.m_fMaxX == before.m_fMaxX &&
                 after.m_fMinY == before.m_fMinY && after.m_fMaxY == before.m_fMaxY);
    for (char l : std::string("TPACDBEFGR"))
    {
        const LumVector2 p = Place(l);
        EXPECT_TRUE(p.x > after.m_fMinX && p.x < after.m_fMaxX && p.y > after.m_fMinY && p.y < after.m_fMaxY) << l;
    }
}

// ---- level moves ----

TEST_F(EditorCommandsTest, LevelMovesFollowTheLinksAndUndoInOneStep)
{
    struct SStep
    {
        const char* m_pszSelected;
        bool m_bUp;
    };
    struct SCase
    {
        const char* m_pszName;
        std::vector<SStep> m_vSteps;
        const char* m_pszLevels;  // of P A C D
        const char* m_pszMessage;
    };
    // Moving up raises the level. A parent has to stay on a lower level than its child, so A at 2
    // cannot go to 3 while C is there. Once D has gone from 4 to 5, C can follow to 4, which gives
    // "1245". Level 1 is the lowest for anything but the Tree generator.
    const SCase kCases[] = {
        {"up, blocked by the child one row further", {{"A", true}}, "1234",
         "<warning>'A' cannot move up a level due to its link to 'C'\n"},
        {"up, the deepest", {{"D", true}}, "1235", ""},
        {"the child first, then its parent follows", {{"D", true}, {"C", true}}, "1245", ""},
        {"down from level 1", {{"P", false}}, "1234", "<warning>'P' can not go below level 1.\n"},
        {"down, blocked by the parent one row nearer", {{"A", false}}, "1234",
         "<warning>'A' cannot move down a level due to its link from 'P'.\n"},
        {"the Tree generator warns, the other moves", {{"TD", true}}, "1235",
         "<warning>The 'Tree Generator' cannot be moved.\n"},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        TearDown();
        SetUp();
        for (const SStep& step : c.m_vSteps)
        {
            Select(step.m_pszSelected);
            step.m_bUp ? m_pEditor->MoveUpLevel() : m_pEditor->MoveDownLevel();
            // Ends a step after each move, so every move that succeeded needs one undo of its own,
            // and the loop at the end undoes as many times as there were moves.
            m_pDocument->FinishUndoStep();
        }
        EXPECT_EQ(Levels("PACD"), c.m_pszLevels);
        if (*c.m_pszMessage != '\0')
        {
            EXPECT_NE(App().AllText().find(c.m_pszMessage), std::string::npos) << App().AllText();
        }
        // Laid out at once: each icon stands in the row of its level.
        for (char l : std::string("PACD"))
            EXPECT_FLOAT_EQ(G(l)->GetEditorTarget().y, 4.0f * static_cast<float>(G(l)->GetLevel()));
        // Where the move was refused the levels are already "1234", and the undo has to leave them
        // so.
        for (size_t i = 0; i < c.m_vSteps.size(); ++i)
            m_pDocument->Undo();
        EXPECT_EQ(Levels("PACD"), "1234");
    }
}

// ---- menus ----

TEST_F(EditorCommandsTest, TheMenusFollowTheSelection)
{
    // The part common to all context menus, whatever the selection; the cases add only the tail
    // that differs.
    const std::vector<std::string> kContext = {
        "Add geometry to selected>", "Save selected as template...", "-", "Organize>", "Zoom all\tA", "-",
        "Hand drawing>", "-", "Toggle visibility\tH", "-", "Clear node edits", "Select nodes with edits",
        "Select and reveal hidden nodes", "-", "Randomize selected", "Variance>", "-", "Select>", "-",
        "Cut\tCtrl+X", "Copy\tCtrl+C"};
    const auto Context = [&kContext](const std::vector<std::string>& vTail) {
        std::vector<std::string> v = kContext;
        v.insert(v.end(), vTail.begin(), vTail.end());
        return v;
    };
    struct SCase
    {
        const char* m_pszName;
        const char* m_pszSelected;
        bool m_bCopyFirst;
        std::vector<std::string> m_vMenu;
        std::vector<std::string> m_vSelect;
    };
    // "Like selected" needs one generator to compare with, so two selected generators switch both
    // entries off.
    const std::vector<std::string> kSelectOn = {"All like selected", "All like selected at this level"};
    const std::vector<std::string> kSelectOff = {"All like selected (off)", "All like selected at this level (off)"};
    // The tail for an empty clipboard: duplicating is possible because it needs no earlier copy,
    // but both ways of pasting are off.
    const std::vector<std::string> kOwnTail = {"Paste\tCtrl+V (off)", "Paste into\tCtrl+Shift+V (off)",
                                               "Duplicate\tCtrl+D", "-", "Rename\tF2", "Delete\tDel"};
    const SCase kCases[] = {
        {"nothing selected: the background menu", "", false,
         {"Add geometry>", "-", "Organize>", "Zoom all\tA", "-", "Randomize", "Paste\tCtrl+V (off)"},
         {}},
        {"nothing selected after a copy", "", true,
         {"Add geometry>", "-", "Organize>", "Zoom all\tA", "-", "Randomize", "Paste\tCtrl+V"},
         {}},
        {"the Tree generator only", "T", false, Context(kOwnTail), kSelectOn},
        {"one branch generator", "A", false, Context(kOwnTail), kSelectOn},
        {"one branch generator after copying it", "A", true,
         Context({"Paste\tCtrl+V", "Paste into\tCtrl+Shift+V", "Duplicate\tCtrl+D", "-", "Rename\tF2",
                  "Delete\tDel"}),
         kSelectOn},
        {"two generators", "AB", false, Context(kOwnTail), kSelectOff},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Starts each case without a copy, so the paste entries follow from that case alone and
        // not from the one before it.
        g_xmlClipboard.Clear();
        g_bClipboardSingleGenerator = false;
        Select(c.m_bCopyFirst ? "A" : "");
        // Copies A first and changes the selection afterwards, so the paste entries are seen to
        // follow the clipboard while the rest follows what is selected now.
        if (c.m_bCopyFirst)
            m_pDocument->CopySelection(nullptr, false);
        Select(c.m_pszSelected);
        m_vMenu.clear();
        m_pEditor->ShowActionsMenu();
        EXPECT_EQ(m_vMenu, c.m_vMenu);
        EXPECT_EQ(m_vSelectMenu, c.m_vSelect);
    }
}

TEST_F(EditorCommandsTest, TheHandDrawingEntriesFollowTheSelection)
{
    struct SCase
    {
        const char* m_pszName;
        const char* m_pszSelected;
        bool m_bHandDrawn;
        std::vector<std::string> m_vEntries;
    };
    // Clearing, drawing and locking need a generator that is already hand drawn. Converting is
    // offered for a branch in either state, but not for the Tree generator.
    const SCase kCases[] = {
        {"a procedural branch can be converted", "A", false,
         {"Clear (off)", "-", "Draw into selected\tT (off)", "Toggle lock on selected\tL (off)", "-",
          "Convert to hand drawn"}},
        {"a hand-drawn branch", "A", true,
         {"Clear", "-", "Draw into selected\tT", "Toggle lock on selected\tL", "-", "Convert to hand drawn"}},
        {"the Tree generator is never drawn by hand", "T", false,
         {"Clear (off)", "-", "Draw into selected\tT (off)", "Toggle lock on selected\tL (off)", "-",
          "Convert to hand drawn (off)"}},
    };
    std::vector<std::string> vSeen;
    // The fixture keeps only the "Select" sub-menu, so this chooser reads the "Hand drawing" one
    // while the menu still exists, and then picks nothing.
    m_fnChoose = [&vSeen](QMenu* pMenu) -> QAction* {
        const QMenu* pHand = SubMenu(pMenu, QStringLiteral("Hand drawing"));
        vSeen = pHand != nullptr ? Entries(pHand) : std::vector<std::string>();
        return nullptr;
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Set in every case, also to false, since the cases share one model.
        G('A')->m_bHandDrawn = c.m_bHandDrawn;
        Select(c.m_pszSelected);
        vSeen.clear();
        m_pEditor->ShowActionsMenu();
        EXPECT_EQ(vSeen, c.m_vEntries);
    }
}

TEST_F(EditorCommandsTest, PastingCopiedPropertiesFromTheMenuIsOneUndoStep)
{
    // The quote after "Paste" tells this entry from the ordinary "Paste\tCtrl+V", which is in the
    // same menu.
    const auto PasteEntry = [](QMenu* pMenu) -> QAction* {
        for (QAction* pAction : pMenu->actions())
            if (pAction->text().startsWith(QStringLiteral("Paste '")))
                return pAction;
        return nullptr;
    };
    LumProperty* pSkin = G('A')->FindProperty("Skin:Type");
    ASSERT_NE(pSkin, nullptr);
    pSkin->SetInt(CBranchNode::SKIN_SPINE_ONLY);
    // B's value must differ from A's, or a paste that did nothing would pass unnoticed.
    const int32_t nBefore = G('B')->FindProperty("Skin:Type")->GetInt();
    ASSERT_NE(nBefore, CBranchNode::SKIN_SPINE_ONLY);

    struct SCase
    {
        const char* m_pszName;
        const char* m_pszCopied;  // the snapshot's name, or null for an empty buffer
        const char* m_pszEntry;   // null: no entry
    };
    // The order matters: the last case leaves A's real skin type in the copy buffer, and the paste
    // after the loop uses it.
    const SCase kCases[] = {
        {"nothing copied: no entry", nullptr, nullptr},
        {"a copy no selected generator takes", "Nothing:Here", "Paste 'A' (off)"},
        {"a copy of A's skin type", "Skin:Type", "Paste 'A'"},
    };
    Select("B");
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        PropertyCopyBuffer().clear();
        PropertyCopyBufferName() = "A";
        if (c.m_pszCopied != nullptr)
        {
            // Captures a real property and then renames the snapshot. "Nothing:Here" fits no
            // generator, so the entry has to appear but be disabled.
            CapturePropertySnapshot(pSkin, PropertyCopyBuffer());
            PropertyCopyBuffer().back().m_strPropertyName = c.m_pszCopied;
        }
        std::string entry = "<none>";
        // Only looks at the entry and chooses nothing. Building the menu has to find out whether a
        // generator would take the values without changing any of them.
        m_fnChoose = [&entry, &PasteEntry](QMenu* pMenu) -> QAction* {
            if (QAction* pPaste = PasteEntry(pMenu))
                entry = pPaste->text().toStdString() + (pPaste->isEnabled() ? "" : " (off)");
            return nullptr;
        };
        m_pEditor->ShowActionsMenu();
        EXPECT_EQ(entry, c.m_pszEntry != nullptr ? c.m_pszEntry : "<none>");
        EXPECT_EQ(G('B')->FindProperty("Skin:Type")->GetInt(), nBefore) << "asking changes nothing";
    }

    // Chosen: B takes A's value as one step, which undo takes back.
    m_fnChoose = PasteEntry;
    m_pEditor->ShowActionsMenu();
    EXPECT_EQ(G('B')->FindProperty("Skin:Type")->GetInt(), CBranchNode::SKIN_SPINE_ONLY);
    EXPECT_EQ(G('E')->FindProperty("Skin:Type")->GetInt(), nBefore) << "not selected";
    m_pDocument->FinishUndoStep();
    ASSERT_EQ(m_pDocument->GetUndoStack().size(), 1u);
    m_pDocument->Undo();
    // Looked up by name, because B may be a new object after the undo.
    EXPECT_EQ(Named('B')->FindProperty("Skin:Type")->GetInt(), nBefore);
}

TEST_F(EditorCommandsTest, ARightClickOpensTheMenuOfWhatItHits)
{
    CForceObject* pWind = ObjectManager::CreateForce(&Model(), 0);
    pWind->SetName("Wind");
    struct SCase
    {
        const char* m_pszName;
        LumVector2 m_vecAt;
        const char* m_pszFirstEntry;
        const char* m_pszSelectedAfter;
    };
    // The same selection, A and C, starts each case. A click on a generator outside it moves the
    // selection to that one, the background clears it, and the forces' icon leaves it alone. That
    // icon lies beside the Tree generator, at pixel (200, 398).
    const SCase kCases[] = {
        {"a generator: the selection's menu, it alone selected", Place('B'), "Add geometry to selected>", "B"},
        {"the background: nothing selected, the background menu", {9.0f, 15.0f}, "Add geometry>", ""},
        {"the forces' icon: its menu, the selection kept", {-1.98f, -1.875f}, "Wind", "AC"},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        Select("AC");
        // Without this, a click that opened no menu would be judged by the menu of the previous
        // case.
        m_vMenu.clear();
        const QPoint at = At(c.m_vecAt);
        Mouse(QEvent::MouseMove, at + QPoint(0, 1), Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, at, Qt::RightButton);
        // The release went to the pop-up menu.
        m_eButtons = Qt::NoButton;
        ASSERT_FALSE(m_vMenu.empty());
        EXPECT_EQ(m_vMenu.front(), c.m_pszFirstEntry);
        EXPECT_EQ(Letters("TPACDBEFG", [](CGenerator& g) { return g.IsSelected(); }), c.m_pszSelectedAfter);
    }
}

TEST_F(EditorCommandsTest, TheOrganizeEntriesSetTheOrientation)
{
    struct SCase
    {
        const char* m_pszEntry;
        bool m_bLandscapeBefore;
        bool m_bLandscape, m_bAuto;
    };
    // The starting value differs from the expected one for "Landscape" and "Portrait", so each is
    // seen to change the flag. "Automatic" only switches the automatic choice on and leaves the
    // orientation true for now.
    const SCase kCases[] = {
        {"Landscape", false, true, false},
        {"Portrait", true, false, false},
        // The landscape flag waits for the next frame's automatic choice.
        {"Automatic", true, true, true},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszEntry);
        m_pEditor->m_bLandscape = c.m_bLandscapeBefore;
        m_pEditor->m_bAutoLandscape = false;
        const QString entry = QString::fromLatin1(c.m_pszEntry);
        // The chooser refers to the entry's text, so it is made anew in every round, while that
        // text is alive.
        m_fnChoose = [&entry](QMenu* pMenu) -> QAction* {
            if (const QMenu* pOrganize = SubMenu(pMenu, QStringLiteral("Organize")))
                for (QAction* pAction : pOrganize->actions())
                    if (pAction->text() == entry)
                        return pAction;
            return nullptr;
        };
        Select("");
        m_pEditor->ShowActionsMenu();
        EXPECT_EQ(m_pEditor->m_bLandscape, c.m_bLandscape);
        EXPECT_EQ(m_pEditor->m_bAutoLandscape, c.m_bAuto);
    }
}

// ---- forces ----

TEST_F(EditorCommandsTest, TheForceMenuListsTheForcesAndSelectsAllOfThem)
{
    struct SCase
    {
        const char* m_pszName;
        std::vector<int> m_vTypes;
        bool m_bMeshIcon;
        std::vector<std::string> m_vMenu;
    };
    // The types are 0 for the wind, 3 for the twist and 6 for a mesh force. Each icon lists its
    // own group: the wind and the twist on one side, the mesh forces on the other. "Select all"
    // needs at least two in the group, and the second of two equal names is shown as "Mesh 2".
    const SCase kCases[] = {
        {"no force", {}, false, {"Add>"}},
        {"one force", {0}, false, {"Wind", "-", "Add>", "-", "Toggle visibility"}},
        {"two forces and a mesh force", {0, 6, 3}, false,
         {"Wind", "Twist", "-", "Select all", "-", "Add>", "-", "Toggle visibility"}},
        {"the mesh forces' icon, two of them", {6, 0, 6}, true,
         {"Mesh", "Mesh 2", "-", "Select all", "-", "Add>", "-", "Toggle visibility"}},
        {"the mesh forces' icon, none", {0}, true, {"Add>"}},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Forces from the case before would show up in the menus, so each case starts with none.
        TearDown();
        SetUp();
        std::vector<CForceObject*> vForces;
        for (int nType : c.m_vTypes)
        {
            vForces.push_back(ObjectManager::CreateForce(&Model(), nType));
            vForces.back()->SetName(nType == 0 ? "Wind" : (nType == 3 ? "Twist" : "Mesh"));
            // Starts unselected, so a selected force at the end can only come from "Select all".
            vForces.back()->SetSelected(false);
        }
        std::vector<std::string> vAdd;
        // Notes the entries of the "Add" sub-menu in passing and chooses "Select all" where there
        // is one. With fewer than two forces it returns null and nothing is selected.
        m_fnChoose = [&vAdd](QMenu* pMenu) -> QAction* {
            QAction* pAll = nullptr;
            for (QAction* pAction : pMenu->actions())
            {
                if (pAction->menu() != nullptr)
                    vAdd = Entries(pAction->menu());
                if (pAction->text() == QStringLiteral("Select all"))
                    pAll = pAction;
            }
            return pAll;
        };
        // A press on the list icon; its release goes to the pop-up menu.
        const QPoint icon = At({c.m_bMeshIcon ? 1.98f : -1.98f, -1.875f});
        Mouse(QEvent::MouseMove, icon + QPoint(0, 1), Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, icon, Qt::LeftButton);
        // The release is not sent, so both records of the left button are put back by hand.
        // Otherwise the next move would look like a drag.
        m_eButtons = Qt::NoButton;
        App().m_abMouseButtons[0] = false;

        EXPECT_EQ(m_vMenu, c.m_vMenu);
        // Every kind but the mesh force (or a mesh force without or with a library mesh).
        if (c.m_bMeshIcon)
        {
            ASSERT_FALSE(vAdd.empty());
            EXPECT_EQ(vAdd.front(), "No specified mesh");
        }
        else
        {
            // The entries follow the order of the kinds with 6, the mesh force, left out. "Twist"
            // is at index 3 and has kind 3, but "Knockout" at index 9 has kind 10.
            EXPECT_EQ(vAdd, (std::vector<std::string>{"Direction", "Magnet", "Gnarl", "Twist", "Curl", "Planar",
                                                      "Return", "Season light", "Season wind", "Knockout"}));
        }
        // "Select all" of either menu selects its own group only.
        for (CForceObject* pForce : vForces)
            EXPECT_EQ(pForce->IsSelected(), c.m_vMenu.size() > 1 && c.m_vMenu[3] == "Select all" &&
                                                (pForce->GetForceType() == 6) == c.m_bMeshIcon)
                << pForce->GetName();
    }
}

TEST_F(EditorCommandsTest, TheForceMenusAddForcesThroughTheWindowAndToggleTheirGroup)
{
    CAssets& assets = Model().GetAssets();
    // Two meshes, so that a choice can show which of them was meant. "Wall" is the second.
    assets.AddMesh("Rock", -1);
    assets.AddMesh("Wall", -1);
    // The entry of a menu, by sub-menu title ("" for the menu itself) and text.
    const auto Choose = [this](const QString& sub, const QString& text) {
        m_fnChoose = [sub, text](QMenu* pMenu) -> QAction* {
            const QMenu* pIn = sub.isEmpty() ? pMenu : SubMenu(pMenu, sub);
            if (pIn != nullptr)
                for (QAction* pAction : pIn->actions())
                    if (pAction->text() == text)
                        return pAction;
            return nullptr;
        };
    };
    struct SCase
    {
        const char* m_pszName;
        bool m_bMeshIcon;
        const char* m_pszEntry;
        int32_t m_nKind;
    };
    // Without a mesh the kind is plain 6. The mesh "Wall" is asked for as 12, a number above the
    // last kind, 10, so the document can tell the two requests apart.
    const SCase kCases[] = {
        {"a twist", false, "Twist", 3},
        {"the last plain kind", false, "Knockout", 10},
        {"a mesh force without a mesh", true, "No specified mesh", 6},
        {"a mesh force of the second library mesh", true, "Wall", 12},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        m_pForceDocument->m_vKinds.clear();
        // The forces pile up over the cases, so the steps are counted against the number before
        // the command.
        const size_t uiSteps = m_pDocument->GetUndoStack().size();
        Choose(QStringLiteral("Add"), QString::fromLatin1(c.m_pszEntry));
        c.m_bMeshIcon ? m_pEditor->ShowMeshForceMenu() : m_pEditor->ShowForceMenu();
        // Comparing the whole list also shows that the menu asked for one force and not for
        // several.
        EXPECT_EQ(m_pForceDocument->m_vKinds, std::vector<int32_t>{c.m_nKind});
        m_pDocument->FinishUndoStep();
        EXPECT_EQ(m_pDocument->GetUndoStack().size(), uiSteps + 1);
    }
    // Two plain forces and two mesh forces. The undo takes away the last one, the mesh force with
    // "Wall", and leaves three for the check of visibility.
    ASSERT_EQ(Model().GetForces().size(), 4u);
    m_pDocument->Undo();
    EXPECT_EQ(Model().GetForces().size(), 3u) << "one undo takes the last force away";

    // "Toggle visibility" of each menu hides, then shows, its own group only.
    const auto Hidden = [this]() {
        // Writes one character for each force in list order, "-" when visible and otherwise F for
        // a plain and M for a mesh force. "FF-" means that both plain forces are hidden and the
        // mesh force is not.
        std::string s;
        for (const CForceObject* pForce : Model().GetForces())
            s += pForce->IsHidden() ? (pForce->GetForceType() == 6 ? 'M' : 'F') : '-';
        return s;
    };
    ASSERT_EQ(Hidden(), "---");
    // The empty title makes the chooser look in the menu itself, where this entry is.
    Choose(QString(), QStringLiteral("Toggle visibility"));
    m_pEditor->ShowForceMenu();
    EXPECT_EQ(Hidden(), "FF-");
    m_pEditor->ShowMeshForceMenu();
    EXPECT_EQ(Hidden(), "FFM");
    // The second use on the plain forces shows them again and leaves the mesh force hidden, so
    // each group is switched on its own.
    m_pEditor->ShowForceMenu();
    EXPECT_EQ(Hidden(), "--M");
}

// ---- variance ----

TEST_F(EditorCommandsTest, VarianceCommandsSkipSeedCurves)
{
    struct SCase
    {
        void (CGenerationEditor::*m_pfnSlot)();
        const char* m_pszUndo;
        float m_fVariance, m_fCohesion;
        int m_nDistribution;
    };
    // Before each command: variance 0.5, cohesion 0.3, distribution 2 on every curve.
    const SCase kCases[] = {
        {&CGenerationEditor::SlotClearVariances, "Clear variances", 0.0f, 0.3f, 2},
        {&CGenerationEditor::SlotUniformVariances, "Uniform variances", 0.5f, 0.0f, 0},
        {&CGenerationEditor::SlotGaussianVariances, "Gaussian variances", 0.5f, 0.0f, 1},
        {&CGenerationEditor::SlotCohesiveVariances, "Cohesive variances", 0.5f, 1.0f, 1},
        {&CGenerationEditor::SlotBlendedVariances, "Blended variances", 0.5f, 0.8f, 0},
    };
    std::map<std::string, CSplineProperty*> mapCurves;
    // The ending is tested in three spellings. "Seed" and "seed" mark a curve that has to be left
    // alone, while "SEED" does not and is changed like other curves.
    for (const char* pszName : {"Curve:Seed", "Growth:seed", "Growth:SEED"})
    {
        auto* pCurve = new CSplineProperty(pszName, G('A'));
        ASSERT_TRUE(G('A')->AddProperty(pCurve));
        mapCurves[pszName] = pCurve;
    }
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszUndo);
        for (auto& entry : mapCurves)
        {
            // Each command leaves its values behind, so the curves are set back before the next
            // one.
            entry.second->m_fVariance = 0.5f;
            entry.second->m_fCohesion = 0.3f;
            entry.second->m_eDistribution = 2;
        }
        // This is the application's list of reported steps, not the document's stack: it has one
        // entry for each generator, hence two for A and B.
        App().m_vUndoSteps.clear();
        Select("AB");
        (m_pEditor->*c.m_pfnSlot)();
        m_pDocument->FinishUndoStep();

        ASSERT_EQ(App().m_vUndoSteps.size(), 2u) << "one step per selected generator";
        EXPECT_EQ(App().m_vUndoSteps[0].m_sText, c.m_pszUndo);
        const CSplineProperty* pChanged = mapCurves["Growth:SEED"];
        EXPECT_FLOAT_EQ(pChanged->m_fVariance, c.m_fVariance);
        EXPECT_FLOAT_EQ(pChanged->m_fCohesion, c.m_fCohesion);
        EXPECT_EQ(pChanged->m_eDistribution, c.m_nDistribution);
        for (const char* pszKept : {"Curve:Seed", "Growth:seed"})
        {
            EXPECT_FLOAT_EQ(mapCurves[pszKept]->m_fVariance, 0.5f) << pszKept;
            EXPECT_FLOAT_EQ(mapCurves[pszKept]->m_fCohesion, 0.3f) << pszKept;
            EXPECT_EQ(mapCurves[pszKept]->m_eDistribution, 2) << pszKept;
        }
    }
}

TEST_F(EditorCommandsTest, RandomizeReseedsTheSelectionOrTheWholeModelInOneUndo)
{
    // The generation seed of every generator, "-" where it is unchanged.
    const auto Seeds = [this]() {
        // Reads the seeds in list order, with 0 for a generator that has none.
        std::vector<int32_t> v;
        for (const CGenerator* g : Model().GetGenerators())
            v.push_back(g->m_pGenerationSeedProperty != nullptr ? g->m_pGenerationSeedProperty->GetInt() : 0);
        return v;
    };
    // Compares position by position, which works because reseeding and its undo both keep the
    // order of the list.
    const auto Changed = [this](const std::vector<int32_t>& vBefore, const std::vector<int32_t>& vAfter) {
        std::string s;
        for (size_t i = 0; i < vBefore.size() && i < vAfter.size(); ++i)
        {
            const CGenerator* g = Model().GetGenerators()[i];
            if (vBefore[i] != vAfter[i])
                s += g->m_bIsTreeGenerator ? std::string("T") : g->GetName();
        }
        return s;
    };
    struct SCase
    {
        const char* m_pszName;
        const char* m_pszSelected;
        const char* m_pszChanged;  // in list order
    };
    // The Tree generator selected alone means the whole model, the same as no selection. As soon
    // as another generator is selected with it, just those two get new seeds.
    const SCase kCases[] = {
        {"nothing selected: the whole model", "", "TPACDBEFG"},
        {"only the Tree generator: the whole model", "T", "TPACDBEFG"},
        {"the Tree generator and one other: both", "TA", "TA"},
        {"one branch generator alone", "A", "A"},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        Select(c.m_pszSelected);
        const std::vector<int32_t> vBefore = Seeds();
        // Counted before the command, so the check is that a case adds one step, however many
        // generators it reseeded.
        const size_t uiSteps = m_pDocument->GetUndoStack().size();
        m_pEditor->SlotRandomize();
        EXPECT_EQ(Changed(vBefore, Seeds()), c.m_pszChanged);
        m_pDocument->FinishUndoStep();
        ASSERT_EQ(m_pDocument->GetUndoStack().size(), uiSteps + 1);
        m_pDocument->Undo();
        // The next case selects through G(), so the letters must point at the objects the undo has
        // brought back. The Tree generator is looked up by its role, the others by name.
        for (auto& entry : m_mapGenerators)
            entry.second = entry.first == 'T' ? Model().FindTreeGenerator() : Named(entry.first);
        EXPECT_EQ(Changed(vBefore, Seeds()), "");
    }
}

// ---- asset drops ----

TEST_F(EditorCommandsTest, AMaterialDropReachesTheWholeSelectionAndStrangePayloadsNothing)
{
    CAssets& assets = Model().GetAssets();
    // AddMaterial() returns the position in the library's list; the drop needs the material's id,
    // so it is read from there.
    const int32_t nBark = assets.GetMaterials()[assets.AddMaterial("Bark", -1)].m_nID;
    // The library has changed, so the choices offered by the material properties are brought up to
    // date before a drop uses the new id.
    Model().RefreshMaterialChoices(true, false);
    // Where a drop offers a menu of lists to choose from, the first one is taken; an empty menu
    // chooses nothing.
    m_fnChoose = [](QMenu* pMenu) { return pMenu->actions().isEmpty() ? nullptr : pMenu->actions().front(); };
    Select("ABE");
    const int32_t nBefore = MaterialOf(G('A'));
    ASSERT_NE(nBefore, -2) << "the branch generator shows a material list";
    ASSERT_NE(nBefore, nBark);

    struct SCase
    {
        const char* m_pszName;
        const char* m_pszFormat;
        int32_t m_nId;
        int m_nBytes;
    };
    // The first two carry a valid id, so nothing but the length can make the drop fail. The third
    // has the right length, so there it can only be the id.
    const SCase kIgnored[] = {
        {"eleven bytes", "VX_Material", nBark, 11},
        {"thirteen bytes", "VX_Material", nBark, 13},
        {"an id the library does not hold", "VX_Material", nBark + 1000, 12},
    };
    for (const SCase& c : kIgnored)
    {
        SCOPED_TRACE(c.m_pszName);
        App().m_vUndoSteps.clear();
        DropPayload(At(Place('A')), c.m_pszFormat, 1, c.m_nId, c.m_nBytes);
        EXPECT_TRUE(App().m_vUndoSteps.empty());
        EXPECT_EQ(MaterialOf(G('A')), nBefore);
    }

    App().m_vUndoSteps.clear();
    // The payload lands on A, but A is one of three selected generators, so B and E take the
    // material too, and each reports a step of its own.
    DropPayload(At(Place('A')), "VX_Material", 1, nBark);
    ASSERT_EQ(App().m_vUndoSteps.size(), 3u);
    for (const auto& step : App().m_vUndoSteps)
        EXPECT_EQ(step.m_sText, "dropped material");
    for (char c : std::string("ABE"))
        EXPECT_EQ(MaterialOf(G(c)), nBark) << c;
    EXPECT_EQ(MaterialOf(G('C')), nBefore) << "not selected";
}

TEST_F(EditorCommandsTest, AltAddsARowWhereADropOtherwiseReplacesEveryRow)
{
    // The material column of every row of A's first shown material list.
    const auto Rows = [this]() {
        // Unlike MaterialOf(), this returns every row, so a test can tell a replaced row from an
        // added one. It stops after the first list shown.
        std::vector<int32_t> v;
        CGenerator* pGenerator = G('A');
        const std::vector<SPropertyRecord>& vRecords = pGenerator->GetPropertyRecordCopies();
        for (size_t r = 0; r < vRecords.size() && r < pGenerator->m_vProperties.size(); ++r)
        {
            if (!vRecords[r].m_bMaterialList || !pGenerator->IsPropertyShownAt(static_cast<int>(r)))
                continue;
            auto* pRows = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[r]);
            for (int nRow = 0; nRow < pRows->GetRowCount(); ++nRow)
                v.push_back(pRows->GetRow(nRow)[static_cast<size_t>(vRecords[r].MaterialColumn())]->GetInt());
            break;
        }
        return v;
    };
    struct SCase
    {
        const char* m_pszName;
        bool m_bAlt;
        const char* m_pszAfter;  // b bark, m moss
    };
    // Both cases start from two rows of moss. A plain drop of bark turns both into bark, "bb";
    // with Alt the rows stay and bark is added at the end, "mmb".
    const SCase kCases[] = {
        {"without Alt every row is replaced", false, "bb"},
        {"with Alt a row is added", true, "mmb"},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        TearDown();
        SetUp();
        CAssets& assets = Model().GetAssets();
        const int32_t nBark = assets.GetMaterials()[assets.AddMaterial("Bark", -1)].m_nID;
        const int32_t nMoss = assets.GetMaterials()[assets.AddMaterial("Moss", -1)].m_nID;
        Model().RefreshMaterialChoices(true, false);
        m_fnChoose = [](QMenu* pMenu) { return pMenu->actions().isEmpty() ? nullptr : pMenu->actions().front(); };
        // Two rows of moss to start from.
        DropPayload(At(Place('A')), "VX_Material", 1, nMoss);
        App().m_bAltDown = true;
        DropPayload(At(Place('A')), "VX_Material", 1, nMoss);
        App().m_bAltDown = false;
        ASSERT_EQ(Rows(), std::vector<int32_t>({nMoss, nMoss}));

        // Drops the menus of the preparation, so the entries checked below belong to the drop
        // under test. If that drop opened no menu, the list stays empty and there is nothing to
        // compare.
        m_vMenu.clear();
        App().m_bAltDown = c.m_bAlt;
        DropPayload(At(Place('A')), "VX_Material", 1, nBark);
        App().m_bAltDown = false;
        std::vector<int32_t> vAfter;
        for (const char* p = c.m_pszAfter; *p != '\0'; ++p)
            vAfter.push_back(*p == 'b' ? nBark : nMoss);
        EXPECT_EQ(Rows(), vAfter);
        // With several lists to choose from, the menu says what the drop will do.
        for (const std::string& entry : m_vMenu)
            EXPECT_EQ(entry.rfind(c.m_bAlt ? "Add " : "Replace ", 0), 0u) << entry;
    }
}

// ---- one undo per change ----

TEST_F(EditorCommandsTest, EveryModelChangeIsUndoneByOneUndo)
{
    CAssets& assets = Model().GetAssets();
    const int32_t nBark = assets.GetMaterials()[assets.AddMaterial("Bark", -1)].m_nID;
    Model().RefreshMaterialChoices(true, false);
    m_fnChoose = [](QMenu* pMenu) { return pMenu->actions().isEmpty() ? nullptr : pMenu->actions().front(); };
    struct SCase
    {
        const char* m_pszName;
        const char* m_pszSelected;
        std::function<void()> m_fnCommand;
    };
    // The commands run one after the other on the same model. Each is undone before the next, so
    // every case starts from the same state, and a command that is not fully undone shows up in
    // its own case.
    const SCase kCases[] = {
        {"level move", "D", [this]() { m_pEditor->MoveUpLevel(); }},
        {"row move", "A", [this]() { m_pEditor->MoveSelectedRight(); }},
        {"delete", "A", [this]() { m_pEditor->DeleteSelected(); }},
        {"duplicate", "A", [this]() { m_pEditor->DuplicateSelected(); }},
        {"conversion", "", [this]() { ASSERT_NE(m_pEditor->ConvertGenerators(G('A'), "Branch"), nullptr); }},
        {"variance", "A", [this]() { m_pEditor->SlotBlendedVariances(); }},
        {"material drop", "A",
         [this, nBark]() { DropPayload(At(Place('A')), "VX_Material", 1, nBark); }},
        {"frond collision key", "",
         [this]() { QTest::keyClick(m_pWidget.get(), Qt::Key_F); }},
        {"clear hand drawn", "A", [this]() { m_pEditor->SlotClearHandDrawn(); }},
        {"randomize the selection", "C", [this]() { m_pEditor->SlotRandomize(); }},
        {"paste properties", "BC",
         [this]() {
             PropertyCopyBufferName() = "A";
             PropertyCopyBuffer().clear();
             CapturePropertySnapshot(G('A')->FindProperty("Skin:Type"), PropertyCopyBuffer());
             // The value is overwritten in the snapshot, because B and C start with the same skin
             // as A and pasting A's own value would change nothing.
             PropertyCopyBuffer().back().m_uValue.m_nInt = CBranchNode::SKIN_SPINE_ONLY;
             m_pEditor->SlotPasteProperties();
         }},
        {"add a force", "",
         [this]() {
             // Borrows the chooser for one menu and puts the old one back, as other cases count on
             // it taking the first entry of a menu.
             const std::function<QAction*(QMenu*)> fnChoose = m_fnChoose;
             m_fnChoose = [](QMenu* pMenu) -> QAction* {
                 const QMenu* pAdd = SubMenu(pMenu, QStringLiteral("Add"));
                 return pAdd != nullptr && !pAdd->actions().isEmpty() ? pAdd->actions().front() : nullptr;
             };
             m_pEditor->ShowForceMenu();
             m_fnChoose = fnChoose;
         }},
        {"convert to hand drawn", "B", [this]() { m_pEditor->SlotConvertToHandDrawn(); }},
    };
    CGenerator* pFrond = Add('R', G('B'), FrondKind().m_uiFileId);
    ASSERT_NE(pFrond, nullptr);
    // The frond gives the collision key something to act on. Starting from a known style makes its
    // one press change the model and show the one message expected at the end.
    LumProperty* pStyle = pFrond->FindProperty("Collision:Style");
    ASSERT_NE(pStyle, nullptr);
    pStyle->SetInt(0);
    m_pEditor->LayoutGraph();
    Settle();
    // Grows the nodes that clearing and converting work on; A is marked as hand drawn after this,
    // so its nodes are there to be cleared.
    Model().Compute();
    G('A')->m_bHandDrawn = true;
    ASSERT_FALSE(G('A')->m_vNodes.empty());
    // The saved model and the nodes, which a file holds only in part.
    const auto State = [this](const std::string& name) {
        // Adds the number of nodes to the saved text as if it were one more element, so a command
        // that only removes nodes still counts as a change. Difference() reads it as a number, but
        // at 1000 nodes its tolerance is 0.002, so a single node more or less is noticed.
        size_t uiNodes = 0;
        for (const CGenerator* g : Model().GetGenerators())
            uiNodes += g->m_vNodes.size();
        return SavedText(name) + "<nodes>" + std::to_string(uiNodes) + "</nodes>";
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        Select(c.m_pszSelected);
        const std::string before = State("before");
        const size_t uiSteps = m_pDocument->GetUndoStack().size();
        c.m_fnCommand();
        m_pDocument->FinishUndoStep();
        // Guards the test itself: a command that did nothing would pass the comparison after the
        // undo without proving anything.
        EXPECT_NE(Difference(before, State("changed")), "") << "the command changes the model";
        ASSERT_EQ(m_pDocument->GetUndoStack().size(), uiSteps + 1);
        // As in the window, which answers the undo question from the document.
        App().m_bUndoRedo = true;
        m_pDocument->Undo();
        App().m_bUndoRedo = false;
        EXPECT_EQ(Difference(before, State("after")), "");
        // Undo brings back objects as new ones: the letters point at them again.
        for (auto& entry : m_mapGenerators)
            if (entry.first != 'T')
                entry.second = Named(entry.first);
        m_mapGenerators['T'] = Model().FindTreeGenerator();
        // The new objects need places of their own before a later case aims a drop at an icon.
        m_pEditor->LayoutGraph();
        Settle();
    }
    // Just the collision key may show a message, and it does so once.
    EXPECT_EQ(m_vShown, std::vector<std::string>{"All frond collision set to 'nothing'."});
}

TEST_F(EditorCommandsTest, AConversionNeedsExactlyOneParentLink)
{
    CGenerator* pLoose = Add('X', nullptr);
    // Without a parent the level does not follow from a link, so it is set by hand to put the
    // generator in a row.
    pLoose->SetLevel(2);
    m_pEditor->LayoutGraph();
    const size_t uiGenerators = Model().GetGenerators().size();

    EXPECT_EQ(m_pEditor->ConvertGenerators(pLoose, "Branch"), nullptr);
    EXPECT_NE(App().AllText().find("<warning>'X' needs exactly one parent link to be converted.\n"), std::string::npos);
    EXPECT_EQ(Model().GetGenerators().size(), uiGenerators);
    // The refusal leaves the very same object in place, not a copy with the same name, and records
    // no step.
    EXPECT_EQ(Named('X'), pLoose);
    m_pDocument->FinishUndoStep();
    EXPECT_TRUE(m_pDocument->GetUndoStack().empty());

    // A has one parent, so it can be converted. The result is a new object that takes over name,
    // link and level, and the unchanged count shows that the old one is gone. The letter A in the
    // map still means the old one, so the checks use Named().
    CGenerator* pNew = m_pEditor->ConvertGenerators(G('A'), "Branch");
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(Named('A'), pNew);
    EXPECT_EQ(ParentOf('A'), "P");
    EXPECT_EQ(pNew->GetLevel(), 2);
    EXPECT_EQ(Model().GetGenerators().size(), uiGenerators);
}


TEST_F(EditorCommandsTest, LeafGeneratorsConvertBetweenTheirTwoKindsInPlace)
{
    // The name of the template tells the kinds of generator apart; an empty string means there is
    // no template.
    const auto Kind = [](const CGenerator* g) {
        return g->m_pTemplate != nullptr ? g->m_pTemplate->GetTypeName() : std::string();
    };
    const auto Size = [](CGenerator* g) {
        // A missing curve gives -1, which cannot be mistaken for the 0.37 set below.
        auto* pSize = dynamic_cast<CSplineProperty*>(g->FindProperty("Leaves:Size"));
        return pSize != nullptr ? pSize->m_fValue : -1.0f;
    };
    CGenerator* pBatched = Add('L', G('C'), BatchedLeafKind().m_uiFileId);
    Add('M', G('F'), LeafMeshKind().m_uiFileId);
    // An unusual value, so that finding it after the conversion means it was carried over and is
    // not a default.
    ASSERT_TRUE(SampleModels::SetGeneratorValue(*pBatched, "Leaves:Size", 0.37f));
    // A mask of the library in the generator's first mask row.
    CAssets& assets = Model().GetAssets();
    const int32_t nHoles = assets.GetMasks()[assets.AddMask("Holes", -1)].m_nID;
    // The new mask has to be among the choices before the property below can be set to its id.
    Model().RefreshMaskChoices(true);
    const auto Mask = [](CGenerator* g) {
        auto* pMasks = dynamic_cast<LumMultiProperty*>(g->FindProperty("Generation:Masks"));
        return pMasks != nullptr && pMasks->GetRowCount() > 0 ? pMasks->GetRow(0)[0]->GetInt() : -2;
    };
    auto* pMasks = dynamic_cast<LumMultiProperty*>(pBatched->FindProperty("Generation:Masks"));
    ASSERT_NE(pMasks, nullptr);
    // The test needs a row to write to, whether or not the generator comes with one.
    if (pMasks->GetRowCount() == 0)
        pMasks->AddRow();
    ASSERT_TRUE(pMasks->GetRow(0)[0]->SetInt(nHoles));
    ASSERT_EQ(Mask(pBatched), nHoles);
    m_pEditor->UpdateChildFlags();
    m_pEditor->LayoutGraph();

    struct SMenuCase
    {
        const char* m_pszSelected;
        const char* m_pszLast;
    };
    // The conversion is offered as the last entry when one leaf generator of either kind is
    // selected. With two, or with a branch, the menu ends at "Delete".
    const SMenuCase kMenus[] = {
        {"L", "Convert to 'Leaf Mesh'"},
        {"M", "Convert to 'Batched Leaves'"},
        {"LM", "Delete\tDel"},
        {"A", "Delete\tDel"},
    };
    for (const SMenuCase& c : kMenus)
    {
        SCOPED_TRACE(c.m_pszSelected);
        Select(c.m_pszSelected);
        m_vMenu.clear();
        m_pEditor->ShowActionsMenu();
        ASSERT_FALSE(m_vMenu.empty());
        EXPECT_EQ(m_vMenu.back(), c.m_pszLast);
    }

    // Chosen from the menu: same name, parent, row and values; the batched generator is gone.
    const std::string before = SavedText("before");
    const size_t uiGenerators = Model().GetGenerators().size();
    Select("L");
    // The last entry is the conversion, as the cases above have just shown for L alone.
    m_fnChoose = [](QMenu* pMenu) { return pMenu->actions().back(); };
    m_pEditor->ShowActionsMenu();
    m_fnChoose = nullptr;
    m_pDocument->FinishUndoStep();
    CGenerator* pNew = Named('L');
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(Kind(pNew), "Leaf Mesh");
    EXPECT_EQ(ParentOf('L'), "C");
    // C is at level 3, so its child belongs at 4, and the icon stands at y = 4 * 4 = 16 without a
    // further layout call here.
    EXPECT_EQ(pNew->GetLevel(), 4);
    EXPECT_FLOAT_EQ(Size(pNew), 0.37f);
    EXPECT_EQ(Mask(pNew), nHoles);
    EXPECT_TRUE(pNew->IsSelected());
    EXPECT_EQ(Model().GetGenerators().size(), uiGenerators);
    // Counted by name, so an old generator left beside the new one would be noticed even if the
    // total happened to be right.
    EXPECT_EQ(std::count_if(Model().GetGenerators().begin(), Model().GetGenerators().end(),
                            [](const CGenerator* g) { return g->GetName() == "L"; }),
              1);
    EXPECT_FLOAT_EQ(pNew->GetEditorTarget().y, 4.0f * 4.0f);

    m_pDocument->Undo();
    ASSERT_NE(Named('L'), nullptr);
    EXPECT_EQ(Kind(Named('L')), "BatchedLeaf");
    EXPECT_EQ(ParentOf('L'), "C");
    EXPECT_EQ(Model().GetGenerators().size(), uiGenerators);
    // The mask row is read back where the generator reads its rows, while the one made above
    // was written after all its properties: the same row, elsewhere in the text.
    EXPECT_EQ(Mask(Named('L')), nHoles);
    // Takes the row's element out of both texts before they are compared. Its value has already
    // been checked through the property, so nothing about it goes untested.
    const auto WithoutMaskRow = [](std::string text) {
        const size_t nName = text.find("<Name>Generation:Masks:Masks 0</Name>");
        if (nName == std::string::npos)
            return text;
        // Its element's lines, from the line of "<Property>" to the end of "</Property>"'s.
        const size_t nOpen = text.rfind("<Property>", nName);
        const size_t nClose = text.find("</Property>", nName);
        if (nOpen == std::string::npos || nClose == std::string::npos)
            return text;
        // Starts at the beginning of the line. If there is no line break before it, rfind() gives
        // npos, and adding one wraps to 0, the start of the text.
        const size_t nStart = text.rfind('\n', nOpen) + 1;
        // Goes up to and including the line break. If none follows, the minimum gives the last
        // character, and adding one gives the end of the text.
        const size_t nEnd = std::min(text.find('\n', nClose), text.size() - 1) + 1;
        text.erase(nStart, nEnd - nStart);
        return text;
    };
    EXPECT_EQ(Difference(WithoutMaskRow(SavedText("after undo")), WithoutMaskRow(before)), "");

    // Two batched generators side by side in the list both convert; a "Batched" name is not kept.
    Add('N', G('D'), BatchedLeafKind().m_uiFileId);
    Add('O', G('D'), BatchedLeafKind().m_uiFileId)->LumBase::SetName("Batched leaves");
    // Converts every batched generator of the model, whatever is selected: L, which the undo
    // turned back, and both new ones. The list changes while it works, so two neighbours show
    // whether one of them is skipped.
    m_pEditor->ConvertBatchedLeavesToLeafMesh();
    std::string kinds;
    for (const CGenerator* g : Model().GetGenerators())
    {
        EXPECT_NE(Kind(g), "BatchedLeaf") << g->GetName();
        EXPECT_NE(g->GetName(), "Batched leaves");
        if (Kind(g) == "Leaf Mesh")
            kinds += g->GetName().size() == 1 ? g->GetName() : std::string("*");
    }
    // Sorting makes the result independent of the list's order. The asterisk, for the generator
    // with the longer name, sorts before the letters, and M was a leaf mesh from the start.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, "*LMN");
}

// "Upgrade": the dialog's "Upgrade now" with "Individual control & LOD" turns the selected
// legacy leaf generator into a leaf-mesh generator in place, one undo brings it back; "Cancel"
// changes nothing.
TEST_F(EditorCommandsTest, UpgradeTurnsLegacyLeavesIntoLeafMeshesAndUndoes)
{
    // Looks the generator up each time, since both the upgrade and the undo put another object
    // under the name L.
    const auto Kind = [this] {
        const CGenerator* g = Named('L');
        return g != nullptr && g->m_pTemplate != nullptr ? g->m_pTemplate->GetTypeName() : std::string();
    };
    Add('L', G('C'), LeafKind().m_uiFileId);
    m_pEditor->UpdateChildFlags();
    m_pEditor->LayoutGraph();
    // "Cancel" comes first: it leaves the legacy generator as it was, so the second case can
    // upgrade the same one.
    const struct
    {
        const char* pszButton;
        const char* pszKind;
    } cases[] = {{"m_pwCancel", "Leaf"}, {"m_pwUpgradeNow", "Leaf Mesh"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszButton);
        Select("L");
        // Closes whatever is still open, so the steps counted afterwards come from the upgrade
        // alone.
        m_pDocument->FinishUndoStep();
        const size_t uiSteps = m_pDocument->GetUndoStack().size();
        EXPECT_TRUE(UpgradeAnswering([&](QWidget& dialog) {
            // No spine generator is selected, so the dialog has no question to ask about spines.
            EXPECT_FALSE(dialog.findChild<QWidget*>("m_pwSpinesGroup")->isVisible());
            dialog.findChild<QComboBox*>("m_pwLeaves")->setCurrentIndex(1);
            // Either button closes the dialog, and that lets the upgrade command return.
            QTest::mouseClick(dialog.findChild<QPushButton*>(c.pszButton), Qt::LeftButton);
        }));
        EXPECT_EQ(Kind(), c.pszKind);
        m_pDocument->FinishUndoStep();
        EXPECT_EQ(m_pDocument->GetUndoStack().size(), uiSteps + (std::string(c.pszKind) == "Leaf" ? 0u : 1u));
    }
    m_pDocument->Undo();
    EXPECT_EQ(Kind(), "Leaf");
}

// "Upgrade" with a spine generator selected: the dialog's spine answers reach the upgrade
// (caps on, fronds off), and the generator becomes a branch generator with a cap below it.
TEST_F(EditorCommandsTest, UpgradeTakesTheSpineAnswersOfTheDialog)
{
    CGenerator* pSpine = Add('S', G('C'), SpineKind().m_uiFileId);
    // Both kinds of geometry are switched on in the spine generator, so leaving out the fronds can
    // only come from the answer given in the dialog.
    SampleModels::SetGeneratorValues(*pSpine, {{"Geometry Types:Cap", 1.0f}, {"Geometry Types:Frond", 1.0f}});
    m_pEditor->UpdateChildFlags();
    m_pEditor->LayoutGraph();
    Select("S");
    m_pDocument->FinishUndoStep();
    EXPECT_TRUE(UpgradeAnswering([](QWidget& dialog) {
        EXPECT_TRUE(dialog.findChild<QWidget*>("m_pwSpinesGroup")->isVisible());
        // The fronds are declined and the caps left as the dialog offers them.
        dialog.findChild<QCheckBox*>("m_pwFronds")->setChecked(false);
        QTest::mouseClick(dialog.findChild<QPushButton*>("m_pwUpgradeNow"), Qt::LeftButton);
    }));
    CGenerator* pNew = Named('S');
    ASSERT_NE(pNew, nullptr);
    ASSERT_NE(pNew->m_pTemplate, nullptr);
    EXPECT_EQ(pNew->m_pTemplate->GetTypeName(), "Branch");
    EXPECT_EQ(pNew->FindProperty("Generation:Shared:Extend parent")->GetInt(), 1);
    std::vector<CGenerator*> vChildren;
    Model().GetChildGenerators(pNew, vChildren);
    // A single child, the cap, shows both answers at work: had the fronds been kept, there would
    // be a second one.
    ASSERT_EQ(vChildren.size(), 1u);
    ASSERT_NE(vChildren.front()->m_pTemplate, nullptr);
    EXPECT_EQ(vChildren.front()->m_pTemplate->GetTypeName(), "Cap");
}

} // namespace
