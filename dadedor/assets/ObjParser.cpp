/*
 * Collects the positions, normals, texture pairs and faces of an OBJ text line by line, then turns
 * them into indexed vertices of a mesh level. AddLine resolves each corner against the elements
 * read so far and stores it in one flat corner list, which m_vFaceStarts divides into faces.
 * Finish must follow the last AddLine and run once, since a second call would append the faces
 * again. It fills in normals when the text had none, and only there are vertices and indices
 * written to the level.
 */
#include "dadedor/assets/ObjParser.h"

#include <cmath>
#include <unordered_map>

#include "dadedor/assets/AssetText.h"

namespace {

// Folds only the letters A to Z; other bytes must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool IsTextKeyword(std::string_view word)
{
    for (char c : word)
    {
        // Where char is signed, bytes above 127 would compare as negative numbers, hence the
        // unsigned copy.
        const unsigned char u = static_cast<unsigned char>(c);
        if (!((u >= 9 && u <= 13) || (u >= 32 && u <= 126)))
            return false;
    }
    return true;
}

// Normalises a vector when its length is not 0 (computed in double so that large values do
// not overflow).
void NormalizeInPlace(float* v)
{
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (len > 0.0 && std::isfinite(len))
    {
        v[0] = static_cast<float>(v[0] / len);
        v[1] = static_cast<float>(v[1] / len);
        v[2] = static_cast<float>(v[2] / len);
    }
}

// Gives a finite number in every case: a missing word or NaN becomes 0, and an infinity becomes
// the largest float of its sign. A short line such as "v 1 2" therefore still adds three values,
// which keeps the arrays in whole triples.
float Number(const std::vector<std::string_view>& vWords, size_t i)
{
    if (i >= vWords.size())
        return 0.0f;
    const float f = ParseNumberText(vWords[i]);
    if (std::isnan(f))
        return 0.0f;
    return std::fmax(-FLT_MAX, std::fmin(FLT_MAX, f));
}

// The leading integer of an index word; bPresent is false for an empty part.
long long IndexNumber(std::string_view part, bool& bPresent)
{
    bPresent = !part.empty();
    long long n = 0;
    size_t i = 0;
    bool bNegative = false;
    if (i < part.size() && (part[i] == '-' || part[i] == '+'))
        bNegative = part[i++] == '-';
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i)
    {
        // Digits are ignored once the value has reached 2 to the 40th, so a long run of them
        // cannot overflow. What remains is still far beyond the element count and resolves to -1.
        // Parsing stops at the first character that is no digit: "12abc" gives 12, and "abc" gives
        // 0, which is no valid index either.
        if (n < (1LL << 40))
            n = n * 10 + (part[i] - '0');
    }
    return bNegative ? -n : n;
}

// 1-based file index to 0-based: negative counts back from the last element read so far, one
// before the first means the first; 0 or beyond the count is -1.
int32_t ResolveIndex(long long n, size_t nCount)
{
    // With 8 elements read, 1 gives 0, 8 gives 7, -1 gives 7, -20 gives 0, and both 0 and 9 give
    // -1.
    long long i;
    if (n < 0)
    {
        i = static_cast<long long>(nCount) + n;
        if (i < 0)
            i = 0;
    }
    else
        i = n - 1;
    if (i < 0 || i >= static_cast<long long>(nCount))
        return -1;
    return static_cast<int32_t>(i);
}

