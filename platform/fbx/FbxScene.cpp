/*
 * Builds and edits the scene's object graph, evaluates node transforms and animation curves, and
 * re-expresses a scene in another axis system. The link setters keep two records in step: a
 * pointer or list in the object itself, and an entry in the scene's connection list, so a change
 * to one needs the same change to the other. GetObjectsInUse walks that connection list to decide
 * what a file holds, and CreateMissingBindPoses starts from its answer. Meshes are filled through
 * BeginPolygon, AddPolygon and EndPolygon in that order, and Triangulate then rewrites the
 * finished polygons. Matrices act on row vectors throughout, so a product reads left to right from
 * local to global.
 */
#include "platform/fbx/FbxScene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace fbx
{

// ---- settings ----

void GlobalSettings::SetTimeMode(TimeMode eMode, double dCustomRate)
{
    // The stored custom rate survives a change to another mode, but GetFrameRate reads it only
    // while the mode is Custom.
    m_eTimeMode = eMode;
    if (eMode == TimeMode::Custom)
        m_dCustomFrameRate = dCustomRate;
}

double GlobalSettings::GetFrameRate() const
{
    // There is no default label; a number outside the enumeration, such as one cast from a file's
    // integer, falls through to the 0 at the end, which GetFrameTime treats as "no rate".
    switch (m_eTimeMode)
    {
    case TimeMode::Frames120: return 120.0;
    case TimeMode::Frames100: return 100.0;
    case TimeMode::Frames60: return 60.0;
    case TimeMode::Frames50: return 50.0;
    case TimeMode::Frames48: return 48.0;
    case TimeMode::Default:
    case TimeMode::Frames30:
    case TimeMode::Frames30Drop: return 30.0;
    case TimeMode::NtscDropFrame:
    case TimeMode::NtscFullFrame: return 30000.0 / 1001.0;
    case TimeMode::Pal: return 25.0;
    case TimeMode::Frames24: return 24.0;
    case TimeMode::Frames1000: return 1000.0;
    case TimeMode::FilmFullFrame: return 24000.0 / 1001.0;
    // A rate that is negative or not a number fails the comparison too, so callers see either a
    // positive rate or 0.
    case TimeMode::Custom: return m_dCustomFrameRate > 0.0 ? m_dCustomFrameRate : 0.0;
    case TimeMode::Frames96: return 96.0;
    case TimeMode::Frames72: return 72.0;
    case TimeMode::Frames59_94: return 60000.0 / 1001.0;
    case TimeMode::Frames119_88: return 120000.0 / 1001.0;
    }
    return 0.0;
}

int64_t GlobalSettings::GetFrameTime(double dFrame) const
{
    const double dRate = GetFrameRate();
    // Keeps the division below from running with a rate of 0.
    if (!(dRate > 0.0))
        return 0;
    // Each frame is computed from its own number, not by adding up a rounded frame length, so
    // rounding errors do not build up. At 25 frames per second, frame 50 gives exactly two seconds
    // of ticks.
    return static_cast<int64_t>(std::llround(dFrame * static_cast<double>(kTicksPerSecond) / dRate));
}

// ---- geometry ----

void Geometry::AddDeformer(Deformer* pDeformer)
{
    // The duplicate test also keeps the scene from recording the same connection twice, since
    // Connect itself does not look for duplicates.
    if (pDeformer == nullptr || std::find(m_vecDeformers.begin(), m_vecDeformers.end(), pDeformer) != m_vecDeformers.end())
        return;
    m_vecDeformers.push_back(pDeformer);
    GetScene().Connect(pDeformer, this);
}

void Mesh::InitControlPoints(int nCount)
{
    // A negative count empties the array. Points that fit the new count keep their values, but a
    // pointer taken earlier from GetControlPoints may dangle after growth.
    m_vecControlPoints.resize(static_cast<size_t>(std::max(nCount, 0)));
}

Layer* Mesh::GetLayer(int nIndex)
{
    // The pointer leads into the vector's own storage, so a later CreateLayer can invalidate it;
    // keep the index and ask again.
    return nIndex >= 0 && nIndex < GetLayerCount() ? &m_vecLayers[static_cast<size_t>(nIndex)] : nullptr;
}

const Layer* Mesh::GetLayer(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetLayerCount() ? &m_vecLayers[static_cast<size_t>(nIndex)] : nullptr;
}

int Mesh::CreateLayer()
{
    m_vecLayers.emplace_back();
    return GetLayerCount() - 1;
}

void Mesh::BeginPolygon(int nMaterial, int nTexture, int nGroup, bool bLegacy)
{
    // A polygon left open is closed first, so consecutive BeginPolygon calls work without an
    // EndPolygon between them.
    if (m_bInPolygon)
        EndPolygon();
    m_bInPolygon = true;
    if (nMaterial < 0)
        return;
    if (bLegacy)
    {
        if (GetLayerCount() == 0)
            CreateLayer();
        // The element is made once and reused by later polygons. IndexToDirect fits what is stored
        // below: a material number per polygon, not a value.
        if (m_vecLayers[0].m_pMaterials == nullptr)
        {
            LayerElementMaterial* pElement = CreateElement<LayerElementMaterial>("");
            pElement->SetMappingMode(MappingMode::ByPolygon);
            pElement->SetReferenceMode(ReferenceMode::IndexToDirect);
            m_vecLayers[0].SetMaterials(pElement);
        }
    }
    LayerElementMaterial* pElement = GetLayerCount() > 0 ? m_vecLayers[0].m_pMaterials : nullptr;
    // An element with another mapping, such as AllSame, is left untouched, because its index array
    // does not hold one entry per polygon.
    if (pElement == nullptr || pElement->GetMappingMode() != MappingMode::ByPolygon)
        return;
    std::vector<int32_t>& indices = pElement->GetIndexArray();
    // The polygon just opened is not counted until EndPolygon adds its end offset, so the current
    // count is this polygon's index.
    const size_t uiPolygon = static_cast<size_t>(GetPolygonCount());
    // Earlier polygons begun without a material get 0. If polygons 0 to 2 had none and polygon 3
    // has material 5, the array becomes 0, 0, 0, 5.
    if (indices.size() <= uiPolygon)
        indices.resize(uiPolygon + 1, 0);
    indices[uiPolygon] = nMaterial;
}

void Mesh::AddPolygon(int nControlPoint, int nTextureUV)
{
    // Corners given outside a BeginPolygon and EndPolygon pair are ignored, so they cannot end up
    // in the next polygon.
    if (!m_bInPolygon)
        return;
    m_vecPolygonVertices.push_back(nControlPoint);
    // The UV index is appended, not placed by corner number, so the two lists stay aligned only
    // when every corner of the mesh passes an index.
    if (nTextureUV < 0 || GetLayerCount() == 0)
        return;
    LayerElementUV* pUVs = m_vecLayers[0].m_pDiffuseUVs;
    if (pUVs != nullptr && pUVs->GetMappingMode() == MappingMode::ByPolygonVertex &&
        pUVs->GetReferenceMode() == ReferenceMode::IndexToDirect)
        pUVs->GetIndexArray().push_back(nTextureUV);
}

void Mesh::EndPolygon()
{
    if (!m_bInPolygon)
        return;
    m_bInPolygon = false;
    const int32_t nEnd = static_cast<int32_t>(m_vecPolygonVertices.size());
    // The starts list begins with 0 and gains the end offset of each finished polygon: a quad and
    // then a triangle give 0, 4, 7. An unchanged end means no corners were added, and skipping it
    // keeps every counted polygon at one corner or more.
    if (nEnd > m_vecPolygonStarts.back())
        m_vecPolygonStarts.push_back(nEnd);
}

void Mesh::ReservePolygons(size_t uiPolygons, size_t uiCorners)
{
    // One extra place is for the leading 0 of the starts list.
    m_vecPolygonStarts.reserve(uiPolygons + 1);
    m_vecPolygonVertices.reserve(uiCorners);
}

int Mesh::GetPolygonSize(int nPolygon) const
{
    if (nPolygon < 0 || nPolygon >= GetPolygonCount())
        return -1;
    // The entry after a polygon's start is its end, which exists even for the last polygon because
    // the list is one longer than the polygon count.
    return m_vecPolygonStarts[static_cast<size_t>(nPolygon) + 1] - m_vecPolygonStarts[static_cast<size_t>(nPolygon)];
}

int Mesh::GetPolygonStart(int nPolygon) const
{
    if (nPolygon < 0 || nPolygon >= GetPolygonCount())
        return -1;
    return m_vecPolygonStarts[static_cast<size_t>(nPolygon)];
}

namespace
{
// The corner of the old polygon list that each corner of the new list takes its values from,
// and likewise the old polygon of each new polygon.
template <class TValue>
void Remap(std::vector<TValue>& values, const std::vector<int32_t>& from)
{
    // Gathers into a new vector because a source value may be needed several times and in any
    // order. Values a, b, c with sources 2, 0, 5 become c, a and a default value, so an array
    // shorter than the mesh calls for is tolerated.
    std::vector<TValue> out;
    out.reserve(from.size());
    for (int32_t i : from)
        out.push_back(i >= 0 && static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : TValue());
    values.swap(out);
}

template <class TElement>
void RemapDirect(LayerElement& element, const std::vector<int32_t>& from)
{
    // The cast is unchecked; the caller picks TElement from the element's GetType.
    Remap(static_cast<TElement&>(element).GetDirectArray(), from);
}
}  // namespace

int Mesh::Triangulate()
{
    // Two parallel pairs are built: cornerFrom gives the old corner of each entry in vertices, and
    // polygonFrom the old polygon of each new triangle. Close the last polygon before calling,
    // since corners of an open one are not yet counted and would not be copied.
    std::vector<int32_t> vertices, starts{0}, cornerFrom, polygonFrom;
    int nReplaced = 0;
    vertices.reserve(m_vecPolygonVertices.size());
    for (int p = 0; p < GetPolygonCount(); ++p)
    {
        const int nStart = m_vecPolygonStarts[static_cast<size_t>(p)];
        const int nSize = GetPolygonSize(p);
        if (nSize < 3)
            continue;
        nReplaced += nSize > 3 ? 1 : 0;
        // A polygon of n corners yields n - 2 triangles. A quad starting at corner 4 gives corners
        // 4, 5, 6 and then 4, 6, 7; a triangle passes through unchanged.
        for (int k = 1; k + 1 < nSize; ++k)
        {
            for (int c : {0, k, k + 1})
            {
                cornerFrom.push_back(nStart + c);
                vertices.push_back(m_vecPolygonVertices[static_cast<size_t>(nStart + c)]);
            }
            polygonFrom.push_back(p);
            starts.push_back(static_cast<int32_t>(vertices.size()));
        }
    }
    // Nothing is touched only if no polygon was split and none was dropped. When polygons of one
    // or two corners were dropped but none split, the mesh is still rewritten although the answer
    // is 0.
    if (nReplaced == 0 && static_cast<int>(polygonFrom.size()) == GetPolygonCount())
        return 0;
    // Addresses of the index arrays already rewritten. Elements that share an array return the
    // same one from GetIndexArray, and a second pass would read old corner numbers from an array
    // that already has the new order.
    std::vector<const std::vector<int32_t>*> remapped;
    for (const auto& pElement : m_vecElements)
    {
        LayerElement& element = *pElement;
        const bool bByCorner = element.GetMappingMode() == MappingMode::ByPolygonVertex;
        // Control points keep their numbers, so elements mapped by control point, and those with
        // one value for the whole mesh, remain valid as they are.
        if (!bByCorner && element.GetMappingMode() != MappingMode::ByPolygon)
            continue;
        const std::vector<int32_t>& from = bByCorner ? cornerFrom : polygonFrom;
        // Material elements have no direct array here, so their indices are moved whatever their
        // reference mode says. For the other indexed elements the direct values stay in place and
        // only the indices follow the corners.
        const bool bIndexed = element.GetType() == LayerElementType::Material ||
                              element.GetReferenceMode() != ReferenceMode::Direct;
        if (bIndexed)
        {
            std::vector<int32_t>& indices = element.GetIndexArray();
            if (std::find(remapped.begin(), remapped.end(), &indices) != remapped.end())
                continue;
            remapped.push_back(&indices);
            Remap(indices, from);
            continue;
        }
        switch (element.GetType())
        {
        case LayerElementType::Normal: RemapDirect<LayerElementNormal>(element, from); break;
        case LayerElementType::UV: RemapDirect<LayerElementUV>(element, from); break;
        case LayerElementType::VertexColor: RemapDirect<LayerElementVertexColor>(element, from); break;
        default: break;
        }
    }
    m_vecPolygonVertices.swap(vertices);
    m_vecPolygonStarts.swap(starts);
    return nReplaced;
}

void NurbsCurve::InitControlPoints(int nCount, CurveForm eForm)
{
    m_eForm = eForm;
    m_vecControlPoints.resize(static_cast<size_t>(std::max(nCount, 0)));
    // The knot count depends on the form and the points set just above and on the order, so call
    // SetOrder before this method; SetOrder does not resize the knots. Five points of order 4 give
    // 9 knots when open, 6 when closed and 12 when periodic. Existing knots are reset to 0, while
    // existing points are kept.
    m_vecKnots.assign(static_cast<size_t>(std::max(GetKnotCount(), 0)), 0.0);
}

int NurbsCurve::GetKnotCount() const
{
    const int n = GetControlPointsCount();
    if (n == 0)
        return 0;
    switch (m_eForm)
    {
    case CurveForm::Open: return n + m_nOrder;
    case CurveForm::Closed: return n + 1;
    case CurveForm::Periodic: return n + 2 * m_nOrder - 1;
    }
    return 0;
}

bool NurbsCurve::IsRational() const
{
    // The comparison with 1 is exact, so even a tiny deviation counts; a curve without points
    // answers false.
    return std::any_of(m_vecControlPoints.begin(), m_vecControlPoints.end(),
                       [](const Vector4& p) { return p.w != 1.0; });
}

// ---- nodes ----

bool Node::AddChild(Node* pChild)
{
    if (pChild == nullptr || pChild == this)
        return false;
    // Walks up from this node, because adopting an ancestor would close a loop and
    // EvaluateGlobalTransform, which recurses through the parents, would not end.
    for (const Node* p = this; p != nullptr; p = p->m_pParent)
        if (p == pChild)
            return false;
    // A node that is already a child of this one also passes through here, which moves it to the
    // end of the list. The old connection has to go before m_pParent is overwritten, as it is
    // found by that parent. The local transform is not adjusted, so the global one can change with
    // the new parent.
    if (pChild->m_pParent != nullptr)
    {
        std::vector<Node*>& siblings = pChild->m_pParent->m_vecChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), pChild), siblings.end());
        GetScene().Disconnect(pChild, pChild->m_pParent);
    }
    pChild->m_pParent = this;
    m_vecChildren.push_back(pChild);
    GetScene().Connect(pChild, this);
    return true;
}

