// Hand-drawn nodes: creating, re-anchoring, refitting and editing the hand-drawn record.
// Points are row vectors: a model-space point p becomes (p - start) x inverse start frame in
// the start frame, and a start-frame point q becomes q x F + P where it is placed.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumPolyline.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// One NaN or infinite coordinate is enough to reject a point.
bool IsFinitePoint(const LumVector3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

LumMatrix3 InverseOf(const LumMatrix3& m)
{
    LumMatrix3 inverse = m;
    // A singular frame leaves the inverse as the inversion leaves it (unchanged).
    inverse.Invert();
    return inverse;
}

} // namespace

// Both directions start with the kind's own part, which runs even when a record already exists.
// Creating over an existing record keeps that record and its stroke; clearing goes on to
// ClearHandDrawn, whose answer is dropped here.
void CNode::SetHandDrawn(bool bCreate, const LumVector3& vecStart, const LumMatrix3& matFrame,
                         float fControlPointScalar)
{
    if (const CNodeHandDrawing* pDrawing = GetKind().m_pHandDrawing)
        pDrawing->SetHandDrawn(*this, bCreate);
    if (!bCreate)
    {
        ClearHandDrawn();
        return;
    }
    if (m_pHandDrawn)
        return;
    m_pHandDrawn = std::make_unique<SHandDrawnRecord>();
    m_pHandDrawn->m_vecStartPos = vecStart;
    // With row vectors the left factor acts first, so the roll turns the point before the start
    // frame does. The inverse below must be made from this product, because FitControlPoints uses
    // it to bring drawn points into the start frame.
    m_pHandDrawn->m_matStart = HandDrawingOrDefault(*this).GetRollFrame(*this) * matFrame;
    m_pHandDrawn->m_matStartInverse = InverseOf(m_pHandDrawn->m_matStart);
    m_pHandDrawn->m_fControlPointScalar = fControlPointScalar;
    const CNode* pParent = GetParentNode();
    // The parent's size at creation is kept so that SetControlPointOffset can later relate offsets
    // to the node's size; 1 stands in without a parent.
    m_pHandDrawn->m_fStartSizeScalar = pParent != nullptr ? pParent->GetSizeScalar() : 1.0f;
}

// Without a record the attachment is dropped, so SetHandDrawn has to come first. The values are
// only stored here and flagged as pending.
void CNode::SetHandDrawnAttachment(const LumVector3& vecPoint, float fValue, const LumVector3& vecDirection)
{
    if (!m_pHandDrawn)
        return;
    m_pHandDrawn->m_vecAttachPoint = vecPoint;
    m_pHandDrawn->m_fAttachValue = fValue;
    m_pHandDrawn->m_vecAttachDirection = vecDirection;
    m_pHandDrawn->m_bAttachmentPending = true;
}

