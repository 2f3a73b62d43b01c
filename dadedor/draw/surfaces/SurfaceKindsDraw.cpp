// The subdivision and stitch kinds' overlays, drawn through the view's fixed-function matrices.
#include "dadedor/draw/KindDrawings.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/NodeKindDrawing.h"

namespace {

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

} // namespace

void AttachSurfaceDrawings()
{
    static const CSubDivDrawing s_subDiv;
    static const CStitchDrawing s_stitch;
    AttachNodeKindDrawing(SubDivKind(), &s_subDiv);
    AttachNodeKindDrawing(StitchKind(), &s_stitch);
}
