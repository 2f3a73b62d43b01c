// Property evaluation: curve products along a node's ancestry with variance and noise, the
// application of property values to nodes (with the weighted choice among asset rows), the
// season presence, the branch-chain state and the random seeds.
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/PropertyChanges.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

// Takes four arguments in this order: the generator's name, the rejected index, the record count,
// and the name again. Both numbers must be passed as int to match %d.
const char* const kIndexOutOfRange =
    "<error>[INTERNAL ERROR - '%s'] property index out of range (%d not int [0, %d)) in generator '%s'\n";

// A generator without a model counts as not reading, so callers need no null test of their own.
bool IsReadingDocument(const CTreeModel* pModel)
{
    return pModel != nullptr && pModel->GetActivity().m_bReading;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Curves

float CGenerator::EvaluatePropertyCurve(int nIndex, float x) const
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vProperties.size())
        return 0.0f;
    const LumProperty* pProperty = m_vProperties[static_cast<size_t>(nIndex)];
    if (pProperty == nullptr || !pProperty->IsCurve())
        return 0.0f;
    // The cast is valid only because IsCurve() has just been tested.
    const auto* pCurve = static_cast<const CSplineProperty*>(pProperty);
    if (pCurve->m_vecParentCurves.empty())
        return 0.0f;
    // Only the first curve is sampled: no ancestors, variance or noise come in, and m_fValue is
    // not used.
    return pCurve->m_vecParentCurves[0].SampleValue(x);
}

// Curve 0 is read at the caller's x and the later curves at relative start positions along the
// ancestry. With three curves the result is curve0(x) * curve1(start of the node) * curve2(start
// of its parent). Curves left over once the ancestors run out add no factor.
float CGenerator::EvaluateCurveChain(const CNode* pNode, const CSplineProperty* pProperty, float x) const
{
    if (pProperty == nullptr)
        return 0.0f;
    if (!pProperty->m_bHasParentCurves)
        return pProperty->m_fValue;
    // One is neutral for the product, so a null node or an empty curve list gives 1, not 0.
    float fProduct = 1.0f;
    const CNode* pCurrent = pNode;
    for (size_t i = 0; i < pProperty->m_vecParentCurves.size() && pCurrent != nullptr; ++i)
    {
        if (i == 0)
        {
            fProduct *= pProperty->m_vecParentCurves[0].SampleValue(x);
            // Skipping the step to the parent here is what makes curve 1 read the node itself and
            // not its parent.
            continue;
        }
        fProduct *= pProperty->m_vecParentCurves[i].SampleValue(pCurrent->GetRelativeStartPercent());
        pCurrent = pCurrent->GetParentNode();
    }
    return fProduct;
}

float CGenerator::EvaluateNodeValue(const CNode* pNode, const CSplineProperty* pProperty, SRandomPosition* pPosition,
                                    float fExtra) const
{
    // Without a context nothing is cached, so the ancestors are walked on each call that has
    // parent curves.
    return EvaluateNodeValue(pNode, pProperty, pPosition, fExtra, nullptr);
}

// The context remembers the hash of one node at a time, so several properties applied to the same
// node walk up the ancestors once. A node without a parent hashes to 0. pNode must not be null.
uint32_t CGenerator::ParentSeedHash(const CNode* pNode, SApplyContext* pContext)
{
    if (pContext != nullptr && pContext->m_pHashedNode == pNode)
        return pContext->m_uParentSeedHash;
    const CNode* pParent = pNode->GetParentNode();
    const uint32_t h = pParent != nullptr ? pParent->GetSeedHash() : 0u;
    if (pContext != nullptr)
    {
        // The key and the hash are stored together; updating one alone would hand this node the
        // hash of another.
        pContext->m_pHashedNode = pNode;
        pContext->m_uParentSeedHash = h;
    }
    return h;
}

