#include "dadedor/asset_panes/MaterialImport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

#include <algorithm>
#include <vector>

#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/MaterialAsset.h"

namespace {

// Name endings of colour maps whose siblings drop the ending ("bark_color.png" beside
// "bark_normal.png").
const char* const kColorEndings[] = {"_basecolor", "_color", "_colour", "_diffuse", "_albedo"};

// The stem without a colour ending, or "" when it has none.
std::string WithoutColorEnding(const std::string& stem)
{
    const QString text = QString::fromStdString(stem);
    for (const char* pszEnding : kColorEndings)
    {
        const QString ending = QString::fromLatin1(pszEnding);
        if (text.size() > ending.size() && text.endsWith(ending, Qt::CaseInsensitive))
            return text.left(text.size() - ending.size()).toStdString();
    }
    return std::string();
}

// The candidate as it is when it exists, else the first file of its folder whose name equals
// its name ignoring case; "" when neither exists.
std::string ExistingIgnoringCase(const std::string& candidate)
{
    const QString path = QString::fromStdString(candidate);
    if (QFileInfo(path).isFile())
        return candidate;
    const QFileInfo info(path);
    const QDir folder = info.dir();
    // Sorted by bytes: the first match does not depend on the locale or the listing's order.
    std::vector<std::string> vNames;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            vNames.push_back(name.toStdString());
    if (vNames.empty())
        return std::string();
    std::sort(vNames.begin(), vNames.end());
    return QDir::cleanPath(folder.filePath(QString::fromStdString(vNames.front()))).toStdString();
}

} // namespace

std::string FindSiblingMap(const std::string& fileName, const std::string& suffix)
{
    if (fileName.empty())
        return std::string();
    if (suffix.empty())
        return QFileInfo::exists(QString::fromStdString(fileName)) ? fileName : std::string();
    const std::string stem = TextBeforeLast(fileName, '.');
    const std::string extension = TextAfterLast(fileName, '.');
    std::string found = ExistingIgnoringCase(stem + suffix + "." + extension);
    if (!found.empty())
        return found;
    // Only the file name's own ending counts, not one in a folder's name.
    const size_t nSlash = stem.find_last_of("/\\");
    const std::string name = nSlash == std::string::npos ? stem : stem.substr(nSlash + 1);
    const std::string base = WithoutColorEnding(name);
    if (base.empty())
        return std::string();
    const std::string folder = nSlash == std::string::npos ? std::string() : stem.substr(0, nSlash + 1);
    return ExistingIgnoringCase(folder + base + suffix + "." + extension);
}

bool ImageHasAlpha(const std::string& fileName)
{
    QImageReader reader(QString::fromStdString(fileName));
    if (!reader.canRead())
        return false;
    // Most formats tell it from their header, without decoding the pixels.
    const QImage::Format eFormat = reader.imageFormat();
    if (eFormat != QImage::Format_Invalid)
        return QImage(1, 1, eFormat).hasAlphaChannel();
    const QImage image = reader.read();
    return !image.isNull() && image.hasAlphaChannel();
}

void InitNewMaterial(SMaterialAsset& material) { material.m_SeasonCurve.Get().SetPreset(1); }

void UseAlphaAsOpacity(SMaterialAsset& material)
{
    const std::string& colorFile = material.m_aMaps[MAP_COLOR].m_sTexFilename;
    SMaterialMap& opacity = material.m_aMaps[MAP_OPACITY];
    if (colorFile.empty() || !opacity.m_sTexFilename.empty() || !ImageHasAlpha(colorFile))
        return;
    opacity.m_sTexFilename = colorFile;
    opacity.m_nTexSource = 4;  // the alpha channel
    opacity.Set(MAP_NEEDS_RELOAD, true);
}
