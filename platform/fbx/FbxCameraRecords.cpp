/*
 * Reads the record tree of a binary FBX file and uses it to fill in cameras, camera switchers,
 * look-at targets, animation and vertex caches in a Scene whose nodes already exist.
 * ReadCameraRecords first lets CDecoder turn the bytes into SRecord trees; only when that succeeds
 * does CApplier touch the scene. The applier indexes objects by file id, matches model records to
 * scene nodes by name and then follows the connections. Its maps hold pointers into the record
 * tree, so the tree must stay unchanged while it runs.
 */
#include "platform/fbx/FbxCameraRecords.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/fbx/FbxScene.h"

namespace fbx
{
namespace
{
constexpr char kMagic[] = "Kaydara FBX Binary  \0\x1a\0";
// Bounds the recursion of Record: nesting deeper than this makes the whole decode fail.
constexpr int kMaxDepth = 64;
constexpr uint64_t kMaxInflatedBytes = 64ull << 20;    // one array
constexpr uint64_t kMaxInflatedTotal = 256ull << 20;   // all arrays of a file

struct SValue
{
    char m_cType = 0;
    int64_t m_nInt = 0;
    double m_dReal = 0.0;
    std::string m_sText;
    std::vector<double> m_vecReals;
    std::vector<int64_t> m_vecInts;

    // strchr also finds the terminating zero of the string, so the unset type 0 has to be excluded
    // separately.
    bool IsNumber() const { return std::strchr("YCILFD", m_cType) != nullptr && m_cType != 0; }
    double Number() const { return m_cType == 'F' || m_cType == 'D' ? m_dReal : static_cast<double>(m_nInt); }
};

// A named node of the file's tree. Other code keeps pointers to records and values, so the vectors
// must not change once decoding is done.
struct SRecord
{
    std::string m_sName;
    std::vector<SValue> m_vecValues;
    std::vector<SRecord> m_vecChildren;

    const SRecord* Find(const char* pszName) const
    {
        for (const SRecord& child : m_vecChildren)
            if (child.m_sName == pszName)
                return &child;
        return nullptr;
    }
    int64_t Int(size_t i) const { return i < m_vecValues.size() ? static_cast<int64_t>(m_vecValues[i].Number()) : 0; }
    const std::string& Text(size_t i) const
    {
        static const std::string kEmpty;
        return i < m_vecValues.size() ? m_vecValues[i].m_sText : kEmpty;
    }
};

// Arrays are only decoded in these records; elsewhere they are skipped.
bool DecodesArrays(const std::string& name)
{
    // Other arrays are thereby never inflated and do not count toward kMaxInflatedTotal. A record
    // name that CApplier starts to read arrays from has to be added here.
    return name == "KeyTime" || name == "KeyValueFloat" || name == "KeyAttrFlags" || name == "KeyAttrDataFloat" ||
           name == "KeyAttrRefCount";
}

// Turns the file bytes into records by walking absolute offsets. It keeps a reference to the
// string, which must live as long as the decoder.
class CDecoder
{
public:
    explicit CDecoder(const std::string& bytes) : m_s(bytes) {}

    bool Decode(SRecord& top)
    {
        if (!IsBinaryFbx(m_s) || m_s.size() < 27)
            return false;
        // The version number follows the 23 magic bytes and records start at 27. From 7500 on, the
        // three header numbers take 8 bytes each, so a header has 3 * 8 + 1 = 25 bytes; before
        // that 3 * 4 + 1 = 13.
        m_bWide = U32(23) >= 7500;
        m_uiHeader = m_bWide ? 25 : 13;
        size_t at = 27;
        while (true)
        {
            if (at + m_uiHeader > m_s.size())
                return false;
            if (IsZero(at, m_uiHeader))
                return true;
            SRecord record;
            if (!Record(at, m_s.size(), 0, record))
                return false;
            top.m_vecChildren.push_back(std::move(record));
        }
    }

private:
    uint32_t U32(size_t at) const
    {
        uint32_t v = 0;
        std::memcpy(&v, m_s.data() + at, 4);
        return v;
    }
    uint64_t Offset(size_t at) const
    {
        if (!m_bWide)
            return U32(at);
        uint64_t v = 0;
        std::memcpy(&v, m_s.data() + at, 8);
        return v;
    }
    bool IsZero(size_t at, size_t n) const
    {
        for (size_t i = 0; i < n; ++i)
            if (m_s[at + i] != '\0')
                return false;
        return true;
    }

