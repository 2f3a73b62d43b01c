// The generation editor's commands on the selected generators: selecting like ones, node
// selection, visibility, hand drawing, copy and paste, rename; and the variance and randomize
// commands.
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

#include <cmath>

#include "dadedor/dialogs/UpgradeDialog.h"
#include "dadedor/document/LegacyUpgrade.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/generation_editor/SimplifyDialog.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

LumSysApp* App()
{
    return LumSysApp::GetInstance();
}

CTreeDocument* CurrentDocument()
{
    return App() != nullptr ? dynamic_cast<CTreeDocument*>(App()->GetCurrentTreeDocument()) : nullptr;
}

// The name by which two generators count as alike. It is built from the template and the
// generator's own properties, so one template may give different names. Empty without a template,
// which the selecting slots treat as matching nothing.
std::string KindName(const CGenerator* pGenerator)
{
    return pGenerator->m_pTemplate != nullptr
               ? GeneratorEditing(*pGenerator->m_pTemplate)
                     .GetSuffixedTypeName(*pGenerator->m_pTemplate, pGenerator->m_vProperties)
               : std::string();
}

// Tests the template's type name, "Tree", not the generator's own type name, "Tree Generator",
// which SlotRandomize compares.
bool IsRootGenerator(const CGenerator* pGenerator)
{
    return pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->GetTypeName() == "Tree";
}

// The variance commands: undo text, cohesion and distribution (clear: the variance instead).
struct SVarianceCommand
{
    // Given to AddUndoStep as the name of the step.
    const char* m_pszUndo;
    // Applied by commands 1 to 4; the clearing command does not read it or the distribution.
    float m_fCohesion;
    int m_nDistribution;
};
// Indexed by the number given to ApplyVarianceCommand, so the order must match the slots that call
// it. Uniform and blended differ in cohesion alone (0.0 and 0.8), and so do Gaussian and cohesive
// (0.0 and 1.0).
const SVarianceCommand kVarianceCommands[] = {
    {"Clear variances", 0.0f, 0},
    {"Uniform variances", 0.0f, 0},
    {"Gaussian variances", 0.0f, 1},
    {"Cohesive variances", 1.0f, 1},
    {"Blended variances", 0.8f, 0},
};

} // namespace

// ---- selection ----

void CGenerationEditor::SlotSelectAllLike()
{
    if (m_pModel == nullptr)
        return;
    std::string kind;
    for (CGenerator* pGenerator : SelectedGenerators())
        kind = KindName(pGenerator);
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
        if (!kind.empty() && KindName(pGenerator) == kind)
            pGenerator->SetSelected(true);
    if (App() != nullptr)
        App()->SceneChanged();
}

void CGenerationEditor::SlotSelectAllLikeLevel()
{
    if (m_pModel == nullptr)
        return;
    std::string kind;
    int nLevel = -1;
    for (CGenerator* pGenerator : SelectedGenerators())
    {
        kind = KindName(pGenerator);
        nLevel = pGenerator->GetLevel();
    }
    // Kind and level come from the same generator, the last selected one, so the pair belongs
    // together. The -1 start value is not compared while the kind is empty.
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
        if (!kind.empty() && KindName(pGenerator) == kind && pGenerator->GetLevel() == nLevel)
            pGenerator->SetSelected(true);
    if (App() != nullptr)
        App()->SceneChanged();
}

void CGenerationEditor::SlotSelectNodesWithEdits()
{
    // The document test also covers App(), used unchecked below: CurrentDocument returns null when
    // there is no application.
    if (m_pModel == nullptr || CurrentDocument() == nullptr)
        return;
    // The generators are gathered first because SelectAll(false) clears the very selection they
    // are read from. The root generator is left out.
    std::vector<CGenerator*> vGenerators;
    for (CGenerator* pGenerator : SelectedGenerators())
        if (!IsRootGenerator(pGenerator))
            vGenerators.push_back(pGenerator);
    App()->SelectAll(false);
    App()->SetNodeEditMode();
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->SelectNodesWithEdits();
}

