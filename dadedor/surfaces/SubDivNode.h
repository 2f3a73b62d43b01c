#pragma once
// CSubDivNode: the node kind of the "SubDiv" generator. Each node is one branch whose skin is a
// Catmull-Clark surface: it grows (or follows a drawn) spine, resamples it into a cage spine,
// builds rings of cage points around it with flares, texture coordinates and displacement,
// joins its first ring to a hole it asks its SubDiv parent to cut, closes its tip with a cap
// and hands the quads to its cage node (the nearest CCageNode above it), which writes the
// limit surface back into the branch skin and the cap skin.
//
// Files: SubDivNode.cpp (identity, values, small answers), SubDivNodeProperties.cpp (the
// 104-record table), SubDivNodeUpdate.cpp (property state, queries, resets),
// SubDivNodeHandDrawn.cpp, SubDivNodeGrowth.cpp (the two spines), SubDivNodeCageSpine.cpp
// (cage spine, wind, queries of children), SubDivNodeRings.cpp (rings and flares),
// SubDivNodePlacement.cpp and SubDivNodeJunction.cpp (placement, the hole, the join),
// SubDivNodeSkin.cpp (the cage quads and the cap), SubDivNodeBones.cpp, SubDivNodeEdit.cpp
// (node edit and control points), SubDivNodeRenderCache.cpp, SubDivNodeExport.cpp and
// SubDivNodeDraw.cpp (GL overlays and the icon).
//
// Threads: SubDiv nodes compute in the model's deferred pass: placement one node at a time
// (a child cuts its parent's cage, in a critical section as well), geometry on workers, one
// node per worker. Drawing and edits run on the GUI thread.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/branch/BranchSubdivisionCage.h"
#include "dadedor/details/Flare.h"
#include "dadedor/details/TexCoordLayer.h"
#include "dadedor/node_core/Bone.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SpineVertex.h"
#include "lumcommon_source/LumBoundingBox.h"

class CCageNode;
struct SModelDrawView;

