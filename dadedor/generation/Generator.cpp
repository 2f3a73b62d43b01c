// The generator as a whole: construction and destruction, name and type, node creation and
// registration, the model-file entries of its "Extra" element and its small services.
#include "dadedor/generation/Generator.h"

#include <omp.h>

#include <algorithm>
#include <new>
#include <cmath>

#include "dadedor/generation/GenerationAlgorithm.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/SeedClock.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// A table value scaled to a seed in 0 .. 2^31 - 1.
int32_t SeedFromTable(float fValue)
{
    // The product is taken in double because a float cannot hold 2147483647 exactly. 0.5 gives
    // 1073741824; 1.0 gives 2147483648, one past the largest int32_t, and the min brings it back
    // to 2147483647 before the cast.
    const double d = static_cast<double>(fValue) * 2147483648.0;
    return static_cast<int32_t>(std::min(d, 2147483647.0));
}

} // namespace

// The order of the steps matters: the properties are registered first, then receive defaults, then
// the shared settings and the records are applied over them, and only the finished state is
// refreshed. Both the model and the template may be null; the template-dependent steps shown here
// test for it.
CGenerator::CGenerator(CTreeModel* pModel, CNode* pTemplate) : m_pModel(pModel), m_pTemplate(pTemplate)
{
    m_bIsTreeGenerator = pTemplate != nullptr && pTemplate->IsTreeRoot();
    // A constant seed, unlike the clock value used below, so the noise start does not depend on
    // when the generator was made.
    FoldSeed(m_nNoisePosition, 777u);
    if (m_pTemplate != nullptr)
        LumBase::SetName(m_pTemplate->GetKind().m_szDisplayName);

    // One clock reading serves the whole constructor: the general random source, the forces seed
    // and the property records all derive from the same second.
    const uint32_t uiSeconds = SeedClockSeconds();
    SylvaSrand(uiSeconds);

    RegisterModeAndAlgorithms();
    RegisterSharedProperties();
    RegisterTemplateProperties();

    if (m_pModeProperty != nullptr)
        m_pModeProperty->SetInt(0);
    for (CGenerationAlgorithm* pAlgorithm : m_apAlgorithms)
    {
        // A slot stays null for a mode without an algorithm. The defaults go to every algorithm,
        // not just the selected one, so switching the mode later finds its properties already set
        // up.
        if (pAlgorithm != nullptr)
            pAlgorithm->SetDefaults();
    }
    if (m_pAnchorsProperty != nullptr)
        m_pAnchorsProperty->SetInt(0);

    // The forces seed: one draw after FoldSeed(t + 300).
    if (m_pForcesSeedProperty != nullptr)
    {
        // A local stream, so this draw leaves no position behind in the generator. The offset of
        // 300 keeps its seed apart from the plain clock value.
        SRandomPosition stream = 0;
        FoldSeed(stream, uiSeconds + 300u);
        m_pForcesSeedProperty->SetInt(SeedFromTable(DrawRandom(stream)));
    }

    ApplySharedSettings();
    ApplyPropertyRecords(uiSeconds);

    // Init works on a copy, so m_nNoisePosition keeps the start value whatever Init does with its
    // argument.
    SRandomPosition noise = m_nNoisePosition;
    m_cNoise.Init(noise);

    // The first refresh reacts to the new properties (and takes the settings snapshot).
    Refresh();
}

CGenerator::~CGenerator()
{
    // The algorithms only point at properties that the container owns. They go here, in the body,
    // because the base class with the properties is destroyed after it.
    for (CGenerationAlgorithm*& pAlgorithm : m_apAlgorithms)
    {
        delete pAlgorithm;
        pAlgorithm = nullptr;
    }
    delete m_pBatchNode;
    m_pBatchNode = nullptr;
    m_cMessages.Clear();
}

// More than a reset of flags: the nodes are deleted as well, before the base class clears the
// changes. Do not call it where the present nodes must survive.
void CGenerator::ClearPropertyChanges()
{
    DeleteNodes();
    LumDisplayObject::ClearPropertyChanges();
}

