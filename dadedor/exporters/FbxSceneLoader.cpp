#include "dadedor/exporters/FbxSceneLoader.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/fbx/FbxReader.h"
#include "platform/fbx/FbxScene.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

void CollectCameras(fbx::Node* pNode, std::vector<fbx::Node*>& out)
{
    const fbx::NodeAttribute* pAttribute = pNode->GetNodeAttribute();
    if (pAttribute != nullptr && pAttribute->GetType() == fbx::ObjectType::Camera)
        out.push_back(pNode);
    for (fbx::Node* pChild : pNode->GetChildren())
        CollectCameras(pChild, out);
}

// Textures are never loaded here; TGA files get the line that says so.
void ReportTgaTextures(const fbx::Scene& scene)
{
    for (const auto& p : scene.GetObjects())
    {
        if (p->GetType() != fbx::ObjectType::FileTexture)
            continue;
        const std::string& name = static_cast<const fbx::FileTexture&>(*p).m_sFileName;
        if (name.size() < 3)
            continue;
        std::string ext = name.substr(name.size() - 3);
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext == "TGA")
            std::printf("Failed to load texture file: %s\n", name.c_str());
    }
    std::fflush(stdout);
}
}  // namespace

CFbxSceneLoader::CFbxSceneLoader(const std::string& path, int nViewWidth, int nViewHeight, bool bFlag)
    : m_sFileName(path), m_nViewWidth(nViewWidth), m_nViewHeight(nViewHeight), m_bFlag(bFlag),
      m_pScene(std::make_unique<fbx::Scene>())
{
    if (FILE* pFile = std::fopen(path.c_str(), "rb"))
    {
        std::fclose(pFile);
        m_eStatus = kOpened;
    }
    else
    {
        m_sError = "the file cannot be opened";
    }
}

CFbxSceneLoader::~CFbxSceneLoader() = default;

bool CFbxSceneLoader::LoadFile()
{
    if (m_eStatus != kOpened)
        return false;
    m_sError.clear();
    if (!fbx::ReadFile(m_sFileName, *m_pScene, m_sError))
    {
        m_pScene = std::make_unique<fbx::Scene>();
        m_eStatus = kUnloaded;
        return false;
    }
    m_eStatus = kLoaded;
    fbx::ConvertAxisSystem(*m_pScene, fbx::AxisSystem::Max());
    m_vecCameraNodes.clear();
    CollectCameras(m_pScene->GetRootNode(), m_vecCameraNodes);
    for (const auto& p : m_pScene->GetObjects())
    {
        if (p->GetType() != fbx::ObjectType::AnimStack)
            continue;
        const auto& stack = static_cast<const fbx::AnimStack&>(*p);
        if (m_vecAnimStackNames.empty())
        {
            m_nSpanStart = stack.m_nLocalStart;
            m_nSpanStop = stack.m_nLocalStop;
        }
        m_vecAnimStackNames.push_back(stack.GetName());
    }
    for (const auto& p : m_pScene->GetObjects())
        if (p->GetType() == fbx::ObjectType::Mesh)
            static_cast<fbx::Mesh&>(*p).Triangulate();
    ReportTgaTextures(*m_pScene);
    return true;
}

const fbx::Node* CFbxSceneLoader::CurrentCameraNode() const
{
    const std::string& name = m_pScene->GetGlobalSettings().m_sDefaultCamera;
    for (const fbx::Node* pNode : m_vecCameraNodes)
        if (pNode->GetName() == name)
            return pNode;
    return nullptr;
}

const fbx::Camera* CFbxSceneLoader::CurrentCamera() const
{
    const fbx::Node* pNode = CurrentCameraNode();
    return pNode != nullptr ? static_cast<const fbx::Camera*>(pNode->GetNodeAttribute()) : nullptr;
}

bool CFbxSceneLoader::GetCameraLookAt(double adEye[3], double adCentre[3], double adUp[3]) const
{
    const fbx::Node* pNode = CurrentCameraNode();
    if (pNode == nullptr)
        return false;
    const fbx::Camera& camera = *static_cast<const fbx::Camera*>(pNode->GetNodeAttribute());
    const fbx::Matrix4 global = pNode->EvaluateGlobalTransform();
    const fbx::Vector3 eye = global.TransformPoint({0.0, 0.0, 0.0});
    auto axis = [&](const fbx::Vector3& v, double adOut[3])
    {
        const fbx::Vector3 p = global.TransformPoint(v);
        const double d[3] = {p.x - eye.x, p.y - eye.y, p.z - eye.z};
        const double fLength = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; ++i)
            adOut[i] = fLength > 0.0 ? d[i] / fLength : 0.0;
    };
    double adForward[3];
    axis({1.0, 0.0, 0.0}, adForward);
    axis({0.0, 1.0, 0.0}, adUp);
    const fbx::Vector3& interest = camera.m_vInterestPosition;
    const fbx::Vector3& local = camera.m_vPosition;
    double fDistance = std::sqrt((interest.x - local.x) * (interest.x - local.x) +
                                 (interest.y - local.y) * (interest.y - local.y) +
                                 (interest.z - local.z) * (interest.z - local.z));
    if (!(fDistance > 0.0) || !std::isfinite(fDistance))
        fDistance = 1.0;
    const double adEyeValues[3] = {eye.x, eye.y, eye.z};
    for (int i = 0; i < 3; ++i)
    {
        adEye[i] = adEyeValues[i];
        adCentre[i] = adEyeValues[i] + adForward[i] * fDistance;
    }
    return true;
}

bool CFbxSceneLoader::SetCurrentCamera(const char* pszName)
{
    if (pszName == nullptr)
        return false;
    m_pScene->GetGlobalSettings().m_sDefaultCamera = pszName;
    m_bRedraw = true;
    return true;
}

void CFbxSceneLoader::GetCameraFrame(float& fFieldOfView, float& fAspect, float& fNear, float& fFar) const
{
    const fbx::Camera* pCamera = CurrentCamera();
    if (pCamera == nullptr)
        return;
    const double dAspect = ApplyCamera();
    // The camera keeps its horizontal field of view; the projection takes the vertical one.
    const double dHalf = pCamera->m_dFieldOfView * kPi / 360.0;
    const double dVertical = dAspect > 0.0 ? 2.0 * std::atan(std::tan(dHalf) / dAspect) : 2.0 * dHalf;
    fFieldOfView = static_cast<float>(dVertical * 180.0 / kPi);
    fAspect = static_cast<float>(dAspect);
    fNear = static_cast<float>(pCamera->m_dNearPlane);
    fFar = static_cast<float>(pCamera->m_dFarPlane);
}

float CFbxSceneLoader::ApplyCamera() const
{
    const fbx::Camera* pCamera = CurrentCamera();
    if (pCamera == nullptr)
        return -1.0f;
    const double dAspect = pCamera->GetAspectRatio();
    if (dAspect > 0.0)
        return static_cast<float>(dAspect);
    return m_nViewHeight > 0 ? static_cast<float>(m_nViewWidth) / static_cast<float>(m_nViewHeight) : 1.0f;
}

void CFbxSceneLoader::SetFrame(int32_t nFrame)
{
    int64_t nTime = m_pScene->GetGlobalSettings().GetFrameTime(static_cast<double>(nFrame));
    if (nTime < m_nSpanStart)
        nTime = m_nSpanStart;
    if (nTime > m_nSpanStop)
        nTime = m_nSpanStop;
    m_nCurrentTime = nTime;
    m_bRedraw = true;
}
