/*
 * Builds a small form by hand and runs it as a modal dialog. ShowExportSummaryDialog creates an
 * InputDialog on the stack, whose constructor calls setupUi, so the form's widget pointers are set
 * before the text is filled in. The widgets are children of the dialog and are deleted with it.
 */
#include "dadedor/shell/ExportSummaryDialog.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

void Ui_ExportSummaryDialog::setupUi(QDialog* pDialog)
{
    if (pDialog->objectName().isEmpty())
        pDialog->setObjectName(QStringLiteral("ExportSummaryDialog"));
    pDialog->resize(551, 565);
    verticalLayout = new QVBoxLayout(pDialog);
    verticalLayout->setSpacing(5);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(5, 5, 5, 5);
    m_pText = new QPlainTextEdit(pDialog);
    m_pText->setObjectName(QStringLiteral("m_pText"));
    m_pText->setReadOnly(true);
    m_pText->setTabStopDistance(20);
    verticalLayout->addWidget(m_pText);
    buttonBox = new QDialogButtonBox(pDialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(pDialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    // Matches slots by object name, so it has to follow the setObjectName calls.
    QMetaObject::connectSlotsByName(pDialog);
}

void Ui_ExportSummaryDialog::retranslateUi(QDialog* pDialog)
{
    pDialog->setWindowTitle(QCoreApplication::translate("ExportSummaryDialog", "Export Summary"));
}

void ShowExportSummaryDialog(QWidget* pParent, const std::string& text)
{
    InputDialog<Ui_ExportSummaryDialog> dialog(pParent);
    // Replaces the tab distance of 20 set by setupUi, so it must come after construction.
    dialog.m_pText->setTabStopDistance(25);
    // Plain text, so angle brackets in the summary appear literally and are not read as markup.
    dialog.m_pText->setPlainText(QString::fromStdString(text));
    dialog.exec();
}
