// The generation editor's commands that change which generators exist (delete, cut, paste,
// duplicate, convert) and the context menu of the selection, which gathers every command.
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>

#include <algorithm>

#include "dadedor/document/Clipboard.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/generation_editor/SimplifyDialog.h"
#include "dadedor/generation_editor/SimplifyShotView.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Fetched anew on each call instead of being cached, and it can be null, which is why callers test
// it before use.
LumSysApp* App()
{
    return LumSysApp::GetInstance();
}

// Gives null both when there is no application and when the current document is not a
// CTreeDocument, since the dynamic_cast then fails. Callers treat the two cases alike and do
// nothing.
CTreeDocument* CurrentDocument()
{
    return App() != nullptr ? dynamic_cast<CTreeDocument*>(App()->GetCurrentTreeDocument()) : nullptr;
}

// Tests the generator's own type name, while TemplateType reads the type name of the node template
// behind it. The two are not interchangeable.
bool IsTreeGenerator(const CGenerator* pGenerator)
{
    return pGenerator->GetTypeName() == "Tree Generator";
}

// A generator without a template yields an empty string, so callers can compare the result with a
// type name without a null check of their own.
std::string TemplateType(const CGenerator* pGenerator)
{
    return pGenerator->m_pTemplate != nullptr ? pGenerator->m_pTemplate->GetTypeName() : std::string();
}

} // namespace

// Lets m_fnRunMenu stand in for the real popup when it is set. That function only picks an action,
// so the action is triggered here, whereas QMenu::exec triggers the chosen one by itself. Both
// paths return after the action's slot has run, with null when nothing was chosen.
QAction* CGenerationEditor::RunMenu(QMenu* pMenu)
{
    if (m_fnRunMenu)
    {
        QAction* pChosen = m_fnRunMenu(pMenu);
        // A disabled choice is not triggered but is still returned, so a non-null result does not
        // prove that a command ran.
        if (pChosen != nullptr && pChosen->isEnabled())
            pChosen->trigger();
        return pChosen;
    }
    return pMenu->exec(QCursor::pos());
}

