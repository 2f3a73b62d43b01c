// The frame writer of the Alembic exporter: one export object (and then its children) for one
// frame. The first frame that reaches an object makes its Alembic objects; objects first
// reached at frame n get n placeholder samples so that every sample lines up with its frame.
#include <cmath>
#include <map>

#include "dadedor/exporters/ExportFrameSource.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryAlembicExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumNumberText.h"

namespace
{
// Walks a tree of export objects and turns each into Alembic samples: a transform, then optionally
// a mesh, leaf references and spine curves, then its children. WriteFrame drives the walk and
// finds an object's archive handles in m_mapObjectSets by name, so the first visit creates them
// and later visits add samples. WriteMesh takes positions from the frame source, moves them to
// export space, turns normals under wind and writes either a full sample or a positions-only one.
// The member position buffers are refilled for every object, so their contents hold only until the
// next object is written.
const SAbcDataType kC3f{EAbcPod::Float32, 3};
const SAbcDataType kString{EAbcPod::String, 1};
const SAbcDataType kUint16{EAbcPod::Uint16, 1};
const SAbcDataType kM44f{EAbcPod::Float32, 16};
const SAbcDataType kM33f{EAbcPod::Float32, 9};

// The caller sizes the list to at least 3 * (i + 1) floats beforehand. Nothing grows here, which
// is why the parallel loops can call it with a different i in each iteration.
void Put3(std::vector<float>& out, size_t i, const LumVector3& v)
{
    out[3 * i] = v.x;
    out[3 * i + 1] = v.y;
    out[3 * i + 2] = v.z;
}

// Clamps instead of letting the cast wrap: -1 gives 0 and 70000 gives 65535, where a bare cast
// would give 65535 and 4464.
uint16_t LevelValue(int32_t nLevel)
{
    return static_cast<uint16_t>(nLevel < 0 ? 0 : (nLevel > 65535 ? 65535 : nLevel));
}

LumVector3 Get3(const std::vector<float>& values, size_t i)
{
    return {values[3 * i], values[3 * i + 1], values[3 * i + 2]};
}

// A zero vector comes back as zero instead of being divided by its length. TurnNormals and the
// own-normal loop in WriteMesh rely on this: they test the result's dot product with itself
// against 0 to recognise faces without a direction.
LumVector3 Unit(const LumVector3& v)
{
    const float fSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    return fSquared != 0.0f ? v * (1.0f / std::sqrt(fSquared)) : v;
}

// Newell's normal of a face on the points' positions (its length is twice the face's area); zero
// for a face with a corner outside the list.
LumVector3 FaceNormal(const SExportFace& face, const std::vector<float>& positions)
{
    const size_t nPoints = positions.size() / 3;
    const int nCorners = face.IsQuad() ? 4 : 3;
    LumVector3 n;
    for (int k = 0; k < nCorners; ++k)
    {
        const int32_t a = face.m_anPoints[k], b = face.m_anPoints[(k + 1) % nCorners];
        if (a < 0 || b < 0 || static_cast<size_t>(a) >= nPoints || static_cast<size_t>(b) >= nPoints)
            return LumVector3{};
        const LumVector3 p = Get3(positions, static_cast<size_t>(a)), q = Get3(positions, static_cast<size_t>(b));
        // Each edge adds one term, so triangles and quads, even ones that are not flat, take the
        // same path. For the corners (0,0,0), (1,0,0), (0,1,0) only the second edge contributes,
        // (1 - 0) * (0 + 1) = 1 in z, and the result is (0,0,1): length 1 for an area of 0.5.
        n += LumVector3{(p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y)};
    }
    return n;
}

// n turned by the rotation that takes the unit vector a onto the unit vector b.
LumVector3 Turn(const LumVector3& n, const LumVector3& a, const LumVector3& b)
{
    const float c = a.Dot(b);
    // The general formula divides by 1 + c, which goes to zero as a and b become opposite, so
    // nearly opposite vectors take the half-turn branch below.
    if (c > -0.999999f)
    {
        // Rodrigues' rotation without any trigonometric call: c is the cosine, and v has the sine
        // as its length. With a = n = (1,0,0) and b = (0,1,0), c is 0, v is (0,0,1), v x n is
        // (0,1,0) and the last term is 0, so n lands on b.
        const LumVector3 v = a.Cross(b);
        return n * c + v.Cross(n) + v * (v.Dot(n) / (1.0f + c));
    }
    // Half a turn about an axis across a.
    const LumVector3 k = Unit(a.Cross(std::fabs(a.x) < 0.9f ? LumVector3{1, 0, 0} : LumVector3{0, 1, 0}));
    // The axis k is across a, so for n = a the dot product is 0 and the result is -a, as a half
    // turn requires. Above, the helper axis switches from x to y when a lies close to x, because
    // the cross product of parallel vectors would be zero and leave no axis.
    return k * (2.0f * k.Dot(n)) - n;
}

// The vertex normals of the moved points: each vertex's normal turned as the faces that use it
// turned from the rest positions to the moved ones (by the rotation that takes the sum of their
// normals at rest onto the sum of the moved ones), so that no face ends up wound against the
// normals it is lit by. A vertex whose faces did not turn keeps its normal as it is.
void TurnNormals(const SExportObject& object, const std::vector<float>& rest, const std::vector<float>& moved,
                 std::vector<float>& normals)
{
    const size_t nVertices = normals.size() / 3;
    std::vector<LumVector3> restSums(nVertices), movedSums(nVertices);
    for (const auto& group : object.m_mapFaces)
        for (const SExportFace& face : group.second)
        {
            // The normals are added without being scaled to unit length, so a large face weighs
            // more in a vertex's sum than a small one. A face with a point out of range gives zero
            // and has no influence.
            const LumVector3 r = FaceNormal(face, rest), m = FaceNormal(face, moved);
            for (int k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
            {
                const int32_t v = face.m_anVertices[k];
                if (v < 0 || static_cast<size_t>(v) >= nVertices)
                    continue;
                restSums[static_cast<size_t>(v)] += r;
                movedSums[static_cast<size_t>(v)] += m;
            }
        }
    // The sums above are made serially because neighbouring faces add to the same vertex. From
    // here each iteration touches only its own normal and can run in parallel. The count is signed
    // because older OpenMP versions accept only signed loop variables.
    const int64_t nCount = static_cast<int64_t>(nVertices);
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < nCount; ++i)
    {
        const size_t u = static_cast<size_t>(i);
        const LumVector3 a = Unit(restSums[u]), b = Unit(movedSums[u]);
        // No turn can be derived when the faces around a vertex cancel out or have no area, at
        // rest or moved, nor is one needed when both directions agree. Vertices that no face uses
        // also end here, with two zero sums.
        if (a == b || a.Dot(a) == 0.0f || b.Dot(b) == 0.0f)
            continue;
        Put3(normals, u, Unit(Turn(Get3(normals, u), a, b)));
    }
}

// True when the wind stretches an edge of the face by more than 2 % in the frame: a face that the
// wind bends as a whole keeps its edges, while one whose corners turn by different angles (a leaf
// whose tip moves further than its stem) changes shape and can fold over in a later frame.
bool IsFaceStretched(const SExportFace& face, const std::vector<float>& rest, const std::vector<float>& moved)
{
    const size_t nPoints = rest.size() / 3;
    const int nCorners = face.IsQuad() ? 4 : 3;
    for (int k = 0; k < nCorners; ++k)
    {
        const int32_t a = face.m_anPoints[k], b = face.m_anPoints[(k + 1) % nCorners];
        if (a < 0 || b < 0 || static_cast<size_t>(a) >= nPoints || static_cast<size_t>(b) >= nPoints)
            return false;
        const LumVector3 r = Get3(rest, static_cast<size_t>(a)) - Get3(rest, static_cast<size_t>(b));
        const LumVector3 m = Get3(moved, static_cast<size_t>(a)) - Get3(moved, static_cast<size_t>(b));
        const float fRest = r.Dot(r), fMoved = m.Dot(m);
        // Squared lengths are compared, so 2 % of length becomes about 4 % of the square (1.02 *
        // 1.02 = 1.0404). A rest edge of 10 gives 100: moved to 10.1 it gives 102.01 and passes,
        // moved to 10.3 it gives 106.09 and counts as stretched. Shortening counts the same way
        // through the absolute value.
        if (std::fabs(fMoved - fRest) > 0.04f * fRest)
            return true;
    }
    return false;
}

// The corners of a face whose normal makes a cosine below this with the sum of its corner normals
// at rest, or that has a corner normal behind it, get normal values of their own under wind:
// turned with their vertices' faces as a whole, normals that light a face nearly edge-on would
// tip behind it when the faces around them bend; turned with their face alone, they light it as
// they did at rest.
constexpr float kOwnNormalCosine = 0.5f;

// Text stored as archive strings holds no NUL and no control byte.
std::string CleanText(const std::string& text)
{
    // The comparison below is made on unsigned char, since a plain char may be signed: the bytes
    // of multi-byte UTF-8 characters would then be negative, fall below 0x20 and be dropped.
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            out += c;
    return out;
}
// Under wind, the corners that get normals of their own: a face's corners when its normals light
// it nearly edge-on at rest, or when the first moved frame's turned normals light it that way
// (the wind folds the leaves whose tips it turns further than their stems).
void SelectOwnNormals(const SExportObject& object, const std::vector<float>& rest, const std::vector<float>& positions,
                      const std::vector<float>& normals, const std::vector<float>& turned,
                      std::vector<SAlembicObjectSet::SOwnNormal>& vOwn)
{
    const size_t nVertices = object.m_vecVertices.size();
    // The list is rebuilt from nothing at each call. Its entries point at faces inside
    // object.m_mapFaces, and later positions-only frames read through those pointers, so the face
    // lists must not be reallocated or changed between those frames.
    vOwn.clear();
    for (const auto& group : object.m_mapFaces)
        for (const SExportFace& face : group.second)
        {
            const int nCorners = face.IsQuad() ? 4 : 3;
            const LumVector3 n = Unit(FaceNormal(face, rest)), m = Unit(FaceNormal(face, positions));
            LumVector3 sum;
            bool bValid = true, bOwn = false;
            for (int k = 0; k < nCorners; ++k)
            {
                const int32_t v = face.m_anVertices[k];
                // One vertex index out of range rules out the whole face, since its corners could
                // not all be given a normal to start from.
                bValid = bValid && v >= 0 && static_cast<size_t>(v) < nVertices;
                if (!bValid)
                    break;
                sum += Get3(normals, static_cast<size_t>(v));
                // Two tests per corner: the rest normal lies behind the face, or the turned normal
                // makes an angle of more than 60 degrees (cosine below 0.5) with the moved face.
                // The second is left out when the moved face has no area, because its zero normal
                // would give cosine 0 and fail every time.
                bOwn = bOwn || n.Dot(Get3(normals, static_cast<size_t>(v))) < 0.0f ||
                       (m.Dot(m) != 0.0f && m.Dot(Get3(turned, static_cast<size_t>(v))) < kOwnNormalCosine);
            }
            // The corners are taken together, never one alone, so a selected face is lit by own
            // normals throughout. A face without area at rest is selected too: its zero normal
            // gives cosine 0, below the limit.
            if (bValid && (bOwn || n.Dot(Unit(sum)) < kOwnNormalCosine || IsFaceStretched(face, rest, positions)))
                for (int k = 0; k < nCorners; ++k)
                    vOwn.push_back({&face, k});
        }
}

// The normal index of every corner as the faces are written (corner by corner in reverse
// order): the vertex's normal, or for a corner in vOwn its own normal after the vertices' ones.
std::vector<uint32_t> OwnNormalIndices(const SExportObject& object, const std::vector<SAlembicObjectSet::SOwnNormal>& vOwn,
                                       const std::vector<uint32_t>& faceVarying)
{
    const size_t nVertices = object.m_vecVertices.size();
    std::map<const SExportFace*, size_t> mapFirstCorner;
    size_t nCorner = 0;
    for (const auto& group : object.m_mapFaces)
        for (const SExportFace& face : group.second)
        {
            // Records where each face's corners begin in the corner list. The test for three or
            // four corners has to stay the same as in WriteMesh's face loop; one face counted
            // differently would shift the start of every face after it.
            mapFirstCorner[&face] = nCorner;
            nCorner += face.m_anPoints[3] == -1 || face.m_anVertices[3] == -1 ? 3 : 4;
        }
    std::vector<uint32_t> normalIndices = faceVarying;
    for (size_t i = 0; i < vOwn.size(); ++i)
    {
        const SAlembicObjectSet::SOwnNormal& corner = vOwn[i];
        const int nCorners = corner.m_pFace->m_anPoints[3] == -1 || corner.m_pFace->m_anVertices[3] == -1 ? 3 : 4;
        // Undoes the reversed writing order. For a quad whose corners start at 8, corner 1 is
        // found at 8 + (4 - 1 - 1) = 10. With 100 vertices, entry 5 of vOwn gets normal index 105,
        // which matches WriteMesh appending the own normals behind the vertices' ones in vOwn's
        // order.
        normalIndices[mapFirstCorner[corner.m_pFace] + static_cast<size_t>(nCorners - 1 - corner.m_nCorner)] =
            static_cast<uint32_t>(nVertices + i);
    }
    return normalIndices;
}
}  // namespace

