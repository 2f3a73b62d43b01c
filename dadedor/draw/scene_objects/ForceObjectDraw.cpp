// Forces in the 3D view: every force type but Mesh as a small lit model with an indicator in
// the force's colour, a mesh force as its mesh (with its material when included in the model,
// else outlined and as a translucent shell), the attenuation rings or mesh indicator, and the
// pivot of a selected force.
#include <GL/glew.h>

#include <cmath>
#include <map>
#include <string>

#include "dadedor/assets/MeshLod.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/ForceProperties.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumPackedColor.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Draws forces through the two hooks that InstallForceDrawing hands to CForceObject. RenderForce
// is the main hook: in pass 1 it blends the translucent shell of a mesh force, in other passes it
// refreshes stale meshes and display lists and then draws indicator, model or mesh, attenuation
// and pivot in that order. The shell uses the mesh levels that an earlier main pass built. Main
// pass helpers change GL state without restoring all of it and rely on the attribute push and pop
// in RenderForce. Display lists are loaded on first use, so a GL context must be current when
// forces render.
constexpr float kModelBox = 18.0f;

// Force model and indicator file per type (below "/../app_data/Force Models/").
const char* const kModelFiles[CForceObject::FORCE_TYPE_COUNT][2] = {
    {"DirectionForce.vxm", "DirectionForceIndicator.vxm"},
    {"MagnetForce.vxm", "MagnetForceIndicator.vxm"},
    {"GnarlForce.vxm", "GnarlForceIndicator.vxm"},
    {"TwistForce.vxm", "TwistForceIndicator.vxm"},
    {"CurlForce.vxm", "CurlForceIndicator.vxm"},
    {"PlanarForce.vxm", "PlanarForceIndicator.vxm"},
    {nullptr, "MagnetForceIndicator.vxm"},
    {"ReturnForce.vxm", "MagnetForceIndicator.vxm"},
    {"SeasonLightForce.vxm", "MagnetForceIndicator.vxm"},
    {"DirectionForce.vxm", "DirectionForceIndicator.vxm"},
    {"knockout_force.vxm", "MagnetForceIndicator.vxm"},
};

// One display list per model file, shared by every force (the views share one GL context).
uint32_t ModelList(const char* pszFile)
{
    // Whatever the loader returns is kept under the file name, a 0 included, so a name is loaded
    // once per run.
    static std::map<std::string, uint32_t> s_lists;
    // A null table entry means the type has no such model. It has to be caught before the lookup,
    // because a std::string cannot be built from a null pointer; the drawing code skips list 0.
    if (pszFile == nullptr)
        return 0;
    auto it = s_lists.find(pszFile);
    if (it != s_lists.end())
        return it->second;
    LumSysApp* pApp = LumSysApp::GetInstance();
    const std::string folder = (pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".")) +
                               "/../app_data/Force Models/";
    const uint32_t uiList = LoadModelDisplayList(folder + pszFile);
    s_lists.emplace(pszFile, uiList);
    return uiList;
}

// Looks a property up by position and gives null for an index outside the list, so callers need a
// fallback value for a property the force does not have.
LumProperty* Property(CForceObject& force, int nIndex)
{
    const auto& v = force.GetProperties();
    return nIndex >= 0 && static_cast<size_t>(nIndex) < v.size() ? v[static_cast<size_t>(nIndex)] : nullptr;
}

void MeshColor(CForceObject& force, float afColor[4])
{
    LumProperty* p = Property(force, ForceProperty::MESH_MATERIAL_COLOR);
    LumUnpackColor(p != nullptr ? p->GetRawValue().m_uiBits : 0xff8c7f7fu, afColor);
}

void SetMaterial(const float c[4])
{
    const GLfloat afAmbient[4] = {c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f, c[3]};
    const GLfloat afDiffuse[4] = {c[0] * 0.6f, c[1] * 0.6f, c[2] * 0.6f, c[3]};
    const GLfloat afNone[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afNone);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afNone);
}