// A generator reports the class id of the kind of node it makes, so generators of the same kind
// share one id. Without a template only the first word is set here.
LumTypeId CGenerator::GetTypeId() const
{
    if (m_pTemplate != nullptr)
        return m_pTemplate->GetKind().m_classId;
    LumTypeId id;
    id.m_auiWords[0] = 0x47454E45;  // "GENE"
    return id;
}

std::string CGenerator::GetTypeName() const
{
    return (m_pTemplate != nullptr ? m_pTemplate->GetTypeName() : std::string()) + " Generator";
}

// ---------------------------------------------------------------------------------------------
// Model file entries

void CGenerator::SaveXml(LumMasterXMLInterface& xml)
{
    // The entry names are the keys LoadXml asks for, so a name changed here must change there too,
    // and files already saved would lose that value.
    xml.WriteChildBool("m_bHasDescendants", m_bHasDescendants);
    xml.WriteChildBool("m_bHandDrawn", m_bHandDrawn);
    xml.WriteChildBool("m_bHandDrawnTarget", m_bHandDrawnTarget);
    xml.WriteChildBool("m_bHandDrawnSource", m_bHandDrawnSource);
    xml.WriteChildBool("m_bEverBeenLinked", m_bEverBeenLinked);
    xml.WriteChildBool("m_bCollapsed", m_bCollapsed);
    xml.WriteChildBool("m_bHiddenByCollapse", m_bHiddenByCollapse);
    xml.WriteChildInt("m_eFadePolicy", m_eFadePolicy);
    xml.WriteChildInt("m_nOrderValue", m_nOrderValue);
    // The batch node is optional, and its element is left out when there is none. The type name is
    // written first because LoadXml needs it to find the template from which to build the node.
    // GoToParent puts the cursor back for whatever the caller writes next.
    if (m_pBatchNode != nullptr && xml.AddChild("Batched"))
    {
        xml.WriteAttributeString("Type", m_pBatchNode->GetTypeName());
        m_pBatchNode->SaveXml(xml);
        xml.GoToParent();
    }
}

void CGenerator::LoadXml(LumMasterXMLInterface& xml)
{
    // -1 stands for a missing entry, so the present level is kept then; 0 is a valid level and is
    // applied.
    const int nLevel = xml.ReadChildInt("Level", -1);
    if (nLevel >= 0)
        SetLevel(nLevel);
    // Each read passes the member's present value as the fallback, so an entry absent from the
    // file changes nothing.
    m_bHasDescendants = xml.ReadChildBool("m_bHasDescendants", m_bHasDescendants);
    m_bHandDrawn = xml.ReadChildBool("m_bHandDrawn", m_bHandDrawn);
    m_bCollapsed = xml.ReadChildBool("m_bCollapsed", m_bCollapsed);
    m_bHiddenByCollapse = xml.ReadChildBool("m_bHiddenByCollapse", m_bHiddenByCollapse);
    m_eFadePolicy = xml.ReadChildInt("m_eFadePolicy", m_eFadePolicy);
    // These three flags are taken from the file only while the model is restoring. On any other
    // load they keep their present values, even when the file has entries for them.
    if (m_pModel != nullptr && m_pModel->GetActivity().IsRestoring())
    {
        m_bHandDrawnTarget = xml.ReadChildBool("m_bHandDrawnTarget", m_bHandDrawnTarget);
        m_bEverBeenLinked = xml.ReadChildBool("m_bEverBeenLinked", m_bEverBeenLinked);
        m_bHandDrawnSource = xml.ReadChildBool("m_bHandDrawnSource", m_bHandDrawnSource);
    }
    m_nOrderValue = xml.ReadChildInt("m_nOrderValue", m_nOrderValue);
    if (xml.GoToChild("Batched"))
    {
        const std::string type = xml.ReadAttributeString("Type", "&$UNKNOWN&$");
        CNode* pKind = m_pModel != nullptr ? m_pModel->FindNodeTemplateByName(type) : nullptr;
        // When no template matches the type name, the batch node already present stays as it is
        // and the element is skipped.
        if (pKind != nullptr)
        {
            // The old node is deleted only after a template was found, and the pointer is
            // overwritten at once, so it never keeps the address of the deleted node.
            delete m_pBatchNode;
            m_pBatchNode = CreateNodeLike(pKind);
            if (m_pBatchNode != nullptr)
            {
                // The node gets its generator before it reads its own entries, so it can already
                // reach it while loading.
                m_pBatchNode->SetGenerator(this);
                m_pBatchNode->LoadXml(xml);
            }
        }
        // Paired with the successful GoToChild, so it has to run whether or not a node was built.
        xml.GoToParent();
    }
}