// Recursive, parent before children, because each child's transform is created below the parent's
// archive object. Cancelling is checked on entry and before each child, so a cancelled export
// stops between objects and leaves the remaining ones without a sample for this frame.
void CTreeGeometryAlembicExporter::WriteFrame(const SExportObject& object, CAbcObject& parent, uint32_t uTimeSampling,
                                              bool bPositionsOnly, int32_t nFrame)
{
    if (IsExportCancelled())
        return;
    const SExportSettings& settings = m_pGeometry->m_Settings;
    SAlembicObjectSet& set = m_mapObjectSets[object.m_sName];

    if (!set.m_Transform.IsValid())
    {
        set.m_Transform = CAbcXform(parent, MakeChildName(parent, object.m_sName), uTimeSampling);
        const double adZero[3] = {0.0, 0.0, 0.0};
        // An object first reached at frame 5 gets samples 0 to 4 here, so the translation set next
        // becomes sample 5.
        for (int32_t i = 0; i < nFrame; ++i)
            set.m_Transform.SetTranslation(adZero);
    }
    if (!settings.m_bAnimationGrowth)
    {
        const LumVector3 t = m_pGeometry->m_matExport.Transform(object.m_vecRelPosition);
        const double adTranslation[3] = {t.x, t.y, t.z};
        set.m_Transform.SetTranslation(adTranslation);
    }

    // WriteMesh depends on this test: it replaces invalid vertex indices with 0 and then reads
    // that vertex, which exists only when the list is not empty.
    if (settings.m_bInclude3dGeometry && !object.m_vecVertices.empty())
        WriteMesh(object, set, uTimeSampling, bPositionsOnly, nFrame);
    if (settings.m_bIncludeLeafReferences && nFrame == 0)
        WriteLeafReferences(object, set, uTimeSampling);
    if (settings.m_bIncludeBranchSpines && !object.m_vecSpinePoints.empty())
        WriteSpineCurves(object, set, uTimeSampling, nFrame);
    // One step per object, on top of the one per face that a full mesh sample takes.
    // Positions-only samples take no steps per face.
    StepExportProgress();

    for (const SExportObject* pChild : object.m_vecChildren)
    {
        if (IsExportCancelled())
            return;
        if (pChild != nullptr)
            WriteFrame(*pChild, set.m_Transform.GetObject(), uTimeSampling, bPositionsOnly, nFrame);
    }
}

