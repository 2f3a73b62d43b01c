// The cap node: construction and identity, the property template, values and curves, tabs,
// template hooks, handles and the small kind answers.
#include "dadedor/details/CapNode.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace CapValue;
using DetailKinds::SPropertyRow;

namespace {

// Defines the cap as a node kind and answers the small questions asked about it. One table holds
// the property records, which RegisterProperties writes into the shared template once, and a
// second holds the viewport handles, which FillManipulators places on the end of the parent's
// part. Area and handles both go through GetPartGeometry, which asks the parent for the spine and
// skin of the part this cap closes, so without a parent the area is zero and no handle is set up.
// The stateless objects near the end pass kind-level calls on to the node, and one constant
// descriptor ties them to the type's name, id and factory.
constexpr float kMax = FLT_MAX;

// Seeds: 0 Geometry, 1 Displacement, 2 LOD. Flags: "1,4-5,7,24" a value-and-variance property
// whose node edit rebuilds the geometry; 6 adds invalidating the node; 0 a profile curve.
const SPropertyRow kCapRows[] = {
    {0, "Cap:Material", 'M', 0, 0, 0, 1, 0, 0, 0, "5-7,9,24", "", nullptr},
    {1, "Cap:Angle", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {2, "Cap:Scale", 'R', 1, 0, 0, 1, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {3, "Cap:Offset", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {4, "Cap:Slope", 'R', 0.5f, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {5, "Cap:Spread", 'R', 0, 0, -1, 1, 0, 1, 6, "0-1,4-5,7,24", "", nullptr},
    {6, "Cap:Lip:Thickness", 'R', 0, 0, 0, 1, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {7, "Cap:Lip:Height", 'R', 0, 0, 0, 3, 0, 1, 10, "0-1,4-5,7,24", "", nullptr},
    {8, "Segments:Rings", 'I', 1, 0, 1, kMax, -1, 1, 0, "1,5,7,24", "", nullptr},
    {9, "Segments:Lip", 'I', 1, 0, 1, kMax, -1, 1, 0, "1,5,7,24", "", nullptr},
    {10, "Displacement:Source", 'D', 0, 0, -kMax, kMax, -1, 0, 0, "5,7,13,24", "", nullptr},
    {11, "Displacement:Amount", 'R', 0.25f, 0, -kMax, kMax, 1, 1, 1, "0-1,4-5,7,24", "", nullptr},
    {12, "Displacement:U offset", 'R', 0, 0, -kMax, kMax, 1, 1, 0, "1,4-5,7,24", "", nullptr},
    {13, "Displacement:V offset", 'R', 0, 0, -kMax, kMax, 1, 1, 0, "1,4-5,7,24", "", nullptr},
    {14, "Displacement:UV tile", 'R', 1, 0, -kMax, kMax, 1, 1, 0, "1,4-5,7,24", "", nullptr},
    {15, "Displacement:Angle", 'R', 0, 0, -kMax, kMax, 1, 1, 0, "1,4-5,7,24", "", nullptr},
    {16, "Dynamic LOD:Weight", 'R', 1, 0, 0, kMax, 2, 1, 0, "1,4-7,24", "0", nullptr},
    {17, "Dynamic LOD:Ring segments", 'R', 1, 0, 0, 1, -1, 0, 5, "0,3,24", "0", nullptr},
    {18, "Dynamic LOD:Lip segments", 'R', 1, 0, 0, 1, -1, 0, 5, "0,3,24", "0", nullptr},
    {19, "Lightmap:Branch weight", 'R', 0, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {20, "Lightmap:Cap weight", 'R', 0, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {21, "Segments:Rings resolution", 'R', 1, 0, 0, 1, -1, 0, 1, "0,6-7,24,30", "", nullptr},
    {22, "Segments:Lip resolution", 'R', 1, 0, 0, 1, -1, 0, 1, "0,6-7,24,30", "", nullptr},
};
// Catches a value added to the enum without a row, or the reverse. It checks the count only, so a
// duplicated nIndex would still compile and leave another record at its default.
static_assert(sizeof(kCapRows) / sizeof(kCapRows[0]) == CapValue::COUNT, "one row per cap value");

// The registrars write the rows of their groups.
void RegisterRows(PropertyRecordTable& v, bool (*pfnSelect)(int))
{
    // Rows are matched by nIndex, not by their place in the table. An index at or beyond the
    // table's size is skipped, so the records have to be assigned before this runs.
    for (const SPropertyRow& row : kCapRows)
        if (pfnSelect(row.nIndex) && row.nIndex < static_cast<int>(v.size()))
        {
            DetailKinds::WriteRecord(v[row.nIndex], row);
            // The material record points at the displacement source as its partner, the one link
            // between two records that the row format does not carry.
            if (row.nIndex == MATERIAL)
                v[row.nIndex].m_nPairedRecord = DISPLACEMENT_SOURCE;
        }
}

// Radii and arcs describe a ring segment around the handle's origin. Arcs are in degrees here and
// turned into radians when the handle is filled.
struct SCapHandleRow
{
    const char* pszLabel;
    int nRecord;
    // The sign sets the drag direction: the rows for slope and lip thickness are negative, the
    // others positive.
    float fDivisor;
    float fInner, fOuter;
    int nSegments;
    float fArcFrom, fArcTo;
    bool bLinear;
    // Frame: Z by a + b x (-A x 360), then Y by c (0: none), then Z by d.
    float fZ, fY, fZ2;
    bool bFrameAngle;
};

// Slope has two rows on one record, arcs 45 to 81 and 99 to 135, mirrored about 90. Displacement
// and Offset sit in the gap between them at 84.6 to 95.4 and are kept apart by radius, 2.52 to
// 3.06 against 2.16 to 2.43. Changing one arc or radius can make handles overlap. The array is
// sized by kHandleCount, so a count raised without a new row would give a handle with a null
// label.
const SCapHandleRow kCapHandles[CCapNode::kHandleCount] = {
    {"Angle", ANGLE, 500, 2.16f, 2.7f, 24, -45, 45, false, 0, 90, 0, true},
    {"Slope", SLOPE, -250, 2.16f, 2.7f, 24, 45, 81, false, 90, 0, 0, true},
    {"Slope", SLOPE, -250, 2.16f, 2.7f, 24, 99, 135, false, 90, 0, 0, true},
    {"Displacement", DISPLACEMENT_AMOUNT, 500, 2.52f, 3.06f, 24, 84.6f, 95.4f, true, 90, 0, 0, true},
    {"Offset", OFFSET, 500, 2.16f, 2.43f, 24, 84.6f, 95.4f, true, 90, 0, 0, true},
    {"Lip thickness", LIP_THICKNESS, -500, 0.9f, 1.44f, 12, 166.5f, 193.5f, true, 0, 90, 0, true},
    {"Lip height", LIP_HEIGHT, 250, 0.9f, 1.44f, 24, 26.28f, 63, true, 90, 0, 90, true},
};

}  // namespace

// A format string with exactly one %s, so whoever formats it has to pass one string.
const char* const CCapNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]CapNode template does not have matching property order and property record "
    "vectors.\n";
const char* const CCapNode::kLipStartHint = "0The first point of the 'Lip:Height' profile curve must be 0.0.";
const char* const CCapNode::kLipEndHint = "0The last point of the 'Lip:Height' profile curve must be 1.0.";

// ---- Construction and identity ----

CCapNode::CCapNode() = default;

// The grid rows hold raw pointers into the skin of the level built last. They own nothing, so
// clearing them frees no vertices.
CCapNode::~CCapNode()
{
    m_pLods.reset();
    m_vecGridRows.clear();
}

// The id is packed little-endian: the second word holds 485E above 3809, and the bytes 96 15 36 C8
// become 0xC8361596. The same four words stand in kCapKind and the two must stay equal.
LumTypeId CCapNode::GetTypeId() const
{
    // {67671B24-3809-485E-9615-36C823C1152B}.
    return LumMakeTypeId(0x67671B24u, 0x485E3809u, 0xC8361596u, 0x2B15C123u);
}

// ---- Template ----

const std::array<int, CapValue::COUNT>& CCapNode::DisplayOrder()
{
    // A permutation of the indices 0 to 22. Material follows the lip values, and each resolution
    // curve (21, 22) comes right after the count it scales (8, 9), although its index is far away.
    static const std::array<int, CapValue::COUNT> s_order = {1,  2,  3,  4,  5,  6,  7,  0,  8,  21, 9, 22,
                                                             10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    return s_order;
}

void CCapNode::RegisterProperties()
{
    // The template is shared by all cap nodes, so a second call must leave the filled records
    // alone.
    if (!Records().empty())
        return;
    SeedNames() = {"Random Seeds:Geometry", "Random Seeds:Displacement", "Random Seeds:LOD"};
    Records().assign(CapValue::COUNT, SPropertyRecord());
    // Cap, segment and lightmap records; displacement records; dynamic-LOD records.
    RegisterRows(Records(), [](int i) { return i <= LIP || i >= LIGHTMAP_BRANCH_WEIGHT; });
    RegisterRows(Records(), [](int i) { return i >= DISPLACEMENT_SOURCE && i <= DISPLACEMENT_ANGLE; });
    // The three selections together cover each index once: 14 rows (0 to 9 and 19 to 22), then 6
    // (10 to 15), then 3 (16 to 18).
    RegisterRows(Records(), [](int i) { return i >= LOD_WEIGHT && i <= LOD_LIP_SEGMENTS; });
    CheckPropertyTemplate();
}

// ---- Values and curves ----

int32_t CCapNode::GetIntOverrideValue(int nIndex) const
{
    return (nIndex >= 0 && nIndex < COUNT) ? m_aValues[nIndex].GetIntOverride(m_vEdits) : 0;
}

// Both pointers are cleared first, so callers that ignore the result can test them instead. True
// means a spine with at least one vertex and a skin, which lets callers use back() without another
// check.
bool CCapNode::GetPartGeometry(int nLod, const std::vector<SSpineVertex>*& pSpine, const CNodeSkin*& pSkin) const
{
    pSpine = nullptr;
    pSkin = nullptr;
    const CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return false;
    const CNodeSkin* pWeld = nullptr;
    bool bThin = false, bBroken = false;
    AttachOf(*pParent).GetSpineRecord(*pParent, GetPartIndex(), nLod, pSpine, pSkin, pWeld, bThin, bBroken, false);
    return pSpine != nullptr && !pSpine->empty() && pSkin != nullptr;
}

// ---- Tabs and template hooks ----

void CCapNode::FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited)
{
    vGroups.clear();
    if (bGeneratorsEdited)
        AddPropertyGroup(vGroups, "Gen", "Generation:");
    AddPropertyGroup(vGroups, "Geometry", "Forces:|Cap:|Displacement:");
    AddPropertyGroup(vGroups, "Displacement", "Displacement:");
    AddPropertyGroup(vGroups, "Material", ":Material|Lightmap");
    AddPropertyGroup(vGroups, "Segments", "Segments:");
}

// Works on the property table it is given, while ResetLightmapValues has the generator apply its
// two lightmap records to this node.
void CCapNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    for (int n : {LIGHTMAP_BRANCH_WEIGHT, LIGHTMAP_CAP_WEIGHT})
        DetailKinds::SetLightmapScalar(vTable, n, 0.0f);
}

void CCapNode::ResetLightmapValues()
{
    if (m_pGenerator != nullptr)
    {
        m_pGenerator->ApplyRecordToNode(this, LIGHTMAP_BRANCH_WEIGHT);
        m_pGenerator->ApplyRecordToNode(this, LIGHTMAP_CAP_WEIGHT);
    }
}

// ---- Kind answers ----

int CCapNode::GetWindLevel() const
{
    const CNode* pParent = GetParentNode();
    return pParent != nullptr ? WindLevelOf(*pParent) : 0;
}

bool CCapNode::UsesSubdivision() const
{
    return HasSubdivisionSkin(GetParentNode());
}

CNode* CCapNode::GetCageNode() const
{
    const CNode* pParent = GetParentNode();
    return CageNodeOf(pParent);
}

const std::vector<SCageFaceRecord>* CCapNode::GetSubdivisionQuads() const
{
    return m_vecSubdivisionQuads.empty() ? nullptr : &m_vecSubdivisionQuads;
}

// Part numbers match those AddSubdivisionQuads stores in each face: 0 is the band, held in the
// second skin, and 1 is the surface, held in the first. Changing the order in one place only would
// put each limit surface into the wrong skin.
CNodeSkin* CCapNode::GetSubdivisionSkin(int nPart)
{
    return nPart == 0 ? &m_sLod0.m_cSecond : (nPart == 1 ? &m_sLod0.m_cFirst : nullptr);
}

bool CCapNode::IsSubdivisionAttachFailed() const
{
    const CNode* pParent = GetParentNode();
    return IsCageAttachFailed(pParent);
}

// The flat disk at the end of the part's level 0 spine, pi times r squared, so radius 2 gives
// about 12.57. Slope, displacement and lip thickness do not count.
float CCapNode::GetArea() const
{
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    GetPartGeometry(0, pSpine, pSkin);
    if (pSpine == nullptr || pSpine->empty())
        return 0.0f;
    const float r = pSpine->back().m_fRadius;
    return 3.1415927f * r * r;
}

// Resets the level 0 skins only; the further levels in m_pLods stay as they are.
bool CCapNode::ClearGeometry()
{
    m_sLod0.m_cFirst.ResetCounts();
    m_sLod0.m_cSecond.ResetCounts();
    return true;
}

// ---- Handles ----

void CCapNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    GetPartGeometry(0, pSpine, pSkin);
    if (pSpine == nullptr || pSpine->empty())
        return;
    const SSpineVertex& L = pSpine->back();
    const LumMatrix3& F = L.m_matFrame;
    // Offset is a multiple of the end radius, as in BuildCapSurface: radius 2 and offset 0.5 move
    // the handles 1 unit along the part's axis, so they stay with the cap.
    const LumVector3 origin = L.m_vecPosition + F.GetRow(2) * (L.m_fRadius * GetFloatValue(OFFSET));
    const float A = GetFloatValue(ANGLE);
    for (int i = 0; i < kHandleCount; ++i)
    {
        const SCapHandleRow& row = kCapHandles[i];
        SPropertyHandle* pHandle = DetailKinds::ResetRingHandle(vHandles, *this, i, true, row.pszLabel, row.nRecord,
                                                                origin);
        if (pHandle == nullptr)
            return;
        SPropertyHandle& h = *pHandle;
        h.m_fSize = 1.8f;
        h.m_afDragScale[0] = h.m_afDragScale[1] = row.fDivisor;
        h.m_fInnerRadius = row.fInner;
        h.m_fOuterRadius = row.fOuter;
        h.m_nStyle = row.nSegments;
        h.m_afArc[0] = row.fArcFrom / 57.295776f;
        h.m_afArc[1] = row.fArcTo / 57.295776f;
        h.m_aucOptions[0] = row.bLinear ? 1 : 0;
        h.m_aucShow[0] = 1;
        h.m_fTilt = 0.027f;
        LumMatrix3 frame = F;
        // ANGLE is in whole turns, so 0.25 turns the frame by -90 degrees, the same direction the
        // surface's slope takes. Rotations do not commute, so the Z, Y, Z order has to stay.
        frame.RotateZ(row.fZ - A * 360.0f);
        if (row.fY != 0.0f)
            frame.RotateY(row.fY);
        if (row.fZ2 != 0.0f)
            frame.RotateZ(row.fZ2);
        h.m_matFrame = frame;
    }
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// A cap hides the levels its own build removed: the fins on it leave them out too.
class CCapLevels final : public TNodeLevels<CCapNode>
{
public:
    // The cast relies on this object being installed only in the cap's own descriptor, where the
    // node is a CCapNode.
    bool IsLodHidden(const CNode& node, int nLevel) const override
    {
        return static_cast<const CCapNode&>(node).IsLodHidden(nLevel);
    }
};
const CCapLevels kLevels{};
// A cap sits on its parent's wind level.
const TNodeWind<CCapNode> kWind{};
const TNodeGrowth<CCapNode> kGrowth{};
const TNodePropertyTables<CCapNode> kPropertyTables{};
const TNodeHandles<CCapNode> kHandles{};
const TNodeGeneratorEditing<CCapNode> kGeneratorEditing{};
// A cap's skins, which the collision pass empties.
const TNodeGeometry<CCapNode> kGeometry{};
// The collection meshes the node reads.
const TNodePasses<CCapNode> kPasses{};
// A cap on a SubD parent is a source of the parent's cage.
class CCapSubdivision final : public CNodeSubdivision
{
public:
    CNode* GetCageNode(const CNode& node) const override { return static_cast<const CCapNode&>(node).GetCageNode(); }
};
const CCapSubdivision kSubdivision{};
// Designated initialisers have to follow the member order of SNodeKind. The capability objects
// above must have static storage, since the descriptor keeps their addresses.
constexpr SNodeKind kCapKind{
    .m_uiFileId = 10,
    .m_szTypeName = "Cap",
    .m_szClassName = "CCapNode",
    .m_szDisplayName = "Cap",
    .m_classId = LumMakeTypeId(0x67671B24u, 0x485E3809u, 0xC8361596u, 0x2B15C123u),
    .m_pfnCreate = &CreateNodeOfKind<CCapNode>,
    .m_szIcon = "generator_cap.tga",
    .m_uiFlags = NODE_KIND_ONE_PER_PARENT | NODE_KIND_END_ONLY,
    .m_pPropertyTables = &kPropertyTables,
    .m_pLevels = &kLevels,
    .m_pPasses = &kPasses,
    .m_pSubdivision = &kSubdivision,

    .m_pWind = &kWind,
    .m_pGrowth = &kGrowth,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,};
} // namespace

// Gives access to the descriptor, which is local to this file; CCapNode's base class takes this
// function's address as a template argument.
const SNodeKind& CapKind()
{
    return kCapKind;
}
