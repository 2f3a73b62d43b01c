// The detail kinds' overlays in the model's view: the zone's normal lines.
#include "dadedor/details/ZoneNode.h"
#include "dadedor/draw/KindDrawings.h"
#include "dadedor/tree_model/NodeKindDrawing.h"

namespace {

// The model's draw flag for the normal, tangent and binormal lines.
constexpr uint32_t kDrawNormals = 0x100;

class CZoneDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        static_cast<CZoneNode&>(node).DrawZoneOverlays(pass.m_nShownLod, (pass.m_uiModelDrawFlags & kDrawNormals) != 0);
    }
};

} // namespace

void AttachDetailDrawings()
{
    static const CZoneDrawing s_zone;
    AttachNodeKindDrawing(ZoneKind(), &s_zone);
}
