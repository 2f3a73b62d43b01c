#pragma once
// The Wavefront OBJ exporter: writes the finished export object tree as an OBJ text file with
// an MTL material library and the program's material file (.vxmat, with the textures) beside it.
// One static mesh: no animation, bones, spines or leaf references.
//
// One instance for the program's life (TheOBJExporter), registered under "obj" in the plain
// registry. GUI thread only. Each file is written to a temporary file and put in place only when
// it is complete, so a failed or cancelled export leaves no partial file behind (an existing file
// of the same name stays as it was); Export then answers false.
#include <cstdint>
#include <string>

#include "dadedor/exporters/TreeGeometryExporter.h"

class LumSaveFile;
struct SExportObject;

class CTreeGeometryOBJExporter : public CTreeGeometryExporter
{
public:
    CTreeGeometryOBJExporter();
    ~CTreeGeometryOBJExporter() override;

    std::string GetExtension() override { return "obj"; }
    std::string GetName() override { return "   Wavefront OBJ"; }
    // Stores the path and geometry (not owned), then WriteFile.
    bool Export(CTreeGeometry* pGeometry, const std::string& path) override;
    bool WritesExportObjectsOnly() override { return true; }
    bool ReadsVertexBasicsOnly() override { return true; }

    // The material files, then the OBJ file. False on any failure or a cancel.
    bool WriteFile();
    // The .vxmat file (with the textures) and the .mtl file. False on a failure or a cancel.
    bool WriteMtlFile();

    // The OBJ "Ns" value of a gloss value, in [1, 128].
    static float SpecularExponent(float fGloss);

private:
    // Writes the object and then its children, depth first; false when cancelled.
    bool WriteObject(const SExportObject& object, std::string& buffer);
    // Prints why the file failed (outside a save group, whose owner reports); answers false.
    bool ReportFileError(const LumSaveFile& file) const;

    CTreeGeometry* m_pGeometry = nullptr;
    LumSaveFile* m_pFile = nullptr;  // the open OBJ file while the geometry is written
    int32_t m_nPointBase = 1;
    int32_t m_nVertexBase = 1;
};

// The one OBJ exporter (made on first use; the registry files it before its first lookup).
CTreeGeometryOBJExporter& TheOBJExporter();
