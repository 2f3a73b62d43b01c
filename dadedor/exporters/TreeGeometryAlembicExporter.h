#pragma once
// The Alembic exporter: writes the finished export object tree as an Alembic archive (.abc,
// Ogawa or HDF5 by m_nCacheAlembicFormat) frame by frame, with the program's material file
// (.vxmat, with the textures) beside it. Every export object becomes a transform under its
// parent's transform with its mesh (face sets per material, geometry parameters), spine curves
// and leaf references below it (the frame writer, AlembicFrameWriter.cpp).
//
// One instance for the program's life (TheAlembicExporter), registered under "abc" in the plain
// registry. GUI thread only; per-point and per-vertex loops run on OpenMP threads and give the
// same bytes for any thread count. The archive is written to a temporary file beside the target
// and put in place only when the export is complete: a cancel, a failed material file or any
// archive error leaves no archive at the path (an older file stays) and Export answers false.
//
// The frames come from a CExportFrameSource: the geometry's own animation (CGeometryFrameSource)
// unless another one is set.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/exporters/TreeGeometryExporter.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumVector.h"
#include "platform/alembic/AbcGeom.h"

class CExportFrameSource;
class CNode;
struct SExportFace;
struct SExportObject;
struct SGeometryChunk;

// The Alembic objects made for one export object (by name), reused by every later frame.
struct SAlembicObjectSet
{
    CAbcPolyMesh m_Mesh;
    CAbcXform m_Transform;
    CAbcCurves m_SpineCurves;
    CAbcGeomParam m_BlendAo;
    CAbcGeomParam m_Color;
    CAbcGeomParam m_GeomType;
    CAbcGeomParam m_Hierarchy;
    CAbcGeomParam m_HierarchyLevel;
    CAbcGeomParam m_Anchor;
    CAbcGeomParam m_Spine;
    std::map<std::string, CAbcFaceSet> m_mapFaceSets;  // by material name + "SG"
    // Under wind, the face corners whose normal lies far from their face's: each has a normal
    // value of its own after the vertices' ones, turned with its face alone.
    struct SOwnNormal
    {
        const SExportFace* m_pFace = nullptr;  // into the object's faces, which wind frames keep
        int m_nCorner = 0;
    };
    std::vector<SOwnNormal> m_vecOwnNormals;
};

// Hierarchy data of one generated element.
struct SAlembicInstance
{
    int32_t m_nIndex = -1;   // position in the hierarchy, anchor and spine tables
    int32_t m_nLevel = -1;   // 1 below the "Tree" node, parent's level + 1 deeper
    std::string m_sPath;     // unique names of the ancestors and the element, joined by "/"
    std::string m_sSpineText;
    float m_afAnchor[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row-major, translation in row 4
};

class CTreeGeometryAlembicExporter : public CTreeGeometryExporter
{
public:
    CTreeGeometryAlembicExporter();
    ~CTreeGeometryAlembicExporter() override;

    std::string GetExtension() override { return "abc"; }
    std::string GetName() override { return "  Alembic IO"; }
    // Stores the path and geometry (not owned), then WriteArchive.
    bool Export(CTreeGeometry* pGeometry, const std::string& path) override;

    // The whole export: tables, archive, time sampling, material file, frames, clean-up.
    bool WriteArchive();
    // The material file: the target path up to its extension + ".vxmat".
    bool WriteMaterials();
    // Makes sure a record exists for the element (a node, or a chunk's element).
    void GetInstanceRecord(CNode* pNode, const SGeometryChunk* pChunk, std::map<std::string, int32_t>& mapNameCounts);
    // One export object and then its children, for one frame.
    void WriteFrame(const SExportObject& object, CAbcObject& parent, uint32_t uTimeSampling, bool bPositionsOnly,
                    int32_t nFrame);

    // The source of the frames (not owned); null restores the geometry's own animation.
    void SetFrameSource(CExportFrameSource* pSource);

    // The key of a record: an element (a node or a force object) and its sub-index.
    using SElementKey = std::pair<const void*, int32_t>;
    // The element key that the object builder stamps on a chunk's export vertices.
    static uint64_t VertexKeyOf(const SGeometryChunk& chunk);
    // The record of an export vertex's element key (SExportVertex::m_uElementKey), or null.
    const SAlembicInstance* FindRecordOfVertexKey(uint64_t uKey) const;
    const std::map<SElementKey, SAlembicInstance>& GetInstanceRecords() const { return m_mapInstances; }

    // The name as an archive object name: "/" and control bytes dropped, "_" for nothing left,
    // then "_2", "_3" ... until no child of the parent has it.
    static std::string MakeChildName(const CAbcObject& parent, const std::string& name);
    // The path up to the last "." of its file name (the whole path without one).
    static std::string BasePath(const std::string& path);

private:
    void BuildInstanceTables(std::map<std::string, int32_t>& mapNameCounts);
    void WriteMesh(const SExportObject& object, SAlembicObjectSet& set, uint32_t uTimeSampling, bool bPositionsOnly,
                   int32_t nFrame);
    void MakeMesh(const SExportObject& object, SAlembicObjectSet& set, uint32_t uTimeSampling, int32_t nFrame);
    void WriteFaceSets(const SExportObject& object, SAlembicObjectSet& set, uint32_t uTimeSampling, int32_t nFrame);
    void WriteLeafReferences(const SExportObject& object, SAlembicObjectSet& set, uint32_t uTimeSampling);
    void WriteSpineCurves(const SExportObject& object, SAlembicObjectSet& set, uint32_t uTimeSampling, int32_t nFrame);
    void WriteHierarchyParams(CAbcProperty& params, EAbcScope eScope, uint32_t uTimeSampling,
                              const std::vector<uint32_t>& indices, const std::vector<uint16_t>& levels);
    const SAlembicInstance* FindRecord(const SElementKey& key) const;
    const SAlembicInstance* SpineRecord(const SExportObject& object) const;
    LumVector3 ToExportSpace(const LumVector3& p, const SExportObject& object) const;
    void CleanUp();

    CTreeGeometry* m_pGeometry = nullptr;
    CAbcObject* m_pTopObject = nullptr;  // the open archive's top object; null when none is open
    std::vector<LumVector3> m_vecPointPositions;
    std::vector<LumVector3> m_vecPrevPointPositions;
    std::vector<LumVector3> m_vecVelocities;
    std::vector<LumVector3> m_vecSpinePositions;
    std::map<std::string, SAlembicObjectSet> m_mapObjectSets;
    std::map<SElementKey, SAlembicInstance> m_mapInstances;
    std::vector<SElementKey> m_vecInstanceOrder;    // creation order: the tables follow it
    std::map<uint64_t, SElementKey> m_mapVertexKeys;  // export vertex key to record key
    std::vector<std::string> m_vecHierarchyTable;
    std::vector<std::string> m_vecGeometryTypeTable;
    std::vector<LumMatrix4> m_vecAnchorTable;
    std::vector<std::string> m_vecSpineTable;
    float m_fFps = 30.0f;
    // Frame 0's positions of each mesh, until a later frame moved some point.
    std::map<const SExportObject*, std::vector<float>> m_mapFirstPositions;
    bool m_bFramesMoved = false;
    std::unique_ptr<CExportFrameSource> m_pStaticSource;
    CExportFrameSource* m_pFrameSource = nullptr;
};

// The one Alembic exporter (made on first use; the registry files it before its first lookup).
CTreeGeometryAlembicExporter& TheAlembicExporter();
