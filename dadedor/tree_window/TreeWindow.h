#pragma once
// CTreeWindow: the 3-D window of one model. It is its own document (CTreeDocument, which owns
// the tree model) and the display system of the GL widget that shows it: it owns the 3-D
// display system (panes, cameras, picking, mouse routing) with its two manipulators, registers
// the model with its light, wind object and axis there, and answers the display system's owner
// and model queries. Built without a file; the main window loads one into it and puts it into
// an MDI sub-window, whose group widget owns it from then on.
//
// The window's view properties (TreeWindowProperties.cpp) drive the display system and are
// saved with the model in its "Window" element, together with the display's view state. Keys,
// drops and context menus (TreeWindowInput.cpp, TreeWindowMenus.cpp) reach the model; the tool
// bar and ribbon are built in TreeWindowToolbar.cpp; the statistics overlay in
// TreeWindowDraw.cpp.
//
// Model operations that the model does not offer yet go through one protected virtual method
// each (the "model seams" below): they do nothing and answer false until the model has them;
// the entries that use them stay visible but disabled.
//
// GUI thread only, GL calls with the widget's context current.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QPointer>

#include "dadedor/3d_display_system/3dDisplaySystem.h"
#include "dadedor/3d_display_system/DisplaySystemHooks.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/FbxSceneHolder.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeSelectionListener.h"
#include "dadedor/tree_model/SceneStatistics.h"
#include "dadedor/tree_window/FrameCost.h"
#include "dadedor/tree_window/PropertyManipulator.h"
#include "dadedor/tree_window/TransformManipulator.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumTypes.h"

class CAnchor;
class CNode;
class CSeasonSelector;
class QAction;
class QGLContext;
class QGLFramebufferObject;
class QGLWidget;
class QMenu;
class QPoint;
class QToolButton;
struct SViewParameters;

// The window's view properties, in creation order (the names are in TreeWindowProperties.cpp).
enum EViewProperty : int
{
    VP_LAYOUT,
    VP_BACKGROUND_STYLE,
    VP_BACKGROUND_COLOR,
    VP_BACKGROUND_IMAGE,
    VP_PANORAMA_BRIGHTNESS,
    VP_PANORAMA_CONTRAST,
    VP_PANORAMA_ROTATION,
    VP_SHOW_GRID,
    VP_GRID_COLOR,
    VP_GRID_SPACING,
    VP_GRID_LINE_STYLE,
    VP_GRID_ALL_PANES,
    VP_TRANSLATION_SNAP,
    VP_TRANSLATION_SPACING,
    VP_ROTATION_SNAP,
    VP_ROTATION_UNITS,
    VP_SCALE_SNAP,
    VP_SCALE_UNITS,
    VP_SHOW_LABELS,
    VP_SHOW_GROUND,
    VP_SHOW_HEIGHT,
    VP_SHOW_LIGHT,
    VP_SHOW_AXIS,
    VP_CAMERA_FBX_FILE,
    VP_AUTOMATIC_CLIPPING,
    VP_MANUAL_NEAR,
    VP_MANUAL_FAR,
    VP_NEAR_SCALE,
    VP_FAR_SCALE,
    VP_UPDATE_PLANES,
    VP_FOG_START,
    VP_FOG_EXPONENT,
    VP_ICONS,
    VP_ICON_SCALE,
    VP_FRUSTUM_CULLING,
    VP_LEVEL_OF_DETAIL,
    VP_INITIALIZE,
    VP_ALPHA_TEST_VALUE,
    VP_CONSERVE_MEMORY,
    VP_LIGHTING,
    VP_WIREFRAME,
    VP_TEXTURE_MAPPING,
    VP_BACKFACE_CULLING,
    VP_LINE_WIDTH,
    VP_LINE_SMOOTH,
    VP_POINT_SIZE,
    VP_POINT_SMOOTH,
    VP_PRINT_SCENE_GRAPH,
    VP_ZOOM_BIAS,
    VP_CHECK_GL_ERRORS,
    VP_SAFE_FRAME_SHOW,
    VP_SAFE_FRAME_WIDTH,
    VP_SAFE_FRAME_HEIGHT,
    VP_CAPTURE_STYLE,
    VP_CAPTURE_LEFT_X,
    VP_CAPTURE_LEFT_Y,
    VP_CAPTURE_MIDDLE_X,
    VP_CAPTURE_MIDDLE_Y,
    VP_ASSIST_ENABLED,
    VP_ASSIST_VARIATION_HUE,
    VP_ASSIST_VARIATION_SATURATION,
    VP_ASSIST_VARIATION_VALUE,
    VP_ASSIST_BOOST_HUE,
    VP_ASSIST_BOOST_SATURATION,
    VP_ASSIST_BOOST_VALUE,
    VP_ASSIST_BOOST_NORMAL,
    VP_ASSIST_SEED,
    VP_ASSIST_CHANCE,
    VP_USER_CONSTANT_X,
    VP_USER_CONSTANT_Y,
    VP_USER_CONSTANT_Z,
    VP_USER_CONSTANT_W,
    VP_COUNT
};

