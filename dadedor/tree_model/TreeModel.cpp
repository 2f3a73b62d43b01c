// The tree model object: construction and teardown, the node-template table, the root "Tree"
// generator, the object lists and the small services nodes and generators call.
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"

#include <algorithm>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/Axis.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/scene_objects/CollisionThread.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Clears an object's property changes (its preparation for deletion) and deletes it.
template <typename T>
void PrepareAndDelete(T* pObject)
{
    // Template slots of ids that no kind holds are null, so the teardown loops can pass every
    // entry here without testing it first.
    if (pObject == nullptr)
        return;
    pObject->ClearPropertyChanges();
    delete pObject;
}

} // namespace

namespace {
// Set once at start-up on the GUI thread, before any model exists.
CTreeModel::SNodeBudget s_sDefaultNodeBudget;
}

// Models copy the budget when they are built, so a later call changes the start value of new
// models only; existing ones keep their own m_sNodeBudget.
void CTreeModel::SetDefaultNodeBudget(const SNodeBudget& budget) { s_sDefaultNodeBudget = budget; }

CTreeModel::SNodeBudget CTreeModel::GetDefaultNodeBudget() { return s_sDefaultNodeBudget; }

CTreeModel::CTreeModel()
{
    m_sNodeBudget = s_sDefaultNodeBudget;
    // The library comes before the templates and the root generator because GetAssets dereferences
    // this pointer without a null test.
    m_pAssets = new CAssets(this);
    LumBase::SetName("Tree Model");
    m_pAxis = std::make_unique<CAxis>(this);
    m_pLight = std::make_unique<LumLight>(this);
    m_pDrawState = std::make_unique<SModelDrawState>();

    m_pGrowthCurve = new CSplineProperty("Growth", this);
    m_pGrowthCurve->m_bHasProfileCurve = true;
    // m_pProfileCurve is dereferenced on the next line, so the curve has to be ensured before its
    // preset is chosen.
    m_pGrowthCurve->EnsureCurve();
    m_pGrowthCurve->m_pProfileCurve->SetPreset(4);
    m_pWindStrengthCurve = new CSplineProperty("Wind Strength", this);
    m_pWindStrengthCurve->m_bHasProfileCurve = true;
    m_pWindStrengthCurve->EnsureCurve();
    m_pWindStrengthCurve->m_pProfileCurve->SetPreset(1);
    // The timeline record borrows both curves; the model keeps ownership and the destructor clears
    // these copies when it deletes them.
    m_sTimelineData.m_pGrowthCurve = m_pGrowthCurve;
    m_sTimelineData.m_pWindCurve = m_pWindStrengthCurve;
    for (SLineBufferRecord& record : m_aLineBuffers)
    {
        for (std::unique_ptr<LumImmediateModeBuffer>& pBuffer : record.m_apBuffers)
            pBuffer = std::make_unique<LumImmediateModeBuffer>(200);
        record.m_apBuffers[0]->SetPrimitive(10000);
    }

    InitDefaultLeafSetup();
    // This also sizes the template table, which the index by the Tree kind's id just below depends
    // on.
    CreateNodeTemplates();
    // Without the Tree kind the model starts without a root; whoever installs that template
    // creates the root generator.
    if (m_vNodeTemplates[TreeKind().m_uiFileId] != nullptr)
        CreateRootGenerator();
    // Until this line GetFan returns null, so anything that runs while the templates and the root
    // generator are made must not count on a wind object.
    m_pFan = new CFan(this);
    m_pFan->SyncWindState(m_windState, false);
}

// The collision solve is stopped before anything it may read is deleted. Nodes, generators and
// templates go while the curves and the asset library still exist. The members held by unique_ptr,
// such as the axis, light and draw state, are destroyed after this body, when the library is
// already gone.
CTreeModel::~CTreeModel()
{
    StopCollisionThread();
    DeleteAllObjects(true, true);
    delete m_pFan;
    m_pFan = nullptr;
    delete m_pGrowthCurve;
    delete m_pWindStrengthCurve;
    m_pGrowthCurve = nullptr;
    m_pWindStrengthCurve = nullptr;
    m_sTimelineData.m_pGrowthCurve = nullptr;
    m_sTimelineData.m_pWindCurve = nullptr;
    delete m_pAssets;
    m_pAssets = nullptr;
}

LumTypeId CTreeModel::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x849e89e6u;
    id.m_auiWords[1] = 0x4914ee35u;
    id.m_auiWords[2] = 0x2d9055a5u;
    id.m_auiWords[3] = 0x913948e4u;
    return id;
}

void CTreeModel::Update()
{
    // With growth off the change flag is not taken here, so a curve edited meanwhile still
    // triggers the recompute once growth is switched on.
    if (m_sTimelineData.m_bGrowth && m_pGrowthCurve != nullptr && m_pGrowthCurve->IsChanged())
    {
        // Taken once: a flag left set would recompute the grown tree on every frame.
        m_pGrowthCurve->SetChanged(false);
        if (m_pRootNode != nullptr)
            m_pRootNode->Invalidate();
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestUpdate();
    }
}

