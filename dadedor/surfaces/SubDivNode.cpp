// The SubDiv node: construction and identity, values and curves, and the small answers of the
// node protocol.
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/surfaces/SubDivNode.h"

#include <cmath>

#include "dadedor/details/DetailCommon.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"

// Holds the parts of a SubDiv node that other code asks for by value index or through its kind.
// Seeds and curves combine a base value with the node's own edit: ProfileCurve picks the
// generator's curve or a preset, and SampleCurve puts the edit curve on top. The anonymous
// namespace builds one constant descriptor, kSubDivKind, whose handler objects keep no state per
// node and receive the node as an argument where they need it. SubDivKind and GetKind both return
// that same object.
const char* const CSubDivNode::kV8WindMessage =
    "1 Legacy SubDiv nodes do not support v8 wind.  Please upgrade to Branch generators.";
const char* const CSubDivNode::kCageBoundedMessage =
    "1The cage of this branch was bounded: its rings, ring points, cap rings or flares ask for more than a branch "
    "may have.";
const char* const CSubDivNode::kControlPointsMessage =
    "1The drawn spine has a control-point count that is not three per segment plus one; the spine was kept.";
const char* const CSubDivNode::kUnjoinedMessage =
    "1This branch could not be joined to its parent's cage (no hole could be cut there); it and its branches get "
    "no skin.";
const char* const CSubDivNode::kNoCageMessage =
    "1This branch is not under a Cage generator's node: it is not placed.";
// A format string, unlike the messages above: it needs one string argument for the %s.
const char* const CSubDivNode::kFlarePropertiesMessage =
    "<error>[INTERNAL ERROR - '%s']Failed to retrieve flare dimension properties from generator.\n";

CSubDivNode::CSubDivNode() { m_fUTiles = m_fDetailUTiles = m_fJunctionUTiles = 1.0f; }

CSubDivNode::~CSubDivNode() { m_pHandDrawnSpine.reset(); }

// Gives the cage kind's id, so a test on it cannot separate a SubDiv node from a cage node.
// GetKind() returns this node's own descriptor.
LumTypeId CSubDivNode::GetTypeId() const { return CCageNode::KindTypeId(); }

// ---- Values and curves ----

int64_t CSubDivNode::GetSeedValue(int nIndex) const
{
    if (nIndex < 0 || nIndex >= SubDivValue::COUNT)
        return 0;
    const SNodeValue& value = m_aValues[nIndex];
    // Both parts are widened before the addition, because a sum in 32 bits could overflow:
    // 2147483647 plus an edit of 1 gives 2147483648 here.
    return static_cast<int64_t>(value.GetRawInt()) +
           static_cast<int64_t>(static_cast<int32_t>(value.GetEditValue(m_vEdits)));
}

// Maps a seed to 0..9998. The remainder keeps the sign of the seed in C++, so negative results are
// shifted up: -1 becomes 9998, while 9999 becomes 0 and 10000 becomes 1.
void CSubDivNode::FoldSeed64(SRandomPosition& position, int64_t nSeed)
{
    const int64_t n = nSeed % 9999;
    position = static_cast<SRandomPosition>(n < 0 ? n + 9999 : n);
}

// Returns null only for an index outside the value table. The caller does not own the curve; one
// taken from a generator belongs to its property and must not be kept beyond it.
const LumBezierSpline* CSubDivNode::ProfileCurve(int nIndex) const
{
    if (nIndex < 0 || nIndex >= SubDivValue::COUNT)
        return nullptr;
    if (m_pGenerator != nullptr && static_cast<size_t>(nIndex) < m_pGenerator->m_vProperties.size())
        if (const auto* pCurve = dynamic_cast<const CSplineProperty*>(m_pGenerator->m_vProperties[nIndex]))
            if (pCurve->m_pProfileCurve)
                return pCurve->m_pProfileCurve.get();
    // Without a usable generator curve the record names its preset; preset 1 stands in when the
    // record table is too short.
    const PropertyRecordTable& vRecords = GetPropertyRecords();
    return &PresetProfileCurve(
        static_cast<size_t>(nIndex) < vRecords.size() ? vRecords[static_cast<size_t>(nIndex)].m_nProfilePreset : 1);
}

