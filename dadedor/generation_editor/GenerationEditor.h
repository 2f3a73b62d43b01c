#pragma once
// CGenerationEditor: the one editor of the generation graph, shown in the "Generation" dock.
// It draws the generators of the current tree window's model as round icons in rows by level
// under the Tree generator (level L at y = 4L, icon radius 1, the row centred on x = 0, its
// order the model's list order), linked by curves, and lets the user select, link, move,
// collapse and zoom. In landscape a graph point (x, y) is drawn at (y, -x).
//
// Sources: GenerationEditor.cpp (lifetime, model, view, animation), GenerationEditorLayout.cpp
// (layout, row order, order values; no GL), GenerationEditorPicking.cpp (hit tests, hover,
// links; no GL), GenerationEditorTemplates.cpp (templates menu and template saving),
// GenerationEditorDraw.cpp and GenerationEditorElementsDraw.cpp (GL resources and the frame).
//
// The model belongs to its tree window; the editor only points at it. GUI thread only; the
// drawing and the font run with the editor's GL context current.
#include <QtCore/QObject>
#include <QtCore/QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/document/QtGuiLayer.h"
#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumMouseState.h"
#include "lumcommon_source/LumTypes.h"
#include "lumcommon_source/LumVector.h"

class CGenerator;
class CLink;
class CSimplifyDialog;
class CTreeModel;
class LumTexture;
class LumTextureText;
class QAction;
class QCursor;
class QMenu;
class QWidget;

class CGenerationEditor : public QObject, public CQtGuiLayer
{
    Q_OBJECT

public:
    // Graph units: the icon radius and the row spacing.
    static constexpr float kRadius = 1.0f;
    static constexpr float kSpacing = 4.0f;
    // Seconds an icon takes to glide to its new place.
    static constexpr double kAnimationSeconds = 0.2;
    // The "Mesh Forces" list icon's centre; the "Forces" icon's is kept per frame.
    static constexpr float kMeshForceIconX = 1.98f;
    static constexpr float kListIconY = -1.875f;
    static constexpr float kListIconRadius = 0.66f;

    // The textures of the diagram, in member order (their files: GenerationEditorDraw.cpp).
    enum ETexture
    {
        TEX_GROUND = 0,
        TEX_SHADOW,
        TEX_RING,
        TEX_LINK,
        TEX_FORCE_INDICATOR,
        TEX_NODE_INDICATOR,
        TEX_HIGHLIGHT,
        TEX_ARROW,
        TEX_HAND_DRAWN,
        TEX_TARGET,
        TEX_NOT_SOURCE,
        TEX_HIDDEN,
        TEX_DROP,
        TEX_GROUP_TOP,
        TEX_GROUP_TOP_SELECTED,
        TEX_GROUP_BOTTOM,
        TEX_GROUP_BOTTOM_SELECTED,
        TEX_MESH_FORCE_ICON,
        TEX_MESH_FORCE_ICON_HOVER,
        TEX_FORCE_ICON,
        TEX_FORCE_ICON_HOVER,
        TEX_COLLISION_ICON,
        TEX_COLLISION_ICON_HOVER,
        TEX_CROSSHAIR,
        TEX_OBJECT_SELECTED,
        TEX_ZZZ,
        TEX_NOTE,
        TEX_WARNING,
        TEX_ERROR,
        TEX_BETA,
        TEX_LOCK,
        TEX_COUNT
    };

    // One insertion place of the row under the mouse while generators are dragged (portrait
    // graph units; inside when strictly between the bounds). Kind: 2 before the row's first
    // generator, 1 between two (or the only slot of an empty row), 0 after the last. Index: how
    // many of the row's other generators lie before the slot.
    struct SDropSlot
    {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        int nKind = 0;
        int nIndex = 0;
        bool Contains(const LumVector2& p) const { return x0 < p.x && p.x < x1 && y0 < p.y && p.y < y1; }
    };