// The name of a view property ("Viewport:Layout", ...); null outside the table.
const char* ViewPropertyName(int nProperty);

// The overlay's text lines for the model record and, when anything is selected, the selection
// record ("POLYGONS - MODEL", "branches: 120 tris", ..., "TOTAL: 340").
std::vector<std::string> BuildStatisticsLines(const SSceneStatistics& model, const SSceneStatistics& selection);
// The height of the overlay's lowest line in a view nHeight pixels high: the margin, or above
// what the nodes drew over the view's bottom (fCoveredTop) where the lines still fit below the
// top.
float StatisticsOverlayBase(size_t nLines, float fCoveredTop, int nHeight);

// The overlay as drawn: its lines, text height and the block they cover (view pixels, origin at
// the bottom left).
struct SStatisticsOverlay
{
    std::vector<std::string> m_vLines;
    float m_fTextSize = 0.0f;
    float m_fLeft = 0.0f, m_fBottom = 0.0f, m_fWidth = 0.0f, m_fHeight = 0.0f;
};
// Fits the lines into at most a quarter of a view of nWidth x nHeight: the full lines at the
// normal size, else without the rows that count nothing, at smaller sizes, else the titles and
// totals only; with no room even for those, no lines. fnWidth measures a line at a text height.
SStatisticsOverlay FitStatisticsOverlay(const std::vector<std::string>& lines, float fCoveredTop, int nWidth,
                                        int nHeight, const std::function<float(const std::string&, float)>& fnWidth);

// Where a stroke that starts at a world point leaves the node: the position along the node
// (0 base .. 1 tip) whose spine point is nearest, and the turn around the spine there (0 .. 1)
// towards the point. For the root node, the place on its ground disc under the point. False
// when the node offers no attachment (not computed yet, or a point beyond the disc).
bool FindHandDrawnStart(CNode& node, const LumVector3& vecPoint, float& fPosition, float& fAngle);

// The 12-byte asset payload of a drag: kind, library index, asset id. False (nothing read) for
// data of any other length.
bool ReadAssetPayload(const std::string& bytes, int32_t anOut[3]);

