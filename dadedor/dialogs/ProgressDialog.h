#pragma once
// Two small progress windows of long jobs on the GUI thread. Both hold a cancel flag that the
// job polls; a click on "Cancel" is seen only after the job let pending events be processed.
//
// CProgressDialog: a window-modal text line, progress bar and optional "Cancel" button, made
// for one job and destroyed after it. CExportProgressDialog: the fixed "Exporting" panel that
// paints its own message line and bar; the export driver keeps one for its whole life and
// resets, shows, updates, polls and closes it for every export. GUI thread only.
#include <string>

#include <QtWidgets/QDialog>

#include "dadedor/exporters/ExportManager.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressDialog : public QDialog
{
    Q_OBJECT

public:
    // A maximum below 1 leaves the bar as Qt's busy indicator (values are never applied).
    CProgressDialog(QWidget* pParent, int nMaximum, bool bWithCancel);
    ~CProgressDialog() override;

    // The bar's value (unless there is no progress to show) and the label's text.
    void SetProgress(int nValue, const QString& text);
    bool IsCancelled() const { return m_bCancelled; }

    QProgressBar* ProgressBar() const { return m_pProgressBar; }
    QLabel* Label() const { return m_pLabel; }

public slots:
    void Cancel();

private:
    QProgressBar* m_pProgressBar = nullptr;
    QLabel* m_pLabel = nullptr;
    bool m_bCancelled = false;
    bool m_bNoProgress = false;
};

class CExportProgressDialog : public QDialog, public CExportProgressPanel
{
    Q_OBJECT

public:
    explicit CExportProgressDialog(QWidget* pParent);
    ~CExportProgressDialog() override;

    // Message "Exporting mesh...", fraction 0, not cancelled; schedules a repaint.
    void Reset() override;
    bool IsCancelled() const override { return m_bCancelled; }
    void ShowPanel() override { show(); }
    void ClosePanel() override { close(); }
    void RepaintPanel() override { repaint(); }
    void SetFraction(float fFraction) override { SetCurrent(fFraction); }
    void SetMessageLine(const std::string& text) override { SetCurrentMessage(QString::fromStdString(text)); }
    QObject* PanelObject() override { return this; }

    const QString& GetMessage() const { return m_strMessage; }
    float GetCurrent() const { return m_fCurrent; }
    QPushButton* CancelButton() const { return m_pCancel; }
    // The width of the bar's filled part for a fraction (0 to 230 pixels).
    static int FilledWidth(float fFraction) { return static_cast<int>(fFraction * 230.0f); }

public slots:
    // Stores the fraction clamped to 0..1 (1 for a value that is not a number).
    void SetCurrent(float fPercentage);
    void SetCurrentMessage(QString strMessage);
    void Cancel();

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QString m_strMessage;
    float m_fCurrent = 0.0f;
    bool m_bCancelled = false;
    QPushButton* m_pCancel = nullptr;
};

// Makes the driver create its panel with the window as parent (interactive mode only).
void InstallExportProgressPanel(QWidget* pMainWindow);