    // Named "Generation Editor"; reads the two orientation settings when they exist.
    CGenerationEditor();
    ~CGenerationEditor() override;

    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "GenerationEditor"; }

    // ---- model and layout (GenerationEditorLayout.cpp) ----
    // Shows another model (or none): forgets the hovered generator, lays the new model out and
    // fits the view to it.
    void SetTreeModel(CTreeModel* pModel);
    CTreeModel* GetTreeModel() const { return m_pModel; }
    // The model is going (its tree closes): when it is the one shown, shows none and drops
    // the simplification tool's pending summary. True when it was shown.
    bool ReleaseModel(const CTreeModel* pModel);
    // Every icon's target, the graph bounds, the order values (CTreeModel::UpdateOrderValues)
    // and the leaf-only flags.
    void LayoutGraph();
    // Puts the generators of the level at the front of the list, ordered by their single
    // parent's place in it (others first), then lays out.
    void SortLevel(int nLevel);
    // Each selected generator changes places with the nearest generator of its level before
    // (left) or after (right) it; the row below follows its parents. Recorded for undo first.
    void MoveSelectedLeft();
    void MoveSelectedRight();
    // Levels from the links, the whole list rebuilt breadth first from the roots; generators
    // no root reaches keep their levels and follow in list order. Recorded for undo first.
    void Arrange();
    // Collapses or expands the generator's subtree (nothing without child generators).
    void ToggleCollapse(CGenerator* pGenerator);

    // Whether the model holds a legacy generator (spine, subdivision or leaf kind); sets (never
    // clears) the flags of a selected legacy spine-kind or leaf-kind generator. False without
    // a model, the flags untouched.
    bool HasLegacyGenerators(bool& bSpineSelected, bool& bLeafSelected) const;

    // ---- view (GenerationEditor.cpp) ----
    // Fits the view to the graph bounds (x and y exchanged in landscape) and asks for a redraw.
    void ZoomAll();
    // Grows the view just enough to hold every selected icon with its label.
    void KeepSelectionInView();
    // Landscape exactly when one of "the view is wide" and "the graph is wide" holds; a
    // change fits the view again.
    void UpdateAutoOrientation();
    // The per-frame animation step: raises t toward 1; true while the icons still move.
    bool Animate();
    // Starts an animation of the icons toward their targets (t = 0, 0.2 s from now).
    void StartAnimation();
    void RequestRedraw() override;

    // ---- hit testing, hover and links (GenerationEditorPicking.cpp) ----
    // The mouse position in portrait graph units.
    LumVector2 GetMouseGraphPosition() const;
    // A graph point in view units (portrait (x, y), landscape (y, -x)) and back.
    LumVector2 GraphToView(const LumVector2& p) const;
    LumVector2 ViewToGraph(const LumVector2& p) const;
    // The first generator (model order, not hidden by a collapse) whose icon holds the mouse,
    // selected (or flipped with Control or Shift unless the right button is down); null.
    CGenerator* PickGenerator();
    // Selects the first link near the mouse; false when none is.
    bool PickLink();
    // Click selection (see the .cpp); true when a generator was picked and is selected now.
    bool ClickSelect(bool bDeselectFirst);
    // Arms a drag on the last generator (not the Tree generator) whose centre lies within
    // 0.75 of the mouse.
    void FindPressedGenerator();
    // Selects the generators (else the links' midpoints) in the box from the press to the
    // release position.
    void RubberBandSelect(const LumMouseState& release);
    void SelectInRect(const LumRect& rect);
    // Hover state and cursor; true when the picture must be redrawn.
    bool UpdateHover();
    bool IsDragBeyondThreshold(const LumMouseState& mouse) const;
    void ClearDragState();
    // A link from parent to child (undo step "link creation"), child flags, deferred parents.
    void LinkGenerators(CGenerator* pParent, CGenerator* pChild);
    // Makes the hovered generator the child of the selected generators above it (the last one
    // wins); unless bForce only when exactly one generator is selected.
    void LinkSelectedToHovered(bool bForce);
    // m_bHasDescendants of every generator: a link leads out of it.
    void UpdateChildFlags();
    static float DistanceToLine(const LumVector2& p, const LumVector2& a, const LumVector2& b);
    static float DistanceToSegment(const LumVector2& p, const LumVector2& a, const LumVector2& b);

    // ---- templates and the label font (GenerationEditorTemplates.cpp, GenerationEditorDraw.cpp) ----
    // Fills the menu from the folder (empty: the templates folder): sub-folders as sub-menus,
    // ".vxt" files as entries; at the top level also "From file..." and "Default generator".
    void BuildTemplateMenu(QMenu* pMenu, const QString& folder);
    // The template menu at the mouse cursor (the dock's "Add").
    void ShowTemplateMenu();
    // The label a template file's name gets in the menu.
    static QString TemplateLabel(const QString& fileName);
    // Reads "verdana_large.fnt" into the shared bitmap font; reports a missing or short file.
    void LoadLabelFont();

    // ---- adding generators (GenerationEditorTemplates.cpp) ----
    // A generator of the node kind below the first selected generator that can have children;
    // nothing without one.
    void AddGenerator(int nKind);
    // AddGenerator with a selection; otherwise an unlinked generator in the row under the
    // mouse (at least row 1).
    void AddDefaultGenerator(int nKind);
    // How the editor asks for a template file (caption, save or open); the file dialog unless
    // set. Tests answer through it.
    std::function<QString(bool bSave, const QString& caption, const QString& filter)> m_fnAskFile;

    // ---- input (GenerationEditorInput.cpp) ----
    // The asset payload of a drop: kind (1 material, 2 mesh, 3 displacement, 4 mask), the
    // asset's row in its pane and its id.
    struct SAssetDrop
    {
        int32_t nKind = 0;
        int32_t nRow = 0;
        int32_t nId = 0;
    };
    void OnMouseButtonDown(LumMouseState& mouse) override;
    bool OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync) override;
    void OnMouseButtonUp(LumMouseState& mouse) override;
    void OnMouseDoubleClick(LumMouseState& mouse) override;
    void OnKeyPress(QKeyEvent* pEvent) override;
    void OnDragMove(QDragMoveEvent* pEvent) override;
    void OnDrop(QDropEvent* pEvent) override;
    // Starts dragging the pressed generator with everything below it (never the Tree generator).
    void BeginGeneratorDrag(const LumVector2& p);
    // The row under the mouse; true when it changed (the drop slots follow during a drag).
    bool UpdateDragRow();
    void BuildDropSlots();
    // Into a slot of the row, onto a new parent, or back where the generators were.
    void DropDraggedGenerators(const LumVector2& p);
    // The payload onto the generator (its selection when it is selected); false when nothing
    // took it.
    bool DropMaterial(const SAssetDrop& drop, CGenerator* pTarget);
    bool DropMesh(const SAssetDrop& drop, CGenerator* pTarget);
    bool DropDisplacement(const SAssetDrop& drop, CGenerator* pTarget);
    void DropMaskOnGenerators(const SAssetDrop& drop, CGenerator* pTarget);
    void ShowMeshForceMenu();

    // ---- commands (GenerationEditorCommands.cpp) ----
    // The selection's context menu, or the background menu with nothing selected.
    void ShowActionsMenu();
    void BuildContextMenu();
    void ShowBackgroundMenu();
    // Deletes the selected generators (never the Tree generator) and links, recorded by the model.
    void DeleteSelected();
    // Duplicates the selection with everything folded into its collapsed generators.
    void DuplicateSelected();
    // Replaces the generator by one of the named kind with the same values, under the same
    // parent; refused (nothing changes) unless exactly one link leads into it.
    CGenerator* ConvertGenerators(CGenerator* pGenerator, const std::string& kind);
    void ConvertBatchedLeavesToLeafMesh();

    // ---- selection, visibility, hand drawing (GenerationEditorSelection.cpp) ----
    void ToggleVisibilitySelected();
    // Appends the "Hand drawing" sub-menu.
    void AddHandDrawingMenu(QMenu* pMenu, bool bAnyHandDrawn, bool bAnyCanBeHandDrawn);

    // ---- levels, organize, forces and collision objects (GenerationEditorOrganize.cpp) ----
    // Each selected generator one row further from (up) or nearer to (down) the Tree
    // generator, unless a link forbids it; recorded for undo, laid out and redrawn.
    void MoveUpLevel();
    void MoveDownLevel();
    void AddOrganizeMenu(QMenu* pMenu);
    void ShowForceMenu();
    void SetFrondCollisionNone();

    // How the editor runs a pop-up menu: at the cursor unless set; answers the chosen entry
    // (null when dismissed). Tests look at the menu and choose through it.
    std::function<QAction*(QMenu* pMenu)> m_fnRunMenu;
    // How the editor shows an information message box; a modal box unless set.
    std::function<void(const QString& text)> m_fnShowMessage;
    // The simplification tool after an accepted run, until its summary is shown (owned).
    CSimplifyDialog* m_pSimplifyDialog = nullptr;
    // Makes the simplification tool for a generator; tests give the tool a shot view or a
    // material maker of their own.
    std::function<CSimplifyDialog*(CGenerator* pSource)> m_fnMakeSimplifyDialog;

