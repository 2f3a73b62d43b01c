/*
 * Shows a shader error message with the shader's source and selects the line the message names.
 * RunShaderErrorDialog() is the entry point: it runs the dialog modally and turns the pressed
 * button into a number for its caller. InstallShaderErrorDialog() hands that function to the
 * shader code as its error presenter. The constructor finds and selects the line, while scrolling
 * to it waits for showEvent().
 */
#include "dadedor/dialogs/ShaderErrorDialog.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QTextBlock>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/3d_display_system/ShaderSources.h"
#include "dadedor/dialogs/CodeEdit.h"

// Holds plain pointers to the widgets. The widgets belong to their Qt parents below the dialog, so
// destroying this struct frees none of them.
struct CShaderErrorDialog::SForm
{
    QVBoxLayout* m_pVerticalLayout = nullptr;
    QGroupBox* m_pErrorBox = nullptr;
    QLabel* m_pError = nullptr;
    QGroupBox* m_pDetailsBox = nullptr;
    CCodeEdit* m_pDetails = nullptr;
    QDialogButtonBox* m_pButtonBox = nullptr;

    void Build(QDialog* pDialog)
    {
        m_pVerticalLayout = new QVBoxLayout(pDialog);
        m_pVerticalLayout->setObjectName("verticalLayout");
        m_pVerticalLayout->setSpacing(4);
        m_pVerticalLayout->setContentsMargins(4, 4, 4, 4);

        m_pErrorBox = new QGroupBox("Error", pDialog);
        m_pErrorBox->setObjectName("groupBox_2");
        auto* pErrorLayout = new QVBoxLayout(m_pErrorBox);
        pErrorLayout->setObjectName("verticalLayout_3");
        pErrorLayout->setSpacing(6);
        pErrorLayout->setContentsMargins(6, 0, 6, 6);
        m_pError = new QLabel("TextLabel", m_pErrorBox);
        m_pError->setObjectName("m_pError");
        pErrorLayout->addWidget(m_pError);
        m_pVerticalLayout->addWidget(m_pErrorBox);

        m_pDetailsBox = new QGroupBox("Shader Source", pDialog);
        m_pDetailsBox->setObjectName("m_pDetailsBox");
        auto* pDetailsLayout = new QVBoxLayout(m_pDetailsBox);
        pDetailsLayout->setObjectName("verticalLayout_2");
        pDetailsLayout->setSpacing(4);
        pDetailsLayout->setContentsMargins(4, 0, 4, 4);
        m_pDetails = new CCodeEdit(m_pDetailsBox);
        m_pDetails->setObjectName("m_pDetails");
        // Without wrapping, one source line is one line on screen, so line numbers and text blocks
        // agree.
        m_pDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_pDetails->setReadOnly(true);
        pDetailsLayout->addWidget(m_pDetails);
        // The stretch of 1 gives extra height to the source, not to the message.
        m_pVerticalLayout->addWidget(m_pDetailsBox, 1);

        // Qt gives Retry the accept role and Abort the reject role, so the two connections below
        // cover both buttons.
        m_pButtonBox = new QDialogButtonBox(QDialogButtonBox::Retry | QDialogButtonBox::Abort, Qt::Horizontal, pDialog);
        m_pButtonBox->setObjectName("buttonBox");
        m_pVerticalLayout->addWidget(m_pButtonBox);
        QObject::connect(m_pButtonBox, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
        QObject::connect(m_pButtonBox, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    }
};

CShaderErrorDialog::CShaderErrorDialog(const QString& message, const QString& source, QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_pForm(new SForm)
{
    if (objectName().isEmpty())
        setObjectName("CShaderErrorDialog");
    m_pForm->Build(this);
    setWindowTitle("Shader Error");
    setWindowModality(Qt::ApplicationModal);
    resize(878, 438);
    m_pForm->m_pError->setText(message);
    m_pForm->m_pDetails->setPlainText(source);
    // Without source only the message is shown, and there is no line to look for.
    if (source.isEmpty())
    {
        m_pForm->m_pDetailsBox->hide();
        return;
    }
    const int nLine = ErrorLineFromMessage(message);
    // A line of 0, or past the last one, names no block: nothing is selected.
    if (nLine < 1 || nLine > m_pForm->m_pDetails->document()->blockCount())
        return;
    m_pForm->m_pDetails->setFocus();
    const QTextBlock block = m_pForm->m_pDetails->document()->findBlockByLineNumber(nLine - 1);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    m_pForm->m_pDetails->setTextCursor(cursor);
}

CShaderErrorDialog::~CShaderErrorDialog() = default;

int CShaderErrorDialog::ErrorLineFromMessage(const QString& message)
{
    const QStringList parts = message.split(QRegularExpression("\\W+"), Qt::SkipEmptyParts);
    int nCandidate = -1;
    int nIntegers = 0;
    for (const QString& part : parts)
    {
        bool bInteger = false;
        const int nValue = part.toInt(&bInteger, 10);
        // A number too large for an int fails the conversion too and is treated as a word.
        if (!bInteger)
        {
            // Drops the candidate but not the count, so "3 main 27" still returns 27 as the second
            // integer.
            nCandidate = -1;
            continue;
        }
        nCandidate = nValue;
        if (++nIntegers == 2)
            break;
    }
    return nCandidate;
}

CCodeEdit* CShaderErrorDialog::Details() const
{
    return m_pForm->m_pDetails;
}

QLabel* CShaderErrorDialog::ErrorLabel() const
{
    return m_pForm->m_pError;
}

QGroupBox* CShaderErrorDialog::DetailsBox() const
{
    return m_pForm->m_pDetailsBox;
}

QDialogButtonBox* CShaderErrorDialog::ButtonBox() const
{
    return m_pForm->m_pButtonBox;
}

// Centring needs the editor's real height, which is settled only once the dialog is shown. The
// cursor stands at the end of the selected line, so a long line may have scrolled the view
// sideways; the bar is put back to show the line starts.
void CShaderErrorDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    m_pForm->m_pDetails->centerCursor();
    m_pForm->m_pDetails->horizontalScrollBar()->setValue(0);
}

int RunShaderErrorDialog(const std::string& message, const std::string& source)
{
    CShaderErrorDialog dialog(QString::fromStdString(message), QString::fromStdString(source),
                              QApplication::activeWindow());
    // Blocks until the user answers: 1 for Retry, 2 for Abort and for a dismissal with Escape.
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

void InstallShaderErrorDialog()
{
    SetShaderErrorPresenter(&RunShaderErrorDialog);
}
