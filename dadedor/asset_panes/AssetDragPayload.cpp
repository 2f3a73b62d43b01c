/*
 * Turns an asset reference into 12 bytes and runs a Qt drag with them: RunAssetDrag gets its data
 * from MakeAssetMimeData, which gets the bytes from EncodeAssetDragPayload.
 */
#include "dadedor/asset_panes/AssetDragPayload.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include "dadedor/asset_panes/AssetPaneServices.h"

namespace {

void AppendLittleEndian(QByteArray& bytes, int32_t nValue)
{
    // The unsigned copy keeps the shifts free of sign extension: -1 gives FF FF FF FF and 258
    // gives 02 01 00 00, on a host of either byte order.
    const uint32_t u = static_cast<uint32_t>(nValue);
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((u >> (8 * i)) & 0xFFu));
}

} // namespace

QByteArray EncodeAssetDragPayload(const SAssetDragPayload& payload)
{
    QByteArray bytes;
    bytes.reserve(12);
    AppendLittleEndian(bytes, payload.m_nKind);
    AppendLittleEndian(bytes, payload.m_nLibraryIndex);
    AppendLittleEndian(bytes, payload.m_nAssetId);
    return bytes;
}

QMimeData* MakeAssetMimeData(const char* pszFormat, const SAssetDragPayload& payload)
{
    auto* pData = new QMimeData;
    pData->setData(QString::fromLatin1(pszFormat), EncodeAssetDragPayload(payload));
    return pData;
}

void RunAssetDrag(QWidget* pSource, const char* pszFormat, const SAssetDragPayload& payload)
{
    auto* pDrag = new QDrag(pSource);
    pDrag->setDragCursor(QPixmap(QString::fromStdString(DragCursorFile())), Qt::CopyAction);
    // The drag takes ownership of the mime data, so it is not deleted here.
    pDrag->setMimeData(MakeAssetMimeData(pszFormat, payload));
    pDrag->exec(Qt::CopyAction);
}
