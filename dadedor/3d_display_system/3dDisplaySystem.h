#pragma once
// C3dDisplaySystem: the 3-D viewport renderer of one tree window. It shows the scene in one,
// two or four panes (0 upper left "xy plane", 1 lower left "xz plane", 2 upper right
// "perspective", 3 lower right "yz plane" at construction), each with its own 2-D grid, view
// record and projection; keeps the registered display objects it draws (not owned, in drawing
// order); routes mouse input to the dividers, the manipulators, rubber bands, picks and the
// panes' navigation; frames the scene; draws frames with grids, labels, ground, height ruler
// and dividers; picks by drawing; and saves its view state in the model file.
//
// Mouse handlers never draw: they record a pending pick and ask for a redraw, and the next
// Render runs the pick pass for the current pane before the visible frame.
//
// The owner (the tree window) supplies the queries, manipulators and model drawing through
// DisplaySystemHooks.h; without them the display system draws and picks its registered objects
// alone. The GL half is 3dDisplaySystemDraw.cpp and 3dDisplaySystemPickGl.cpp; settings,
// registration, framing, input routing and the view-state XML need no GL context.
// Threads: GUI thread only, with the owner's GL context current for every GL operation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/3d_display_system/DisplaySystemHooks.h"
#include "dadedor/3d_display_system/PaneLayout.h"
#include "dadedor/3d_display_system/Projection.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumMouseState.h"
#include "lumcommon_source/LumTypes.h"

class CControlPoint;
class CNode;
class CTreeModel;
class Lum3dCamera;
class LumBase;
class LumDisplayObject;
class LumGrid;
class LumMasterXMLInterface;
class LumTexture;
struct SViewParameters;

class C3dDisplaySystem
{
public:
    static constexpr int kPaneCount = 4;

    // The defaults, four grids, views and projections (XY, XZ, perspective, YZ), all framed.
    C3dDisplaySystem();
    // Deletes what it owns; registered objects are not deleted.
    virtual ~C3dDisplaySystem();
    C3dDisplaySystem(const C3dDisplaySystem&) = delete;
    C3dDisplaySystem& operator=(const C3dDisplaySystem&) = delete;

