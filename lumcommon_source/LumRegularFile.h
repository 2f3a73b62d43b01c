#pragma once
// Input files are opened only when they are regular files: a FIFO, a device or a folder named
// as a mesh or a texture would block the reader or feed it without end.
#include <cstdio>
#include <string>

// True when path names (through symbolic links) a regular file.
bool LumIsRegularFile(const std::string& path);

// Opens path for reading ("r" or "rb") without blocking on what it names; null, with errno
// set (EINVAL for anything but a regular file), when it is not a readable regular file.
FILE* LumOpenRegularFile(const std::string& path, const char* pszMode);

// The same as a blocking read-only descriptor (close-on-exec); -1, with errno set as above.
int LumOpenRegularFd(const std::string& path);
