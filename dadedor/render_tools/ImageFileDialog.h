#pragma once
// The save-file question of the image dialogs: the start folder is the one remembered under
// "FilterDirectories/" + the filter text (the documents folder at first), a bare suggested file
// name is put behind it, and the chosen file's folder is remembered again. The main window's
// render-in-progress flag is cleared when the question ends. Tests and scripted
// runs answer through the hook instead of the file dialog. GUI thread only.
#include <functional>

#include <QtCore/QString>

class QWidget;

// Answers with a path, or empty for a cancelled dialog.
using SaveFileNameHook = std::function<QString(const QString& caption, const QString& filter, const QString& suggestion)>;
// Installs the hook (empty: the file dialog asks again).
void SetSaveFileNameHook(SaveFileNameHook hook);

QString AskSaveFileName(QWidget* pParent, const QString& caption, const QString& filter, const QString& suggestion,
                        const QString& selectedFilter);
