// Batched-leaf generation: the leaf-type table, the buckets, the placement of every parent's
// leaves, their season state and the weighted pick of each leaf's type.
//
// A parent goes to bucket (parent index mod bucket count), so that a bucket's leaves do not
// depend on which thread placed them; every leaf seeds its random draws from its own placement
// and its parent's seed hash.
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/node_core/LoopFailure.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSaturate.h"

using namespace BatchedLeafValue;

namespace {

// A curve ready for sampling from many threads.
void Prepare(LumBezierSpline& curve)
{
    // Generate samples these curves from its parallel loop, so the samples and the total are
    // brought up to date here, while a single thread still holds the curve.
    curve.UpdateSamples(true);
    curve.UpdateTotal();
}

// The attach point on the node at the position (held to 0..1); the origin when the node has no
// length or gives no point.
LumVector3 AttachPointOn(CNode& node, float fPosition)
{
    LumVector3 point;
    LumMatrix3 frame, attachFrame;
    float fParameter = 0.0f, fRadius = 0.0f;
    // A NaN would pass through min and max unchanged, because comparisons with it are false, so a
    // position that is not finite is replaced by 0 first.
    const float t = std::isfinite(fPosition) ? std::min(std::max(fPosition, 0.0f), 1.0f) : 0.0f;
    // The negated test turns away a NaN length as well as zero. Of the outputs only the point is
    // used; the frames, parameter and radius are there because FindAttachPoint fills them.
    if (!(node.GetLength() > 0.0f) ||
        !AttachOf(node).FindAttachPoint(node, t, 0.0f, -1, point, frame, attachFrame, fParameter, fRadius, nullptr, 0, nullptr, false) ||
        !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return {};
    return point;
}

}  // namespace

// Returns the smallest multiple of the thread count that is at least 24, so a static schedule can
// give each thread equally many buckets. With 5 threads E starts at 4, 20 is below 24, and the
// result is 25; 8 threads give 24; 32 threads give E = 0, then 1, so 32.
int CBatchedLeafNode::BucketCount(int nThreads)
{
    const int T = std::max(nThreads, 1);
    int E = 24 / T;
    if (E * T < 24)
        ++E;
    return E * T;
}

// A higher curve value gives a lower row. The expression is 0.75 for c = 1 and 2.75 for c = 0, and
// the clamp holds the result to 0..2. The answer -2 lies outside that range and is given only when
// the caller allows it.
int CBatchedLeafNode::ChooseMeshRow(float c, bool bAllowDefault)
{
    if (c <= 0.0f && bAllowDefault)
        return -2;
    const int n = LumSaturateInt(-2.0f * c + 2.0f + 0.75f);
    return std::min(std::max(n, 0), 2);
}

// The row comes from the Mesh LOD profile curve, sampled at the model's resolution level. Without
// a model the level is 0, and without a curve preset 22 stands in, so there is always something to
// sample.
int CBatchedLeafNode::ChooseMeshLod(bool bAllowDefault) const
{
    const CTreeModel* pModel = GetModel();
    const float x = pModel != nullptr ? pModel->GetResolutionLevel() : 0.0f;
    const CSplineProperty* pCurve = CurveProperty(MESH_LOD);
    const float c = pCurve != nullptr && pCurve->m_pProfileCurve ? pCurve->m_pProfileCurve->SampleValue(x)
                                                                 : PresetProfileCurve(22).SampleValue(x);
    return ChooseMeshRow(std::isfinite(c) ? c : 0.0f, bAllowDefault);
}

int CBatchedLeafNode::PickWeighted(const std::vector<float>& vWeights, float r)
{
    float fTotal = 0.0f;
    for (float w : vWeights)
        fTotal += w > 0.0f && std::isfinite(w) ? w : 0.0f;
    if (vWeights.empty() || !(fTotal > 0.0f))
        return -1;
    // Both loops add the same terms in the same order, so the last sum equals the total and r = 1
    // still finds an entry.
    float fSum = 0.0f;
    for (size_t k = 0; k < vWeights.size(); ++k)
    {
        fSum += vWeights[k] > 0.0f && std::isfinite(vWeights[k]) ? vWeights[k] : 0.0f;
        if (fSum >= fTotal * r)
            return static_cast<int>(k);
    }
    return -1;
}

const SMeshAsset* CBatchedLeafNode::FindMesh(int32_t nId) const
{
    const CTreeModel* pModel = GetModel();
    if (pModel == nullptr)
        return nullptr;
    // -3 is the id BuildLeafTypeTable stores in place of -1 and 0, and it leads to the model's
    // default leaf mesh. Other ids below 1 give null, so callers must test the result.
    if (nId == -3)
        return &pModel->GetDefaultLeafMesh(0);
    return nId >= 1 ? pModel->GetAssets().GetMesh(nId) : nullptr;
}

// Evaluates one generator property for a leaf. A caller may hand in the property itself, as
// Generate does for the type weights; otherwise it is looked up by index. Properties that are not
// splines give their plain number, and splines without parent curves their plain value, in both
// cases without touching pRandom.
float CBatchedLeafNode::EvaluateLeafProperty(int nIndex, SRandomPosition* pRandom, float fPosition, float fAngle,
                                             const CNode* pParent, const CSplineProperty* pProperty) const
{
    if (pProperty == nullptr)
        pProperty = CurveProperty(nIndex);
    if (pProperty == nullptr)
    {
        LumProperty* p = Property(nIndex);
        return p != nullptr ? static_cast<float>(p->GetFloat()) : 0.0f;
    }
    if (!pProperty->m_bHasParentCurves || pParent == nullptr || m_pGenerator == nullptr)
        return pProperty->m_fValue;
    // The first curve is sampled at the leaf's position on its parent, the second at the parent's
    // own start on its parent, the third at the grandparent's, and so on. The samples multiply,
    // and curves beyond the last ancestor are ignored.
    float c = 1.0f;
    const CNode* pNode = pParent;
    for (size_t i = 0; i < pProperty->m_vecParentCurves.size(); ++i)
    {
        if (i == 0)
            c *= pProperty->m_vecParentCurves[i].SampleValue(fPosition);
        else if (pNode != nullptr)
        {
            c *= pProperty->m_vecParentCurves[i].SampleValue(pNode->GetRelativeStartPercent());
            pNode = pNode->GetParentNode();
        }
        else
            break;
    }
    const float h = static_cast<float>(pParent->GetSeedHash());
    const float g = static_cast<float>(static_cast<int32_t>(m_pGenerator->GetGenerationSeedValue()));
    // The index keeps two properties of the same leaf apart in the noise. Seed hash 5000, index 27
    // and generation seed 2000 give 5 + 27 + 2 = 34.
    const float fOffset = h / 1000.0f + static_cast<float>(nIndex) + g / 1000.0f;
    const float f = pProperty->EvaluateRandomized(c, fPosition, fAngle, fOffset, pRandom, &m_pGenerator->m_cNoise);
    return std::isfinite(f) ? f : 0.0f;
}

float CBatchedLeafNode::LeafValue(int nIndex, SRandomPosition* pRandom, const SBatchedLeaf& leaf) const
{
    return EvaluateLeafProperty(nIndex, pRandom, leaf.m_sPlacement.m_fRelativePercent, leaf.m_sPlacement.m_fAnglePercent,
                                leaf.m_pParent);
}

// Returns the leaf's season position in 0..1 and sets the two flags from it. The same random state
// goes through the start offset, time scale, drop time and ground duration in that order, and then
// on to the type pick in Generate, so changing the order can change the leaves.
float CBatchedLeafNode::ComputeSeasonState(const SBatchedLeaf& leaf, SRandomPosition* pRandom, bool& bFallen,
                                           bool& bGone) const
{
    bFallen = bGone = false;
    const CTreeModel* pModel = GetModel();
    float s = LeafValue(SEASON_START_OFFSET, pRandom, leaf) +
              (leaf.m_pParent != nullptr ? leaf.m_pParent->GetAccumulatedValue() : 0.0f);
    if (pModel != nullptr && m_pGenerator != nullptr && leaf.m_pParent != nullptr)
    {
        const LumVector3 P = leaf.m_pParent->GetPosition();
        LumVector3 d;
        bool bReference = false;
        float fLargest = 0.0f;
        const std::vector<CForceObject*>& vForces = pModel->GetForces();
        for (size_t i = 0; i < vForces.size(); ++i)
        {
            // Force i is paired with the generator's force group property i by position; a
            // disabled or missing group leaves that force out.
            const CSplineProperty* pGroup = m_pGenerator->GetForceGroupProperty(static_cast<int>(i));
            if (pGroup == nullptr || !pGroup->m_bEnabled || vForces[i] == nullptr ||
                vForces[i]->GetForceType() != CForceObject::FORCE_SEASON_LIGHT)
                continue;
            // The direction is worked out once, when the first enabled season light turns up, and
            // is shared by the later ones, since it depends on the leaf and not on the light.
            if (!bReference)
            {
                // The light shines from the attach point on the ancestor (generator level / 2)
                // levels above the parent, where the chain down to the leaf leaves it.
                const int nLevels = m_pGenerator->GetLevel() / 2;
                const LumVector3 reference = nLevels > 0 ? leaf.m_pParent->GetAncestorAnchorPoint(nLevels, 0.0f)
                                                         : AttachPointOn(*leaf.m_pParent, leaf.m_sPlacement.m_fAbsolutePercent);
                d = (P - reference).Normalized();
                bReference = true;
            }
            const LumVector3 up{0.0f, 0.0f, 1.0f};
            const LumVector3 f = vForces[i]->ComputeForce(pGroup->m_fValue, P, LumMatrix3(), P, LumMatrix3(), up, up);
            const float m = f.Length();
            if (!(m > 0.0f) || !std::isfinite(m))
                continue;
            // Scales the force by how well it points along d. A force of length 0.4 gives 0.4 when
            // aligned, 0.2 at a right angle and 0 when opposed. Only the largest term is added, so
            // several lights do not pile up.
            const float fTerm = (f.Dot(d) / m + 1.0f) * 0.5f * m;
            if (std::isfinite(fTerm))
                fLargest = std::max(fLargest, fTerm);
        }
        s += fLargest;
    }
    const float fSeason = pModel != nullptr ? pModel->m_fSeason : 0.0f;
    float v = fSeason * LeafValue(SEASON_TIME_SCALE, pRandom, leaf) + s;
    // The clamp below would let a NaN through, so it is caught here. An infinite value also
    // becomes 0, not 1.
    if (!std::isfinite(v))
        v = 0.0f;
    v = std::min(std::max(v, 0.0f), 1.0f);
    const float fDrop = std::fabs(LeafValue(SEASON_DROP_TIME, pRandom, leaf));
    // With v = 0.85, a drop time of 0.75 and a ground duration of 0.05, the leaf has fallen and,
    // being past 0.8, is gone. As v stops at 1 and the test is strict, a drop time of 1 keeps the
    // leaf on the tree.
    bFallen = v > fDrop;
    bGone = v > std::fabs(LeafValue(FALLEN_GROUND_DURATION, pRandom, leaf)) + fDrop;
    if (bFallen && pModel != nullptr && !pModel->m_sTimelineData.m_bSeasonShowDroppedLeaves)
        bGone = true;
    return v;
}

// Expands each row of the Type property into one entry per material choice and cutout mesh: two
// choices with 3 and 1 meshes make 4 entries. If this returns early the table stays empty,
// PickWeighted answers -1 and every leaf is culled.
void CBatchedLeafNode::BuildLeafTypeTable()
{
    m_vTypes.clear();
    auto* pRows = dynamic_cast<LumMultiProperty*>(Property(TYPE));
    const CTreeModel* pModel = GetModel();
    if (pRows == nullptr || pModel == nullptr)
        return;
    const CAssets& assets = pModel->GetAssets();
    const int L = ChooseMeshLod(false);
    for (int r = 0; r < pRows->GetRowCount(); ++r)
    {
        LumProperty* pMaterial = pRows->GetChild(r, 0);
        LumProperty* pMesh = pRows->GetChild(r, 1);
        // A weight that is no spline property stays null, and EvaluateLeafProperty then falls back
        // to the Type property itself.
        auto* pWeight = dynamic_cast<CSplineProperty*>(pRows->GetChild(r, 2));
        if (pMaterial == nullptr)
            continue;
        std::vector<SMaterialChoice> vChoices;
        assets.GetMaterialChoices(pMaterial->GetInt(), vChoices);
        for (const SMaterialChoice& choice : vChoices)
        {
            std::vector<int32_t> vMeshes;
            assets.GetCutoutMeshChoices(choice.m_nMaterialID, pMesh != nullptr ? pMesh->GetInt() : AssetIds::kCutoutPrimary,
                                        vMeshes);
            for (int32_t nMesh : vMeshes)
            {
                SLeafType type;
                type.m_nMaterialId = choice.m_nMaterialID;
                type.m_nMeshId = nMesh == -1 || nMesh == 0 ? -3 : nMesh;
                type.m_pWeightProperty = pWeight;
                // Flat at 1: a default curve would answer 0 and cull every leaf.
                type.m_firstSeasonCurve.SetPreset(1);
                if (choice.m_pSeasonCurve != nullptr)
                    type.m_secondSeasonCurve = *choice.m_pSeasonCurve;
                else
                    type.m_secondSeasonCurve.SetPreset(1);
                Prepare(type.m_firstSeasonCurve);
                Prepare(type.m_secondSeasonCurve);
                // Each mesh gets the full weight of its material choice, not a share, so a choice
                // with three meshes is three times as likely as an equal one with a single mesh.
                type.m_fWeight = choice.m_fWeight;
                type.m_uiVertexCount = 1;
                if (const SMeshAsset* pAsset = FindMesh(type.m_nMeshId))
                {
                    // An asset without levels makes n -1, and the count of 1 set above stays.
                    // Otherwise empty levels are stepped over towards level 0.
                    int n = std::min(std::max(L, 0), static_cast<int>(pAsset->m_vLods.size()) - 1);
                    while (n > 0 && pAsset->m_vLods[static_cast<size_t>(n)].m_vVertices.empty())
                        --n;
                    if (n >= 0)
                        type.m_uiVertexCount = static_cast<uint32_t>(pAsset->m_vLods[static_cast<size_t>(n)].m_vVertices.size());
                }
                m_vTypes.push_back(type);
            }
        }
    }
}

void CBatchedLeafNode::Generate()
{
    QueueMessage("C");
    m_bRenderDataStale = true;
    CTreeModel* pModel = GetModel();
    std::vector<CGenerator*> vParents;
    if (pModel != nullptr && m_pGenerator != nullptr)
        pModel->GetParentGenerators(m_pGenerator, vParents);
    // Leaves are placed only when there is exactly one parent generator and it has nodes.
    // Otherwise old buckets and bounds are dropped, so nothing from the last run remains.
    if (vParents.size() != 1 || vParents[0] == nullptr || vParents[0]->m_vNodes.empty())
    {
        m_vBuckets.clear();
        SetBoundingBox(LumBoundingBox());
        return;
    }
    // This has to come before the buckets are prepared, because their geometry records and the
    // weight arrays are indexed by entries of this table.
    BuildLeafTypeTable();
    const std::vector<CNode*>& vNodes = vParents[0]->m_vNodes;
    const int T = std::max(omp_get_max_threads(), 1);
    const int B = BucketCount(T);
    if (m_vBuckets.size() != static_cast<size_t>(B))
        m_vBuckets.resize(static_cast<size_t>(B));
    // Sized once here; nothing below adds entries, so the records never move while filled.
    for (SLeafBucket& bucket : m_vBuckets)
    {
        bucket.m_vLeaves.clear();
        // Assumes ten leaves per parent: 1200 parents in 24 buckets reserve 501. It is only a
        // starting size, and push_back may go beyond it.
        bucket.m_vLeaves.reserve(10u * vNodes.size() / static_cast<size_t>(B) + 1u);
        if (bucket.m_vTypes.size() != m_vTypes.size())
            bucket.m_vTypes.resize(m_vTypes.size());
        for (SLeafTypeGeometry& geometry : bucket.m_vTypes)
            geometry.Reset();
    }
    // While the user is interacting, one leaf in ten of each bucket is kept. The rest are still
    // recorded, but culled.
    const int A = pModel->IsInteracting() ? 10 : 1;

    const int nNodes = static_cast<int>(vNodes.size());
    CLoopFailure failure;
#pragma omp parallel for schedule(static)
    for (int b = 0; b < B; ++b)
    {
        // An exception must not leave an OpenMP loop body, so each bucket runs inside the failure
        // holder and Rethrow raises the error after the loop.
        failure.Run([&] {
            SLeafBucket& bucket = m_vBuckets[static_cast<size_t>(b)];
            std::vector<SChildPlacement> vPlacements;
            std::vector<float> vWeights(m_vTypes.size());
            // With 24 buckets, bucket 2 takes parents 2, 26, 50 and so on. Each iteration writes
            // only to its own bucket, so the leaf lists need no lock. The stop request is polled
            // once per parent.
            for (int i = b; i < nNodes && !pModel->IsComputeStopped(); i += B)
            {
                CNode* pParent = vNodes[static_cast<size_t>(i)];
                if (pParent == nullptr || !pParent->HasValidPosition() || pParent->IsDeleted() || pParent->IsCulled() ||
                    pParent->IsHidden())
                    continue;
                const uint32_t uiSeed = pParent->GetSeedHash();
                float s = pParent->GetSizeScalar();
                // The length handed on is divided by the size scalar: length 6 at scalar 2 becomes
                // 3. A scalar of 0 stays 0, which avoids the division and gives length 0.
                if (s != 0.0f)
                    s = 1.0f / s;
                vPlacements.clear();
                m_pGenerator->PlaceChildren(uiSeed, vPlacements, pParent->GetLength() * s, pParent, true);
                // Batched leaves are no nodes but count as nodes against the model's budget.
                if (!vPlacements.empty() && !m_pGenerator->ReserveNodes(vPlacements.size(), pParent))
                    break;
                for (size_t j = 0; j < vPlacements.size(); ++j)
                {
                    SBatchedLeaf leaf;
                    leaf.m_sPlacement = vPlacements[j];
                    leaf.m_pParent = pParent;
                    leaf.m_uiParentIndex = static_cast<uint32_t>(i);
                    leaf.m_uiOrdinal = static_cast<uint32_t>(j);
                    // Removed placements are still recorded, so the ordinal stays the index into
                    // the parent's placement list.
                    if (leaf.m_sPlacement.IsRemoved())
                        leaf.m_ucFlags |= SBatchedLeaf::CULLED;
                    if ((leaf.m_sPlacement.m_uFlags & SChildPlacement::FLAG_PARENT_GENERATION) != 0)
                        leaf.m_ucFlags |= SBatchedLeaf::PARENT_GENERATION;
                    SRandomPosition R = 0;
                    // Percentages of 0.25 and 0.5 give the key 75, so a parent with seed hash 1000
                    // folds in 1075. The seed thus does not depend on the bucket or the thread.
                    const float fKey = (leaf.m_sPlacement.m_fAbsolutePercent + leaf.m_sPlacement.m_fAnglePercent) * 100.0f;
                    FoldSeed(R, static_cast<uint32_t>(LumSaturateInt(fKey)) + uiSeed);
                    bool bFallen = false, bGone = false;
                    leaf.m_fSeason = ComputeSeasonState(leaf, &R, bFallen, bGone);
                    if (bFallen)
                        leaf.m_ucFlags |= SBatchedLeaf::FALLEN;
                    if (bGone)
                        leaf.m_ucFlags |= SBatchedLeaf::GONE | SBatchedLeaf::CULLED;
                    const size_t uiIndex = bucket.m_vLeaves.size();
                    if (A != 1 && uiIndex % static_cast<size_t>(A) != 0)
                        leaf.m_ucFlags |= SBatchedLeaf::CULLED;
                    if ((leaf.m_ucFlags & SBatchedLeaf::CULLED) == 0)
                    {
                        for (size_t k = 0; k < m_vTypes.size(); ++k)
                        {
                            const SLeafType& type = m_vTypes[k];
                            // No random state is passed here, so however many types there are, R
                            // reaches the pick below unchanged.
                            float w = EvaluateLeafProperty(TYPE, nullptr, leaf.m_sPlacement.m_fRelativePercent,
                                                           leaf.m_sPlacement.m_fAnglePercent, pParent, type.m_pWeightProperty);
                            // Written as a negated test so that a NaN weight becomes 0 as well.
                            if (!(w > 0.0f))
                                w = 0.0f;
                            w *= type.m_fWeight * type.m_firstSeasonCurve.SampleValue(leaf.m_fSeason) *
                                 type.m_secondSeasonCurve.SampleValue(leaf.m_fSeason);
                            vWeights[k] = w > 0.0f && std::isfinite(w) ? w : 0.0f;
                        }
                        const int k = PickWeighted(vWeights, DrawRandom(R));
                        if (k < 0)
                        {
                            leaf.m_ucFlags |= SBatchedLeaf::CULLED;
                            QueueMessage(kNoMaterialMessage);
                        }
                        else
                        {
                            leaf.m_nType = k;
                            ++bucket.m_vTypes[static_cast<size_t>(k)].m_nAssigned;
                        }
                    }
                    bucket.m_vLeaves.push_back(leaf);
                }
            }
        });
    }
    failure.Rethrow();
    // After a stop some parents were never visited, so the partial leaf lists are emptied and no
    // geometry is built from them.
    if (pModel->IsComputeStopped())
    {
        for (SLeafBucket& bucket : m_vBuckets)
            bucket.m_vLeaves.clear();
        return;
    }
    BuildLeavesParallel(nullptr);
}
