#pragma once
// COptimalMeshDialog: the cutout editor. Over a material's colour or opacity image the user
// places the outline points and the pivot of a mesh asset's cutout, paints its mask, vertex
// colours and anchors and turns its fold line on the canvas (COptimalMeshWidget); the dialog
// triangulates the cutout after every edit and shows the V and F counts, and saves it as the
// flat card of the mesh's "High", "Med" or "Low" level of detail, shown in three previews.
//
// The mesh pane builds it once (object name "CutoutEditor", parent the main window) and calls
// EditCutout for every mesh it edits; the dialog shows itself without blocking and stays open
// when the user works in the main window. Edits stay in the dialog until a save (opening it
// again on the same mesh keeps them), which records the asset library's undo step "edit mesh", makes the
// mesh embedded and rewrites the chosen level (cutout record and geometry). Only the cutout
// material ID is written at once, by a material change. The dialog keeps the library pointer
// and the mesh's ID (the record is looked up for every use, so an undo that rebuilds the
// library's lists leaves no stale pointer); the library must outlive the editing, or the owner
// calls EditCutout(nullptr, nullptr) before freeing it. GUI thread only.
#include <cstdint>
#include <vector>

#include <QtGui/QColor>

#include "dadedor/property_ui/ClickAwayDialog.h"

class CAssets;
class CMiniColorDialog;
class COptimalMeshWidget;
struct SCutoutBackdrop;
struct SCutoutEdit;
struct SMaterialAsset;
struct SMeshAsset;
struct Ui_OptimalMeshDialog;

class COptimalMeshDialog : public CClickAwayDialog
{
    Q_OBJECT

public:
    explicit COptimalMeshDialog(QWidget* pParent = nullptr);
    ~COptimalMeshDialog() override;

    // Opens the editor on one mesh of the library: default cutouts for levels without one,
    // the title "Edit Cutout - <name>", the material list, level 0 loaded, shown and raised.
    // Null arguments detach the dialog (it hides and edits nothing).
    void EditCutout(CAssets* pAssets, SMeshAsset* pMesh);

    // ---- for the owner and tests ----
    Ui_OptimalMeshDialog* Form() const { return m_pUi; }
    COptimalMeshWidget* Canvas() const;
    SMeshAsset* EditedMesh() const;
    int LoadedLod() const { return m_nLod; }
    int CoverageWidth() const { return m_nCoverageWidth; }
    int CoverageHeight() const { return m_nCoverageHeight; }
    const std::vector<uint32_t>& Coverage() const { return m_vecCoverage; }
    // True when the coverage bit of cell (x, y) is set.
    bool CoverageBit(int nX, int nY) const;

public slots:
    void ModeAddPoints();
    void ModeRemovePoints();
    void ModeAddMask();
    void ModeRemoveMask();
    void ModeAddAnchors();
    void ModeRemoveAnchors();
    void ModeColor();
    void ResetPoints();
    void ResetMask();
    void ResetColor();
    void ResetAnchors();
    void ColorClicked();
    void ColorChanged(QColor color);
    void ColorTypeChanged();
    void MaterialChanged(int nIndex);
    void TimerFirstShow();
    void IntChanged(int nValue);
    void AngleChanged(int nValue);
    void Other();
    void LoadButton();
    void SaveButton();
    void UpdatePreviews();
    // The rebuild of the idle pass: runs a rebuild that Other() put off.
    void IdleRebuild();

protected:
    // Keeps the size the user gave the editor (setting "CutoutEditor/Size").
    void hideEvent(QHideEvent* pEvent) override;
    // The closing keys hide the editor.
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    // The kept size (else the default), at least the minimum, both within the screen.
    void RestoreSize();
    int LodOfSender() const;
    void SetMode(int nMode);
    bool AskReset(const char* pszTitle, const char* pszText);
    void Rebuild();
    SMaterialAsset* ChosenMaterial() const;
    void EditFromCanvas(SCutoutEdit& edit) const;
    void Backdrop(SCutoutBackdrop& backdrop) const;
    void BuildCoverage(SMaterialAsset& material);

    Ui_OptimalMeshDialog* m_pUi = nullptr;
    CMiniColorDialog* m_pColorPicker = nullptr;
    CAssets* m_pAssets = nullptr;
    int32_t m_nMeshId = -1;
    // The mesh on the canvas: opening the editor on it again keeps the canvas.
    const CAssets* m_pShownAssets = nullptr;
    int32_t m_nShownMeshId = -1;
    bool m_bLoading = false;
    bool m_bCheckLod = false;
    int m_nLod = 0;
    int m_nCoverageWidth = 0;
    int m_nCoverageHeight = 0;
    std::vector<uint32_t> m_vecCoverage;  // packed, bit y * width + x, set where opaque
    // A rebuild that took longer than kSlowRebuildMs puts the following requests off to one
    // rebuild in the idle pass (queued timer of 0 ms), so a drag is not held up by each one.
    double m_dLastRebuildMs = 0.0;
    bool m_bRebuildQueued = false;

public:
    static constexpr double kSlowRebuildMs = 50.0;
    static constexpr int kDefaultWidth = 1029;
    static constexpr int kDefaultHeight = 780;
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 520;
    static constexpr const char* kSizeKey = "CutoutEditor/Size";
    double LastRebuildMs() const { return m_dLastRebuildMs; }
    bool IsRebuildQueued() const { return m_bRebuildQueued; }
};
