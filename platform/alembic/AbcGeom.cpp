/*
 * Builds transforms, polygon meshes, face sets, curves and points as objects and properties of an
 * archive and keeps their per-frame samples in step. Each constructor adds an object and a schema
 * compound whose metadata both name the schema; a Set call then adds one sample to the properties
 * it fills, repeating the previous sample where the caller gave no new data. Optional mesh and
 * curve channels are created when data for them first arrives and are padded with empty samples
 * for the frames already written. Transforms also gather which channels move and write that list
 * when the archive closes. The classes hold plain pointers into the archive's tree, so the archive
 * must outlive their use.
 */
#include "platform/alembic/AbcGeom.h"

#include <cmath>
#include <limits>

namespace
{
const char* const kGeomBase = "AbcGeom_GeomBase_v1";
// An absolute tolerance, applied alike to translation values and matrix entries: a difference up
// to this size counts as no change.
constexpr double kXformTolerance = 1e-12;

// The whole box is one element of six doubles, which is why bounds are set with an element count
// of 1.
const SAbcDataType kBox3d{EAbcPod::Float64, 6};
const SAbcDataType kV3f{EAbcPod::Float32, 3};
const SAbcDataType kV2f{EAbcPod::Float32, 2};
const SAbcDataType kInt32{EAbcPod::Int32, 1};
const SAbcDataType kUint32{EAbcPod::Uint32, 1};

// Metadata of the object itself. The title joins the schema and the name of its compound, as in
// "AbcGeom_Xform_v3:.xform". A null base leaves the base entry out, as transforms do.
CAbcMetaData ObjectMetaData(const std::string& schema, const char* pszBase, const std::string& defaultName)
{
    CAbcMetaData md;
    md.Set("schema", schema);
    md.Set("schemaObjTitle", schema + ":" + defaultName);
    if (pszBase != nullptr)
        md.Set("schemaBaseType", pszBase);
    return md;
}

// Metadata of the schema compound inside the object: the same schema and base as on the object,
// without the title.
CAbcMetaData SchemaMetaData(const std::string& schema, const char* pszBase)
{
    CAbcMetaData md;
    md.Set("schema", schema);
    if (pszBase != nullptr)
        md.Set("schemaBaseType", pszBase);
    return md;
}

CAbcMetaData Interpretation(const std::string& text, const char* pszScope = nullptr)
{
    CAbcMetaData md;
    md.Set("interpretation", text);
    if (pszScope != nullptr)
        md.Set("geoScope", pszScope);
    return md;
}

// The bounds of three-float points as the format's Box3d: min x, y, z, max x, y, z; an empty
// list gives the empty box (largest minimum, lowest maximum).
void SetBounds(CAbcProperty& bounds, const SAbcSpan<float>& positions)
{
    double box[6] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                     std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    // Here m_nCount counts points, not floats, although the data pointer is to floats. Two points
    // make six floats, so i takes the values 0 and 3.
    for (size_t i = 0; i + 3 <= positions.m_nCount * 3; i += 3)
        for (int k = 0; k < 3; ++k)
        {
            const double v = positions.m_pData[i + static_cast<size_t>(k)];
            // The box value has to stay the first argument: a comparison with NaN is false, so
            // std::min and std::max then return the box value and a NaN coordinate leaves the
            // bounds unchanged.
            box[k] = std::min(box[k], v);
            box[3 + k] = std::max(box[3 + k], v);
        }
    bounds.SetSample(box, 1);
}

// Gives a schema that needs a bounds sample, but has no points of its own, the empty box.
void SetEmptyBounds(CAbcProperty& bounds)
{
    SetBounds(bounds, SAbcSpan<float>(nullptr, 0));
}

// A span that is not given means "unchanged" and repeats the previous sample; a given span of
// length 0 is a real empty sample. Before the first sample there is nothing to repeat and
// SetFromPrevious would throw, so an empty list is stored instead. The span's length is passed on
// as the element count, so this suits properties with one value per element.
template <class T>
void SetOrRepeat(CAbcProperty& property, const SAbcSpan<T>& values)
{
    if (values.m_bGiven || property.GetSampleCount() == 0)
        property.SetSample(values.m_pData, values.m_bGiven ? values.m_nCount : 0);
    else
        property.SetFromPrevious();
}
}  // namespace

