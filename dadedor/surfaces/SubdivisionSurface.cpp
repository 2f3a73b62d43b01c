#include "dadedor/surfaces/SubdivisionSurface.h"

#include <opensubdiv/far/error.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace Subdivision {

const char* const kMessageMissingVertex =
    "0Subdivision error: an edge was specified that connected a nonexistent vertex";
const char* const kMessageSelfConnection =
    "0Subdivision error: An edge was specified that connected a vertex to itself";
const char* const kMessageNonManifold =
    "0Subdivision error: a non-manifold edge incident to more than 2 faces was found";
const char* const kMessageFlipped =
    "0Subdivision error: an edge connecting two vertices was specified more than once. It's likely that an "
    "incident face was flipped";

namespace {

// Below this many elements a loop runs on the calling thread: a thread team costs more.
constexpr size_t kParallelMinimum = 65536;

LumVector3 CornerVector(const std::array<float, CageCorner::COUNT>& c, int nFirst)
{
    return {c[nFirst], c[nFirst + 1], c[nFirst + 2]};
}

bool IsZero(const LumVector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Points keyed by their cell on a grid of the tolerance; a look-up searches the 27 cells
// around the point for one within the tolerance on every axis, taking the lowest index.
class CPointWeld
{
public:
    explicit CPointWeld(float fTolerance) : m_fTolerance(fTolerance) {}

    // The index of the welded point, or -1 when none.
    int32_t Find(const LumVector3& p, const std::vector<LumVector3>& vPoints) const
    {
        if (!Finite(p))
            return -1;
        const Key k = KeyOf(p);
        int32_t nBest = -1;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz)
                {
                    const auto it = m_map.find(Key{k[0] + dx, k[1] + dy, k[2] + dz});
                    if (it == m_map.end())
                        continue;
                    for (int32_t n : it->second)
                    {
                        const LumVector3& q = vPoints[static_cast<size_t>(n)];
                        if (std::fabs(q.x - p.x) <= m_fTolerance && std::fabs(q.y - p.y) <= m_fTolerance &&
                            std::fabs(q.z - p.z) <= m_fTolerance && (nBest < 0 || n < nBest))
                            nBest = n;
                    }
                }
        return nBest;
    }
    void Add(const LumVector3& p, int32_t n)
    {
        if (Finite(p))
            m_map[KeyOf(p)].push_back(n);
    }

private:
    using Key = std::array<int64_t, 3>;
    static bool Finite(const LumVector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
    Key KeyOf(const LumVector3& p) const
    {
        const double t = m_fTolerance;
        return {static_cast<int64_t>(std::floor(p.x / t)), static_cast<int64_t>(std::floor(p.y / t)),
                static_cast<int64_t>(std::floor(p.z / t))};
    }
    float m_fTolerance;
    std::map<Key, std::vector<int32_t>> m_map;
};

// OpenSubdiv reports through one process-wide callback; errors are counted per thread.
thread_local int t_nFarErrors = 0;
thread_local std::string t_sFarError;

void OnFarError(OpenSubdiv::Far::ErrorType, const char* pszMessage)
{
    ++t_nFarErrors;
    if (t_sFarError.empty() && pszMessage != nullptr)
        t_sFarError = pszMessage;
}

void InstallFarErrorCallback()
{
    static std::once_flag s_once;
    // Warnings (topology Far can still refine) neither fail the build nor reach the output.
    std::call_once(s_once, [] {
        OpenSubdiv::Far::SetErrorCallback(&OnFarError);
        OpenSubdiv::Far::SetWarningCallback([](const char*) {});
    });
}

// Primvar records for the refiner.
struct SPositionValue
{
    float p[3];
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const SPositionValue& src, float w)
    {
        p[0] += w * src.p[0];
        p[1] += w * src.p[1];
        p[2] += w * src.p[2];
    }
};
struct SFaceVaryingValue
{
    float f[kFaceVaryingWidth];
    void Clear(void* = nullptr) { std::fill(f, f + kFaceVaryingWidth, 0.0f); }
    void AddWithWeight(const SFaceVaryingValue& src, float w)
    {
        for (int i = 0; i < kFaceVaryingWidth; ++i)
            f[i] += w * src.f[i];
    }
};

// The nine face-varying floats of corner k of cage quad q.
void CageFaceVarying(const SCage& cage, size_t q, int k, float* pOut)
{
    pOut[0] = static_cast<float>(cage.m_vFaceInputs[q]);
    pOut[1] = static_cast<float>(q);
    const SSubdivisionFace* pFace = cage.m_vFaceRecords[q];
    for (int i = 0; i < 7; ++i)
        pOut[2 + i] = pFace != nullptr ? pFace->m_aafCorners[k][CageCorner::TEXCOORD + i] : 0.0f;
}

// Rounds a face-varying index; -1 for a negative or non-finite value.
int64_t RoundIndex(float f)
{
    if (!(f >= 0.0f) || !std::isfinite(f))
        return -1;
    return static_cast<int64_t>(f + 0.5f);
}

}  // namespace

