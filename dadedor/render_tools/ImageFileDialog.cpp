/*
 * Sends a save-file question either to an installed hook or to the main window, the hook winning
 * when both exist, then clears the render flag on that window whether a path was chosen or not.
 */
#include "dadedor/render_tools/ImageFileDialog.h"

#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/shell_interface/ShellWindow.h"

namespace
{
// A function-local static, so the hook is constructed on first use, whatever order static
// initialisers run in.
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
    CShellWindow* pMain = FindMainWindow(pParent);
    QString chosen;
    if (Hook())
    {
        chosen = Hook()(caption, filter, suggestion);
    }
    else if (pMain != nullptr)
    {
        QString selected = selectedFilter;
        chosen = pMain->GetSaveFileName(pParent, caption, filter, suggestion, nullptr, &selected);
    }
    // The question is over: the main window's animation may go on.
    if (pMain != nullptr)
        pMain->SetRenderInProgress(false);
    return chosen;
}