void CGenerationEditor::SlotSelectAndRevealHiddenNodes()
{
    if (m_pModel == nullptr || CurrentDocument() == nullptr)
        return;
    // Kept as a copy for the same reason: the loop below runs after the selection has been
    // cleared.
    const std::vector<CGenerator*> vGenerators = SelectedGenerators();
    App()->SelectAll(false);
    App()->SetNodeEditMode();
    for (CGenerator* pGenerator : vGenerators)
        pGenerator->RevealHiddenNodes();
    App()->RequestUpdate();
}

// ---- visibility ----

void CGenerationEditor::ToggleVisibilitySelected()
{
    if (m_pModel == nullptr)
        return;
    bool bAny = false;
    for (CGenerator* pGenerator : SelectedGenerators())
    {
        bAny = true;
        pGenerator->SetHidden(!pGenerator->IsHiddenSelf());
        const bool bHidden = pGenerator->IsHiddenSelf();
        // What lies below a collapsed generator is not visible in the graph to be selected, so it
        // follows along. It takes the generator's new state and is not flipped: a descendant that
        // was already hidden stays hidden when the generator is hidden.
        if (pGenerator->m_bCollapsed)
        {
            std::vector<CGenerator*> vBelow;
            m_pModel->GetDescendantGenerators(pGenerator, vBelow);
            for (CGenerator* pBelow : vBelow)
                pBelow->SetHidden(bHidden);
        }
        // Showing needs the nodes computed again; hiding does not ask for it.
        if (!bHidden)
        {
            pGenerator->MarkNodesChanged();
            m_pModel->RequestCompute();
        }
        // Generators with deferred nodes are marked dirty in both directions, hidden or shown.
        if (pGenerator->HasDeferredNodes())
        {
            pGenerator->MarkAllNodesDirty();
            m_pModel->InvalidateDeferredGenerators(pGenerator);
        }
    }
    for (LumDisplayObject* pObject : m_pModel->GetCollisionObjects())
        if (pObject != nullptr && pObject->IsSelected())
        {
            if (App() != nullptr)
                App()->RequestUpdate();
            pObject->SetHidden(!pObject->IsHiddenSelf());
        }
    for (CForceObject* pForce : m_pModel->GetForces())
        if (pForce != nullptr && pForce->IsSelected())
        {
            if (App() != nullptr)
                App()->RequestUpdate();
            pForce->SetHidden(!pForce->IsHiddenSelf());
        }
    // The render caches and the editor refresh are for generators; collision objects and forces
    // asked for their own update above.
    if (bAny)
    {
        m_pModel->InvalidateRenderCaches();
        if (App() != nullptr)
            App()->RequestGenerationEditorRefresh(1);
    }
}

void CGenerationEditor::SlotToggleVisibility()
{
    ToggleVisibilitySelected();
}

// ---- hand drawing ----

void CGenerationEditor::AddHandDrawingMenu(QMenu* pMenu, bool bAnyHandDrawn, bool bAnyCanBeHandDrawn)
{
    if (pMenu == nullptr)
        return;
    // The icons are found relative to the application folder, or to the working directory when
    // there is no application.
    const QString icons = QString::fromStdString(App() != nullptr ? App()->GetApplicationFolder() : std::string(".")) +
                          QStringLiteral("/../app_data/Generation ToolBar/");
    QMenu* pHand = pMenu->addMenu(tr("Hand drawing"));
    QAction* pClear = pHand->addAction(tr("Clear"));
    connect(pClear, &QAction::triggered, this, &CGenerationEditor::SlotClearHandDrawn);
    pClear->setEnabled(bAnyHandDrawn && bAnyCanBeHandDrawn);
    pHand->addSeparator();
    QAction* pTarget = pHand->addAction(QIcon(icons + QStringLiteral("target.png")), tr("Draw into selected\tT"));
    connect(pTarget, &QAction::triggered, this, &CGenerationEditor::SlotTarget);
    pTarget->setEnabled(bAnyHandDrawn && bAnyCanBeHandDrawn);
    QAction* pLock = pHand->addAction(QIcon(icons + QStringLiteral("lock.png")), tr("Toggle lock on selected\tL"));
    connect(pLock, &QAction::triggered, this, &CGenerationEditor::SlotToggleLock);
    pLock->setEnabled(bAnyHandDrawn && bAnyCanBeHandDrawn);
    pHand->addSeparator();
    QAction* pConvert = pHand->addAction(tr("Convert to hand drawn"));
    connect(pConvert, &QAction::triggered, this, &CGenerationEditor::SlotConvertToHandDrawn);
    pConvert->setEnabled(bAnyCanBeHandDrawn);
}