// Creates the mesh and its extra parameters once per object, then brings all of them up to the
// current frame. Whatever parameter is created here must also get a value in the placeholder loop
// and in each full sample of WriteMesh, or its samples no longer line up with the mesh's.
void CTreeGeometryAlembicExporter::MakeMesh(const SExportObject& object, SAlembicObjectSet& set, uint32_t uTimeSampling,
                                            int32_t nFrame)
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    const bool bExtra = settings.m_bCacheAlembicExtraAttributes;
    // Decided once, when the mesh is made. Afterwards WriteMesh asks whether m_Color is valid
    // instead of asking the model again, so the colour parameter is either filled in every full
    // sample or absent throughout.
    const bool bColors = m_pGeometry->m_pTreeModel != nullptr && m_pGeometry->m_pTreeModel->GetComputeVertexColors();
    CAbcObject& transform = set.m_Transform.GetObject();
    set.m_Mesh = CAbcPolyMesh(transform, MakeChildName(transform, object.m_sName), uTimeSampling);
    CAbcProperty& params = set.m_Mesh.GetArbGeomParams();
    set.m_BlendAo = CAbcGeomParam(params, "blend_ao", kC3f, "rgb", true, EAbcScope::FaceVarying, 1, uTimeSampling);
    if (bExtra)
    {
        set.m_GeomType = CAbcGeomParam(params, "geom_type", kString, "", true, EAbcScope::Uniform, 1, uTimeSampling);
        set.m_Hierarchy = CAbcGeomParam(params, "hierarchy", kString, "", true, EAbcScope::Uniform, 1, uTimeSampling);
        set.m_HierarchyLevel =
            CAbcGeomParam(params, "hierarchy_level", kUint16, "", false, EAbcScope::Uniform, 1, uTimeSampling);
        set.m_Anchor = CAbcGeomParam(params, "anchor", kM44f, "matrix", true, EAbcScope::Uniform, 1, uTimeSampling);
        set.m_Spine = CAbcGeomParam(params, "spine", kString, "", true, EAbcScope::Uniform, 1, uTimeSampling);
    }
    if (bColors)
        set.m_Color = CAbcGeomParam(params, "color", kC3f, "rgb", true, EAbcScope::FaceVarying, 1, uTimeSampling);
    if (nFrame <= 0)
        return;

    // Placeholders up to this frame: one degenerate triangle at the origin.
    const std::vector<float> zeros(9, 0.0f);
    const std::vector<int32_t> corners = {0, 0, 0};
    const std::vector<int32_t> counts = {3};
    const std::vector<uint32_t> indices = {0, 0, 0};
    const std::vector<uint32_t> first = {0};
    const std::vector<uint16_t> level = {0};
    std::vector<float> anchors;
    for (const LumMatrix4& m : m_vecAnchorTable)
        anchors.insert(anchors.end(), m.m_af, m.m_af + 16);
    SAbcPolyMeshSample sample;
    sample.m_Positions = zeros;
    sample.m_FaceIndices = corners;
    sample.m_FaceCounts = counts;
    sample.m_Normals = zeros;
    sample.m_NormalIndices = indices;
    sample.m_Uvs = SAbcSpan<float>(zeros.data(), 6);
    sample.m_UvIndices = indices;
    if (settings.m_bAnimationVelocities)
        sample.m_Velocities = zeros;
    for (int32_t i = 0; i < nFrame; ++i)
    {
        set.m_Mesh.Set(sample);
        set.m_BlendAo.Set(zeros, indices);
        if (set.m_Color.IsValid())
            set.m_Color.Set(zeros, indices);
        if (bExtra)
        {
            // The placeholders carry the complete string and anchor tables, and the one face picks
            // entry 0 of each.
            set.m_GeomType.SetStrings(m_vecGeometryTypeTable, first);
            set.m_Hierarchy.SetStrings(m_vecHierarchyTable, first);
            set.m_HierarchyLevel.SetBytes(level.data(), level.size(), true, {});
            set.m_Anchor.SetBytes(anchors.data(), m_vecAnchorTable.size(), true, first);
            set.m_Spine.SetStrings(m_vecSpineTable, first);
        }
    }
}

