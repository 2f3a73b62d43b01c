// Templates: a piece of a generation graph (generators and the links between them) written to
// a file and merged into a model as new objects.
#include <algorithm>
#include <cstdio>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/document/DocumentMessages.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumRegularFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace {


// The trailing separator stays in the result, so a file name can be appended directly: "a/b.xml"
// gives "a/", while a bare "b.xml" gives an empty string. Both slash styles count, and the last
// one of either kind wins.
std::string FolderOf(const std::string& path)
{
    const size_t nSlash = path.find_last_of("/\\");
    return nSlash == std::string::npos ? std::string() : path.substr(0, nSlash + 1);
}

bool IsTreeGenerator(const CGenerator* pGenerator)
{
    return pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->GetTypeName() == "Tree";
}

// Caps, fins, knots, leaves and proxies carry no child generators.
bool AcceptsChildGenerators(const CGenerator* pGenerator)
{
    // A generator with no template is refused here, before its type name is read through the
    // pointer.
    if (pGenerator->m_pTemplate == nullptr)
        return false;
    static const char* const kNoChildren[] = {"Cap", "Fin", "Knot", "Leaf", "Proxy"};
    const std::string type = pGenerator->m_pTemplate->GetTypeName();
    return std::none_of(std::begin(kNoChildren), std::end(kNoChildren),
                        [&](const char* psz) { return type == psz; });
}

} // namespace

// Writes the selected generators, except those of type "Tree", and the links that run between
// them. Returns false when nothing could be saved. An empty path or a busy serializer leaves
// before any flag is raised, so a running operation keeps its state.
bool CTreeDocument::SaveAsTemplate(const std::string& path)
{
    if (path.empty() || m_bBusy)
    {
        if (m_bBusy)
            LumSysApp::PrintMessage("%s", kSerializerBusyText);
        LumSysApp::PrintMessage("<alert>There was an error saving to the file [%s]\n", path.c_str());
        return false;
    }
    m_bBusy = true;
    m_cModel.Activity().m_bWriting = true;
    m_sSerialisationFolder = FolderOf(path);
    LumMasterXMLInterface xml;
    WriteHeader(xml);
    m_bBusy = false;

    std::vector<CGenerator*> vWritten;
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
        if (pGenerator != nullptr && pGenerator->IsSelected() && !IsTreeGenerator(pGenerator))
            vWritten.push_back(pGenerator);
    int nMinLevel = 0;
    // The first generator seeds the minimum. Starting from the initial 0 instead would hide the
    // real minimum whenever all levels are positive.
    for (size_t i = 0; i < vWritten.size(); ++i)
        nMinLevel = i == 0 ? vWritten[i]->GetLevel() : std::min(nMinLevel, vWritten[i]->GetLevel());
    // The offset brings the shallowest written generator to level 1: for levels 3, 4 and 5 it is 1
    // - 3 = -2, which turns them into 1, 2 and 3. LoadTemplate counts on such relative levels when
    // it adds its own shift.
    for (CGenerator* pGenerator : vWritten)
        WriteObject(xml, pGenerator, 1 - nMinLevel, true);
    for (CLink* pLink : m_cModel.GetLinks())
    {
        if (pLink == nullptr)
            continue;
        // A link is kept only if both its ends are in the file. A selected generator whose parent
        // was not written thus loses that link and becomes a top of the template, which
        // LoadTemplate can attach elsewhere.
        const bool bSource = std::find(vWritten.begin(), vWritten.end(), pLink->GetSource()) != vWritten.end();
        const bool bTarget = std::find(vWritten.begin(), vWritten.end(), pLink->GetTarget()) != vWritten.end();
        if (bSource && bTarget)
            WriteObject(xml, pLink, 0, true);
    }
    const bool bWritten = xml.SaveFile(path, true);
    m_sSerialisationFolder.clear();
    m_bBusy = false;
    m_cModel.Activity().m_bWriting = false;
    if (!bWritten)
    {
        LumSysApp::PrintMessage("<error> %s\n", xml.GetLastError().c_str());
        LumSysApp::PrintMessage("<alert>There was an error saving to the file [%s]\n", path.c_str());
    }
    return bWritten;
}

