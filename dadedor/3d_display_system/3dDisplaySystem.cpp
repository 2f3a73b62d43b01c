// C3dDisplaySystem: construction, settings, registration, framing and the view-state XML.
#include "dadedor/3d_display_system/3dDisplaySystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/3d_camera/3dCamera.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/scene_objects/Axis.h"
#include "lumcommon_source/LumBase.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/Lum3dCamera.h"
#include "lumcommon_source/gl/LumDepthPick.h"
#include "lumcommon_source/gl/LumTexture.h"

namespace {

// GetInstance can return null, so each use in this source tests the result first. With no
// application object, DocumentLoading and ApplyingUndo both report false.
LumSysApp* App() { return LumSysApp::GetInstance(); }
bool DocumentLoading() { return App() != nullptr && App()->IsLoading(); }
bool ApplyingUndo() { return App() != nullptr && App()->IsUndoRedo(); }

// Suffixes of the "Grid_" and "Projection_" child nodes, in pane order. SaveXml and LoadXml both
// build node names from them, so a changed string would leave the matching nodes of existing files
// unfound.
const char* const kPaneNames[C3dDisplaySystem::kPaneCount] = {"Upper_Left", "Lower_Left", "Upper_Right",
                                                              "Lower_Right"};
const char* const kTypeNames[C3dDisplaySystem::kPaneCount] = {"PT_UPPER_LEFT", "PT_LOWER_LEFT", "PT_UPPER_RIGHT",
                                                              "PT_LOWER_RIGHT"};
// Projection kinds used when a pane's entry is missing from the XML. They give the constructor's
// arrangement: pane 0 gets kind 1 (XY), pane 1 kind 2 (XZ), pane 2 kind 0 (perspective) and pane 3
// kind 3 (YZ).
const int32_t kTypeDefaults[C3dDisplaySystem::kPaneCount] = {1, 2, 0, 3};

// An invalid box counts as size 0, so the clip distances derived from it become 0 instead of
// depending on meaningless corners.
float Diagonal(const LumBoundingBox& box) { return box.IsValid() ? box.GetExtent().Length() : 0.0f; }

float LargestSide(const LumBoundingBox& box)
{
    if (!box.IsValid())
        return 0.0f;
    const LumVector3 e = box.GetExtent();
    return std::max({e.x, e.y, e.z});
}

// Unlike the two helpers above, this does not test the box, so callers must check IsValid first.
float SideSum(const LumBoundingBox& box)
{
    const LumVector3 e = box.GetExtent();
    return e.x + e.y + e.z;
}

void ConfigurePaneGrid(LumGrid& grid)
{
    grid.ResetView();
    grid.SetDensity(1.0f);
    grid.SetSpacing(10);
    grid.SetMapSize(100, 100);
    grid.FitViewsToAspect();
    // The three snaps start switched off but already hold a step (1, 5 and 0.1). The on/off
    // setters keep that step, so a snap that is merely switched on uses these values.
    grid.SetTransSnap(false, 1.0f);
    grid.SetRotSnap(false, 5.0f);
    grid.SetScaleSnap(false, 0.1f);
    grid.SetZoomThreshold(0.0f);
}

} // namespace

C3dDisplaySystem::C3dDisplaySystem()
    : m_pFigureTexture(std::make_unique<LumTexture>()), m_pBackgroundTexture(std::make_unique<LumTexture>())
{
    // The four collaborator pointers start at member objects with neutral behaviour and return to
    // them whenever a setter receives null. Other methods can therefore call through them without
    // a null test.
    m_pOwner = &m_defaultOwner;
    m_pModelHooks = &m_defaultModelHooks;
    m_pTransform = &m_defaultTransform;
    m_pProperty = &m_defaultProperty;
    for (int i = 0; i < kPaneCount; ++i)
    {
        // The grid and view must exist before the projection, which is handed plain pointers to
        // them. Later changes of kind swap only the projection, so the pane keeps the same grid
        // and view.
        m_apGrids[i] = std::make_unique<LumGrid>();
        ConfigurePaneGrid(*m_apGrids[i]);
        m_apViews[i] = std::make_unique<SViewParameters>();
        LumGrid* pGrid = m_apGrids[i].get();
        SViewParameters* pView = m_apViews[i].get();
        switch (i)
        {
        case 0: m_apProjections[i] = std::make_unique<CXYPlane>(pGrid, pView); break;
        case 1: m_apProjections[i] = std::make_unique<CXZPlane>(pGrid, pView); break;
        case 2: m_apProjections[i] = std::make_unique<CPerspective>(pGrid, pView); break;
        default: m_apProjections[i] = std::make_unique<CYZPlane>(pGrid, pView); break;
        }
    }
    // Nothing is registered yet, so this frames the fallback box of ComputeSceneExtents and gives
    // every pane a usable view before the first object arrives.
    ZoomAll(true);
}

// Defined here because the header only forward-declares LumGrid, LumTexture and SViewParameters,
// and a unique_ptr needs the complete type to delete its object.
C3dDisplaySystem::~C3dDisplaySystem() = default;

void C3dDisplaySystem::SetOwner(LumBase* pOwnerObject, C3dDisplayOwner* pHooks)
{
    m_pOwnerObject = pOwnerObject;
    m_pOwner = pHooks != nullptr ? pHooks : &m_defaultOwner;
}

void C3dDisplaySystem::SetModelHooks(C3dModelHooks* pHooks)
{
    m_pModelHooks = pHooks != nullptr ? pHooks : &m_defaultModelHooks;
}

