/*
 * Hands the asset library a function that opens a scene, loads it, extracts its mesh into the
 * level and closes it again, returning whether the load worked.
 */
#include "dadedor/exporters/FbxMeshReader.h"

#include <string>

#include "dadedor/assets/MeshLoading.h"
#include "dadedor/exporters/FbxSceneHolder.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
bool ReadSceneMesh(SMeshLod& level, const std::string& path)
{
    CFbxSceneHolder holder;
    OpenFbxScene(holder, path, false);
    CFbxSceneLoader& loader = *holder.m_pLoader;
    const bool bLoaded = loader.LoadFile();
    if (bLoaded)
        loader.ExtractMesh(level);
    else
        LumSysApp::PrintMessage("<warning>Mesh [%s]: %s.\n", path.c_str(), loader.GetError().c_str());
    // Ends the life of loader, a reference into the holder, so the error text is printed first.
    CloseFbxScene(holder);
    return bLoaded;
}
}  // namespace

void InstallFbxMeshReader()
{
    InstallMeshSceneReader(&ReadSceneMesh);
}
