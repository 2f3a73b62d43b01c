/*
 * Shows the progress of long work in two small fixed-size dialogs, one built on a QProgressBar and
 * one that paints its own bar. In both, the Cancel button only sets a flag: the dialog stays open
 * and the running work has to read the flag and stop itself. The last function registers a factory
 * through which the export manager obtains the painted dialog.
 */
#include "dadedor/dialogs/ProgressDialog.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace
{
// CustomizeWindowHint drops the default title bar buttons, and WindowTitleHint brings back the
// title alone.
constexpr Qt::WindowFlags kTitleOnly = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}  // namespace

CProgressDialog::CProgressDialog(QWidget* pParent, int nMaximum, bool bWithCancel)
    : QDialog(pParent, kTitleOnly), m_bNoProgress(nMaximum < 1)
{
    setWindowModality(Qt::WindowModal);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(6, 6, 6, 6);
    m_pLabel = new QLabel(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    pLayout->addWidget(m_pLabel);
    m_pProgressBar = new QProgressBar(this);
    // A range of 0 to 0 makes QProgressBar show its busy animation, so a maximum of 0 or -5 gives
    // a bar without a measured value.
    m_pProgressBar->setRange(0, nMaximum < 0 ? 0 : nMaximum);
    m_pProgressBar->setTextVisible(false);
    pLayout->addWidget(m_pProgressBar);
    if (bWithCancel)
    {
        auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
        pCancel->setObjectName(QStringLiteral("m_pCancel"));
        pLayout->addWidget(pCancel);
        connect(pCancel, &QPushButton::clicked, this, &CProgressDialog::Cancel);
    }
    setFixedSize(250, bWithCancel ? 110 : 75);
}

CProgressDialog::~CProgressDialog() = default;

void CProgressDialog::SetProgress(int nValue, const QString& text)
{
    // With no usable maximum the value is ignored and the bar stays busy, but the text below still
    // changes.
    if (!m_bNoProgress)
        m_pProgressBar->setValue(nValue);
    m_pLabel->setText(text);
}

void CProgressDialog::Cancel() { m_bCancelled = true; }

CExportProgressDialog::CExportProgressDialog(QWidget* pParent)
    : QDialog(pParent, kTitleOnly), m_strMessage(QStringLiteral("Exporting mesh..."))
{
    setObjectName(QStringLiteral("CExportProgressDialog"));
    setWindowTitle(QStringLiteral("Exporting"));
    setWindowModality(Qt::ApplicationModal);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(10, 10, 10, 10);
    // Keeps the upper part free for the painted message and bar.
    pLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("m_pCancel"));
    pLayout->addWidget(m_pCancel);
    connect(m_pCancel, &QPushButton::clicked, this, &CExportProgressDialog::Cancel);
    setFixedSize(250, 110);
}

CExportProgressDialog::~CExportProgressDialog() = default;

// Puts back the starting message, an empty bar and a cleared cancel flag, so an earlier cancel
// does not carry over to the next export.
void CExportProgressDialog::Reset()
{
    m_strMessage = QStringLiteral("Exporting mesh...");
    m_fCurrent = 0.0f;
    m_bCancelled = false;
    update();
}

// Takes a fraction, not a percentage up to 100: 0.25 is kept, -0.2 becomes 0 and 1.5 becomes 1.
void CExportProgressDialog::SetCurrent(float fPercentage)
{
    // NaN fails both comparisons and fills the bar.
    if (!(fPercentage < 1.0f))
        m_fCurrent = 1.0f;
    else if (!(fPercentage > 0.0f))
        m_fCurrent = 0.0f;
    else
        m_fCurrent = fPercentage;
    // Only schedules a repaint; the new bar appears once events are processed.
    update();
}

void CExportProgressDialog::SetCurrentMessage(QString strMessage)
{
    m_strMessage = std::move(strMessage);
    update();
}

void CExportProgressDialog::Cancel() { m_bCancelled = true; }

void CExportProgressDialog::paintEvent(QPaintEvent* pEvent)
{
    QDialog::paintEvent(pEvent);
    QPainter painter(this);
    painter.drawText(QRect(10, 10, 230, 25), Qt::AlignCenter, m_strMessage);
    const int nFilled = FilledWidth(m_fCurrent);
    // The fill is drawn before the outline so the frame stays visible on top of it.
    if (nFilled > 0)
        painter.fillRect(QRect(10, 35, nFilled, 20), QColor(Qt::darkGreen));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(33, 33, 33, 255));
    // A stroked rectangle covers its size plus the pen: corners (10, 35) and (239, 54).
    painter.drawRect(QRect(10, 35, 229, 19));
}

void InstallExportProgressPanel(QWidget* pMainWindow)
{
    // The lambda keeps the raw window pointer, so the window must still exist whenever the factory
    // runs. Each call makes a new dialog with that window as its Qt parent.
    CExportManager::GetInstance()->SetProgressPanelFactory(
        [pMainWindow]() -> CExportProgressPanel* { return new CExportProgressDialog(pMainWindow); });
}
