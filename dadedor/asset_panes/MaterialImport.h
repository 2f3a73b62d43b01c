#pragma once
// The library side of making materials from image files, without widgets: which files beside
// an image are its other maps, whether the image carries its own opacity, and the settings a
// material made in the panes starts with. GUI thread (reads the file system).
#include <string>

struct SMaterialAsset;

// The map beside fileName that carries the suffix ("_Normal", "_Opacity", ...), or "" when
// there is none. Tried in order: the name before the last '.' with the suffix, then '.' and
// the text after the last '.' (with an empty suffix, fileName itself); then, for a colour map
// named like "leaf_color.png" ("_color", "_colour", "_diffuse", "_albedo" or "_basecolor" at
// the end of the name, any case), the same without that ending ("leaf_normal.png"). Each name
// is taken as it is when that file exists, else the first name of the folder (in name order)
// that equals it ignoring letter case.
std::string FindSiblingMap(const std::string& fileName, const std::string& suffix);

// True when the image file can be read and has an alpha channel.
bool ImageHasAlpha(const std::string& fileName);

// What a material made in the panes starts with: the season curve constant at 1, so that it
// passes the season test at every season value.
void InitNewMaterial(SMaterialAsset& material);

// After the sibling maps of an import are stored: an image with an alpha channel whose
// material found no opacity map of its own becomes its opacity map too, read from its alpha.
void UseAlphaAsOpacity(SMaterialAsset& material);