// Writes one mesh sample. A positions-only sample carries positions, velocities if enabled, and
// normals under wind, but no face or index lists, so it makes sense only while the object's
// points, vertices and faces are the same as in its last full sample.
void CTreeGeometryAlembicExporter::WriteMesh(const SExportObject& object, SAlembicObjectSet& set, uint32_t uTimeSampling,
                                             bool bPositionsOnly, int32_t nFrame)
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    const LumMatrix3& matrix = m_pGeometry->m_matExport;
    if (!set.m_Mesh.IsValid())
        MakeMesh(object, set, uTimeSampling, nFrame);

    const bool bVelocities = settings.m_bAnimationVelocities;
    const size_t nPoints = object.m_vecPoints.size();
    const size_t nVertices = object.m_vecVertices.size();
    m_pFrameSource->ComputePointPositions(*m_pGeometry, object, m_vecPointPositions,
                                          bVelocities ? &m_vecPrevPointPositions : nullptr);
    // Exactly one position per point, whatever the source gave.
    m_vecPointPositions.resize(nPoints);
    m_vecPrevPointPositions.resize(bVelocities ? nPoints : 0);
    m_vecVelocities.resize(bVelocities ? nPoints : 0);

    std::vector<float> positions(3 * nPoints);
    std::vector<float> velocities(bVelocities ? 3 * nPoints : 0);
    const bool bGrowth = settings.m_bAnimationGrowth;
    const float fFps = m_fFps;
    const int64_t nPointCount = static_cast<int64_t>(nPoints);
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < nPointCount; ++i)
    {
        const size_t u = static_cast<size_t>(i);
        const LumVector3 p = ToExportSpace(m_vecPointPositions[u], object);
        Put3(positions, u, p);
        if (bVelocities)
        {
            // Displacement since the previous position, turned into a speed per second: 0.1 units
            // in one frame at 24 frames per second gives 2.4. The growth offset of the point's
            // vertex is added before the multiplication, so it too counts as a displacement per
            // frame. A point without a valid vertex gets no offset.
            LumVector3 d = p - ToExportSpace(m_vecPrevPointPositions[u], object);
            const int32_t nVertex = object.m_vecPoints[u];
            if (bGrowth && nVertex >= 0 && static_cast<size_t>(nVertex) < nVertices)
                d += matrix.Transform(object.m_vecVertices[static_cast<size_t>(nVertex)].m_vecGrowthOffset);
            d *= fFps;
            m_vecVelocities[u] = d;
            Put3(velocities, u, d);
        }
    }
    // Looks for the first difference from frame 0 and then stops comparing. The positions are kept
    // by object address, so an object must stay at the same place in memory between frames. One
    // that was not there at frame 0 compares against an empty list, and any point it has counts as
    // movement.
    if (!m_bFramesMoved)
    {
        if (nFrame == 0)
            m_mapFirstPositions[&object] = positions;
        else
            m_bFramesMoved = positions != m_mapFirstPositions[&object];
    }
    SAbcPolyMeshSample sample;
    sample.m_Positions = positions;
    if (bVelocities)
        sample.m_Velocities = velocities;

    // Under wind the normals of every frame turn with the faces (a positions-only sample carries
    // them too: the normals of the first frame would light the moved faces from behind).
    std::vector<float> normals(3 * nVertices);
    const int64_t nVertexCount = static_cast<int64_t>(nVertices);
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < nVertexCount; ++i)
    {
        const size_t u = static_cast<size_t>(i);
        LumVector3 n = matrix.Transform(object.m_vecVertices[u].m_vecNormal);
        const float fSquared = n.x * n.x + n.y * n.y + n.z * n.z;
        if (fSquared != 0.0f)
            n *= 1.0f / std::sqrt(fSquared);
        Put3(normals, u, n);
    }
    if (settings.m_bAnimationWind)
    {
        // Rest positions go through the same ToExportSpace as the frame's positions, so the
        // comparison below sees only what moved. With no movement TurnNormals is not called and
        // the normals stay exactly as they were.
        std::vector<float> rest(3 * nPoints);
#pragma omp parallel for schedule(static)
        for (int64_t i = 0; i < nPointCount; ++i)
        {
            const size_t u = static_cast<size_t>(i);
            const int32_t nVertex = object.m_vecPoints[u];
            if (nVertex >= 0 && static_cast<size_t>(nVertex) < nVertices)
                Put3(rest, u, ToExportSpace(object.m_vecVertices[static_cast<size_t>(nVertex)].GetPosition(), object));
        }
        // The vertices' normals turned with their faces.
        std::vector<float> turned = normals;
        if (rest != positions)
            TurnNormals(object, rest, positions, turned);
        // The selection is made only with a full sample, because only that writes normal indices.
        // Positions-only frames keep the list, so the number and order of their normals still fit
        // the indices already in the archive.
        if (!bPositionsOnly)
        {
            SelectOwnNormals(object, rest, positions, normals, turned, set.m_vecOwnNormals);
        }
        // The corners' own normals, turned with their faces, after the vertices' ones.
        std::vector<float> own(3 * set.m_vecOwnNormals.size());
        for (size_t i = 0; i < set.m_vecOwnNormals.size(); ++i)
        {
            const SAlembicObjectSet::SOwnNormal& corner = set.m_vecOwnNormals[i];
            const LumVector3 a = Unit(FaceNormal(*corner.m_pFace, rest)), b = Unit(FaceNormal(*corner.m_pFace, positions));
            // Starts from the vertex's rest normal, not from the turned one, which already
            // contains the average turn of the neighbouring faces. Only this face's own turn is
            // then applied, and a face without area in either state leaves the normal alone.
            LumVector3 n = Get3(normals, static_cast<size_t>(corner.m_pFace->m_anVertices[corner.m_nCorner]));
            if (!(a == b) && a.Dot(a) != 0.0f && b.Dot(b) != 0.0f)
                n = Unit(Turn(n, a, b));
            Put3(own, i, n);
        }
        // The order matters: vertex normals first, then own normals in list order, because
        // OwnNormalIndices numbers them from the vertex count upwards.
        normals.swap(turned);
        normals.insert(normals.end(), own.begin(), own.end());
    }
    if (bPositionsOnly)
    {
        if (settings.m_bAnimationWind)
            sample.m_Normals = normals;
        set.m_Mesh.Set(sample);
        return;
    }


    std::vector<float> uvs(2 * nVertices);
    std::vector<float> blendAo(3 * nVertices);
    std::vector<float> colors(set.m_Color.IsValid() ? 3 * nVertices : 0);
    const bool bColors = set.m_Color.IsValid();
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < nVertexCount; ++i)
    {
        const size_t u = static_cast<size_t>(i);
        const SExportVertex& v = object.m_vecVertices[u];
        uvs[2 * u] = v.m_afTexCoords[0];
        uvs[2 * u + 1] = v.m_afTexCoords[1];
        // Two values share one colour: red holds the blend, green the ambient occlusion, and blue
        // stays 0. A blend of 0.25 with an occlusion of 0.8 is stored as (0.25, 0.8, 0).
        Put3(blendAo, u, LumVector3{v.m_fBlend, v.m_fAmbientOcclusion, 0.0f});
        if (bColors)
            Put3(colors, u, LumVector3{v.m_afColor[0], v.m_afColor[1], v.m_afColor[2]});
    }

    const bool bExtra = settings.m_bCacheAlembicExtraAttributes;
    size_t nFaces = 0;
    size_t nCorners = 0;
    for (const auto& group : object.m_mapFaces)
        for (const SExportFace& face : group.second)
        {
            ++nFaces;
            nCorners += face.IsQuad() ? 4 : 3;
        }
    std::vector<int32_t> faceCounts, faceIndices;
    std::vector<uint32_t> faceVarying, geomTypes, hierarchy;
    std::vector<uint16_t> levels;
    faceCounts.reserve(nFaces);
    faceIndices.reserve(nCorners);
    faceVarying.reserve(nCorners);
    if (bExtra)
    {
        geomTypes.reserve(nFaces);
        hierarchy.reserve(nFaces);
        levels.reserve(nFaces);
    }
    // An index out of range becomes 0 instead of dropping the corner, so the face counts, the
    // index lists and the face numbers of WriteFaceSets stay in step.
    auto pointOf = [nPoints](int32_t n) { return n >= 0 && static_cast<size_t>(n) < nPoints ? n : 0; };
    auto vertexOf = [nVertices](int32_t n) { return n >= 0 && static_cast<size_t>(n) < nVertices ? n : 0; };
    for (const auto& group : object.m_mapFaces)
        for (const SExportFace& face : group.second)
        {
            const int nFaceCorners = face.m_anPoints[3] == -1 || face.m_anVertices[3] == -1 ? 3 : 4;
            faceCounts.push_back(nFaceCorners);
            if (bExtra)
            {
                const SExportVertex& first = object.m_vecVertices[static_cast<size_t>(vertexOf(face.m_anVertices[0]))];
                // Types from 7 upwards are mapped to 6, which limits the index into the geometry
                // type table to 0 through 6. The face takes its type, and its instance record,
                // from its first vertex alone.
                geomTypes.push_back(first.m_ucGeometryType < 7 ? first.m_ucGeometryType : 6u);
                const SAlembicInstance* pRecord = FindRecordOfVertexKey(first.m_uElementKey);
                hierarchy.push_back(pRecord != nullptr && pRecord->m_nIndex >= 0 ? static_cast<uint32_t>(pRecord->m_nIndex) : 0u);
                levels.push_back(LevelValue(pRecord != nullptr ? pRecord->m_nLevel : 0));
            }
            // Writing the corners backwards flips the winding: a quad 0, 1, 2, 3 goes out as 3, 2,
            // 1, 0. Point and vertex indices are pushed together so that they keep describing the
            // same corner.
            for (int k = nFaceCorners - 1; k >= 0; --k)
            {
                faceIndices.push_back(pointOf(face.m_anPoints[k]));
                faceVarying.push_back(static_cast<uint32_t>(vertexOf(face.m_anVertices[k])));
            }
            StepExportProgress();
        }

    sample.m_FaceIndices = faceIndices;
    sample.m_FaceCounts = faceCounts;
    sample.m_Uvs = uvs;
    sample.m_UvIndices = faceVarying;
    // The corners with normals of their own name them after the vertices' normals (faces are
    // written corner by corner in reverse order).
    std::vector<uint32_t> normalIndices;
    if (!set.m_vecOwnNormals.empty())
        normalIndices = OwnNormalIndices(object, set.m_vecOwnNormals, faceVarying);
    sample.m_Normals = normals;
    sample.m_NormalIndices = set.m_vecOwnNormals.empty() ? SAbcSpan<uint32_t>(faceVarying) : SAbcSpan<uint32_t>(normalIndices);
    set.m_Mesh.Set(sample);

    set.m_BlendAo.Set(blendAo, faceVarying);
    if (bColors)
        set.m_Color.Set(colors, faceVarying);
    if (bExtra)
    {
        std::vector<float> anchors;
        anchors.reserve(16 * m_vecAnchorTable.size());
        for (const LumMatrix4& m : m_vecAnchorTable)
            anchors.insert(anchors.end(), m.m_af, m.m_af + 16);
        set.m_GeomType.SetStrings(m_vecGeometryTypeTable, geomTypes);
        // Hierarchy, anchor and spine share one index list, so entry n of the three tables has to
        // belong to the same instance. The level is not indexed and has one value per face.
        set.m_Hierarchy.SetStrings(m_vecHierarchyTable, hierarchy);
        set.m_HierarchyLevel.SetBytes(levels.data(), levels.size(), true, {});
        set.m_Anchor.SetBytes(anchors.data(), m_vecAnchorTable.size(), true, hierarchy);
        set.m_Spine.SetStrings(m_vecSpineTable, hierarchy);
    }
    WriteFaceSets(object, set, uTimeSampling, nFrame);
}

