// The leaf kind's overlays, drawn through the view's fixed-function matrices, and the batched
// leaves' batch.
#include "dadedor/draw/KindDrawings.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/tree_model/NodeKindDrawing.h"

namespace {

// The node is cast to CLeafNode without a check, so this drawing may be attached to the leaf kind
// alone, as AttachLeafDrawing does. It has no fields; the shown level and the draw flags come with
// the pass.
class CLeafDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        static_cast<CLeafNode&>(node).DrawOverlays(pass.m_nShownLod, pass.m_uiModelDrawFlags);
    }
};

class CBatchedLeafDrawing : public INodeKindDrawing
{
public:
    bool DrawsBatches() const override { return true; }
    void UploadBatch(CNode& batch) const override { static_cast<CBatchedLeafNode&>(batch).BuildBatchRenderData(); }
    void DrawBatch(CNode& batch, int nPass, uint32_t& uiPickCounter) const override
    {
        static_cast<CBatchedLeafNode&>(batch).Draw(nPass, uiPickCounter);
    }
};

} // namespace

void AttachLeafDrawing()
{
    // AttachNodeKindDrawing takes an address, so both drawings are static and outlive this call. A
    // repeated call hands over the same two objects.
    static const CLeafDrawing s_drawing;
    AttachNodeKindDrawing(LeafKind(), &s_drawing);
    static const CBatchedLeafDrawing s_batch;
    AttachNodeKindDrawing(BatchedLeafKind(), &s_batch);
}
