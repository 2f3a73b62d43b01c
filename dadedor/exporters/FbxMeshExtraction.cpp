// CFbxSceneLoader::ExtractMesh: the meshes of a loaded scene as one level of detail of a mesh
// asset. Two walks from the root: mesh nodes (chosen by name) give merged vertices and
// triangles, anchor nodes give leaf references. Skinning is linear blend skinning over the
// skin's clusters in the first cluster's link mode (the object model holds no other skinning
// type).
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dadedor/assets/MeshLoading.h"
#include "dadedor/assets/MeshLod.h"
#include "dadedor/exporters/FbxSceneLoader.h"
#include "platform/fbx/FbxScene.h"

namespace
{
using fbx::Matrix4;
using fbx::Vector3;
using fbx::Vector4;

std::string Lower(const std::string& text)
{
    std::string out = text;
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII letters.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// An anchor is a childless mesh node whose name contains "instance" or "anchor" in any case, so
// "Leaf_Anchor03" counts. Give it a child and it becomes an ordinary mesh. MeshNodes and
// AnchorNodes both use this test, which keeps a node from being exported as geometry and as a leaf
// reference at once.
bool IsAnchorNode(const fbx::Node& node)
{
    if (!node.GetChildren().empty() || node.GetNodeAttribute() == nullptr ||
        node.GetNodeAttribute()->GetType() != fbx::ObjectType::Mesh)
        return false;
    const std::string name = Lower(node.GetName());
    return name.find("instance") != std::string::npos || name.find("anchor") != std::string::npos;
}

// A file value as a float: non-finite values become 0, values beyond the float range its limit.
float ToFloat(double d)
{
    if (!std::isfinite(d))
        return 0.0f;
    // The clamp has to come before the cast, because converting a double beyond the float range is
    // undefined.
    return static_cast<float>(std::max(-static_cast<double>(FLT_MAX), std::min(static_cast<double>(FLT_MAX), d)));
}

bool IsFinite(const Matrix4& m)
{
    for (double d : m.m)
        if (!std::isfinite(d))
            return false;
    return true;
}

// Whether the affine matrix can be inverted (its 3x3 part is not degenerate).
bool IsInvertible(const Matrix4& m)
{
    if (!IsFinite(m))
        return false;
    const double det = m.At(0, 0) * (m.At(1, 1) * m.At(2, 2) - m.At(1, 2) * m.At(2, 1)) -
                       m.At(0, 1) * (m.At(1, 0) * m.At(2, 2) - m.At(1, 2) * m.At(2, 0)) +
                       m.At(0, 2) * (m.At(1, 0) * m.At(2, 1) - m.At(1, 1) * m.At(2, 0));
    double scale = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            scale = std::max(scale, std::fabs(m.At(r, c)));
    // The determinant grows with the cube of the matrix's scale, so the limit does too. A uniform
    // scale of 0.001 has a determinant of 1e-9, which a fixed limit might reject; against 0.001
    // cubed the ratio is 1 and it passes. An all-zero 3x3 part fails on scale.
    return std::isfinite(det) && scale > 0.0 && std::fabs(det) > 1e-12 * scale * scale * scale;
}

// The node's offset matrix (the object model has no geometric transform, so it is the global
// matrix) and its rotation alone, for normals.
Matrix4 OffsetMatrix(const fbx::Node& node)
{
    return node.EvaluateGlobalTransform();
}

// Takes the offset apart and rebuilds only its rotation. Scale and shear are dropped, so a normal
// keeps its length when TurnVector applies the matrix.
Matrix4 NormalMatrix(const Matrix4& offset)
{
    Vector3 t, r, shear, s;
    double sign = 1.0;
    offset.GetElements(t, r, shear, s, sign);
    return Matrix4::RotationEuler(r);
}

// Multiplies a row vector by the 3x3 part only; the translation in row 3 must not move a
// direction.
Vector3 TurnVector(const Matrix4& m, const Vector3& v)
{
    return {v.x * m.At(0, 0) + v.y * m.At(1, 0) + v.z * m.At(2, 0), v.x * m.At(0, 1) + v.y * m.At(1, 1) + v.z * m.At(2, 1),
            v.x * m.At(0, 2) + v.y * m.At(1, 2) + v.z * m.At(2, 2)};
}

// The value an element gives the corner, by its mapping and reference modes; false (out
// untouched) without one or for an index out of range.
template <class TElement, class TValue>
bool ElementValue(const TElement* pElement, int nControlPoint, int nCorner, int nPolygon, TValue& out)
{
    if (pElement == nullptr)
        return false;
    // The mapping mode picks which of the three indices applies. nCorner counts through the whole
    // mesh's polygon vertices, not from 0 to 2 within a polygon.
    long long i;
    switch (pElement->GetMappingMode())
    {
    case fbx::MappingMode::ByControlPoint: i = nControlPoint; break;
    case fbx::MappingMode::ByPolygonVertex: i = nCorner; break;
    case fbx::MappingMode::ByPolygon: i = nPolygon; break;
    case fbx::MappingMode::AllSame: i = 0; break;
    default: return false;
    }
    // Every mode but Direct goes through the index array: corner 5 with indices[5] = 2 reads
    // values[2]. Both steps are range checked, so an index of -1 or one past the end from the file
    // yields false.
    if (pElement->GetReferenceMode() != fbx::ReferenceMode::Direct)
    {
        const std::vector<int32_t>& indices = pElement->GetIndexArray();
        if (i < 0 || static_cast<size_t>(i) >= indices.size())
            return false;
        i = indices[static_cast<size_t>(i)];
    }
    const auto& values = pElement->GetDirectArray();
    if (i < 0 || static_cast<size_t>(i) >= values.size())
        return false;
    out = values[static_cast<size_t>(i)];
    return true;
}

// Linear blend skinning of the control points in the pose of the link nodes.
void SkinLinear(const fbx::Mesh& mesh, const Matrix4& meshOffset, std::vector<Vector4>& points)
{
    // Only the first skin's first cluster decides the link mode for all skins of the mesh. When it
    // is missing the points stay unskinned, even if a later skin has clusters.
    const fbx::Skin* pFirstSkin = nullptr;
    for (const fbx::Deformer* pDeformer : mesh.GetDeformers())
        if (pDeformer != nullptr && pDeformer->GetType() == fbx::ObjectType::Skin && pFirstSkin == nullptr)
            pFirstSkin = static_cast<const fbx::Skin*>(pDeformer);
    if (pFirstSkin == nullptr || pFirstSkin->GetClusters().empty() || pFirstSkin->GetClusters().front() == nullptr)
        return;
    const fbx::LinkMode eMode = pFirstSkin->GetClusters().front()->GetLinkMode();
    const bool bAdditive = eMode == fbx::LinkMode::Additive;
    // A singular mesh matrix cannot be undone: every point stays as it is.
    if (!IsInvertible(meshOffset))
        return;
    const Matrix4 meshInverse = meshOffset.Inverse();

    const size_t uiCount = points.size();
    Matrix4 zero;
    for (double& d : zero.m)
        d = 0.0;
    // Additive clusters are multiplied together and start from a default matrix; the other modes
    // add weighted matrices and therefore start from zeros.
    std::vector<Matrix4> sums(uiCount, bAdditive ? Matrix4() : zero);
    std::vector<double> weights(uiCount, 0.0);
    for (const fbx::Deformer* pDeformer : mesh.GetDeformers())
    {
        if (pDeformer == nullptr || pDeformer->GetType() != fbx::ObjectType::Skin)
            continue;
        for (const fbx::Cluster* pCluster : static_cast<const fbx::Skin*>(pDeformer)->GetClusters())
        {
            if (pCluster == nullptr || pCluster->GetLink() == nullptr)
                continue;
            // Bind position -> world at bind -> link space -> world now -> mesh space now.
            const Matrix4& bindMesh = pCluster->GetTransformMatrix();
            const Matrix4& bindLink = pCluster->GetTransformLinkMatrix();
            // A cluster that cannot be evaluated is left out entirely. Its weights are not counted
            // either, so the remaining clusters are normalised among themselves.
            if (!IsFinite(bindMesh) || !IsInvertible(bindLink))
                continue;
            // Row vectors make the product read from left to right. It ends in the mesh's own
            // space because AddMesh applies the offset afterwards; without meshInverse the mesh's
            // transform would be applied twice. If neither link nor mesh has moved since binding,
            // the factors cancel and the point stays put.
            const Matrix4 cluster = bindMesh * bindLink.Inverse() * pCluster->GetLink()->EvaluateGlobalTransform() * meshInverse;
            if (!IsFinite(cluster))
                continue;
            const std::vector<int32_t>& indices = pCluster->GetControlPointIndices();
            const std::vector<double>& clusterWeights = pCluster->GetControlPointWeights();
            // The two arrays come from the file and may differ in length; only complete pairs are
            // used.
            const size_t n = std::min(indices.size(), clusterWeights.size());
            for (size_t k = 0; k < n; ++k)
            {
                const int32_t i = indices[k];
                const double w = clusterWeights[k];
                if (i < 0 || static_cast<size_t>(i) >= uiCount || w == 0.0 || !std::isfinite(w))
                    continue;
                Matrix4 influence = cluster;
                for (double& d : influence.m)
                    d *= w;
                if (bAdditive)
                {
                    // Blends the cluster with the identity: at w = 0.25 the point gets a quarter
                    // of the cluster's effect, and the last diagonal element stays 1 for an affine
                    // cluster. The results are chained as a product, so the order of the clusters
                    // matters.
                    for (int d = 0; d < 4; ++d)
                        influence.At(d, d) += 1.0 - w;
                    sums[static_cast<size_t>(i)] = sums[static_cast<size_t>(i)] * influence;
                    // Here the weight only marks the point as influenced, so that the loop below
                    // does not skip it.
                    weights[static_cast<size_t>(i)] = 1.0;
                }
                else
                {
                    for (int e = 0; e < 16; ++e)
                        sums[static_cast<size_t>(i)].m[e] += influence.m[e];
                    weights[static_cast<size_t>(i)] += w;
                }
            }
        }
    }
    for (size_t i = 0; i < uiCount; ++i)
    {
        const double w = weights[i];
        // Points without influence keep their position, and the division for Normalize never sees
        // a zero.
        if (w == 0.0)
            continue;
        const Vector4 p = points[i];
        const Matrix4& m = sums[i];
        Vector3 q = {p.x * m.At(0, 0) + p.y * m.At(1, 0) + p.z * m.At(2, 0) + m.At(3, 0),
                     p.x * m.At(0, 1) + p.y * m.At(1, 1) + p.z * m.At(2, 1) + m.At(3, 1),
                     p.x * m.At(0, 2) + p.y * m.At(1, 2) + p.z * m.At(2, 2) + m.At(3, 2)};
        // Take weights of 0.5 and 0.25, a sum of 0.75. Normalize divides the blended point by
        // 0.75, while TotalOne adds the missing 0.25 of the original point. Additive needs no
        // correction.
        if (eMode == fbx::LinkMode::Normalize)
            q = {q.x / w, q.y / w, q.z / w};
        else if (eMode == fbx::LinkMode::TotalOne)
            q = {q.x + p.x * (1.0 - w), q.y + p.y * (1.0 - w), q.z + p.z * (1.0 - w)};
        // A point whose result overflowed stays where it was; w is carried through unchanged.
        if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))
            points[i] = {q.x, q.y, q.z, p.w};
    }
}

