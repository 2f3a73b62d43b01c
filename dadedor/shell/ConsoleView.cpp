/*
 * Collects messages in a locked queue and writes them into the text document in batches. AddText
 * parses and queues; on the GUI thread it then refreshes or starts the timer, while other threads
 * post a queued call to ScheduleRefresh. Both routes end in Refresh, which empties the whole
 * queue, so one refresh serves many messages.
 */
#include "dadedor/shell/ConsoleView.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QScrollBar>

namespace {

// Also false while no application object exists; AddText then takes the queued route.
bool OnGuiThread()
{
    const QCoreApplication* pApp = QCoreApplication::instance();
    return pApp != nullptr && QThread::currentThread() == pApp->thread();
}

QTextCharFormat FormatOf(ELumMessageKind eKind, const QTextCharFormat& plain)
{
    QTextCharFormat format = plain;
    switch (eKind)
    {
    case ELumMessageKind::Error:
        format.setForeground(QColor(255, 96, 96));
        break;
    case ELumMessageKind::Alert:
    case ELumMessageKind::Fatal:
        format.setForeground(QColor(255, 80, 80));
        format.setFontWeight(QFont::Bold);
        break;
    case ELumMessageKind::Warning:
        format.setForeground(QColor(240, 190, 80));
        break;
    case ELumMessageKind::Plain:
        break;
    }
    return format;
}

} // namespace

CConsoleView::CConsoleView(QWidget* pParent) : QTextEdit(pParent), m_pTimer(new QTimer(this))
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setMaximumBlockCount(kMaxLines);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &CConsoleView::Refresh);
    // Backdated by one interval so that the first message is shown without waiting.
    m_lastRefresh = std::chrono::steady_clock::now() - kRefreshInterval;
}

CConsoleView::~CConsoleView() = default;

void CConsoleView::AddText(const std::string& message)
{
    SLumMessage parsed = ParseLumMessage(message);
    if (parsed.m_sText.empty())
        return;
    {
        // The lock must end before Refresh is called below: Refresh takes the same non-recursive
        // mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vPending.push_back(std::move(parsed));
    }
    if (OnGuiThread())
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastRefresh >= kRefreshInterval)
            Refresh();
        else
            ScheduleRefresh();
        return;
    }
    // Another thread: the GUI thread starts the timer once for all waiting text.
    if (!m_bRefreshScheduled.exchange(true))
        QMetaObject::invokeMethod(this, "ScheduleRefresh", Qt::QueuedConnection);
}

void CConsoleView::ScheduleRefresh()
{
    // Cleared before the timer fires, so a later message may post one more call; that call finds
    // the timer active and returns, and the pending refresh takes its text too.
    m_bRefreshScheduled = false;
    if (m_pTimer->isActive())
        return;
    const auto waited = std::chrono::steady_clock::now() - m_lastRefresh;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshInterval - waited);
    // A refresh 20 ms ago leaves 30 ms to wait; one 80 ms ago gives -30, raised to 0 because a
    // timer interval must not be negative.
    m_pTimer->start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
}

void CConsoleView::Refresh()
{
    std::vector<SLumMessage> vMessages;
    {
        // Swapping keeps the lock short, so other threads are not held up while the text is laid
        // out.
        std::lock_guard<std::mutex> lock(m_mutex);
        vMessages.swap(m_vPending);
    }
    m_lastRefresh = std::chrono::steady_clock::now();
    if (vMessages.empty())
        return;

    QScrollBar* pBar = verticalScrollBar();
    // Read before inserting, since new text raises the maximum. A reader who has scrolled up keeps
    // their place.
    const bool bAtEnd = pBar->value() >= pBar->maximum();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat plain = QTextCharFormat();
    for (const SLumMessage& message : vMessages)
    {
        const QTextCharFormat format = FormatOf(message.m_eKind, plain);
        const QString text = QString::fromStdString(message.m_sText);
        int nStart = 0;
        // "a\nb" inserts "a", a new block, then "b", and stops. After a final newline the last
        // pass finds an empty tail and ends. Text without a final newline leaves its line open,
        // and the next message continues it.
        while (nStart <= text.size())
        {
            int nEnd = text.indexOf(QLatin1Char('\n'), nStart);
            const QString piece = text.mid(nStart, nEnd < 0 ? -1 : nEnd - nStart);
            if (!piece.isEmpty())
                cursor.insertText(piece, format);
            if (nEnd < 0)
                break;
            cursor.insertBlock(QTextBlockFormat(), plain);
            nStart = nEnd + 1;
        }
    }
    ++m_nRefreshes;
    if (bAtEnd)
        pBar->setValue(pBar->maximum());
}
