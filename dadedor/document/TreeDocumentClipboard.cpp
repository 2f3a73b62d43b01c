// Copy, cut, paste, paste into, duplicate and clone of model objects through XML in the object
// element form.
#include <set>

#include "dadedor/document/Clipboard.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumSysApp.h"

// Copies model objects by writing them to XML and reading them back: CopySelection fills a
// document, Paste makes new objects from it, and PasteInto reads it into the generators that are
// selected. Copies go to this shared document unless the caller passes its own, as Duplicate does.
// CloneObject writes one object to a local document and also links the result to a parent. Each
// read runs between setting and clearing the model's m_bReading flag, and m_mapIdText is emptied
// at its end.
LumMasterXMLInterface g_xmlClipboard;
bool g_bClipboardSingleGenerator = false;

namespace {

// The groups a paste reads, in order.
const char* const kPasteGroups[][2] = {
    {"Forces", "Force"}, {"Generators", "Generator"}, {"Links", "Link"}, {"CollisionObjects", "CollisionObject"}};

} // namespace

void CTreeDocument::CopySelection(LumMasterXMLInterface* pXml, bool bCut)
{
    std::vector<CGenerator*> vGenerators;
    std::set<const CGenerator*> setSelected;
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
        if (pGenerator != nullptr && pGenerator->IsSelected() && setSelected.insert(pGenerator).second)
            vGenerators.push_back(pGenerator);
    // A link goes along only when both its ends are in the selected set: with A and B selected the
    // link A-B is copied, while one from A to an unselected C is left out.
    std::vector<CLink*> vLinks;
    for (CLink* pLink : m_cModel.GetLinks())
        if (pLink != nullptr && setSelected.count(pLink->GetSource()) != 0 && setSelected.count(pLink->GetTarget()) != 0)
            vLinks.push_back(pLink);
    std::vector<LumDisplayObject*> vOthers;
    for (CForceObject* pForce : m_cModel.GetForces())
        if (pForce != nullptr && pForce->IsSelected())
            vOthers.push_back(pForce);
    for (LumDisplayObject* pObject : m_cModel.GetCollisionObjects())
        if (pObject != nullptr && pObject->IsSelected())
            vOthers.push_back(pObject);
    if (vGenerators.empty() && vOthers.empty())
    {
        // With nothing selected the target document keeps its former contents; only the flag is
        // reset.
        g_bClipboardSingleGenerator = false;
        return;
    }

    LumMasterXMLInterface& xml = pXml != nullptr ? *pXml : g_xmlClipboard;
    UpdateModelFolder();
    WriteHeader(xml);
    m_cModel.Activity().m_bWriting = true;
    for (CGenerator* pGenerator : vGenerators)
        WriteObject(xml, pGenerator);
    for (CLink* pLink : vLinks)
        WriteObject(xml, pLink);
    for (LumDisplayObject* pObject : vOthers)
        WriteObject(xml, pObject);
    m_cModel.Activity().m_bWriting = false;
    m_sSerialisationFolder.clear();
    // Deleting waits until the last object has been written, because the writing loops still use
    // the selected pointers.
    if (bCut)
        DeleteSelection();
    g_bClipboardSingleGenerator = vGenerators.size() == 1 && vLinks.empty() && vOthers.empty();
}

void CTreeDocument::Paste(LumMasterXMLInterface* pXml)
{
    LumMasterXMLInterface& xml = pXml != nullptr ? *pXml : g_xmlClipboard;
    DeselectAll();
    m_cModel.Activity().m_bReading = true;
    m_mapIdText.clear();
    for (const auto& group : kPasteGroups)
    {
        // The cursor is wherever the previous group left it, so each group starts from the top
        // again. An absent or empty group is passed over.
        if (!xml.GoToTop() || !xml.GoToChild(group[0]) || !xml.GoToFirstChild())
            continue;
        do
        {
            // In a do-while, continue jumps to the condition, so a skipped element still advances
            // to the next sibling. The loop relies on ReadObject returning with the cursor on the
            // element it was given.
            if (xml.GetElementName() != group[1])
                continue;
            if (xml.ReadAttributeString("Type", std::string()) == "Tree")
            {
                LumSysApp::PrintMessage(
                    "<warning> The 'Tree' generator cannot be pasted or duplicated - use 'Paste into' instead.\n");
                continue;
            }
            LumPropertyContainer* pObject = ReadObject(xml, false, false);
            if (pObject == nullptr)
                continue;
            // Everything was deselected before the read, so afterwards the selection is what was
            // pasted.
            pObject->SetSelected(true);
            AddUndoStep(pObject, "paste", true);
        } while (xml.GoToNextSibling());
    }
    xml.GoToTop();
    m_cModel.Activity().m_bReading = false;
    m_mapIdText.clear();
    RefreshChoicesAfterRead();
    m_cModel.RefreshMaskChoices(true, true);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->SceneChanged();
        pApp->RequestPropertyBarRefresh(true, false);
        pApp->RequestUpdate();
    }
}

