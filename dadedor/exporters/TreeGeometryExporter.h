#pragma once
// The exporter interface and its two registries (plain exports and game-engine exports), keyed
// by the lower-case file extension. The registries do not own the exporters; they are made on
// first use and never freed. All registry operations run on the GUI thread or during static
// initialisation; no lock.
//
// The built-in exporters are objects of their own source files that the registry names
// directly (see BuiltInExporters.cpp), so linking the static library always keeps them and
// they are registered before the first lookup, whatever the link order.
#include <string>

class CTreeGeometry;
class CExportMeshDialog;
class CExportMeshDialogGame;

class CTreeGeometryExporter
{
public:
    CTreeGeometryExporter() = default;
    CTreeGeometryExporter(const CTreeGeometryExporter&) = delete;
    CTreeGeometryExporter& operator=(const CTreeGeometryExporter&) = delete;
    virtual ~CTreeGeometryExporter() = default;

    // True files the exporter in the game registry.
    virtual bool IsGameExporter() { return false; }
    // The file extension served, without the dot, in lower case.
    virtual std::string GetExtension() = 0;
    // The display name; leading blanks order the file-dialog list.
    virtual std::string GetName() = 0;
    // Adapt the export dialogs before they are shown; false runs the export without showing.
    virtual bool PrepareGameDialog(CExportMeshDialogGame* pDialog) { return true; }
    virtual bool PrepareDialog(CExportMeshDialog* pDialog) { return true; }
    // True makes a game export group its objects by kind.
    virtual bool UsesKindGrouping() { return false; }
    // Writes the finished geometry to the path; true on success. A failure or a cancel leaves
    // no file at the path that could pass for a finished export. The geometry is not owned and
    // not kept after the call.
    virtual bool Export(CTreeGeometry* pGeometry, const std::string& path) = 0;
    // True when Export reads nothing of the model's meshes, only the finished export objects
    // (the geometry may then free each mesh once it is copied).
    virtual bool WritesExportObjectsOnly() { return false; }
    // True when Export reads of each export vertex its position, normal and texture coordinates
    // alone (SExportObject::GetVertexPosition and the like): the geometry may then keep the
    // vertices in their basic form (SExportBasicVertex).
    virtual bool ReadsVertexBasicsOnly() { return false; }

protected:
    std::string m_sTargetPath;  // the path of the export in progress (built-in exporters)
};

// Files the exporter under the extension (as given) in the registry its IsGameExporter
// chooses, replacing an entry already there. A null exporter is ignored.
void RegisterExporter(CTreeGeometryExporter* pExporter, const std::string& extension);
// Removes the extension's entry when it names this exporter, in either registry; nothing when
// another exporter (or none) holds the extension.
void UnregisterExporter(CTreeGeometryExporter* pExporter, const std::string& extension);

// The lookup key of a path: the text after its last "." with ASCII letters lower-cased,
// empty when the path has no ".".
std::string GetExporterKey(const std::string& path);
// The exporter filed under the path's key in the plain or the game registry, or null.
CTreeGeometryExporter* FindExporter(const std::string& path);
CTreeGeometryExporter* FindGameExporter(const std::string& path);

// The export file-dialog filter: "Name (*.ext)" entries, sorted by full text in byte order,
// leading blanks then removed, joined by ";;". The plain filter holds the engine file's entry
// "Sylvaform Engine (*.vxe)" unless bEngineFile is false (the command line, which cannot write it).
std::string GetExporterFileFilter(bool bGame, bool bEngineFile = true);
// Display names of the game exporters (leading blanks kept), sorted in byte order, joined by ";".
std::string GetGameExporterNames();