void C3dDisplaySystem::SetManipulators(CTransformManipulatorBase* pTransform, CPropertyManipulatorBase* pProperty)
{
    m_pTransform = pTransform != nullptr ? pTransform : &m_defaultTransform;
    m_pProperty = pProperty != nullptr ? pProperty : &m_defaultProperty;
}

void C3dDisplaySystem::PrintOwnerError(const char* pszText) const
{
    // The text is passed as an argument and not as the format, so a percent sign in a node or
    // camera name is printed literally.
    if (m_pOwnerObject != nullptr)
        m_pOwnerObject->PrintError("%s", pszText);
    else
        LumSysApp::PrintMessage("<error>%s", pszText);
}

void C3dDisplaySystem::DeselectAll()
{
    if (App() != nullptr)
        App()->SelectAll(false);
}

void C3dDisplaySystem::SceneChanged(bool bFlag)
{
    (void)bFlag;
    if (App() != nullptr)
        App()->SceneChanged();
}

void C3dDisplaySystem::RequestUpdate()
{
    if (App() != nullptr)
        App()->RequestUpdate();
}

// ---- object kinds ----

bool C3dDisplaySystem::IsTreeModel(const LumDisplayObject* pObject) const
{
    // The model set by SetTreeModel matches by address without a type test, and any other
    // CTreeModel object counts as well.
    return pObject != nullptr && (pObject == m_pTreeModel || dynamic_cast<const CTreeModel*>(pObject) != nullptr);
}

bool C3dDisplaySystem::IsLight(const LumDisplayObject* pObject)
{
    // Lights are told by their type name, whereas fans and axes are told by class. An object whose
    // GetTypeName returns anything but exactly "Light" is not treated as one.
    return pObject != nullptr && pObject->GetTypeName() == "Light";
}

bool C3dDisplaySystem::IsFan(const LumDisplayObject* pObject) { return dynamic_cast<const CFan*>(pObject) != nullptr; }

bool C3dDisplaySystem::IsAxis(const LumDisplayObject* pObject)
{
    return dynamic_cast<const CAxis*>(pObject) != nullptr;
}

bool C3dDisplaySystem::PassesVisibilityRules(LumDisplayObject* pObject) const
{
    if (!m_bShowLight && IsLight(pObject))
        return false;
    if (IsFan(pObject))
    {
        // Fan visibility 0 shows fans, 1 shows them only while the tree model has wind enabled,
        // and any other value hides them. With value 1 and no tree model, bWind is false and the
        // fan is hidden. Without an application object the value is taken as 0.
        const int nFan = App() != nullptr ? App()->GetFanVisibility() : 0;
        const bool bWind = m_pTreeModel != nullptr && m_pTreeModel->IsWindEnabled();
        if (!(nFan == 0 || (nFan == 1 && bWind)))
            return false;
    }
    if (!m_bShowAxis && IsAxis(pObject))
        return false;
    return true;
}

// ---- accessors ----

CProjection* C3dDisplaySystem::GetProjection(int32_t nPane) const
{
    return nPane >= 0 && nPane < kPaneCount ? m_apProjections[nPane].get() : nullptr;
}

SViewParameters* C3dDisplaySystem::GetPaneView(int32_t nPane) const
{
    return nPane >= 0 && nPane < kPaneCount ? m_apViews[nPane].get() : nullptr;
}

LumGrid* C3dDisplaySystem::GetPaneGrid(int32_t nPane) const
{
    return nPane >= 0 && nPane < kPaneCount ? m_apGrids[nPane].get() : nullptr;
}

void C3dDisplaySystem::SetCurrentPane(int32_t nPane)
{
    // CurrentProjection and CurrentView index their arrays with this value unchecked, so a pane
    // outside 0 to 3 is ignored and the old one stays.
    if (nPane >= 0 && nPane < kPaneCount)
        m_nCurrentPane = nPane;
}

SPaneGeometry C3dDisplaySystem::Geometry() const
{
    SPaneGeometry g;
    g.m_nWidth = static_cast<int32_t>(m_uiWidth);
    g.m_nHeight = static_cast<int32_t>(m_uiHeight);
    g.m_fSplitX = m_fSplitX;
    g.m_fSplitY = m_fSplitY;
    g.m_nHalfWidth = m_usDividerHalfWidth;
    return g;
}

std::vector<SPaneViewport> C3dDisplaySystem::CurrentPanes() const
{
    return LayoutPanes(m_nLayout, m_nCurrentPane, Geometry());
}

int32_t C3dDisplaySystem::GetCurrentProjectionKind() const { return CurrentProjection().GetProjectionType(); }

LumDisplayObject* C3dDisplaySystem::GetCurrentProjectionCamera() const { return CurrentProjection().GetCamera(); }

SViewParameters* C3dDisplaySystem::GetCurrentPaneView() const { return m_apViews[m_nCurrentPane].get(); }

bool C3dDisplaySystem::IsDragging() { return m_pProperty->IsDragging() || m_screenTranslation.IsActive(); }

// ---- settings ----

void C3dDisplaySystem::SetLayout(int32_t nLayout)
{
    if (nLayout < LO_ONE || nLayout > LO_TWO_VERTICAL)
        return;
    const int32_t nOld = m_nLayout;
    m_nPreviousLayout = nOld;
    m_nLayout = nLayout;
    // Choosing the layout already in use would make the previous layout equal to the current one,
    // leaving nothing different to switch back to. The single pane then gets LO_FOUR as its
    // previous layout and the others get LO_ONE; for example, LO_FOUR chosen twice ends with
    // LO_ONE as previous.
    if (nLayout == nOld)
    {
        if (nLayout == LO_ONE)
        {
            m_nPreviousLayout = LO_FOUR;
            m_nRememberedPane = m_nCurrentPane;
            m_bGridsChanged = true;
            return;
        }
        m_nPreviousLayout = LO_ONE;
    }
    // Going to a single pane records which pane was current. A layout with several panes makes
    // pane 2 current, whichever pane was current before.
    if (nLayout == LO_ONE)
        m_nRememberedPane = m_nCurrentPane;
    else
        m_nCurrentPane = 2;
    m_bGridsChanged = true;
}

