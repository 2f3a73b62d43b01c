#pragma once
// CStitchNode: the node kind of the "Stitch" generator. A stitch sits between a branch (or branch
// mesh) and its child generator and joins the child's mesh to the parent's surface: it checks
// with 32 rays that it sits inside the parent, cuts the meshes at a base and a top plane across
// its axis (Z, the third frame row) and fills the gap by its style: a blend region (0), a band
// of rings between the two cut loops with a blend skin (1), a hole (2) or nothing (3).
//
// Files: StitchNode.cpp (identity, template, values, small answers, output), StitchNodeCut.cpp
// (location check, region copies, cuts, loops and the geometry helpers), StitchNodeBand.cpp (the
// stitch pass, band, blend region, ring indicator, band textures), StitchNodeTools.cpp (the
// tools), StitchNodeDraw.cpp (GL).
//
// Threads: placement runs on a compute worker and reads only the parent; the geometry is built
// in the bone pass, which walks the tree on one thread and writes into the parent's and the
// child's level-0 skins.
#include <array>
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "dadedor/leaves/ThreeSkinLod.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumRay.h"

namespace StitchValue
{
enum : int
{
    CHILD_SHAPING = 0,
    BLEND_HEIGHT = 1,
    BLEND_CLEARANCE = 2,
    NOISE_AMOUNT = 3,
    NOISE_SCALE = 4,
    NOISE_CONTRAST = 5,
    OPACITY_FADE = 6,
    TOOL_CENTER = 7,
    TOOL_ORIENT = 8,
    OPACITY_ENABLE = 9,
    SEAL = 10,
    BLEND_TESSELATE = 11,
    NOISE_SEED = 12,
    MINIMUM_GAP = 13,
    LIGHTMAP_WEIGHT = 14,
    BLEND_SEGMENTS = 15,
    STYLE = 16,
    BAND_TESSELATE = 28,
    GENERATE_TEXTURES = 29,
    BLEND_SHOW = 30,
    PINCH_LOW = 31,
    PINCH_HIGH = 32,
    BAND_SEGMENTS = 33,
    TEXTURE_NOISE_SCALE = 34,
    TEXTURE_SHARPNESS = 40,
    TEXTURE_RANDOMIZE = 41,
    TEXTURE_SIZE = 42,
    BAND_ENABLE = 43,
    BAND_OVERLAP = 44,
    BAND_MATERIAL = 27,
    LOD_WEIGHT = 45,
    COUNT = 49
};
}  // namespace StitchValue

enum EStitchStyle : int
{
    STITCH_BLEND_GEOMETRY = 0,
    STITCH_TEXTURE_BAND = 1,
    STITCH_CUT = 2,
    STITCH_DISABLED = 3
};

// The geometric frame of one stitch, as the location check derives it.
struct SStitchShape
{
    LumVector3 m_vecCentre;
    LumMatrix3 m_matFrame;          // rows X, Y, Z; Z the stitch axis toward the child
    float m_fOuterRadius = 1.0f;    // R
    float m_fInnerRadius = 0.0f;
    float m_fClearance = 1.2f;      // "Blend Region:Clearance" (a factor on R)
    LumVector3 m_vecBase;
    LumVector3 m_vecTop;
    float m_afBasePlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float m_afTopPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float m_afDownPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};

    // Base point = centre, top point = centre + Z x fHeight x R, and the three planes.
    void SetPlanes(float fHeightFactor);
};

