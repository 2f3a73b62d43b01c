#pragma once
// The simplification tool's work without widgets: the output folder and the shot folders, the
// options and their settings, the run that renders the shots, makes materials and cutout meshes
// and replaces a generator subtree by a simplified frond generator (one undo step "Simplify"),
// and the results summary. CSimplifyDialog drives it; tests drive it with a fake shot view and
// a material maker of their own.
//
// Messages and questions go through LumAskQuestion (the answer hook in tests and batch mode).
// GUI thread only.
#include <QtCore/QDateTime>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/render_tools/CutoutGeometry.h"

class CGenerator;
class CSimplifyDialog;
class CTreeDocument;
class CTreeModel;
class CTreeWindow;

namespace Simplify {

// The camera of one shot: zoom factor, then a 4x4 matrix (17 floats, copied whole).
struct SShotCamera
{
    float m_fZoom = 1.0f;
    std::array<float, 16> m_afMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// What the tool needs of its shot view (the GL widget that frames, draws and saves a shot).
class IShotView
{
public:
    virtual ~IShotView() = default;
    // Whom to tell after every drawing (CSimplifyDialog::StoreShot); null: nobody.
    virtual void SetOwnerDialog(CSimplifyDialog* pDialog) = 0;
    // The window whose background is used and the model drawn.
    virtual void SetScene(CTreeWindow* pWindow, CTreeModel* pModel) = 0;
    virtual SShotCamera GetCamera() const = 0;
    virtual void SetCamera(const SShotCamera& camera) = 0;
    virtual SMeshAsset GetCutoutMesh() const = 0;
    virtual void SetCutoutSettings(bool bGenerate, const SCutoutSettings& settings) = 0;
    // Centre, 3x3 orientation (rows) and bounds (min x, y, z, max x, y, z) of the node shown.
    virtual void SetShotFrame(const float afPosition[3], const float afOrientation[9], const float afBounds[6]) = 0;
    // Writes one image of the shot (map kind 1 colour, 2 normal, 3 and 4 specular passes).
    virtual void SaveShot(const std::string& path, int nMapKind) = 0;
    virtual void SetResolution(int nPixels) = 0;
    virtual void SetNormalIntensity(float fIntensity) = 0;
    // While busy the view neither paints nor reports shots.
    virtual void SetBusy(bool bBusy) = 0;
    virtual void Repaint() = 0;
};

// One entry of the shot list.
struct SShot
{
    SShotCamera m_camera;
    int32_t m_nSource = -1;  // index into the source generator's node list
    bool m_bGenerateMesh = false;
    SCutoutSettings m_cutout;
    SMeshAsset m_cutoutMesh;
};

// The options shared by all shots, with their built-in defaults.
struct SOptions
{
    int m_nResolution = 3;  // combo index: 8192 >> index pixels ("1024")
    bool m_bExtraMaps = true;
    bool m_bFoldMeshes = true;
    bool m_bCrossPieces = false;
    double m_dNormalIntensity = 0.75;
};
// Reads the keys that exist ("Simplify/m_pwResolution", ...) over the given values.
void LoadOptions(SOptions& options);
// Writes all five.
void SaveOptions(const SOptions& options);

// ---- folders ----
// "Simplified_" and the local time as "dd_MM_yy_h_m_s".
std::string OutputFolderName(const QDateTime& when);
// True when a file can be made in the folder: a uniquely named probe is written and removed,
// so no file of the user's is touched.
bool IsWritableFolder(const std::string& folder);
// The path made when it does not exist, else the first of path_01 .. path_99 that does not;
// empty when none can be made.
std::string MakeUniqueFolder(const std::string& path);
// Whether a shot name can be a folder and file name inside the output folder: not empty, not
// "." or "..", no '/', '\' or control byte.
bool IsSafeShotName(const std::string& name);

// ---- the run ----
// Makes a material from a colour image: (image path, requested id -1, extra maps) -> id or -1.
using MaterialMaker = std::function<int(const std::string&, int, bool)>;

struct SRunItem
{
    std::string m_sName;  // the list item's text
    int m_nShot = -1;     // index into the shots
};

struct SRun
{
    CTreeDocument* m_pDocument = nullptr;
    CGenerator* m_pSource = nullptr;
    IShotView* m_pView = nullptr;  // may be null: nothing is rendered
    std::vector<SRunItem> m_vItems;
    std::vector<SShot> m_vShots;
    SOptions m_options;
    std::string m_sOutputFolder;
    std::string m_sTemplateFolder;  // the application's app_data folder
    // Shows the shot's source node before it is saved; may be empty.
    std::function<void(const SShot&)> m_fnShowShot;
    // Called once the shots are rendered, before the model is recorded and changed (the dialog
    // gives the generators back the hidden states they had, so that the undo step keeps them);
    // may be empty.
    std::function<void()> m_fnBeforeReplace;
    // Empty: the asset library's own (which makes none).
    MaterialMaker m_fnMakeMaterial;
};

enum class EOutcome
{
    NoShots,        // nothing done, the dialog stays open
    FolderFailed,   // a shot folder could not be made (or its name was refused); stays open
    NoMaterials,    // accepted, model unchanged
    Declined,       // the user kept the node edits: accepted, model unchanged
    NoGenerator,    // accepted, the template gave no generator; model unchanged
    Replaced,       // accepted, the subtree replaced
};

// The run of OK. Saves the options on every accepted outcome. After a replacement the source is
// deleted and m_pSource is null.
EOutcome Run(SRun& run);

// The empty record of a shot's cutout mesh filled from the shot: embedded, unit-sized.
void FillCutoutMeshAsset(SMeshAsset& mesh, const SShot& shot);
// What the new generator takes of the source: its name and snapshots of its generation and
// length properties (taken before the source is deleted).
struct SSourceCopy
{
    std::string m_sName;
    std::vector<SPropertySnapshot> m_vSnapshots;
};
SSourceCopy CaptureSource(CGenerator* pSource);
// Names, properties and frond rows of the new generator.
void CreateSimplifiedGenerator(const SSourceCopy& source, CGenerator* pNew, const std::vector<int>& vMaterials,
                               const std::vector<int>& vMeshes);
// A copy of the new generator under the parent, turned a quarter, recorded as made.
void CreateCrossGenerator(CTreeDocument& document, CGenerator* pParent, CGenerator* pNew, const std::string& sourceName);

// ---- summary ----
// The counted polygons of the model's statistics (branches, caps, fronds, leaf cards and meshes,
// zones, proxies).
int64_t CountedPolygons(const std::array<int32_t, 21>& anCounters);
// The rich text of the results box.
std::string SummaryText(int64_t nNow, int64_t nAtOpen, int nReplaced, const std::vector<std::string>& vUnaffected);

} // namespace Simplify