void C3dDisplaySystem::SetBackgroundColor(const LumColorRGBA& color)
{
    // The colour is kept twice, in the member and in four consecutive shader constants in the
    // order r, g, b, a. Writing m_colorBackground directly would leave the shaders with the old
    // colour.
    m_colorBackground = color;
    g_ShaderConstants[387] = color.r;
    g_ShaderConstants[388] = color.g;
    g_ShaderConstants[389] = color.b;
    g_ShaderConstants[390] = color.a;
}

// Calls f with a grid reference, for all four grids while m_bApplyToAllPanes is set and otherwise
// for the current pane's grid alone. The template body is in this source file, so code elsewhere
// cannot instantiate it from the header.
template <class F>
void C3dDisplaySystem::ForGrids(F f)
{
    if (m_bApplyToAllPanes)
        for (auto& pGrid : m_apGrids)
            f(*pGrid);
    else
        f(*m_apGrids[m_nCurrentPane]);
}

void C3dDisplaySystem::SetGridColor(const LumColorRGBA& color)
{
    // The colour goes to every pane whatever m_bApplyToAllPanes says, which is why this does not
    // use ForGrids.
    for (auto& pGrid : m_apGrids)
        pGrid->SetGridColor(color);
}

void C3dDisplaySystem::SetGridLineStyle(int32_t nStyle)
{
    ForGrids([nStyle](LumGrid& g) { g.SetGridType(nStyle); });
}

void C3dDisplaySystem::SetShowGrid(bool bShow)
{
    ForGrids([bShow](LumGrid& g) { g.SetRenderingEnabled(bShow); });
}

bool C3dDisplaySystem::GetCurrentPaneOption() const
{
    return m_apGrids[m_nCurrentPane]->IsRenderingEnabled();
}

void C3dDisplaySystem::SetTranslationSnap(bool bOn)
{
    // SetTransSnap writes the switch and the step together, so the step is read first and handed
    // back. A grid still at its construction values goes from (false, 1) to (true, 1). Each grid
    // is read separately, so panes with different steps keep them.
    ForGrids([bOn](LumGrid& g) {
        bool b;
        float f;
        g.GetTransSnap(b, f);
        g.SetTransSnap(bOn, f);
    });
}

void C3dDisplaySystem::SetTranslationSnapSpacing(float fSpacing)
{
    // The counterpart of SetTranslationSnap: the switch is read and kept while the step changes,
    // so a new spacing does not turn snapping on.
    ForGrids([fSpacing](LumGrid& g) {
        bool b;
        float f;
        g.GetTransSnap(b, f);
        g.SetTransSnap(b, fSpacing);
    });
}

void C3dDisplaySystem::SetGridSpacing(int32_t nSpacing)
{
    ForGrids([nSpacing](LumGrid& g) { g.SetSpacing(nSpacing); });
}

void C3dDisplaySystem::SetRotationSnap(bool bOn)
{
    // The step is read back and kept, as for translation; it is 5 until SetRotationSnapUnits or a
    // loaded grid changes it.
    ForGrids([bOn](LumGrid& g) {
        bool b;
        float f;
        g.GetRotSnap(b, f);
        g.SetRotSnap(bOn, f);
    });
}

void C3dDisplaySystem::SetRotationSnapUnits(float fUnits)
{
    ForGrids([fUnits](LumGrid& g) {
        bool b;
        float f;
        g.GetRotSnap(b, f);
        g.SetRotSnap(b, fUnits);
    });
}

void C3dDisplaySystem::SetScaleSnap(bool bOn)
{
    // The step is read back and kept here too; it starts at 0.1.
    ForGrids([bOn](LumGrid& g) {
        bool b;
        float f;
        g.GetScaleSnap(b, f);
        g.SetScaleSnap(bOn, f);
    });
}

void C3dDisplaySystem::SetScaleSnapUnits(float fUnits)
{
    ForGrids([fUnits](LumGrid& g) {
        bool b;
        float f;
        g.GetScaleSnap(b, f);
        g.SetScaleSnap(b, fUnits);
    });
}

void C3dDisplaySystem::SetIconMode(int32_t nMode)
{
    m_nIconMode = nMode;
    UpdatePaneIconSettings();
}

void C3dDisplaySystem::SetIconScale(float fScale)
{
    m_fIconScale = fScale;
    UpdatePaneIconSettings();
}

void C3dDisplaySystem::UpdatePaneIconSettings()
{
    for (auto& pView : m_apViews)
    {
        // The icon size follows the scene through the automatic far distance. A scene diagonal of
        // 50 gives a far distance of 600 and, at icon scale 1, an icon size of 6. ZoomAll calls
        // this after updating m_fAutoFar for that reason.
        pView->m_fIconSize = m_fAutoFar * 0.01f * m_fIconScale;
        pView->m_nIconMode = m_nIconMode;
        pView->m_fIconScale = m_fIconScale;
    }
}

void C3dDisplaySystem::SetBackgroundPanorama(float fContrast, float fBrightness, float fRotation)
{
    m_fPanoramaContrast = fContrast;
    m_fPanoramaBrightness = fBrightness;
    m_fPanoramaRotation = fRotation;
    RequestUpdate();
}

