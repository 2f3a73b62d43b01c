#pragma once
// A line edit that tells its buddy when it receives the focus. Without a buddy it is a plain
// line edit. GUI thread only.
#include <QtWidgets/QLineEdit>

class CCMyLineEditBuddy;

class CMyLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CMyLineEdit(QWidget* pParent = nullptr);

    // Not owned; the owner keeps the buddy alive as long as the edit, or sets null.
    CCMyLineEditBuddy* m_pBuddy = nullptr;

protected:
    void focusInEvent(QFocusEvent* pEvent) override;
};
