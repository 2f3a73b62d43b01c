/*
 * Turns a Scene into a tree of named Records and hands that tree to EncodeBinary. BuildRecordsOf
 * appends the top-level records in a fixed order. The list of objects in use, fetched once from
 * the scene, drives the definition counts, the choice of a writer for each object, the filtering
 * of connections and pose entries, and the takes. Mesh arrays go into the tree through callbacks
 * that fill a requested range, so no reordered copy is built here, and their sources can be freed
 * while the tree is still growing. The public entry points differ in whether that freeing happens
 * and where the bytes go.
 */
#include "platform/fbx/FbxWriter.h"

#include <functional>
#include <map>
#include <set>

#include "platform/fbx/FbxScene.h"

namespace fbx
{
namespace
{
const char kFileId[16] = {'\x28', '\xb3', '\x2a', '\xeb', '\xb6', '\x24', '\xcc', '\xc2',
                          '\xbf', '\xc8', '\xb0', '\x2a', '\xa9', '\x2b', '\xfc', '\xf1'};
// The same instant as the numbers in anStamp in WriteHeaderExtension, so change both together.
// Because it is a constant, the clock does not affect the output.
const char kCreationTime[] = "1970-01-01 10:00:00:000";
constexpr int64_t kDocumentId = 1;

// Joins an object's name and its class into one string, separated by the bytes 0 and 1. "Cube"
// with class "Model" gives 4 + 2 + 5 = 11 bytes. CleanName strips control bytes first, so the
// separator cannot occur inside the name part. The bytes are appended as single chars because a C
// string literal would end at the zero.
std::string ClassName(const std::string& name, const char* pszClass)
{
    std::string out = CleanName(name);
    out += '\0';
    out += '\1';
    out += pszClass;
    return out;
}

// ---- Properties70 rows ----

Record& Row(Record& p70, const char* pszName, const char* pszType, const char* pszLabel, const char* pszFlags)
{
    // A row is a "P" record whose first four strings are name, type, label and flags, in that
    // order. The record is returned so that the caller can append the values after them; a row
    // without values, such as "TimeMarker", is simply left as it is.
    Record& row = p70.AddChild("P");
    row.AddString(pszName).AddString(pszType).AddString(pszLabel).AddString(pszFlags);
    return row;
}

void RowInt(Record& p70, const char* pszName, int32_t n)
{
    Row(p70, pszName, "int", "Integer", "").AddInt32(n);
}

void RowEnum(Record& p70, const char* pszName, int32_t n)
{
    Row(p70, pszName, "enum", "", "").AddInt32(n);
}

void RowBool(Record& p70, const char* pszName, bool b)
{
    // The value goes out as a 32-bit integer, 1 or 0, and not through AddBool as the "Shading"
    // record of a model does.
    Row(p70, pszName, "bool", "", "").AddInt32(b ? 1 : 0);
}

void RowDouble(Record& p70, const char* pszName, double d)
{
    Row(p70, pszName, "double", "Number", "").AddDouble(d);
}

// Differs from RowDouble only in the strings: here "Number" is the type and the label stays empty,
// while RowDouble has "double" as type and "Number" as label. The "A" flag marks the property as
// animatable.
void RowNumber(Record& p70, const char* pszName, double d)
{
    Row(p70, pszName, "Number", "", "A").AddDouble(d);
}

void RowColor(Record& p70, const char* pszName, const Vector3& c)
{
    Row(p70, pszName, "Color", "", "A").AddDouble(c.x).AddDouble(c.y).AddDouble(c.z);
}

void RowColorRgb(Record& p70, const char* pszName, const Vector3& c)
{
    Row(p70, pszName, "ColorRGB", "Color", "").AddDouble(c.x).AddDouble(c.y).AddDouble(c.z);
}

void RowVector(Record& p70, const char* pszName, const Vector3& v)
{
    Row(p70, pszName, "Vector", "", "A").AddDouble(v.x).AddDouble(v.y).AddDouble(v.z);
}

// The local transform properties use their own name as their type, so pszName is passed twice:
// "Lcl Scaling" is a row of type "Lcl Scaling".
void RowLcl(Record& p70, const char* pszName, const Vector3& v)
{
    Row(p70, pszName, pszName, "", "A").AddDouble(v.x).AddDouble(v.y).AddDouble(v.z);
}

void RowString(Record& p70, const char* pszName, const std::string& text)
{
    Row(p70, pszName, "KString", "", "").AddString(text);
}

void RowTime(Record& p70, const char* pszName, int64_t nTicks)
{
    Row(p70, pszName, "KTime", "Time", "").AddInt64(nTicks);
}

// ---- object records ----

const char* MappingName(MappingMode eMode)
{
    switch (eMode)
    {
    case MappingMode::None: return "NoMappingInformation";
    // "ByVertice" is the spelling used by the FBX format, so it must not be corrected to a proper
    // English word.
    case MappingMode::ByControlPoint: return "ByVertice";
    case MappingMode::ByPolygonVertex: return "ByPolygonVertex";
    case MappingMode::ByPolygon: return "ByPolygon";
    case MappingMode::ByEdge: return "ByEdge";
    case MappingMode::AllSame: return "AllSame";
    }
    // Reached only for a value outside the listed modes. The switch has no default, which lets a
    // compiler warn when a new mode is added without a name.
    return "NoMappingInformation";
}

const char* ReferenceName(ReferenceMode eMode)
{
    switch (eMode)
    {
    case ReferenceMode::Direct: return "Direct";
    case ReferenceMode::Index: return "Index";
    case ReferenceMode::IndexToDirect: return "IndexToDirect";
    }
    return "Direct";
}

// Gives both the name of the element's own record and the "Type" string by which a Layer refers to
// it. Taking both from here keeps the reference matching the record.
const char* ElementRecordName(LayerElementType eType)
{
    switch (eType)
    {
    case LayerElementType::Material: return "LayerElementMaterial";
    case LayerElementType::Normal: return "LayerElementNormal";
    case LayerElementType::UV: return "LayerElementUV";
    case LayerElementType::VertexColor: return "LayerElementColor";
    }
    return "";
}

const char* SkeletonClass(SkeletonType eType)
{
    switch (eType)
    {
    case SkeletonType::Root: return "Root";
    case SkeletonType::Limb: return "Limb";
    case SkeletonType::LimbNode: return "LimbNode";
    case SkeletonType::Effector: return "Effector";
    }
    return "LimbNode";
}

// Picks the class string of a Model record from the attribute attached to the node. Every skeleton
// attribute gives "LimbNode" here, whatever its skeleton type; the finer distinction is written on
// the NodeAttribute record by WriteSkeleton. A node without an attribute, or with one of another
// type, is a "Null".
const char* ModelClass(const Node& node)
{
    const NodeAttribute* pAttribute = node.GetNodeAttribute();
    if (pAttribute == nullptr)
        return "Null";
    switch (pAttribute->GetType())
    {
    case ObjectType::Mesh: return "Mesh";
    case ObjectType::Skeleton: return "LimbNode";
    case ObjectType::NurbsCurve: return "NurbsCurve";
    case ObjectType::Camera: return "Camera";
    default: return "Null";
    }
}

void AddMatrix(Record& record, const Matrix4& m)
{
    record.AddArray(m.m, 16);
}

void WriteModel(Record& objects, const Node& node)
{
    Record& model = objects.AddChild("Model");
    model.AddInt64(node.GetId()).AddString(ClassName(node.GetName(), "Model")).AddString(ModelClass(node));
    model.AddChild("Version").AddInt32(232);
    Record& p70 = model.AddChild("Properties70");
    RowEnum(p70, "InheritType", 1);
    // The index refers to an attached attribute, so a node without one gets no such row.
    if (node.GetNodeAttribute() != nullptr)
        RowInt(p70, "DefaultAttributeIndex", 0);
    RowLcl(p70, "Lcl Translation", node.GetLclTranslation());
    RowLcl(p70, "Lcl Rotation", node.GetLclRotation());
    RowLcl(p70, "Lcl Scaling", node.GetLclScaling());
    // Only a hidden node gets this row. A visible node leaves it out and relies on the reader's
    // default.
    if (!node.GetVisibility())
        Row(p70, "Visibility", "Visibility", "", "A").AddDouble(0.0);
    // True for every shading mode except WireFrame and HardShading.
    model.AddChild("Shading").AddBool(node.GetShadingMode() != ShadingMode::WireFrame &&
                                      node.GetShadingMode() != ShadingMode::HardShading);
    model.AddChild("Culling").AddString("CullingOff");
}

// Typed index of each element of the mesh's layers, per element type, in layer order.
struct SLayerIndex
{
    // Holds each element once, paired with its number among the elements of the same type. Find
    // scans linearly and answers -1 for an element that was never added.
    std::vector<std::pair<const LayerElement*, int>> m_vecElements;  // in first-use order
    int Find(const LayerElement* p) const
    {
        for (const auto& entry : m_vecElements)
            if (entry.first == p)
                return entry.second;
        return -1;
    }
};

// Numbers the elements of all layers, counting separately for each type. If layer 0 uses normals A
// and UVs B, and layer 1 uses normals A and UVs C, the result is A = 0, B = 0, C = 1: A is shared
// and counted once, and C is the second UV element.
SLayerIndex IndexLayers(const Mesh& mesh)
{
    SLayerIndex index;
    std::map<LayerElementType, int> counts;
    for (int i = 0; i < mesh.GetLayerCount(); ++i)
    {
        const Layer& layer = *mesh.GetLayer(i);
        const LayerElement* apElements[] = {layer.m_pNormals, layer.m_pVertexColors, layer.m_pDiffuseUVs,
                                            layer.m_pMaterials};
        // The Find test is what drops repeats, since several layers may point to the same element.
        // The counter for a type starts at 0 because std::map value-initialises a new entry, and
        // it advances only when an element is really added.
        for (const LayerElement* p : apElements)
            if (p != nullptr && index.Find(p) < 0)
                index.m_vecElements.emplace_back(p, counts[p->GetType()]++);
    }
    return index;
}

double Component(const Vector2& v, int k)
{
    return k == 0 ? v.x : v.y;
}

// Expects k from 0 to 3; anything above 2 yields w. With Components<3>, k stays below 3, so w is
// never read and points or normals lose their fourth value.
double Component(const Vector4& v, int k)
{
    return k == 0 ? v.x : (k == 1 ? v.y : (k == 2 ? v.z : v.w));
}

double Component(const Color4& c, int k)
{
    return k == 0 ? c.r : (k == 1 ? c.g : (k == 2 ? c.b : c.a));
}

// Fills an array of the first N components of every item (x, y, z, w or r, g, b, a), item after item.
template <int N, class TItem>
std::function<void(size_t, size_t, double*)> Components(const std::vector<TItem>& items)
{
    // Maps a flat position to an item and a component. With N = 3, position 4 is item 4 / 3 = 1,
    // component 4 % 3 = 1, so the y of the second item. A range may therefore begin or end in the
    // middle of an item. The vector is captured by reference and must outlive each call of the
    // returned function.
    return [&items](size_t uiFirst, size_t uiCount, double* pOut) {
        for (size_t i = 0; i < uiCount; ++i)
            pOut[i] = Component(items[(uiFirst + i) / N], static_cast<int>((uiFirst + i) % N));
    };
}

void WriteElementHeader(Record& element, const LayerElement& source, int nVersion)
{
    element.AddChild("Version").AddInt32(nVersion);
    element.AddChild("Name").AddString(source.GetName());
    element.AddChild("MappingInformationType").AddString(MappingName(source.GetMappingMode()));
    element.AddChild("ReferenceInformationType").AddString(ReferenceName(source.GetReferenceMode()));
}

bool UsesIndices(const LayerElement& element)
{
    // Index and IndexToDirect both count as indexed; only Direct elements go without an index
    // record.
    return element.GetReferenceMode() != ReferenceMode::Direct;
}

// Frees a direct array that is written (a scene encoded for the last time).
template <class TValue>
void Release(const std::vector<TValue>& values)
{
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity. The const_cast is valid only if the vector itself was not created const, and
    // callers must be finished with its values: the reference stays usable but refers to an empty
    // vector afterwards.
    std::vector<TValue>().swap(const_cast<std::vector<TValue>&>(values));
}

// With bRelease the element's direct array is freed once it is encoded; its index array may
// serve other elements and stays.
void WriteLayerElement(Record& geometry, const LayerElement& source, int nTypedIndex, bool bRelease)
{
    Record& element = geometry.AddChild(ElementRecordName(source.GetType()));
    element.AddInt32(nTypedIndex);
    switch (source.GetType())
    {
    case LayerElementType::Normal:
    {
        // The cast relies on GetType() naming the real class of the element; the same holds for
        // the casts in the cases below.
        const auto& direct = static_cast<const LayerElementNormal&>(source).GetDirectArray();
        WriteElementHeader(element, source, 102);
        element.AddChild("Normals").AddDoubleArray(direct.size() * 3, Components<3>(direct));
        // The w values that Components<3> leaves out go into an array of their own, with one entry
        // for each normal.
        element.AddChild("NormalsW").AddDoubleArray(direct.size(), [&direct](size_t uiFirst, size_t uiCount, double* pOut) {
            for (size_t i = 0; i < uiCount; ++i)
                pOut[i] = direct[uiFirst + i].w;
        });
        // Must stay below both arrays, since "Normals" and "NormalsW" are read from the same
        // direct array.
        if (bRelease)
            Release(direct);
        if (UsesIndices(source))
            element.AddChild("NormalsIndex").AddArray(source.GetIndexArray());
        break;
    }
    case LayerElementType::VertexColor:
    {
        const auto& direct = static_cast<const LayerElementVertexColor&>(source).GetDirectArray();
        WriteElementHeader(element, source, 101);
        element.AddChild("Colors").AddDoubleArray(direct.size() * 4, Components<4>(direct));
        if (bRelease)
            Release(direct);
        if (UsesIndices(source))
            element.AddChild("ColorIndex").AddArray(source.GetIndexArray());
        break;
    }
    case LayerElementType::UV:
    {
        const auto& direct = static_cast<const LayerElementUV&>(source).GetDirectArray();
        WriteElementHeader(element, source, 101);
        element.AddChild("UV").AddDoubleArray(direct.size() * 2, Components<2>(direct));
        if (bRelease)
            Release(direct);
        if (UsesIndices(source))
            element.AddChild("UVIndex").AddArray(source.GetIndexArray());
        break;
    }
    case LayerElementType::Material:
        WriteElementHeader(element, source, 101);
        // A material element has no direct values in this record. Its index array is written
        // whatever the reference mode, and there is nothing to release.
        element.AddChild("Materials").AddArray(source.GetIndexArray());
        break;
    }
}

// With bRelease the control points, the corners and the layers' direct arrays are freed as
// they are encoded.
void WriteMesh(Record& objects, const Mesh& mesh, bool bRelease)
{
    Record& geometry = objects.AddChild("Geometry");
    geometry.AddInt64(mesh.GetId()).AddString(ClassName(mesh.GetName(), "Geometry")).AddString("Mesh");
    geometry.AddChild("GeometryVersion").AddInt32(124);

    // Control points have four components, but only x, y and z are stored, so n points give 3n
    // doubles.
    const std::vector<Vector4>& points = mesh.GetControlPointArray();
    geometry.AddChild("Vertices").AddDoubleArray(points.size() * 3, Components<3>(points));
    if (bRelease)
        Release(points);

    // The last corner of each polygon is stored as its bitwise complement.
    const std::vector<int32_t>& corners = mesh.GetPolygonVertices();
    const int nPolygons = mesh.GetPolygonCount();
    // One past the last corner of polygon i, counted in the flat corner array. Polygons of 4 and 3
    // corners end at 4 and 7.
    const auto polygonEnd = [&mesh](int i) { return static_cast<size_t>(mesh.GetPolygonStart(i) + mesh.GetPolygonSize(i)); };
    geometry.AddChild("PolygonVertexIndex")
        .AddInt32Array(corners.size(), [&](size_t uiFirst, size_t uiCount, int32_t* pOut) {
            // The first polygon that ends after uiFirst.
            int nLow = 0, nHigh = nPolygons;
            // The callback may be asked for any range, so it has to find its polygon again on each
            // call. The binary search needs polygon ends that rise with the index. With ends 4 and
            // 7, uiFirst = 3 finds polygon 0, because 4 > 3, and uiFirst = 4 finds polygon 1. If
            // no polygon ends after uiFirst, nLow becomes nPolygons and the corners are copied
            // unchanged.
            while (nLow < nHigh)
            {
                const int nMiddle = nLow + (nHigh - nLow) / 2;
                if (polygonEnd(nMiddle) > uiFirst)
                    nHigh = nMiddle;
                else
                    nLow = nMiddle + 1;
            }
            int nPolygon = nLow;
            for (size_t i = 0; i < uiCount; ++i)
            {
                const size_t uiCorner = uiFirst + i;
                int32_t nValue = corners[uiCorner];
                // A quad with corners 0, 1, 2, 3 is stored as 0, 1, 2, -4, since ~3 is -4. The
                // complement is used instead of a minus sign because it also marks corner 0, which
                // becomes -1. The bound on nPolygon is tested first so that polygonEnd is not
                // asked about a polygon past the last one.
                if (nPolygon < nPolygons && uiCorner + 1 == polygonEnd(nPolygon))
                {
                    nValue = ~nValue;
                    ++nPolygon;
                }
                pOut[i] = nValue;
            }
        });

    // The callback above reads corners, so the release has to follow the encoding of the polygon
    // indices.
    if (bRelease)
        Release(corners);

    // One numbering serves both loops below. The first writes each distinct element once under its
    // number, and the second lets the layers refer to those numbers. Writing a shared element only
    // once also matters with bRelease, because a second pass would find its direct array already
    // empty.
    const SLayerIndex index = IndexLayers(mesh);
    for (const auto& entry : index.m_vecElements)
        WriteLayerElement(geometry, *entry.first, entry.second, bRelease);
    for (int i = 0; i < mesh.GetLayerCount(); ++i)
    {
        const Layer& layer = *mesh.GetLayer(i);
        Record& record = geometry.AddChild("Layer");
        record.AddInt32(i);
        record.AddChild("Version").AddInt32(100);
        const LayerElement* apElements[] = {layer.m_pNormals, layer.m_pMaterials, layer.m_pVertexColors,
                                            layer.m_pDiffuseUVs};
        for (const LayerElement* p : apElements)
        {
            if (p == nullptr)
                continue;
            Record& element = record.AddChild("LayerElement");
            element.AddChild("Type").AddString(ElementRecordName(p->GetType()));
            // Find cannot return -1 here, because IndexLayers visited the same four pointers of
            // every layer. Releasing the arrays did not disturb this: the elements themselves
            // still exist and are compared by address.
            element.AddChild("TypedIndex").AddInt32(index.Find(p));
        }
    }
}

void WriteNurbsCurve(Record& objects, const NurbsCurve& curve)
{
    Record& geometry = objects.AddChild("Geometry");
    geometry.AddInt64(curve.GetId()).AddString(ClassName(curve.GetName(), "Geometry")).AddString("NurbsCurve");
    geometry.AddChild("Type").AddString("NurbsCurve");
    geometry.AddChild("NurbsCurveVersion").AddInt32(100);
    geometry.AddChild("Order").AddInt32(curve.GetOrder());
    geometry.AddChild("Dimension").AddInt32(curve.GetDimension());
    // Any form other than Open and Closed is written as "Periodic".
    const char* pszForm = curve.GetForm() == CurveForm::Open ? "Open"
                          : curve.GetForm() == CurveForm::Closed ? "Closed" : "Periodic";
    geometry.AddChild("Form").AddString(pszForm);
    geometry.AddChild("Rational").AddInt32(curve.IsRational() ? 1 : 0);
    // Curve points are flattened to x, y, z, w, so each takes four doubles. The weight is written
    // for non-rational curves as well; "Rational" alone tells them apart.
    std::vector<double> xyzw;
    xyzw.reserve(curve.GetControlPointArray().size() * 4);
    for (const Vector4& p : curve.GetControlPointArray())
        xyzw.insert(xyzw.end(), {p.x, p.y, p.z, p.w});
    geometry.AddChild("Points").AddArray(xyzw);
    geometry.AddChild("KnotVector").AddArray(curve.GetKnotArray());
    geometry.AddChild("GeometryVersion").AddInt32(124);
}

void WriteSkeleton(Record& objects, const Skeleton& skeleton)
{
    Record& attribute = objects.AddChild("NodeAttribute");
    const char* pszClass = SkeletonClass(skeleton.GetSkeletonType());
    attribute.AddInt64(skeleton.GetId())
        .AddString(ClassName(skeleton.GetName(), "NodeAttribute"))
        .AddString(pszClass);
    RowDouble(attribute.AddChild("Properties70"), "Size", skeleton.GetSize());
    // "Skeleton" is always the first flag, and a root adds "Root" as a second string to the same
    // record. The exact skeleton type is in the class string above.
    Record& flags = attribute.AddChild("TypeFlags");
    flags.AddString("Skeleton");
    if (skeleton.GetSkeletonType() == SkeletonType::Root)
        flags.AddString("Root");
}

void WriteCamera(Record& objects, const Camera& camera)
{
    Record& attribute = objects.AddChild("NodeAttribute");
    attribute.AddInt64(camera.GetId()).AddString(ClassName(camera.GetName(), "NodeAttribute")).AddString("Camera");
    Record& p70 = attribute.AddChild("Properties70");
    RowVector(p70, "Position", camera.m_vPosition);
    RowVector(p70, "UpVector", camera.m_vUpVector);
    RowVector(p70, "InterestPosition", camera.m_vInterestPosition);
    RowDouble(p70, "AspectWidth", camera.m_dAspectWidth);
    RowDouble(p70, "AspectHeight", camera.m_dAspectHeight);
    RowEnum(p70, "ApertureMode", camera.m_nApertureMode);
    Row(p70, "FieldOfView", "FieldOfView", "", "A").AddDouble(camera.m_dFieldOfView);
    RowDouble(p70, "NearPlane", camera.m_dNearPlane);
    RowDouble(p70, "FarPlane", camera.m_dFarPlane);
    // Perspective is written as 0 and every other projection as 1.
    RowEnum(p70, "CameraProjectionType", camera.m_eProjection == ProjectionType::Perspective ? 0 : 1);
    RowDouble(p70, "OrthoZoom", camera.m_dOrthoZoom);
    attribute.AddChild("TypeFlags").AddString("Camera");
    attribute.AddChild("GeometryVersion").AddInt32(124);
    const Vector3& p = camera.m_vPosition;
    const Vector3& u = camera.m_vUpVector;
    const Vector3& l = camera.m_vInterestPosition;
    // Position, up vector, interest position and the orthographic zoom appear twice in a camera:
    // as property rows above and as plain child records here. Both are taken from the same fields,
    // and a change to one form has to be made in the other too.
    attribute.AddChild("Position").AddDouble(p.x).AddDouble(p.y).AddDouble(p.z);
    attribute.AddChild("Up").AddDouble(u.x).AddDouble(u.y).AddDouble(u.z);
    attribute.AddChild("LookAt").AddDouble(l.x).AddDouble(l.y).AddDouble(l.z);
    attribute.AddChild("ShowInfoOnMoving").AddInt32(1);
    attribute.AddChild("ShowAudio").AddInt32(0);
    attribute.AddChild("AudioColor").AddDouble(0.0).AddDouble(1.0).AddDouble(0.0);
    attribute.AddChild("CameraOrthoZoom").AddDouble(camera.m_dOrthoZoom);
}

void WriteMaterial(Record& objects, const SurfacePhong& material)
{
    Record& record = objects.AddChild("Material");
    record.AddInt64(material.GetId()).AddString(ClassName(material.GetName(), "Material")).AddString("");
    record.AddChild("Version").AddInt32(102);
    record.AddChild("ShadingModel").AddString("Phong");
    record.AddChild("MultiLayer").AddInt32(0);
    Record& p70 = record.AddChild("Properties70");
    // The shading model is stated twice, as a child record and as a property, and the two strings
    // must agree.
    RowString(p70, "ShadingModel", "Phong");
    RowColor(p70, "EmissiveColor", material.m_vEmissive);
    RowNumber(p70, "EmissiveFactor", material.m_dEmissiveFactor);
    RowColor(p70, "AmbientColor", material.m_vAmbient);
    RowNumber(p70, "AmbientFactor", material.m_dAmbientFactor);
    RowColor(p70, "DiffuseColor", material.m_vDiffuse);
    RowNumber(p70, "DiffuseFactor", material.m_dDiffuseFactor);
    RowColor(p70, "TransparentColor", material.m_vTransparentColor);
    RowNumber(p70, "TransparencyFactor", material.m_dTransparencyFactor);
    RowColor(p70, "SpecularColor", material.m_vSpecular);
    RowNumber(p70, "SpecularFactor", material.m_dSpecularFactor);
    RowNumber(p70, "ShininessExponent", material.m_dShininess);
    // The older name of the exponent, which some readers take instead.
    RowNumber(p70, "Shininess", material.m_dShininess);
    RowColor(p70, "ReflectionColor", material.m_vReflection);
    RowNumber(p70, "ReflectionFactor", material.m_dReflectionFactor);
}

void WriteTexture(Record& objects, const FileTexture& texture)
{
    Record& record = objects.AddChild("Texture");
    record.AddInt64(texture.GetId()).AddString(ClassName(texture.GetName(), "Texture")).AddString("");
    record.AddChild("Type").AddString("TextureVideoClip");
    record.AddChild("Version").AddInt32(202);
    // Repeats the name with its class suffix exactly as in the record's own second value.
    record.AddChild("TextureName").AddString(ClassName(texture.GetName(), "Texture"));
    Record& p70 = record.AddChild("Properties70");
    RowEnum(p70, "TextureTypeUse", static_cast<int32_t>(texture.m_eTextureUse));
    RowEnum(p70, "CurrentMappingType", static_cast<int32_t>(texture.m_eMapping));
    RowEnum(p70, "CurrentTextureBlendMode", static_cast<int32_t>(texture.m_eBlendMode));
    RowString(p70, "UVSet", texture.m_sUVSet);
    RowBool(p70, "UseMaterial", texture.m_eMaterialUse == MaterialUse::ModelMaterial);
    RowBool(p70, "UVSwap", texture.m_bSwapUV);
    RowBool(p70, "PremultiplyAlpha", texture.m_bPremultipliedAlpha);
    record.AddChild("FileName").AddString(texture.m_sFileName);
    record.AddChild("RelativeFilename").AddString(texture.m_sRelativeFileName);
    // Only x and y of the texture's translation and scaling are stored.
    record.AddChild("ModelUVTranslation").AddDouble(texture.m_vTranslation.x).AddDouble(texture.m_vTranslation.y);
    record.AddChild("ModelUVScaling").AddDouble(texture.m_vScaling.x).AddDouble(texture.m_vScaling.y);
    record.AddChild("Texture_Alpha_Source").AddString("None");
    record.AddChild("Cropping").AddInt32(0).AddInt32(0).AddInt32(0).AddInt32(0);
}

void WriteSkin(Record& objects, const Skin& skin)
{
    Record& record = objects.AddChild("Deformer");
    record.AddInt64(skin.GetId()).AddString(ClassName(skin.GetName(), "Deformer")).AddString("Skin");
    record.AddChild("Version").AddInt32(101);
    record.AddChild("Link_DeformAcuracy").AddDouble(skin.m_dDeformAccuracy);
}

void WriteCluster(Record& objects, const Cluster& cluster)
{
    Record& record = objects.AddChild("Deformer");
    // Skin and cluster records are both called "Deformer"; what separates them is the class after
    // the name, "SubDeformer" here against "Deformer" in WriteSkin, and the last string.
    record.AddInt64(cluster.GetId()).AddString(ClassName(cluster.GetName(), "SubDeformer")).AddString("Cluster");
    record.AddChild("Version").AddInt32(100);
    record.AddChild("UserData").AddString("").AddString("");
    record.AddChild("Indexes").AddArray(cluster.GetControlPointIndices());
    record.AddChild("Weights").AddArray(cluster.GetControlPointWeights());
    // The file keeps the geometry's binding transform relative to the link's.
    AddMatrix(record.AddChild("Transform"), cluster.GetTransformMatrix() * cluster.GetTransformLinkMatrix().Inverse());
    // The link's matrix is stored as it is, so Transform * TransformLink gives back the cluster's
    // transform matrix. With pure translations along x, a geometry at 5 and a link at 2 store 3 in
    // Transform, and 3 + 2 is 5 again. The inverse above presumes an invertible link matrix.
    AddMatrix(record.AddChild("TransformLink"), cluster.GetTransformLinkMatrix());
}

void WriteVertexCacheDeformer(Record& objects, const VertexCacheDeformer& deformer)
{
    Record& record = objects.AddChild("Deformer");
    record.AddInt64(deformer.GetId())
        .AddString(ClassName(deformer.GetName(), "Deformer"))
        .AddString("VertexCacheDeformer");
    record.AddChild("Version").AddInt32(100);
    Record& p70 = record.AddChild("Properties70");
    RowString(p70, "Channel", deformer.m_sChannel);
    RowString(p70, "CacheSet", deformer.m_sCacheSet);
    RowEnum(p70, "Type", deformer.m_nType);
    RowBool(p70, "Active", deformer.m_bActive);
}

void WriteCache(Record& objects, const Cache& cache)
{
    Record& record = objects.AddChild("Cache");
    record.AddInt64(cache.GetId()).AddString(ClassName(cache.GetName(), "Cache")).AddString("");
    record.AddChild("Version").AddInt32(100);
    std::string relative, absolute;
    cache.GetCacheFileName(relative, absolute);
    Record& p70 = record.AddChild("Properties70");
    RowString(p70, "CacheFileName", relative);
    RowString(p70, "CacheAbsoluteFileName", absolute);
    RowEnum(p70, "CacheFileType", static_cast<int32_t>(cache.GetCacheFileFormat()));
}

// Writes only the entries whose node is in held, the set of objects that are in use. Otherwise the
// pose would refer to ids with no object record in the output.
void WritePose(Record& objects, const Pose& pose, const std::set<const Object*>& held)
{
    Record& record = objects.AddChild("Pose");
    record.AddInt64(pose.GetId())
        .AddString(ClassName(pose.GetName(), "Pose"))
        .AddString(pose.IsBindPose() ? "BindPose" : "RestPose");
    record.AddChild("Type").AddString(pose.IsBindPose() ? "BindPose" : "RestPose");
    record.AddChild("Version").AddInt32(100);
    // The count stands before the entries, so it takes a pass of its own. Both loops must apply
    // the same test: with three entries of which one is not held, NbPoseNodes is 2 and two
    // PoseNode records follow.
    int32_t nCount = 0;
    for (const Pose::SEntry& entry : pose.GetEntries())
        nCount += held.count(entry.m_pNode) != 0 ? 1 : 0;
    record.AddChild("NbPoseNodes").AddInt32(nCount);
    for (const Pose::SEntry& entry : pose.GetEntries())
    {
        if (held.count(entry.m_pNode) == 0)
            continue;
        Record& node = record.AddChild("PoseNode");
        node.AddChild("Node").AddInt64(entry.m_pNode->GetId());
        AddMatrix(node.AddChild("Matrix"), entry.m_matGlobal);
    }
}

void WriteAnimStack(Record& objects, const AnimStack& stack)
{
    Record& record = objects.AddChild("AnimationStack");
    record.AddInt64(stack.GetId()).AddString(ClassName(stack.GetName(), "AnimStack")).AddString("");
    record.m_bAlwaysBlock = true;
    Record& p70 = record.AddChild("Properties70");
    RowTime(p70, "LocalStart", stack.m_nLocalStart);
    RowTime(p70, "LocalStop", stack.m_nLocalStop);
    RowTime(p70, "ReferenceStart", stack.m_nReferenceStart);
    RowTime(p70, "ReferenceStop", stack.m_nReferenceStop);
}

void WriteAnimLayer(Record& objects, const AnimLayer& layer)
{
    Record& record = objects.AddChild("AnimationLayer");
    record.AddInt64(layer.GetId()).AddString(ClassName(layer.GetName(), "AnimLayer")).AddString("");
    record.m_bAlwaysBlock = true;
}

void WriteAnimCurveNode(Record& objects, const AnimCurveNode& curveNode)
{
    Record& record = objects.AddChild("AnimationCurveNode");
    record.AddInt64(curveNode.GetId()).AddString(ClassName(curveNode.GetName(), "AnimCurveNode")).AddString("");
    Record& p70 = record.AddChild("Properties70");
    // Each channel becomes one row under its own name, holding the channel's single value. Keyed
    // values are in the AnimationCurve records.
    for (const AnimCurveNode::SChannel& channel : curveNode.GetChannels())
        Row(p70, channel.m_sName.c_str(), "Number", "", "A").AddDouble(channel.m_dValue);
}

void WriteAnimCurve(Record& objects, const AnimCurve& curve)
{
    Record& record = objects.AddChild("AnimationCurve");
    record.AddInt64(curve.GetId()).AddString(ClassName(curve.GetName(), "AnimCurve")).AddString("");
    record.AddChild("Default").AddDouble(curve.m_dDefault);
    record.AddChild("KeyVer").AddInt32(4009);
    // Times and values are parallel arrays: entry i of KeyTime belongs to entry i of
    // KeyValueFloat.
    record.AddChild("KeyTime").AddArray(curve.GetKeyTimes());
    record.AddChild("KeyValueFloat").AddArray(curve.GetKeyValues());
    // One attribute record shared by all keys: linear interpolation.
    record.AddChild("KeyAttrFlags").AddArray(std::vector<int32_t>{0x00000004});
    record.AddChild("KeyAttrDataFloat").AddArray(std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f});
    // Says how many consecutive keys use the one attribute entry above. A curve with 30 keys
    // writes the single count 30, so a second attribute entry would require splitting this number.
    // The cast is needed because size() is wider than the int32_t stored.
    record.AddChild("KeyAttrRefCount").AddArray(std::vector<int32_t>{static_cast<int32_t>(curve.GetKeyTimes().size())});
}

// The record name under which Definitions counts an object.
const char* DefinitionName(ObjectType eType)
{
    // These strings must equal the record names used by the Write functions, since Definitions
    // counts objects by them. Several types share a name: a scene with one skin and two clusters
    // counts three under "Deformer".
    switch (eType)
    {
    case ObjectType::Node: return "Model";
    case ObjectType::Mesh:
    case ObjectType::NurbsCurve: return "Geometry";
    case ObjectType::Skeleton:
    case ObjectType::Camera:
    case ObjectType::CameraSwitcher: return "NodeAttribute";
    case ObjectType::SurfacePhong: return "Material";
    case ObjectType::FileTexture: return "Texture";
    case ObjectType::Skin:
    case ObjectType::Cluster:
    case ObjectType::VertexCacheDeformer: return "Deformer";
    case ObjectType::Pose: return "Pose";
    case ObjectType::AnimStack: return "AnimationStack";
    case ObjectType::AnimLayer: return "AnimationLayer";
    case ObjectType::AnimCurveNode: return "AnimationCurveNode";
    case ObjectType::AnimCurve: return "AnimationCurve";
    case ObjectType::Cache: return "Cache";
    }
    return "";
}

void WriteHeaderExtension(std::vector<Record>& top, const WriteOptions& options)
{
    Record& header = top.emplace_back("FBXHeaderExtension");
    header.AddChild("FBXHeaderVersion").AddInt32(1003);
    header.AddChild("FBXVersion").AddInt32(options.m_nVersion);
    header.AddChild("EncryptionType").AddInt32(0);
    Record& stamp = header.AddChild("CreationTimeStamp");
    // Values and names are parallel arrays joined by position in the loop below, so both need the
    // same eight entries in the same order. The first pair is the version of the stamp, not a part
    // of the date.
    const int32_t anStamp[] = {1000, 1970, 1, 1, 10, 0, 0, 0};
    const char* const apszStamp[] = {"Version", "Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"};
    for (int i = 0; i < 8; ++i)
        stamp.AddChild(apszStamp[i]).AddInt32(anStamp[i]);
    header.AddChild("Creator").AddString(options.m_sCreator);
    Record& info = header.AddChild("SceneInfo");
    info.AddString(ClassName("GlobalInfo", "SceneInfo")).AddString("UserData");
    info.AddChild("Type").AddString("UserData");
    info.AddChild("Version").AddInt32(100);
    Record& meta = info.AddChild("MetaData");
    meta.AddChild("Version").AddInt32(100);
    for (const char* pszField : {"Title", "Subject", "Author", "Keywords", "Revision", "Comment"})
        meta.AddChild(pszField).AddString("");
}

void WriteGlobalSettings(std::vector<Record>& top, const GlobalSettings& settings)
{
    Record& global = top.emplace_back("GlobalSettings");
    global.AddChild("Version").AddInt32(1000);
    Record& p70 = global.AddChild("Properties70");
    const AxisSystem& axes = settings.m_Axes;
    RowInt(p70, "UpAxis", axes.m_nUpAxis);
    RowInt(p70, "UpAxisSign", axes.m_nUpSign);
    RowInt(p70, "FrontAxis", axes.m_nFrontAxis);
    RowInt(p70, "FrontAxisSign", axes.m_nFrontSign);
    RowInt(p70, "CoordAxis", axes.m_nCoordAxis);
    RowInt(p70, "CoordAxisSign", axes.m_nCoordSign);
    // Of the original axis system only the up axis and its sign are written; the current system
    // above is written with all three axes.
    RowInt(p70, "OriginalUpAxis", settings.m_OriginalAxes.m_nUpAxis);
    RowInt(p70, "OriginalUpAxisSign", settings.m_OriginalAxes.m_nUpSign);
    RowDouble(p70, "UnitScaleFactor", settings.m_dUnitScaleFactor);
    RowDouble(p70, "OriginalUnitScaleFactor", settings.m_dOriginalUnitScaleFactor);
    RowColorRgb(p70, "AmbientColor", settings.m_vAmbientColor);
    RowString(p70, "DefaultCamera", settings.m_sDefaultCamera);
    RowEnum(p70, "TimeMode", static_cast<int32_t>(settings.m_eTimeMode));
    RowEnum(p70, "TimeProtocol", 2);
    RowEnum(p70, "SnapOnFrameMode", 0);
    RowTime(p70, "TimeSpanStart", settings.m_nTimeSpanStart);
    RowTime(p70, "TimeSpanStop", settings.m_nTimeSpanStop);
    RowDouble(p70, "CustomFrameRate", settings.m_dCustomFrameRate);
    // This row carries no value, only its four describing strings.
    Row(p70, "TimeMarker", "Compound", "", "");
    RowInt(p70, "CurrentTimeMarker", -1);
}
}  // namespace