void Node::SetNodeAttribute(NodeAttribute* pAttribute)
{
    if (pAttribute == m_pAttribute)
        return;
    if (m_pAttribute != nullptr)
    {
        // The attribute keeps a list of the nodes that carry it, so the old attribute must forget
        // this node before the new one is recorded.
        std::vector<Node*>& nodes = m_pAttribute->m_vecNodes;
        nodes.erase(std::remove(nodes.begin(), nodes.end(), this), nodes.end());
        GetScene().Disconnect(m_pAttribute, this);
    }
    m_pAttribute = pAttribute;
    if (pAttribute != nullptr)
    {
        pAttribute->m_vecNodes.push_back(this);
        GetScene().Connect(pAttribute, this);
    }
}

int Node::AddMaterial(SurfacePhong* pMaterial)
{
    if (pMaterial == nullptr)
        return -1;
    const auto it = std::find(m_vecMaterials.begin(), m_vecMaterials.end(), pMaterial);
    // Materials are only ever appended, so an index answered here stays valid for the material
    // indices of the node's mesh.
    if (it != m_vecMaterials.end())
        return static_cast<int>(it - m_vecMaterials.begin());
    m_vecMaterials.push_back(pMaterial);
    GetScene().Connect(pMaterial, this);
    return static_cast<int>(m_vecMaterials.size()) - 1;
}

