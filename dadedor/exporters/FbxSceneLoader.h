#pragma once
// CFbxSceneLoader: one FBX scene read into our FBX object model (platform/fbx, through assimp,
// whose trial read runs in a helper process) and kept for two uses: the geometry of a mesh
// asset's level of detail (ExtractMesh) and camera views (the cameras with their static view
// values, the animation span and the current time). Made and destroyed through the FBX scene
// holder (FbxSceneHolder.h).
//
// Loading converts the scene to Z up, front -Y, right-handed (units stay the file's) and
// triangulates every mesh. The current camera is the scene's default camera name; the span is
// that of the selected animation stack (0 to 0 until one is selected); the current time is in
// ticks (46,186,158,000 a second), frames counted in the scene's own time mode. Camera views
// are computed without GL (EvaluateCameraView); the display loads them into its matrices.
// Reading writes no file; cache files are only opened for reading.
//
// One thread per loader; loaders share nothing. Failures leave the loader empty and usable,
// with the reason in GetError(); the only output is the texture report of LoadFile, and the
// process never ends here.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SMeshLod;

namespace fbx
{
class AnimLayer;
class Camera;
class Node;
class Scene;
}  // namespace fbx

// One camera's view at one time: where it stands and looks, and its lens.
struct SFbxCameraView
{
    double m_adEye[3] = {0.0, 1.0, 0.0};
    double m_adCentre[3] = {0.0, 0.0, 0.0};
    double m_adUp[3] = {0.0, 0.0, 1.0};
    bool m_bOrthographic = false;
    // Perspective: vertical field of view (degrees), width over height, and the film offset
    // as a shift of the projected picture (in units of half its width and height).
    double m_dFieldOfView = 0.0;
    double m_dAspect = 0.0;
    double m_dOffsetX = 0.0;
    double m_dOffsetY = 0.0;
    // Orthographic: the box's half width and half height.
    double m_dOrthoRight = 0.0;
    double m_dOrthoTop = 0.0;
    double m_dNear = 0.0;
    double m_dFar = 0.0;
};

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
    // A loaded loader over a scene already in memory (its cameras and stack names collected;
    // no axis conversion, no triangulation).
    CFbxSceneLoader(std::unique_ptr<fbx::Scene> pScene, int nViewWidth, int nViewHeight);
    CFbxSceneLoader(const CFbxSceneLoader&) = delete;
    CFbxSceneLoader& operator=(const CFbxSceneLoader&) = delete;
    ~CFbxSceneLoader();

    // Reads the scene (once, from kOpened): converts it to Z up, collects the animation stack
    // names, the camera nodes in depth-first order and the span, triangulates its meshes and
    // writes "Failed to load texture file: <name>" to standard output for every file texture
    // whose name ends in "tga" (any case; no image is opened). Then the vertex caches: per node
    // with a mesh or curve, its first vertex cache deformer, when active and with a cache,
    // opens the cache file for reading (the absolute name, else the relative one from the
    // scene's folder): a file that does not open or is not a cache of its format (Point Cache
    // 2, or a Maya cache's XML description) switches the deformer off; otherwise the range of
    // its channel (a Maya cache's channel of the deformer's name; a PC2 file's one channel, its
    // frames in the scene's time mode) widens the cache span. True and kLoaded when it was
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
    // Selects the index-th animation stack (kLoaded only): its first layer animates the
    // cameras; the span becomes its take's (else the scene's timeline span), widened to the
    // vertex caches' range; the current time its start. False, changing nothing, for an index
    // outside the stacks.
    bool SelectAnimationStack(int nIndex);

    // The active camera at the current time: a producer camera by its name ("Producer
    // Perspective", "... Bottom", "Top", "Front", "Back", "Right", "Left"; made on first use),
    // the camera switcher's choice for "Camera Switcher" (its "CameraIndex" curve, from 1),
    // else the first camera node of the current camera name; the perspective producer camera
    // when none matches. Its animated position, roll and lens are written into the camera
    // first. The view: the eye at the camera's position; the centre at its target node, or at
    // its interest for a camera without a node or a producer camera, else along the node's X
    // axis at the interest's distance, with the node's Y axis as up; the roll turns up about
    // the view; near and far scaled by the node's Z scale; the lens from the aspect mode, the
    // gate fit (which may write the film's width or height back) and the aperture mode; the
    // film offset. A frame that cannot be formed (the centre at the eye, forward along up, a
    // value that is not finite) gives the last good frame of this loader (at first the
    // default of SFbxCameraView). False, leaving the view as it was, only without a scene.
    bool EvaluateCameraView(SFbxCameraView& view);
    // The active camera's vertical field of view (degrees), width over height, near and far;
    // nothing is written for an orthographic camera or without a scene.
    void GetCameraFrame(float& fFieldOfView, float& fAspect, float& fNear, float& fFar);
    // Where the active camera stands and looks (EvaluateCameraView); false, writing nothing,
    // without a scene.
    bool GetCameraLookAt(double adEye[3], double adCentre[3], double adUp[3]);
    // The active camera's width over height after its gate fit; -1 for an orthographic camera
    // or without a scene.
    float GetCameraAspect();
    // The current time becomes the frame's time in the scene's time mode, clamped to the span;
    // the view is marked for redraw.
    void SetFrame(int32_t nFrame);

    EStatus GetStatus() const { return m_eStatus; }
    // The scene in memory (never null; empty until loaded).
    const fbx::Scene& GetScene() const { return *m_pScene; }
    const std::string& GetFileName() const { return m_sFileName; }
    const std::vector<fbx::Node*>& GetCameraNodes() const { return m_vecCameraNodes; }
    const std::vector<std::string>& GetAnimStackNames() const { return m_vecAnimStackNames; }
    int64_t GetSpanStart() const { return m_nSpanStart; }
    int64_t GetSpanStop() const { return m_nSpanStop; }
    int64_t GetCurrentTime() const { return m_nCurrentTime; }
    // The union of the vertex caches' ranges (ticks); start above stop while there is none.
    int64_t GetCacheSpanStart() const { return m_nCacheSpanStart; }
    int64_t GetCacheSpanStop() const { return m_nCacheSpanStop; }
    // True once a camera or frame change asks for a redraw; cleared by the caller.
    bool NeedsRedraw() const { return m_bRedraw; }
    void ClearRedraw() { m_bRedraw = false; }

private:
    // The vertex-cache step of LoadFile.
    void ReadVertexCacheRanges();
    // The active camera (see EvaluateCameraView) with its animated values written in, and its
    // node (null for a producer camera).
    fbx::Camera* FindActiveCamera(const fbx::Node*& pNode);
    fbx::Camera* ProducerCamera(int nIndex);
    void InitLastGoodView();
    void UpdateCameraFromAnimation(const fbx::Node& node, fbx::Camera& camera);
    // The picture's aspect from the aspect mode and the film fitted to it by the gate fit (a
    // fitted width or height is written back): the film's width, height and height over width;
    // returns the picture's width over height.
    double FitFilm(fbx::Camera& camera, double& dFilmWidth, double& dFilmHeight, double& dFilmRatio) const;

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
    int64_t m_nCacheSpanStart = INT64_MAX;
    int64_t m_nCacheSpanStop = INT64_MIN + 1;
    fbx::AnimLayer* m_pCurrentLayer = nullptr;
    fbx::Camera* m_apProducers[7] = {};
    SFbxCameraView m_LastGoodView;
    bool m_bRedraw = false;
};
