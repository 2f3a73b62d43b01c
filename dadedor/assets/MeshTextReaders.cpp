/*
 * Loads a mesh level from a file, choosing the reader by the extension. SMeshLod::LoadFile strips
 * the selection suffix, ReadMeshFile hands the path to a text reader, the XML reader or an
 * installed scene reader, and the reader appends vertices and faces to the level. LoadFile then
 * drops faces with bad indices, turns quads into triangles and grows the box. Readers report no
 * result of their own, so success is judged by what the level holds in the end.
 */
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/MeshFiles.h"
#include "dadedor/assets/MeshLoading.h"
#include "dadedor/assets/ObjParser.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumTextScanner.h"

namespace {

// Reserving beyond this many entries up front is left to growth: a count line is not trusted.
constexpr size_t kMaxReserve = size_t(3) << 20;

float FiniteNumber(const char* pszWord)
{
    // NaN has to be caught first: fmin returns its other operand for NaN, which would turn it into
    // FLT_MAX. Infinities are clamped to the largest finite value of their sign.
    const float f = ParseNumberText(pszWord);
    if (std::isnan(f))
        return 0.0f;
    return std::fmax(-FLT_MAX, std::fmin(FLT_MAX, f));
}

void NormalizeIfNonZero(float* v)
{
    // Computed in double because the square of a component such as 1e30 overflows a float. A zero
    // vector is left alone; (3, 0, 4) becomes (0.6, 0, 0.8).
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (len > 0.0 && std::isfinite(len))
        for (int k = 0; k < 3; ++k)
            v[k] = static_cast<float>(v[k] / len);
}

// Collects the words of the scanner's current line into one buffer.
class CLineWords
{
public:
    // The views point into m_buffer and hold until the next call. They are made after all words
    // are collected, since appending may move the buffer: the words f, 12, 7 give "f127" with ends
    // 1, 3, 4.
    const std::vector<std::string_view>& Read(LumTextScanner& scanner)
    {
        m_buffer.clear();
        m_vEnds.clear();
        while (const char* pszWord = scanner.NextWord())
        {
            m_buffer += pszWord;
            m_vEnds.push_back(m_buffer.size());
        }
        m_vWords.clear();
        size_t nStart = 0;
        for (size_t nEnd : m_vEnds)
        {
            m_vWords.emplace_back(m_buffer.data() + nStart, nEnd - nStart);
            nStart = nEnd;
        }
        return m_vWords;
    }

private:
    std::string m_buffer;
    std::vector<size_t> m_vEnds;
    std::vector<std::string_view> m_vWords;
};

void OpenAndRead(const std::string& path, SMeshLod& level, bool bObj)
{
    LumTextScanner scanner;
    scanner.SetOption1(true);
    scanner.SetOption2(true);
    scanner.SetOption3(true);
    if (!scanner.Open(path.c_str()))
        return;
    if (bObj)
        ReadObj(scanner, level);
    else
        ReadMeshVertexText(scanner, level);
    scanner.Close();
}

std::string UpperExtension(const std::string& path)
{
    std::string ext = TextAfterLast(path, '.');
    // Changes plain ASCII letters alone, so the result does not depend on the locale.
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

} // namespace

void ReadMeshVertexText(LumTextScanner& scanner, SMeshLod& level)
{
    if (!scanner.ReadLine())
        return;
    const char* pszCount = scanner.NextWord();
    // The first line gives the number of triangles, and a fraction is cut off, so 2.7 means 2
    // triangles or 6 corners.
    const double dCount = pszCount ? std::trunc(static_cast<double>(ParseNumberText(pszCount))) : 0.0;
    // Written as a negation so that NaN is refused along with zero and negative counts.
    if (!(dCount >= 1.0))
        return;
    // The cap comes before the conversion, because casting a double that does not fit into an
    // integer type is undefined.
    const size_t nCorners = static_cast<size_t>(std::min(dCount, 1e15)) * 3;
    level.m_vVertices.reserve(level.m_vVertices.size() + std::min(nCorners, kMaxReserve));
    level.m_vIndices.reserve(level.m_vIndices.size() + std::min(nCorners, kMaxReserve));
    const size_t nFirstIndex = level.m_vIndices.size();

    CMeshVertexIndexMap index;
    for (size_t k = 0; k < nCorners && scanner.ReadLine(); ++k)
    {
        // Words missing at the end of a line keep these defaults: zeros, and white for the colour.
        float afValues[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
        int nWords = 0;
        while (nWords < 13)
        {
            const char* pszWord = scanner.NextWord();
            if (!pszWord)
                break;
            afValues[nWords++] = FiniteNumber(pszWord);
        }
        if (nWords < 8)
            LumSysApp::PrintMessage("<error> Invalid mesh vertex data on line %d\n", static_cast<int>(k + 2));
        SMeshVertex v;
        std::copy(afValues, afValues + 3, v.m_afPosition);
        std::copy(afValues + 3, afValues + 6, v.m_afNormal);
        std::copy(afValues + 6, afValues + 8, v.m_afTexcoord);
        std::copy(afValues + 8, afValues + 10, v.m_afTexcoord2);
        std::copy(afValues + 10, afValues + 13, v.m_afColor);
        // Done before the look-up, so corners whose normals differ in length alone can merge into
        // one vertex.
        NormalizeIfNonZero(v.m_afNormal);
        SMeshLod::GrowBox(level.m_afOrigExtents, v.m_afPosition);
        level.m_vIndices.push_back(index.Add(v, level.m_vVertices));
    }
    // Only complete triangles remain.
    level.m_vIndices.resize(nFirstIndex + (level.m_vIndices.size() - nFirstIndex) / 3 * 3);
}

// The mesh must already have a level 0. True means that the file could be opened, not that it held
// any triangles.
bool ReadMeshVertexFile(const std::string& fileName, SMeshAsset& mesh)
{
    if (fileName.empty())
        return false;
    LumTextScanner scanner;
    scanner.SetOption1(true);
    scanner.SetOption2(true);
    scanner.SetOption3(true);
    if (!scanner.Open(fileName.c_str()))
        return false;
    ReadMeshVertexText(scanner, mesh.m_vLods[0]);
    scanner.Close();
    return true;
}

void ReadObj(LumTextScanner& scanner, SMeshLod& level)
{
    std::string path, selection;
    SplitMeshFilename(level.m_sFilename, path, selection);
    CObjParser parser(level, selection);
    CLineWords words;
    while (scanner.ReadLine())
    {
        // When AddLine returns false, reading ends at once and neither Finish nor the warning
        // below is reached.
        if (!parser.AddLine(words.Read(scanner)))
            return;
    }
    parser.Finish();
    if (parser.GetSkippedFaceCount() > 0)
        LumSysApp::PrintMessage("<warning>Mesh [%s]: %zu faces name positions that do not exist; skipped.\n",
                                path.c_str(), parser.GetSkippedFaceCount());
}

namespace
{
// Atomic, so a reader can be installed while another thread loads a mesh. It is null until then,
// and files with other extensions leave the level unchanged.
std::atomic<MeshSceneReader> g_pfnSceneReader{nullptr};
}  // namespace

void InstallMeshSceneReader(MeshSceneReader pfnReader)
{
    g_pfnSceneReader.store(pfnReader);
}

void ReadMeshFile(SMeshLod& level, const std::string& path)
{
    const std::string ext = UpperExtension(path);
    if (ext == "VXM" || ext == "OBJ")
        OpenAndRead(path, level, ext == "OBJ");
    else if (ext == "XML")
        ReadRawMesh(level);
    else if (const MeshSceneReader pfnReader = g_pfnSceneReader.load())
        pfnReader(level, path);
}

bool SMeshLod::LoadFile()
{
    if (m_sFilename.empty())
        return false;
    // The extension and the file come from the path before a selection suffix.
    std::string path, selection;
    SplitMeshFilename(m_sFilename, path, selection);
    ReadMeshFile(*this, path);
    // Bad faces go first, so that the triangles made from quads in the next step refer to existing
    // vertices.
    DropFacesOutsideVertices(*this);
    AppendTrianglesFromQuads();
    m_vQuadIndices.clear();
    // Every vertex counts for the box, including those that no triangle uses.
    for (const SMeshVertex& v : m_vVertices)
        GrowBox(m_afExtents, v.m_afPosition);
    return !m_vVertices.empty() && !m_vIndices.empty();
}
