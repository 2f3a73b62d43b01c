#pragma once
// CBranchNode: the node kind of the "Branch" generator. Every trunk and every branch of a
// model is one branch node: its generator creates it from the class's template node and
// places it on a parent node; the compute attaches it, turns its master spine into the spine
// of each level-of-detail record (BuildSpine), fills the per-vertex wind data and builds the
// skin around that spine (BuildSkin: radial profile, texture coordinates, displacement,
// vertex frames, index lists).
//
// The class keeps one static property template of 176 records shared by every branch node
// and the template node (RegisterProperties builds it once, on the GUI thread, before any
// compute). A record's index is the property's identity: its value in every node's value
// array, its property in the generator's table and its node edit.
//
// Ownership: the node owns its records (level of detail, weld, subdivision input) and frees
// them in its destructor. Threads: a node is computed by one compute thread at a time; the
// queries its children ask (wind parameters, arm geometry, split state, texture mapping) only
// read it after it was built. The property filters, tabs and template operations run on the
// GUI thread. Failures are node messages (CNode::QueueMessage), never exceptions.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/branch/BranchGrowthRecord.h"
#include "dadedor/branch/BranchLodRecord.h"
#include "dadedor/branch/BranchSpineSample.h"
#include "dadedor/branch/BranchSubdivisionCage.h"
#include "dadedor/branch/BranchSubdivisionInput.h"
#include "dadedor/branch/BranchWeld.h"
#include "dadedor/branch/TextureMappingSettings.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"

class LumBezierSpline;
struct STimelineSettings;

// Value indices of the branch properties that the branch code reads by name. Every index of
// the class's table is listed in the record table (BranchNodeProperties.cpp).
namespace BranchValue
{
enum : int
{
    SEGMENTS_ACCURACY = 0,
    LENGTH_SEGMENTS_ABSOLUTE = 1,
    LENGTH_SEGMENTS_RELATIVE = 2,
    SPINE_LENGTH_ABSOLUTE = 3,
    START_ANGLE = 4,
    BREAK_BROKEN = 6,
    SPINE_TWIST = 11,
    SKIN_TYPE = 12,
    RADIAL_SEGMENTS_ABSOLUTE = 13,
    RADIAL_SEGMENTS_RELATIVE = 14,
    RADIUS_ABSOLUTE = 15,
    RADIUS_PERCENT_OF_PARENT = 16,
    LIGHT_SEAM_REDUCTION = 17,
    MATERIALS_BRANCH = 18,
    U_ABSOLUTE = 19,
    U_RELATIVE = 20,
    U_OFFSET = 21,
    U_TWIST_AMOUNT = 22,
    U_TWIST_RANDOM_FLIP = 23,
    V_STYLE = 24,
    V_ANCHOR = 25,
    V_SCALE = 26,
    V_OFFSET = 27,
    DISPLACEMENT_AMOUNT = 28,
    DISPLACEMENT_SOURCE = 29,
    DISPLACEMENT_MAPPING = 30,
    DISPLACEMENT_U_SCALE = 31,
    DISPLACEMENT_V_SCALE = 32,
    DISPLACEMENT_FINE_AMOUNT = 33,
    DISPLACEMENT_FINE_SCALE = 34,
    DISPLACEMENT_SEED = 35,
    SHAPE_AMOUNT = 36,
    SHAPE_TWIST = 37,
    SHAPE_SCALE = 38,
    SHAPE_SEED = 39,
    FLARES_NOISE_SCALE = 40,
    FLARES_RADIUS = 41,
    FLARES_HEIGHT = 42,
    FLARES_PINCH = 43,
    FLARES_ANGLE = 44,
    FLARES_SEED = 45,
    WELDING_ENABLED = 46,
    INTERSECTION_TEXTURE_PULL = 47,
    WELD_SCALAR = 49,
    SUBDIVISION_UPPER_SPREAD = 50,
    SUBDIVISION_LOWER_SPREAD = 51,
    DYNAMIC_LOD_LENGTH_SEGMENTS = 53,
    DYNAMIC_LOD_RADIAL_SEGMENTS = 54,
    WIND_APPLY = 55,
    WIND_WEIGHT = 56,
    WIND_OFFSET = 57,
    WIND_ROTATION = 58,
    LENGTH_OPTIMIZATION = 64,
    DYNAMIC_LOD_OPTIMIZATION = 65,
    WIND_EDIT_GLOBAL = 70,
    SKIN_ROLL = 72,
    GROWTH_SPEED_SCALE = 75,
    WELDING_OFFSET = 79,
    WELD_SPREAD_AMOUNT = 80,
    WELD_SPREAD_UPPER = 81,
    WELD_SPREAD_LOWER = 82,
    WELD_BLEND_TEXTURE = 83,
    WELD_BLEND_LIGHTING = 84,
    GROWTH_ANIMATE_DISPLACEMENT = 89,
    GROWTH_ANIMATE_TEXTURE = 90,
    LIGHTMAP_WEIGHT = 91,
    SUBDIVISION_SMOOTH = 102,
    SUBDIVISION_RELAX_SCALE = 103,
    SEASON_START_OFFSET = 105,
    SEASON_TIME_SCALE = 106,
    SEASON_DESCENDANT_OFFSET = 107,
    RESOLUTION_LENGTH = 108,
    RESOLUTION_RADIAL = 109,
    SPLITS_CHANCE = 110,
    SPLITS_SPREAD_1 = 112,
    SPLITS_SPREAD_2 = 113,
    SPLITS_BALANCE = 114,
    SPLITS_SEED = 115,
    SPLITS_SMOOTH_INNER = 116,
    SPLITS_SMOOTH_OUTER = 117,
    SKIN_SMOOTH = 121,
    SHAPE_CONTROL_STYLE = 122,
    SHAPE_CONTROL_POSITION = 123,
    SHAPE_CONTROL_SIZE_ABSOLUTE = 124,
    SHAPE_CONTROL_SIZE_PERCENT = 125,
    SHAPE_CONTROL_DISTRIBUTION = 126,
    SHAPE_SCALE_LENGTH = 127,
    STOP_SHAPE_CONTROL = 128,
    OVERRIDE_V_FOR_EXTENSIONS = 133,
    DECORATOR_ENABLED = 134,
    DECORATOR_POSITION = 135,
    DECORATOR_SCALE = 136,
    WIND_LEVEL_OFFSET = 138,
    DISPLACEMENT_SHARPNESS = 139,
    DISPLACEMENT_FINE_SHARPNESS = 140,
    SQUASH_AMOUNT = 141,
    SQUASH_ROTATE = 142,
    RADIUS_LENGTH_COMPENSATION = 144,
    MATCH_ONE_V_TILE = 151,
    VERTEX_COLOR_RED_STYLE = 152,
    VERTEX_COLOR_RED_VALUE = 153,
    VERTEX_COLOR_GREEN_STYLE = 154,
    VERTEX_COLOR_GREEN_VALUE = 155,
    VERTEX_COLOR_BLUE_STYLE = 156,
    VERTEX_COLOR_BLUE_VALUE = 157,
    UV_STYLE = 158,
    MATERIALS_EXTENSION = 159,
    VERTEX_COLOR_HIDDEN_GREEN = 160,
    WIND_INHERITED_WEIGHT_SCALE = 162,
    SHAPE_CONTROL_DISTRIBUTION_STYLE = 163,
    U_FRACTIONAL_ENABLE = 164,
    U_FRACTIONAL_VALUE = 165,
    FIT_TO_MESH = 170,
    WELD_START = 171,
    WELDING_KEEP_FAILED = 172,
    WELDING_FORCE_RAY_CASTS = 173,
    COUNT = 176
};
}  // namespace BranchValue

// The twelve wind floats of a spine vertex or a wind query, four triples, one per wind level.
using BranchWindBlock = std::array<float, 12>;

class CBranchNode : public TValueTableNode<CBranchNode, BranchValue::COUNT, 4>
{
public:
    // The registrars of the record table, in their registration order.
    enum ERegistrar
    {
        REG_SPINE = 0,
        REG_SKIN,
        REG_UV_MAPPING,
        REG_DISPLACEMENT,
        REG_WELDING,
        REG_SKIN_SUBDIVISION,
        REG_INTERSECTION_BLEND,
        REG_DYNAMIC_LOD,
        REG_WIND,
        REG_SEASON,
        REG_PHYSICS,
        REG_HAND_DRAWN,
        REG_GROWTH,
        REG_LIGHTMAP,
        REG_PATH,
        REG_NOISE,
        REG_RESOLUTION,
        REG_SPLITS,
        REG_SHAPE_CONTROL,
        REG_DECORATOR,
        REG_VERTEX_COLOR,
        REG_COUNT
    };