// ---------------------------------------------------------------------------------------------
// Framework operations

void CGenerator::OnActionProperty(LumProperty* pProperty)
{
    if (pProperty != nullptr && pProperty == m_pRandomizeAllProperty)
        Randomize(nullptr);
    // The first node stands for all of them when looking up the handles; a generator without nodes
    // skips this step. There is no early return, so the base class sees every action too, also the
    // randomize button handled above.
    if (const CNodeHandles* pHandles = m_vNodes.empty() ? nullptr : HandlesOf(m_vNodes.front()))
        pHandles->OnPropertyButton(*m_vNodes.front(), pProperty, m_vProperties);
    LumDisplayObject::OnActionProperty(pProperty);
}

bool CGenerator::IsActionProperty(LumProperty* pProperty)
{
    if (LumDisplayObject::IsActionProperty(pProperty))
        return true;
    if (pProperty != nullptr && pProperty == m_pRandomizeAllProperty)
        return true;
    if (m_pTemplate == nullptr)
        return false;
    // The last word belongs to the template's editing object, which sees the whole property list.
    // It is asked only when neither the base class nor the randomize button has claimed the
    // property.
    return GeneratorEditing(*m_pTemplate).IsGeneratorActionProperty(*m_pTemplate, pProperty, m_vProperties);
}

bool CGenerator::HasRandomizeButton(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    // The generation seed, the forces seed and the slot seeds have the button regardless of any
    // record flag.
    if (pProperty == m_pGenerationSeedProperty || pProperty == m_pForcesSeedProperty || FindSlotSeed(pProperty) >= 0)
        return true;
    // Property r is described by record r, so the two lists must keep the same order. The loop
    // stops at the shorter one; a property beyond the records has no button.
    for (size_t r = 0; r < m_vProperties.size() && r < m_vPropertyRecords.size(); ++r)
    {
        if (m_vProperties[r] == pProperty)
            return m_vPropertyRecords[r].m_bFlagE1;
    }
    return false;
}

void CGenerator::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    if (m_pTemplate != nullptr)
        GeneratorEditing(*m_pTemplate).GetGeneratorPropertyGroups(*m_pTemplate, vGroups, m_vProperties);
}

void CGenerator::SetHidden(bool bHidden)
{
    LumDisplayObject::SetHidden(bHidden);
    // Set on every call, also when the hidden state was already the requested one.
    m_bChanged = true;
}

void CGenerator::ToggleHidden()
{
    LumDisplayObject::ToggleHidden();
    m_bChanged = true;
}

// ---------------------------------------------------------------------------------------------
// Nodes

CNode* CGenerator::NewNode()
{
    // The node is only built here. It belongs to the generator's lists after AddNode, and a caller
    // must expect null from a generator without a template.
    if (m_pTemplate == nullptr)
    {
        LumSysApp::PrintMessage("<error>Attempting to create nodes from an invalid generator %s\n", GetName().c_str());
        return nullptr;
    }
    return CreateNodeLike(m_pTemplate);
}