    // Reads one record and, recursively, its children. On success the position is the record's end
    // offset, which is counted from the start of the file, not from the record; limit is the end
    // of the enclosing list.
    bool Record(size_t& at, size_t limit, int nDepth, SRecord& out)
    {
        if (nDepth > kMaxDepth || at + m_uiHeader > limit)
            return false;
        const size_t w = m_bWide ? 8 : 4;
        const uint64_t uiEnd = Offset(at);
        const uint64_t uiCount = Offset(at + w);
        const uint64_t uiPropertyBytes = Offset(at + 2 * w);
        const size_t uiName = static_cast<unsigned char>(m_s[at + 3 * w]);
        const size_t start = at;
        at += m_uiHeader;
        if (uiEnd > limit || uiEnd <= start || uiPropertyBytes > uiEnd - at || uiName > uiEnd - at - uiPropertyBytes)
            return false;
        out.m_sName.assign(m_s, at, uiName);
        at += uiName;
        const size_t propertiesEnd = at + static_cast<size_t>(uiPropertyBytes);
        const bool bArrays = DecodesArrays(out.m_sName);
        for (uint64_t i = 0; i < uiCount && at < propertiesEnd; ++i)
        {
            SValue value;
            if (!Property(at, propertiesEnd, bArrays, value))
                return false;
            out.m_vecValues.push_back(std::move(value));
        }
        // The values must fill the stated byte size exactly. A count that is too small leaves
        // bytes over and fails here, while one that is too large just ends the loop at
        // propertiesEnd.
        if (at != propertiesEnd)
            return false;
        const size_t end = static_cast<size_t>(uiEnd);
        if (at == end)
            return true;
        // Bytes left after the values are a child list, which is closed by an all-zero header. Its
        // size is set aside, so children are read up to end - m_uiHeader and the closing header is
        // stepped over without being checked.
        if (end - at < m_uiHeader)
            return false;
        while (at < end - m_uiHeader)
        {
            SRecord child;
            if (!Record(at, end - m_uiHeader, nDepth + 1, child))
                return false;
            out.m_vecChildren.push_back(std::move(child));
        }
        at = end;
        return true;
    }