// Record indices of the SubDiv template (the per-node value indices).
namespace SubDivValue
{
enum : int
{
    SEGMENTS_ACCURACY = 0,
    SEGMENTS_LENGTH_STYLE = 1,
    SEGMENTS_RELATIVE_LENGTH = 2,
    SEGMENTS_ABSOLUTE_LENGTH = 3,
    SEGMENTS_RADIAL = 4,
    SEGMENTS_CAP_RINGS = 5,
    SPINE_LENGTH_STYLE = 6,
    SPINE_LENGTH = 7,
    SPINE_LENGTH_PERCENT = 8,
    START_ANGLE = 9,
    ROLL = 10,
    PERTURBANCE_ENABLED = 11,
    DISTURBANCE = 12,
    PERTURBANCE_SEED = 13,
    JINK_FREQUENCY = 14,
    JINK_AMOUNT = 15,
    RETURN = 16,
    RADIUS_STYLE = 17,
    ABSOLUTE_RADIUS = 18,
    RELATIVE_RADIUS = 19,
    INTERSECTION_SMOOTH = 20,
    UPPER_SPREAD = 21,
    LOWER_SPREAD = 22,
    RELAX_SCALE = 23,
    TEXTURE_PULL = 24,
    TEXTURE_DENSITY = 25,
    FLARES_STYLE = 26,
    FLARES_SEED = 27,
    FLARES_NUMBER = 28,
    FLARES_BALANCE = 29,
    FLARES_LENGTH = 30,
    FLARES_WIDTH = 31,
    FLARES_HEIGHT = 32,
    FLARES_PINCH = 33,
    FLARES_TWIST = 34,
    FLARES_CONTRIBUTION = 35,
    CAP_BORDER = 36,
    CAP_OFFSET = 37,
    CAP_LIP = 38,
    CAP_LIP_SHARPNESS = 39,
    CAP_ANGLE = 40,
    CAP_SLOPE = 41,
    BASE_STYLE = 42,
    BASE_U_TILE = 43,
    BASE_V_TILE = 44,
    BASE_U_OFFSET = 45,
    BASE_V_OFFSET = 46,
    BASE_TWIST = 47,
    BASE_FLIP_TWIST = 48,
    DETAIL_STYLE = 49,
    DETAIL_U_TILE = 50,
    DETAIL_V_TILE = 51,
    DETAIL_U_OFFSET = 52,
    DETAIL_V_OFFSET = 53,
    DETAIL_TWIST = 54,
    DETAIL_FLIP_TWIST = 55,
    DETAIL_CLAMP_STYLE = 56,
    CLAMP_LEFT = 57,
    CLAMP_RIGHT = 58,
    CLAMP_BOTTOM = 59,
    CLAMP_TOP = 60,
    DETAIL_START = 61,
    CAP_COVERAGE = 62,
    CAP_TEXTURE_ANGLE = 63,
    MATERIALS_BRANCH = 64,
    MATERIALS_CAP = 65,
    DISPLACEMENT_SOURCE = 66,
    DISPLACEMENT_MAPPING = 67,
    DISPLACEMENT_AMOUNT = 68,
    DISPLACEMENT_DIRECTION_OFFSET = 69,
    DISPLACEMENT_U_TILE = 70,
    DISPLACEMENT_V_TILE = 71,
    DISPLACEMENT_U_OFFSET = 72,
    DISPLACEMENT_V_OFFSET = 73,
    DISPLACEMENT_OFFSET = 74,
    CAP_DISPLACEMENT_SOURCE = 75,
    CAP_DISPLACEMENT_AMOUNT = 76,
    CAP_DISPLACEMENT_U_OFFSET = 77,
    CAP_DISPLACEMENT_V_OFFSET = 78,
    CAP_DISPLACEMENT_UV_TILE = 79,
    CAP_DISPLACEMENT_ANGLE = 80,
    WIND_APPLY = 81,
    WIND_WEIGHT = 82,
    WIND_ROTATION = 83,
    AO_OFFSET = 84,
    AO_CONTRAST = 85,
    AO_MIN = 86,
    AO_MAX = 87,
    TOGGLE_HAND_DRAWN = 88,
    NEW_CURVE_FIT = 89,
    NEW_CONTROL_POINT_STYLE = 90,
    RESAMPLE_CURVE_FIT_SCALAR = 91,
    RESAMPLE_CONTROL_POINT_STYLE = 92,
    PHYSICS_BONES = 93,
    BONE_STYLE = 94,
    BREAKABLE_CHANCE = 95,
    DENSITY = 96,
    RADIUS_SCALAR = 97,
    LENGTH_SCALAR = 98,
    LIGHTMAP_WEIGHT = 99,
    COLLISION_RADIUS_SCALE = 100,
    SQUEEZE_AMOUNT = 101,
    SQUEEZE_DAMPENING = 102,
    CONTRIBUTE_TO_COLLECTIONS = 103,
    COUNT = 104
};
}  // namespace SubDivValue

class CSubDivNode : public TValueTableNode<CSubDivNode, SubDivValue::COUNT, 2>
{
public:
    // Bounds a file or an edit offset may push past (a node message says so).
    static constexpr int kMaxSpineVertices = 100000;
    static constexpr int kMaxCageRings = 4096;
    static constexpr int kMaxRingPoints = 1024;
    static constexpr uint64_t kMaxCageFaces = 1u << 18;
    static constexpr int kMaxFlares = 64;
    static constexpr int kMaxCapRings = 256;
    static constexpr int kMaxBones = 100000;

    static const char* const kTemplateMismatchMessage;
    static const char* const kV8WindMessage;
    static const char* const kCageBoundedMessage;
    static const char* const kControlPointsMessage;
    static const char* const kUnjoinedMessage;
    static const char* const kNoCageMessage;
    static const char* const kFlarePropertiesMessage;

    CSubDivNode();
    ~CSubDivNode() override;

