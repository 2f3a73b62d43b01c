// The generation editor's level moves, the "Organize" and background menus, the force menu and
// the force and collision-object commands, and the frond collision reset.
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <map>

#include "dadedor/document/Clipboard.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The force type that splits the mesh forces from the others: AddForceEntries and SlotSelectForce
// compare against it, and ShowForceMenu leaves this number out of its "Add" list.
constexpr int kMeshForceType = 6;

LumSysApp* App()
{
    return LumSysApp::GetInstance();
}

// Null without an application, without a current document, or when that document is not a
// CTreeDocument, since dynamic_cast gives null in the last two cases. A non-null result therefore
// also proves that App() is non-null.
CTreeDocument* CurrentDocument()
{
    return App() != nullptr ? dynamic_cast<CTreeDocument*>(App()->GetCurrentTreeDocument()) : nullptr;
}

// Casts the same current-document object as CurrentDocument, but to the window type, so the two
// can differ in whether they give null.
CTreeWindow* CurrentTreeWindow()
{
    return App() != nullptr ? dynamic_cast<CTreeWindow*>(App()->GetCurrentTreeDocument()) : nullptr;
}

bool IsTreeGenerator(const CGenerator* pGenerator)
{
    return pGenerator->GetTypeName() == "Tree Generator";
}

} // namespace

// ---- level moves ----

void CGenerationEditor::MoveUpLevel()
{
    MoveLevels(true);
}

void CGenerationEditor::MoveDownLevel()
{
    MoveLevels(false);
}

// Up means level + 1 and down means level - 1. A parent must stay at a strictly lower level than
// its children, so a move up is tested against the children and a move down against the parents. A
// generator that may not move gets a warning and is skipped, while the rest of the selection still
// moves.
void CGenerationEditor::MoveLevels(bool bUp)
{
    if (m_pModel == nullptr)
        return;
    // The new levels first, each generator seeing those of the generators before it; the
    // model changes (recorded) only when one of them moves.
    std::map<const CGenerator*, int> mapLevels;
    // Gives the planned level of a generator already accepted in this pass, else its current one.
    // Example for a move up: a child at 3 that comes first in the list is planned at 4, so its
    // parent at 2 is then tested against 4 and may go to 3.
    const auto LevelOf = [&mapLevels](const CGenerator* p) {
        const auto it = mapLevels.find(p);
        return it != mapLevels.end() ? it->second : p->GetLevel();
    };
    std::vector<std::pair<CGenerator*, int>> vMoves;
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
    {
        if (!pGenerator->IsSelected())
            continue;
        if (IsTreeGenerator(pGenerator))
        {
            LumSysApp::PrintMessage("<warning>The 'Tree Generator' cannot be moved.\n");
            continue;
        }
        const int nLevel = LevelOf(pGenerator);
        std::vector<CGenerator*> vLinked;
        if (bUp)
        {
            m_pModel->GetChildGenerators(pGenerator, vLinked);
            // The parent's new level has to stay below each child's. With the parent at 2, a child
            // at 3 blocks the move (3 <= 3) and a child at 4 lets it through.
            auto it = std::find_if(vLinked.begin(), vLinked.end(),
                                   [&](const CGenerator* p) { return LevelOf(p) <= nLevel + 1; });
            if (it != vLinked.end())
            {
                LumSysApp::PrintMessage("<warning>'%s' cannot move up a level due to its link to '%s'\n",
                                        pGenerator->GetName().c_str(), (*it)->GetName().c_str());
                continue;
            }
        }
        else
        {
            // Level 1 is the floor for a move down: from 1 the result would be 0, which is refused
            // before the parents are looked at.
            if (nLevel - 1 <= 0)
            {
                LumSysApp::PrintMessage("<warning>'%s' can not go below level 1.\n", pGenerator->GetName().c_str());
                continue;
            }
            m_pModel->GetParentGenerators(pGenerator, vLinked);
            // The mirrored test: for a generator at 3 going to 2, a parent at 2 blocks it (2 >= 2)
            // and a parent at 1 does not.
            auto it = std::find_if(vLinked.begin(), vLinked.end(),
                                   [&](const CGenerator* p) { return LevelOf(p) >= nLevel - 1; });
            if (it != vLinked.end())
            {
                LumSysApp::PrintMessage("<warning>'%s' cannot move down a level due to its link from '%s'.\n",
                                        pGenerator->GetName().c_str(), (*it)->GetName().c_str());
                continue;
            }
        }
        mapLevels[pGenerator] = bUp ? nLevel + 1 : nLevel - 1;
        vMoves.push_back({pGenerator, mapLevels[pGenerator]});
    }
    // With each selected generator refused, this leaves before an undo step is recorded or the
    // layout is touched.
    if (vMoves.empty())
        return;
    // Must run before the SetLevel calls, so that the step holds the levels as they were.
    RecordGeneratorOrder("level move");
    for (const auto& move : vMoves)
        move.first->SetLevel(move.second);
    LayoutGraph();
    StartAnimation();
    RequestRedraw();
}