    // Values in the file are not aligned, hence memcpy instead of a cast pointer. The bytes are
    // taken in host order, which fits on a little-endian host.
    template <class T>
    static T Read(const char* p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Reads a type letter and its value and moves the position past both. The number cases read
    // only if enough bytes are left; a shorter rest is rejected by the common check after the
    // switch.
    bool Property(size_t& at, size_t end, bool bArrays, SValue& out)
    {
        if (at >= end)
            return false;
        out.m_cType = m_s[at++];
        const char* p = m_s.data() + at;
        const size_t left = end - at;
        size_t uiSize = 0;
        switch (out.m_cType)
        {
        case 'C': uiSize = 1; if (left >= 1) out.m_nInt = static_cast<unsigned char>(p[0]); break;
        case 'Y': uiSize = 2; if (left >= 2) out.m_nInt = Read<int16_t>(p); break;
        case 'I': uiSize = 4; if (left >= 4) out.m_nInt = Read<int32_t>(p); break;
        case 'F': uiSize = 4; if (left >= 4) out.m_dReal = Read<float>(p); break;
        case 'D': uiSize = 8; if (left >= 8) out.m_dReal = Read<double>(p); break;
        case 'L': uiSize = 8; if (left >= 8) out.m_nInt = Read<int64_t>(p); break;
        case 'S':
        case 'R':
            if (left < 4)
                return false;
            // The length prefix counts the text alone, so the value takes 4 bytes more. assign
            // gets the length because texts may hold zero bytes, such as the separator ObjectName
            // looks for.
            uiSize = 4 + static_cast<size_t>(U32(at));
            if (uiSize <= left)
                out.m_sText.assign(p + 4, uiSize - 4);
            break;
        case 'f':
        case 'i':
        case 'd':
        case 'l':
        case 'b':
        {
            if (left < 12)
                return false;
            const uint64_t uiValues = U32(at);
            const uint32_t uiEncoding = U32(at + 4);
            const uint64_t uiBytes = U32(at + 8);
            uiSize = 12 + static_cast<size_t>(uiBytes);
            if (uiSize > left)
                return false;
            // A skipped array still becomes a value with its type letter and empty vectors, so the
            // values after it keep their index.
            if (bArrays)
            {
                // Counted as 8 bytes a value whatever the type, because doubles and 64-bit
                // integers hold the result, and before Array allocates. 1000 floats count as 8000
                // bytes.
                m_uiInflated += uiValues * 8;
                if (m_uiInflated > kMaxInflatedTotal || !Array(out, p + 12, uiValues, uiEncoding, uiBytes))
                    return false;
            }
            break;
        }
        default: return false;
        }
        if (uiSize > left)
            return false;
        at += uiSize;
        return true;
    }

    // Unpacks an array into doubles or 64-bit integers. The size of the plain data follows from
    // count and type, 3 'd' values being 24 bytes, and both encodings must deliver exactly that;
    // an encoding other than 0 (plain) and 1 (zlib) fails.
    static bool Array(SValue& out, const char* pData, uint64_t uiValues, uint32_t uiEncoding, uint64_t uiBytes)
    {
        const char c = out.m_cType;
        const uint64_t uiElement = c == 'd' || c == 'l' ? 8 : (c == 'b' ? 1 : 4);
        const uint64_t uiRaw = uiValues * uiElement;
        if (uiRaw > kMaxInflatedBytes)
            return false;
        std::string raw;
        if (uiEncoding == 0)
        {
            if (uiBytes != uiRaw)
                return false;
            raw.assign(pData, static_cast<size_t>(uiBytes));
        }
        else if (uiEncoding == 1)
        {
            raw.resize(static_cast<size_t>(uiRaw));
            // Passes the capacity in and gets the written size back. uncompress also succeeds on
            // shorter data, so the size is compared afterwards.
            uLongf uiOut = static_cast<uLongf>(uiRaw);
            if (uncompress(reinterpret_cast<Bytef*>(&raw[0]), &uiOut, reinterpret_cast<const Bytef*>(pData),
                           static_cast<uLong>(uiBytes)) != Z_OK ||
                uiOut != uiRaw)
                return false;
        }
        else
        {
            return false;
        }
        const char* p = raw.data();
        for (uint64_t i = 0; i < uiValues; ++i)
        {
            switch (c)
            {
            case 'f': out.m_vecReals.push_back(Read<float>(p + 4 * i)); break;
            case 'd': out.m_vecReals.push_back(Read<double>(p + 8 * i)); break;
            case 'i': out.m_vecInts.push_back(Read<int32_t>(p + 4 * i)); break;
            case 'l': out.m_vecInts.push_back(Read<int64_t>(p + 8 * i)); break;
            default: out.m_vecInts.push_back(static_cast<unsigned char>(p[i])); break;
            }
        }
        return true;
    }

    const std::string& m_s;
    bool m_bWide = false;
    size_t m_uiHeader = 13;
    uint64_t m_uiInflated = 0;  // bytes the decoded arrays hold, at most 8 a value
};

// The "Name\x00\x01Class" form's name.
std::string ObjectName(const std::string& text)
{
    // The literal starts with a zero byte, so its length is passed explicitly; otherwise the
    // pattern would be empty and match at 0. "Cam", 0, 1, "Model" gives "Cam".
    const size_t n = text.find(std::string("\0\x01", 2));
    return n == std::string::npos ? text : text.substr(0, n);
}

// A Properties70 block: name -> the P record's values after its four texts.
using Properties = std::map<std::string, std::vector<const SValue*>>;

// Adds the block's entries to out, where a name already present is replaced, so the last P record
// of a name counts. The pointers lead into pBlock. A missing block adds nothing.
void CollectProperties(const SRecord* pBlock, Properties& out)
{
    if (pBlock == nullptr)
        return;
    for (const SRecord& p : pBlock->m_vecChildren)
    {
        if (p.m_sName != "P" || p.m_vecValues.size() < 4)
            continue;
        std::vector<const SValue*>& values = out[p.m_vecValues[0].m_sText];
        values.clear();
        for (size_t i = 4; i < p.m_vecValues.size(); ++i)
            values.push_back(&p.m_vecValues[i]);
    }
}

// Writes dOut only for a finite number and otherwise leaves it alone, so callers put the default
// there beforehand.
bool Number(const Properties& properties, const char* pszName, double& dOut)
{
    const auto it = properties.find(pszName);
    if (it == properties.end() || it->second.empty() || !it->second[0]->IsNumber())
        return false;
    const double d = it->second[0]->Number();
    if (!std::isfinite(d))
        return false;
    dOut = d;
    return true;
}

// The bound keeps the conversion within the range of int; larger values are ignored and fractions
// are cut, 2.7 becoming 2.
void Integer(const Properties& properties, const char* pszName, int& nOut)
{
    double d = 0.0;
    if (Number(properties, pszName, d) && std::fabs(d) < 1e9)
        nOut = static_cast<int>(d);
}

void Text(const Properties& properties, const char* pszName, std::string& out)
{
    const auto it = properties.find(pszName);
    if (it != properties.end() && !it->second.empty() && it->second[0]->m_cType == 'S')
        out = it->second[0]->m_sText;
}

// Takes the 64-bit integer directly, without a detour over double, which is exact only up to 2^53.
void Ticks(const Properties& properties, const char* pszName, int64_t& nOut)
{
    const auto it = properties.find(pszName);
    if (it != properties.end() && !it->second.empty() && it->second[0]->m_cType == 'L')
        nOut = it->second[0]->m_nInt;
}

// All three components must be finite numbers, or vOut stays as it was; a half-read vector is
// never stored.
void Vector(const Properties& properties, const char* pszName, Vector3& vOut)
{
    const auto it = properties.find(pszName);
    if (it == properties.end() || it->second.size() < 3)
        return;
    double a[3];
    for (int k = 0; k < 3; ++k)
    {
        if (!it->second[k]->IsNumber() || !std::isfinite(it->second[k]->Number()))
            return;
        a[k] = it->second[k]->Number();
    }
    vOut = {a[0], a[1], a[2]};
}

// Overwrites just the fields whose property is present, which is why it can run for the template
// first and for the camera's own block after it.
void ApplyCameraProperties(const Properties& p, Camera& camera)
{
    Number(p, "FieldOfView", camera.m_dFieldOfView);
    Number(p, "FieldOfViewX", camera.m_dFieldOfViewX);
    Number(p, "FieldOfViewY", camera.m_dFieldOfViewY);
    Number(p, "FocalLength", camera.m_dFocalLength);
    Integer(p, "ApertureMode", camera.m_nApertureMode);
    Integer(p, "GateFit", camera.m_nGateFit);
    Integer(p, "AspectRatioMode", camera.m_nAspectRatioMode);
    Number(p, "AspectWidth", camera.m_dAspectWidth);
    Number(p, "AspectHeight", camera.m_dAspectHeight);
    Number(p, "PixelAspectRatio", camera.m_dPixelAspectRatio);
    Number(p, "FilmWidth", camera.m_dFilmWidth);
    Number(p, "FilmHeight", camera.m_dFilmHeight);
    Number(p, "FilmAspectRatio", camera.m_dFilmAspectRatio);
    Number(p, "FilmSqueezeRatio", camera.m_dFilmSqueezeRatio);
    Number(p, "FilmOffsetX", camera.m_dFilmOffsetX);
    Number(p, "FilmOffsetY", camera.m_dFilmOffsetY);
    Number(p, "Roll", camera.m_dRoll);
    Number(p, "NearPlane", camera.m_dNearPlane);
    Number(p, "FarPlane", camera.m_dFarPlane);
    Number(p, "OrthoZoom", camera.m_dOrthoZoom);
    // Starts from the current projection, so a missing property keeps it. A usable number whose
    // whole part is not 0 counts as orthogonal.
    int nProjection = camera.m_eProjection == ProjectionType::Perspective ? 0 : 1;
    Integer(p, "CameraProjectionType", nProjection);
    camera.m_eProjection = nProjection == 0 ? ProjectionType::Perspective : ProjectionType::Orthogonal;
    Vector(p, "Position", camera.m_vPosition);
    Vector(p, "UpVector", camera.m_vUpVector);
    Vector(p, "InterestPosition", camera.m_vInterestPosition);
}

// A link from source to destination by file id. An "OP" link ends at the property named in
// m_sProperty, the others at the object itself.
struct SConnection
{
    bool m_bProperty = false;
    int64_t m_nSource = 0;
    int64_t m_nDestination = 0;
    std::string m_sProperty;
};

class CApplier
{
public:
    CApplier(const SRecord& top, Scene& scene) : m_Top(top), m_Scene(scene) {}

