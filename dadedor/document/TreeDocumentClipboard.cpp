// Copy, cut, paste and duplicate of model objects through XML in the object element form.
#include <set>

#include "dadedor/document/Clipboard.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "lumcommon_source/LumSysApp.h"

LumMasterXMLInterface g_xmlClipboard;
bool g_bClipboardSingleGenerator = false;

void CTreeDocument::CopySelection(LumMasterXMLInterface* pXml, bool bCut)
{
    std::vector<CGenerator*> vGenerators;
    std::set<const CGenerator*> setSelected;
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
        if (pGenerator != nullptr && pGenerator->IsSelected() && setSelected.insert(pGenerator).second)
            vGenerators.push_back(pGenerator);
    std::vector<CLink*> vLinks;
    for (CLink* pLink : m_cModel.GetLinks())
        if (pLink != nullptr && setSelected.count(pLink->GetSource()) != 0 && setSelected.count(pLink->GetTarget()) != 0)
            vLinks.push_back(pLink);
    if (vGenerators.empty())
    {
        g_bClipboardSingleGenerator = false;
        return;
    }

    LumMasterXMLInterface& xml = pXml != nullptr ? *pXml : g_xmlClipboard;
    UpdateModelFolder();
    WriteHeader(xml);
    m_bSaving = true;
    for (CGenerator* pGenerator : vGenerators)
        WriteObject(xml, pGenerator);
    for (CLink* pLink : vLinks)
        WriteObject(xml, pLink);
    m_bSaving = false;
    m_sSerialisationFolder.clear();
    if (bCut)
        DeleteSelection();
    g_bClipboardSingleGenerator = vGenerators.size() == 1 && vLinks.empty();
}

void CTreeDocument::Paste(LumMasterXMLInterface* pXml)
{
    LumMasterXMLInterface& xml = pXml != nullptr ? *pXml : g_xmlClipboard;
    DeselectAll();
    m_bLoading = true;
    m_mapIdText.clear();
    const char* const groups[][2] = {{"Generators", "Generator"}, {"Links", "Link"}};
    for (const auto& group : groups)
    {
        if (!xml.GoToTop() || !xml.GoToChild(group[0]) || !xml.GoToFirstChild())
            continue;
        do
        {
            if (xml.GetElementName() != group[1])
                continue;
            if (xml.ReadAttributeString("Type", std::string()) == "Tree")
            {
                LumSysApp::PrintMessage(
                    "<warning> The 'Tree' generator cannot be pasted or duplicated - use 'Paste into' instead.\n");
                continue;
            }
            LumPropertyContainer* pObject = ReadObject(xml, false);
            if (pObject == nullptr)
                continue;
            pObject->SetSelected(true);
            AddUndoStep(pObject, "paste", true);
        } while (xml.GoToNextSibling());
    }
    xml.GoToTop();
    m_bLoading = false;
    m_mapIdText.clear();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->SceneChanged();
        pApp->RequestPropertyBarRefresh(true, false);
        pApp->RequestUpdate();
    }
}

void CTreeDocument::Duplicate()
{
    LumMasterXMLInterface xml;
    CopySelection(&xml, false);
    if (xml.IsValid())
        Paste(&xml);
}