class CTreeWindow : public CTreeDocument,
                    public C3dDisplayOwner,
                    public C3dModelHooks,
                    public CNodeSelectionListener
{
public:
    CTreeWindow();
    ~CTreeWindow() override;

    C3dDisplaySystem& Display() { return m_display; }
    CPropertyManipulator& GetPropertyManipulator() { return m_propertyManipulator; }
    CTransformManipulator& GetTransformManipulator() { return m_transformManipulator; }

    // --- display-system hooks ---
    // The pane dividers' colour (0.5, 0.5, 0.5, 1).
    void OnWindowCreated() override;
    // The display's GL set-up, the objects' graphics, the noise image; the first frame then
    // asks for ambient occlusion.
    void OnInitializeGL() override;
    void ReleaseGLResources() override;
    void OnResize(int32_t nWidth, int32_t nHeight) override;
    void OnMouseButtonDown(LumMouseState& mouse) override;
    void OnMouseDoubleClick(LumMouseState& mouse) override;
    // A right-button release without a drag opens the context menu.
    void OnMouseButtonUp(LumMouseState& mouse) override;
    void OnMouseWheel(LumMouseState& mouse, int32_t nDelta) override;
    // The navigation speed is (1 - first value) x 2.5 while the auxiliary input is active.
    bool OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync) override;
    // The frame: view properties, anchors, light and frame constants, the hand-drawing step,
    // the model's update and render-mode programs, ambient occlusion, the shadow map, the
    // display system, then the statistics overlay.
    void RenderFrame() override;
    bool ClearsOwnBuffers() override { return true; }
    void RequestRedraw() override;
    // The display first follows the model's forces and collision objects.
    void UpdateManipulators() override;
    // After the user changed the selection (the main window's idle pass): the model brings its
    // derived state in step, then the manipulators follow.
    void SelectionChanged();
    std::vector<LumDisplayObject*>* GetDisplayObjectList() override { return &m_display.ObjectList(); }
    void AddDisplayObject(LumDisplayObject* pObject) override;
    void RemoveDisplayObject(LumDisplayObject* pObject) override;
    void GetDisplayObjects(std::vector<LumDisplayObject*>& vOut) override;
    // The widget's size; with bConstrained and "Screenshot Safe Frame:Show" the height becomes
    // width x Height / Width.
    void GetViewportSize(int32_t& nWidth, int32_t& nHeight, bool bConstrained) override;
    LumColorRGBA GetClearColor() override;
    void UpdateToolBar() override { RebuildToolbar(); }
    void EndManipulatorDrags() override { m_display.EndDrags(); }
    // 0 frames every scene object in all panes, 1 the selection; others print
    // "Invalid zoom type (navigation state unchanged)\n".
    void Zoom(int32_t nKind) override;
    void CancelDrags() override;
    // The document's model file.
    bool GetTreeWindowFile(std::string& path) const override
    {
        path = GetFileName();
        return true;
    }
    // The title follows the name.
    bool SetName(const std::string& name) override;

    // --- document ---
    // The document's element plus the display's view state.
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    // Stops the collision pass, deletes the selected forces and collision objects (the Tree node
    // recomputes when forces went), then the remaining selected objects.
    void DeleteSelection() override;
    // The selected forces and collision objects only, the collision pass stopped first.
    void DeleteSelectedSceneObjects();
    // The display lets go of the forces and collision objects among vObjects before they are
    // freed (also when an undo step removes what it had created).
    bool DeleteObjects(const std::vector<LumPropertyContainer*>& vObjects) override;
    void Update() override;
    void OnActionProperty(LumProperty* pProperty) override;
    bool IsActionProperty(LumProperty* pProperty) override;

    // --- view properties ---
    LumProperty* ViewProperty(int nProperty) const;
    // "Viewport:Background:Color" unpacked (red, green, blue, alpha; 0..1).
    void GetBackgroundColor(float afOut[4]);
    // Sets "Viewport:Camera FBX file" and reads its cameras again: the current pane then looks
    // through the file's first camera.
    void ApplyCameraFbxFile(const std::string& path);
    // The scene of the camera file, or null when no file is set.
    CFbxSceneHolder* GetFbxCameraScene() const { return m_pFbxCameraScene.get(); }
    // The cameras of the FBX camera file in its order (none without a file); the camera menu
    // lists them.
    std::vector<std::string> FbxCameraNames() const;
    // The current pane looks through camera i of that list; false, changing nothing, for an i
    // outside it.
    bool ChooseFbxCamera(int nIndex);
    // "Viewport:Background:Style" to its first value.
    void ResetBackgroundStyle();
    SViewParameters* GetCurrentPaneView() { return m_display.GetCurrentPaneView(); }

    // --- state ---
    // The model's draw-flag word; the main window answers its low byte.
    uint32_t GetDrawFlags() const { return GetModel().GetDrawFlags(); }
    void SetDrawFlags(uint32_t uiFlags);
    void ToggleDrawFlags(uint32_t uiBits);
    // The next frame re-reads the anchors and refreshes the manipulators.
    void SetRefreshFlag(bool bRefresh) { m_bRefreshRequested = bRefresh; }
    bool IsRefreshRequested() const { return m_bRefreshRequested; }
    void SetAnchorsStale() { m_bAnchorsStale = true; }
    // The next frame rebuilds the shadow map with the light's size (half of it on a software
    // rasteriser while the wind sways the model). Without a request the map
    // is redrawn only when the light, the model's bounds, its render caches or its selection
    // changed since the last pass, and while the wind is on every fourth frame.
    void RequestShadowMapRebuild() { m_bShadowMapRebuild = true; }
    bool IsShadowMapRebuildRequested() const { return m_bShadowMapRebuild; }
    // Depth passes drawn into the shadow map so far, and frames rendered.
    int ShadowPassCount() const { return m_nShadowPasses; }
    // The side of the shadow map last drawn (0 without one).
    int ShadowMapSize() const { return m_nShadowSize; }
    int FrameCount() const { return m_nFrames; }
    // What the frames cost by stage (the last one, the dearest since a reset).
    CFrameClock& GetFrameClock() { return m_frameClock; }
    // The next frame recomputes and applies the model's ambient occlusion.
    void RequestAmbientOcclusion() { m_bAmbientOcclusionRequested = true; }
    bool IsAmbientOcclusionRequested() const { return m_bAmbientOcclusionRequested; }
    // Two byte flags whose meaning nothing settles; nothing sets them here.
    bool GetTreeStateFlagA() const { return m_ucTreeStateA != 0; }
    bool GetTreeStateFlagB() const { return m_ucTreeStateB != 0; }
    bool IsRenderingOffscreen() const { return m_bRenderingOffscreen; }
    bool GetShowOverlay() override { return m_bShowOverlay && !m_bRenderingOffscreen; }
    void SetShowOverlay(bool bShow) { m_bShowOverlay = bShow; }
    // The proxies counted in the model's statistics.
    int32_t GetProxyCount() const;
    std::vector<std::string> StatisticsLines() const;
    // The overlay's lines and place in the view as the next frame draws them (GUI thread).
    SStatisticsOverlay StatisticsOverlayLayout() const;

    // --- selection and edit modes ---
    // 0 while generators are edited, 4 while single nodes are edited.
    int GetEditMode() { return m_propertyManipulator.GetEditMode(); }
    void SetGeneratorEditMode();
    void SetNodeEditMode();
    // The edit-mode entries: switch and select the model's focus node or generator.
    void SlotNodeEdit();
    void SlotGeneratorEdit();
    void SlotAllowNodeEditing();
    // Appends the light, the wind object and the axis when they are selected.
    void CollectSelectedSceneObjects(std::vector<LumDisplayObject*>& vOut) const;
    // Everything of the model selected or deselected.
    void SelectAll(bool bSelect);
    void SetHoveredNode(CNode* pNode);
    CNode* GetHoveredNode() { return m_propertyManipulator.GetHoveredNode(); }
    // The selection changed: manipulators, property bar, view.
    void NotifySelectionChanged();
    // A node that became selected and has the kind flag NODE_KIND_SELECTION_ANCHOR gets an anchor; a deselected
    // node loses it. Nothing while suppressed.
    void OnNodeSelectionChanged(CNode* pNode) override;
    void SetNodeSelectionSuppressed(bool bSuppressed) { m_bNodeSelectionSuppressed = bSuppressed; }
    // Creates the node's anchor (once), attaches and registers it.
    CAnchor* AddNodeAnchor(CNode* pNode);
    void RemoveNodeAnchor(CNode* pNode);
    CAnchor* FindNodeAnchor(const CNode* pNode) const;
    size_t GetAnchorCount() const { return m_vAnchors.size(); }

    // --- in-view editing ---
    bool IsManipulatingProperty() { return m_propertyManipulator.IsDragging(); }
    // 0 .. 1, rising to 1 in 0.25 s while a property is manipulated, falling after.
    float GetManipulationFade() const { return m_fManipulationFade; }
    // Space held and hand drawing not blocked.
    bool IsHandDrawing() override { return m_bSpaceHeld && !m_bHandDrawingBlocked; }
    // The same for the model (its hover rule while hand drawing).
    bool IsHandDrawing() const override { return m_bSpaceHeld && !m_bHandDrawingBlocked; }
    void SetHandDrawingBlocked(bool bBlocked) { m_bHandDrawingBlocked = bBlocked; }
    // The display's animation, the manipulation fade; true while anything still animates.
    bool Animate();

    // --- keys and drops ---
    void OnKeyPress(QKeyEvent* pEvent) override;
    void OnKeyRelease(QKeyEvent* pEvent) override;
    void OnDrop(QDropEvent* pEvent) override;
    void OnDragMove(QDragMoveEvent* pEvent) override;
    void OnLeave(QEvent* pEvent) override;
    void OnFocusOut(QFocusEvent* pEvent) override;
    // The drop step after the payload was read: the model takes it with the object under the
    // pointer, the view updates, the hover object is cleared.
    void DropPayload(const int32_t anPayload[3]);

    // --- commands ---
    void SlotCut() { CopySelection(nullptr, true); }
    void SlotCopy() { CopySelection(nullptr, false); }
    void SlotPaste() { Paste(nullptr); }
    void SlotDuplicate() { Duplicate(); }
    // Kinds 0 to 10 the plain force types; 11 and up a Mesh force of mesh asset kind - 11.
    // Placed at the 3-D cursor, named uniquely, registered, selected; undo step "new force".
    CForceObject* AddForce(int32_t nKind) override;
    void SlotAddCollisionSphere() { AddCollisionObject("Sphere"); }
    void SlotAddCollisionCapsule() { AddCollisionObject("Capsule"); }
    // Runs the "Generate Collision Primitives" dialog on the document's settings; accepted, it
    // keeps them and generates the primitives (one undo step).
    void EditCollisionPrimitiveSettings();
    void SlotToggleHighlighting();
    // The season popup under the ribbon's "Season" button (no title), or with the title "Season"
    // at the mouse cursor (Alt+S, the context menu); made on first use and kept.
    void SlotSeason();
    void SlotSeasonMouse();
    void SlotConvertToHandDrawn() { ModelToggleSelectedNodesHandDrawn(); }
    void SetCollisionQuality(int nQuality);
    void SetClusterPlaneScale(float fScale);
    void ToggleSphericalTests();
    // The Tree generator's "Dynamic LOD:Enabled", "Interactive Degradation:Enabled" and
    // "Interactive Degradation:Low detail navigation", each flipped as one undo step.
    void SlotToggleDynamicLod();
    void SlotToggleInteractiveDegradation();
    void SlotToggleLowDetailNavigation();
    void SetRenderMode(const std::string& name);
    // Gives a menu action the tool-bar icon of a force kind.
    void SetForceActionIcon(QAction* pAction, int32_t nKind);

    // --- menus and tool bar (widgets; nothing without m_pGLWidget) ---
    // Builds the context menu of the view (the caller owns it).
    QMenu* BuildContextMenu();
    // The visibility pop-up: hide, focus, conceal and expose.
    QMenu* BuildVisibilityPopup();
    // Rebuilds the tool bar and the ribbon; nothing while m_pGLWidget is null.
    void RebuildToolbar();
    // Asks the application for a view update (used when the main window is activated).
    void RequestViewUpdate();

    // The widget that shows this window: null until the main window puts it into a sub-window
    // (AddTreeWindow); not owned.
    QGLWidget* m_pGLWidget = nullptr;

    // --- C3dDisplayOwner ---
    void SetViewCursor(EViewCursor eCursor) override;

    // --- C3dModelHooks ---
    bool PickGeometry(SModelPick& result, const SViewParameters& view, int32_t nX, int32_t nY, bool bFlag) override;
    void SetHoverObject(LumDisplayObject* pObject) override;
    void SetDropNode(CNode* pNode) override { m_pDropNode = pNode; }
    void GetLightMatrix(LumMatrix4& out) override;
    void AddSelectedSceneObjects(std::vector<LumDisplayObject*>& vOut, LumDisplayObject* pExcept) override;
    void IsolateNodes(CNode* pNode, bool bDescendants) override { ModelIsolateNodes(pNode, bDescendants ? 0 : 1); }
    // Kept for the next frame, which starts the hand-drawn node while the space bar is held.
    void OnHandDrawnStrokeStart(CNode* pNode, const LumVector3& vecPoint, const LumVector3& vecDirection) override;
    void OnHandDrawnStrokeChanged(CNode* pExtended, const std::vector<LumVector3>& vPoints) override;
    void OnHandDrawnStrokeEnd() override;

    // The light's values and the frame's slots of the shader constant block.
    void SetLightConstants();

    // ---- off-screen images (TreeWindowOffscreen.cpp) ----
    // One frame of the current pane at the size into the bound framebuffer (pFramebuffer, bound
    // here when given, after pContext was made current): with the render mode (a path below the
    // render-modes folder), the model's shadows on or off, the ground only when it is shown and
    // asked for, and the background colour when bOverrideBackground. Nothing is selected or
    // highlighted in the picture. Selection, draw flags, ground, background, render mode and
    // view size are put back afterwards; the shader constant block keeps what the caller set.
    // False when the render mode's programs could not be built (the picture is not usable).
    bool RenderOffscreen(int nUnused, int32_t nWidth, int32_t nHeight, bool bGround, bool bShadows,
                         const std::string& renderMode, bool bOverrideBackground, const float afBackground[4],
                         QGLContext* pContext, QGLFramebufferObject* pFramebuffer);
    // Off-screen renders build their programs without the shader error dialog while set (a
    // thumbnail inside a save must not end the program).
    void SetQuietOffscreenRender(bool bQuiet) { m_bQuietOffscreen = bQuiet; }
    bool IsQuietOffscreenRender() const { return m_bQuietOffscreen; }
    // The thumbnail of a save: a 512 x 512 JPEG of this window's model, rendered quietly. Nothing
    // is attempted without a GL widget or in batch mode.
    bool RenderThumbnail(std::string& jpegBytes, bool& bAttempted) override;
    SViewParameters* GetCurrentPaneView() const { return m_display.GetCurrentPaneView(); }
    // Image-sequence hooks: nothing to do for the window's projections, and no capture camera
    // to move.
    void BeginImageSequence() {}
    void EndImageSequence() {}
    void AdvanceSequence(float) {}

    // ---- shadows (TreeWindowShadow.cpp) ----
    // The shadow-map pass: with the model's depth-shadow draw flag (0x800) the model's depth
    // seen from the light goes into the window's depth texture (LumLight::GetShadowMapSize
    // texels a side), and the light matrix, texel size, shadow switch and texture unit 5 are set
    // for the render-mode programs; a photo sample (constant block 89 y above 0) turns the
    // light's frame first. Without the flag shadows are switched off. Context current. The
    // view's frame keeps the flag in step with the light (TakeShadowMapRequest).
    void RenderShadowMap();
    // Shadows off in the constant block, unit 5 unbound.
    void EndShadows();
    // Binds the shadow map of the last pass and fills the constants the programs read of it.
    void BindShadowMap();

    // The model operations the keys, drops and menus reach, and whether the model offers each.
    enum EModelOperation : int
    {
        OP_NAVIGATE_SELECTION,
        OP_STEP_RESOLUTION,
        OP_DROP_ASSET,
        OP_VISIBILITY,
        OP_ISOLATE,
        OP_LEVELS,
        OP_HAND_DRAWN,
        OP_FOCUS,
        OP_CONTROL_POINT_VISIBILITY,
        OP_DELETE_SELECTED,
        OP_AMBIENT_OCCLUSION,
        OP_COUNT
    };
    virtual bool HasModelOperation(int nOperation) const;