// Unlike EvaluateCurveChain, curve 0 is read here at the node's own relative start, curve 1 at its
// parent's, and so on up. The product then goes through EvaluateRandomized. The frame branch and
// the walking branch must give the same product, so a change to one belongs in the other too.
float CGenerator::EvaluateNodeValue(const CNode* pNode, const CSplineProperty* pProperty, SRandomPosition* pPosition,
                                    float fExtra, SApplyContext* pContext) const
{
    if (pProperty == nullptr)
        return 0.0f;
    // A null node also gets the plain value, with no variance applied.
    if (!pProperty->m_bHasParentCurves || pNode == nullptr)
        return pProperty->m_fValue;
    const size_t nCurves = pProperty->m_vecParentCurves.size();
    // The noise place and the offset (the parent's seed hash, a walk up the ancestors) reach the
    // value only through the cohesion noise of a varied draw: they are taken only then.
    const bool bCohesion = pProperty->m_bHasVariance && pPosition != nullptr && pProperty->m_fCohesion != 0.0f;
    float fProduct = 1.0f;
    float fHash = 0.0f, fU = 0.0f, fV = 0.0f;
    // The frame's values serve only if they belong to this node and reach far enough. With 5
    // curves and 3 stored values they suffice only when the chain is complete: the ancestry then
    // ends after 3, and a walk would stop there as well. Otherwise the walk below is needed.
    if (pContext != nullptr && pContext->m_pFrameNode == pNode &&
        (nCurves <= pContext->m_nChain || pContext->m_bChainComplete))
    {
        // The same walk over the values the frame took of the node and its ancestors.
        const size_t n = std::min(nCurves, pContext->m_nChain);
        for (size_t i = 0; i < n; ++i)
        {
            const float r = pContext->m_afChain[i];
            // A start of -100 or less contributes no factor, yet its curve is still used up: the
            // next ancestor keeps its own curve index.
            if (r > -100.0f)
                fProduct *= pProperty->m_vecParentCurves[i].SampleValue(r);
        }
        fHash = pContext->m_fParentHash;
        fU = pContext->m_fNoiseU;
        fV = pContext->m_fNoiseV;
    }
    else
    {
        const CNode* pCurrent = pNode;
        for (size_t i = 0; i < nCurves && pCurrent != nullptr; ++i)
        {
            const float r = pCurrent->GetRelativeStartPercent();
            if (r > -100.0f)
                fProduct *= pProperty->m_vecParentCurves[i].SampleValue(r);
            pCurrent = pCurrent->GetParentNode();
        }
        // Without cohesion fHash, fU and fV stay 0, which spares the walk up the ancestors.
        if (bCohesion)
        {
            fHash = static_cast<float>(ParentSeedHash(pNode, pContext));
            NoiseCoordinates(pNode, fU, fV);
        }
    }
    float fOffset = 0.0f;
    if (bCohesion)
    {
        // The unsigned seed is read as signed, so 0xFFFFFFFF counts as -1 and not as about 4.29
        // billion. CohesionOffset does the same.
        const float g = static_cast<float>(static_cast<int32_t>(m_sSettings.m_uGenerationSeed));
        // With a parent hash of 5000, fExtra 3 and a seed of 2000 the offset is 5 + 3 + 2 = 10.
        // Siblings share the parent's hash, so for one property they get the same offset and
        // differ in noise only by their coordinates.
        fOffset = fHash / 1000.0f + fExtra + g / 1000.0f;
    }
    return pProperty->EvaluateRandomized(fProduct, fU, fV, fOffset, pPosition, &m_cNoise);
}

// At level 1 the start and angle are treated as polar coordinates, so angles 0 and 1 meet at one
// point and the noise has no seam around the circle. Example: r = 0.5 and a = 0.25 give about (0,
// 0.5). Other levels use the pair as it is.
void CGenerator::NoiseCoordinates(const CNode* pNode, float& fU, float& fV) const
{
    const float r = pNode->GetRelativeStartPercent();
    const float a = pNode->GetAngleStartPercent();
    if (m_nLevel == 1)
    {
        const float fTheta = 6.2831855f * a;
        fU = r * std::cos(fTheta);
        fV = r * std::sin(fTheta);
        return;
    }
    fU = r;
    fV = a;
}

