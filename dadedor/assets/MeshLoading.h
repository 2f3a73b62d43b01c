#pragma once
// Turning a mesh asset's files into ready geometry: reader choice by extension, face list
// agreement, orientation and flips, degenerate face removal, winding repair, tangent frames,
// unit scale, boxes, leaf reference snapping and normalised radii. Runs on the calling thread;
// the mesh must not be read by anyone else meanwhile.
#include <string>

#include "dadedor/assets/MeshAsset.h"

// The orientation (code 0..9) and flip (code 0..7) of a mesh as one signed permutation, with
// the number of mirrors (odd orientation, negated axes, flipped normals).
struct SMeshTransform
{
    float m_afRows[9];  // out[i] = sum over j of m_afRows[i * 3 + j] x in[j]
    int m_nMirrors;

    void Apply(const float afIn[3], float afOut[3]) const;
    bool ReversesWinding() const { return (m_nMirrors & 1) != 0; }
};
SMeshTransform BuildMeshTransform(int nOrient, int nFlip, bool bFlipNormals);

// Loads level nLevel (0..2), or all three for -1, of the mesh: an embedded mesh only has its
// face lists brought into agreement (always true); a file mesh is read from its files and
// processed. True when the last level processed loaded; false for any other level number.
// A level that does not load prints "<warning>Mesh [path] failed to load." and is left empty
// with zero boxes.
bool LoadMeshAsset(SMeshAsset& mesh, int nLevel);

// Reads a file into a level with the reader its extension selects (".vxm", ".obj", ".xml";
// anything else goes to the scene reader installed below, the FBX loader of the export layer).
// path is the file path without a selection suffix; the readers take the selection from the
// level's Filename.
void ReadMeshFile(SMeshLod& level, const std::string& path);

// The reader of the mesh files no reader of this library takes: appends the vertices,
// triangles and leaf references of the file at path (the level's Filename holds the selection
// suffix) to the level; false, with the level unchanged, when the file cannot be read (the
// reader then prints why). Called on the loading thread; must be safe on any thread.
using MeshSceneReader = bool (*)(SMeshLod& level, const std::string& path);
// Installs the reader (null: none, such files then fail to load). Once at start-up, before
// any mesh loads.
void InstallMeshSceneReader(MeshSceneReader pfnReader);

// Splits a level file name into its path and its selection suffix: the text after a "#" that
// comes after the name's last "/" ("/data/#trees/leaf.fbx" has none). The suffix is "" without
// one.
void SplitMeshFilename(const std::string& filename, std::string& path, std::string& selection);

// When the tangent or binormal is shorter than 0.1, rebuilds both from the normal. True when
// it replaced them.
bool EnsureTangentFrame(SMeshVertex& vertex);
// Barycentric weights of a point in the triangle (a, b, c); all 0 for a degenerate triangle.
void BarycentricWeights(const float afPoint[3], const float afA[3], const float afB[3], const float afC[3],
                        float& fWeightA, float& fWeightB, float& fWeightC);
// Positions and extents of a level multiplied by (To) or divided by (From) level 0's OrigScale.
void ScaleLodToLod0Units(SMeshAsset& mesh, int nLevel);
void ScaleLodFromLod0Units(SMeshAsset& mesh, int nLevel);
// Drops triangles and quads that name a vertex the level does not have; returns how many.
size_t DropFacesOutsideVertices(SMeshLod& level);