    // Values of "Skin:Type".
    enum ESkinType
    {
        SKIN_POLYGONS = 0,
        SKIN_SUBD_RECTANGULAR = 1,
        SKIN_SUBD_ARBITRARY = 2,
        SKIN_SPINE_ONLY = 3
    };

    // Split states of the level-0 skin.
    static constexpr uint16_t SPLIT_NONE = 1;
    static constexpr uint16_t SPLIT_TWO_ARMS = 2;
    // Arm index of a child that continues the reversed spine.
    static constexpr int ARM_REVERSED = -5;
    // Upper bounds that keep degenerate settings from allocating without limit: spine
    // samples per record and vertices per ring. Values above them are held there.
    static constexpr int kMaxSpineSegments = 20000;
    static constexpr int kMaxRingVertices = 4096;
    // Skin vertices of one record (about 500 MB with the side records); a larger skin is
    // refused with a node message and left empty.
    static constexpr uint32_t kMaxSkinVertices = 2u * 1024u * 1024u;

    CBranchNode();
    ~CBranchNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    // "Branch".
    const SNodeKind& GetKind() const override;
    // "Branch" with "_Polygons", "_SubD" or "_Spine" by the table's "Skin:Type"; other values
    // give "Branch". The table is indexed by value index; a short table gives "Branch".
    std::string GetSuffixedTypeName(const NodePropertyTable& vTable) const;
    // The generation-editor icon file of a generator with this table (relative to the
    // application folder): decorator, SubD, spine-only or plain branch.
    static const char* GetGeneratorIconFile(const NodePropertyTable& vTable);
    // Children are seeded with the placement seed key (scheme 8).
    // Builds the class's record table, seed names and display order once; later calls return.
    void RegisterProperties() override;
    // Fills the display order from the records and checks its length; a mismatch is fatal
    // (alert, then exit code -1).
    void CheckPropertyTemplate();
    // The registrars: each writes its records of the table (the skin registrar then runs the
    // UV mapping, displacement, welding, skin subdivision and intersection blend registrars).
    // They run once, from RegisterProperties, after the table holds 176 fresh records.
    static void RegisterSpineProperties();
    static void RegisterSkinProperties();
    static void RegisterUvMappingProperties();
    static void RegisterDisplacementProperties();
    static void RegisterWeldingProperties();
    static void RegisterSkinSubdivisionProperties();
    static void RegisterIntersectionBlendProperties();
    static void RegisterDynamicLodProperties();
    static void RegisterWindProperties();
    static void RegisterSeasonProperties();
    static void RegisterPhysicsProperties();
    static void RegisterHandDrawnProperties();
    static void RegisterGrowthProperties();
    static void RegisterLightmapProperties();
    static void RegisterPathProperties();
    static void RegisterNoiseProperties();
    static void RegisterResolutionProperties();
    static void RegisterSplitProperties();
    static void RegisterShapeControlProperties();
    static void RegisterDecoratorProperties();
    static void RegisterVertexColorProperties();
    // The display-order position before which a generator inserts its seed properties.
    static int GetSeedPropertyPosition() { return 2; }
    int GetSeedInsertPosition() const { return GetSeedPropertyPosition(); }

