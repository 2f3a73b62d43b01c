#pragma once
#include <cstdint>
#include <string>

#include "dadedor/tree_model/ModelActivity.h"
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
    // What the model's document is doing to it (reading, writing, undoing).
    virtual SModelActivity GetOwnerActivity() const { return SModelActivity(); }
    // The folder that relative file paths of the model's files start from ('/' at its end);
    // empty when the model has no file (the application answers then).
    virtual std::string GetOwnerPathFolder() const { return std::string(); }
};
