// The templates menu (the templates folder tree and the default generators), saving the
// selection as a template, and adding templates and default generators to the model.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QCursor>
#include <QtWidgets/QAction>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <utility>
#include <vector>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Fills a menu with the template files found below the templates folder and, at the top level,
// with entries for the model's node kinds, then carries out the choice. An entry keeps its payload
// in the QAction's data, a file path or a kind id, and the slot gets it back through sender().
// Templates are loaded by the current tree document, while a kind entry creates its generator in
// the model here, either linked below a selected parent or standing alone. Both ways lay out the
// graph again afterwards.
const char* const kTemplateFilter = "Templates (*.vxt);;All files (*.*)";

// Gives null when there is no application, no current document, or one that is not a
// CTreeDocument, so callers test the result before use.
CTreeDocument* CurrentDocument()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? dynamic_cast<CTreeDocument*>(pApp->GetCurrentTreeDocument()) : nullptr;
}

} // namespace

// Leading underscores go first, because the next step would turn them into leading spaces.
// "__Big_Oak.vxt" becomes "Big_Oak.vxt", then "Big Oak.vxt", then "Big Oak".
QString CGenerationEditor::TemplateLabel(const QString& fileName)
{
    QString label = fileName;
    label.remove(QRegularExpression(QStringLiteral("^_*")));
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    // As the menu always did: "." matches any character, so "OAKVXT.VXT" reads "OA".
    label.remove(QRegularExpression(QStringLiteral(".vxt"), QRegularExpression::CaseInsensitiveOption));
    return label;
}

// Calls itself for subfolders, giving each its own submenu. An empty folder argument stands for
// the templates folder, and a folder that is missing or unset adds no files but still lets the top
// level add its other entries.
void CGenerationEditor::BuildTemplateMenu(QMenu* pMenu, const QString& folderIn)
{
    if (pMenu == nullptr)
        return;
    const QString folder = folderIn.isEmpty() ? m_sTemplatesFolder : folderIn;
    const QDir dir(folder);
    if (!folder.isEmpty() && dir.exists())
    {
        // Symbolic links are left out, so the recursion cannot be led round in a circle by a link
        // to a parent folder.
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::NoDotAndDotDot,
                              QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries)
        {
            const QString name = entry.fileName();
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            const QString path = dir.absolutePath() + QLatin1Char('/') + name;
            if (entry.isDir())
            {
                // Folder titles lose their underscores altogether, unlike file labels, where inner
                // ones become spaces: "_Broad_leaf" reads "Broadleaf".
                QString title = name;
                title.remove(QLatin1Char('_'));
                BuildTemplateMenu(pMenu->addMenu(title), path);
            }
            else if (name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toUpper() == QLatin1String("VXT"))
            {
                // The label is only for display. The full path travels in the action's data, where
                // SlotAddTemplate picks it up.
                QAction* pAction = pMenu->addAction(TemplateLabel(name));
                pAction->setData(path);
                connect(pAction, &QAction::triggered, this, &CGenerationEditor::SlotAddTemplate);
            }
        }
    }
    // Subfolder calls stop here, so the file prompt and the generator kinds appear once, at the
    // end of the top-level menu.
    if (folder != m_sTemplatesFolder)
        return;
    connect(pMenu->addAction(tr("From file...")), &QAction::triggered, this,
            &CGenerationEditor::SlotAddTemplateFromFile);
    pMenu->addSeparator();
    QMenu* pDefaults = pMenu->addMenu(QStringLiteral("Default generator"));
    // Every kind but the Tree, by id: the legacy ones under "Legacy" by type name, the others
    // as default generators by display name.
    const uint32_t uiKinds = m_pModel != nullptr ? m_pModel->GetNodeTemplateCount() : 0;
    // Legacy kinds are held back during the loop so that their submenu can follow the separator,
    // below the ordinary kinds. The id is kept beside the template because it is what the action
    // must carry.
    std::vector<std::pair<uint32_t, CNode*>> vLegacy;
    for (uint32_t uiKind = 0; uiKind < uiKinds; ++uiKind)
    {
        CNode* pTemplate = m_pModel->GetNodeTemplate(uiKind);
        if (pTemplate == nullptr || uiKind == TreeKind().m_uiFileId)
            continue;
        if (pTemplate->HasKindFlag(NODE_KIND_LEGACY))
        {
            vLegacy.emplace_back(uiKind, pTemplate);
            continue;
        }
        QAction* pAction = pDefaults->addAction(QString::fromUtf8(pTemplate->GetKind().m_szDisplayName));
        pAction->setData(static_cast<uint>(uiKind));
        connect(pAction, &QAction::triggered, this, &CGenerationEditor::SlotAddDefault);
    }
    pDefaults->addSeparator();
    QMenu* pLegacy = pDefaults->addMenu(QStringLiteral("Legacy"));
    for (const auto& legacy : vLegacy)
    {
        QAction* pAction = pLegacy->addAction(QString::fromStdString(legacy.second->GetTypeName()));
        pAction->setData(static_cast<uint>(legacy.first));
        connect(pAction, &QAction::triggered, this, &CGenerationEditor::SlotAddDefault);
    }
}

void CGenerationEditor::ShowTemplateMenu()
{
    // The menu lives on the stack, and exec() blocks until it closes, so the actions exist for as
    // long as the user can choose one.
    QMenu menu;
    BuildTemplateMenu(&menu, m_sTemplatesFolder);
    menu.exec(QCursor::pos());
}

