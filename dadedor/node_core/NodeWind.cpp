/*
 * Answers what a child asks its parent about wind, either through the wind object of the node's
 * kind or with a default when the kind has none. The free functions choose between the two, and
 * the class methods supply the same defaults to kinds that override only some of the questions.
 */
#include "dadedor/node_core/NodeWind.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

void CNodeWind::GetWindParameters(const CNode& node, std::array<float, 12>& afOut, float, int, bool& bFlag) const
{
    // Position and anchor are ignored: each child gets the same inherited values.
    node.GetInheritedWindParameters(afOut, bFlag);
}

void CNodeWind::GetAnchorColor(const CNode&, float afColor[3], float, int, bool, const LumVector3&) const
{
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
}

const CNodeWind* WindOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pWind : nullptr;
}

void WindParametersAt(const CNode& node, std::array<float, 12>& afOut, float fPosition, int nAnchorIndex,
                      bool& bFlag)
{
    // The fallback repeats the base class default, so the two must change together.
    if (const CNodeWind* pWind = node.GetKind().m_pWind)
        pWind->GetWindParameters(node, afOut, fPosition, nAnchorIndex, bFlag);
    else
        node.GetInheritedWindParameters(afOut, bFlag);
}

void WindReferenceAt(const CNode& node, int nAnchorIndex, bool bWithWeight, LumVector3& vecPoint, float& fWeight,
                     uint32_t& uiWord)
{
    // Without a wind object nothing is written, so the caller must initialise all three outputs
    // beforehand.
    if (const CNodeWind* pWind = node.GetKind().m_pWind)
        pWind->GetWindReference(node, nAnchorIndex, bWithWeight, vecPoint, fWeight, uiWord);
}

void AnchorColorAt(const CNode& node, float afColor[3], float fPosition, int nAnchorIndex, bool bAttachMode,
                   const LumVector3& vecPoint)
{
    if (const CNodeWind* pWind = node.GetKind().m_pWind)
        pWind->GetAnchorColor(node, afColor, fPosition, nAnchorIndex, bAttachMode, vecPoint);
    else
        afColor[0] = afColor[1] = afColor[2] = 0.0f;
}

int WindLevelOf(const CNode& node)
{
    const CNodeWind* pWind = node.GetKind().m_pWind;
    return pWind != nullptr ? pWind->GetWindLevel(node) : -1;
}
