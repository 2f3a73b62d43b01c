#pragma once
// The small colour picker: a click-away popup with a preview square, hue, saturation, value,
// red, green and blue strips with fraction edits, a bright-hue strip, a grey strip, a button
// back to the opening colour and a pick-from-screen button. Each opening connects one
// receiver to colorChanged(QColor); hiding emits doneEditing() and cuts the connections.
// Built once by its owner, hidden. GUI thread only.
#include <memory>

#include <QtGui/QColor>

#include "dadedor/property_ui/ClickAwayDialog.h"

class QLineEdit;

class CMiniColorDialog : public CClickAwayDialog
{
    Q_OBJECT

public:
    explicit CMiniColorDialog(QWidget* pParent = nullptr);
    ~CMiniColorDialog() override;

    // Loads the colour (as RGB), remembers it in the reset button, sets the title, places the
    // popup at the global position (kept on screen), shows and activates it, and only then
    // connects colorChanged(QColor) to the receiver's slot (a SLOT() signature): the receiver
    // hears later changes, not the opening. A receiver of an earlier opening is cut first.
    void OpenFor(const QString& title, const QColor& color, QObject* pReceiver, const char* pszSlot,
                 const QPoint& position);
    const QColor& GetColor() const { return m_colCurrent; }
    bool IsPicking() const { return m_bPicking; }

    // Parses an edit as a fraction (unparsable text reads 0), quantised to 0.001 and clamped
    // to 0..1, and writes it back into the edit.
    double ReadUnitEdit(QLineEdit* pEdit);

signals:
    void colorChanged(QColor cColor);
    void doneEditing();

public slots:
    void SetColor(QColor color);
    void SetRed(int nValue);
    void SetGreen(int nValue);
    void SetBlue(int nValue);
    void SetHue(int nValue);
    void SetSaturation(int nValue);
    void SetValue(int nValue);
    void SetBrightHue(int nValue);
    void SetGray(int nValue);
    void SetRed();
    void SetGreen();
    void SetBlue();
    void SetHue();
    void SetSaturation();
    void SetValue();
    // Arms picking: the next press anywhere on the screen takes that pixel's colour.
    void EyeDropper();
    void LastClicked();

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    struct SForm;

    // Writes every control from m_colCurrent (under m_bUpdating), repaints, emits colorChanged.
    void UpdateControls();
    // Ends an armed pick: mouse released, arrow cursor, button up.
    void StopPicking();

    std::unique_ptr<SForm> m_pForm;
    QColor m_colCurrent;
    bool m_bUpdating = false;
    bool m_bPicking = false;
};
