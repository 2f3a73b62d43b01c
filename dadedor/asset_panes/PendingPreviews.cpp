/*
 * Lets a button take a dropped file: dragEnterEvent accepts drags that carry URLs, and dropEvent
 * then emits FileDropped with the first one.
 */
#include "dadedor/asset_panes/PendingPreviews.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>

CMapButtonStandIn::CMapButtonStandIn(QWidget* pParent) : QPushButton(pParent) { setAcceptDrops(true); }

void CMapButtonStandIn::UpdatePreview(SMaterialAsset*, int) { update(); }

void CMapButtonStandIn::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (pEvent->mimeData()->hasUrls())
        pEvent->acceptProposedAction();
}

void CMapButtonStandIn::dropEvent(QDropEvent* pEvent)
{
    const QList<QUrl> vUrls = pEvent->mimeData()->urls();
    // Further URLs are ignored; toLocalFile gives an empty string for a URL that is not a local
    // file.
    if (!vUrls.isEmpty())
        emit FileDropped(vUrls.first().toLocalFile());
    pEvent->acceptProposedAction();
}
