#pragma once
// The texture names of material records the library releases.
#include "dadedor/assets/MaterialAsset.h"

// Deletes each non-zero texture name of the material through the GL layer (with the shared GL
// context made current first) and sets it to 0; with bFinish waits for GL after each deletion.
// Nothing happens for a material without textures, so this needs no GL context then.
void ReleaseMaterialTextures(SMaterialAsset& material, bool bFinish);

// True when the GL renderer string names a software rasteriser (llvmpipe, softpipe or the
// software rasteriser); false for null.
bool IsSoftwareRasteriser(const char* pszRenderer);

// The anisotropy material textures are sampled with: the driver's largest for a graphics
// driver, 0 (anisotropic filtering left off) for a software rasteriser (its GL_RENDERER names
// llvmpipe, softpipe or the software rasteriser), whose anisotropic filter walks every texel
// of a fragment's footprint: a sliver seen edge-on then holds its thread for minutes. 0 also
// when the driver offers none (fDriverLargest not above 1) or the renderer is unknown (null).
float MaterialTextureAnisotropy(const char* pszRenderer, float fDriverLargest);