// Throws std::bad_alloc when either list cannot grow. The node is then in neither list, no model
// change has been noted, and the caller still has to dispose of it.
void CGenerator::AddNode(CNode* pNode)
{
    if (pNode == nullptr)
        return;
    // No exception may leave the section: out of memory, the node is not added and the caller
    // meets the failure outside.
    bool bAdded = false;
#pragma omp critical(SylvaGeneratorAddNode)
    {
        try
        {
            m_vNodes.push_back(pNode);
            try
            {
                m_vVisibleNodes.push_back(pNode);
                bAdded = true;
            }
            catch (const std::bad_alloc&)
            {
                // The second list failed after the first had grown. Taking the node out again
                // keeps it from being listed without being visible.
                m_vNodes.pop_back();
            }
        }
        catch (const std::bad_alloc&)
        {}
        // The counts are refreshed inside the section, so they match the lists before another
        // thread can add a node.
        m_uNodeCount = static_cast<uint32_t>(m_vNodes.size());
        m_uVisibleNodeCount = static_cast<uint32_t>(m_vVisibleNodes.size());
    }
    if (!bAdded)
        throw std::bad_alloc();
    if (m_pModel != nullptr)
        m_pModel->NoteNodeChange();
    // The node is not shared yet: its force records are added outside the section.
    const bool bAllow = m_sSettings.m_bAllowForces && !m_bIsTreeGenerator;
    // Every force group gets a record on the node, also a switched-off one, which is added as
    // disabled. On a tree generator all of them are added disabled, whatever the setting says. The
    // allow flag comes from the captured settings, not from the live property.
    for (const ForceGroup& group : m_vForceGroups)
    {
        const bool bEnabled = group.m_pProperty != nullptr && group.m_pProperty->m_bEnabled && bAllow;
        pNode->AddForceProperty(group.m_pForce, bEnabled);
    }
}

// Takes the node out of both lists but does not delete it. A node found in neither list is no
// error; the model is still told of a change.
void CGenerator::RemoveNode(CNode* pNode)
{
#pragma omp critical(SylvaGeneratorRemoveNode)
    {
        // Searched from both ends at once: a teardown takes nodes from the front or the back.
        const auto Remove = [pNode](std::vector<CNode*>& v) {
            // With four entries the order of the tests is 0, 3, 1, 2, and then lo meets hi. With
            // three it is 0, 2, 1, and the middle one is tested once more, which does no harm. An
            // empty list never enters the loop. Only the first match is erased, and the rest keep
            // their order.
            for (size_t lo = 0, hi = v.size(); lo < hi; ++lo)
            {
                if (v[lo] == pNode)
                {
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(lo));
                    return true;
                }
                if (v[--hi] == pNode)
                {
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(hi));
                    return true;
                }
            }
            return false;
        };
        if (Remove(m_vNodes))
        {
            m_uNodeCount = static_cast<uint32_t>(m_vNodes.size());
            m_bChanged = true;
        }
        // Handled apart from the full list, because the node may be missing from the visible one.
        // Only a removal from the full list marks the generator as changed.
        if (Remove(m_vVisibleNodes))
            m_uVisibleNodeCount = static_cast<uint32_t>(m_vVisibleNodes.size());
    }
    if (m_pModel != nullptr)
        m_pModel->NoteNodeChange();
}

// ---------------------------------------------------------------------------------------------
// Properties

LumProperty* CGenerator::GetProperty(int nIndex) const
{
    // An index out of range is reported and gives null. A null entry inside the range is returned
    // without a message, so callers test the result either way.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vProperties.size())
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR]Property for index '%d' on generator '%s' not found.\n", nIndex,
                                GetName().c_str());
        return nullptr;
    }
    return m_vProperties[static_cast<size_t>(nIndex)];
}

LumBezierSpline* CGenerator::GetPropertyCurve(int nIndex)
{
    LumProperty* pProperty = GetProperty(nIndex);
    if (pProperty == nullptr || !pProperty->IsCurve())
        return nullptr;
    auto* pCurve = static_cast<CSplineProperty*>(pProperty);
    // The profile curve may not exist yet, so it is made before its address is given out. The
    // property keeps ownership, and the caller must not delete the curve.
    pCurve->EnsureCurve();
    return pCurve->m_pProfileCurve.get();
}