public slots:
    void SlotSaveAsTemplate();
    void SlotAddTemplate();
    void SlotAddTemplateFromFile();
    void SlotAddDefault();

    void SlotDelete();
    void SlotCut();
    void SlotPaste();
    void SlotDuplicate();
    void SlotSimplify();
    void SlotConvertToLeafMesh();
    void SlotConvertToBatchedLeaf();
    void SlotMoveLeft();
    void SlotMoveRight();
    void SlotArrangeGenerators();

    void SlotSelectAllLike();
    void SlotSelectAllLikeLevel();
    void SlotSelectNodesWithEdits();
    void SlotSelectAndRevealHiddenNodes();
    void SlotToggleVisibility();
    void SlotTarget();
    void SlotToggleLock();
    void SlotClearNodeEdits();
    void SlotConvertToHandDrawn();
    void SlotClearHandDrawn();
    void SlotCopy();
    void SlotPasteInto();
    void SlotPasteProperties();
    void SlotRename();
    void SlotUpgradeLegacyGenerators();
    void SlotSimplifySummary();

    void SlotClearVariances();
    void SlotUniformVariances();
    void SlotGaussianVariances();
    void SlotCohesiveVariances();
    void SlotBlendedVariances();
    void SlotRandomize();

    void SlotMoveUp();
    void SlotMoveDown();
    void SlotOrganize();
    void SlotZoomAll();
    void SlotSelectForce();
    void SlotAddForce();
    void SlotAddMeshForce();
    void SlotToggleForceVisibility();
    void SlotToggleMeshForceVisibility();
    void SlotSelectCollisionObject();
    void SlotAddCollisionSphere();
    void SlotAddCollisionCapsule();
    void SlotGenerateCollisionPrimitives();
    void SlotToggleCollisionObjectVisibility();