const char* AbcScopeText(EAbcScope eScope)
{
    switch (eScope)
    {
    case EAbcScope::Constant: return "con";
    case EAbcScope::Uniform: return "uni";
    case EAbcScope::Varying: return "var";
    case EAbcScope::Vertex: return "vtx";
    case EAbcScope::FaceVarying: return "fvr";
    }
    // Reached just for a value outside the enumeration; it is written as constant scope.
    return "con";
}

// ---- geometry parameters ----

CAbcGeomParam::CAbcGeomParam(CAbcProperty& parent, const std::string& name, SAbcDataType type,
                             const std::string& interpretation, bool bIndexed, EAbcScope eScope, uint32_t uArrayExtent,
                             uint32_t uTimeSampling)
{
    // The same metadata goes on the value array and, for an indexed parameter, on the compound
    // around it, while the index array carries none.
    CAbcMetaData md;
    md.Set("geoScope", AbcScopeText(eScope));
    md.Set("isGeomParam", "true");
    md.Set("podName", AbcPodName(type.m_ePod));
    md.Set("podExtent", std::to_string(type.m_uExtent));
    md.Set("arrayExtent", std::to_string(uArrayExtent));
    md.Set("interpretation", interpretation);
    // The layout is fixed here for the parameter's whole life: an indexed one is a compound
    // holding ".vals" and ".indices", an unindexed one is a single array under the parameter's own
    // name.
    if (bIndexed)
    {
        CAbcProperty& compound = parent.AddCompound(name, md);
        m_pValues = &compound.AddArray(".vals", type, uTimeSampling, md);
        m_pIndices = &compound.AddArray(".indices", kUint32, uTimeSampling);
    }
    else
    {
        m_pValues = &parent.AddArray(name, type, uTimeSampling, md);
    }
}

// Follows the same rule as SetOrRepeat, but with the element count worked out by the caller, since
// values may have several numbers per element. Values and indices are decided separately, so new
// values can go with repeated indices; both arrays still gain one sample per call.
void CAbcGeomParam::SetBytes(const void* pValues, size_t nElements, bool bGiven, SAbcSpan<uint32_t> indices)
{
    if (bGiven || m_pValues->GetSampleCount() == 0)
        m_pValues->SetSample(pValues, bGiven ? nElements : 0);
    else
        m_pValues->SetFromPrevious();
    if (m_pIndices != nullptr)
        SetOrRepeat(*m_pIndices, indices);
}

void CAbcGeomParam::Set(SAbcSpan<float> values, SAbcSpan<uint32_t> indices)
{
    // The span counts single floats while the property counts elements. With an extent of 2, 8
    // floats make 4 elements and 7 floats throw before a sample is added.
    const size_t nPer = m_pValues->GetDataType().m_uExtent;
    if (values.m_bGiven && values.m_nCount % nPer != 0)
        throw CAbcError("parameter \"" + m_pValues->GetName() + "\" takes whole elements");
    SetBytes(values.m_pData, values.m_nCount / nPer, values.m_bGiven, indices);
}

void CAbcGeomParam::SetStrings(SAbcSpan<std::string> values, SAbcSpan<uint32_t> indices)
{
    if (values.m_bGiven || m_pValues->GetSampleCount() == 0)
        m_pValues->SetStrings(values.m_pData, values.m_bGiven ? values.m_nCount : 0);
    else
        m_pValues->SetFromPrevious();
    if (m_pIndices != nullptr)
        SetOrRepeat(*m_pIndices, indices);
}