void CTreeDocument::PasteInto()
{
    if (!g_xmlClipboard.IsValid())
        return;
    m_cModel.Activity().m_bReading = true;
    g_xmlClipboard.GoToTop();
    // The targets are gathered first, so the read and the later refresh work on the same list.
    std::vector<CGenerator*> vSelected;
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
        if (pGenerator != nullptr && pGenerator->IsSelected())
            vSelected.push_back(pGenerator);
    // One Generator element is read, however many the clipboard holds, and applied to each target
    // in turn; there is no step to a sibling here.
    if (g_xmlClipboard.GoToChild("Generators") && g_xmlClipboard.GoToChild("Generator"))
    {
        LumSysApp* pApp = LumSysApp::GetInstance();
        for (CGenerator* pGenerator : vSelected)
        {
            // Recorded through the application, as an edit of the generator.
            if (pApp != nullptr)
                pApp->AddUndoStep(pGenerator, "Paste into", false);
            // Passing the existing generator makes this a read into it, where Paste gets a new
            // object back. The undo step comes first, while the generator still has its old
            // values.
            ReadObject(g_xmlClipboard, false, false, pGenerator);
            pGenerator->MarkAllNodesDirty();
        }
    }
    g_xmlClipboard.GoToTop();
    m_cModel.Activity().m_bReading = false;
    m_mapIdText.clear();
    // Refreshing waits until the reading flag is off. It also runs when the clipboard holds no
    // generator.
    for (CGenerator* pGenerator : vSelected)
        pGenerator->Refresh();
    m_cModel.RequestCompute();
    m_cModel.InvalidateRenderCaches();
    m_cModel.RefreshMeshChoices(true, true);
    m_cModel.RefreshMaterialChoices(true, true);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestRedraw();
        pApp->RequestPropertyBarRefresh(true, false);
    }
}

void CTreeDocument::Duplicate()
{
    LumMasterXMLInterface xml;
    // CopySelection returns before writing a header when nothing is selected, so the validity test
    // keeps Paste from running on an unwritten document.
    CopySelection(&xml, false);
    if (xml.IsValid())
        Paste(&xml);
}

CGenerator* CTreeDocument::CloneObject(LumPropertyContainer* pObject)
{
    if (pObject == nullptr)
        return nullptr;
    LumMasterXMLInterface xml;
    UpdateModelFolder();
    WriteHeader(xml);
    const bool bWritten = WriteObject(xml, pObject);
    m_sSerialisationFolder.clear();
    DeselectAll();
    m_cModel.Activity().m_bReading = true;

    CGenerator* pResult = nullptr;
    LumPropertyContainer* pClone = nullptr;
    for (const auto& group : kPasteGroups)
    {
        if (!bWritten || !xml.GoToTop() || !xml.GoToChild(group[0]) || !xml.GoToFirstChild())
            continue;
        do
        {
            if (xml.GetElementName() != group[1] || xml.ReadAttributeString("Type", std::string()) == "Tree")
                continue;
            LumPropertyContainer* pRead = ReadObject(xml, false, false);
            if (pRead == nullptr)
                continue;
            // Every object read is selected and recorded for undo, but only one with the
            // original's name can become the result; the last match wins.
            if (pRead->GetName() == pObject->GetName())
                pClone = pRead;
            pRead->SetSelected(true);
            AddUndoStep(pRead, "paste", true);
        } while (xml.GoToNextSibling());
    }
    // A cloned force or collision object stays in the model although the method returns null,
    // since only generators are returned. A null pClone also casts to null.
    pResult = dynamic_cast<CGenerator*>(pClone);
    if (CGenerator* pOriginal = dynamic_cast<CGenerator*>(pObject); pResult != nullptr && pOriginal != nullptr)
    {
        std::vector<CGenerator*> vParents;
        // Only the first parent is linked: an original under A and B gives a clone under A.
        // Without parents the clone stays unlinked.
        m_cModel.GetParentGenerators(pOriginal, vParents);
        // The link is part of the clone: undoing the clone takes it along.
        if (!vParents.empty())
            if (CLink* pLink = ObjectManager::CreateLink(&m_cModel, vParents.front(), pResult))
                AddUndoStep(pLink, "paste", true);
    }
    m_cModel.Activity().m_bReading = false;
    m_mapIdText.clear();
    RefreshChoicesAfterRead();
    m_cModel.RefreshMaskChoices(true, true);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RefreshGenerationEditor();
        pApp->SceneChanged();
        pApp->RequestPropertyBarRefresh(true, false);
        pApp->RequestUpdate();
    }
    return pResult;
}