    // ---- Property visibility, state and tabs ----
    // The node's override-property filter; also sets enabled states.
    bool IsPropertyShown(LumProperty* pProperty) override;
    // The generator-side filter on a generator's table (by value index); the generator flag
    // is ignored. Also sets enabled states.
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bGeneratorFlag,
                          bool bVertexColors);
    // The property-bar tabs of a node (null table) or of a generator's table; a decorator
    // leaves the list as it was. bGeneratorsEdited: the tree window edits generators (edit
    // mode below 4), which adds the "Gen" tab.
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups, const NodePropertyTable* pTable,
                           bool bGeneratorsEdited);
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    void GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable& vTable);

    // ---- Template operations (work on a generator's table) ----
    // Rebuilds "Wind:Weight" and "Wind:Rotation" curves and values.
    void ResetWindCurves(NodePropertyTable& vTable);
    // The growth wizard's settings for Reveal (bReveal) or Grow at the generator level.
    void ApplyGrowthWizard(NodePropertyTable& vTable, bool bReveal, int nLevel);
    // "Shape Control:Distribution style" is "All descendants".
    static bool AffectsAllDescendants(const NodePropertyTable& vTable);
    // The table's "Decorator:Enabled".
    static bool IsDecoratorTable(const NodePropertyTable& vTable);
    // 56, "Wind:Weight".
    static int GetWindWeightIndex() { return BranchValue::WIND_WEIGHT; }
    void SetWindApply(NodePropertyTable& vTable, bool bApply);
    int GetWindCurveIndex() const { return BranchValue::WIND_WEIGHT; }

    // ---- Node answers ----
    // A branch generator without material rows grows its branches with material 0.
    bool AllowsNoMaterial() const { return true; }
    float GetLength() const override { return m_fLength; }
    // Last minus first cumulative length of the level-0 spine; 0 when empty.
    float GetSpineLength() const;
    float GetBaseRadius() const { return m_fBranchRadius; }
    // "Season:Descendant offset": added to the parent's accumulated value at placement.
    // 159 for an extension, else 18.
    int GetMaterialValueIndex() const;
    // The render-cache slice of the node: its skin of the level (kind 2 for "Spine only",
    // else 0) and its weld blend skin (kind 1, the parent's material) into its generator's
    // cache, or an empty entry that keeps the node's slot (BranchNodeRenderCache.cpp).
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    // The skin of the level (the subdivision input's for a subdivision skin), when it has
    // vertices.
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    // Records for the levels 1 .. nCount - 1 (none for a count of 1 or less), empty.
    void SetLodCount(int nCount);
    // Builds the record of level nLevel (1 and up) as the level-0 build does, with the
    // level's fraction for the spine and the skin; a level without a record does nothing.
    void BuildLod(int nLevel, float fFactor);
    // 0 for a deleted, culled or hidden node or generator and for a decorator; else the bones
    // of the level-0 record.
    int GetDrawnBoneCount() const;
    // The point of the record's spine at parameter t (between the first vertex whose parameter
    // reaches t - 1e-7 and the one before it); false when none does (an empty spine too).
    static bool GetSpinePositionAt(const SBranchLodRecord& record, LumVector3& position, float t);
    // One glyph of the value brush along the spine: where, and its uniform scale.
    struct SBrushGlyph
    {
        LumVector3 m_vecPosition;
        float m_fScale;
    };
    // The glyphs of the brush stroke between spine parameters s and e around the brush centre
    // c (a fraction of s..e), falloff width d and hardness h: one pass forward and one backward
    // from the centre, each ending after a glyph of weight 0, when t leaves 0..1, or at once
    // when the step is not positive (a zero base radius). Nothing for a deleted, culled or
    // hidden node or generator, or when s equals e.
    void ComputeBrushStroke(int nLod, float s, float e, float c, float d, float h,
                            std::vector<SBrushGlyph>& vOut) const;
    float GetVScale() const { return m_fVScale; }
    float GetVRepeatFactor() const { return m_fVRepeatFactor; }
    int GetWindLevel() const { return m_nWindLevel; }
    // The season value children read at this branch: the model's season x "Season:Time scale"
    // plus "Season:Start offset", the accumulated descendant offset and the strongest upward
    // pull of the generator's enabled "Season light" forces, held to 0..1. bFlagOut is cleared.
    float GetSeasonValue(bool& bFlagOut) const;
    void EvaluateSeason(float& fSeason, bool& bDropped) const { fSeason = GetSeasonValue(bDropped); }
    // "Skin:Type" is one of the two SubD types.
    bool IsSubdSkin() const;
    // The child attachment at spine parameter fPosition and rotation fAngle (turns): position,
    // frame (turned about its Z axis), distance from the tree base and the radius limit. False
    // without a placed spine or when a mask of pGenerator (may be null) rejects the point.
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    // FindAttachPoint in two parts, for callers that ask for many points at known positions: the
    // blend of the level-0 spine at a position (segment, fraction, point and orthonormalised
    // frame; pure, four positions at once with each lane's one-position bits), then the rest of
    // FindAttachPoint from that blend (the spine read noted, the turn, the masks), which answers
    // as FindAttachPoint at that position.
    struct SAttachBlend
    {
        size_t a = 0, b = 0;
        float f = 0.0f;
        bool bFound = false;  // false: FindAttachPoint would fail before reading the spine
        LumVector3 vecPoint;
        LumMatrix3 matFrame;
    };
    void BlendAttachPoint(float fPosition, SAttachBlend& blend) const;
    // The level-0 spine vertices the blends search: none for an unplaced branch.
    size_t PlacedSpineCount() const { return HasValidPosition() ? m_sLod0.m_vSpine.size() : 0; }
    // nSearchFrom: the first level-0 spine vertex the segment search tests, for a caller that
    // knows no vertex before it passes the test at any of the positions (FindSpineSegment).
    // aBlend: nCount blends, one per position; each gives the answer it gives alone.
    void BlendAttachPoints4(const float* afPosition, SAttachBlend* aBlend, size_t nSearchFrom = 0,
                            size_t nCount = 4) const;
    bool FindAttachPointFromBlend(const SAttachBlend& blend, float fAngle, LumVector3& vecPosition, LumMatrix3& matFrame,
                                  LumMatrix3& matAttachFrame, float& fParameter, float& fRadius, CGenerator* pGenerator);
    // The point and row 1 of the frame turned by fAngle that FindAttachPointFromBlend answers
    // without a generator (no masks), to the bit, with the same spine read noted (bNoteRead
    // false: the caller notes it). False where it fails.
    bool AttachRowFromBlend(const SAttachBlend& blend, float fAngle, LumVector3& vecPosition, LumVector3& vecRow1,
                            bool bNoteRead = true) const;
    float GetRadiusAt(float fPosition, uint32_t uiSeedId, float& fSecondRadius) const;
    // The wind query a child asks at its attach parameter (see BranchNodeWind.cpp).
    void GetWindParameters(std::array<float, 12>& afOut, float fPosition, int nAnchorIndex,
                           bool& bUseLastVertex) const;

    // ---- Clearing ----
    // Frees the further level records, empties the level-0 spine, both level-0 skins and the
    // subdivision skin.
    void ClearGeometry();
    // Empties the master spine, frees the further level records, empties the subdivision skin,
    // resets the bounding box, clears the weld-active flag and the valid position, length 0.
    void ResetPlacement();

    // ---- Spine (BranchNodeSpine.cpp) ----
    // Rebuilds the record's spine from the master spine for the LOD fraction (0 for level 0):
    // segment count and placement, break and cut, weld lead-in, frame alignment, smoothing,
    // optimisation, wind data, vertex colours, subdivision trim. An empty result queues
    // "1Empty spine".
    void BuildSpine(SBranchLodRecord& record, float fLodFraction);
    void OptimizeSpine(SBranchLodRecord& record, float fLodFraction);
    void ApplyVertexColors(SBranchLodRecord& record);

    // ---- Wind (BranchNodeWind.cpp) ----
    void ApplyWindLevel(SBranchLodRecord& record);
    void ApplySingleLevelWindData(SBranchLodRecord& record);
    void ApplyLegacyWindData(SBranchLodRecord& record);

    // ---- Skin (BranchNodeSkin.cpp, BranchNodeRadialProfile.cpp, BranchNodeTexCoords.cpp) ----
    // Builds the skins of one record. pWeldOverride replaces the node's weld record for this
    // call (null: the node's own); the node's own is in place again on return.
    void BuildSkin(SBranchLodRecord& record, float fLodFraction, int nLodIndex, SBranchWeld* pWeldOverride);
    void UpdateSplitHints(const STextureMappingSettings& settings);
    // nEvenCount: the ring count n where the caller found every spine vertex a ring of n
    // vertices from vertex k n (ComputeSkinFrames' answer); the rings' layout is then not
    // checked again. 0: checked here.
    void BuildTriangleIndices(SBranchLodRecord& record, int nEvenCount = 0);
    void BuildQuadIndices(SBranchLodRecord& record);
    void BuildReversedSpine(SBranchLodRecord& record);
    int GetRadialSegmentCount(float fLodFraction, int nLodIndex) const;
    // Writes every ring vertex and side record in full: position and level-of-detail position,
    // texture coordinates (with V per spine vertex, ComputeBaseV), wind data and the side
    // record's coordinates. False (skin emptied, node message queued) when the rings would
    // exceed kMaxSkinVertices.
    bool BuildRadialProfile(SBranchLodRecord& record, float fLodFraction, int nLodIndex,
                            const STextureMappingSettings& settings);
    // How the radial profile writes its circle rings, all with the same bytes: four words a store
    // (Plain), eight on processors with AVX2 (Wide), the eight-lane writer in the AVX-512
    // encodings where the processor has the 512-bit kernels' forms (WideEvex). A processor with a
    // form has the ones before it.
    enum class ECircleRings
    {
        Plain,
        Wide,
        WideEvex
    };
    static bool HasCircleRings(ECircleRings form);
    // Tests choose the form to check each one's bytes (the best the processor has at most);
    // answers the previous choice. Not for use while other threads build skins.
    static ECircleRings SetCircleRings(ECircleRings form);
    void BuildSplit(SBranchLodRecord& record, const STextureMappingSettings& settings);
    // Sum of the distances from the first ring's points at the roll to the cage ring records.
    float MeasureCageRollError(float fAngle, float fExtraRoll, const SSpineVertex& first, int nRingCount) const;
    // V of the cage's base ring records (subdivision skin with cage records).
    void ComputeCageRingV(const SBranchLodRecord& record);
    void GetTextureMappingSettings(STextureMappingSettings& settings) const;
    // V of each spine vertex (m_fBaseV and its copy) and the node's V repeat factor; answers
    // the V that the U twist starts from.
    float ComputeBaseV(SBranchLodRecord& record, const STextureMappingSettings& settings);
    // With bTexCoordsOnly: V per spine vertex and every ring vertex's texture coordinates (only
    // V with bVOnly). Otherwise it finishes a skin the radial profile wrote: V continued down
    // the welded rings, the displacement and the seams.
    void ApplyTexCoordsAndDisplacement(SBranchLodRecord& record, const STextureMappingSettings& settings,
                                       bool bTexCoordsOnly, bool bVOnly);
    // Answers the count of every ring where every spine vertex is a ring of one count, one after
    // another from vertex 0, over the whole skin; else 0.
    int ComputeSkinFrames(SBranchLodRecord& record);
    void SampleRing(const SBranchLodRecord& record, float x, int nRing, CSkinVertex& vertexOut,
                    CSkinSideRecord& sideOut) const;
    void BuildWeldBlendSkin(SBranchLodRecord& record);
    // The weld blend skin's strip from its ring of b vertices at nLower to the interleaved ring
    // of 2 b - 1 after it, written at uiWrite (advanced), with the skin's strip state after it:
    // the triangles of that strip fed index by index, copied from a table made once per b and
    // thread. The skin's indices must have room for 9 (b - 1) from uiWrite.
    static void WriteBlendStrip(CNodeSkin& blend, int b, int32_t nLower, uint32_t& uiWrite);

    // The split state when the level-0 record has split arms, else 1.
    int GetSplitState() const;
    // Ends where extension children may continue the branch: the two arms of a split level-0
    // record, else the spine's one end. An end's info comes from GetArmGeometry of level 0.
    int GetEndCount() const;
    // 2 while the skin splits into two arms, else 1.
    int GetSpineCount() const;
    void GetEndInfo(int nEnd, SNodeEndInfo& info) const;
    // The spine and skins a child continues: arm -5 the reversed spine only; arm 0 or 1 of a
    // split record that arm's spine (bThin: arm 0 thinner for arm 0, its negation for arm 1);
    // otherwise the main spine, bThin true, bBroken the broken flag. Null outputs for what
    // does not exist.
    void GetArmGeometry(int nArm, int nLodIndex, const SpineVertexList*& pSpine, const CNodeSkin*& pSkin,
                        const CNodeSkin*& pBlendSkin, bool& bThin, bool& bBroken) const;
    // The record of a level: 0 the member record, n the n-th further record; null outside.
    SBranchLodRecord* GetLodRecord(int nLodIndex);
    const SBranchLodRecord* GetLodRecord(int nLodIndex) const;

    // ---- Curves and values ----
    // The property's curve at t: the node's edit curve plus the generator's profile curve when
    // the node has an edit curve, else the generator's curve; without a generator curve the
    // record's profile preset.
    float SampleCurve(int nIndex, float t) const;
    // The curves SampleCurve reads for one property, looked up once for a loop over many
    // samples; valid while the node's edits and the generator's properties stay as they are.
    struct SCurveSampler
    {
        const LumBezierSpline* m_pBase = nullptr;  // null: every sample is 0
        const LumBezierSpline* m_pEdit = nullptr;  // the node's edit curve, may be null
        // The base curve's read form, taken when it is built and there is no edit curve
        // (m_bRead); other samplers sample through the curves, which build their tables at the
        // first sample.
        SLumCurveRead m_read;
        bool m_bRead = false;
        // Takes the read form where it can (CurveSampler does).
        void TakeRead();
        float Sample(float t) const;
        // Sample forced in line, for the skin builders' loops that sample per ring or per
        // vertex, where the compiler would keep the call at some sites.
        float SampleInLine(float t) const;
        // The sample through the curves themselves, without the read form; Sample's bits.
        float SampleCurves(float t) const;
    };
    // In line: the skin builders make about a dozen samplers a node, most of them of a generator
    // curve without an edit; the rest are made by CurveSamplerOfRecords.
    SCurveSampler CurveSampler(int nIndex) const;
    // CurveSampler's sampler made in sampler itself, for a sampler kept in a member: a copy of a
    // sampler just made reads in sixteen bytes what was written in fours and eights, and waits
    // for those stores to land.
    void PutCurveSampler(int nIndex, SCurveSampler& sampler) const;
    // The generator's own profile curve of the property, null when it has none.
    static const LumBezierSpline* GeneratorProfileCurve(const CGenerator* pGenerator, int nIndex);
    // The sampler's curves without its read form (a sampler of an index out of range samples 0).
    SCurveSampler CurvesOf(int nIndex) const;
    // CurveSampler through CurvesOf to sampler: with the node's edit curve or the record's preset
    // curve.
    void CurveSamplerOfRecords(int nIndex, SCurveSampler& sampler) const;
    // The generator's profile curve of the property, or the record's preset curve; never null.
    const LumBezierSpline* ProfileCurve(int nIndex) const;
    // RGB in [0, 1] of the level-0 spine's packed colours at the parameter (the last vertex's
    // with the flag; black outside the spine); an empty spine asks the parent branch.
    void GetVertexColorAt(float afColor[3], float fParameter, bool bUseLastVertex) const;
    void GetAnchorColor(float afColor[3], float fPosition, int, bool, const LumVector3&) const
    {
        GetVertexColorAt(afColor, fPosition, false);
    }

    // ---- State the placement pass sets and the builders read ----
    bool IsExtension() const { return (m_ucPlacementFlags & PLACE_TIP_CHILD) != 0; }
    bool IsWelded() const { return m_bWeldActive && m_pWeld != nullptr; }
    int GetArmIndex() const { return m_nPlacementKey; }

    // The master spine the placement pass leaves (positions and frames).
    SpineSampleList m_vSpineSamples;
    // The spine build's last one-frame resample frame (ResampleSpineOfOneFrame) and the level-0
    // build's first turns onto the chords.
    SKeptSpineFrame m_keptSpineFrame;
    SKeptSpineTurns m_keptSpineTurns;
    SBranchLodRecord m_sLod0;
    // Levels 1 and up; null while the model keeps one level.
    std::unique_ptr<std::vector<SBranchLodRecord>> m_pLodRecords;
    float m_fStopFraction = 0.0f;
    // Length of the master spine; the base of the relative segment count.
    float m_fSpineLength = 0.0f;
    // The length children and the generation algorithms are given.
    float m_fLength = 0.0f;
    float m_fLod0Length = 0.0f;
    float m_fStartRadius = 0.0f;
    float m_fVScale = 1.0f;
    bool m_bBroken = false;
    // Fraction of the spine that remains when broken, -1 none.
    float m_fBreakPoint = -1.0f;
    // Fraction at which pruning or a collision cut the spine, -1 none.
    float m_fCutPoint = -1.0f;
    // The weld's ray hint (FillWeldRayHint), held in the node from its first welded compute
    // on (m_bWeldRayHint); WeldRayHint() gives it, or nullptr before then.
    std::array<int32_t, 3> m_aWeldRayHint{-1, 0, 0};
    bool m_bWeldRayHint = false;
    // The main displacement noise of the node's last run of plain rings (CRingDisplacer::RunNoise)
    // and what it depends on: the noise's start position, the U scale, the ring count and the
    // run's heights. The block holds the main values (four words a group), then the heights. One
    // run is kept: a skin of one run at level of detail 0 finds it again; every other build of
    // the node (several runs or ring counts, the other levels) makes its runs anew.
    struct SDisplacementNoise
    {
        uint32_t uStart = 0;
        uint32_t uUScaleBits = 0;
        int32_t nRingCount = -1;
        uint32_t uHeights = 0;
        // Most skins' block fits in the node (kInlineWords: 19 rings of up to five vertices, five
        // words a ring); a larger one is a block of its own (pWords).
        static constexpr size_t kInlineWords = 96;
        size_t uRoom = kInlineWords;
        std::unique_ptr<float[]> pWords;
        float afInline[kInlineWords];
        float* Words() { return pWords != nullptr ? pWords.get() : afInline; }
    };
    // The flare noise last drawn by a level-0 radial profile build for a ring count of up to
    // kSlots vertices (CRingTables::ForCount; it may come from an earlier build that drew that
    // count) and what it depends on: the noise's start position (the folded flare seed), the
    // flare angle's and noise scale's bits and the ring count. A build whose rings of that count
    // have the same inputs copies the words instead of drawing the noise again.
    struct SKeptFlareNoise
    {
        static constexpr int kSlots = 8;
        int32_t nCount = -1;
        uint32_t uStart = 0;
        uint32_t uAngleBits = 0;
        uint32_t uScaleBits = 0;
        float afNoise[kSlots] = {};
    };
    // The weld ring's tilt of the node's last radial profile build at level of detail 0
    // (TiltWeldRing): the ring frame's nine words and the node's Z it was made from, the flat
    // tilt of the first branch level, and the tilted frame. A build whose words and flag have
    // the same bits takes the tilted frame.
    struct SKeptWeldTilt
    {
        bool bKept = false;
        bool bFlat = false;
        float afFrom[12] = {};
        LumMatrix3 tilted;
    };
    // The attach frame's turn by the node's angle that the parent's FindAttachPointFromBlend
    // made in the node's last placement: the blended frame's nine words and the turn's degrees
    // it was made from, and the turned frame. A placement whose words have the same bits takes
    // the turned frame. KeptAttachTurn() gives the record of the node being placed on the thread
    // (null outside a branch's placement); any FindAttachPointFromBlend under that placement (a
    // cage parent passing the search on) writes it, which its words make harmless.
    struct SKeptAttachTurn
    {
        bool bKept = false;
        float afFrom[10] = {};
        LumMatrix3 turned;
    };
    static SKeptAttachTurn*& KeptAttachTurn();
    // Installs a node's kept attach turn as the thread's for the scope; restores the previous.
    class CKeptAttachTurnScope
    {
    public:
        explicit CKeptAttachTurnScope(SKeptAttachTurn& kept) : m_pPrevious(KeptAttachTurn())
        {
            KeptAttachTurn() = &kept;
        }
        ~CKeptAttachTurnScope() { KeptAttachTurn() = m_pPrevious; }
        CKeptAttachTurnScope(const CKeptAttachTurnScope&) = delete;
        CKeptAttachTurnScope& operator=(const CKeptAttachTurnScope&) = delete;

    private:
        SKeptAttachTurn* m_pPrevious;
    };
    int32_t m_nMaterialId = 0;
    // 1 to 4; 0 no wind level.
    int32_t m_nWindLevel = 0;
    std::unique_ptr<SBranchWeld> m_pWeld;
    std::unique_ptr<SBranchSubdivisionInput> m_pSubdivision;
    uint16_t m_usSplitState = SPLIT_NONE;
    float m_fShapeControlRadius = 0.0f;
    LumVector3 m_vecShapeControlCentre;
    LumVector3 m_vecShapeControlAxis;
    float m_fLengthCompensation = 0.0f;
    CNodeSkin m_cSavedSkin;
    // What of its parent the last placement and the last geometry build read (ChildInputs.h).
    SParentReads m_sPlacementReads;
    SParentReads m_sGeometryReads;
    float m_fRadiusScale = 1.0f;
    // Radius the skin is built around (the start radius the attachment computed).
    float m_fBranchRadius = 0.0f;
    // Length over which "Spine:Shape:Twist" turns the split arms.
    float m_fTwistLength = 0.0f;
    // First master vertex the spine uses (after the attach lead).
    int m_nFirstMasterIndex = 0;
    float m_fVRepeatFactor = 1.0f;
    // The level-0 radial segment count the weld made (MakeWeldSegmentCount) and its sample of
    // the dynamic level-of-detail curve, for the skin build that follows in the same compute:
    // what the count reads (branch radius, size scalar, values, curves, resolution) stays as it
    // is from the weld to that build. Tagged with the compute's number, a later compute never
    // reads it: one that stopped between the two leaves it, and an edit before the next would
    // make it stale.
    struct SWeldSegmentCount
    {
        int nCount = -1;  // -1: none kept
        float fLodSample = 0.0f;
        int nCompute = 0;
    };
    SWeldSegmentCount m_weldSegments;
    // Branch flags.
    bool m_bWeldActive = false;
    bool m_bSpineGrown = false;
    bool m_bWeldRingTurned = false;
    bool m_bSubdivisionSkin = false;
    bool m_bSkinBuilderFlag = false;
    // Set where the placement asks for the level-0 spine's block before the growth; the level-0
    // spine build that follows takes it instead of asking again.
    bool m_bSpineBlockAsked = false;
    // What the last shaping of the bones came to (0: nothing kept), and the key of what that
    // shaping read: PrepareBones keeps the bones while it holds.
    uint8_t m_ucBonesShaped = 0;
    uint64_t m_uBonesKey = 0;
    bool m_bStub = false;
    bool m_bGrowthReskin = false;
    bool m_bFlipped = false;
    bool m_bConstantRadius = false;
    bool m_bSplitArm0Thinner = false;

    // ---- Attachment, welding and surface queries (BranchNodeAttach.cpp, BranchNodeWeld.cpp) ----
    // The node itself, or for "Skin:Type" 3 (spine only) the parent's surface node (null
    // without a parent).
    CNode* GetSurfaceNode();
    // Ray query on the level-0 skin (front faces): first over the rings whose spine length lies
    // within the search length of the hint's, then over the whole skin.
    bool CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                       const std::array<int32_t, 3>* pHint) const;
    // The triangle index range [uiFirst, uiEnd) that CastRayOnSkin searches first for this
    // search length and hint, empty when it searches only the whole skin. It depends on the
    // level-0 spine alone, so a caller casting many rays with one hint asks once.
    void FindRayRange(float fSearchLength, const std::array<int32_t, 3>* pHint, uint32_t& uiFirst,
                      uint32_t& uiEnd) const;
    // CastRayOnSkin over the range FindRayRange gave, then over the whole skin.
    bool CastRayOnSkinInRange(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, uint32_t uiFirst,
                              uint32_t uiEnd) const;
    // The valid triangles of a range of the level-0 skin with the anchor added, four to a group
    // (corner 0 and both edges, 36 floats) and each lane's triangle index position (0xFFFFFFFF
    // for padding), so that many rays share the work that does not depend on the ray.
    struct SPreparedRayRange
    {
        uint32_t m_uiFirst = 0, m_uiEnd = 0;
        std::vector<float> m_vGroups;
        std::vector<uint32_t> m_vLanes;
    };
    // Fills range from [uiFirst, uiEnd) (as FindRayRange gives it) of the current skin; valid
    // until the skin changes.
    void PrepareRayRange(uint32_t uiFirst, uint32_t uiEnd, SPreparedRayRange& range) const;
    // CastRayOnSkinInRange with the prepared range: the same answer, bit for bit. pPlace (may
    // be null) gets where a hit in the range lay, and stays unknown for a hit found outside it.
    // With bPointOnly a hit in the range writes only the position and texture coordinates of
    // hitVertex (their bits as above) and leaves hit as it was.
    bool CastRayOnSkinPrepared(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit,
                               const SPreparedRayRange& range, SWeldHitPlace* pPlace = nullptr,
                               bool bPointOnly = false) const;
    // The weld ring point a plain branch child's ray found at place, from the current level-0
    // skin: what CastRayOnSkinPrepared gives when the ray hits there again. False for a place
    // outside the skin.
    bool BlendWeldHitPlace(const SWeldHitPlace& place, CSkinVertex& hitVertex, SSkinHitRecord& hit) const;
    // Nearest back-side hit of the ray on the level-0 skin over all its triangles.
    bool IntersectSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit) const;
    bool GetSpineRecord(int nSpine, int nLod, const std::vector<SSpineVertex>*& pSpine, const CNodeSkin*& pSkin,
                        const CNodeSkin*& pWeldSkin, bool& bThin, bool& bBroken, bool bForwardGrowth) const;
    // The placement pass: decides whether the branch exists, places it on its parent, hands a
    // subdivision branch to the parent's cage, welds the skin's start into the parent's surface
    // and grows the spine. Its outcome is the valid-position flag; failures are node messages.
    // Writes only this node; reads the parent, which is placed and built before it.
    void AttachToParent();
    // An answer of OrientAndMeasure kept for a second call in the same placement (the weld's,
    // then the spine growth's): nothing that call reads changes between them, so the second
    // answer is the first one, and so is the turned-ring flag both leave.
    struct SOrientedStart
    {
        LumMatrix3 m_matFrame;
        float m_fRoll = 0.0f;
        float m_fLength = 0.0f;
        bool m_bKept = false;
    };
    // Chooses the weld: none (no parent, no parent radius, extension), on the ground (trunk
    // on the root), by ray casts along the branch axis (mesh-branch surface or forced), else
    // by rays from outside the parent toward its spine. A failure clears the weld-active flag,
    // queues a "1Failed weld (...)" hint and may remove the branch (valid position cleared,
    // geometry cleared) as each variant says.
    // pKeep, where given, keeps the weld's OrientAndMeasure answer for the spine growth that
    // follows it in the same placement.
    void WeldToParent(SOrientedStart* pKeep = nullptr);
    void WeldOnGround(SOrientedStart* pKeep = nullptr);
    void WeldByRayCasts(SOrientedStart* pKeep = nullptr);
    void WeldByParentFrame(SOrientedStart* pKeep = nullptr);
    // Hand-drawn branches: the weld after the hand-drawn spine is built. Never removes the branch.
    void WeldHandDrawn();
    void WeldHandDrawnRings();
    // The first master sample outside the weld, kept in the hand-drawn geometry record.
    void SetFirstFreeSample(int nSample);
    // Vertices per weld ring: the first skin ring's radial count, raised for split skins so
    // that the ring divides into the U tiles.
    int GetWeldRingCount();
    // The level-0 radial segment count (GetRadialSegmentCount(0, 0)), kept for the level-0
    // skin build of the same placement (TakeWeldSegmentCount).
    int MakeWeldSegmentCount();
    // The count MakeWeldSegmentCount kept and its sample of the dynamic level-of-detail curve,
    // handed once to a level-0 build of the same compute; false (nothing kept, or kept by another
    // compute) when the build must make them. Emptied either way.
    bool TakeWeldSegmentCount(int& nCount, float& fLodSample);
    // The start radius the weld works with (radius profile at 0 unless the stub flag is set).
    float GetWeldRadius();
    // Keeps the weld rings in the growth record relative to the stored attach point, so that
    // growth animation can move them with the parent.
    void RecordGrowthWeld();
    // Hands cage faces this node's children cut back to the cage (faces built again) and
    // empties the list. Serialised with the cage cut.
    void ReleaseCageFaces(std::vector<int32_t>& vFaces);
    // This subdivision branch's cut faces handed back to the parent (the list is emptied).
    void ReleaseCutFaces(CNode* pParent);
    // A failed weld keeps the branch: per-node edits, a target parent or "Skin:Welding:Keep failed".
    bool KeepsFailedWeld() const;
    // With "Spine:Orientation:Weld start": the start point moves onto the parent's surface hit
    // along row 1 of the start frame.
    void SnapStartToParentSurface();
    // The parent's radius at the attach point; 0 when the parent gave none (-1).
    float GetParentAttachRadius() const { return m_fParentRadius > 0.0f ? m_fParentRadius : 0.0f; }
    // The weld ray hint the parent's ray queries start from (parent sample index, length bits).
    void FillWeldRayHint(const CNode& parent);
    // The spine segment FindAttachPoint last found on this thread (parent, position, segment and
    // fraction), handed to the placed child's weld ray hint instead of a second search. The
    // placement clears it (pParent null) before it places the node.
    struct SFoundSegment
    {
        const CBranchNode* pParent = nullptr;
        float fPosition = 0.0f;
        size_t a = 0, b = 0;
        float f = 0.0f;
    };
    static SFoundSegment& LastFoundSegment();
    const std::array<int32_t, 3>* WeldRayHint() const { return m_bWeldRayHint ? &m_aWeldRayHint : nullptr; }

    // ---- Weld and subdivision mesh helpers (BranchWeldMesh.cpp) ----
    // Bend points of the level-0 spine where children may fork off: appends (t, roll in turns)
    // pairs. Needs more than two spine vertices and a non-zero window.
    void FindBifurcationPoints(float fThreshold, float fBendFactor, float fWindow,
                               std::vector<std::pair<float, float>>& vOut) const;
    void GetBifurcationPoints(float fThreshold, float fBendFactor, float fWindow,
                              std::vector<std::pair<float, float>>& vPoints) const
    {
        FindBifurcationPoints(fThreshold, fBendFactor, fWindow, vPoints);
    }
    // The (U, V) pairs of the cage ring records, U unwrapped across the seam (vWork), then
    // pulled toward their mean by "Skin:Intersection:Texture Blend:Pull" and smoothed five
    // times around the closed ring (vOut). Both lists are emptied first.
    void BuildCageRingTexCoords(std::vector<LumVector2>& vWork, std::vector<LumVector2>& vOut,
                                float fSeamWidth) const;
    // The subdivision input's spine: a uniform cubic B-spline through the level-0 spine with the
    // cage's subdivision level + 2 samples per segment (5 without a cage node).
    void ResampleSpineForCage();

    // ---- Spine growth, pruning and growth animation ----
    // (BranchNodeGrowth.cpp, BranchNodePruning.cpp, BranchNodeGrowthAnimation.cpp,
    // BranchNodeSpineQueries.cpp)

    // Grows the master spine from the start point: pruning rules, the steps under twist,
    // forces, path, early noise, ancestor pull, gravity and collisions, then break point, late
    // noise and straightness. A removed branch has its valid position cleared (and, by the
    // rule that removed it, its geometry cleared or its placement reset) and gets the rule's
    // node message where it has one. The result is not used.
    float GrowSpine(SOrientedStart* pKept = nullptr);
    // Hand-drawn branches: builds the curve through the hand-drawn record's control points
    // (at least two) and its frames, then ApplyForcesAndCollisions. Nothing without a record.
    void BuildHandDrawnSpine();
    // Steps along the hand-drawn curve under forces and collisions; one frame per curve point,
    // each relative to the previous one.
    void ApplyForcesAndCollisions(const std::vector<LumMatrix3>& vRelativeFrames);
    // The unscaled spine length from the length properties and the parent's length.
    float ComputeLength() const;
    // The oriented start frame: the node's placement frame turned by the start angle, unify,
    // alignment and roll so that row 2 is the growth direction; fRoll gets the roll turned
    // (degrees). Answers the spine length, -1 when it comes out 0 or less.
    float OrientAndMeasure(LumMatrix3& matFrame, float& fRoll);
    // OrientAndMeasure, or the answer kept in pKeep; a new answer is kept there (pKeep may be
    // null).
    float OrientAndMeasureKept(LumMatrix3& matFrame, float& fRoll, SOrientedStart* pKeep);
    // Degrees the start frame tilts away from the parent: 0 for hand-drawn branches.
    float GetStartAngle() const;
    // The branch's start radius from the radius properties and the parent's radius at the
    // attach point (a parent radius below 0 counts as none); the stored start radius while the
    // growth re-skin flag is set.
    float ComputeStartRadius() const;
    // "Skin:Radius:Absolute" curve (node edit curve first) at t.
    float GetRadiusProfile(float t) const { return SampleCurve(BranchValue::RADIUS_ABSOLUTE, t); }
    // (1 - b) x the radius floor + b, b the radius curve at t.
    float GetRadiusScaleAt(float t) const;
    // Cut index >= 0: broken at index / (samples - 1); -1: the break properties decide.
    void SetBreakPoint(int nCutIndex);
    // Displaces the master spine by late noise of the amount (length units) and re-aligns it.
    void ApplyLateNoise(float fAmount);
    // Straightens runs of the master spine within "Spine:Shape:Straightness" x 45 degrees.
    void ApplyStraightness();
    // False when interior pruning of the amount removes a branch growing along the direction.
    bool PassesInteriorPrune(float fAmount, const LumVector3& vecDirection) const;

    // Growth animation: cuts the full-grown spine at the grown fraction of the current frame,
    // moves and turns it with the parent's current spine, adds wobble and unfurl, sets the
    // wind weights and growth speeds, rebuilds the skin. Parents run before their children.
    void ComputeGrowth();
    // The grown fraction in 0..1 (0 before the start) at the timeline's growth time, the
    // timing style taken (one flag set) and the slope of the speed curve there.
    float ComputeGrowthFraction(const STimelineSettings& timeline, const SNodeGrowthState& parentState,
                                bool& bInPlace, bool& bParentTiming, bool& bSynchronised, float& fRate);
    void GetGrowthState(SNodeGrowthState& state) const;
    bool GetSpineFrameAt(float fFraction, float fAngle, int nAnchorIndex, LumVector3& vecPoint, LumMatrix3& matFrame,
                         LumVector3& vecSpeed) const;
    void GetGrowthWindWeights(float afWeights[4], uint8_t aucSet[4]) const;
    // 5,000,000 without a growth record, -1 when the growth rate is 0.
    float GetGrowthTimeAt(float fLength) const;

    // Spine queries of the level-0 spine.
    // Sum over segments of 2 pi x mean radius x segment length.
    float GetSurfaceArea() const;
    // Position, orthonormal frame and radius (+ half the base radius) at a spine parameter;
    // nCount is 16. False for an empty spine.
    bool GetSpineFrameAt(float fParameter, LumVector3& vecPosition, LumMatrix3& matFrame, int& nCount,
                         float& fRadius) const;
    // Position, frame and second vector at the fraction x of the built length (the full
    // length when broken); false when that length is 0 or the spine is empty.
    bool GetFrameAtLength(float x, LumVector3& vecPosition, LumMatrix3& matFrame, LumVector3& vecSecond) const;
    // First vertex, largest diameter and last vertex up to the parameter, moved back by the
    // sink; false unless the node is editable and has a level-0 spine and skin.
    bool GetBaseExtent(LumVector3& vecStart, float& fDiameter, LumVector3& vecPoint, float fParameter) const;
    // The leaf-collision solve's branch test: the level-0 skin's faces in runs of at most 33
    // triangles (25 quads when the skin has quads), each with its box.
    void AddBranchCollisionChunks(std::vector<SBranchCollisionChunk>& vChunks);
    // The first vertex for a negative index, the last past the end. The spine must not be empty.
    static const SSpineVertex& GetSpineVertexClamped(int nIndex, const SpineVertexList& spine);

    // One brush-size handle along the level-0 spine: its fraction, point and size.
    struct SBrushSample
    {
        float m_fFraction = 0.0f;
        LumVector3 m_vecPosition;
        float m_fSize = 0.0f;
        // The first sample of its pass.
        bool m_bFirstOfPass = false;
    };
    // The brush-size handles for a child generator's boundaries a and b, the brush position c
    // (a fraction between them), brush radius r and falloff f, in the order of the two passes
    // (toward 1, then toward 0, both from the centre). Nothing for a hidden or deleted node or
    // equal boundaries. The step along the spine is never below kMinBrushStep, so a zero start
    // radius or a tiny one cannot make the walk endless.
    void GetBrushHandleSamples(float a, float b, float c, float r, float f, std::vector<SBrushSample>& vOut) const;
    static constexpr float kMinBrushStep = 0.001f;
    // The brush-size handles of GetBrushHandleSamples as handle records ("Edit brush size", kind
    // 13, drag scale 250, no property); the first of each pass starts a run. Nothing for a node
    // whose generator is hidden.
    void AddBrushHandles(std::vector<SPropertyHandle>& vHandles, float a, float b, float c, float r, float f,
                         const void* pOwner);
    // Without a level-0 spine the first-handle index is -1 and nothing is added; otherwise the
    // list grows by the node's force records plus 8 (plus 2 with hand-drawn control points) fresh
    // records for FillManipulators.
    void AppendHandles(std::vector<SPropertyHandle>& vHandles);
    // The node's run of handles from its first handle index: five spine handles and a radius
    // handle (not on a hand-drawn branch), then "Position", "Rotation" and one per force
    // record (BranchNodeManipulators.cpp). Stops at the end of the list with a warning.
    void FillManipulators(std::vector<SPropertyHandle>& vHandles);
    // The five spine handles after the cursor, and the radius handle; each advances the cursor
    // and answers false at the end of the list.
    bool FillSpineManipulators(std::vector<SPropertyHandle>& vHandles, float fHandleScale, int& nCursor);
    bool FillRadiusManipulators(std::vector<SPropertyHandle>& vHandles, float fHandleScale, int& nCursor);
    // Height above a force object of its handle on a branch.
    static constexpr float kForceHandleHeight = 1.0f;

    // ---- Control points of a hand-drawn branch (BranchNodeControlPoints.cpp) ----
    // Builds the "cp.%d" objects of the hand-drawn chain, or moves the existing ones when the
    // chain kept its length; new ones go to the model (CTreeModel::AddControlPoint). Nothing
    // for a node without a hand-drawn record or a deleted one.
    void CreateControlPoints();
    // The point centred in the parent's cross-section (CenterInParentCrossSection).
    bool CenterPointInParent(LumVector3& vecPoint, const LumMatrix3& matFrame);
    // The hand-drawn chain's placement: entry k lies at M (p_k + offset_k) s + position.
    void GetHandDrawnPlacement(LumMatrix3& matOrientation, float& fScale) const;
    // Point queries of the level-0 spine. The first spine point of a placed child (neither
    // deleted nor culled); CNode::CollectAnchorPoints adds the children's.
    void AddAnchorPoints(std::vector<LumVector3>& vPoints);
    // Every spine point.
    void GetHandDrawnSpine(std::vector<LumVector3>& vOut) const;
    // The first point, then each point farther than 0.1 from the last one kept.
    void GetThinnedSpine(std::vector<LumVector3>& vOut) const;
    // One (parameter, bend in degrees between the incoming and outgoing segment) per point of a
    // spine of three or more points; the ends are (0, 0) and (1, 0).
    void GetSpineBends(std::vector<std::pair<float, float>>& vOut) const;

    // Created by the first BuildHandDrawnSpine.
    std::unique_ptr<SBranchHandDrawnGeometry> m_pHandDrawnGeometry;
    // Present while the model's timeline animates growth (created by the placement step).
    std::unique_ptr<SBranchGrowthRecord> m_pGrowth;
    // The radius floor the radius scale starts from (GetRadiusScaleAt).
    float m_fRadiusFloor = 0.0f;
    // The parent's radius limit at the attach point (-1: the parent gave none).
    using CNode::m_fParentRadius;

    // Test and pass access to the placement state of the node base.
    using CNode::m_fAbsoluteStartPercent;
    using CNode::m_fAttachParameter;
    using CNode::m_pHandDrawn;
    using CNode::m_matFrame;
    using CNode::m_nPlacementKey;
    using CNode::m_nSeedKey;
    using CNode::m_ucPlacementFlags;
    using CNode::m_ucStateFlags;
    using CNode::m_uiSeedId;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;

    // ---- Geometry build, decorators, bones (BranchNodeBuild.cpp, BranchNodeBones.cpp) ----
    // The geometry step of the compute: spine, skin (unless "Skin:Visibility" is below 0.5),
    // level-0 length and the subdivision input of a SubD branch; a decorator copies a stretch
    // of its parent's skin instead (BuildDecorator). Runs on the node's compute thread and
    // reads only the node and its already built parent.
    void BuildGeometry();
    // Writes the parent's side of the level-0 extension seam this branch owns, which the skin
    // build leaves for after the level while the model walks the levels (BranchNodeSkin.cpp).
    void FinishLevel();
    // Record 0 of a decorator: the parent's rings from its base to "Decorator:Position",
    // pushed outward about the parent's spine by "Decorator:Scale". A parent without a spine
    // queues "1Parent does not have a valid spine." and the node loses placement and skin.
    void BuildDecorator(SBranchLodRecord& record);
    // The resolved material of a material row (18 or 159): the branch material id.
    int32_t GetMaterialId(int nIndex) const;
    // Bones of record 0 along the spine, hung on pParentBone (may be null: nothing is linked),
    // then the children's bones. Ids come from CBone's shared counter.
    void BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind);
    // Shapes the bones of record 0 (ends, mass, radius, start) without ids or links; keeps
    // those of the last shaping when nothing they read changed since (no placement or build,
    // the same spine, values and skin flags).
    void PrepareBones();
    // What the shaping of the bones reads of the node beside the curves (which change only
    // with a build) and edits: its bone values, size, spine and skin flags.
    uint64_t BonesKey() const;
    // The id of the bone that carries a point at a normalised position along this branch.
    int GetBoneIdAt(float fPosition, uint32_t uiSeedId) const;
    // The export pass (BranchNodeExport.cpp): unless the export is of selected objects and
    // neither the node nor its generator is selected, or the node is not editable, hands the
    // level-0 skin (the limit surface of a SubD skin) to the geometry as one chunk, with the
    // weld band as its seam-blend part, binds every skin vertex to the bone that carries it
    // (its bone id in the side record) and registers the branch's bones. GUI thread, while
    // the model does not compute.
    void AddToExportGeometry(CTreeGeometry& geometry);
    // Appends the bones of a level's record; nothing for a hidden node or another level.
    void CollectBones(int nLevel, std::vector<const CBone*>& vOut) const;
    // The bone of a list that carries a child at position fPosition: the last whose start
    // position is not above it; null when none.
    static CBone* FindCarrierBone(std::vector<CBone>& vBones, float fPosition);

    // ---- Subdivision cage (BranchNodeCage.cpp) ----
    // The cage input of a SubD branch for its cage node; without a cage node the geometry is
    // cleared.
    void BuildSubdivisionInput();
    // The cage record's failed-attach flag; false without one.
    bool HasFailedCageAttach() const;
    // The cage node of the nearest ancestor that owns one, or null.
    CNode* GetCageNode() const;
    // A SubD branch with cage faces has its children placed one at a time, in order, so that
    // their cuts into its cage do not depend on the thread count.
    bool ComputesSequentially() const;
    // Moves the relaxed attachment corners (offsets and texture V) towards the smoothed
    // midpoints of the gap between the hole and the first ring.
    void SmoothAttachRing();
    // Cuts the hole for a SubD child into this branch's cage. In: the child's placed start
    // point (out: the point on the cage), its start frame, start radius, the spreads and
    // whether the child's attachments are rectangular. Out: the angle (degrees) of the ring's
    // first vertex from the hit face's U axis, the hole's boundary ring, the cut face indices
    // and this cage's texture period. Answers 0 cut, 1 conflict with a sibling (or a hole
    // whose boundary does not close), 3 no face hit, 4 no cage node or this cage failed.
    int BuildSubdivisionCage(LumVector3& vecStart, const LumMatrix3& matFrame, float fRadius, float fUpperSpread,
                             float fLowerSpread, bool bRectangular, float& fAngle,
                             std::vector<SCageVertexRecord>& vRing, std::vector<uint32_t>& vCutFaces,
                             float& fRingTexturePeriod);
    // The ring as the skin builder reads it (position, U, V).
    static void CopyRingToCageRecords(const std::vector<SCageVertexRecord>& vRing, std::vector<SCageRingRecord>& vOut);
    // The cage of a SubD branch (created by the placement or the geometry step), or null.
    std::unique_ptr<SBranchCage> m_pCage;

    // ---- Other node operations (BranchNodeOperations.cpp) ----
    // The generator's raw "Spine:Length:Absolute" plus, under exactly one parent generator,
    // its "+ % of parent" times the parent's reference length (never negative).
    float GetReferenceLength(const CGenerator* pGenerator) const;
    // Copies "Skin:Type" only.
    void CopyGeneratorProperties(NodePropertyTable& vTo, const NodePropertyTable& vFrom);
    void ResetLightmapScalars(NodePropertyTable& vTable);
    // A generator switched to hand drawn drops its early and late spine noise.
    void OnHandDrawn(NodePropertyTable& vTable);
    // "Physics:Bones" becomes real-valued for the "Relative" bone style, integer-valued
    // otherwise: on a generator's table, and on the node's own property.
    void OnGeneratorPropertiesChanged(NodePropertyTable& vTable);
    void UpdatePropertyStates();
    // Record index of an older file's value order: -1 for the dropped 55, 56, 61 and 62.
    int GetValueIndexByOrder(int nOrder) const;
    // Branch and cap material rows into a target without rows; with bTextures the texture
    // coordinate settings too.
    // The end of a hand-drawn stroke: a longer stroke (or the generator's only node) sets
    // the generator's "Spine:Length:Absolute" to the drawn length.
    void FinishDrawing();
    // The absolute-V warning line for a generator that is not a decorator.
    void AppendAbsoluteVWarning(std::string& text) const;
    // Starts-chain and own-shape for a shape-control style, stops-chain for "Stop shape control".
    static void GetShapeControlFlags(bool& bStartsChain, bool& bStopsChain, bool& bOwnShape,
                                     const NodePropertyTable& vTable, int nUnused);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    // The level-0 skin and blend skin; a SubD skin's cage reads them, so those stay as they are.
    void PackFinishedSkins();
    void UnpackFinishedSkins();
    // The spine samples and the weld rings; kept for SubD skins, cages and growth.
    bool ReleaseStepData();
    // The level-0 spine, its split arms and reversed spine (emptied), its seam rings and both
    // skins, unless still read; the bones stay.
    void ReleaseExportedGeometry(const std::function<bool(const CNodeSkin&)>& fnStillRead);
    bool HasSkinPair() const { return true; }
    // The spare skin and the skin of the level.
    void GetSkinPair(int nLod, CNodeSkin*& pFirst, CNodeSkin*& pSecond);
    void SaveSkin();
    void RestoreSkin();
    // A re-placed parent marks a welded branch's geometry dirty.
    bool PropagatesGeometryChange() const { return m_bWeldActive; }
    // What children read of a plain branch (BranchNodeChildInputs.cpp): a hash of its own state
    // and values (but "Skin:Roll" and "Skin:Smooth", which reach children only through the spine
    // and skin), and per spine sample a hash of the sample and one of its ring. Unknown for other
    // kinds, shape control, decorators, "Spine only" skins, subdivision skins, seams and edits.
    void DescribeForChildren(SChildInputs& inputs) const;
    // A plain branch keeps its state when none of the parent samples and rings its placement
    // and build read (and one on either side) changed, and it read no more than those.
    EParentChangeStep KeepsThroughParentChange(const SChildChanges& changes) const;
    // A welded plain branch whose parent changed only off the positions of the rings its weld
    // read: the weld's ring points blended again where they hit, and, where that changed their
    // frames, the first skin ring's lighting blend and the weld blend skin's frames made again
    // (BranchNodeChildInputs.cpp).
    ESurfaceRefresh RefreshFromParentSurface();
    // Whether the weld kept what RefreshFromParentSurface needs: a plain welded branch on one
    // level of detail, without split, growth or hand-drawn spine, whose weld points all hit a
    // prepared range and whose last level-0 build kept its lighting blend.
    bool CanRefreshWeld() const;
    // "Spine:Prune:Interior" above 0 reads the spines of the parent's siblings.
    bool ReadsBesideParent() const;
    float GetNewCurveFit() const;
    int GetNewControlPointStyle() const;
    float GetResampleCurveFitScalar() const;
    int GetResampleControlPointStyle() const;
    // The identity turned about Y by "Spine:Orientation:Roll" x 180 degrees.
    LumMatrix3 GetRollFrame() const;
    void GetBounds(LumBoundingBox& box) const override;
    bool IntersectRay(const LumVector3& vecOrigin, const LumVector3& vecDirection, float& fDistance);

    // ---- Shape control, centring, buttons (BranchNodeShape.cpp) ----
    // The has-shape-control flag and the sphere (centre, axis, radius) from the master spine.
    void UpdateShapeControl();
    // On the shaping branch: how far a descendant starting at vecStart may grow along the
    // direction before it leaves the shape, times fScale; -1 when it does not start inside.
    // vecPath is the position of this branch's child on the descendant's path. A branch
    // without shape control queues an internal-error message.
    float GetShapeLength(const LumVector3& vecStart, const LumVector3& vecPath, const LumVector3& vecDirection,
                         float fScale) const;
    // On the growing branch: the length the nearest shaping ancestor allows; -1 without one. A
    // hand-drawn branch the shape does not admit falls back to twice its base radius.
    float GetAncestorShapeLength(const LumVector3& vecDirection);
    // Moves the point to the middle of the parent's cross-section seen from it (100 rays in
    // the frame's XY plane, hits nearer than 7 radii); false, point unchanged, unless every
    // quarter of the turn hit. A negative radius means the node's base radius.
    static bool CenterInParentCrossSection(CNode* pNode, LumVector3& vecPoint, const LumMatrix3& matFrame,
                                           float fRadius);
    // "Fit to mesh": centres the hand-drawn control points after the first in the parent.
    void FitToMesh();
    // The three buttons: "Wind:Edit global wind", "Hand Drawn:Convert to hand drawn", "Hand
    // Drawn:Fit to mesh". Presses while a document loads or restores are dropped.
    bool IsGeneratorActionProperty(LumProperty* pProperty, NodePropertyTable& vTable);
    void OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable);
    bool IsActionProperty(LumProperty* pProperty) override;
    void OnActionProperty(LumProperty* pProperty) override;
    // Deselects everything, selects the model's wind object, empties the pending property
    // filter and reports a scene change.
    void EditGlobalWind();
    bool m_bHasShapeControl = false;
    bool m_bAppliesShapeControl = false;
    bool m_bShapeFallback = false;

    // The start frame's turns of the last OrientAndMeasure: the words they read (the placement
    // frame's nine, the start angle, unify's edited angle, alignment, roll and the flags of the
    // X turn, unify and a hand-drawn branch) and what they gave, which the same words give
    // again. A branch keeps them from compute to compute (its placement mostly stays).
    struct SKeptStartTurns
    {
        static constexpr size_t kWords = 16;
        float afWords[kWords] = {};
        LumMatrix3 matFrame;
        float fRoll = 0.0f;
        bool bFlip = false;
        bool bKept = false;  // false: nothing kept
    };
    SKeptStartTurns m_keptStartTurns;