float CSubDivNode::SampleCurve(int nIndex, float t) const
{
    // This call also checks the index: a non-null curve means nIndex is in range, which the access
    // to m_aValues below relies on.
    const LumBezierSpline* pCurve = ProfileCurve(nIndex);
    if (pCurve == nullptr)
        return 0.0f;
    // A NaN or infinite t is read as the start of the curve.
    if (!std::isfinite(t))
        t = 0.0f;
    // An edit curve is sampled together with the base curve, so it adjusts the generator's shape;
    // without one the base curve is sampled alone.
    const SNodeEdit* pEdit = m_aValues[nIndex].FindEdit(m_vEdits);
    const float f = (pEdit != nullptr && pEdit->m_pProfile) ? pEdit->m_pProfile->SampleValue(t, pCurve)
                                                            : pCurve->SampleValue(t);
    return std::isfinite(f) ? f : 0.0f;
}

// ---- Small answers ----

bool CSubDivNode::IsSelectableForEdit(bool bIncludeAncestors) const
{
    // The node must have been computed, and a hidden generator rules out its nodes even when they
    // are not hidden themselves.
    if ((m_ucModelFlags & MODEL_COMPUTED) == 0 || IsDeleted() || IsCulled() || IsHidden() ||
        (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return false;
    // The ancestors are asked last, and only on request, so a false above never depends on them.
    return !bIncludeAncestors || AreAncestorsSelectable();
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
const TNodeGeneratorEditing<CSubDivNode> kGeneratorEditing{};
// The states of the node's properties.
const TNodeColumns<CSubDivNode> kColumns{};
// A child's cage is cut into its parent's: a parent's new geometry rebuilds it.
class CSubDivPasses final : public TNodePasses<CSubDivNode>
{
public:
    bool PropagatesGeometryChange(const CNode&) const override { return true; }
};
const CSubDivPasses kPasses{};
// A source of the nearest cage above it, with a subdivision skin of its own.
class CSubDivSubdivision final : public CNodeSubdivision
{
public:
    CNode* GetCageNode(const CNode& node) const override { return Of(node).FindCageNode(); }
    bool HasSubdivisionSkin(const CNode&) const override { return true; }
    // Passes on m_bJunctionFailed, the node's record of a failed join to its parent's cage.
    bool HasFailedCageAttach(const CNode& node) const override { return Of(node).HasFailedCageAttach(); }

private:
    // An unchecked cast: it holds only while this handler is reached through the descriptor of a
    // SubDiv node.
    static const CSubDivNode& Of(const CNode& node) { return static_cast<const CSubDivNode&>(node); }
};
const CSubDivSubdivision kSubdivision{};
const TNodeChildren<CSubDivNode> kChildren{};
const TNodeBones<CSubDivNode> kBones{};
const TNodeWind<CSubDivNode> kWind{};
const TNodePropertyTables<CSubDivNode> kPropertyTables{};
// A SubDiv node takes part in an edit once computed, skin or not.
const TNodeHandles<CSubDivNode> kHandles{};
// A SubDiv node is drawn from its grown spine, with stroke settings of its own.
const TNodeHandDrawing<CSubDivNode> kHandDrawing{};
// A subdivided node's surface.
const TNodeGeometry<CSubDivNode> kGeometry{};
// The descriptor stores plain pointers to the handlers above, which have static storage and so
// outlive every node. GetTypeId() does not read m_classId, so changing it here leaves that answer
// as it was.
constexpr SNodeKind kSubDivKind{
    .m_uiFileId = 6,
    .m_szTypeName = "SubDiv",
    .m_szClassName = "CSubDivNode",
    .m_szDisplayName = "SubDiv",
    .m_classId = LumMakeTypeId(0x03612FE7u, 0x43AAAE31u, 0x365687B8u, 0xC3EB17B7u),
    .m_pfnCreate = &CreateNodeOfKind<CSubDivNode>,
    .m_szIcon = "generator_subdiv.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_LEGACY | NODE_KIND_BRANCH_WIND | NODE_KIND_INHERITED_MATERIAL | NODE_KIND_DEFERRED_PASS,
    .m_pPropertyTables = &kPropertyTables,
    .m_pColumns = &kColumns,
    .m_pPasses = &kPasses,
    .m_pSubdivision = &kSubdivision,
    .m_pChildren = &kChildren,
    .m_pBones = &kBones,
    .m_pWind = &kWind,
    .m_pHandles = &kHandles,
    .m_pHandDrawing = &kHandDrawing,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

// Gives the descriptor to code that has no node at hand.
const SNodeKind& SubDivKind()
{
    return kSubDivKind;
}

// Returns the same object as SubDivKind(), so the two can be compared by address.
const SNodeKind& CSubDivNode::GetKind() const
{
    return kSubDivKind;
}
