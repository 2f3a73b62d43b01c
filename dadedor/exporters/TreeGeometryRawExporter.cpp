/*
 * Writes the finished tree geometry as one streamed XML document, with the material file beside
 * it. Export stores the path and geometry, and WriteFile then emits, in a fixed order, the
 * materials, the leaf meshes if leaf references are wanted, the object tree, and the bones if
 * wanted. The order matters: WriteMeshes fills m_mapMeshIds, which WriteObject reads to give each
 * leaf reference its MeshID. Number lists go out one component at a time through WriteList, in
 * pieces. A cancel noticed on the way comes back to WriteFile as false, and the output is
 * discarded.
 */
#include "dadedor/exporters/TreeGeometryRawExporter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "dadedor/assets/Assets.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumDisplaySystem.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// The stored number is the position in the table, so the entries must keep their order. The first
// entry is also the fallback of TableName.
const char* const kOrientNames[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX", "RHZ", "RHY", "LHZ", "LHY"};
const char* const kFlipNames[] = {"None", "X", "Y", "Z", "XY", "XZ", "YZ", "XYZ"};

// The name of table entry n; the first entry for an index that a file brought out of range.
template <size_t N>
const char* TableName(const char* const (&names)[N], int32_t n)
{
    // N comes from the array itself. For kFlipNames it is 8, so 7 gives "XYZ", while 8 or -1 gives
    // "None".
    return n >= 0 && static_cast<size_t>(n) < N ? names[n] : names[0];
}

// The path up to, not including, its last "." (all of it without one).
std::string BasePath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// Outside programs read numbers, never "inf" or "nan": an overflow becomes the largest float
// of its sign, a NaN 0.
float Finite(float f)
{
    if (std::isnan(f))
        return 0.0f;
    if (std::isinf(f))
        return f < 0.0f ? -FLT_MAX : FLT_MAX;
    return f;
}

// The blank after each number keeps neighbours apart even where WriteList cuts the list into
// pieces, so a list also ends with a blank.
void AppendReal(std::string& list, float f)
{
    LumAppendSevenDigits(list, static_cast<double>(Finite(f)));
    list += ' ';
}

void AppendInt(std::string& list, long long n)
{
    list += LumPrintInt(n);
    list += ' ';
}

// Attributes pass through Finite just as list values do, so an infinite bound or radius still
// reads as a number.
void WriteReal(LumXMLStreamWriter& writer, const char* pszName, float f)
{
    writer.WriteAttributeFloat(pszName, Finite(f));
}

// "<prefix>X", "<prefix>Y", "<prefix>Z".
void WriteTriple(LumXMLStreamWriter& writer, const std::string& prefix, const LumVector3& v)
{
    WriteReal(writer, (prefix + "X").c_str(), v.x);
    WriteReal(writer, (prefix + "Y").c_str(), v.y);
    WriteReal(writer, (prefix + "Z").c_str(), v.z);
}

// Writes the box in export space as six attributes, so it must be called while the start tag of
// the element is still open, before any child element.
void WriteBounds(LumXMLStreamWriter& writer, const LumMatrix3& m, const LumBoundingBox& box)
{
    // The box around the transformed corners: a turned or flipped axis keeps its minimum below
    // its maximum. The empty box is written as it is.
    if (!box.IsValid())
    {
        WriteTriple(writer, "BoundsMin", m.Transform(box.m_vecMin));
        WriteTriple(writer, "BoundsMax", m.Transform(box.m_vecMax));
        return;
    }
    // With a matrix that negates X, a box from 1 to 3 gives corners at -3 and -1, so the minimum
    // is -3. Transforming just the stored minimum and maximum would give -1 and -3, the wrong way
    // round. All eight corners are needed because a rotation can make any of them the outermost.
    LumBoundingBox turned;
    for (int i = 0; i < 8; ++i)
        turned.GrowToInclude(m.Transform(box.GetCorner(i)));
    WriteTriple(writer, "BoundsMin", turned.m_vecMin);
    WriteTriple(writer, "BoundsMax", turned.m_vecMax);
}

// A list goes into its element in pieces of about this size, so that the list of a large object
// is never held whole.
constexpr size_t kListPieceBytes = 64 * 1024;

// The element "name" holding what item(i, text) appends for i = 0 .. uiCount - 1 (the same
// bytes as WriteElement with the whole list). An item answering false ends the list there,
// and so does the call: false.
template <class TItem>
bool WriteList(LumXMLStreamWriter& writer, const char* pszName, size_t uiCount, TItem item)
{
    std::string text;
    // Reserves about 12 characters per item, capped at the piece size: 100 items reserve 1264
    // bytes, 10000 items 65600. This is no limit, as the string grows when items need more.
    text.reserve(std::min(kListPieceBytes, uiCount * 12) + 64);
    writer.BeginElement(pszName);
    bool bComplete = true;
    for (size_t i = 0; i < uiCount && bComplete; ++i)
    {
        // The loop tests bComplete after the item has run, so text appended by an item that
        // answers false is still written.
        bComplete = item(i, text);
        // The size is tested between items, so a piece ends after a whole item and may run
        // slightly past kListPieceBytes.
        if (text.size() >= kListPieceBytes)
        {
            writer.WriteText(text);
            text.clear();
        }
    }
    // Called at least once: an empty list is written as "<name></name>".
    writer.WriteText(text);
    // The element is closed after an early stop too, which leaves the writer's nesting intact for
    // the caller.
    writer.EndElement();
    return bComplete;
}

// The element "name" listing value(i) for every i, a blank after each.
template <class TValue>
void WriteIntList(LumXMLStreamWriter& writer, const char* pszName, size_t uiCount, TValue value)
{
    // The item answers true for each entry, so the list cannot stop early and the result of
    // WriteList is not needed.
    WriteList(writer, pszName, uiCount, [&](size_t i, std::string& text) {
        AppendInt(text, value(i));
        return true;
    });
}

// The element "name" listing the values, a blank after each.
template <class T>
void WriteIntList(LumXMLStreamWriter& writer, const char* pszName, const std::vector<T>& values)
{
    WriteIntList(writer, pszName, values.size(), [&values](size_t i) { return values[i]; });
}

// One list element per component of n items: component(i, k) for k = 0 .. nComponents - 1.
template <class TValue>
void WriteRealLists(LumXMLStreamWriter& writer, const char* const* ppszNames, int nComponents, size_t uiCount,
                    TValue value)
{
    // Each component is a full pass over the items: all X values, then all Y, then all Z. The
    // callback therefore runs uiCount times per component and must give the same answer for the
    // same i and k in each pass.
    for (int k = 0; k < nComponents; ++k)
        WriteList(writer, ppszNames[k], uiCount, [&](size_t i, std::string& text) {
            AppendReal(text, value(i, k));
            return true;
        });
}

// WriteMeshes uses this to keep chunks of other kinds from getting a mesh entry, even if they
// carry a mesh asset ID.
bool IsLeafChunk(const SGeometryChunk& chunk)
{
    return chunk.m_eGeometryType == kExportLeaf || chunk.m_eGeometryType == kExportFacingLeaf;
}

// The node-mesh vertex that a leaf chunk's first index names, or null.
const uint32_t* FirstVertexIndex(const SGeometryChunk& chunk)
{
    const CNodeSkin* pMesh = chunk.m_pMesh;
    if (pMesh == nullptr || pMesh->m_pVertices == nullptr)
        return nullptr;
    // A negative start counts as 0. An entry is accepted only if the list exists, the position
    // lies inside it and the vertex number is below m_uiNumVertices, so the caller can index
    // m_pVertices with the result without testing again.
    const auto inList = [pMesh](const uint32_t* pList, uint32_t uiCount, int32_t nAt) -> const uint32_t* {
        const uint32_t uiAt = nAt < 0 ? 0u : static_cast<uint32_t>(nAt);
        if (pList == nullptr || uiAt >= uiCount || pList[uiAt] >= pMesh->m_uiNumVertices)
            return nullptr;
        return pList + uiAt;
    };
    // The triangle list is tried first. The quad list serves leaves whose triangle start gives no
    // usable entry, such as a mesh made of quads alone.
    const uint32_t* pIndex = inList(pMesh->m_pIndices, pMesh->m_uiNumIndices, chunk.m_nTriangleStart);
    return pIndex != nullptr ? pIndex : inList(pMesh->m_pQuadIndices, pMesh->m_uiNumQuadIndices, chunk.m_nQuadStart);
}

// Moves a mesh vertex's texture coordinates into the chunk's baked rectangle or UDIM tile. A
// box of zero width or height leaves that coordinate unscaled (only moved by the minimum); an
// empty box leaves it as it is.
void RemapTexcoords(const SBakeGroup& group, const SGeometryChunk& chunk, float& fU, float& fV)
{
    const float u = fU + chunk.m_vecUvOffset.x;
    const float v = fV + chunk.m_vecUvOffset.y;
    // The chunk's offset is added first and the sum is then turned by the group's angle. The
    // group's minimum and maximum are compared with the turned values, so the turn has to come
    // before normalise.
    const float c = std::cos(group.m_fAngle);
    const float s = std::sin(group.m_fAngle);
    const auto normalise = [](float x, float fMin, float fMax) {
        if (!std::isfinite(fMin) || !std::isfinite(fMax))
            return x;  // an empty box
        const float fWidth = fMax - fMin;
        return fWidth == 0.0f || !std::isfinite(fWidth) ? x - fMin : (x - fMin) / fWidth;
    };
    float uu = normalise(c * u - s * v, group.m_fMinU, group.m_fMaxU);
    float vv = c * v + s * u;
    // With m_bWrapV set, V skips both this scaling and the placing in the rectangle below, and
    // keeps its turned value so that it can run on past one repeat.
    if (!group.m_bWrapV)
        vv = normalise(vv, group.m_fMinV, group.m_fMaxV);
    if (group.m_nTile >= 1)
    {
        // UDIM tiles count from 1001, ten to a row: tile 1012 is 11 past the start, which gives
        // column 1 and row 1, so both coordinates move up by 1. Tile 1001 moves nothing.
        uu += static_cast<float>((group.m_nTile - 1001) % 10);
        vv += static_cast<float>((group.m_nTile - 1001) / 10);
    }
    else
    {
        // Without a tile, the normalised value is squeezed into the placed rectangle. With angle
        // 0, a box from 0 to 2, a width of 0.25 and an X of 0.5, a U of 1 becomes 0.5 and then
        // 0.625.
        uu = uu * group.m_fPlaceWidth + group.m_fPlaceX;
        if (!group.m_bWrapV)
            vv = vv * group.m_fPlaceHeight + group.m_fPlaceY;
    }
    fU = uu;
    fV = vv;
}

const char* const kPointLists[] = {"X", "Y", "Z"};
const char* const kNormalLists[] = {"NormalX", "NormalY", "NormalZ"};
const char* const kColorLists[] = {"VertexColorR", "VertexColorG", "VertexColorB"};
}  // namespace