// Repeats both arrays so that their sample counts stay equal. Throws when no sample has been set
// yet.
void CAbcGeomParam::SetFromPrevious()
{
    m_pValues->SetFromPrevious();
    if (m_pIndices != nullptr)
        m_pIndices->SetFromPrevious();
}

uint32_t CAbcGeomParam::GetSampleCount() const
{
    // A parameter that was default-constructed has no value array yet and counts 0 samples.
    return m_pValues != nullptr ? m_pValues->GetSampleCount() : 0;
}

// ---- transforms ----

struct CAbcXform::SState
{
    // The property pointers stay null until first needed: the first SetOperation call creates the
    // inherits, ops and vals properties. The properties belong to the archive's tree, not to this
    // state.
    CAbcProperty* m_pInherits = nullptr;
    CAbcProperty* m_pOps = nullptr;
    CAbcProperty* m_pVals = nullptr;
    CAbcProperty* m_pIdentity = nullptr;
    CAbcProperty* m_pArbGeomParams = nullptr;
    uint8_t m_uOperation = 0;
    // Values of the first sample, the reference against which later samples are compared.
    std::vector<double> m_vecFirst;
    // One flag per value, set once that value has differed from the first sample and never
    // cleared.
    std::vector<bool> m_vecAnimated;
};

CAbcXform::CAbcXform(CAbcObject& parent, const std::string& name, uint32_t uTimeSampling)
    : m_uTimeSampling(uTimeSampling), m_pState(std::make_shared<SState>())
{
    const std::string schema = "AbcGeom_Xform_v3";
    m_pObject = &parent.AddChild(name, ObjectMetaData(schema, nullptr, ".xform"));
    m_pSchema = &m_pObject->GetProperties().AddCompound(".xform", SchemaMetaData(schema, nullptr));
    // The index is first used when a sample is set, or even at close, so an unknown one is
    // reported here, where the caller can still tell which transform is at fault.
    if (uTimeSampling >= parent.GetArchive().GetTimeSamplingCount())
        throw CAbcError("transform \"" + name + "\" names an unknown time sampling");
    // The animated channels are known when the archive closes.
    std::shared_ptr<SState> pState = m_pState;
    CAbcProperty* pSchema = m_pSchema;
    // The callback holds the shared state rather than this object, so it still works if the
    // transform wrapper is gone by the time the archive closes. The schema pointer stays valid
    // because the archive owns the tree.
    parent.GetArchive().AtClose([pState, pSchema, uTimeSampling]() {
        std::vector<uint32_t> channels;
        for (size_t i = 0; i < pState->m_vecAnimated.size(); ++i)
            if (pState->m_vecAnimated[i])
                channels.push_back(static_cast<uint32_t>(i));
        // A transform that never moves, or never got a sample, has no ".animChans" property.
        // Translations (1, 0, 0) and then (1, 2, 0) flag the second value, so the array holds the
        // single index 1.
        if (!channels.empty())
            pSchema->AddArray(".animChans", kUint32, uTimeSampling).SetSample(channels.data(), channels.size());
    });
}