void SCage::Clear()
{
    m_vPoints.clear();
    m_vFaceVertices.clear();
    m_vFaceInputs.clear();
    m_vFaceRecords.clear();
    m_vAccumulators.clear();
    m_fMaxWeight = 0.0f;
}

void WeldFaces(const std::vector<SInputFaces>& vInputs, SCage& cage)
{
    cage.Clear();
    CPointWeld weld(kWeldTolerance);
    for (size_t i = 0; i < vInputs.size(); ++i)
    {
        const std::vector<SSubdivisionFace>* pFaces = vInputs[i].m_pFaces;
        if (pFaces == nullptr)
            continue;
        for (const SSubdivisionFace& face : *pFaces)
        {
            if (face.m_ucFree == 0)
                continue;
            for (int k = 0; k < 4; ++k)
            {
                const auto& corner = face.m_aafCorners[k];
                const LumVector3 p = CornerVector(corner, CageCorner::POSITION);
                const LumVector3 vFinal = CornerVector(corner, CageCorner::VECTOR);
                const LumVector3 vPre = CornerVector(corner, CageCorner::OFFSET);
                const float w = corner[CageCorner::RELAX];
                int32_t n = weld.Find(p, cage.m_vPoints);
                if (n < 0)
                {
                    n = static_cast<int32_t>(cage.m_vPoints.size());
                    cage.m_vPoints.push_back(p);
                    SPointAccumulator a;
                    a.m_vFinalSum = vFinal;
                    a.m_nFinalCount = 1;
                    if (!IsZero(vPre))
                    {
                        a.m_vPreSum = vPre;
                        a.m_nPreCount = 1;
                    }
                    a.m_fWeight = w;
                    cage.m_vAccumulators.push_back(a);
                    cage.m_fMaxWeight = std::max(cage.m_fMaxWeight, w);
                    weld.Add(p, n);
                }
                else
                {
                    SPointAccumulator& a = cage.m_vAccumulators[static_cast<size_t>(n)];
                    a.m_vFinalSum += vFinal;
                    ++a.m_nFinalCount;
                    if (!IsZero(vPre))
                    {
                        a.m_vPreSum += vPre;
                        ++a.m_nPreCount;
                    }
                    a.m_fWeight = std::min(a.m_fWeight, w);
                }
                cage.m_vFaceVertices.push_back(n);
            }
            cage.m_vFaceInputs.push_back(static_cast<int32_t>(i));
            cage.m_vFaceRecords.push_back(&face);
        }
    }
}

void ApplyPreRelaxOffsets(SCage& cage)
{
    const int64_t n = static_cast<int64_t>(cage.m_vPoints.size());
#pragma omp parallel for schedule(static) if (static_cast<size_t>(n) > kParallelMinimum)
    for (int64_t i = 0; i < n; ++i)
    {
        const SPointAccumulator& a = cage.m_vAccumulators[static_cast<size_t>(i)];
        if (a.m_nPreCount != 0)
            cage.m_vPoints[static_cast<size_t>(i)] += a.m_vPreSum * (1.0f / static_cast<float>(a.m_nPreCount));
    }
}