Matrix4 Node::EvaluateLocalTransform() const
{
    return Matrix4::FromTrs(m_vTranslation, m_vRotation, m_vScaling);
}

Matrix4 Node::EvaluateGlobalTransform() const
{
    // The root is recognized by its id 0 and counts as the identity whatever its local values;
    // another node without a parent still applies its own local transform.
    if (m_pParent == nullptr)
        return GetId() == 0 ? Matrix4() : EvaluateLocalTransform();
    return EvaluateLocalTransform() * m_pParent->EvaluateGlobalTransform();
}

void Node::SetFileTransform(const SFileTransform& transform)
{
    m_FileTransform = transform;
    m_bFileTransform = true;
}

Matrix4 Node::EvaluateLocalTransform(const AnimLayer* pLayer, int64_t nTime) const
{
    // Animation curves are stated in the file's terms, so without the file's transform they cannot
    // be applied and the static local values are used.
    if (pLayer == nullptr || !m_bFileTransform)
        return EvaluateLocalTransform();
    const AnimCurveNode* apCurves[3] = {pLayer->FindCurveNode(this, "Lcl Translation"),
                                        pLayer->FindCurveNode(this, "Lcl Rotation"),
                                        pLayer->FindCurveNode(this, "Lcl Scaling")};
    // The static transform already contains any axis conversion, because ConvertAxisSystem writes
    // the converted values into it; the conversion matrix must therefore not be applied on this
    // path.
    if (apCurves[0] == nullptr && apCurves[1] == nullptr && apCurves[2] == nullptr)
        return EvaluateLocalTransform();
    // Starts from the file's values so that a property without a curve node, or a single channel
    // missing from one, keeps what the file states. With a curve on "d|X" of the rotation alone, Y
    // and Z stay as they are.
    Vector3 values[3] = {m_FileTransform.m_vTranslation, m_FileTransform.m_vRotation, m_FileTransform.m_vScaling};
    for (int k = 0; k < 3; ++k)
    {
        if (apCurves[k] == nullptr)
            continue;
        values[k].x = apCurves[k]->EvaluateChannel("d|X", nTime, values[k].x);
        values[k].y = apCurves[k]->EvaluateChannel("d|Y", nTime, values[k].y);
        values[k].z = apCurves[k]->EvaluateChannel("d|Z", nTime, values[k].z);
    }
    // Scaling, post-rotation undone, rotation, pre-rotation, translation (row vectors).
    return Matrix4::Scaling(values[2]) * Matrix4::RotationEuler(m_FileTransform.m_vPostRotation).Inverse() *
           Matrix4::RotationEuler(values[1]) * Matrix4::RotationEuler(m_FileTransform.m_vPreRotation) *
           Matrix4::Translation(values[0]) * m_mAxisConversion;
}