// Without m_fnShowMessage this blocks in a modal box until the user dismisses it, so code after a
// call runs only once the message has been read.
void CGenerationEditor::ShowMessage(const QString& text)
{
    if (m_fnShowMessage)
    {
        m_fnShowMessage(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Compares addresses only and never dereferences pGenerator, so it can be asked about a pointer
// whose generator may have left the model in the meantime.
bool CGenerationEditor::HoldsGenerator(const CGenerator* pGenerator) const
{
    if (m_pModel == nullptr || pGenerator == nullptr)
        return false;
    const std::vector<CGenerator*>& v = m_pModel->GetGenerators();
    return std::find(v.begin(), v.end(), pGenerator) != v.end();
}

void CGenerationEditor::ShowActionsMenu()
{
    if (m_pModel == nullptr)
        return;
    if (!SelectedGenerators().empty())
        BuildContextMenu();
    else
        ShowBackgroundMenu();
}

// Works in two passes: it first condenses the selection into a few flags, then adds the entries
// and enables them from those flags. The menu is a local object, so its actions and submenus live
// only until this method returns.
void CGenerationEditor::BuildContextMenu()
{
    if (m_pModel == nullptr)
        return;
    // Without a tree document the selection is not examined at all. The count stays 0 and the
    // flags false, so entries such as Save, Rename and Delete are greyed even if generators are
    // selected.
    const bool bTreeWindow = CurrentDocument() != nullptr;
    size_t nSelected = 0;
    bool bAnySelected = false, bAnyHandDrawn = false, bAnyCanBeHandDrawn = false, bAnyParent = false;
    bool bAnyBatched = false, bAnyLeafMesh = false;
    const bool bClipboard = bTreeWindow && g_xmlClipboard.IsValid();
    if (bTreeWindow)
    {
        for (CGenerator* pGenerator : SelectedGenerators())
        {
            ++nSelected;
            bAnySelected = true;
            // Each flag is joined with "or" across the selection, so one match is enough: with
            // three generators selected of which one is hand drawn, bAnyHandDrawn is true.
            bAnyHandDrawn = bAnyHandDrawn || pGenerator->m_bHandDrawn;
            if (pGenerator->m_pTemplate != nullptr)
            {
                bAnyCanBeHandDrawn = bAnyCanBeHandDrawn || CanBeHandDrawn(*pGenerator->m_pTemplate);
                bAnyParent = bAnyParent || pGenerator->m_pTemplate->CanHaveChildGenerators();
            }
            bAnyBatched = bAnyBatched || TemplateType(pGenerator) == "BatchedLeaf";
            bAnyLeafMesh = bAnyLeafMesh || TemplateType(pGenerator) == "Leaf Mesh";
        }
    }
    // Pasting into something needs a target, so this asks for a selection besides the clipboard
    // flag. Plain Paste needs no selection.
    const bool bSingleCopy = bAnySelected && g_bClipboardSingleGenerator;
    bool bLegacySpine = false, bLegacyLeaf = false;
    // Both flags are filled through reference parameters. They decide whether the upgrade entry is
    // added at all, unlike most entries below, which are always present.
    HasLegacyGenerators(bLegacySpine, bLegacyLeaf);

    QMenu menu;
    if (bAnyParent)
        BuildTemplateMenu(menu.addMenu(tr("Add geometry to selected")), m_sTemplatesFolder);
    connect(menu.addAction(tr("Save selected as template...")), &QAction::triggered, this,
            &CGenerationEditor::SlotSaveAsTemplate);
    // The action just added was passed straight to connect and not kept, so it is fetched back as
    // the last one in the menu. Adding another entry in between would disable the wrong one.
    menu.actions().back()->setEnabled(bAnySelected);
    menu.addSeparator();
    if (bLegacySpine || bLegacyLeaf)
    {
        QAction* pUpgrade = menu.addAction(tr("Upgrade legacy generator(s)..."));
        connect(pUpgrade, &QAction::triggered, this, &CGenerationEditor::SlotUpgradeLegacyGenerators);
        menu.addSeparator();
    }
    AddOrganizeMenu(&menu);
    menu.addSeparator();
    AddHandDrawingMenu(&menu, bAnyHandDrawn, bAnyCanBeHandDrawn);
    menu.addSeparator();
    connect(menu.addAction(tr("Toggle visibility\tH")), &QAction::triggered, this,
            &CGenerationEditor::SlotToggleVisibility);
    menu.addSeparator();
    QAction* pClear = menu.addAction(tr("Clear node edits"));
    connect(pClear, &QAction::triggered, this, &CGenerationEditor::SlotClearNodeEdits);
    connect(menu.addAction(tr("Select nodes with edits")), &QAction::triggered, this,
            &CGenerationEditor::SlotSelectNodesWithEdits);
    connect(menu.addAction(tr("Select and reveal hidden nodes")), &QAction::triggered, this,
            &CGenerationEditor::SlotSelectAndRevealHiddenNodes);
    menu.addSeparator();
    QAction* pRandomize = menu.addAction(tr("Randomize selected"));
    connect(pRandomize, &QAction::triggered, this, &CGenerationEditor::SlotRandomize);
    QMenu* pVariance = menu.addMenu(tr("Variance"));
    connect(pVariance->addAction(tr("Clear")), &QAction::triggered, this, &CGenerationEditor::SlotClearVariances);
    pVariance->addSeparator();
    connect(pVariance->addAction(tr("All uniform")), &QAction::triggered, this,
            &CGenerationEditor::SlotUniformVariances);
    connect(pVariance->addAction(tr("All gaussian")), &QAction::triggered, this,
            &CGenerationEditor::SlotGaussianVariances);
    connect(pVariance->addAction(tr("All cohesive")), &QAction::triggered, this,
            &CGenerationEditor::SlotCohesiveVariances);
    connect(pVariance->addAction(tr("All blended")), &QAction::triggered, this,
            &CGenerationEditor::SlotBlendedVariances);
    menu.addSeparator();
    QMenu* pSelect = menu.addMenu(tr("Select"));
    QAction* pLike = pSelect->addAction(tr("All like selected"));
    connect(pLike, &QAction::triggered, this, &CGenerationEditor::SlotSelectAllLike);
    // The command needs one unambiguous model to compare with, so it is greyed for a count of 0
    // and also for 2 or more.
    pLike->setEnabled(nSelected == 1);
    QAction* pLikeLevel = pSelect->addAction(tr("All like selected at this level"));
    connect(pLikeLevel, &QAction::triggered, this, &CGenerationEditor::SlotSelectAllLikeLevel);
    pLikeLevel->setEnabled(nSelected == 1);
    menu.addSeparator();
    connect(menu.addAction(tr("Cut\tCtrl+X")), &QAction::triggered, this, &CGenerationEditor::SlotCut);
    connect(menu.addAction(tr("Copy\tCtrl+C")), &QAction::triggered, this, &CGenerationEditor::SlotCopy);
    QAction* pPaste = menu.addAction(tr("Paste\tCtrl+V"));
    connect(pPaste, &QAction::triggered, this, &CGenerationEditor::SlotPaste);
    pPaste->setEnabled(bClipboard);
    QAction* pPasteInto = menu.addAction(tr("Paste into\tCtrl+Shift+V"));
    connect(pPasteInto, &QAction::triggered, this, &CGenerationEditor::SlotPasteInto);
    pPasteInto->setEnabled(bSingleCopy);
    if (!PropertyCopyBuffer().empty())
    {
        QAction* pPasteProperties =
            menu.addAction(tr("Paste '%1'").arg(QString::fromStdString(PropertyCopyBufferName())));
        connect(pPasteProperties, &QAction::triggered, this, &CGenerationEditor::SlotPasteProperties);
        // A dry run: enabled when anything selected would take a copied value.
        pPasteProperties->setEnabled(m_pModel->PasteProperties(std::string(), nullptr, true));
    }
    connect(menu.addAction(tr("Duplicate\tCtrl+D")), &QAction::triggered, this, &CGenerationEditor::SlotDuplicate);
    menu.addSeparator();
    QAction* pRename = menu.addAction(tr("Rename\tF2"));
    connect(pRename, &QAction::triggered, this, &CGenerationEditor::SlotRename);
    pRename->setEnabled(bAnySelected);
    QAction* pDelete = menu.addAction(tr("Delete\tDel"));
    connect(pDelete, &QAction::triggered, this, &CGenerationEditor::SlotDelete);
    pDelete->setEnabled(bAnySelected);
    // With exactly one generator selected, the "any" flags describe that very generator, so at
    // most one of the two conversions is offered. The template type is "BatchedLeaf", although the
    // menu text reads 'Batched Leaves'.
    if (nSelected == 1 && bAnyBatched)
        connect(menu.addAction(tr("Convert to 'Leaf Mesh'")), &QAction::triggered, this,
                &CGenerationEditor::SlotConvertToLeafMesh);
    else if (nSelected == 1 && bAnyLeafMesh)
        connect(menu.addAction(tr("Convert to 'Batched Leaves'")), &QAction::triggered, this,
                &CGenerationEditor::SlotConvertToBatchedLeaf);
    // Has to come last: the call returns only after the menu has closed, and the menu is destroyed
    // right after it.
    RunMenu(&menu);
}

// Collects selected generators and selected links into one list, so that a single DeleteObjects
// call handles them together. A selected Tree generator is skipped with a warning and does not
// stop the others from being deleted.
void CGenerationEditor::DeleteSelected()
{
    if (m_pModel == nullptr)
        return;
    std::vector<LumDisplayObject*> vObjects;
    for (CGenerator* pGenerator : SelectedGenerators())
    {
        if (IsTreeGenerator(pGenerator))
        {
            LumSysApp::PrintMessage("<warning>The 'Tree Generator' cannot be deleted.\n");
            continue;
        }
        // The hover pointer must not go on referring to a generator that is about to leave the
        // model.
        if (pGenerator == m_pHoverGenerator)
            m_pHoverGenerator = nullptr;
        vObjects.push_back(pGenerator);
    }
    // Links carry a selection of their own, so a link can be deleted while the generators at both
    // its ends stay.
    for (CLink* pLink : m_pModel->GetLinks())
        if (pLink->IsSelected())
            vObjects.push_back(pLink);
    // Reached with an empty list when nothing is selected or when the Tree generator was the only
    // selection. No deletion is requested then.
    if (vObjects.empty())
        return;
    // When the model reports that it deleted nothing, the graph is unchanged, so flags, layout and
    // animation are left alone.
    if (!m_pModel->DeleteObjects(vObjects, true))
        return;
    UpdateChildFlags();
    LayoutGraph();
    StartAnimation();
    RequestRedraw();
}

void CGenerationEditor::SlotDelete()
{
    DeleteSelected();
}

void CGenerationEditor::SlotCut()
{
    // Without a tree document nothing can be copied, and returning here also prevents a deletion
    // that would leave no copy behind.
    CTreeDocument* pDocument = CurrentDocument();
    if (pDocument == nullptr)
        return;
    // The copy without its own deletion: the editor deletes, with the Tree generator's rule.
    pDocument->CopySelection(nullptr, false);
    // Must follow the copy, because it removes the very selection that CopySelection reads.
    DeleteSelected();
}

void CGenerationEditor::SlotPaste()
{
    CTreeDocument* pDocument = CurrentDocument();
    if (pDocument == nullptr)
        return;
    // The graph is laid out again afterwards because pasting can add generators that have no place
    // in it yet.
    pDocument->Paste(nullptr);
    LayoutGraph();
    RequestRedraw();
}

// Duplicate takes no arguments and works from the selection, so folded generators are included by
// selecting them first. A collapsed generator with three descendants makes four selected
// generators by the time Duplicate runs.
void CGenerationEditor::DuplicateSelected()
{
    CTreeDocument* pDocument = CurrentDocument();
    if (pDocument == nullptr || m_pModel == nullptr)
        return;
    // What a collapsed generator folds goes with it.
    for (CGenerator* pGenerator : SelectedGenerators())
    {
        if (!pGenerator->m_bCollapsed)
            continue;
        std::vector<CGenerator*> vBelow;
        m_pModel->GetDescendantGenerators(pGenerator, vBelow);
        for (CGenerator* pBelow : vBelow)
            pBelow->SetSelected(true);
    }
    pDocument->Duplicate();
    LayoutGraph();
    RequestRedraw();
}

void CGenerationEditor::SlotDuplicate()
{
    DuplicateSelected();
}

// Leaves the dialog in one of two states. After acceptance it stays alive in m_pSimplifyDialog and
// a summary is scheduled; after a cancel or a missing folder it is deleted here and the member is
// reset to null.
void CGenerationEditor::SlotSimplify()
{
    if (CurrentDocument() == nullptr || m_pModel == nullptr)
        return;
    const std::vector<CGenerator*> vSelected = SelectedGenerators();
    // The size test comes first, so front() is never called on an empty vector.
    if (vSelected.size() != 1 || IsTreeGenerator(vSelected.front()))
    {
        ShowMessage(tr("<b>Note:</b>  You must select exactly one generator that contains geometry for this "
                       "operation.  That generator and all of its descendants will be replaced by images when the "
                       "operation is complete."));
        return;
    }
    CSimplifyDialog* pDialog = nullptr;
    // When set, this function supplies the dialog in place of the standard one. It has to return a
    // valid object, since pDialog is dereferenced below without a test.
    if (m_fnMakeSimplifyDialog)
        pDialog = m_fnMakeSimplifyDialog(vSelected.front());
    else
    {
        // The dialog takes the shot maker into its form; the view goes with the widget.
        auto* pWidget = new COpenGLShotMaker(nullptr);
        pDialog = new CSimplifyDialog(vSelected.front(), nullptr, new CSimplifyShotView(pWidget), pWidget);
    }
    // Frees the dialog that an earlier accepted run left behind. On the first run the pointer is
    // null and the delete has no effect.
    delete m_pSimplifyDialog;
    m_pSimplifyDialog = pDialog;
    // If no folder was chosen, exec is never called. The code then falls through to the cleanup,
    // skipping UnhideAll as well.
    const bool bShown = pDialog->IsFolderChosen();
    if (bShown && pDialog->exec() == QDialog::Accepted)
    {
        pDialog->RestoreHiddenStates();
        LayoutGraph();
        // The model is tested again because exec runs its own event loop, during which the
        // editor's state can change.
        if (m_pModel != nullptr)
            m_pModel->InvalidateRenderCaches();
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestUpdate();
        RequestRedraw();
        // Passing this as the timer's context drops the call if the editor is destroyed within the
        // 30 ms.
        QTimer::singleShot(30, this, [this] { SlotSimplifySummary(); });
        return;
    }
    // Comes before RestoreHiddenStates, which then has the last word on what is hidden. In the
    // opposite order the restored states would be lost.
    if (bShown && m_pModel != nullptr)
        m_pModel->UnhideAll();
    pDialog->RestoreHiddenStates();
    delete pDialog;
    m_pSimplifyDialog = nullptr;
}

// Swaps a generator for a new one built from the template whose type name equals kind. The old
// property values are captured, the old generator is deleted, and the values are applied to its
// successor, which is then linked to the same parent. The parent and template checks come before
// any change, so a null from them leaves the model as it was.
CGenerator* CGenerationEditor::ConvertGenerators(CGenerator* pOld, const std::string& kind)
{
    if (m_pModel == nullptr || pOld == nullptr)
        return nullptr;
    std::vector<CLink*> vInto;
    m_pModel->GetLinksInto(pOld, vInto);
    // The new generator replaces the old one under its parent; without exactly one, both would stay.
    if (vInto.size() != 1 || vInto.front()->GetSource() == nullptr)
    {
        LumSysApp::PrintMessage("<warning>'%s' needs exactly one parent link to be converted.\n",
                                pOld->GetName().c_str());
        return nullptr;
    }
    CNode* pTemplate = nullptr;
    // The first template with a matching type name wins, and later ones are not looked at.
    for (uint32_t i = 0; i < m_pModel->GetNodeTemplateCount(); ++i)
        if (CNode* p = m_pModel->GetNodeTemplate(i))
            if (p->GetTypeName() == kind)
            {
                pTemplate = p;
                break;
            }
    if (pTemplate == nullptr)
        return nullptr;
    // Parent, level, name and property values are all read before the deletion, because the old
    // generator and its link should not be consulted afterwards.
    CGenerator* pParent = vInto.front()->GetSource();
    const int nLevel = pOld->GetLevel();
    const std::string name = pOld->GetName();
    // A name containing "Batched" would mislead after the conversion. "Batched Leaves 2" is
    // therefore dropped in favour of the name the new generator was created with, while "Twigs" is
    // carried over. The search is case-sensitive.
    const bool bKeepName = name.find("Batched") == std::string::npos;
    std::vector<SPropertySnapshot> vSnapshots;
    std::vector<LumProperty*> vOldProperties;
    pOld->GetPropertyList(vOldProperties, false);
    for (LumProperty* pProperty : vOldProperties)
        CapturePropertySnapshot(pProperty, vSnapshots);

    // The old generator and its links go as a recorded deletion, so that undo brings them back.
    if (!m_pModel->DeleteObjects({pOld}, true))
        return nullptr;
    // Only the address is compared here, so the deleted generator is not accessed.
    if (pOld == m_pHoverGenerator)
        m_pHoverGenerator = nullptr;
    CGenerator* pNew = ObjectManager::CreateGenerator(m_pModel, pTemplate);
    if (pNew == nullptr)
        return nullptr;
    pNew->SetLevel(nLevel);
    pNew->SetSelected(true);
    if (bKeepName)
        pNew->SetName(name);
    // Fetches the property list afresh on each call, so the second pass does not depend on
    // pointers collected before the material refresh. Every snapshot is offered to the whole list.
    const auto Apply = [&]() {
        std::vector<LumProperty*> vNewProperties;
        pNew->GetPropertyList(vNewProperties, false);
        for (const SPropertySnapshot& snapshot : vSnapshots)
            snapshot.ApplyToObjects(vNewProperties);
    };
    Apply();
    // Sits between two passes of Apply, so that a value the refresh alters ends up as captured.
    m_pModel->RefreshMaterialChoices(true, false);
    Apply();
    if (App() != nullptr)
        App()->AddUndoStep(pNew, "generator conversion", true);
    // The new link starts at the source of the old incoming one, and it gets an undo step of its
    // own with the same text as the generator's.
    if (CLink* pLink = ObjectManager::CreateLink(m_pModel, pParent, pNew))
        if (App() != nullptr)
            App()->AddUndoStep(pLink, "generator conversion", true);
    // The node tree is invalidated before the compute is requested, so that the request finds it
    // marked as out of date.
    if (CNode* pRoot = m_pModel->GetRootNode())
        pRoot->Invalidate();
    m_pModel->RequestCompute();
    if (App() != nullptr)
        App()->RequestUpdate();
    UpdateChildFlags();
    LayoutGraph();
    RequestRedraw();
    return pNew;
}

// Converts only the first selected generator. The context menu offers the command only when
// exactly one is selected.
void CGenerationEditor::SlotConvertToLeafMesh()
{
    const std::vector<CGenerator*> v = SelectedGenerators();
    if (!v.empty())
        ConvertGenerators(v.front(), "Leaf Mesh");
}

void CGenerationEditor::SlotConvertToBatchedLeaf()
{
    const std::vector<CGenerator*> v = SelectedGenerators();
    if (!v.empty())
        ConvertGenerators(v.front(), "BatchedLeaf");
}

void CGenerationEditor::ConvertBatchedLeavesToLeafMesh()
{
    if (m_pModel == nullptr)
        return;
    // Collected into a separate list first, because each conversion removes and adds generators,
    // and looping over the model's own vector meanwhile could invalidate the iterators.
    std::vector<CGenerator*> vBatched;
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
        if (TemplateType(pGenerator) == "BatchedLeaf")
            vBatched.push_back(pGenerator);
    for (CGenerator* pGenerator : vBatched)
        if (HoldsGenerator(pGenerator))
            ConvertGenerators(pGenerator, "Leaf Mesh");
}

void CGenerationEditor::SlotMoveLeft()
{
    MoveSelectedLeft();
    RequestRedraw();
}

void CGenerationEditor::SlotMoveRight()
{
    MoveSelectedRight();
    RequestRedraw();
}

void CGenerationEditor::SlotArrangeGenerators()
{
    Arrange();
}
