// The generator's reaction to changed properties (the container update), the seeding of one
// node, the dispatch of one record's value to one node and the per-compute preparation.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "dadedor/generation/GenerationAlgorithm.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodePropertyTables.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

const char* const kSeedReferenceMessage =
    "<error>[INTERNAL ERROR] '%s' seed reference greater than the number of reported seeds.\n";

// Fewer visible nodes than this are re-seeded on the calling thread: waking a team costs more
// than seeding them, and a model being read has no visible nodes yet.
constexpr int kParallelSeedNodes = 64;

bool Changed(LumProperty* pProperty)
{
    return pProperty != nullptr && pProperty->IsChanged();
}

std::atomic<bool> s_bDirectNewNodeRecords{true};

// The position n >= 1 draws of DrawRandom leave from start.
inline SRandomPosition PositionAfterDraws(SRandomPosition start, uint32_t n)
{
    // A start past the table's end goes to 0 at the first draw.
    if (start > kRandomTableSize - 1)
        return (n - 1u) % kRandomTableSize;
    return static_cast<SRandomPosition>((static_cast<uint64_t>(start) + n) % kRandomTableSize);
}

// Whether the first n positions are n different ones.
bool DistinctPositions(SRandomPosition* const* apPositions, size_t n)
{
    for (size_t i = 1; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            if (apPositions[i] == apPositions[j])
                return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Seeding one node

inline __attribute__((always_inline)) bool CGenerator::NewNodeStepBits(const SNewNodeStep& step,
                                                                       const LumBezierSpline::SSamplePoint& own,
                                                                       bool bOwn, SRandomPosition* const* apSeeds,
                                                                       uint32_t& uBits)
{
    float v = 0.0f;
    bool bDraw = true;
    switch (step.m_eStep)
    {
    case NEW_NODE_STEP_BITS:
        uBits = step.m_uBits;
        return true;
    case NEW_NODE_STEP_VALUE_DRAWN:
        v = step.m_fValue;
        break;
    case NEW_NODE_STEP_OWN_CURVE:
    case NEW_NODE_STEP_OWN_CURVE_DRAWN:
    {
        // CSplineProperty::EvaluateRandomized's operations over the product of the one parent curve.
        float x = 1.0f;
        if (bOwn)
            x *= step.m_pParentCurve->SampleValueAt(own);
        if (step.m_bClampInput)
            x = std::clamp(x, 0.0f, 1.0f);
        v = x * step.m_fValue;
        bDraw = step.m_eStep == NEW_NODE_STEP_OWN_CURVE_DRAWN;
        break;
    }
    default:
        return false;
    }
    if (bDraw)
    {
        const float fVariance = step.m_fVariance;
        v += 2.0f * fVariance * DrawRandom(*apSeeds[step.m_uSlot]) - fVariance;
    }
    uBits = step.m_bInteger ? static_cast<uint32_t>(LumSaturateInt(v + 0.5f)) : NodeFloatToBits(v);
    return true;
}

void CGenerator::ApplySeedsAndCurves(CNode* pNode, bool bForcesChanged, bool bAll)
{
    if (pNode == nullptr)
        return;
    // Single-threaded callers may have set properties without a refresh.
    if (IsStale() && !omp_in_parallel())
        Refresh();
    SApplyContext context;
    context.m_bDeferSideEffects = omp_in_parallel() != 0;
    ApplySeedsAndCurves(pNode, bForcesChanged, bAll, context);
    if (context.m_bRemoveControlPoints && !context.m_bDeferSideEffects && m_pModel != nullptr)
        m_pModel->RemoveControlPoints(pNode, false);
}

void CGenerator::ApplySeedsAndCurves(CNode* pNode, bool bForcesChanged, bool bAll, SApplyContext& context)
{
    if (pNode->IsHidden() || (m_pModel != nullptr && m_pModel->m_bLocked))
        return;
    const uint32_t h = pNode->GetSeedHash();
    PrepareNodeFrame(pNode, context);
    // The slots' positions from the frame just made (SeedPosition's answer for its node); the
    // bounds in locals, as the stores could reach the lists as far as the compiler knows.
    const size_t nSlots = std::min(m_vSlotSeeds.size(), m_sSettings.m_vSlotSeeds.size());
    const SSlotSeed* const pSlots = m_vSlotSeeds.data();
    const uint32_t* const pSlotSeeds = m_sSettings.m_vSlotSeeds.data();
    for (size_t i = 0; i < nSlots; ++i)
    {
        if (!bAll && !pSlots[i].m_bChanged)
            continue;
        SRandomPosition* const pSeed =
            i < context.m_nSeeds ? context.m_apSeeds[i] : SeedPosition(pNode, static_cast<int>(i), context);
        if (pSeed != nullptr)
            *pSeed = (h * pSlotSeeds[i]) % 9999u;
    }
    if (pNode->IsTreeRoot())
        pNode->SetLocalSizeScalar(EvaluateNodeValue(pNode, m_pSizeScalarProperty, nullptr, 0.0f));
    // A node that has computed keeps its state when the records of the changed slots give it
    // the values it has: their invalidations are made only when a value, or a record's own
    // property (whose curve the node may sample while it computes), changed.
    const bool bCompare = !bAll && pNode->WritesValuesInPlace() && (pNode->GetModelFlags() & CNode::MODEL_COMPUTED) != 0;
    // A new node (never computed, no children) is invalidated whole at the end (bAll): the
    // records' invalidations would only repeat that, record by record.
    const bool bNew = bAll && (pNode->GetModelFlags() & CNode::MODEL_COMPUTED) == 0 && pNode->GetChildCount() == 0;
    context.m_bGatherInvalidation = bCompare || bNew;
    context.m_bInvalidateNode = context.m_bInvalidateGeometry = false;
    bool bValuesChanged = false;
    const bool bDirect = bNew && context.m_bValuesInPlace && context.m_pValues != nullptr &&
                         m_sSettings.m_bNewNodeRecordsPlanned && !m_vPropertyRecords.IsOwnCopy() &&
                         m_sSettings.m_vNewNodeRecords.size() == m_vPropertyRecords.size() &&
                         s_bDirectNewNodeRecords.load(std::memory_order_relaxed);
    if (bDirect)
        ApplyRecordsToNewNode(pNode, context);
    // A computed node's record whose property did not change is first evaluated by its new-node
    // step (the dispatch's value and draws): one that gives the value the node has changes
    // nothing, as the dispatch would find. Any other goes through the dispatch, with its slot's
    // position as it was before the step.
    const bool bSteps = bCompare && m_bNewNodeStepsReady && m_vNewNodeSteps.size() == m_vPropertyRecords.size() &&
                        context.m_bValuesInPlace && context.m_pValues != nullptr &&
                        m_vNewNodeSteps.size() <= static_cast<size_t>(std::max(context.m_nValues, 0)) &&
                        context.m_pFrameNode == pNode && context.m_nChain > 0 &&
                        s_bDirectNewNodeRecords.load(std::memory_order_relaxed);
    const float fOwn = context.m_afChain[0];
    const LumBezierSpline::SSamplePoint own = LumBezierSpline::SamplePoint(fOwn);
    for (size_t r = 0; r < m_vPropertyRecords.size() && !bDirect; ++r)
    {
        const SPropertyRecord& record = m_vPropertyRecords[r];
        const int nSeed = GeneratorRecord::SeedReference(record);
        const bool bSeedChanged =
            nSeed >= 0 && static_cast<size_t>(nSeed) < m_vSlotSeeds.size() && m_vSlotSeeds[nSeed].m_bChanged;
        if (!bAll && !bSeedChanged)
            continue;
        // A record that writes a linked value counts as changed below: it takes the dispatch.
        if (bSteps && !record.m_bCurveFlagC7 && !RecordPropertyChanged(r))
        {
            const SNewNodeStep& step = m_vNewNodeSteps[r];
            const bool bDrawn =
                step.m_eStep == NEW_NODE_STEP_VALUE_DRAWN || step.m_eStep == NEW_NODE_STEP_OWN_CURVE_DRAWN;
            SRandomPosition* pSlot =
                bDrawn && step.m_uSlot < context.m_nSeeds ? context.m_apSeeds[step.m_uSlot] : nullptr;
            if (!bDrawn || pSlot != nullptr)
            {
                const SRandomPosition uSlot = pSlot != nullptr ? *pSlot : 0u;
                uint32_t uBits = 0;
                if (NewNodeStepBits(step, own, fOwn > -100.0f, context.m_apSeeds.data(), uBits))
                {
                    if (uBits == context.m_pValues[r].GetRawValue())
                        continue;
                    if (pSlot != nullptr)
                        *pSlot = uSlot;
                }
            }
        }
        const SNodeValue* pValue = bCompare ? pNode->GetNodeValue(static_cast<int>(r)) : nullptr;
        const uint32_t uBefore = pValue != nullptr ? pValue->GetRawValue() : 0u;
        const bool bNodeBefore = context.m_bInvalidateNode;
        const bool bGeometryBefore = context.m_bInvalidateGeometry;
        ApplyRecordToNode(pNode, static_cast<int>(r), context);
        if (!bCompare)
            continue;
        // Linked values are not compared: a record that writes one counts as changed.
        const bool bLinked = record.m_bCurveFlagC7 || (GeneratorRecord::IsRow(record) && record.m_bGeometryColumn);
        const bool bRecordChanged =
            pValue == nullptr || pValue->GetRawValue() != uBefore || bLinked || RecordPropertyChanged(r);
        bValuesChanged = bValuesChanged || bRecordChanged;
        // A record that gave the value the node has invalidates nothing.
        if (!bRecordChanged)
        {
            context.m_bInvalidateNode = bNodeBefore;
            context.m_bInvalidateGeometry = bGeometryBefore;
        }
    }
    context.m_bGatherInvalidation = false;
    // A node placed again compares what its children read of it, so the geometry marks of its
    // subtree that a geometry record alone would make are left to that comparison. Only the
    // records whose values changed count: where those are geometry records alone (other
    // records of the changed slots may place the node), the node is built again without being
    // placed, the comparison made around the build (CNode::InvalidateGeometry).
    if (bCompare && bValuesChanged)
    {
        if (context.m_bInvalidateNode)
            pNode->InvalidateOwnValues();
        else if (context.m_bInvalidateGeometry)
            pNode->InvalidateGeometry();
    }
    if (!bForcesChanged && !bAll)
        return;
    const bool bAllow = m_sSettings.m_bAllowForces && !pNode->IsTreeRoot() && !m_bIsTreeGenerator;
    SRandomPosition& forces = pNode->GetForceRandomPosition();
    forces = (h * m_sSettings.m_uForcesSeed) % 9999u;
    for (size_t i = 0; i < m_vForceGroups.size(); ++i)
    {
        CSplineProperty* pGroup = m_vForceGroups[i].m_pProperty;
        if (pGroup == nullptr)
            continue;
        const float v = EvaluateNodeValue(pNode, pGroup, &forces, 0.0f);
        pNode->SetForceProperty(static_cast<int>(i), pGroup->m_bEnabled && bAllow, v, pGroup->m_pProfileCurve.get());
    }
    pNode->Invalidate();
}

bool CGenerator::SetDirectNewNodeRecords(bool bDirect)
{
    return s_bDirectNewNodeRecords.exchange(bDirect, std::memory_order_relaxed);
}

void CGenerator::PlanNewNodeRecords(SComputeSettings& settings) const
{
    settings.m_vNewNodeRecords.assign(m_vPropertyRecords.size(), SNewNodeRecord());
    settings.m_bNewNodeInvalidatesNode = settings.m_bNewNodeInvalidatesGeometry = false;
    settings.m_bNewNodeRecordsPlanned = !m_vPropertyRecords.IsOwnCopy();
    if (!settings.m_bNewNodeRecordsPlanned)
        return;
    const size_t nRecords = std::min<size_t>({m_vPropertyRecords.size(), m_vProperties.size(), m_uPropertyRecordCount});
    for (size_t r = 0; r < nRecords; ++r)
    {
        const SPropertyRecord& record = m_vPropertyRecords[r];
        const LumProperty* pProperty = m_vProperties[r];
        const int nSeed = GeneratorRecord::SeedReference(record);
        // What ApplyRecordToNode and ApplyPropertyToNode do besides writing the value stays
        // with them: messages, linked values and random scales.
        if (nSeed >= 0 && static_cast<size_t>(nSeed) >= m_vSlotSeeds.size())
            continue;
        SNewNodeRecord& entry = settings.m_vNewNodeRecords[r];
        if (GeneratorRecord::IsRow(record))
        {
            // ApplyMultiPropertyToNode gathers the row's invalidations itself.
            entry.m_eKind = NEW_NODE_ROW;
            entry.m_nSeed = nSeed;
            continue;
        }
        if (GeneratorRecord::IsCurve(record))
        {
            if (pProperty == nullptr || !pProperty->IsCurve() || record.m_bFlagC1 || record.m_bCurveFlagC7)
                continue;
            entry.m_eKind = NEW_NODE_CURVE;
            entry.m_pCurve = static_cast<const CSplineProperty*>(pProperty);
            entry.m_nSeed = nSeed;
        }
        else
        {
            entry.m_eKind = NEW_NODE_VALUE;
        }
        entry.m_bRefits = record.m_bRefitsHandDrawn;
        settings.m_bNewNodeInvalidatesNode = settings.m_bNewNodeInvalidatesNode || record.m_bInvalidatesNode;
        settings.m_bNewNodeInvalidatesGeometry = settings.m_bNewNodeInvalidatesGeometry || record.m_bInvalidatesGeometry;
    }
}

void CGenerator::PrepareNewNodeSteps()
{
    m_bNewNodeStepsReady = false;
    m_nNewNodeStepSeeds = 0;
    const SComputeSettings& s = m_sSettings;
    PrepareRowSums();
    if (!s.m_bNewNodeRecordsPlanned || m_vPropertyRecords.IsOwnCopy() ||
        s.m_vNewNodeRecords.size() != m_vPropertyRecords.size())
        return;
    const size_t nSeeds = std::min(m_vSlotSeeds.size(), SApplyContext::kSeedSlots);
    const size_t nSteps = s.m_vNewNodeRecords.size();
    m_vNewNodeSteps.assign(nSteps, SNewNodeStep());
    for (size_t r = 0; r < nSteps; ++r)
    {
        const SNewNodeRecord& entry = s.m_vNewNodeRecords[r];
        SNewNodeStep& step = m_vNewNodeSteps[r];
        // A refit goes with its plan entry.
        if (entry.m_bRefits)
            continue;
        if (entry.m_eKind == NEW_NODE_VALUE)
        {
            step.m_eStep = NEW_NODE_STEP_BITS;
            step.m_uBits = r < s.m_vRecordValues.size() ? static_cast<uint32_t>(s.m_vRecordValues[r].m_nInt) : 0u;
            continue;
        }
        if (entry.m_eKind != NEW_NODE_CURVE)
            continue;
        const CSplineProperty& curve = *entry.m_pCurve;
        if (!curve.m_bHasParentCurves)
        {
            // EvaluateNodeValue answers the value itself: no curve is read and nothing drawn.
            step.m_eStep = NEW_NODE_STEP_BITS;
            step.m_uBits = curve.m_bInteger ? static_cast<uint32_t>(LumSaturateInt(curve.m_fValue))
                                            : NodeFloatToBits(curve.m_fValue);
            continue;
        }
        // One parent curve is read at the node's own percent; a seed slot past the frame's, a
        // Gaussian draw or cohesion stay with the plan's evaluation.
        const bool bSeed = entry.m_nSeed >= 0;
        if (curve.m_vecParentCurves.size() != 1 || (bSeed && static_cast<size_t>(entry.m_nSeed) >= nSeeds))
            continue;
        const bool bDrawn = curve.m_bHasVariance && bSeed;
        if (bDrawn && (curve.m_eDistribution != 0 || curve.m_fCohesion != 0.0f))
            continue;
        const LumBezierSpline& parent = curve.m_vecParentCurves[0];
        parent.PrepareSamples();
        step.m_bClampInput = curve.m_bClampInput;
        step.m_bInteger = curve.m_bInteger;
        step.m_fValue = curve.m_fValue;
        step.m_fVariance = curve.m_fVariance;
        if (bDrawn)
        {
            step.m_uSlot = static_cast<uint8_t>(entry.m_nSeed);
            m_nNewNodeStepSeeds = std::max(m_nNewNodeStepSeeds, static_cast<size_t>(entry.m_nSeed) + 1);
        }
        if (parent.GetShapeClass() != LumBezierSpline::ShapeConstantOne)
        {
            step.m_eStep = bDrawn ? NEW_NODE_STEP_OWN_CURVE_DRAWN : NEW_NODE_STEP_OWN_CURVE;
            step.m_pParentCurve = &parent;
            continue;
        }
        // A product of 1 at any percent, clamped or not: the value itself before the draw.
        const float x = 1.0f;
        const float v = (curve.m_bClampInput ? std::clamp(x, 0.0f, 1.0f) : x) * curve.m_fValue;
        if (bDrawn)
        {
            step.m_eStep = NEW_NODE_STEP_VALUE_DRAWN;
            step.m_fValue = v;
            continue;
        }
        step.m_eStep = NEW_NODE_STEP_BITS;
        step.m_uBits = curve.m_bInteger ? static_cast<uint32_t>(LumSaturateInt(v + 0.5f)) : NodeFloatToBits(v);
    }
    m_vNewNodeWrites.clear();
    m_vNewNodeDraws.clear();
    m_vNewNodeDrawGroups.clear();
    m_vNewNodeRuns.clear();
    m_vNewNodeBits.assign(nSteps, SNodeValue());
    // The slots a step that ends a run may draw from: none for a plain value; its plan entry's
    // slot (none without one) for a curve and for a row without a linked value, where that slot
    // is one of the drawn ones (whose positions the steps check to be distinct); every slot for
    // any other step. A refit only lets the node's control points go. A slot's draws are made
    // before the first step after them that may draw from it; the draws of the other slots wait
    // for a later run (each writes only its own value, which no such step reads).
    constexpr uint32_t kEverySlot = 0xFFFFFFFFu;
    const auto slotsOf = [&](size_t r) -> uint32_t {
        const SNewNodeRecord& entry = s.m_vNewNodeRecords[r];
        if (entry.m_eKind == NEW_NODE_VALUE)
            return 0u;
        const bool bOwnSlot = entry.m_eKind == NEW_NODE_CURVE ||
                              (entry.m_eKind == NEW_NODE_ROW && !m_vPropertyRecords[r].m_bGeometryColumn);
        if (!bOwnSlot)
            return kEverySlot;
        if (entry.m_nSeed < 0)
            return 0u;
        return static_cast<size_t>(entry.m_nSeed) < m_nNewNodeStepSeeds ? 1u << entry.m_nSeed : kEverySlot;
    };
    std::vector<SNewNodeDraw> vWaiting;
    const auto endRun = [&](uint32_t uEnd, uint32_t uSlots) {
        std::stable_sort(vWaiting.begin(), vWaiting.end(),
                         [](const SNewNodeDraw& a, const SNewNodeDraw& b) { return a.m_uSlot < b.m_uSlot; });
        size_t nLeft = 0;
        for (size_t i = 0; i < vWaiting.size();)
        {
            const uint8_t uSlot = vWaiting[i].m_uSlot;
            size_t nEnd = i;
            while (nEnd < vWaiting.size() && vWaiting[nEnd].m_uSlot == uSlot)
                ++nEnd;
            if ((uSlots >> uSlot & 1u) == 0)
            {
                // Left for a later run, in record order.
                std::move(vWaiting.begin() + static_cast<std::ptrdiff_t>(i), vWaiting.begin() + static_cast<std::ptrdiff_t>(nEnd),
                          vWaiting.begin() + static_cast<std::ptrdiff_t>(nLeft));
                nLeft += nEnd - i;
                i = nEnd;
                continue;
            }
            const size_t nFirst = m_vNewNodeDraws.size();
            for (size_t k = i; k < nEnd; ++k)
            {
                m_vNewNodeDraws.push_back(vWaiting[k]);
                m_vNewNodeDraws.back().m_uOffset = static_cast<uint16_t>(k - i);
            }
            // The float draws first, each kind in record order.
            const auto itBegin = m_vNewNodeDraws.begin() + static_cast<std::ptrdiff_t>(nFirst);
            const auto itFloats = std::stable_partition(itBegin, m_vNewNodeDraws.end(),
                                                        [](const SNewNodeDraw& d) { return !d.m_bInteger; });
            m_vNewNodeDrawGroups.push_back(SNewNodeDrawGroup{static_cast<uint32_t>(nEnd - i),
                                                             static_cast<uint32_t>(itFloats - itBegin), uSlot});
            i = nEnd;
        }
        vWaiting.resize(nLeft);
        m_vNewNodeRuns.push_back(SNewNodeRun{static_cast<uint32_t>(m_vNewNodeWrites.size()),
                                             static_cast<uint32_t>(m_vNewNodeDrawGroups.size()), uEnd});
    };
    for (size_t r = 0; r < nSteps; ++r)
    {
        const SNewNodeStep& step = m_vNewNodeSteps[r];
        const uint32_t uIndex = static_cast<uint32_t>(r);
        if (step.m_eStep == NEW_NODE_STEP_BITS)
        {
            m_vNewNodeWrites.push_back(SNewNodeWrite{uIndex, step.m_uBits});
            m_vNewNodeBits[r].SetRawInt(static_cast<int32_t>(step.m_uBits));
        }
        else if (step.m_eStep == NEW_NODE_STEP_VALUE_DRAWN)
            vWaiting.push_back(SNewNodeDraw{uIndex, step.m_uSlot, step.m_bInteger, 0, step.m_fValue, step.m_fVariance,
                                            2.0f * step.m_fVariance});
        else
            endRun(uIndex, slotsOf(r));
    }
    endRun(SNewNodeRun::kNoRunEnd, kEverySlot);
    m_bNewNodeStepsReady = true;
}

void CGenerator::PrepareRowSums()
{
    const size_t nRecords = std::min(m_vPropertyRecords.size(), m_sSettings.m_vRecordRows.size());
    m_vRowSumsOf.assign(nRecords, SRowSums());
    m_vRowSums.clear();
    std::vector<float> vCumulative;
    for (size_t r = 0; r < nRecords; ++r)
    {
        const SPropertyRecord& record = m_vPropertyRecords[r];
        if (!GeneratorRecord::IsRow(record))
            continue;
        int nIdColumn = 0, nWeightColumn = 0, nRowSize = 0;
        RowColumns(record, nIdColumn, nWeightColumn, nRowSize);
        // A row of the wrong size (a message each node) or a weight read along the node's
        // ancestors stays with the node's own sums; any other weight is its value for every node.
        const std::vector<SRowValues>& vRows = m_sSettings.m_vRecordRows[r];
        const bool bShared = std::all_of(vRows.begin(), vRows.end(), [nRowSize](const SRowValues& row) {
            return row.m_nChildCount == nRowSize && (row.m_pWeight == nullptr || !row.m_pWeight->m_bHasParentCurves);
        });
        if (!bShared)
            continue;
        float fSum = 0.0f;
        UpdateMaterialSumPerNode(nullptr, static_cast<int>(r), record, fSum, vCumulative);
        m_vRowSumsOf[r] = SRowSums{true, static_cast<uint32_t>(m_vRowSums.size()), fSum};
        m_vRowSums.insert(m_vRowSums.end(), vCumulative.begin(), vCumulative.end());
    }
    m_bRowSumsReady = true;
}

void CGenerator::ApplyRecordsToNewNode(CNode* pNode, SApplyContext& context)
{
    // What the records read is taken into locals first: the calls in the loop could reach the
    // settings and the context as far as the compiler knows.
    const SNewNodeRecord* const pPlan = m_sSettings.m_vNewNodeRecords.data();
    const size_t nPlan = m_sSettings.m_vNewNodeRecords.size();
    const LumPropertyValue* const pRecordValues = m_sSettings.m_vRecordValues.data();
    const size_t nRecordValues = m_sSettings.m_vRecordValues.size();
    SNodeValue* const pValues = context.m_pValues;
    const size_t nValues = static_cast<size_t>(std::max(context.m_nValues, 0));
    // The curve records evaluate as EvaluateNodeValue does over the node's frame, with the
    // offset's terms of the parent's hash and of the generation seed divided once a node.
    const bool bFrame = context.m_pFrameNode == pNode;
    const std::array<float, SApplyContext::kChainDepth> afChain = context.m_afChain;
    const size_t nChain = context.m_nChain;
    const bool bChainComplete = context.m_bChainComplete;
    const float fNoiseU = context.m_fNoiseU, fNoiseV = context.m_fNoiseV;
    const std::array<SRandomPosition*, SApplyContext::kSeedSlots> apSeeds = context.m_apSeeds;
    const size_t nSeeds = bFrame ? context.m_nSeeds : 0;
    const size_t nOwnSeeds = bFrame ? std::min(context.m_nOwnSeeds, nSeeds) : 0;
    const float fHashTerm = context.m_fParentHash / 1000.0f;
    const float fSeedTerm = static_cast<float>(static_cast<int32_t>(m_sSettings.m_uGenerationSeed)) / 1000.0f;
    // Record r as its plan entry says.
    const auto applyPlanned = [&](size_t r) {
        const SNewNodeRecord& entry = pPlan[r];
        if (entry.m_eKind == NEW_NODE_VALUE)
        {
            if (r < nValues)
                pValues[r].SetRawInt(r < nRecordValues ? pRecordValues[r].m_nInt : 0);
            if (entry.m_bRefits)
                RefitHandDrawn(pNode, m_vProperties[r], context);
            return;
        }
        if (entry.m_eKind == NEW_NODE_DISPATCH)
        {
            ApplyRecordToNode(pNode, static_cast<int>(r), context);
            return;
        }
        SRandomPosition* pPosition = nullptr;
        if (entry.m_nSeed >= 0)
            pPosition = static_cast<size_t>(entry.m_nSeed) < nSeeds ? apSeeds[static_cast<size_t>(entry.m_nSeed)]
                                                                    : pNode->GetSeedIndex(entry.m_nSeed);
        if (entry.m_eKind == NEW_NODE_ROW)
        {
            ApplyMultiPropertyToNode(pNode, static_cast<int>(r), m_vPropertyRecords[r], pPosition, context);
            return;
        }
        const CSplineProperty& curve = *entry.m_pCurve;
        float v;
        if (!curve.m_bHasParentCurves)
        {
            v = curve.m_fValue;
        }
        else
        {
            const LumBezierSpline* const pCurves = curve.m_vecParentCurves.data();
            const size_t nCurves = curve.m_vecParentCurves.size();
            if (bFrame && (nCurves <= nChain || bChainComplete))
            {
                const size_t n = std::min(nCurves, nChain);
                float fProduct = 1.0f;
                // Most records sample one curve, at the node's own percent.
                if (n == 1)
                {
                    if (afChain[0] > -100.0f)
                        fProduct *= pCurves[0].SampleValue(afChain[0]);
                }
                else
                {
                    for (size_t i = 0; i < n; ++i)
                    {
                        const float x = afChain[i];
                        if (x > -100.0f)
                            fProduct *= pCurves[i].SampleValue(x);
                    }
                }
                v = curve.EvaluateRandomized(fProduct, fNoiseU, fNoiseV, fHashTerm + static_cast<float>(r) + fSeedTerm,
                                             pPosition, &m_cNoise);
            }
            else
            {
                v = EvaluateNodeValue(pNode, &curve, pPosition, static_cast<float>(r), &context);
            }
        }
        if (r < nValues)
        {
            if (curve.m_bInteger)
                pValues[r].SetRawInt(LumSaturateInt(v));
            else
                pValues[r].SetRawFloat(v);
        }
        if (entry.m_bRefits)
            RefitHandDrawn(pNode, m_vProperties[r], context);
    };
    // The steps need every value in the node's array, the node's frame (its own percent first
    // in the chain) and the seed positions of the drawn steps.
    bool bSteps = m_bNewNodeStepsReady && m_vNewNodeSteps.size() == nPlan && nPlan <= nValues && bFrame &&
                  nChain > 0 && m_nNewNodeStepSeeds <= nSeeds;
    for (size_t i = nOwnSeeds; bSteps && i < m_nNewNodeStepSeeds; ++i)
        bSteps = apSeeds[i] != nullptr;
    if (!bSteps)
    {
        for (size_t r = 0; r < nPlan; ++r)
            applyPlanned(r);
    }
    else
    {
        const SNewNodeStep* const pSteps = m_vNewNodeSteps.data();
        const float fOwn = afChain[0];
        const bool bOwn = fOwn > -100.0f;
        const LumBezierSpline::SSamplePoint own = LumBezierSpline::SamplePoint(fOwn);
        const float* const pRandom = RandomTable;
        // The runs, where each drawn slot has a position of its own.
        if (!m_vNewNodeRuns.empty() &&
            (m_nNewNodeStepSeeds <= nOwnSeeds || DistinctPositions(apSeeds.data(), m_nNewNodeStepSeeds)))
        {
            // A value draw from its table entry r: the operations of NewNodeStepBits.
            const auto DrawValue = [](const SNewNodeDraw& draw, float r) {
                return draw.m_fValue + (draw.m_fTwiceVariance * r - draw.m_fVariance);
            };
            const SNewNodeWrite* pWrite = m_vNewNodeWrites.data();
            const SNewNodeDraw* pDraw = m_vNewNodeDraws.data();
            const SNewNodeDrawGroup* pGroup = m_vNewNodeDrawGroups.data();
            // Without edits every value's edit slot is -1, as in the bits block, and the node takes
            // every value from it in one copy: each draw and each step that ends a run writes only its
            // own value, after the copy. A value no step writes is the block's (0, the default a new
            // node's values have).
            const bool bBits = m_vNewNodeBits.size() == nPlan && !pNode->HasEditTable();
            if (bBits)
                std::memcpy(pValues, m_vNewNodeBits.data(), nPlan * sizeof(SNodeValue));
            for (const SNewNodeRun& run : m_vNewNodeRuns)
            {
                const SNewNodeWrite* const pWritesEnd = m_vNewNodeWrites.data() + run.m_uWritesEnd;
                if (bBits)
                    pWrite = pWritesEnd;
                for (; pWrite != pWritesEnd; ++pWrite)
                    pValues[pWrite->m_uIndex].SetRawInt(static_cast<int32_t>(pWrite->m_uBits));
                // A slot's draws with its position in a register, advanced as DrawRandom does.
                for (const SNewNodeDrawGroup* const pGroupsEnd = m_vNewNodeDrawGroups.data() + run.m_uGroupsEnd;
                     pGroup != pGroupsEnd; ++pGroup)
                {
                    SRandomPosition& slot = *apSeeds[pGroup->m_uSlot];
                    const SRandomPosition start = slot;
                    const uint32_t uDraws = pGroup->m_uCount;
                    const SNewNodeDraw* const pFloatsEnd = pDraw + pGroup->m_uFloats;
                    const SNewNodeDraw* const pGroupEnd = pDraw + uDraws;
                    if (static_cast<size_t>(start) + uDraws <= kRandomTableSize - 1)
                    {
                        // No draw of the group reaches the table's end: its positions follow on.
                        const float* const pR = pRandom + start + 1;
                        // Two draws a step: the loop's own steps are a third of a draw's instructions.
#pragma GCC unroll 2
                        for (; pDraw != pFloatsEnd; ++pDraw)
                            pValues[pDraw->m_uIndex].SetRawFloat(DrawValue(*pDraw, pR[pDraw->m_uOffset]));
                        for (; pDraw != pGroupEnd; ++pDraw)
                            pValues[pDraw->m_uIndex].SetRawInt(
                                LumSaturateIntOfFloat(DrawValue(*pDraw, pR[pDraw->m_uOffset]) + 0.5f));
                        slot = start + uDraws;
                    }
                    else
                    {
                        for (; pDraw != pFloatsEnd; ++pDraw)
                            pValues[pDraw->m_uIndex].SetRawFloat(
                                DrawValue(*pDraw, pRandom[PositionAfterDraws(start, pDraw->m_uOffset + 1u)]));
                        for (; pDraw != pGroupEnd; ++pDraw)
                            pValues[pDraw->m_uIndex].SetRawInt(LumSaturateInt(
                                DrawValue(*pDraw, pRandom[PositionAfterDraws(start, pDraw->m_uOffset + 1u)]) + 0.5f));
                        slot = PositionAfterDraws(start, uDraws);
                    }
                }
                if (run.m_uEnd == SNewNodeRun::kNoRunEnd)
                    break;
                uint32_t uBits = 0;
                if (NewNodeStepBits(pSteps[run.m_uEnd], own, bOwn, apSeeds.data(), uBits))
                    pValues[run.m_uEnd].SetRawInt(static_cast<int32_t>(uBits));
                else
                    applyPlanned(run.m_uEnd);
            }
        }
        else
        {
            // Else the steps in record order, walked by pointer; a run of bits steps in a loop of
            // its own.
            const SNewNodeStep* const pEnd = pSteps + nPlan;
            SNodeValue* pValue = pValues;
            for (const SNewNodeStep* pStep = pSteps; pStep != pEnd; ++pStep, ++pValue)
            {
                // The two steps most records take first, as NewNodeStepBits makes them.
                if (pStep->m_eStep == NEW_NODE_STEP_BITS)
                {
                    do
                    {
                        pValue->SetRawInt(static_cast<int32_t>(pStep->m_uBits));
                        ++pStep;
                        ++pValue;
                    } while (pStep != pEnd && pStep->m_eStep == NEW_NODE_STEP_BITS);
                    if (pStep == pEnd)
                        break;
                }
                const SNewNodeStep& step = *pStep;
                uint32_t uBits = 0;
                if (step.m_eStep == NEW_NODE_STEP_VALUE_DRAWN)
                {
                    SRandomPosition& position = *apSeeds[step.m_uSlot];
                    if (++position > kRandomTableSize - 1)
                        position = 0;
                    const float fVariance = step.m_fVariance;
                    const float v = step.m_fValue + (2.0f * fVariance * pRandom[position] - fVariance);
                    uBits = step.m_bInteger ? static_cast<uint32_t>(LumSaturateInt(v + 0.5f)) : NodeFloatToBits(v);
                    pValue->SetRawInt(static_cast<int32_t>(uBits));
                    continue;
                }
                if (NewNodeStepBits(step, own, bOwn, apSeeds.data(), uBits))
                    pValue->SetRawInt(static_cast<int32_t>(uBits));
                else
                    applyPlanned(static_cast<size_t>(pStep - pSteps));
            }
        }
    }
    // The direct records' invalidations, gathered as InvalidateByRecord gathers them.
    if (!m_bSuppressInvalidate)
    {
        context.m_bInvalidateNode = context.m_bInvalidateNode || m_sSettings.m_bNewNodeInvalidatesNode;
        context.m_bInvalidateGeometry = context.m_bInvalidateGeometry || m_sSettings.m_bNewNodeInvalidatesGeometry;
    }
}

void CGenerator::PrepareNodeFrame(CNode* pNode, SApplyContext& context) const
{
    context.m_pFrameNode = pNode;
    context.m_nChain = 0;
    const CNode* pCurrent = pNode;
    while (pCurrent != nullptr && context.m_nChain < SApplyContext::kChainDepth)
    {
        context.m_afChain[context.m_nChain++] = pCurrent->GetRelativeStartPercent();
        pCurrent = pCurrent->GetParentNode();
    }
    context.m_bChainComplete = pCurrent == nullptr;
    NoiseCoordinates(pNode, context.m_fNoiseU, context.m_fNoiseV);
    context.m_fParentHash = static_cast<float>(ParentSeedHash(pNode, &context));
    context.m_nSeeds = std::min(m_vSlotSeeds.size(), SApplyContext::kSeedSlots);
    // The node's WritesValuesInPlace, GetValueCount and first value, through its kind's tables.
    const CNodePropertyTables* pTables = PropertyTablesOf(pNode);
    if (pTables != nullptr)
    {
        context.m_nOwnSeeds = pTables->GetSeedIndices(*pNode, context.m_apSeeds.data(), context.m_nSeeds);
        context.m_bValuesInPlace = pTables->WritesValuesInPlace();
        context.m_nValues = context.m_bValuesInPlace ? static_cast<int>(pTables->GetRecords().size()) : 0;
    }
    else
    {
        std::fill_n(context.m_apSeeds.begin(), context.m_nSeeds, nullptr);
        context.m_nOwnSeeds = 0;
        context.m_bValuesInPlace = pNode->WritesValuesInPlace();
        context.m_nValues = context.m_bValuesInPlace ? pNode->GetValueCount() : 0;
    }
    context.m_pValues = context.m_nValues > 0 ? pNode->GetValueArray() : nullptr;
    context.m_pEditing = GeneratorEditingOf(pNode);
}

void CGenerator::WriteNodeValue(CNode* pNode, int nIndex, const SNodeValue& value, const SApplyContext& context)
{
    if (context.m_pFrameNode != pNode || !context.m_bValuesInPlace)
        pNode->SetNodeValue(nIndex, value);
    else if (context.m_pValues != nullptr && nIndex >= 0 && nIndex < context.m_nValues)
        context.m_pValues[nIndex].Assign(value);
}

void CGenerator::WriteNodeValueFloat(CNode* pNode, int nIndex, float fValue, const SApplyContext& context)
{
    if (context.m_pFrameNode != pNode || !context.m_bValuesInPlace)
        pNode->SetNodeValueFloat(nIndex, fValue);
    else if (context.m_pValues != nullptr && nIndex >= 0 && nIndex < context.m_nValues)
        context.m_pValues[nIndex].SetRawFloat(fValue);
}

void CGenerator::WriteLinkedValue(CNode* pNode, int nIndex, const SNodeValue& value, const SApplyContext& context)
{
    const CNodeGeneratorEditing* pEditing = context.m_pFrameNode == pNode ? context.m_pEditing
                                                                          : GeneratorEditingOf(pNode);
    if (pEditing != nullptr)
        pEditing->SetLinkedValue(*pNode, nIndex, value);
}

SRandomPosition* CGenerator::SeedPosition(CNode* pNode, int nSlot, const SApplyContext& context)
{
    if (context.m_pFrameNode == pNode && nSlot >= 0 && static_cast<size_t>(nSlot) < context.m_nSeeds)
        return context.m_apSeeds[static_cast<size_t>(nSlot)];
    return pNode->GetSeedIndex(nSlot);
}

void CGenerator::ApplyRecordToNode(CNode* pNode, int nRecord)
{
    SApplyContext context;
    ApplyRecordToNode(pNode, nRecord, context);
    if (context.m_bRemoveControlPoints && m_pModel != nullptr)
        m_pModel->RemoveControlPoints(pNode, false);
}

void CGenerator::ApplyRecordToNode(CNode* pNode, int nRecord, SApplyContext& context)
{
    if (nRecord < 0 || static_cast<uint32_t>(nRecord) >= m_uPropertyRecordCount ||
        static_cast<size_t>(nRecord) >= m_vProperties.size())
    {
        LumSysApp::PrintMessage(
            "<error>[INTERNAL ERROR - '%s'] property index out of range (%d not int [0, %d)) in generator '%s'\n",
            GetName().c_str(), nRecord, static_cast<int>(m_uPropertyRecordCount), GetName().c_str());
        return;
    }
    const SPropertyRecord& record = m_vPropertyRecords[static_cast<size_t>(nRecord)];
    LumProperty* pProperty = m_vProperties[static_cast<size_t>(nRecord)];
    CSplineProperty* pCurve = nullptr;
    if (GeneratorRecord::IsCurve(record) && pProperty != nullptr && pProperty->IsCurve())
        pCurve = static_cast<CSplineProperty*>(pProperty);
    SRandomPosition* pPosition = nullptr;
    const int nSeed = GeneratorRecord::SeedReference(record);
    if (nSeed >= 0)
    {
        if (static_cast<size_t>(nSeed) >= m_vSlotSeeds.size())
        {
            LumSysApp::PrintMessage(kSeedReferenceMessage, record.m_sPath.c_str());
            return;
        }
        pPosition = SeedPosition(pNode, nSeed, context);
    }
    if (GeneratorRecord::IsRow(record))
        ApplyMultiPropertyToNode(pNode, nRecord, record, pPosition, context);
    else if (!GeneratorRecord::IsCurve(record) || pCurve != nullptr)
        ApplyPropertyToNode(pNode, nRecord, record, pProperty, pCurve, pPosition, context);
}

// ---------------------------------------------------------------------------------------------
// The property-change reaction

// Update's generation-property stage: the size of the tree, a new seed (kept while undoing),
// the placement properties and the algorithm's answers; R and L as in Update.
void CGenerator::UpdateGenerationProperties(bool D, bool bUndoing, bool& R, bool& L)
{
    if (m_bIsTreeGenerator)
    {
        if (Changed(m_pSizeScalarProperty) && !m_vNodes.empty())
            m_vNodes.front()->SetLocalSizeScalar(
                EvaluateNodeValue(m_vNodes.front(), m_pSizeScalarProperty, nullptr, 0.0f));
    }
    else if (Changed(m_pGenerationSeedProperty) && !bUndoing)
    {
        KeepIdsForRegrow();
        DetachAndDeleteNodes();
    }
    const bool P = Changed(m_pFirstProperty) || Changed(m_pLastProperty) || Changed(m_pActiveProperty) ||
                   Changed(m_pRotationProperty) || Changed(m_pPositionProperty) || Changed(m_pClipProperty) ||
                   Changed(m_pSizeScalarProperty) || Changed(m_pSinkProperty) ||
                   Changed(m_pIncludeContainersProperty) || Changed(m_pExcludeContainersProperty) ||
                   Changed(m_pExtendParentProperty) || Changed(m_pPruningProperty) ||
                   Changed(m_pKnockoutProperty) || Changed(m_pProximityRangeProperty) ||
                   Changed(m_pProximityWeightProperty) || Changed(m_pResolutionProperty);
    if (P && m_bHandDrawn)
    {
        if (Changed(m_pSizeScalarProperty))
            ApplySizeScalar();
        if (Changed(m_pSinkProperty))
            ApplySink();
    }
    const bool G = Changed(m_pGenerationSeedProperty);
    bool N = false, M = false;
    if (CGenerationAlgorithm* pAlgorithm = GetSelectedAlgorithm())
    {
        pAlgorithm->OnPropertiesChanged();
        N = pAlgorithm->NodesChanged();
        M = pAlgorithm->PlacementChanged();
        L = L || pAlgorithm->LayoutChanged();
    }
    if (P || M)
    {
        MarkParentGeneratorsChanged();
        R = R || D;
    }
    if (G || N)
    {
        MarkNodesChanged();
        R = R || D;
    }
}

// Update's re-seed of the visible nodes (forces F, property states A), in parallel: each
// iteration writes only its own node.
void CGenerator::ReseedVisibleNodes(bool F, bool A)
{
    CorrectNegativeWeights();
    for (ForceGroup& group : m_vForceGroups)
    {
        if (group.m_pProperty != nullptr)
            group.m_pProperty->EnsureCurve();
    }
    CaptureComputeSettings();
    const int nCount = static_cast<int>(m_vVisibleNodes.size());
    // The computed nodes' unchanged records are tested through the steps. Without nodes (a new
    // generator's first compute) the steps wait for the compute's preparation
    // (UpdateGenerationState); a node made before it takes its records by the plan.
    if (!m_bCaptureDeferred && nCount > 0)
        PrepareNewNodeSteps();
    std::vector<uint8_t> vRemoveControlPoints(static_cast<size_t>(nCount), 0);
#pragma omp parallel for schedule(static) if (nCount >= kParallelSeedNodes)
    for (int i = 0; i < nCount; ++i)
    {
        SApplyContext context;
        context.m_bDeferSideEffects = true;
        ApplySeedsAndCurves(m_vVisibleNodes[static_cast<size_t>(i)], F, A, context);
        vRemoveControlPoints[static_cast<size_t>(i)] = context.m_bRemoveControlPoints ? 1 : 0;
    }
    for (int i = 0; i < nCount; ++i)
    {
        if (vRemoveControlPoints[static_cast<size_t>(i)] != 0 && m_pModel != nullptr)
            m_pModel->RemoveControlPoints(m_vVisibleNodes[static_cast<size_t>(i)], false);
    }
    for (SSlotSeed& seed : m_vSlotSeeds)
        seed.m_bChanged = false;
}

void CGenerator::Update()
{
    const bool D = HasDeferredNodes();
    bool R = false, L = false, S = false, F = false, A = false, E = false, K = true;
    LumSysApp* pApp = LumSysApp::GetInstance();
    const SModelActivity activity = m_pModel != nullptr ? m_pModel->GetActivity() : SModelActivity();
    const bool bReading = activity.m_bReading;
    m_bSuppressInvalidate = false;
    // The values applied to the nodes below come from the snapshot: take it after the change.
    CaptureComputeSettings();

    // 2. Masks.
    if (Changed(m_pMasksProperty))
        RefreshMaskChoices();
    // 3, 4. Mode and anchors.
    if (Changed(m_pModeProperty))
    {
        const int nMode = m_pModeProperty->GetInt();
        m_nMode = nMode >= 0 && nMode < kAlgorithmCount ? nMode : MODE_CLASSIC;
        MarkParentGeneratorsChanged();
        R = D;
        L = true;
    }
    if (Changed(m_pAnchorsProperty))
        MarkParentGeneratorsChanged();

    // 5. Generation properties.
    if (HasGenerationProperties())
        UpdateGenerationProperties(D, activity.m_bUndoing, R, L);

    // 6. The row trigger: no kind has one.
    const bool T = false;

    // 7. The table.
    for (size_t r = 0; r < m_vPropertyRecords.size() && r < m_vProperties.size(); ++r)
    {
        LumProperty* pProperty = m_vProperties[r];
        if (pProperty == nullptr)
            continue;
        const SPropertyRecord& record = m_vPropertyRecords[r];
        const int nSeed = GeneratorRecord::SeedReference(record);
        const bool bRow = pProperty->IsMulti();
        if (pProperty->IsChanged() || (bRow && T))
        {
            if (record.m_bInvalidatesParent)
                E = true;
            if (!record.m_bCurveFlagE0 && m_pModel != nullptr)
            {
                m_pModel->m_bRebuildAllLevels = true;
                K = false;
            }
            if (record.m_bInvalidatesRoot && m_pModel != nullptr && m_pModel->m_pRootNode != nullptr)
                m_pModel->m_pRootNode->Invalidate();
            if (record.m_bFlagC2 && !bReading)
                MarkParentGeneratorsChanged();
            if (D && !record.m_bClearsHighlight)
                R = true;
            A = A || record.m_bUpdatesPropertyStates;
            if (record.m_bRefreshBarWhenSelected)
                L = true;
            if (nSeed < 0)
            {
                ApplyPropertyToNodes(static_cast<int>(r));
            }
            else if (static_cast<size_t>(nSeed) >= m_vSlotSeeds.size())
            {
                LumSysApp::PrintMessage(kSeedReferenceMessage, pProperty->GetName().c_str());
                return;
            }
            else
            {
                m_vSlotSeeds[static_cast<size_t>(nSeed)].m_bChanged = true;
                S = true;
            }
            if (record.m_bPlainEnumeration && pApp != nullptr)
                pApp->RequestPropertyBarRefresh(true, false);
            if (record.m_bClearsHighlight && m_pModel != nullptr)
                m_pModel->m_bInteractionReset = true;
        }
        else if (bRow)
        {
            auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
            bool bFound = false;
            for (int nRow = 0; nRow < pMulti->GetRowCount() && !bFound; ++nRow)
            {
                for (LumProperty* pChild : pMulti->GetRow(nRow))
                {
                    if (pChild == nullptr || !pChild->IsChanged())
                        continue;
                    bFound = true;
                    if (static_cast<size_t>(nSeed) >= m_vSlotSeeds.size())
                    {
                        LumSysApp::PrintMessage(kSeedReferenceMessage, pProperty->GetName().c_str());
                        return;
                    }
                    m_vSlotSeeds[static_cast<size_t>(nSeed)].m_bChanged = true;
                    S = true;
                    if (record.m_bMeshColumn)
                        UpdateManyMeshAssetProperty(static_cast<int>(r), true);
                    break;
                }
            }
        }
    }

    // 8, 9. Invalidation suppression and the seeds themselves.
    m_bSuppressInvalidate = K;
    for (SSlotSeed& seed : m_vSlotSeeds)
    {
        if (Changed(seed.m_pProperty))
        {
            seed.m_bChanged = true;
            S = true;
        }
    }

    // 10. The first changed mesh-collection switch.
    for (const SObjectToggle& toggle : m_vCollectionToggles)
    {
        if (!Changed(toggle.m_pProperty) || !IsMeshCollectionId(toggle.m_nID))
            continue;
        if (m_pModel != nullptr)
            m_pModel->m_setChangedCollections.insert(toggle.m_nID);
        m_cMessages.Clear();
        m_bChanged = true;
        for (CNode* pNode : m_vVisibleNodes)
            pNode->Invalidate();
        break;
    }

    // 11. Forces.
    if (Changed(m_pForcesSeedProperty) || Changed(m_pAllowForcesProperty))
    {
        F = true;
        if (Changed(m_pAllowForcesProperty) && pApp != nullptr)
            pApp->RequestPropertyBarRefresh(false, false);
    }
    else
    {
        for (const ForceGroup& group : m_vForceGroups)
            F = F || group.IsPropertyChanged();
    }

    // 12. The template reacts to the whole table.
    if (A && m_pTemplate != nullptr)
    {
        GeneratorEditing(*m_pTemplate).OnGeneratorPropertiesChanged(*m_pTemplate, m_vProperties);
        if (pApp != nullptr)
            pApp->RequestPropertyBarRefresh(false, false);
    }

    // 13. Re-seed the visible nodes.
    if (S || F || A)
    {
        R = R || D;
        ReseedVisibleNodes(F, A);
    }

    // 14, 15. Parents.
    if (E)
        MarkParentGeneratorsDirty();
    bool bMasksChanged = Changed(m_pMasksProperty);
    if (!bMasksChanged && m_pMasksProperty != nullptr)
    {
        for (LumProperty* pChild : m_pMasksProperty->GetAllChildren())
            bMasksChanged = bMasksChanged || Changed(pChild);
    }
    if (bMasksChanged)
    {
        NotifyParentNodes();
        MarkParentGeneratorsChanged();
    }

    // 16-20. The model.
    if (m_pModel != nullptr)
    {
        if (R || HasDeferredNodes())
            m_pModel->InvalidateDeferredGenerators(this);
        if (m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_BATCHED) && !IsHidden() && m_pModel->IsLinkedAsChild(this))
            m_pModel->RequestCompute();
        if (S || K)
        {
            m_pModel->m_bKeepCounters = m_pModel->m_bKeepCounters && K;
            m_pModel->m_bRebuildAllLevels = true;
        }
    }
    if (F)
        EnableForceGroupProperties();
    if (m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_BATCHED))
        m_bGeometryChanged = true;

    // 21.
    m_bSuppressInvalidate = false;
    if (pApp != nullptr)
    {
        if (L)
            pApp->RequestPropertyBarRefresh(true, false);
        pApp->RequestUpdate();
    }
    CaptureComputeSettings();
}

