// The knot node: identity, the property template, values and curves, tabs, placement on the
// parent, growth, skin lists, the export chunks, collections and the seven in-view handles.
#include "dadedor/details/KnotNode.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "dadedor/details/DetailCommon.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace KnotValue;
using DetailKinds::SPropertyRow;

namespace {

// Stands for "no limit" in the range columns of the rows below.
constexpr float kMax = FLT_MAX;
constexpr float kRadians = 1.0f / 57.295776f;
// The choices are parted by a bar and counted from 0, so the default 1 in rows 16 and 24 selects
// "Ring". A new choice also needs the rows' upper limit of 1 raised.
const char* const kUvStyles = "Match trunk|Ring";

// Seeds: 0 Geometry, 1 LOD. Flags: 0 profile curve, 1 parent-level curve, 4-5 a value with
// variance, 6-7 a change invalidates the node, 7 alone the geometry, 24 saved, 30 the resolution
// curve's colour; second byte 0 the LOD curve's colour.
const SPropertyRow kKnotRows[] = {
    {0, "Material:Inner", 'M', 0, 0, 0, 1, 0, 0, 0, "5-9,24", "", nullptr},
    {1, "Material:Core", 'M', 0, 0, 0, 1, 0, 0, 0, "5-9,24", "", nullptr},
    {2, "Outer:Size", 'R', 0.25f, 0, 0.01f, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {3, "Outer:Offset", 'R', 0.5f, 0, 0, kMax, 0, 1, 4, "0-1,4-5,7,24", "", nullptr},
    {4, "Outer:Scale", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {5, "Outer:Lip", 'R', 0.1f, 0, 0, 1, 0, 1, 6, "0-1,4-5,7,24", "", nullptr},
    {6, "Outer:Rotation", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {7, "Outer:Noise:Shape:Amount", 'R', 0.25f, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {8, "Outer:Noise:Shape:Scale", 'R', 1.5f, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {9, "Outer:Noise:Offset:Amount", 'R', 0.25f, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {10, "Outer:Noise:Offset:Scale", 'R', 5, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {11, "Outer:Noise:Seed", 'I', 15000, 15000, 0, 2147483648.0f, 0, 1, 0, "1,4-7,24", "", nullptr},
    {12, "Inner:Size %", 'R', 0.75f, 0, 0, 1, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {13, "Inner:Scale", 'R', 1, 0, 0, 1, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {14, "Inner:Curvature", 'R', 0.5f, 0, 0, 1, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {15, "Inner:Overlap", 'R', 0.5f, 0, 0, 1, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {16, "Inner:UV:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,24", "", kUvStyles},
    {17, "Inner:UV:Scale", 'R', 1, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {18, "Inner:UV:U offset", 'R', 1, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {19, "Inner:UV:V offset", 'R', 1, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {20, "Inner:Noise:Shape:Amount", 'R', 0.1f, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {21, "Inner:Noise:Shape:Scale", 'R', 5, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {22, "Core:Size %", 'R', 0.9f, 0, 0, 1, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {23, "Core:Offset", 'R', -0.25f, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {24, "Core:UV:Style", 'E', 1, 0, 0, 1, -1, 0, 0, "5-7,24", "", kUvStyles},
    {25, "Core:UV:Scale", 'R', 1, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {26, "Core:UV:U offset", 'R', 1, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {27, "Core:UV:V offset", 'R', 1, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {28, "Core:Noise:Shape:Amount", 'R', 0.1f, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {29, "Core:Noise:Shape:Scale", 'R', 5, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {30, "Core:Noise:Offset:Amount", 'R', 0, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {31, "Core:Noise:Offset:Scale", 'R', 1.5f, 0, -kMax, kMax, 0, 1, 0, "1,4-5,7,24", "", nullptr},
    {32, "Segments:Rings:Outer", 'I', 3, 0, 1, kMax, -1, 1, 0, "1,5,7,24", "", nullptr},
    {33, "Segments:Rings:Inner", 'I', 3, 0, 1, kMax, -1, 1, 0, "1,5,7,24", "", nullptr},
    {34, "Segments:Rings:Core", 'I', 3, 0, 1, kMax, -1, 1, 0, "1,5,7,24", "", nullptr},
    {35, "Segments:Slices", 'I', 18, 0, 1, kMax, -1, 1, 0, "1,5,7,24", "", nullptr},
    {36, "Segments:Resolution", 'R', 1, 0, 0, 1, 0, 0, 21, "0,6-7,24,30", "", nullptr},
    {37, "Dynamic LOD:Weight", 'R', 1, 0, 0, kMax, 1, 1, 0, "1,4-7,24", "", nullptr},
    {38, "Dynamic LOD:Slice segments", 'R', 1, 0, 0, 1, -1, 0, 5, "0,24", "0", nullptr},
    {39, "Dynamic LOD:Ring segments", 'R', 1, 0, 0, 1, -1, 0, 5, "0,24", "0", nullptr},
    {40, "Lightmap:Outer weight", 'R', 1, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {41, "Lightmap:Inner weight", 'R', 0, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
    {42, "Lightmap:Core weight", 'R', 0.25f, 0, 0, kMax, 0, 1, 0, "1,4-7,24", "", nullptr},
};
// This catches a missing or surplus row, but not a wrong order. The number at the start of each
// row must still agree with the KnotValue names, by which the rest of the code reads the records.
static_assert(sizeof(kKnotRows) / sizeof(kKnotRows[0]) == KnotValue::COUNT, "one row per knot value");

}  // namespace

using DetailKinds::IsHiddenOrGone;

const char* const CKnotNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]KnotNode template does not have matching property order and property record "
    "vectors.\n";
const char* const CKnotNode::kNoCentreMessage =
    "1No geometry created (could not match all weld points, parent too deformed?)";
const char* const CKnotNode::kTooHighMessage = "1No geometry created (too high on parent? parent too deformed?)";
const char* const CKnotNode::kTooLowMessage = "1No geometry created (too low on parent?, parent too deformed?)";
const char* const CKnotNode::kDeformedMessage = "1No geometry created (parent too deformed?)";

CKnotNode::CKnotNode() = default;

CKnotNode::~CKnotNode()
{
    m_pLods.reset();
    m_pGrowth.reset();
}

// The first word keeps its value. 9B77 and 4D71 join to 0x4D719B77, with the earlier group in the
// low half. The last eight bytes are read four at a time with the lowest byte first, so BD 30 4E
// EF becomes 0xEF4E30BD.
LumTypeId CKnotNode::GetTypeId() const
{
    // {027197DA-9B77-4D71-BD30-4EEFE1DB113F} in its stored byte order, four words.
    return LumMakeTypeId(0x027197DAu, 0x4D719B77u, 0xEF4E30BDu, 0x3F11DBE1u);
}

// ---- Template ----

const std::array<int, KnotValue::COUNT>& CKnotNode::DisplayOrder()
{
    // Each place in the list holds a record number, so the size record 2 comes first and the two
    // materials follow the core noise. Ring segments (39) stand before slice segments (38). Each
    // number from 0 to 42 must appear exactly once: the array would accept a list that is too
    // short and fill the rest with 0.
    static const std::array<int, KnotValue::COUNT> s_order = {
        2,  3,  6,  4,  5,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
        24, 25, 26, 27, 28, 29, 30, 31, 0,  1,  32, 33, 34, 35, 36, 37, 39, 38, 40, 41, 42};
    return s_order;
}

void CKnotNode::RegisterProperties()
{
    // The check runs only when FillTemplate answers true.
    if (DetailKinds::FillTemplate(Records(), SeedNames(), {"Random Seeds:Geometry", "Random Seeds:LOD"}, COUNT,
                                  kKnotRows))
        CheckPropertyTemplate();
}

// ---- Values ----

uint32_t CKnotNode::GetNoiseSeed() const
{
    // The record's range ends past the int range: read wide and held to 0 .. INT_MAX.
    const int64_t n = static_cast<int64_t>(m_aValues[OUTER_SEED].GetRawInt()) +
                      static_cast<int64_t>(static_cast<int32_t>(m_aValues[OUTER_SEED].GetEditValue(m_vEdits)));
    // A raw value of 2147483647 with an edit of 10 would overflow 32 bits; in 64 bits the sum is
    // exact and is held at 2147483647. A sum of -5 becomes 0.
    return static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(n, 0), INT_MAX));
}

// ---- Rules and tabs ----

bool CKnotNode::IsPropertyShown(LumProperty* pProperty)
{
    // Hides a single common property, the number of children. A null property counts as shown.
    return pProperty == nullptr || pProperty != GetCommonProperty(PROP_NUM_CHILDREN);
}

bool CKnotNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable&, bool, bool)
{
    // Properties with "Forces:" in their name are switched off for knots. A null property counts
    // as on.
    return pProperty == nullptr || !DetailKinds::NameHas(pProperty->GetName(), "Forces:");
}

void CKnotNode::FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited)
{
    // Each tab has a pattern that is matched against the property names, and one property may
    // stand on several tabs: "Outer:Size" is on Geometry and on Outer. "(?!Core)" keeps the core
    // material off the Inner tab, while "Material:Inner" stays on it. A renamed property can
    // therefore drop off its tab without any error.
    static const DetailKinds::SPropertyTab kTabs[] = {{"Geometry", "Outer:|^Inner:|^Core:|Segments:"},
                                                      {"Outer", "Outer:"},
                                                      {"Inner", "(Material:)(?!Core)|Inner:"},
                                                      {"Core", "(Material:)(?!Inner)|Core:"},
                                                      {"Segments", "Segments:"},
                                                      {"Material", "Material|Lightmap"},
                                                      {"LOD", "Dynamic LOD:"}};
    DetailKinds::FillPropertyTabs(vGroups, bGeneratorsEdited, kTabs);
}

void CKnotNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    // These three numbers repeat the defaults of rows 40 to 42 and must change together with them.
    const std::pair<int, float> kDefaults[] = {{LIGHTMAP_OUTER, 1.0f}, {LIGHTMAP_INNER, 0.0f}, {LIGHTMAP_CORE, 0.25f}};
    for (const auto& entry : kDefaults)
        DetailKinds::ResetLightmapScalar(vTable, entry.first, entry.second);
}

void CKnotNode::LoadXml(LumMasterXMLInterface& xml)
{
    // The base class reads the values first. The invalidation follows, so that what was built from
    // the old values does not stay in use.
    CNode::LoadXml(xml);
    Invalidate();
}

// ---- Kind answers ----

float CKnotNode::GetArea() const
{
    // The sum of the outer, inner and core skins at level 0; the lower levels do not count.
    return m_sLod0.m_acSkins[0].ComputeArea() + m_sLod0.m_acSkins[1].ComputeArea() +
           m_sLod0.m_acSkins[2].ComputeArea();
}

bool CKnotNode::AcceptsPass(int nPass) const { return IsReadyToCompute(*this, nPass); }

// ---- Placement and growth ----

void CKnotNode::SetValid(bool bValid)
{
    // Changes only the one bit and leaves the other state flags alone. The cast is there because ~
    // yields an int.
    if (bValid)
        m_ucStateFlags |= STATE_VALID_POSITION;
    else
        m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
}

// Finds the knot's place on the parent and prepares the records for growth; it builds no geometry.
// The node starts out invalid and becomes valid only at the very end, so a failed placement leaves
// it invalid with its lower levels dropped.
void CKnotNode::AttachToParent()
{
    SetValid(false);
    // The lower levels belong to the old placement and must not outlive it.
    m_pLods.reset();
    const CTreeModel* pModel = GetModel();
    // A knot without a model counts as not growing.
    const bool bGrowth = pModel != nullptr && pModel->GetTimelineData().m_bGrowth;
    // The growth record lives only while the timeline grows. If one is there already it is kept,
    // along with the fields that are not set again below.
    if (!bGrowth)
        m_pGrowth.reset();
    else if (!m_pGrowth)
        m_pGrowth = std::make_unique<SKnotGrowth>();
    CNode* pParent = GetParentNode();
    // The parent is dereferenced only after this call has succeeded.
    if (ComputeFromParent(pParent, nullptr, nullptr))
    {
        float fSecond = 0.0f;
        // The knot's size is the parent's radius at the place where the knot sits. The second
        // answer, fSecond, is not used.
        m_fSize = AttachOf(*pParent).GetRadiusAt(*pParent, GetClampedStartPercent(), m_uiSeedId, fSecond);
        // A deformed parent can yield a radius that is NaN, infinite or negative. All three become
        // 0, so m_fSize is always finite and not negative.
        if (!std::isfinite(m_fSize) || m_fSize < 0.0f)
            m_fSize = 0.0f;
        if (m_pGrowth)
        {
            // Keeps the place of the fully grown knot. ComputeGrowth measures from this position
            // each time and not from its own last result, so repeated growth steps do not add up.
            m_pGrowth->m_fPosition = GetClampedStartPercent();
            m_pGrowth->m_fAngle = GetEditedAngle();
        }
        SetValid(true);
    }
}

// Moves the knot along the parent for the present moment of growth and builds it again there.
// AttachToParent must have run before, since it creates the growth record and stores the start
// position.
void CKnotNode::ComputeGrowth()
{
    // Cleared before any return, so a knot is never left marked as not grown by this method, even
    // when nothing is rebuilt.
    m_ucModelFlags &= static_cast<uint8_t>(~MODEL_NOT_GROWN);
    if (!m_pGrowth || !m_pGrowth->m_bApplies)
        return;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    SNodeGrowthState state;
    GrowthStateOf(*pParent, state);
    const float s = state.m_fGrownFraction;
    m_pGrowth->m_fScale = s;
    // The knot slides with the growing parent. With a stored position of 0.6, a grown fraction of
    // 1 gives 0.6 and one of 0.7 gives 0.3. At 0.3 the result is -0.1: it is passed on without a
    // clamp, and GetSpineFrameAt decides whether there is a frame for it.
    const float fPosition = m_pGrowth->m_fPosition - (1.0f - s);
    LumVector3 point, speed;
    LumMatrix3 frame;
    // The answers go into locals first, so a failed query returns with the node's position and
    // frame untouched.
    if (!AttachOf(*pParent).GetSpineFrameAt(*pParent, fPosition, GetEditedAngle(), -1, point, frame, speed))
        return;
    m_vecPosition = point;
    m_matFrame = frame;
    m_pGrowth->m_vecPoint = speed;
    // Position, frame and the valid flag are all in place before BuildGeometry runs.
    SetValid(true);
    // Marks the build as a growth build for just this one call. It must be cleared afterwards, or
    // a later ordinary build would count as one too.
    m_bGrowthBuild = true;
    BuildGeometry();
    m_bGrowthBuild = false;
}

// ---- Output ----

SThreeSkinLod* CKnotNode::GetLodRecord(int nIndex) { return DetailKinds::LodRecordAt(m_sLod0, m_pLods, nIndex); }

void CKnotNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    // A level that does not exist answers null, so the record is tested before it is asked whether
    // it was skipped.
    SThreeSkinLod* pRecord = GetLodRecord(nLod);
    if (IsHiddenOrGone(*this) || pRecord == nullptr || pRecord->IsSkipped())
        return;
    // All three skins are added, even empty ones, always in the order outer, inner, core. The
    // pointers lead into the node's own records.
    for (CNodeSkin& skin : pRecord->m_acSkins)
        vOut.push_back(&skin);
}

void CKnotNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    if (m_pGenerator == nullptr || IsHiddenOrGone(*this) || !IsVisibleFlagSet())
        return;
    // Rows are dealt out to the slices in turn: with 4 slices, row 6 belongs to slice 2. The test
    // for a positive count must come first, since a remainder by 0 is undefined.
    if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return;
    SThreeSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr || pRecord->IsSkipped())
        return;
    // Outer and inner parts are drawn like bark, the core like a cap.
    const struct
    {
        int nKind;
        int nValue;
        int32_t nMaterial;
    } kParts[SThreeSkinLod::SKIN_COUNT] = {{GeometryKind::BRANCH, 0, m_nOuterMaterial},
                                           {GeometryKind::BRANCH, 0, m_nInnerMaterial},
                                           {GeometryKind::CAP, 1, m_nCoreMaterial}};
    // The index k picks both the part and the skin, so the table above must keep the order of
    // m_acSkins: outer, inner, core.
    for (int k = 0; k < SThreeSkinLod::SKIN_COUNT; ++k)
    {
        CNodeSkin& skin = pRecord->m_acSkins[k];
        // Without triangles there is nothing to draw, so no cache entry is made.
        if (skin.m_uiNumIndices == 0)
            continue;
        // Each part gets the box of the whole node rather than its own.
        skin.SetBounds(GetBoundingBox());
        // The negative ids must be lifted to 0 before the cast: -1 would otherwise turn into
        // 4294967295.
        m_pGenerator->FindOrCreateRenderCacheEntry(kParts[k].nKind, nRow, kParts[k].nValue, nLod, nSlice,
                                                   static_cast<uint32_t>(std::max(kParts[k].nMaterial, 0)), &skin, 0,
                                                   0, 0);
    }
}

// The same list as for level 0, so hidden nodes and skipped records are left out here as well.
void CKnotNode::CollectSkins(std::vector<CNodeSkin*>& vSkins) { BuildLodGeometry(0, vSkins); }

void CKnotNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (!DetailKinds::IsGathered(*this, geometry))
        return;
    const int nLod = geometry.m_Settings.m_nCurrentLod;
    SThreeSkinLod* pRecord = GetLodRecord(nLod < 0 ? 0 : nLod);
    if (pRecord == nullptr || pRecord->IsSkipped())
        return;
    const CNode* pParent = GetParentNode();
    // The whole knot follows a single bone of the parent, the one at the knot's position. A frond,
    // by contrast, can take a different bone for each vertex. Without a parent the bone is 0.
    const int nBone = pParent != nullptr ? BoneIdAt(*pParent, GetClampedStartPercent(), m_uiSeedId) : 0;
    struct SPart
    {
        int32_t eType;
        int32_t nMaterial;
        int nLightmap;
    };
    // Ordered like m_acSkins, as k indexes both. Each part brings its own lightmap weight record,
    // which is why the chunk is begun anew inside the loop.
    const SPart kParts[3] = {{kExportBranch, m_nOuterMaterial, LIGHTMAP_OUTER},
                             {kExportBranch, m_nInnerMaterial, LIGHTMAP_INNER},
                             {kExportCap, m_nCoreMaterial, LIGHTMAP_CORE}};
    for (int k = 0; k < 3; ++k)
    {
        CNodeSkin& skin = pRecord->m_acSkins[k];
        if (skin.m_uiNumIndices == 0)
            continue;
        // Written into the skin before the chunk that points at it is handed over.
        skin.SetSideRecordField(nBone);
        SGeometryChunk chunk = BeginExportChunk(kParts[k].nLightmap);
        chunk.m_eGeometryType = kParts[k].eType;
        // Outer and inner share a geometry type, so the part number 0, 1 or 2 is what tells them
        // apart.
        chunk.m_nPart = k;
        chunk.m_nMaterialId = std::max(kParts[k].nMaterial, 0);
        // The chunk borrows the skin and does not copy it here, so the node's records must stay in
        // place while the geometry is in use.
        chunk.m_pMesh = &skin;
        geometry.AddChunk(chunk);
    }
}

void CKnotNode::AddCollectionSkins()
{
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr || m_pGenerator == nullptr || m_sLod0.IsSkipped())
        return;
    std::vector<int32_t> vIds;
    m_pGenerator->GetEnabledCollectionIds(vIds);
    // Each enabled collection receives each part that has triangles, in the order inner, outer,
    // core. A knot with three filled skins and two collections makes six calls.
    for (int32_t nId : vIds)
        for (int k : {1, 0, 2})
            if (m_sLod0.m_acSkins[k].m_uiNumIndices > 0)
                pModel->AddCollectionMesh(&m_sLod0.m_acSkins[k], nId, m_vecPosition, 0, nullptr, false);
}

// ---- Handles ----

namespace {

// One row describes one ring handle. Angles are written in degrees; FillManipulators turns the
// half band and the screen angles into radians and passes fTurnX and the screen radii on as they
// are.
struct SKnotRingHandle
{
    const char* pszLabel;
    int nRecord;
    int nBase;  // 0: 90 degrees about Z, 1: -90 degrees about X
    float fTurnX;
    int nBand;  // 0: r .. r + w, 1: r + 2w + g .. r + 3w + g
    float fHalfBand;
    // In each row this is twice the half band less one: 16 gives 31, 30 gives 59 and 12 gives 23.
    int nSegments;
    float fSecondDrag;
    bool bOptionA;
    float afScreenRadii[2];
    float afScreenAngles[2];
};

// The row number is also the handle number. The three size rings share one band and are turned to
// 90, 210 and 330 degrees, so they stand 120 degrees apart and do not overlap. Each pair of screen
// angles is centred on the row's turn, as 178 and 242 are on 210; changing one calls for changing
// the other.
const SKnotRingHandle kKnotRings[5] = {
    {"Outer size", OUTER_SIZE, 0, 90, 0, 16, 31, 250, true, {45, 70}, {70, 110}},
    {"Outer rotation", OUTER_ROTATION, 0, 90, 1, 30, 59, 250, false, {80, 105}, {52.5f, 127.5f}},
    {"Outer offset", OUTER_OFFSET, 1, 90, 0, 12, 23, 100, true, {115, 140}, {77.5f, 102.5f}},
    {"Inner size %", INNER_SIZE, 0, 210, 0, 16, 31, 250, true, {45, 70}, {178, 242}},
    {"Core size %", CORE_SIZE, 0, 330, 0, 16, 31, 250, true, {45, 70}, {298, 362}},
};

}  // namespace

void CKnotNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    const CNode* pParent = GetParentNode();
    // The parent's length is needed for the position handle further down, so a knot without a
    // parent fills no handles at all.
    if (pParent == nullptr)
        return;
    // The rings are laid out around the knot's extent r. For r = 1 the inner band runs from 1 to
    // 1.45, and the outer one, two widths and a gap further out, from 2.05 to 2.5.
    const float w = 0.45f, g = 0.15f, r = m_fExtent;
    for (int i = 0; i < 5; ++i)
    {
        const SKnotRingHandle& row = kKnotRings[i];
        SPropertyHandle* pHandle =
            DetailKinds::ResetRingHandle(vHandles, *this, i, false, row.pszLabel, row.nRecord, m_vecCollapsePoint);
        // A missing handle ends the whole fill; the handles set up before it keep their values.
        if (pHandle == nullptr)
            return;
        SPropertyHandle& h = *pHandle;
        // Each ring starts again from the node's frame. The base turn comes first and the row's
        // own turn about X second; the other way round would lead to a different plane.
        h.m_matFrame = m_matFrame;
        if (row.nBase == 0)
            h.m_matFrame.RotateZ(90.0f);
        else
            h.m_matFrame.RotateX(-90.0f);
        h.m_matFrame.RotateX(row.fTurnX);
        h.m_fScale = 1.0f;
        h.m_fSize = 0.015f;
        h.m_afDragScale[0] = 500.0f;
        h.m_afDragScale[1] = row.fSecondDrag;
        h.m_aucOptions[0] = row.bOptionA ? 1 : 0;
        h.m_fInnerRadius = row.nBand == 0 ? r : r + 2.0f * w + g;
        h.m_fOuterRadius = h.m_fInnerRadius + w;
        // The arc lies evenly on both sides of the ring's middle: a half band of 16 degrees gives
        // about -0.279 to 0.279.
        h.m_afArc[0] = -row.fHalfBand * kRadians;
        h.m_afArc[1] = row.fHalfBand * kRadians;
        h.m_nStyle = row.nSegments;
        h.m_afHalfAngles[0] = row.afScreenRadii[0];
        h.m_afHalfAngles[1] = row.afScreenRadii[1];
        h.m_afLabelArc[0] = row.afScreenAngles[0] * kRadians;
        h.m_afLabelArc[1] = row.afScreenAngles[1] * kRadians;
        h.m_aucShow[0] = h.m_aucShow[1] = 1;
    }
    // The handles after the rings use the placement setup instead: number 5 moves the knot along
    // the parent, and the rest take the branch with radii.
    for (int i = 5; i < kHandleCount; ++i)
    {
        const bool bPosition = i == 5;
        SPropertyHandle* pHandle =
            DetailKinds::ResetPlacementHandle(vHandles, *this, i, bPosition, m_vecCollapsePoint, m_matFrame);
        if (pHandle == nullptr)
            return;
        SPropertyHandle& h = *pHandle;
        h.m_fSize = 0.015f;
        if (bPosition)
        {
            h.m_fScale = 0.35f;
            // The drag follows the parent's length, so a parent of length 4 gives 120.
            h.m_afDragScale[0] = 30.0f * pParent->GetLength();
            h.m_vecTip = m_vecCollapsePoint + m_matFrame.GetRow(2) * 1.5f;
        }
        else
        {
            h.m_fScale = 1.0f;
            // The ring stays near the centre: for r = 2 it reaches from 0.3 to 0.65, well inside
            // the size rings, which begin at r.
            h.m_fInnerRadius = 0.15f * r;
            h.m_fOuterRadius = 0.15f * r + 0.35f;
            h.m_vecTip = m_vecCollapsePoint + m_matFrame.GetRow(2);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// These objects are named constants and not temporaries because the table below stores their
// addresses, which must hold for the whole run.
const TNodeGrowth<CKnotNode> kGrowth{};
const TNodePropertyTables<CKnotNode> kPropertyTables{};
const TNodeHandles<CKnotNode, 0> kHandles{};
const TNodeGeneratorEditing<CKnotNode> kGeneratorEditing{};
// A knot's skins.
const TNodeGeometry<CKnotNode> kGeometry{};
const TNodePasses<CKnotNode> kPasses{};
// One table serves all knots. It is constexpr, so it is complete before any start-up code runs and
// can be read from other files' static initialisers. The named fields must stay in the order in
// which SNodeKind declares them, or it does not compile.
constexpr SNodeKind kKnotKind{
    .m_uiFileId = 11,
    .m_szTypeName = "Knot",
    .m_szClassName = "CKnotNode",
    .m_szDisplayName = "Knot",
    .m_classId = DetailKinds::MeshClassId(),
    .m_pfnCreate = &CreateNodeOfKind<CKnotNode>,
    .m_szIcon = "generator_knot.tga",
    .m_uiFlags = 0,
    .m_pPropertyTables = &kPropertyTables,
    .m_pPasses = &kPasses,

    .m_pGrowth = &kGrowth,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,};
} // namespace

const SNodeKind& KnotKind()
{
    // The reference leads to a static object, so callers may keep it for as long as the program
    // runs.
    return kKnotKind;
}