    // Index must come first, as the other steps read its maps. Cameras fills m_mapTargets, from
    // which Targets takes the camera nodes and Stacks the objects to animate.
    void Apply()
    {
        Index();
        Cameras();
        Targets();
        Stacks();
        VertexCaches();
    }

private:
    void Index()
    {
        // The template holds values shared by cameras; Cameras applies it before each camera's
        // own.
        if (const SRecord* pDefinitions = m_Top.Find("Definitions"))
            for (const SRecord& type : pDefinitions->m_vecChildren)
                for (const SRecord& entry : type.m_vecChildren)
                    if (entry.m_sName == "PropertyTemplate" && entry.Text(0) == "FbxCamera")
                        CollectProperties(entry.Find("Properties70"), m_CameraTemplate);
        if (const SRecord* pObjects = m_Top.Find("Objects"))
            for (const SRecord& object : pObjects->m_vecChildren)
                if (!object.m_vecValues.empty())
                    m_mapObjects.emplace(object.Int(0), &object);
        if (const SRecord* pConnections = m_Top.Find("Connections"))
            for (const SRecord& c : pConnections->m_vecChildren)
            {
                if (c.m_sName != "C" || c.m_vecValues.size() < 3)
                    continue;
                SConnection connection;
                connection.m_bProperty = c.Text(0) == "OP";
                connection.m_nSource = c.Int(1);
                connection.m_nDestination = c.Int(2);
                connection.m_sProperty = c.Text(3);
                m_vecConnections.push_back(connection);
            }
        // Taken in scene order, which the multimap keeps among equal names; picking the first node
        // of a name relies on it.
        for (const auto& p : m_Scene.GetObjects())
            if (p->GetType() == ObjectType::Node)
                m_mapNodes.emplace(p->GetName(), static_cast<Node*>(p.get()));
    }

