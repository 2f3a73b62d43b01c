#pragma once
// The Wavefront OBJ subset of mesh assets, fed one line of words at a time ("v", "vn", "vt",
// "f" with p, p/t, p//n and p/t/n corners and negative indices, "g" for selecting a group by
// name; everything else skipped). Finish appends the faces to a level: four-corner faces as
// quads, others as fan triangles, identical corners merged into one vertex. One parser per
// file, one thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dadedor/assets/MeshLod.h"

class CObjParser
{
public:
    // sSelection: take only the faces after a "g" line of that name (any letter case) up to the
    // next "g" line; empty takes every face. The level must outlive the parser.
    CObjParser(SMeshLod& level, std::string sSelection);

    // One line's words, the keyword first. False once the file has been abandoned: a keyword
    // holding a byte outside printable ASCII and tab..carriage return (binary data, a byte-order
    // mark) makes the parser drop everything; later lines are then ignored.
    bool AddLine(const std::vector<std::string_view>& vWords);

    // Appends the faces and vertices read to the level (nothing when the file was abandoned or
    // held no position or no face). Faces that name a position that does not exist are skipped.
    void Finish();

    size_t GetSkippedFaceCount() const { return m_nSkippedFaces; }

private:
    struct SCorner
    {
        int32_t m_nPosition;
        int32_t m_nNormal;    // -1: none
        int32_t m_nTexcoord;  // -1: none
    };

    bool ParseCorner(std::string_view word, SCorner& corner) const;

    SMeshLod& m_level;
    std::string m_sSelection;
    bool m_bTaking;
    bool m_bAbandoned = false;
    bool m_bAnyNormalLine = false;
    size_t m_nSkippedFaces = 0;
    std::vector<float> m_vPositions;  // x, y, z
    std::vector<float> m_vNormals;    // x, y, z
    std::vector<float> m_vTexcoords;  // u, v
    std::vector<SCorner> m_vCorners;
    std::vector<uint32_t> m_vFaceStarts;  // first corner of each face; one more at the end
};
