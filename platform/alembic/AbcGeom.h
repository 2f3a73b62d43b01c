#pragma once
// The geometry schemas of the archive writer, as readers of the format expect them: transforms
// (Xform), polygon meshes with face sets, curves, points and typed geometry parameters, plus
// the material assignment text. Each schema is a handle (copyable, no ownership) to objects and
// properties of a CAbcArchive and is valid while the archive lives; a default-made handle is
// invalid (IsValid false) and must not be used otherwise.
//
// Sampling follows the format's rules: sample 0 of a mesh or curves needs all of its parts;
// later samples may leave parts out (SAbcSpan not given), which then repeat their previous
// sample. Errors throw CAbcError (see AbcArchive.h).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/alembic/AbcArchive.h"

// A view of values handed to a sample; "given" tells an empty list from a part left out.
template <class T>
struct SAbcSpan
{
    const T* m_pData = nullptr;
    size_t m_nCount = 0;
    bool m_bGiven = false;

    SAbcSpan() = default;
    SAbcSpan(const T* pData, size_t nCount) : m_pData(pData), m_nCount(nCount), m_bGiven(true) {}
    SAbcSpan(const std::vector<T>& values) : m_pData(values.data()), m_nCount(values.size()), m_bGiven(true) {}
};

enum class EAbcScope
{
    Constant,
    Uniform,
    Varying,
    Vertex,
    FaceVarying,
};

// The scope's metadata text ("con", "uni", "var", "vtx", "fvr").
const char* AbcScopeText(EAbcScope eScope);

// A typed geometry parameter: an array property, or with indices a compound of ".vals" and
// ".indices". Its metadata carries the scope, the value type and the interpretation.
class CAbcGeomParam
{
public:
    CAbcGeomParam() = default;
    CAbcGeomParam(CAbcProperty& parent, const std::string& name, SAbcDataType type, const std::string& interpretation,
                  bool bIndexed, EAbcScope eScope, uint32_t uArrayExtent, uint32_t uTimeSampling);

    bool IsValid() const { return m_pValues != nullptr; }
    bool IsIndexed() const { return m_pIndices != nullptr; }
    // Values as elements of the type (a vector of three floats is one element); indices only for
    // an indexed parameter. After the first sample, values not given repeat the previous ones.
    void Set(SAbcSpan<float> values, SAbcSpan<uint32_t> indices = {});
    void SetBytes(const void* pValues, size_t nElements, bool bGiven, SAbcSpan<uint32_t> indices);
    void SetStrings(SAbcSpan<std::string> values, SAbcSpan<uint32_t> indices = {});
    void SetFromPrevious();
    uint32_t GetSampleCount() const;

private:
    CAbcProperty* m_pValues = nullptr;
    CAbcProperty* m_pIndices = nullptr;
};

// A transform: an object with the ".xform" schema. Every sample holds the same operations
// (one translation, or one 4x4 matrix).
class CAbcXform
{
public:
    CAbcXform() = default;
    CAbcXform(CAbcObject& parent, const std::string& name, uint32_t uTimeSampling = 0);

    bool IsValid() const { return m_pObject != nullptr; }
    CAbcObject& GetObject() const { return *m_pObject; }
    // One sample: a translation.
    void SetTranslation(const double adTranslation[3]);
    // One sample: a 4x4 matrix, row-major with the translation in the fourth row.
    void SetMatrix(const double adMatrix[16]);
    uint32_t GetSampleCount() const;
    CAbcProperty& GetArbGeomParams();

private:
    struct SState;
    void SetOperation(uint8_t uOperation, const double* pValues, size_t nValues, const double* pDefaults);

    CAbcObject* m_pObject = nullptr;
    CAbcProperty* m_pSchema = nullptr;
    uint32_t m_uTimeSampling = 0;
    std::shared_ptr<SState> m_pState;
};

struct SAbcPolyMeshSample
{
    SAbcSpan<float> m_Positions;   // three floats per point
    SAbcSpan<float> m_Velocities;  // three floats per point
    SAbcSpan<int32_t> m_FaceIndices;
    SAbcSpan<int32_t> m_FaceCounts;
    SAbcSpan<float> m_Uvs;            // two floats per value
    SAbcSpan<uint32_t> m_UvIndices;   // face-varying
    SAbcSpan<float> m_Normals;        // three floats per value
    SAbcSpan<uint32_t> m_NormalIndices;
};