// Appends one scene's meshes and anchors to a level. The level is referenced, not owned, and must
// outlive the object. One object has to serve the whole anchor walk, because m_mapGroups numbers
// the material groups across all nodes.
class CExtraction
{
public:
    explicit CExtraction(SMeshLod& level) : m_Level(level) {}

    // The name is passed by value on purpose. A match clears this call's copy, so every mesh below
    // the matching node is taken, while its siblings go on searching with the full name. With
    // "Trunk" asked for, a "Bark" mesh under it is added and a "Rock" mesh beside it is not. An
    // empty name takes every mesh.
    void MeshNodes(const fbx::Node& node, std::string name)
    {
        const fbx::NodeAttribute* pAttribute = node.GetNodeAttribute();
        if (pAttribute != nullptr && pAttribute->GetType() == fbx::ObjectType::Mesh)
        {
            if (name.empty() || SameNameIgnoringCase(name, node.GetName()))
            {
                name.clear();
                // Returning here skips no geometry, since an anchor has no children.
                if (IsAnchorNode(node))
                    return;
                AddMesh(node, static_cast<const fbx::Mesh&>(*pAttribute));
            }
        }
        for (const fbx::Node* pChild : node.GetChildren())
            if (pChild != nullptr)
                MeshNodes(*pChild, name);
    }

