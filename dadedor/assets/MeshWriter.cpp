/*
 * Turns one level of a mesh into text and saves it, either as a Wavefront OBJ or, for the
 * extension VXM in any letter case, as a flat list of triangle corners. The anonymous helpers
 * append numbers and face corners to a single string. WriteObj builds that string completely and
 * hands it to the file in one write, so a failure leaves the earlier file of that name in place.
 */
#include <QtCore/QSaveFile>

#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/Assets.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

void AppendG(std::string& out, float f, const char* pszAfter)
{
    out += LumPrintG(static_cast<double>(f));
    out += pszAfter;
}

void AppendCorner(std::string& out, uint32_t i, bool bFirst)
{
    // OBJ counts from 1, so index 4 is written as 5/5/5. The sum is made in 64 bits so the largest
    // 32-bit index does not wrap to 0. One number serves position, texture and normal because
    // WriteObj emits a v, vn and vt line for each vertex, in step.
    const std::string n = LumPrintInt(static_cast<long long>(i) + 1);
    if (!bFirst)
        out += ' ';
    out += n;
    out += '/';
    out += n;
    out += '/';
    out += n;
}

} // namespace

bool CAssets::WriteObj(const SMeshAsset& mesh, int nLevel, const std::string& fileName) const
{
    // The range test also covers a mesh without levels, so m_vLods[0] exists further down.
    if (fileName.empty() || nLevel < 0 || nLevel >= static_cast<int>(mesh.m_vLods.size()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A return
    // before that discards the temporary file.
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly))
    {
        LumSysApp::PrintMessage("<error> Could not save file [%s]\n", fileName.c_str());
        return false;
    }
    const SMeshLod& lod = mesh.m_vLods[nLevel];
    // Positions are multiplied back by the original scale. Levels above 0 use their own scale only
    // when the mesh is unitized; otherwise level 0's scale serves all of them. Normals are
    // directions and stay unscaled.
    const float s = (mesh.m_bUnitized && nLevel != 0) ? lod.m_fOrigScale : mesh.m_vLods[0].m_fOrigScale;
    std::string ext = TextAfterLast(fileName, '.');
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');

    std::string out;
    const size_t nVertices = lod.m_vVertices.size();
    if (ext == "VXM")
    {
        out += LumPrintInt(static_cast<long long>(lod.m_vIndices.size() / 3));
        out += '\n';
        // Vertices are repeated for each corner here, with no index list: 13 numbers a line, in
        // the order position, normal, two texture pairs, color.
        for (uint32_t i : lod.m_vIndices)
        {
            if (i >= nVertices)
                continue;
            const SMeshVertex& v = lod.m_vVertices[i];
            for (int k = 0; k < 3; ++k)
                AppendG(out, v.m_afPosition[k] * s, " ");
            for (int k = 0; k < 3; ++k)
                AppendG(out, v.m_afNormal[k], " ");
            AppendG(out, v.m_afTexcoord[0], " ");
            AppendG(out, v.m_afTexcoord[1], " ");
            AppendG(out, v.m_afTexcoord2[0], " ");
            AppendG(out, v.m_afTexcoord2[1], " ");
            AppendG(out, v.m_afColor[0], " ");
            AppendG(out, v.m_afColor[1], " ");
            AppendG(out, v.m_afColor[2], "\n");
        }
    }
    else
    {
        for (const SMeshVertex& v : lod.m_vVertices)
        {
            out += "v ";
            AppendG(out, v.m_afPosition[0] * s, " ");
            AppendG(out, v.m_afPosition[1] * s, " ");
            AppendG(out, v.m_afPosition[2] * s, "\n");
            out += "vn ";
            AppendG(out, v.m_afNormal[0], " ");
            AppendG(out, v.m_afNormal[1], " ");
            AppendG(out, v.m_afNormal[2], "\n");
            out += "vt ";
            AppendG(out, v.m_afTexcoord[0], " ");
            AppendG(out, v.m_afTexcoord[1], "\n");
        }
        // Leaf geometry is written from the quad list alone, other models from the triangle list
        // alone.
        if (m_pModel && m_pModel->GetLeafGeometryType())
        {
            for (size_t q = 0; q + 3 < lod.m_vQuadIndices.size(); q += 4)
            {
                const uint32_t* c = &lod.m_vQuadIndices[q];
                out += "f ";
                AppendCorner(out, c[0], true);
                AppendCorner(out, c[1], false);
                AppendCorner(out, c[2], false);
                // A quad whose last two corners are equal is a triangle: 5, 6, 7, 7 becomes a face
                // with the three corners 6, 7 and 8.
                if (c[3] != c[2])
                    AppendCorner(out, c[3], false);
                out += '\n';
            }
        }
        else
        {
            for (size_t t = 0; t + 2 < lod.m_vIndices.size(); t += 3)
            {
                out += "f ";
                AppendCorner(out, lod.m_vIndices[t], true);
                AppendCorner(out, lod.m_vIndices[t + 1], false);
                AppendCorner(out, lod.m_vIndices[t + 2], false);
                out += '\n';
            }
        }
    }
    if (file.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()) || !file.commit())
    {
        LumSysApp::PrintMessage("<error> Could not save file [%s]\n", fileName.c_str());
        return false;
    }
    return true;
}
