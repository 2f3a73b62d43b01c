/*
 * Tests the focus on each wheel event and prepares the popup just before it opens.
 */
#include "dadedor/property_ui/NoWheelComboBox.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLineEdit>

CNoWheelComboBox::CNoWheelComboBox(QWidget* pParent) : QComboBox(pParent)
{
    // StrongFocus leaves out Qt::WheelFocus, so wheeling over the box cannot give it the focus
    // that wheelEvent() tests.
    setFocusPolicy(Qt::StrongFocus);
    setMaxVisibleItems(100);
}

void CNoWheelComboBox::wheelEvent(QWheelEvent* pEvent)
{
    if (hasFocus())
        QComboBox::wheelEvent(pEvent);
    else
        pEvent->ignore();  // travels on to the parent
}

void CNoWheelComboBox::showPopup()
{
    view()->setMinimumWidth(view()->sizeHintForColumn(0));
    if (QLineEdit* pEdit = lineEdit())
        pEdit->deselect();
    QComboBox::showPopup();
}
