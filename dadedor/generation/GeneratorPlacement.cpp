// Placing children on a parent: the placement records of one parent and one generator, from
// the parent's mesh anchors, the selected algorithm or the template's one-per-parent rule,
// then knock-out, containers, extensions, clipping and per-child seeds.
//
// Every random draw comes from one stream opened per call, in a fixed order: anchor
// evaluation, the algorithm (with streams of its own), knock-out (one per new record), the
// single-child or extension records (one each), then the seed, rotation and position of each
// new record. The same parent, seed index and properties give the same records on every run
// and thread.
#include <omp.h>

#include <algorithm>

#include "dadedor/generation/GenerationAlgorithm.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ParentCurveRead.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

const char* const kNoAnchorMessage =
    "1Unable to find anchor for node (check mesh anchors (including LOD meshes), first/last, and anchor "
    "restrictions)";

const char* const kChildBudgetMessage =
    "0Too many children asked of this node (more than the node budget allows); the compute stopped";

const char* const kNodeBudgetMessage =
    "0The children of this node would make the model larger than the node budget allows; the compute stopped";

const char* const kSkinVertexBudgetMessage =
    "0The skin of this node would make the model's skins larger than the vertex budget allows (lower the "
    "segment counts); the compute stopped";

const char* const kSegmentCountMessage =
    "0Radial segments exceed the usable value (lower the segment counts); the compute stopped";

int32_t SeedFromDraw(float u)
{
    // Maps 0.5 to 1073741824. A draw of 1.0 would give 2147483648, one more than int32_t holds, so
    // the minimum caps it before the cast. The sum is done in double because float cannot
    // represent 2147483647.
    const double d = static_cast<double>(u) * 2147483648.0;
    return static_cast<int32_t>(std::min(d, 2147483647.0));
}

} // namespace

// Builds the record of a child that no algorithm placed. Both percents start at the same position,
// and the size is read from the scalar curve there; seed and ordinal are placeholders until the
// last step of PlaceChildren.
SChildPlacement CGenerator::MakeTemplateRecord(CNode* pParent, float fPosition, int32_t nAnchorSource, uint8_t uFlags,
                                               SRandomPosition& stream) const
{
    SChildPlacement record;
    record.m_fAbsolutePercent = fPosition;
    record.m_fRelativePercent = fPosition;
    record.m_fAnglePercent = 0.0f;
    record.m_fSizeScalar = EvaluateVariedCurve(pParent, m_pSizeScalarProperty, nullptr, fPosition, 0.0f, 22.0f);
    record.m_pGenerator = const_cast<CGenerator*>(this);
    record.m_fSink = 0.0f;
    record.m_nSide = 2;
    record.m_nAnchorSource = nAnchorSource;
    record.m_nOrdinal = 0;
    record.m_nSeed = 0;
    record.m_nAnchorIndex = -1;
    record.m_uFlags = uFlags;
    // The value is thrown away on purpose: the call moves the stream on by one. Without it, the
    // seeds, rotations and positions drawn later would all shift.
    DrawRandom(stream);
    return record;
}

// Without a model there is no budget and any count fits. On false the message is already posted,
// and it is up to the caller to drop the records it added. ReserveNodes and ReserveSkinVertices
// answer in the same way.
bool CGenerator::FitsChildBudget(double dCount, CNode* pParent)
{
    if (m_pModel == nullptr || m_pModel->FitsChildBudget(dCount, GetStoredName()))
        return true;
    m_cMessages.Post(kChildBudgetMessage, pParent);
    return false;
}

bool CGenerator::ReserveNodes(size_t nCount, CNode* pParent)
{
    if (m_pModel == nullptr || m_pModel->ReserveNodes(nCount, GetStoredName()))
        return true;
    m_cMessages.Post(kNodeBudgetMessage, pParent);
    return false;
}

bool CGenerator::ReserveSkinVertices(uint64_t uCount, CNode* pNode)
{
    if (m_pModel == nullptr || m_pModel->ReserveSkinVertices(uCount, GetStoredName()))
        return true;
    m_cMessages.Post(kSkinVertexBudgetMessage, pNode);
    return false;
}