// Replaces any existing record with a straight stroke made up for the node. The record's start
// position and inverse frame must be filled before the last call, since SetHandDrawnPoints does
// nothing without a record and fits in the start frame.
void CNode::CreateDefaultHandDrawn(const LumVector3& vecStrokeStart, float fCurveFit, const LumVector3& vecReference)
{
    m_pHandDrawn = std::make_unique<SHandDrawnRecord>();
    SHandDrawnRecord& record = *m_pHandDrawn;

    CNode* pParent = GetParentNode();
    LumVector3 P = m_vecPosition;
    LumMatrix3 A = m_matFrame;
    float r = 1.0f;
    if (pParent != nullptr)
    {
        LumMatrix3 attach;
        float fParameter = 0.0f;
        // The negative start value means that only a radius reported by the call can replace r;
        // otherwise r stays 1.
        float fRadius = -1.0f;
        if (AttachOf(*pParent).FindAttachPoint(*pParent, m_fAbsoluteStartPercent, m_fAngleStartPercent, -1, P, A,
                                               attach, fParameter, fRadius, nullptr, m_uiSeedId, m_pGenerator, true) &&
            fRadius > 0.0f)
            r = fRadius;
    }
    record.m_vecStartPos = P;
    record.m_matStart = A;
    record.m_matStartInverse = InverseOf(A);
    record.m_fStartSizeScalar = pParent != nullptr ? pParent->GetSizeScalar() : 1.0f;
    const float fScalar = HandDrawingOrDefault(*this).GetResampleCurveFitScalar(*this);
    record.m_fControlPointScalar = fScalar != 0.0f ? fCurveFit / fScalar : fCurveFit;

    const CTreeModel* pModel = GetModel();
    const LumVector3 up = pModel != nullptr ? pModel->m_vecUpAxis : LumVector3{0.0f, 0.0f, 1.0f};
    const CGenerator* pParentGenerator = pParent != nullptr ? pParent->GetGenerator() : nullptr;
    LumVector3 D;
    // A parent generator exists only if the parent does, so the parent can be used in this branch
    // without another null check.
    if (pParentGenerator != nullptr && pParentGenerator->GetLevel() != 0)
    {
        // At least five radii long, and longer on a long parent: with r = 1, a length of 20 gives
        // max(5, 3) = 5 and a length of 100 gives max(5, 7) = 7.
        const float L = std::max(5.0f * r, 0.05f * pParent->GetLength() + 2.0f * r);
        const LumVector3 C = vecStrokeStart + A.Transform(up);
        // The normal of the plane through the attach point, the stroke start and the start shifted
        // along the transformed up axis. Subtracting the reference's part along n leaves the part
        // in that plane, and the stroke runs against it with length L.
        const LumVector3 n = (P - vecStrokeStart).Cross(C - vecStrokeStart).Normalized();
        const LumVector3 q = vecReference - n * n.Dot(vecReference);
        D = (-q).Normalized() * L;
    }
    else
    {
        // With no parent generator, or one at level 0, the stroke follows the up axis: a start
        // size scalar of 2 gives a length of 6.
        D = up * (3.0f * record.m_fStartSizeScalar);
    }

    // Dividing by 19 puts the first of the 20 points exactly on P and the last exactly on P + D.
    std::vector<LumVector3> vStroke(20);
    for (int i = 0; i < 20; ++i)
        vStroke[i] = P + D * (static_cast<float>(i) / 19.0f);
    const CNodeHandDrawing& drawing = HandDrawingOrDefault(*this);
    SetHandDrawnPoints(vStroke, drawing.GetNewCurveFit(*this), drawing.GetNewControlPointStyle(*this));
}

// Moves the record's start to the node's current attachment and empties its stroke. Callers who
// want the old stroke at the new place have to fetch it with GetReattachedHandDrawnPoints
// beforehand, because the points are gone afterwards.
void CNode::ReanchorHandDrawn()
{
    if (!m_pHandDrawn)
        return;
    SHandDrawnRecord& record = *m_pHandDrawn;
    CNode* pParent = GetParentNode();
    if ((m_ucPlacementFlags & PLACE_PARENT_GENERATION) != 0)
    {
        m_fAbsoluteStartPercent = 0.0f;
        m_fRelativeStartPercent = 0.0f;
        m_fAngleStartPercent = 0.0f;
        if (pParent != nullptr)
        {
            record.m_vecStartPos = pParent->GetPosition();
            record.m_matStart = pParent->m_matFrame;
        }
    }
    else
    {
        // The common offset becomes part of the stored start percent. Clamping handles infinities,
        // but a NaN fails both comparisons and passes through, so the finite test has to follow.
        float u = m_fAbsoluteStartPercent + GetCommonOffset(COMMON_POSITION);
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
        if (!std::isfinite(u))
            u = 0.0f;
        m_fAbsoluteStartPercent = u;
        m_fRelativeStartPercent = u;
        // Into 0..1 as repeated steps of one would bring it (1 stays 1, -1 becomes 0).
        float v = m_fAngleStartPercent + GetCommonOffset(COMMON_ROTATION);
        if (!std::isfinite(v))
            v = 0.0f;
        // For example 2.25 loses ceil(1.25) = 2 and becomes 0.25, 2 loses 1 and becomes 1, and
        // -0.25 gains 1 and becomes 0.75. Infinite values were set to 0 before, since they cannot
        // be wrapped.
        if (v > 1.0f)
            v -= std::ceil(v - 1.0f);
        if (v < 0.0f)
            v += std::ceil(-v);
        m_fAngleStartPercent = v;
        if (pParent != nullptr)
        {
            LumVector3 P;
            LumMatrix3 A, attach;
            float fParameter = 0.0f, fRadius = -1.0f;
            // The results go to locals first, so a failed search leaves the record's former start
            // position and frame in place.
            if (AttachOf(*pParent).FindAttachPoint(*pParent, u, v, -1, P, A, attach, fParameter, fRadius, nullptr,
                                                   m_uiSeedId, m_pGenerator, true))
            {
                record.m_vecStartPos = P;
                record.m_matStart = A;
            }
        }
    }
    record.m_matStartInverse = InverseOf(record.m_matStart);
    // Both lists belong to the former start. With no drawn points left, ResampleHandDrawn does
    // nothing until SetHandDrawnPoints supplies a new stroke.
    record.m_vDrawnPoints.clear();
    record.m_vTransformedControlPoints.clear();
}