void CTreeGeometryAlembicExporter::WriteFaceSets(const SExportObject& object, SAlembicObjectSet& set,
                                                 uint32_t uTimeSampling, int32_t nFrame)
{
    // Face numbers follow the order the faces were written in: groups by ascending material id.
    std::map<int32_t, int32_t> mapFirstFace;
    int32_t nRunning = 0;
    for (const auto& group : object.m_mapFaces)
    {
        // With 10 faces of material 2 and 4 of material 5, the groups start at 0 and 10, so the
        // face set of material 5 lists 10 to 13.
        mapFirstFace[group.first] = nRunning;
        nRunning += static_cast<int32_t>(group.second.size());
    }
    const std::vector<int32_t> placeholder = {0};
    for (const auto& entry : m_pGeometry->m_mapMaterials)
    {
        const std::string name = entry.second.m_sName + "SG";
        auto it = set.m_mapFaceSets.find(name);
        if (it == set.m_mapFaceSets.end())
        {
            CAbcObject& mesh = set.m_Mesh.GetObject();
            CAbcFaceSet& faceSet = set.m_Mesh.CreateFaceSet(MakeChildName(mesh, name), uTimeSampling);
            AbcAddMaterialAssignment(faceSet.GetObject(), "/Materials/" + CleanText(entry.second.m_sName));
            // Face 0 is the only face of the placeholder mesh, so it is the only number these
            // earlier samples can name.
            for (int32_t i = 0; i < nFrame; ++i)
                faceSet.Set(placeholder);
            it = set.m_mapFaceSets.emplace(name, faceSet).first;
        }
        std::vector<int32_t> faces;
        const auto group = object.m_mapFaces.find(entry.first);
        if (group != object.m_mapFaces.end())
        {
            const int32_t nFirst = mapFirstFace[entry.first];
            faces.resize(group->second.size());
            for (size_t i = 0; i < faces.size(); ++i)
                faces[i] = nFirst + static_cast<int32_t>(i);
        }
        // A material that this object does not use gets an empty list, which still counts as a
        // sample and keeps its face set level with the others.
        it->second.Set(faces);
    }
}

