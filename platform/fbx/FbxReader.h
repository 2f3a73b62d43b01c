#pragma once
// Fills an FBX scene (FbxScene.h) from a file through assimp, which detects the file's format
// (FBX binary or text, and the other formats it reads).
//
// What is read: the global settings that assimp reports (axis system, unit scale, time mode
// and span); the node tree under the root with names and local transforms; per node one mesh
// made of the node's meshes, one control point per polygon corner (as assimp gives them), a
// material index per polygon, normals, two texture-coordinate sets and colours; the materials
// used (name, diffuse colour, the file names of their diffuse, opacity and normal textures);
// skins with one cluster per bone; cameras; animation stacks. From a binary FBX file's own
// records (FbxCameraRecords.h): the camera properties assimp does not give, camera switchers,
// the animation stacks with their spans and takes, the animation of camera nodes, cameras
// and switchers, and the vertex cache deformers with their caches. A text file gets assimp's
// static camera values and one stack per animation (its length from 0), and no vertex caches.
//
// Files are untrusted, and assimp may abort the process on a damaged file (its assertions, a
// stack overflow). So the bytes (a regular file of at most 1 GiB; in a binary file, every
// record, property and array within its bounds, nesting at most 64 deep) are first read by assimp in
// a child process, the helper SylvaformFbxRead beside the executable (posix_spawn, bytes on its
// standard input, bounded address space, a smaller stack, 120 s at most); only when that read
// succeeds are the same bytes read here, on a thread with a larger stack. Every index taken
// from assimp's scene is checked. Thread safety: distinct scenes may be read on distinct
// threads. Nothing is printed.
#include <string>

namespace fbx
{

class Scene;

// Reads the file into the (empty) scene; false, with a one-line reason, when it cannot be
// read (missing, not a regular file, refused or damaged, the helper missing). The scene may
// hold part of the file after a failure.
bool ReadFile(const std::string& path, Scene& scene, std::string& error);

} // namespace fbx
