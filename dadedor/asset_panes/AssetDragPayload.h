#pragma once
// The asset drag of the panes: three signed 32-bit little-endian integers (kind, library
// index, ID) under a MIME format of the kind ("VX_Material", "VX_Mesh", "VX_Roughness",
// "VX_Mask"). The receivers in the tree window and the 3-D view decode the same 12 bytes.
#include <QtCore/QByteArray>

#include "dadedor/tree_model/TreeModel.h"

class QMimeData;
class QWidget;

using SAssetDragPayload = CTreeModel::SAssetDragPayload;

QByteArray EncodeAssetDragPayload(const SAssetDragPayload& payload);
// A new mime data object holding the payload under the format (owned by the caller).
QMimeData* MakeAssetMimeData(const char* pszFormat, const SAssetDragPayload& payload);
// Runs the drag from pSource with the copy action only and the drag cursor of the data folder.
void RunAssetDrag(QWidget* pSource, const char* pszFormat, const SAssetDragPayload& payload);