// ---------------------------------------------------------------------------------------------
// Node templates

void CTreeModel::CreateNodeTemplates()
{
    // Old pointers would be overwritten without being deleted, so the table must hold no templates
    // at this point.
    m_vNodeTemplates.assign(GetNodeKindSlotCount(), nullptr);
    for (const SNodeKind* pKind : GetNodeKinds())
        InstallTemplate(pKind->m_uiFileId, pKind->m_pfnCreate());
}

void CTreeModel::InstallTemplate(uint32_t uiIndex, CNode* pTemplate)
{
    pTemplate->RegisterProperties();
    BuildPropertyRecordIndex(*pTemplate);
    const SNodeKind* pKind = FindNodeKind(uiIndex);
    // An id without a kind gives the bare name " Template". The qualified call runs LumBase's own
    // SetName even if a derived class overrides it.
    pTemplate->LumBase::SetName(std::string(pKind != nullptr ? pKind->m_szClassName : "") + " Template");
    // The slot is overwritten as it stands; a caller that replaces a template must have released
    // the old one, as SetNodeTemplate does.
    m_vNodeTemplates[uiIndex] = pTemplate;
}

CNode* CTreeModel::GetNodeTemplate(uint32_t uiIndex) const
{
    // With 12 slots, index 11 passes and 12 is reported. A slot inside the range may still be
    // null, and that is returned without a message.
    if (uiIndex >= m_vNodeTemplates.size())
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - CTreeModel::GetNodeTemplate( )]Node template index out of "
                                "range (%d not int [0, %d))",
                                static_cast<int>(uiIndex), static_cast<int>(m_vNodeTemplates.size()));
        return nullptr;
    }
    return m_vNodeTemplates[uiIndex];
}

CNode* CTreeModel::FindNodeTemplateByName(const std::string& typeName) const
{
    // The kind table is searched before the extra templates, so it wins when both hold the same
    // type name.
    for (const std::vector<CNode*>* pList : {&m_vNodeTemplates, &m_vExtraTemplates})
    {
        for (CNode* pTemplate : *pList)
        {
            if (pTemplate != nullptr && pTemplate->GetTypeName() == typeName)
                return pTemplate;
        }
    }
    return nullptr;
}

bool CTreeModel::SetNodeTemplate(uint32_t uiIndex, CNode* pTemplate)
{
    // On false, for a null template as well, ownership stays with the caller.
    if (uiIndex >= m_vNodeTemplates.size() || pTemplate == nullptr)
        return false;
    CNode* pOld = m_vNodeTemplates[uiIndex];
    // The slot is emptied before the deletion, so a lookup made meanwhile cannot return the
    // template being destroyed.
    m_vNodeTemplates[uiIndex] = nullptr;
    // Passing the template already installed keeps it alive and merely registers, indexes and
    // names it again.
    if (pOld != pTemplate)
        PrepareAndDelete(pOld);
    InstallTemplate(uiIndex, pTemplate);
    return true;
}

void CTreeModel::CreateRootGenerator()
{
    // DeleteAllObjects can leave the table with no slots at all, where indexing it would read out
    // of bounds.
    CNode* pTemplate = m_vNodeTemplates.empty() ? nullptr : m_vNodeTemplates[TreeKind().m_uiFileId];
    if (pTemplate == nullptr)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - CTreeModel::CreateRootGenerator( )]No 'Tree' node template, "
                                "the model has no root.\n");
        return;
    }
    auto* pGenerator = new CGenerator(this, pTemplate);
    AddGenerator(pGenerator);
    pGenerator->SetLevel(0);

    CNode* pTree = CreateNodeLike(pTemplate);
    m_pRootNode = pTree;
    pTree->LumBase::SetName("Tree");
    AddChild(pTree, true);
    // Node and generator are tied in both directions: the node learns its generator, and the
    // generator's list, which DeleteAllObjects walks, gains the node.
    pTree->SetGenerator(pGenerator);
    pGenerator->AddNode(pTree);
    pGenerator->ApplySeedsAndCurves(pTree, false, true);
    pTree->Invalidate();
    RequestCompute();
}

// ---------------------------------------------------------------------------------------------
// Objects

void CTreeModel::MoveGeneratorTo(CGenerator* pGenerator, size_t uiIndex)
{
    auto it = std::find(m_vGenerators.begin(), m_vGenerators.end(), pGenerator);
    if (it == m_vGenerators.end())
        return;
    m_vGenerators.erase(it);
    // The index counts positions after the removal. Moving A to 2 in A, B, C, D first leaves B, C,
    // D and then gives B, C, A, D; index 9 is clamped to 3 and puts A last.
    m_vGenerators.insert(m_vGenerators.begin() + static_cast<std::ptrdiff_t>(std::min(uiIndex, m_vGenerators.size())),
                         pGenerator);
}