// Adds one sample of a transform made of a single operation with nValues values. The first call
// creates the properties and fixes the operation and value count; later calls must match both, so
// a transform begun with SetTranslation throws on SetMatrix.
void CAbcXform::SetOperation(uint8_t uOperation, const double* pValues, size_t nValues, const double* pDefaults)
{
    SState& s = *m_pState;
    if (s.m_pInherits == nullptr)
    {
        s.m_pInherits = &m_pSchema->AddScalar(".inherits", SAbcDataType{EAbcPod::Bool, 1}, m_uTimeSampling);
        s.m_uOperation = uOperation;
        s.m_vecFirst.assign(pValues, pValues + nValues);
        s.m_vecAnimated.assign(nValues, false);
        // The operation cannot change between samples, so this property uses the default time
        // sampling 0, unlike the values beside it.
        s.m_pOps = &m_pSchema->AddScalar(".ops", SAbcDataType{EAbcPod::Uint8, 1}, 0);
        s.m_pVals = &m_pSchema->AddScalar(".vals", SAbcDataType{EAbcPod::Float64, static_cast<uint8_t>(nValues)},
                                          m_uTimeSampling);
    }
    else if (s.m_uOperation != uOperation || s.m_vecFirst.size() != nValues)
    {
        throw CAbcError("transform \"" + m_pObject->GetName() + "\" changes its operations");
    }
    const uint8_t uTrue = 1;
    s.m_pInherits->SetSample(&uTrue, 1);
    bool bIdentity = true;
    for (size_t i = 0; i < nValues; ++i)
    {
        // Comparing with the first sample, not the previous one, catches slow drift: steps each
        // below the tolerance still add up to a flagged channel.
        if (std::fabs(pValues[i] - s.m_vecFirst[i]) > kXformTolerance)
            s.m_vecAnimated[i] = true;
        if (std::fabs(pValues[i] - pDefaults[i]) > kXformTolerance)
            bIdentity = false;
    }
    // One element, because the property's extent is already the full number of values.
    s.m_pVals->SetSample(pValues, 1);
    if (s.m_pOps->GetSampleCount() == 0)
        s.m_pOps->SetSample(&uOperation, 1);
    else
        s.m_pOps->SetFromPrevious();
    // The first sample that departs from the defaults adds this marker with a single sample. It is
    // never taken back, and a transform that stays at identity does not have it.
    if (!bIdentity && s.m_pIdentity == nullptr)
    {
        s.m_pIdentity = &m_pSchema->AddScalar("isNotConstantIdentity", SAbcDataType{EAbcPod::Bool, 1}, 0);
        s.m_pIdentity->SetSample(&uTrue, 1);
    }
}

void CAbcXform::SetTranslation(const double adTranslation[3])
{
    const double adZero[3] = {0.0, 0.0, 0.0};
    SetOperation(0x10, adTranslation, 3, adZero);
}

void CAbcXform::SetMatrix(const double adMatrix[16])
{
    double adIdentity[16] = {};
    // Index 5 * i visits 0, 5, 10 and 15, the diagonal of the 4 by 4 matrix.
    for (int i = 0; i < 4; ++i)
        adIdentity[5 * i] = 1.0;
    SetOperation(0x30, adMatrix, 16, adIdentity);
}

uint32_t CAbcXform::GetSampleCount() const
{
    // The ops property gains a sample in each SetOperation call, so its count is the transform's.
    return m_pState->m_pOps != nullptr ? m_pState->m_pOps->GetSampleCount() : 0;
}

CAbcProperty& CAbcXform::GetArbGeomParams()
{
    // Created on first request, so a transform without extra parameters gets no empty compound.
    if (m_pState->m_pArbGeomParams == nullptr)
        m_pState->m_pArbGeomParams = &m_pSchema->AddCompound(".arbGeomParams");
    return *m_pState->m_pArbGeomParams;
}

// ---- face sets ----

CAbcFaceSet::CAbcFaceSet(CAbcObject& mesh, const std::string& name, uint32_t uTimeSampling)
{
    const std::string schema = "AbcGeom_FaceSet_v1";
    m_pObject = &mesh.AddChild(name, ObjectMetaData(schema, kGeomBase, ".faceset"));
    CAbcProperty& s = m_pObject->GetProperties().AddCompound(".faceset", SchemaMetaData(schema, kGeomBase));
    m_pBounds = &s.AddScalar(".selfBnds", kBox3d, uTimeSampling, Interpretation("box"));
    m_pFaces = &s.AddArray(".faces", kInt32, uTimeSampling);
}

void CAbcFaceSet::Set(SAbcSpan<int32_t> faces)
{
    // Leaving out the faces repeats the last list, or stores an empty one for the first sample.
    SetOrRepeat(*m_pFaces, faces);
    SetEmptyBounds(*m_pBounds);
}

