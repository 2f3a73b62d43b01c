#pragma once
// The vertex writer the leaf builders share (leaf meshes, cards, batched leaves): one skin
// vertex per mesh vertex of a mesh level, turned, roughened, scaled, folded, curled and
// twisted, sized, mirrored and placed in the leaf frame, with its wind data, vertex colour and
// side record; and the normal passes that follow it (parent puffiness, puffiness, unify).
//
// Plain functions on a skin the caller owns; the mesh and the curves are only read, so the
// builders of many leaves run on many threads at once. Every noise generator and random
// position is a local.
#include <array>
#include <cstdint>

#include "dadedor/node_core/ValueTable.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CNode;
class CNodeSkin;
class LumBezierSpline;
struct SMeshAsset;
struct SMeshLod;

// A property's profile curve as the leaf code samples it.
using SLeafCurve = SProfileCurve;

// The deformation of one build (defaults: no deformation, unit scale, no wind data).
struct SLeafDeformParams
{
    // Four triples (lower bound, upper bound, value) from the parent's wind query.
    std::array<float, 12> m_afWind = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,
                                      0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f};
    float m_fSize = 1.0f;
    bool m_bUseActualSize = false;
    bool m_bQuads = false;
    // Positions are written relative to this point; it is every vertex's anchor.
    LumVector3 m_vecWindReference;
    float m_fWindScalar = 1.0f;
    SLeafCurve m_windScalarCurve;
    SLeafCurve m_windCrossCurve;
    float m_fPackedWindDirection = 0.0f;
    float m_fWindPhaseA = 0.0f;
    float m_fWindPhaseB = 0.0f;
    int32_t m_nVertexSeed = 0;
    // "Deformation:Vertex:Amount" x leaf size, its curve and the noise frequency.
    float m_fVertexAmount = 0.0f;
    SLeafCurve m_vertexAmountCurve;
    float m_fVertexNoise = 0.25f;
    float m_fCurl = 0.0f;
    float m_fFold = 0.0f;
    SLeafCurve m_foldCurve;
    bool m_bFlipped = false;
    bool m_bWriteLodData = true;
    LumVector3 m_vecSideOffset;
    float m_fGrowthPush = 0.0f;
    bool m_bFallen = false;
    LumVector3 m_vecScale{1.0f, 1.0f, 1.0f};
    float m_fTwist = 0.0f;
    SLeafCurve m_twistCurve;
    float m_fRandomValue = 0.0f;
    float m_fSideConstant = 0.5f;
    const CNode* m_pNode = nullptr;
    bool m_bCross = false;
    LumVector3 m_vecBaseColor;
    LumVector3 m_vecColorValues;
    float m_fMeshContribution = 0.0f;
    bool m_bAddMeshColor = false;
    // Curves of the red, green and blue values and of the mesh contribution.
    SLeafCurve m_aColorCurves[4];
    float m_fLightingSmooth = 0.0f;
    // Leaf position minus the wind reference point.
    LumVector3 m_vecLeafOffset;
};

// Writes skin vertices uiFirst.. (one per vertex of lod) and their side records. The skin must
// hold uiFirst + the level's vertex count vertices. fLodValue and bGeneratorFlag are accepted
// and not used. nWindType 6 clamps the wind weight to 0..1 (else -10..10); 8 takes the red
// channel from the wind scalar when vertex colours are off.
void BuildDeformedLeafMesh(const SMeshAsset& mesh, uint32_t uiFirst, CNodeSkin& skin, float fLodValue,
                           const SMeshLod& lod, const LumMatrix3& matLeaf, const SLeafDeformParams& params,
                           bool bVertexColors, bool bGeneratorFlag, int nWindType);

// The weld ray hint of a parent with a spine (for CNodeChildren::CastRayOnSkin): the spine sample after
// the attach position and the length along the spine there; {-1, 0, 0} without a spine.
void FillLeafWeldHint(const CNode& parent, float fPosition, std::array<int32_t, 3>& hint);

// Bends the normals of a run of vertices away from the anchor A: each frame turns by
// angle(normal, d) x amount toward d = normalize(P + position - A), skipping vertices whose
// squared distance is below 0.001 x size.
void ApplyParentPuffiness(float fAmount, const LumVector3& vecLeafPosition, const LumVector3& vecAnchor, float fSize,
                          CNodeSkin& skin, uint32_t uiFirst, uint32_t uiCount);

// Bends the normals of a run away from the centre of their bounding box, by the angle to the
// outward direction times min(1, distance / (a quarter of the largest box side) x amount).
void ApplyNormalPuffiness(float fAmount, CNodeSkin& skin, uint32_t uiFirst, uint32_t uiCount);
// Reserves skin for uiVertices vertices and copies the triangle indices of mesh level lod and,
// with bQuads, its quad indices (else the skin has none); with bFlipped the winding is turned.
void ReserveLevelSkin(CNodeSkin& skin, const SMeshLod& lod, uint32_t uiVertices, bool bQuads, bool bFlipped);
// Turns the normal, binormal and tangent of uiCount vertices from uiFirst by R.
void TurnVertexFrames(CNodeSkin& skin, uint32_t uiFirst, uint32_t uiCount, const LumMatrix3& R);

// Blends each normal and tangent of a run toward the run's mean by the amount and rebuilds the
// binormal; nothing when either mean vanishes.
void ApplyLightingUnify(float fAmount, CNodeSkin& skin, uint32_t uiFirst, uint32_t uiCount);