// Makes no comparison of its own: the caller has already found dAsked to be too high. The message
// is posted even without a model to stop.
void CGenerator::RefuseSegmentCount(double dAsked, int nLimit, CNode* pNode)
{
    if (m_pModel != nullptr)
        m_pModel->StopForSegmentCount(dAsked, nLimit, GetName());
    m_cMessages.Post(kSegmentCountMessage, pNode);
}

// PlaceChildren's extension records at the parent's ends that the "Extend parent" setting
// selects.
void CGenerator::AddExtensionRecords(CNode* pParent, std::vector<SChildPlacement>& vRecords,
                                     SRandomPosition& stream) const
{
    const int e = m_sSettings.m_nExtendParent;
    // The bottom extension sits at position 0 and depends on the first radius; the other choices
    // sit at position 1 of an end and depend on its last radius. The anchor source tells them
    // apart: -5 here, the end's index there.
    if (e == EXTEND_BOTTOM)
    {
        SNodeEndInfo info;
        AttachOf(*pParent).GetEndInfo(*pParent, 0, info);
        if (info.m_uPointCount > 0 && info.m_fFirstRadius > 0.0f)
            vRecords.push_back(MakeTemplateRecord(pParent, 0.0f, -5, SChildPlacement::FLAG_EXTENSION, stream));
    }
    else
    {
        const CNodeChildren& parentChildren = AttachOf(*pParent);
        const int nEnds = parentChildren.GetEndCount(*pParent);
        for (int i = 0; i < nEnds; ++i)
        {
            SNodeEndInfo info;
            parentChildren.GetEndInfo(*pParent, i, info);
            bool bSelected = false;
            switch (e)
            {
            case EXTEND_ANY:
                bSelected = true;
                break;
            case EXTEND_SPLIT_1:
                // A parent with a single end is extended there by split 1 and not at all by split
                // 2.
                bSelected = i == 0 || nEnds == 1;
                break;
            case EXTEND_SPLIT_2:
                bSelected = i == 1;
                break;
            case EXTEND_SKINNY:
                bSelected = info.m_bSkinny;
                break;
            case EXTEND_FAT:
                bSelected = !info.m_bSkinny;
                break;
            case EXTEND_BREAKS_ONLY:
                bSelected = info.m_bBreak;
                break;
            default:
                break;
            }
            // An end that is skipped takes no draw from the stream. The negated comparison also
            // turns away a radius that is not a number.
            if (!bSelected || info.m_uPointCount == 0 || !(info.m_fLastRadius > 0.0f))
                continue;
            vRecords.push_back(MakeTemplateRecord(pParent, 1.0f, i, SChildPlacement::FLAG_EXTENSION, stream));
        }
    }
}

