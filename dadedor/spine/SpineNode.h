#pragma once
// CSpineNode: the node kind of the "Spine" generator. One node grows one whole branch: a
// placement spine walked in equal steps under the start angle, disturbance, jink, forces and
// mesh collisions, with breaks and an optional bifurcation into two arms, resampled into the
// geometry spine of its record (one part, or three when bifurcated).
//
// Files: SpineNode.cpp (identity, small answers, render-cache slices, bones, buttons),
// SpineNodeProperties.cpp (the 196-record table, order, tabs, seeds), SpineNodePlacement.cpp
// (attachment, the placement walk, breaks), SpineNodeSpine.cpp (sample layout, resampling,
// frond ranges, wind values), SpineNodeBuild.cpp (records, build driver, LOD basis, XML),
// SpineNodeFronds.cpp and SpineNodeFrondMesh.cpp (ribbon fronds, mesh fronds),
// SpineNodeBones.cpp (physics bones), SpineNodeDraw.cpp and SpineNodeIconDraw.cpp (GL: points
// overlay, generator icon).
//
// Ownership: the node owns its records (each owns its parts), its placement spines and its weld
// record. Threads: a node computes on one worker at a time and writes only its own members;
// the LOD basis map is written by the GUI thread's per-compute preparation.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/details/Cap.h"
#include "dadedor/details/Flare.h"
#include "dadedor/details/TexCoordLayer.h"
#include "dadedor/node_core/Bone.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/node_core/SpineVertex.h"
#include "lumcommon_source/LumBoundingBox.h"

class CNodeSkin;
struct CSkinVertex;
struct CSkinSideRecord;

// Where on a spine node a point lies: the part (0 main, 1 left arm, 2 right arm), the lower of
// the two vertices that bracket it and the length along the spine from that vertex.
struct SSpineAttachInfo
{
    int32_t m_nPart = 0;
    int32_t m_nVertex = 0;
    float m_fLengthOffset = 0.0f;
};