void CGenerationEditor::SlotMoveUp()
{
    MoveUpLevel();
}

void CGenerationEditor::SlotMoveDown()
{
    MoveDownLevel();
}

// ---- orientation and menus ----

void CGenerationEditor::AddOrganizeMenu(QMenu* pMenu)
{
    QMenu* pOrganize = pMenu->addMenu(tr("Organize"));
    connect(pOrganize->addAction(tr("Arrange generators")), &QAction::triggered, this,
            &CGenerationEditor::SlotArrangeGenerators);
    pOrganize->addSeparator();
    // Automatic wins over the landscape flag, because m_bLandscape can be true or false while
    // m_bAutoLandscape is set. The value is an index into apszNames below.
    const int nChecked = m_bAutoLandscape ? 2 : (m_bLandscape ? 1 : 0);
    const char* const apszNames[] = {"Portrait", "Landscape", "Automatic"};
    for (int i = 0; i < 3; ++i)
    {
        QAction* pAction = pOrganize->addAction(tr(apszNames[i]));
        pAction->setCheckable(true);
        pAction->setChecked(i == nChecked);
        // SlotOrganize switches on this index, so the order of the names and its cases 0, 1 and 2
        // must change together.
        pAction->setData(i);
        connect(pAction, &QAction::triggered, this, &CGenerationEditor::SlotOrganize);
    }
    connect(pMenu->addAction(tr("Zoom all\tA")), &QAction::triggered, this, &CGenerationEditor::SlotZoomAll);
}

// Finds the chosen entry through sender() and its data, so a direct call with no sending action
// does nothing.
void CGenerationEditor::SlotOrganize()
{
    auto* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr)
        return;
    switch (pAction->data().toInt())
    {
    case 0: m_bLandscape = m_bAutoLandscape = false; break;
    case 1:
        m_bLandscape = true;
        m_bAutoLandscape = false;
        break;
    // m_bLandscape keeps its last value here; the radio-like check mark still goes to "Automatic",
    // since AddOrganizeMenu looks at m_bAutoLandscape first.
    case 2: m_bAutoLandscape = true; break;
    default: break;
    }
    ZoomAll();
}

void CGenerationEditor::SlotZoomAll()
{
    ZoomAll();
}

void CGenerationEditor::ShowBackgroundMenu()
{
    // The menu lives on the stack, so RunMenu has to be finished with it on return; the submenus
    // and actions added to it are destroyed along with it.
    QMenu menu;
    BuildTemplateMenu(menu.addMenu(tr("Add geometry")), m_sTemplatesFolder);
    menu.addSeparator();
    AddOrganizeMenu(&menu);
    menu.addSeparator();
    QAction* pRandomize = menu.addAction(tr("Randomize"));
    connect(pRandomize, &QAction::triggered, this, &CGenerationEditor::SlotRandomize);
    QAction* pPaste = menu.addAction(tr("Paste\tCtrl+V"));
    connect(pPaste, &QAction::triggered, this, &CGenerationEditor::SlotPaste);
    // Paste needs both a tree document to receive the data and valid clipboard contents; the state
    // is taken once, when the menu is built.
    pPaste->setEnabled(CurrentDocument() != nullptr && g_xmlClipboard.IsValid());
    RunMenu(&menu);
}