void CGenerator::SetPropertyIntAt(int nValue, int nIndex)
{
    // Unlike GetProperty, a bad index is ignored without a message.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vProperties.size() || m_vProperties[nIndex] == nullptr)
        return;
    m_vProperties[nIndex]->SetInt(nValue);
    // The generator reacts to the new value first; the nodes are marked afterwards, so they are
    // recomputed from the refreshed state.
    Refresh();
    MarkAllNodesDirty();
}

bool CGenerator::IsPropertyShownAt(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vProperties.size())
        return false;
    return IsPropertyShown(m_vProperties[nIndex]);
}

bool CGenerator::HasChangedProperties() const
{
    for (LumProperty* pProperty : m_vProperties)
    {
        if (pProperty != nullptr && pProperty->IsChanged())
            return true;
    }
    return false;
}

void CGenerator::GetEnabledCollectionIds(std::vector<int32_t>& vIds) const
{
    // The helper fills a vector of int, hence the detour. The ids are appended, and whatever vIds
    // already held stays.
    std::vector<int> v;
    CollectObjectToggleIds(m_vCollectionToggles, v);
    vIds.insert(vIds.end(), v.begin(), v.end());
}

bool CGenerator::AnyCollectionEnabled() const
{
    return AnyObjectToggleOn(m_vCollectionToggles);
}

namespace {

// The rows' first ints, out of line: most generators have no mask rows, and their calls stay short.
__attribute__((noinline)) void AppendMaskIds(const LumMultiProperty& masks, std::vector<int32_t>& vIds)
{
    for (int r = 0; r < masks.GetRowCount(); ++r)
    {
        std::vector<LumProperty*> vRow = masks.GetRow(r);
        // Rows that are empty or start with a null entry are skipped, so a position in vIds need
        // not equal the row number.
        if (!vRow.empty() && vRow[0] != nullptr)
            vIds.push_back(vRow[0]->GetInt());
    }
}

}  // namespace

void CGenerator::GetMaskIds(std::vector<int32_t>& vIds) const
{
    if (HasMaskRows())
        AppendMaskIds(*m_pMasksProperty, vIds);
}

bool CGenerator::HasMaskRows() const
{
    return m_pMasksProperty != nullptr && m_pMasksProperty->GetRowCount() > 0;
}

void CGenerator::CaptureDeferredSettings()
{
    // Does nothing unless an earlier capture was put off. The capture looks at the model again, so
    // while the model still defers, it stays pending.
    if (m_bCaptureDeferred)
        CaptureComputeSettings();
}