struct STriple
{
    int32_t m_nPosition, m_nNormal, m_nTexcoord;
    bool operator==(const STriple& o) const
    {
        return m_nPosition == o.m_nPosition && m_nNormal == o.m_nNormal && m_nTexcoord == o.m_nTexcoord;
    }
};
struct STripleHash
{
    size_t operator()(const STriple& t) const
    {
        // The casts to 32 bits keep an index of -1 from filling the upper half of the hash with
        // ones. Multiplication binds before the xor, so each step scales the hash so far and then
        // mixes in the next index.
        uint64_t h = static_cast<uint32_t>(t.m_nPosition);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(t.m_nNormal);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(t.m_nTexcoord);
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

} // namespace

// m_bTaking is set from the member, not from the parameter, which has been moved from by then.
// This relies on m_sSelection being declared before m_bTaking.
CObjParser::CObjParser(SMeshLod& level, std::string sSelection)
    : m_level(level), m_sSelection(std::move(sSelection)), m_bTaking(m_sSelection.empty())
{
    // With this leading 0, face f spans the corners from entry f up to entry f + 1, and the number
    // of faces is the size less one.
    m_vFaceStarts.push_back(0);
}

bool CObjParser::ParseCorner(std::string_view word, SCorner& corner) const
{
    // Splits at the first two slashes. "7//3" gives position 7, an empty texture part and normal
    // 3; "7" alone leaves both other parts empty.
    const size_t s1 = word.find('/');
    const std::string_view p = word.substr(0, s1);
    std::string_view t, n;
    if (s1 != std::string_view::npos)
    {
        const std::string_view rest = word.substr(s1 + 1);
        const size_t s2 = rest.find('/');
        t = rest.substr(0, s2);
        if (s2 != std::string_view::npos)
            n = rest.substr(s2 + 1);
    }
    bool bPresent = false;
    // The counts are those at this line of the text, so negative indices are relative to it and an
    // index to an element that comes later is refused. A bad position fails the corner, while a
    // bad texture or normal index only counts as none.
    corner.m_nPosition = ResolveIndex(IndexNumber(p, bPresent), m_vPositions.size() / 3);
    if (!bPresent || corner.m_nPosition < 0)
        return false;
    const long long nt = IndexNumber(t, bPresent);
    corner.m_nTexcoord = bPresent ? ResolveIndex(nt, m_vTexcoords.size() / 2) : -1;
    const long long nn = IndexNumber(n, bPresent);
    corner.m_nNormal = bPresent ? ResolveIndex(nn, m_vNormals.size() / 3) : -1;
    return true;
}

bool CObjParser::AddLine(const std::vector<std::string_view>& vWords)
{
    if (m_bAbandoned)
        return false;
    if (vWords.empty() || vWords[0].empty())
        return true;
    const std::string_view key = vWords[0];
    if (!IsTextKeyword(key))
    {
        m_bAbandoned = true;
        m_vPositions.clear();
        m_vNormals.clear();
        m_vTexcoords.clear();
        m_vCorners.clear();
        // Back to the state after construction, a single 0, so that Finish counts no faces.
        m_vFaceStarts.assign(1, 0);
        return false;
    }
    if (EqualsIgnoringCase(key, "v"))
    {
        const float p[3] = {Number(vWords, 1), Number(vWords, 2), Number(vWords, 3)};
        m_vPositions.insert(m_vPositions.end(), p, p + 3);
        // The box takes in every position, including those that no selected face uses.
        SMeshLod::GrowBox(m_level.m_afOrigExtents, p);
    }
    else if (EqualsIgnoringCase(key, "vn"))
    {
        float n[3] = {Number(vWords, 1), Number(vWords, 2), Number(vWords, 3)};
        NormalizeInPlace(n);
        m_vNormals.insert(m_vNormals.end(), n, n + 3);
        // A single normal line anywhere in the text stops Finish from computing normals.
        m_bAnyNormalLine = true;
    }
    else if (EqualsIgnoringCase(key, "vt"))
    {
        m_vTexcoords.push_back(Number(vWords, 1));
        m_vTexcoords.push_back(Number(vWords, 2));
    }
    else if (EqualsIgnoringCase(key, "g"))
    {
        // Only the first name on the line is compared. With a selection set, a bare "g" ends the
        // selected group.
        if (!m_sSelection.empty())
            m_bTaking = vWords.size() > 1 && !vWords[1].empty() && EqualsIgnoringCase(vWords[1], m_sSelection);
    }
    else if (EqualsIgnoringCase(key, "f"))
    {
        const size_t nFirst = m_vCorners.size();
        bool bValid = true;
        for (size_t i = 1; i < vWords.size() && !vWords[i].empty(); ++i)
        {
            SCorner corner;
            if (!ParseCorner(vWords[i], corner))
                bValid = false;
            // An invalid corner is stored as well, so that a face made only of bad corners does
            // not look like one without corners. The whole face is removed below.
            m_vCorners.push_back(corner);
        }
        // Tested before validity, so that bad faces outside the selected group do not raise the
        // count of skipped faces.
        if (!m_bTaking || m_vCorners.size() == nFirst)
            m_vCorners.resize(nFirst);
        else if (!bValid)
        {
            m_vCorners.resize(nFirst);
            ++m_nSkippedFaces;
        }
        else
            m_vFaceStarts.push_back(static_cast<uint32_t>(m_vCorners.size()));
    }
    return true;
}

void CObjParser::Finish()
{
    const size_t nFaces = m_vFaceStarts.size() - 1;
    if (m_bAbandoned || m_vPositions.empty() || nFaces == 0)
        return;

    if (!m_bAnyNormalLine)
    {
        // One normal per position: the sum of the normals of the faces that use it.
        m_vNormals.assign(m_vPositions.size(), 0.0f);
        for (size_t f = 0; f < nFaces; ++f)
        {
            const uint32_t c0 = m_vFaceStarts[f], nCorners = m_vFaceStarts[f + 1] - c0;
            if (nCorners >= 3)
            {
                double n[3] = {0.0, 0.0, 0.0};
                for (uint32_t i = 1; i + 1 < nCorners; ++i)
                {
                    // Adds the cross product of the two edges around each inner corner. For
                    // (0,0,0), (1,0,0), (0,1,0) the edges are (-1,0,0) and (1,-1,0) and the result
                    // is (0,0,1): counter-clockwise faces point at the viewer.
                    const float* a = &m_vPositions[m_vCorners[c0 + i - 1].m_nPosition * 3];
                    const float* b = &m_vPositions[m_vCorners[c0 + i].m_nPosition * 3];
                    const float* c = &m_vPositions[m_vCorners[c0 + i + 1].m_nPosition * 3];
                    const double u[3] = {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
                    const double v[3] = {double(b[0]) - c[0], double(b[1]) - c[1], double(b[2]) - c[2]};
                    n[0] += u[1] * v[2] - u[2] * v[1];
                    n[1] += u[2] * v[0] - u[0] * v[2];
                    n[2] += u[0] * v[1] - u[1] * v[0];
                }
                float fn[3] = {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
                // Brought to length 1 before it is added, so a large face weighs no more than a
                // small one in the shared normal.
                NormalizeInPlace(fn);
                for (uint32_t i = 0; i < nCorners; ++i)
                {
                    float* pn = &m_vNormals[m_vCorners[c0 + i].m_nPosition * 3];
                    pn[0] += fn[0];
                    pn[1] += fn[1];
                    pn[2] += fn[2];
                }
            }
            // The normal array now runs parallel to the positions, so the position's index serves
            // for both. Corners with a normal index of -1 would get the default normal in
            // vertexOf.
            for (uint32_t i = 0; i < nCorners; ++i)
                m_vCorners[c0 + i].m_nNormal = m_vCorners[c0 + i].m_nPosition;
        }
    }
    // Turns the sums made above into unit vectors. Normals that cancelled out to 0 stay 0.
    for (size_t i = 0; i + 2 < m_vNormals.size(); i += 3)
        NormalizeInPlace(&m_vNormals[i]);

    // Corners naming the same (position, normal, texture) triple are the same vertex; other
    // triples may still hold identical values and are merged by the vertex map.
    CMeshVertexIndexMap index;
    std::unordered_map<STriple, uint32_t, STripleHash> triples;
    triples.reserve(m_vPositions.size() / 3 + 16);
    m_level.m_vVertices.reserve(m_level.m_vVertices.size() + m_vPositions.size() / 3);
    // Returns the level's vertex number for a corner and creates the vertex on first use.
    // Positions that no triangle, quad or larger face names therefore never reach the level.
    auto vertexOf = [&](const SCorner& c) -> uint32_t {
        const STriple key{c.m_nPosition, c.m_nNormal, c.m_nTexcoord};
        const auto known = triples.find(key);
        if (known != triples.end())
            return known->second;
        SMeshVertex v;
        for (int k = 0; k < 3; ++k)
            v.m_afPosition[k] = m_vPositions[c.m_nPosition * 3 + k];
        // Without a normal the z component is set to 1. This happens when the text has normal
        // lines but the corner names none, or an invalid one.
        if (c.m_nNormal >= 0)
        {
            for (int k = 0; k < 3; ++k)
                v.m_afNormal[k] = m_vNormals[c.m_nNormal * 3 + k];
        }
        else
            v.m_afNormal[2] = 1.0f;
        if (c.m_nTexcoord >= 0)
        {
            v.m_afTexcoord[0] = m_vTexcoords[c.m_nTexcoord * 2];
            v.m_afTexcoord[1] = m_vTexcoords[c.m_nTexcoord * 2 + 1];
        }
        for (float& f : v.m_afNormal)
            if (std::isnan(f))
                f = 0.0f;
        const uint32_t n = index.Add(v, m_level.m_vVertices);
        triples.emplace(key, n);
        return n;
    };

    for (size_t f = 0; f < nFaces; ++f)
    {
        const uint32_t c0 = m_vFaceStarts[f], nCorners = m_vFaceStarts[f + 1] - c0;
        // Quads go to their own index list and are not split into triangles here.
        if (nCorners == 4)
        {
            for (uint32_t i = 0; i < 4; ++i)
                m_level.m_vQuadIndices.push_back(vertexOf(m_vCorners[c0 + i]));
        }
        else if (nCorners >= 3)
        {
            const uint32_t first = vertexOf(m_vCorners[c0]);
            uint32_t previous = vertexOf(m_vCorners[c0 + 1]);
            // Corners 0 to 4 of a five-sided face give the triangles 0 1 2, 0 2 3 and 0 3 4. Faces
            // of one or two corners add nothing.
            for (uint32_t k = 1; k + 1 < nCorners; ++k)
            {
                const uint32_t next = vertexOf(m_vCorners[c0 + k + 1]);
                m_level.m_vIndices.insert(m_level.m_vIndices.end(), {first, previous, next});
                previous = next;
            }
        }
    }
}