void C3dDisplaySystem::BroadcastToPaneViews(bool bEnabled, float fLeftX, float fLeftY, float fMiddleX, float fMiddleY)
{
    for (auto& pProjection : m_apProjections)
        pProjection->SetCaptureMotion(bEnabled, fLeftX, fLeftY, fMiddleX, fMiddleY);
}

void C3dDisplaySystem::SetCaptureCameraWindow(float fLeftX, float fLeftY, float fMiddleX, float fMiddleY)
{
    // This goes to the pane in m_nRenderingPane, which can differ from the current pane, while
    // BroadcastToPaneViews reaches all four projections.
    m_apProjections[m_nRenderingPane]->ApplyCaptureMotion(fLeftX, fLeftY, fMiddleX, fMiddleY);
}

void C3dDisplaySystem::ToggleShowBackground()
{
    CurrentProjection().SetShowBackground(!CurrentProjection().GetShowBackground());
}

void C3dDisplaySystem::SetPaneTargetToCursorPoint() { m_apProjections[m_nRenderingPane]->FocusOn(m_vecCursorPoint); }

int32_t C3dDisplaySystem::HeightTickCount(float fSpacing, float fTop)
{
    // The negated comparison also rejects a NaN spacing, which a plain "fSpacing <= 0" test would
    // let through.
    if (!(fSpacing > 0.0f) || !std::isfinite(fSpacing) || !std::isfinite(fTop))
        return 0;
    int32_t n = 0;
    // A tick that falls exactly on the top is not counted: spacing 10 gives 3 ticks for a top of
    // 35 but 2 for a top of 30. The limit also bounds the loop when the spacing is tiny compared
    // with the top.
    while (n < kMaxHeightTicks && fSpacing * static_cast<float>(n + 1) < fTop)
        ++n;
    return n;
}

// ---- registration ----

void C3dDisplaySystem::AddDisplayObject(LumDisplayObject* pObject)
{
    // An object is registered at most once. RemoveDisplayObject erases a single entry, so a
    // duplicate would leave a pointer behind.
    if (pObject == nullptr || std::find(m_vObjects.begin(), m_vObjects.end(), pObject) != m_vObjects.end())
        return;
    // The list order is the drawing order, so an object that is drawn first goes to the front,
    // ahead of earlier ones of its kind. While a document loads, objects are appended and the list
    // keeps the order in which they were added.
    if (pObject->IsDrawnFirst() && !DocumentLoading())
        m_vObjects.insert(m_vObjects.begin(), pObject);
    else
        m_vObjects.push_back(pObject);
    if (!pObject->Supports3dRendering() && !DocumentLoading() && !ApplyingUndo())
    {
        const std::string name = pObject->GetName();
        if (m_pOwnerObject != nullptr)
            m_pOwnerObject->PrintWarning("'%s' does not support 3D rendering but has been added to a scene graph renderer\n",
                                         name.c_str());
        else
            LumSysApp::PrintMessage(
                "<warning>'%s' does not support 3D rendering but has been added to a scene graph renderer\n",
                name.c_str());
    }
    // A camera added by hand is aimed at the scene at once. While a document loads it is left as
    // it is, so framing does not replace its loaded values. The camera is already in m_vObjects
    // here, so ComputeSceneExtents visits it too.
    if (C3dCamera* pCamera = dynamic_cast<C3dCamera*>(pObject))
        if (!DocumentLoading())
            pCamera->FrameBox(ComputeSceneExtents(), {1, 0, 0}, {0, 0, 1}, 1.0f);
    // Adding many objects in a row refreshes the manipulators at most once, because the flag set
    // below suppresses the call for as long as it stays set.
    if (!m_bExtentsPending)
        UpdateManipulators();
    m_bExtentsPending = true;
}

void C3dDisplaySystem::ReplaceProjection(int32_t nPane, std::unique_ptr<CProjection> pNew)
{
    // The flag must be read before the assignment below destroys the old projection. References
    // and pointers to that projection are invalid once this method returns.
    pNew->SetShowBackground(m_apProjections[nPane]->GetShowBackground());
    if (CCamera* pCamera = dynamic_cast<CCamera*>(pNew.get()))
        pCamera->SetCameraList(&m_vSceneCameras);
    // A camera projection has been given the address of m_vSceneCameras by now, so
    // RefreshCameraList must refill that same vector; it then needs no new call to each
    // projection.
    m_apProjections[nPane] = std::move(pNew);
}

void C3dDisplaySystem::ReplaceWithPerspective(int32_t nPane)
{
    ReplaceProjection(nPane, std::make_unique<CPerspective>(m_apGrids[nPane].get(), m_apViews[nPane].get()));
}

void C3dDisplaySystem::FrameCurrentPane()
{
    // During undo or redo the view is not reframed. Otherwise the current pane is framed on the
    // selection if there is one, or on the whole scene. Callers that want another pane framed
    // switch m_nCurrentPane for the duration of the call.
    if (ApplyingUndo())
        return;
    if (m_nSelectedCount > 0)
        ZoomSelected(false);
    else
        ZoomAll(false);
}

void C3dDisplaySystem::EndDrags()
{
    if (m_pTransform != nullptr)
        m_pTransform->ClearDrag();
    if (m_pProperty != nullptr)
        m_pProperty->EndDrag();
}

