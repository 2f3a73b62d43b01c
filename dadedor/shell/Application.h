#pragma once
// The application object and the process-wide set-up that main does around it: the Qt
// message handler, the application font and the message-box answers of interactive runs.
// Qt never sees the program's command line.
#include <QtWidgets/QApplication>

// The names that place the settings file: $XDG_CONFIG_HOME/Sylvaform/SylvaformDadedor8.conf
// (~/.config when XDG_CONFIG_HOME is unset).
inline constexpr const char* kOrganisationName = "Sylvaform";
inline constexpr const char* kApplicationName = "SylvaformDadedor8";
inline constexpr const char* kApplicationDisplayName = "Sylvaform Dadedor";

class CApplication : public QApplication
{
    Q_OBJECT

public:
    CApplication();

    // Style and the organisation and application names, for this or any other application
    // object (the tests use their own).
    static void SetUpIdentity();
};

// Prints only fatal Qt messages, as "Fatal: %s\n" on standard output, and then aborts.
void InstallFatalMessageHandler();
// "MS Shell Dlg 2" at 11 pixels, drawn with the free DejaVu Sans.
void InstallApplicationFont();
// Questions of the program become message boxes (GUI thread).
void InstallMessageBoxAnswers();
