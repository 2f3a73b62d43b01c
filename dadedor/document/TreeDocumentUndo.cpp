// Undo and redo: per step, a snapshot of the state every touched object had before the step,
// and the ids of the objects the step created.
//
// A step that deletes objects also writes the nodes that go with them, and every element of a
// generator, link, force or node carries its place: the index in its list or in its parent's
// child list, counted with the objects written before it in the same deletion already gone.
// Deletions run in element order, so a restore puts re-created objects back in the reverse
// order, each at its index, and the lists read as they did before the step; the children step
// of the compute finds the nodes in the slots they had. A step that holds every generator
// restores the order of the generator list too.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_set>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

struct SGroup
{
    const char* m_pszGroup;
    const char* m_pszItem;
};

// The groups in the order snapshots are captured and restored.
const SGroup kGroups[] = {{"Forces", "Force"},
                          {"Generators", "Generator"},
                          {"Links", "Link"},
                          {"Nodes", "Node"},
                          {"CollisionObjects", "CollisionObject"}};

const char* const kTopLevel[] = {"Window", "Assets", "Light", "Fan"};
constexpr size_t kGroupCount = sizeof(kGroups) / sizeof(kGroups[0]);

// An object a restore re-created: the position of its element in the group and the place the
// element names (-1: none).
struct SRecreated
{
    size_t m_uiOrdinal;
    LumPropertyContainer* m_pObject;
    int m_nIndex;
};

// The position of the object among the entries of the list that are not going; -1 when the
// list does not hold it.
template <typename T>
int RemainingIndex(const std::vector<T*>& vList, const LumPropertyContainer* pObject,
                   const std::set<const LumPropertyContainer*>& setGoing)
{
    int nIndex = 0;
    for (const T* pEntry : vList)
    {
        const LumPropertyContainer* pContainer = pEntry;
        if (pContainer == pObject)
            return nIndex;
        if (setGoing.count(pContainer) == 0)
            ++nIndex;
    }
    return -1;
}

// Moves a child to the index of its parent's child list (the end when the index lies beyond),
// through the linking calls: the entries from the first that changes on are taken out and put
// back in the new order, their parent references untouched.
void MoveChildTo(LumDisplayObject& parent, LumDisplayObject* pChild, size_t uiIndex)
{
    std::vector<LumDisplayObject*> vOrder = parent.GetChildList();
    auto it = std::find(vOrder.begin(), vOrder.end(), pChild);
    if (it == vOrder.end())
        return;
    const size_t uiFrom = static_cast<size_t>(it - vOrder.begin());
    vOrder.erase(it);
    uiIndex = std::min(uiIndex, vOrder.size());
    if (uiIndex == uiFrom)
        return;
    vOrder.insert(vOrder.begin() + static_cast<std::ptrdiff_t>(uiIndex), pChild);
    const size_t uiFirst = std::min(uiFrom, uiIndex);
    const std::vector<LumDisplayObject*> vTail(parent.GetChildList().begin() + static_cast<std::ptrdiff_t>(uiFirst),
                                               parent.GetChildList().end());
    for (LumDisplayObject* pEntry : vTail)
        parent.RemoveChild(pEntry, false);
    for (size_t i = uiFirst; i < vOrder.size(); ++i)
        parent.AddChild(vOrder[i], false);
}

// Every node of the model's generators by id.
void IndexNodes(const CTreeModel& model, std::map<LumGuid, CNode*>& index)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator != nullptr)
            for (CNode* pNode : pGenerator->m_vNodes)
                if (pNode != nullptr)
                    index[pNode->GetUniqueId()] = pNode;
}

} // namespace

