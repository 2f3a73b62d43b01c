#include "dadedor/exporters/FbxSceneLoader.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/fbx/FbxReader.h"
#include "platform/fbx/FbxScene.h"

namespace
{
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
    InitLastGoodView();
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

CFbxSceneLoader::CFbxSceneLoader(std::unique_ptr<fbx::Scene> pScene, int nViewWidth, int nViewHeight)
    : m_nViewWidth(nViewWidth), m_nViewHeight(nViewHeight), m_bFlag(false), m_eStatus(kLoaded),
      m_pScene(pScene != nullptr ? std::move(pScene) : std::make_unique<fbx::Scene>())
{
    InitLastGoodView();
    CollectCameras(m_pScene->GetRootNode(), m_vecCameraNodes);
    for (const auto& p : m_pScene->GetObjects())
        if (p->GetType() == fbx::ObjectType::AnimStack)
            m_vecAnimStackNames.push_back(p->GetName());
}

CFbxSceneLoader::~CFbxSceneLoader() = default;

void CFbxSceneLoader::InitLastGoodView()
{
    // The lens of a file's camera without values, looking from the default eye.
    m_LastGoodView.m_dFieldOfView = 25.115;
    m_LastGoodView.m_dAspect = 1.333333;
    m_LastGoodView.m_dNear = 10.0;
    m_LastGoodView.m_dFar = 4000.0;
}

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
        m_vecAnimStackNames.push_back(p->GetName());
    }
    for (const auto& p : m_pScene->GetObjects())
        if (p->GetType() == fbx::ObjectType::Mesh)
            static_cast<fbx::Mesh&>(*p).Triangulate();
    ReportTgaTextures(*m_pScene);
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