protected:
    // --- model seams: each does nothing (false) until the model offers the operation ---
    virtual void ModelNavigateSelection(int32_t nCode) { GetModel().NavigateSelection(nCode); }
    virtual void ModelStepResolution(bool bUp)
    {
        if (bUp)
            GetModel().StepResolutionUp();
        else
            GetModel().StepResolutionDown();
    }
    virtual void ModelDropAsset(const int32_t anPayload[3], LumDisplayObject* pTarget)
    {
        CTreeModel::SAssetDragPayload payload;
        payload.m_nKind = anPayload[0];
        payload.m_nLibraryIndex = anPayload[1];
        payload.m_nAssetId = anPayload[2];
        GetModel().DropAsset(payload, pTarget);
    }
    virtual void ModelApplyVisibilityCommand(int32_t nKind) { GetModel().ApplyVisibilityCommand(nKind); }
    // Modes 0 focus, 1 siblings, 2 ancestors; the node under the mouse.
    virtual void ModelIsolateNodes(CNode* pNode, int32_t nMode)
    {
        if (pNode != nullptr)
            GetModel().IsolateNodes({pNode}, nMode);
    }
    virtual void ModelUnhideAll() { GetModel().UnhideAll(); }
    virtual void ModelHideLastLevel() { GetModel().HideLastLevel(); }
    virtual void ModelRevealNextLevel() { GetModel().RevealNextLevel(); }
    virtual void ModelToggleSelectedNodesHandDrawn() { GetModel().ToggleSelectedNodesHandDrawn(); }
    virtual bool ModelStartHandDrawnNode(CNode* pParent, float fPosition, float fSecond, const LumVector3& vecStart,
                                         const LumVector3& vecDirection);
    virtual void ModelFinishHandDrawnNode() { GetModel().FinishHandDrawnNode(); }
    virtual CNode* ModelGetFocusNode() { return GetModel().GetFocusNode(); }
    virtual CGenerator* ModelGetFocusGenerator() { return GetModel().GetFocusGenerator(); }
    virtual void ModelApplyControlPointVisibility() { GetModel().ApplyControlPointVisibility(); }
    // The model's selection bookkeeping, then the selection statistics and highlight.
    virtual void ModelOnSelectionChanged(const std::vector<LumDisplayObject*>& vObjects);
    // The selected objects the window does not delete itself (generators, links, nodes, control
    // points).
    virtual void ModelDeleteSelectedObjects() { GetModel().DeleteSelectedObjects(); }
    // The view's occlusion request: a model that holds occlusion computes it again, at the
    // quality it was computed with; a model without any is left alone.
    virtual void ModelComputeAmbientOcclusion();
    // Around a property-handle drag.
    virtual void ModelBeginInteractiveIsolation() { GetModel().BeginInteractiveIsolation(); }
    virtual void ModelEndInteractiveIsolation() { GetModel().EndInteractiveIsolation(); }