void CTreeDocument::AddUndoStep(LumPropertyContainer* pObject, const std::string& description, bool bCreated)
{
    if (m_bBusy)
    {
        if (pObject != nullptr)
            LumSysApp::PrintMessage("<error> Object [%s] tried to be added to the undo buffer during a save or load.\n",
                                    pObject->GetName().c_str());
        else
            LumSysApp::PrintMessage("<error> Null object tried to be added to the undo buffer during a save or load.\n");
        return;
    }
    if (pObject == nullptr)
        return;
    // The model's own curves (growth, wind strength) are saved with the document's timeline
    // record: the document's snapshot is what restores them.
    if (pObject == &m_cModel)
        pObject = this;

    if (m_setTouched.empty() || m_vUndoStack.empty() || m_vUndoStack.back().m_pSnapshot == nullptr)
    {
        m_setTouched.clear();
        m_setCreatedInStep.clear();
        SUndoStep step;
        step.m_sDescription = description;
        step.m_pSnapshot = std::make_unique<LumMasterXMLInterface>();
        WriteHeader(*step.m_pSnapshot);
        step.m_uStateId = m_uNextStateId++;
        m_vUndoStack.push_back(std::move(step));
        while (static_cast<int32_t>(m_vUndoStack.size()) > g_nMaxUndoSteps)
        {
            // The state the oldest step led to is now the one an empty stack stands for.
            m_uBaseStateId = m_vUndoStack.front().m_uStateId;
            m_vUndoStack.erase(m_vUndoStack.begin());
        }
        ClearUndo(false, true);
    }
    SUndoStep& step = m_vUndoStack.back();

    if (!bCreated && m_setTouched.count(pObject) == 0)
    {
        UpdateModelFolder();
        m_bUndoSnapshot = true;
        WriteObject(*step.m_pSnapshot, pObject);
        m_bUndoSnapshot = false;
        m_sSerialisationFolder.clear();
        m_setTouched.insert(pObject);
    }
    if (step.m_sDescription != description)
        step.m_sDescription = "multiple actions";
    if (bCreated)
    {
        SUndoObjectRef ref;
        ref.m_nKind = GetObjectKind(pObject);
        ref.m_guid = pObject->GetUniqueId();
        step.m_vCreated.push_back(ref);
        m_setTouched.insert(pObject);
        m_setCreatedInStep.insert(pObject);
    }
}

void CTreeDocument::RecordDeletion(LumPropertyContainer* pObject, const std::string& description)
{
    if (pObject == nullptr || m_bBusy)
    {
        // Refused or ignored as any request is, with one message at most.
        AddUndoStep(pObject, description, false);
        return;
    }
    std::vector<CNode*> vNodes;
    CollectNodesGoingWith(pObject, vNodes);
    m_setGoing.clear();
    AddUndoStep(pObject, description, false);
    m_setGoing.insert(pObject);
    for (CNode* pNode : vNodes)
    {
        AddUndoStep(pNode, description, false);
        m_setGoing.insert(pNode);
    }
    m_setGoing.clear();
}

void CTreeDocument::CollectNodesGoingWith(LumPropertyContainer* pObject, std::vector<CNode*>& vOut) const
{
    vOut.clear();
    if (CNode* pNode = dynamic_cast<CNode*>(pObject))
    {
        for (LumDisplayObject* pChild : pNode->GetChildList())
            if (pChild != nullptr && pChild->IsNode())
                vOut.push_back(static_cast<CNode*>(pChild));
    }
    else if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
        vOut = pGenerator->m_vNodes;
    else if (CLink* pLink = dynamic_cast<CLink*>(pObject))
    {
        if (CGenerator* pTarget = pLink->GetTarget(); pTarget != nullptr && !pTarget->m_bIsTreeGenerator)
            vOut = pTarget->m_vNodes;
    }
    // Breadth first below those, each node once.
    std::unordered_set<const CNode*> setSeen;
    size_t uiKept = 0;
    for (size_t i = 0; i < vOut.size(); ++i)
    {
        CNode* pNode = vOut[i];
        if (pNode == nullptr || !setSeen.insert(pNode).second)
            continue;
        vOut[uiKept++] = pNode;
        for (LumDisplayObject* pChild : pNode->GetChildList())
            if (pChild != nullptr && pChild->IsNode() && setSeen.count(static_cast<CNode*>(pChild)) == 0)
                vOut.push_back(static_cast<CNode*>(pChild));
    }
    vOut.resize(uiKept);
}