void CGenerationEditor::SlotTarget()
{
    if (m_pModel != nullptr)
        m_pModel->ToggleTargetSelected();
}

void CGenerationEditor::SlotToggleLock()
{
    if (m_pModel != nullptr)
        m_pModel->ToggleLockSelected();
}

void CGenerationEditor::SlotClearNodeEdits()
{
    if (m_pModel != nullptr)
        m_pModel->ClearNodeEdits();
}

void CGenerationEditor::SlotConvertToHandDrawn()
{
    if (m_pModel == nullptr)
        return;
    for (CGenerator* pGenerator : SelectedGenerators())
        m_pModel->ToggleHandDrawn(pGenerator, true);
    if (App() != nullptr)
        App()->RequestUpdate();
    RequestRedraw();
}

// Deletes the nodes of the selected hand-drawn generators; others in the selection are passed
// over.
void CGenerationEditor::SlotClearHandDrawn()
{
    if (m_pModel == nullptr)
        return;
    for (CGenerator* pGenerator : SelectedGenerators())
    {
        if (!pGenerator->m_bHandDrawn)
            continue;
        // Recorded as a deletion, so that the drawing comes back with undo.
        std::vector<LumDisplayObject*> vNodes(pGenerator->m_vNodes.begin(), pGenerator->m_vNodes.end());
        // An empty generator skips the deletion but still marks its parents. If the deletion
        // fails, the generator is left as it is and the loop goes on with the next.
        if (!vNodes.empty() && !m_pModel->DeleteObjects(vNodes, true))
            continue;
        pGenerator->MarkParentGeneratorsChanged();
    }
    if (App() != nullptr)
        App()->RequestUpdate();
}

// ---- clipboard, rename, legacy generators ----

void CGenerationEditor::SlotCopy()
{
    if (CTreeDocument* pDocument = CurrentDocument())
        pDocument->CopySelection(nullptr, false);
}

void CGenerationEditor::SlotPasteInto()
{
    if (CTreeDocument* pDocument = CurrentDocument())
    {
        pDocument->PasteInto();
        // Pasting can add generators, which have no place in the graph until it is laid out again.
        LayoutGraph();
        RequestRedraw();
    }
}

void CGenerationEditor::SlotPasteProperties()
{
    if (m_pModel != nullptr)
        m_pModel->PasteProperties(std::string(), nullptr, false);
}

void CGenerationEditor::SlotRename()
{
    if (App() != nullptr)
        App()->RenameSelected();
}

// Asks for options, then upgrades the whole document. It needs legacy spine or leaf generators,
// and the current document must hold the very model this editor shows, or the upgrade would change
// another one.
void CGenerationEditor::SlotUpgradeLegacyGenerators()
{
    bool bSpine = false, bLeaf = false;
    HasLegacyGenerators(bSpine, bLeaf);
    CTreeDocument* pDocument = CurrentDocument();
    if ((!bSpine && !bLeaf) || pDocument == nullptr || &pDocument->GetModel() != m_pModel)
        return;
    UpgradeDialog dialog(nullptr);
    // The dialog gets the two findings, so it can show the options for the kinds that are present.
    dialog.ShowGroups(bSpine, bLeaf);
    // Cancelling leaves here, before the document is touched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    SUpgradeOptions options;
    options.bCreateCaps = dialog.IsCreateCapsChecked();
    options.bCreateFronds = dialog.IsCreateFrondsChecked();
    options.bExtendParent = dialog.IsEnableExtensionsChecked();
    options.bLeafMeshes = dialog.IsIndividualControlChosen();
    UpgradeLegacyGenerators(*pDocument, options);
    // The upgrade can change generators and links, so the descendant flags are renewed before the
    // layout and the redraw.
    UpdateChildFlags();
    LayoutGraph();
    RequestRedraw();
}

