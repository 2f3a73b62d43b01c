#pragma once
// The modal "Shader Error" dialog: the message above, the source given to the compiler below
// with the line the compiler named selected, and the buttons Retry (accept) and Abort (reject).
// InstallShaderErrorDialog makes ShowShaderErrorDialog use it (the program's window calls it
// at start-up; tests and batch mode answer through the answer hook instead). GUI thread only.
#include <QtWidgets/QDialog>

#include <memory>
#include <string>

class CCodeEdit;
class QDialogButtonBox;
class QGroupBox;
class QLabel;

class CShaderErrorDialog : public QDialog
{
    Q_OBJECT

public:
    CShaderErrorDialog(const QString& message, const QString& source, QWidget* pParent = nullptr);
    ~CShaderErrorDialog() override;

    // The line (counted from 1) that a compiler message names: the second integer among its
    // words, else the last word when that is an integer, else -1.
    static int ErrorLineFromMessage(const QString& message);

    CCodeEdit* Details() const;
    QLabel* ErrorLabel() const;
    QGroupBox* DetailsBox() const;
    QDialogButtonBox* ButtonBox() const;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    struct SForm;
    std::unique_ptr<SForm> m_pForm;
};

// Shows the dialog modally over the active window: 1 for Retry, 2 for Abort or closing.
int RunShaderErrorDialog(const std::string& message, const std::string& source);
// Installs RunShaderErrorDialog as the presenter of ShowShaderErrorDialog.
void InstallShaderErrorDialog();
