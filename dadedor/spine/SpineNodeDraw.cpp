// The points overlay of a selected spine node. Needs a current context on the GUI thread.
#include <GL/glew.h>

#include "dadedor/details/Cap.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/spine/SpineNode.h"

void CSpineNode::DrawRecordPoints(int nLod)
{
    // The record of the level, when there is one (a build keeps a single record).
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vLods.size())
        return;
    glPointSize(12.0f);
    for (int k = 0; k < PartCount(); ++k)
    {
        const SSpinePart* pPart = m_vLods[static_cast<size_t>(nLod)].m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr)
            continue;
        if (pPart->m_pBranchSkin)
            pPart->m_pBranchSkin->DrawPoints();
        if (pPart->m_pFrondSkin)
            pPart->m_pFrondSkin->DrawPoints();
    }
}
