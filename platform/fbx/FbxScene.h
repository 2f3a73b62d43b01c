#pragma once
// Our FBX object model: a scene of objects with ids, names, typed properties and connections,
// the subset that the program writes and reads (nodes with their transforms, meshes with layer
// elements, Phong materials with file textures, skeletons, skins with clusters, bind poses,
// NURBS curves, cameras, animation stacks, layers and curves, vertex cache deformers with their
// caches, animation curves), the scene's axis system, unit and time mode. FbxWriter.h writes a scene as a binary
// FBX file; FbxReader.h fills one from a file through assimp.
//
// Ownership: the scene owns every object made by its Create calls and frees them all with
// itself; pointers between objects are not owning and stay valid as long as the scene. Each
// typed link (a child, an attribute, a material, a texture, a deformer, a cluster, a link
// node, a cache, an animation layer, curve node or curve) is also recorded as a connection of the scene in the
// order it was made, which is the order a file lists them in.
//
// Objects are made either "with the scene" (always written) or "outside it" (written only
// when connected, directly or through other objects, to the root node or to a scene member),
// as the objects of a file are. Ids are handed out in creation order from 1000; the root node
// has id 0. The time mode is the scene's own setting, never process-wide.
//
// Not thread safe; one scene per thread. Nothing throws; invalid calls (null pointers, an
// index out of range) are ignored and answer false, -1 or null.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fbx/FbxMath.h"

namespace fbx
{

class Scene;
class Node;
class SurfacePhong;
class FileTexture;
class Deformer;
class Cluster;
class Cache;
class AnimLayer;

enum class ObjectType
{
    Node,
    Mesh,
    Skeleton,
    NurbsCurve,
    Camera,
    SurfacePhong,
    FileTexture,
    Skin,
    Cluster,
    Pose,
    AnimStack,
    AnimLayer,
    AnimCurveNode,
    AnimCurve,
    VertexCacheDeformer,
    Cache,
    CameraSwitcher,
};

class Object
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    int64_t GetId() const { return m_nId; }
    ObjectType GetType() const { return m_eType; }
    const std::string& GetName() const { return m_sName; }
    void SetName(const std::string& name) { m_sName = name; }
    Scene& GetScene() const { return m_Scene; }
    // Made with the scene: written whether connected or not.
    bool IsSceneMember() const { return m_bSceneMember; }

protected:
    Object(Scene& scene, ObjectType eType, int64_t nId, const std::string& name, bool bSceneMember)
        : m_Scene(scene), m_eType(eType), m_nId(nId), m_sName(name), m_bSceneMember(bSceneMember)
    {
    }

private:
    Scene& m_Scene;
    ObjectType m_eType;
    int64_t m_nId;
    std::string m_sName;
    bool m_bSceneMember;
};

// One connection: the source belongs to the destination ("OO"), or to one of its properties
// ("OP", the property's name non-empty).
struct Connection
{
    const Object* m_pSource = nullptr;
    const Object* m_pDestination = nullptr;
    std::string m_sProperty;
};

// Orders pointers to objects by id, so that maps keyed by objects have a fixed order.
struct ById
{
    bool operator()(const Object* a, const Object* b) const
    {
        return (a != nullptr ? a->GetId() : -1) < (b != nullptr ? b->GetId() : -1);
    }
};

// ---- scene settings ----

// Axis numbers 0 = X, 1 = Y, 2 = Z; signs +1 or -1.
struct AxisSystem
{
    int m_nUpAxis = 2, m_nUpSign = 1;
    int m_nFrontAxis = 1, m_nFrontSign = -1;
    int m_nCoordAxis = 0, m_nCoordSign = 1;

    // Z up, front -Y, right-handed (the 3ds Max system; the program's target system).
    static AxisSystem Max() { return {}; }
    // Y up, front +Z, right-handed.
    static AxisSystem YUp() { return {1, 1, 2, 1, 0, 1}; }
    friend bool operator==(const AxisSystem& a, const AxisSystem& b)
    {
        return a.m_nUpAxis == b.m_nUpAxis && a.m_nUpSign == b.m_nUpSign && a.m_nFrontAxis == b.m_nFrontAxis &&
               a.m_nFrontSign == b.m_nFrontSign && a.m_nCoordAxis == b.m_nCoordAxis &&
               a.m_nCoordSign == b.m_nCoordSign;
    }
    friend bool operator!=(const AxisSystem& a, const AxisSystem& b) { return !(a == b); }
};

// The time modes of FBX files, by their numbers in the file.
enum class TimeMode : int
{
    Default = 0,
    Frames120 = 1,
    Frames100 = 2,
    Frames60 = 3,
    Frames50 = 4,
    Frames48 = 5,
    Frames30 = 6,
    Frames30Drop = 7,
    NtscDropFrame = 8,
    NtscFullFrame = 9,
    Pal = 10,
    Frames24 = 11,
    Frames1000 = 12,
    FilmFullFrame = 13,
    Custom = 14,
    Frames96 = 15,
    Frames72 = 16,
    Frames59_94 = 17,
    Frames119_88 = 18,
};

