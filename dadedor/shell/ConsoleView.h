#pragma once
// The output console of the main window: a read-only rich-text view that shows every message
// of the program. Messages arrive from any thread; their tags become colours (errors red,
// alerts bold red, warnings amber, plain text unchanged) and the "<flush>" tag is dropped.
//
// Threads: AddText may be called from any thread, including OpenMP workers; each message is
// appended whole, in arrival order. The view itself is only touched on the GUI thread: a call
// there shows the text at once unless the last refresh is less than 50 ms old (steady clock),
// otherwise the text waits for the next refresh, which a single-shot timer brings within 50 ms.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <QtWidgets/QTextEdit>

#include "lumcommon_source/LumMessageTags.h"

class QTimer;

class CConsoleView : public QTextEdit
{
    Q_OBJECT

public:
    // The refresh interval of the console.
    static constexpr std::chrono::milliseconds kRefreshInterval{50};
    // The oldest lines go when the console holds more.
    static constexpr int kMaxLines = 5000;

    explicit CConsoleView(QWidget* pParent = nullptr);
    ~CConsoleView() override;

    // Appends one message (tags included). Any thread.
    void AddText(const std::string& message);

    // Shows every waiting message now. GUI thread.
    void Refresh();
    // Number of refreshes that showed text (for tests of the refresh rule).
    int RefreshCount() const { return m_nRefreshes; }

private slots:
    void ScheduleRefresh();

private:
    std::mutex m_mutex;
    std::vector<SLumMessage> m_vPending;  // guarded by m_mutex
    std::atomic<bool> m_bRefreshScheduled{false};
    QTimer* m_pTimer;
    std::chrono::steady_clock::time_point m_lastRefresh;
    int m_nRefreshes = 0;
};
