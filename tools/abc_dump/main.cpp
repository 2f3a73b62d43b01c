// Prints the meshes and curves of an Ogawa Alembic archive as text for tools/check_exports.py,
// read through the project's own reader of the file layout (tests/support/OgawaReader.h): the
// archive's metadata, then per PolyMesh its path, its points ("p x y z") and its faces of the
// first sample ("f", the indices of its corner points in the mesh's list, then after a "|" its
// corner normals), and for an animated mesh per later sample k "move k d", the largest distance of
// a point from its place in the first sample, and "winding k a e", the faces of that sample wound
// against the normals it holds then (a, by the checker's rule: the cosine between the face's
// normal and the sum of its corner normals below -0.1) and edge-on to them (e). Alembic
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
// Sample k of the property, or its last one when it has fewer.
template <class T>
std::vector<T> ValuesAt(const SOgawaProperty& property, uint32_t k)
{
    return property.Values<T>(property.m_uSamples == 0 ? 0 : std::min(k, property.m_uSamples - 1));
}

// The normals of sample k: an array of values per corner, or a compound of values and their
// indices (none without normals).
void NormalsAt(const SOgawaProperty& geom, uint32_t k, std::vector<float>& normals, std::vector<uint32_t>& normalIndices)
{
    normals.clear();
    normalIndices.clear();
    if (const SOgawaProperty* pN = geom.Find("N"))
    {
        if (pN->m_nType == 2)
        {
            normals = ValuesAt<float>(*pN, k);
        }
        else if (const SOgawaProperty* pVals = pN->Find(".vals"))
        {
            normals = ValuesAt<float>(*pVals, k);
            if (const SOgawaProperty* pIndices = pN->Find(".indices"))
                normalIndices = ValuesAt<uint32_t>(*pIndices, k);
        }
    }
}

// Faces wound against their corner normals and edge-on to them, as tools/check_exports.py
// counts them (faces without area and faces without normals aside).
void CountWinding(const std::vector<float>& points, const std::vector<int32_t>& indices,
                  const std::vector<int32_t>& counts, const std::vector<float>& normals,
                  const std::vector<uint32_t>& normalIndices, size_t& uAgainst, size_t& uEdgeOn)
{
    uAgainst = uEdgeOn = 0;
    size_t corner = 0;
    for (int32_t count : counts)
    {
        if (count < 0 || corner + static_cast<size_t>(count) > indices.size())
            break;
        double g[3] = {0, 0, 0}, t[3] = {0, 0, 0}, dLongest = 0.0;
        bool bValid = !normals.empty();
        for (int32_t k = 0; bValid && k < count; ++k)
        {
            const size_t c0 = corner + static_cast<size_t>(k), c1 = corner + static_cast<size_t>((k + 1) % count);
            const int32_t a = indices[c0], b = indices[c1];
            size_t n = normalIndices.empty() ? c0 : (c0 < normalIndices.size() ? normalIndices[c0] : normals.size());
            bValid = a >= 0 && b >= 0 && 3 * static_cast<size_t>(std::max(a, b)) + 2 < points.size() &&
                     3 * n + 2 < normals.size();
            if (!bValid)
                break;
            const float* p = &points[3 * static_cast<size_t>(a)];
            const float* q = &points[3 * static_cast<size_t>(b)];
            g[0] += (double(p[1]) - q[1]) * (double(p[2]) + q[2]);
            g[1] += (double(p[2]) - q[2]) * (double(p[0]) + q[0]);
            g[2] += (double(p[0]) - q[0]) * (double(p[1]) + q[1]);
            dLongest = std::max(dLongest, (double(p[0]) - q[0]) * (double(p[0]) - q[0]) +
                                              (double(p[1]) - q[1]) * (double(p[1]) - q[1]) +
                                              (double(p[2]) - q[2]) * (double(p[2]) - q[2]));
            for (int j = 0; j < 3; ++j)
                t[j] += normals[3 * n + static_cast<size_t>(j)];
        }
        corner += static_cast<size_t>(count);
        const double dG = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        const double dT = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (!bValid || dLongest == 0.0 || dG <= 1e-6 * dLongest)
            continue;
        // Alembic winds clockwise: the face's normal is the other way round.
        const double dCos = dT > 0.0 ? -(g[0] * t[0] + g[1] * t[1] + g[2] * t[2]) / (dG * dT) : 0.0;
        if (dCos < -0.1)
            ++uAgainst;
        else if (dCos < 0.1)
            ++uEdgeOn;
    }
}

void PrintMesh(const std::string& path, const SOgawaProperty& geom)
{
    const std::vector<float> points = geom.Find("P")->Values<float>(0);
    const std::vector<int32_t> indices = geom.Find(".faceIndices")->Values<int32_t>(0);
    const std::vector<int32_t> counts = geom.Find(".faceCounts")->Values<int32_t>(0);
    std::vector<float> normals;
    std::vector<uint32_t> normalIndices;
    NormalsAt(geom, 0, normals, normalIndices);
    std::printf("mesh %s\n", path.c_str());
    // An animated mesh: per later sample, the largest move of a point from sample 0, and the
    // faces of that sample against the normals it holds.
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
        std::vector<float> movedNormals;
        std::vector<uint32_t> movedIndices;
        NormalsAt(geom, k, movedNormals, movedIndices);
        size_t uAgainst = 0, uEdgeOn = 0;
        CountWinding(moved, ValuesAt<int32_t>(*geom.Find(".faceIndices"), k), ValuesAt<int32_t>(*geom.Find(".faceCounts"), k),
                     movedNormals, movedIndices, uAgainst, uEdgeOn);
        std::printf("winding %u %zu %zu\n", k, uAgainst, uEdgeOn);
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