// The instance is made on the first call and destroyed at normal program end, when its destructor
// takes it out of the exporter registry.
CTreeGeometryRawExporter& TheRawExporter()
{
    static CTreeGeometryRawExporter s_Exporter;
    return s_Exporter;
}

CTreeGeometryRawExporter::CTreeGeometryRawExporter()
{
}

CTreeGeometryRawExporter::~CTreeGeometryRawExporter()
{
    UnregisterExporter(this, "xml");
}

bool CTreeGeometryRawExporter::Export(CTreeGeometry* pGeometry, const std::string& path)
{
    m_sTargetPath = path;
    m_pGeometry = pGeometry;
    // WriteFile dereferences m_pGeometry without a test of its own, so null has to be turned away
    // here, before a file is opened.
    if (m_pGeometry == nullptr)
        return false;
    return WriteFile();
}

bool CTreeGeometryRawExporter::WriteFile()
{
    CTreeGeometry& geometry = *m_pGeometry;
    const SExportSettings& settings = geometry.m_Settings;
    // If the open fails there is no output to drop, so this returns directly. Once the file is
    // open, the early exits go through fail.
    if (!m_Writer.Open(m_sTargetPath, "Generated using Sylvaform tools", false))
        return false;
    // A cancelled or failed file is never put in place: it would pass for a finished export.
    const auto fail = [this] {
        m_Writer.Discard();
        return false;
    };

    SetExportMessage("Exporting materials");
    m_Writer.BeginElement("SylvaformRaw");
    m_Writer.WriteAttributeInt("VersionMajor", 8);
    m_Writer.WriteAttributeInt("VersionMinor", 4);
    m_Writer.WriteAttributeString("UserData",
                                  geometry.m_pTreeModel != nullptr ? geometry.m_pTreeModel->GetSdkUserData() : "");
    // "Source" names the model file of the current tree window; batch mode never has one.
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The attribute is left out, not written empty, when there is no application, no current
    // document or no file for its window.
    std::string source;
    if (pApp != nullptr && !pApp->IsBatchMode())
        if (const LumDisplaySystem* pDocument = pApp->GetCurrentTreeDocument())
            if (pDocument->GetTreeWindowFile(source))
                m_Writer.WriteAttributeString("Source", source);

    // For "oak.xml" the material file is "oak.vxmat". The call also receives the open writer, so
    // it has to stay after the root's attributes, which cannot be added once child content has
    // begun.
    const bool bMaterials = geometry.WriteMaterialFile(BasePath(m_sTargetPath) + ".vxmat", m_sTargetPath, &m_Writer, false);
    if (!bMaterials || IsExportCancelled())
        return fail();
    // This has to run before WriteObject, which looks up the mesh IDs handed out here. Both sides
    // test the same setting, so IDs left from an earlier export are not read when the step is
    // skipped.
    if (settings.m_bIncludeLeafReferences)
        WriteMeshes(m_Writer, geometry, true);
    if (IsExportCancelled())
        return fail();

    SetExportMessage("Exporting geometry");
    m_Writer.BeginElement("Objects");
    m_Writer.WriteAttributeInt("Count", geometry.m_nObjectCount);
    WriteBounds(m_Writer, geometry.m_matExport, geometry.m_RootObject.m_boxTotalBounds);
    // The null parent marks the root, which is written without a ParentID.
    if (!WriteObject(m_Writer, geometry.m_RootObject, nullptr, geometry, settings.m_bIncludeBones))
        return fail();
    m_Writer.EndElement();

    if (settings.m_bIncludeBones)
        WriteBones(m_Writer, geometry);
    // The root element is still open here and is left to CloseAll, whose answer becomes the result
    // of the export.
    return m_Writer.CloseAll();
}

