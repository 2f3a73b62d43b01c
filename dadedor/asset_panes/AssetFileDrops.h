#pragma once
// File drops on the asset panes: which dragged URLs a pane takes (by their extension in a
// file-dialog filter), their local files as library text and the asset name made from a file.
// GUI thread (reads QMimeData).
#include <string>
#include <vector>

class QMimeData;

// True when the data carries URLs and, for each, "*." with the lower-cased text after the last
// "." of its local file name occurs in the filter (a plain substring test).
bool DropPassesFilter(const QMimeData* pData, const std::string& filter);
// The local file names of the URLs in order (UTF-8; empty for a URL that names no local file).
std::vector<std::string> DroppedFiles(const QMimeData* pData);
// The file name without folder and extension: "/a/leaf_big.obj" gives "leaf_big".
std::string AssetNameFromFile(const std::string& path);
