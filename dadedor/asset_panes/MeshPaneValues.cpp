/*
 * Converts between combo positions and the values stored in a mesh, with a reading and a storing
 * function for each combo that must be changed together. The last two functions build texts for
 * one mesh level.
 */
#include "dadedor/asset_panes/MeshPaneValues.h"

#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/MeshAsset.h"

// Position 2 gives 2 + 6 = 8 and position 5 gives 5 - 4 = 1; OrientPositionOf undoes both.
// Anything out of range gives 6, the code of position 0.
int OrientCodeAt(int nPosition)
{
    if (nPosition < 0 || nPosition > 9)
        return 6;
    return nPosition < 4 ? nPosition + 6 : nPosition - 4;
}

int OrientPositionOf(int nCode)
{
    if (nCode >= 6 && nCode <= 9)
        return nCode - 6;
    if (nCode >= 0 && nCode <= 5)
        return nCode + 4;
    return 0;
}

int WindPositionOf(const SMeshAsset& mesh)
{
    if (mesh.m_fWindZ != 0.0f)
        return 2 + (mesh.m_fWindZ < 0.0f ? 3 : 0);
    if (mesh.m_fWindX != 0.0f)
        return 0 + (mesh.m_fWindX < 0.0f ? 3 : 0);
    return 1 + (mesh.m_fWindY < 0.0f ? 3 : 0);
}

// Position 4 picks axis 4 % 3 = 1 with the sign -1, so y becomes -1 and WindPositionOf reads back
// 1 + 3 = 4. All three are cleared first because a leftover z would win when read.
void StoreWindPosition(SMeshAsset& mesh, int nPosition)
{
    float* apf[3] = {&mesh.m_fWindX, &mesh.m_fWindY, &mesh.m_fWindZ};
    for (float* pf : apf)
        *pf = 0.0f;
    if (nPosition < 0 || nPosition > 5)
        return;
    *apf[nPosition % 3] = nPosition < 3 ? 1.0f : -1.0f;
}

int RipplePositionOf(const SMeshAsset& mesh)
{
    if (mesh.m_bRippleDirectionIsNormal)
        return 0;
    if (mesh.m_fRippleDirY != 0.0f)
        return 2;
    if (mesh.m_fRippleDirX != 0.0f)
        return 1;
    return 3;
}

// Position 2 sets element (2 - 1) % 3 = 1, so y becomes 1 and RipplePositionOf returns 2.
void StoreRipplePosition(SMeshAsset& mesh, int nPosition)
{
    if (nPosition <= 0)
    {
        mesh.m_bRippleDirectionIsNormal = true;
        mesh.m_fRippleDirX = mesh.m_fRippleDirY = 0.0f;
        mesh.m_fRippleDirZ = 1.0f;
        return;
    }
    mesh.m_bRippleDirectionIsNormal = false;
    float* apf[3] = {&mesh.m_fRippleDirX, &mesh.m_fRippleDirY, &mesh.m_fRippleDirZ};
    for (float* pf : apf)
        *pf = 0.0f;
    *apf[(nPosition - 1) % 3] = 1.0f;
}

std::string MeshStatsText(const SMeshLod& lod, bool bQuads)
{
    // Twelve indices make three quads or four triangles, each kind counted from its own index
    // list.
    const size_t nFaces = bQuads ? lod.m_vQuadIndices.size() / 4 : lod.m_vIndices.size() / 3;
    std::string text = "V:" + std::to_string(lod.m_vVertices.size()) + "  F:" + std::to_string(nFaces);
    const size_t nAnchors = lod.m_vAnchors.size() + lod.m_vLeafReferences.size();
    if (nAnchors > 0)
        text += "  A:" + std::to_string(nAnchors);
    return text;
}

std::string MeshExportName(const SMeshAsset& mesh, int nLevel)
{
    std::string name;
    if (nLevel >= 0 && nLevel < static_cast<int>(mesh.m_vLods.size()))
        name = TextBeforeLast(mesh.m_vLods[static_cast<size_t>(nLevel)].m_sFilename, '.');
    if (name.empty())
        name = mesh.m_sName;
    return name + ".obj";
}
