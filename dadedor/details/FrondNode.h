#pragma once
// CFrondNode: the node kind of the "Frond" generator. A frond is a ribbon laid along a stretch
// of its parent branch's spine and widened sideways by two ribs per spine point (one to each
// side) that gravity, fold, curl, roll, forces and collision objects bend. The ribbon is a
// procedural grid (mesh id 0) or a mesh asset bent along the ribs; children grow on the bent
// mesh's anchors.
//
// The class keeps one static template of 51 records shared by all frond nodes (RegisterProperties
// builds it once on the GUI thread before any compute). Files: FrondNode.cpp (identity, template,
// values, tabs, file data, small answers), FrondNodeBuild.cpp (placement, preparation, ribs and
// both builders), FrondNodeOutput.cpp (anchors, export, skins, collision, season, growth,
// handles), FrondNodeDraw.cpp (GL drawing, in the GL layer).
//
// Ownership: the node owns its frond points, ribs and level records. Threads: one compute thread
// per node at a time; a build writes only the node's members and reads its parent's spine, the
// assets, the curves and the shared random table (positions in locals). Failures are node
// messages; nothing throws.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/details/DetailNode.h"
#include "dadedor/node_core/SpineVertex.h"

struct SMeshAsset;
struct SMeshLod;

// Value indices of the 51 frond values (record order).
namespace FrondValue
{
enum : int
{
    FLIP = 0,
    TWO_SIDED = 1,
    MATERIAL = 2,
    BOUNDARY_START = 3,
    BOUNDARY_END = 4,
    SCALE_WIDTH = 5,
    SCALE_HEIGHT = 6,
    GRAVITY = 7,
    FOLD = 8,
    CURL = 9,
    ROLL = 10,
    VARIANCE_AMOUNT = 11,
    VARIANCE_SEED = 12,
    ALIGNMENT = 13,
    SPREAD = 14,
    ACCURACY = 15,
    WIDTH_ABSOLUTE = 16,
    WIDTH_RELATIVE = 17,
    SEASON_START_OFFSET = 18,
    SEASON_TIME_SCALE = 19,
    MESH_INDEX = 20,
    MESH_RESOLUTION = 21,
    COLLISION_STYLE = 22,
    COLLISION_WEIGHT = 23,
    COLLISION_PIVOT_THRESHOLD = 24,
    WIND_AMOUNT = 25,
    WIND_CROSS = 26,
    LOD_WEIGHT = 27,
    LOD_MESH = 28,
    RED_STYLE = 29,
    RED_VALUE = 30,
    RED_CROSS = 31,
    GREEN_STYLE = 32,
    GREEN_VALUE = 33,
    GREEN_CROSS = 34,
    BLUE_STYLE = 35,
    BLUE_VALUE = 36,
    BLUE_CROSS = 37,
    MESH_CONTRIBUTION = 38,
    UNIFICATION = 39,
    LIGHTMAP_WEIGHT = 40,
    MESH_COLOR_STYLE = 41,
    GROWTH_SPEED_SCALE = 42,
    GROWTH_GRAVITY = 43,
    GROWTH_ROLL = 44,
    GROWTH_CURL = 45,
    GROWTH_FOLD = 46,
    SMOOTH = 47,
    PUFFINESS_AMOUNT = 48,
    PUFFINESS_ANCHOR = 49,
    REMOVE_DESCENDANTS = 50,
    COUNT = 51
};
}  // namespace FrondValue

// One point of the stretch of the parent spine a frond lies on: the spine vertex (its parameter
// re-based to the frond: 0 at its start, 1 at its tip), its parameter on the parent spine, and
// its two ribs (A points each, the first at the point itself).
struct SFrondPoint
{
    SSpineVertex m_vertex;
    float m_fParentParameter = 0.0f;
    std::vector<SSpineVertex> m_vRight;
    std::vector<SSpineVertex> m_vLeft;
};

// Interpolates two spine vertices at t (frame rows orthonormalised, wind by the wind mode).
void LerpFrondSpineVertex(SSpineVertex& out, const SSpineVertex& a, const SSpineVertex& b, float t, int nWindMode);
// Samples a polyline at x (0 the first point, 1 the last; past 1 continues the last segment by
// cumulative length; below 0 or fewer than two points leave out as it was).
void SampleSpinePolyline(SSpineVertex& out, const std::vector<SSpineVertex>& vPolyline, float x, int nWindMode);

