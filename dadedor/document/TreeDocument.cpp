/*
 * Keeps a tree document's selection, its selection history and its id lookups by walking the lists
 * of the model it owns, so no second registry of objects can drift from them. CollectSelection is
 * the base of the selection code: DeselectAll clears what it finds, and CurrentSelection turns it
 * into a set of pointer and id pairs. RecordSelection compares that set with the last recorded one
 * and fills the undo stack, while UndoSelection and RedoSelection move sets between the two stacks
 * and hand them to ApplySelection. The constructor hooks the document into the model as deletion
 * recorder and host, and the destructor must unhook both before the members go.
 */
#include "dadedor/document/TreeDocument.h"

#include <algorithm>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumSysApp.h"

const int32_t g_nMaxUndoSteps = 100;
const char* const CTreeDocument::kUnknownText = "&$UNKNOWN&$";

CTreeDocument::CTreeDocument()
{
    LumBase::SetName("New Sylvaform");
    // The model's user deletions are steps of this document.
    m_cModel.SetUndoRecorder(
        [this](LumPropertyContainer* pObject, const std::string& text) { RecordDeletion(pObject, text); });
    m_cModel.SetHost(this);
}

void CTreeDocument::SelectAll(bool bSelect)
{
    if (!bSelect)
    {
        DeselectAll();
        return;
    }
    // Selecting only adds: links or nodes that were selected already stay selected.
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
    {
        if (pGenerator != nullptr)
            pGenerator->SetSelected(true);
    }
}

CTreeDocument::~CTreeDocument()
{
    // The recorder captures this document and must go first. The undo stacks and object sets are
    // declared after m_cModel, so they are destroyed before it; a deletion recorded during the
    // model's own destruction would write into dead members.
    m_cModel.SetUndoRecorder(nullptr);
    // The model's points leave the view while it is still whole; then the model works alone.
    m_cModel.RemoveControlPoints(nullptr, true);
    m_cModel.SetHost(nullptr);
    ClearUndo(true, true);
    m_setTouched.clear();
    m_setCreatedInStep.clear();
    m_mapIdText.clear();
    ClearSelectionHistory();
}

LumTypeId CTreeDocument::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x54524545;  // "TREE"
    id.m_auiWords[1] = 0x444F4355;  // "DOCU"
    return id;
}

void CTreeDocument::DeleteSelection()
{
    // The three lists are walked to the end before anything is deleted, so the deletion cannot
    // disturb a loop, and everything goes to the model in one call.
    std::vector<LumDisplayObject*> vObjects;
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
        if (pGenerator != nullptr && pGenerator->IsSelected() && !pGenerator->m_bIsTreeGenerator)
            vObjects.push_back(pGenerator);
    bool bForces = false;
    for (CForceObject* pForce : m_cModel.GetForces())
        if (pForce != nullptr && pForce->IsSelected())
        {
            vObjects.push_back(pForce);
            bForces = true;
        }
    for (LumDisplayObject* pObject : m_cModel.GetCollisionObjects())
        if (pObject != nullptr && pObject->IsSelected())
            vObjects.push_back(pObject);
    // With nothing selected the model is not asked at all. When it answers false, the force groups
    // stay as they are.
    if (vObjects.empty() || !m_cModel.DeleteObjects(vObjects, true))
        return;
    // The generators' force groups follow the forces that are left.
    if (bForces)
        m_cModel.RebindForces();
}

void CTreeDocument::UpdateModelFolder()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        // The folder ends in '/': paths are made relative to it and joined to it again. Without
        // one, the model's own folder is used for both.
        m_sSerialisationFolder = pApp->GetApplicationFolder();
        // An empty folder stays empty: adding '/' to it would make GetPathFolder return the root
        // instead of falling back to m_sModelFolder.
        if (!m_sSerialisationFolder.empty() && m_sSerialisationFolder.back() != '/')
            m_sSerialisationFolder += '/';
    }
}

// ---- objects by id ----

std::vector<CLink*> CTreeDocument::ModelLinks() const
{
    return m_cModel.GetLinks();
}

CGenerator* CTreeDocument::FindGeneratorById(const LumGuid& guid) const
{
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
        if (pGenerator != nullptr && pGenerator->GetUniqueId() == guid)
            return pGenerator;
    return nullptr;
}

CLink* CTreeDocument::FindLinkById(const LumGuid& guid) const
{
    for (CLink* pLink : ModelLinks())
        if (pLink != nullptr && pLink->GetUniqueId() == guid)
            return pLink;
    return nullptr;
}

CForceObject* CTreeDocument::FindForceById(const LumGuid& guid) const
{
    for (CForceObject* pForce : m_cModel.GetForces())
        if (pForce != nullptr && pForce->GetUniqueId() == guid)
            return pForce;
    return nullptr;
}

LumDisplayObject* CTreeDocument::FindCollisionObjectById(const LumGuid& guid) const
{
    for (LumDisplayObject* pObject : m_cModel.GetCollisionObjects())
        if (pObject != nullptr && pObject->GetUniqueId() == guid)
            return pObject;
    return nullptr;
}

CNode* CTreeDocument::FindNodeById(const LumGuid& guid) const
{
    // While the index is set, a miss is final and the model is not searched. Otherwise each lookup
    // walks the nodes of the generators, so its cost grows with the model.
    if (m_pLoadNodeIndex != nullptr)
    {
        // A load starts from an empty model: every node it can find is in the index.
        auto found = m_pLoadNodeIndex->find(guid);
        return found != m_pLoadNodeIndex->end() ? found->second : nullptr;
    }
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
    {
        if (pGenerator == nullptr)
            continue;
        for (CNode* pNode : pGenerator->m_vNodes)
            if (pNode != nullptr && pNode->GetUniqueId() == guid)
                return pNode;
    }
    return nullptr;
}

