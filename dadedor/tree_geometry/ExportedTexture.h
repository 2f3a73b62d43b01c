#pragma once
// One texture file written by an export, kept in CTreeGeometry::m_vecExportedTextures and
// listed by the export summary. A plain value.
#include <cstdint>
#include <string>

struct SExportedTexture
{
    int32_t m_nMaterialId = 0;
    std::string m_sPath;         // as written
    std::string m_sFormat;       // "DDS (DXT5)", or the format name with " (Grayscale)" / " (RGB)"
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};