public:

    // ---- display-system hooks (GenerationEditorDraw.cpp; input: GenerationEditorInput.cpp) ----
    void OnInitializeGL() override;
    void RenderFrame() override;
    void OnResize(int32_t nWidth, int32_t nHeight) override;
    void OnMouseWheel(LumMouseState& mouse, int32_t nDelta) override;
    bool ClearsOwnBuffers() override { return true; }

    // ---- members (the Parts' names) ----
    LumGrid m_cView;
    LumMouseState m_cPressMouse;
    LumMouseState m_cMouse;
    std::array<std::unique_ptr<LumTexture>, TEX_COUNT> m_apTextures;
    CTreeModel* m_pModel = nullptr;
    std::unique_ptr<LumTextureText> m_pLabelFont;
    LumRect m_boxGraph;
    bool m_bZoomAllPending = true;
    CGenerator* m_pHoverGenerator = nullptr;
    LumVector2 m_vecPressPos;
    int m_nDragRow = 0;
    QString m_sTemplatesFolder;
    bool m_bPressedOnGenerator = false;
    CGenerator* m_pPressedGenerator = nullptr;
    // The dragged generators with their offsets to the grab point; a drag runs exactly while
    // it is not empty, and its keys are the generators' being-dragged flags.
    std::map<CGenerator*, LumVector2> m_mapDragged;
    int m_nDragSourceLevel = 0;
    std::vector<SDropSlot> m_vecDropSlots;
    double m_dAnimStart = 0.0;
    double m_dAnimEnd = 0.0;
    float m_fAnimT = 1.0f;
    // The widget whose cursor the editor sets (the dock's GL widget); not owned.
    QWidget* m_pwGLWidget = nullptr;
    bool m_bHoverPointer = false;
    bool m_bHoverIcon = false;
    std::unique_ptr<QCursor> m_pPointCursor;
    std::unique_ptr<QCursor> m_pGrabCursor;
    bool m_bLandscape = false;
    bool m_bAutoLandscape = false;
    LumVector2 m_vecForceIconPos{-1.98f, -1.875f};
    std::string m_sGpuDescription;