struct GlobalSettings
{
    AxisSystem m_Axes;
    AxisSystem m_OriginalAxes;
    double m_dUnitScaleFactor = 1.0;           // centimetres per unit
    double m_dOriginalUnitScaleFactor = 1.0;
    Vector3 m_vAmbientColor;
    std::string m_sDefaultCamera = "Producer Perspective";
    TimeMode m_eTimeMode = TimeMode::Frames30;
    double m_dCustomFrameRate = -1.0;          // frames per second of TimeMode::Custom
    int64_t m_nTimeSpanStart = 0;              // ticks
    int64_t m_nTimeSpanStop = kTicksPerSecond;

    // Sets the mode; the rate is kept for TimeMode::Custom only.
    void SetTimeMode(TimeMode eMode, double dCustomRate = -1.0);
    // Frames per second of the mode (the custom rate for Custom, 30 for Default); 0 when the
    // custom rate is not above 0.
    double GetFrameRate() const;
    // The time of a frame in ticks (frame / rate, rounded to the nearest tick); 0 without a rate.
    int64_t GetFrameTime(double dFrame) const;
};

// ---- node attributes ----

class NodeAttribute : public Object
{
public:
    // The nodes that carry the attribute (an attribute may be shared), in connection order.
    const std::vector<Node*>& GetNodes() const { return m_vecNodes; }

protected:
    using Object::Object;

private:
    friend class Node;
    std::vector<Node*> m_vecNodes;
};

class Geometry : public NodeAttribute
{
public:
    // Adds the deformer (skin or vertex cache) to the geometry; a deformer already there or
    // null is ignored.
    void AddDeformer(Deformer* pDeformer);
    const std::vector<Deformer*>& GetDeformers() const { return m_vecDeformers; }

protected:
    using NodeAttribute::NodeAttribute;

private:
    std::vector<Deformer*> m_vecDeformers;
};

enum class MappingMode
{
    None,
    ByControlPoint,
    ByPolygonVertex,
    ByPolygon,
    ByEdge,
    AllSame,
};

enum class ReferenceMode
{
    Direct,
    Index,
    IndexToDirect,
};

enum class LayerElementType
{
    Material,
    Normal,
    UV,
    VertexColor,
};

// One layer element of a mesh: how its values map onto the mesh and their index array (the
// direct arrays are in the typed subclasses; a material element indexes the materials of the
// mesh's node).
class LayerElement
{
public:
    LayerElement(LayerElementType eType, const std::string& name) : m_eType(eType), m_sName(name) {}
    virtual ~LayerElement() = default;

    LayerElementType GetType() const { return m_eType; }
    const std::string& GetName() const { return m_sName; }
    MappingMode GetMappingMode() const { return m_eMapping; }
    void SetMappingMode(MappingMode eMode) { m_eMapping = eMode; }
    ReferenceMode GetReferenceMode() const { return m_eReference; }
    void SetReferenceMode(ReferenceMode eMode) { m_eReference = eMode; }
    std::vector<int32_t>& GetIndexArray()
    {
        return m_pIndexSource != nullptr ? m_pIndexSource->GetIndexArray() : m_vecIndices;
    }
    const std::vector<int32_t>& GetIndexArray() const
    {
        return m_pIndexSource != nullptr ? m_pIndexSource->GetIndexArray() : m_vecIndices;
    }
    // From now on the element reads and writes the index array of pSource (an element of the
    // same mesh, so it lives as long) instead of its own: elements that index their values
    // alike hold one list. Null, or the element itself: its own array again.
    void ShareIndexArray(LayerElement* pSource) { m_pIndexSource = pSource != this ? pSource : nullptr; }

private:
    LayerElementType m_eType;
    std::string m_sName;
    MappingMode m_eMapping = MappingMode::None;
    ReferenceMode m_eReference = ReferenceMode::Direct;
    std::vector<int32_t> m_vecIndices;
    LayerElement* m_pIndexSource = nullptr;  // not owned
};

template <LayerElementType eType, class TValue>
class LayerElementOf : public LayerElement
{
public:
    static constexpr LayerElementType kType = eType;
    explicit LayerElementOf(const std::string& name) : LayerElement(eType, name) {}
    std::vector<TValue>& GetDirectArray() { return m_vecDirect; }
    const std::vector<TValue>& GetDirectArray() const { return m_vecDirect; }

private:
    std::vector<TValue> m_vecDirect;
};