// The skin's triangles from its own arrays (positions, normals, texture coordinates).
void DrawSkin(const CNodeSkin& skin)
{
    // The address of the first vertex is taken below, so the array must exist, and fewer than
    // three indices make no triangle.
    if (skin.m_pVertices == nullptr || skin.m_pIndices == nullptr || skin.m_uiNumIndices < 3)
        return;
    const GLsizei nStride = static_cast<GLsizei>(sizeof(CSkinVertex));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // These are addresses in client memory. With a buffer bound to GL_ARRAY_BUFFER, GL would read
    // them as offsets into that buffer instead.
    glVertexPointer(3, GL_FLOAT, nStride, &skin.m_pVertices[0].m_vPosition);
    glNormalPointer(GL_FLOAT, nStride, &skin.m_pVertices[0].m_vNormal);
    glTexCoordPointer(2, GL_FLOAT, nStride, skin.m_pVertices[0].m_afTexCoords);
    // The count is cut to whole triangles: 10 indices draw 9.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(skin.m_uiNumIndices - skin.m_uiNumIndices % 3), GL_UNSIGNED_INT,
                   skin.m_pIndices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Draws the same triangles in line mode, so culling chosen by the caller still applies. The push
// covers polygon mode and line width, which puts both back for the next fill.
void DrawSkinEdges(const CNodeSkin& skin, float fWidth)
{
    glPushAttrib(GL_POLYGON_BIT | GL_LINE_BIT);
    glLineWidth(fWidth);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    DrawSkin(skin);
    glPopAttrib();
}

// Picks the level the tree model currently shows. A level outside the force's own list falls back
// to the first: shown level 3 with two levels gives level 0. Null means the force has no levels.
// The result points into the level list, so it is fetched after a rebuild, not before.
const SForceMeshLod* ShownLevel(CForceObject& force, CTreeModel* pModel)
{
    const auto& vLods = force.GetMeshLods();
    if (vLods.empty())
        return nullptr;
    const int nLevel = pModel != nullptr ? pModel->GetDrawState().m_nShownLod : 0;
    return &vLods[nLevel >= 0 && static_cast<size_t>(nLevel) < vLods.size() ? static_cast<size_t>(nLevel) : 0];
}

float LargestExtent(const LumBoundingBox& box)
{
    if (!box.IsValid())
        return 0.0f;
    const LumVector3 e = box.GetExtent();
    return std::max(e.x, std::max(e.y, e.z));
}

// Fills the mesh in one of three ways: grey under black edges for a scribed model, with its
// material, or plain white for picking. A mesh without material gets no fill in the visible pass,
// just outlines; its body comes from DrawMeshGhost in pass 1.
void DrawMesh(CForceObject& force, CTreeModel* pModel, const SViewParameters& view, bool bPick)
{
    const SForceMeshLod* pLevel = ShownLevel(force, pModel);
    if (pLevel == nullptr)
        return;
    const CNodeSkin& skin = pLevel->m_cSkin;
    const bool bCollection = force.IsCollectionMesh();
    glPushMatrix();
    if (bCollection)
    {
        // A fixed size on screen; in front while it is not part of the model.
        const float e = LargestExtent(force.GetMeshBox());
        // Scales the largest side to one and a half icon sizes: icon size 2 and extent 6 give 2 *
        // 1.5 / 6 = 0.5, so the side becomes 3. An empty or invalid box has extent 0 and keeps
        // scale 1, which avoids the division.
        const float f = e > 0.0f ? view.m_fIconSize * 1.5f / e : 1.0f;
        glScalef(f, f, f);
        if (force.GetDrawMaterial() < 0)
            glDepthRange(0.0, 0.01);
    }
    const int32_t nMaterial = force.GetDrawMaterial();
    const bool bVisiblePass = !bPick && !view.m_bPlainRender;
    const bool bWireframe = pModel != nullptr && pModel->GetDrawState().m_bScribed;
    // When picking, a scribed model takes the material branch below, so the edge drawing is left
    // out.
    if (nMaterial >= 0 && bWireframe && !bPick)
    {
        glEnable(GL_LIGHTING);
        const GLfloat afFill[4] = {0.65f, 0.65f, 0.65f, 1.0f};
        SetMaterial(afFill);
        glColor4fv(afFill);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the fill slightly back in depth, so that edges lying exactly on the surface are
        // not broken up by it.
        glPolygonOffset(1.0f, 2.0f);
        DrawSkin(skin);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_LIGHTING);
        // Edges may have the same depth as what is already there, which GL_LESS would reject. The
        // old depth function comes back with the attribute pop in RenderForce.
        glDepthFunc(GL_LEQUAL);
        glColor4f(0, 0, 0, 1);
        DrawSkinEdges(skin, 1.5f);
    }
    else if (nMaterial >= 0)
    {
        glEnable(GL_LIGHTING);
        if (pModel != nullptr)
        {
            glActiveTexture(GL_TEXTURE0);
            pModel->BindMaterialForDrawing(nMaterial, false);
            glEnable(GL_TEXTURE_2D);
        }
        const GLfloat afWhite[4] = {1, 1, 1, 1};
        SetMaterial(afWhite);
        glColor4fv(afWhite);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 2.0f);
        DrawSkin(skin);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_TEXTURE_2D);
    }
    else if (bPick && !view.m_bPlainRender)
    {
        // White, so that a mesh without material can be picked.
        glDisable(GL_LIGHTING);
        glColor4f(1, 1, 1, 1);
        DrawSkin(skin);
    }
    // The outlines below take their colour from glColor alone, so lighting and texturing must be
    // off whichever branch ran.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    if (bVisiblePass && !bCollection && force.IsSelected())
    {
        // The silhouette: the level into the stencil, then wide edges where it is not set.
        glPushAttrib(GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_STENCIL_TEST);
        // The pop below restores stencil settings but not stencil contents, so marks left in the
        // buffer by earlier drawing are lost here.
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilFunc(GL_ALWAYS, 1, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Without the depth test, covered parts of the mesh are marked too and no depth is
        // written. The outline therefore shows through objects in front.
        glDisable(GL_DEPTH_TEST);
        DrawSkin(skin);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Edges inside the mesh fall on marked pixels and vanish. Of a 3 pixel line along the rim,
        // roughly the outer half is left.
        glStencilFunc(GL_NOTEQUAL, 1, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glColor4f(1, 1, 0, 1);
        DrawSkinEdges(skin, 3.0f);
        glPopAttrib();
    }
    if (bVisiblePass && nMaterial < 0 && !bCollection)
    {
        float c[4];
        MeshColor(force, c);
        // Brightens the mesh colour by a quarter, capped at 1: 0.4 becomes 0.5 and 0.9 becomes 1.
        glColor4f(std::min(c[0] * 1.25f, 1.0f), std::min(c[1] * 1.25f, 1.0f), std::min(c[2] * 1.25f, 1.0f), 1.0f);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        DrawSkinEdges(skin, 1.0f);
    }
    // A selected collection mesh shows its edges in yellow instead of the stencil silhouette used
    // for other meshes.
    if (bVisiblePass && bCollection && force.IsSelected())
    {
        glColor4f(1, 1, 0, 0.75f);
        DrawSkinEdges(skin, 1.5f);
    }
    // Depth range belongs to the viewport attributes, which RenderForce does not push, so the near
    // slice chosen for a collection mesh has to be undone by hand.
    glDepthRange(0.0, 1.0);
    glPopMatrix();
}

// Transparent pass: the shell of a mesh force that is not drawn with a material.
void DrawMeshGhost(CForceObject& force, CTreeModel* pModel)
{
    if (force.GetForceType() != CForceObject::FORCE_MESH || force.IsIncludedWithMaterial())
        return;
    const SForceMeshLod* pLevel = ShownLevel(force, pModel);
    if (pLevel == nullptr)
        return;
    float c[4];
    if (force.IsCollectionMesh())
    {
        // Disabled wins over selected here, whereas DrawForceModel lets selected win. Only three
        // channels are set, since the shell has a fixed alpha of 0.25.
        if (!force.IsForceEnabled())
            c[0] = c[1] = c[2] = 0.3f;
        else if (force.IsSelected())
            c[0] = c[1] = 1.0f, c[2] = 0.0f;
        else if (force.m_bHighlighted)
            c[0] = 0.7892157f, c[1] = 0.8627451f, c[2] = 0.9411765f;
        else
            c[0] = 0.5921569f, c[1] = 0.6666667f, c[2] = 0.74509805f;
    }
    else
    {
        MeshColor(force, c);
    }
    // Pass 1 leaves RenderForce before its attribute push, so the shell saves its own state.
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The shell is tested against depth but does not write it, so objects drawn later behind it
    // stay visible.
    glDepthMask(GL_FALSE);
    glColor4f(c[0], c[1], c[2], 0.25f);
    DrawSkin(pLevel->m_cSkin);
    glPopAttrib();
}

void DrawCircle(const SViewParameters& view, float fRadius)
{
    const int n = CForceObject::RingSegments(fRadius);
    const LumVector3& r = view.m_vecRight;
    const LumVector3& u = view.m_vecUp;
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < n; ++i)
    {
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        // Walks the circle in the plane of the view's right and up vectors: i = 0 lies on right, a
        // quarter of the way round lies on up. The line loop closes the ring, so the first point
        // is not repeated.
        const LumVector3 p = (r * std::cos(t) + u * std::sin(t)) * fRadius;
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
}

void DrawAttenuationIndicator(CForceObject& force, const SViewParameters& view)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Forces not included in the model were already dropped by RenderForce while the key is held;
    // this catches included mesh forces.
    if (pApp != nullptr && pApp->IsBKeyHeld())
        return;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (force.GetForceType() != CForceObject::FORCE_MESH)
    {
        // Rings that face the camera, at the force's position, in world units.
        LumMatrix4 world;
        force.GetRenderMatrix(world);
        const LumVector3 p{world.m_af[12], world.m_af[13], world.m_af[14]};
        glPushMatrix();
        // Replaces the modelview by the bare view matrix. The force's own rotation and scale would
        // otherwise tilt the rings and stretch the distances.
        glLoadMatrixf(view.m_matView.Data());
        glTranslatef(p.x, p.y, p.z);
        glLineWidth(1.5f);
        glColor4f(1, 1, 1, 0.5f);
        DrawCircle(view, force.GetOuterDistance());
        LumProperty* pType = Property(force, ForceProperty::ATTENUATION_TYPE);
        const int nType = pType != nullptr ? pType->GetRawValue().m_nInt : 0;
        // The inner distance is drawn just for the linear and quadratic types; others show the
        // outer ring alone.
        if (nType == CForceObject::ATTENUATION_LINEAR || nType == CForceObject::ATTENUATION_QUADRATIC)
            DrawCircle(view, force.GetInnerDistance());
        glPopMatrix();
        return;
    }
    // Six floats describe one line vertex, position first, hence the stride below. An empty list
    // must stop here, as there is nothing to point GL at.
    const std::vector<float>& vLines = force.GetAttenuationLines();
    if (vLines.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), vLines.data());
    // Alpha is the last of the three trailing floats: white from (1, 1, alpha) via a colour of four.
    static std::vector<float> s_vColors;
    s_vColors.resize(vLines.size() / 6 * 4);
    // Two vertices are 12 floats and give 8 colour floats: alpha comes from elements 5 and 11 and
    // lands in 3 and 7. The bound i + 5 leaves out an incomplete vertex at the end.
    for (size_t i = 0, j = 0; i + 5 < vLines.size(); i += 6, j += 4)
    {
        s_vColors[j] = s_vColors[j + 1] = s_vColors[j + 2] = 1.0f;
        s_vColors[j + 3] = vLines[i + 5];
    }
    glColorPointer(4, GL_FLOAT, 0, s_vColors.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vLines.size() / 6));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Marks the origin of the current modelview, so the scaling done for the model or mesh must be
