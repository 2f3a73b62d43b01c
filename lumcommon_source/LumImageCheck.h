#pragma once
// Checks of an image file before it is decoded: the size its header claims against the memory
// the process can still take, and, for Targa files, whether the pixel data is all there (the
// decoder would make up the missing rows).
#include <cstddef>
#include <string>

// Why the image file cannot be decoded here ("it claims 65535 x 65535 pixels, ..."); empty
// when it may be. nFreeImageFormat is the file's FREE_IMAGE_FORMAT.
std::string LumImageFileProblem(const std::string& path, int nFreeImageFormat);

// LumImageFileProblem as a warning naming the file; true when the file may be decoded.
bool LumImageFileFits(const std::string& path, int nFreeImageFormat);