// The Frond kind's descriptor (FrondNode.cpp).
const SNodeKind& FrondKind();

class CFrondNode : public TDetailNode<CFrondNode, FrondValue::COUNT, 3, &FrondKind>
{
public:
    // Frond flags (m_ucFrondFlags).
    static constexpr uint8_t FROND_MIRRORED = 0x01;
    static constexpr uint8_t FROND_BACK_SKIN = 0x04;
    static constexpr uint8_t FROND_GROWTH_BUILD = 0x08;
    static constexpr int kHandleCount = 4;
    // Columns of a procedural frond are held to this count whatever the width asks for.
    static constexpr int kMaxColumns = 4096;
    // Rib points are held to this count ("Segments:Accuracy" goes to 100000).
    static constexpr int kMaxRibPoints = 4096;
    static const char* const kTemplateMismatchMessage;
    static const char* const kNotOnBranchMessage;
    static const char* const kParentInvalidMessage;
    static const char* const kParentTooShortMessage;
    static const char* const kNoSeasonMaterialMessage;
    static const char* const kNoPositiveYMessage;
    static const char* const kZeroWidthMessage;
    static const char* const kAnchorOutOfBoundsMessage;

    CFrondNode();
    ~CFrondNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    // "Random Seeds:Leaves", "Random Seeds:LOD", "Random Seeds:Vertex colors".
    void RegisterProperties() override;
    // A record count other than 51 is fatal (alert, exit code -1); else writes the order.
    static const std::array<int, FrondValue::COUNT>& DisplayOrder();

