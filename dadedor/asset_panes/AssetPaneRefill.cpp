/*
 * Applies enabled states from broad to narrow: the whole form, then every descendant widget, then
 * the listed buttons and the menu actions, so that each later step overrides the one before.
 */
#include "dadedor/asset_panes/AssetPaneRefill.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QWidget>

void EnablePaneControls(QWidget& contents, bool bBound, bool bAny, std::initializer_list<QWidget*> alwaysOn,
                        const QList<QAction*>& vActions, bool bClipboardFull)
{
    contents.setEnabled(bBound);
    if (!bBound)
        return;
    // findChildren searches recursively and also finds the alwaysOn buttons, so they are switched
    // on again afterwards.
    for (QWidget* pChild : contents.findChildren<QWidget*>())
        pChild->setEnabled(bAny);
    for (QWidget* pButton : alwaysOn)
        pButton->setEnabled(true);
    vActions[0]->setEnabled(bAny);
    vActions[1]->setEnabled(bAny && bClipboardFull);
    vActions[2]->setEnabled(bAny);
}