// Stitch geometry helpers: plain data in, plain data out, no node state. Safe on any thread.
namespace StitchGeometry
{
// The cut tolerance never goes above this, so that a loop of a huge mesh still matches.
constexpr float kNoTolerance = 0.5f * 3.402823466e38f;
// "Blend Region:Geometry:Tesselate" is held to this: RefineEdges aims at (amount + 1) times the
// triangles.
constexpr float kMaxTesselate = 16.0f;

enum ERegionRule
{
    REGION_PARENT,  // one corner above the base plane, all within the clearance of the centre
    REGION_CHILD    // not all above the top plane, all within the clearance of the top point
};

// Vertex data every copied region vertex gets: float 22 := 1, w := 1 and, unless bKeepWind,
// the stitch default wind data for the wind type.
void SetStitchDefaults(CSkinVertex& v, int nWindType, bool bKeepWind);
void SetDefaultWind(CSkinVertex& v, int nWindType);

// Takes the region's triangles of the skin by the rule, copies them (vertices numbered in order
// of first appearance) into the vectors and, with bRemove, degenerates them in the skin to
// (0, 0, 0). Answers the number of triangles taken.
int TakeRegion(CNodeSkin& skin, bool bRemove, ERegionRule eRule, const SStitchShape& shape, int nWindType,
               bool bKeepWind, std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vIndices);

// Empties the skin and fills it with the vertices (w := 1), side records (default when null or
// short) and indices.
void FillSkinFromVectors(CNodeSkin& skin, const std::vector<CSkinVertex>& vVertices,
                         const std::vector<uint32_t>& vIndices, const std::vector<CSkinSideRecord>* pSide);

// Half of the smallest distance above 0.001 between distinct non-positive vertices of the index
// list (kNoTolerance when there is none), found on a grid.
float CutTolerance(const CNodeSkin& skin, const float* pPlane);

enum ETraceResult
{
    TRACE_OK,
    TRACE_TOO_FEW_EDGES,  // fewer than 3 cut edges
    TRACE_BROKEN          // the walk found no continuation; the loop holds what was traced
};

// Orders the cut edges of the cut skin (edges between two cut vertices whose ends are cut
// points) into one closed loop, counter-clockwise about the axis, first point repeated at the
// end. End points are welded on a grid of the tolerance, so that matching and ordering follow
// one rule. Start: the end point nearest in angle to the reference direction about the centre.
ETraceResult TraceCutLoop(const std::vector<LumVector3>& vCutPoints, const CNodeSkin& cutSkin, const float* pPlane,
                          const LumVector3& vecCentre, const LumVector3& vecReference, const LumVector3& vecAxis,
                          std::vector<CSkinVertex>& vLoop);

// Cumulative lengths along the loop (lengths[0] = 0) and the total.
void AccumulatePathLengths(const std::vector<CSkinVertex>& vLoop, std::vector<float>& vLengths, float& fTotal);
// The point at length x x scale along the loop; the last vertex beyond the end.
LumVector3 PointAtPathLength(const std::vector<CSkinVertex>& vLoop, const std::vector<float>& vLengths, float x,
                             float fScale);

// Up to 10 casts against the skin, the origin jittered by amplitude x random draws from a
// private position seeded with 444 after a miss.
bool CastRayWithJitter(const SLumRay& ray, const CNodeSkin& skin, CSkinVertex& hitVertex, SSkinHitRecord& hit,
                       float fAmplitude);

// The angle parameter of a direction about the axis: 0 at X, growing counter-clockwise about Z
// to 1 after a full turn.
float AngleParameter(const LumVector3& r, const LumVector3& X, const LumVector3& Z);

// The anchor offset d . F^-1 of a world offset d (points as row vectors); false when the
// attachment frame F does not invert.
bool AnchorOffset(const LumMatrix3& attachFrame, const LumVector3& vecOffset, LumVector3& vecOut);

// One band ring: its vertex start and count in the band and its first triangle index.
struct SBandRing
{
    LumVector3 m_vecPosition;
    float m_fParameter = 0.0f;
    uint32_t m_uiStart = 0;
    uint32_t m_uiCount = 0;
    uint32_t m_uiFirstIndex = 0;
};

// Triangulates consecutive rings by advancing the ring whose next u (unwrapped) is smaller (a
// tie advances the outer ring). Ring starts must be consecutive. The index list is sized once.
void TriangulateBand(const std::vector<float>& vU, std::vector<SBandRing>& vRings, std::vector<uint32_t>& vIndices);
// Triangles with one u above 0.667 and one below 0.33 are degenerated and copied with the low u
// raised by 1; the copies go after the band's vertices.
void FixBandSeam(std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vIndices);

// The location check of 32 rays about the frame's Z from the centre against the callback (ray
// origin, direction, out distance). Writes radii, the indicator list (colour, end point pairs)
// and the colour; answers false after a miss or when every hit is at the centre (R <= 0).
template <class FnIntersect>
bool ValidateLocation(SStitchShape& shape, float fMissLength, FnIntersect&& fnIntersect,
                      std::vector<LumVector3>& vIndicators, float afColor[4]);
}  // namespace StitchGeometry

class CStitchNode;

// The band-texture preview's least height in pixels (when the view has the room).
constexpr float kMinBandPreviewHeight = 64.0f;

// Where the band-texture preview lies in a view of w x h pixels: g = w - 100 wide, g x aspect
// high (at least kMinBandPreviewHeight, at most h - 110), from (50, 50), in a black frame 5
// pixels wider.
struct SBandPreviewLayout
{
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fSide = 0.0f;    // g
    // The band's axis length / mean circumference (the baked texture's height / width), and the
    // height / width the preview shows it at (stretched or squeezed to stay readable).
    float m_fTextureAspect = 0.0f;
    float m_fAspect = 0.0f;
    LumVector3 m_aFrame[6];  // triangle fan of the frame

