/*
 * Holds plain pointers to the controls of one dialog, so the code that owns the struct can reach
 * each control directly. Forward declarations are enough here because only pointers are stored;
 * code that calls a control's methods must include that control's header.
 */
#pragma once
// The cutout editor's form (Ui_OptimalMeshDialog): its controls by object name, built by
// setupUi; COptimalMeshDialog owns one.
class CColorButton;
class COpenGLPreview;
class COptimalMeshWidget;
class CThumbWheel;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QRadioButton;
class QSlider;
class QSplitter;
class QToolButton;

// Declares no destructor, so deleting the struct frees none of the widgets it points to.
struct Ui_OptimalMeshDialog
{
    // Every pointer starts null, so setupUi has to run before any control is used.
    QToolButton* m_pAddPoints = nullptr;
    QToolButton* m_pRemovePoints = nullptr;
    QToolButton* m_pResetPoints = nullptr;
    QToolButton* m_pAddMask = nullptr;
    QToolButton* m_pRemoveMask = nullptr;
    QToolButton* m_pResetMask = nullptr;
    QToolButton* m_pAddAnchors = nullptr;
    QToolButton* m_pRemoveAnchors = nullptr;
    QToolButton* m_pResetAnchors = nullptr;
    QToolButton* m_pPaint = nullptr;
    CColorButton* m_pPaintColor = nullptr;
    QToolButton* m_pResetColor = nullptr;
    QComboBox* m_pMaterial = nullptr;
    QRadioButton* m_pShowColor = nullptr;
    QRadioButton* m_pShowOpacity = nullptr;
    QCheckBox* m_pShowAll = nullptr;
    QSlider* m_pTessellation = nullptr;
    CThumbWheel* m_pwThumbWheel = nullptr;
    QCheckBox* m_pwDoubleSided = nullptr;
    QCheckBox* m_pImproveFolding = nullptr;
    QSplitter* m_pSplitter = nullptr;
    COptimalMeshWidget* m_pwPreview = nullptr;
    QLabel* m_pMainLabel = nullptr;
    // The three levels repeat one group of load button, save button, preview and label; a change
    // to one group usually belongs in all three.
    QToolButton* m_pLoadHigh = nullptr;
    QToolButton* m_pSaveHigh = nullptr;
    COpenGLPreview* m_pwMeshPreviewHigh = nullptr;
    QLabel* m_pLabelHigh = nullptr;
    QToolButton* m_pLoadMed = nullptr;
    QToolButton* m_pSaveMed = nullptr;
    COpenGLPreview* m_pwMeshPreviewMed = nullptr;
    QLabel* m_pLabelMed = nullptr;
    QToolButton* m_pLoadLow = nullptr;
    QToolButton* m_pSaveLow = nullptr;
    COpenGLPreview* m_pwMeshPreviewLow = nullptr;
    QLabel* m_pLabelLow = nullptr;

    void setupUi(QDialog* pDialog);
};

