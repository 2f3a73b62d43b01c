#pragma once
// "Render Photo": a still image of one tree window's model with depth of field, soft shadows,
// bloom and image effects. A live preview follows the controls (a refresh tick one second after
// the first change renders, or only reprocesses for the effect controls), a click on it focuses
// on what lies under the cursor, Ok renders the photo at the chosen size and saves it as a BMP,
// JPEG, PNG, Targa or TIFF file, To Clipboard copies it.
//
// The main window makes the dialog once and keeps it; each use binds the current tree window
// (Open), so the control values persist while the program runs. The render (RenderPhoto,
// RenderPhotoRender.cpp) draws through the window's off-screen render with the shared GL
// context and pumps events; while it runs, the buttons, the preview click, refresh requests and
// the close handler's clean-up do nothing. A render that cannot get its framebuffers or its
// memory ends with a message and keeps the previous photo. GUI thread only.
#include <QtWidgets/QDialog>

struct FIBITMAP;
class CColorButton;
class CDoubleSpinBox;
class CMiniColorDialog;
class CPhotoPreview;
class CProgressDialog;
class CThumbWheelNumber;
class CTreeWindow;
class QCheckBox;
class QComboBox;
class QElapsedTimer;
class QGLContext;
class QGLFramebufferObject;
class QPushButton;
class QSplitter;
class QTimer;

struct Ui_CRenderPhotoDialog
{
    QSplitter* m_pSplitter = nullptr;
    CPhotoPreview* m_pPreview = nullptr;
    QCheckBox* m_pAspectRatio = nullptr;
    QPushButton* m_pDouble = nullptr;
    QPushButton* m_pHalf = nullptr;
    QPushButton* m_pCurrent = nullptr;
    CDoubleSpinBox* m_pWidth = nullptr;
    CDoubleSpinBox* m_pHeight = nullptr;
    CDoubleSpinBox* m_pFocusDistance = nullptr;
    QComboBox* m_pApertureShape = nullptr;
    CThumbWheelNumber* m_pFocusRange = nullptr;
    CThumbWheelNumber* m_pFocusMaxBlur = nullptr;
    CThumbWheelNumber* m_pShadowSharpness = nullptr;
    CThumbWheelNumber* m_pBloomAmount = nullptr;
    CThumbWheelNumber* m_pBloomCutoff = nullptr;
    CThumbWheelNumber* m_pBloomBlur = nullptr;
    CThumbWheelNumber* m_pExposure = nullptr;
    CThumbWheelNumber* m_pBrightness = nullptr;
    CThumbWheelNumber* m_pContrast = nullptr;
    CThumbWheelNumber* m_pSaturation = nullptr;
    CThumbWheelNumber* m_pVignette = nullptr;
    CThumbWheelNumber* m_pSepia = nullptr;
    CColorButton* m_pSepiaColor = nullptr;
    QPushButton* m_pToClipboard = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;

    void setupUi(QDialog* pDialog);
};

class CRenderPhotoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CRenderPhotoDialog(QWidget* pParent);
    ~CRenderPhotoDialog() override;

    // Binds the window and runs the dialog modally (Bind, then exec()).
    void Open(CTreeWindow* pWindow);
    // Open without running the dialog: binds the window, takes its capped view size (into the
    // boxes on the first use only), requests a render and frees both buffers. Ok, Cancel and To
    // Clipboard stay usable while the preview renders.
    void Bind(CTreeWindow* pWindow);

    // Renders the depth map and the accumulated photo at the size (preview: half the aperture
    // grid). Without a depth map before (the first render of a use) the focus is first taken
    // from the centre of the new one. Events run between the samples; a stop request (Cancel,
    // Ok or a close during a preview) ends the render at the next sample and keeps the previous
    // photo. RenderPhotoRender.cpp.
    void RenderPhoto(unsigned uiWidth, unsigned uiHeight, bool bPreview);
    // The processed photo, a new 24-bit bitmap the caller frees (preview layout: red, green,
    // blue, top row first; else FreeImage's blue, green, red, bottom row first); null without an
    // accumulated photo or when the memory cannot be had.
    FIBITMAP* ProcessPhoto(bool bPreviewLayout);

    Ui_CRenderPhotoDialog* Form() const { return m_pUi; }
    bool IsRendering() const { return m_bRendering; }
    int GetSizeLimit() const { return m_nSizeLimit; }
    // The box maximum; the constructor reads the driver's GL_MAX_RENDERBUFFER_SIZE.
    void SetSizeLimit(int nLimit);
    unsigned GetCurrentWidth() const { return m_uiCurrentWidth; }
    unsigned GetCurrentHeight() const { return m_uiCurrentHeight; }
    const FIBITMAP* GetDepthMap() const { return m_pDepthMap; }
    const FIBITMAP* GetAccumulatedPhoto() const { return m_pPhoto; }
    // The number of photo files written by Ok (for tests of re-entry).
    int SavedCount() const { return m_nSaved; }

public slots:
    void Accepted();
    void ColorButton();
    void ColorChanged(QColor cColor);
    void WidthHeightChange(double dValue);
    void AspectChanged(bool bOn);
    void NeedsRender();
    void NeedsRender(int nValue);
    void NeedsRender(double dValue);
    void NeedsProcess();
    void NeedsProcess(int nValue);
    void NeedsProcess(double dValue);
    void OnTimer();
    void PreviewClicked(float fX, float fY);
    void ToClipboard();
    void DoubleClicked();
    void HalfClicked();
    void CurrentClicked();
    // Cancel and Escape: stop a render under way and close the dialog.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void FreeBuffers();
    // The bound window's capture view size (0 x 0 without a window).
    void ViewSize(float& fWidth, float& fHeight) const;
    void ClearPreview();
    // Writes the image under the path in the format of its extension, through a temporary file
    // beside it. False with the reason when nothing was written.
    static bool SavePhoto(FIBITMAP* pImage, const QString& path, QString& reason);

    Ui_CRenderPhotoDialog* m_pUi = nullptr;
    CTreeWindow* m_pWindow = nullptr;
    CMiniColorDialog* m_pColorDialog = nullptr;
    QTimer* m_pTimer = nullptr;
    FIBITMAP* m_pDepthMap = nullptr;
    FIBITMAP* m_pPhoto = nullptr;
    unsigned m_uiCurrentWidth = 0;
    unsigned m_uiCurrentHeight = 0;
    bool m_bRendering = false;
    bool m_bNeedsRender = true;
    int m_nSizeLimit = 4096;
    bool m_bSizeGuard = false;
    int m_nSaved = 0;
    // Set to end the render under way at its next sample.
    bool m_bStopRequested = false;
    // The render under way is Ok's or To Clipboard's (not stopped by a second press).
    bool m_bFinalRender = false;
    // Ok (1) or To Clipboard (2) pressed during a preview: run once the preview has stopped.
    int m_nPendingAction = 0;

    // The stages of RenderPhoto (RenderPhotoRender.cpp).
    void ReportFramebufferFailure();
    bool RenderDepthMap(CTreeWindow& window, QGLContext* pContext, QGLFramebufferObject& resolve, unsigned uiWidth,
                        unsigned uiHeight, float& fFocusDistance);
    bool PumpPhotoProgress(CProgressDialog& progress, int j, double& dLast, QElapsedTimer& pump);
    bool FinishPhoto(QGLContext* pContext, QGLFramebufferObject& accumulation, unsigned uiWidth, unsigned uiHeight,
                     int nSamples, float fFocusDistance, float fRangeExponent);
};
