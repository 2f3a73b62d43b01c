#pragma once
// CBranchMeshNode: the node kind of the "BranchMesh" generator ("Mesh"). Each node sets a mesh
// asset of its material on its parent: rigid at the node (placed by its generation algorithm,
// scaled by its size and turned by its frame) or, when the parent chain leads to a branch, bent
// along that branch's spine. Children sit on the mesh's oriented anchors or on random points
// of its surface; the weld (BranchMeshNodeWeld.cpp) joins the mesh's foot to the parent.
//
// Files: BranchMeshNode.cpp (identity, template, values, small answers, output),
// BranchMeshNodeBuild.cpp (placement, mesh choice, the builds, the surface index),
// BranchMeshNodeAnchors.cpp (attach points, anchors, surface queries), BranchMeshNodeWeld.cpp,
// BranchMeshNodeDraw.cpp (overlays, GL).
//
// Threads: one compute thread per node; a build writes only the node and reads its parent,
// its host branch, the assets and the shared random table.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/leaves/ThreeSkinLod.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrix4.h"

struct SMeshAsset;
struct SMeshLod;
class CBranchNode;

namespace BranchMeshValue
{
enum : int
{
    MATERIAL = 0,
    SCALE = 1,
    LIGHTMAP_WEIGHT = 2,
    START_ABSOLUTE = 3,
    START_RELATIVE = 4,
    USE_ACTUAL_SIZE = 5,
    SIZE_RELATIVE = 6,
    ROTATE_X = 7,
    ROTATE_Y = 8,
    ROTATE_Z = 9,
    WELD_ENABLED = 10,
    WELD_START = 11,
    WELD_DISTANCE = 12,
    WELD_CLEARANCE = 13,
    WELD_SEGMENTS = 14,
    WELD_SPREAD = 15,
    WELD_SPACING = 16,
    WELD_STRETCH = 17,
    WELD_SHIFT = 18,
    ADJUST_FOR_GROUP = 19,
    GROUP_SIZE_SCALE = 20,
    RADIAL_SCALE = 21,
    LOD_TREAT_AS = 22,
    LOD_WEIGHT = 23,
    LOD_MESH_INDEX = 24,
    MESH_LOD_OFFSET = 25,
    MESH_LOD = 26,
    RED_STYLE = 27,
    RED_VALUE = 28,
    GREEN_STYLE = 29,
    GREEN_VALUE = 30,
    BLUE_STYLE = 31,
    BLUE_VALUE = 32,
    HIDDEN_GREEN = 33,
    WELD_KEEP = 34,
    LOCK_TO_PARENT = 35,
    COUNT = 36
};
}  // namespace BranchMeshValue

// One entry of the surface index: a triangle of the reference skin.
struct SBranchMeshTriangle
{
    int32_t m_nFirstIndex = 0;
    float m_fWeight = 0.0f;
    float m_fArea = 0.0f;
};

class CBranchMeshNode : public TValueTableNode<CBranchMeshNode, BranchMeshValue::COUNT, 3>
{
public:
    static constexpr uint8_t FLAG_BENT = 0x01;
    static constexpr uint8_t FLAG_ANCHORS = 0x02;
    static constexpr uint8_t FLAG_WELD_ATTEMPTED = 0x04;
    static constexpr uint8_t FLAG_WELD_FAILED = 0x08;
    // Mesh ids of the choice.
    static constexpr int32_t kMeshMissingMaterial = -10;
    static const char* const kTemplateMismatchMessage;
    static const char* const kNoMeshMessage;
    static const char* const kSeasonMessage;
    static const char* const kAnchorMessage;
    static const char* const kWeldRingsKept;
    static const char* const kWeldRingsRemoved;
    static const char* const kWeldNarrowKept;
    static const char* const kWeldNarrowRemoved;

    CBranchMeshNode();
    ~CBranchMeshNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    void RegisterProperties() override;
    static const std::array<int, BranchMeshValue::COUNT>& DisplayOrder();