Matrix4 Node::EvaluateGlobalTransform(const AnimLayer* pLayer, int64_t nTime) const
{
    if (m_pParent == nullptr)
        return GetId() == 0 ? Matrix4() : EvaluateLocalTransform(pLayer, nTime);
    return EvaluateLocalTransform(pLayer, nTime) * m_pParent->EvaluateGlobalTransform(pLayer, nTime);
}

// ---- materials ----

namespace
{
// The properties of a Phong material, in the order a file lists them.
const char* const kPhongProperties[] = {
    "EmissiveColor", "EmissiveFactor", "AmbientColor", "AmbientFactor", "DiffuseColor", "DiffuseFactor",
    "NormalMap", "Bump", "BumpFactor", "TransparentColor", "TransparencyFactor", "DisplacementColor",
    "DisplacementFactor", "VectorDisplacementColor", "VectorDisplacementFactor", "SpecularColor",
    "SpecularFactor", "ShininessExponent", "ReflectionColor", "ReflectionFactor",
};
}  // namespace

bool SurfacePhong::HasProperty(const std::string& property)
{
    for (const char* pszName : kPhongProperties)
        if (property == pszName)
            return true;
    return false;
}

bool SurfacePhong::ConnectTexture(const std::string& property, FileTexture* pTexture)
{
    if (pTexture == nullptr || !HasProperty(property))
        return false;
    // Several textures may be connected to one property; GetTexture answers the earliest.
    m_vecTextures.emplace_back(property, pTexture);
    GetScene().Connect(pTexture, this, property);
    return true;
}

FileTexture* SurfacePhong::GetTexture(const std::string& property) const
{
    for (const auto& entry : m_vecTextures)
        if (entry.first == property)
            return entry.second;
    return nullptr;
}

// ---- deformers ----

void Cluster::SetLink(Node* pNode)
{
    if (pNode == m_pLink)
        return;
    // The connection runs from the bone to the cluster, so a cluster in use also brings its bone
    // into use. The old one is removed first, while m_pLink still names its source.
    if (m_pLink != nullptr)
        GetScene().Disconnect(m_pLink, this);
    m_pLink = pNode;
    if (pNode != nullptr)
        GetScene().Connect(pNode, this);
}

