#pragma once
// The save-file question of the image dialogs: the main window's file question (its start
// folder, remembered folder and extension rules), after which the main window's
// render-in-progress flag is cleared. Tests and scripted runs answer through the hook instead.
// GUI thread only.
#include <functional>

#include <QtCore/QString>

class QWidget;

// Answers with a path, or empty for a cancelled dialog.
using SaveFileNameHook = std::function<QString(const QString& caption, const QString& filter, const QString& suggestion)>;
// Installs the hook (empty: the file dialog asks again).
void SetSaveFileNameHook(SaveFileNameHook hook);

// MainWindow::GetSaveFileName with selectedFilter preselected; empty when cancelled or when
// there is no main window to ask through.
QString AskSaveFileName(QWidget* pParent, const QString& caption, const QString& filter, const QString& suggestion,
                        const QString& selectedFilter);