    bool IsDrawable() const { return m_fSide > 0.0f && m_fAspect > 0.0f && m_fAspect < 3.0e38f; }
    // The pixel of band coordinates (u, v).
    LumVector3 Position(float u, float v) const { return {50.0f + u * m_fSide, 50.0f + v * m_fSide * m_fAspect, 0.0f}; }
};

// The material id a stitch takes over from a branch or branch-mesh node; 0 for other kinds.
int32_t StitchMaterialOf(const CNode* pNode);

class CStitchNode : public TValueTableNode<CStitchNode, StitchValue::COUNT, 2>
{
public:
    static const char* const kTemplateMismatchMessage;
    static const char* const kCannotStitchMessage;
    static const char* const kInvalidLocationMessage;
    static const char* const kInsufficientVerticesMessage;
    static const char* const kStitchFailedMessage;
    static const char* const kLoopBrokenMessage;
    static const char* const kBandChildMissMessage;
    static const char* const kBandParentMissMessage;
    static const char* const kBlendRayMessage;
    static const char* const kMultipleStitchesAlert;
    static const char* const kNotReadyAlert;
    static const char* const kNoBakerAlert;

    CStitchNode();
    ~CStitchNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    LumTypeId GetClassId() const override;
    void RegisterProperties() override;
    static const std::array<int, StitchValue::COUNT>& DisplayOrder();