void Cluster::AddControlPointIndex(int nIndex, double dWeight)
{
    // Indices and weights are parallel lists, so an entry is skipped in both or added to both.
    // There is no upper limit, because the cluster does not know the size of the mesh.
    if (nIndex < 0)
        return;
    m_vecIndices.push_back(nIndex);
    m_vecWeights.push_back(dWeight);
}

void Skin::AddCluster(Cluster* pCluster)
{
    if (pCluster == nullptr || std::find(m_vecClusters.begin(), m_vecClusters.end(), pCluster) != m_vecClusters.end())
        return;
    m_vecClusters.push_back(pCluster);
    GetScene().Connect(pCluster, this);
}

void VertexCacheDeformer::SetCache(Cache* pCache)
{
    if (pCache == m_pCache)
        return;
    if (m_pCache != nullptr)
        GetScene().Disconnect(m_pCache, this);
    m_pCache = pCache;
    if (pCache != nullptr)
        GetScene().Connect(pCache, this);
}

// ---- poses and animation ----

void Pose::Add(Node* pNode, const Matrix4& matGlobal)
{
    if (pNode == nullptr || Contains(pNode))
        return;
    // No connection is recorded for a pose entry, which is why GetObjectsInUse visits the entries
    // separately.
    m_vecEntries.push_back({pNode, matGlobal});
}

bool Pose::Contains(const Node* pNode) const
{
    return std::any_of(m_vecEntries.begin(), m_vecEntries.end(),
                       [pNode](const SEntry& entry) { return entry.m_pNode == pNode; });
}

bool AnimCurve::AddKey(int64_t nTime, float fValue)
{
    // Times must strictly ascend: Evaluate searches them with a binary search and divides by the
    // distance between neighbours, which would be 0 for two equal times.
    if (!m_vecTimes.empty() && nTime <= m_vecTimes.back())
        return false;
    m_vecTimes.push_back(nTime);
    m_vecValues.push_back(fValue);
    // Five parallel arrays describe the keys, and each must grow here, since Evaluate and
    // SetKeyInterpolation index them with one key number.
    m_vecFlags.push_back(kInterpolationLinear);
    m_vecRightSlopes.push_back(0.0f);
    m_vecNextLeftSlopes.push_back(0.0f);
    return true;
}

void AnimCurve::SetKeyInterpolation(size_t i, uint32_t uiFlags, float fRightSlope, float fNextLeftSlope)
{
    if (i >= m_vecTimes.size())
        return;
    m_vecFlags[i] = uiFlags;
    m_vecRightSlopes[i] = fRightSlope;
    m_vecNextLeftSlopes[i] = fNextLeftSlope;
}

double AnimCurve::Evaluate(int64_t nTime) const
{
    if (m_vecTimes.empty())
        return m_dDefault;
    // The two clamps leave only times strictly between the first and last key, so key i + 1 below
    // exists. They also cover a curve with a single key.
    if (nTime <= m_vecTimes.front())
        return m_vecValues.front();
    if (nTime >= m_vecTimes.back())
        return m_vecValues.back();
    // Finds the last key at or before the time. With keys at 0, 10 and 20, time 10 gives an upper
    // bound of 2 and therefore i = 1, so u starts at 0 on the key itself.
    const size_t i = static_cast<size_t>(std::upper_bound(m_vecTimes.begin(), m_vecTimes.end(), nTime) -
                                         m_vecTimes.begin()) - 1;
    const double a = m_vecValues[i], b = m_vecValues[i + 1];
    const uint32_t uiFlags = m_vecFlags[i];
    // Constant is tested before cubic and wins if both bits are set; a key with neither bit is
    // treated as linear.
    if ((uiFlags & kInterpolationConstant) != 0)
        return a;
    const double dSpan = static_cast<double>(m_vecTimes[i + 1] - m_vecTimes[i]);
    const double u = static_cast<double>(nTime - m_vecTimes[i]) / dSpan;
    if ((uiFlags & kInterpolationCubic) == 0)
        return a + (b - a) * u;
    // Slopes are per second while the Hermite formula needs them per span. A slope of 4 across
    // half a second becomes 2.
    const double dSeconds = dSpan / static_cast<double>(kTicksPerSecond);
    const double m0 = m_vecRightSlopes[i] * dSeconds, m1 = m_vecNextLeftSlopes[i] * dSeconds;
    const double u2 = u * u, u3 = u2 * u;
    // At u = 0.5 this is half of a plus half of b, plus an eighth of m0 minus m1. With zero
    // slopes, a = 0, b = 10 and u = 0.25 give 1.5625, where a linear key would give 2.5.
    return (2 * u3 - 3 * u2 + 1) * a + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * b + (u3 - u2) * m1;
}

void AnimCurveNode::SetTarget(Node* pNode, const std::string& property)
{
    SetTargetObject(pNode, property);
}

void AnimCurveNode::SetTargetObject(Object* pObject, const std::string& property)
{
    // There is no shortcut for an unchanged object, because the property may differ; the
    // connection is removed and made again under the new name.
    if (m_pNode != nullptr)
        GetScene().Disconnect(this, m_pNode);
    m_pNode = pObject;
    m_sProperty = property;
    if (pObject != nullptr)
        GetScene().Connect(this, pObject, property);
}