// ---------------------------------------------------------------------------------------------
// Per-compute preparation

void CGenerator::UpdateGenerationState()
{
    if (m_pTemplate != nullptr)
        GeneratorEditing(*m_pTemplate).PrepareGeneratorProperties(*m_pTemplate, this, m_vProperties);
    m_bUseIncludeContainers = false;
    m_vIncludeContainers.clear();
    const std::string include = m_pIncludeContainersProperty != nullptr ? m_pIncludeContainersProperty->GetString() : "";
    if (!include.empty())
    {
        m_bUseIncludeContainers = true;
        CForceObject::FindContainerForces(m_pModel, include, m_vIncludeContainers, nullptr);
    }
    m_bUseExcludeContainers = false;
    m_vExcludeContainers.clear();
    const std::string exclude = m_pExcludeContainersProperty != nullptr ? m_pExcludeContainersProperty->GetString() : "";
    if (!exclude.empty())
    {
        m_bUseExcludeContainers = true;
        CForceObject::FindContainerForces(m_pModel, exclude, m_vExcludeContainers, nullptr);
    }
    CaptureComputeSettings();
    if (!m_bCaptureDeferred)
        PrepareNewNodeSteps();
}

void CGenerator::EnableForceGroupProperties()
{
    const bool bAllow = m_pAllowForcesProperty != nullptr && m_pAllowForcesProperty->GetRawValue().m_ucBool != 0;
    for (ForceGroup& group : m_vForceGroups)
    {
        if (group.m_pProperty != nullptr)
            group.m_pProperty->SetEnabled(bAllow && !m_bIsTreeGenerator);
    }
}
