// The model's side of forces and collision objects: adding a force, the naming rules that keep
// force and collision-object names unique within one model, and rebinding the generators.
#include <algorithm>
#include <cstdlib>

#include "dadedor/generation/Generator.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumSysApp.h"

// Holds the model's list of forces and carries their changes to the generators by two routes.
// RebindForces gives each generator the whole list, while a single changed force waits in a set
// until ApplyPendingForceChanges hands it on. During interactive degradation with mouse button 0
// down, changes wait in a second set, which a later apply merges once the button is up.
// PrepareForces readies the forces themselves in serial, parallel and mesh passes. AddForce names
// and appends the force before it rebinds, so the generators sync against a list that already
// holds it.
void CTreeModel::AddForce(CForceObject* pForce, const std::string& baseName)
{
    if (pForce == nullptr)
        return;
    // A force already in the list keeps its name and is not added twice, but the refresh, rebind
    // and selection below still run for it.
    if (std::find(m_vForces.begin(), m_vForces.end(), pForce) == m_vForces.end())
    {
        pForce->SetName(MakeUniqueForceName(baseName, nullptr));
        m_vForces.push_back(pForce);
        pForce->SetLevelOfDetail(m_nLodCount);
    }
    RefreshMeshChoices(false, false, true);
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr)
    {
        pApp->RequestPropertyBarRefresh(false, false);
        pApp->RequestUpdate();
    }
    RebindForces();
    // While the model restores, the user's selection stays as it is and no scene change is
    // reported.
    if (pApp != nullptr && !m_activity.IsRestoring())
    {
        pApp->SelectAll(false);
        pForce->SetSelected(true);
        pApp->SceneChanged();
    }
}

// A free name is returned unchanged. Otherwise the last word is cut and a number one above the
// highest in use is added: with "Wind 2" and "Wind 5" in the list, asking for "Wind 2" gives "Wind
// 6".
std::string CTreeModel::MakeUniqueForceName(const std::string& baseName, const CForceObject* pExcept) const
{
    const bool bTaken = std::any_of(m_vForces.begin(), m_vForces.end(), [&](const CForceObject* pForce) {
        return pForce != pExcept && pForce->GetName() == baseName;
    });
    if (!bTaken)
        return baseName;
    const size_t uiSpace = baseName.rfind(' ');
    const std::string stem = uiSpace == std::string::npos ? baseName : baseName.substr(0, uiSpace);
    // Starting at 1 counts an unnumbered name as the first, so a second "Wind" becomes "Wind 2".
    int nHighest = 1;
    for (const CForceObject* pForce : m_vForces)
    {
        if (pForce == pExcept)
            continue;
        const std::string name = pForce->GetName();
        const size_t uiLast = name.rfind(' ');
        if (uiLast == std::string::npos || uiLast + 1 >= name.size() || name.compare(0, uiLast, stem) != 0 ||
            uiLast != stem.size())
            continue;
        nHighest = std::max(nHighest, std::atoi(name.c_str() + uiLast + 1));
    }
    return FormatString("%s %d", stem.c_str(), nHighest + 1);
}

// Unlike force names, these are always numbered and fill the first gap: with "Box 1" and "Box 3"
// taken, "Box" gives "Box 2".
std::string CTreeModel::MakeUniqueCollisionObjectName(const std::string& base) const
{
    for (int n = 1;; ++n)
    {
        const std::string name = FormatString("%s %d", base.c_str(), n);
        const bool bTaken = std::any_of(m_vCollisionObjects.begin(), m_vCollisionObjects.end(),
                                        [&](const LumDisplayObject* pObject) { return pObject->GetName() == name; });
        if (!bTaken)
            return name;
    }
}

void CTreeModel::RebindForces()
{
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->SyncForceGroups(m_vForces);
    m_bRebindForces = false;
}

// Both queues are sets, so a force changed many times before the next apply is handed to each
// generator once.
void CTreeModel::QueueForceChange(CForceObject* pForce)
{
    if (pForce == nullptr)
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (m_bInteractiveDegradation && pApp != nullptr && pApp->IsMouseButtonDown(0))
        m_setHeldForceChanges.insert(pForce);
    else
        m_setChangedForces.insert(pForce);
}

void CTreeModel::ApplyPendingForceChanges()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (m_bInteractiveDegradation && (pApp == nullptr || !pApp->IsMouseButtonDown(0)))
    {
        m_setChangedForces.insert(m_setHeldForceChanges.begin(), m_setHeldForceChanges.end());
        m_setHeldForceChanges.clear();
    }
    for (CForceObject* pForce : m_setChangedForces)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->ApplyForceObject(pForce);
    }
    m_setChangedForces.clear();
}

void CTreeModel::MarkForceChanged(CForceObject* pForce)
{
    QueueForceChange(pForce);
    RequestCompute();
}

void CTreeModel::MarkMeshForcesChanged()
{
    m_bMeshForcesChanged = true;
    m_bRenderCachesInvalidate = true;
}

void CTreeModel::PrepareForces()
{
    // The update steps first, one force after another: they rename forces and reach the
    // model, and the preparation reads other forces' names and types.
    for (CForceObject* pForce : m_vForces)
        if (pForce != nullptr && pForce->IsStale())
            pForce->Refresh();
    const int nForces = static_cast<int>(m_vForces.size());
#pragma omp parallel for schedule(static) if (nForces > 1)
    for (int i = 0; i < nForces; ++i)
        if (m_vForces[static_cast<size_t>(i)] != nullptr)
            m_vForces[static_cast<size_t>(i)]->PrepareForEvaluation();
    bool bPending = false;
    for (CForceObject* pForce : m_vForces)
        bPending = bPending || (pForce != nullptr && pForce->IsCollectionsPushPending());
    // One pending force is enough to make every force push its mesh again.
    if (bPending)
    {
        for (CForceObject* pForce : m_vForces)
        {
            if (pForce == nullptr)
                continue;
            // Stale meshes are rebuilt first, because the push below follows directly.
            if (pForce->IsRenderMeshStale())
                pForce->BuildMeshLods();
            pForce->PushMeshToCollections();
        }
    }
}
