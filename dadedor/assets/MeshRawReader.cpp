#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/MeshFiles.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

// The list texts of a child element; empty when the child is missing.
std::string ListText(LumMasterXMLInterface& xml, const char* pszName)
{
    return xml.ReadChildString(pszName, std::string());
}

// A count read from the file, bounded by the longest of its lists: a list of n numbers needs at
// least 2n - 1 characters, so a larger count could only add entries that keep their defaults.
// Larger counts are cut there (with a warning) so that a hostile count cannot allocate without
// limit.
size_t BoundedCount(int nCount, size_t nLongestText, size_t nPerItem, const std::string& path)
{
    if (nCount <= 0)
        return 0;
    const size_t nBound = (nLongestText + 1) / 2 / nPerItem + 1;
    if (static_cast<size_t>(nCount) <= nBound)
        return static_cast<size_t>(nCount);
    LumSysApp::PrintMessage("<warning>Mesh [%s]: a count of %d exceeds its data; %zu read.\n", path.c_str(), nCount,
                            nBound);
    return nBound;
}

struct SRawObjectReader
{
    SRawObjectReader(LumMasterXMLInterface& xml, SMeshLod& level, const std::string& path,
                     std::map<int, int>& materialNumbers)
        : m_xml(xml), m_level(level), m_path(path), m_materialNumbers(materialNumbers)
    {
    }

    LumMasterXMLInterface& m_xml;
    SMeshLod& m_level;
    const std::string& m_path;
    std::map<int, int>& m_materialNumbers;
    std::vector<float> m_vPoints;
    size_t m_nFirstVertex = 0;
    size_t m_nVertexCount = 0;
    float m_afOffset[3] = {0.0f, 0.0f, 0.0f};
    size_t m_nSkipped = 0;

    void ReadPoints()
    {
        if (!m_xml.GoToChild("Points"))
            return;
        const std::string x = ListText(m_xml, "X"), y = ListText(m_xml, "Y"), z = ListText(m_xml, "Z");
        const size_t P = BoundedCount(m_xml.ReadAttributeInt("Count", 0), std::max({x.size(), y.size(), z.size()}), 1,
                                      m_path);
        if (P > 0)
        {
            m_vPoints.assign(P * 3, 0.0f);
            ParseFloatList(x, &m_vPoints[0], 12, P);
            ParseFloatList(y, &m_vPoints[1], 12, P);
            ParseFloatList(z, &m_vPoints[2], 12, P);
        }
        m_xml.GoToParent();
    }

    void ReadVertices()
    {
        if (!m_xml.GoToChild("Vertices"))
            return;
        static const char* const kLists[8] = {"NormalX",   "NormalY",      "NormalZ",      "TexcoordU",
                                              "TexcoordV", "VertexColorR", "VertexColorG", "VertexColorB"};
        std::string texts[8];
        size_t nLongest = 0;
        for (int i = 0; i < 8; ++i)
        {
            texts[i] = ListText(m_xml, kLists[i]);
            nLongest = std::max(nLongest, texts[i].size());
        }
        const size_t V = BoundedCount(m_xml.ReadAttributeInt("Count", 0), nLongest, 1, m_path);
        if (V > 0)
        {
            m_level.m_vVertices.resize(m_nFirstVertex + V);
            SMeshVertex* p = &m_level.m_vVertices[m_nFirstVertex];
            float* aTargets[8] = {&p->m_afNormal[0],   &p->m_afNormal[1],   &p->m_afNormal[2], &p->m_afTexcoord[0],
                                  &p->m_afTexcoord[1], &p->m_afColor[0], &p->m_afColor[1], &p->m_afColor[2]};
            for (int i = 0; i < 8; ++i)
                ParseFloatList(texts[i], aTargets[i], sizeof(SMeshVertex), V);
            m_nVertexCount = V;
        }
        m_xml.GoToParent();
    }

    // Triangles (3 corners) or quads (4) of the element at the cursor.
    void ReadFaces(size_t nCorners, std::vector<uint32_t>& out)
    {
        const std::string pointText = ListText(m_xml, "PointIndices"), vertexText = ListText(m_xml, "VertexIndices");
        const size_t nFaces = BoundedCount(m_xml.ReadAttributeInt("Count", 0), std::max(pointText.size(), vertexText.size()),
                                           nCorners, m_path);
        if (nFaces == 0)
            return;
        std::vector<int32_t> vPoint(nFaces * nCorners, 0), vVertex(nFaces * nCorners, 0);
        ParseIntList(pointText, vPoint.data(), sizeof(int32_t), vPoint.size());
        ParseIntList(vertexText, vVertex.data(), sizeof(int32_t), vVertex.size());
        const size_t nPoints = m_vPoints.size() / 3;
        for (size_t f = 0; f < nFaces; ++f)
        {
            bool bValid = true;
            for (size_t k = 0; k < nCorners; ++k)
            {
                const int32_t pi = vPoint[f * nCorners + k], vi = vVertex[f * nCorners + k];
                bValid = bValid && pi >= 0 && static_cast<size_t>(pi) < nPoints && vi >= 0 &&
                         static_cast<size_t>(vi) < m_nVertexCount;
            }
            if (!bValid)
            {
                ++m_nSkipped;
                continue;
            }
            for (size_t k = 0; k < nCorners; ++k)
            {
                const size_t v = m_nFirstVertex + static_cast<size_t>(vVertex[f * nCorners + k]);
                const float* pPoint = &m_vPoints[static_cast<size_t>(vPoint[f * nCorners + k]) * 3];
                for (int c = 0; c < 3; ++c)
                    m_level.m_vVertices[v].m_afPosition[c] = pPoint[c] + m_afOffset[c];
                out.push_back(static_cast<uint32_t>(v));
            }
        }
    }

