// Prints the meshes and curves of an Ogawa Alembic archive as text for tools/check_exports.py,
// read through the project's own reader of the file layout (tests/support/OgawaReader.h): the
// archive's metadata, then per PolyMesh its path, its points ("p x y z") and its faces of the
// first sample ("f", the indices of its corner points in the mesh's list, then after a "|" its
// corner normals), and for an animated mesh per later sample k "move k d", the largest distance of
// a point from its place in the first sample. Alembic
// winds faces clockwise; the corners are printed the other way round, as the other formats
// wind them. Positions are the mesh's own (transforms are not applied).
//
//   build/bin/SylvaformAbcDump archive.abc
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/OgawaReader.h"

namespace
{
void PrintMesh(const std::string& path, const SOgawaProperty& geom)
{
    const std::vector<float> points = geom.Find("P")->Values<float>(0);
    const std::vector<int32_t> indices = geom.Find(".faceIndices")->Values<int32_t>(0);
    const std::vector<int32_t> counts = geom.Find(".faceCounts")->Values<int32_t>(0);
    // Normals: an array of values per corner, or a compound of values and their indices.
    std::vector<float> normals;
    std::vector<uint32_t> normalIndices;
    if (const SOgawaProperty* pN = geom.Find("N"))
    {
        if (pN->m_nType == 2)
        {
            normals = pN->Values<float>(0);
        }
        else if (const SOgawaProperty* pVals = pN->Find(".vals"))
        {
            normals = pVals->Values<float>(0);
            if (const SOgawaProperty* pIndices = pN->Find(".indices"))
                normalIndices = pIndices->Values<uint32_t>(0);
        }
    }
    std::printf("mesh %s\n", path.c_str());
    // Motion of an animated mesh: per later sample, the largest move of a point from sample 0.
    const SOgawaProperty* pP = geom.Find("P");
    for (uint32_t k = 1; k < pP->m_uSamples; ++k)
    {
        const std::vector<float> moved = pP->Values<float>(k);
        double dLargest = 0.0;
        for (size_t i = 0; i + 2 < points.size() && i + 2 < moved.size(); i += 3)
        {
            const double dx = moved[i] - points[i], dy = moved[i + 1] - points[i + 1], dz = moved[i + 2] - points[i + 2];
            dLargest = std::max(dLargest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        std::printf("move %u %.6g\n", k, dLargest);
    }
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        std::printf("p %.9g %.9g %.9g\n", points[i], points[i + 1], points[i + 2]);
    size_t corner = 0;
    for (int32_t count : counts)
    {
        if (count < 0 || corner + static_cast<size_t>(count) > indices.size())
            break;
        std::ostringstream line;
        line << "f";
        bool bValid = true;
        for (int32_t k = count - 1; k >= 0; --k)
        {
            const int32_t p = indices[corner + static_cast<size_t>(k)];
            bValid = bValid && p >= 0 && 3 * static_cast<size_t>(p) + 2 < points.size();
            if (bValid)
                line << " " << p;
        }
        std::ostringstream normalLine;
        bool bNormals = !normals.empty();
        for (int32_t k = count - 1; bNormals && k >= 0; --k)
        {
            size_t n = corner + static_cast<size_t>(k);
            if (!normalIndices.empty())
                n = n < normalIndices.size() ? normalIndices[n] : normals.size();
            bNormals = 3 * n + 2 < normals.size();
            if (bNormals)
                normalLine << " " << normals[3 * n] << " " << normals[3 * n + 1] << " " << normals[3 * n + 2];
        }
        if (bValid)
            std::printf("%s%s\n", line.str().c_str(), bNormals ? (" |" + normalLine.str()).c_str() : "");
        corner += static_cast<size_t>(count);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s archive.abc\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    SOgawaArchive archive;
    std::string error;
    if (!file || !ReadOgawaArchive(bytes.str(), archive, error))
    {
        std::printf("%s: %s\n", argv[1], file ? error.c_str() : "cannot be read");
        return 1;
    }
    std::printf("info %s\n", archive.m_sMetaData.c_str());
    std::vector<std::string> paths;
    archive.m_Top.Paths("", paths);
    for (const std::string& path : paths)
    {
        const SOgawaObject* pObject = archive.m_Top.Find(path);
        const SOgawaProperty* pGeom = pObject != nullptr ? pObject->m_Properties.Find(".geom") : nullptr;
        if (pGeom == nullptr)
            continue;
        if (pGeom->Find(".faceCounts") != nullptr && pGeom->Find("P") != nullptr && pGeom->Find(".faceIndices") != nullptr)
            PrintMesh(path, *pGeom);
        else if (const SOgawaProperty* pCounts = pGeom->Find("nVertices"))
            std::printf("curves %s %zu\n", path.c_str(), pCounts->Values<int32_t>(0).size());
    }
    return 0;
}