// popped before the call.
void DrawPivot()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glPointSize(3.0f);
    glColor4f(1, 1, 0, 1);
    glBegin(GL_POINTS);
    glVertex3f(0, 0, 0);
    glEnd();
}

void DrawForceModel(CForceObject& force, bool bSelectedLook)
{
    float c[4] = {0.416f, 0.5333f, 0.631f, 1.0f};
    if (bSelectedLook)
        c[0] = c[1] = 1.0f, c[2] = 0.0f;
    else if (!force.IsForceEnabled())
        c[0] = c[1] = c[2] = 0.6f;
    else if (force.m_bHighlighted)
        c[0] = 1.104902f, c[1] = 1.2078432f, c[2] = 1.3176471f, c[3] = 1.75f;
    const GLfloat afWhite[4] = {1, 1, 1, 1};
    const GLfloat afOrigin[4] = {0, 0, 1, 0};
    glPushMatrix();
    // GL transforms a light position by the modelview in force when it is set. With identity the
    // direction is in eye space, and w = 0 makes it a directional light shining from the viewer.
    glLoadIdentity();
    glLightfv(GL_LIGHT1, GL_POSITION, afOrigin);
    glPopMatrix();
    glLightfv(GL_LIGHT1, GL_DIFFUSE, afWhite);
    glLightfv(GL_LIGHT1, GL_AMBIENT, afWhite);
    glLightfv(GL_LIGHT1, GL_SPECULAR, afWhite);
    glDisable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    SetMaterial(c);
    glColor4fv(c);
    if (force.m_uiModelList != 0)
        glCallList(force.m_uiModelList);
}