    // ---- Properties and file data ----
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors) override;
    // The availability rule by name and style (generator style for the last rule).
    static bool IsPropertyAvailable(const std::string& name, int nRecord, int nStyle, bool& bDisabled);
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    // "Reset lightmap scalars": the node's "Lightmap:Weight" from its generator, then the
    // children; the generator's back to 1 with its curve presets.
    void ForEachChildResetValues2() override;
    void ResetLightmapScalars(NodePropertyTable& vTable) override;
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    bool IsActionProperty(LumProperty* pProperty) override;

    // ---- Kind answers (the joining capability of the kind, StitchNode.cpp) ----
    // Extensions of a blend-geometry or band stitch take their main branch material.
    bool IsStitchExtensionBlocker() const { return m_nStyle == STITCH_BLEND_GEOMETRY || m_nStyle == STITCH_TEXTURE_BAND; }
    // Children of every style but "Cut" are joined by the stitch and do not weld onto it.
    bool JoinsChildren() const { return m_nStyle != STITCH_CUT; }
    // Child shaping, blend-geometry style only and only where the location check passed: the
    // shaping length max("Child shaping" x R, 0.001) and the clearance radius "Clearance" x R.
    bool GetChildShaping(int& nIndex, float& fLength, float& fClearanceRadius) const;
    // The child-shaping hook: index 0, the stitch centre and the shaping length.
    bool GetStitchTarget(int& nIndex, LumVector3& vecPoint, float& fValue) const;
    // The "Child shaping" curve at t.
    float EvaluateChildShaping(float t) const;
    // A child's radius at t along the shaping length, moved toward the clearance radius by the
    // shaping curve (held to 0 .. 1); the radius unchanged without child shaping.
    float AdjustStitchValue(float t, float fRadius) const;
    // Children size themselves by the inner radius.
    float GetLengthForChildren() const { return m_sShape.m_fInnerRadius; }
    float GetAttachLength() const { return GetLengthForChildren(); }
    // 1 while the stitch spine is built, else 0.
    int GetSpineCount() const { return m_vStitchSpine.empty() ? 0 : 1; }
    float GetLength() const override;
    void Invalidate() override;
    void ApplyEditedValueGroups(float fFactor, const std::string& undoText) override;
    void GetAnchorColor(float afColor[3], float fPosition, int nAnchorIndex, bool bAttachMode,
                        const LumVector3& vecPoint) const override;
    bool IntersectRay(const LumVector3& vecOrigin, const LumVector3& vecDirection, float& fDistance);

    // ---- Placement and build ----
    void AttachToParent() override;
    void BuildGeometry() override;
    void BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind) override;
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    void ResetStitch();
    bool ValidateLocation(CNode* pSurface);
    // Part of the build for a parent or child node: both stitch skins, or false.
    static bool GetStitchSkins(CNode* pNode, int nLod, CNodeSkin*& pReference, CNodeSkin*& pSkin);
    static bool CanBeStitched(const CNode* pNode);
    void BuildStitch(SThreeSkinLod& record);
    // The skin a region of the parent or child pNode at level nLod is cut from. Null when the
    // node has no valid position; when pNode cannot be stitched (after the message); when pNode
    // has no stitch skins or the blend height is negative (the node turns invalid).
    CNodeSkin* GetRegionSource(CNode* pNode, int nLod);
    void BuildChildBandSource(CNode* pChild);
    void CutParent(SThreeSkinLod& record, CNode* pParent);
    void CutChild(SThreeSkinLod& record, CNode* pChild);
    void BuildParentRegion(CNodeSkin& target, int nLod, CNode* pParent);
    void BuildBlendSkin(CNode* pParent);
    void TraceLoop(const std::vector<LumVector3>& vCutPoints, const CNodeSkin& cutSkin, std::vector<CSkinVertex>& vLoop,
                   const float* pPlane);
    void CheckVertexCounts();
    void ComputeBand(SThreeSkinLod& record, CNode* pChild);
    void TriangulateBand(SThreeSkinLod& record);
    void FixBandSeam(SThreeSkinLod& record);
    void ShapeBlendRegion(CNodeSkin& skin);
    // Seal and minimum gap of one blend vertex at normalised height g: moved toward the child's
    // surface by "Seal" x its curve, then kept "Minimum gap" away from it. False (nothing
    // moved, an error marker added) when no child surface is found either way.
    bool SealToChild(CSkinVertex& v, const CNode& child, float g, float fSeal, float fGap);
    void MapBlendRegion(SThreeSkinLod& record);
    void BuildRingIndicator();
    // Band-texture generation: the alerts, sizes and constants; the bake behind a seam.
    bool GenerateBandTextures();
    // The band-texture preview over the view (StitchNodeDraw.cpp, GL) and its layout.
    void DrawBandTexturePreview() const;
    SBandPreviewLayout BandPreviewLayout(int nWidth, int nHeight) const;
    // The band-texture constants of the shader constant block: the pass flag and records 34
    // to 40. GUI thread.
    void SetBandTextureConstants(float fPass) const;
    // Width and height of the band textures for the size option and the band aspect; the
    // height held to 1 .. 4 x width.
    static void BandTextureSize(int nSizeOption, float fAspect, int& nWidth, int& nHeight);

    // ---- Tools (StitchNodeTools.cpp) ----
    void OnActionProperty(LumProperty* pProperty) override;
    void OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable) override;
    void LinkTo(LumDisplayObject* pNewParent, bool bLink) override;
    // The centre of the location hits' box; false with fewer than 3 indicator points or hits.
    bool CenterTarget(LumVector3& vecTarget) const;
    // Both false (nothing written, no undo step) when there is nothing to do or the attachment
    // frame does not invert.
    bool CenterStitch();
    bool OrientStitchToLookVector(const LumVector3& vecViewDirection);
    // Noise scale 2 .. 20 and records 35 to 40 in 0 .. 1, seeded from the seconds given (the
    // caller passes the seconds since start).
    void RandomizeTextureBlend(double dSeconds);
    void AfterTool();

    // ---- Output ----
    // The render caches: the skins of BuildLodGeometry, parent part, child part and band by their
    // materials (the band takes the child's material without a band material of its own).
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount) override;
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut) override;
    // Levels above 0: records for levels 1 .. nCount-1, empty; none for a count of 1 or less.
    void SetLodCount(int nCount);
    // The stitch joins the level-0 meshes once per compute: a further level takes a copy of the
    // level-0 pieces; in the blend and cut styles its parent part is then cut again from the
    // parent's mesh of that level (which loses the region) when the parent has one. A level
    // asked for before SetLodCount takes its records from the model's level count. The record
    // is skipped while the stitch has no valid position.
    void BuildLod(int nLevel, float fFactor);
    // Level 0's record for 0, the array's for the others; null when there is none.
    SThreeSkinLod* GetLodRecord(int nLevel);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins) override;
    void AddToExportGeometry(CTreeGeometry& geometry) override;
    // In-view overlays (StitchNodeDraw.cpp, GL).
    // uiDrawFlags: the model's display flags (0x100 shows vertex vectors of band and child part).
    void DrawOverlays(uint32_t uiDrawFlags) const;
    // The rays, and with a valid location the clearance and height outlines and the u arrow;
    // in the indicator colour, or black for the outline pass.
    void DrawLocationIndicators(float fAlpha, bool bBlack) const;

    // ---- Values and curves ----
    float SampleCurve(int nIndex, float t) const;
    // The generator's profile curve of a record, or null.
    LumBezierSpline* GetProfileCurve(int nIndex) const;
    int GetStyle() const { return m_nStyle; }
    int GetWindType() const;

    // ---- State ----
    int32_t m_aiClassValues[2] = {0, 0};
    SThreeSkinLod m_cLod0;                 // 0 parent part, 1 band, 2 child part
    std::unique_ptr<std::vector<SThreeSkinLod>> m_pLods;  // levels 1 .. n-1, null with one level
    CNodeSkin m_cChildBandSource;
    CNodeSkin m_cParentRegion;
    CNodeSkin m_cChildRegion;
    CNodeSkin m_cBlendSkin;
    CNodeSkin m_cRingIndicator;
    SStitchShape m_sShape;
    std::vector<StitchGeometry::SBandRing> m_vBandRings;
    std::vector<LumVector3> m_vStitchSpine;   // two points: centre - 0.05 R Z, centre
    std::vector<LumVector3> m_vIndicators;    // pairs (colour, end point)
    std::vector<LumVector3> m_vErrorMarkers;  // pairs (start, end)
    std::vector<LumVector3> m_vParentCutPoints;
    std::vector<LumVector3> m_vChildCutPoints;
    std::vector<CSkinVertex> m_vParentLoop;
    std::vector<CSkinVertex> m_vChildLoop;
    float m_afIndicatorColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fBandAspect = 1.0f;
    float m_afChildTextureRange[6] = {0, 0, 0, 0, 0, 0};
    float m_afRingRadii[2] = {0.0f, 0.0f};
    float m_fGizmoOffset = 0.0f;
    int32_t m_nParentMaterialId = -1;
    int32_t m_nBlendMaterialId = -1;
    int32_t m_nChildMaterialId = -1;
    int32_t m_nBandMaterialId = -1;
    int32_t m_nStyle = STITCH_BLEND_GEOMETRY;
    bool m_bStitchPending = false;
    bool m_bGeneratingTextures = false;

    using CNode::m_matFrame;
    using CNode::m_ucStateFlags;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;

    // The first child node, or null.
    CNode* GetFirstChildNode() const;