// Only the exact text "FBX201300" selects kVersion73. Anything else, including an empty string or
// different letter case, gives kVersion74, so unknown text is not reported as an error.
int FileVersionFromText(const std::string& text)
{
    return text == "FBX201300" ? kVersion73 : kVersion74;
}

// Drops control bytes, which are those below 0x20 and 0x7F, and keeps the rest in order. ClassName
// depends on this for its separator. The active stack name and the take names pass through here as
// well, so they match the stack's name in its object record. A name made only of control bytes
// becomes empty.
std::string CleanName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name)
    {
        // Where char is signed, a UTF-8 byte such as 0xC3 would compare as -61 and be dropped as a
        // control byte. The conversion keeps bytes from 0x80 up.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F)
            out += c;
    }
    return out;
}

namespace
{
// The record tree; with bRelease the meshes' arrays are freed as they are encoded.
std::vector<Record> BuildRecordsOf(const Scene& scene, const WriteOptions& options, bool bRelease)
{
    const std::vector<const Object*> inUse = scene.GetObjectsInUse();
    // The vector keeps the scene's order for writing; the set holds the same pointers for fast
    // lookup when connections and pose entries are filtered.
    const std::set<const Object*> held(inUse.begin(), inUse.end());
    // The first stack in that order is named as the active one in both Documents and Takes.
    // Without a stack both names are written empty.
    const AnimStack* pFirstStack = nullptr;
    for (const Object* p : inUse)
        if (p->GetType() == ObjectType::AnimStack && pFirstStack == nullptr)
            pFirstStack = static_cast<const AnimStack*>(p);

    // A later emplace_back can move the elements of this vector, so a reference to a top-level
    // record is valid only until the next one is appended. Each section below finishes with its
    // reference before the next begins.
    std::vector<Record> top;
    WriteHeaderExtension(top, options);
    // The length is passed explicitly because the array is binary data without a terminating zero.
    top.emplace_back("FileId").AddRaw(std::string(kFileId, sizeof kFileId));
    top.emplace_back("CreationTime").AddString(kCreationTime);
    top.emplace_back("Creator").AddString(options.m_sCreator);
    WriteGlobalSettings(top, scene.GetGlobalSettings());

    Record& documents = top.emplace_back("Documents");
    documents.AddChild("Count").AddInt32(1);
    Record& document = documents.AddChild("Document");
    document.AddInt64(kDocumentId).AddString("").AddString("Scene");
    Record& docProps = document.AddChild("Properties70");
    Row(docProps, "SourceObject", "object", "", "");
    RowString(docProps, "ActiveAnimStackName", pFirstStack != nullptr ? CleanName(pFirstStack->GetName()) : "");
    // Connections name the root by its GetId(), so this literal 0 and the root's id have to agree.
    document.AddChild("RootNode").AddInt64(0);
    top.emplace_back("References");

    // Counts by record name. The map also sorts the names, so the order of the ObjectType records
    // does not depend on the order of the objects.
    std::map<std::string, int32_t> counts;
    // The global settings are not among the objects in use, so their one entry is added by hand
    // and is part of the total. With two nodes and one mesh the counts are Geometry 1,
    // GlobalSettings 1 and Model 2, and "Count" is 4.
    counts["GlobalSettings"] = 1;
    for (const Object* p : inUse)
        ++counts[DefinitionName(p->GetType())];
    Record& definitions = top.emplace_back("Definitions");
    definitions.AddChild("Version").AddInt32(100);
    int32_t nTotal = 0;
    for (const auto& entry : counts)
        nTotal += entry.second;
    definitions.AddChild("Count").AddInt32(nTotal);
    for (const auto& entry : counts)
        definitions.AddChild("ObjectType").AddString(entry.first).AddChild("Count").AddInt32(entry.second);

    Record& objects = top.emplace_back("Objects");
    for (const Object* p : inUse)
    {
        // Dispatches on the type tag, and each cast relies on that tag naming the object's real
        // class. A new object type needs a case here and a name in DefinitionName.
        switch (p->GetType())
        {
        case ObjectType::Node: WriteModel(objects, *static_cast<const Node*>(p)); break;
        case ObjectType::Mesh: WriteMesh(objects, *static_cast<const Mesh*>(p), bRelease); break;
        case ObjectType::NurbsCurve: WriteNurbsCurve(objects, *static_cast<const NurbsCurve*>(p)); break;
        case ObjectType::Skeleton: WriteSkeleton(objects, *static_cast<const Skeleton*>(p)); break;
        case ObjectType::Camera: WriteCamera(objects, *static_cast<const Camera*>(p)); break;
        case ObjectType::SurfacePhong: WriteMaterial(objects, *static_cast<const SurfacePhong*>(p)); break;
        case ObjectType::FileTexture: WriteTexture(objects, *static_cast<const FileTexture*>(p)); break;
        case ObjectType::Skin: WriteSkin(objects, *static_cast<const Skin*>(p)); break;
        case ObjectType::Cluster: WriteCluster(objects, *static_cast<const Cluster*>(p)); break;
        case ObjectType::VertexCacheDeformer:
            WriteVertexCacheDeformer(objects, *static_cast<const VertexCacheDeformer*>(p));
            break;
        case ObjectType::Cache: WriteCache(objects, *static_cast<const Cache*>(p)); break;
        case ObjectType::Pose: WritePose(objects, *static_cast<const Pose*>(p), held); break;
        case ObjectType::AnimStack: WriteAnimStack(objects, *static_cast<const AnimStack*>(p)); break;
        case ObjectType::AnimLayer: WriteAnimLayer(objects, *static_cast<const AnimLayer*>(p)); break;
        case ObjectType::AnimCurveNode: WriteAnimCurveNode(objects, *static_cast<const AnimCurveNode*>(p)); break;
        case ObjectType::AnimCurve: WriteAnimCurve(objects, *static_cast<const AnimCurve*>(p)); break;
        case ObjectType::CameraSwitcher: break;  // read, never written
        }
    }

    Record& connections = top.emplace_back("Connections");
    const Object* pRoot = scene.GetRootNode();
    for (const Connection& c : scene.GetConnections())
    {
        // Keeps a connection only if both ends are in use. The root is the exception: it is
        // accepted as a destination even when it is not in held. As a source it gets no such
        // treatment.
        if (held.count(c.m_pSource) == 0 || (c.m_pDestination != pRoot && held.count(c.m_pDestination) == 0))
            continue;
        Record& record = connections.AddChild("C");
        // "OO" links object to object and "OP" links an object to a property of the destination.
        // The source id comes first, then the destination id, and the property name follows as a
        // fourth value only for "OP".
        record.AddString(c.m_sProperty.empty() ? "OO" : "OP");
        record.AddInt64(c.m_pSource->GetId()).AddInt64(c.m_pDestination->GetId());
        if (!c.m_sProperty.empty())
            record.AddString(c.m_sProperty);
    }

    Record& takes = top.emplace_back("Takes");
    takes.AddChild("Current").AddString(pFirstStack != nullptr ? CleanName(pFirstStack->GetName()) : "");
    for (const Object* p : inUse)
    {
        if (p->GetType() != ObjectType::AnimStack)
            continue;
        // A take repeats the name and the four times of an AnimationStack record, here as plain
        // start and stop pairs instead of property rows. Both read the same fields of the stack.
        const AnimStack& stack = *static_cast<const AnimStack*>(p);
        const std::string name = CleanName(stack.GetName());
        Record& take = takes.AddChild("Take");
        take.AddString(name);
        take.AddChild("FileName").AddString(name + ".tak");
        take.AddChild("LocalTime").AddInt64(stack.m_nLocalStart).AddInt64(stack.m_nLocalStop);
        take.AddChild("ReferenceTime").AddInt64(stack.m_nReferenceStart).AddInt64(stack.m_nReferenceStop);
    }
    return top;
}

}  // namespace

// Builds the tree without freeing anything, so the scene keeps its arrays and can be written
// again.
std::vector<Record> BuildRecords(const Scene& scene, const WriteOptions& options)
{
    return BuildRecordsOf(scene, options, false);
}

// Writes the scene for the last time, keeping memory low by freeing mesh arrays during the build.
// The scene is taken by non-const reference because its meshes lose their control points, corners
// and direct arrays. The whole tree is built before EncodeBinary starts, so these arrays are gone
// even when the encoding returns false, and the call cannot be retried on the same scene.
bool WriteBinaryReleasing(Scene& scene, const WriteOptions& options, const ByteSink& sink)
{
    return EncodeBinary(BuildRecordsOf(scene, options, true), options.m_nVersion, sink);
}

// Leaves the scene unchanged and encodes into a string. The result is whatever EncodeBinary
// reports.
bool WriteBinary(const Scene& scene, const WriteOptions& options, std::string& out)
{
    return EncodeBinary(BuildRecords(scene, options), options.m_nVersion, out);
}

} // namespace fbx