void C3dDisplaySystem::RemoveDisplayObject(LumDisplayObject* pObject)
{
    if (pObject == nullptr)
        return;
    // The display system holds plain pointers to the object in several places, and each must be
    // dropped before the owner deletes it: the property manipulator, the hover and pick results,
    // both lists and the projections.
    m_pProperty->RemoveObject(pObject);
    if (m_pHoverObject == pObject)
        m_pHoverObject = nullptr;
    // A later click must not name the removed object.
    if (GetPickedObject() == pObject || m_pPickResult == pObject)
    {
        ClearDepthPick();
        m_pPickResult = nullptr;
    }
    auto it = std::find(m_vObjects.begin(), m_vObjects.end(), pObject);
    if (it != m_vObjects.end())
        m_vObjects.erase(it);
    m_vSceneCameras.erase(std::remove(m_vSceneCameras.begin(), m_vSceneCameras.end(), pObject), m_vSceneCameras.end());
    // This comes after the object has left m_vObjects, so the extents and framing computed below
    // no longer include it. A pane that looked through the removed camera falls back to a
    // perspective.
    if (dynamic_cast<Lum3dCamera*>(pObject) != nullptr)
    {
        bool bReplaced = false;
        for (int i = 0; i < kPaneCount; ++i)
            if (m_apProjections[i]->GetProjectionType() != 0 && m_apProjections[i]->GetCamera() == pObject)
            {
                ReplaceWithPerspective(i);
                bReplaced = true;
            }
        if (bReplaced)
        {
            FrameCurrentPane();
            CurrentProjection().SetSceneExtents(ComputeSceneExtents());
        }
    }
    // This runs after the replacement loop, so the notice goes to the projections now in use and
    // not to ones just destroyed.
    for (auto& pProjection : m_apProjections)
        pProjection->OnObjectRemoved(pObject);
}

void C3dDisplaySystem::ForgetDisplayObject(LumDisplayObject* pObject)
{
    if (pObject == nullptr)
        return;
    // A lighter removal than RemoveDisplayObject: it drops the pick, hover and list entries but
    // leaves the manipulators and pane projections alone and reframes nothing. The object is only
    // compared by address, and no method is called on it here.
    if (GetPickedObject() == pObject || m_pPickResult == pObject)
    {
        ClearDepthPick();
        m_pPickResult = nullptr;
    }
    if (m_pHoverObject == pObject)
        m_pHoverObject = nullptr;
    auto it = std::find(m_vObjects.begin(), m_vObjects.end(), pObject);
    if (it != m_vObjects.end())
        m_vObjects.erase(it);
    m_vSceneCameras.erase(std::remove(m_vSceneCameras.begin(), m_vSceneCameras.end(), pObject), m_vSceneCameras.end());
}

void C3dDisplaySystem::GetDisplayObjects(std::vector<LumDisplayObject*>& vOut)
{
    // The objects are appended, so whatever the caller already has in vOut stays.
    vOut.insert(vOut.end(), m_vObjects.begin(), m_vObjects.end());
}

void C3dDisplaySystem::OnSelectionChanged() { UpdateManipulators(); }

// ---- framing ----

LumBoundingBox C3dDisplaySystem::ComputeSceneExtents()
{
    LumBoundingBox box;
    for (LumDisplayObject* pObject : m_vObjects)
    {
        // A tree model contributes its own model bounds, and only when they are valid; other
        // objects add theirs through TransformBounds, starting from the identity matrix.
        if (CTreeModel* pModel = dynamic_cast<CTreeModel*>(pObject))
        {
            if (pModel->GetModelBounds().IsValid())
                box.GrowToInclude(pModel->GetModelBounds());
            continue;
        }
        LumMatrix4 identity;
        pObject->TransformBounds(box, identity, false);
    }
    // An empty scene, or one without valid bounds, gets a fixed box, so framing and clip distances
    // have a size to work from.
    if (!box.IsValid())
        return LumBoundingBox({-20.0f, -20.0f, -5.0f}, {20.0f, 20.0f, 50.0f});
    // A flat axis is padded so the box has thickness there. A scene lying wholly at z = 0 gets z
    // from -0.1 to 0.1. Axes with different minimum and maximum are untouched.
    for (int i = 0; i < 3; ++i)
        if (box.m_vecMin[i] == box.m_vecMax[i])
        {
            box.m_vecMin[i] -= 0.1f;
            box.m_vecMax[i] += 0.1f;
        }
    return box;
}

void C3dDisplaySystem::UpdateSceneExtents()
{
    if (m_vObjects.empty())
        return;
    m_boxSceneExtents = ComputeSceneExtents();
    const float l = Diagonal(m_boxSceneExtents);
    // Both distances scale with the scene diagonal: 50 gives far 600 and near 0.05, so their ratio
    // stays at 12000 whatever the scene size.
    m_fAutoFar = 12.0f * l;
    m_fAutoNear = 0.001f * l;
    ApplyClipPlanes();
}

void C3dDisplaySystem::ApplyClipPlanes()
{
    for (auto& pView : m_apViews)
    {
        pView->m_bAutomaticClipping = m_bAutomaticClipping;
        if (m_bAutomaticClipping)
        {
            // The user's scales are applied to copies in the views, and m_fAutoNear and m_fAutoFar
            // stay unscaled. Calling this again therefore never compounds the scales: far 600 with
            // a scale of 2 gives 1200 every time.
            pView->m_fNear = m_fNearScale * m_fAutoNear;
            pView->m_fFar = m_fFarScale * m_fAutoFar;
        }
        else
        {
            pView->m_fNear = m_fManualNear;
            pView->m_fFar = m_fManualFar;
        }
    }
}

void C3dDisplaySystem::SetProjectionScaleAll(float fFactor)
{
    for (auto& pProjection : m_apProjections)
        pProjection->ScaleScene(fFactor);
    UpdateSceneExtents();
    // UpdateSceneExtents returns early when nothing is registered, so this call makes sure the
    // clip planes reach the views in that case too.
    ApplyClipPlanes();
}

