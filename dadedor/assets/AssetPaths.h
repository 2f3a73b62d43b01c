#pragma once
// File paths of assets. In memory a path is absolute and uses '/'; in the model file it is
// stored relative to the model's folder where it can be. Absolute means: begins with '/' or
// "X:" (a path made on Windows, kept as it is and reported missing when not found). A '\' read
// from a file becomes '/'. UTF-8 names are valid. GUI thread (goes through LumSysApp).
#include <map>
#include <string>

// Source path -> stored name of one whole write of the library, so that a file used by several
// assets is copied once.
using AssetCopyMap = std::map<std::string, std::string>;

// False, after "<error>Filename [%s] contains invalid characters", when the name holds a
// control character (below 32, or 127) or bytes that are not valid UTF-8; true otherwise (also
// for the empty name).
bool IsValidAssetFilename(const std::string& fileName);

// '\' to '/'.
std::string NormalizeSlashes(std::string path);
bool IsAbsoluteAssetPath(const std::string& path);

// A path made absolute against a folder ('/' at its end): a leading '*' marks a path to take
// as it stands, absolute paths stay, and so does every path when the folder is empty; the
// result has no "." or ".." parts.
std::string MakePathAbsolute(const std::string& path, const std::string& folder);
// A path relative to a folder ('/' at its end); paths made on Windows ("X:...", "//...") and
// every path when the folder is empty stay as they are.
std::string MakePathRelative(const std::string& path, const std::string& folder);

// A path read from a model file made absolute: slashes normalised, absolute paths unchanged,
// others relative to folder (the model's, MakePathAbsolute) or, when the folder is empty,
// through LumSysApp::MakeAbsolutePath. Empty stays empty.
std::string ResolveStoredAssetPath(const std::string& stored, const std::string& folder = std::string());

// The stored form of an asset path. Without bCopy: the path relative to the model's folder.
// With bCopy: the file is copied into the model's folder under its own name (made unique within
// the write as name_2.ext, name_3.ext, ...), path is rewritten to the copy and the name is
// returned. When the copy fails and the file there is not the same file, path is kept, a
// warning is printed and the path is stored as without bCopy.
std::string StoreAssetFilePath(std::string& path, bool bCopy, AssetCopyMap& copies);