// The caller picks the noise place (x, y), and x is also where curve 0 is read. The offset uses
// the node's own seed hash, not its parent's as in EvaluateNodeValue, so siblings with different
// hashes get different offsets.
float CGenerator::EvaluateVariedCurve(const CNode* pNode, const CSplineProperty* pProperty, SRandomPosition* pPosition,
                                      float x, float y, float fSalt) const
{
    if (pProperty == nullptr)
        return 0.0f;
    if (!pProperty->m_bHasParentCurves)
        return pProperty->m_fValue;
    const float fProduct = EvaluateCurveChain(pNode, pProperty, x);
    // The offset reaches the value only through the cohesion noise of a varied draw: the seed
    // hash (a walk up the ancestors) is taken only then.
    float fOffset = 0.0f;
    if (pProperty->m_bHasVariance && pPosition != nullptr && pProperty->m_fCohesion != 0.0f)
        fOffset = CohesionOffset(pNode, fSalt);
    return pProperty->EvaluateRandomized(fProduct, x, y, fOffset, pPosition, &m_cNoise);
}

// A null node contributes 0 for its hash; the salt and the generation seed still count.
float CGenerator::CohesionOffset(const CNode* pNode, float fSalt) const
{
    const float h = static_cast<float>(pNode != nullptr ? pNode->GetSeedHash() : 0u);
    const float g = static_cast<float>(static_cast<int32_t>(m_sSettings.m_uGenerationSeed));
    return h / 1000.0f + fSalt + g / 1000.0f;
}

// Both limits are read at the node's relative start, or at 0 without a node. The null position
// means no cohesion offset is computed. The last limit is both written to fLast and returned.
float CGenerator::EvaluateBoundaries(const CNode* pNode, float& fFirst, float& fLast) const
{
    const float r = pNode != nullptr ? pNode->GetRelativeStartPercent() : 0.0f;
    fFirst = EvaluateVariedCurve(pNode, m_pFirstProperty, nullptr, r, 0.0f, 0.0f);
    fLast = EvaluateVariedCurve(pNode, m_pLastProperty, nullptr, r, 0.0f, 0.0f);
    return fLast;
}

void CGenerator::ApplySizeScalar()
{
    for (CNode* pNode : m_vNodes)
    {
        // The position starts again from 0 for each node and takes in that node's hash, so a
        // node's draw does not depend on how many nodes come before it.
        SRandomPosition position = 0;
        FoldSeed(position, pNode->GetSeedHash());
        pNode->SetLocalSizeScalar(EvaluateVariedCurve(pNode, m_pSizeScalarProperty, &position,
                                                      pNode->GetRelativeStartPercent(), 0.0f, 0.0f));
    }
}

void CGenerator::ApplySink()
{
    for (CNode* pNode : m_vNodes)
    {
        // This is the same starting position as in ApplySizeScalar, so the size and sink draws of
        // a node begin from the same seed.
        SRandomPosition position = 0;
        FoldSeed(position, pNode->GetSeedHash());
        pNode->SetSink(
            EvaluateVariedCurve(pNode, m_pSinkProperty, &position, pNode->GetRelativeStartPercent(), 0.0f, 0.0f));
    }
}

// ---------------------------------------------------------------------------------------------
// Applying values