    // Answers null for an unknown id and also for a record of another kind, so callers test the
    // kind of a connection's ends by what they get.
    const SRecord* Object(int64_t nId, const char* pszRecord) const
    {
        const auto it = m_mapObjects.find(nId);
        return it != m_mapObjects.end() && it->second->m_sName == pszRecord ? it->second : nullptr;
    }

    // The scene node of a Model record: the first of its name with the attribute type, or
    // with none when eType is the node type itself.
    Node* SceneNode(const SRecord& model, ObjectType eType) const
    {
        const auto range = m_mapNodes.equal_range(ObjectName(model.Text(1)));
        for (auto it = range.first; it != range.second; ++it)
        {
            const NodeAttribute* pAttribute = it->second->GetNodeAttribute();
            if (eType == ObjectType::Node ? pAttribute == nullptr : pAttribute != nullptr && pAttribute->GetType() == eType)
                return it->second;
        }
        return nullptr;
    }

    void Cameras()
    {
        for (const SConnection& c : m_vecConnections)
        {
            if (c.m_bProperty)
                continue;
            const SRecord* pAttribute = Object(c.m_nSource, "NodeAttribute");
            const SRecord* pModel = Object(c.m_nDestination, "Model");
            if (pAttribute == nullptr || pModel == nullptr)
                continue;
            Properties own;
            CollectProperties(pAttribute->Find("Properties70"), own);
            if (pAttribute->Text(2) == "Camera")
            {
                Node* pNode = SceneNode(*pModel, ObjectType::Camera);
                // An attribute linked to several models is handled once, at the first model with a
                // matching scene node; the other models get no entry in m_mapTargets from it.
                if (pNode == nullptr || m_mapTargets.count(c.m_nSource) != 0)
                    continue;
                auto& camera = static_cast<Camera&>(*pNode->GetNodeAttribute());
                // Defaults, then template, then own values: each step overwrites the one before.
                // With FocalLength 50 in the template and 35 in the camera, 35 remains.
                camera.SetFileDefaults();
                ApplyCameraProperties(m_CameraTemplate, camera);
                ApplyCameraProperties(own, camera);
                // Both ids are registered because animation may end at the camera (a focal length)
                // or at its node (a translation).
                m_mapTargets[c.m_nSource] = &camera;
                FileTransform(*pModel, *pNode);
                m_mapTargets[c.m_nDestination] = pNode;
            }
            else if (pAttribute->Text(2) == "CameraSwitcher" && m_mapTargets.count(c.m_nSource) == 0)
            {
                // The switcher is created and registered even when no scene node without an
                // attribute matches, so its animation still has an object to go to.
                auto* pSwitcher = m_Scene.Create<CameraSwitcher>(ObjectName(pAttribute->Text(1)));
                Number(own, "CameraIndex", pSwitcher->m_dCameraIndex);
                if (Node* pNode = SceneNode(*pModel, ObjectType::Node))
                    pNode->SetNodeAttribute(pSwitcher);
                m_mapTargets[c.m_nSource] = pSwitcher;
            }
        }
    }

    // A camera node's "LookAtProperty" names the node it looks at.
    void Targets()
    {
        for (const SConnection& c : m_vecConnections)
        {
            if (!c.m_bProperty || c.m_sProperty != "LookAtProperty")
                continue;
            const auto camera = m_mapTargets.find(c.m_nDestination);
            const SRecord* pModel = Object(c.m_nSource, "Model");
            // m_mapTargets holds cameras and switchers too, so the type check must precede the
            // cast to Node. A node that would look at itself is left without target by the test
            // below.
            if (camera == m_mapTargets.end() || camera->second->GetType() != ObjectType::Node || pModel == nullptr)
                continue;
            const auto range = m_mapNodes.equal_range(ObjectName(pModel->Text(1)));
            if (range.first != range.second && range.first->second != camera->second)
                static_cast<Node*>(camera->second)->SetLookAtTarget(range.first->second);
        }
    }

    // Properties that are missing keep the values SFileTransform starts with.
    static void FileTransform(const SRecord& model, Node& node)
    {
        Properties p;
        CollectProperties(model.Find("Properties70"), p);
        Node::SFileTransform transform;
        Vector(p, "Lcl Translation", transform.m_vTranslation);
        Vector(p, "Lcl Rotation", transform.m_vRotation);
        Vector(p, "Lcl Scaling", transform.m_vScaling);
        Vector(p, "PreRotation", transform.m_vPreRotation);
        Vector(p, "PostRotation", transform.m_vPostRotation);
        node.SetFileTransform(transform);
    }

