#pragma once
// The "New Tree" start dialog: the program's templates and the recent models as buttons with
// thumbnails, "Open Other..." for the model-file dialog, and "Show this dialog on startup".
// A template opens as a new unnamed model, a recent model under its own path. Every button
// reads its thumbnail in a thread of its own, so the dialog shows at once. GUI thread only,
// except CLoadTreeIconThread::run.
#include <atomic>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtWidgets/QDialog>
#include <QtWidgets/QToolButton>

class QCheckBox;
class QPushButton;
class QScrollArea;
class QWidget;

// Reads one model file's thumbnail (the embedded JPEG, else the side file "Thumb_<name>.jpg"
// beside it), scaled to m_nIconSize pixels square, as PNG bytes; empty when there is none.
class CLoadTreeIconThread : public QThread
{
    Q_OBJECT

public:
    CLoadTreeIconThread(const QString& file, int nIconSize) : m_strFile(file), m_nIconSize(nIconSize) {}
    ~CLoadTreeIconThread() override;

    QString m_strFile;
    std::vector<unsigned char> m_vecPngBytes;
    bool m_bFileExists = false;
    // Set by the owning button; run returns at its next check.
    std::atomic<bool> m_bStop{false};
    int m_nIconSize = 90;

protected:
    void run() override;
};

// One model file's button: its label, tool tip and thumbnail. The path is its "filename"
// property. Its thread, while it runs, is stopped and waited for when the button goes.
class COpenTreeButton : public QToolButton
{
    Q_OBJECT

public:
    ~COpenTreeButton() override;
    // A parentless button for the file; its thumbnail starts loading at once.
    static COpenTreeButton* Create(const QString& path);
    // The label shown for a path: its name without the last extension, underscores as blanks,
    // trimmed.
    static QString LabelOf(const QString& path);

    // True until the thumbnail thread's result was taken.
    bool IsLoading() const { return m_pThread != nullptr; }

public slots:
    void IconLoadFinished();

private:
    COpenTreeButton() = default;
    void StartIconLoad(const QString& path);

    CLoadTreeIconThread* m_pThread = nullptr;
};

class CNewTreeDialog : public QDialog
{
    Q_OBJECT

public:
    // At most this many recent models are offered.
    static constexpr int kMaxRecentButtons = 16;

    explicit CNewTreeDialog(QWidget* pParent = nullptr);
    ~CNewTreeDialog() override;

    bool IsShowOnStartupChecked() const;
    // The template and recent-model buttons, in row order.
    std::vector<COpenTreeButton*> TemplateButtons() const;
    std::vector<COpenTreeButton*> RecentButtons() const;

public slots:
    void TreeClicked();
    void BrowseClicked();

private:
    QScrollArea* m_pTemplateScroll = nullptr;
    QScrollArea* m_pOpenScroll = nullptr;
    QWidget* m_pTemplateList = nullptr;
    QWidget* m_pOpenList = nullptr;
    QCheckBox* m_pStartup = nullptr;
    QPushButton* m_pOpen = nullptr;
    QPushButton* m_pCancel = nullptr;
};