uint32_t CAbcFaceSet::GetSampleCount() const
{
    return m_pFaces != nullptr ? m_pFaces->GetSampleCount() : 0;
}

// ---- polygon meshes ----

CAbcPolyMesh::CAbcPolyMesh(CAbcObject& parent, const std::string& name, uint32_t uTimeSampling)
    : m_uTimeSampling(uTimeSampling), m_pFaceSets(std::make_shared<std::map<std::string, CAbcFaceSet>>())
{
    const std::string schema = "AbcGeom_PolyMesh_v1";
    m_pObject = &parent.AddChild(name, ObjectMetaData(schema, kGeomBase, ".geom"));
    m_pSchema = &m_pObject->GetProperties().AddCompound(".geom", SchemaMetaData(schema, kGeomBase));
    m_pBounds = &m_pSchema->AddScalar(".selfBnds", kBox3d, uTimeSampling, Interpretation("box"));
    m_pPositions = &m_pSchema->AddArray("P", kV3f, uTimeSampling, Interpretation("point", "vtx"));
    m_pFaceIndices = &m_pSchema->AddArray(".faceIndices", kInt32, uTimeSampling);
    m_pFaceCounts = &m_pSchema->AddArray(".faceCounts", kInt32, uTimeSampling);
}

// Adds one sample to the mesh. Points, face indices and face counts are required the first time
// and may be left out later, when they repeat. Optional channels may start at any sample.
void CAbcPolyMesh::Set(const SAbcPolyMeshSample& sample)
{
    if (m_uSamples == 0 && (!sample.m_Positions.m_bGiven || !sample.m_FaceIndices.m_bGiven ||
                            !sample.m_FaceCounts.m_bGiven))
        throw CAbcError("the first sample of mesh \"" + m_pObject->GetName() + "\" needs points and faces");
    // Velocities that first arrive with the third sample get two empty samples here, so sample i
    // of each property still belongs to the same frame. Since creation needs given data, the
    // repeat further down has a sample to fall back on.
    if (sample.m_Velocities.m_bGiven && m_pVelocities == nullptr)
    {
        m_pVelocities = &m_pSchema->AddArray(".velocities", kV3f, m_uTimeSampling, Interpretation("vector"));
        for (uint32_t i = 0; i < m_uSamples; ++i)
            m_pVelocities->SetSample(nullptr, 0);
    }
    // Whether the UVs are indexed is settled by the first sample that has them. Earlier samples
    // are padded with empty lists, as for velocities.
    if (sample.m_Uvs.m_bGiven && !m_Uvs.IsValid())
    {
        m_Uvs = CAbcGeomParam(*m_pSchema, "uv", kV2f, "vector", sample.m_UvIndices.m_bGiven, EAbcScope::FaceVarying, 1,
                              m_uTimeSampling);
        for (uint32_t i = 0; i < m_uSamples; ++i)
            m_Uvs.Set(SAbcSpan<float>(nullptr, 0), SAbcSpan<uint32_t>(nullptr, 0));
    }
    if (sample.m_Normals.m_bGiven && !m_Normals.IsValid())
    {
        m_Normals = CAbcGeomParam(*m_pSchema, "N", kV3f, "normal", sample.m_NormalIndices.m_bGiven,
                                  EAbcScope::FaceVarying, 1, m_uTimeSampling);
        for (uint32_t i = 0; i < m_uSamples; ++i)
            m_Normals.Set(SAbcSpan<float>(nullptr, 0), SAbcSpan<uint32_t>(nullptr, 0));
    }
    if (sample.m_Positions.m_bGiven && sample.m_Positions.m_nCount % 3 != 0)
        throw CAbcError("mesh \"" + m_pObject->GetName() + "\" takes three floats per point");
    // Same data, counted in points: 12 floats become a count of 4, which both the position
    // property and SetBounds expect.
    const SAbcSpan<float> points(sample.m_Positions.m_pData, sample.m_Positions.m_nCount / 3);
    if (sample.m_Positions.m_bGiven)
        m_pPositions->SetSample(points.m_pData, points.m_nCount);
    else
        m_pPositions->SetFromPrevious();
    SetOrRepeat(*m_pFaceIndices, sample.m_FaceIndices);
    SetOrRepeat(*m_pFaceCounts, sample.m_FaceCounts);
    if (m_pVelocities != nullptr)
    {
        if (sample.m_Velocities.m_bGiven)
            m_pVelocities->SetSample(sample.m_Velocities.m_pData, sample.m_Velocities.m_nCount / 3);
        else
            m_pVelocities->SetFromPrevious();
    }
    // Bounds depend on the points alone, so repeated points allow repeated bounds without another
    // pass over the data.
    if (sample.m_Positions.m_bGiven)
        SetBounds(*m_pBounds, points);
    else
        m_pBounds->SetFromPrevious();
    if (m_Uvs.IsValid())
        m_Uvs.Set(sample.m_Uvs, sample.m_UvIndices);
    if (m_Normals.IsValid())
        m_Normals.Set(sample.m_Normals, sample.m_NormalIndices);
    // Raised last, because the padding loops above need the number of samples before this one.
    ++m_uSamples;
}

