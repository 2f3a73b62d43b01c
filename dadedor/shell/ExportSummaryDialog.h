#pragma once
// The export summary dialog: one read-only text box with the summary and an OK button. Modal;
// interactive mode only (batch mode prints the summary instead). GUI thread.
#include <string>

#include <QtGui/QIcon>
#include <QtWidgets/QDialog>

class QDialogButtonBox;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

// The form of the dialog, as a form file would build it.
class Ui_ExportSummaryDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Builds the widgets into the dialog and connects the buttons to accept and reject.
    void setupUi(QDialog* pDialog);
    void retranslateUi(QDialog* pDialog);
};

// A dialog with only the title-bar and system-menu hints and the program's icon, holding the
// form TForm.
template <class TForm>
class InputDialog : public QDialog, public TForm
{
public:
    explicit InputDialog(QWidget* pParent) : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    {
        setWindowIcon(QIcon(":/APP_ICON"));
        this->setupUi(this);
    }
};

// Shows the text in a new modal summary dialog (parent may be null) and returns when it is
// closed; the dialog is destroyed then.
void ShowExportSummaryDialog(QWidget* pParent, const std::string& text);