// Turns the drawn points into a chain of curve entries in the start frame, replacing the former
// chain. The record must exist, which the callers check. The answer is false only when no finite
// point was drawn, which leaves the chain empty.
bool CNode::FitControlPoints(float fSmoothness, int nStyle)
{
    SHandDrawnRecord& record = *m_pHandDrawn;
    std::vector<LumVector3> vLocal;
    vLocal.reserve(record.m_vDrawnPoints.size());
    for (const LumVector3& p : record.m_vDrawnPoints)
    {
        // Bad points are left out one by one, so the rest of the stroke still gets fitted.
        if (IsFinitePoint(p))
            vLocal.push_back(record.m_matStartInverse.Transform(p - record.m_vecStartPos));
    }
    record.m_vTransformedControlPoints.clear();
    if (vLocal.size() >= 2)
    {
        const bool bUpward = m_pGenerator != nullptr && m_pGenerator->GetLevel() == 1;
        PolylineSmoothResample(vLocal, fSmoothness, nStyle, bUpward, record.m_vTransformedControlPoints);
    }
    else if (vLocal.size() == 1)
    {
        // A stroke of one point is one segment of zero length at that point.
        record.m_vTransformedControlPoints.assign(4, vLocal.front());
    }
    // One bad entry discards the whole fitted chain in favour of a zero-length segment at the
    // first point. The loop must end right after the assign, which invalidates its iterators.
    for (const LumVector3& q : record.m_vTransformedControlPoints)
    {
        if (!IsFinitePoint(q))
        {
            record.m_vTransformedControlPoints.assign(4, vLocal.empty() ? LumVector3{} : vLocal.front());
            break;
        }
    }
    // Keeps one style per entry; styles set singly through SetControlPointStyle are lost with each
    // fit.
    record.m_vControlPointStyles.assign(record.m_vTransformedControlPoints.size(), nStyle);
    return !record.m_vTransformedControlPoints.empty();
}

// Takes a stroke in model space, replacing the former one. The points are stored as given,
// including non-finite ones, which only the fit skips.
void CNode::SetHandDrawnPoints(const std::vector<LumVector3>& vPoints, float fCurveFit, int nStyle)
{
    if (!m_pHandDrawn)
        return;
    // The stored value is divided by the kind's scalar because ResampleHandDrawn multiplies by it:
    // a curve fit of 3 with a scalar of 2 is stored as 1.5 and refitted at 3. A zero scalar cannot
    // divide, so the fit is then stored unchanged.
    const float fScalar = HandDrawingOrDefault(*this).GetResampleCurveFitScalar(*this);
    m_pHandDrawn->m_fControlPointScalar = fScalar != 0.0f ? fCurveFit / fScalar : fCurveFit;
    m_pHandDrawn->m_vDrawnPoints = vPoints;
    FitControlPoints(m_pHandDrawn->m_fControlPointScalar, nStyle);
    Invalidate();
}

// Replaces the contents of vOut, but leaves them alone when there is no record.
void CNode::GetHandDrawnPoints(std::vector<LumVector3>& vOut) const
{
    if (m_pHandDrawn)
        vOut = m_pHandDrawn->m_vDrawnPoints;
}

