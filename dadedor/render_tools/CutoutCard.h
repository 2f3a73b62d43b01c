#pragma once
// The cutout editor's geometry without GL: the triangulation of an edited cutout (its outline
// mesh and, with a tessellation, its refined mesh) and the flat card a save writes into a mesh
// level: positions centred on the pivot and turned by the fold angle, optionally two-sided,
// texture coordinates, vertex colours from the colour grid, tangent frames, anchors and bounds.
// Also the checks that make a cutout record read from a model file safe to edit.
#include <cstdint>
#include <vector>

#include "lumcommon_source/LumVector.h"

struct SMeshLod;

// The editor's working copy of one level's cutout. Points are image coordinates (0..1, y up).
struct SCutoutEdit
{
    std::vector<LumVector3> m_vPoints;        // the outline, without the pivot
    float m_fPivotX = 0.5f;
    float m_fPivotY = 0.25f;
    std::vector<uint32_t> m_vMaskWords;       // packed mask, 32 bits a word, least significant first
    int m_nMaskBits = 0;                      // a square grid: side trunc(sqrt(m_nMaskBits))
    std::vector<uint32_t> m_vColors;          // packed R, G, B, A bytes (red lowest), square grid
    std::vector<LumVector3> m_vAnchorPoints;  // position, handle, position, handle, ...
    std::vector<int> m_vAnchorIds;            // one per anchor, 1..5
    std::vector<int> m_vAnchorSides;          // one per anchor: 0 automatic, 1 left, 2 right
    float m_fAngle = 0.0f;                    // fold direction, radians
    bool m_bImproveFolding = false;
    bool m_bDoubleSided = false;
    float m_fTessellation = 0.0f;             // 0..1
};

// What the triangulation sees of the material under the cutout.
struct SCutoutBackdrop
{
    bool m_bHasMaterial = false;
    float m_fMaterialWidth = 1.0f;   // the material's Width and Height
    float m_fMaterialHeight = 1.0f;
    const uint32_t* m_pCoverage = nullptr;  // W x H packed bits, set where opaque; may be null
    int m_nCoverageWidth = 0;
    int m_nCoverageHeight = 0;
};

struct SCutoutMesh
{
    std::vector<LumVector3> m_vPoints;  // image coordinates, z 0
    std::vector<int> m_vIndices;        // counter-clockwise triples
};

struct SCutoutMeshes
{
    SCutoutMesh m_outline;
    SCutoutMesh m_tessellated;  // empty unless the tessellation is above 0
    bool m_bTessellated = false;
    // The mesh a save writes and the label counts: the tessellated one when there is one.
    const SCutoutMesh& Result() const { return m_bTessellated ? m_tessellated : m_outline; }
};

// The refinement count of a tessellation t (0..1): floor(t^2 x 5000), 0..5000.
int CutoutRefineCount(float fTessellation);

// Triangulates the cutout: outline points in order, triangles with a virtual corner dropped,
// the mask (strict) and the coverage (loose) applied, the fold line conformed to when asked,
// then refinement and the fold line again when the tessellation is above 0.
void TriangulateCutout(const SCutoutEdit& edit, const SCutoutBackdrop& backdrop, SCutoutMeshes& meshes);

// Writes the cutout record of edit and its card into lod: the record fields, vertices,
// triangles (quads emptied), anchors, Extents, OrigExtents and OrigScale. The caller records
// the undo step, marks the mesh embedded and lets the library reprocess it afterwards.
// meshes receives the triangulation used.
void WriteCutoutCard(const SCutoutEdit& edit, const SCutoutBackdrop& backdrop, SMeshLod& lod, SCutoutMeshes& meshes);

// Reads a level's cutout record into an editable copy that never indexes past a list: points
// outside 0..1 are clamped (NaN becomes 0), a mask or colour grid whose count is not a square
// (or is empty) becomes the default 256 x 256 grid (all set; all white), anchor lists are cut
// to the shortest of positions / 2, ids and sides; NaN angles and tessellations become 0.
void ReadCutoutForEditing(const SMeshLod& lod, SCutoutEdit& edit);

// Clamps a point into the image square (NaN becomes 0, z becomes 0).
LumVector3 ClampToImage(const LumVector3& p);
// True when n is a positive perfect square.
bool IsSquareCount(size_t n);

// Packs and unpacks the mask bits (bit k in word k / 32 at position k % 32).
std::vector<uint32_t> PackMaskBits(const std::vector<bool>& bits);
std::vector<bool> UnpackMaskBits(const std::vector<uint32_t>& words, int nBits);
