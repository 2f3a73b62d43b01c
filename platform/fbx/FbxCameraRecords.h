#pragma once
// What assimp does not give of a binary FBX file's cameras, animation and vertex caches, read from the file's
// own records into a scene that FbxReader has filled from assimp's scene:
// - every camera's properties (the file's camera template, then the camera's own values, over
//   the file defaults of Camera::SetFileDefaults): aperture and gate-fit modes, film sizes,
//   squeeze and offsets, aspect mode and sizes, roll, the fields of view and focal length,
//   planes, projection, position, interest and up;
// - camera switchers ("CameraSwitcher" node attributes with their "CameraIndex");
// - the animation stacks (names, local and reference spans, the take of the stack's name),
//   their layers, and in them the curve nodes and curves that animate camera nodes ("Lcl
//   Translation", "Lcl Rotation", "Lcl Scaling"), cameras (any property) and switchers;
//   camera nodes get their file transform (Node::SetFileTransform) for that animation, and
//   the node their "LookAtProperty" names (Node::SetLookAtTarget);
// - the vertex cache deformers of the nodes' meshes and curves (channel, cache set, type,
//   "Active") with their caches (relative and absolute file names, file format); a curve node,
//   which assimp keeps without its curve, gets an empty curve to carry them.
// Cameras are matched to the scene's nodes by their model's name (the first camera node of
// that name). Bytes that are not a binary FBX file, or records that do not decode, change
// nothing. Every count and index is bounded by the bytes; arrays are only inflated for the
// animation curves' records, each to at most 64 MiB and all of them to 256 MiB. Thread safety: distinct scenes on
// distinct threads.
#include <string>

namespace fbx
{

class Scene;

// True for the bytes of a binary FBX file (its header).
bool IsBinaryFbx(const std::string& bytes);

// Reads the records into the scene as above; false when the bytes are not a binary FBX file
// or their records do not decode (the scene is then unchanged).
bool ReadCameraRecords(const std::string& bytes, Scene& scene);

} // namespace fbx
