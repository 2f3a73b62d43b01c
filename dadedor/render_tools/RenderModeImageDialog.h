#pragma once
// "Render Images": renders the current tree window off screen into image files. One dialog
// serves three tasks, chosen by its first Setup: 0 a picture of the tree ("Export Tree Image"),
// 1 the maps of a material ("Export Material"), 2 an animation ("Export Image Sequence"). The
// user sets the size and render options and lists the images as rows (colour render mode,
// optional alpha render mode, file-name suffix, two background colours); OK asks for a file
// name and renders (RenderImages, RenderImages.cpp).
//
// The main window keeps one dialog per task for its whole life; rows, options and size stay as
// the user left them between uses. RenderModelThumbnailJpeg makes a hidden one for the
// thumbnail of a saved model. GUI thread only; rendering needs the shared GL context.
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QDialog>

class CColorButton;
class CDoubleSpinBox;
class CMiniColorDialog;
class CNoWheelComboBox;
class CTreeWindow;
class CShellWindow;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QShowEvent;
struct SExrLayer;
class QToolButton;
class QVBoxLayout;

// The form of one image row.
struct Ui_RenderModeImage
{
    QToolButton* m_pDelete = nullptr;
    QGroupBox* m_pName = nullptr;
    QLineEdit* m_pSuffix = nullptr;
    CNoWheelComboBox* m_pRGB = nullptr;
    CColorButton* m_pBackgroundRGB = nullptr;
    CNoWheelComboBox* m_pAlpha = nullptr;
    CColorButton* m_pBackgroundAlpha = nullptr;
    void setupUi(QWidget* pRow);
};

// One image row; its index counts from 0, its group title from 1.
class CRenderModeImage : public QWidget
{
    Q_OBJECT

public:
    explicit CRenderModeImage(QWidget* pParent);
    ~CRenderModeImage() override;

    void SetIndex(int nIndex);
    int GetIndex() const { return m_nIndex; }

    Ui_RenderModeImage* m_pUi;

private:
    int m_nIndex = 0;
};

// The dialog's form.
struct Ui_RenderModeImageDialog
{
    QGroupBox* groupBox_2 = nullptr;  // "Options"
    QCheckBox* m_pAspectRatio = nullptr;
    CDoubleSpinBox* m_pWidth = nullptr;
    CDoubleSpinBox* m_pHeight = nullptr;
    QCheckBox* m_pOverrideBackground = nullptr;
    QCheckBox* m_pShadows = nullptr;
    QCheckBox* m_pStreak = nullptr;
    QCheckBox* m_pGround = nullptr;
    QCheckBox* m_pClipGround = nullptr;
    QGroupBox* m_pSequence = nullptr;
    QCheckBox* m_pUseTimeline = nullptr;
    QCheckBox* m_pWind = nullptr;
    CDoubleSpinBox* m_pLength = nullptr;
    CDoubleSpinBox* m_pFps = nullptr;
    CDoubleSpinBox* m_pFrames = nullptr;
    QGroupBox* groupBox = nullptr;  // "Images"
    QScrollArea* m_pImageScroll = nullptr;
    QWidget* m_pImageHolder = nullptr;
    QVBoxLayout* m_pHolderLayout = nullptr;
    QPushButton* m_pAddImage = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    void setupUi(QDialog* pDialog);
};

class CRenderModeImageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CRenderModeImageDialog(QWidget* pParent);
    ~CRenderModeImageDialog() override;

    // Binds the window, prepares the dialog on its first use (title, rows and size of the task)
    // and runs it modally.
    void Setup(CTreeWindow* pWindow, int nTask);
    // The same without running it (the thumbnail and the tests).
    void Prepare(CTreeWindow* pWindow, int nTask);
    // Rebuilds the program's render-mode list (an empty folder: the render-modes folder).
    void ScanRenderModes(const QString& folder);
    // Selects the mode with the display name in a row's combo (the alpha combo counts its
    // "None" first); an unknown name leaves the colour combo without a current item and the
    // alpha combo on "None".
    void SelectModeByName(QComboBox* pCombo, const QString& name);

    // Renders the rows into files named after fileName (BMP, JPEG, PNG, Targa, TIFF through
    // FreeImage, layered half-float EXR) or, with pOutput, into that image only (the last row's
    // colour render of the last frame, bottom row first). True when everything asked was
    // written; false when there is nothing to render, a row has no render mode (refused before
    // anything is drawn, the row named), a render mode's programs could not be built, a file
    // could not be written (named) or the progress answered stop. Defined in RenderImages.cpp.
    bool RenderImages(QString fileName, QImage* pOutput);

    Ui_RenderModeImageDialog* Form() const { return m_pUi; }
    // The rows in layout order.
    std::vector<CRenderModeImage*> Rows() const;
    CTreeWindow* GetTreeWindow() const { return m_pTreeWindow; }
    // Lets go of the tree window when it is the one the dialog works on (it is closing).
    void ReleaseTreeWindow(const CTreeWindow* pWindow)
    {
        if (m_pTreeWindow == pWindow)
            m_pTreeWindow = nullptr;
    }

public slots:
    void AddImage();
    void DeleteImage();
    void ColorButton();
    void ColorChanged(QColor color);
    void WidthHeightChange(double dValue);
    void AspectChanged(bool bOn);
    void ComputeFrames(double dValue);
    void TimelineChanged(bool bOn);
    void Accepted();

protected:
    // Opens at least at the size its contents ask for, inside the screen.
    void showEvent(QShowEvent* pEvent) override;

private:
    // The capture size of the bound window (0 x 0 without one).
    void CaptureSize(int32_t& nWidth, int32_t& nHeight) const;
    void ApplyWidthHeight(bool bFromWidth);

    Ui_RenderModeImageDialog* m_pUi;
    CTreeWindow* m_pTreeWindow = nullptr;
    bool m_bPrepared = false;
    CMiniColorDialog* m_pColorDialog = nullptr;
    QPointer<CRenderModeImage> m_pColorRow;
    bool m_bColorRgb = true;
    bool m_bGuard = false;

    // The stages of RenderImages (RenderImages.cpp).
    struct SImageRender;
    void MakeImageTargets(SImageRender& job);
    void BeginImageSequence(SImageRender& job);
    void AdvanceImageFrame(SImageRender& job, int i);
    bool RenderImageRow(SImageRender& job, size_t r, int i, std::vector<SExrLayer>& vLayers);
    void EndImageRender(SImageRender& job);
};

// A 512 x 512 JPEG of the window's model, upright, from the first render mode of the list.
// Empty when nothing could be rendered. The render builds its programs without the shader
// error dialog.
QByteArray RenderModelThumbnailJpeg(CTreeWindow* pWindow);

// The main window a widget lives in: the nearest one among its parents, else the application object, else
// the first main window among the top-level widgets; null when there is none.
CShellWindow* FindMainWindow(const QWidget* pNear);