private:
    void CreateViewProperties();
    // Computes the occlusion in a buffer of its own; the frame goes on in the context and
    // framebuffer it started with.
    void ComputeOcclusionBesideTheFrame(int nMode);
    void ApplyViewProperty(int nProperty);
    void ApplyAllViewProperties();
    void ApplyScreenshotConstants();
    // Drops anchors whose node is gone or no longer selected.
    void SyncAnchors();
    void ClearAnchors();
    void RefreshAnchors();
    // Registers the model's forces and collision objects that the display lacks (loaded with the
    // model, restored by an undo) and forgets the registered ones the model no longer holds; the
    // latter may be freed, so they are compared by pointer and never dereferenced.
    void SyncSceneObjects();
    void AddCollisionObject(const std::string& base);
    // The deletion of DeleteSelectedSceneObjects with its undo step left open; true when
    // anything was recorded.
    bool DeleteSelectedSceneObjectsInStep();
    void ShowContextMenu();
    void CreateNoiseImage();
    void BindNoiseImage();
    void DeleteNoiseImage();
    // The sub-window's title: the name without its modified mark, "[*]", the modified flag.
    void UpdateWindowTitle();
    void ApplyViewCursor(EViewCursor eCursor);
    void DrawStatisticsOverlay();
    void HandDrawingStep();
    // Key handling that needs no widget: true when the key was taken.
    bool HandleKey(int nKey, bool bShift, bool bControl, bool bAlt, bool bAutoRepeat);
    void DeleteOwnedAnchors();
    // The first frame of a loaded model: computed, its caches uploaded, every pane framed.
    void PrepareFirstFrame();
    // The model's property-change step and its per-frame update (compute when requested,
    // render caches) for the current pane.
    void UpdateModelForFrame();
    // The model's level-of-detail preview and dynamic mode follow the Tree's "Dynamic
    // LOD:Enabled": on, the preview shows the level of the tree's size on screen (mode 1);
    // off, full detail.
    void SyncDynamicLod();
    // Flips one of the Tree node's settings as one undo step.
    void ToggleTreeSetting(CNodeTreeSettings::ESwitch eSwitch, bool bRecompute);

    void ReleaseShadowMap();
    void MarkFrameStage(EFrameStage eStage);
    CFrameClock m_frameClock;

    C3dDisplaySystem m_display;
    CPropertyManipulator m_propertyManipulator;
    CTransformManipulator m_transformManipulator;
    std::vector<LumProperty*> m_vViewProperties;
    std::vector<std::unique_ptr<CAnchor>> m_vAnchors;
    // The forces and collision objects registered with the display, as the model last held them.
    std::vector<LumDisplayObject*> m_vSceneObjects;
    bool m_bFramed = false;
    bool m_bQuietOffscreen = false;
    // The depth texture and framebuffer of the shadow map (GL names, owned) and the light's
    // world-to-clip matrix of the last pass.
    uint32_t m_uiShadowTexture = 0;
    uint32_t m_uiShadowFramebuffer = 0;
    int m_nShadowSize = 0;
    LumMatrix4 m_matShadowLight;
    // What the last pass was drawn from: the light frame, the model's bounds, the map size and
    // the render-cache stamp; equal inputs reuse the map.
    std::vector<float> m_vShadowInputs;
    LumMatrix4 m_matShadowMapLight;
    int m_nShadowPasses = 0;
    // Frames drawn with the map of the last pass.
    int m_nShadowFrameAge = 0;
    int m_nFrames = 0;
    bool m_bRefreshRequested = false;
    bool m_bAnchorsStale = false;
    bool m_bShadowMapRebuild = true;
    bool m_bAmbientOcclusionRequested = false;
    uint8_t m_ucTreeStateA = 0;
    uint8_t m_ucTreeStateB = 0;
    bool m_bRenderingOffscreen = false;
    bool m_bShowOverlay = true;
    bool m_bNodeSelectionSuppressed = false;
    bool m_bSpaceHeld = false;
    bool m_bHandDrawingBlocked = false;
    bool m_bHandDrawingRefused = false;
    // A hand-drawing click's node and hit (the node is compared by pointer before any use).
    CNode* m_pStrokeNode = nullptr;
    LumVector3 m_vecStrokeStart;
    LumVector3 m_vecStrokeDirection;
    // Replaces the camera scene with the one read from the path (none for an empty path).
    void ReadFbxCameras(const std::string& path);
    std::unique_ptr<CFbxSceneHolder> m_pFbxCameraScene;
    std::string m_sFbxCameraPath;  // the path m_pFbxCameraScene was read from
    // The current pane of view state just read, kept through the properties read after it.
    int32_t m_nLoadedPane = -1;
    bool m_bAssistEnabled = false;
    float m_fManipulationFade = 0.0f;
    double m_dLastAnimateSeconds = -1.0;
    CNode* m_pDropNode = nullptr;
    // The season popup (a child of the ribbon's season button, so it goes when the ribbon is
    // rebuilt) and that button.
    QPointer<CSeasonSelector> m_pSeasonSelector;
    QPointer<QToolButton> m_pSeasonButton;
    CSeasonSelector* SeasonSelector();
    uint32_t m_uiNoiseTexture = 0;
    // The right button went down here and the mouse has not dragged since.
    bool m_bRightClickPending = false;
    float m_afRightPress[2] = {0.0f, 0.0f};
};