    // --- mouse (3dDisplaySystemInput.cpp) ---
    virtual void OnMouseDown(LumMouseState& mouse);
    virtual void OnMouseDoubleClick(LumMouseState& mouse);
    virtual void OnMouseUp(LumMouseState& mouse);
    // True when a button is down or the view changed. *pJump is set for a horizontal jump of
    // more than 300 pixels (the move is then ignored).
    virtual bool OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool* pJump, float fDragScale);
    virtual void OnMouseWheel(LumMouseState& mouse, int16_t nDelta);
    // --- hand-drawn strokes (3dDisplaySystemPickGl.cpp) ---
    // Opens a stroke at the world point while the select button is still down: the drawing
    // plane holds the point, the view's right axis and its up axis (with bWorldUp the world
    // up axis (0, 0, 1) instead); the point becomes the first stroke point. False (nothing
    // opened) without the button or for a degenerate plane.
    bool BeginHandDrawnStroke(const LumVector3& vecStart, bool bWorldUp = false);
    // Appends the mouse's hit on the drawing plane when it is further than the minimum spacing
    // from the last point, and hands the stroke to the model hooks.
    void ContinueHandDrawing(int32_t nX, int32_t nY);
    // Continues a hand-drawn node's stroke from one of its control points: the node's stroke
    // and the point are the first stroke points, the plane faces the view through the point.
    void ExtendHandDrawnStroke(CControlPoint* pPoint);
    bool IsStrokeActive() const { return m_bStrokeActive; }
    CNode* GetExtendedNode() const { return m_pExtendedNode; }
    const std::vector<LumVector3>& GetStrokePoints() const { return m_vStrokePoints; }
    const float* GetDrawingPlane() const { return m_afDrawingPlane; }
    // --- frames (3dDisplaySystemDraw.cpp) ---
    virtual void Render();
    virtual void RenderPlain(int32_t nSize);
    // One frame of the current pane alone at the size, without a pick pass or the pane's flat
    // grid (an off-screen image into the bound framebuffer); the window's size and layout are
    // put back afterwards.
    void RenderOffscreenFrame(int32_t nWidth, int32_t nHeight);
    // Stores the size and the aspect (1 for a height of 0), then GL line smoothing,
    // normalisation, smooth shading and two-sided lighting.
    virtual void OnResize(int32_t nWidth, int32_t nHeight);
    virtual void DeleteGLStateDisplayList();
    virtual bool Animate();
    virtual void OnGLInit();
    virtual void OnSelectionChanged();
    // --- registration ---
    virtual void RemoveDisplayObject(LumDisplayObject* pObject);
    virtual void AddDisplayObject(LumDisplayObject* pObject);
    virtual void ForgetDisplayObject(LumDisplayObject* pObject);
    virtual void GetDisplayObjects(std::vector<LumDisplayObject*>& vOut);
    // Ends a running transform drag and property-handle drag (before dragged objects go).
    void EndDrags();
    // --- view state ---
    virtual void SaveXml(LumMasterXMLInterface* pXml);
    virtual void LoadXml(LumMasterXMLInterface* pXml);

    // --- owner and collaborators ---
    // pOwnerObject names messages (may be null); pHooks answers the owner's queries (null: the
    // neutral set).
    void SetOwner(LumBase* pOwnerObject, C3dDisplayOwner* pHooks);
    void SetTreeModel(CTreeModel* pModel) { m_pTreeModel = pModel; }
    CTreeModel* GetTreeModel() const { return m_pTreeModel; }
    void SetModelHooks(C3dModelHooks* pHooks);
    // Null puts the inert manipulators back. Not owned.
    void SetManipulators(CTransformManipulatorBase* pTransform, CPropertyManipulatorBase* pProperty);

    // --- settings ---
    void SetLayout(int32_t nLayout);
    int32_t GetLayout() const { return m_nLayout; }
    int32_t GetPreviousLayout() const { return m_nPreviousLayout; }
    void SetBackgroundColor(const LumColorRGBA& color);
    const LumColorRGBA& GetBackgroundColor() const { return m_colorBackground; }
    void SetDividerColor(const LumColorRGBA& color) { m_colorDivider = color; }
    void SetGridColor(const LumColorRGBA& color);
    void SetGridLineStyle(int32_t nStyle);
    void SetShowGrid(bool bShow);
    bool GetCurrentPaneOption() const;
    void SetTranslationSnap(bool bOn);
    void SetTranslationSnapSpacing(float fSpacing);
    void SetGridSpacing(int32_t nSpacing);
    void SetRotationSnap(bool bOn);
    void SetRotationSnapUnits(float fUnits);
    void SetScaleSnap(bool bOn);
    void SetScaleSnapUnits(float fUnits);
    void SetApplyToAllPanes(bool bAll) { m_bApplyToAllPanes = bAll; }
    void SetIconMode(int32_t nMode);
    void SetIconScale(float fScale);
    void SetBackgroundPanorama(float fContrast, float fBrightness, float fRotation);
    void BroadcastToPaneViews(bool bEnabled, float fLeftX, float fLeftY, float fMiddleX, float fMiddleY);
    void SetCaptureCameraWindow(float fLeftX, float fLeftY, float fMiddleX, float fMiddleY);
    void ToggleShowBackground();
    void SetPaneTargetToCursorPoint();
    int32_t GetCurrentProjectionKind() const;
    LumDisplayObject* GetCurrentProjectionCamera() const;
    SViewParameters* GetCurrentPaneView() const;
    bool IsDragging();
    void UpdatePaneIconSettings();

    // --- framing (3dDisplaySystem.cpp) ---
    LumBoundingBox ComputeSceneExtents();
    void UpdateSceneExtents();
    void ApplyClipPlanes();
    void SetProjectionScaleAll(float fFactor);
    void ZoomAll(bool bAllPanes);
    void ZoomSelected(bool bAllPanes);
    void SetPaneProjection(int32_t nKind, Lum3dCamera* pCamera, const std::string& fbxCameraName);
    void SelectSceneCamera(Lum3dCamera* pCamera);
    void RefreshCameraList();
    void CollectCameras(LumDisplayObject* pObject);
    void CameraCommand(int32_t nCommand);
    const std::vector<Lum3dCamera*>& GetSceneCameras() const { return m_vSceneCameras; }

    // --- input helpers (3dDisplaySystemInput.cpp) ---
    int32_t DetermineProjection(const LumMouseState& mouse);
    void ConvertMouseToProjectionCoordinates(const LumMouseState& mouse, int32_t& nX, int32_t& nY);
    bool HitTestDivider(const LumMouseState& mouse, bool bCursorOnly);
    void MoveDivider(float fDx, float fDy);
    bool HitTestPaneLabel(const LumMouseState* pMouse);
    float GetDividerY() const;
    void UpdateManipulators();
    void CacheSnapSettings();
    bool EnsurePaneNavigable();
    void SetManipulatorCursor(int32_t nHandle);

    // --- picking (3dDisplaySystemPickGl.cpp) ---
    void SetPendingPick(int32_t nKind) { m_nPendingPick = nKind; }
    int32_t GetPendingPick() const { return m_nPendingPick; }
    void RunPickPass();
    void UnprojectCursorDepth();
    // A hand-drawing press that missed the tree: the mouse ray's hit on the root node's
    // drawing plane becomes the valid 3-D cursor. False (cursor untouched) without a model,
    // a plane or a hit in front of the view.
    bool GroundStrokeStart();
    void UnprojectMouseRay(LumVector3& vecStart, LumVector3& vecEnd);
    void SelectObjectsInRegion(const LumBoundingBox& region);
    void SelectInsideBox(LumDisplayObject* pObject, const LumMatrix4& parent, const LumBoundingBox& region);
    LumDisplayObject* GetPickResult() const { return m_pPickResult; }
    float GetPickedDepth() const { return m_fPickedDepth; }
    bool IsCursorValid() const { return m_bCursorValid; }
    LumVector3 GetCursorPoint() const { return m_vecCursorPoint; }
    bool WasLightOrFanPicked() const { return m_bLightOrFanPicked; }
    void SetHoveredNode(CNode* pNode)
    {
        m_pHoveredNode = pNode;
        m_bHoveredNodeSet = true;
    }

    // --- state read by the owner and the tests ---
    int32_t GetCurrentPane() const { return m_nCurrentPane; }
    void SetCurrentPane(int32_t nPane);
    int32_t GetRememberedPane() const { return m_nRememberedPane; }
    int32_t GetRenderingPane() const { return m_nRenderingPane; }
    CProjection* GetProjection(int32_t nPane) const;
    SViewParameters* GetPaneView(int32_t nPane) const;
    LumGrid* GetPaneGrid(int32_t nPane) const;
    float GetSplitX() const { return m_fSplitX; }
    float GetSplitY() const { return m_fSplitY; }
    void SetSplits(float fX, float fY)
    {
        m_fSplitX = fX;
        m_fSplitY = fY;
    }
    int32_t GetDividerDrag() const { return m_nDividerDrag; }
    bool IsClickPickArmed() const { return m_bClickPickArmed; }
    bool AreGridsChanged() const { return m_bGridsChanged; }
    int32_t GetWidth() const { return static_cast<int32_t>(m_uiWidth); }
    int32_t GetHeight() const { return static_cast<int32_t>(m_uiHeight); }
    SPaneGeometry Geometry() const;
    // The panes the current layout draws, with their viewports.
    std::vector<SPaneViewport> CurrentPanes() const;
    const LumBoundingBox& GetSceneExtents() const { return m_boxSceneExtents; }
    float GetAutomaticNear() const { return m_fAutoNear; }
    float GetAutomaticFar() const { return m_fAutoFar; }
    const LumMouseState& GetMouseState() const { return m_mouse; }
    int32_t GetSelectedCount() const { return m_nSelectedCount; }
    const std::vector<LumDisplayObject*>& GetRegisteredObjects() const { return m_vObjects; }
    std::vector<LumDisplayObject*>& ObjectList() { return m_vObjects; }

    // The plain fields the tree window writes from its properties.
    bool m_bAutomaticClipping = true;
    float m_fManualNear = 0.1f;
    float m_fManualFar = 100.0f;
    float m_fNearScale = 1.0f;
    float m_fFarScale = 1.0f;
    bool m_bFrustumCulling = true;
    bool m_bSecondGridOption = true;
    bool m_bLevelOfDetail = true;
    int32_t m_nInitialiseMode = 0;
    bool m_bLighting = false;
    bool m_bWireframe = false;
    bool m_bTextureMapping = true;
    bool m_bBlending = true;
    bool m_bBackfaceCulling = false;
    float m_fLineWidth = 1.0f;
    bool m_bLineSmooth = true;
    bool m_bAlphaTest = true;
    float m_fAlphaTestValue = 0.1f;
    float m_fPointSize = 2.0f;
    bool m_bPointSmooth = true;
    bool m_bGroundAllowed = true;
    bool m_bShowGround = true;
    bool m_bStencilMarking = false;
    bool m_bPrintSceneGraph = false;
    float m_fZoomBias = 1.0f;
    bool m_bCheckGlErrors = false;
    int32_t m_nShowLabels = 0;
    bool m_bShowLight = false;
    bool m_bShowAxis = true;
    bool m_bShowHeight = true;
    int32_t m_nBackgroundStyle = 0;
    std::string m_sPendingBackgroundImage;
    float m_fFogStart = 1.0f;
    float m_fFogExponent = 1.0f;
    // The model's box as the tree window last reported it.
    LumBoundingBox m_boxModelExtents;

    // The most ticks the height ruler draws.
    static constexpr int kMaxHeightTicks = 1000;
    // The ruler's ticks at h, 2h, ... below the top: none for a spacing that is not positive
    // or a top that is not finite, at most kMaxHeightTicks.
    static int32_t HeightTickCount(float fSpacing, float fTop);