class LayerElementMaterial : public LayerElement
{
public:
    static constexpr LayerElementType kType = LayerElementType::Material;
    explicit LayerElementMaterial(const std::string& name) : LayerElement(kType, name) {}
};
using LayerElementNormal = LayerElementOf<LayerElementType::Normal, Vector4>;
using LayerElementUV = LayerElementOf<LayerElementType::UV, Vector2>;
using LayerElementVertexColor = LayerElementOf<LayerElementType::VertexColor, Color4>;

// The texture channel a UV element serves; only the diffuse channel is used.
enum class TextureChannel
{
    Diffuse,
};

// One layer of a mesh: the elements it shows (not owned; the mesh owns its elements).
struct Layer
{
    LayerElementMaterial* m_pMaterials = nullptr;
    LayerElementNormal* m_pNormals = nullptr;
    LayerElementUV* m_pDiffuseUVs = nullptr;
    LayerElementVertexColor* m_pVertexColors = nullptr;

    void SetMaterials(LayerElementMaterial* p) { m_pMaterials = p; }
    void SetNormals(LayerElementNormal* p) { m_pNormals = p; }
    void SetUVs(LayerElementUV* p, TextureChannel = TextureChannel::Diffuse) { m_pDiffuseUVs = p; }
    void SetVertexColors(LayerElementVertexColor* p) { m_pVertexColors = p; }
};

// A polygon mesh: control points, polygons as runs of control point indices, layers.
class Mesh : public Geometry
{
public:
    static constexpr ObjectType kType = ObjectType::Mesh;

    // Sizes the control points to the count (new points (0, 0, 0, 1)).
    void InitControlPoints(int nCount);
    int GetControlPointsCount() const { return static_cast<int>(m_vecControlPoints.size()); }
    Vector4* GetControlPoints() { return m_vecControlPoints.data(); }
    const std::vector<Vector4>& GetControlPointArray() const { return m_vecControlPoints; }

    // Layer i, or null; CreateLayer appends one and answers its index.
    Layer* GetLayer(int nIndex);
    const Layer* GetLayer(int nIndex) const;
    int GetLayerCount() const { return static_cast<int>(m_vecLayers.size()); }
    int CreateLayer();

    // A new layer element owned by the mesh (TElement: one of the LayerElement types).
    template <class TElement>
    TElement* CreateElement(const std::string& name)
    {
        auto p = std::make_unique<TElement>(name);
        TElement* pRaw = p.get();
        m_vecElements.push_back(std::move(p));
        return pRaw;
    }
    const std::vector<std::unique_ptr<LayerElement>>& GetElements() const { return m_vecElements; }

    // Polygons. BeginPolygon starts one; with a material index of 0 or more and layer 0's
    // material element mapped by polygon, the index is stored at the polygon's place of that
    // element's index array (which grows when needed); with bLegacy that element is made on
    // layer 0 when missing. The texture and group arguments are kept for the call's shape.
    void BeginPolygon(int nMaterial = -1, int nTexture = -1, int nGroup = -1, bool bLegacy = true);
    // Appends a corner; a texture-coordinate index of 0 or more is appended to the index array
    // of layer 0's diffuse UV element when it is mapped by polygon vertex through indices.
    void AddPolygon(int nControlPoint, int nTextureUV = -1);
    // Ends the polygon; one without corners is dropped.
    void EndPolygon();
    // Room for this many polygons and corners in all, so that adding them moves nothing.
    void ReservePolygons(size_t uiPolygons, size_t uiCorners);
    int GetPolygonCount() const { return static_cast<int>(m_vecPolygonStarts.size()) - 1; }
    int GetPolygonSize(int nPolygon) const;
    int GetPolygonStart(int nPolygon) const;
    // Every corner's control point index, polygon after polygon.
    const std::vector<int32_t>& GetPolygonVertices() const { return m_vecPolygonVertices; }
    // Replaces every polygon of more than three corners by a fan of triangles from its first
    // corner (corners 0, k, k + 1); elements mapped by polygon or by polygon vertex follow,
    // their direct values or their index arrays (a shared array once). Polygons of one or two
    // corners are dropped with their values. Answers the number of polygons replaced.
    int Triangulate();

private:
    friend class Scene;
    Mesh(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Geometry(scene, kType, nId, name, bMember)
    {
    }

    std::vector<Vector4> m_vecControlPoints;
    std::vector<Layer> m_vecLayers;
    std::vector<std::unique_ptr<LayerElement>> m_vecElements;
    std::vector<int32_t> m_vecPolygonVertices;
    std::vector<int32_t> m_vecPolygonStarts{0};  // one more than the polygons
    bool m_bInPolygon = false;
};

enum class SkeletonType
{
    Root,
    Limb,
    LimbNode,
    Effector,
};

class Skeleton : public NodeAttribute
{
public:
    static constexpr ObjectType kType = ObjectType::Skeleton;

