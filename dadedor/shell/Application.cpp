/*
 * Runs Qt on an argument list built here and supplies process-wide settings: style, names, message
 * handler, font and answer hook. The CApplication constructor applies the style and names through
 * the static SetUpIdentity, which can also be called without a CApplication. Each Install function
 * replaces one global setting, so it stays in force until something sets it again.
 */
#include "dadedor/shell/Application.h"

#include <cstdio>
#include <cstdlib>

#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleFactory>

#include "lumcommon_source/LumQuestion.h"

namespace {

// QApplication keeps a reference to the count and uses the argument array for its whole life, so
// both have static storage.
int s_nArgc = 1;
char s_szProgram[] = "SylvaformDadedor";
char* s_apszArgv[] = {s_szProgram, nullptr};

void FatalOnly(QtMsgType eType, const QMessageLogContext&, const QString& message)
{
    // Once installed, this handler replaces Qt's default output, so debug, info, warning and
    // critical messages are dropped here.
    if (eType != QtFatalMsg)
        return;
    std::printf("Fatal: %s\n", message.toLocal8Bit().constData());
    // abort does not flush stdio buffers; without this the line could be lost when output goes to
    // a pipe or file.
    std::fflush(stdout);
    std::abort();
}

} // namespace

CApplication::CApplication() : QApplication(s_nArgc, s_apszArgv)
{
    SetUpIdentity();
}

void CApplication::SetUpIdentity()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setOrganizationName(QString::fromUtf8(kOrganisationName));
    QCoreApplication::setApplicationName(QString::fromUtf8(kApplicationName));
    // Windows without a title of their own (message boxes, progress) are named after the
    // program, not after its settings name.
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationDisplayName));
}

void InstallFatalMessageHandler()
{
    qInstallMessageHandler(&FatalOnly);
}

void InstallApplicationFont()
{
    QFont::insertSubstitution(QStringLiteral("MS Shell Dlg 2"), QStringLiteral("DejaVu Sans"));
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    font.setPixelSize(11);
    QApplication::setFont(font);
}

void InstallMessageBoxAnswers()
{
    LumSetAnswerHook([](const SLumQuestion& question) {
        QMessageBox box(question.m_eIcon == SLumQuestion::EIcon::Information ? QMessageBox::Information
                                                                             : QMessageBox::Warning,
                        QString::fromStdString(question.m_sTitle), QString::fromStdString(question.m_sText));
        box.setInformativeText(QString::fromStdString(question.m_sInformativeText));
        // Buttons are stored in question order, so a button's index is the answer returned for it.
        std::vector<QAbstractButton*> vButtons;
        for (const std::string& text : question.m_vButtons)
            vButtons.push_back(box.addButton(QString::fromStdString(text), QMessageBox::AcceptRole));
        const int nDefault = question.m_nDefaultAnswer;
        // A negative escape answer means the default one: default 1 and escape -1 make Escape
        // answer 1.
        const int nEscape = question.m_nEscapeAnswer >= 0 ? question.m_nEscapeAnswer : nDefault;
        if (nDefault >= 0 && nDefault < static_cast<int>(vButtons.size()))
            box.setDefaultButton(static_cast<QPushButton*>(vButtons[nDefault]));
        if (nEscape >= 0 && nEscape < static_cast<int>(vButtons.size()))
            box.setEscapeButton(vButtons[nEscape]);
        box.exec();
        for (size_t i = 0; i < vButtons.size(); ++i)
        {
            if (box.clickedButton() == vButtons[i])
                return static_cast<int>(i);
        }
        // Reached when the clicked button is not in the list, for example when the question had no
        // buttons.
        return nEscape;
    });
}