    // Rebuilds the animation from the top down: stacks, layers, curve nodes, curves. Each level
    // has its own pass that reads the map filled for the level above, so the order of the links
    // between levels does not matter.
    void Stacks()
    {
        std::map<std::string, std::pair<int64_t, int64_t>> takes;
        if (const SRecord* pTakes = m_Top.Find("Takes"))
            for (const SRecord& take : pTakes->m_vecChildren)
                if (take.m_sName == "Take")
                    if (const SRecord* pTime = take.Find("LocalTime"))
                        if (pTime->m_vecValues.size() >= 2)
                            takes.emplace(take.Text(0), std::make_pair(pTime->Int(0), pTime->Int(1)));

        std::map<int64_t, AnimStack*> stacks;
        std::map<int64_t, AnimLayer*> layers;
        std::map<int64_t, AnimCurveNode*> curveNodes;
        const SRecord* pObjects = m_Top.Find("Objects");
        if (pObjects == nullptr)
            return;
        for (const SRecord& object : pObjects->m_vecChildren)
        {
            if (object.m_sName != "AnimationStack")
                continue;
            auto* pStack = m_Scene.CreateInScene<AnimStack>(ObjectName(object.Text(1)));
            Properties p;
            CollectProperties(object.Find("Properties70"), p);
            Ticks(p, "LocalStart", pStack->m_nLocalStart);
            Ticks(p, "LocalStop", pStack->m_nLocalStop);
            Ticks(p, "ReferenceStart", pStack->m_nReferenceStart);
            Ticks(p, "ReferenceStop", pStack->m_nReferenceStop);
            // The take of the stack's name; without one, a stack that states its local span
            // is its own take.
            const auto take = takes.find(pStack->GetName());
            if (take != takes.end())
            {
                pStack->m_bTakeInfo = true;
                pStack->m_nTakeStart = take->second.first;
                pStack->m_nTakeStop = take->second.second;
            }
            else if (p.count("LocalStart") != 0 || p.count("LocalStop") != 0)
            {
                pStack->m_bTakeInfo = true;
                pStack->m_nTakeStart = pStack->m_nLocalStart;
                pStack->m_nTakeStop = pStack->m_nLocalStop;
            }
            stacks[object.Int(0)] = pStack;
        }
        // Layers in connection order, each under its first stack.
        for (const SConnection& c : m_vecConnections)
        {
            const auto stack = stacks.find(c.m_nDestination);
            const SRecord* pLayer = Object(c.m_nSource, "AnimationLayer");
            if (c.m_bProperty || stack == stacks.end() || pLayer == nullptr || layers.count(c.m_nSource) != 0)
                continue;
            AnimLayer* pOut = m_Scene.Create<AnimLayer>(ObjectName(pLayer->Text(1)));
            stack->second->AddLayer(pOut);
            layers[c.m_nSource] = pOut;
        }
        // Curve nodes on the targets read above.
        std::map<int64_t, std::pair<fbx::Object*, std::string>> targets;
        // Found in a pass of their own, since the link to the target may come after the link to
        // the layer. The first target of a curve node counts, and a curve node on an object that
        // is not in m_mapTargets is not created at all.
        for (const SConnection& c : m_vecConnections)
        {
            const auto target = m_mapTargets.find(c.m_nDestination);
            if (c.m_bProperty && target != m_mapTargets.end() && Object(c.m_nSource, "AnimationCurveNode") != nullptr &&
                targets.count(c.m_nSource) == 0)
                targets[c.m_nSource] = {target->second, c.m_sProperty};
        }
        for (const SConnection& c : m_vecConnections)
        {
            const auto layer = layers.find(c.m_nDestination);
            const auto target = targets.find(c.m_nSource);
            if (c.m_bProperty || layer == layers.end() || target == targets.end() || curveNodes.count(c.m_nSource) != 0)
                continue;
            const SRecord& record = *Object(c.m_nSource, "AnimationCurveNode");
            AnimCurveNode* pCurveNode = m_Scene.Create<AnimCurveNode>(ObjectName(record.Text(1)));
            pCurveNode->SetTargetObject(target->second.first, target->second.second);
            Properties p;
            CollectProperties(record.Find("Properties70"), p);
            for (const auto& entry : p)
            {
                double d = 0.0;
                // Properties such as "d|X" are the channels; their value is set without a curve
                // and holds where the last pass attaches none.
                if (entry.first.compare(0, 2, "d|") == 0 && Number(p, entry.first.c_str(), d))
                    pCurveNode->SetChannel(entry.first, d, nullptr);
            }
            layer->second->AddCurveNode(pCurveNode);
            curveNodes[c.m_nSource] = pCurveNode;
        }
        // Curves on the channels of those curve nodes.
        std::set<std::pair<int64_t, std::string>> used;
        for (const SConnection& c : m_vecConnections)
        {
            const auto curveNode = curveNodes.find(c.m_nDestination);
            const SRecord* pCurve = Object(c.m_nSource, "AnimationCurve");
            // One curve per channel, the first. emplace stands last so that links failing the
            // other tests do not use up the channel.
            if (!c.m_bProperty || curveNode == curveNodes.end() || pCurve == nullptr ||
                !used.emplace(c.m_nDestination, c.m_sProperty).second)
                continue;
            AnimCurve* pOut = Curve(*pCurve);
            // SetChannel takes the value along with the curve, so the one set from "d|" is looked
            // up and passed again. The curve's default serves channels the curve node did not
            // list.
            double dValue = pOut->m_dDefault;
            for (const AnimCurveNode::SChannel& channel : curveNode->second->GetChannels())
                if (channel.m_sName == c.m_sProperty)
                    dValue = channel.m_dValue;
            curveNode->second->SetChannel(c.m_sProperty, dValue, pOut);
        }
    }