void C3dDisplaySystem::ZoomAll(bool bAllPanes)
{
    m_boxSceneExtents = ComputeSceneExtents();
    // Starting direction and up vector, kept when no object has a usable box. GetFramingAxes
    // receives both by reference and can change them.
    LumVector3 d{1.0f, -1.0f, 0.0f};
    LumVector3 u{0.25f, 0.25f, 1.0f};
    std::vector<LumDisplayObject*> objects;
    for (LumDisplayObject* pObject : m_vObjects)
        LumDisplayObject::CollectObjects(pObject, objects, false);
    if (objects.empty())
    {
        // With nothing to draw, the box is spread about its centre by 2.5 times its extent on each
        // side. The fallback box has centre (0, 0, 22.5) and extent (40, 40, 55), so it becomes
        // (-100, -100, -115) to (100, 100, 160).
        const bool bValid = m_boxSceneExtents.IsValid();
        const LumVector3 c = bValid ? (m_boxSceneExtents.m_vecMin + m_boxSceneExtents.m_vecMax) * 0.5f : LumVector3{};
        const LumVector3 h = bValid ? m_boxSceneExtents.GetExtent() * 2.5f : LumVector3{};
        m_boxSceneExtents = LumBoundingBox(c - h, c + h);
    }
    else
    {
        LumDisplayObject* pBest = nullptr;
        float fBest = 0.0f;
        for (LumDisplayObject* pObject : objects)
        {
            if (!pObject->IsIncludedInBounds() || !pObject->GetBoundingBox().IsValid())
                continue;
            // The object with the largest sum of sides decides the viewing axes: 2 by 3 by 10 (15)
            // wins over 8 by 4 by 2 (14). The comparison is strict, so the first of equal objects
            // is kept.
            const float fSum = SideSum(pObject->GetBoundingBox());
            if (fSum > 0.0f && fSum > fBest)
            {
                fBest = fSum;
                pBest = pObject;
            }
        }
        if (pBest != nullptr)
        {
            pBest->GetFramingAxes(d, u);
            const float s = LargestSide(m_boxSceneExtents);
            // Only the z part of the object's direction is used; x and y stay at 1 and -1, so the
            // view remains diagonal. The up vector's z is weighted by 20 to bring it close to
            // vertical: (0.25, 0.25, 1) turns into (0.25, 0.25, 20) before normalising.
            d = NavigationMath::NormalizeOrKeep(LumVector3{1.0f, -1.0f, d.z} * (0.1f * s));
            u = NavigationMath::NormalizeOrKeep(LumVector3{u.x, u.y, 20.0f * u.z} * (0.1f * s));
        }
    }
    for (int i = 0; i < kPaneCount; ++i)
        if (bAllPanes || i == m_nCurrentPane)
        {
            m_apProjections[i]->SetSceneExtents(m_boxSceneExtents);
            m_apProjections[i]->ZoomAll(d, u, m_fZoomBias);
        }
    m_bGridsChanged = true;
    // LoadXml stores the saved clip distances and then frames new perspective panes through this
    // method. Skipping the update while a document loads keeps those saved values from being
    // overwritten.
    if (!m_vObjects.empty() && !DocumentLoading())
    {
        const float l = Diagonal(m_boxSceneExtents);
        m_fAutoNear = 0.001f * l;
        m_fAutoFar = 12.0f * l;
    }
    UpdatePaneIconSettings();
    RequestUpdate();
}

void C3dDisplaySystem::ZoomSelected(bool bAllPanes)
{
    m_boxSceneExtents = ComputeSceneExtents();
    std::vector<LumDisplayObject*> selected;
    for (LumDisplayObject* pObject : m_vObjects)
        LumDisplayObject::CollectSelected(pObject, selected);
    LumBoundingBox b;
    for (LumDisplayObject* pObject : selected)
    {
        LumBoundingBox world;
        pObject->GetWorldBoundingBox(world, false);
        if (world.IsValid())
            b.GrowToInclude(world);
    }
    // A hovered node takes precedence over the selected generators, so only one of the two boxes
    // is added. Either can frame something even when no display object is selected.
    if (CNode* pHovered = m_pProperty->GetHoveredNode())
        b.GrowToInclude(static_cast<LumDisplayObject*>(pHovered)->GetBoundingBox());
    else
        b.GrowToInclude(m_pModelHooks->GetSelectedGeneratorsBox());
    // With nothing to frame, the panes and clip distances stay as they were, although the scene
    // extents above have already been refreshed.
    if (!b.IsValid())
        return;
    // These directions are used when the box comes only from a node or generators, since then no
    // selected object supplies framing axes.
    LumVector3 d{1.0f, 0.0f, 0.0f};
    LumVector3 u{0.0f, 1.0f, 2.0f};
    LumDisplayObject* pBest = nullptr;
    float fBest = 0.0f;
    for (LumDisplayObject* pObject : selected)
    {
        if (!pObject->GetBoundingBox().IsValid())
            continue;
        const float fSum = SideSum(pObject->GetBoundingBox());
        if (fSum > 0.0f && fSum > fBest)
        {
            fBest = fSum;
            pBest = pObject;
        }
    }
    if (pBest != nullptr)
    {
        pBest->GetFramingAxes(d, u);
        const float s = LargestSide(b);
        d = d * (0.1f * s);
        u = u * (0.1f * s);
        LumMatrix4 m;
        selected.front()->GetRenderMatrix(m);
        d = NavigationMath::NormalizeOrKeep(m.TransformDirection(d));
        u = NavigationMath::NormalizeOrKeep(m.TransformDirection(u));
    }
    if (!m_vObjects.empty())
    {
        const float l = Diagonal(m_boxSceneExtents);
        m_fAutoNear = 0.001f * l;
        m_fAutoFar = 12.0f * l;
    }
    for (int i = 0; i < kPaneCount; ++i)
        if (bAllPanes || i == m_nCurrentPane)
            m_apProjections[i]->ZoomBox(b, d, u, m_fZoomBias);
    m_bGridsChanged = true;
}

