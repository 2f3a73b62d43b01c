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
const fbx::Vector3 kFaceNormals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

SMeshSpec BoxPoints(const std::string& name, const fbx::Vector3& centre, const fbx::Vector3& size)
{
    SMeshSpec spec;
    spec.m_sName = name;
    for (int i = 0; i < 8; ++i)
        spec.m_vPoints.push_back({centre.x + ((i & 1) ? 0.5 : -0.5) * size.x, centre.y + ((i & 2) ? 0.5 : -0.5) * size.y,
                                  centre.z + ((i & 4) ? 0.5 : -0.5) * size.z});
    for (const auto& face : kFaces)
        spec.m_vPolygons.push_back({face[0], face[1], face[2], face[3]});
    return spec;
}

fbx::SurfacePhong* MaterialNamed(fbx::Scene& scene, const std::string& name)
{
    for (const auto& p : scene.GetObjects())
        if (p->GetType() == fbx::ObjectType::SurfacePhong && p->GetName() == name)
            return static_cast<fbx::SurfacePhong*>(p.get());
    return scene.Create<fbx::SurfacePhong>(name);
}
}  // namespace

SMeshSpec Box(const std::string& name, const fbx::Vector3& centre, const fbx::Vector3& size)
{
    SMeshSpec spec = BoxPoints(name, centre, size);
    for (int f = 0; f < 6; ++f)
    {
        const double u0 = f / 6.0, u1 = (f + 1) / 6.0;
        const fbx::Vector2 uvs[4] = {{u0, 0.0}, {u1, 0.0}, {u1, 1.0}, {u0, 1.0}};
        for (int c = 0; c < 4; ++c)
        {
            spec.m_vNormals.push_back(kFaceNormals[f]);
            spec.m_vUVs.push_back(uvs[c]);
        }
    }
    return spec;
}

SMeshSpec SmoothBox(const std::string& name, const fbx::Vector3& centre, const fbx::Vector3& size)
{
    SMeshSpec spec = BoxPoints(name, centre, size);
    spec.m_bNormalsByPoint = true;
    const double d = 0.57735026918962576;
    for (int i = 0; i < 8; ++i)
        spec.m_vNormals.push_back({(i & 1) ? d : -d, (i & 2) ? d : -d, (i & 4) ? d : -d});
    return spec;
}

SMeshSpec Quad(const std::string& name, const fbx::Vector3& centre, double dSide)
{
    SMeshSpec spec;
    spec.m_sName = name;
    const double h = 0.5 * dSide;
    spec.m_vPoints = {{centre.x - h, centre.y - h, centre.z},
                      {centre.x + h, centre.y - h, centre.z},
                      {centre.x + h, centre.y + h, centre.z},
                      {centre.x - h, centre.y + h, centre.z}};
    spec.m_vPolygons = {{0, 1, 2, 3}};
    spec.m_vNormals.assign(4, fbx::Vector3{0.0, 0.0, 1.0});
    spec.m_vUVs = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
    return spec;
}

SMeshSpec Marker(const std::string& name)
{
    SMeshSpec spec;
    spec.m_sName = name;
    spec.m_vPoints = {{0.0, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.0, 0.1, 0.0}};
    spec.m_vPolygons = {{0, 1, 2}};
    return spec;
}

fbx::Node* AddMesh(fbx::Scene& scene, fbx::Node* pParent, const SMeshSpec& spec, const fbx::Vector3& translation)
{
    fbx::Node* pNode = scene.Create<fbx::Node>(spec.m_sName);
    pNode->SetLclTranslation(translation);
    (pParent != nullptr ? pParent : scene.GetRootNode())->AddChild(pNode);
    fbx::Mesh* pMesh = scene.Create<fbx::Mesh>(spec.m_sName);
    pMesh->InitControlPoints(static_cast<int>(spec.m_vPoints.size()));
    for (size_t i = 0; i < spec.m_vPoints.size(); ++i)
        pMesh->GetControlPoints()[i] = {spec.m_vPoints[i].x, spec.m_vPoints[i].y, spec.m_vPoints[i].z, 1.0};
    pMesh->CreateLayer();
    const int nMaterial = spec.m_sMaterial.empty() ? -1 : pNode->AddMaterial(MaterialNamed(scene, spec.m_sMaterial));
    if (!spec.m_vNormals.empty())
    {
        auto* pNormals = pMesh->CreateElement<fbx::LayerElementNormal>("");
        pNormals->SetMappingMode(spec.m_bNormalsByPoint ? fbx::MappingMode::ByControlPoint
                                                        : fbx::MappingMode::ByPolygonVertex);
        for (const fbx::Vector3& n : spec.m_vNormals)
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
        for (size_t i = 0; i < uvs.size(); ++i)
            pUVs->GetIndexArray().push_back(static_cast<int32_t>(i));
        while (pMesh->GetLayerCount() <= nLayer)
            pMesh->CreateLayer();
        pMesh->GetLayer(nLayer)->SetUVs(pUVs);
    };
    addUVs(spec.m_vUVs, 0);
    addUVs(spec.m_vSecondUVs, 1);
    if (!spec.m_vColors.empty())
    {
        auto* pColors = pMesh->CreateElement<fbx::LayerElementVertexColor>("");
        pColors->SetMappingMode(fbx::MappingMode::ByPolygonVertex);
        pColors->GetDirectArray() = spec.m_vColors;
        pMesh->GetLayer(0)->SetVertexColors(pColors);
    }
    for (const std::vector<int>& polygon : spec.m_vPolygons)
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
    std::string bytes;
    if (!fbx::WriteBinary(scene, fbx::WriteOptions(), bytes))
        return false;
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

bool WriteMeshForceFixture(const std::string& path)
{
    fbx::Scene scene;
    AddMesh(scene, nullptr, Box("Cube", {0.0, 1.5, 0.0}, {1.0, 3.0, 1.5}));
    AddMesh(scene, nullptr, Quad("Other", {0.0, 0.0, 0.0}, 2.0), {3.0, 0.0, 0.0});
    AddMesh(scene, nullptr, Marker("anchor_1"), {0.0, 3.5, 0.0});
    return WriteScene(scene, fbx::AxisSystem::YUp(), 1.0, path);
}

} // namespace FbxSampleScenes