    SkeletonType GetSkeletonType() const { return m_eSkeletonType; }
    void SetSkeletonType(SkeletonType eType) { m_eSkeletonType = eType; }
    double GetSize() const { return m_dSize; }
    void SetSize(double dSize) { m_dSize = dSize; }

private:
    friend class Scene;
    Skeleton(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : NodeAttribute(scene, kType, nId, name, bMember)
    {
    }

    SkeletonType m_eSkeletonType = SkeletonType::Root;
    double m_dSize = 100.0;
};

enum class CurveForm
{
    Open,
    Closed,
    Periodic,
};

class NurbsCurve : public Geometry
{
public:
    static constexpr ObjectType kType = ObjectType::NurbsCurve;

    int GetOrder() const { return m_nOrder; }
    void SetOrder(int nOrder) { m_nOrder = nOrder; }
    // 2 or 3.
    int GetDimension() const { return m_nDimension; }
    void SetDimension(int nDimension) { m_nDimension = nDimension; }
    CurveForm GetForm() const { return m_eForm; }
    // Sizes the control points (new points (0, 0, 0, 1)) and the knot vector to GetKnotCount
    // (new knots 0) and sets the form.
    void InitControlPoints(int nCount, CurveForm eForm);
    int GetControlPointsCount() const { return static_cast<int>(m_vecControlPoints.size()); }
    Vector4* GetControlPoints() { return m_vecControlPoints.data(); }
    const std::vector<Vector4>& GetControlPointArray() const { return m_vecControlPoints; }
    // Open: points + order; closed: points + 1; periodic: points + 2 order - 1.
    int GetKnotCount() const;
    double* GetKnotVector() { return m_vecKnots.data(); }
    const std::vector<double>& GetKnotArray() const { return m_vecKnots; }
    // True when some control point has a w other than 1.
    bool IsRational() const;

private:
    friend class Scene;
    NurbsCurve(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Geometry(scene, kType, nId, name, bMember)
    {
    }

    int m_nOrder = 4;
    int m_nDimension = 3;
    CurveForm m_eForm = CurveForm::Open;
    std::vector<Vector4> m_vecControlPoints;
    std::vector<double> m_vecKnots;
};

enum class ProjectionType
{
    Perspective,
    Orthogonal,
};

// Camera property numbers as files store them.
namespace camera
{
// "ApertureMode"
constexpr int kApertureHorizontalAndVertical = 0, kApertureHorizontal = 1, kApertureVertical = 2,
              kApertureFocalLength = 3;
// "GateFit"
constexpr int kGateFitNone = 0, kGateFitVertical = 1, kGateFitHorizontal = 2, kGateFitFill = 3,
              kGateFitOverscan = 4, kGateFitStretch = 5;
// "AspectRatioMode"
constexpr int kAspectWindowSize = 0, kAspectFixedRatio = 1, kAspectFixedResolution = 2, kAspectFixedWidth = 3,
              kAspectFixedHeight = 4;
}  // namespace camera

// A camera: its view values under the names of the file's camera properties (film sizes in
// inches, angles in degrees, planes in scene units); its place is its node's. The field of view
// means what the aperture mode says (made here: horizontal). Position, interest and up are
// scene values, converted with the scene's axes.
class Camera : public NodeAttribute
{
public:
    static constexpr ObjectType kType = ObjectType::Camera;

    ProjectionType m_eProjection = ProjectionType::Perspective;
    double m_dFieldOfView = 25.0;     // "FieldOfView"
    double m_dFieldOfViewX = 40.0;
    double m_dFieldOfViewY = 40.0;
    double m_dFocalLength = 34.89327621672628;  // millimetres
    int m_nApertureMode = camera::kApertureHorizontal;
    int m_nGateFit = camera::kGateFitNone;
    int m_nAspectRatioMode = camera::kAspectWindowSize;
    double m_dAspectWidth = 320.0;
    double m_dAspectHeight = 200.0;
    double m_dPixelAspectRatio = 1.0;
    double m_dFilmWidth = 0.816;
    double m_dFilmHeight = 0.612;
    double m_dFilmAspectRatio = 0.816 / 0.612;
    double m_dFilmSqueezeRatio = 1.0;
    double m_dFilmOffsetX = 0.0;
    double m_dFilmOffsetY = 0.0;
    double m_dRoll = 0.0;
    double m_dNearPlane = 10.0;
    double m_dFarPlane = 4000.0;
    double m_dOrthoZoom = 1.0;
    Vector3 m_vPosition;
    Vector3 m_vUpVector{0.0, 1.0, 0.0};
    Vector3 m_vInterestPosition;

    // Width over height; 0 when the height is 0.
    double GetAspectRatio() const { return m_dAspectHeight != 0.0 ? m_dAspectWidth / m_dAspectHeight : 0.0; }
    // The values a file's camera has for properties it does not list (and no template gives):
    // the ones above, with a vertical aperture mode and a field of view of 25.115.
    void SetFileDefaults();