    // Vertex cache deformers on the geometries of the scene's nodes, each with its cache. A curve
    // node (assimp keeps the node, not its curve) gets an empty curve to carry its deformer.
    void VertexCaches()
    {
        std::map<int64_t, int64_t> geometryModels;  // geometry id -> its first model's id
        std::map<int64_t, const SRecord*> caches;   // deformer id -> its first cache
        for (const SConnection& c : m_vecConnections)
        {
            if (c.m_bProperty)
                continue;
            if (Object(c.m_nSource, "Geometry") != nullptr && Object(c.m_nDestination, "Model") != nullptr)
                geometryModels.emplace(c.m_nSource, c.m_nDestination);
            else if (const SRecord* pCache = Object(c.m_nSource, "Cache"))
                caches.emplace(c.m_nDestination, pCache);
        }
        std::set<int64_t> done;
        for (const SConnection& c : m_vecConnections)
        {
            const SRecord* pDeformer = Object(c.m_nSource, "Deformer");
            const SRecord* pGeometry = Object(c.m_nDestination, "Geometry");
            // insert is the last test, so a deformer counts as done from its first link to a
            // geometry record and is not made twice.
            if (c.m_bProperty || pDeformer == nullptr || pGeometry == nullptr ||
                pDeformer->Text(2) != "VertexCacheDeformer" || !done.insert(c.m_nSource).second)
                continue;
            const auto model = geometryModels.find(c.m_nDestination);
            const SRecord* pModel = model != geometryModels.end() ? Object(model->second, "Model") : nullptr;
            Geometry* pTarget = pModel != nullptr ? SceneGeometry(*pModel, *pGeometry) : nullptr;
            if (pTarget == nullptr)
                continue;
            Properties p;
            CollectProperties(pDeformer->Find("Properties70"), p);
            auto* pOut = m_Scene.Create<VertexCacheDeformer>(ObjectName(pDeformer->Text(1)));
            Text(p, "Channel", pOut->m_sChannel);
            Text(p, "CacheSet", pOut->m_sCacheSet);
            Integer(p, "Type", pOut->m_nType);
            // A deformer without the property counts as inactive.
            int nActive = 0;
            Integer(p, "Active", nActive);
            pOut->m_bActive = nActive != 0;
            const auto cache = caches.find(c.m_nSource);
            if (cache != caches.end())
            {
                Properties q;
                CollectProperties(cache->second->Find("Properties70"), q);
                auto* pCache = m_Scene.Create<Cache>(ObjectName(cache->second->Text(1)));
                std::string relative, absolute;
                Text(q, "CacheFileName", relative);
                Text(q, "CacheAbsoluteFileName", absolute);
                pCache->SetCacheFileName(relative, absolute);
                // 1 and 2 are the types known here; a missing or other number gives Unknown.
                int nFormat = 0;
                Integer(q, "CacheFileType", nFormat);
                pCache->SetCacheFileFormat(nFormat == 1   ? CacheFileFormat::MaxPointCacheV2
                                           : nFormat == 2 ? CacheFileFormat::MayaCache
                                                          : CacheFileFormat::Unknown);
                pOut->SetCache(pCache);
            }
            pTarget->AddDeformer(pOut);
        }
    }

    // The geometry of the node of a Model record: its mesh or curve, or for a node that has no
    // attribute and a curve record, a new curve.
    Geometry* SceneGeometry(const SRecord& model, const SRecord& geometry)
    {
        const auto range = m_mapNodes.equal_range(ObjectName(model.Text(1)));
        for (auto it = range.first; it != range.second; ++it)
        {
            NodeAttribute* pAttribute = it->second->GetNodeAttribute();
            if (pAttribute != nullptr &&
                (pAttribute->GetType() == ObjectType::Mesh || pAttribute->GetType() == ObjectType::NurbsCurve))
                return static_cast<Geometry*>(pAttribute);
        }
        // Reached only when no node of the name has a mesh or curve. The new curve becomes the
        // node's attribute, so the next deformer on this model finds it in the loop above.
        if (geometry.Text(2) != "NurbsCurve")
            return nullptr;
        for (auto it = range.first; it != range.second; ++it)
            if (it->second->GetNodeAttribute() == nullptr)
            {
                auto* pCurve = m_Scene.Create<NurbsCurve>(ObjectName(geometry.Text(1)));
                it->second->SetNodeAttribute(pCurve);
                return pCurve;
            }
        return nullptr;
    }

