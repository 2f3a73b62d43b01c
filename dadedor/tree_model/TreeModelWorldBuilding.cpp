// The world-building export: the proxy instances of the model, repeated over a centred square
// grid of tiles, as VWA or VXF text.
#include <QtCore/QByteArray>
#include <QtCore/QSaveFile>
#include <QtCore/QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/WorldBuilding.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Cuts at the last separator of either kind, so "a/b\c" gives "c". A text without a separator
// comes back whole, and one that ends in a separator gives an empty string.
std::string AfterLastSlash(const std::string& text)
{
    const size_t i = text.find_last_of("/\\");
    return i == std::string::npos ? text : text.substr(i + 1);
}

void Print(const std::string& text) { LumSysApp::PrintMessage("%s", text.c_str()); }

}  // namespace

// The result ends in a line break of its own, so text appended after it starts on a new line.
std::string FormatExtents(const LumVector3& vecMin, const LumVector3& vecMax)
{
    return "{ min:" + PointToString(vecMin) + "\n" + "  max:" + PointToString(vecMax) + " }\n";
}

// Checks come before the file is opened, so a refused export leaves an existing target untouched.
// The return value is false for a missing root, an unknown format, too many instances or a failed
// write.
bool CTreeModel::ExportWorldBuilding(const std::string& path, int nNameSource, int nTiles, int nFormat)
{
    if (m_pRootNode == nullptr)
        return false;
    Print("Exporting [" + path + "]...\n\n");
    const size_t uSlash = path.find_last_of("/\\");
    // The folder keeps its trailing separator; a bare file name gives an empty folder.
    const std::string folder = uSlash == std::string::npos ? std::string() : path.substr(0, uSlash + 1);
    ProxyInstanceMap map;
    LumBoundingBox box;
    CollectWorldBuilding(*m_pRootNode, map, nNameSource, box, folder, GetDrawFlags());

    // An invalid box leaves the tile size at zero, and all copies of a record then land on the
    // same spot.
    float W = 0.0f;
    float D = 0.0f;
    if (box.IsValid())
    {
        W = box.m_vecMax.x - box.m_vecMin.x;
        D = box.m_vecMax.y - box.m_vecMin.y;
    }
    const int T = std::clamp(nTiles, 1, 100000);
    // An odd number of tiles per side keeps the original tile in the middle. With nTiles 2 and W
    // 10, C is 3 and x0 is -10, so the copies are shifted by -10, 0 and 10.
    const int C = 2 * T - 1;
    const float x0 = -static_cast<float>(T - 1) * W;
    const float y0 = -static_cast<float>(T - 1) * D;
    Print("tile: " + LumPrintG(W) + " " + LumPrintG(D) + "\n\n");
    Print("extents: " + FormatExtents(box.m_vecMin, box.m_vecMax) + "\n\n");

    if (map.empty())
    {
        // An empty map is tested before the format, so it counts as success whatever nFormat is,
        // and no file is written.
        Print("<warning> No world building data available.\n");
        Print("\ndone [exported 0 trees].\n");
        return true;
    }
    if (nFormat != 0 && nFormat != 1)
    {
        Print("<error> Unknown world building format " + LumPrintInt(nFormat) + ".\n");
        return false;
    }
    // Counted in 64 bits before anything is written: C^2 alone reaches 4e10.
    const uint64_t uTiles = static_cast<uint64_t>(C) * static_cast<uint64_t>(C);
    uint64_t uTotal = 0;
    for (const auto& entry : map)
    {
        const uint64_t n = entry.second.size();
        // Dividing the remaining room avoids the overflow that n * uTiles could cause. uTiles is
        // at least 1, and uTotal never passes the limit, so the subtraction cannot wrap. With a
        // limit of 1000, 900 already counted and 25 tiles, four records still fit and a fifth is
        // refused.
        if (n > (kMaxWorldBuildingInstances - uTotal) / uTiles)
        {
            Print("<error> The world building export would write more than " + LumPrintInt(static_cast<long long>(kMaxWorldBuildingInstances)) +
                  " instances; choose fewer tiles.\n");
            return false;
        }
        uTotal += n * uTiles;
    }

    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    {
        Print("<error> Could not open [" + path + "] for writing.\n");
        return false;
    }
    uint64_t uWritten = 0;
    bool bWriteFailed = false;
    for (const auto& entry : map)
    {
        const std::string& name = entry.first;
        const std::vector<ProxyInstance>& vRecords = entry.second;
        const uint64_t M = static_cast<uint64_t>(vRecords.size()) * uTiles;
        // Format 1 names the block by the last path part alone, format 0 by the full name in
        // quotes. The instance count follows on its own line in both.
        std::string text = nFormat == 1 ? AfterLastSlash(name) + "\n" : "\"" + name + "\"\n";
        text += LumPrintInt(static_cast<long long>(M)) + "\n";
        for (const ProxyInstance& r : vRecords)
        {
            // The heading in radians of the vector in r[3] and r[4]; format 1 writes it negated.
            // For r[3] = 0 and r[4] = 1 it is about 1.5708, written as -1.5708.
            const float A = std::atan2(r[4], r[3]);
            for (int i = 0; i < C; ++i)
            {
                const float x = r[0] + static_cast<float>(i) * W + x0;
                for (int j = 0; j < C; ++j)
                {
                    const float y = r[1] + static_cast<float>(j) * D + y0;
                    text += LumPrintG(x) + " " + LumPrintG(y) + " " + LumPrintG(r[2]) + " ";
                    if (nFormat == 1)
                        text += LumPrintG(-A) + " " + LumPrintG(r[12]) + "\n";
                    else
                    {
                        // The order of the indices is the column order of format 0: elements 9 to
                        // 11 come before 3 to 5, and element 12 closes the line.
                        for (int k : {9, 10, 11, 3, 4, 5})
                            text += LumPrintG(r[k]) + " ";
                        text += LumPrintG(r[12]) + "\n";
                    }
                }
            }
        }
        text += "\n";
        // Each name's block goes out in one write; a short count is treated as a failure and ends
        // the loop.
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        {
            bWriteFailed = true;
            break;
        }
        uWritten += M;
        Print(LumPrintInt(static_cast<long long>(M)) + "\t" + AfterLastSlash(name) + "\n");
    }
    // The target is replaced only by a complete file.
    if (bWriteFailed || !file.commit())
    {
        // A failed write skips commit, so the pending content has to be dropped here.
        file.cancelWriting();
        Print("<error> Could not write [" + path + "]: " + file.errorString().toStdString() + "\n");
        return false;
    }
    Print("\ndone [exported " + LumPrintInt(static_cast<long long>(uWritten)) + " trees].\n");
    return true;
}
