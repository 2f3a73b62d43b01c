#include "tests/fuzz/FuzzTargets.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshLoading.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumDdsFile.h"
#include "lumcommon_source/LumMasterXMLInterface.h"

namespace {

// The bytes as a file of this process's scratch folder, with the extension the reader
// expects.
std::string AsFile(const uint8_t* pData, size_t nSize, const char* pszExtension)
{
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sylva-fuzz-" + std::to_string(getpid()));
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::string path = (dir / (std::string("input") + pszExtension)).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
    return path;
}

// A model file (plain or gzip XML): loaded and computed, under a small node budget so that a
// run stays quick.
void RunModelFile(const uint8_t* pData, size_t nSize)
{
    const std::string path = AsFile(pData, nSize, ".vpm");
    CTreeDocument document;
    document.GetModel().m_sNodeBudget.m_uMaxNodes = 20000;
    document.GetModel().m_sNodeBudget.m_uMaxChildren = 2000;
    if (document.Load(path))
        document.GetModel().Compute();
}

void RunMesh(const uint8_t* pData, size_t nSize, const char* pszExtension)
{
    const std::string path = AsFile(pData, nSize, pszExtension);
    SMeshLod level;
    level.m_sFilename = path;
    ReadMeshFile(level, path);
}

void RunObj(const uint8_t* pData, size_t nSize)
{
    RunMesh(pData, nSize, ".obj");
}

void RunVxm(const uint8_t* pData, size_t nSize)
{
    RunMesh(pData, nSize, ".vxm");
}

void RunRawXmlMesh(const uint8_t* pData, size_t nSize)
{
    RunMesh(pData, nSize, ".xml");
}

// An FBX mesh level through the asset library's scene reader: the helper's trial read, the
// reader and the extraction.
void RunFbx(const uint8_t* pData, size_t nSize)
{
    RunMesh(pData, nSize, ".fbx");
}

void RunSkd(const uint8_t* pData, size_t nSize)
{
    const std::string path = AsFile(pData, nSize, ".skd");
    CNodeSkin skin;
    skin.LoadRawFile(path);
}

void RunAssetLibrary(const uint8_t* pData, size_t nSize)
{
    LumMasterXMLInterface xml;
    if (!xml.LoadFromString(std::string(reinterpret_cast<const char*>(pData), nSize)) || !xml.GoToChild("Assets"))
        return;
    xml.SetBookmark();
    CAssets assets(nullptr);
    assets.ReadXml(xml);
}

// A DDS image: its header and level table parsed, then every level flipped in place as the
// upload does (the GL half only hands the same bytes to the driver).
void RunDds(const uint8_t* pData, size_t nSize)
{
    std::vector<unsigned char> bytes(pData, pData + nSize);
    SLumDdsImage image;
    std::string sError;
    if (!ParseDdsImage(bytes.data(), bytes.size(), 16384, image, sError))
        return;
    for (const SLumDdsLevel& level : image.m_vLevels)
        FlipDdsLevel(bytes.data() + level.m_nOffset, image, level);
}

} // namespace

const std::vector<SFuzzTarget>& FuzzTargets()
{
    static const std::vector<SFuzzTarget> targets = {
        {"model", RunModelFile},       {"obj", RunObj}, {"vxm", RunVxm}, {"raw_xml_mesh", RunRawXmlMesh},
        {"skd", RunSkd},               {"asset_library", RunAssetLibrary}, {"fbx", RunFbx},
        {"dds", RunDds},
    };
    return targets;
}

const SFuzzTarget* FindFuzzTarget(const std::string& name)
{
    for (const SFuzzTarget& target : FuzzTargets())
        if (name == target.m_pszName)
            return &target;
    return nullptr;
}
