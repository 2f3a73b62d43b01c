#pragma once
// The subdivision surface of a cage node, as plain data and free functions so that each step
// is testable on its own: the weld of the sources' quads into one cage (on a grid of the weld
// tolerance), the offsets and the relaxation, the four topology checks, the Catmull-Clark
// refinement (OpenSubdiv Far, uniform) and the evaluation of the refined quads into output
// vertices per source and part. No node, GL or message sink here; the cage node drives them.
//
// Threads: every function writes only its arguments; the refinement installs OpenSubdiv's
// process-wide error callback once (thread-safe) and reads errors per thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dadedor/branch/BranchSubdivisionCage.h"
#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumVector.h"

// The quad record a source hands its cage: owner (the source), part (the source's skin that
// receives the face, in m_fZero), active byte (m_ucFree) and four corners of 23 floats
// (CageCorner: position 0-2, final offset 9-11, pre-relax offset 12-14, relax weight 15, the
// seven face-varying values 16-22).
using SSubdivisionFace = SCageFaceRecord;

namespace Subdivision {

// Corners closer than this on every axis are one cage point.
constexpr float kWeldTolerance = 0.00001f;
// Nine face-varying floats per face vertex: input index, cage quad index, the seven values.
constexpr int kFaceVaryingWidth = 9;
// The refined face count a cage may reach; the level is lowered to stay below it.
constexpr size_t kMaxRefinedFaces = size_t(4) << 20;
constexpr int kMaxLevel = 12;
// Relax iterations.
constexpr int kRelaxIterations = 10;

// One source's faces as the cage reads them.
struct SInputFaces
{
    const std::vector<SSubdivisionFace>* m_pFaces = nullptr;
};

struct SPointAccumulator
{
    LumVector3 m_vFinalSum;
    int32_t m_nFinalCount = 0;
    LumVector3 m_vPreSum;
    int32_t m_nPreCount = 0;
    float m_fWeight = 0.0f;
};

// The welded cage.
struct SCage
{
    std::vector<LumVector3> m_vPoints;
    std::vector<int32_t> m_vFaceVertices;   // four cage-point indices per quad
    std::vector<int32_t> m_vFaceInputs;     // per quad, its input's index
    std::vector<const SSubdivisionFace*> m_vFaceRecords;
    std::vector<SPointAccumulator> m_vAccumulators;
    float m_fMaxWeight = 0.0f;

    size_t QuadCount() const { return m_vFaceVertices.size() / 4; }
    void Clear();
};

// Welds the active faces of the inputs, in input order then face order, into the cage.
// Corners whose positions differ by at most kWeldTolerance on every axis (in float) share a
// point; the result does not depend on the order in which equal-cell points arrive beyond the
// first-come numbering. Non-finite corners never weld with another.
void WeldFaces(const std::vector<SInputFaces>& vInputs, SCage& cage);

// Moves each point by the mean of its non-zero pre-relax offsets.
void ApplyPreRelaxOffsets(SCage& cage);
// Each weight becomes curve(weight / W) when W > 0 (curve null: unchanged); then, with
// fStrength > 0, kRelaxIterations rounds of moving each point toward the mean of its quad
// neighbours by strength x weight.
void RelaxCage(SCage& cage, float fStrength, const std::function<float(float)>& curve);
// Moves each point by the mean of its final offsets.
void ApplyFinalOffsets(SCage& cage);

// The topology checks on our own half-edge map, quad by quad in order.
struct SCheckResult
{
    // The first quad that failed (every later quad is left out too); -1 when the cage is sound.
    int64_t m_nFirstFailed = -1;
    // The distinct messages (the constants below) in the order first met.
    std::vector<const char*> m_vMessages;
    bool m_bSelfConnection = false;
    LumVector3 m_vSelfConnectionPoint;
};
SCheckResult CheckCage(const SCage& cage);

extern const char* const kMessageMissingVertex;
extern const char* const kMessageSelfConnection;
extern const char* const kMessageNonManifold;
extern const char* const kMessageFlipped;

// The highest level not above nLevel (and kMaxLevel) at which the cage's quads stay within
// uiLimit refined faces; negative levels give 0.
int BoundedLevel(int nLevel, size_t uiQuads, size_t uiLimit = kMaxRefinedFaces);

// A refined (or unrefined) surface: positions, four face vertices per quad, nine
// face-varying floats per face vertex.
struct SRefinedMesh
{
    std::vector<LumVector3> m_vPositions;
    std::vector<int32_t> m_vFaceVertices;
    std::vector<float> m_vFaceVarying;
    size_t QuadCount() const { return m_vFaceVertices.size() / 4; }
};

// The cage itself as the surface: each quad one output quad.
void MeshFromCage(const SCage& cage, SRefinedMesh& out);
// Catmull-Clark refinement of the cage to the level (boundary edges interpolated, face-varying
// values linear everywhere). False, with the reason in error, when OpenSubdiv reports an error
// or makes no refiner; out is then undefined.
bool RefineCage(const SCage& cage, int nLevel, SRefinedMesh& out, std::string& error);

// What the evaluation needs of one input (a source).
struct SEvaluationInput
{
    bool m_bHasSource = false;
    std::array<float, 12> m_afWind{};
    int m_nWindLevel = -1;
};

// The output of one input for one part: vertices and quads (four indices each).
struct SPartOutput
{
    std::vector<CSkinVertex> m_vVertices;
    std::vector<uint32_t> m_vQuads;
};
struct SInputOutput
{
    SPartOutput m_aParts[2];
};

// Writes the refined surface into per-input outputs (one per entry of vInputs): normals and
// binormals from the quads per part, texture coordinates and wind from the face-varying data,
// vertices shared within an input and part where all 41 floats are equal. vFaceRecords gives
// the part of each cage quad. False ("invalid surface") when a face vertex names a position,
// input or cage quad outside their lists, or an input without a source; outputs are then
// untouched.
bool EvaluateSurface(const SRefinedMesh& mesh, const std::vector<const SSubdivisionFace*>& vFaceRecords,
                     const std::vector<SEvaluationInput>& vInputs, int nWindType,
                     std::vector<SInputOutput>& vOutputs);

}  // namespace Subdivision