// Copies the property values into m_sSettings, from which ReadInt and ReadBool answer on compute
// threads without touching the property objects. Everything is gathered in a local first and moved
// over at the end. It has to run again after a property changes, or the readers keep seeing the
// old values.
void CGenerator::CaptureComputeSettings()
{
    // Cleared before the deferral test, so data derived from the old settings is dropped even when
    // the capture itself is put off.
    m_bNewNodeStepsReady = false;
    m_bRowSumsReady = false;
    m_bCaptureDeferred = m_pModel != nullptr && m_pModel->GetActivity().m_bDeferCaptures;
    if (m_bCaptureDeferred)
        return;
    SComputeSettings s;
    if (m_pGenerationSeedProperty != nullptr)
        s.m_uGenerationSeed = static_cast<uint32_t>(m_pGenerationSeedProperty->GetInt());
    if (m_pForcesSeedProperty != nullptr)
        s.m_uForcesSeed = static_cast<uint32_t>(m_pForcesSeedProperty->GetInt());
    if (m_pExtendParentProperty != nullptr)
        s.m_nExtendParent = m_pExtendParentProperty->GetInt();
    if (m_pAnchorsProperty != nullptr)
        s.m_nAnchors = m_pAnchorsProperty->GetInt();
    if (m_pAllowForcesProperty != nullptr)
        s.m_bAllowForces = m_pAllowForcesProperty->GetRawValue().m_ucBool != 0;
    s.m_bSharesPrimaryChoice =
        m_pTemplate != nullptr && GeneratorEditing(*m_pTemplate).SharesPrimaryChoice(*m_pTemplate, m_vProperties);
    for (const SSlotSeed& seed : m_vSlotSeeds)
        s.m_vSlotSeeds.push_back(seed.m_pProperty != nullptr ? static_cast<uint32_t>(seed.m_pProperty->GetInt()) : 0u);
    // Both vectors are indexed like m_vProperties. A null property keeps default entries; a multi
    // property fills only its rows, any other only its raw value.
    s.m_vRecordValues.resize(m_vProperties.size());
    s.m_vRecordRows.resize(m_vProperties.size());
    for (size_t r = 0; r < m_vProperties.size(); ++r)
    {
        LumProperty* pProperty = m_vProperties[r];
        if (pProperty == nullptr)
            continue;
        if (!pProperty->IsMulti())
        {
            s.m_vRecordValues[r] = pProperty->GetRawValue();
            continue;
        }
        auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
        for (int nRow = 0; nRow < pMulti->GetRowCount(); ++nRow)
        {
            SRowValues row;
            std::vector<LumProperty*> vRow = pMulti->GetRow(nRow);
            row.m_nChildCount = static_cast<int>(vRow.size());
            for (size_t c = 0; c < vRow.size(); ++c)
            {
                LumProperty* pChild = vRow[c];
                if (pChild == nullptr)
                    continue;
                // A curve is taken as the weight in whatever column it stands, and the last one
                // wins. Other children give ids only in columns 0 to 2. A row of an integer and a
                // curve yields m_anIds[0], the weight and a child count of 2.
                if (pChild->IsCurve())
                    row.m_pWeight = static_cast<CSplineProperty*>(pChild);
                else if (c < 3)
                    row.m_anIds[c] = pChild->GetInt();
            }
            s.m_vRecordRows[r].push_back(row);
        }
    }
    std::vector<LumProperty*> vAll;
    GetPropertyList(vAll, false);
    auto valueOf = [](LumProperty* pProperty, int32_t& nValue) {
        // Only integer and boolean properties enter the table, booleans as 0 or 1. For anything
        // else ReadInt and ReadBool find no entry.
        if (pProperty->IsCurve() || pProperty->IsMulti())
            return false;
        if (pProperty->GetType() == LUM_PROPERTY_INTEGER)
            nValue = pProperty->GetInt();
        else if (pProperty->GetType() == LUM_PROPERTY_BOOLEAN)
            nValue = pProperty->GetRawValue().m_ucBool != 0 ? 1 : 0;
        else
            return false;
        return true;
    };
    // The table is filled again in the last capture's block, sized for as many entries as
    // the last capture made (the first for every property).
    const size_t nLast = m_sSettings.m_mapValues.size();
    // The entry count had to be read before this move, since the old table gives up its contents
    // here.
    s.m_mapValues = std::move(m_sSettings.m_mapValues);
    s.m_mapValues.Reset(nLast != 0 ? nLast : vAll.size());
    for (LumProperty* pProperty : vAll)
    {
        int32_t nValue = 0;
        if (valueOf(pProperty, nValue))
            s.m_mapValues.Insert(pProperty, nValue);
    }
    // The new-node plan reads the record table, its record count, the number of seed slots and
    // the property list alone: while they stay, the last capture's plan does.
    SComputeSettings& last = m_sSettings;
    // The address of the record table serves as its identity, which works only for a table shared
    // between generators. A generator with its own copy is planned anew on each capture.
    const std::vector<SPropertyRecord>* pTable = &m_vPropertyRecords.Get();
    if (last.m_bNewNodeRecordsPlanned && !m_vPropertyRecords.IsOwnCopy() && last.m_pPlannedTable == pTable &&
        last.m_vNewNodeRecords.size() == pTable->size() && last.m_uPlannedRecordCount == m_uPropertyRecordCount &&
        last.m_nPlannedSlotSeeds == m_vSlotSeeds.size() && last.m_vPlannedProperties == m_vProperties)
    {
        // Taking the plan out of the last capture is allowed because all of m_sSettings is
        // replaced below. The comparisons above had to come first, as they still read these
        // members.
        s.m_vNewNodeRecords = std::move(last.m_vNewNodeRecords);
        s.m_bNewNodeRecordsPlanned = true;
        s.m_bNewNodeInvalidatesNode = last.m_bNewNodeInvalidatesNode;
        s.m_bNewNodeInvalidatesGeometry = last.m_bNewNodeInvalidatesGeometry;
        s.m_vPlannedProperties = std::move(last.m_vPlannedProperties);
    }
    else
    {
        PlanNewNodeRecords(s);
        if (s.m_bNewNodeRecordsPlanned)
            s.m_vPlannedProperties = m_vProperties;
    }
    // These values are the key that the next capture compares to decide whether the plan can be
    // kept. Anything new that the planning reads must be added here and to the condition.
    s.m_pPlannedTable = pTable;
    s.m_uPlannedRecordCount = m_uPropertyRecordCount;
    s.m_nPlannedSlotSeeds = m_vSlotSeeds.size();
    m_sSettings = std::move(s);
}

