/*
 * Writes the export object tree as Wavefront OBJ text, with a .vxmat and an .mtl material file
 * beside it. Export keeps the path and geometry in members for WriteFile, which runs WriteMtlFile
 * first and opens the OBJ only when that succeeded. WriteObject then walks the tree depth first,
 * adding lines to one shared buffer that Flush empties into the file behind m_pFile. The two index
 * bases run on from object to object, because OBJ numbers its elements across the whole file. A
 * false from a write or a cancel ends the walk, and the open file is discarded instead of
 * committed.
 */
#include "dadedor/exporters/TreeGeometryOBJExporter.h"

#include <cmath>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSaveFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// 1,048,576 bytes. The size is tested after a record has been appended, so the buffer can pass
// this mark by that record.
constexpr size_t kFlushBytes = 1 << 20;

// The path up to, not including, its last "." (all of it without one).
std::string BasePath(const std::string& path)
{
    // Only the last dot counts: "out/oak.v2.obj" gives "out/oak.v2", to which the callers add
    // ".mtl" or ".vxmat".
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string FileNameOf(const std::string& path)
{
    // Both separators are accepted, so "out\trees/oak.obj" gives "oak.obj".
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void AppendReal(std::string& out, float f)
{
    out += LumPrintG(static_cast<double>(f));
}

// The tag brings its own trailing blank ("v ", "vn "), as none is added before the first number.
void AppendTriple(std::string& out, const char* pszTag, const LumVector3& v)
{
    out += pszTag;
    AppendReal(out, v.x);
    out += ' ';
    AppendReal(out, v.y);
    out += ' ';
    AppendReal(out, v.z);
    out += '\n';
}

// With bAlways false, a buffer below the limit is left alone and counts as success. Otherwise the
// buffer is emptied even when the write failed, so after a false its text is gone and the file
// can't be completed.
bool Flush(LumSaveFile& file, std::string& buffer, bool bAlways)
{
    if (!bAlways && buffer.size() < kFlushBytes)
        return true;
    const bool bWritten = file.Write(buffer.data(), buffer.size());
    buffer.clear();
    return bWritten;
}
}  // namespace

CTreeGeometryOBJExporter& TheOBJExporter()
{
    static CTreeGeometryOBJExporter s_Exporter;
    return s_Exporter;
}

CTreeGeometryOBJExporter::CTreeGeometryOBJExporter()
{
}

CTreeGeometryOBJExporter::~CTreeGeometryOBJExporter()
{
    // The exporter is a function-local static, so this runs at program exit and takes the entry
    // for "obj" out of the registry.
    UnregisterExporter(this, "obj");
}

bool CTreeGeometryOBJExporter::Export(CTreeGeometry* pGeometry, const std::string& path)
{
    m_sTargetPath = path;
    m_pGeometry = pGeometry;
    if (m_pGeometry == nullptr)
        return false;
    return WriteFile();
}

// Turns a gloss value into an "Ns" exponent: 252 * (1 / r² - 1) + 1 with r = 1 - gloss, held to
// 1..128. Gloss 0 gives 1, gloss 0.1 gives about 60.1, and gloss 0.5 gives 757, which is cut to
// 128.
float CTreeGeometryOBJExporter::SpecularExponent(float fGloss)
{
    float r = 1.0f - fGloss;
    // Keeps the division below finite for a gloss of 1 or more. The negated comparison is also
    // true for NaN, which therefore ends at 128.
    if (!(r > 0.001f))
        r = 0.001f;
    float n = 1.0f / (r * r);
    n -= 1.0f;
    n *= 2.0f;
    n *= 126.0f;
    n += 1.0f;
    if (!(n < 128.0f))
        n = 128.0f;
    else if (!(n > 1.0f))
        n = 1.0f;
    return n;
}

bool CTreeGeometryOBJExporter::WriteFile()
{
    SetExportMessage("Exporting Materials");
    if (!WriteMtlFile() || IsExportCancelled())
        return false;

    SetExportMessage("Exporting geometry");
    LumSaveFile file;
    file.JoinGroup(m_pGeometry->m_pSaveGroup);
    if (!file.Open(m_sTargetPath))
        return ReportFileError(file);
    // Lines are flushed once the buffer holds kFlushBytes: room for that and a last line keeps
    // the buffer from doubling.
    std::string buffer;
    buffer.reserve(kFlushBytes + 64 * 1024);
    buffer += "# Wavefront Object File\n# Generated using Sylvaform tools\n\n";
    // Names the .mtl without its folder, so the pair can be moved together. The name has to match
    // the one WriteMtlFile builds from the same base.
    buffer += "mtllib " + FileNameOf(BasePath(m_sTargetPath)) + ".mtl\n\n";

    // Points at a local, so it is valid only during the WriteObject walk and is reset right after
    // it.
    m_pFile = &file;
    // OBJ indices start at 1. Points ("v") and vertices ("vt", "vn") need separate bases because
    // an object can have different numbers of each.
    m_nPointBase = 1;
    m_nVertexBase = 1;
    const bool bComplete = WriteObject(m_pGeometry->m_RootObject, buffer);
    m_pFile = nullptr;
    // A cancelled file is never put in place: it would pass for a finished export.
    if (!bComplete || !Flush(file, buffer, true))
    {
        file.Discard();
        return bComplete ? ReportFileError(file) : false;
    }
    return file.Commit() || ReportFileError(file);
}

// The result is false in every case, so callers can return it directly, as in "Commit() ||
// ReportFileError(file)".
bool CTreeGeometryOBJExporter::ReportFileError(const LumSaveFile& file) const
{
    // In a group the export manager reports the group's first failure.
    if (m_pGeometry->m_pSaveGroup == nullptr && !file.GetError().empty())
        LumSysApp::PrintMessage("<error> The export failed: %s.\n", file.GetError().c_str());
    return false;
}

bool CTreeGeometryOBJExporter::WriteMtlFile()
{
    SetExportMessage("Exporting materials");
    const std::string base = BasePath(m_sTargetPath);
    if (!m_pGeometry->WriteMaterialFile(base + ".vxmat", m_sTargetPath, nullptr, false))
        return false;

    LumSaveFile file;
    file.JoinGroup(m_pGeometry->m_pSaveGroup);
    if (!file.Open(base + ".mtl"))
        return ReportFileError(file);
    // The whole material text is collected in memory and written once after the loop, so a cancel
    // in the loop has only an empty temporary file to discard.
    std::string buffer = "# Wavefront Object Material File\n# Generated using Sylvaform tools\n\n";
    for (const auto& entry : m_pGeometry->m_mapMaterialNames)
    {
        const SMaterialAsset& material = *entry.second;
        buffer += "newmtl " + material.m_sName + "\n";
        const SMaterialMap& colour = material.m_aMaps[MAP_COLOR];
        const SMaterialMap& opacity = material.m_aMaps[MAP_OPACITY];
        const SMaterialMap& normal = material.m_aMaps[MAP_NORMAL];
        const SMaterialMap& specular = material.m_aMaps[MAP_SPECULAR];
        // Only the maps the material has: a line without a file name makes readers look for
        // a texture called "" (or drop the material). The diffuse colour is white under a
        // colour map, which it multiplies, and the slot's colour without one.
        auto hasFile = [](const SMaterialMap& map) { return map.Has(MAP_TEX_ENABLED) && !map.m_sTexFilename.empty(); };
        if (hasFile(colour))
            buffer += "Kd 1 1 1\n";
        else
            buffer += "Kd " + LumPrintG(colour.m_fColorX) + " " + LumPrintG(colour.m_fColorY) + " " +
                      LumPrintG(colour.m_fColorZ) + "\n";
        // A map line is its key, then its options, then the file name, which runs to the end of
        // the line (readers take a name with blanks whole, and an option after it as part of it).
        if (hasFile(colour))
            buffer += "map_Kd " + colour.m_sTexFilename + "\n";
        if (hasFile(specular))
            buffer += "map_Ks " + specular.m_sTexFilename + "\n";
        if (hasFile(opacity))
            buffer += "map_d " + opacity.m_sTexFilename + "\n";
        if (hasFile(normal))
        {
            // The normal map goes out under both keys, so a reader that knows just one of them
            // still finds it.
            buffer += "map_bump " + normal.m_sTexFilename + "\n";
            buffer += "bump -bm 1 " + normal.m_sTexFilename + "\n";
        }
        // Only the X component of the gloss slot's colour is used; a gloss texture has no effect
        // here.
        buffer += "Ns " + LumPrintG(SpecularExponent(material.m_aMaps[MAP_GLOSS].m_fColorX)) + "\n";
        buffer += "illum 2\n\n\n";
        StepExportProgress();
        if (IsExportCancelled())
        {
            file.Discard();
            return false;
        }
    }
    if (!file.Write(buffer.data(), buffer.size()))
    {
        file.Discard();
        return ReportFileError(file);
    }
    return file.Commit() || ReportFileError(file);
}

bool CTreeGeometryOBJExporter::WriteObject(const SExportObject& object, std::string& buffer)
{
    if (IsExportCancelled())
        return false;
    const LumMatrix3& matrix = m_pGeometry->m_matExport;
    if (object.GetVertexCount() != 0)
    {
        const int32_t nVertices = static_cast<int32_t>(object.GetVertexCount());
        for (int32_t nPoint : object.m_vecPoints)
        {
            // An index outside the vertex array still writes a point, at the origin. Skipping it
            // would shift the number of each later "v" line and break the face indices.
            const LumVector3 p = nPoint >= 0 && nPoint < nVertices ? object.GetVertexPosition(static_cast<size_t>(nPoint))
                                                                   : LumVector3{};
            AppendTriple(buffer, "v ", matrix.Transform(p));
            if (!Flush(*m_pFile, buffer, false))
                return false;
        }
        for (size_t i = 0; i < static_cast<size_t>(nVertices); ++i)
        {
            LumVector3 n = matrix.Transform(object.GetVertexNormal(i));
            const float lengthSquared = n.x * n.x + n.y * n.y + n.z * n.z;
            // The export matrix may change the length, so the normal is scaled back to 1. A zero
            // normal is written as it is, which avoids dividing by zero.
            if (lengthSquared != 0.0f)
                n *= 1.0f / std::sqrt(lengthSquared);
            AppendTriple(buffer, "vn ", n);
            const float* pTexCoords = object.GetVertexTexCoords(i);
            buffer += "vt ";
            AppendReal(buffer, pTexCoords[0]);
            buffer += ' ';
            AppendReal(buffer, pTexCoords[1]);
            buffer += '\n';
            if (!Flush(*m_pFile, buffer, false))
                return false;
        }
        buffer += "g " + object.m_sName + "SG\n";
        for (const auto& group : object.m_mapFaces)
        {
            const auto material = m_pGeometry->m_mapMaterials.find(group.first);
            buffer += "usemtl " + (material != m_pGeometry->m_mapMaterials.end() ? material->second.m_sName : "") + "\n";
            buffer += "s 1\n\n";
            for (const SExportFace& face : group.second)
            {
                buffer += "f ";
                const int nCorners = face.IsQuad() ? 4 : 3;
                for (int k = 0; k < nCorners; ++k)
                {
                    // One number serves for both "vt" and "vn", since the loop above writes one of
                    // each per vertex. If earlier objects wrote 8 points and 24 vertices, point 0
                    // and vertex 0 of this object become "9/25/25".
                    const std::string vertex = LumPrintInt(face.m_anVertices[k] + m_nVertexBase);
                    buffer += LumPrintInt(face.m_anPoints[k] + m_nPointBase);
                    buffer += '/';
                    buffer += vertex;
                    buffer += '/';
                    buffer += vertex;
                    buffer += ' ';
                }
                buffer += '\n';
                if (!Flush(*m_pFile, buffer, false))
                    return false;
                StepExportProgress();
                if (IsExportCancelled())
                    return false;
            }
            buffer += '\n';
        }
        // Moved on only after the faces, which still need this object's bases, and by exactly the
        // number of lines written above. An object without vertices writes nothing and leaves both
        // unchanged.
        m_nPointBase += static_cast<int32_t>(object.m_vecPoints.size());
        m_nVertexBase += nVertices;
        buffer += "\n\n";
    }
    CExportManager::GetInstance()->StepProgress();
    for (const SExportObject* pChild : object.m_vecChildren)
        if (pChild != nullptr && !WriteObject(*pChild, buffer))
            return false;
    return true;
}