// A function set in m_fnAskFile replaces the Qt dialog. An empty result means no file was chosen,
// and both callers then stop.
QString CGenerationEditor::AskForTemplateFile(bool bSave, const QString& caption)
{
    if (m_fnAskFile)
        return m_fnAskFile(bSave, caption, tr(kTemplateFilter));
    return bSave ? QFileDialog::getSaveFileName(nullptr, caption, QString(), tr(kTemplateFilter))
                 : QFileDialog::getOpenFileName(nullptr, caption, QString(), tr(kTemplateFilter));
}

void CGenerationEditor::SlotSaveAsTemplate()
{
    CTreeDocument* pDocument = CurrentDocument();
    if (pDocument == nullptr)
        return;
    const QString path = AskForTemplateFile(true, tr("Save Template"));
    if (!path.isEmpty())
        pDocument->SaveAsTemplate(path.toStdString());
}

// Works only when triggered by a menu action, since the path comes from sender(); a direct call
// finds no action and returns.
void CGenerationEditor::SlotAddTemplate()
{
    CTreeDocument* pDocument = CurrentDocument();
    auto* pAction = qobject_cast<QAction*>(sender());
    if (pDocument == nullptr || pAction == nullptr || m_pModel == nullptr)
        return;
    // With nothing selected the template goes under the Tree generator.
    if (SelectedGenerators().empty())
        if (CGenerator* pTree = m_pModel->FindTreeGenerator())
            pTree->SetSelected(true);
    pDocument->LoadTemplate(pAction->data().toString().toStdString(), false, false);
    m_pModel->MarkStructureChanged();
    LayoutGraph();
    ZoomAll();
}

void CGenerationEditor::SlotAddTemplateFromFile()
{
    CTreeDocument* pDocument = CurrentDocument();
    if (pDocument == nullptr)
        return;
    const QString path = AskForTemplateFile(false, tr("Open Template"));
    if (path.isEmpty())
        return;
    pDocument->LoadTemplate(path.toStdString(), false, false);
    LayoutGraph();
}

void CGenerationEditor::SlotAddDefault()
{
    if (auto* pAction = qobject_cast<QAction*>(sender()))
        AddDefaultGenerator(static_cast<int>(pAction->data().toUInt()));
}

// Common ending of both ways to add a generator. The callers have already checked m_pModel and
// selected the new generator, and the layout must come before KeepSelectionInView so that the view
// follows the generator's final place.
void CGenerationEditor::FinishGeneratorAddition()
{
    m_pModel->MarkStructureChanged();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->SceneChanged();
        pApp->RequestUpdate();
    }
    LayoutGraph();
    KeepSelectionInView();
}

// The first selected generator whose template accepts children becomes the parent. If the
// selection holds none, nothing is created, and the other selected generators are not used.
void CGenerationEditor::AddGenerator(int nKind)
{
    if (m_pModel == nullptr)
        return;
    CGenerator* pParent = nullptr;
    for (CGenerator* pGenerator : SelectedGenerators())
        if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->CanHaveChildGenerators())
        {
            pParent = pGenerator;
            break;
        }
    CNode* pTemplate = m_pModel->GetNodeTemplate(static_cast<uint32_t>(nKind));
    if (pParent == nullptr || pTemplate == nullptr)
        return;
    CGenerator* pNew = ObjectManager::CreateGenerator(m_pModel, pTemplate);
    if (pNew == nullptr)
        return;
    pNew->SetLevel(pParent->GetLevel() + 1);
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr)
        pApp->AddUndoStep(pNew, "generator creation", true);
    // Linked as the hovered generator below the parent alone.
    DeselectAllGenerators();
    pParent->SetSelected(true);
    // LinkSelectedToHovered takes its two ends from the selection and m_pHoverGenerator, so the
    // new generator stands in as the hovered one for this call. The real hover is put back
    // afterwards.
    CGenerator* pHovered = m_pHoverGenerator;
    m_pHoverGenerator = pNew;
    LinkSelectedToHovered(true);
    m_pHoverGenerator = pHovered;
    pParent->SetSelected(false);
    pNew->SetSelected(true);
    FinishGeneratorAddition();
}

// Any selection sends the work to AddGenerator, even if no selected generator can take a child.
// Otherwise the new generator stays unlinked, at a level of at least 1: a drag row of 0 gives
// level 1 and a row of 3 gives level 3.
void CGenerationEditor::AddDefaultGenerator(int nKind)
{
    if (m_pModel == nullptr)
        return;
    if (!SelectedGenerators().empty())
    {
        AddGenerator(nKind);
        return;
    }
    CNode* pTemplate = m_pModel->GetNodeTemplate(static_cast<uint32_t>(nKind));
    CGenerator* pNew = pTemplate != nullptr ? ObjectManager::CreateGenerator(m_pModel, pTemplate) : nullptr;
    if (pNew == nullptr)
        return;
    // On its own, in the row under the mouse when the menu opened.
    pNew->SetLevel(std::max(1, m_nDragRow));
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(pNew, "generator creation", true);
    // The new generator ends up as the whole selection, which is what FinishGeneratorAddition then
    // keeps in view.
    DeselectAllGenerators();
    pNew->SetSelected(true);
    FinishGeneratorAddition();
}