    // The horizontal field of view (degrees) of a focal length (millimetres) over the film's
    // squeezed width, and the focal length of a horizontal field of view; 0 when undefined.
    double FieldOfViewOfFocalLength(double dFocalLength) const;
    double FocalLengthOfFieldOfView(double dFieldOfView) const;

private:
    friend class Scene;
    Camera(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : NodeAttribute(scene, kType, nId, name, bMember)
    {
    }
};

// The switcher that picks one of the scene's cameras by number ("CameraIndex", from 1; its
// animation lives in the layers' curve nodes).
class CameraSwitcher : public NodeAttribute
{
public:
    static constexpr ObjectType kType = ObjectType::CameraSwitcher;

    double m_dCameraIndex = 1.0;

private:
    friend class Scene;
    CameraSwitcher(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : NodeAttribute(scene, kType, nId, name, bMember)
    {
    }
};

// ---- nodes ----

enum class ShadingMode
{
    HardShading,
    WireFrame,
    FlatShading,
    LightShading,
    TextureShading,
    FullShading,
};

class Node : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::Node;

    // Makes the node a child of this one (moving it from its old parent); false for null, this
    // node, or one of this node's ancestors.
    bool AddChild(Node* pChild);
    Node* GetParent() const { return m_pParent; }
    const std::vector<Node*>& GetChildren() const { return m_vecChildren; }

    // Replaces the node's attribute (null removes it).
    void SetNodeAttribute(NodeAttribute* pAttribute);
    NodeAttribute* GetNodeAttribute() const { return m_pAttribute; }

    // Adds the material to the node's list and answers its index there (the index it has when
    // already listed); -1 for null.
    int AddMaterial(SurfacePhong* pMaterial);
    const std::vector<SurfacePhong*>& GetMaterials() const { return m_vecMaterials; }

    void SetShadingMode(ShadingMode eMode) { m_eShading = eMode; }
    ShadingMode GetShadingMode() const { return m_eShading; }
    bool GetVisibility() const { return m_bVisible; }
    void SetVisibility(bool bVisible) { m_bVisible = bVisible; }

    // Local transform: scaling, then rotation (Euler degrees, X first), then translation,
    // relative to the parent.
    const Vector3& GetLclTranslation() const { return m_vTranslation; }
    const Vector3& GetLclRotation() const { return m_vRotation; }
    const Vector3& GetLclScaling() const { return m_vScaling; }
    void SetLclTranslation(const Vector3& v) { m_vTranslation = v; }
    void SetLclRotation(const Vector3& v) { m_vRotation = v; }
    void SetLclScaling(const Vector3& v) { m_vScaling = v; }

    Matrix4 EvaluateLocalTransform() const;
    // The local transform followed by every ancestor's (the root node's is the identity).
    Matrix4 EvaluateGlobalTransform() const;

    // The transform as the file states it, for animation: translation, rotation, scaling and
    // the pre- and post-rotations (Euler degrees, X first); set by a reader that knows them.
    struct SFileTransform
    {
        Vector3 m_vTranslation;
        Vector3 m_vRotation;
        Vector3 m_vScaling{1.0, 1.0, 1.0};
        Vector3 m_vPreRotation;
        Vector3 m_vPostRotation;
    };
    void SetFileTransform(const SFileTransform& transform);
    bool HasFileTransform() const { return m_bFileTransform; }
    // The node a camera node looks at (its "LookAtProperty"), or null; not owned.
    void SetLookAtTarget(const Node* pTarget) { m_pLookAtTarget = pTarget; }
    const Node* GetLookAtTarget() const { return m_pLookAtTarget; }
    // What follows the file's local transform once the scene's axes were converted (identity
    // but for the root's children of a converted scene).
    const Matrix4& GetAxisConversion() const { return m_mAxisConversion; }
    void SetAxisConversion(const Matrix4& m) { m_mAxisConversion = m; }
    // The local transform at the time in ticks: with a file transform and curve nodes of the
    // layer on "Lcl Translation", "Lcl Rotation" or "Lcl Scaling", the file's values with those
    // channels evaluated, then the axis conversion; otherwise EvaluateLocalTransform. A null
    // layer animates nothing.
    Matrix4 EvaluateLocalTransform(const AnimLayer* pLayer, int64_t nTime) const;
    Matrix4 EvaluateGlobalTransform(const AnimLayer* pLayer, int64_t nTime) const;

private:
    friend class Scene;
    Node(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }

    Node* m_pParent = nullptr;
    std::vector<Node*> m_vecChildren;
    NodeAttribute* m_pAttribute = nullptr;
    std::vector<SurfacePhong*> m_vecMaterials;
    ShadingMode m_eShading = ShadingMode::HardShading;
    bool m_bVisible = true;
    Vector3 m_vTranslation;
    Vector3 m_vRotation;
    Vector3 m_vScaling{1.0, 1.0, 1.0};
    SFileTransform m_FileTransform;
    bool m_bFileTransform = false;
    const Node* m_pLookAtTarget = nullptr;
    Matrix4 m_mAxisConversion;
};

// ---- materials and textures ----

class SurfacePhong : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::SurfacePhong;