// ---- forces ----

int CGenerationEditor::AddForceEntries(QMenu& menu, bool bMesh, uint nSelectAll)
{
    int nForces = 0;
    for (CForceObject* pForce : m_pModel->GetForces())
    {
        if (pForce == nullptr || (pForce->GetForceType() == kMeshForceType) != bMesh)
            continue;
        QAction* pAction = menu.addAction(QString::fromStdString(pForce->GetName()));
        pAction->setCheckable(true);
        pAction->setChecked(pForce->IsSelected());
        // The entry carries the force's address as a number. Because 0 and 1 are taken by "Select
        // all", SlotSelectForce can tell an address from a group by its value.
        pAction->setData(QVariant::fromValue<qulonglong>(reinterpret_cast<quintptr>(pForce)));
        connect(pAction, &QAction::triggered, this, &CGenerationEditor::SlotSelectForce);
        ++nForces;
    }
    // "Select all" would add nothing for a single force, so it appears from two on.
    if (nForces >= 2)
    {
        menu.addSeparator();
        QAction* pAll = menu.addAction(tr("Select all"));
        pAll->setData(QVariant::fromValue<uint>(nSelectAll));
        connect(pAll, &QAction::triggered, this, &CGenerationEditor::SlotSelectForce);
    }
    if (nForces > 0)
        menu.addSeparator();
    return nForces;
}

void CGenerationEditor::ShowForceMenu()
{
    if (m_pModel == nullptr)
        return;
    QMenu menu;
    const int nForces = AddForceEntries(menu, false, 0);
    QMenu* pAdd = menu.addMenu(tr("Add"));
    // Offers kinds 0 to 10 without the mesh type 6, which makes ten entries. The kind number
    // travels as the action's data to SlotAddForce.
    for (int nKind = 0; nKind <= 10; ++nKind)
    {
        if (nKind == kMeshForceType)
            continue;
        QAction* pKind = pAdd->addAction(QString::fromStdString(CForceObject::ForceTypeName(nKind)));
        pKind->setData(nKind);
        connect(pKind, &QAction::triggered, this, &CGenerationEditor::SlotAddForce);
    }
    if (nForces > 0)
    {
        menu.addSeparator();
        QAction* pToggle = menu.addAction(tr("Toggle visibility"));
        connect(pToggle, &QAction::triggered, this, &CGenerationEditor::SlotToggleForceVisibility);
    }
    RunMenu(&menu);
}

void CGenerationEditor::SlotSelectForce()
{
    auto* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr || m_pModel == nullptr || App() == nullptr)
        return;
    // The old selection goes first, so a click on a force that was already selected leaves it
    // selected, alone.
    App()->SelectAll(false);
    const qulonglong nData = pAction->data().toULongLong();
    const std::vector<CForceObject*>& vForces = m_pModel->GetForces();
    if (nData == 0 || nData == 1)
    {
        const bool bMesh = nData == 1;
        for (CForceObject* pForce : vForces)
            if (pForce != nullptr && (pForce->GetForceType() == kMeshForceType) == bMesh)
                pForce->SetSelected(true);
    }
    else
    {
        // The menu ran modally: the force may be gone.
        auto* pForce = reinterpret_cast<CForceObject*>(static_cast<quintptr>(nData));
        // The address is compared with the model's present list before it is dereferenced; if it
        // is not found, the slot ends with nothing selected.
        if (std::find(vForces.begin(), vForces.end(), pForce) != vForces.end())
            pForce->SetSelected(true);
    }
    App()->SceneChanged();
}

