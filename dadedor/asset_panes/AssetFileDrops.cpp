/*
 * Tests and converts the URLs of a drag as library text made by PaneText.
 */
#include "dadedor/asset_panes/AssetFileDrops.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>

#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/assets/AssetText.h"

bool DropPassesFilter(const QMimeData* pData, const std::string& filter)
{
    if (pData == nullptr || !pData->hasUrls())
        return false;
    for (const QUrl& url : pData->urls())
    {
        // "/a/Leaf.PNG" is searched as "*.png", so the filter has to spell its extensions in lower
        // case; one URL that fails rejects the whole drop.
        std::string extension = TextAfterLast(PaneText(url.toLocalFile()), '.');
        MakeLowerCase(extension);
        if (filter.find("*." + extension) == std::string::npos)
            return false;
    }
    return true;
}

std::vector<std::string> DroppedFiles(const QMimeData* pData)
{
    std::vector<std::string> files;
    if (pData == nullptr)
        return files;
    for (const QUrl& url : pData->urls())
        files.push_back(PaneText(url.toLocalFile()));
    return files;
}

// The extension is cut first, then the folder, with either slash as separator.
std::string AssetNameFromFile(const std::string& path) { return TextAfterLastOfOrAll(TextBeforeLast(path, '.'), "/\\"); }
