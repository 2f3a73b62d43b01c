/*
 * Builds small polygon meshes as plain lists, turns them into nodes of an FBX scene and writes
 * that scene to disk. The shape functions fill an SMeshShape, AddMesh converts it into a node, a
 * mesh and its layer elements, and WriteScene sets axes and units before it serializes. Per-corner
 * lists must run in the same order as the polygons' corners, because nothing else ties a normal or
 * texture coordinate to its corner.
 */
#include "dadedor/document/FbxSampleScenes.h"

#include <cstdio>

#include "platform/fbx/FbxWriter.h"

namespace FbxSampleScenes
{
namespace
{
// The box's corner points (index = x + 2y + 4z) and its faces, each wound counter-clockwise
// seen from outside: -X, +X, -Y, +Y, -Z, +Z.
const int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
// Same face order as kFaces; Box uses one index for both tables.
const fbx::Vector3 kFaceNormals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// Fills points and polygons only, so each kind of box adds its own normals. The three bits of the
// index pick the sides: point 5 (binary 101) lies at +x, -y, +z of the centre.
SMeshShape BoxPoints(const std::string& name, const fbx::Vector3& centre, const fbx::Vector3& size)
{
    SMeshShape shape;
    shape.m_sName = name;
    for (int i = 0; i < 8; ++i)
        shape.m_vPoints.push_back({centre.x + ((i & 1) ? 0.5 : -0.5) * size.x, centre.y + ((i & 2) ? 0.5 : -0.5) * size.y,
                                  centre.z + ((i & 4) ? 0.5 : -0.5) * size.z});
    for (const auto& face : kFaces)
        shape.m_vPolygons.push_back({face[0], face[1], face[2], face[3]});
    return shape;
}

// Looks the material up by type and name first, so shapes naming the same material share one
// object in the scene.
fbx::SurfacePhong* MaterialNamed(fbx::Scene& scene, const std::string& name)
{
    for (const auto& p : scene.GetObjects())
        if (p->GetType() == fbx::ObjectType::SurfacePhong && p->GetName() == name)
            return static_cast<fbx::SurfacePhong*>(p.get());
    return scene.Create<fbx::SurfacePhong>(name);
}
}  // namespace

SMeshShape Box(const std::string& name, const fbx::Vector3& centre, const fbx::Vector3& size)
{
    SMeshShape shape = BoxPoints(name, centre, size);
    for (int f = 0; f < 6; ++f)
    {
        // Face 2 takes u from 2/6 to 3/6; the six faces give 24 normals and 24 coordinates, one
        // per polygon corner.
        const double u0 = f / 6.0, u1 = (f + 1) / 6.0;
        const fbx::Vector2 uvs[4] = {{u0, 0.0}, {u1, 0.0}, {u1, 1.0}, {u0, 1.0}};
        for (int c = 0; c < 4; ++c)
        {
            shape.m_vNormals.push_back(kFaceNormals[f]);
            shape.m_vUVs.push_back(uvs[c]);
        }
    }
    return shape;
}

SMeshShape SmoothBox(const std::string& name, const fbx::Vector3& centre, const fbx::Vector3& size)
{
    SMeshShape shape = BoxPoints(name, centre, size);
    shape.m_bNormalsByPoint = true;
    // This is 1/√3, so a normal of three such components has length 1 whatever the box's size.
    const double d = 0.57735026918962576;
    for (int i = 0; i < 8; ++i)
        shape.m_vNormals.push_back({(i & 1) ? d : -d, (i & 2) ? d : -d, (i & 4) ? d : -d});
    return shape;
}

SMeshShape Quad(const std::string& name, const fbx::Vector3& centre, double dSide)
{
    SMeshShape shape;
    shape.m_sName = name;
    const double h = 0.5 * dSide;
    shape.m_vPoints = {{centre.x - h, centre.y - h, centre.z},
                      {centre.x + h, centre.y - h, centre.z},
                      {centre.x + h, centre.y + h, centre.z},
                      {centre.x - h, centre.y + h, centre.z}};
    shape.m_vPolygons = {{0, 1, 2, 3}};
    shape.m_vNormals.assign(4, fbx::Vector3{0.0, 0.0, 1.0});
    shape.m_vUVs = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
    return shape;
}

SMeshShape Marker(const std::string& name)
{
    SMeshShape shape;
    shape.m_sName = name;
    shape.m_vPoints = {{0.0, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.0, 0.1, 0.0}};
    shape.m_vPolygons = {{0, 1, 2}};
    return shape;
}

fbx::Node* AddMesh(fbx::Scene& scene, fbx::Node* pParent, const SMeshShape& shape, const fbx::Vector3& translation)
{
    fbx::Node* pNode = scene.Create<fbx::Node>(shape.m_sName);
    pNode->SetLclTranslation(translation);
    (pParent != nullptr ? pParent : scene.GetRootNode())->AddChild(pNode);
    fbx::Mesh* pMesh = scene.Create<fbx::Mesh>(shape.m_sName);
    pMesh->InitControlPoints(static_cast<int>(shape.m_vPoints.size()));
    for (size_t i = 0; i < shape.m_vPoints.size(); ++i)
        pMesh->GetControlPoints()[i] = {shape.m_vPoints[i].x, shape.m_vPoints[i].y, shape.m_vPoints[i].z, 1.0};
    // Layer 0 has to exist before the normals, coordinates and colors below are attached to it.
    pMesh->CreateLayer();
    // The node's index for the material, handed to each polygon below; -1 stands for a shape
    // without a material.
    const int nMaterial = shape.m_sMaterial.empty() ? -1 : pNode->AddMaterial(MaterialNamed(scene, shape.m_sMaterial));
    if (!shape.m_vNormals.empty())
    {
        auto* pNormals = pMesh->CreateElement<fbx::LayerElementNormal>("");
        pNormals->SetMappingMode(shape.m_bNormalsByPoint ? fbx::MappingMode::ByControlPoint
                                                        : fbx::MappingMode::ByPolygonVertex);
        for (const fbx::Vector3& n : shape.m_vNormals)
            pNormals->GetDirectArray().push_back({n.x, n.y, n.z, 1.0});
        pMesh->GetLayer(0)->SetNormals(pNormals);
    }
    auto addUVs = [&](const std::vector<fbx::Vector2>& uvs, int nLayer)
    {
        if (uvs.empty())
            return;
        auto* pUVs = pMesh->CreateElement<fbx::LayerElementUV>(nLayer == 0 ? "UVMap" : "UVMap2");
        pUVs->SetMappingMode(fbx::MappingMode::ByPolygonVertex);
        pUVs->SetReferenceMode(fbx::ReferenceMode::IndexToDirect);
        pUVs->GetDirectArray() = uvs;
        // Entry i of the index list points at value i, so equal coordinates are stored once per
        // corner, not shared.
        for (size_t i = 0; i < uvs.size(); ++i)
            pUVs->GetIndexArray().push_back(static_cast<int32_t>(i));
        // The second coordinate set goes on layer 1, which is made here when the mesh has just
        // layer 0.
        while (pMesh->GetLayerCount() <= nLayer)
            pMesh->CreateLayer();
        pMesh->GetLayer(nLayer)->SetUVs(pUVs);
    };
    addUVs(shape.m_vUVs, 0);
    addUVs(shape.m_vSecondUVs, 1);
    if (!shape.m_vColors.empty())
    {
        auto* pColors = pMesh->CreateElement<fbx::LayerElementVertexColor>("");
        pColors->SetMappingMode(fbx::MappingMode::ByPolygonVertex);
        pColors->GetDirectArray() = shape.m_vColors;
        pMesh->GetLayer(0)->SetVertexColors(pColors);
    }
    for (const std::vector<int>& polygon : shape.m_vPolygons)
    {
        pMesh->BeginPolygon(nMaterial);
        for (int i : polygon)
            pMesh->AddPolygon(i);
        pMesh->EndPolygon();
    }
    pNode->SetNodeAttribute(pMesh);
    return pNode;
}

bool WriteScene(fbx::Scene& scene, const fbx::AxisSystem& axes, double dUnitScaleFactor, const std::string& path)
{
    fbx::GlobalSettings& settings = scene.GetGlobalSettings();
    settings.m_Axes = axes;
    settings.m_OriginalAxes = axes;
    settings.m_dUnitScaleFactor = dUnitScaleFactor;
    settings.m_dOriginalUnitScaleFactor = dUnitScaleFactor;
    // The whole file is built in memory first, so a scene that cannot be serialized leaves an
    // existing file at the path untouched; opening it with "wb" would already have emptied it.
    std::string bytes;
    if (!fbx::WriteBinary(scene, fbx::WriteOptions(), bytes))
        return false;
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // The close comes first in the condition so that the file is closed after a short write too,
    // and a failure to flush the last bytes counts as a failed write.
    return std::fclose(pFile) == 0 && bWritten;
}

bool WriteMeshForceFixture(const std::string& path)
{
    fbx::Scene scene;
    // Centred at y = 1.5 with height 3, the box stands on y = 0 and ends at y = 3, half a unit
    // below the marker. The quad at x = 3 spans x from 2 to 4, clear of the box, which ends at
    // 0.5.
    AddMesh(scene, nullptr, Box("Cube", {0.0, 1.5, 0.0}, {1.0, 3.0, 1.5}));
    AddMesh(scene, nullptr, Quad("Other", {0.0, 0.0, 0.0}, 2.0), {3.0, 0.0, 0.0});
    AddMesh(scene, nullptr, Marker("anchor_1"), {0.0, 3.5, 0.0});
    return WriteScene(scene, fbx::AxisSystem::YUp(), 1.0, path);
}

} // namespace FbxSampleScenes