CNode* CTreeDocument::FindNodeByGuidText(const std::string& text) const
{
    uint8_t aucBytes[16];
    if (!DecodeBase64(text, aucBytes, sizeof(aucBytes)))
        return nullptr;
    return FindNodeById(LumGuid::FromBytes(aucBytes));
}

int32_t CTreeDocument::GetObjectKind(const LumPropertyContainer* pObject) const
{
    if (dynamic_cast<const CGenerator*>(pObject) != nullptr)
        return 0;
    if (dynamic_cast<const CLink*>(pObject) != nullptr)
        return 1;
    if (dynamic_cast<const CForceObject*>(pObject) != nullptr)
        return 2;
    if (dynamic_cast<const CNode*>(pObject) != nullptr)
        return 3;
    // Collision objects are recognised by their place in the model's list, not by type, so one
    // that has left the list counts as 5. The type tests above come first: a force gets 2 even if
    // it were in this list.
    const auto& vCollision = m_cModel.GetCollisionObjects();
    if (std::find(vCollision.begin(), vCollision.end(), pObject) != vCollision.end())
        return 4;
    return 5;
}

// ---- selection history ----

void CTreeDocument::CollectSelection(std::vector<LumDisplayObject*>& vOut) const
{
    // The output is emptied first, so callers cannot accumulate results over several calls. Forces
    // and collision objects are not gathered, which keeps them out of DeselectAll and the history.
    vOut.clear();
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
    {
        if (pGenerator == nullptr)
            continue;
        if (pGenerator->IsSelected())
            vOut.push_back(pGenerator);
        for (CNode* pNode : pGenerator->m_vNodes)
            if (pNode != nullptr && pNode->IsSelected())
                vOut.push_back(pNode);
    }
    for (CLink* pLink : ModelLinks())
        if (pLink != nullptr && pLink->IsSelected())
            vOut.push_back(pLink);
}

void CTreeDocument::DeselectAll()
{
    std::vector<LumDisplayObject*> vSelected;
    CollectSelection(vSelected);
    for (LumDisplayObject* pObject : vSelected)
        pObject->SetSelected(false);
}

// Compares addresses only and never reads through pObject, so it may be asked about a pointer
// whose object has been freed.
bool CTreeDocument::IsLiveObject(const LumDisplayObject* pObject) const
{
    for (CGenerator* pGenerator : m_cModel.GetGenerators())
    {
        if (pGenerator == nullptr)
            continue;
        if (pGenerator == pObject)
            return true;
        if (std::find(pGenerator->m_vNodes.begin(), pGenerator->m_vNodes.end(), pObject) != pGenerator->m_vNodes.end())
            return true;
    }
    // ModelLinks returns a new vector at each call, so it is held here: begin and end must come
    // from the same one.
    const std::vector<CLink*> vLinks = ModelLinks();
    return std::find(vLinks.begin(), vLinks.end(), pObject) != vLinks.end();
}

CTreeDocument::SelectionSet CTreeDocument::CurrentSelection() const
{
    std::vector<LumDisplayObject*> vSelected;
    CollectSelection(vSelected);
    // A set compares equal whatever order the objects were collected in, so reordering the model's
    // lists does not count as a new selection.
    SelectionSet set;
    for (LumDisplayObject* pObject : vSelected)
        set.insert(std::make_pair(pObject, pObject->GetUniqueId()));
    return set;
}

void CTreeDocument::RecordSelection()
{
    SelectionSet current = CurrentSelection();
    if (current == m_setRecordedSelection)
        return;
    // With A recorded and B now selected, the undo stack gains A, redo is emptied and B becomes
    // the recorded set. A later UndoSelection puts B on redo and applies A.
    m_vSelectionUndo.push_back(m_setRecordedSelection);
    m_vSelectionRedo.clear();
    m_setRecordedSelection = std::move(current);
}

void CTreeDocument::ApplySelection(const SelectionSet& set)
{
    DeselectAll();
    // The order of the two tests matters: IsLiveObject must succeed before GetUniqueId reads the
    // object, since the recorded pointer may dangle. The id then rejects a new object at an old
    // address.
    for (const auto& entry : set)
    {
        // Only objects that still belong to the model, with the id they had when recorded.
        if (IsLiveObject(entry.first) && entry.first->GetUniqueId() == entry.second)
            entry.first->SetSelected(true);
    }
    // The selection is already restored here; without an application only the redraw and the
    // property bar refresh are left out.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestRedraw();
        pApp->RequestPropertyBarRefresh(true, false);
    }
}

void CTreeDocument::UndoSelection()
{
    if (m_vSelectionUndo.empty())
        return;
    m_vSelectionRedo.push_back(m_setRecordedSelection);
    // The moved-from entry is left in an unspecified state, so it is popped at once.
    m_setRecordedSelection = std::move(m_vSelectionUndo.back());
    m_vSelectionUndo.pop_back();
    ApplySelection(m_setRecordedSelection);
}

void CTreeDocument::RedoSelection()
{
    if (m_vSelectionRedo.empty())
        return;
    m_vSelectionUndo.push_back(m_setRecordedSelection);
    m_setRecordedSelection = std::move(m_vSelectionRedo.back());
    m_vSelectionRedo.pop_back();
    ApplySelection(m_setRecordedSelection);
}

void CTreeDocument::ClearSelectionHistory()
{
    // The recorded set becomes empty whatever is selected in the model. If something is still
    // selected, the next RecordSelection pushes an empty set, and undoing that step deselects
    // everything collected.
    m_setRecordedSelection.clear();
    m_vSelectionUndo.clear();
    m_vSelectionRedo.clear();
}
