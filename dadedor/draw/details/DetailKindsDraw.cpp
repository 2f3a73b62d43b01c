// The detail kinds' overlays in the model's view: the normal lines of zones, knots, fronds and
// proxies, the frond's puffiness anchor, and the target's sphere and line.
#include "dadedor/details/FrondNode.h"
#include "dadedor/details/KnotNode.h"
#include "dadedor/details/ProxyNode.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/draw/KindDrawings.h"
#include "dadedor/tree_model/NodeKindDrawing.h"

namespace {

// The model's draw flags: helpers ("Hints"), the normal, tangent and binormal lines, and
// the targets' spheres.
constexpr uint32_t kDrawHints = 0x80;
constexpr uint32_t kDrawNormals = 0x100;
constexpr uint32_t kDrawTargets = 0x400;

// With flags 0x180 this is true for kDrawHints and kDrawNormals and false for kDrawTargets.
bool Has(const SNodeOverlayPass& pass, uint32_t uiFlag) { return (pass.m_uiModelDrawFlags & uiFlag) != 0; }

// Like the other drawings here it has no data members, so one object serves all nodes of the kind.
// The cast is unchecked and relies on AttachDetailDrawings pairing this class with KnotKind().
class CKnotDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        static_cast<CKnotNode&>(node).DrawKnotOverlays(pass.m_nShownLod, Has(pass, kDrawNormals));
    }
};

class CFrondDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        // The frond takes two switches because its normal lines and its puffiness anchor are shown
        // independently of each other.
        static_cast<CFrondNode&>(node).DrawFrondOverlays(pass.m_nShownLod, Has(pass, kDrawNormals),
                                                         Has(pass, kDrawHints));
    }
};

class CProxyDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        // No level is passed: the proxy draws from a single skin, whichever level is shown.
        static_cast<CProxyNode&>(node).DrawProxyOverlays(Has(pass, kDrawNormals));
    }
};

class CTargetDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        // The flag governs the sphere alone; a selected target still draws its line when the flag
        // is off.
        static_cast<CTargetNode&>(node).DrawTargetOverlays(Has(pass, kDrawTargets));
    }
};

class CZoneDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        // The level goes through unchecked, since DrawZoneOverlays itself returns for a negative
        // level or one past its skins.
        static_cast<CZoneNode&>(node).DrawZoneOverlays(pass.m_nShownLod, (pass.m_uiModelDrawFlags & kDrawNormals) != 0);
    }
};

} // namespace

void AttachDetailDrawings()
{
    // The pointers handed over below outlive this call because the drawings are static.
    static const CZoneDrawing s_zone;
    static const CKnotDrawing s_knot;
    static const CFrondDrawing s_frond;
    static const CProxyDrawing s_proxy;
    static const CTargetDrawing s_target;
    AttachNodeKindDrawing(ZoneKind(), &s_zone);
    AttachNodeKindDrawing(KnotKind(), &s_knot);
    AttachNodeKindDrawing(FrondKind(), &s_frond);
    AttachNodeKindDrawing(ProxyKind(), &s_proxy);
    AttachNodeKindDrawing(TargetKind(), &s_target);
}