// Merges a template into the model and, unless bQuiet is set, hangs its top generators under the
// ones selected at the time of the call. A quiet load collects no candidates, so it shifts no
// levels, creates no links and records no undo steps. The result is true once the file has been
// accepted, even if it held no objects.
bool CTreeDocument::LoadTemplate(const std::string& path, bool bQuiet, bool bKeepSelection)
{
    // The attach candidates: the selected generators, and with several of them the deepest
    // of those whose children are all hidden, when there is such a one.
    std::vector<CGenerator*> vCandidates;
    int nShift = 0;
    if (!bQuiet)
    {
        for (CGenerator* pGenerator : m_cModel.GetGenerators())
            if (pGenerator != nullptr && pGenerator->IsSelected())
                vCandidates.push_back(pGenerator);
        // The shift is the deepest selected level, taken before the candidates are narrowed to
        // one. With levels 1 and 3 selected it is 3, so a template generator at level 1 lands at
        // 4.
        for (CGenerator* pGenerator : vCandidates)
            nShift = std::max(nShift, pGenerator->GetLevel());
        if (vCandidates.size() >= 2)
        {
            // The strict comparison keeps the first of several equally deep generators. If none
            // qualifies, pBest stays null and the whole selection remains as candidates.
            CGenerator* pBest = nullptr;
            for (CGenerator* pGenerator : vCandidates)
                if (pGenerator->m_bAllChildrenHidden && (pBest == nullptr || pGenerator->GetLevel() > pBest->GetLevel()))
                    pBest = pGenerator;
            if (pBest != nullptr)
                vCandidates.assign(1, pBest);
        }
    }
    // Must follow the collection above, which reads the selection that this call clears.
    DeselectAll();

    bool bMerged = false;
    const char* const pszTag = bQuiet ? "<error>" : "<alert>";
    if (m_bBusy)
    {
        LumSysApp::PrintMessage("%s", kSerializerBusyText);
        LumSysApp::PrintMessage("%sFile [%s] is invalid or corrupt.\n", pszTag, path.c_str());
    }
    else if (FILE* pFile = LumOpenRegularFile(path, "rb"))
    {
        // The handle only proves that the file can be opened, which separates "cannot be found"
        // from "not valid"; the XML reader gets the path, not this handle.
        std::fclose(pFile);
        m_bBusy = true;
        m_cModel.Activity().m_bReading = true;
        m_sSerialisationFolder = FolderOf(path);
        LumMasterXMLInterface xml;
        if (!xml.LoadFile(path) || xml.GetTopName() != "Sylvaform")
        {
            if (!xml.GetLastError().empty())
                LumSysApp::PrintMessage("<error> %s\n", xml.GetLastError().c_str());
            LumSysApp::PrintMessage("<alert>File [%s] is not a valid Sylvaform template file.\n", path.c_str());
        }
        else
        {
            // The host model keeps its own format version: the merged objects take its form.
            m_mapIdText.clear();
            // Adds an undo step for one new object. The busy and reading flags are lowered around
            // the call and raised again, because reading goes on afterwards.
            auto record = [this, bQuiet](LumPropertyContainer* pObject) {
                if (bQuiet || pObject == nullptr)
                    return;
                m_bBusy = false;
                m_cModel.Activity().m_bReading = false;
                AddUndoStep(pObject, "load template", true);
                m_bBusy = true;
                m_cModel.Activity().m_bReading = true;
            };
            // Generators come before links, so the ends of a link already exist when it is read.
            const char* const groups[][2] = {{"Generators", "Generator"}, {"Links", "Link"}};
            for (const auto& group : groups)
            {
                // The previous group leaves the cursor deep in the tree, so each search restarts
                // at the top. A missing or empty group is just skipped.
                xml.GoToTop();
                if (!xml.GoToChild(group[0]) || !xml.GoToFirstChild())
                    continue;
                do
                {
                    if (xml.GetElementName() == group[1])
                        record(ReadObject(xml, false, false));
                } while (xml.GoToNextSibling());
            }
            // The id map was emptied before reading, so the generators found in it belong to this
            // file and not to the host model.
            std::vector<CGenerator*> vRead;
            for (const auto& entry : m_mapIdText)
                if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(entry.second))
                    vRead.push_back(pGenerator);
            for (CGenerator* pGenerator : vRead)
                pGenerator->SetLevel(pGenerator->GetLevel() + nShift);
            for (CGenerator* pGenerator : vRead)
            {
                if (!bKeepSelection)
                    pGenerator->SetSelected(true);
                // Only generators without a parent link from the template are attached. The test
                // runs once, before the inner loop, so with two accepting candidates the same
                // generator gets a link from each.
                if (vCandidates.empty() || m_cModel.IsLinkedAsChild(pGenerator))
                    continue;
                for (CGenerator* pCandidate : vCandidates)
                {
                    if (!AcceptsChildGenerators(pCandidate))
                        continue;
                    // Link creation records what it replaces: the recorder must be open.
                    m_bBusy = false;
                    CLink* pLink = ObjectManager::CreateLink(&m_cModel, pCandidate, pGenerator);
                    m_bBusy = true;
                    if (pLink == nullptr)
                        continue;
                    // Replaces the shifted level with one below the actual parent: under a
                    // candidate at level 2 it becomes 3. With several parents the last successful
                    // link decides.
                    pGenerator->SetLevel(pCandidate->GetLevel() + 1);
                    record(pLink);
                    pGenerator->m_bEverBeenLinked = true;
                }
            }
            bMerged = true;
        }
        // Reached by rejected files too, so the object pointers and the folder do not outlast this
        // load.
        m_mapIdText.clear();
        m_sSerialisationFolder.clear();
        m_bBusy = false;
        if (bMerged)
            m_cModel.RebindForces();
    }
    else
        LumSysApp::PrintMessage("%sFile [%s] cannot be found.\n", pszTag, path.c_str());

    m_cModel.Activity().m_bReading = false;
    // The refresh also follows a failed load, since the selection has been cleared by then in any
    // case.
    if (CNode* pRoot = m_cModel.GetRootNode())
        pRoot->Invalidate();
    RefreshChoicesAfterRead();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->SceneChanged();
    return bMerged;
}