void CGenerator::ApplyPropertyToNode(CNode* pNode, int nValueIndex, const SPropertyRecord& record,
                                     LumProperty* pProperty, CSplineProperty* pCurve, SRandomPosition* pPosition,
                                     SApplyContext& context)
{
    // A curve property is evaluated for the node; any other kind takes the value recorded in the
    // settings.
    if (pCurve != nullptr)
    {
        if (record.m_bFlagC1)
        {
            // The property's value scaled by a random fraction.
            float v = pCurve->EvaluateRandomized(1.0f, pNode->GetRelativeStartPercent(),
                                                 pNode->GetAngleStartPercent(), 0.0f, nullptr, nullptr);
            // Without a position the value is written unscaled.
            if (pPosition != nullptr)
                v *= DrawRandom(*pPosition);
            WriteNodeValueFloat(pNode, nValueIndex, v, context);
        }
        else
        {
            // A copy-variance record keeps its variance for the node instead of applying it.
            SRandomPosition* pVaried = record.m_bCurveFlagC7 ? nullptr : pPosition;
            // The value index goes in as fExtra, so properties with equal curves get different
            // noise offsets on the same node: indices 3 and 4 lie 1 apart.
            const float v = EvaluateNodeValue(pNode, pCurve, pVaried, static_cast<float>(nValueIndex), &context);
            if (pCurve->m_bInteger)
            {
                SNodeValue value;
                // Converting a float outside the range of int is undefined in C++, so the value
                // goes through LumSaturateInt and not a plain cast.
                value.SetRawInt(LumSaturateInt(v));
                WriteNodeValue(pNode, nValueIndex, value, context);
            }
            else
            {
                WriteNodeValueFloat(pNode, nValueIndex, v, context);
            }
        }
        if (record.m_bCurveFlagC7)
        {
            SNodeValue variance;
            variance.SetRawFloat(pCurve->m_fVariance);
            WriteLinkedValue(pNode, GeneratorRecord::LinkedIndex(record), variance, context);
        }
    }
    else
    {
        SNodeValue value;
        // An index past the recorded values writes a default SNodeValue.
        if (static_cast<size_t>(nValueIndex) < m_sSettings.m_vRecordValues.size())
            value.SetRawInt(m_sSettings.m_vRecordValues[static_cast<size_t>(nValueIndex)].m_nInt);
        WriteNodeValue(pNode, nValueIndex, value, context);
    }
    if (!m_bSuppressInvalidate)
        InvalidateByRecord(pNode, record.m_bInvalidatesNode, record.m_bInvalidatesGeometry, context);
    if (record.m_bRefitsHandDrawn)
        RefitHandDrawn(pNode, pProperty, context);
}

void CGenerator::RefitHandDrawn(CNode* pNode, LumProperty* pProperty, SApplyContext& context)
{
    // Control points are kept while a document is being read and when the property has not
    // changed; only a real edit removes them.
    if (pProperty == nullptr || IsReadingDocument(m_pModel) || !pProperty->IsChanged())
        return;
    // Control points are scene objects: a compute thread leaves their removal to the GUI
    // thread.
    if (context.m_bDeferSideEffects)
        context.m_bRemoveControlPoints = true;
    else if (m_pModel != nullptr)
        m_pModel->RemoveControlPoints(pNode, false);
}

// Three row layouts exist. A plain row has the id in column 0 and the weight in 1, size 2. A mesh
// row has the id in 0 and the weight in 2, size 3. A geometry row has the id in 1 and the weight
// in 2, size 3; its column 0 supplies the linked value in ApplyMultiPropertyToNode.
void CGenerator::RowColumns(const SPropertyRecord& record, int& nIdColumn, int& nWeightColumn, int& nRowSize)
{
    nIdColumn = record.m_bGeometryColumn ? 1 : 0;
    nWeightColumn = (record.m_bGeometryColumn || record.m_bMeshColumn) ? 2 : 1;
    nRowSize = nWeightColumn + 1;
}