void CTreeGeometryRawExporter::WriteMeshes(LumXMLStreamWriter& writer, CTreeGeometry& geometry, bool bTangentFrame)
{
    // Cleared before the early returns below, because the exporter instance outlives an export and
    // old IDs could otherwise match leaves of the next tree.
    m_mapMeshIds.clear();
    if (geometry.m_pTreeModel == nullptr)
        return;
    CAssets& assets = geometry.m_pTreeModel->GetAssets();
    // A leaf whose mesh asset is missing gets no "Mesh" (and "MeshID" 0).
    std::map<int32_t, SMeshAsset*> mapAssets;
    // Both passes over the chunks ask this, so each asset is looked up once and the answer kept,
    // null included. IDs below 1 mean no mesh.
    const auto meshOf = [&](const SGeometryChunk& chunk) -> SMeshAsset* {
        if (chunk.m_nMeshAssetId < 1 || !IsLeafChunk(chunk))
            return nullptr;
        const auto it = mapAssets.find(chunk.m_nMeshAssetId);
        if (it != mapAssets.end())
            return it->second;
        return mapAssets[chunk.m_nMeshAssetId] = assets.GetMesh(chunk.m_nMeshAssetId);
    };
    // Count has to be written before the first Mesh element, so a first pass collects the distinct
    // pairs of mesh and material. Leaves with (5, 1), (5, 1) and (5, 2) give a Count of 2.
    std::set<std::pair<int32_t, int32_t>> keys;
    for (const SGeometryChunk& chunk : geometry.m_vecChunks)
        if (meshOf(chunk) != nullptr)
            keys.emplace(chunk.m_nMeshAssetId, chunk.m_nMaterialId);
    if (keys.empty())
        return;

    writer.BeginElement("Meshes");
    writer.WriteAttributeInt("Count", static_cast<int>(keys.size()));
    for (SGeometryChunk& chunk : geometry.m_vecChunks)
    {
        SMeshAsset* pMesh = meshOf(chunk);
        const std::pair<int32_t, int32_t> key(chunk.m_nMeshAssetId, chunk.m_nMaterialId);
        if (pMesh == nullptr || m_mapMeshIds.count(key) != 0)
            continue;
        // The size is read before the new pair goes in, so IDs run from 1 in the order of first
        // use, and 0 stays free to mean no mesh.
        const int32_t nId = static_cast<int32_t>(m_mapMeshIds.size()) + 1;
        m_mapMeshIds[key] = nId;

        const SBakeGroup* pGroup = nullptr;
        // The mesh is written once per material because the unwrapped coordinates depend on the
        // chunk's bake group. The first chunk with the pair supplies the group and the offset. If
        // no group is found, the coordinates go out unchanged.
        if (geometry.m_Settings.m_bTextureUnwrapUVs)
        {
            const auto it = geometry.m_mapBakeGroups.find(
                geometry.GetUnwrapSettings(chunk, false, geometry.m_Settings.m_bGameExport));
            if (it != geometry.m_mapBakeGroups.end())
                pGroup = &it->second;
        }

        writer.BeginElement("Mesh");
        writer.WriteAttributeInt("ID", nId);
        writer.WriteAttributeString("Name", pMesh->m_sName);
        writer.WriteAttributeString("Orient", TableName(kOrientNames, pMesh->m_nOrient));
        writer.WriteAttributeString("Flip", TableName(kFlipNames, pMesh->m_nFlip));
        writer.WriteAttributeInt("FlipNormals", pMesh->m_bFlipNormals ? 1 : 0);
        writer.WriteAttributeInt("FixWinding", pMesh->m_bFixWinding ? 1 : 0);
        for (size_t k = 0; k < pMesh->m_vLods.size(); ++k)
        {
            const SMeshLod& lod = pMesh->m_vLods[k];
            writer.BeginElement("LOD");
            writer.WriteAttributeInt("Level", static_cast<int>(k));
            // An embedded mesh has no file to name, so it counts as having geometry without a
            // filename. Other meshes need one.
            const bool bHasGeometry = pMesh->m_bEmbedded || !lod.m_sFilename.empty();
            if (bHasGeometry)
            {
                WriteReal(writer, "OriginalScale", lod.m_fOrigScale);
                if (!pMesh->m_bEmbedded)
                    writer.WriteAttributeString("Filename", lod.m_sFilename);
            }
            // A level without vertices still gets its LOD element, so Level keeps matching the
            // position in m_vLods.
            if (!bHasGeometry || lod.m_vVertices.empty())
            {
                writer.EndElement();
                continue;
            }

            const std::vector<SMeshVertex>& vertices = lod.m_vVertices;
            // The remapping works on copies. The asset keeps its own coordinates, and a second
            // entry of the same mesh with another material starts from them again.
            std::vector<float> vecU(vertices.size());
            std::vector<float> vecV(vertices.size());
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                vecU[i] = vertices[i].m_afTexcoord[0];
                vecV[i] = vertices[i].m_afTexcoord[1];
                if (pGroup != nullptr)
                    RemapTexcoords(*pGroup, chunk, vecU[i], vecV[i]);
            }
            writer.BeginElement("Vertices");
            writer.WriteAttributeInt("Count", static_cast<int>(vertices.size()));
            const size_t n = vertices.size();
            WriteRealLists(writer, kPointLists, 3, n, [&](size_t i, int c) { return vertices[i].m_afPosition[c]; });
            WriteRealLists(writer, kNormalLists, 3, n, [&](size_t i, int c) { return vertices[i].m_afNormal[c]; });
            if (bTangentFrame)
            {
                static const char* const kBinormalLists[] = {"BinormalX", "BinormalY", "BinormalZ"};
                static const char* const kTangentLists[] = {"TangentX", "TangentY", "TangentZ"};
                WriteRealLists(writer, kBinormalLists, 3, n, [&](size_t i, int c) { return vertices[i].m_afBinormal[c]; });
                WriteRealLists(writer, kTangentLists, 3, n, [&](size_t i, int c) { return vertices[i].m_afTangent[c]; });
            }
            static const char* const kTexcoordLists[] = {"TexcoordU", "TexcoordV"};
            WriteRealLists(writer, kTexcoordLists, 2, n, [&](size_t i, int c) { return c == 0 ? vecU[i] : vecV[i]; });
            WriteRealLists(writer, kColorLists, 3, n, [&](size_t i, int c) { return vertices[i].m_afColor[c]; });
            writer.EndElement();

            WriteIntList(writer, "TriangleIndices", lod.m_vIndices);
            WriteIntList(writer, "QuadIndices", lod.m_vQuadIndices);
            writer.EndElement();
        }
        writer.EndElement();
    }
    writer.EndElement();
}