// A face set: the numbers of the faces of its mesh that it holds.
class CAbcFaceSet
{
public:
    CAbcFaceSet() = default;
    CAbcFaceSet(CAbcObject& mesh, const std::string& name, uint32_t uTimeSampling);
    bool IsValid() const { return m_pObject != nullptr; }
    CAbcObject& GetObject() const { return *m_pObject; }
    void Set(SAbcSpan<int32_t> faces);
    uint32_t GetSampleCount() const;

private:
    CAbcObject* m_pObject = nullptr;
    CAbcProperty* m_pFaces = nullptr;
    CAbcProperty* m_pBounds = nullptr;
};

class CAbcPolyMesh
{
public:
    CAbcPolyMesh() = default;
    CAbcPolyMesh(CAbcObject& parent, const std::string& name, uint32_t uTimeSampling);

    bool IsValid() const { return m_pObject != nullptr; }
    CAbcObject& GetObject() const { return *m_pObject; }
    void Set(const SAbcPolyMeshSample& sample);
    uint32_t GetSampleCount() const { return m_uSamples; }
    CAbcProperty& GetArbGeomParams();
    // The face set of that name, or null; CreateFaceSet throws when it exists.
    CAbcFaceSet* FindFaceSet(const std::string& name);
    CAbcFaceSet& CreateFaceSet(const std::string& name, uint32_t uTimeSampling = 0);

private:
    CAbcObject* m_pObject = nullptr;
    CAbcProperty* m_pSchema = nullptr;
    CAbcProperty* m_pBounds = nullptr;
    CAbcProperty* m_pPositions = nullptr;
    CAbcProperty* m_pFaceIndices = nullptr;
    CAbcProperty* m_pFaceCounts = nullptr;
    CAbcProperty* m_pVelocities = nullptr;
    CAbcGeomParam m_Uvs;
    CAbcGeomParam m_Normals;
    uint32_t m_uTimeSampling = 0;
    uint32_t m_uSamples = 0;
    std::shared_ptr<std::map<std::string, CAbcFaceSet>> m_pFaceSets;
};

enum class EAbcCurveType : uint8_t
{
    Cubic = 0,
    Linear = 1,
};

struct SAbcCurvesSample
{
    SAbcSpan<float> m_Positions;  // three floats per point
    SAbcSpan<int32_t> m_VertexCounts;
    EAbcCurveType m_eType = EAbcCurveType::Cubic;
    bool m_bPeriodic = false;
    uint8_t m_uBasis = 1;        // 1 Bezier (the format's default)
    SAbcSpan<float> m_Widths;    // one per point, vertex scope
};

class CAbcCurves
{
public:
    CAbcCurves() = default;
    CAbcCurves(CAbcObject& parent, const std::string& name, uint32_t uTimeSampling);

    bool IsValid() const { return m_pObject != nullptr; }
    CAbcObject& GetObject() const { return *m_pObject; }
    void Set(const SAbcCurvesSample& sample);
    uint32_t GetSampleCount() const { return m_uSamples; }
    CAbcProperty& GetArbGeomParams();

private:
    CAbcObject* m_pObject = nullptr;
    CAbcProperty* m_pSchema = nullptr;
    CAbcProperty* m_pBounds = nullptr;
    CAbcProperty* m_pPositions = nullptr;
    CAbcProperty* m_pVertexCounts = nullptr;
    CAbcProperty* m_pBasisAndType = nullptr;
    CAbcGeomParam m_Widths;
    uint32_t m_uTimeSampling = 0;
    uint32_t m_uSamples = 0;
};

class CAbcPoints
{
public:
    CAbcPoints() = default;
    CAbcPoints(CAbcObject& parent, const std::string& name, uint32_t uTimeSampling);

    bool IsValid() const { return m_pObject != nullptr; }
    CAbcObject& GetObject() const { return *m_pObject; }
    // Positions (three floats per point) and one id per point.
    void Set(SAbcSpan<float> positions, SAbcSpan<uint64_t> ids);
    CAbcProperty& GetArbGeomParams();

private:
    CAbcObject* m_pObject = nullptr;
    CAbcProperty* m_pSchema = nullptr;
    CAbcProperty* m_pBounds = nullptr;
    CAbcProperty* m_pPositions = nullptr;
    CAbcProperty* m_pIds = nullptr;
};

// The material assignment of an object: the string property ".material.assign".
void AbcAddMaterialAssignment(CAbcObject& object, const std::string& materialPath);