    // Creates the curve even if the record has no usable keys; it then carries just its default.
    AnimCurve* Curve(const SRecord& record)
    {
        AnimCurve* pCurve = m_Scene.Create<AnimCurve>(ObjectName(record.Text(1)));
        if (const SRecord* pDefault = record.Find("Default"))
            if (!pDefault->m_vecValues.empty() && pDefault->m_vecValues[0].IsNumber())
                pCurve->m_dDefault = pDefault->m_vecValues[0].Number();
        const auto values = [&record](const char* pszName) -> const SValue* {
            const SRecord* p = record.Find(pszName);
            return p != nullptr && !p->m_vecValues.empty() ? &p->m_vecValues[0] : nullptr;
        };
        const SValue* pTimes = values("KeyTime");
        const SValue* pValues = values("KeyValueFloat");
        if (pTimes == nullptr || pValues == nullptr)
            return pCurve;
        const size_t uiKeys = std::min(pTimes->m_vecInts.size(), pValues->m_vecReals.size());
        std::vector<size_t> kept;  // file key of each key made
        // Keys with non-finite values and keys AddKey refuses are left out, so curve and file
        // indices can drift apart. If key 1 of 4 is dropped, kept is {0, 2, 3}, and curve key 1
        // takes the attributes of file key 2.
        for (size_t i = 0; i < uiKeys; ++i)
            if (std::isfinite(pValues->m_vecReals[i]) &&
                pCurve->AddKey(pTimes->m_vecInts[i], static_cast<float>(pValues->m_vecReals[i])))
                kept.push_back(i);
        // Flags and slopes are shared by runs of keys (KeyAttrRefCount).
        const SValue* pFlags = values("KeyAttrFlags");
        const SValue* pData = values("KeyAttrDataFloat");
        const SValue* pCounts = values("KeyAttrRefCount");
        if (pFlags == nullptr || pCounts == nullptr)
            return pCurve;
        // Expands the runs to one attribute index a key: counts {2, 1} give {0, 0, 1}. Keys beyond
        // the runs stay at SIZE_MAX and are skipped below. The bound on the flags keeps the later
        // index into pFlags within its size.
        std::vector<size_t> attribute(uiKeys, SIZE_MAX);
        size_t uiKey = 0;
        for (size_t a = 0; a < pCounts->m_vecInts.size() && a < pFlags->m_vecInts.size() && uiKey < uiKeys; ++a)
            for (int64_t n = 0; n < pCounts->m_vecInts[a] && uiKey < uiKeys; ++n)
                attribute[uiKey++] = a;
        for (size_t k = 0; k < kept.size(); ++k)
        {
            const size_t a = attribute[kept[k]];
            if (a == SIZE_MAX)
                continue;
            float fRight = 0.0f, fNextLeft = 0.0f;
            // Four numbers belong to each attribute, the first two being the slopes read here; a =
            // 1 reads positions 4 and 5. Without them, or if either is not finite, both slopes are
            // 0 and the flags still apply.
            if (pData != nullptr && 4 * a + 1 < pData->m_vecReals.size())
            {
                fRight = static_cast<float>(pData->m_vecReals[4 * a]);
                fNextLeft = static_cast<float>(pData->m_vecReals[4 * a + 1]);
                if (!std::isfinite(fRight) || !std::isfinite(fNextLeft))
                    fRight = fNextLeft = 0.0f;
            }
            pCurve->SetKeyInterpolation(k, static_cast<uint32_t>(pFlags->m_vecInts[a]), fRight, fNextLeft);
        }
        return pCurve;
    }

    const SRecord& m_Top;
    Scene& m_Scene;
    Properties m_CameraTemplate;
    std::map<int64_t, const SRecord*> m_mapObjects;
    std::vector<SConnection> m_vecConnections;
    std::multimap<std::string, Node*> m_mapNodes;
    std::map<int64_t, fbx::Object*> m_mapTargets;  // file ids of camera nodes, cameras, switchers
};
}  // namespace

// The length is tested first, so short input never reaches memcmp. The magic holds zero bytes,
// which rules out a C string comparison.
bool IsBinaryFbx(const std::string& bytes)
{
    return bytes.size() >= 23 && std::memcmp(bytes.data(), kMagic, 23) == 0;
}

// False means the bytes could not be decoded, and the scene is then unchanged. A file without
// cameras or animation still gives true.
bool ReadCameraRecords(const std::string& bytes, Scene& scene)
{
    SRecord top;
    if (!CDecoder(bytes).Decode(top))
        return false;
    CApplier(top, scene).Apply();
    return true;
}

} // namespace fbx