void RelaxCage(SCage& cage, float fStrength, const std::function<float(float)>& curve)
{
    const size_t n = cage.m_vPoints.size();
    if (cage.m_fMaxWeight > 0.0f && curve)
        for (SPointAccumulator& a : cage.m_vAccumulators)
            a.m_fWeight = curve(a.m_fWeight / cage.m_fMaxWeight);
    if (!(fStrength > 0.0f) || n == 0)
        return;
    std::vector<std::set<int32_t>> vNeighbours(n);
    const size_t uiQuads = cage.QuadCount();
    for (size_t q = 0; q < uiQuads; ++q)
    {
        const int32_t* v = &cage.m_vFaceVertices[4 * q];
        for (int k = 0; k < 4; ++k)
        {
            vNeighbours[static_cast<size_t>(v[k])].insert(v[(k + 1) % 4]);
            vNeighbours[static_cast<size_t>(v[k])].insert(v[(k + 3) % 4]);
        }
    }
    std::vector<LumVector3> vTargets(n);
    const int64_t nCount = static_cast<int64_t>(n);
    for (int it = 0; it < kRelaxIterations; ++it)
    {
#pragma omp parallel for schedule(static) if (static_cast<size_t>(n) > kParallelMinimum)
        for (int64_t i = 0; i < nCount; ++i)
        {
            const std::set<int32_t>& s = vNeighbours[static_cast<size_t>(i)];
            LumVector3 sum;
            for (int32_t j : s)
                sum += cage.m_vPoints[static_cast<size_t>(j)];
            vTargets[static_cast<size_t>(i)] =
                s.empty() ? cage.m_vPoints[static_cast<size_t>(i)] : sum * (1.0f / static_cast<float>(s.size()));
        }
#pragma omp parallel for schedule(static) if (static_cast<size_t>(n) > kParallelMinimum)
        for (int64_t i = 0; i < nCount; ++i)
        {
            LumVector3& p = cage.m_vPoints[static_cast<size_t>(i)];
            p += (vTargets[static_cast<size_t>(i)] - p) * (fStrength * cage.m_vAccumulators[static_cast<size_t>(i)].m_fWeight);
        }
    }
}

void ApplyFinalOffsets(SCage& cage)
{
    const int64_t n = static_cast<int64_t>(cage.m_vPoints.size());
#pragma omp parallel for schedule(static) if (static_cast<size_t>(n) > kParallelMinimum)
    for (int64_t i = 0; i < n; ++i)
    {
        const SPointAccumulator& a = cage.m_vAccumulators[static_cast<size_t>(i)];
        if (a.m_nFinalCount != 0)
            cage.m_vPoints[static_cast<size_t>(i)] += a.m_vFinalSum * (1.0f / static_cast<float>(a.m_nFinalCount));
    }
}

SCheckResult CheckCage(const SCage& cage)
{
    SCheckResult result;
    // Half-edges of the quads added so far, and whether each has found its opposite.
    std::map<std::pair<int32_t, int32_t>, bool> mapHalfEdges;
    auto message = [&](const char* psz) {
        if (std::find(result.m_vMessages.begin(), result.m_vMessages.end(), psz) == result.m_vMessages.end())
            result.m_vMessages.push_back(psz);
    };
    const int32_t nPoints = static_cast<int32_t>(cage.m_vPoints.size());
    const size_t uiQuads = cage.QuadCount();
    for (size_t q = 0; q < uiQuads; ++q)
    {
        const int32_t* v = &cage.m_vFaceVertices[4 * q];
        bool bFailed = false;
        for (int k = 0; k < 4; ++k)
        {
            const int32_t a = v[k], b = v[(k + 1) % 4];
            if (a < 0 || b < 0 || a >= nPoints || b >= nPoints)
            {
                message(kMessageMissingVertex);
                bFailed = true;
                continue;
            }
            if (a == b)
            {
                message(kMessageSelfConnection);
                result.m_bSelfConnection = true;
                result.m_vSelfConnectionPoint = cage.m_vPoints[static_cast<size_t>(a)];
                bFailed = true;
            }
            const auto opposite = mapHalfEdges.find({b, a});
            if (opposite != mapHalfEdges.end() && opposite->second)
            {
                message(kMessageNonManifold);
                bFailed = true;
            }
            if (mapHalfEdges.count({a, b}) != 0)
            {
                message(kMessageFlipped);
                bFailed = true;
            }
        }
        if (bFailed && result.m_nFirstFailed < 0)
            result.m_nFirstFailed = static_cast<int64_t>(q);
        if (result.m_nFirstFailed >= 0)
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const int32_t a = v[k], b = v[(k + 1) % 4];
            auto& bPaired = mapHalfEdges[{a, b}];
            const auto opposite = mapHalfEdges.find({b, a});
            if (opposite != mapHalfEdges.end())
            {
                opposite->second = true;
                bPaired = true;
            }
        }
    }
    return result;
}