CAbcProperty& CAbcPolyMesh::GetArbGeomParams()
{
    // Looked up by name, so repeated calls return the same compound; adding it twice would throw.
    if (CAbcProperty* p = m_pSchema->Find(".arbGeomParams"))
        return *p;
    return m_pSchema->AddCompound(".arbGeomParams");
}

CAbcFaceSet* CAbcPolyMesh::FindFaceSet(const std::string& name)
{
    const auto it = m_pFaceSets->find(name);
    return it != m_pFaceSets->end() ? &it->second : nullptr;
}

CAbcFaceSet& CAbcPolyMesh::CreateFaceSet(const std::string& name, uint32_t uTimeSampling)
{
    if (FindFaceSet(name) != nullptr)
        throw CAbcError("face set \"" + name + "\" exists already");
    // Face sets are child objects of the mesh, so the name must also be free among its other
    // children. Map nodes do not move on insertion, so references and pointers handed out earlier
    // stay valid when more sets are added.
    return m_pFaceSets->emplace(name, CAbcFaceSet(*m_pObject, name, uTimeSampling)).first->second;
}

// ---- curves ----

CAbcCurves::CAbcCurves(CAbcObject& parent, const std::string& name, uint32_t uTimeSampling)
    : m_uTimeSampling(uTimeSampling)
{
    const std::string schema = "AbcGeom_Curve_v2";
    m_pObject = &parent.AddChild(name, ObjectMetaData(schema, kGeomBase, ".geom"));
    m_pSchema = &m_pObject->GetProperties().AddCompound(".geom", SchemaMetaData(schema, kGeomBase));
    m_pBounds = &m_pSchema->AddScalar(".selfBnds", kBox3d, uTimeSampling, Interpretation("box"));
    m_pPositions = &m_pSchema->AddArray("P", kV3f, uTimeSampling, Interpretation("point", "vtx"));
    m_pVertexCounts = &m_pSchema->AddArray("nVertices", kInt32, uTimeSampling);
    m_pBasisAndType = &m_pSchema->AddScalar("curveBasisAndType", SAbcDataType{EAbcPod::Uint8, 4}, uTimeSampling);
}

