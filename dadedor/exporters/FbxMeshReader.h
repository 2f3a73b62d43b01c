#pragma once
// The asset library's reader of scene files (FBX and the other formats assimp detects) as mesh
// levels: one CFbxSceneLoader per call, loaded, extracted into the level and destroyed.
// Installed into the asset library (MeshLoading.h) at start-up, as the node kinds are.

// Installs the reader; call once before any mesh loads.
void InstallFbxMeshReader();
