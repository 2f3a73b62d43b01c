// Undo and redo: per step, a snapshot of the state every touched object had before the step,
// and the ids of the objects the step created.
#include <cstring>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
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

    if (m_setTouched.empty() || m_vUndoStack.empty() || m_vUndoStack.back().m_pSnapshot == nullptr)
    {
        m_setTouched.clear();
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
        WriteObject(*step.m_pSnapshot, pObject);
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
    }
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
}

void CTreeDocument::ClearUndo(bool bUndo, bool bRedo)
{
    if (bUndo)
    {
        m_uBaseStateId = CurrentStateId();
        m_vUndoStack.clear();
        m_setTouched.clear();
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
    for (const SGroup& group : kGroups)
    {
        snapshot.GoToTop();
        if (!snapshot.GoToChild(group.m_pszGroup) || !snapshot.GoToFirstChild())
            continue;
        do
        {
            if (snapshot.GetElementName() != group.m_pszItem)
                continue;
            LumPropertyContainer* pObject = ReadObject(snapshot, true);
            bAllRestored = bAllRestored && !m_bReadFailed;
            if (pObject == nullptr)
                continue;
            uint8_t aucBytes[16];
            if (snapshot.ReadChildBinary("GUID", aucBytes, sizeof(aucBytes)))
                pObject->SetUniqueId(LumGuid::FromBytes(aucBytes));
            vRecreated.push_back(pObject);
        } while (snapshot.GoToNextSibling());
        if (std::string(group.m_pszGroup) == "Forces")
            m_cModel.RebindForces();
    }
    snapshot.GoToTop();
    return bAllRestored;
}

void CTreeDocument::UndoRedo(std::vector<SUndoStep>* pFrom, std::vector<SUndoStep>* pTo)
{
    LUM_ASSERT(pFrom != NULL);
    if (pFrom == nullptr)
        return;
    // An open step is closed before anything is applied.
    FinishUndoStep();
    const size_t nGeneratorsBefore = m_cModel.GetGenerators().size();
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
            m_bApplyingUndo = true;
            m_bSaving = true;
            UpdateModelFolder();
            CaptureCurrentState(restore, *opposite.m_pSnapshot);
            std::vector<LumPropertyContainer*> vCreated;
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
                WriteObject(*opposite.m_pSnapshot, pObject);
                vCreated.push_back(pObject);
            }
            if (!vCreated.empty() && !DeleteObjects(vCreated))
                bFailed = true;
        }
        m_bSaving = false;
        m_bLoading = true;
        m_mapIdText.clear();

        std::vector<LumPropertyContainer*> vRecreated;
        if (restore.IsValid() && !RestoreSnapshot(restore, vRecreated))
        {
            LumSysApp::PrintMessage("<error> The step [%s] was applied only in part.\n", source.m_sDescription.c_str());
            bFailed = true;
        }
        m_mapIdText.clear();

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
        m_bLoading = false;
        m_bApplyingUndo = false;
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

    if (m_cModel.GetGenerators().size() != nGeneratorsBefore)
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RefreshGenerationEditor();
}

void CTreeDocument::RevertLastStep()
{
    FinishUndoStep();
    UndoRedo(&m_vUndoStack, nullptr);
    ClearUndo(false, true);
}
