#pragma once
// Messages of the image libraries (FreeImage and the TIFF library it reads and writes TIFF
// files with) come here instead of the terminal: the last one of the calling thread is kept,
// so that a failed load or save can name its cause. Installed once at start-up, before any
// image is read; the routing holds for the whole process.
#include <string>

void LumRouteImageLibraryMessages();
// The last message an image library gave on this thread since the last clear ("" when none).
std::string LumLastImageLibraryMessage();
void LumClearImageLibraryMessage();
