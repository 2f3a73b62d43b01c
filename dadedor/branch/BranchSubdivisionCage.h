#pragma once
// SBranchCage: the control cage a SubD branch hands to its cage node: cage vertices (one per
// skin vertex, then the attachment ring), cage faces with their quads (the attachment faces
// first, then the branch's own), the hole its parent cut for it (attachment ring, cut faces,
// start point) and the failed-attach flag. Owned by its branch node beside the subdivision
// input; written by the node's compute thread, except the free bytes of the faces and the flags
// of the quads, which a SubD child's placement clears on its parent (children are placed one
// level after their parent, so never together with the parent's own build).
#include <array>
#include <cstdint>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CNode;

struct SCageVertexRecord
{
    LumVector3 m_vecPosition;
    float m_fZero = 0.0f;
    float m_afTexCoords[2] = {0.0f, 0.0f};
    // Detail texture coordinates (the cage node carries the base ones only).
    float m_afDetailTexCoords[2] = {0.0f, 0.0f};
    LumVector3 m_vecTangent;
    LumVector3 m_vecNormal;
    float m_afWind[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afVector[3] = {0.0f, 0.0f, 0.0f};
    float m_fRelaxWeight = 0.0f;
};

// The float slots of one cage face corner.
namespace CageCorner
{
enum : int
{
    POSITION = 0,
    // A direction the SubDiv kind keeps with its corners (the cage node does not read it).
    DIRECTION = 3,
    VECTOR = 9,
    OFFSET = 12,
    RELAX = 15,
    TEXCOORD = 16,
    WIND = 18,
    PARAMETER = 22,
    COUNT = 23
};
}  // namespace CageCorner

struct SCageFaceRecord
{
    CNode* m_pOwner = nullptr;
    float m_fZero = 0.0f;
    // Still part of the surface (not cut away by a child).
    uint8_t m_ucFree = 1;
    // Belongs to the branch's own skin (0 for attachment faces).
    uint8_t m_ucOwn = 1;
    std::array<std::array<float, CageCorner::COUNT>, 4> m_aafCorners{};

    LumVector3 CornerPosition(int k) const
    {
        return {m_aafCorners[k][0], m_aafCorners[k][1], m_aafCorners[k][2]};
    }
    void SetCornerPosition(int k, const LumVector3& p)
    {
        m_aafCorners[k][0] = p.x;
        m_aafCorners[k][1] = p.y;
        m_aafCorners[k][2] = p.z;
    }
};

struct SCageQuadRecord
{
    uint32_t m_auiIndices[4] = {0, 0, 0, 0};
    // 1 when built; 0 when a child cut the face away.
    uint8_t m_ucFlag = 0;
};

struct SBranchCage
{
    // Empties every list, clears both flags.
    void Clear();

    // Evaluated by the cage node; exported in place of the skin.
    CNodeSkin m_cLimitSkin;
    std::vector<SCageFaceRecord> m_vFaces;
    std::vector<SCageQuadRecord> m_vQuads;
    std::vector<SCageVertexRecord> m_vVertices;
    // The boundary of the hole the parent cut for this branch, in walking order.
    std::vector<SCageVertexRecord> m_vAttachRing;
    // The parent's cage face indices cut away for this branch.
    std::vector<uint32_t> m_vCutFaces;
    LumVector3 m_vecStartPoint;
    // The U period of the parent's texture coordinates.
    float m_fRingTexturePeriod = 1.0f;
    // The twelve per-level wind values of the first spine vertex.
    float m_afWind[12] = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,
                          0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f};
    bool m_bFailedAttach = false;
    // Cleared with the failed flag; the cage display colours by it.
    bool m_bAttachShown = false;
};

// How the two SubD kinds cut a hole for a child: the branch grows the hole to whole rows of
// faces and answers 3 when the ray meets no face; the SubDiv kind answers 1 and measures the
// junction angle the other way round.
struct SCageFaceCutOptions
{
    bool m_bRectangular = false;
    int m_nNoHitResult = 3;
    // Negate the angle when (first-vertex direction x U) points along the ray; else U x direction.
    bool m_bDirectionFirst = false;
};

// Cuts the hole a child starting at vecStart (moved onto the hit) asks for into a cage: the faces
// the child's footprint covers are switched off and listed, the hole's boundary is walked from
// the vertex furthest along the hit face's U into vRing, fAngle is the angle from U to that
// vertex. Answers 0 joined, 1 failed (every face as it was), or the no-hit result. The caller
// holds the critical section SylvaBranchCageCut.
int CutCageHole(std::vector<SCageFaceRecord>& vFaces, std::vector<SCageQuadRecord>& vQuads,
                const std::vector<SCageVertexRecord>& vVertices, LumVector3& vecStart, const LumMatrix3& matFrame,
                float fRadius, float fUpperSpread, float fLowerSpread, const SCageFaceCutOptions& options,
                float& fAngle, std::vector<SCageVertexRecord>& vRing, std::vector<uint32_t>& vCutFaces);
// Switches the listed faces back on (indices past either list are skipped) and empties the list.
void RestoreCageFaces(std::vector<SCageFaceRecord>& vFaces, std::vector<SCageQuadRecord>& vQuads,
                      std::vector<uint32_t>& vCutFaces);