    // ---- Identity and class tables (SubDivNode.cpp, SubDivNodeProperties.cpp) ----
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    // The cage node's class identifier (never used to tell the two apart).
    void RegisterProperties() override;
    static const std::array<int, SubDivValue::COUNT>& DisplayOrder();
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    void GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable& vTable);

    // ---- Kind answers ----
    // A child's cage is cut into its parent's: a parent's new geometry rebuilds it.
    bool IsSelectableForEdit(bool bIncludeAncestors) const;
    bool AcceptsPass(int nPass) const;
    int GetWindLevel() const { return m_nWindLevel; }
    float GetLength() const override { return m_fSpineLength; }
    float GetSpineLength() const { return m_fSpineLength; }
    float GetBaseRadius() const { return m_fRadius; }
    int GetMaterialValueIndex() const { return SubDivValue::MATERIALS_BRANCH; }

    // ---- Values and curves ----
    // The seed of a record (value plus its edit) in 64 bits: any file value folds.
    int64_t GetSeedValue(int nIndex) const;
    // The generator's profile curve of the record (the record's preset without a generator).
    const LumBezierSpline* ProfileCurve(int nIndex) const;
    // curve(p, t): the profile curve at t with the node's edit curve added; never NaN.
    float SampleCurve(int nIndex, float t) const;
    // Folds a seed of any sign and size onto the random table.
    static void FoldSeed64(SRandomPosition& position, int64_t nSeed);

    // ---- Update and property state (SubDivNodeUpdate.cpp) ----
    bool IsActionProperty(LumProperty* pProperty) override;
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    void OnGeneratorPropertiesChanged(NodePropertyTable& vTable);
    void UpdatePropertyStates();
    void OnHandDrawn(NodePropertyTable& vTable);
    LumMatrix3 GetRollFrame() const;
    float GetNewCurveFit() const;
    int GetNewControlPointStyle() const;
    float GetResampleCurveFitScalar() const;
    int GetResampleControlPointStyle() const;
    float GetReferenceLength(const CGenerator* pGenerator) const;
    void ResetLightmapScalars(NodePropertyTable& vTable);
    void ResetWindCurves(NodePropertyTable& vTable);
    void SetWindApply(NodePropertyTable& vTable, bool bApply);
    int GetWindCurveIndex() const { return SubDivValue::WIND_WEIGHT; }
    void ResetWindValues();
    void ResetLightmapValues();
    // The visibility rules, on the values read from the node or from a generator's table.
    bool IsShownByRules(LumProperty* pProperty, bool bPerturbance, int nLengthStyle, int nSpineLengthStyle,
                               int nRadiusStyle) const;
    float GetRadius() const;
    float GetStartAngle() const;
    float GetSpineLengthValue() const;
    int32_t GetMaterialChoice(int nRecord) const;
    void GetBaseTexCoordSettings(STexCoordLayer& settings) const;
    void GetDetailTexCoordSettings(STexCoordLayer& settings) const;

    // ---- Spines (SubDivNodeHandDrawn.cpp, SubDivNodeGrowth.cpp) ----
    void PlaceHandDrawn();
    void BuildHandDrawnSpine(const std::vector<LumMatrix3>& vRelative);
    void GrowSpine();

    // ---- Cage spine, wind and queries of children (SubDivNodeCageSpine.cpp) ----
    void BuildCageSpine();
    void AssignWindData();
    // The cage-spine span at t: the vertex at or after t, the one before, the blend; the
    // index of the one before and the distance from it.
    bool FindCageSpineSpan(float t, const SSpineVertex*& pAfter, const SSpineVertex*& pBefore, float& fBlend,
                           size_t* pBeforeIndex = nullptr, float* pDistance = nullptr) const;
    static bool GetSpinePointAt(const std::vector<SSpineVertex>& vSpine, float t, LumVector3& vecPoint);
    std::array<float, 12> GetWindDataAt(float t, int& nLevel) const;
    int GetBoneIdAt(float fPosition, uint32_t uiSeedId) const;
    void GetBendSamples(std::vector<std::pair<float, float>>& vSamples) const;
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    float GetRadiusAt(float fPosition, uint32_t uiSeedId, float& fSecondRadius) const;
    void GetWindParameters(std::array<float, 12>& afOut, float fPosition, int nAnchorIndex,
                           bool& bFlag) const;
    bool PickSurfacePosition(const LumVector3& vecPoint, float& t, float& fAngle, float& fValue,
                             const LumVector3& u, const LumVector3& v, const LumVector3& vecRay) const;
    bool GetSkinStart(LumVector3& vecPosition, uint32_t& uiBaseU, LumVector3& vecAxis) const;

    // The spheres of a spine indicator (points and scales) walked from s0 + f (s1 - s0) towards
    // the tip and the base; never more than 0..1 in steps of at least 0.001.
    void GetSpineIndicatorSpheres(float s0, float s1, float f, float w, float p,
                                  std::vector<std::pair<LumVector3, float>>& vOut) const;

    // ---- GL (SubDivNodeDraw.cpp; GUI thread, current context) ----
    // The overlays of the model's draw flags: the cage of an unjoined node ("Cages"), bones
    // ("Bones"), skin frames ("Normals") and the cage spine ("Hints") of a selected node.
    void DrawOverlays(uint32_t uiDrawFlags) const;
    // The cage of an unjoined node, filled, for a pick pass.
    void DrawPickGeometry() const;
    // The indicator along the cage spine: spheres of the display list with bShow, else a line to pEnd.
    void DrawSpineIndicator(bool bShow, float s0, float s1, float f, float w, float p, const LumVector3* pEnd,
                            unsigned int uiList, bool bStyle) const;

    // ---- Rings, flares (SubDivNodeRings.cpp) ----
    void BuildCageRings();
    void BuildFlares();
    // Points per ring with the seam copy; bBounded when a value asked for more than kMaxRingPoints.
    int GetRingSize(bool& bBounded) const;
    // "Branch:Flares:Number" within 0..kMaxFlares.
    int GetFlareCount(bool& bBounded) const;
    // The radius curve of the radius style at t.
    float RadiusCurveAt(float t) const;

    // ---- Placement and junction (SubDivNodePlacement.cpp, SubDivNodeJunction.cpp) ----
    void AttachToParent();
    void ClearGeometry();
    // The hole a child asks for: 0 joined, 1 failed, 4 not possible. Any thread (locked).
    int BuildSubdivisionCage(LumVector3& vecPosition, float& fJunctionAngle, float& fJunctionUTiles,
                             const LumMatrix3& matFrame, float fRadius, float fUpperSpread, float fLowerSpread,
                             std::vector<SCageVertexRecord>& vJunctionLoop, std::vector<uint32_t>& vJunctionFaces,
                             uint32_t& uiCageStamp);
    void ReleaseJunctionFaces(std::vector<uint32_t>& vFaces, uint32_t uiCageStamp);
    void ComputeJunctionTexCoordStart();
    float ClampDetailV(float v) const;
    void UnwrapRingU(std::vector<LumVector2>& vOut, float fPeriod, LumVector2& vecAverage) const;
    void RelaxJunctionRing();
    bool HasFailedCageAttach() const { return m_bJunctionFailed; }

    // ---- Bones (SubDivNodeBones.cpp) ----
    void BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind);
    // Copies of the bones of an editable node.
    void AppendBones(std::vector<CBone>& vOut) const;
    // The bone count: "Relative" in double precision; at most kMaxBones.
    static int BoneCount(bool bRelative, float fSpineLength, float fSizeScalar, int nBones);

    // ---- Render caches and bounds (SubDivNodeRenderCache.cpp) ----
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    void GetBounds(LumBoundingBox& box) const override;

    // ---- Node edit and control points (SubDivNodeEdit.cpp) ----
    // Before CNode::SetHandDrawn: a new edit turns perturbance on, the roll and the position and
    // rotation offsets to 0; without the flag the control points and the drawn spine go.
    void PrepareHandDrawn(bool bCreate);
    // After the edit went (CNode::ClearHandDrawn): the drawn spine goes; perturbance is turned
    // off unless a file or an undo step is being applied. True.
    bool ClearDrawnSpine();
    // The grown spine's positions, for an edit made from it.
    void GetHandDrawnSpine(std::vector<LumVector3>& vOut) const;
    // Makes or refreshes one "cp.%d" object per entry of a Bezier chain of 3s + 1 entries.
    void CreateControlPoints();

    // ---- Export, collections, XML (SubDivNodeExport.cpp) ----
    void AddToExportGeometry(CTreeGeometry& geometry);
    // Reads the skins of an older file's "LODs" record, then the node; the node is rebuilt.
    void LoadXml(LumMasterXMLInterface& xml) override;
    // Its active Mesh forces' meshes and its cage generator's collection ids.
    void GetReadCollectionIds(std::vector<int32_t>& vIds) const;
    // After a geometry build, with "Branch:Contribute to collections" on and a collection
    // switched on in the cage's generator: the cage hands its skin to those collections
    // (CCageNode::BuildCageSkin). One node at a time, after the node's deferred compute.
    void FinishLevel();

    // ---- Skins (SubDivNodeSkin.cpp) ----
    void BuildGeometry();
    void BuildSubdivisionSkin();
    void BuildCapCage();
    // The nearest CCageNode above the node (null at the first parent that is not a node).
    CCageNode* FindCageNode() const;
    // Skin 0 the branch skin, 1 the cap skin, else null.
    CNodeSkin* GetSkin(int nSkin);
    const std::vector<SCageFaceRecord>* GetCageFaces() const;
    void GetVertexDataDefaults(std::array<float, 12>& afOut) const { afOut = m_afVertexDataDefaults; }
    void MarkSubdivisionError() { m_bRevertedToCage = true; }
    bool HasSubdivisionError() const { return m_bRevertedToCage; }

    // ---- State ----
    std::vector<SSpineVertex> m_vSpine;
    float m_fSpineLength = 0.0f;
    float m_fRadius = 0.0f;
    CNodeSkin m_cBranchSkin;
    CNodeSkin m_cCapSkin;
    std::vector<SSpineVertex> m_vCageSpine;
    std::vector<SCageVertexRecord> m_vJunctionLoop;
    std::vector<LumVector3> m_vJunctionOffsets;
    float m_fJunctionAngle = 0.0f;
    float m_fUTiles = 1.0f;
    float m_fDetailUTiles = 1.0f;
    float m_fJunctionUTiles = 1.0f;
    std::array<float, 4> m_afWindBranch = {0.0f, 0.0f, 0.0f, 0.0f};
    int m_nWindLevel = 0;
    std::vector<SFlare> m_vFlares;
    int m_nFirstCageVertex = 0;
    float m_fCageSpineLength = 0.0f;
    float m_fJunctionBaseV = 0.0f;
    float m_fJunctionDetailV = 0.0f;
    std::vector<SCageVertexRecord> m_vCageVertices;
    std::vector<SCageVertexRecord> m_vSeamVertices;
    std::vector<SCageFaceRecord> m_vCageFaces;
    std::vector<SCageQuadRecord> m_vCageFaceIndices;
    std::vector<uint32_t> m_vJunctionFaces;
    int m_nLastGapFace = 0;
    LumVector3 m_vecTipCentre;
    std::array<float, 12> m_afVertexDataDefaults = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,
                                                    0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f};
    bool m_bRevertedToCage = false;
    // Set by a geometry build, cleared by FinishLevel.
    bool m_bCollectionPending = false;
    bool m_bJunctionFailed = false;
    int32_t m_nBranchMaterial = 0;
    int32_t m_nCapMaterial = 0;
    std::unique_ptr<SHandDrawnSpine> m_pHandDrawnSpine;
    std::vector<CBone> m_vBones;
    // Bumped by every cage build; a child's hole belongs to the build it was cut from.
    uint32_t m_uiCageStamp = 0;
    uint32_t m_uiJunctionStamp = 0;
    // The node box, handed to the display object after each placement and build.
    LumBoundingBox m_boxNode;

    using CNode::m_fAbsoluteStartPercent;
    using CNode::m_fAngleStartPercent;
    using CNode::m_fParentRadius;
    using CNode::m_fParentRadius2;
    using CNode::m_matFrame;
    using CNode::m_ucModelFlags;
    using CNode::m_ucStateFlags;
    using CNode::m_uiSeedId;
    using CNode::m_vEdits;
    using CNode::m_vecPosition;
    using CNode::m_pHandDrawn;
};

// The SubDiv kind's descriptor (SubDivNode.cpp).
const SNodeKind& SubDivKind();