// Neither this nor the link and collision object variants look for duplicates. An object must be
// added once, since DeleteAllObjects deletes every entry.
void CTreeModel::AddGenerator(CGenerator* pGenerator)
{
    if (pGenerator != nullptr)
        m_vGenerators.push_back(pGenerator);
}

void CTreeModel::AddLink(CLink* pLink)
{
    if (pLink != nullptr)
        m_vLinks.push_back(pLink);
}

void CTreeModel::AddCollisionObject(LumDisplayObject* pObject)
{
    if (pObject != nullptr)
        m_vCollisionObjects.push_back(pObject);
}

CGenerator* CTreeModel::FindTreeGenerator() const
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->IsTreeRoot())
            return pGenerator;
    }
    return nullptr;
}

void CTreeModel::DeleteAllObjects(bool bGraph, bool bTemplates)
{
    if (bGraph)
    {
        StopCollisionThread();
        // The nodes own their control points, so the points are taken out of the view and the list
        // while the nodes still exist.
        RemoveControlPoints(nullptr, true);
        // Every node goes with the subtree of its topmost node. The generators' lists are
        // emptied first, so that no deletion searches them (a search per node would make the
        // teardown of a large model quadratic).
        std::vector<CNode*> vTops;
        for (CGenerator* pGenerator : m_vGenerators)
        {
            for (CNode* pNode : pGenerator->m_vNodes)
            {
                // For a trunk, its branch and that branch's leaf only the trunk is collected.
                // Listing the others too would delete them a second time.
                if (pNode->GetParentNode() == nullptr)
                    vTops.push_back(pNode);
            }
            pGenerator->m_vNodes.clear();
            pGenerator->m_vVisibleNodes.clear();
            NoteNodeChange();
            pGenerator->m_uNodeCount = 0;
            pGenerator->m_uVisibleNodeCount = 0;
            pGenerator->m_bChanged = true;
        }
        for (CNode* pTop : vTops)
            ObjectManager::DeleteNodeDescendants(pTop, false, false);
        for (CLink* pLink : m_vLinks)
            PrepareAndDelete(pLink);
        for (CGenerator* pGenerator : m_vGenerators)
            PrepareAndDelete(pGenerator);
        for (CForceObject* pForce : m_vForces)
            PrepareAndDelete(pForce);
        for (LumDisplayObject* pObject : m_vCollisionObjects)
            PrepareAndDelete(pObject);
        // The entries dangle after the loops above. The walk order, walk states, action map and
        // node pointers cleared below own nothing, but would otherwise still refer to deleted
        // objects.
        m_vGenerators.clear();
        m_vLinks.clear();
        m_vForces.clear();
        m_vCollisionObjects.clear();
        m_setChangedForces.clear();
        m_setHeldForceChanges.clear();
        m_vWalkOrder.clear();
        m_mapWalkState.clear();
        m_vControlPointDropList.clear();
        m_mapNodeActions.clear();
        m_pHandDrawParent = nullptr;
        m_fHandDrawPosition = -1.0f;
        m_pEditedNode = nullptr;
        m_pManipulatedNode = nullptr;
        m_pLastInteractionNode = nullptr;
    }
    if (bTemplates)
    {
        for (CNode*& pTemplate : m_vNodeTemplates)
        {
            PrepareAndDelete(pTemplate);
            pTemplate = nullptr;
        }
        // The table ends with no slots rather than null ones, so GetNodeTemplate then reports
        // every index as out of range.
        m_vNodeTemplates.clear();
        for (CNode* pTemplate : m_vExtraTemplates)
            PrepareAndDelete(pTemplate);
        m_vExtraTemplates.clear();
    }
    m_pRootNode = nullptr;
}

void CTreeModel::ResetCollisionStyles()
{
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator->m_pTemplate == nullptr || !pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_COLLISION_RESET))
            continue;
        // A generator whose kind has the flag but which lacks the property is passed over.
        if (LumProperty* pStyle = pGenerator->FindProperty("Collision:Style"))
            pStyle->SetInt(3);
    }
}

std::string CTreeModel::GetSdkUserData() const
{
    const CNodeTreeSettings* pSettings = TreeSettingsOf(m_pRootNode);
    // The root is dereferenced only when settings were found, so a model without a Tree node
    // relies on TreeSettingsOf answering null.
    return pSettings != nullptr ? pSettings->GetUserData(*m_pRootNode) : std::string();
}

void CTreeModel::AddNodeTemplate(CNode* pTemplate)
{
    if (pTemplate == nullptr)
        return;
    // Both lists are checked because DeleteAllObjects deletes the entries of each; a template held
    // twice would be deleted twice.
    if (std::find(m_vExtraTemplates.begin(), m_vExtraTemplates.end(), pTemplate) != m_vExtraTemplates.end() ||
        std::find(m_vNodeTemplates.begin(), m_vNodeTemplates.end(), pTemplate) != m_vNodeTemplates.end())
        return;
    // Unlike InstallTemplate, this registers no properties, builds no index and sets no name; the
    // template is kept as the caller prepared it.
    m_vExtraTemplates.push_back(pTemplate);
}