int BoundedLevel(int nLevel, size_t uiQuads, size_t uiLimit)
{
    int nOut = std::min(std::max(nLevel, 0), kMaxLevel);
    while (nOut > 0)
    {
        // Each level makes four faces of one.
        const size_t uiShift = 2 * static_cast<size_t>(nOut);
        if (uiQuads == 0 || (uiQuads <= (uiLimit >> uiShift) && (uiQuads << uiShift) <= uiLimit))
            break;
        --nOut;
    }
    return nOut;
}

void MeshFromCage(const SCage& cage, SRefinedMesh& out)
{
    out.m_vPositions = cage.m_vPoints;
    out.m_vFaceVertices = cage.m_vFaceVertices;
    const size_t uiQuads = cage.QuadCount();
    out.m_vFaceVarying.assign(uiQuads * 4 * kFaceVaryingWidth, 0.0f);
    for (size_t q = 0; q < uiQuads; ++q)
        for (int k = 0; k < 4; ++k)
            CageFaceVarying(cage, q, k, &out.m_vFaceVarying[(4 * q + static_cast<size_t>(k)) * kFaceVaryingWidth]);
}

bool RefineCage(const SCage& cage, int nLevel, SRefinedMesh& out, std::string& error)
{
    using namespace OpenSubdiv;
    InstallFarErrorCallback();
    t_nFarErrors = 0;
    t_sFarError.clear();
    error.clear();

    const size_t uiQuads = cage.QuadCount();
    const int nPoints = static_cast<int>(cage.m_vPoints.size());
    std::vector<int> vVertsPerFace(uiQuads, 4);
    std::vector<int> vIndices(cage.m_vFaceVertices.begin(), cage.m_vFaceVertices.end());
    // Every face vertex its own face-varying value: the quad index differs between quads, so
    // no two face vertices ever hold the same nine values.
    std::vector<int> vValueIndices(vIndices.size());
    for (size_t i = 0; i < vValueIndices.size(); ++i)
        vValueIndices[i] = static_cast<int>(i);

    Far::TopologyDescriptor desc;
    desc.numVertices = nPoints;
    desc.numFaces = static_cast<int>(uiQuads);
    desc.numVertsPerFace = vVertsPerFace.data();
    desc.vertIndicesPerFace = vIndices.data();
    Far::TopologyDescriptor::FVarChannel channel;
    channel.numValues = static_cast<int>(vValueIndices.size());
    channel.valueIndices = vValueIndices.data();
    desc.numFVarChannels = 1;
    desc.fvarChannels = &channel;

    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_ALL);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> pRefiner(
        Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
    if (!pRefiner || t_nFarErrors != 0)
    {
        error = t_sFarError.empty() ? "no refiner" : t_sFarError;
        return false;
    }
    Far::TopologyRefiner::UniformOptions uniform(nLevel);
    uniform.fullTopologyInLastLevel = true;
    pRefiner->RefineUniform(uniform);
    if (t_nFarErrors != 0)
    {
        error = t_sFarError;
        return false;
    }

    // Positions and face-varying values, level by level.
    std::vector<SPositionValue> vPositions(static_cast<size_t>(nPoints));
    for (int i = 0; i < nPoints; ++i)
    {
        const LumVector3& p = cage.m_vPoints[static_cast<size_t>(i)];
        vPositions[static_cast<size_t>(i)] = {{p.x, p.y, p.z}};
    }
    std::vector<SFaceVaryingValue> vValues(vValueIndices.size());
    for (size_t q = 0; q < uiQuads; ++q)
        for (int k = 0; k < 4; ++k)
            CageFaceVarying(cage, q, k, vValues[4 * q + static_cast<size_t>(k)].f);

    Far::PrimvarRefiner primvar(*pRefiner);
    for (int level = 1; level <= nLevel; ++level)
    {
        const Far::TopologyLevel& refined = pRefiner->GetLevel(level);
        std::vector<SPositionValue> vNextPositions(static_cast<size_t>(refined.GetNumVertices()));
        std::vector<SFaceVaryingValue> vNextValues(static_cast<size_t>(refined.GetNumFVarValues(0)));
        SPositionValue* pNextPositions = vNextPositions.data();
        SFaceVaryingValue* pNextValues = vNextValues.data();
        primvar.Interpolate(level, vPositions.data(), pNextPositions);
        primvar.InterpolateFaceVarying(level, vValues.data(), pNextValues, 0);
        vPositions.swap(vNextPositions);
        vValues.swap(vNextValues);
    }
    if (t_nFarErrors != 0)
    {
        error = t_sFarError;
        return false;
    }

    const Far::TopologyLevel& last = pRefiner->GetLevel(nLevel);
    const int nFaces = last.GetNumFaces();
    out.m_vPositions.resize(vPositions.size());
    for (size_t i = 0; i < vPositions.size(); ++i)
        out.m_vPositions[i] = {vPositions[i].p[0], vPositions[i].p[1], vPositions[i].p[2]};
    out.m_vFaceVertices.clear();
    out.m_vFaceVarying.clear();
    out.m_vFaceVertices.reserve(4 * static_cast<size_t>(nFaces));
    out.m_vFaceVarying.reserve(4 * static_cast<size_t>(nFaces) * kFaceVaryingWidth);
    for (int f = 0; f < nFaces; ++f)
    {
        const Far::ConstIndexArray fv = last.GetFaceVertices(f);
        const Far::ConstIndexArray fvar = last.GetFaceFVarValues(f, 0);
        if (fv.size() != 4 || fvar.size() != 4)
        {
            error = "refined face is not a quad";
            return false;
        }
        for (int k = 0; k < 4; ++k)
        {
            out.m_vFaceVertices.push_back(fv[k]);
            const size_t uiValue = static_cast<size_t>(fvar[k]);
            if (uiValue >= vValues.size())
            {
                error = "face-varying value out of range";
                return false;
            }
            out.m_vFaceVarying.insert(out.m_vFaceVarying.end(), vValues[uiValue].f,
                                      vValues[uiValue].f + kFaceVaryingWidth);
        }
    }
    return true;
}