Node* AnimCurveNode::GetTargetNode() const
{
    // The type test is what makes the cast valid, since the target may also be a camera or a
    // switcher.
    return m_pNode != nullptr && m_pNode->GetType() == ObjectType::Node ? static_cast<Node*>(m_pNode) : nullptr;
}

const AnimCurve* AnimCurveNode::FindCurve(const std::string& channel) const
{
    for (const SChannel& c : m_vecChannels)
        if (c.m_sName == channel)
            return c.m_pCurve;
    // Null is also the answer for a channel that exists but has no curve.
    return nullptr;
}

double AnimCurveNode::EvaluateChannel(const std::string& channel, int64_t nTime, double dDefault) const
{
    // A curve without keys counts as no curve here: the channel's stored value is used, not the
    // curve's own default.
    for (const SChannel& c : m_vecChannels)
        if (c.m_sName == channel)
            return c.m_pCurve != nullptr && !c.m_pCurve->GetKeyTimes().empty() ? c.m_pCurve->Evaluate(nTime)
                                                                               : c.m_dValue;
    return dDefault;
}

const AnimCurveNode* AnimLayer::FindCurveNode(const Object* pObject, const std::string& property) const
{
    // Object and property must both match exactly. When several curve nodes animate the same
    // property, the first one added is used and the others are not blended in.
    for (const AnimCurveNode* p : m_vecCurveNodes)
        if (p->GetTargetObject() == pObject && p->GetTargetProperty() == property)
            return p;
    return nullptr;
}

void AnimCurveNode::SetChannel(const std::string& channel, double dValue, AnimCurve* pCurve)
{
    auto it = std::find_if(m_vecChannels.begin(), m_vecChannels.end(),
                           [&channel](const SChannel& c) { return c.m_sName == channel; });
    // A new channel starts without a curve so that the steps below connect its curve in the same
    // way as a replacement. The iterator is taken from insert because the insertion may move the
    // vector's storage.
    if (it == m_vecChannels.end())
        it = m_vecChannels.insert(m_vecChannels.end(), SChannel{channel, dValue, nullptr});
    // The value is stored before the early return, so calling again with the same curve still
    // updates it.
    it->m_dValue = dValue;
    if (it->m_pCurve == pCurve)
        return;
    if (it->m_pCurve != nullptr)
        GetScene().Disconnect(it->m_pCurve, this);
    it->m_pCurve = pCurve;
    if (pCurve != nullptr)
        GetScene().Connect(pCurve, this, channel);
}

void AnimLayer::AddCurveNode(AnimCurveNode* pCurveNode)
{
    if (pCurveNode == nullptr ||
        std::find(m_vecCurveNodes.begin(), m_vecCurveNodes.end(), pCurveNode) != m_vecCurveNodes.end())
        return;
    m_vecCurveNodes.push_back(pCurveNode);
    GetScene().Connect(pCurveNode, this);
}

void AnimStack::AddLayer(AnimLayer* pLayer)
{
    if (pLayer == nullptr || std::find(m_vecLayers.begin(), m_vecLayers.end(), pLayer) != m_vecLayers.end())
        return;
    m_vecLayers.push_back(pLayer);
    GetScene().Connect(pLayer, this);
}

// ---- scene ----

Scene::Scene()
{
    // The root takes id 0, outside the counter that starts at 1000, and comes first in the list,
    // which keeps the list sorted by id for FindObject. It is a scene member, so the search for
    // objects in use starts from it too.
    m_pRoot = new Node(*this, 0, "RootNode", true);
    m_vecObjects.emplace_back(m_pRoot);
}

Scene::~Scene() = default;

Object* Scene::FindObject(int64_t nId) const
{
    // Ids are handed out in creation order, so the list is sorted by id (the root first).
    const auto it = std::lower_bound(m_vecObjects.begin(), m_vecObjects.end(), nId,
                                     [](const std::unique_ptr<Object>& p, int64_t n) { return p->GetId() < n; });
    // The search finds the first id not below the one asked for, so equality must be checked:
    // asking for 5 lands on the first created object and answers null.
    return it != m_vecObjects.end() && (*it)->GetId() == nId ? it->get() : nullptr;
}

void Scene::Connect(const Object* pSource, const Object* pDestination, const std::string& property)
{
    if (pSource == nullptr || pDestination == nullptr)
        return;
    // Entries are only appended and duplicates are accepted; the typed setters do the checking
    // where a link may exist once.
    m_vecConnections.push_back({pSource, pDestination, property});
}

void Scene::Disconnect(const Object* pSource, const Object* pDestination)
{
    // The property is not compared, so every connection from this source to this destination goes
    // at once. The order of the remaining connections is preserved.
    m_vecConnections.erase(std::remove_if(m_vecConnections.begin(), m_vecConnections.end(),
                                          [&](const Connection& c) {
                                              return c.m_pSource == pSource && c.m_pDestination == pDestination;
                                          }),
                           m_vecConnections.end());
}

