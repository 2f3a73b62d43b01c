#pragma once
// STexCoordLayer: the parameters of one texture layer of a node (base or detail), as the
// node's texture-coordinate settings give them. A plain value copied by its readers.
struct STexCoordLayer
{
    float m_fUTile = 1.0f;
    bool m_bUAbsolute = false;
    float m_fUOffset = 0.0f;
    bool m_bClampU = false;
    float m_fClampLeft = 0.0f;
    float m_fClampRight = 1.0f;
    // Divided by the size scalar when V is relative.
    float m_fVTile = 1.0f;
    bool m_bVAbsolute = false;
    // Minus the layer's V offset.
    float m_fVStart = 0.0f;
    bool m_bClampV = false;
    float m_fClampBottom = 0.0f;
    float m_fClampTop = 1.0f;
    float m_fTwist = 0.0f;
};
