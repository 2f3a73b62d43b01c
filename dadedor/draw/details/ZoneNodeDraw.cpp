// The zone's GL drawing: the normal lines of a selected zone mesh, and the generator icon (one
// texture for disc zones, one for mesh zones, loaded on first use). GUI thread, context current.
#include <GL/glew.h>

#include <algorithm>

#include "dadedor/details/ZoneNode.h"
#include "dadedor/generation/Generator.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTexture.h"

void CZoneNode::DrawZoneOverlays(int nLod, bool bNormals)
{
    if (IsHidden() || IsDeleted())
        return;
    const CGenerator* pGenerator = GetGenerator();
    const bool bSelected = IsSelected() || (pGenerator != nullptr && pGenerator->IsSelected());
    if (!bNormals || !bSelected || (pGenerator != nullptr && pGenerator->IsHidden()) || nLod < 0 ||
        static_cast<size_t>(nLod) >= m_vZoneSkins.size())
        return;
    const LumBoundingBox& box = GetBoundingBox();
    const LumVector3 e = box.IsValid() ? box.GetExtent() : LumVector3{};
    const float fLength = 0.075f * std::max(e.x, std::max(e.y, e.z));
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    m_vZoneSkins[static_cast<size_t>(nLod)].DrawVertexFrames(fLength, true, nullptr, false);
    glPopAttrib();
}

void CZoneNode::BindZoneIcon(bool bMeshMode)
{
    static LumTexture s_disc, s_mesh;
    LumTexture& texture = bMeshMode ? s_mesh : s_disc;
    if (!texture.IsLoaded())
    {
        LumSysApp* pApp = LumSysApp::GetInstance();
        const std::string folder = pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
        texture.Load(folder + (bMeshMode ? "/../app_data/generator_zone_mesh.tga" : "/../app_data/generator_zone.tga"),
                     true);
    }
    texture.Bind();
}