std::vector<const Object*> Scene::GetObjectsInUse() const
{
    // Indexes the connections by destination once, so the walk below need not scan the whole list
    // for every object.
    std::multimap<const Object*, const Object*> sources;  // destination to its sources
    for (const Connection& c : m_vecConnections)
        sources.emplace(c.m_pDestination, c.m_pSource);
    std::set<const Object*> held;
    std::vector<const Object*> pending;
    auto hold = [&](const Object* p) {
        // Only a first visit is queued, so shared objects are expanded once and a loop of
        // connections still ends.
        if (held.insert(p).second)
            pending.push_back(p);
    };
    for (const auto& p : m_vecObjects)
        if (p->IsSceneMember())
            hold(p.get());
    while (!pending.empty())
    {
        const Object* p = pending.back();
        pending.pop_back();
        // Follows sources only. From the root it reaches a child node, then its mesh, the mesh's
        // skin, the clusters and their bones; a bone found this way does not bring in its parent.
        const auto range = sources.equal_range(p);
        for (auto it = range.first; it != range.second; ++it)
            hold(it->second);
        // A pose names its nodes by reference, not by connection.
        if (p->GetType() == ObjectType::Pose)
            for (const Pose::SEntry& entry : static_cast<const Pose*>(p)->GetEntries())
                hold(entry.m_pNode);
    }
    // The set is ordered by address, which can differ from run to run; scanning the object list
    // restores creation order.
    std::vector<const Object*> out;
    for (const auto& p : m_vecObjects)
        if (p.get() != m_pRoot && held.count(p.get()) != 0)
            out.push_back(p.get());
    return out;
}

int Scene::CreateMissingBindPoses()
{
    std::vector<const Pose*> poses;
    for (const auto& p : m_vecObjects)
        if (p->GetType() == ObjectType::Pose && static_cast<const Pose*>(p.get())->IsBindPose())
            poses.push_back(static_cast<const Pose*>(p.get()));
    // Captures the list by reference, so poses added during the loop below count as well.
    auto posed = [&poses](const Node* pNode) {
        return std::any_of(poses.begin(), poses.end(), [pNode](const Pose* p) { return p->Contains(pNode); });
    };

    int nMade = 0;
    // Works on a separate list returned by GetObjectsInUse, so creating poses inside the loop,
    // which grows the scene's own list, does not disturb it.
    for (const Object* pObject : GetObjectsInUse())
    {
        if (pObject->GetType() != ObjectType::Node)
            continue;
        Node* pNode = static_cast<Node*>(const_cast<Object*>(pObject));
        const NodeAttribute* pAttribute = pNode->GetNodeAttribute();
        // Mesh and NurbsCurve are the types derived from Geometry, which the cast below relies on;
        // a new geometry type has to be added here to get bind poses.
        if (pAttribute == nullptr ||
            (pAttribute->GetType() != ObjectType::Mesh && pAttribute->GetType() != ObjectType::NurbsCurve))
            continue;
        std::vector<Cluster*> clusters;
        for (Deformer* pDeformer : static_cast<const Geometry*>(pAttribute)->GetDeformers())
            if (pDeformer->GetType() == ObjectType::Skin)
                for (Cluster* pCluster : static_cast<Skin*>(pDeformer)->GetClusters())
                    if (pCluster->GetLink() != nullptr)
                        clusters.push_back(pCluster);
        // Only the geometry's node is looked up in the poses; bones missing from an existing pose
        // do not lead to a new one.
        if (clusters.empty() || posed(pNode))
            continue;
        // The first pose of a call is "BindPose", then "BindPose1", "BindPose2"; the count
        // restarts with each call, so names are not unique across calls.
        Pose* pPose = CreateInScene<Pose>("BindPose" + (nMade == 0 ? std::string() : std::to_string(nMade)));
        // Records the transform the node has now; later changes to the node do not reach the pose.
        pPose->Add(pNode, pNode->EvaluateGlobalTransform());
        // Clusters often share ancestors, and Pose::Add drops the repeats. Because the pose is a
        // scene member, listing the ancestors also brings them into use, although no connection
        // leads from a bone to its parent.
        for (const Cluster* pCluster : clusters)
            for (Node* pBone = pCluster->GetLink(); pBone != nullptr && pBone != m_pRoot; pBone = pBone->GetParent())
                pPose->Add(pBone, pBone->EvaluateGlobalTransform());
        poses.push_back(pPose);
        ++nMade;
    }
    return nMade;
}

namespace
{
bool ValidAxes(const AxisSystem& a)
{
    const int axes[3] = {a.m_nUpAxis, a.m_nFrontAxis, a.m_nCoordAxis};
    const int signs[3] = {a.m_nUpSign, a.m_nFrontSign, a.m_nCoordSign};
    for (int i = 0; i < 3; ++i)
        if (axes[i] < 0 || axes[i] > 2 || (signs[i] != 1 && signs[i] != -1))
            return false;
    // Three different axes make the conversion a true permutation; two roles on one axis would
    // leave a row of the matrix empty.
    return axes[0] != axes[1] && axes[1] != axes[2] && axes[0] != axes[2];
}
}  // namespace

void Camera::SetFileDefaults()
{
    m_eProjection = ProjectionType::Perspective;
    // Goes with the vertical aperture mode set below: a film height of 0.612 inches is 15.5448 mm,
    // and at the focal length of 34.893 mm that spans about 25.115 degrees.
    m_dFieldOfView = 25.114999771118164;
    m_dFieldOfViewX = 40.0;
    m_dFieldOfViewY = 40.0;
    m_dFocalLength = 34.89327621672628;
    m_nApertureMode = camera::kApertureVertical;
    m_nGateFit = camera::kGateFitNone;
    m_nAspectRatioMode = camera::kAspectWindowSize;
    m_dAspectWidth = 320.0;
    m_dAspectHeight = 200.0;
    m_dPixelAspectRatio = 1.0;
    m_dFilmWidth = 0.816;
    m_dFilmHeight = 0.612;
    m_dFilmAspectRatio = 0.816 / 0.612;
    m_dFilmSqueezeRatio = 1.0;
    m_dFilmOffsetX = 0.0;
    m_dFilmOffsetY = 0.0;
    m_dRoll = 0.0;
    m_dNearPlane = 10.0;
    m_dFarPlane = 4000.0;
    m_dOrthoZoom = 1.0;
    m_vPosition = {0.0, 0.0, -50.0};
    m_vUpVector = {0.0, 1.0, 0.0};
    m_vInterestPosition = {};
}