// Value indices of the spine records that the code reads.
namespace SpineValue
{
enum : int
{
    SEGMENTS_ACCURACY = 0,
    SEGMENTS_LENGTH = 1,
    SPINE_LENGTH = 2,
    START_ANGLE = 3,
    DISTURBANCE = 4,
    DISTURBANCE_SEED = 5,
    BREAK_CHANCE = 6,
    BROKEN = 7,
    BREAK_SPOT = 8,
    BREAK_SEED = 9,
    ALIGNMENT = 10,
    ROLL = 11,
    GEOMETRY_BRANCH = 12,
    SEGMENTS_RADIAL = 13,
    BRANCH_RADIUS = 14,
    BRANCH_LIGHT_SEAM = 15,
    MATERIALS_BRANCH = 16,
    TEX_BASE_STYLE = 18,
    TEX_BASE_U_TILE = 19,
    TEX_BASE_V_TILE = 20,
    TEX_BASE_U_OFFSET = 21,
    TEX_BASE_V_OFFSET = 22,
    TEX_BASE_TWIST = 23,
    TEX_BASE_FLIP_TWIST = 24,
    TEX_DETAIL_STYLE = 25,
    TEX_DETAIL_U_TILE = 26,
    TEX_DETAIL_V_TILE = 27,
    TEX_DETAIL_U_OFFSET = 28,
    TEX_DETAIL_V_OFFSET = 29,
    TEX_DETAIL_TWIST = 30,
    TEX_DETAIL_CLAMP_STYLE = 32,
    TEX_DETAIL_CLAMP_LEFT = 33,
    TEX_DETAIL_CLAMP_RIGHT = 34,
    TEX_DETAIL_CLAMP_BOTTOM = 35,
    TEX_DETAIL_CLAMP_TOP = 36,
    DISP_SOURCE = 37,
    DISP_MAPPING = 38,
    DISP_AMOUNT = 39,
    DISP_U_TILE = 40,
    DISP_V_TILE = 41,
    DISP_U_OFFSET = 42,
    DISP_V_OFFSET = 43,
    FLARES_SEED = 44,
    FLARES_NUMBER = 45,
    FLARES_BALANCE = 46,
    FLARES_LENGTH = 47,
    FLARES_WIDTH = 48,
    FLARES_HEIGHT = 49,
    MATERIALS_CAP = 50,
    CAP_ANGLE = 51,
    CAP_SCALE = 52,
    CAP_BORDER = 53,
    CAP_OFFSET = 54,
    SEGMENTS_CAP = 55,
    CAP_DISP_SOURCE = 56,
    CAP_DISP_AMOUNT = 57,
    CAP_DISP_U_OFFSET = 58,
    CAP_DISP_V_OFFSET = 59,
    CAP_DISP_UV_TILE = 60,
    CAP_DISP_ANGLE = 61,
    CAP_SLOPE = 62,
    WELDING_ENABLED = 63,
    WELDING_NORMAL_BLENDING = 64,
    WELDING_TEXTURE_PULL = 65,
    SEGMENTS_WELD = 67,
    WELDING_UPPER_SPREAD = 68,
    WELDING_LOWER_SPREAD = 69,
    WELDING_DISTANCE = 70,
    GEOMETRY_FROND = 71,
    SEGMENTS_FROND_SHAPE = 72,
    FROND_CONTOUR_STYLE = 73,
    FROND_CONTOUR = 74,
    FROND_WIDTH = 75,
    FROND_HEIGHT = 76,
    FROND_FLIP = 77,
    FROND_LOCK_ASPECT = 78,
    MATERIALS_FROND = 79,
    FROND_START = 80,
    FROND_END = 81,
    FROND_COUNT = 82,
    FROND_SPACING = 83,
    FROND_MAPPING = 84,
    FROND_ALIGNMENT = 85,
    FROND_SPREAD = 86,
    ADJUST_FROND_START = 87,
    FROND_ROLL = 88,
    FROND_DISP_SOURCE = 89,
    FROND_DISP_AMOUNT = 90,
    FROND_DISP_U_TILE = 91,
    FROND_DISP_V_TILE = 92,
    FROND_DISP_U_OFFSET = 93,
    FROND_DISP_V_OFFSET = 94,
    SEGMENTS_STYLE = 95,
    PHYSICS_BONES = 96,
    LOD_LENGTH_SEGMENTS = 97,
    LOD_RADIAL_SEGMENTS = 98,
    LOD_CAP_RINGS = 99,
    LOD_FROND_SHAPE_SEGMENTS = 100,
    LOD_FROND_COUNT = 101,
    LOD_CAP_THRESHOLD = 103,
    LOD_BONES = 105,
    BIFURCATION_SEED = 106,
    BIFURCATION_CHANCE = 107,
    BIFURCATED = 108,
    BIFURCATION_SPOT = 109,
    BIFURCATION_ANGLE = 110,
    BIFURCATION_DISTANCE = 111,
    BIFURCATION_WEB_ANGLE = 112,
    BIFURCATION_WEB_THICKNESS = 113,
    BIFURCATION_RADIUS_SCALE = 114,
    BIFURCATION_WEB_SPREAD = 115,
    BIFURCATION_LEFT_ANGLE = 116,
    BIFURCATION_LEFT_RADIUS_SCALE = 117,
    BIFURCATION_RIGHT_ANGLE = 118,
    BIFURCATION_RIGHT_RADIUS_SCALE = 119,
    BIFURCATION_LEFT_BREAK = 120,
    BIFURCATION_RIGHT_BREAK = 121,
    BIFURCATION_CAP_VARIANCE = 122,
    BIFURCATION_BREAK_STYLE = 123,
    WIND_APPLY = 124,
    WIND_WEIGHT = 125,
    WIND_ROTATION = 127,
    SEGMENTS_MULTIPLIER = 128,
    JINK_FREQUENCY = 129,
    JINK_AMOUNT = 130,
    RIPPLE_SCALE = 133,
    LOD_SEGMENT_MULTIPLIER = 135,
    BONE_STYLE = 136,
    BREAKABLE_CHANCE = 137,
    CAP_OVERRIDE = 138,
    USE_FROND_GEOMETRY = 139,
    PHYSICS_DENSITY = 140,
    PHYSICS_RADIUS_SCALAR = 141,
    PHYSICS_LENGTH_SCALAR = 142,
    ADJUST_FREQUENCY = 143,
    DISP_OFFSET = 144,
    FROND_DISP_OFFSET = 145,
    SEGMENTS_OPTIMIZATION = 146,
    SEGMENTS_FROND_OPTIMIZATION = 147,
    CLAMP_RADIUS = 148,
    LOD_OPTIMIZATION = 149,
    TEX_BASE_U_CORRECTION = 150,
    GEOMETRY_CAP = 151,
    DISP_JAGGEDNESS = 152,
    DISP_JAGGEDNESS_TILE = 153,
    FROND_MESH_NORMAL_BIAS = 154,
    FROND_MESH_OFFSET_DIRECTION = 155,
    FROND_MESH_Z_SCALE = 156,
    LEAF_STYLE_FRONDS = 162,
    WIND_GROUP = 163,
    LOD_FROND_MESH_INDEX = 164,
    EDIT_GLOBAL_WIND = 165,
    PERTURBANCE = 166,
    TOGGLE_HAND_DRAWN = 167,
    FROND_INVERT = 168,
    FROND_TWO_SIDED = 169,
    BRANCH_ROLL = 170,
    TEX_BASE_U_LOCK = 172,
    LENGTH_STYLE = 174,
    LENGTH_PERCENT = 175,
    LIMIT_LENGTH = 176,
    RADIUS_STYLE = 177,
    WELDING_BLEND_OFFSET = 178,
    SYNC_INDEX = 179,
    WELDING_BLEND_STYLE = 180,
    WELDING_RATIO = 185,
    FROND_LIGHT_SEAM = 190,
    WELDING_STYLE = 191,
    LIGHTMAP_WEIGHT = 194,
    UNIFY_ORIENTATION = 195,
    COUNT = 196
};
}  // namespace SpineValue

// One arm of a geometry record.
struct SSpinePart
{
    SSpinePart();
    ~SSpinePart();
    SSpinePart(const SSpinePart&) = delete;
    SSpinePart& operator=(const SSpinePart&) = delete;