// Builds the running sums that the weighted choice searches. Weights 2, -1 and 3 give the list 2,
// 2, 5 and fSum 5. An unknown record leaves a sum of 0 and an empty list.
void CGenerator::UpdateMaterialSumPerNode(const CNode* pNode, int nRecord, const SPropertyRecord& record,
                                          float& fSum, std::vector<float>& vCumulative) const
{
    fSum = 0.0f;
    vCumulative.clear();
    int nIdColumn = 0, nWeightColumn = 0, nRowSize = 0;
    RowColumns(record, nIdColumn, nWeightColumn, nRowSize);
    if (static_cast<size_t>(nRecord) >= m_sSettings.m_vRecordRows.size())
        return;
    for (const SRowValues& row : m_sSettings.m_vRecordRows[static_cast<size_t>(nRecord)])
    {
        if (row.m_nChildCount != nRowSize)
        {
            LumSysApp::PrintMessage(
                "<error>[INTERNAL ERROR - '%s']UpdateMaterialSumPerNode( ) : Multi-material property group has "
                "incorrect property count (%d)\n",
                GetName().c_str(), row.m_nChildCount);
            // An entry is still pushed so that positions in the list keep matching row indices.
            vCumulative.push_back(0.0f);
            continue;
        }
        // No position is passed, so weights are never drawn at random; a row without a weight
        // property counts as 0.
        float w = EvaluateNodeValue(pNode, row.m_pWeight, nullptr, 0.0f);
        // Clamping keeps the running sums from falling, which the search for the first sum not
        // below the draw relies on.
        if (w < 0.0f)
            w = 0.0f;
        fSum += w;
        vCumulative.push_back(fSum);
    }
}

// Unlike the clamp in UpdateMaterialSumPerNode, this changes the stored value of the properties
// themselves. Each curve child of a row record is taken as a weight.
void CGenerator::CorrectNegativeWeights()
{
    for (size_t r = 0; r < m_vPropertyRecords.size() && r < m_vProperties.size(); ++r)
    {
        if (!GeneratorRecord::IsRow(m_vPropertyRecords[r]) || m_vProperties[r] == nullptr ||
            !m_vProperties[r]->IsMulti())
            continue;
        for (LumProperty* pChild : static_cast<LumMultiProperty*>(m_vProperties[r])->GetAllChildren())
        {
            if (pChild == nullptr || !pChild->IsCurve())
                continue;
            auto* pWeight = static_cast<CSplineProperty*>(pChild);
            if (pWeight->m_fValue < 0.0f)
            {
                // Only a negative value is replaced, so OnEdited() is not raised for weights that
                // were already valid.
                pWeight->m_fValue = 0.0f;
                pWeight->OnEdited();
            }
        }
    }
}

