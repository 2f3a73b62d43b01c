/*
 * Passes a focus gain on to the buddy once QLineEdit has handled it.
 */
#include "dadedor/property_ui/MyLineEdit.h"

#include "dadedor/property_ui/MyLineEditBuddy.h"

CMyLineEdit::CMyLineEdit(QWidget* pParent) : QLineEdit(pParent) {}

void CMyLineEdit::focusInEvent(QFocusEvent* pEvent)
{
    QLineEdit::focusInEvent(pEvent);
    if (m_pBuddy)
        m_pBuddy->OnLineEditFocus(this);
}