protected:
    // --- drawing steps (3dDisplaySystemDraw.cpp) ---
    void RenderLayout(bool bPick);
    void RenderOnePane(const SPaneViewport& pane, int32_t nPaneCount, bool bFirst);
    void SetPaneViewport(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight, bool bLetterbox);
    void DrawFullViewportQuad();
    void ApplyRenderStates();
    void SetGLStateDisplayList();
    void BindBackgroundImage();
    void DrawBackground();
    void Begin2dOverlay();
    void DrawDividers();
    void RenderPane();
    void RenderSceneGraph();
    void UpdateWorldTransforms(LumDisplayObject* pObject, const LumMatrix4& parent);
    void RenderDisplayObject(LumDisplayObject* pObject, int32_t nPass);
    void DrawGround();
    void DrawHeightIndicator();
    void Draw3dCursorLine();
    // --- picking steps ---
    bool PickInLayout();
    void RenderDisplayObjectForPick(LumDisplayObject* pObject);
    void ObjectPick();
    void BeginScreenSpaceTranslation(LumDisplayObject* pObject);

    // Object kinds the drawing rules test.
    bool IsTreeModel(const LumDisplayObject* pObject) const;
    static bool IsLight(const LumDisplayObject* pObject);
    static bool IsFan(const LumDisplayObject* pObject);
    static bool IsAxis(const LumDisplayObject* pObject);
    bool PassesVisibilityRules(LumDisplayObject* pObject) const;

    // Messages tagged with the owner ("<error>" + name + " - " + text).
    void PrintOwnerError(const char* pszText) const;
    // Replaces a pane's projection by a new perspective (show-background flag kept).
    void ReplaceWithPerspective(int32_t nPane);
    void FrameCurrentPane();
    void RebuildPaneProjection(int32_t nPane, int32_t nKind);
    void ReplaceProjection(int32_t nPane, std::unique_ptr<CProjection> pNew);
    CProjection& CurrentProjection() const { return *m_apProjections[m_nCurrentPane]; }
    SViewParameters& CurrentView() const { return *m_apViews[m_nCurrentPane]; }
    SViewParameters& RenderingView() const { return *m_apViews[m_nRenderingPane]; }
    template <class F>
    void ForGrids(F f);
    void DeselectAll();
    void SceneChanged(bool bFlag);
    void RequestUpdate();

    LumBoundingBox m_boxSceneExtents;
    float m_fAutoNear = 0.1f;
    float m_fAutoFar = 100.0f;
    int32_t m_nIconMode = 2;
    float m_fIconScale = 1.0f;
    uint32_t m_uiStateList = 0;
    uint32_t m_uiSecondList = 0;
    bool m_bLight0On = true;
    float m_afLight0Ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    float m_afLight0Diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_afLight0Specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    bool m_bTwoSidedLighting = false;
    float m_afModelAmbient[4] = {0.05f, 0.05f, 0.05f, 1.0f};
    bool m_bSeparateSpecular = false;
    bool m_bPlainRender = false;
    std::vector<LumDisplayObject*> m_vObjects;
    int32_t m_nSelectedCount = 0;
    uint32_t m_uiWidth = 1, m_uiHeight = 1;
    double m_dAspect = 1.0;
    LumMouseState m_mouse;
    bool m_bGridsChanged = false;
    bool m_bExtentsPending = true;
    bool m_bClickPickArmed = false;
    int32_t m_nPendingPick = 0;
    bool m_bDragging = false;
    LumDisplayObject* m_pHoverObject = nullptr;
    bool m_bLightOrFanPicked = false;
    CFrustumCull m_aFrustumCull[2];
    std::vector<Lum3dCamera*> m_vSceneCameras;
    int32_t m_nLayout = LO_ONE;
    int32_t m_nPreviousLayout = LO_FOUR;
    float m_fSplitX = 0.5f, m_fSplitY = 0.5f;
    uint16_t m_usDividerHalfWidth = 2;
    LumColorRGBA m_colorDivider{0.5f, 0.5f, 0.5f, 1.0f};
    LumColorRGBA m_colorBackground{0.2f, 0.3f, 0.4f, 1.0f};
    int32_t m_nDividerDrag = DIVIDER_RELEASED;
    bool m_bDividerMoved = false;
    std::unique_ptr<LumGrid> m_apGrids[kPaneCount];
    std::unique_ptr<SViewParameters> m_apViews[kPaneCount];
    std::unique_ptr<CProjection> m_apProjections[kPaneCount];
    int32_t m_nCurrentPane = 2;
    int32_t m_nRenderingPane = 2;
    int32_t m_nHoverPane = 2;
    int32_t m_nRememberedPane = 2;
    bool m_bApplyToAllPanes = true;
    uint8_t m_aucLabelRecord[16] = {};
    bool m_bShowOverlay = true;
    CTreeModel* m_pTreeModel = nullptr;
    // Hand drawing.
    bool m_bStrokeActive = false;
    float m_afDrawingPlane[4] = {0, 0, 1, 0};
    std::vector<LumVector3> m_vStrokePoints;
    float m_fMinimumPointSpacing = 0.1f;
    int32_t m_nMouseOffsetX = 0, m_nMouseOffsetY = 0;
    bool m_bNoClickOnNextRelease = true;
    CNode* m_pExtendedNode = nullptr;
    CScreenSpaceTranslation m_screenTranslation;
    LumDisplayObject* m_pPickResult = nullptr;
    float m_fPickedDepth = 0.0f;
    float m_fUnprojectedDepth = 0.0f;
    int32_t m_nPickPixelX = 0, m_nPickPixelY = 0;
    float m_fPaneTop = 0.0f;
    std::unique_ptr<LumTexture> m_pFigureTexture;
    std::unique_ptr<LumTexture> m_pBackgroundTexture;
    bool m_bCursorValid = false;
    LumVector3 m_vecCursorPoint;
    bool m_bDrawCursor = false;
    CNode* m_pHoveredNode = nullptr;
    bool m_bHoveredNodeSet = false;
    uint32_t m_uiBlankTexture = 0;
    float m_fPanoramaBrightness = 0.0f;
    float m_fPanoramaContrast = 0.0f;
    float m_fPanoramaRotation = 0.0f;
    SSnapCache m_snapCache;

    LumBase* m_pOwnerObject = nullptr;
    C3dDisplayOwner* m_pOwner = nullptr;
    C3dModelHooks* m_pModelHooks = nullptr;
    CTransformManipulatorBase* m_pTransform = nullptr;
    CPropertyManipulatorBase* m_pProperty = nullptr;
    C3dDisplayOwner m_defaultOwner;
    C3dModelHooks m_defaultModelHooks;
    CTransformManipulatorBase m_defaultTransform;
    CPropertyManipulatorBase m_defaultProperty;
};
