#pragma once
// The render modes the image dialogs offer: every ".fx" file below the render-modes folder
// (the application folder + "/../render_modes"), as a path relative to that folder and a
// display name. One list for the whole program, rebuilt by every dialog set-up and thumbnail.
// Folders are walked depth first with their entries sorted by upper-cased name ("_" after the
// letters), so leading underscores order the modes and the list never depends on the order
// the file system lists a folder. GUI thread only.
#include <string>
#include <vector>

#include <QtCore/QString>

struct SRenderModeList
{
    std::vector<std::string> m_vPaths;  // "_Material/____Opacity.fx"
    std::vector<std::string> m_vNames;  // "Material / Opacity"

    // The first entry with the display name, or -1.
    int FindByName(const std::string& name) const;
    int Size() const { return static_cast<int>(m_vPaths.size()); }
};

// The program's list.
SRenderModeList& RenderModes();
// The application's render-modes folder.
QString RenderModesFolder();
// Rebuilds the list from the folder (empty: start over at RenderModesFolder()); a missing folder
// leaves the list empty.
void ScanRenderModes(SRenderModeList& list, const QString& folder = QString());
// The display name of a relative mode path: ".fx" (any case) removed, every "_" removed, every
// "/" shown as " / ".
std::string RenderModeDisplayName(const std::string& relativePath);
