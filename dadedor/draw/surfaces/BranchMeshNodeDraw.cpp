// The branch-mesh node's GL overlays of a selected node: the normal lines of its mesh, the two
// weld rings (red after a failed weld, cyan otherwise) with four arrows from the first to the
// second, and the failure lines of rays that missed the parent. GUI thread, current context.
#include <GL/glew.h>

#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/MissMarkers.h"

void CBranchMeshNode::DrawWeldOverlays(int nLod, bool bNormals, bool bHints) const
{
    const CGenerator* pGenerator = GetGenerator();
    if (IsHidden() || IsDeleted() || IsCulled() || !HasValidPosition() ||
        (pGenerator != nullptr && pGenerator->IsHidden()) || !IsSelfOrGeneratorSelected())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    const SThreeSkinLod* pRecord = GetLodRecord(nLod);
    if (bNormals && pRecord != nullptr)
        pRecord->m_acSkins[0].DrawVertexFrames(0.05f * m_fSize, false, nullptr, false);
    const bool bFailed = (m_ucMeshFlags & FLAG_WELD_FAILED) != 0;
    if ((m_ucMeshFlags & FLAG_WELD_ATTEMPTED) != 0 && (bFailed || bHints))
    {
        glLineWidth(2.0f);
        if (bFailed)
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        else
            glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
        const LumVector3 a = m_matFrame.GetRow(0), b = m_matFrame.GetRow(2);
        const auto RingPoint = [&](const LumVector3& c, float t) {
            return c + (a * std::cos(t) + b * std::sin(t)) * m_fRingRadius;
        };
        for (const LumVector3& c : {m_vecRing1, m_vecRing2})
        {
            glBegin(GL_LINE_LOOP);
            for (int i = 0; i < 64; ++i)
            {
                const LumVector3 p = RingPoint(c, 6.2831853f * static_cast<float>(i) / 64.0f);
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
        // Four arrows at the quarter turns, each with a head of two strokes back toward the
        // first ring.
        glBegin(GL_LINES);
        for (int k = 0; k < 4; ++k)
        {
            const float t = 1.5707963f * static_cast<float>(k);
            const LumVector3 from = RingPoint(m_vecRing1, t);
            const LumVector3 to = RingPoint(m_vecRing2, t);
            const LumVector3 back = (from - to) * 0.2f;
            const LumVector3 side = (a * -std::sin(t) + b * std::cos(t)) * (0.5f * back.Length());
            for (const LumVector3& p : {from, to, to, to + back + side, to, to + back - side})
                glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
    DrawMissMarkers(m_vWeldFailureLines);
    glPopAttrib();
}
