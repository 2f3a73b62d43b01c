#pragma once
// Small FBX scenes written with the program's own FBX writer (platform/fbx): the mesh file of
// the FBX mesh sample (fbx_fixture.fbx beside tests/data/models/fbx_mesh_force.vpm) and the mesh
// builder it uses, which the tests use for their own scenes. Every file states its axis system
// and unit scale; nothing depends on the writer's defaults.
//
// Plain functions; one scene per thread.
#include <string>
#include <vector>

#include "platform/fbx/FbxMath.h"
#include "platform/fbx/FbxScene.h"

namespace FbxSampleScenes
{

// One polygon mesh: control points, polygons as control point lists, and per-corner values
// (polygon after polygon; an empty list leaves the element out). Normals may instead be given
// per control point.
struct SMeshShape
{
    std::string m_sName;
    std::vector<fbx::Vector3> m_vPoints;
    std::vector<std::vector<int>> m_vPolygons;
    std::vector<fbx::Vector3> m_vNormals;     // per corner, or per point with m_bNormalsByPoint
    bool m_bNormalsByPoint = false;
    std::vector<fbx::Vector2> m_vUVs;         // per corner
    std::vector<fbx::Vector2> m_vSecondUVs;   // per corner
    std::vector<fbx::Color4> m_vColors;       // per corner
    std::string m_sMaterial;                  // "" for none
};

// A box of the size centred on the centre, six quads facing out with one normal per face and
// every face corner its own texture coordinate (face f takes u in [f/6, (f+1)/6]).
SMeshShape Box(const std::string& name, const fbx::Vector3& centre, const fbx::Vector3& size);
// The same box with one smooth normal per corner point (the points' directions from the
// centre) and no texture coordinates: corners that share a point share every value.
SMeshShape SmoothBox(const std::string& name, const fbx::Vector3& centre, const fbx::Vector3& size);
// A square of the side in the plane through the centre spanned by the first two axes of the
// file (normal along the third), texture coordinates 0..1.
SMeshShape Quad(const std::string& name, const fbx::Vector3& centre, double dSide);
// One small triangle at the origin of its node (an anchor's marker).
SMeshShape Marker(const std::string& name);

// A node of that name under the parent (the root when null) at the translation, holding the
// mesh; a material named in the shape is made once per scene by name.
fbx::Node* AddMesh(fbx::Scene& scene, fbx::Node* pParent, const SMeshShape& shape,
                   const fbx::Vector3& translation = fbx::Vector3());

// Writes the scene as binary FBX 7.4 with the axis system and unit scale set first; false when
// it cannot be written.
bool WriteScene(fbx::Scene& scene, const fbx::AxisSystem& axes, double dUnitScaleFactor, const std::string& path);

// The FBX mesh sample's file: Y up, unit scale 1: a box "Cube" of 1 x 3 x 1.5 (longest along
// the file's Y, the up axis), a quad "Other" of side 2 beside it and a marker node "anchor_1"
// above the box.
bool WriteMeshForceFixture(const std::string& path);

} // namespace FbxSampleScenes