// Computes where the stroke would lie at the node's current attachment, without changing the
// record. If the record, the parent or an attach point is missing, vOut keeps what the caller
// passed in.
void CNode::GetReattachedHandDrawnPoints(std::vector<LumVector3>& vOut)
{
    if (!m_pHandDrawn)
        return;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    LumVector3 P;
    LumMatrix3 A, attach;
    float fParameter = 0.0f, fRadius = -1.0f;
    if (!AttachOf(*pParent).FindAttachPoint(*pParent, m_fAbsoluteStartPercent, m_fAngleStartPercent, m_nAnchorIndex, P,
                                            A, attach, fParameter, fRadius, nullptr, m_uiSeedId, m_pGenerator, true))
        return;
    // Goes from model space into the old start frame and out through the new one. With identity
    // frames, a start at (0,0,5) and a new P at (0,0,8), the point (1,0,6) becomes (1,0,9).
    const LumMatrix3 M = m_pHandDrawn->m_matStartInverse * A;
    vOut.clear();
    vOut.reserve(m_pHandDrawn->m_vDrawnPoints.size());
    for (const LumVector3& p : m_pHandDrawn->m_vDrawnPoints)
        vOut.push_back(M.Transform(p - m_pHandDrawn->m_vecStartPos) + P);
}

// Fits the chain again from the drawn stroke, after folding control-point edits into that stroke
// if they were marked. It needs a stroke and a node that has been placed.
void CNode::ResampleHandDrawn()
{
    if (!m_pHandDrawn || m_pHandDrawn->m_vDrawnPoints.empty() || !m_pHandDrawn->m_bPlaced)
        return;
    SHandDrawnRecord& record = *m_pHandDrawn;
    if (CTreeModel* pModel = GetModel())
        pModel->RemoveControlPoints(this, true);

    // Unmarked offsets are not folded in; in that case the existing stroke is simply fitted again.
    if (record.m_nControlPointsMoved != 0)
    {
        const size_t n = record.m_vTransformedControlPoints.size();
        // Fewer than one whole segment cannot be evaluated: nothing changes.
        if (n < 4)
            return;
        const LumMatrix3 N = HandDrawingOrDefault(*this).GetRollFrame(*this) * m_matFrame;
        // The record's own start serves as the fallback for a node without a parent.
        LumVector3 P = record.m_vecStartPos;
        LumMatrix3 A = record.m_matStart;
        if (CNode* pParent = GetParentNode())
        {
            LumMatrix3 attach;
            float fParameter = 0.0f, fRadius = -1.0f;
            AttachOf(*pParent).FindAttachPoint(*pParent, m_fAbsoluteStartPercent, m_fAngleStartPercent, m_nAnchorIndex,
                                               P, A, attach, fParameter, fRadius, nullptr, m_uiSeedId, m_pGenerator,
                                               true);
        }
        // Offsets count only if there is exactly one per entry; a list of another length cannot be
        // matched to the chain.
        const bool bOffsets = record.m_vControlPointOffsets.size() == n;
        std::vector<LumVector3> vWorld(n);
        for (size_t i = 0; i < n; ++i)
        {
            LumVector3 c = record.m_vTransformedControlPoints[i];
            if (bOffsets)
                c += record.m_vControlPointOffsets[i];
            vWorld[i] = N.Transform(c) + P;
        }
        // The offsets are now contained in vWorld, so keeping them would apply each move a second
        // time to the new chain.
        record.m_vControlPointOffsets.clear();
        std::vector<LumVector3> vDrawn;
        // The edited curve becomes the new stroke with as many points as before, so a stroke of 20
        // points stays at 20. An empty result keeps the old stroke.
        PolylineResampleByParameter(vWorld, static_cast<int32_t>(record.m_vDrawnPoints.size()), vDrawn);
        if (!vDrawn.empty())
            record.m_vDrawnPoints.swap(vDrawn);
        record.m_vecStartPos = P;
        record.m_matStart = HandDrawingOrDefault(*this).GetRollFrame(*this) * A;
        // Has to be renewed before the fit below, which maps the new stroke through it.
        record.m_matStartInverse = InverseOf(record.m_matStart);
        record.m_nControlPointsMoved = 0;
    }
    const CNodeHandDrawing& drawing = HandDrawingOrDefault(*this);
    FitControlPoints(drawing.GetResampleCurveFitScalar(*this) * record.m_fControlPointScalar,
                     drawing.GetResampleControlPointStyle(*this));
    Invalidate();
}

