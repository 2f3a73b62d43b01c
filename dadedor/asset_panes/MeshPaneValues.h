#pragma once
// How the mesh pane shows and stores a mesh's settings, without widgets: the orientation
// entries, the wind and ripple axes, the statistics line and the export name.
// Pure functions.
#include <string>

struct SMeshAsset;
struct SMeshLod;

// The orientation combo: position 0..9 holds the codes 6, 7, 8, 9, 0, 1, ..., 5.
int OrientCodeAt(int nPosition);
int OrientPositionOf(int nCode);
// The wind combo ("+X", "+Y", "+Z", "-X", "-Y", "-Z"): the axis is Z when z is not 0, else X
// when x is not 0, else Y; plus 3 when that component is negative.
int WindPositionOf(const SMeshAsset& mesh);
void StoreWindPosition(SMeshAsset& mesh, int nPosition);
// The ripple combo ("Normal", "X", "Y", "Z"): Normal when the flag is set, else Y when y is not
// 0, else X when x is not 0, else Z.
int RipplePositionOf(const SMeshAsset& mesh);
void StoreRipplePosition(SMeshAsset& mesh, int nPosition);
// "V:<vertices>  F:<faces>" with "  A:<anchors>" when there are any; faces are quads (four
// indices each) under the quad geometry type, else triangles.
std::string MeshStatsText(const SMeshLod& lod, bool bQuads);
// The suggested export name of a level: its file before the last "." (the mesh's name when that
// is empty) with ".obj".
std::string MeshExportName(const SMeshAsset& mesh, int nLevel);