// Chooses one row with a chance in proportion to its weight and writes that row's id to the node,
// plus the linked id for a geometry record. The choice may be replaced by the one already made for
// the primary record in the same context.
void CGenerator::ApplyMultiPropertyToNode(CNode* pNode, int nValueIndex, const SPropertyRecord& record,
                                          SRandomPosition* pPosition, SApplyContext& context)
{
    const bool bPaired = record.m_bGeometryColumn;
    const int nLinked = GeneratorRecord::LinkedIndex(record);
    const LumProperty* pProperty =
        static_cast<size_t>(nValueIndex) < m_vProperties.size() ? m_vProperties[static_cast<size_t>(nValueIndex)] : nullptr;
    if (pProperty == nullptr || !pProperty->IsMulti())
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s']Property index %d should be a multiproperty but isn't.\n",
                                GetName().c_str(), nValueIndex);
        // The node still receives a default value, so no earlier id remains in this slot.
        pNode->SetNodeValue(nValueIndex, SNodeValue());
        return;
    }
    const std::vector<SRowValues>& vRows = m_sSettings.m_vRecordRows[static_cast<size_t>(nValueIndex)];
    float fSum = 0.0f;
    const float* pCumulative = nullptr;
    size_t nCumulative = 0;
    if (m_bRowSumsReady && static_cast<size_t>(nValueIndex) < m_vRowSumsOf.size() &&
        m_vRowSumsOf[static_cast<size_t>(nValueIndex)].m_bShared)
    {
        // The sums every node has while the settings last taken hold.
        const SRowSums& sums = m_vRowSumsOf[static_cast<size_t>(nValueIndex)];
        fSum = sums.m_fSum;
        // The shared sums of all records lie in one array; this record's part starts at m_uFirst
        // and must hold one sum per row.
        pCumulative = m_vRowSums.data() + sums.m_uFirst;
        nCumulative = vRows.size();
    }
    else
    {
        // The rows' running sums, in a list each thread keeps (a node's seeding takes one at a time).
        static thread_local std::vector<float> t_vCumulative;
        std::vector<float>& vCumulative = t_vCumulative;
        UpdateMaterialSumPerNode(pNode, nValueIndex, record, fSum, vCumulative);
        // The pointer refers to the thread's own list and is valid only until the next call on
        // this thread refills it.
        pCumulative = vCumulative.data();
        nCumulative = vCumulative.size();
    }

    // Without a position u is 0, so the first row is chosen if there is one.
    const float u = pPosition != nullptr ? DrawRandom(*pPosition) : 0.0f;
    const float r = fSum * u;
    int nChosen = -1;
    for (size_t i = 0; i < nCumulative; ++i)
    {
        // With sums 2, 2, 5, u = 0.5 gives r = 2.5 and picks row 2, while u = 0.4 gives r = 2 and
        // picks row 0. A zero-weight row repeats the sum before it, so it cannot win over the row
        // ahead of it.
        if (r <= pCumulative[i])
        {
            nChosen = static_cast<int>(i);
            break;
        }
    }
    // The primary record has to be applied before the records that follow its choice, with the
    // same context; otherwise they keep their own draw. That draw is made either way, so sharing
    // does not shift the random sequence for later properties. A primary row beyond this record's
    // rows is ignored.
    if (nValueIndex == m_nPrimaryRowsIndex)
        context.m_nPrimaryRow = nChosen;
    else if (m_sSettings.m_bSharesPrimaryChoice && context.m_nPrimaryRow >= 0 &&
             context.m_nPrimaryRow < static_cast<int>(vRows.size()))
        nChosen = context.m_nPrimaryRow;

    SNodeValue value;
    SNodeValue linked;
    // With no rows nChosen is still -1, and default values are written.
    if (nChosen >= 0 && nChosen < static_cast<int>(vRows.size()))
    {
        int nIdColumn = 0, nWeightColumn = 0, nRowSize = 0;
        RowColumns(record, nIdColumn, nWeightColumn, nRowSize);
        value.SetRawInt(vRows[static_cast<size_t>(nChosen)].m_anIds[nIdColumn]);
        linked.SetRawInt(vRows[static_cast<size_t>(nChosen)].m_anIds[0]);
    }
    WriteNodeValue(pNode, nValueIndex, value, context);
    if (bPaired)
        WriteLinkedValue(pNode, nLinked, linked, context);
    InvalidateByRecord(pNode, record.m_bInvalidatesNode, record.m_bInvalidatesGeometry, context);
}

// In gathering mode the requests are only merged into the context, and whoever owns it must carry
// them out. The flags do not name a node, so one context must not gather for several nodes.
void CGenerator::InvalidateByRecord(CNode* pNode, bool bNode, bool bGeometry, SApplyContext& context)
{
    if (!context.m_bGatherInvalidation)
    {
        if (bNode)
            pNode->InvalidateOwnValues();
        if (bGeometry)
            pNode->InvalidateGeometry();
        return;
    }
    context.m_bInvalidateNode = context.m_bInvalidateNode || bNode;
    context.m_bInvalidateGeometry = context.m_bInvalidateGeometry || bGeometry;
}

bool CGenerator::RecordPropertyChanged(size_t r) const
{
    // A record without a property counts as changed.
    if (r >= m_vProperties.size() || m_vProperties[r] == nullptr)
        return true;
    return PropertyOrCellChanged(m_vProperties[r]);
}