    void ReadLeafReferences()
    {
        static const char* const kLists[7] = {"X", "Y", "Z", "RotAxisX", "RotAxisY", "RotAxisZ", "RotAngle"};
        std::string texts[7];
        size_t nLongest = 0;
        for (int i = 0; i < 7; ++i)
        {
            texts[i] = ListText(m_xml, kLists[i]);
            nLongest = std::max(nLongest, texts[i].size());
        }
        const size_t L = BoundedCount(m_xml.ReadAttributeInt("Count", 0), nLongest, 1, m_path);
        if (L == 0)
            return;
        const int m = m_xml.ReadAttributeInt("Material", 0);
        auto found = m_materialNumbers.find(m);
        if (found == m_materialNumbers.end())
            found = m_materialNumbers.emplace(m, static_cast<int>(m_materialNumbers.size()) + 1).first;
        std::vector<float> values(L * 7, 0.0f);
        for (int i = 0; i < 7; ++i)
            ParseFloatList(texts[i], &values[i], 7 * sizeof(float), L);
        for (size_t i = 0; i < L; ++i)
        {
            const float* v = &values[i * 7];
            SMeshLeafReference ref;
            for (int c = 0; c < 3; ++c)
                ref.m_afPosition[c] = v[c] + m_afOffset[c];
            SLumAxisAngle rotation;
            rotation.m_fX = v[3];
            rotation.m_fY = v[4];
            rotation.m_fZ = v[5];
            rotation.m_fAngle = v[6];
            LumMatrix3 frame;
            frame.RotateAxisAngleRecord(rotation);
            for (int c = 0; c < 9; ++c)
                ref.m_afFrame[c] = frame.m_af[c];
            ref.m_nMaterial = found->second;
            m_level.m_vLeafReferences.push_back(ref);
        }
    }

    void ReadObject()
    {
        m_nFirstVertex = m_level.m_vVertices.size();
        ReadPoints();
        ReadVertices();
        m_afOffset[0] = m_xml.ReadAttributeFloat("AbsX", 0.0f);
        m_afOffset[1] = m_xml.ReadAttributeFloat("AbsY", 0.0f);
        m_afOffset[2] = m_xml.ReadAttributeFloat("AbsZ", 0.0f);
        if (!m_xml.GoToFirstChild())
            return;
        do
        {
            const std::string name = m_xml.GetElementName();
            if (name == "Triangles")
                ReadFaces(3, m_level.m_vIndices);
            else if (name == "Quads")
                ReadFaces(4, m_level.m_vQuadIndices);
            else if (name == "LeafReferences")
                ReadLeafReferences();
        } while (m_xml.GoToNextSibling());
        m_xml.GoToParent();
    }
};

} // namespace

void ReadRawMesh(SMeshLod& level)
{
    const std::string path = TextBeforeLast(level.m_sFilename, '#');
    const std::string selection = TextAfterLast(level.m_sFilename, '#');
    LumMasterXMLInterface xml;
    if (!xml.LoadFile(path) || xml.GetTopName() != "SylvaformRaw" || !xml.GoToChild("Objects"))
        return;
    std::set<int> takenIds;
    std::map<int, int> materialNumbers;
    size_t nSkipped = 0;
    if (!xml.GoToFirstChild())
        return;
    do
    {
        if (xml.GetElementName() != "Object")
            continue;
        if (!selection.empty())
        {
            const int nParent = xml.ReadAttributeInt("ParentID", -999);
            if (takenIds.count(nParent) == 0 && !EqualsIgnoringCase(xml.ReadAttributeString("Name", ""), selection))
                continue;
        }
        takenIds.insert(xml.ReadAttributeInt("ID", -1));
        SRawObjectReader reader(xml, level, path, materialNumbers);
        reader.ReadObject();
        nSkipped += reader.m_nSkipped;
    } while (xml.GoToNextSibling());
    if (nSkipped > 0)
        LumSysApp::PrintMessage("<warning>Mesh [%s]: %zu faces name points or vertices that do not exist; skipped.\n",
                                path.c_str(), nSkipped);
}