void RenderForce(CForceObject& force, bool bPick, const SViewParameters* pView, int nPass)
{
    if (pView == nullptr || force.IsHidden())
        return;
    const SViewParameters& view = *pView;
    const bool bMesh = force.GetForceType() == CForceObject::FORCE_MESH;
    LumProperty* pInclude = Property(force, ForceProperty::MESH_INCLUDE);
    const bool bIncluded = bMesh && pInclude != nullptr && pInclude->GetRawValue().m_ucBool != 0;
    // A plain render shows meshes alone. The next test narrows offscreen rendering and the held
    // key further, to meshes included in the model.
    if (view.m_bPlainRender && !bMesh)
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr && (pApp->IsRenderingOffscreen() || pApp->IsBKeyHeld()) && !bIncluded)
        return;
    CTreeModel* pModel = force.GetTreeModel();
    if (pModel != nullptr && pModel->IsInteractionReduced())
        return;

    // The drawing is fixed-function, so a bound shader program would take over its lighting and
    // colours. The entry point is null where GL has no shader support.
    if (glUseProgram != nullptr)
        glUseProgram(0);
    if (nPass == 1)
    {
        if (!bPick)
            DrawMeshGhost(force, pModel);
        return;
    }
    if (force.IsEvaluationMeshStale())
        force.PrepareMesh();
    // Lists are chosen again when the flag is set; a type outside the table gets 0 for both and
    // draws no model. Clearing the flag keeps this from running in each frame.
    if (force.m_bDisplayModelsStale)
    {
        const int nType = force.GetForceType();
        const bool bKnown = nType >= 0 && nType < CForceObject::FORCE_TYPE_COUNT;
        force.m_uiModelList = bKnown ? ModelList(kModelFiles[nType][0]) : 0;
        force.m_uiIndicatorList = bKnown ? ModelList(kModelFiles[nType][1]) : 0;
        if (bMesh)
            force.BuildMeshLods();
        force.m_bDisplayModelsStale = false;
    }
    // Covers a mesh that became stale while the display models stayed current.
    if (bMesh && force.IsRenderMeshStale())
        force.BuildMeshLods();

    // Saves the state groups the helpers change, materials and lights included. No return may be
    // added between here and the matching pop, or the attribute stack grows with each force drawn.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_ALPHA_TEST);
    if (pModel != nullptr && !bPick)
        pModel->ApplyTransparencyStyle();
    if (bPick)
        glDisable(GL_BLEND);
    const float fScreen = view.m_fIconSize;
    force.m_fIndicatorSize = force.GetIndicatorScale() * fScreen;

    glPushMatrix();
    if (!bMesh)
    {
        const float f = fScreen * 0.015f * force.GetIndicatorScale();
        LumBoundingBox box;
        // The box uses the same factor as the model: icon size 2 and indicator scale 1 give f =
        // 0.03, so the box reaches 18 * 0.03 = 0.54 to each side. It is stored before the glScalef
        // and is therefore in unscaled local units.
        box.m_vecMin = {-kModelBox * f, -kModelBox * f, -kModelBox * f};
        box.m_vecMax = {kModelBox * f, kModelBox * f, kModelBox * f};
        force.SetBoundingBox(box);
        glScalef(f, f, f);
    }
    if (!view.m_bPlainRender && !bPick && (!bMesh || !bIncluded))
    {
        glPushMatrix();
        if (bMesh)
        {
            // The indicator keeps its size however the mesh is scaled.
            const LumVector3 s = force.GetScale();
            // Reciprocals cancel the force's scale per axis: 4 becomes 0.25. An axis scaled to
            // zero keeps 1 to avoid dividing by zero. The size factor follows here because mesh
            // forces skipped it above.
            glScalef(s.x != 0.0f ? 1.0f / s.x : 1.0f, s.y != 0.0f ? 1.0f / s.y : 1.0f, s.z != 0.0f ? 1.0f / s.z : 1.0f);
            const float f = fScreen * 0.015f * force.GetIndicatorScale();
            glScalef(f, f, f);
        }
        // Turns the model's y axis onto local z; the force model below gets the same turn, which
        // keeps the two aligned.
        glRotatef(90.0f, 1, 0, 0);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        float c[4];
        force.GetColor(c);
        c[3] = 1.0f;
        glColor4fv(c);
        if (force.m_uiIndicatorList != 0)
            glCallList(force.m_uiIndicatorList);
        glPopMatrix();
    }
    if (bMesh)
    {
        DrawMesh(force, pModel, view, bPick);
    }
    else
    {
        glPushMatrix();
        glRotatef(90.0f, 1, 0, 0);
        DrawForceModel(force, force.IsSelected() && !bPick);
        glPopMatrix();
    }
    // From here on the caller's modelview applies again, without the icon scaling, as the
    // attenuation lines and pivot need.
    glPopMatrix();

    if (!view.m_bPlainRender && !bPick)
    {
        // Three outcomes: negative is an unknown indicator type and gets reported, zero shows
        // nothing, positive draws.
        const int nShown = force.AttenuationIndicatorShown();
        if (nShown < 0)
        {
            LumProperty* p = Property(force, ForceProperty::ATTENUATION_INDICATOR);
            LumSysApp::PrintMessage("<error>Unknown force indicator type [%d].\n",
                                    p != nullptr ? p->GetRawValue().m_nInt : -1);
        }
        else if (nShown > 0)
        {
            DrawAttenuationIndicator(force, view);
        }
    }
    if (force.IsSelected() && !bPick)
        DrawPivot();
    glDepthRange(0.0, 1.0);
    glPopAttrib();
    if (glUseProgram != nullptr)
        glUseProgram(0);
}

void DrawForceMeshLod(CForceObject& force, int nLevel)
{
    if (force.GetForceType() != CForceObject::FORCE_MESH || force.IsHidden() || !force.IsSelected())
        return;
    const auto& vLods = force.GetMeshLods();
    if (nLevel < 0 || static_cast<size_t>(nLevel) >= vLods.size())
        return;
    // Frame length follows the mesh size: a largest side of 2 gives 0.15, and an invalid box gives
    // 0.
    const float fLength = 0.075f * LargestExtent(force.GetMeshBox());
    LumMatrix4 world;
    force.GetRenderMatrix(world);
    vLods[static_cast<size_t>(nLevel)].m_cSkin.DrawVertexFrames(fLength, false, &world, true);
}

}  // namespace

void InstallForceDrawing()
{
    CForceObject::SDrawHooks hooks;
    hooks.m_pRender = &RenderForce;
    hooks.m_pDrawMeshLod = &DrawForceMeshLod;
    CForceObject::SetDrawHooks(hooks);
}