void C3dDisplaySystem::SetPaneProjection(int32_t nKind, Lum3dCamera* pCamera, const std::string& fbxCameraName)
{
    const int32_t nPane = m_nCurrentPane;
    CProjection& old = CurrentProjection();
    // Kinds 4 and 5 are let through even when unchanged, because the caller may be asking for a
    // different camera of the same kind.
    if (nKind == old.GetProjectionType() && nKind != 4 && nKind != 5)
        return;
    // The extents and flag are copied now because replacing the projection below destroys the
    // object that old refers to; old must not be used after the switch.
    const LumBoundingBox extents = old.GetSceneExtents();
    const bool bShowBackground = old.GetShowBackground();
    LumGrid* pGrid = m_apGrids[nPane].get();
    SViewParameters* pView = m_apViews[nPane].get();
    switch (nKind)
    {
    case 0:
        ReplaceWithPerspective(nPane);
        if (m_nSelectedCount > 0)
            ZoomSelected(false);
        else
            ZoomAll(false);
        break;
    case 1: ReplaceProjection(nPane, std::make_unique<CXYPlane>(pGrid, pView)); break;
    case 2: ReplaceProjection(nPane, std::make_unique<CXZPlane>(pGrid, pView)); break;
    case 3: ReplaceProjection(nPane, std::make_unique<CYZPlane>(pGrid, pView)); break;
    case 4:
        if (pCamera != nullptr)
            ReplaceProjection(nPane, std::make_unique<CCamera>(pGrid, pView, pCamera));
        else
        {
            // Without a given camera, a pane that already shows one keeps it, and otherwise the
            // first camera in the scene is used. If the scene has none, the pane becomes a
            // perspective framed on everything.
            RefreshCameraList();
            if (!m_vSceneCameras.empty())
            {
                if (CurrentProjection().GetProjectionType() != 4)
                    ReplaceProjection(nPane, std::make_unique<CCamera>(pGrid, pView, m_vSceneCameras.front()));
            }
            else
            {
                if (CurrentProjection().GetProjectionType() != 0)
                    ReplaceWithPerspective(nPane);
                ZoomAll(false);
            }
        }
        break;
    case 5:
        ReplaceProjection(nPane, std::make_unique<CFbxCamera>(pGrid, pView));
        CurrentProjection().SetCameraName(fbxCameraName);
        break;
    // An unknown kind returns before the settings are put back, since nothing has been replaced.
    default: return;
    }
    CurrentProjection().SetShowBackground(bShowBackground);
    CurrentProjection().SetSceneExtents(extents);
}

void C3dDisplaySystem::SelectSceneCamera(Lum3dCamera* pCamera)
{
    RefreshCameraList();
    // The list is rebuilt first so that recently added cameras are found. The pointer is only
    // compared until it is known to be in the list, so a camera that has gone leads to the message
    // and not to its use.
    if (pCamera == nullptr || std::find(m_vSceneCameras.begin(), m_vSceneCameras.end(), pCamera) == m_vSceneCameras.end())
    {
        PrintOwnerError("Camera not found (projection unchanged)\n");
        return;
    }
    const LumBoundingBox extents = CurrentProjection().GetSceneExtents();
    ReplaceProjection(m_nCurrentPane,
                      std::make_unique<CCamera>(m_apGrids[m_nCurrentPane].get(), m_apViews[m_nCurrentPane].get(), pCamera));
    CurrentProjection().SetSceneExtents(extents);
}

void C3dDisplaySystem::RefreshCameraList()
{
    m_vSceneCameras.clear();
    for (LumDisplayObject* pObject : m_vObjects)
        CollectCameras(pObject);
}

void C3dDisplaySystem::CollectCameras(LumDisplayObject* pObject)
{
    if (pObject == nullptr)
        return;
    // A parent is listed before its children, depth first, in the order of registration. Cameras
    // nested under other objects are found too, and the front of the list is the default for
    // SetPaneProjection.
    if (Lum3dCamera* pCamera = dynamic_cast<Lum3dCamera*>(pObject))
        m_vSceneCameras.push_back(pCamera);
    for (LumDisplayObject* pChild : pObject->GetChildList())
        CollectCameras(pChild);
}

void C3dDisplaySystem::CameraCommand(int32_t nCommand)
{
    switch (nCommand)
    {
    case 0: CurrentProjection().CopyCamera(); break;
    case 1: CurrentProjection().PasteCamera(); break;
    case 2: CurrentProjection().ResetCamera(); break;
    default: break;
    }
    // The redraw is requested even for an unknown command, which otherwise changes nothing.
    RequestUpdate();
}

// ---- view state ----

void C3dDisplaySystem::SaveXml(LumMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    LumMasterXMLInterface& xml = *pXml;
    // Camera projections hold a pointer to this list, so it is brought up to date before they save
    // themselves below.
    RefreshCameraList();
    // These are the automatic distances, without the user's scales; the manual ones are not
    // written here.
    xml.WriteChildFloat("Near_Clip", m_fAutoNear);
    xml.WriteChildFloat("Far_Clip", m_fAutoFar);
    // AddChild moves the writing position into the new node, so GoToParent must follow each
    // success. Without it, the nodes after it would be nested inside this one.
    if (xml.AddChild("Projection_Types"))
    {
        for (int i = 0; i < kPaneCount; ++i)
            xml.WriteChildInt(kTypeNames[i], m_apProjections[i]->GetProjectionType());
        xml.GoToParent();
    }
    for (int i = 0; i < kPaneCount; ++i)
        if (xml.AddChild(std::string("Grid_") + kPaneNames[i]))
        {
            m_apGrids[i]->SaveXml(xml);
            xml.GoToParent();
        }
    for (int i = 0; i < kPaneCount; ++i)
        if (xml.AddChild(std::string("Projection_") + kPaneNames[i]))
        {
            m_apProjections[i]->SaveXml(xml);
            xml.GoToParent();
        }
    xml.WriteChildInt("Current_Projection", m_nCurrentPane);
}