    // ---- Properties, tabs and file data ----
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    // The leaf-type material list of the source's generator into the target's.
    void SetColumnOverride(int nIndex, int32_t nValue);
    int32_t GetColumnOverride(int nIndex) const;
    int GetMaterialValueIndex() const { return BranchMeshValue::MATERIAL; }
    int32_t GetMeshAssetValue() const { return m_nMeshId; }
    // The collection-mesh readiness the mesh kinds share.
    bool AcceptsPass(int nPass) const;

    // ---- Placement and build (BranchMeshNodeBuild.cpp) ----
    void AttachToParent();
    void BuildGeometry();
    // The mesh row to build from; -2 when no row fits (or the mesh has no rows).
    int ChooseMeshLod(const SMeshAsset* pMesh, float x) const;
    // The row chosen for LOD 0, or null (no mesh, no row at this resolution).
    const SMeshLod* GetLod0Row() const;
    float ComputeSize(const SMeshLod* pRow, bool bBent) const;
    // The row a rigid or bent build of skin at x takes, kept as the built row (and, for level
    // 0, as the node's row, with no triangles taken out and the anchor flag for a row with leaf
    // references); pMesh the asset or null. Null when no row fits or, for a bent build, the row
    // has no height or the host no spine: then level 0's record is cleared, another level's
    // skin emptied.
    const SMeshLod* BeginMeshBuild(CNodeSkin& skin, float x, bool bBent, const SMeshAsset*& pMesh);
    // The skin emptied and sized for the row's vertices, with the row's valid indices; answers
    // the vertex count.
    uint32_t SizeSkinForRow(CNodeSkin& skin, const SMeshLod& row) const;
    void BuildRigidMesh(CNodeSkin& skin, float x);
    void BuildBentMesh(CNodeSkin& skin, float x);
    void BuildPlaceholderCube(CNodeSkin& skin);
    void BuildSurfaceIndex();
    void ClearLodRecord(SThreeSkinLod& record);
    // Vertex colours of one build: per channel the curve, the value and the base (the parent's
    // colour at the node for "Offset from parent"); off without the model's vertex colours.
    struct SVertexColors
    {
        bool m_bOn = false;
        float m_afValue[3] = {0.0f, 0.0f, 0.0f};
        float m_afBase[3] = {0.0f, 0.0f, 0.0f};
        SLeafCurve m_aCurves[3];
        // clamp(curve at t x value + base, 0, 1) per channel, packed with alpha 255.
        uint32_t Pack(float t) const;
    };
    SVertexColors SetUpVertexColors() const;
    // The parent's colour at the node, packed with alpha 255 (white without a parent).
    uint32_t ParentColorAtNode() const;

    // ---- Levels of detail above 0 ----
    // Records for levels 1 .. nCount-1, empty; none for a count of 1 or less.
    void SetLodCount(int nCount);
    // Builds level nLevel's skin 0 from the mesh row that "Dynamic LOD:Mesh index" at fFactor
    // picks, set down like level 0 but without a weld; level 0 is built by BuildGeometry. A
    // level asked for before SetLodCount takes its records from the model's level count. The
    // record is skipped when level 0 is or the row gives nothing.
    void BuildLod(int nLevel, float fFactor);
    // Level 0's record for 0, the array's for the others; null when there is none.
    SThreeSkinLod* GetLodRecord(int nLevel);
    const SThreeSkinLod* GetLodRecord(int nLevel) const;
    // The spine frame and point at distance H along the host spine (the bent build's rule).
    bool SpineFrameAt(float H, LumMatrix3& frame, LumVector3& point, float& fFraction, int& nVertex) const;
    float GetLength() const override;

    // ---- Weld (BranchMeshNodeWeld.cpp) ----
    void Weld();

