#pragma once
// A push button that shows one colour (a checkerboard shows through translucent colours).
// Its right-click menu copies the colour to a clipboard shared by every colour button of the
// process and pastes it back into any of them; colours dropped onto it are taken. Converts
// between QColor and the packed form of colour properties (red in the lowest byte, then green,
// blue, alpha). GUI thread only.
#include <cstdint>

#include <QtGui/QColor>
#include <QtWidgets/QPushButton>

class CColorButton : public QPushButton
{
    Q_OBJECT

public:
    CColorButton(QWidget* pParent = nullptr, const QColor& color = QColor(Qt::gray));

    // Sets the colour and repaints; emits nothing.
    void SetColor(const QColor& color);
    const QColor& GetColor() const { return m_color; }
    void SetPackedColor(uint32_t uiPacked);
    uint32_t GetPackedColor() const;

    // The packed form and QColor's ARGB value differ in the red and blue bytes only.
    static uint32_t PackedFromArgb(uint32_t uiArgb);
    // Whether any colour button of the process has copied a colour.
    static bool HasCopiedColor();

signals:
    // A colour was dropped onto the button.
    void colorChanged(QColor cColor);
    // "Paste color" was chosen in the menu.
    void pasteColor(QColor cColor);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    QColor m_color;
};