    std::vector<SSpineVertex> m_vSpine;
    float m_fTotalLength = 0.0f;
    float m_fLengthAtBuild = 0.0f;
    std::unique_ptr<CNodeSkin> m_pBranchSkin;
    std::vector<SFlare> m_vFlares;
    std::unique_ptr<CCap> m_pCap;
    std::unique_ptr<CNodeSkin> m_pFrondSkin;
    std::unique_ptr<CNodeSkin> m_pFrondMeshSkin;
    int32_t m_nFrondStart = -1;
    int32_t m_nFrondEnd = -1;
    float m_fFrondLength = 0.0f;
    int32_t m_nFrondIndexCount = 0;
    int32_t m_nGuideVertices = 0;
    int32_t m_nFrondCount = 0;
    int32_t m_nSkippedGuides = 0;
    float m_fFrondStartDistance = 0.0f;
    float m_fFrondLengthRange = 0.0f;
    // The relative spine position of every frond-mesh vertex, for its bone id.
    std::vector<float> m_vFrondMeshPositions;
    std::vector<CBone> m_vBones;
    // Part flags: the frond's texture mapping is mirrored ("Frond:Flip").
    static constexpr uint8_t MAPPING_FLIPPED = 0x01;
    uint8_t m_ucFlags = 0;
};

// One geometry record: part 0 the main spine, 1 the left arm, 2 the right arm (the arms only
// when the node is bifurcated).
struct SSpineLod
{
    static constexpr uint8_t NO_BRANCH = 0x01;
    static constexpr uint8_t NO_CAP = 0x02;
    static constexpr uint8_t NO_FROND = 0x04;
    static constexpr uint8_t WELD_SUCCEEDED = 0x08;

    std::array<std::unique_ptr<SSpinePart>, 3> m_apParts;
    int32_t m_nFirstAboveWeld = 1;
    LumVector3 m_vecBifurcationDirection;
    LumVector3 m_vecBifurcationPoint;
    float m_fBifurcationRadius = 0.0f;
    std::array<LumVector3, 2> m_avecJoinLine;
    float m_fFrondHalfWidth = 0.0f;
    uint8_t m_ucFlags = 0;
};

// The drawn spine of a hand-drawn node: its control points in world space, the evenly spaced
// spine points, the first point's frame and the frame that takes local control points into
// world space.
struct SSpineHandDrawn
{
    std::vector<LumVector3> m_vWorldControlPoints;
    std::vector<LumVector3> m_vSpinePoints;
    LumMatrix3 m_matFirst;
    LumMatrix3 m_matControlPoints;
    float m_fValue = 0.0f;
};

// A generator's level-of-detail basis (CSpineNode::PrepareGenerationState).
struct SLodBasis
{
    float m_fVolume = 0.0f;
    float m_fMaxRadius = 0.0f;
    float m_fFrondArea = 0.0f;
    float m_fMaxLength = 0.0f;
};

// The relative positions of the geometry spine's vertices while they are laid out, with the
// indices that later steps remember (-1 absent).
struct SSpineSamples
{
    std::vector<float> m_vS;
    int m_nBifurcation = -1;
    int m_nFrondStart = -1;
    int m_nFrondEnd = -1;
    int m_nFirstAboveWeld = -1;
};

class CSpineNode : public TValueTableNode<CSpineNode, SpineValue::COUNT, 4>, public ICapValueSource
{
public:
    // Placement steps and geometry-spine samples are held below these whatever the values ask.
    static constexpr int kMaxSpineSegments = 4096;
    // Force iterations per step are held to this many.
    static constexpr int kMaxForceIterations = 64;
    // A file's "LODs" count is bounded by this (and by the "LOD" elements present).
    static constexpr int kMaxLodRecords = 16;
    static const char* const kTemplateMismatchMessage;
    static const char* const kSegmentsBoundedMessage;
    static const char* const kSkinTooLargeMessage;
    static const char* const kFailedWeldMessage;
    static const char* const kFrondTooLargeMessage;
    // Rings of an end cap are held to this many (the "Relative" styles scale them by R / z).
    static constexpr int kMaxCapRings = 256;
    // A part's skin holds at most this many vertices; flares are held to this many.
    static constexpr uint64_t kMaxSkinVertices = 2u * 1024u * 1024u;
    static constexpr int kMaxFlares = 64;

    // Spine-flag bits (m_uSpineFlags).
    static constexpr uint8_t FLAG_BRANCH_HINT = 0x01;
    static constexpr uint8_t FLAG_FROND_HINT = 0x02;
    static constexpr uint8_t FLAG_WELDED = 0x04;
    static constexpr uint8_t FLAG_BIFURCATED = 0x08;
    static constexpr uint8_t FLAG_BIFURCATED_COPY = 0x10;
    static constexpr uint8_t FLAG_PLACED = 0x20;
    static constexpr uint8_t FLAG_FLIPPED = 0x40;

    CSpineNode();
    ~CSpineNode() override;

    // ---- Identity and class tables (SpineNode.cpp, SpineNodeProperties.cpp) ----
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    void RegisterProperties() override;
    static const std::array<int, SpineValue::COUNT>& DisplayOrder();
    int GetSeedInsertPosition() const { return 2; }

