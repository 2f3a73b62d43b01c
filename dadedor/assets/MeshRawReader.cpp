/*
 * Reads a mesh from an XML file whose root is SylvaformRaw and appends its objects to a level.
 * ReadRawMesh walks the children of Objects, picks those that match the selection and gives each
 * one a fresh SRawObjectReader. That reader first collects the list texts and faces, then checks
 * the faces, and sizes the vertices last, when it knows which indices are really used. Positions
 * reach the vertices through the faces, since each corner names a point and a vertex separately.
 * The XML cursor is shared by all steps, so each descent into a child is paired with a return to
 * the parent.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/MeshFiles.h"
#include "dadedor/assets/MeshLoading.h"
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
        // tolower is defined for unsigned char values and EOF, so a plain negative char must not
        // reach it.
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

// The most numbers a list text can hold (one digit and one blank each).
size_t ListCapacity(size_t nTextLength) { return (nTextLength + 1) / 2; }

// A face or leaf count, bounded by what its lists can hold: entries beyond would only repeat
// defaults, and a hostile count must not size an allocation. A cut is reported.
size_t BoundedCount(int nCount, size_t nLongestText, size_t nPerItem, const std::string& path)
{
    if (nCount <= 0)
        return 0;
    // The extra item leaves room for a last one that is incomplete. The text "1 2 3 4 5 6" has 11
    // characters and can hold 6 numbers, which for triangles gives 6 / 3 + 1 = 3, so a count of
    // 1000 is cut to 3 and a count of 2 stays.
    const size_t nBound = ListCapacity(nLongestText) / nPerItem + 1;
    if (static_cast<size_t>(nCount) <= nBound)
        return static_cast<size_t>(nCount);
    LumSysApp::PrintMessage("<warning>Mesh [%s]: a count of %d exceeds its data; %zu read.\n", path.c_str(), nCount,
                            nBound);
    return nBound;
}

// The faces of one Triangles or Quads element, with m_nCorners entries per face in both lists.
// Entry i of one list belongs to entry i of the other, and a face whose first point is -1 is
// skipped.
struct SRawFaces
{
    size_t m_nCorners;
    std::vector<int32_t> m_vPoints, m_vVertices;
};

// One "Object": its points and vertices are sized last, the points to what their lists hold and
// the vertices to that or what its faces name, so that a large count without data allocates
// nothing (vertices that nothing names and no list fills carry no information).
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
    // Owned by the caller and shared by all objects of the file, so a material keeps its number
    // from one object to the next.
    std::map<int, int>& m_materialNumbers;
    // Added to points and leaf positions alike. ReadObject has to set it before it visits the leaf
    // lists.
    float m_afOffset[3] = {0.0f, 0.0f, 0.0f};
    size_t m_nSkipped = 0;

    void ReadFaces(size_t nCorners, std::vector<SRawFaces>& faces)
    {
        const std::string pointText = ListText(m_xml, "PointIndices"), vertexText = ListText(m_xml, "VertexIndices");
        // The longer of the two texts sets the bound, so a short or missing list does not cut off
        // faces that the other one describes; its missing entries stay 0.
        const size_t nFaces = BoundedCount(m_xml.ReadAttributeInt("Count", 0),
                                           std::max(pointText.size(), vertexText.size()), nCorners, m_path);
        if (nFaces == 0)
            return;
        SRawFaces f;
        f.m_nCorners = nCorners;
        f.m_vPoints.assign(nFaces * nCorners, 0);
        f.m_vVertices.assign(nFaces * nCorners, 0);
        ParseIntList(pointText, f.m_vPoints.data(), sizeof(int32_t), f.m_vPoints.size());
        ParseIntList(vertexText, f.m_vVertices.data(), sizeof(int32_t), f.m_vVertices.size());
        faces.push_back(std::move(f));
    }

    void ReadLeafReferences()
    {
        // The order fixes the columns used below: position in 0 to 2, rotation axis in 3 to 5,
        // angle in 6.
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
        // Numbers follow first appearance and start at 1, so materials 7, 3, 7 become 1, 2, 1. The
        // new number is worked out before the entry goes in.
        if (found == m_materialNumbers.end())
            found = m_materialNumbers.emplace(m, static_cast<int>(m_materialNumbers.size()) + 1).first;
        // One row of seven values per leaf. Each list fills its own column with a stride of seven
        // floats, so the Y of leaf 2 lands at index 2 * 7 + 1 = 15.
        std::vector<float> values(L * 7, 0.0f);
        for (int i = 0; i < 7; ++i)
            ParseFloatList(texts[i], &values[i], 7 * sizeof(float), L);
        for (size_t i = 0; i < L; ++i)
        {
            const float* v = &values[i * 7];
            SMeshLeafReference ref;
            // The object's offset moves the position but has no part in the frame, which comes
            // from the rotation alone.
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

    // Expects the cursor on an Object element and leaves it there, which lets the caller go on to
    // the next sibling.
    void ReadObject()
    {
        static const char* const kVertexLists[8] = {"NormalX",   "NormalY",      "NormalZ",      "TexcoordU",
                                                    "TexcoordV", "VertexColorR", "VertexColorG", "VertexColorB"};
        std::string pointTexts[3], vertexTexts[8];
        long long nPoints = 0, nVertices = 0;
        size_t nPointList = 0, nVertexList = 0;
        if (m_xml.GoToChild("Points"))
        {
            // A negative count is treated as 0, so every face that names a point then fails the
            // check below.
            nPoints = std::max(0, m_xml.ReadAttributeInt("Count", 0));
            static const char* const kAxes[3] = {"X", "Y", "Z"};
            for (int i = 0; i < 3; ++i)
            {
                pointTexts[i] = ListText(m_xml, kAxes[i]);
                nPointList = std::max(nPointList, ListCapacity(pointTexts[i].size()));
            }
            m_xml.GoToParent();
        }
        if (m_xml.GoToChild("Vertices"))
        {
            nVertices = std::max(0, m_xml.ReadAttributeInt("Count", 0));
            for (int i = 0; i < 8; ++i)
            {
                vertexTexts[i] = ListText(m_xml, kVertexLists[i]);
                nVertexList = std::max(nVertexList, ListCapacity(vertexTexts[i].size()));
            }
            m_xml.GoToParent();
        }
        // These attributes belong to the Object element itself, so they are read after the cursor
        // has come back from Points and Vertices.
        m_afOffset[0] = m_xml.ReadAttributeFloat("AbsX", 0.0f);
        m_afOffset[1] = m_xml.ReadAttributeFloat("AbsY", 0.0f);
        m_afOffset[2] = m_xml.ReadAttributeFloat("AbsZ", 0.0f);

        // Faces and leaves in document order.
        std::vector<SRawFaces> faces;
        if (m_xml.GoToFirstChild())
        {
            do
            {
                const std::string name = m_xml.GetElementName();
                if (name == "Triangles")
                    ReadFaces(3, faces);
                else if (name == "Quads")
                    ReadFaces(4, faces);
                else if (name == "LeafReferences")
                    ReadLeafReferences();
            } while (m_xml.GoToNextSibling());
            m_xml.GoToParent();
        }

        // Faces that name a point or vertex outside the declared counts are skipped, and so are
        // those that name a vertex beyond both its lists and the faces' own corners: a hostile
        // index must not size the vertices below (a point past its lists is read as the origin,
        // without room made for it).
        size_t nCorners = 0;
        for (const SRawFaces& f : faces)
            nCorners += f.m_vPoints.size();
        // With a declared count of 1000000, lists that hold 4 numbers and faces with 6 corners in
        // total, 6 vertices are usable: a face naming vertex 5 is kept, one naming vertex 6 is
        // skipped.
        const long long nVerticesUsable =
            std::min<long long>(nVertices, static_cast<long long>(std::max(nVertexList, nCorners)));
        // Starting at -1 makes nLastVertex + 1 come out as 0 when no face is valid.
        long long nLastVertex = -1;
        for (SRawFaces& f : faces)
        {
            for (size_t i = 0; i < f.m_vPoints.size(); i += f.m_nCorners)
            {
                bool bValid = true;
                for (size_t k = 0; k < f.m_nCorners; ++k)
                    bValid = bValid && f.m_vPoints[i + k] >= 0 && f.m_vPoints[i + k] < nPoints &&
                             f.m_vVertices[i + k] >= 0 && f.m_vVertices[i + k] < nVerticesUsable;
                if (!bValid)
                {
                    // Marking the first corner is enough, because the loop that writes the faces
                    // looks at that entry before it uses the others.
                    f.m_vPoints[i] = -1;  // marks the face as skipped
                    ++m_nSkipped;
                    continue;
                }
                for (size_t k = 0; k < f.m_nCorners; ++k)
                    nLastVertex = std::max<long long>(nLastVertex, f.m_vVertices[i + k]);
            }
        }
        // Points can be cut to what the lists hold because later look-ups test against P. Vertices
        // cannot: V must also cover the highest index of a kept face. With 100 declared, lists for
        // 4 and a highest index of 5, V is 6.
        const size_t P = static_cast<size_t>(std::min<long long>(nPoints, static_cast<long long>(nPointList)));
        const size_t V =
            static_cast<size_t>(std::min<long long>(nVertices, std::max<long long>(nVertexList, nLastVertex + 1)));

        std::vector<float> points(P * 3, 0.0f);
        // The test on P keeps an element address from being taken in an empty vector.
        for (int i = 0; i < 3 && P > 0; ++i)
            ParseFloatList(pointTexts[i], &points[i], 12, P);
        // Indices in the file count from 0 within each object. Adding this start shifts them past
        // the vertices that earlier objects put into the level.
        const size_t nFirstVertex = m_level.m_vVertices.size();
        if (V > 0)
        {
            m_level.m_vVertices.resize(nFirstVertex + V);
            // Taken after the resize, which may move the vertices to new memory.
            SMeshVertex* p = &m_level.m_vVertices[nFirstVertex];
            float* aTargets[8] = {&p->m_afNormal[0],   &p->m_afNormal[1], &p->m_afNormal[2], &p->m_afTexcoord[0],
                                  &p->m_afTexcoord[1], &p->m_afColor[0],  &p->m_afColor[1],  &p->m_afColor[2]};
            // Each list writes one field across consecutive records, stepping by the size of a
            // whole vertex. Vertices a list does not reach keep their defaults, for instance white
            // as colour.
            for (int i = 0; i < 8; ++i)
                ParseFloatList(vertexTexts[i], aTargets[i], sizeof(SMeshVertex), V);
        }
        static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
        for (const SRawFaces& f : faces)
        {
            std::vector<uint32_t>& out = f.m_nCorners == 3 ? m_level.m_vIndices : m_level.m_vQuadIndices;
            for (size_t i = 0; i < f.m_vPoints.size(); i += f.m_nCorners)
            {
                if (f.m_vPoints[i] < 0)
                    continue;
                for (size_t k = 0; k < f.m_nCorners; ++k)
                {
                    const size_t v = nFirstVertex + static_cast<size_t>(f.m_vVertices[i + k]);
                    const size_t uPoint = static_cast<size_t>(f.m_vPoints[i + k]);
                    const float* pPoint = uPoint < P ? &points[uPoint * 3] : kOrigin;
                    // The position is written once per corner, so a vertex that faces pair with
                    // different points ends up with the last one. A vertex that no face names
                    // stays at the origin, without the offset.
                    for (int c = 0; c < 3; ++c)
                        m_level.m_vVertices[v].m_afPosition[c] = pPoint[c] + m_afOffset[c];
                    out.push_back(static_cast<uint32_t>(v));
                }
            }
        }
    }
};

} // namespace

void ReadRawMesh(SMeshLod& level)
{
    std::string path, selection;
    SplitMeshFilename(level.m_sFilename, path, selection);
    LumMasterXMLInterface xml;
    // Any failure here leaves the level as it was and prints nothing in this function.
    if (!xml.LoadFile(path) || xml.GetTopName() != "SylvaformRaw" || !xml.GoToChild("Objects"))
        return;
    std::set<int> takenIds;
    std::map<int, int> materialNumbers;
    size_t nSkipped = 0;
    if (!xml.GoToFirstChild())
        return;
    do
    {
        // In this do-while loop, continue still evaluates the condition and so moves on to the
        // next sibling.
        if (xml.GetElementName() != "Object")
            continue;
        if (!selection.empty())
        {
            // An object is taken when its name matches or its parent was taken before it, so a
            // parent has to precede its children in the file. If object 3 matches, object 4 with
            // parent 3 follows, and then object 5 with parent 4. The default -999 differs from the
            // -1 used for a missing ID, so an object without a parent is not mistaken for the
            // child of one without an ID.
            const int nParent = xml.ReadAttributeInt("ParentID", -999);
            if (takenIds.count(nParent) == 0 && !EqualsIgnoringCase(xml.ReadAttributeString("Name", ""), selection))
                continue;
        }
        takenIds.insert(xml.ReadAttributeInt("ID", -1));
        // A new reader per object resets the offset and the skip count, while the material numbers
        // carry over.
        SRawObjectReader reader(xml, level, path, materialNumbers);
        reader.ReadObject();
        nSkipped += reader.m_nSkipped;
    } while (xml.GoToNextSibling());
    if (nSkipped > 0)
        LumSysApp::PrintMessage("<warning>Mesh [%s]: %zu faces name points or vertices that do not exist; skipped.\n",
                                path.c_str(), nSkipped);
}