void C3dDisplaySystem::RebuildPaneProjection(int32_t nPane, int32_t nKind)
{
    LumGrid* pGrid = m_apGrids[nPane].get();
    SViewParameters* pView = m_apViews[nPane].get();
    std::unique_ptr<CProjection> pNew;
    switch (nKind)
    {
    case 0: pNew = std::make_unique<CPerspective>(pGrid, pView); break;
    case 1: pNew = std::make_unique<CXYPlane>(pGrid, pView); break;
    case 2: pNew = std::make_unique<CXZPlane>(pGrid, pView); break;
    case 3: pNew = std::make_unique<CYZPlane>(pGrid, pView); break;
    // The camera is not known yet. LoadXml lets the projection read its own node later and
    // replaces it by a perspective if that fails.
    case 4: pNew = std::make_unique<CCamera>(pGrid, pView, nullptr); break;
    case 5: pNew = std::make_unique<CFbxCamera>(pGrid, pView); break;
    // An unknown kind keeps the pane's present projection.
    default: return;
    }
    ReplaceProjection(nPane, std::move(pNew));
    if (nKind == 0 && !ApplyingUndo())
    {
        // Framed in the current pane, as a new perspective pane is.
        const int32_t nCurrent = m_nCurrentPane;
        // FrameCurrentPane works on m_nCurrentPane, so the pane is made current for the call and
        // the old value put back.
        m_nCurrentPane = nPane;
        FrameCurrentPane();
        m_nCurrentPane = nCurrent;
    }
    m_apProjections[nPane]->SetSceneExtents(ComputeSceneExtents());
}

void C3dDisplaySystem::LoadXml(LumMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    LumMasterXMLInterface& xml = *pXml;
    const float fNear = xml.ReadChildFloat("Near_Clip", 0.1f);
    const float fFar = xml.ReadChildFloat("Far_Clip", 100.0f);
    // Distances that are not finite and positive keep the current ones.
    if (std::isfinite(fNear) && fNear > 0.0f && std::isfinite(fFar) && fFar > fNear)
    {
        m_fAutoNear = fNear;
        m_fAutoFar = fFar;
    }
    // Undo and redo keep the existing projection objects and only reload their contents further
    // down, so the panes do not change kind here.
    if (!ApplyingUndo())
    {
        if (xml.GoToChild("Projection_Types"))
        {
            int32_t anKinds[kPaneCount];
            // All kinds are read and the node is left before any pane is rebuilt, so the reading
            // position is back at the parent during the framing that follows.
            for (int i = 0; i < kPaneCount; ++i)
                anKinds[i] = xml.ReadChildInt(kTypeNames[i], kTypeDefaults[i]);
            xml.GoToParent();
            for (int i = 0; i < kPaneCount; ++i)
                RebuildPaneProjection(i, anKinds[i]);
        }
        else
            PrintOwnerError("Failed to locate node 'Projection_Types'\n");
    }
    for (int i = 0; i < kPaneCount; ++i)
    {
        const std::string name = std::string("Grid_") + kPaneNames[i];
        if (xml.GoToChild(name))
        {
            m_apGrids[i]->LoadXml(xml);
            xml.GoToParent();
        }
        else
            PrintOwnerError(("Failed to locate node '" + name + "'\n").c_str());
    }
    // The cameras are collected before the projections load, so that a camera projection has a
    // current list to work with.
    RefreshCameraList();
    for (int i = 0; i < kPaneCount; ++i)
    {
        const std::string name = std::string("Projection_") + kPaneNames[i];
        if (!xml.GoToChild(name))
        {
            PrintOwnerError(("Failed to locate node '" + name + "'\n").c_str());
            continue;
        }
        const bool bLoaded = m_apProjections[i]->LoadXml(xml);
        // The position returns to the parent before the result is tested, so a projection that
        // fails to load does not upset the reading of the next pane.
        xml.GoToParent();
        if (!bLoaded)
        {
            // A projection that cannot be restored, such as a camera pane whose load fails,
            // becomes a perspective. It is framed by making the pane current for a moment, except
            // during undo, when FrameCurrentPane does nothing.
            ReplaceWithPerspective(i);
            const int32_t nCurrent = m_nCurrentPane;
            m_nCurrentPane = i;
            FrameCurrentPane();
            m_nCurrentPane = nCurrent;
            m_apProjections[i]->SetSceneExtents(ComputeSceneExtents());
        }
    }
    // A missing entry gives pane 2 without a message, while a stored value outside 0 to 3, such as
    // 7, is reported and replaced by 2. The value later indexes the pane arrays unchecked.
    int32_t nPane = xml.ReadChildInt("Current_Projection", 2);
    if (nPane < 0 || nPane >= kPaneCount)
    {
        PrintOwnerError(("Current_Projection " + std::to_string(nPane) + " is not a pane (pane 2 kept)\n").c_str());
        nPane = 2;
    }
    // The remembered pane is set as well, so it does not keep a pane from before the load.
    m_nCurrentPane = m_nRememberedPane = nPane;
    m_bGridsChanged = true;
}
