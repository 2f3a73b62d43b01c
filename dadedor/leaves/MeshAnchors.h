#pragma once
// What the mesh leaf kinds (leaf meshes and cards) offer the children that grow on the anchors of
// their mesh level: the placements, the frame of a vertex anchor
// and the colour there. Anchors come from files: every triangle position is checked against the
// skin's index list before a vertex is read.
//
// Plain functions on the node's level-0 skin and the mesh level it was built from; they only
// read the skin and the level.
#include <cstdint>
#include <vector>

#include "dadedor/node_core/AnchorTriangle.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CGenerator;
class CNode;
class CNodeSkin;
struct SChildPlacement;
struct SMeshAnchor;
struct SMeshLod;

// The placements of pGenerator's children on the anchors of lod: its framed anchors (leaf
// references) when bFramed, else its vertex anchors, those of restriction id nRestriction (0:
// all) whose parameter lies in fFirst..fLast, each with its size scalar, sink and pruning drawn
// from the generator's seed and uiSeedKey; with bSides each vertex anchor's flag is its side.
void PlaceOnLevelAnchors(CNode& node, const SMeshLod& lod, bool bFramed, std::vector<SChildPlacement>& vPlacements,
                         CGenerator& generator, uint32_t uiSeedKey, float fFirst, float fLast, int nRestriction,
                         bool bSides = false);

// Anchor -1 of a node asks its parent: the parent's attachment point for the same arguments,
// false without a parent.
bool ParentAttachPoint(const CNode& node, float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                       LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                       const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator, bool bFlag);

// Vertex anchor nAnchorIndex of lod with the corners of its triangle in the skin (bSwap: the
// corners of a turned winding); null when the index or the triangle is not there.
const SMeshAnchor* FindVertexAnchor(const CNodeSkin& skin, const SMeshLod& lod, int nAnchorIndex, bool bSwap,
                                    uint32_t auiCorners[3]);

// The point of anchor a on the triangle of corners auiCorners in the skin, and the unit direction
// from it to the anchor's second point.
LumVector3 AnchorPoint(const CNodeSkin& skin, const uint32_t auiCorners[3], const SMeshAnchor& a,
                       LumVector3& vecDirection);

// The frame of an anchor of direction d on a face of normal n: rows d x n, d and their cross,
// orthonormalized, then turned -90 degrees about y and fAngle quarter turns about z.
LumMatrix3 AnchorFrame(const LumVector3& d, const LumVector3& n, float fAngle);

// The frame of vertex anchor a on the triangle of corners auiCorners (bMirrored: the corners of
// a mirrored mesh), turned by fAngle quarter turns about its direction; vecPoint is the anchor's
// point in the skin (before its anchor offset).
LumMatrix3 VertexAnchorFrame(const CNodeSkin& skin, const uint32_t auiCorners[3], const SMeshAnchor& a, bool bMirrored,
                             float fAngle, LumVector3& vecPoint);

// The vertex colour (0..1 per channel) at vertex anchor nAnchorIndex of lod; false, and black,
// when the anchor or its triangle is not there.
bool VertexAnchorColor(const CNodeSkin& skin, const SMeshLod& lod, int nAnchorIndex, bool bSwap, float afColor[3]);
