#pragma once
// The export layer's way to the GL half of texture baking. The GL layer installs the baker that
// renders (InstallTextureBaker, draw/tree_geometry); without one, as in the unit tests, baking
// fails with its reason. GUI thread only.
#include <string>

class CNode;
class CTreeGeometry;

class CTextureBaker
{
public:
    virtual ~CTextureBaker() = default;
    // The installed baker, or null.
    static CTextureBaker* Get();
    // Not owned; null removes it.
    static void Install(CTextureBaker* pBaker);

    // Renders the geometry's placed groups and saves the baked files (CTreeGeometry::
    // RenderBakedTiles). False with the geometry's m_sBakeError set on a failure.
    virtual bool RenderBakedTiles(CTreeGeometry& geometry, bool bAtlas, int nWidth, int nHeight,
                                  const std::string& exportPath) = 0;
};

// The bake behind a node's "Generate textures..." (image file, format and the bake itself belong
// to the exporters): null until the GL layer installs one. Answers whether it baked.
using BakeNodeTextureImageFn = bool (*)(CNode& node, int nWidth, int nHeight);
void SetBakeNodeTextureImage(BakeNodeTextureImageFn fn);
BakeNodeTextureImageFn GetBakeNodeTextureImage();

// Installs the GL layer's baker (draw/tree_geometry/TreeGeometryBakeDraw.cpp): off-screen
// pixel buffers of their own context, or a framebuffer object of an off-screen surface when the
// platform has no pixel buffers; also the bake behind a stitch's "Generate textures..."
// (CExportManager::BakeNodeTextureImage).
void InstallTextureBaker();
