#pragma once
// The material and texture-tiling copy of the spine-based kinds (branch and spine nodes), by
// property name.
class CNode;
class LumPropertyContainer;

// When the source's switch (refreshed) is on and the target's multi-property list is empty,
// appends a row per source row with its column 0 (integer) and column 1 (real) values.
void CopyMaterialRowsIfOn(LumPropertyContainer& source, LumPropertyContainer& target, const char* pszSwitch,
                          const char* pszMaterials);
// The base U and V tiles the source's "Texture Coordinates:Base:Style" makes relative (with
// the style that follows), then the detail layer's values. Nothing without both style
// properties.
void CopyTextureTiling(CNode* pSource, CNode* pTarget);