// The captured value wins, even outside a parallel region, so an edit shows up only after the next
// capture.
int32_t CGenerator::ReadInt(const LumProperty* pProperty) const
{
    if (pProperty == nullptr)
        return 0;
    if (const int32_t* pValue = m_sSettings.m_mapValues.Find(pProperty))
        return *pValue;
    // A property missing from the table gives 0 inside a parallel region, because the live
    // property must not be read from there. Elsewhere its present value is used.
    return omp_in_parallel() ? 0 : const_cast<LumProperty*>(pProperty)->GetInt();
}

bool CGenerator::ReadBool(const LumProperty* pProperty) const
{
    if (pProperty == nullptr)
        return false;
    if (const int32_t* pValue = m_sSettings.m_mapValues.Find(pProperty))
        return *pValue != 0;
    // The same rule as in ReadInt: inside a parallel region a missing entry counts as false.
    return omp_in_parallel() ? false : const_cast<LumProperty*>(pProperty)->GetRawValue().m_ucBool != 0;
}

// ---------------------------------------------------------------------------------------------
// Small services

void CGenerator::ClearNodeEditsBelowRoot()
{
    // A generator at level 0 keeps its node edits.
    if (m_nLevel != 0)
        ClearNodeEdits();
}

void CGenerator::SetHandDrawn(bool bOn)
{
    // Switching off changes just the flag. Forces disabled by an earlier switching on are not
    // enabled again here.
    m_bHandDrawn = bOn;
    if (!bOn)
        return;
    if (m_pAllowForcesProperty != nullptr)
        m_pAllowForcesProperty->SetBool(false);
    if (m_pTemplate != nullptr)
        HandDrawingOrDefault(*m_pTemplate).OnHandDrawn(*m_pTemplate, m_vProperties);
}

void CGenerator::ResetGenerationMode(int nCount)
{
    if (m_pFirstProperty == nullptr)
        return;
    m_nMode = MODE_CLASSIC;
    if (m_apAlgorithms[MODE_CLASSIC] != nullptr)
        m_apAlgorithms[MODE_CLASSIC]->ResetToCount(nCount);
}

void CGenerator::TemplatePropertyHook(int nA, int nB)
{
    if (m_pTemplate != nullptr)
        GeneratorEditing(*m_pTemplate).OnGeneratorProperties(*m_pTemplate, m_vProperties, nA, nB);
}

void CGenerator::ResetLightmapScalars()
{
    if (m_pTemplate != nullptr)
        GeneratorEditing(*m_pTemplate).ResetLightmapScalars(*m_pTemplate, m_vProperties);
}

void CGenerator::CopyPropertiesFrom(CGenerator* pOther)
{
    // The two property lists are matched by the template's editing object, so both generators must
    // have the very same template. Otherwise nothing is copied and nothing is reported.
    if (pOther != nullptr && pOther->m_pTemplate == m_pTemplate && m_pTemplate != nullptr)
        GeneratorEditing(*m_pTemplate).CopyGeneratorProperties(*m_pTemplate, m_vProperties, pOther->m_vProperties);
}

