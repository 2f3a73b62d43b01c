// The proxy's GL drawing: the normal lines of a selected proxy's skin. GUI thread, context current.
#include <GL/glew.h>

#include "dadedor/details/ProxyNode.h"
#include "dadedor/generation/Generator.h"

void CProxyNode::DrawProxyOverlays(bool bNormals)
{
    if (IsSuppressed() || IsDeleted() || !bNormals)
        return;
    const CGenerator* pGenerator = GetGenerator();
    if (IsHidden() || (pGenerator != nullptr && pGenerator->IsHidden()) ||
        !(IsSelected() || (pGenerator != nullptr && pGenerator->IsSelected())))
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    m_cSkin.DrawVertexFrames(0.25f * m_fSpikeHeight, false, nullptr, false);
    glPopAttrib();
}
