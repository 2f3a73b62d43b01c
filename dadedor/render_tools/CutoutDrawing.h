#pragma once
// GL helpers shared by the cutout editor's canvas and its coverage grid: the model's texture-
// preview program with the current GL matrices, and the image quad with its attributes.
// GUI thread, a context current.
class CTreeModel;
struct SMaterialAsset;

// Writes the current GL matrices into the constant block and activates the model's
// texture-preview render-mode program.
void UseTexturePreviewProgram(CTreeModel& model);
// Binds the material's colour-and-opacity texture to unit 0 and fills the two map-parameter
// records from slot 0 (colour) or slot 1 (opacity), the tint and entry constants as the canvas
// and the coverage grid need them. False without a texture.
bool PrepareMaterialImage(const SMaterialAsset& material, bool bOpacity);
// One quad from (x0, y0) to (x1, y1) with texture coordinates 0..1 in attribute 4 (and the
// fixed-function coordinate) and (0, 0, 0, 1) in attribute 5.
void DrawImageQuad(float fX0, float fY0, float fX1, float fY1);
// Program 0 and the texture swizzle of PrepareMaterialImage undone.
void FinishMaterialImage(bool bOpacity);