private:
    void SetValid(bool bValid);
    // Queues the "cannot be stitched" message with the generator name of the node (interned).
    void QueueCannotStitch(const CNode* pNode);
};

// ---- template implementation ----

template <class FnIntersect>
bool StitchGeometry::ValidateLocation(SStitchShape& shape, float fMissLength, FnIntersect&& fnIntersect,
                                      std::vector<LumVector3>& vIndicators, float afColor[4])
{
    vIndicators.clear();
    float fLargest = 0.0f;
    float fSmallest = 3.402823466e38f;
    bool bMissed = false;
    for (int i = 0; i < 32; ++i)
    {
        LumMatrix3 frame = shape.m_matFrame;
        frame.RotateZ(static_cast<float>(i) / 31.0f * 360.0f);
        const LumVector3 d = frame.GetRow(0);
        float fDistance = 0.0f;
        if (fnIntersect(shape.m_vecCentre, d, fDistance))
        {
            vIndicators.push_back(bMissed ? LumVector3{0.5f, 0.5f, 0.5f} : LumVector3{0.0f, 1.0f, 0.0f});
            vIndicators.push_back(shape.m_vecCentre + d * fDistance);
            fLargest = fDistance > fLargest ? fDistance : fLargest;
            fSmallest = fDistance < fSmallest ? fDistance : fSmallest;
        }
        else
        {
            vIndicators.push_back({1.0f, 0.0f, 0.0f});
            vIndicators.push_back(shape.m_vecCentre + d * fMissLength);
            bMissed = true;
        }
    }
    afColor[0] = 1.0f;
    afColor[1] = afColor[2] = 0.0f;
    afColor[3] = 1.0f;
    if (bMissed)
        return false;
    shape.m_fInnerRadius = fSmallest;
    shape.m_fOuterRadius = fLargest;
    if (!(fLargest > 0.0f))
        return false;
    float h = (fLargest - fSmallest) / fLargest * 2.0f;
    h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
    float c[3] = {h, 1.0f - 0.5f * h, 0.0f};
    const float m = c[0] > c[1] ? c[0] : c[1];
    for (int k = 0; k < 3; ++k)
        afColor[k] = c[k] / m;
    return true;
}

// The Stitch kind's descriptor (StitchNode.cpp).
const SNodeKind& StitchKind();