    // ---- Tabs, seeds, icon ----
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    void GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable& vTable);
    // The tabs for a generator's table, or (null) without one.
    static void FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, const NodePropertyTable* pTable);
    // The seed's visibility for a generator's table (null: every seed shown). A slot outside 0..3
    // prints an internal error and answers true.
    static bool IsSeedVisibleFor(int nSlot, const NodePropertyTable* pTable, const std::string& nodeName);
    bool IsSeedVisible(int nSlot) const;
    // The icon file ("/../app_data/Legacy/...") of the three geometry switches.
    static const char* IconFileFor(bool bBranch, bool bFrond, bool bLeafStyle);
    // Binds the icon of the generator the template is asked for (GL, SpineNodeIconDraw.cpp;
    // needs a current context; the GL layer calls it, compute-only programs never link it).
    void BindIconTexture();
    // The node's own seed properties (values 5, 9, 44 and 106) carry a randomize button.
    bool HasRandomizeButton(LumProperty* pProperty) override;
    // Only the generator's "Physics:Cap override" is exempt.
    static bool IsPropertyExempt(const LumProperty* pProperty, const NodePropertyTable& vTable);

    // ---- Kind answers (SpineNode.cpp) ----
    float GetLength() const override { return m_fReportedLength; }
    float GetSpineLength() const { return m_fLength; }
    float GetBaseRadius() const { return m_fBaseRadius; }
    float GetArea() const { return m_fBaseRadius * m_fGeometryLength; }
    int GetMaterialValueIndex() const { return SpineValue::MATERIALS_BRANCH; }
    int GetWindLevel() const { return m_nWindLevel; }
    void GetDefaultCountAndScale(int& nCount, float& fScale) const;
    bool PropagatesGeometryChange() const { return (m_uSpineFlags & FLAG_WELDED) != 0; }
    int32_t GetMaterialForValue(int nValueIndex) const;
    int32_t GetMeshForValue(int nValueIndex) const { return nValueIndex == SpineValue::MATERIALS_FROND ? m_nFrondMesh : 0; }
    void SetColumnOverride(int nIndex, int32_t nValue) { m_nMeshOverride = nValue; }
    int32_t GetColumnOverride(int nIndex) const { return m_nMeshOverride; }
    void SetLinkedValue(int nIndex, const SNodeValue& value);
    int32_t GetResolvedAuxiliaryValue() const;
    int GetBoneIdAt(float fPosition, uint32_t uiSeedId) const;
    int GetBoneCount(int nLevel) const;
    void GetLodBones(int nLevel, std::vector<const CBone*>& vOut) const;
    bool HasLeafStyleFronds() const;
    void OnActionProperty(LumProperty* pProperty) override;
    bool IsActionProperty(LumProperty* pProperty) override;
    void OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable);
    void ResetLightmapScalars(NodePropertyTable& vTable);
    void ResetWindCurves(NodePropertyTable& vTable);
    void ResetWindValues();
    void ResetLightmapValues();
    // The wind wizard: a spine generator is leaf-like when it draws leaf-style fronds
    // ("Geometry Types:Frond" and "Geometry Types:Leaf style fronds"); its row works on
    // "Wind:Group" and the "Wind:Weight" curve as the leaf's does on "Wind:Scalar".
    bool IsLeafLike(const NodePropertyTable& vTable) const;
    void OnGeneratorProperties(NodePropertyTable& vTable, int nGroup, int nFlag);
    void SetWindApply(NodePropertyTable& vTable, bool bApply);
    int GetWindCurveIndex() const { return SpineValue::WIND_WEIGHT; }
    // ---- Materials and collection meshes (SpineNodeMaterials.cpp) ----
    // "Materials:Sync index" on with more than one branch material and more than one frond or
    // cap material.
    bool SharesPrimaryChoice(const NodePropertyTable& vTable) const;
    // The frond mesh id with -2 (inherit) taken from a spine parent's frond mesh.
    int32_t ResolveFrondMeshId() const;
    // Inside the parallel compute: the hand-off to the collections waits for FinishLevel.
    void UpdateMaterials()
    {
        m_bCollectionPending = true;
        RequestLevelEnd();
    }
    void FinishLevel();
    // Its frond mesh, its active forces' meshes (not Knockout) and its generator's collection ids.
    void GetReadCollectionIds(std::vector<int32_t>& vIds) const;
    bool NeedsSequentialCollection(bool bEarly, const std::set<int32_t>& setIds) const;
    bool AcceptsPass(int nPass) const;
    void OnGeneratorPropertiesChanged(NodePropertyTable& vTable);
    void UpdatePropertyStates();
    // ---- Children (SpineNodeAnchoring.cpp) ----
    // The part a child at the relative position lies on (the side selector's bit 0 picks the
    // right arm past the fork or past the main part's last vertex), or null without a record;
    // nPart gets its index.
    const SSpinePart* PartForChild(float fPosition, uint32_t uiSeedId, int& nPart) const;
    // The segment of the part around t: lower and upper vertex indices and the fraction; the
    // attach info's vertex and length offset when given. False on an empty part or past its end.
    static bool LocateOnPart(float t, const SSpinePart& part, size_t& nLower, size_t& nUpper, float& f,
                             SSpineAttachInfo* pInfo);
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bRequireBranch);
    // The attach point with the attach info filled (part, vertex, length offset).
    bool FindAttachPointInfo(float fPosition, float fAngle, LumVector3& vecPosition, LumMatrix3& matFrame,
                             float& fParameter, float& fRadius, SSpineAttachInfo* pInfo, uint32_t uiSeedId,
                             const CGenerator* pGenerator, bool bRequireBranch) const;
    // 0.85 x the radius (and secondary radius) there; -1 and -1 with branch geometry off.
    float GetRadiusAt(float fPosition, uint32_t uiSeedId, float& fSecondRadius) const;
    // Ray cast on the skins of record 0 near the attach info (may be null); nPart gets the part hit.
    bool CastRayOnSurface(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fDistance,
                          const SSpineAttachInfo* pInfo, int& nPart) const;
    // The node-core queries: the hint (upper main-spine vertex, length bits) becomes an attach
    // info on the main part.
    bool CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                       const std::array<int32_t, 3>* pHint) const;
    bool IntersectSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit) const;
    bool GetSpineRecord(int nSpine, int nLod, const std::vector<SSpineVertex>*& pSpine, const CNodeSkin*& pSkin,
                        const CNodeSkin*& pWeldSkin, bool& bThin, bool& bBroken, bool bForwardGrowth) const;
    // Whether the node takes part in slice nSlice of nSliceCount (false for a count below 1).
    static bool IsInSlice(int nIndex, int nSlice, int nSliceCount);
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    // The points overlay of the record's skins (GL, SpineNodeDraw.cpp); nothing for a level
    // without a record.
    void DrawRecordPoints(int nLod);

    // ---- Values and curves ----
    // A count value as a real number: the integer value when the generator's curve is integer
    // (or there is no generator), else the real one ("Segments:Radial", "Segments:Cap" and
    // "Segments:Frond shape" change type with the segment style).
    float GetNumberValue(int nIndex) const;
    uint32_t GetEditCode(int nIndex) const;
    // The generator's profile curve of the record at t with the node edit's curve added; 0 for
    // an index out of range, never NaN.
    float SampleCurve(int nIndex, float t) const;
    // A seed value (raw value plus its edit) as an unsigned word.
    uint32_t GetSeedValue(int nIndex) const;

    // ---- Placement (SpineNodePlacement.cpp) ----
    void AttachToParent();
    void PlaceAndCollide();
    LumMatrix3 PlacementStartFrame(float& sign, float& fRoll, float& roll0);
    void SettleBifurcation(int steps);
    float ComputeLength() const;
    float ComputeBaseRadius();
    void ComputeWeldZone();
    // Sets the cut records from the prune indices and two random values.
    void ComputeBreaks(const std::array<int, 3>& anPrune, float a, float b);
    void ClearSpineGeometry();
    void ClearBranchGeometry();
    void ClearFronds();
    // The steps of a walk: max(2, accuracy) bounded by kMaxSpineSegments; bBounded tells
    // whether the bound cut it.
    static int PlacementSteps(int nAccuracy, bool& bBounded);

    // The disturbance and jink of a walk: amounts and their two streams.
    struct SPerturbance
    {
        float m_fDisturbance = 0.0f;
        float m_fJinkAmount = 0.0f;
        float m_fJinkFrequency = 0.0f;
        SRandomPosition m_disturbanceStream = 0;
        SRandomPosition m_jinkStream = 0;
    };
    SPerturbance MakePerturbance() const;
    // One jink draw at P: the jink angle, or 0.
    float DrawJink(SPerturbance& p, float P) const;
    // The disturbance and jink turns of one step (four draws).
    void Perturb(SPerturbance& p, LumMatrix3& F, float P, float fJink) const;

    // ---- Hand-drawn spines and handles (SpineNodeHandDrawn.cpp, SpineNodeHandles.cpp) ----
    // Places the node along its drawn control points; fewer than one whole cubic segment (four
    // points) leaves it unplaced.
    void PlaceHandDrawn();
    // Grows the main placement spine along the drawn points with the relative frames (one per
    // point), under disturbance, jink, forces and collisions.
    void CollideWithObjects(const std::vector<LumMatrix3>& vRelative);
    // The drawn roll (degrees) between the record's reference side axis and the first frame's.
    void ComputeHandDrawnRoll();
    // n samples of the cubic chain (whole segments only: 3k + 1 points are read); empty for
    // fewer than four points or n below 2.
    static void SampleBezierChain(const std::vector<LumVector3>& vPoints, int n, std::vector<LumVector3>& vOut);
    // The frame of each drawn point from the attachment frame A (step 8 of the placement).
    void ComputeDrawnFrames(const std::vector<LumVector3>& vPoints, const LumMatrix3& A,
                            std::vector<LumMatrix3>& vFrames) const;
    // Roll (-"Spine:Roll" x 180 about -Y) after the start angle (about -X): the frame edits and
    // drawn control points live in.
    LumMatrix3 GetRollFrame() const;
    // Before CNode::SetHandDrawn: a new record's spine has no perturbance, roll or edited place.
    void PrepareHandDrawn(bool bCreate);
    // After CNode::ClearHandDrawn: the drawn spine goes, perturbance too unless busy; true if unplaced.
    bool ClearDrawnSpine();
    // Builds the "cp.%d" objects of the drawn chain (new ones go to the model), or moves the
    // existing ones when the chain kept its length; drawn lifted by the sink like the skin.
    void CreateControlPoints();
    // The main placement spine's positions (CollectPlacementPoints).
    void GetHandDrawnSpine(std::vector<LumVector3>& vOut) const;
    // The main placement spine thinned to points more than 0.1 apart.
    void CollectExtensionPoints(std::vector<LumVector3>& vOut) const;
    void AppendHandles(std::vector<SPropertyHandle>& vHandles);
    void FillManipulators(std::vector<SPropertyHandle>& vHandles);
    // Refills the handles when the node was computed since the last fill.
    void UpdateManipulators(std::vector<SPropertyHandle>& vHandles);

    // ---- Spine (SpineNodeSpine.cpp) ----
    // The segment layout of a part (steps A to F) and the resampled, aligned spine.
    void ComputeSpine(SSpineLod& record, float t);
    void LayOutSamples(SSpineLod& record, int j, float t, SSpineSamples& samples, float& fG, float& fH);
    void ComputeWindValues(SSpineLod& record);
    void ComputeLegacyWindValues(SSpineLod& record, const std::array<float, 12>& afParent, int nParentLevel);
    void ComputeLevelWindValues(SSpineLod& record, const std::array<float, 12>& afParent, int nParentLevel);
    void SetTrunkFrondRange(SSpinePart& part, int b, int fs, int fe, float G, float H) const;
    void SetArmFrondRange(SSpinePart& part, int b, int fs, int fe, float G, float H) const;
    // The trunc(n) segment count of step A, at least the minimum and bounded; bBounded tells
    // whether the bound cut it.
    static int SegmentCount(float n, int nMinimum, bool& bBounded);
    // The level wind's key slot (1, 4, 7, 10) of a node level, within 0..10 for any level.
    static int LevelKeySlot(int nLevel);
    // v + (v r - v) w, with r taken as 1 when its denominator is not above 0.
    static float ScaleByRatio(float v, float fNumerator, float fDenominator, float w);

    // ---- Branch skin (SpineNodeSkin.cpp) ----
    void BuildBranchSkin(SSpineLod& record, float t);
    // Ring counts, the skin's vertices and the ring layout of a part; false (skin emptied, a
    // node message when too large) when the part gets no skin.
    bool ComputeRadialSegments(SSpineLod& record, float t, int nPart);
    void BuildFlares(SSpineLod& record, int nPart);
    void OptimizeSpine(SSpineLod& record, float t);
    void ComputeSkinFrames(SSpineLod& record, int nPart);
    void BuildTriangleIndices(SSpineLod& record, int nPart);
    void BuildQuadIndices(SSpineLod& record, int nPart);
    // The vertex at fraction u around ring k of the main part, interpolated, with its side
    // record; answers the interpolated first U. A ring outside the skin gives default records.
    float SampleSkinRing(const SSpineLod& record, float u, int k, CSkinVertex& out, CSkinSideRecord& outSide) const;
    // Whether the part's skin holds the ring of spine vertex k (start, count and the border
    // ring when bWithBorder) inside its vertices.
    static bool RingInSkin(const SSpinePart& part, size_t k, bool bWithBorder);
    bool IsQuadGeometry() const;
    // The ring-count and blend helpers of the skin steps.
    bool IsWelded() const { return (m_uSpineFlags & FLAG_WELDED) != 0; }

    // ---- Texture coordinates and displacement (SpineNodeTexCoords.cpp) ----
    void MapSkin(SSpineLod& record, float t, int nPart);
    STexCoordLayer GetBaseTexCoordLayer() const;
    STexCoordLayer GetDetailTexCoordLayer() const;
    // The V factor o of an arm: 1 / (arm radius scale x "Bifurcation:Radius scale"), 1 for the
    // main part and for a product that is 0 or not finite.
    float ArmVFactor(int nPart) const;

    // ---- Welding (SpineNodeWeld.cpp) ----
    void WeldToParent(SSpineLod& record, float t);
    void WeldGrowthFriendly(SSpineLod& record, float t);
    // Both styles: they differ in the rings tried, the shaping curve and the failure message.
    void Weld(SSpineLod& record, bool bGrowthFriendly);
    // Casts a weld ray onto the parent: a spine parent through CastRayOnSurface with the weld
    // record, any other through its skin query. nPart gets the parent part that was hit.
    bool CastWeldRay(const SLumRay& ray, float fDistance, CSkinVertex& hitVertex, SSkinHitRecord& hit, int& nPart) const;

    // ---- Bifurcation (SpineNodeBifurcation.cpp) ----
    void BlendBifurcationRing(SSpineLod& record);
    void ComputeJoinLine(SSpineLod& record);
    void BuildLeftWeb(SSpineLod& record);
    void BuildRightWeb(SSpineLod& record);
    void CompleteBifurcation(SSpineLod& record);

    // ---- End caps (SpineNodeCap.cpp) ----
    void PlaceEndCap(SSpineLod& record, float t, int nPart);
    void BuildEndCapMesh(SSpineLod& record, float t, int nPart);
    // The cap's ring count for the style, held to kMaxCapRings.
    int CapRingCount(float t) const;
    float GetCapValue(int nIndex) const override;
    float SampleCapCurve(int nIndex, float t) const override;

    // ---- Fronds (SpineNodeFronds.cpp, SpineNodeFrondMesh.cpp) ----
    // The frond of one part: guides, normals, indices, the mesh or the copies around the spine,
    // then two-sided or inverted.
    void BuildFronds(SSpineLod& record, float t, int nPart);
    // One guide across the frond at every kept spine vertex of the stretch, the first frond's
    // vertices of the part's frond skin.
    void BuildFrondGuides(SSpineLod& record, float t, int nPart);
    void ComputeFrondNormals(SSpineLod& record, int nPart);
    void BuildFrondIndices(SSpineLod& record, int nPart);
    void CopyFrondsAroundSpine(SSpineLod& record, int nPart);
    // Maps a level of the mesh onto the guides; false when a vertex could not be placed (every
    // frond of the node is then cleared).
    bool DeformMeshToFrond(int32_t nMesh, SSpineLod& record, float t, int nPart);
    // Per spine vertex: the guide's length and its running distances (empty without a guide).
    static bool MeasureFrondGuides(const SSpinePart& part, std::vector<float>& vLengths,
                                   std::vector<std::vector<float>>& vDistances);
    // The point of guide k at arc-length fraction a: vertex, side record and across edge.
    void EvaluateFrondGuide(CSkinVertex& out, CSkinSideRecord& outSide, const SSpinePart& part, size_t k, float a,
                            const CNodeSkin& skin, LumVector3& vecEdge, float fLength,
                            const std::vector<float>& vDistances, int nWindKind, bool bLeaf) const;
    // The flip flags of "Frond:Flip" for a sibling index and the per-node edit code; bValid
    // false (flags from the property) for an unknown code.
    static void FrondFlipFlags(int nFlip, uint32_t uiSibling, uint32_t uiEditCode, bool& bShape, bool& bMapping,
                               bool& bValid);
    // The vertices per guide for half height H and half width W at the level-of-detail amount;
    // bBounded tells whether the 10000 bound cut the base count.
    int FrondGuideVertexCount(float H, float W, float t, bool& bBounded) const;
    // The mesh level for b = 1 - index x curve: 2b + 0.5 truncated into 0..2, then down past
    // empty levels.
    static int FrondMeshLevel(const std::vector<int>& vVertexCounts, float b);
    // The aspect ratio of the frond mesh's first level (0.25 without a usable box).
    float FrondAspectRatio(int32_t nMesh) const;

    // ---- Bones (SpineNodeBones.cpp) ----
    void BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind);
    // The bone count the style asks for, held to kMaxSpineSegments.
    int BoneCount() const;

    // ---- Export (SpineNodeExport.cpp) ----
    void AddToExportGeometry(CTreeGeometry& geometry);
    // Stamps bone ids into the part's skins (the inherited id h where the part has no bones).
    void StampBoneIds(SSpinePart& part, int nPart, int h) const;

    // ---- Queries (SpineNodeQueries.cpp) ----
    // The handle frame at t: position, orthonormal frame, kind 14 and the radius there plus
    // half the base radius, with the sink applied; false without a record or a place.
    bool GetHandleFrameAt(float t, LumVector3& vecPosition, LumMatrix3& matFrame, uint32_t uiSelector, int& nKind,
                          float& fRadius) const;
    // The relative position nearest to P over the parts (ties go to the right arm, then the
    // left); pPart (may be null) gets the part.
    float FindNearestParameter(const LumVector3& P, int* pPart) const;
    // The position and roll (turns) that a pick at P along the view direction D, in the view
    // plane of A and B, names on the node.
    bool PickParameterAndRoll(const LumVector3& P, float& fParameter, float& fRoll, int& nPart, const LumVector3& A,
                              const LumVector3& B, const LumVector3& D) const;
    // The capsule around the node up to the relative position limit.
    bool GetCollisionCapsule(LumVector3& S, float& r, uint8_t& ucFlag, LumVector3& E, float fLimit) const;
    // The twelve wind values at t on the part the selector picks, and the node's wind level.
    void GetWindParametersFor(std::array<float, 12>& W, float t, uint32_t uiSelector, int& nLevel) const;
    void GetWindParameters(std::array<float, 12>& afOut, float fPosition, int nAnchorIndex, bool& bFlag) const;
    // The tree's wind data from the subtree: placed spine nodes of wind level 1 add their
    // position and their length to the first maximum, level 2 to the second.
    static void GatherTreeWindData(CNode& node, LumVector3& vecSum, int& nCount, float& fMax0, float& fMax1);
    void GetBendSamples(std::vector<std::pair<float, float>>& vSamples) const;
    float GetReferenceLength(const CGenerator* pGenerator) const;
    float ReferenceLengthFor(const CGenerator* pGenerator, int nBudget) const;
    // The node's own anchor points (CNode::CollectAnchorPoints adds the children's).
    void AddAnchorPoints(std::vector<LumVector3>& vPoints);
    // The node box, then (editable nodes) the skins of every record by its flags.
    void GetBounds(LumBoundingBox& box) const override;
    // The dots of the highlight of the stretch s0..s1 (position and scale); the lines use the
    // record's vertices (SpineNodeDraw.cpp).
    struct SHighlightDot
    {
        LumVector3 m_vecPosition;
        float m_fScale = 0.0f;
    };
    void ComputeSpineHighlight(int nRecord, float s0, float s1, float d, float w, float k,
                               std::vector<SHighlightDot>& vDots) const;
    // GL (SpineNodeDraw.cpp): the dots (the display list scaled at each) or the lines to the child.
    void DrawSpineHighlight(int nRecord, bool bDots, float s0, float s1, float d, float w, float k, const CNode* pChild,
                            unsigned int uiList, bool bColour) const;
    void GetPlacementPolyline(int nPart, std::vector<LumVector3>& vResampled, std::vector<LumVector3>& vPositions,
                              std::vector<float>& vRadii, std::vector<LumMatrix3>& vFrames) const;
    // GL (SpineNodeDraw.cpp): normals, bones and hints of a selected node with the model's
    // draw flags.
    void DrawOverlays(int nLevel, uint32_t uiDrawFlags) const;

    // ---- Records, build, XML (SpineNodeBuild.cpp) ----
    void BuildGeometry();
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins) { BuildLodGeometry(0, vSkins); }
    void EraseLods() { m_vLods.clear(); }
    void ResizeLods(int nCount);
    int PartCount() const { return (m_uSpineFlags & FLAG_BIFURCATED) != 0 ? 3 : 1; }
    bool IsBifurcated() const { return (m_uSpineFlags & FLAG_BIFURCATED) != 0; }
    void SetBifurcated(bool bOn);
    void PrepareGeneratorProperties(CGenerator* pGenerator, NodePropertyTable& vTable);
    // The generator's basis, or null after an internal-error message.
    const SLodBasis* FindLodBasis(const CGenerator* pGenerator) const;
    static SLodBasis ComputeLodBasis(NodePropertyTable& vTable);
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    // Reads the "LODs" element at the cursor (the cursor stays on it).
    void ReadLodsXml(LumMasterXMLInterface& xml);

    // ---- State ----
    std::array<uint32_t, 3> m_anAuxValues = {0, 0, 0};
    std::vector<SSpineLod> m_vLods;
    std::array<std::unique_ptr<std::vector<SSpineVertex>>, 3> m_apPlacementSpines;
    std::array<float, 3> m_afStopFraction = {-1.0f, -1.0f, -1.0f};
    float m_fLength = 0.0f;
    float m_fReportedLength = 0.0f;
    float m_fGeometryLength = 0.0f;
    float m_fBaseRadius = 0.0f;
    int m_nBifurcationStep = -1;
    float m_fBifurcationSpot = 0.0f;
    float m_fBifurcationRadius = 0.0f;
    int m_nBifurcationRadialSegments = 0;
    std::array<float, 3> m_afAlignment = {0.0f, 0.0f, 0.0f};
    std::array<float, 2> m_afArmRadiusOffset = {0.0f, 0.0f};
    std::array<float, 2> m_afArmAngleOffset = {0.0f, 0.0f};
    float m_fWeldZoneLength = 0.0f;
    std::array<float, 4> m_afWindRecord = {0.0f, 0.0f, 0.0f, 0.0f};
    LumVector3 m_vecUp;
    struct SCut
    {
        float m_fPosition = -1.0f;
        bool m_bCut = false;
    };
    std::array<SCut, 3> m_aCuts;
    int m_nFrondCount = 0;
    std::unique_ptr<SSpineAttachInfo> m_pWeldRecord;
    std::unique_ptr<SSpineHandDrawn> m_pDrawnSpine;
    int32_t m_nBranchMaterial = 0;
    int32_t m_nCapMaterial = 0;
    int32_t m_nFrondMaterial = 0;
    int32_t m_nFrondMesh = 0;
    float m_fCapScale = 1.0f;
    float m_fSecondaryRadius = 0.0f;
    int m_nWindLevel = 0;
    int32_t m_nMeshOverride = 0;
    bool m_bCollectionPending = false;
    uint8_t m_uSpineFlags = 0;
    // Placement steps of the last walk, for the benchmark and tests.
    int m_nPlacementSteps = 0;
    // The node box (empty until built), handed to the display object after each placement.
    LumBoundingBox m_boxNode;

    using CNode::m_fAttachParameter;
    using CNode::m_pHandDrawn;
    using CNode::m_fParentRadius;
    using CNode::m_fParentRadius2;
    using CNode::m_matFrame;
    using CNode::m_ucModelFlags;
    using CNode::m_ucStateFlags;
    using CNode::m_vEdits;
    using CNode::m_vecPosition;