protected:
    // The frame's parts (GenerationEditorElementsDraw.cpp).
    void DrawQuad(const LumVector2& position, float fSize, float fAspect, float fAngle);
    void DrawOrientationBand();
    void DrawGround();
    void DrawLinks();
    void DrawGenerators();
    void DrawGeneratorIcon(CGenerator* pGenerator);
    void DrawGeneratorLabel(CGenerator* pGenerator);
    void DrawForceIcon();
    void DrawMeshForceIcon();
    void DrawOverlay();
    void DrawRubberBand();
    void DrawLinkCurve(const LumVector2& a, const LumVector2& b);
    void DrawTrimmedLinkCurve(const LumVector2& a, const LumVector2& b);
    void DrawDragFeedback();
    void DrawDraggedIcon(CGenerator* pGenerator, const LumVector2& position, float fAlpha);
    void DrawDraggedLabel(CGenerator* pGenerator, const LumVector2& position, float fAlpha);
    void DrawDraggedLinks();
    void DrawListIcon(const LumVector2& centre, int nCount, bool bHighlight, ETexture eIcon, ETexture eHover,
                      const char* pszCaption);
    // A point of the link curve from parent a to child b at s in [0, 1] (portrait units).
    static LumVector2 LinkCurvePoint(const LumVector2& a, const LumVector2& b, float s);
    // Moves the GL matrix to a graph point (through the orientation).
    void TranslateToGraph(const LumVector2& p);
    void BindTexture(ETexture eTexture);

    QString AskForTemplateFile(bool bSave, const QString& caption);
    // Runs the menu through m_fnRunMenu (triggering the chosen entry) or at the cursor.
    QAction* RunMenu(QMenu* pMenu);
    void ShowMessage(const QString& text);
    // Whether the generator is still one of the model's (menus run modally).
    bool HoldsGenerator(const CGenerator* pGenerator) const;
    // The generators the target stands for: the selection when the target is selected.
    std::vector<CGenerator*> ActionTargets(CGenerator* pTarget) const;
    // The checkable entries of the mesh forces (bMesh) or the other forces, with "Select all"
    // (carrying nSelectAll) from two on and a separator after any; answers their count.
    int AddForceEntries(QMenu& menu, bool bMesh, uint nSelectAll);
    // The drop forms of DropMaterial, DropMesh and DropDisplacement.
    bool DropAssetList(const SAssetDrop& drop, CGenerator* pTarget);
    // One variance command over the selected generators.
    void ApplyVarianceCommand(int nCommand);
    // MoveUpLevel (bUp) and MoveDownLevel.
    void MoveLevels(bool bUp);
    // The end of both additions: structure changed, scene changed, layout, selection in view.
    void FinishGeneratorAddition();
    // Everything of the current tree window deselected.
    void DeselectAllGenerators();
    // Records every generator of the model under the text, before a reorder or level change.
    void RecordGeneratorOrder(const char* pszText);
    // The model's generators in list order that are selected.
    std::vector<CGenerator*> SelectedGenerators() const;
    bool IsDragged(const CGenerator* pGenerator) const { return m_mapDragged.count(const_cast<CGenerator*>(pGenerator)) != 0; }
};
