#pragma once
// The header row that every asset pane's form starts with: the drag handle, the name combo,
// "+/-", the import button (or a fixed spacer in its place) and the Copy/Paste menu button,
// above a sunken line; and the menu's three actions (data 0 Copy, 1 Paste, 2 Duplicate).
#include <QtCore/QList>

class CNoWheelComboBox;
class QAction;
class QDockWidget;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

struct SAssetPaneHeader
{
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_pwDrag = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    CNoWheelComboBox* m_pwNameCombo = nullptr;
    QPushButton* m_pwAddRemove = nullptr;
    QPushButton* m_pwAddSpecial = nullptr;  // null without an import button
    QToolButton* m_pwCopyPaste = nullptr;
    QFrame* line = nullptr;

    // Builds the row into pLayout (the contents' vertical layout).
    void setupUi(QWidget* pContents, QVBoxLayout* pLayout, bool bAddSpecial, bool bSpacerAboveLine);
};

// The Copy, Paste and Duplicate actions, parented to the pane, added to the menu button.
QList<QAction*> BuildCopyPasteMenu(QDockWidget* pPane, QToolButton* pButton);
// The drag and copy/paste icons from the asset-bar folder.
void SetHeaderIcons(SAssetPaneHeader& header);
