#pragma once
// The raw XML exporter: writes the finished export geometry of one tree as one XML file that
// outside programs read (and that custom exporters hand to their programs): the materials, the
// meshes that leaf references instance, every export object with its points, vertices, faces
// by material, leaf references and spine, and the bones. Element and attribute names, their
// order, the list layout and the number forms are a contract with those programs.
//
// One instance for the program's life (TheRawExporter), registered under "xml" in the plain
// registry. GUI thread only. The file is written beside its target and put in place only when
// it is complete: a cancel, a write error or a failed material step answers false and leaves
// the target as it was (an earlier file of that name keeps its bytes). Texture files that the
// material step wrote beside the target stay.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "dadedor/exporters/TreeGeometryExporter.h"
#include "lumcommon_source/LumXMLStreamWriter.h"

struct SExportObject;
struct SGeometryChunk;

class CTreeGeometryRawExporter : public CTreeGeometryExporter
{
public:
    CTreeGeometryRawExporter();
    ~CTreeGeometryRawExporter() override;

    std::string GetExtension() override { return "xml"; }
    std::string GetName() override { return "Sylvaform Raw XML"; }
    // Stores the path and the geometry (not owned), then WriteFile.
    bool Export(CTreeGeometry* pGeometry, const std::string& path) override;

    // Writes the whole file; true when it was written to its end and put in place.
    bool WriteFile();
    // The "Meshes" element: one "Mesh" per distinct (mesh asset, material) of the leaf chunks
    // whose mesh asset exists, ids 1, 2, ... in order of first appearance. Refills the mesh id
    // table.
    void WriteMeshes(LumXMLStreamWriter& writer, CTreeGeometry& geometry, bool bTangentFrame);
    // One "Object" element, then those of its children (depth first). False when a cancel was
    // reported; the object or child in progress is then left unfinished.
    bool WriteObject(LumXMLStreamWriter& writer, const SExportObject& object, const SExportObject* pParent,
                     CTreeGeometry& geometry, bool bBones);
    // The "Bones" element, one empty "Bone" per bone in ascending id.
    void WriteBones(LumXMLStreamWriter& writer, CTreeGeometry& geometry);

private:
    CTreeGeometry* m_pGeometry = nullptr;
    LumXMLStreamWriter m_Writer;
    // (mesh asset id, material id) to the id of its "Mesh" element; kept between exports.
    std::map<std::pair<int32_t, int32_t>, int32_t> m_mapMeshIds;
};

// The one raw XML exporter (made on first use; the registry files it before its first lookup).
CTreeGeometryRawExporter& TheRawExporter();
