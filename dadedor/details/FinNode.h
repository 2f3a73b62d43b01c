#pragma once
// CFinNode: the node kind of the "Fin" generator. Each node is one fin or strip of peeling bark
// cut from a mesh asset and laid onto the surface of its parent branch: the mesh is mirrored,
// scaled, roughened, folded and curled, oriented, mapped around the parent by its
// circumference and projected onto the parent's skin. Growth (while the timeline grows) and the
// season add curl and fold; the geometry reaches the skin lists, the export (as frond chunks),
// the collection meshes and the leaf-collision pass.
//
// The class keeps one static template of 46 records shared by all fin nodes. Files:
// FinNode.cpp (identity, template, values, tabs, file data, small answers), FinNodeBuild.cpp
// (placement, the build, levels of detail), FinNodeGrowth.cpp (growth and season),
// FinNodeOutput.cpp (skin lists, export, collections, leaf collision), FinNodeHandles.cpp.
//
// Ownership: the node owns its level records, attach record and growth state. Threads: one
// compute thread per node at a time; a build writes only the node's members and reads its
// parent, the assets, the curves and the shared random table.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/details/DetailNode.h"

struct SMeshAsset;
struct STimelineSettings;

namespace FinValue
{
enum : int
{
    SIZE = 0,
    BLEND = 1,
    FLIP = 2,
    TYPE = 3,
    ORIENTATION_STYLE = 4,
    START_ANGLE = 5,
    ROLL = 6,
    FOLD = 7,
    CURL = 8,
    SCALE_X = 9,
    SCALE_Y = 10,
    SCALE_Z = 11,
    VERTEX_AMOUNT = 12,
    VERTEX_NOISE = 13,
    VERTEX_SEED = 14,
    PUFFINESS = 15,
    RIPPLE_SCALE = 16,
    GROWTH_SPEED_SCALE = 17,
    GROWTH_ORIENTATION_STYLE = 18,
    GROWTH_ORIENTATION = 19,
    GROWTH_CURL = 20,
    GROWTH_FOLD = 21,
    GROWTH_START = 22,
    GROWTH_STYLE = 23,
    GROWTH_OFFSET = 24,
    GROWTH_SIZE = 25,
    SEASON_START_OFFSET = 26,
    SEASON_TIME_SCALE = 27,
    SEASON_CURL = 28,
    SEASON_FOLD = 29,
    LIGHTMAP_WEIGHT = 30,
    MESH_LOD_OFFSET = 31,
    MESH_LOD = 32,
    COLLISION_STYLE = 33,
    COLLISION_WEIGHT = 34,
    COLLISION_PIVOT_THRESHOLD = 35,
    MATCH_SURFACE = 36,
    LOD_WEIGHT = 37,
    LOD_MESH_INDEX = 38,
    RED_STYLE = 39,
    RED_VALUE = 40,
    GREEN_STYLE = 41,
    GREEN_VALUE = 42,
    BLUE_STYLE = 43,
    BLUE_VALUE = 44,
    MESH_CONTRIBUTION = 45,
    COUNT = 46
};
}  // namespace FinValue

// The growth record of one fin, present while the model's timeline grows.
struct SFinGrowthState
{
    float m_fAlong = 0.0f;
    float m_fAround = 1.0f;
    float m_fStartAngle = 0.0f;
    float m_fStartTime = 0.0f;
    float m_fSize = 0.0f;
    float m_fCurlOffset = 0.0f;
    float m_fFoldOffset = 0.0f;
    float m_fGrowthFraction = 0.0f;
    float m_fParentLength = 0.0f;
    float m_fGrowthPosition = 0.0f;
    bool m_bSelectable = false;
    LumVector3 m_vecGrowthPoint;
    float m_fSlope = 0.0f;
    bool m_bStartAndEnd = false;
};

// The parent's growth as the fin reads it (from CNode::GetGrowthState).
struct SFinParentGrowth
{
    bool m_bActive = false;
    float m_fRatio = 1.0f;
    float m_fFullLength = 0.0f;
    float m_fSpeed = 1.0f;
    float m_fGrowthStart = 0.0f;
    float m_fSlope = 0.0f;
};

// The parameters of one fin build.
struct SFinBuildParams
{
    float m_fSize = 1.0f;
    float m_fAlong = 0.0f;
    float m_fAround = 0.0f;
    float m_fStartAngle = 0.0f;
    float m_fRoll = 0.0f;
    int32_t m_nVertexSeed = 0;
    float m_fVertexAmount = 0.0f;
    SLeafCurve m_vertexAmountCurve;
    float m_fVertexNoise = 0.25f;
    float m_fCurl = 0.0f;
    float m_fFold = 0.0f;
    SLeafCurve m_foldCurve;
    bool m_bMirrored = false;
    bool m_bPeeling = false;
    bool m_bPeelUp = false;
    LumVector3 m_vecGrowthOrigin;
    float m_fGrowthPush = 0.0f;
    LumVector3 m_vecScale{1.0f, 1.0f, 1.0f};
    std::array<float, 12> m_afWind = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,
                                      0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f};
    float m_fRipple = 0.0f;
    SLeafCurve m_rippleCurve;
    float m_fMatchSurface = 0.0f;
    SLeafCurve m_matchSurfaceCurve;
    float m_fRandomValue = 0.0f;
    const CNode* m_pOwner = nullptr;
    float m_fOwnerValue = 0.5f;
    bool m_abColorOffset[3] = {false, false, false};
    float m_afColorValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SLeafCurve m_aColorCurves[4];
};

