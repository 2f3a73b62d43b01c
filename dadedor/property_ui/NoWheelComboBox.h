#pragma once
// A combo box that leaves the mouse wheel to its parent unless it has the keyboard focus, so
// that scrolling a panel of rows never changes a value by accident. Its popup list is at least
// as wide as its widest entry. GUI thread only.
#include <QtWidgets/QComboBox>

class CNoWheelComboBox : public QComboBox
{
    Q_OBJECT

public:
    // Focus by tab and click only; at most 100 visible entries in the popup.
    explicit CNoWheelComboBox(QWidget* pParent = nullptr);

    void showPopup() override;

protected:
    void wheelEvent(QWheelEvent* pEvent) override;
};