private:
    // Settings of the model the builders read (defaults without a model).
    struct SModelSettings
    {
        float m_fResolution = 0.0f;
        int m_nWindMode = 9;
        bool m_bQuads = false;
        bool m_bVertexColors = false;
        bool m_bGrassWind = false;
    };
    SModelSettings GetModelSettings() const;
    // Whether a child generator places with the bifurcation, flood or parent algorithm.
    bool ChildrenFollowParentSegments() const;
    // The parent node's wind block at this node's attach parameter, and its level.
    void GetParentWind(BranchWindBlock& afParent, int& nParentLevel) const;
    // The seam of an extension with the end of the parent's spine it continues (BuildSkin):
    // positions copied, frames averaged with the parent's own, the parent's side written by
    // its seam owner (after the level while the model walks the levels). See BranchNodeSkin.cpp.
    void JoinParentSeam(CBranchNode& parent, SBranchLodRecord& record, int nLodIndex);
    // The weld record this build uses (the override during BuildSkin).
    SBranchWeld* ActiveWeld() const { return m_pActiveWeld != nullptr ? m_pActiveWeld : m_pWeld.get(); }

    int CutCage(LumVector3& vecStart, const LumMatrix3& matFrame, float fRadius, float fUpperSpread,
                float fLowerSpread, bool bRectangular, float& fAngle, std::vector<SCageVertexRecord>& vRing,
                std::vector<uint32_t>& vCutFaces, float& fRingTexturePeriod);

    SBranchWeld* m_pActiveWeld = nullptr;
    SKeptFlareNoise m_keptFlareNoise;
    SKeptWeldTilt m_keptWeldTilt;
    SKeptAttachTurn m_keptAttachTurn;
    // Last of the members, so that its words (read by the texture pass alone) lie past the others.
    SDisplacementNoise m_displacementNoise;

    // The stages of GrowSpine (BranchNodeGrowth.cpp): measure and prune, set up, steps, finish.
    struct SSpineGrowth;
    bool MeasureSpine(SSpineGrowth& g, SOrientedStart* pKept);
    void SetUpSpineSteps(SSpineGrowth& g);
    bool StepSpine(SSpineGrowth& g);
    float FinishSpine(const SSpineGrowth& g);

    // The stages of ComputeGrowth after the spine is cut (BranchNodeGrowthAnimation.cpp).
    struct SGrownSpinePose;
    bool SetGrowthSpeeds(const SGrownSpinePose& pose);
    void SetGrowthWindWeights(const SGrownSpinePose& pose);
    void TurnGrownSpine(const SGrownSpinePose& pose, bool bFollowTip);
    void WobbleAndUnfurl(const SGrownSpinePose& pose);
    void RebuildGrownSpine(int nSkinType);

    // The stages of BuildDecorator (BranchNodeBuild.cpp).
    float DecoratorReach(const CBranchNode& parent, const SpineVertexList& S, const CNodeSkin& skin);
    void ScaleDecoratorRings(SBranchLodRecord& record, const std::array<SpineVertexList, 2>* pSplit,
                             uint32_t uiSkinCount, uint32_t uiWeldCount, float u, bool bInterpolated, float k);
};

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline float CBranchNode::SCurveSampler::SampleInLine(float t) const
{
    if (!m_bRead)
        return SampleCurves(t);
    const float f = m_read.Value(t);
    // A simple shape's line stays within -1..1 over the clamped t: always finite.
    if (m_read.m_pTable == nullptr)
        return f;
    return std::isfinite(f) ? f : 0.0f;
}