// Stores the move of one entry. It neither marks the chain as moved nor invalidates the node;
// MarkControlPointsMoved is what makes a later resample keep the move.
void CNode::SetControlPointOffset(int nIndex, const LumVector3& vecOffset)
{
    if (!m_pHandDrawn || nIndex < 0 ||
        static_cast<size_t>(nIndex) >= m_pHandDrawn->m_vTransformedControlPoints.size())
        return;
    std::vector<LumVector3>& vOffsets = m_pHandDrawn->m_vControlPointOffsets;
    // A list that does not match the chain is reset to zeros, which drops the moves it held.
    if (vOffsets.size() != m_pHandDrawn->m_vTransformedControlPoints.size())
        vOffsets.assign(m_pHandDrawn->m_vTransformedControlPoints.size(), LumVector3{});
    const float fSize = GetSizeScalar();
    // Brings the offset from the node's present size to the size at the record's start: with a
    // start size of 1 and a present size of 2, a move of 4 is stored as 2. A size of zero leaves
    // it unscaled.
    const float fScale = fSize != 0.0f ? m_pHandDrawn->m_fStartSizeScalar / fSize : 1.0f;
    vOffsets[nIndex] = vecOffset * fScale;
}

void CNode::SetControlPointStyle(int nIndex, int nStyle)
{
    if (!m_pHandDrawn || nIndex < 0 || static_cast<size_t>(nIndex) >= m_pHandDrawn->m_vControlPointStyles.size())
        return;
    m_pHandDrawn->m_vControlPointStyles[nIndex] = nStyle;
}

// Makes the next ResampleHandDrawn rebuild the stroke from the edited chain and then reset the
// mark. Without it the resample fits the old stroke, and edits to the chain are lost.
void CNode::MarkControlPointsMoved()
{
    if (m_pHandDrawn)
        m_pHandDrawn->m_nControlPointsMoved = 1;
}

bool CNode::ClearHandDrawn()
{
    if (m_pHandDrawn)
    {
        // The points leave the view before the record they were made from goes.
        if (CTreeModel* pModel = GetModel())
            pModel->RemoveControlPoints(this, true);
        else
            ReleaseControlPoints();
        m_pHandDrawn.reset();
    }
    // This and the kind's part below run even if there was no record to clear. The kind's part
    // comes last, so it already finds the node without a record.
    if (LumProperty* pAllow = GetCommonProperty(PROP_ALLOW_FORCES))
        pAllow->SetBool(true);
    const CNodeHandDrawing* pDrawing = GetKind().m_pHandDrawing;
    return pDrawing != nullptr && pDrawing->ClearHandDrawn(*this);
}

// ---------------------------------------------------------------------------------------------
// Control-point editing

void CNode::ReleaseControlPoints()
{
    // The member list is emptied before the first delete, so the node never holds a pointer to a
    // destroyed object.
    std::vector<CControlPoint*> vPoints;
    vPoints.swap(m_vControlPointObjects);
    for (CControlPoint* pPoint : vPoints)
        delete pPoint;
}