    // Visits the entire tree and ignores the requested mesh name, so a level for one named mesh
    // still receives all anchors of the scene.
    void AnchorNodes(const fbx::Node& node)
    {
        if (IsAnchorNode(node))
        {
            const Matrix4 offset = OffsetMatrix(node);
            SMeshLeafReference anchor;
            anchor.m_nTriangle = -1;
            anchor.m_fDistance = 0.0f;
            for (int k = 0; k < 3; ++k)
                anchor.m_afPosition[k] = ToFloat(offset.At(3, k));
            // The frame is the raw 3x3 part, one axis per row, so the node's scale remains in it.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    anchor.m_afFrame[r * 3 + c] = ToFloat(offset.At(r, c));
            const std::vector<fbx::SurfacePhong*>& materials = node.GetMaterials();
            // Nodes without a usable first material share one group under this name.
            const std::string group =
                !materials.empty() && materials.front() != nullptr ? materials.front()->GetName() : "$$Default$$";
            // Groups are numbered from 1 in order of first appearance, and emplace leaves a known
            // name's number alone: materials Oak, Elm, Oak give 1, 2, 1.
            const auto inserted = m_mapGroups.emplace(group, static_cast<int32_t>(m_mapGroups.size() + 1));
            anchor.m_nMaterial = inserted.first->second;
            m_Level.m_vLeafReferences.push_back(anchor);
        }
        for (const fbx::Node* pChild : node.GetChildren())
            if (pChild != nullptr)
                AnchorNodes(*pChild);
    }

private:
    // Pointers into the mesh's layers, valid as long as the mesh. A missing channel stays null,
    // which ElementValue reports as no value, so Corner keeps its default.
    struct SChannels
    {
        const fbx::LayerElementNormal* m_pNormals = nullptr;
        const fbx::LayerElementUV* m_pUVs = nullptr;
        const fbx::LayerElementUV* m_pSecondUVs = nullptr;
        const fbx::LayerElementVertexColor* m_pColors = nullptr;
    };

