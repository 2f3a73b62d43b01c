#include "dadedor/render_tools/ImageFileDialog.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QFileDialog>

#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/shell/MainWindow.h"

namespace
{
SaveFileNameHook& Hook()
{
    static SaveFileNameHook s_hook;
    return s_hook;
}
}  // namespace

void SetSaveFileNameHook(SaveFileNameHook hook) { Hook() = std::move(hook); }

QString AskSaveFileName(QWidget* pParent, const QString& caption, const QString& filter, const QString& suggestion,
                        const QString& selectedFilter)
{
    const QString key = QStringLiteral("FilterDirectories/") + filter;
    QSettings settings;
    QString start = suggestion;
    if (QFileInfo(suggestion).fileName() == suggestion)
    {
        const QString folder =
            settings.value(key, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toString();
        start = QDir(folder).filePath(suggestion);
    }
    QString chosen;
    if (Hook())
    {
        chosen = Hook()(caption, filter, start);
    }
    else
    {
        QString selected = selectedFilter;
        chosen = QFileDialog::getSaveFileName(pParent, caption, start, filter, &selected);
    }
    // The question is over: the main window's animation may go on.
    if (MainWindow* pMain = FindMainWindow(pParent))
        pMain->SetRenderInProgress(false);
    if (!chosen.isEmpty())
        settings.setValue(key, QFileInfo(chosen).absolutePath());
    return chosen;
}
