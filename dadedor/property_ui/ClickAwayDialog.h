#pragma once
// The base of the program's small popups: a frameless dialog that hides itself when it loses
// activation or on Space, Escape, Return or Enter, draws a title strip with embossed grips,
// and is moved by dragging its background and resized by its edges and corners. Created once
// by its owner, hidden, and reused. GUI thread only.
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtWidgets/QDialog>

class CClickAwayDialog : public QDialog
{
    Q_OBJECT

public:
    // Frameless, hidden, strong focus, mouse tracking on, size 0 x 0; subclasses build their
    // form and size it.
    explicit CClickAwayDialog(QWidget* pParent = nullptr);

    // Subclasses clear it around a modal box of their own (the popup would vanish under it).
    bool m_bHideOnDeactivate = true;
    // Closing key presses still to ignore (the Return that finishes an edit in the popup).
    int m_nKeysToIgnore = 0;

protected:
    bool event(QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

    // Sets the margins that showing sets and lays the form out, so that the size is final
    // before an opening keeps the popup on the screen.
    void FinishLayout();
    // Hands the activation to the main window (the application-services object when it is a
    // window), which hides the popup through the deactivation; without one the popup hides
    // itself.
    void CloseByKey();

    QPoint m_ptPress;    // widget position of the last press
    QRect m_rectPress;   // geometry at the last press
    QSize m_sizeMin{0, 0};  // size at the first show; left and top edge drags keep at least this
    int m_eResizeEdge = 0;  // see PopupResizeEdge
};

// Moves a freshly placed top-level widget so that its frame lies inside the available area of
// its screen (of the cursor's screen on a multi-screen desktop) inset by 20 pixels.
void KeepWidgetOnScreen(QWidget* pWidget);