    // ---- Children and surface queries (BranchMeshNodeAnchors.cpp) ----
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    bool UsesMeshAnchors() const { return (m_ucMeshFlags & FLAG_ANCHORS) != 0; }
    void PlaceOnMeshAnchors(std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator, uint32_t uiSeedKey,
                            float fFirst, float fLast, int nAnchorChoice);
    bool GetAnchorFrame(int nAnchor, LumVector3& vecPosition, LumMatrix3& matFrame);
    bool SampleSurfacePoint(float t, float s, uint32_t uiSeedId, CGenerator* pGenerator, LumVector3& vecPosition,
                            LumMatrix3& matFrame) const;
    // The ray against the mesh (reference skin when bent, the asset's search mesh otherwise).
    bool QueryMeshSurface(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, bool bTwoSided) const;
    bool CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                       const std::array<int32_t, 3>* pHint) const;
    bool IntersectSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit) const;
    void GetAnchorColor(float afColor[3], float fPosition, int nAnchorIndex, bool bAttachMode,
                        const LumVector3& vecPoint) const;

    // ---- As a stitch's child: the mesh and its untouched copy ----
    bool HasSkinPair() const { return true; }
    void GetSkinPair(int nLod, CNodeSkin*& pFirst, CNodeSkin*& pSecond)
    {
        pFirst = &m_cStitchReference;
        SThreeSkinLod* pRecord = GetLodRecord(nLod);
        pSecond = pRecord != nullptr ? &pRecord->m_acSkins[0] : nullptr;
    }
    void SaveSkin() { m_cStitchReference = m_cLod0.m_acSkins[0]; }
    void RestoreSkin() { m_cLod0.m_acSkins[0] = m_cStitchReference; }

    // ---- Output (BranchMeshNode.cpp) ----
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    // Collection meshes: a build marks LOD-0 skin 0 for the generator's switched-on collections,
    // FinishLevel hands it over (one node at a time); the node reads those collections.
    void UpdateMaterials();
    void FinishLevel();
    void GetReadCollectionIds(std::vector<int32_t>& vIds) const;
    // Skins 0 and 1 of the level into the generator's render cache as branch bark (kind 0),
    // skin 0 carrying the count of triangles a stitch took out of it.
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    void AddToExportGeometry(CTreeGeometry& geometry);
    // Overlays of a selected node (BranchMeshNodeDraw.cpp, GL): with bNormals the normal lines
    // of the level's mesh; the weld rings and arrows after a failed weld, or of any weld with
    // bHints; the failure lines.
    void DrawWeldOverlays(int nLod, bool bNormals, bool bHints) const;

    // ---- Values and curves ----
    const SMeshAsset* FindMesh(int32_t nId) const;

    // ---- State ----
    int32_t m_aiClassValues[2] = {0, 0};
    SThreeSkinLod m_cLod0;
    std::unique_ptr<std::vector<SThreeSkinLod>> m_pLods;
    // The mesh row each further level was built from (-2 none), one per record of m_pLods.
    std::vector<int32_t> m_vLodRows;
    bool m_bCollectionPending = false;
    CNodeSkin m_cReference;
    CNodeSkin m_cStitchReference;
    float m_fSize = 1.0f;
    int32_t m_nMaterialId = -1;
    int32_t m_nMeshId = -1;
    int32_t m_nMeshRow = -2;
    // The row the last rigid or bent build used, whatever its level (-2 none).
    int32_t m_nBuiltRow = -2;
    CBranchNode* m_pHost = nullptr;
    LumMatrix4 m_matWorldToMesh;
    LumMatrix3 m_matWorldToMeshRotation;
    LumMatrix4 m_matMeshToWorld;
    LumMatrix3 m_matMeshToWorldRotation;
    // The last rigid or cube build gave a mesh-to-world matrix that inverts.
    bool m_bMatricesValid = false;
    std::vector<SBranchMeshTriangle> m_vTriangles;
    float m_afBasePlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float m_fHeightMin = 0.0f;
    float m_fHeightMax = 0.0f;
    float m_fStartOffset = 0.0f;
    int32_t m_nRemovedTriangles = 0;
    LumVector3 m_vecRing1;
    LumVector3 m_vecRing2;
    float m_fRingRadius = 0.0f;
    std::vector<LumVector3> m_vWeldFailureLines;
    float m_fGroupFactor = 1.0f;
    uint8_t m_ucMeshFlags = 0;

    using CNode::m_matFrame;
    using CNode::m_ucStateFlags;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;
};

// The BranchMesh kind's descriptor (BranchMeshNode.cpp).
const SNodeKind& BranchMeshKind();