// The Fin kind's descriptor (FinNode.cpp).
const SNodeKind& FinKind();

class CFinNode : public TDetailNode<CFinNode, FinValue::COUNT, 3, &FinKind>
{
public:
    static constexpr uint8_t FIN_MIRRORED = 0x01;
    static constexpr uint8_t FIN_GROWTH_BUILD = 0x08;
    static constexpr int kHandleCount = 7;
    static const char* const kTemplateMismatchMessage;
    static const char* const kAttachFailedMessage;

    CFinNode();
    ~CFinNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    // The wind wizard gives fins an identification row; they have no wind group or curve.
    bool IsLeafLike(const NodePropertyTable&) const { return true; }
    void RegisterProperties() override;
    static const std::array<int, FinValue::COUNT>& DisplayOrder();

    // ---- Property rules, tabs, hooks, file data ----
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    static void FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited);
    void ResetLightmapValues();
    void ApplyGrowthWizard(NodePropertyTable& vTable, bool bReveal);
    void ApplyGrowthWizard(NodePropertyTable& vTable, bool bReveal, int) { ApplyGrowthWizard(vTable, bReveal); }
    // "AltOffset" when the override is not 0.
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    void SetColumnOverride(int nIndex, int32_t nValue);
    int32_t GetColumnOverride(int nIndex) const;
    // Override 0: the base; -1 gives 0; -2 stays; any other override.
    int32_t GetResolvedAuxiliaryValue() const;
    int32_t GetMeshAssetValue() const { return m_nMesh; }
    int GetMaterialValueIndex() const { return FinValue::TYPE; }

    // ---- Kind answers ----
    void ApplyCollisionPass(void* pPassData, bool);
    // False for "Knock out others only" and "Nothing".
    bool NeedsCollisionRecompute() const;
    float GetArea() const;
    bool ClearGeometry();

    // ---- Placement and build (FinNodeBuild.cpp) ----
    void AttachToParent();
    void BuildGeometry();
    void SetLodCount(int nCount);
    void BuildLod(int nLevel, float fFactor) { BuildLod(nLevel, fFactor, false); }
    void BuildLod(int nIndex, float x, bool bDrop);
    STwoSkinLod* GetLodRecord(int nIndex);
    void AttachFin(int32_t nMeshId, STwoSkinLod& record, float x, float fSeason);
    // The mesh level to build from, or -2 for the model's built-in mesh; -1 for a mesh without
    // any level rows.
    int ChooseMeshLod(const SMeshAsset* pMesh, float f) const;
    // Sizes the skin for the level and copies its indices (those at or above the level's vertex
    // count are dropped with their triangle or quad). False for a level that is not there.
    bool CopyMeshIndices(CNodeSkin& skin, const SMeshAsset& mesh, int nLod) const;
    // Answers true when the build failed (a surface lookup or ray missed).
    bool BuildFinFromMesh(const SMeshAsset& mesh, CNode* pParent, float a, float b, int nLod,
                          STwoSkinLod& record, const SFinBuildParams& params, LumBoundingBox& box,
                          bool bVertexColors, int nWindMode, bool bGrowthBuild, float fGrowthFraction);
    bool ResolveFlip() const;

    // ---- Growth and season (FinNodeGrowth.cpp) ----
    void ComputeGrowth();
    float ComputeGrowthState(const STimelineSettings& T, const SFinParentGrowth& P, bool& bInPlace, bool& bParent);
    float ComputeSeasonValue(bool& bDrop, bool& bDrop2) const;
    void EvaluateSeason(float& fSeason, bool& bDropped) const;
    static SFinParentGrowth ReadParentGrowth(const CNode* pParent);

    // ---- Output (FinNodeOutput.cpp) ----
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    // The level's first skin into the generator's render cache as a fin (kind 6).
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    void AddToExportGeometry(CTreeGeometry& geometry);
    // Level 0's first skin (as a fin, kind 6) unless excluded or empty.
    void AddCollectionSkins();
    void AddToLeafCollision(LeafCollisionPassMap& map);
    // Its mesh and its generator's collection ids.
    void GetReadCollectionIds(std::vector<int32_t>& vIds) const;
    // Handles (FinNodeHandles.cpp): five rings about the fin's centre, position and rotation.
    void FillManipulators(std::vector<SPropertyHandle>& vHandles);

    // ---- Values and curves ----
    const SMeshAsset* FindMesh(int32_t nId) const;

    // ---- State ----
    int32_t m_aiAuxiliary[2] = {0, 0};
    STwoSkinLod m_cLod0;
    std::unique_ptr<std::vector<STwoSkinLod>> m_pLods;
    LumVector3 m_vecAttachPoint;
    int32_t m_nMaterial = -1;
    int32_t m_nMesh = -1;
    std::unique_ptr<SFinGrowthState> m_pGrowth;
    uint8_t m_ucFinFlags = 0;
    bool m_bGrowthHidden = false;

    using CNode::m_fAbsoluteStartPercent;
    using CNode::m_fAngleStartPercent;
    using CNode::m_fParentRadius;
    using CNode::m_matFrame;
    using CNode::m_ucModelFlags;
    using CNode::m_ucStateFlags;
    using CNode::m_uiSeedId;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;
};