bool EvaluateSurface(const SRefinedMesh& mesh, const std::vector<const SSubdivisionFace*>& vFaceRecords,
                     const std::vector<SEvaluationInput>& vInputs, int nWindType, std::vector<SInputOutput>& vOutputs)
{
    const size_t n = mesh.m_vPositions.size();
    const size_t uiQuads = mesh.QuadCount();
    if (mesh.m_vFaceVarying.size() < mesh.m_vFaceVertices.size() * kFaceVaryingWidth)
        return false;

    // Every face vertex's position, input and cage quad, checked before anything is written.
    auto partOf = [&](size_t j, int64_t& nInput, int& nPart) {
        const float* F = &mesh.m_vFaceVarying[j * kFaceVaryingWidth];
        nInput = RoundIndex(F[0]);
        const int64_t nQuad = RoundIndex(F[1]);
        if (nInput < 0 || static_cast<size_t>(nInput) >= vInputs.size() || !vInputs[static_cast<size_t>(nInput)].m_bHasSource)
            return false;
        if (nQuad < 0 || static_cast<size_t>(nQuad) >= vFaceRecords.size() || vFaceRecords[static_cast<size_t>(nQuad)] == nullptr)
            return false;
        nPart = vFaceRecords[static_cast<size_t>(nQuad)]->m_fZero >= 0.5f ? 1 : 0;
        return static_cast<size_t>(mesh.m_vFaceVertices[j]) < n && mesh.m_vFaceVertices[j] >= 0;
    };
    std::vector<int64_t> vInputOf(mesh.m_vFaceVertices.size());
    std::vector<uint8_t> vPartOf(mesh.m_vFaceVertices.size());
    for (size_t j = 0; j < mesh.m_vFaceVertices.size(); ++j)
    {
        int nPart = 0;
        if (!partOf(j, vInputOf[j], nPart))
            return false;
        vPartOf[j] = static_cast<uint8_t>(nPart);
    }

    // Normal and binormal sums per vertex and part.
    std::vector<std::array<LumVector3, 4>> vSums(n);
    for (size_t q = 0; q < uiQuads; ++q)
    {
        const int32_t* c = &mesh.m_vFaceVertices[4 * q];
        const float* F = &mesh.m_vFaceVarying[4 * q * kFaceVaryingWidth];
        const float u[4] = {F[2], F[kFaceVaryingWidth + 2], F[2 * kFaceVaryingWidth + 2], F[3 * kFaceVaryingWidth + 2]};
        const int nPart = vPartOf[4 * q];
        const LumVector3 P0 = mesh.m_vPositions[static_cast<size_t>(c[0])], P1 = mesh.m_vPositions[static_cast<size_t>(c[1])];
        const LumVector3 P2 = mesh.m_vPositions[static_cast<size_t>(c[2])], P3 = mesh.m_vPositions[static_cast<size_t>(c[3])];
        LumVector3 vNormal = (P0 - P2).Cross(P1 - P3);
        const float fLength = vNormal.Length();
        if (fLength != 0.0f)
            vNormal = vNormal * (1.0f / fLength);
        const LumVector3 vBinormal = (P1 - P3) * (u[0] - u[2]) - (P0 - P2) * (u[1] - u[3]);
        for (int k = 0; k < 4; ++k)
        {
            vSums[static_cast<size_t>(c[k])][2 * nPart] += vNormal;
            vSums[static_cast<size_t>(c[k])][2 * nPart + 1] += vBinormal;
        }
    }
    const int64_t nCount = static_cast<int64_t>(n);
#pragma omp parallel for schedule(static) if (static_cast<size_t>(n) > kParallelMinimum)
    for (int64_t i = 0; i < nCount; ++i)
        for (LumVector3& v : vSums[static_cast<size_t>(i)])
        {
            const float fLength = v.Length();
            if (fLength != 0.0f && std::isfinite(fLength))
                v = v * (1.0f / fLength);
        }

    vOutputs.assign(vInputs.size(), SInputOutput());
    std::vector<std::array<std::map<CSkinVertex, uint32_t, bool (*)(const CSkinVertex&, const CSkinVertex&)>, 2>>
        vMaps;
    vMaps.reserve(vInputs.size());
    for (size_t i = 0; i < vInputs.size(); ++i)
        vMaps.push_back({std::map<CSkinVertex, uint32_t, bool (*)(const CSkinVertex&, const CSkinVertex&)>(&CSkinVertex::Less),
                         std::map<CSkinVertex, uint32_t, bool (*)(const CSkinVertex&, const CSkinVertex&)>(&CSkinVertex::Less)});
    const bool bPackedWind = nWindType == 6 || nWindType == 7;
    for (size_t j = 0; j < mesh.m_vFaceVertices.size(); ++j)
    {
        const float* F = &mesh.m_vFaceVarying[j * kFaceVaryingWidth];
        const size_t uiInput = static_cast<size_t>(vInputOf[j]);
        const int nPart = vPartOf[j];
        const SEvaluationInput& input = vInputs[uiInput];
        const size_t uiVertex = static_cast<size_t>(mesh.m_vFaceVertices[j]);
        CSkinVertex V;
        V.ResetForMesh();
        V.m_vPosition = mesh.m_vPositions[uiVertex];
        V.m_fOcclusion = F[8];
        const LumVector3 N = vSums[uiVertex][2 * nPart];
        const LumVector3 B = vSums[uiVertex][2 * nPart + 1];
        V.m_vNormal = N;
        V.m_vTangent = B.Cross(N);
        const float fB = B.Length();
        V.m_vBinormal = fB != 0.0f ? B * (1.0f / fB) : B;
        V.m_vLodPosition = V.m_vPosition;
        V.m_afTexCoords[0] = F[2];
        V.m_afTexCoords[1] = F[3];
        std::copy(input.m_afWind.begin(), input.m_afWind.end(), V.m_afWindData);
        if (bPackedWind)
        {
            // Words 25, 28, 31, 34: one value per wind level.
            const int G = input.m_nWindLevel;
            for (int level = 0; level < 4; ++level)
            {
                float f = level < G ? F[4 + level] : 0.0f;
                if (f < 0.1f)
                    f = 0.0f;
                V.m_afWindData[2 + 3 * level] = f;
            }
        }
        SPartOutput& part = vOutputs[uiInput].m_aParts[nPart];
        auto& map = vMaps[uiInput][static_cast<size_t>(nPart)];
        const auto it = map.find(V);
        uint32_t uiIndex;
        if (it == map.end())
        {
            uiIndex = static_cast<uint32_t>(part.m_vVertices.size());
            map.emplace(V, uiIndex);
            part.m_vVertices.push_back(V);
        }
        else
        {
            uiIndex = it->second;
        }
        part.m_vQuads.push_back(uiIndex);
    }
    return true;
}

}  // namespace Subdivision