// Appends to vRecords and leaves the entries that were there before the call alone, which is why
// each step starts at m. Rejected children stay in the list with FLAG_REMOVED. The result does not
// tell whether records were added: mesh anchors and one-per-parent templates add theirs and still
// return false, while a refused budget returns true.
bool CGenerator::PlaceChildren(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                               CNode* pParent, bool bForce)
{
    // 1. Without generation properties nothing is placed.
    if (!HasGenerationProperties() || pParent == nullptr)
        return true;
    // Refresh changes the generator, which other threads may be reading, so inside a parallel
    // region a stale generator goes on with the settings it has.
    if (IsStale() && !omp_in_parallel())
        Refresh();

    // 2. The stream.
    SRandomPosition stream = 0;
    FoldSeed(stream, m_sSettings.m_uGenerationSeed + uiSeedIndex);

    // 3. Guards.
    if (m_bHandDrawn || m_pTemplate == nullptr || (!bForce && m_pTemplate->HasKindFlag(NODE_KIND_BATCHED)) || !m_bSeasonPresent)
        return false;

    // 4.
    const size_t m = vRecords.size();
    // Every parent's placement resets the hint: stored only when it changes, so that the other
    // threads' placements keep the generator's cache line.
    if (m_bAnchorsUsed.load(std::memory_order_relaxed))
        m_bAnchorsUsed.store(false, std::memory_order_relaxed);
    bool bResult = false;
    const bool bOnePerParent = m_pTemplate->HasKindFlag(NODE_KIND_ONE_PER_PARENT);
    const CNodeChildren& parentChildren = AttachOf(*pParent);
    const bool bParentAnchors = parentChildren.UsesMeshAnchors(*pParent);

    // 5. The source.
    float fFirst = 0.0f;
    // The range stays at 0 to 1 unless the source narrows it; the clip step starts from these two
    // values.
    float fLast = 1.0f;
    if (bParentAnchors)
    {
        if (!m_bAnchorsUsed.load(std::memory_order_relaxed))
            m_bAnchorsUsed.store(true, std::memory_order_relaxed);
        // First is evaluated before last because both are given the stream, and swapping them
        // could change the values they get.
        fFirst = EvaluateNodeValue(pParent, m_pFirstProperty, &stream, 0.0f);
        fLast = EvaluateNodeValue(pParent, m_pLastProperty, &stream, 0.0f);
        parentChildren.PlaceOnMeshAnchors(*pParent, vRecords, this, uiSeedIndex, fFirst, fLast, m_sSettings.m_nAnchors);
        if (vRecords.size() == m)
            m_cMessages.Post(kNoAnchorMessage, pParent);
    }
    else if (!bOnePerParent)
    {
        CGenerationAlgorithm* pAlgorithm = GetSelectedAlgorithm();
        bResult = pAlgorithm == nullptr ||
                  pAlgorithm->FillPlacements(uiSeedIndex, vRecords, fLength, pParent, &fFirst, &fLast);
    }
    // On refusal just this call's records are cut off; the caller's earlier ones remain.
    if (!FitsChildBudget(static_cast<double>(vRecords.size() - m), pParent))
    {
        vRecords.resize(m);
        return true;
    }

    // 6. Knock-out.
    if (!bOnePerParent)
    {
        float d = 0.0f;
        // The resolution profile, sampled at the model's season, adds the same amount to every
        // record's chance of being removed. With a knock-out value of 0.2 and d at 0.3, a draw of
        // 0.45 removes the record and one of 0.6 keeps it.
        if (m_pResolutionProperty != nullptr && m_pResolutionProperty->m_pProfileCurve != nullptr)
            d = m_pResolutionProperty->m_pProfileCurve->SampleValue(m_pModel != nullptr ? m_pModel->m_fSeason : 0.0f);
        const CParentCurveRead knockout(*this, pParent, m_pKnockoutProperty, 20.0f);
        const size_t nEnd = vRecords.size();
        for (size_t i = m; i < nEnd; ++i)
        {
            SChildPlacement& record = vRecords[i];
            const float g = knockout.Varied(record.m_fRelativePercent, record.m_fAnglePercent, nullptr);
            // Drawn even when the chance is 0, and the curve read above gets no stream, so editing
            // the knock-out curve does not shift the draws that follow.
            const float u = DrawRandom(stream);
            if (u < g + d)
                record.m_uFlags |= SChildPlacement::FLAG_REMOVED;
        }
    }

    // 7, 8. Containers.
    const auto AttachPoint = [&](const SChildPlacement& record, size_t nIndex, LumVector3& vecPoint) {
        LumMatrix3 matFrame;
        LumMatrix3 matAttach;
        float fParameter = 0.0f;
        float fRadius = 0.0f;
        // Callers use just the point and the success flag; the frames, parameter and radius are
        // required outputs that are dropped.
        return parentChildren.FindAttachPoint(*pParent, record.m_fAbsolutePercent, record.m_fAnglePercent,
                                              record.m_nAnchorIndex, vecPoint, matFrame, matAttach, fParameter, fRadius,
                                              &record, static_cast<uint32_t>(nIndex), this, true);
    };
    if (m_bUseIncludeContainers)
    {
        const size_t nEnd = vRecords.size();
        for (size_t i = m; i < nEnd; ++i)
        {
            SChildPlacement& record = vRecords[i];
            // A record that was knocked out must not get further, since the clearing of the flag
            // below would bring it back.
            if (record.IsRemoved())
                continue;
            // Removed until proven inside: a record without an attach point, or one that lies in
            // no include container, keeps the flag. With an empty container list, that means every
            // record.
            record.m_uFlags |= SChildPlacement::FLAG_REMOVED;
            LumVector3 vecPoint;
            if (!AttachPoint(record, i, vecPoint))
                continue;
            for (const CForceObject* pContainer : m_vIncludeContainers)
            {
                if (pContainer->ContainsPoint(vecPoint))
                {
                    record.m_uFlags &= static_cast<uint8_t>(~SChildPlacement::FLAG_REMOVED);
                    break;
                }
            }
        }
    }
    if (m_bUseExcludeContainers)
    {
        const size_t nEnd = vRecords.size();
        for (size_t i = m; i < nEnd; ++i)
        {
            SChildPlacement& record = vRecords[i];
            if (record.IsRemoved())
                continue;
            LumVector3 vecPoint;
            // The reverse of the include step: without an attach point the record stays. As this
            // step comes second, a point inside both an include and an exclude container ends up
            // removed.
            if (!AttachPoint(record, i, vecPoint))
                continue;
            for (const CForceObject* pContainer : m_vExcludeContainers)
            {
                if (pContainer->ContainsPoint(vecPoint))
                {
                    record.m_uFlags |= SChildPlacement::FLAG_REMOVED;
                    break;
                }
            }
        }
    }

    // 9. The template's rules: one child per parent, or extensions at the parent's ends.
    if (bOnePerParent && !m_pTemplate->HasKindFlag(NODE_KIND_END_ONLY))
    {
        // Added after knock-out and containers, so neither can remove this record or the
        // extensions below.
        vRecords.push_back(MakeTemplateRecord(pParent, 1.0f, -1, 0, stream));
    }
    else if (!bParentAnchors && m_sSettings.m_nExtendParent != EXTEND_NONE)
    {
        AddExtensionRecords(pParent, vRecords, stream);
    }

    // 10. The clip range.
    const bool bClip = m_pClipProperty != nullptr && m_pClipProperty->m_bHasEnabled && m_pClipProperty->m_bEnabled;
    float fLower = 0.0f;
    float fUpper = 1.0f;
    if (bClip)
    {
        const float h = pParent->GetRelativeStartPercent();
        const float c = EvaluateVariedCurve(pParent, m_pClipProperty, nullptr, h, 0.0f, 26.0f);
        // The clip value widens the range at both ends, held within 0 to 1. With first 0.2 and
        // last 0.8, a value of 0.1 gives 0.1 to 0.9, and a value of 0.3 gives 0 to 1.
        fLower = fFirst - c > 0.0f ? fFirst - c : 0.0f;
        fUpper = fLast + c < 1.0f ? fLast + c : 1.0f;
    }

    // 11. Per-record finish.
    const CParentCurveRead rotation(*this, pParent, m_pRotationProperty, 23.0f);
    const CParentCurveRead position(*this, pParent, m_pPositionProperty, 24.0f);
    const size_t nEnd = vRecords.size();
    // Removed records go through this as well: they use up their draws and ordinals, so that
    // knocking out one child leaves the numbers of its siblings as they were.
    for (size_t i = m; i < nEnd; ++i)
    {
        SChildPlacement& record = vRecords[i];
        record.m_nOrdinal = static_cast<int32_t>(i - m);
        record.m_nSeed = SeedFromDraw(DrawRandom(stream));
        record.m_fAnglePercent += rotation.Varied(record.m_fRelativePercent, record.m_fAnglePercent, &stream);
        // Rotation has already turned the angle that this curve read receives, so swapping the two
        // lines would change the positions as well as the order of the draws.
        record.m_fAbsolutePercent += position.Varied(record.m_fRelativePercent, record.m_fAnglePercent, &stream);
        // Tested after the position shift, so a child that the shift pushes out of the range is
        // removed too. Extensions are exempt, as they sit at the parent's very ends.
        if (bClip && (record.m_uFlags & SChildPlacement::FLAG_EXTENSION) == 0 &&
            (record.m_fAbsolutePercent < fLower || record.m_fAbsolutePercent > fUpper))
            record.m_uFlags |= SChildPlacement::FLAG_REMOVED;
    }
    return bResult;
}