// Writes one object and then, recursively, its children. False means cancelled and can leave
// elements open, which is acceptable because WriteFile then discards the whole output. The caller
// must not go on writing after it.
bool CTreeGeometryRawExporter::WriteObject(LumXMLStreamWriter& writer, const SExportObject& object,
                                           const SExportObject* pParent, CTreeGeometry& geometry, bool bBones)
{
    if (IsExportCancelled())
        return false;
    const LumMatrix3& m = geometry.m_matExport;
    const SExportSettings& settings = geometry.m_Settings;
    const LumVector3 absolute = object.m_vecAbsPosition;

    writer.BeginElement("Object");
    writer.WriteAttributeInt("ID", object.m_nId);
    if (pParent != nullptr)
        writer.WriteAttributeInt("ParentID", pParent->m_nId);
    writer.WriteAttributeString("Name", object.m_sName);
    WriteTriple(writer, "Abs", m.Transform(absolute));
    WriteTriple(writer, "Rel", m.Transform(object.m_vecRelPosition));

    const std::vector<SExportVertex>& vertices = object.m_vecVertices;
    if (settings.m_bInclude3dGeometry && !vertices.empty())
    {
        WriteBounds(writer, m, object.m_boxTotalBounds);

        const std::vector<int32_t>& points = object.m_vecPoints;
        // m_vecPoints holds vertex numbers: each point takes its position from one vertex, so
        // vertices that differ only in normal or texture coordinates can share a point.
        std::vector<LumVector3> vecPoints(points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            // A number outside the vertex list falls back to the object's own position, which
            // becomes a zero offset below. The entry is kept, so the points after it keep their
            // indices.
            const int32_t nVertex = points[i];
            const LumVector3 p = nVertex >= 0 && static_cast<size_t>(nVertex) < vertices.size()
                                     ? vertices[static_cast<size_t>(nVertex)].GetPosition()
                                     : absolute;
            // Points are relative to the object, whose place is given by Abs. The subtraction
            // comes before the transform because both positions are in the tree's own space.
            vecPoints[i] = m.Transform(p - absolute);
        }
        writer.BeginElement("Points");
        writer.WriteAttributeInt("Count", static_cast<int>(points.size()));
        WriteRealLists(writer, kPointLists, 3, vecPoints.size(), [&](size_t i, int c) { return vecPoints[i][c]; });
        writer.EndElement();

        std::vector<LumVector3> vecNormals(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            // The export matrix may scale, so the normal is brought back to length 1 afterwards. A
            // zero normal is left as it is, since dividing by its length would give NaN.
            LumVector3 normal = m.Transform(vertices[i].m_vecNormal);
            const float fLengthSquared = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
            if (fLengthSquared != 0.0f)
                normal *= 1.0f / std::sqrt(fLengthSquared);
            vecNormals[i] = normal;
        }
        const size_t n = vertices.size();
        writer.BeginElement("Vertices");
        writer.WriteAttributeInt("Count", static_cast<int>(n));
        WriteRealLists(writer, kNormalLists, 3, n, [&](size_t i, int c) { return vecNormals[i][c]; });
        static const char* const kVertexLists[] = {"TexcoordU", "TexcoordV", "AO", "Blend"};
        WriteRealLists(writer, kVertexLists, 4, n, [&](size_t i, int c) {
            const SExportVertex& v = vertices[i];
            return c < 2 ? v.m_afTexCoords[c] : (c == 2 ? v.m_fAmbientOcclusion : v.m_fBlend);
        });
        WriteRealLists(writer, kColorLists, 3, n, [&](size_t i, int c) { return vertices[i].m_afColor[c]; });
        WriteIntList(writer, "GeometryType", n, [&](size_t i) { return vertices[i].m_ucGeometryType; });
        // Bone numbers are written one lower, as in WriteBones: 1 becomes 0, and 0 becomes -1.
        if (bBones)
            WriteIntList(writer, "BoneID", n,
                         [&](size_t i) { return static_cast<long long>(vertices[i].m_nBoneId) - 1; });
        writer.EndElement();

        for (const auto& group : object.m_mapFaces)
        {
            // Triangles and quads of a material go into separate elements, so each list has a
            // fixed number of indices per face. A kind with no faces gets no element.
            for (const bool bQuads : {false, true})
            {
                int nCount = 0;
                for (const SExportFace& face : group.second)
                    nCount += face.IsQuad() == bQuads ? 1 : 0;
                if (nCount == 0)
                    continue;
                writer.BeginElement(bQuads ? "Quads" : "Triangles");
                writer.WriteAttributeInt("Material", group.first);
                writer.WriteAttributeInt("Count", nCount);
                const std::vector<SExportFace>& faces = group.second;
                const int nCorners = bQuads ? 4 : 3;
                // Each face steps the progress and polls for a cancel once, with its points.
                const bool bPoints = WriteList(writer, "PointIndices", faces.size(), [&](size_t i, std::string& text) {
                    // Faces of the other kind are passed over before the progress step, so a face
                    // counts once although its group is walked for both kinds.
                    if (faces[i].IsQuad() != bQuads)
                        return true;
                    for (int k = 0; k < nCorners; ++k)
                        AppendInt(text, faces[i].m_anPoints[k]);
                    StepExportProgress();
                    return !IsExportCancelled();
                });
                if (!bPoints)
                    return false;
                // Walks the faces in the same order and with the same filter as PointIndices, so
                // the n-th entry of both lists belongs to the same corner.
                WriteList(writer, "VertexIndices", faces.size(), [&](size_t i, std::string& text) {
                    if (faces[i].IsQuad() == bQuads)
                        for (int k = 0; k < nCorners; ++k)
                            AppendInt(text, faces[i].m_anVertices[k]);
                    return true;
                });
                writer.EndElement();
            }
        }
    }

    if (settings.m_bIncludeLeafReferences)
    {
        for (const auto& group : object.m_mapLeafReferences)
        {
            // Null chunks are dropped first, so that Count and all the lists below have the same
            // length and entry i means the same leaf in each.
            std::vector<const SGeometryChunk*> leaves;
            for (const SGeometryChunk* pChunk : group.second)
                if (pChunk != nullptr)
                    leaves.push_back(pChunk);
            const size_t n = leaves.size();
            std::vector<LumVector3> vecPositions(n);
            std::vector<SLumAxisAngle> vecRotations(n);
            std::vector<LumVector3> vecColors(n);
            std::vector<int32_t> vecMeshIds(n, 0);
            // -1 stands for no bone and remains for a leaf whose mesh gives no usable vertex.
            std::vector<int32_t> vecBoneIds(n, -1);
            for (size_t i = 0; i < n; ++i)
            {
                const SGeometryChunk& leaf = *leaves[i];
                vecPositions[i] = m.Transform(leaf.m_vecPosition - absolute);
                // The leaf's own turn is combined with the export matrix before it is split into
                // axis and angle, so the written rotation already includes the export orientation.
                LumMatrix3 rotation;
                rotation.RotateAxisAngle(leaf.m_vecRotationAxis, leaf.m_fRotationAngle);
                (rotation * m).ToAxisAngle(vecRotations[i]);
                // Finds the ID that WriteMeshes gave this pair. A leaf without an entry keeps 0.
                const auto id = m_mapMeshIds.find({leaf.m_nMeshAssetId, leaf.m_nMaterialId});
                if (id != m_mapMeshIds.end())
                    vecMeshIds[i] = id->second;
                if (const uint32_t* pIndex = FirstVertexIndex(leaf))
                {
                    // The leaf takes colour and bone from its first vertex. Red is the lowest
                    // byte: 0x000080FF gives about 1 for red, 0.502 for green and 0 for blue.
                    const uint32_t uiColor = leaf.m_pMesh->m_pVertices[*pIndex].m_uiColor;
                    for (int c = 0; c < 3; ++c)
                        vecColors[i][c] = static_cast<float>((uiColor >> (8 * c)) & 0xFFu) * 0.003921569f;
                    // The same index reads m_pVertices and m_pSideRecords, so the two arrays must
                    // run in parallel.
                    vecBoneIds[i] = leaf.m_pMesh->m_pSideRecords[*pIndex].m_nBoneId - 1;
                }
            }
            writer.BeginElement("LeafReferences");
            writer.WriteAttributeInt("Material", group.first);
            writer.WriteAttributeInt("Count", static_cast<int>(n));
            WriteRealLists(writer, kPointLists, 3, n, [&](size_t i, int c) { return vecPositions[i][c]; });
            static const char* const kScaleList[] = {"Scale"};
            WriteRealLists(writer, kScaleList, 1, n,
                           [&](size_t i, int) { return leaves[i]->m_fScale * settings.m_fTransformScale; });
            static const char* const kRotationLists[] = {"RotAxisX", "RotAxisY", "RotAxisZ", "RotAngle"};
            WriteRealLists(writer, kRotationLists, 4, n, [&](size_t i, int c) {
                const SLumAxisAngle& r = vecRotations[i];
                return c == 0 ? r.m_fX : (c == 1 ? r.m_fY : (c == 2 ? r.m_fZ : r.m_fAngle));
            });
            WriteIntList(writer, "MeshID", vecMeshIds);
            WriteIntList(writer, "MeshLOD", n, [&](size_t i) { return leaves[i]->m_nMeshLod; });
            WriteRealLists(writer, kColorLists, 3, n, [&](size_t i, int c) { return vecColors[i][c]; });
            if (bBones)
                WriteIntList(writer, "BoneID", vecBoneIds);
            writer.EndElement();
        }
    }

    if (settings.m_bIncludeBranchSpines && !object.m_vecSpinePoints.empty())
    {
        const std::vector<SExportSpinePoint>& spine = object.m_vecSpinePoints;
        writer.BeginElement("Spine");
        writer.WriteAttributeInt("Count", static_cast<int>(spine.size()));
        // Spine points are relative to the object's position, like the entries of Points.
        WriteRealLists(writer, kPointLists, 3, spine.size(),
                       [&](size_t i, int c) { return m.Transform(spine[i].m_vecPosition - absolute)[c]; });
        static const char* const kRadiusList[] = {"Radius"};
        WriteRealLists(writer, kRadiusList, 1, spine.size(), [&](size_t i, int) { return spine[i].m_fRadius; });
        writer.EndElement();
    }

    // The element is closed before the children are written, so the objects form a flat list and
    // ParentID alone carries the tree. A parent comes before its children, so a reader already
    // knows the ID that a child names.
    writer.EndElement();
    StepExportProgress();
    for (const SExportObject* pChild : object.m_vecChildren)
    {
        if (IsExportCancelled())
            return false;
        // Null children are skipped. A cancel deeper down ends the loops at each level above it.
        if (pChild != nullptr && !WriteObject(writer, *pChild, &object, geometry, bBones))
            return false;
    }
    return true;
}