    Vector3 m_vEmissive;
    double m_dEmissiveFactor = 1.0;
    Vector3 m_vAmbient{0.2, 0.2, 0.2};
    double m_dAmbientFactor = 1.0;
    Vector3 m_vDiffuse{0.8, 0.8, 0.8};
    double m_dDiffuseFactor = 1.0;
    Vector3 m_vTransparentColor;
    double m_dTransparencyFactor = 0.0;
    Vector3 m_vSpecular{0.2, 0.2, 0.2};
    double m_dSpecularFactor = 1.0;
    double m_dShininess = 20.0;
    Vector3 m_vReflection;
    double m_dReflectionFactor = 1.0;

    // Connects the texture to the material's property of that name (case-sensitive: a Phong
    // property such as "DiffuseColor", "TransparentColor", "NormalMap"); false, and nothing
    // connected, for another name or a null texture.
    bool ConnectTexture(const std::string& property, FileTexture* pTexture);
    // The (property, texture) pairs in connection order.
    const std::vector<std::pair<std::string, FileTexture*>>& GetTextures() const { return m_vecTextures; }
    // The first texture of the property, or null.
    FileTexture* GetTexture(const std::string& property) const;
    // True for a property name the material has.
    static bool HasProperty(const std::string& property);

private:
    friend class Scene;
    SurfacePhong(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }

    std::vector<std::pair<std::string, FileTexture*>> m_vecTextures;
};

enum class TextureUse
{
    Standard = 0,
    ShadowMap = 1,
    LightMap = 2,
    SphericalReflectionMap = 3,
    SphereReflectionMap = 4,
    BumpNormalMap = 5,
};

enum class TextureMapping
{
    Null = 0,
    Planar = 1,
    Spherical = 2,
    Cylindrical = 3,
    Box = 4,
    Face = 5,
    UV = 6,
    Environment = 7,
};

enum class MaterialUse
{
    ModelMaterial = 0,
    DefaultMaterial = 1,
};

enum class BlendMode
{
    Translucent = 0,
    Additive = 1,
    Modulate = 2,
    Modulate2 = 3,
    Over = 4,
};

class FileTexture : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::FileTexture;

    TextureUse m_eTextureUse = TextureUse::Standard;
    TextureMapping m_eMapping = TextureMapping::UV;
    MaterialUse m_eMaterialUse = MaterialUse::ModelMaterial;
    bool m_bSwapUV = false;
    bool m_bPremultipliedAlpha = true;
    BlendMode m_eBlendMode = BlendMode::Additive;
    std::string m_sFileName;
    std::string m_sRelativeFileName;
    std::string m_sUVSet = "default";
    Vector2 m_vTranslation;
    Vector2 m_vScaling{1.0, 1.0};

    void SetFileName(const std::string& name) { m_sFileName = name; }
    void SetRelativeFileName(const std::string& name) { m_sRelativeFileName = name; }

private:
    friend class Scene;
    FileTexture(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }
};

// ---- deformers ----

class Deformer : public Object
{
protected:
    using Object::Object;
};

enum class LinkMode
{
    Normalize,
    Additive,
    TotalOne,
};

class Cluster : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::Cluster;

    // The node whose movement the cluster follows (a bone); replaces an earlier link.
    void SetLink(Node* pNode);
    Node* GetLink() const { return m_pLink; }
    LinkMode GetLinkMode() const { return m_eLinkMode; }
    void SetLinkMode(LinkMode eMode) { m_eLinkMode = eMode; }
    void AddControlPointIndex(int nIndex, double dWeight);
    const std::vector<int32_t>& GetControlPointIndices() const { return m_vecIndices; }
    const std::vector<double>& GetControlPointWeights() const { return m_vecWeights; }
    // The global transform of the deformed geometry's node at binding time (identity unless
    // set) and that of the link node.
    const Matrix4& GetTransformMatrix() const { return m_matTransform; }
    void SetTransformMatrix(const Matrix4& m) { m_matTransform = m; }
    const Matrix4& GetTransformLinkMatrix() const { return m_matTransformLink; }
    void SetTransformLinkMatrix(const Matrix4& m) { m_matTransformLink = m; }

private:
    friend class Scene;
    Cluster(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }

    Node* m_pLink = nullptr;
    LinkMode m_eLinkMode = LinkMode::Normalize;
    std::vector<int32_t> m_vecIndices;
    std::vector<double> m_vecWeights;
    Matrix4 m_matTransform;
    Matrix4 m_matTransformLink;
};

class Skin : public Deformer
{
public:
    static constexpr ObjectType kType = ObjectType::Skin;