void CGenerationEditor::SlotAddForce()
{
    auto* pAction = qobject_cast<QAction*>(sender());
    CTreeDocument* pDocument = CurrentDocument();
    if (pAction == nullptr || pDocument == nullptr)
        return;
    bool bKind = false;
    // bKind tells real data from none: an action without data also converts to 0, which is a valid
    // kind, but leaves bKind false.
    const int nKind = pAction->data().toInt(&bKind);
    if (!bKind || nKind < 0)
        return;
    // The window places, names, records and selects the force (kinds above 10: a library mesh).
    pDocument->AddForce(nKind);
    if (App() != nullptr)
        App()->RequestGenerationEditorRefresh(1);
}

// A direct call keeps sender() pointing at the action that triggered this slot, so SlotAddForce
// still reads the kind from the right action.
void CGenerationEditor::SlotAddMeshForce()
{
    SlotAddForce();
}

void CGenerationEditor::SlotToggleForceVisibility()
{
    if (m_pModel != nullptr)
        m_pModel->ToggleForceVisibility();
}

void CGenerationEditor::SlotToggleMeshForceVisibility()
{
    if (m_pModel != nullptr)
        m_pModel->ToggleMeshForceVisibility();
}

// ---- collision objects ----

void CGenerationEditor::SlotSelectCollisionObject()
{
    auto* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr || m_pModel == nullptr || App() == nullptr)
        return;
    const qulonglong nData = pAction->data().toULongLong();
    const std::vector<LumDisplayObject*>& vObjects = m_pModel->GetCollisionObjects();
    if (nData == 0)
    {
        App()->SelectAll(false);
        for (LumDisplayObject* pObject : vObjects)
            if (pObject != nullptr)
                pObject->SetSelected(true);
    }
    else
    {
        auto* pObject = reinterpret_cast<LumDisplayObject*>(static_cast<quintptr>(nData));
        // Leaving here, ahead of SelectAll, keeps the present selection when the object is no
        // longer in the model.
        if (std::find(vObjects.begin(), vObjects.end(), pObject) == vObjects.end())
            return;
        // Has to be read before SelectAll(false), which clears it. A click on a selected object
        // thus ends with nothing selected, and a click on an unselected one with that object
        // alone.
        const bool bWasSelected = pObject->IsSelected();
        App()->SelectAll(false);
        pObject->SetSelected(!bWasSelected);
    }
    App()->SceneChanged();
}

// Forwards to the tree window, as the next two commands do; without a current tree window they do
// nothing.
void CGenerationEditor::SlotAddCollisionSphere()
{
    if (CTreeWindow* pWindow = CurrentTreeWindow())
        pWindow->SlotAddCollisionSphere();
}

void CGenerationEditor::SlotAddCollisionCapsule()
{
    if (CTreeWindow* pWindow = CurrentTreeWindow())
        pWindow->SlotAddCollisionCapsule();
}

void CGenerationEditor::SlotGenerateCollisionPrimitives()
{
    if (CTreeWindow* pWindow = CurrentTreeWindow())
        pWindow->EditCollisionPrimitiveSettings();
}

void CGenerationEditor::SlotToggleCollisionObjectVisibility()
{
    if (m_pModel != nullptr)
        m_pModel->ToggleCollisionObjectVisibility();
}

// Works on the whole model, whatever is selected. Without an application the styles are still
// reset, but no undo step is made.
void CGenerationEditor::SetFrondCollisionNone()
{
    if (m_pModel == nullptr)
        return;
    // Every frond generator's old style goes into the undo step first.
    if (App() != nullptr)
        for (CGenerator* pGenerator : m_pModel->GetGenerators())
            if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_COLLISION_RESET))
                App()->AddUndoStep(pGenerator, "frond collision", false);
    // Comes after the undo loop above, because afterwards the old styles could no longer be
    // recorded.
    m_pModel->ResetCollisionStyles();
    ShowMessage(tr("All frond collision set to 'nothing'."));
    if (CNode* pRoot = m_pModel->GetRootNode())
        pRoot->Invalidate();
    if (App() != nullptr)
        App()->RequestUpdate();
}
