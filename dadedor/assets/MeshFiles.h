#pragma once
// Readers and writers of mesh asset files. Readers append to one level of detail and report
// only the messages stated; whether the level loaded is its caller's check (vertices and faces
// present). Files are untrusted: counts are bounded by the data present and faces that name a
// point or vertex that does not exist are skipped. One file at a time per level; no shared state.
#include <string>

#include "dadedor/assets/MeshAsset.h"

class LumTextScanner;

// Mesh vertex text (".vxm"): a triangle count, then one vertex per line (position, normal,
// texture coordinate, optional second pair and colour); identical vertices are merged.
void ReadMeshVertexText(LumTextScanner& scanner, SMeshLod& level);
// Opens the file with a scanner and reads it into level 0 of the mesh. False when the name is
// empty or the file cannot be opened, true otherwise (also for an empty file).
bool ReadMeshVertexFile(const std::string& fileName, SMeshAsset& mesh);
// Wavefront OBJ from an opened scanner; the selection is the level Filename's "#" suffix.
void ReadObj(LumTextScanner& scanner, SMeshLod& level);
// Raw XML mesh (root "SylvaformRaw", plain or gzip) named by the level's Filename before its
// "#"; the suffix selects an object by name with everything below it.
void ReadRawMesh(SMeshLod& level);