void CTreeDocument::WriteUndoPlace(LumMasterXMLInterface& xml, LumPropertyContainer* pObject)
{
    // The objects the step made are gone when its undo puts this one back.
    std::set<const LumPropertyContainer*> setAbsent = m_setGoing;
    setAbsent.insert(m_setCreatedInStep.begin(), m_setCreatedInStep.end());
    setAbsent.erase(pObject);
    if (CNode* pNode = dynamic_cast<CNode*>(pObject))
    {
        LumDisplayObject* pParent = pNode->GetParent();
        const int nIndex = pParent != nullptr ? RemainingIndex(pParent->GetChildList(), pObject, setAbsent) : -1;
        if (nIndex >= 0)
            xml.WriteChildInt("ChildIndex", nIndex);
        return;
    }
    int nIndex = -1;
    if (dynamic_cast<CGenerator*>(pObject) != nullptr)
        nIndex = RemainingIndex(m_cModel.GetGenerators(), pObject, setAbsent);
    else if (dynamic_cast<CLink*>(pObject) != nullptr)
        nIndex = RemainingIndex(m_cModel.GetLinks(), pObject, setAbsent);
    else if (dynamic_cast<CForceObject*>(pObject) != nullptr)
        nIndex = RemainingIndex(m_cModel.GetForces(), pObject, setAbsent);
    if (nIndex >= 0)
        xml.WriteChildInt("ListIndex", nIndex);
}

void CTreeDocument::CloseStep(SUndoStep& step)
{
    if (step.m_pSnapshot == nullptr)
        return;
    size_t nBytes = 0;
    unsigned char* pBytes = step.m_pSnapshot->SaveToCompressedBuffer(nBytes);
    if (pBytes == nullptr)
        LumSysApp::PrintMessage("<error> The undo step [%s] could not be compressed.\n", step.m_sDescription.c_str());
    step.m_pCompressed.reset(pBytes);
    step.m_nCompressedSize = static_cast<int32_t>(nBytes);
    step.m_pSnapshot.reset();
}

void CTreeDocument::FinishUndoStep()
{
    if (!m_setTouched.empty() && !m_vUndoStack.empty())
    {
        CloseStep(m_vUndoStack.back());
        m_bModified = true;
    }
    m_setTouched.clear();
    m_setCreatedInStep.clear();
}

void CTreeDocument::ClearUndo(bool bUndo, bool bRedo)
{
    if (bUndo)
    {
        m_uBaseStateId = CurrentStateId();
        m_vUndoStack.clear();
        m_setTouched.clear();
        m_setCreatedInStep.clear();
    }
    if (bRedo)
        m_vRedoStack.clear();
}

uint64_t CTreeDocument::CurrentStateId() const
{
    return m_vUndoStack.empty() ? m_uBaseStateId : m_vUndoStack.back().m_uStateId;
}

void CTreeDocument::UpdateModifiedFromState()
{
    m_bModified = CurrentStateId() != m_uSavedStateId;
}

void CTreeDocument::MarkSaved()
{
    FinishUndoStep();
    m_uSavedStateId = CurrentStateId();
    m_bModified = false;
}

void CTreeDocument::CaptureCurrentState(LumMasterXMLInterface& snapshot, LumMasterXMLInterface& target)
{
    if (!snapshot.IsValid())
        return;
    snapshot.GoToTop();
    if (snapshot.GoToChild("Window"))
    {
        WriteObject(target, this);
        snapshot.GoToParent();
    }
    if (snapshot.GoToChild("Assets"))
    {
        if (m_cModel.m_pAssets != nullptr)
            WriteObject(target, m_cModel.m_pAssets);
        snapshot.GoToParent();
    }
    if (snapshot.GoToChild("Light"))
    {
        if (m_cModel.GetLight() != nullptr)
            WriteObject(target, m_cModel.GetLight());
        snapshot.GoToParent();
    }
    if (snapshot.GoToChild("Fan"))
    {
        if (m_cModel.GetFan() != nullptr)
            WriteObject(target, m_cModel.GetFan());
        snapshot.GoToParent();
    }
    for (const SGroup& group : kGroups)
    {
        snapshot.GoToTop();
        if (!snapshot.GoToChild(group.m_pszGroup))
            continue;
        if (snapshot.GoToFirstChild())
        {
            do
            {
                if (snapshot.GetElementName() != group.m_pszItem)
                    continue;
                const std::string text = snapshot.ReadChildString("GUID", std::string());
                uint8_t aucBytes[16];
                if (!DecodeBase64(text, aucBytes, sizeof(aucBytes)))
                    continue;
                const LumGuid guid = LumGuid::FromBytes(aucBytes);
                LumPropertyContainer* pObject = nullptr;
                const std::string item = group.m_pszItem;
                if (item == "Generator")
                    pObject = FindGeneratorById(guid);
                else if (item == "Link")
                    pObject = FindLinkById(guid);
                else if (item == "Node")
                    pObject = FindNodeByGuidText(text);
                else if (item == "Force")
                    pObject = FindForceById(guid);
                else if (item == "CollisionObject")
                    pObject = FindCollisionObjectById(guid);
                if (pObject != nullptr)
                    WriteObject(target, pObject);
            } while (snapshot.GoToNextSibling());
        }
    }
    snapshot.GoToTop();
}