// Shows the summary once and then destroys the dialog. It does nothing without a dialog or while
// the dialog is still visible.
void CGenerationEditor::SlotSimplifySummary()
{
    if (m_pSimplifyDialog == nullptr || m_pSimplifyDialog->isVisible())
        return;
    m_pSimplifyDialog->ShowSummary();
    // ShowSummary must be finished with the dialog by now. Clearing the pointer afterwards makes a
    // second call return at the top instead of using a deleted object.
    delete m_pSimplifyDialog;
    m_pSimplifyDialog = nullptr;
}

// ---- variance and randomize ----

void CGenerationEditor::ApplyVarianceCommand(int nCommand)
{
    if (m_pModel == nullptr)
        return;
    const SVarianceCommand& command = kVarianceCommands[nCommand];
    for (CGenerator* pGenerator : SelectedGenerators())
    {
        // One step per generator, taken before its curves change.
        if (App() != nullptr)
            App()->AddUndoStep(pGenerator, command.m_pszUndo, false);
        std::vector<LumProperty*> vProperties;
        pGenerator->GetPropertyList(vProperties, false);
        for (LumProperty* pProperty : vProperties)
        {
            auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty);
            if (pCurve == nullptr)
                continue;
            const std::string& name = pCurve->GetName();
            // Seed curves are skipped by name. The search is case-sensitive, hence the two
            // spellings; "Random Seed" matches the first.
            if (name.find("Seed") != std::string::npos || name.find("seed") != std::string::npos)
                continue;
            if (nCommand == 0)
            {
                // OnEdited is called just for curves whose value really changes, so a curve
                // already at 0 is not marked as edited.
                if (!(pCurve->m_fVariance == 0.0f))
                {
                    pCurve->m_fVariance = 0.0f;
                    pCurve->OnEdited();
                }
                continue;
            }
            pCurve->m_fCohesion = command.m_fCohesion;
            pCurve->OnEdited();
            pCurve->m_eDistribution = command.m_nDistribution;
        }
        // The nodes were built with the old variances, so they are all marked for rebuilding, even
        // when no curve changed.
        pGenerator->MarkAllNodesDirty();
    }
    if (App() != nullptr)
    {
        // The property bar may be showing the curves just changed, so it is refreshed along with
        // the model.
        App()->RequestPropertyBarRefresh(false, false);
        App()->RequestUpdate();
    }
}

void CGenerationEditor::SlotClearVariances()
{
    ApplyVarianceCommand(0);
}

void CGenerationEditor::SlotUniformVariances()
{
    ApplyVarianceCommand(1);
}

void CGenerationEditor::SlotGaussianVariances()
{
    ApplyVarianceCommand(2);
}

void CGenerationEditor::SlotCohesiveVariances()
{
    ApplyVarianceCommand(3);
}

void CGenerationEditor::SlotBlendedVariances()
{
    ApplyVarianceCommand(4);
}

void CGenerationEditor::SlotRandomize()
{
    if (m_pModel == nullptr)
        return;
    // Only the selection when it holds more than the Tree generator; else the whole model.
    bool bSelectedOnly = false;
    // One generator of another type is enough to make this true, and it then stays true. An empty
    // selection, or the Tree Generator alone, leaves it false, which randomizes the whole model.
    for (CGenerator* pGenerator : SelectedGenerators())
        bSelectedOnly = bSelectedOnly || pGenerator->GetTypeName() != "Tree Generator";
    m_pModel->RandomizeGenerators(bSelectedOnly, nullptr);
}
