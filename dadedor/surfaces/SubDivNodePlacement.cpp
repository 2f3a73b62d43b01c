// Placement of a SubDiv node: on its cage node (a trunk) or on a SubDiv parent, whose cage it
// cuts a hole into for its own base; the spine grown or drawn; and the reset of a node that
// could not be placed.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/surfaces/CageNode.h"
#include "dadedor/surfaces/SubDivNode.h"

namespace {

void GrowBoxBySpine(LumBoundingBox& box, const std::vector<SSpineVertex>& vSpine, float fRadius)
{
    for (const SSpineVertex& v : vSpine)
        box.GrowToInclude(v.m_vecPosition);
    if (box.IsValid())
    {
        const float r = std::isfinite(fRadius) ? std::max(fRadius, 0.0f) : 0.0f;
        box.m_vecMin = box.m_vecMin - LumVector3{r, r, r};
        box.m_vecMax = box.m_vecMax + LumVector3{r, r, r};
    }
}

}  // namespace

void CSubDivNode::AttachToParent()
{
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    m_bJunctionFailed = false;
    m_bRevertedToCage = false;
    CNode* pParent = GetParentNode();
    auto placeSpine = [this]() {
        if (m_pHandDrawn)
            PlaceHandDrawn();
        else
            GrowSpine();
    };
    if (pParent != nullptr && pParent->IsOfKind(CageKind()))
    {
        if (ComputeFromParent(pParent, nullptr, nullptr))
            placeSpine();
    }
    else if (auto* pSubDiv = dynamic_cast<CSubDivNode*>(pParent))
    {
        if (FindCageNode() == nullptr)
            QueueMessage(kNoCageMessage);
        else if (ComputeFromParent(pParent, nullptr, nullptr) && !IsDeleted())
        {
            m_fRadius = GetRadius();
            const float a = GetStartAngle();
            const float s = std::fabs(a - 90.0f) / 90.0f * 4.0f + 1.0f;
            float fUpper = GetFloatValue(SubDivValue::UPPER_SPREAD);
            float fLower = GetFloatValue(SubDivValue::LOWER_SPREAD);
            if (a < 90.0f)
                fLower *= s;
            else if (a > 90.0f)
                fUpper *= s;
            // The hole of the last placement goes back first (when the parent's cage is the one it
            // was cut from), so that the node never meets its own hole.
            pSubDiv->ReleaseJunctionFaces(m_vJunctionFaces, m_uiJunctionStamp);
            const int nResult =
                pSubDiv->BuildSubdivisionCage(m_vecPosition, m_fJunctionAngle, m_fJunctionUTiles, m_matFrame, m_fRadius,
                                              fUpper, fLower, m_vJunctionLoop, m_vJunctionFaces, m_uiJunctionStamp);
            if (nResult != 0)
            {
                m_bJunctionFailed = true;
                m_vJunctionLoop.clear();
                QueueMessage(kUnjoinedMessage);
            }
            placeSpine();
        }
    }
    else
    {
        QueueMessage(kNoCageMessage);
    }
    if (!HasValidPosition())
        ClearGeometry();
    m_boxNode = LumBoundingBox();
    GrowBoxBySpine(m_boxNode, m_vSpine, m_fRadius);
    SetBoundingBox(m_boxNode);
}

void CSubDivNode::ClearGeometry()
{
    if (auto* pParent = dynamic_cast<CSubDivNode*>(GetParentNode()))
        if (!m_vJunctionFaces.empty())
            pParent->ReleaseJunctionFaces(m_vJunctionFaces, m_uiJunctionStamp);
    m_vJunctionFaces.clear();
    m_vSpine.clear();
    m_vCageSpine.clear();
    m_boxNode = LumBoundingBox();
    SetBoundingBox(m_boxNode);
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
    m_fSpineLength = 0.0f;
}

int CSubDivNode::BuildSubdivisionCage(LumVector3& vecPosition, float& fJunctionAngle, float& fJunctionUTiles,
                                      const LumMatrix3& matFrame, float fRadius, float fUpperSpread,
                                      float fLowerSpread, std::vector<SCageVertexRecord>& vJunctionLoop,
                                      std::vector<uint32_t>& vJunctionFaces, uint32_t& uiCageStamp)
{
    vJunctionFaces.clear();
    vJunctionLoop.clear();
    fJunctionAngle = 0.0f;
    if (FindCageNode() == nullptr || m_bJunctionFailed)
        return 4;
    fJunctionUTiles = m_fUTiles;
    SCageFaceCutOptions options;
    options.m_nNoHitResult = 1;
    options.m_bDirectionFirst = true;
    int nResult = 1;
#pragma omp critical(SylvaBranchCageCut)
    {
        nResult = CutCageHole(m_vCageFaces, m_vCageFaceIndices, m_vCageVertices, vecPosition, matFrame, fRadius,
                              fUpperSpread, fLowerSpread, options, fJunctionAngle, vJunctionLoop, vJunctionFaces);
        uiCageStamp = m_uiCageStamp;
    }
    return nResult;
}

void CSubDivNode::ReleaseJunctionFaces(std::vector<uint32_t>& vFaces, uint32_t uiCageStamp)
{
#pragma omp critical(SylvaBranchCageCut)
    {
        // A hole cut from an earlier build of this cage is gone with that build.
        if (uiCageStamp == m_uiCageStamp)
            RestoreCageFaces(m_vCageFaces, m_vCageFaceIndices, vFaces);
        vFaces.clear();
    }
}