void CTreeGeometryRawExporter::WriteBones(LumXMLStreamWriter& writer, CTreeGeometry& geometry)
{
    writer.BeginElement("Bones");
    writer.WriteAttributeInt("Count", static_cast<int>(geometry.m_mapBones.size()));
    for (const auto& entry : geometry.m_mapBones)
    {
        const SExportBone& bone = entry.second;
        writer.BeginElement("Bone");
        // One lower than the map key, to match the BoneID lists in WriteObject. A parent number of
        // 0 comes out as -1.
        writer.WriteAttributeInt("ID", entry.first - 1);
        writer.WriteAttributeInt("ParentID", bone.m_nParentId - 1);
        WriteReal(writer, "Radius", bone.m_fRadius);
        WriteTriple(writer, "Start", bone.m_vecStart);
        WriteTriple(writer, "End", bone.m_vecEnd);
        WriteReal(writer, "Mass", bone.m_fMass);
        // Stays empty when the bone has no node, the node has no generator or the generator has no
        // name, and in each case "undefined" is written.
        std::string generator;
        if (bone.m_pNode != nullptr && bone.m_pNode->GetGenerator() != nullptr)
            generator = bone.m_pNode->GetGenerator()->GetName();
        writer.WriteAttributeString("Generator", generator.empty() ? "undefined" : generator);
        writer.EndElement();
    }
    writer.EndElement();
}