// Inline: the builders sample curves for every ring.
inline float CBranchNode::SCurveSampler::Sample(float t) const
{
    return SampleInLine(t);
}

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline const LumBezierSpline* CBranchNode::GeneratorProfileCurve(const CGenerator* pGenerator, int nIndex)
{
    if (pGenerator != nullptr && nIndex >= 0 && static_cast<size_t>(nIndex) < pGenerator->m_vProperties.size())
        if (const LumProperty* pProperty = pGenerator->m_vProperties[nIndex]; pProperty != nullptr && pProperty->IsCurveKind())
            return static_cast<const CSplineProperty*>(pProperty)->m_pProfileCurve.get();
    return nullptr;
}

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CBranchNode::PutCurveSampler(int nIndex, SCurveSampler& sampler) const
{
    const LumBezierSpline* pBase =
        nIndex >= 0 && nIndex < BranchValue::COUNT ? GeneratorProfileCurve(m_pGenerator, nIndex) : nullptr;
    if (pBase == nullptr || !m_aValues[nIndex].HasNoEdit())
    {
        CurveSamplerOfRecords(nIndex, sampler);
        return;
    }
    sampler.m_pBase = pBase;
    sampler.m_pEdit = nullptr;
    sampler.m_read = SLumCurveRead{};
    sampler.m_bRead = pBase->GetRead(sampler.m_read);
}

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline CBranchNode::SCurveSampler CBranchNode::CurveSampler(int nIndex) const
{
    // One named result, made in the caller's object (PutCurveSampler).
    SCurveSampler sampler;
    PutCurveSampler(nIndex, sampler);
    return sampler;
}

// The Branch kind's descriptor (BranchNode.cpp).
const SNodeKind& BranchKind();