// Brings the control-point objects in line with the chain, one per entry. Objects are reused while
// the count matches, and only a new set is linked and handed to the model.
void CNode::PlaceControlPoints(const LumMatrix3& matNodeFrame, const LumMatrix3& M, float fScale,
                               const LumVector3& vecDisplayOffset)
{
    SHandDrawnRecord* pRecord = m_pHandDrawn.get();
    if (pRecord == nullptr)
        return;
    const std::vector<LumVector3>& vPoints = pRecord->m_vTransformedControlPoints;
    const size_t n = vPoints.size();
    CTreeModel* pModel = GetModel();
    const bool bNew = m_vControlPointObjects.size() != n;
    if (bNew)
    {
        // Objects of an earlier chain leave the view before they go.
        if (!m_vControlPointObjects.empty())
        {
            if (pModel != nullptr)
                pModel->RemoveControlPoints(this, true);
            CNode::ReleaseControlPoints();
        }
        m_vControlPointObjects.assign(n, nullptr);
    }
    // Resizing keeps existing offsets and styles and fills up with zeros, so the loop can index
    // both lists for each entry.
    if (pRecord->m_vControlPointOffsets.size() != n)
        pRecord->m_vControlPointOffsets.resize(n);
    pRecord->m_vControlPointStyles.resize(n, 0);

    for (size_t i = 0; i < n; ++i)
    {
        const LumVector3& offset = pRecord->m_vControlPointOffsets[i];
        // Moves are measured from where the entry lies without its offset.
        const LumVector3 base = m_vecPosition + M.Transform(vPoints[i]) * fScale;
        // The offset is added before M and the scale. With identity M, scale 2 and the node at the
        // origin, entry (1,0,0) with offset (0,1,0) has its base at (2,0,0) and lies at (2,2,0).
        const LumVector3 world = m_vecPosition + M.Transform(vPoints[i] + offset) * fScale;
        CControlPoint* pPoint = bNew ? new CControlPoint() : m_vControlPointObjects[i];
        const int nIndex = static_cast<int>(i);
        pPoint->SetOwner(this, nIndex);
        char achName[32];
        std::snprintf(achName, sizeof(achName), "cp.%d", nIndex);
        pPoint->LumBase::SetName(achName);
        pPoint->SetStyle(pRecord->m_vControlPointStyles[i]);
        pPoint->SetFrames(matNodeFrame, M);
        pPoint->SetDisplayOffset(vecDisplayOffset);
        pPoint->SetPlacement(offset, world, base);
        // Comes after the setters, so changes they may have recorded do not stay behind.
        pPoint->ClearPropertyChanges();
        m_vControlPointObjects[i] = pPoint;
    }
    if (!bNew)
        return;
    CControlPoint::LinkChain(m_vControlPointObjects);
    if (pModel != nullptr)
    {
        for (CControlPoint* pPoint : m_vControlPointObjects)
            pModel->AddControlPoint(pPoint);
    }
}

// Only marks entries; the chain stays as it is until RebuildEdit removes them, so several
// deletions can be gathered first.
void CNode::DeleteControlPoint(int nEntry)
{
    if (!m_pHandDrawn)
        return;
    SHandDrawnRecord& record = *m_pHandDrawn;
    const int n = static_cast<int>(record.m_vTransformedControlPoints.size());
    if (record.m_vDeletionMarks.size() != static_cast<size_t>(n))
    {
        record.m_vDeletionMarks.resize(n, false);
        record.m_uiDeletionMarkCount = static_cast<uint32_t>(n);
    }
    // Curve points still standing: a run of k points takes 3k - 2 entries.
    const int nUnmarked = static_cast<int>(std::count(record.m_vDeletionMarks.begin(), record.m_vDeletionMarks.end(), false));
    // Seven unmarked entries are (7 + 2) / 3 = 3 points and allow a deletion; four are 2 points
    // and refuse it. An empty chain is refused here too, and passing means at least seven entries.
    if ((nUnmarked + 2) / 3 <= 2)
    {
        LumSysApp::PrintMessage("<warning> The last two control points cannot be deleted (delete the node instead).\n");
        return;
    }
    if (nEntry < 0 || nEntry >= n)
        return;
    // A curve point goes together with its two neighbours to keep the 3k - 2 pattern. In a chain
    // of ten, entry 3 marks 2 to 4, entry 0 marks 0 to 2 and entry 9 marks 7 to 9, so the ends
    // stay in range.
    int nFirst = nEntry - 1;
    if (nEntry == 0)
        nFirst = 0;
    else if (nEntry == n - 1)
        nFirst = n - 3;
    for (int i = nFirst; i < nFirst + 3; ++i)
        record.m_vDeletionMarks[i] = true;
}