void CGenerator::ApplyPropertyToNodes(int nRecord)
{
    // The negative test comes before the unsigned cast, and an index equal to the count is
    // refused.
    if (nRecord < 0 || static_cast<uint32_t>(nRecord) >= m_uPropertyRecordCount)
    {
        LumSysApp::PrintMessage(kIndexOutOfRange, GetName().c_str(), nRecord, static_cast<int>(m_uPropertyRecordCount),
                                GetName().c_str());
        return;
    }
    for (CNode* pNode : m_vVisibleNodes)
    {
        // A new context for each node keeps the cached hash, the row choice and the gathered flags
        // of one node from reaching the next.
        SApplyContext context;
        ApplyRecordToNode(pNode, nRecord, context);
    }
}

// ---------------------------------------------------------------------------------------------
// Season presence and chains

void CGenerator::UpdateSeasonPresence()
{
    // A generator without an active property is present in every season.
    bool bPresent = true;
    if (m_pActiveProperty != nullptr)
    {
        // The curve must exist before the sampling below dereferences m_pProfileCurve.
        m_pActiveProperty->EnsureCurve();
        const float fSeason = m_pModel != nullptr ? m_pModel->m_fSeason : 0.0f;
        // A sample of exactly 0.5 counts as present. Without a model the season is taken as 0.
        bPresent = m_pActiveProperty->m_pProfileCurve->SampleValue(fSeason) >= 0.5f;
    }
    // Only a switch between present and absent clears the messages and invalidates the nodes;
    // moving through the season on one side of the threshold costs no rebuild here.
    if (bPresent != m_bSeasonPresent)
    {
        m_cMessages.Clear();
        m_bChanged = true;
        for (CNode* pNode : m_vVisibleNodes)
            pNode->Invalidate();
    }
    // Stored after the comparison, which needs the previous state.
    m_bSeasonPresent = bPresent;
    // Runs even when the presence did not change, because the children may have been hidden or
    // shown since.
    UpdateAllChildrenHidden();
}

void CGenerator::UpdateAllChildrenHidden()
{
    if (m_pModel == nullptr)
    {
        // Without a model the flag is false, whereas a generator with a model but no children gets
        // true from the loop below.
        m_bAllChildrenHidden = false;
        return;
    }
    std::vector<CGenerator*> vChildren;
    m_pModel->GetChildGenerators(this, vChildren);
    bool bAllHidden = true;
    for (const CGenerator* pChild : vChildren)
    {
        if (!pChild->IsHidden())
            bAllHidden = false;
    }
    m_bAllChildrenHidden = bAllHidden;
}

// ---------------------------------------------------------------------------------------------
// Seeds

void CGenerator::Randomize(SRandomPosition* pPosition)
{
    // The undo step is added before any seed is overwritten.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(this, "randomize", false);
    const auto Draw = [pPosition]() -> int32_t {
        if (pPosition == nullptr)
            return SylvaRand();
        // A fraction of 0.5 gives 536870912. The factor is 2 to the power 30, so a fraction up to
        // 1 stays within int32_t, and double avoids rounding the product to float precision.
        return static_cast<int32_t>(static_cast<double>(DrawRandom(*pPosition)) * 1073741824.0);
    };
    // A hand-drawn generator keeps its generation seed, and no number is drawn for it, so the
    // following seeds take the earlier numbers of the sequence.
    if (!m_bHandDrawn && m_pGenerationSeedProperty != nullptr)
        m_pGenerationSeedProperty->SetInt(Draw());
    if (m_pForcesSeedProperty != nullptr)
        m_pForcesSeedProperty->SetInt(Draw());
    for (SSlotSeed& seed : m_vSlotSeeds)
    {
        // Drawn even for a slot without a property, so the numbers of later slots do not depend on
        // which slots are empty.
        const int32_t n = Draw();
        if (seed.m_pProperty != nullptr)
            seed.m_pProperty->SetInt(n);
    }
    // Refreshing once after all the seeds are set avoids working with a mix of old and new ones.
    Refresh();
}
