// The node edit of a SubDiv node: turning it hand drawn and back, the spine an edit starts
// from, and the "cp.%d" control-point objects of its Bezier chain.
#include <cstdio>

#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"

using namespace SubDivValue;

namespace {

// The points leave the model's list and view, then the node deletes them.
void RemovePoints(CSubDivNode& node)
{
    if (CTreeModel* pModel = node.GetModel())
        pModel->RemoveControlPoints(&node, true);
    else
        node.ReleaseControlPoints();
}

}  // namespace

// Creating neutralizes the edits listed here through their edit properties. Going back removes the
// control points and the drawn spine, but leaves those edits as they are.
void CSubDivNode::PrepareHandDrawn(bool bCreate)
{
    if (bCreate)
    {
        if (LumProperty* p = GetEditProperty(PERTURBANCE_ENABLED))
            p->SetInt(2);
        if (LumProperty* p = GetEditProperty(ROLL))
            p->SetFloat(0.0f);
        for (int c : {COMMON_POSITION, COMMON_ROTATION})
        {
            // A common property may have no edit slot, marked by a negative index, so the slot is
            // checked at both ends before it is used.
            const int nSlot = m_anCommonEditSlots[c];
            if (nSlot >= 0 && static_cast<size_t>(nSlot) < m_vEdits.size())
                m_vEdits[static_cast<size_t>(nSlot)].SetFloat(0.0f);
        }
    }
    else
    {
        RemovePoints(*this);
        m_pHandDrawnSpine.reset();
    }
}

// Drops only the drawn spine; the record in m_pHandDrawn stays.
bool CSubDivNode::ClearDrawnSpine()
{
    m_pHandDrawnSpine.reset();
    const CTreeModel* pModel = GetModel();
    // While the model is restoring, the property is left alone, so that this call does not
    // overwrite the value being restored.
    if (pModel == nullptr || !pModel->GetActivity().IsRestoring())
        if (LumProperty* p = GetEditProperty(PERTURBANCE_ENABLED))
            p->SetInt(0);
    return true;
}

// Appends the grown spine's points, not the cage's; whatever vOut already holds is kept.
void CSubDivNode::GetHandDrawnSpine(std::vector<LumVector3>& vOut) const
{
    vOut.reserve(vOut.size() + m_vSpine.size());
    for (const SSpineVertex& v : m_vSpine)
        vOut.push_back(v.m_vecPosition);
}

// Makes the point objects when their number does not match the chain, and otherwise updates the
// existing ones in place, so pointers to them stay valid through a refresh.
void CSubDivNode::CreateControlPoints()
{
    if (!m_pHandDrawn || !m_pHandDrawnSpine || IsDeleted())
        return;
    SHandDrawnRecord& edit = *m_pHandDrawn;
    SHandDrawnSpine& spine = *m_pHandDrawnSpine;
    spine.m_bControlPointsDeleted = false;
    const size_t n = spine.m_vControlPoints.size();
    // Only a Bezier chain P0, O0, I1, P1, ... has objects: other counts would link past the end.
    if (n % 3 != 1 || edit.m_vTransformedControlPoints.size() != n)
        return;
    const bool bNew = m_vControlPointObjects.size() != n;
    if (bNew)
    {
        if (!m_vControlPointObjects.empty())
            RemovePoints(*this);
        m_vControlPointObjects.assign(n, nullptr);
        // Offsets are reset only when their count is wrong, so stored ones survive when just the
        // objects are missing.
        if (edit.m_vControlPointOffsets.size() != n)
            edit.m_vControlPointOffsets.assign(n, LumVector3{0.0f, 0.0f, 0.0f});
    }
    edit.m_vControlPointStyles.resize(n, 0);

    const LumMatrix3& M = spine.m_matBase;
    float s = GetSizeScalar();
    // The points were recorded at the starting size, so only the change since then is applied: a
    // start of 2 and a current scalar of 3 give 1.5. A start of 0 would divide by zero and is
    // skipped.
    if (edit.m_fStartSizeScalar != 0.0f)
        s /= edit.m_fStartSizeScalar;
    LumVector3 k;
    // The sink goes into the display offset alone: the points are shown level with the sunken
    // surface, while their placement stays on the unsunk spine.
    if (m_vCageSpine.size() >= 2)
        k = m_vCageSpine[1].m_matFrame.GetRow(2) * GetScaledSink();

    for (size_t i = 0; i < n; ++i)
    {
        const LumVector3 origin = m_vecPosition + M.Transform(edit.m_vTransformedControlPoints[i]) * s;
        CControlPoint* pPoint = bNew ? new CControlPoint() : m_vControlPointObjects[i];
        const int nIndex = static_cast<int>(i);
        pPoint->SetOwner(this, nIndex);
        char achName[32];
        std::snprintf(achName, sizeof(achName), "cp.%d", nIndex);
        pPoint->LumBase::SetName(achName);
        pPoint->SetStyle(edit.m_vControlPointStyles[i]);
        pPoint->SetFrames(edit.m_matStart, M);
        pPoint->SetDisplayOffset(-k);
        pPoint->SetPlacement(edit.m_vControlPointOffsets[i], spine.m_vControlPoints[i], origin);
        // Has to follow the setters above, so that changes they record are cleared along with
        // older ones.
        pPoint->ClearPropertyChanges();
        m_vControlPointObjects[i] = pPoint;
    }
    // Refreshed points were linked and given to the model when they were made; doing it again
    // would add them twice.
    if (!bNew)
        return;
    // Linking needs the complete list, so it waits until the loop has filled every entry.
    CControlPoint::LinkChain(m_vControlPointObjects);
    if (CTreeModel* pModel = GetModel())
        for (CControlPoint* pPoint : m_vControlPointObjects)
            pModel->AddControlPoint(pPoint);
}