// Carries out the deletions gathered by DeleteControlPoint, keeping points, offsets and styles in
// step. The drawn stroke itself is not changed.
void CNode::RebuildEdit()
{
    if (!m_pHandDrawn)
        return;
    SHandDrawnRecord& record = *m_pHandDrawn;
    if (CTreeModel* pModel = GetModel())
        pModel->RemoveControlPoints(this, true);
    size_t i = 0;
    while (i < record.m_vDeletionMarks.size())
    {
        if (!record.m_vDeletionMarks[i])
        {
            ++i;
            continue;
        }
        // After an erase the next entry slides into position i, so i does not advance: marks on 2,
        // 3 and 4 are all removed at i = 2. Each list is checked by itself because offsets and
        // styles may be shorter.
        if (i < record.m_vTransformedControlPoints.size())
            record.m_vTransformedControlPoints.erase(record.m_vTransformedControlPoints.begin() + i);
        if (i < record.m_vControlPointOffsets.size())
            record.m_vControlPointOffsets.erase(record.m_vControlPointOffsets.begin() + i);
        if (i < record.m_vControlPointStyles.size())
            record.m_vControlPointStyles.erase(record.m_vControlPointStyles.begin() + i);
        record.m_vDeletionMarks.erase(record.m_vDeletionMarks.begin() + i);
    }
    record.m_vDeletionMarks.clear();
    record.m_uiDeletionMarkCount = 0;
    Invalidate();
}

// Adds one curve point, that is three entries, after the curve point at nEntry, or beyond the end
// if that is the last one.
void CNode::InsertControlPoint(int nEntry)
{
    if (!m_pHandDrawn)
        return;
    SHandDrawnRecord& record = *m_pHandDrawn;
    if (CTreeModel* pModel = GetModel())
        pModel->RemoveControlPoints(this, true);
    std::vector<LumVector3>& vPoints = record.m_vTransformedControlPoints;
    const int n = static_cast<int>(vPoints.size());
    const int a = nEntry;
    if (a < 0 || a >= n)
        return;
    // The offsets and styles are read and extended at the positions of the control points.
    if (record.m_vControlPointOffsets.size() != vPoints.size())
        record.m_vControlPointOffsets.assign(vPoints.size(), LumVector3{});
    if (record.m_vControlPointStyles.size() != vPoints.size())
        record.m_vControlPointStyles.resize(vPoints.size(), 0);
    std::vector<LumVector3>& vOffsets = record.m_vControlPointOffsets;
    std::vector<int32_t>& vStyles = record.m_vControlPointStyles;
    static const float kSteps[3] = {0.2f, 0.5f, 0.8f};
    if (a + 2 < n)
    {
        // Positions are taken with their offsets, so the new entries lie on the edited curve and
        // can start with zero offsets. For nEntry 3 these are entries 4 and 5, and the new curve
        // point lands at 6.
        const LumVector3 B = vPoints[a + 1] + vOffsets[a + 1];
        const LumVector3 E = vPoints[a + 2] + vOffsets[a + 2];
        vPoints.insert(vPoints.begin() + (a + 2), 3, LumVector3{});
        vOffsets.insert(vOffsets.begin() + (a + 2), 3, LumVector3{});
        vStyles.insert(vStyles.begin() + (a + 2), 3, 0);
        // With B at 0 and E at 10 the entries fall at 2, 5 and 8, the middle one being the curve
        // point.
        for (int k = 0; k < 3; ++k)
            vPoints[a + 2 + k] = B + (E - B) * kSteps[k];
    }
    else
    {
        if (a < 1)
            return;
        const LumVector3 Z = vPoints[a] + vOffsets[a];
        const LumVector3 Y = vPoints[a - 1] + vOffsets[a - 1];
        // Continues the direction of the last two entries: with Y at 4 and Z at 10, d is 6 and the
        // new entries fall at 11.2, 13 and 14.8, the last being the new end point.
        const LumVector3 d = Z - Y;
        // Entries after a, so that the chain goes on beyond the last curve point.
        vPoints.insert(vPoints.begin() + (a + 1), 3, LumVector3{});
        vOffsets.insert(vOffsets.begin() + (a + 1), 3, LumVector3{});
        vStyles.insert(vStyles.begin() + (a + 1), 3, 0);
        for (int k = 0; k < 3; ++k)
            vPoints[a + 1 + k] = Z + d * kSteps[k];
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->SceneChanged();
    Invalidate();
}
