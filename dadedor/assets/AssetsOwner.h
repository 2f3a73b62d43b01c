#pragma once
#include <cstdint>
// What the asset library tells the model that owns it (the tree model): that the asset lists
// changed, so that generators, forces and the Tree node get fresh choices, and which geometry
// mode mesh export writes. GUI thread.
class CAssetsOwner
{
public:
    virtual ~CAssetsOwner() = default;

    virtual void RefreshMaterialChoices(bool bToGenerators, bool bToTreeNode) = 0;
    virtual void RefreshMeshChoices(bool bToGenerators, bool bToTreeNode, bool bFlag) = 0;
    virtual void RefreshDisplacementChoices(bool bToGenerators, bool bToTreeNode) = 0;
    virtual void RefreshMaskChoices(bool bToGenerators, bool bFlag) = 0;
    // True when leaf, frond and mesh geometry is built as quads.
    virtual bool GetLeafGeometryType() const = 0;
    // Asks the main window to rebuild the five asset panes.
    virtual void RefreshAssetPanes() = 0;
    // The model's draw flags (bit 21 culls back faces of two-sided materials too).
    virtual uint32_t GetOwnerDrawFlags() const { return 0; }
};
