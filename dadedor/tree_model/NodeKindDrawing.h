#pragma once
// The drawing capability of a node kind: what the model's view draws of a node beyond its render
// caches (spines, handles, outlines), and the drawing of a batched kind's batch. The GL layer attaches one per kind that has such overlays
// at start-up (InstallModelDrawHooks, dadedor/tree_model/TreeModelDrawGl.h); a kind without one
// draws nothing extra. Attach and draw on the GUI thread.
#include <cstdint>

class CNode;
class CTreeModel;
struct SModelDrawView;
struct SNodeKind;

// One overlay pass of the model's view.
struct SNodeOverlayPass
{
    CTreeModel* m_pModel = nullptr;
    const SModelDrawView* m_pView = nullptr;
    int m_nShownLod = 0;
    // The draw state's flags and the model's draw flags.
    uint32_t m_uiStateDrawFlags = 0;
    uint32_t m_uiModelDrawFlags = 0;
};

class INodeKindDrawing
{
public:
    virtual ~INodeKindDrawing() = default;
    // Drawn in the view's own matrices, first pass over the generators.
    virtual void DrawOverlays(CNode& node, const SNodeOverlayPass& pass) const {}
    // Drawn through the fixed-function matrices the view loaded, second pass.
    virtual void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const {}

    // A batched kind (NODE_KIND_BATCHED) whose batch node draws all of a generator's nodes in
    // place of the generator's render cache answers true and draws the batch below.
    virtual bool DrawsBatches() const { return false; }
    // Builds and uploads the batch's render buffers, after the generator's render cache.
    virtual void UploadBatch(CNode& batch) const {}
    // Draws the batch in a render pass of the view; a pick pass numbers what it draws.
    virtual void DrawBatch(CNode& batch, int nPass, uint32_t& uiPickCounter) const {}
};

// Attaches the drawing of a registered kind (not owned; it outlives every model); a second
// call replaces it, null removes it.
void AttachNodeKindDrawing(const SNodeKind& kind, const INodeKindDrawing* pDrawing);
// The drawing attached to the kind, or null.
const INodeKindDrawing* GetNodeKindDrawing(const SNodeKind& kind);