// Creates both parameters and writes their only sample, so it may be called once for each params.
// The two lists run in parallel, one entry per element of the scope: per point for Varying, a
// single one for Constant.
void CTreeGeometryAlembicExporter::WriteHierarchyParams(CAbcProperty& params, EAbcScope eScope, uint32_t uTimeSampling,
                                                        const std::vector<uint32_t>& indices,
                                                        const std::vector<uint16_t>& levels)
{
    CAbcGeomParam hierarchy(params, "hierarchy", kString, "", true, eScope, 1, uTimeSampling);
    hierarchy.SetStrings(m_vecHierarchyTable, indices);
    CAbcGeomParam level(params, "hierarchy_level", kUint16, "", false, eScope, 1, uTimeSampling);
    level.SetBytes(levels.data(), levels.size(), true, {});
}

// Writes each material's leaves in one of two forms. With m_nCacheAlembicLeafRefs at 1 they become
// a point cloud with a 3x3 matrix per point; otherwise each leaf gets a transform of its own under
// a group. Both are filled from the same arrays, computed first.
void CTreeGeometryAlembicExporter::WriteLeafReferences(const SExportObject& object, SAlembicObjectSet& set,
                                                       uint32_t uTimeSampling)
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    const LumMatrix3& matrix = m_pGeometry->m_matExport;
    const bool bExtra = settings.m_bCacheAlembicExtraAttributes;
    CAbcObject& transform = set.m_Transform.GetObject();
    for (const auto& entry : object.m_mapLeafReferences)
    {
        const auto material = m_pGeometry->m_mapMaterials.find(entry.first);
        const std::string materialName =
            material != m_pGeometry->m_mapMaterials.end() ? material->second.m_sName : "Material_" + LumPrintInt(entry.first);
        const std::string groupName = object.m_sName + "_" + materialName + "_Group";
        const std::vector<SGeometryChunk*>& references = entry.second;
        const size_t nCount = references.size();

        std::vector<float> transforms(9 * nCount);
        std::vector<float> positions(3 * nCount);
        std::vector<uint32_t> indices(nCount);
        std::vector<uint16_t> levels(nCount);
        for (size_t i = 0; i < nCount; ++i)
        {
            const SGeometryChunk* pChunk = references[i];
            // A null entry keeps its slot with zero values, so index i means the same leaf in all
            // four arrays and in the instance names.
            if (pChunk == nullptr)
                continue;
            LumMatrix3 rotation;
            rotation.RotateAxisAngle(pChunk->m_vecRotationAxis, pChunk->m_fRotationAngle);
            const float fScale = settings.m_fTransformScale * pChunk->m_fScale;
            for (int r = 0; r < 3; ++r)
            {
                // The rotation is taken row by row: each row is one axis of the leaf, turned into
                // export space and scaled by the global factor times the leaf's own. Factors of
                // 0.5 and 3 give axes of 1.5 times the length.
                const LumVector3 row =
                    matrix.Transform(LumVector3{rotation.At(r, 0), rotation.At(r, 1), rotation.At(r, 2)}) * fScale;
                transforms[9 * i + 3 * r] = row.x;
                transforms[9 * i + 3 * r + 1] = row.y;
                transforms[9 * i + 3 * r + 2] = row.z;
            }
            // Relative to the object's absolute position, because the result is written below the
            // object's own transform.
            Put3(positions, i, matrix.Transform(pChunk->m_vecPosition - object.m_vecAbsPosition));
            const SAlembicInstance* pRecord = FindRecordOfVertexKey(VertexKeyOf(*pChunk));
            indices[i] = pRecord != nullptr && pRecord->m_nIndex >= 0 ? static_cast<uint32_t>(pRecord->m_nIndex) : 0u;
            levels[i] = LevelValue(pRecord != nullptr ? pRecord->m_nLevel : 0);
        }

        if (settings.m_nCacheAlembicLeafRefs == 1)
        {
            CAbcPoints points(transform, MakeChildName(transform, groupName), 0);
            std::vector<uint64_t> ids(nCount);
            for (size_t i = 0; i < nCount; ++i)
                ids[i] = i;
            points.Set(positions, ids);
            CAbcProperty& params = points.GetArbGeomParams();
            CAbcGeomParam matrices(params, "transform", kM33f, "matrix", false, EAbcScope::Varying, 1, uTimeSampling);
            matrices.SetBytes(transforms.data(), nCount, true, {});
            if (bExtra)
                WriteHierarchyParams(params, EAbcScope::Varying, uTimeSampling, indices, levels);
            continue;
        }

        CAbcXform group(transform, MakeChildName(transform, groupName), 0);
        for (size_t i = 0; i < nCount; ++i)
        {
            const std::string name = FormatString("%s_%s_Instance_%d", object.m_sName.c_str(), materialName.c_str(),
                                                  static_cast<int>(i));
            CAbcXform instance(group.GetObject(), MakeChildName(group.GetObject(), name), 0);
            double adMatrix[16] = {};
            // Spreads the 3x3 rows over a 4x4 matrix with the translation in its last row: row 1,
            // column 2 goes from offset 5 to element 6, and the position fills elements 12 to 14.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    adMatrix[4 * r + c] = transforms[9 * i + 3 * static_cast<size_t>(r) + static_cast<size_t>(c)];
            for (int c = 0; c < 3; ++c)
                adMatrix[12 + c] = positions[3 * i + static_cast<size_t>(c)];
            adMatrix[15] = 1.0;
            instance.SetMatrix(adMatrix);
            if (bExtra)
                WriteHierarchyParams(instance.GetArbGeomParams(), EAbcScope::Constant, uTimeSampling, {indices[i]},
                                     {levels[i]});
        }
    }
}

