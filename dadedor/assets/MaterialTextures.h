#pragma once
// The texture names of material records the library releases.
#include "dadedor/assets/MaterialAsset.h"

// Deletes each non-zero texture name of the material through the GL layer (with the shared GL
// context made current first) and sets it to 0; with bFinish waits for GL after each deletion.
// Nothing happens for a material without textures, so this needs no GL context then.
void ReleaseMaterialTextures(SMaterialAsset& material, bool bFinish);