private:
    // The stages of DeformMeshToFrond (SpineNodeFrondMesh.cpp).
    struct SFrondMeshMapping;
    bool ReadFrondMeshSettings(SFrondMeshMapping& map) const;
    bool MapFrondMeshVertex(const SFrondMeshMapping& map, size_t m);

    // The stages of Weld (SpineNodeWeld.cpp).
    struct SSpineWeld;
    bool FindWeldRing(SSpineWeld& w) const;
    bool TestWeldRing(SSpineWeld& w, int P) const;
    void MoveBaseRingOntoHits(SSpineWeld& w);
    void LayOutRingsToWeld(SSpineWeld& w);
    void PullWeldTexture(SSpineWeld& w);
    void DropSpineBelowWeld(SSpineWeld& w);

    // The stages of ComputeRadialSegments (SpineNodeSkin.cpp).
    int BaseRadialCount(double& dAsked) const;
    uint64_t CountRingVertices(std::vector<SSpineVertex>& V, int T, int nPart);
    void LayOutSkinRings(SSpinePart& part, CNodeSkin& skin, int nPart);

    // The stages of BuildFrondGuides (SpineNodeFronds.cpp).
    struct SFrondGuideSettings;
    void ReadFrondGuideSettings(SFrondGuideSettings& g, const SSpineLod& record, int n) const;
    void BuildFrondGuide(SFrondGuideSettings& g, const SSpineVertex& sv, float P, CNodeSkin& skin, uint32_t w);
};

// The point of the part's spine nearest to P and its relative position; -1 (point untouched)
// for fewer than two vertices. A zero-length segment gives its first vertex's relative position.
void FindClosestPointOnSpine(const LumVector3& P, const SSpinePart& part, LumVector3& vecOut, float& fParameter);

// The Spine kind's descriptor (SpineNode.cpp).
const SNodeKind& SpineKind();
