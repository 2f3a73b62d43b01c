#pragma once
// Writes an FBX scene (FbxScene.h) as a binary FBX file: the header extension, fixed file id
// and creation time, global settings (axis system, unit, time mode and span), one document,
// object type counts, the objects in use (FbxScene::GetObjectsInUse) in creation order, their
// connections in the order they were made, and the takes of the animation stacks.
//
// Object names are written as "Name\x00\x01Class" with NUL and other control bytes dropped
// from the name. Skeleton nodes are written as limb nodes (the root bones too, whose
// attribute keeps the root type), so that readers take every bone into their armature.
//
// Pure functions of their input (but WriteBinaryReleasing, which empties the scene's meshes),
// safe on any thread for distinct scenes. Nothing is printed.
#include <string>
#include <vector>

#include "platform/fbx/FbxRecord.h"

namespace fbx
{

class Scene;

// 7400 (FBX 2014/2015, the default) or 7300 (FBX 2013).
constexpr int kVersion74 = 7400;
constexpr int kVersion73 = 7300;

struct WriteOptions
{
    int m_nVersion = kVersion74;
    std::string m_sCreator = "FBX binary writer";
};

// The file version a version text asks for: "FBX201300" gives 7300, anything else 7400.
int FileVersionFromText(const std::string& text);

// The name as it is written into the file: NUL and control bytes (below 0x20, and 0x7F)
// dropped.
std::string CleanName(const std::string& name);

// The record tree of the whole file.
std::vector<Record> BuildRecords(const Scene& scene, const WriteOptions& options);

// The bytes of the file; false (out empty) when it cannot be encoded in that version.
bool WriteBinary(const Scene& scene, const WriteOptions& options, std::string& out);
// The same bytes handed to the sink in pieces (EncodeBinary), for a scene that is dropped
// afterwards: every mesh's control points, corners and layer values (not its index arrays) are
// freed as soon as they are encoded, so that the scene and its records are not both held whole.
// After the call the scene's meshes are empty and the scene is fit only to be destroyed.
bool WriteBinaryReleasing(Scene& scene, const WriteOptions& options, const ByteSink& sink);

} // namespace fbx