    // Adds the cluster (ignored when null or already there).
    void AddCluster(Cluster* pCluster);
    const std::vector<Cluster*>& GetClusters() const { return m_vecClusters; }
    double m_dDeformAccuracy = 50.0;

private:
    friend class Scene;
    Skin(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Deformer(scene, kType, nId, name, bMember)
    {
    }

    std::vector<Cluster*> m_vecClusters;
};

// File formats of a vertex cache.
enum class CacheFileFormat
{
    Unknown = 0,
    MaxPointCacheV2 = 1,
    MayaCache = 2,
};

class Cache : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::Cache;

    void SetCacheFileName(const std::string& relative, const std::string& absolute)
    {
        m_sRelativeFileName = relative;
        m_sAbsoluteFileName = absolute;
    }
    void GetCacheFileName(std::string& relative, std::string& absolute) const
    {
        relative = m_sRelativeFileName;
        absolute = m_sAbsoluteFileName;
    }
    CacheFileFormat GetCacheFileFormat() const { return m_eFormat; }
    void SetCacheFileFormat(CacheFileFormat eFormat) { m_eFormat = eFormat; }

private:
    friend class Scene;
    Cache(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }

    std::string m_sRelativeFileName;
    std::string m_sAbsoluteFileName;
    CacheFileFormat m_eFormat = CacheFileFormat::Unknown;
};

class VertexCacheDeformer : public Deformer
{
public:
    static constexpr ObjectType kType = ObjectType::VertexCacheDeformer;

    // Replaces the deformer's cache (null removes it).
    void SetCache(Cache* pCache);
    Cache* GetCache() const { return m_pCache; }
    std::string m_sChannel;
    std::string m_sCacheSet;
    int m_nType = 0;  // 0 positions
    bool m_bActive = false;

private:
    friend class Scene;
    VertexCacheDeformer(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Deformer(scene, kType, nId, name, bMember)
    {
    }

    Cache* m_pCache = nullptr;
};

// ---- poses and animation ----

class Pose : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::Pose;

    struct SEntry
    {
        Node* m_pNode = nullptr;
        Matrix4 m_matGlobal;
    };
    bool IsBindPose() const { return m_bBindPose; }
    void SetIsBindPose(bool b) { m_bBindPose = b; }
    // Adds the node with its global matrix; a node already listed keeps its first entry.
    void Add(Node* pNode, const Matrix4& matGlobal);
    const std::vector<SEntry>& GetEntries() const { return m_vecEntries; }
    bool Contains(const Node* pNode) const;

private:
    friend class Scene;
    Pose(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }

    bool m_bBindPose = true;
    std::vector<SEntry> m_vecEntries;
};

// The keys of one animated value: times in ticks, ascending, with their values.
class AnimCurve : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::AnimCurve;

    // How a key runs to the next one (the file's key flag bits).
    static constexpr uint32_t kInterpolationConstant = 0x2, kInterpolationLinear = 0x4,
                              kInterpolationCubic = 0x8;

    // Appends a key; a time not after the last key's is ignored (false). Keys made this way
    // are linear.
    bool AddKey(int64_t nTime, float fValue);
    // Sets how key i runs to key i + 1: its flags and, for cubic keys, the slopes (value per
    // second) leaving key i and arriving at key i + 1. Ignored for a key that does not exist.
    void SetKeyInterpolation(size_t i, uint32_t uiFlags, float fRightSlope, float fNextLeftSlope);
    const std::vector<int64_t>& GetKeyTimes() const { return m_vecTimes; }
    const std::vector<float>& GetKeyValues() const { return m_vecValues; }
    // The value at the time: the default without keys, the first or last key's value before
    // the first or after the last key, else constant, linear or cubic (Hermite with the keys'
    // slopes) between the two keys around it.
    double Evaluate(int64_t nTime) const;
    double m_dDefault = 0.0;

private:
    friend class Scene;
    AnimCurve(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }

    std::vector<int64_t> m_vecTimes;
    std::vector<float> m_vecValues;
    std::vector<uint32_t> m_vecFlags;
    std::vector<float> m_vecRightSlopes;
    std::vector<float> m_vecNextLeftSlopes;
};

// Animates one property of a node ("Lcl Translation", "Lcl Rotation", "Lcl Scaling") through a
// curve per channel ("d|X", "d|Y", "d|Z"); channels without a curve keep their value.
class AnimCurveNode : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::AnimCurveNode;

    // Animates the node's property; replaces an earlier target.
    void SetTarget(Node* pNode, const std::string& property);
    // Animates a property of another object (a camera's "FocalLength", a switcher's
    // "CameraIndex"); replaces an earlier target.
    void SetTargetObject(Object* pObject, const std::string& property);
    // The target when it is a node, else null.
    Node* GetTargetNode() const;
    Object* GetTargetObject() const { return m_pNode; }
    // The channel's curve, or null.
    const AnimCurve* FindCurve(const std::string& channel) const;
    // The channel's value at the time: its curve's, else its stored value; dDefault when the
    // channel is not there.
    double EvaluateChannel(const std::string& channel, int64_t nTime, double dDefault) const;
    const std::string& GetTargetProperty() const { return m_sProperty; }
    // The channel's value when no curve drives it; the curve that drives it (null removes it).
    void SetChannel(const std::string& channel, double dValue, AnimCurve* pCurve);
    struct SChannel
    {
        std::string m_sName;
        double m_dValue = 0.0;
        AnimCurve* m_pCurve = nullptr;
    };
    const std::vector<SChannel>& GetChannels() const { return m_vecChannels; }

