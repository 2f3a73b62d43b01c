// The leaf's GL drawing: the vertices of a level as points. Needs a current context on the
// GUI thread; the compute files include no GL header.
#include <GL/glew.h>

#include "dadedor/leaves/LeafNode.h"
#include "dadedor/node_core/NodeSkin.h"

void CLeafNode::DrawLeafPoints(int nLod)
{
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vLods.size() || !m_vLods[static_cast<size_t>(nLod)].m_pSkin)
        return;
    glPointSize(12.0f);
    m_vLods[static_cast<size_t>(nLod)].m_pSkin->DrawPoints();
}
