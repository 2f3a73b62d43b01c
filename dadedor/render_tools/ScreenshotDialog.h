#pragma once
// CScreenshotDialog: a screenshot set-up of size with a kept aspect ratio, a background colour,
// a shadow option that the two other options exclude, a copy-to-clipboard button and the wind
// animation's timing (frame rate and length over a fixed frame count). Its slots keep these
// controls consistent; the program's Screenshot command uses "Render Images" instead, so no
// command opens this dialog. The owner sets the reference size whose ratio the size boxes keep.
// GUI thread only.
#include <QtGui/QColor>
#include <QtWidgets/QDialog>

class CColorButton;
class CDoubleSpinBox;
class CMiniColorDialog;
class QCheckBox;
class QLabel;
class QPushButton;

class CScreenshotDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CScreenshotDialog(QWidget* pParent = nullptr);
    ~CScreenshotDialog() override;

    // The size whose ratio the width and height boxes follow while the aspect box is on.
    void SetReferenceSize(int32_t nWidth, int32_t nHeight);
    // Whether the dialog ended through the clipboard button.
    bool IsToClipboard() const { return m_bToClipboard; }

    // The controls, for the owner and tests.
    CColorButton* m_pBackground = nullptr;
    QCheckBox* m_pAspect = nullptr;
    CDoubleSpinBox* m_pWidth = nullptr;
    CDoubleSpinBox* m_pHeight = nullptr;
    QCheckBox* m_pTransparent = nullptr;
    QCheckBox* m_pWireframe = nullptr;
    QCheckBox* m_pShadow = nullptr;
    QLabel* m_pShadowLabel = nullptr;
    QCheckBox* m_pWind = nullptr;
    CDoubleSpinBox* m_pFrameRate = nullptr;
    QLabel* m_pFrameRateLabel = nullptr;
    CDoubleSpinBox* m_pLength = nullptr;
    QLabel* m_pLengthLabel = nullptr;
    CDoubleSpinBox* m_pFrameCount = nullptr;
    QPushButton* m_pClipboard = nullptr;

public slots:
    void BackgroundPressed();
    void ColorChanged(QColor color);
    void WidthChanged(double dValue);
    void HeightChanged(double dValue);
    void AspectChanged(int nState);
    void Clipboard();
    void UpdateShadow(bool bOn);
    void SlotFrameRateChanged(double dValue);
    void SlotLengthChanged(double dValue);
    void SlotWind(bool bOn);

private:
    CMiniColorDialog* m_pColorPicker = nullptr;
    int32_t m_nReferenceWidth = 0;
    int32_t m_nReferenceHeight = 0;
    bool m_bGuard = false;
    bool m_bAspectGuard = false;
    bool m_bToClipboard = false;
};
