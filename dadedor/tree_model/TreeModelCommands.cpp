// Commands on the whole model: scaling the scene, resetting wind curves and lightmap scalars,
// the growth wizard, the resolution steps and clearing node edits.
#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Both the application and the object may be null, and then no step is recorded: ScaleScene relies
// on this to pass the fan and the Tree generator untested.
void RecordStep(LumPropertyContainer* pObject, const std::string& text)
{
    if (LumSysApp* pApp = LumSysApp::GetInstance(); pApp != nullptr && pObject != nullptr)
        pApp->AddUndoStep(pObject, text, false);
}

void RequestUpdate()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void RequestIdlePropertyBarRefresh()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(true, false);
}

// The four resolution levels, exactly.
constexpr float kResolutionSteps[4] = {0.0f, 0.333f, 0.667f, 1.0f};

}  // namespace

void CTreeModel::ScaleScene(float fFactor, const std::string& undoText)
{
    if (m_pRootNode == nullptr)
        return;
    // Every step is recorded ahead of the call that scales its object, here and in the two loops
    // below.
    RecordStep(m_pRootNode, undoText);
    RecordStep(FindTreeGenerator(), undoText);
    RecordStep(m_pFan, undoText);
    m_pRootNode->ApplyEditedValueGroups(fFactor, undoText);
    ScaleWind(fFactor);
    for (CForceObject* pForce : m_vForces)
    {
        RecordStep(pForce, undoText);
        pForce->Scale(fFactor);
    }
    for (LumDisplayObject* pObject : m_vCollisionObjects)
    {
        // The list holds plain display objects: an entry of another type is passed over, neither
        // scaled nor given a step.
        if (auto* pCollision = dynamic_cast<CCollisionObject*>(pObject))
        {
            RecordStep(pCollision, undoText);
            pCollision->Scale(fFactor);
        }
    }
    m_pRootNode->Invalidate();
}

void CTreeModel::ResetLightmapScalars()
{
    if (m_pRootNode != nullptr)
        m_pRootNode->ForEachChildResetValues2();
    for (CForceObject* pForce : m_vForces)
        pForce->ResetLightmapScale();
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->ResetLightmapScalars();
    if (m_pAssets != nullptr)
        m_pAssets->ResetUnwrapScales();
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    RequestIdlePropertyBarRefresh();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RepaintMaterialPreviews();
}

void CTreeModel::ApplyGrowthWizard(bool bReveal)
{
    // Refills m_vWalkOrder, Tree generator first, then its descendants. Without a root node, or a
    // generator on it, the list ends up empty and the loop does nothing.
    BuildGeneratorOrder();
    for (CGenerator* pGenerator : m_vWalkOrder)
        if (pGenerator->m_pTemplate != nullptr)
            GeneratorEditing(*pGenerator->m_pTemplate)
                .ApplyGrowthWizard(*pGenerator->m_pTemplate, pGenerator->m_vProperties, bReveal,
                                   pGenerator->GetLevel());
}

// Moves one level along kResolutionSteps and answers whether the level changed. From 0.333 up,
// nStep is 1 and nNext 2, which gives 0.667; from 1.0 up, nNext is 4 and the answer is false. The
// interaction state above the search is reset in both cases.
bool CTreeModel::StepResolution(bool bUp)
{
    m_bManipulatedValuePending = true;
    m_pManipulatedNode = nullptr;
    m_bRenderStateStale = true;
    UpdateSeeThroughGenerators({});
    RequestUpdate();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->SelectAll(false);
    int nStep = -1;
    // Exact float comparison finds the level because the values assigned below come from this same
    // table; a value between two levels leaves nStep at -1.
    for (int i = 0; i < 4; ++i)
        if (m_fResolution == kResolutionSteps[i])
            nStep = i;
    const int nNext = bUp ? nStep + 1 : nStep - 1;
    // nStep needs its own test: from -1, a step up would give nNext 0, which is a valid index.
    if (nStep < 0 || nNext < 0 || nNext > 3)
        return false;
    m_fResolution = kResolutionSteps[nNext];
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    RequestCompute();
    RequestUpdate();
    return true;
}

void CTreeModel::StepResolutionUp() { StepResolution(true); }

void CTreeModel::StepResolutionDown() { StepResolution(false); }

void CTreeModel::ClearNodeEdits()
{
    std::vector<CGenerator*> vSelected;
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator->IsSelected())
            vSelected.push_back(pGenerator);
    const unsigned int uiEdits = CountNodeEditsAtRisk(vSelected, false);
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The question comes before anything is changed, so a refusal leaves the model as it was. With
    // no edits at risk, or without an application, nothing is asked.
    if (uiEdits != 0 && pApp != nullptr && !pApp->ConfirmNodeEditLoss(uiEdits))
        return;
    for (CGenerator* pGenerator : vSelected)
    {
        // The Tree generator's node keeps its edits (and records no step).
        if (pGenerator->GetLevel() == 0)
            continue;
        // Steps go only to nodes that hold an edit table or a hand-drawn record and are not marked
        // deleted, and they must precede the clearing call below.
        for (CNode* pNode : pGenerator->m_vNodes)
            if ((pNode->HasEditTable() || pNode->GetHandDrawnRecord() != nullptr) && !pNode->IsMarkedDeleted())
                RecordStep(pNode, "Clear node edits");
        pGenerator->ClearNodeEditsBelowRoot();
    }
    // The next Update that gets past its compute drops the render caches and resets this flag.
    m_bRenderCachesInvalidate = true;
    RequestCompute();
    RequestUpdate();
}