bool CTreeDocument::RestoreSnapshot(LumMasterXMLInterface& snapshot, std::vector<LumPropertyContainer*>& vRecreated)
{
    bool bAllRestored = true;
    for (const char* pszName : kTopLevel)
    {
        snapshot.GoToTop();
        if (!snapshot.GoToChild(pszName))
            continue;
        ReadObject(snapshot, true);
        bAllRestored = bAllRestored && !m_bReadFailed;
    }
    std::vector<SRecreated> avPlaced[kGroupCount];
    // Generators restored in place, with the list index their elements name.
    std::vector<std::pair<int, CGenerator*>> vInPlace;
    for (size_t uiGroup = 0; uiGroup < kGroupCount; ++uiGroup)
    {
        const SGroup& group = kGroups[uiGroup];
        snapshot.GoToTop();
        if (!snapshot.GoToChild(group.m_pszGroup))
            continue;
        const bool bNodes = std::strcmp(group.m_pszItem, "Node") == 0;
        // A node is read once its parent exists, so that parents come back before their
        // children in whatever order the step wrote them; the ids of the nodes still to read
        // tell a parent that is yet to come from one that is gone.
        std::vector<bool> vbDone;
        std::multiset<std::string> setPending;
        if (snapshot.GoToFirstChild())
        {
            do
            {
                if (snapshot.GetElementName() != group.m_pszItem)
                    continue;
                vbDone.push_back(false);
                if (bNodes)
                    setPending.insert(snapshot.ReadChildString("GUID", std::string()));
            } while (snapshot.GoToNextSibling());
            snapshot.GoToParent();
        }
        std::map<LumGuid, CNode*> nodeIndex;
        if (bNodes)
        {
            IndexNodes(m_cModel, nodeIndex);
            m_pLoadNodeIndex = &nodeIndex;
        }
        size_t uiLeft = vbDone.size();
        bool bAnyOrder = !bNodes;
        while (uiLeft > 0)
        {
            bool bProgress = false;
            size_t uiOrdinal = 0;
            if (!snapshot.GoToFirstChild())
                break;
            do
            {
                if (snapshot.GetElementName() != group.m_pszItem)
                    continue;
                const size_t uiThis = uiOrdinal++;
                if (vbDone[uiThis])
                    continue;
                if (!bAnyOrder)
                {
                    const std::string parent = snapshot.ReadChildString("ParentGUID", std::string());
                    if (!parent.empty() && setPending.count(parent) != 0 && FindNodeByGuidText(parent) == nullptr)
                        continue;
                    auto itPending = setPending.find(snapshot.ReadChildString("GUID", std::string()));
                    if (itPending != setPending.end())
                        setPending.erase(itPending);
                }
                vbDone[uiThis] = true;
                --uiLeft;
                bProgress = true;
                LumPropertyContainer* pObject = ReadObject(snapshot, true);
                bAllRestored = bAllRestored && !m_bReadFailed;
                if (pObject == nullptr)
                {
                    uint8_t aucId[16];
                    if (!m_bReadFailed && std::strcmp(group.m_pszItem, "Generator") == 0 &&
                        DecodeBase64(snapshot.ReadChildString("GUID", std::string()), aucId, sizeof(aucId)))
                        if (CGenerator* pGenerator = FindGeneratorById(LumGuid::FromBytes(aucId)))
                            vInPlace.push_back({snapshot.ReadChildInt("ListIndex", -1), pGenerator});
                    continue;
                }
                uint8_t aucBytes[16];
                if (snapshot.ReadChildBinary("GUID", aucBytes, sizeof(aucBytes)))
                    pObject->SetUniqueId(LumGuid::FromBytes(aucBytes));
                vRecreated.push_back(pObject);
                const int nIndex = snapshot.ReadChildInt(bNodes ? "ChildIndex" : "ListIndex", -1);
                avPlaced[uiGroup].push_back({uiThis, pObject, nIndex});
            } while (snapshot.GoToNextSibling());
            snapshot.GoToParent();
            // Parents that wait for each other (only a damaged step holds such a loop): the
            // rest is read as it stands.
            if (!bProgress)
                bAnyOrder = true;
        }
        m_pLoadNodeIndex = nullptr;
        if (std::string(group.m_pszGroup) == "Forces")
            m_cModel.RebindForces();
    }
    snapshot.GoToTop();

    // Back to their places, the last deleted first.
    for (std::vector<SRecreated>& vPlaced : avPlaced)
    {
        std::sort(vPlaced.begin(), vPlaced.end(),
                  [](const SRecreated& a, const SRecreated& b) { return a.m_uiOrdinal > b.m_uiOrdinal; });
        for (const SRecreated& entry : vPlaced)
        {
            if (entry.m_nIndex < 0)
                continue;
            if (CNode* pNode = dynamic_cast<CNode*>(entry.m_pObject))
            {
                if (pNode->GetParent() != nullptr)
                    MoveChildTo(*pNode->GetParent(), pNode, static_cast<size_t>(entry.m_nIndex));
            }
            else if (LumDisplayObject* pObject = dynamic_cast<LumDisplayObject*>(entry.m_pObject))
                m_cModel.MoveInList(pObject, static_cast<size_t>(entry.m_nIndex));
        }
    }
    // A step that holds the whole generator list (a reorder) puts its order back.
    const bool bAllPlaced = std::all_of(vInPlace.begin(), vInPlace.end(), [](const auto& e) { return e.first >= 0; });
    if (!vInPlace.empty() && bAllPlaced && vInPlace.size() == m_cModel.GetGenerators().size())
    {
        std::stable_sort(vInPlace.begin(), vInPlace.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<CGenerator*> vOrder;
        for (const auto& entry : vInPlace)
            vOrder.push_back(entry.second);
        m_cModel.SetGeneratorOrder(vOrder);
    }
    // Re-created nodes hold no placement of their own: their parents place them again.
    for (LumPropertyContainer* pObject : vRecreated)
    {
        if (CNode* pNode = dynamic_cast<CNode*>(pObject))
        {
            if (CNode* pParent = pNode->GetParentNode())
                pParent->InvalidateAndRecompute();
            pNode->Invalidate();
        }
    }
    return bAllRestored;
}

void CTreeDocument::UndoRedo(std::vector<SUndoStep>* pFrom, std::vector<SUndoStep>* pTo)
{
    LUM_ASSERT(pFrom != NULL);
    if (pFrom == nullptr)
        return;
    // An open step is closed before anything is applied.
    FinishUndoStep();
    bool bFailed = false;

    if (!pFrom->empty())
    {
        SUndoStep source = std::move(pFrom->back());
        pFrom->pop_back();

        LumMasterXMLInterface restore;
        if (source.m_pCompressed == nullptr ||
            !restore.LoadFromCompressedBuffer(source.m_pCompressed.get(), static_cast<size_t>(source.m_nCompressedSize)))
        {
            LumSysApp::PrintMessage("<error> The step [%s] could not be read back (%s); its objects were not restored.\n",
                                    source.m_sDescription.c_str(),
                                    source.m_pCompressed == nullptr ? "no data" : restore.GetLastError().c_str());
            restore.Clear();
            bFailed = true;
        }
        source.m_pCompressed.reset();

        SUndoStep opposite;
        opposite.m_uStateId = source.m_uStateId;
        if (pTo != nullptr)
        {
            opposite.m_sDescription = source.m_sDescription;
            opposite.m_pSnapshot = std::make_unique<LumMasterXMLInterface>();
            WriteHeader(*opposite.m_pSnapshot);
            m_cModel.Activity().m_bUndoing = true;
            m_cModel.Activity().m_bWriting = true;
            m_bUndoSnapshot = true;
            UpdateModelFolder();
            std::map<LumGuid, CNode*> nodeIndex;
            IndexNodes(m_cModel, nodeIndex);
            m_pLoadNodeIndex = &nodeIndex;
            CaptureCurrentState(restore, *opposite.m_pSnapshot);
            // The objects the step created go, each with the nodes it takes along: all of them
            // are written first, the places counted as for one deletion.
            m_setGoing.clear();
            const auto WriteGoing = [&](LumPropertyContainer* pObject) {
                if (m_setGoing.count(pObject) != 0)
                    return;
                WriteObject(*opposite.m_pSnapshot, pObject);
                m_setGoing.insert(pObject);
            };
            std::vector<LumPropertyContainer*> vCreated;
            std::vector<CNode*> vNodes;
            for (const SUndoObjectRef& ref : source.m_vCreated)
            {
                LumPropertyContainer* pObject = nullptr;
                if (ref.m_nKind == 0)
                    pObject = FindGeneratorById(ref.m_guid);
                else if (ref.m_nKind == 1)
                    pObject = FindLinkById(ref.m_guid);
                else if (ref.m_nKind == 2)
                    pObject = FindForceById(ref.m_guid);
                else if (ref.m_nKind == 3)
                    pObject = FindNodeById(ref.m_guid);
                else if (ref.m_nKind == 4)
                    pObject = FindCollisionObjectById(ref.m_guid);
                if (pObject == nullptr)
                    continue;
                WriteGoing(pObject);
                CollectNodesGoingWith(pObject, vNodes);
                for (CNode* pNode : vNodes)
                    WriteGoing(pNode);
                vCreated.push_back(pObject);
            }
            m_setGoing.clear();
            m_pLoadNodeIndex = nullptr;
            m_bUndoSnapshot = false;
            if (!vCreated.empty() && !DeleteObjects(vCreated))
                bFailed = true;
        }
        m_cModel.Activity().m_bWriting = false;
        m_cModel.Activity().m_bReading = true;
        m_mapIdText.clear();
        // The step's paths were written relative to the application's folder: they are read
        // against it, also when no opposite step was written.
        UpdateModelFolder();

        std::vector<LumPropertyContainer*> vRecreated;
        if (restore.IsValid() && !RestoreSnapshot(restore, vRecreated))
        {
            LumSysApp::PrintMessage("<error> The step [%s] was applied only in part.\n", source.m_sDescription.c_str());
            bFailed = true;
        }
        m_mapIdText.clear();
        // Generators made again were read without their asset choices (as in a load).
        if (std::any_of(vRecreated.begin(), vRecreated.end(),
                        [](const LumPropertyContainer* p) { return dynamic_cast<const CGenerator*>(p) != nullptr; }))
            RefreshChoicesAfterRead();
        // Nodes made again were read as in a load, where nothing applies their generators'
        // seeds and curves: they take them now, as the nodes of a file do after it is read.
        for (LumPropertyContainer* pObject : vRecreated)
            if (auto* pNode = dynamic_cast<CNode*>(pObject))
                if (CGenerator* pGenerator = pNode->GetGenerator(); pGenerator != nullptr && !pNode->IsHidden())
                    pGenerator->ApplySeedsAndCurves(pNode, false, true);

        if (pTo != nullptr)
        {
            for (LumPropertyContainer* pObject : vRecreated)
            {
                SUndoObjectRef ref;
                ref.m_nKind = GetObjectKind(pObject);
                ref.m_guid = pObject->GetUniqueId();
                opposite.m_vCreated.push_back(ref);
            }
            pTo->push_back(std::move(opposite));
        }
        m_cModel.Activity().m_bReading = false;
        m_cModel.Activity().m_bUndoing = false;
        if (pTo != nullptr && !pTo->empty())
            CloseStep(pTo->back());
    }

    m_sSerialisationFolder.clear();
    m_cModel.RebindForces();
    m_cModel.InvalidateRenderCaches();
    m_cModel.RequestCompute();

    // The flag follows the save position: undoing back past a save, or past steps the limit
    // dropped, still counts as a change. After a failed restore the state is unknown.
    if (bFailed)
        m_uSavedStateId = kUnreachableState;
    UpdateModifiedFromState();

    // Levels, the list order, links and generators may all have changed: the editor lays the
    // graph out again.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RefreshGenerationEditor();
}

void CTreeDocument::RevertLastStep()
{
    FinishUndoStep();
    UndoRedo(&m_vUndoStack, nullptr);
    ClearUndo(false, true);
}
