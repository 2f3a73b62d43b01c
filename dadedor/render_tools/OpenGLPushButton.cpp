/*
 * Puts a material map preview on the face of a push button and takes image files dropped on it.
 * The preview starts hidden and appears once UpdatePreview runs on an enabled button. Drag events
 * delivered to the preview go through an event filter into the button's own handlers, so both
 * widgets react alike. A drag is accepted on entry by its file extension, and the drop then hands
 * the path to listeners through a signal.
 */
#include "dadedor/render_tools/OpenGLPushButton.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/render_tools/OpenGLPreview.h"

COpenGLPushButton::COpenGLPushButton(QWidget* pParent) : QPushButton(pParent)
{
    setObjectName(QStringLiteral("OpenGLPushButton"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(4, 4, 4, 4);
    m_pPreview = new COpenGLPreview(this);
    pLayout->addWidget(m_pPreview);
    m_pPreview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pPreview->setFocusPolicy(Qt::NoFocus);
    m_pPreview->hide();
    m_pPreview->installEventFilter(this);
}

COpenGLPushButton::~COpenGLPushButton() = default;

void COpenGLPushButton::SetAcceptDrops(bool bAccept)
{
    setAcceptDrops(bAccept);
    // Qt delivers drags to widgets that accept them, so the preview needs its own switch, while
    // m_bAcceptDrops gates the handlers for both.
    m_pPreview->setAcceptDrops(bAccept);
    m_bAcceptDrops = bAccept;
}

void COpenGLPushButton::UpdatePreview(SMaterialAsset* pMaterial, int nMapSlot)
{
    if (!isEnabled())
    {
        m_pPreview->hide();
        return;
    }
    m_pPreview->show();
    m_pPreview->SetMaterialMap(pMaterial, nMapSlot, true);
    // Must follow SetMaterialMap: marking has an effect only in the map mode, which that call
    // selects.
    m_pPreview->MarkMapDirty();
}

void COpenGLPushButton::RepaintPreview()
{
    if (m_pPreview->isVisible())
        m_pPreview->repaint();
}

QString COpenGLPushButton::DroppableImagePath(const QList<QUrl>& urls)
{
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return QString();
    const QString path = urls.first().toLocalFile();
    const int nDot = path.lastIndexOf(QLatin1Char('.'));
    const int nSlash = path.lastIndexOf(QLatin1Char('/'));
    // A dot before the last slash belongs to a folder: "/a.b/c" has its dot at 2 and its slash at
    // 4, so it has no extension.
    if (nDot < 0 || nDot < nSlash)
        return QString();
    static const char* const kExtensions[] = {"bmp", "gif", "jpg", "jpeg", "png", "tga", "tif", "tiff"};
    const QString extension = path.mid(nDot + 1).toLower();
    for (const char* pszExtension : kExtensions)
        if (extension == QLatin1String(pszExtension))
            return path;
    return QString();
}

void COpenGLPushButton::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (!m_bAcceptDrops || !pEvent->mimeData()->hasUrls())
        return;
    if (!DroppableImagePath(pEvent->mimeData()->urls()).isEmpty())
        pEvent->acceptProposedAction();
}

void COpenGLPushButton::dropEvent(QDropEvent* pEvent)
{
    if (!m_bAcceptDrops || !pEvent->mimeData()->hasUrls())
        return;
    const QList<QUrl> urls = pEvent->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    emit FileDropped(urls.first().toLocalFile());
    pEvent->acceptProposedAction();
}

bool COpenGLPushButton::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (!m_bAcceptDrops || pWatched != m_pPreview)
        return QPushButton::eventFilter(pWatched, pEvent);
    if (pEvent->type() == QEvent::DragEnter)
    {
        dragEnterEvent(static_cast<QDragEnterEvent*>(pEvent));
        // Returning true keeps the preview from handling the event a second time.
        return true;
    }
    if (pEvent->type() == QEvent::Drop)
    {
        dropEvent(static_cast<QDropEvent*>(pEvent));
        return true;
    }
    return QPushButton::eventFilter(pWatched, pEvent);
}
