/*
 * Fills a list of render modes from a folder tree and finds entries by display name.
 * ScanRenderModes empties the list, settles the start folder and hands it to the recursive
 * ScanFolder, which appends a path and its RenderModeDisplayName together, so one index serves
 * both vectors. An index into the shared list from RenderModes() holds only until the next scan.
 */
#include "dadedor/render_tools/RenderModeList.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "lumcommon_source/LumSysApp.h"

namespace
{
void ScanFolder(SRenderModeList& list, const QDir& root, const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::NoDotAndDotDot,
                          QDir::NoSort);
    // Upper-casing puts "_" (0x5F) after "Z" (0x5A); against "a" (0x61) it would come first. Names
    // that differ just in case fall back to the exact name, as std::sort keeps no order among
    // equals.
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QString ua = a.fileName().toUpper(), ub = b.fileName().toUpper();
        return ua != ub ? ua < ub : a.fileName() < b.fileName();
    });
    for (const QFileInfo& entry : entries)
    {
        const QString path = dir.absolutePath() + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
        {
            ScanFolder(list, root, path);
            continue;
        }
        const int nDot = entry.fileName().lastIndexOf(QLatin1Char('.'));
        // Without the test for -1, mid(0) would return the whole name and a file called just "fx"
        // would be listed.
        if (nDot < 0 || entry.fileName().mid(nDot + 1).toUpper() != QLatin1String("FX"))
            continue;
        const std::string relative = root.relativeFilePath(path).toStdString();
        list.m_vPaths.push_back(relative);
        list.m_vNames.push_back(RenderModeDisplayName(relative));
    }
}
}  // namespace

int SRenderModeList::FindByName(const std::string& name) const
{
    // Two paths can share a display name: "A_B.fx" and "AB.fx" both show as "AB".
    const auto it = std::find(m_vNames.begin(), m_vNames.end(), name);
    return it == m_vNames.end() ? -1 : static_cast<int>(it - m_vNames.begin());
}

SRenderModeList& RenderModes()
{
    static SRenderModeList s_list;
    return s_list;
}

QString RenderModesFolder()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const std::string folder = pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
    return QDir(QString::fromStdString(folder + "/../render_modes")).absolutePath();
}

void ScanRenderModes(SRenderModeList& list, const QString& folder)
{
    list.m_vPaths.clear();
    list.m_vNames.clear();
    const QString start = folder.isEmpty() ? RenderModesFolder() : QDir(folder).absolutePath();
    ScanFolder(list, QDir(start), start);
}

std::string RenderModeDisplayName(const std::string& relativePath)
{
    std::string name = relativePath;
    // For a shorter name size() - 3 would wrap around and substr would throw.
    if (name.size() >= 3)
    {
        std::string tail = name.substr(name.size() - 3);
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
        if (tail == ".fx")
            name.resize(name.size() - 3);
    }
    std::string shown;
    for (char c : name)
    {
        if (c == '_')
            continue;
        if (c == '/')
            shown += " / ";
        else
            shown += c;
    }
    return shown;
}