    // ---- Property rules, tabs, file data ----
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    // The same tabs whether the generators are edited or not.
    static void FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited);
    void ResetLightmapScalars(NodePropertyTable& vTable);
    void ResetLightmapValues();
    // The growth presets on the generator's properties 42 to 46.
    void ApplyGrowthWizard(NodePropertyTable& vTable);
    void ApplyGrowthWizard(NodePropertyTable& vTable, bool, int) { ApplyGrowthWizard(vTable); }
    // The node base's data, then "AltOffset" when the mesh override is not 0.
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    void SetColumnOverride(int nIndex, int32_t nValue);
    int32_t GetColumnOverride(int nIndex) const;
    int32_t GetMeshAssetValue() const { return m_nMeshId; }
    int GetMaterialValueIndex() const { return FrondValue::MATERIAL; }

    // ---- Kind answers ----
    bool UsesMeshAnchors() const { return true; }
    // The shared readiness test, and in pass 0 also false while the frond's own mesh is a
    // collection mesh still being built.
    bool AcceptsPass(int nPass) const;
    void ApplyCollisionPass(void* pPassData, bool bParallel);
    // Frond width times the parent-spine length of the last frond point; 0 without points.
    float GetLength() const override;
    float GetArea() const;
    // False for "Knock out others only" and "Nothing".
    bool CanBeKnockedOut() const;
    bool ClearGeometry();

    // ---- Placement and build (FrondNodeBuild.cpp) ----
    void AttachToParent();
    void BuildGeometry();
    // Material, mesh, frond points and ribs from the parent's spine of level nLod. False when
    // the frond cannot stand (node messages as the steps say); the frond points are then empty.
    bool PrepareFrond(CNode* pParent, int nLod);
    // The mesh row to bend, or -2 for none at this level (a mesh without rows also gives -2).
    int ChooseMeshLod(const SMeshAsset* pMesh, float u) const;
    bool ResolveFlip() const;
    // Empties the level-0 skins (counts only) and frees the further level records.
    void ClearFrond();
    bool BuildFrondRib(std::vector<SSpineVertex>& vRib, int nPoints, const LumVector3& vecStart,
                       const LumMatrix3& matFrame, float fStep, int nSide, float f, float v,
                       const float afWind[12], const LumVector3& vecGrowthMotion);
    // The column count of a procedural frond at LOD fraction x (at least 2, at most kMaxColumns).
    int ComputeColumnCount(float x) const;
    void BuildProceduralFrond(CNodeSkin& skin, float x);
    void BuildMeshFrond(CNodeSkin& skin, float x);
    // Copies the row's faces (checked against its vertex count) into the skin, the back side
    // reversed after the front when two-sided, then reverses the winding when mirrored.
    void CopyMeshIndices(CNodeSkin& skin, const SMeshAsset& mesh, int nRow, bool bTwoSided) const;
    void ApplyParentPuffiness(CNodeSkin& skin);
    STwoSkinLod* GetLodRecord(int nIndex);
    const STwoSkinLod* GetLodRecord(int nIndex) const;
    // The mesh of an id: the model's built-in mesh for -3, else the library's (or null).
    const SMeshAsset* FindMesh(int32_t nId) const;

    // ---- Services and output (FrondNodeOutput.cpp) ----
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    void PlaceOnMeshAnchors(std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator, uint32_t uiSeedKey,
                            float fFirst, float fLast, int nRestriction);
    void GetAnchorColor(float afColor[3], float fPosition, int nAnchorIndex, bool bAttachMode,
                        const LumVector3& vecPoint) const;
    void GetWindParameters(std::array<float, 12>& afOut, float fPosition, int nAnchorIndex,
                           bool& bUseLastVertex) const;
    void GetGrowthState(SNodeGrowthState& state) const;
    // Passed on to the parent node (false without one).
    bool GetSpineFrameAt(float fFraction, float fAngle, int nAnchorIndex, LumVector3& vecPoint, LumMatrix3& matFrame,
                         LumVector3& vecSpeed) const;
    bool FindClosestTriangle(const LumVector3& vecA, const LumVector3& vecB, float& fDistance,
                             uint32_t& uiIndex);
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    // The level's first skin into the generator's render cache as a frond (kind 6).
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    void AddToExportGeometry(CTreeGeometry& geometry);
    // Level 0's first skin (as a frond, kind 6) unless excluded or empty.
    void AddCollectionSkins();
    // Its mesh and its generator's collection ids.
    void GetReadCollectionIds(std::vector<int32_t>& vIds) const;
    // Appends the frond's entry (nothing for "Nothing", a hidden node or an empty skin).
    void AddToLeafCollision(LeafCollisionPassMap& map);
    // The season value in 0..1.
    float GetSeasonValue() const;
    void EvaluateSeason(float& fSeason, bool& bDropped) const;
    void ComputeGrowth();
    void FillManipulators(std::vector<SPropertyHandle>& vHandles);

    // ---- Drawing (FrondNodeDraw.cpp in the GL layer: a current context on the GUI thread;
    // not virtual, so that the compute layers link without GL) ----
    // Skin 0 of the level as points of size 10.
    void DrawFrondPoints(int nLod);
    // The normal lines of a selected node and, with helpers, the puffiness anchor's cross and
    // rays. GL state is saved and restored.
    void DrawFrondOverlays(int nLod, bool bNormals, bool bHelpers);

    // ---- Values and curves ----
    // The profile curve (generator curve plus the node's edit curve).
    // The generator's parent-level curve at x (1 without one).
    float SampleParentCurve(int nIndex, float x) const;
    bool IsMirrored() const { return (m_ucFrondFlags & FROND_MIRRORED) != 0; }

    // ---- State ----
    int32_t m_aiClassValues[2] = {0, 0};
    STwoSkinLod m_sLod0;
    std::unique_ptr<std::vector<STwoSkinLod>> m_pLods;
    int32_t m_nMaterialId = -1;
    int32_t m_nMeshId = -1;
    int32_t m_nBackMaterialId = -1;
    std::vector<SFrondPoint> m_vFrondPoints;
    float m_fFrondWidth = 0.0f;
    uint8_t m_ucFrondFlags = 0;

    using CNode::m_fAbsoluteStartPercent;
    using CNode::m_fAngleStartPercent;
    using CNode::m_matFrame;
    using CNode::m_nAnchorIndex;
    using CNode::m_ucModelFlags;
    using CNode::m_ucStateFlags;
    using CNode::m_uiSeedId;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;

private:
    int GetWindMode() const;
    // None of the generator's child generators is shown (or it has none).
    bool NoVisibleChildGenerators() const;
    void SetPlaced(bool bPlaced);
    // The bent mesh row that anchors read: null unless placed, built and holding a mesh.
    const SMeshLod* AnchorRow() const;
    uint32_t PackColor(float a, float c, const float* pMeshColor) const;
};
