// The subdivision, stitch and branch-mesh kinds' overlays, drawn through the view's fixed-function matrices.
#include "dadedor/draw/KindDrawings.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/NodeKindDrawing.h"

namespace {

// The cast is unchecked, so this drawing may be attached to SubDivKind() and to no kind whose
// nodes are of another class.
class CSubDivDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        static_cast<const CSubDivNode&>(node).DrawOverlays(pass.m_uiModelDrawFlags);
    }
};

class CStitchDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        static_cast<const CStitchNode&>(node).DrawOverlays(pass.m_uiModelDrawFlags);
    }
};

class CBranchMeshDrawing : public INodeKindDrawing
{
public:
    // Unlike the two drawings above, this one splits the flag word into booleans and also hands on
    // the shown level of detail. With flags 0x180 both overlays are drawn, with 0x80 the helpers
    // alone.
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        // The model's draw flags for the normal lines (0x100) and the helpers (0x80).
        static_cast<const CBranchMeshNode&>(node).DrawWeldOverlays(
            pass.m_nShownLod, (pass.m_uiModelDrawFlags & 0x100u) != 0, (pass.m_uiModelDrawFlags & 0x80u) != 0);
    }
};

} // namespace

// The drawings are registered by address, so they are function statics that outlive this call. A
// second call attaches the same objects again.
void AttachSurfaceDrawings()
{
    static const CBranchMeshDrawing s_branchMesh;
    AttachNodeKindDrawing(BranchMeshKind(), &s_branchMesh);
    static const CSubDivDrawing s_subDiv;
    static const CStitchDrawing s_stitch;
    AttachNodeKindDrawing(SubDivKind(), &s_subDiv);
    AttachNodeKindDrawing(StitchKind(), &s_stitch);
}