void CTreeGeometryAlembicExporter::WriteSpineCurves(const SExportObject& object, SAlembicObjectSet& set,
                                                    uint32_t uTimeSampling, int32_t nFrame)
{
    const SExportSettings& settings = m_pGeometry->m_Settings;
    // On the first visit the curves are created, and their hierarchy values are written once with
    // Constant scope, as they hold for the whole object. Empty samples then stand in for the
    // frames before this one.
    if (!set.m_SpineCurves.IsValid())
    {
        CAbcObject& transform = set.m_Transform.GetObject();
        set.m_SpineCurves = CAbcCurves(transform, MakeChildName(transform, object.m_sName + "_Spine"), uTimeSampling);
        if (settings.m_bCacheAlembicExtraAttributes)
        {
            const SAlembicInstance* pRecord = SpineRecord(object);
            const uint32_t uIndex =
                pRecord != nullptr && pRecord->m_nIndex >= 0 ? static_cast<uint32_t>(pRecord->m_nIndex) : 0u;
            WriteHierarchyParams(set.m_SpineCurves.GetArbGeomParams(), EAbcScope::Constant, uTimeSampling, {uIndex},
                                 {LevelValue(pRecord != nullptr ? pRecord->m_nLevel : 0)});
        }
        SAbcCurvesSample empty;
        empty.m_Positions = SAbcSpan<float>(nullptr, 0);
        empty.m_VertexCounts = SAbcSpan<int32_t>(nullptr, 0);
        empty.m_eType = EAbcCurveType::Linear;
        for (int32_t i = 0; i < nFrame; ++i)
            set.m_SpineCurves.Set(empty);
    }

    m_pFrameSource->ComputeSpinePositions(*m_pGeometry, object, m_vecSpinePositions);
    const size_t nPoints = object.m_vecSpinePoints.size();
    // Forces one position per spine point, whatever length came back, since the loop below reads
    // both lists with the same index.
    m_vecSpinePositions.resize(nPoints);
    std::vector<float> positions(3 * nPoints);
    std::vector<float> widths(nPoints);
    const float fScale = settings.m_fTransformScale;
    const int64_t nCount = static_cast<int64_t>(nPoints);
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < nCount; ++i)
    {
        const size_t u = static_cast<size_t>(i);
        Put3(positions, u, ToExportSpace(m_vecSpinePositions[u], object));
        widths[u] = object.m_vecSpinePoints[u].m_fRadius * fScale;
    }
    // One curve per branch filed into the object.
    std::vector<int32_t> counts;
    for (size_t k = 0; k < object.GetSpineCount(); ++k)
    {
        size_t uFirst = 0, uEnd = 0;
        object.GetSpineRange(k, uFirst, uEnd);
        // Alembic reads the positions in sequence by these counts, so the ranges have to follow
        // one another without gaps and cover all points. Ranges 0 to 5 and 5 to 9 give the counts
        // 5 and 4 for nine points.
        counts.push_back(static_cast<int32_t>(uEnd - uFirst));
    }
    SAbcCurvesSample sample;
    sample.m_Positions = positions;
    sample.m_VertexCounts = counts;
    sample.m_eType = EAbcCurveType::Linear;
    sample.m_bPeriodic = false;
    sample.m_Widths = widths;
    set.m_SpineCurves.Set(sample);
}