// Adds one sample to the curves. Only the points are required the first time; missing vertex
// counts are then stored as an empty list and later repeat.
void CAbcCurves::Set(const SAbcCurvesSample& sample)
{
    if (m_uSamples == 0 && !sample.m_Positions.m_bGiven)
        throw CAbcError("the first sample of curves \"" + m_pObject->GetName() + "\" needs points");
    if (sample.m_Widths.m_bGiven && !m_Widths.IsValid())
    {
        m_Widths = CAbcGeomParam(*m_pSchema, "width", SAbcDataType{EAbcPod::Float32, 1}, "", false, EAbcScope::Vertex,
                                 1, m_uTimeSampling);
        // Widths that start late are padded like the optional mesh channels, one empty sample for
        // each sample already written.
        for (uint32_t i = 0; i < m_uSamples; ++i)
            m_Widths.Set(SAbcSpan<float>(nullptr, 0));
    }
    const SAbcSpan<float> points(sample.m_Positions.m_pData, sample.m_Positions.m_nCount / 3);
    if (sample.m_Positions.m_bGiven)
        m_pPositions->SetSample(points.m_pData, points.m_nCount);
    else
        m_pPositions->SetFromPrevious();
    SetOrRepeat(*m_pVertexCounts, sample.m_VertexCounts);
    // Four bytes forming one element: the type, the periodic flag as 0 or 1, and the basis twice.
    // They are written from every sample, so the caller fills them in even when the points are
    // left out.
    const uint8_t basisAndType[4] = {static_cast<uint8_t>(sample.m_eType), static_cast<uint8_t>(sample.m_bPeriodic ? 1 : 0),
                                     sample.m_uBasis, sample.m_uBasis};
    m_pBasisAndType->SetSample(basisAndType, 1);
    if (sample.m_Positions.m_bGiven)
        SetBounds(*m_pBounds, points);
    else
        m_pBounds->SetFromPrevious();
    if (m_Widths.IsValid())
        m_Widths.Set(sample.m_Widths);
    ++m_uSamples;
}

CAbcProperty& CAbcCurves::GetArbGeomParams()
{
    if (CAbcProperty* p = m_pSchema->Find(".arbGeomParams"))
        return *p;
    return m_pSchema->AddCompound(".arbGeomParams");
}

// ---- points ----

CAbcPoints::CAbcPoints(CAbcObject& parent, const std::string& name, uint32_t uTimeSampling)
{
    const std::string schema = "AbcGeom_Points_v1";
    m_pObject = &parent.AddChild(name, ObjectMetaData(schema, kGeomBase, ".geom"));
    m_pSchema = &m_pObject->GetProperties().AddCompound(".geom", SchemaMetaData(schema, kGeomBase));
    m_pBounds = &m_pSchema->AddScalar(".selfBnds", kBox3d, uTimeSampling, Interpretation("box"));
    m_pPositions = &m_pSchema->AddArray("P", kV3f, uTimeSampling, Interpretation("point", "vtx"));
    CAbcMetaData ids;
    ids.Set("geoScope", "var");
    m_pIds = &m_pSchema->AddArray(".pointIds", SAbcDataType{EAbcPod::Uint64, 1}, uTimeSampling, ids);
}

// Unlike meshes and curves, positions are written on each call and never repeated. Identifiers do
// repeat when left out, so a caller whose point count changes has to pass them again.
void CAbcPoints::Set(SAbcSpan<float> positions, SAbcSpan<uint64_t> ids)
{
    const SAbcSpan<float> points(positions.m_pData, positions.m_nCount / 3);
    m_pPositions->SetSample(points.m_pData, points.m_nCount);
    SetOrRepeat(*m_pIds, ids);
    SetBounds(*m_pBounds, points);
}

CAbcProperty& CAbcPoints::GetArbGeomParams()
{
    if (CAbcProperty* p = m_pSchema->Find(".arbGeomParams"))
        return *p;
    return m_pSchema->AddCompound(".arbGeomParams");
}

// Stores the path as a single string sample on the object's top compound, outside any schema
// compound. A second assignment on the same object throws, because the property name is already
// used.
void AbcAddMaterialAssignment(CAbcObject& object, const std::string& materialPath)
{
    object.GetProperties()
        .AddScalar(".material.assign", SAbcDataType{EAbcPod::String, 1}, 0)
        .SetStrings(&materialPath, 1);
}