    // Builds the complete vertex for one corner. nCorner must be a valid position in the polygon
    // vertex array, which AddMesh checks beforehand; the control point it names is checked here,
    // and a bad one leaves the default position.
    SMeshVertex Corner(const fbx::Mesh& mesh, const SChannels& channels, const std::vector<Vector4>& points,
                       const Matrix4& normalMatrix, int nPolygon, int nCorner) const
    {
        SMeshVertex v;
        const int32_t nPoint = mesh.GetPolygonVertices()[static_cast<size_t>(nCorner)];
        if (nPoint >= 0 && static_cast<size_t>(nPoint) < points.size())
        {
            const Vector4& p = points[static_cast<size_t>(nPoint)];
            v.m_afPosition[0] = ToFloat(p.x);
            v.m_afPosition[1] = ToFloat(p.y);
            v.m_afPosition[2] = ToFloat(p.z);
        }
        Vector4 normal{0.0, 0.0, 0.0, 0.0};
        if (ElementValue(channels.m_pNormals, nPoint, nCorner, nPolygon, normal))
        {
            // Normals follow the node's rotation only; SkinLinear changes points and not normals.
            const Vector3 n = TurnVector(normalMatrix, {normal.x, normal.y, normal.z});
            v.m_afNormal[0] = ToFloat(n.x);
            v.m_afNormal[1] = ToFloat(n.y);
            v.m_afNormal[2] = ToFloat(n.z);
        }
        fbx::Vector2 uv;
        if (ElementValue(channels.m_pUVs, nPoint, nCorner, nPolygon, uv))
        {
            v.m_afTexcoord[0] = ToFloat(uv.x);
            v.m_afTexcoord[1] = ToFloat(uv.y);
        }
        uv = fbx::Vector2();
        if (ElementValue(channels.m_pSecondUVs, nPoint, nCorner, nPolygon, uv))
        {
            v.m_afTexcoord2[0] = ToFloat(uv.x);
            v.m_afTexcoord2[1] = ToFloat(uv.y);
        }
        // Colours are looked up by corner when mapped by polygon vertex, else by control point.
        fbx::Color4 color{1.0, 1.0, 1.0, 1.0};
        if (channels.m_pColors != nullptr && channels.m_pColors->GetMappingMode() != fbx::MappingMode::None)
        {
            const bool bByCorner = channels.m_pColors->GetMappingMode() == fbx::MappingMode::ByPolygonVertex;
            const int nIndex = bByCorner ? nCorner : nPoint;
            // The same index is passed three times, so the element's mapping mode cannot pick
            // another one; only AllSame still reads entry 0. Without a colour the vertex is white.
            fbx::Color4 read;
            if (ElementValue(channels.m_pColors, nIndex, nIndex, nIndex, read))
                color = read;
        }
        v.m_afColor[0] = ToFloat(color.r);
        v.m_afColor[1] = ToFloat(color.g);
        v.m_afColor[2] = ToFloat(color.b);
        return v;
    }

