#pragma once
// CFbxSceneLoader: one FBX scene read into our FBX object model (platform/fbx, through assimp,
// whose trial read runs in a helper process) and kept for two uses: the geometry of a mesh
// asset's level of detail (ExtractMesh) and camera views (the cameras with their static view
// values, the animation span and the current time). Made and destroyed through the FBX scene
// holder (FbxSceneHolder.h).
//
// Loading converts the scene to Z up, front -Y, right-handed (units stay the file's) and
// triangulates every mesh. The current camera is the scene's default camera name; the span is
// that of the first animation stack (assimp reports an animation's length, so the span starts
// at 0), 0 to 0 without one; the current time is kept in ticks of the scene's own time mode.
// Reading writes no file.
//
// One thread per loader; loaders share nothing. Failures leave the loader empty and usable,
// with the reason in GetError(); the only output is the texture report of LoadFile, and the
// process never ends here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SMeshLod;

namespace fbx
{
class Camera;
class Node;
class Scene;
}  // namespace fbx

class CFbxSceneLoader
{
public:
    enum EStatus
    {
        kUnloaded = 0,
        kOpened = 1,
        kLoaded = 2,
    };

    // Keeps the path, the view size and the flag (nothing depends on it) and makes an empty
    // scene; the status is kOpened when the file can be opened for reading, else kUnloaded.
    CFbxSceneLoader(const std::string& path, int nViewWidth, int nViewHeight, bool bFlag);
    CFbxSceneLoader(const CFbxSceneLoader&) = delete;
    CFbxSceneLoader& operator=(const CFbxSceneLoader&) = delete;
    ~CFbxSceneLoader();

    // Reads the scene (once, from kOpened): converts it to Z up, collects the animation stack
    // names, the camera nodes in depth-first order and the span, triangulates its meshes and
    // writes "Failed to load texture file: <name>" to standard output for every file texture
    // whose name ends in "tga" (any case; no image is opened). True and kLoaded when it was
    // read, false and kUnloaded when not (or when not kOpened, without changing anything).
    bool LoadFile();

    // Appends the scene's geometry to the level (kLoaded only; nothing otherwise): the text
    // after a "#" that follows the level's Filename's last "/" chooses mesh nodes by name
    // (ignoring case; a chosen node brings its subtree), none takes every mesh. Per mesh node,
    // skinned in the pose at the current time, its corners merged into unique vertices numbered
    // in key order (position, normal, both coordinate pairs, colour) and its triangles as
    // indices into the level's whole vertex list; mesh nodes without children whose name
    // holds "instance" or "anchor" (any case) become leaf references instead (position and
    // frame of the node, group numbered from 1 by first material), whatever the choice. Every
    // index from the file is checked (an invalid one gives the default value); non-finite
    // values become 0.
    void ExtractMesh(SMeshLod& level) const;

    // Why the last LoadFile failed ("" otherwise).
    const std::string& GetError() const { return m_sError; }

    // False for a null name; otherwise the name becomes the scene's current camera (whether a
    // camera of that name exists or not), the view is marked for redraw, true.
    bool SetCurrentCamera(const char* pszName);
    // The current camera at the current time: vertical field of view (degrees), width over
    // height, near and far distance. Nothing is written without a current camera.
    void GetCameraFrame(float& fFieldOfView, float& fAspect, float& fNear, float& fFar) const;
    // Where the current camera stands and looks: the node's global position, a centre along the
    // node's X axis at the distance of the camera's interest (1 when that is 0) and the node's
    // Y axis as up. False, writing nothing, without a current camera.
    bool GetCameraLookAt(double adEye[3], double adCentre[3], double adUp[3]) const;
    // The width over height of the current camera's view (of the view size for a camera
    // without an aspect); -1 without a current camera.
    float ApplyCamera() const;
    // The current time becomes the frame's time, clamped to the span; the view is marked for
    // redraw.
    void SetFrame(int32_t nFrame);

    EStatus GetStatus() const { return m_eStatus; }
    const std::string& GetFileName() const { return m_sFileName; }
    const std::vector<fbx::Node*>& GetCameraNodes() const { return m_vecCameraNodes; }
    const std::vector<std::string>& GetAnimStackNames() const { return m_vecAnimStackNames; }
    int64_t GetSpanStart() const { return m_nSpanStart; }
    int64_t GetSpanStop() const { return m_nSpanStop; }
    int64_t GetCurrentTime() const { return m_nCurrentTime; }
    // True once a camera or frame change asks for a redraw; cleared by the caller.
    bool NeedsRedraw() const { return m_bRedraw; }
    void ClearRedraw() { m_bRedraw = false; }

private:
    // The camera of the node named by the current camera name, or null.
    const fbx::Camera* CurrentCamera() const;
    const fbx::Node* CurrentCameraNode() const;

    std::string m_sFileName;
    int m_nViewWidth;
    int m_nViewHeight;
    bool m_bFlag;
    EStatus m_eStatus = kUnloaded;
    std::unique_ptr<fbx::Scene> m_pScene;
    std::vector<fbx::Node*> m_vecCameraNodes;
    std::vector<std::string> m_vecAnimStackNames;
    std::string m_sError;
    int64_t m_nSpanStart = 0;
    int64_t m_nSpanStop = 0;
    int64_t m_nCurrentTime = 0;
    bool m_bRedraw = false;
};
