// The raw skin file (.skd) of the material preview meshes: little-endian uint32 vertex count
// n, n vertices of 164 bytes as in memory, uint32 index count m, m uint32 triangle indices.
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QString>

#include <cstring>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumRegularFile.h"
#include "lumcommon_source/LumSysApp.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the raw skin file is read and written as little-endian memory images"
#endif

namespace {

// Reads a count; 0 bytes left reads as 0 (a file may end before its index count), 1 to 3
// bytes left is a cut file.
bool ReadCount(const QByteArray& data, size_t& nPos, uint32_t& uiCount)
{
    // Relies on nPos never passing the end, or the unsigned difference would wrap to a huge value.
    // LoadRawFile checks the remaining length before it moves nPos over the vertices.
    const size_t nLeft = size_t(data.size()) - nPos;
    if (nLeft == 0)
    {
        uiCount = 0;
        return true;
    }
    if (nLeft < sizeof(uint32_t))
        return false;
    std::memcpy(&uiCount, data.constData() + nPos, sizeof(uint32_t));
    nPos += sizeof(uint32_t);
    return true;
}

}  // namespace

// Reads the whole file and checks every count and index before it touches the skin, so a damaged
// file leaves the old mesh in place. An empty file reads as zero vertices and zero indices and
// succeeds; bytes after the last index are ignored.
bool CNodeSkin::LoadRawFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // A FIFO or a device would block the open or never end.
    if (!LumIsRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    file.close();

    // Returns false itself, so that a check can report and leave in one statement.
    auto fail = [&path](const char* pszWhat) {
        LumSysApp::PrintMessage("<error>Skin file \"%s\" is damaged: %s.\n", path.c_str(), pszWhat);
        return false;
    };
    size_t nPos = 0;
    uint32_t n = 0, m = 0;
    if (!ReadCount(data, nPos, n))
        return fail("the vertex count is cut off");
    // Compared in 64 bits: a count of 30,000,000 asks for 4,920,000,000 bytes, which 32 bits could
    // not hold. Passing this check also bounds the memory reserved later by the file's size.
    if (uint64_t(n) * sizeof(CSkinVertex) > uint64_t(data.size()) - nPos)
        return fail("fewer vertices than its vertex count");
    const char* pVertices = data.constData() + nPos;
    nPos += size_t(n) * sizeof(CSkinVertex);
    if (!ReadCount(data, nPos, m))
        return fail("the index count is cut off");
    if (uint64_t(m) * sizeof(uint32_t) > uint64_t(data.size()) - nPos)
        return fail("fewer indices than its index count");
    if (m % 3 != 0)
        return fail("the index count is not a multiple of 3");
    // Copied out first, so that the indices can be checked before the skin's own arrays are
    // overwritten.
    std::vector<uint32_t> indices(m);
    if (m > 0)
        std::memcpy(indices.data(), data.constData() + nPos, sizeof(uint32_t) * m);
    // With n = 4 the indices 0 to 3 pass. With no vertices, a single index is enough to refuse the
    // file.
    for (uint32_t i : indices)
        if (i >= n)
            return fail("an index is not below the vertex count");

    ResetCounts();
    ReserveVertices(n);
    ReserveIndices(m);
    if (n > 0)
        std::memcpy(m_pVertices, pVertices, sizeof(CSkinVertex) * n);
    if (m > 0)
        std::memcpy(m_pIndices, indices.data(), sizeof(uint32_t) * m);
    // The file holds no side records, so they start as zero bytes and take their occlusion from
    // the copy in the vertex.
    for (uint32_t i = 0; i < n; ++i)
    {
        std::memset(static_cast<void*>(&m_pSideRecords[i]), 0, sizeof(CSkinSideRecord));
        m_pSideRecords[i].m_fOcclusion = m_pVertices[i].m_fOcclusion;
    }
    return true;
}

// Writes the layout LoadRawFile reads; side records are not stored. QSaveFile writes to a
// temporary file and replaces the target on commit, so a failed save keeps the previous file.
bool CNodeSkin::SaveRawFile(const std::string& path) const
{
    QSaveFile file(QString::fromStdString(path));
    bool bOk = file.open(QIODevice::WriteOnly);
    // After the first failed or short write, bOk stays false and later calls do nothing. Empty
    // arrays are skipped, so an empty skin becomes just its two zero counts.
    auto put = [&](const void* p, size_t nBytes) {
        if (bOk && nBytes > 0)
            bOk = file.write(static_cast<const char*>(p), qint64(nBytes)) == qint64(nBytes);
    };
    put(&m_uiNumVertices, sizeof(uint32_t));
    put(m_pVertices, sizeof(CSkinVertex) * m_uiNumVertices);
    put(&m_uiNumIndices, sizeof(uint32_t));
    put(m_pIndices, sizeof(uint32_t) * m_uiNumIndices);
    if (bOk)
        bOk = file.commit();
    else
        file.cancelWriting();
    if (!bOk)
        LumSysApp::PrintMessage("<error>Skin file \"%s\" could not be written: %s.\n", path.c_str(),
                                file.errorString().toStdString().c_str());
    return bOk;
}