    void AddMesh(const fbx::Node& node, const fbx::Mesh& mesh)
    {
        if (mesh.GetControlPointsCount() <= 0)
            return;
        // A copy, because skinning and the offset rewrite the points while the mesh in the scene
        // stays as loaded.
        std::vector<Vector4> points = mesh.GetControlPointArray();
        const Matrix4 offset = OffsetMatrix(node);
        // Skinning must come before the offset: it expects and returns points in the mesh's own
        // space, and the loop below moves them to world space.
        SkinLinear(mesh, offset, points);
        for (Vector4& p : points)
        {
            const Vector3 q = offset.TransformPoint({p.x, p.y, p.z});
            p = {q.x, q.y, q.z, p.w};
        }
        const Matrix4 normalMatrix = NormalMatrix(offset);

        SChannels channels;
        if (const fbx::Layer* pLayer = mesh.GetLayer(0))
        {
            channels.m_pNormals = pLayer->m_pNormals;
            channels.m_pUVs = pLayer->m_pDiffuseUVs;
            channels.m_pColors = pLayer->m_pVertexColors;
        }
        if (const fbx::Layer* pLayer = mesh.GetLayer(1))
            channels.m_pSecondUVs = pLayer->m_pDiffuseUVs;

        // Polygons of three corners only (the loader triangulated the scene).
        const int nPolygons = mesh.GetPolygonCount();
        const size_t uiCorners = mesh.GetPolygonVertices().size();
        // Merges corners whose vertices compare equal. ToFloat has already replaced NaN, which
        // would break the ordering the map depends on.
        std::map<SMeshVertex, uint32_t, SMeshVertexLess> vertices;
        // Both passes must visit the same corners and build identical vertices, because the second
        // one uses the result of find without a check. Polygons that are not triangles or run past
        // the corner array are skipped in both.
        auto forEachCorner = [&](auto&& visit)
        {
            for (int p = 0; p < nPolygons; ++p)
            {
                const int nStart = mesh.GetPolygonStart(p);
                if (mesh.GetPolygonSize(p) != 3 || nStart < 0 || static_cast<size_t>(nStart) + 3 > uiCorners)
                    continue;
                for (int c = 0; c < 3; ++c)
                    visit(Corner(mesh, channels, points, normalMatrix, p, nStart + c));
            }
        };
        forEachCorner([&](const SMeshVertex& v) { vertices.emplace(v, 0u); });
        // Indices count through the whole level: if it already holds 100 vertices, a mesh with 8
        // distinct ones gets 100 to 107. Merging stays within one mesh, so equal vertices of two
        // meshes remain separate.
        const size_t uiBase = m_Level.m_vVertices.size();
        m_Level.m_vVertices.reserve(uiBase + vertices.size());
        uint32_t uiNext = static_cast<uint32_t>(uiBase);
        // Numbers are given in the map's order, not in corner order, and must match the order of
        // the push_back calls.
        for (auto& entry : vertices)
        {
            entry.second = uiNext++;
            m_Level.m_vVertices.push_back(entry.first);
        }
        // Only now are the final numbers known, hence the second pass; three indices are added per
        // triangle.
        forEachCorner([&](const SMeshVertex& v) { m_Level.m_vIndices.push_back(vertices.find(v)->second); });
    }

    SMeshLod& m_Level;
    std::map<std::string, int32_t> m_mapGroups;
};
}  // namespace

// Adds to whatever the level already holds and does nothing when no scene is loaded.
void CFbxSceneLoader::ExtractMesh(SMeshLod& level) const
{
    if (m_eStatus != kLoaded)
        return;
    std::string path, name;
    // The level's file name can carry a mesh name as well; only that name is used here, since the
    // scene is already loaded.
    SplitMeshFilename(level.m_sFilename, path, name);
    CExtraction extraction(level);
    extraction.MeshNodes(*m_pScene->GetRootNode(), name);
    extraction.AnchorNodes(*m_pScene->GetRootNode());
}