namespace
{
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kMillimetresPerInch = 25.4;
}  // namespace

double Camera::FieldOfViewOfFocalLength(double dFocalLength) const
{
    const double dWidth = m_dFilmWidth * m_dFilmSqueezeRatio * kMillimetresPerInch;
    // The negated test also refuses a focal length that is not a number.
    if (!(dFocalLength > 0.0) || !std::isfinite(dWidth) || !std::isfinite(dFocalLength))
        return 0.0;
    // The film width is seen from the focal length, half on either side of the axis. The default
    // 0.816 inches is 20.7264 mm, which at 34.893 mm gives about 33.08 degrees.
    return 2.0 * std::atan(dWidth / (2.0 * dFocalLength)) * kDegreesPerRadian;
}

double Camera::FocalLengthOfFieldOfView(double dFieldOfView) const
{
    const double dWidth = m_dFilmWidth * m_dFilmSqueezeRatio * kMillimetresPerInch;
    const double dTan = std::tan(dFieldOfView / (2.0 * kDegreesPerRadian));
    // Angles of 0, negative small angles and angles between 180 and 360 degrees have no positive
    // half-angle tangent and answer 0. For 90 degrees the tangent is 1, so the default film width
    // gives 10.3632 mm.
    if (!(dTan > 0.0) || !std::isfinite(dTan) || !std::isfinite(dWidth))
        return 0.0;
    return dWidth / (2.0 * dTan);
}

bool ConvertAxisSystem(Scene& scene, const AxisSystem& target)
{
    // A reference into the scene's settings, so the assignment at the end is what records the new
    // system.
    AxisSystem& source = scene.GetGlobalSettings().m_Axes;
    if (source == target || !ValidAxes(source) || !ValidAxes(target))
        return false;
    // Row i of the conversion is the image of the source's axis i.
    Matrix4 convert;
    // Clears the identity a new matrix starts with; its diagonal would otherwise remain beside the
    // entries set below.
    for (double& d : convert.m)
        d = 0.0;
    convert.At(3, 3) = 1.0;
    const int from[3][2] = {{source.m_nUpAxis, source.m_nUpSign},
                            {source.m_nFrontAxis, source.m_nFrontSign},
                            {source.m_nCoordAxis, source.m_nCoordSign}};
    const int to[3][2] = {{target.m_nUpAxis, target.m_nUpSign},
                          {target.m_nFrontAxis, target.m_nFrontSign},
                          {target.m_nCoordAxis, target.m_nCoordSign}};
    // Pairs up with up, front with front and side with side, multiplying the signs. From YUp to
    // Max, row 1 gets +1 in column 2, row 2 gets -1 in column 1 and row 0 keeps +1, so (x, y, z)
    // becomes (x, -z, y).
    for (int k = 0; k < 3; ++k)
        convert.At(from[k][0], to[k][0]) = static_cast<double>(from[k][1] * to[k][1]);
    // Deeper nodes are relative to their parents and inherit the change through the product of
    // transforms; converting them as well would apply it twice.
    for (Node* pChild : scene.GetRootNode()->GetChildren())
    {
        Vector3 t, r, shear, s;
        double sign = 1.0;
        (pChild->EvaluateLocalTransform() * convert).GetElements(t, r, shear, s, sign);
        pChild->SetLclTranslation(t);
        pChild->SetLclRotation(r);
        pChild->SetLclScaling(s);
        // The file transform stays in the original axes, so animated evaluation needs the
        // conversion as a separate last factor. Multiplying on the right keeps several conversions
        // in the order they were made.
        pChild->SetAxisConversion(pChild->GetAxisConversion() * convert);
    }
    for (const auto& pObject : scene.GetObjects())
    {
        if (pObject->GetType() != ObjectType::Cluster)
            continue;
        auto& cluster = static_cast<Cluster&>(*pObject);
        // Bind matrices are global, so the conversion is applied to every cluster directly,
        // whatever the depth of its nodes.
        cluster.SetTransformMatrix(cluster.GetTransformMatrix() * convert);
        cluster.SetTransformLinkMatrix(cluster.GetTransformLinkMatrix() * convert);
    }
    // A camera's position, interest and up are scene values too.
    for (const auto& pObject : scene.GetObjects())
    {
        if (pObject->GetType() != ObjectType::Camera)
            continue;
        auto& camera = static_cast<Camera&>(*pObject);
        camera.m_vPosition = convert.TransformPoint(camera.m_vPosition);
        camera.m_vInterestPosition = convert.TransformPoint(camera.m_vInterestPosition);
        // The conversion has no translation, so a direction can be transformed as a point.
        camera.m_vUpVector = convert.TransformPoint(camera.m_vUpVector);
    }
    source = target;
    return true;
}

} // namespace fbx