private:
    friend class Scene;
    AnimCurveNode(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }

    Object* m_pNode = nullptr;
    std::string m_sProperty;
    std::vector<SChannel> m_vecChannels;
};

class AnimLayer : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::AnimLayer;

    void AddCurveNode(AnimCurveNode* pCurveNode);
    const std::vector<AnimCurveNode*>& GetCurveNodes() const { return m_vecCurveNodes; }
    // The first curve node that animates the object's property, or null.
    const AnimCurveNode* FindCurveNode(const Object* pObject, const std::string& property) const;

private:
    friend class Scene;
    AnimLayer(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }

    std::vector<AnimCurveNode*> m_vecCurveNodes;
};

class AnimStack : public Object
{
public:
    static constexpr ObjectType kType = ObjectType::AnimStack;

    int64_t m_nLocalStart = 0;  // ticks
    int64_t m_nLocalStop = 0;
    int64_t m_nReferenceStart = 0;
    int64_t m_nReferenceStop = 0;
    // The span of the file's take of the stack's name, when it has one.
    bool m_bTakeInfo = false;
    int64_t m_nTakeStart = 0;
    int64_t m_nTakeStop = 0;

    void AddLayer(AnimLayer* pLayer);
    const std::vector<AnimLayer*>& GetLayers() const { return m_vecLayers; }

private:
    friend class Scene;
    AnimStack(Scene& scene, int64_t nId, const std::string& name, bool bMember)
        : Object(scene, kType, nId, name, bMember)
    {
    }

    std::vector<AnimLayer*> m_vecLayers;
};

// ---- the scene ----

class Scene;
// Re-expresses the scene in the target axis system, as the SDK's axis conversion does: the
// root's children's transforms, and the bind matrices of every cluster, are followed by the
// signed permutation that takes the scene's up, front and side axes onto the target's;
// geometry stays in its nodes' frames. Units are never changed. False, changing nothing, when
// the scene's axis system is already the target or is not a valid one (an axis number out of
// 0..2, a sign other than +1 or -1, two semantics on one axis).
bool ConvertAxisSystem(Scene& scene, const AxisSystem& target);

class Scene
{
public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    // A new object outside the scene (written when connected) or with the scene (always
    // written). T: any object class above but Node's root.
    template <class T>
    T* Create(const std::string& name)
    {
        return Make<T>(name, false);
    }
    template <class T>
    T* CreateInScene(const std::string& name)
    {
        return Make<T>(name, true);
    }

    Node* GetRootNode() { return m_pRoot; }
    const Node* GetRootNode() const { return m_pRoot; }
    GlobalSettings& GetGlobalSettings() { return m_Settings; }
    const GlobalSettings& GetGlobalSettings() const { return m_Settings; }

    // Every object in creation order (the root node first).
    const std::vector<std::unique_ptr<Object>>& GetObjects() const { return m_vecObjects; }
    const std::vector<Connection>& GetConnections() const { return m_vecConnections; }
    Object* FindObject(int64_t nId) const;
    // The objects a file holds: the scene members and, repeatedly, every source connected to
    // an object held, in creation order; the root node is not among them.
    std::vector<const Object*> GetObjectsInUse() const;

    // For every node in use whose attribute is a geometry skinned by clusters and that no bind
    // pose lists, a new bind pose (with the scene) listing the node, every link node and the
    // link nodes' ancestors below the root, with their global transforms. Answers the number
    // of poses made.
    int CreateMissingBindPoses();

    // Connection bookkeeping of the typed links (used by the object classes).
    void Connect(const Object* pSource, const Object* pDestination, const std::string& property = std::string());
    void Disconnect(const Object* pSource, const Object* pDestination);

private:
    template <class T>
    T* Make(const std::string& name, bool bMember)
    {
        T* p = new T(*this, m_nNextId++, name, bMember);
        m_vecObjects.emplace_back(p);
        return p;
    }

    std::vector<std::unique_ptr<Object>> m_vecObjects;
    std::vector<Connection> m_vecConnections;
    GlobalSettings m_Settings;
    Node* m_pRoot = nullptr;
    int64_t m_nNextId = 1000;
};

} // namespace fbx
