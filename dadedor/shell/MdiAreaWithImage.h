#pragma once
// The central area of the main window: a tabbed MDI area whose background brush (colour and
// texture, set by the theme) is painted as a plain fill with the texture centred on it, so the
// image stays in the middle whatever the area's size. A left double click on the empty area
// runs the main window's open command.
#include <QtWidgets/QMdiArea>

class CMdiAreaWithImage : public QMdiArea
{
    Q_OBJECT

public:
    explicit CMdiAreaWithImage(QWidget* pParent = nullptr);

signals:
    // Emitted for a left double click on the area's background.
    void OpenRequested();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
};

// The top-left corner that centres an image of the given size in the area, halves rounded
// away from zero.
QPoint CentredImageOrigin(const QSize& area, const QSize& image);