// Carries over the name and the display state, not the property values, which are the business of
// CopyPropertiesFrom. Through SetHidden the target is also marked as changed.
void CGenerator::CopySettingsTo(CGenerator* pTarget) const
{
    if (pTarget == nullptr)
        return;
    pTarget->SetHidden(IsHiddenSelf());
    pTarget->SetName(GetName());
    pTarget->m_bCollapsed = m_bCollapsed;
    pTarget->m_bHiddenByCollapse = m_bHiddenByCollapse;
    pTarget->m_bHasDescendants = m_bHasDescendants;
    // Reset rather than copied: the target starts with this flag off whatever the source has.
    pTarget->m_bDescendantsHidden = false;
}

std::string CGenerator::GetSuffixedTypeName() const
{
    return m_pTemplate != nullptr ? GeneratorEditing(*m_pTemplate).GetSuffixedTypeName(*m_pTemplate, m_vProperties)
                                  : std::string();
}

void CGenerator::ResetWindCurves()
{
    if (m_pTemplate == nullptr)
        return;
    GeneratorEditing(*m_pTemplate).ResetWindCurves(*m_pTemplate, m_vProperties);
    m_cMessages.Clear();
    m_bChanged = true;
    // Only the visible nodes are invalidated; the others are not touched here.
    for (CNode* pNode : m_vVisibleNodes)
        pNode->Invalidate();
}

void CGenerator::DecreaseGenerationAmount()
{
    if (CGenerationAlgorithm* pAlgorithm = GetSelectedAlgorithm())
        pAlgorithm->DecreaseAmount(m_nMode);
    // The update and the property bar refresh are requested even when the mode has no algorithm.
    // Without a running application object they are skipped.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestUpdate();
        pApp->RequestPropertyBarRefresh(false, false);
    }
}

void CGenerator::IncreaseGenerationAmount()
{
    if (CGenerationAlgorithm* pAlgorithm = GetSelectedAlgorithm())
        pAlgorithm->IncreaseAmount(m_nMode);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestUpdate();
        pApp->RequestPropertyBarRefresh(false, false);
    }
}

bool CGenerator::SelectedAlgorithmUsesParentShape() const
{
    const CGenerationAlgorithm* pAlgorithm = GetSelectedAlgorithm();
    return pAlgorithm != nullptr && pAlgorithm->UsesParentShape();
}

CGenerationAlgorithm* CGenerator::GetAlgorithm(int nMode) const
{
    // Guards the table access. A mode within the range can still give null when its slot is empty.
    if (nMode < 0 || nMode >= kAlgorithmCount)
        return nullptr;
    return m_apAlgorithms[nMode];
}

LumProperty* CreateCurvePropertyIn(LumPropertyContainer* pContainer, const std::string& name, bool)
{
    // Only a generator may receive such a property. A null container fails the cast as well and
    // gives null.
    if (dynamic_cast<CGenerator*>(pContainer) == nullptr)
        return nullptr;
    auto* pCurve = new CSplineProperty(name, pContainer);
    // The container may refuse the property. It is then handed to the container's DeleteProperty,
    // and the caller gets null. On success the container owns the property, and the returned
    // pointer is only for use.
    if (!pContainer->AddProperty(pCurve))
    {
        pContainer->DeleteProperty(pCurve);
        return nullptr;
    }
    pCurve->MarkAsCurveType();
    pCurve->OnEdited();
    // The new list curve takes its preset at once (EnsureListCurve's first one would be replaced).
    if (pCurve->m_vecParentCurves.empty())
        pCurve->m_vecParentCurves.emplace_back();
    // The list has an entry by now, so front() is valid. An entry that was already there has its
    // curve replaced by preset 1 too.
    pCurve->m_vecParentCurves.front().SetPreset(1);
    return pCurve;
}
