#pragma once
// CKnotNode: the node kind of the "Knot" generator. A knot swells its parent's bark: an outer
// part that rises from the parent's actual surface mesh to a lip, an inner funnel from the lip
// down and inwards, and a core disc that closes it. Every vertex is found on the parent's mesh
// by a ray cast from above, so the knot takes over the parent's texture coordinates and frames
// where it meets the bark. The three parts are the three skins of an SThreeSkinLod record
// (outer, inner, core).
//
// The class keeps one static template of 43 records shared by all knot nodes. Files:
// KnotNode.cpp (identity, template, values, tabs, placement, growth, output, handles),
// KnotNodeBuild.cpp (the three parts and their skins), KnotNodeDraw.cpp (GL drawing).
//
// Ownership: the node owns its rings, level records and growth state. Threads: one compute
// thread per node at a time; a build writes only the node's members and reads its parent's
// built mesh, the curves and the shared random table. Failures are node messages.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/leaves/ThreeSkinLod.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/details/DetailNode.h"

class CGradientNoise;

namespace KnotValue
{
enum : int
{
    MATERIAL_INNER = 0,
    MATERIAL_CORE = 1,
    OUTER_SIZE = 2,
    OUTER_OFFSET = 3,
    OUTER_SCALE = 4,
    OUTER_LIP = 5,
    OUTER_ROTATION = 6,
    OUTER_SHAPE_AMOUNT = 7,
    OUTER_SHAPE_SCALE = 8,
    OUTER_OFFSET_AMOUNT = 9,
    OUTER_OFFSET_SCALE = 10,
    OUTER_SEED = 11,
    INNER_SIZE = 12,
    INNER_SCALE = 13,
    INNER_CURVATURE = 14,
    INNER_OVERLAP = 15,
    INNER_UV_STYLE = 16,
    INNER_UV_SCALE = 17,
    INNER_UV_U_OFFSET = 18,
    INNER_UV_V_OFFSET = 19,
    INNER_SHAPE_AMOUNT = 20,
    INNER_SHAPE_SCALE = 21,
    CORE_SIZE = 22,
    CORE_OFFSET = 23,
    CORE_UV_STYLE = 24,
    CORE_UV_SCALE = 25,
    CORE_UV_U_OFFSET = 26,
    CORE_UV_V_OFFSET = 27,
    CORE_SHAPE_AMOUNT = 28,
    CORE_SHAPE_SCALE = 29,
    CORE_OFFSET_AMOUNT = 30,
    CORE_OFFSET_SCALE = 31,
    RINGS_OUTER = 32,
    RINGS_INNER = 33,
    RINGS_CORE = 34,
    SLICES = 35,
    RESOLUTION = 36,
    LOD_WEIGHT = 37,
    LOD_SLICE_SEGMENTS = 38,
    LOD_RING_SEGMENTS = 39,
    LIGHTMAP_OUTER = 40,
    LIGHTMAP_INNER = 41,
    LIGHTMAP_CORE = 42,
    COUNT = 43
};
}  // namespace KnotValue

// The growth record of a knot, present while the timeline grows the tree.
struct SKnotGrowth
{
    float m_fPosition = 0.0f;
    float m_fAngle = 1.0f;
    float m_fScale = 0.0f;
    bool m_bApplies = false;
    LumVector3 m_vecPoint;
};

// The sizes of one build, from the node's values, its size s, the parent's length and the
// growth scale g.
struct SKnotShape
{
    float m_fOuterRadius = 0.0f;   // R
    float m_fOuterHeight = 0.0f;   // H1
    float m_fOuterScale = 1.0f;
    float m_fLipLength = 0.0f;
    float m_fRotation = 0.0f;      // degrees
    float m_fOuterShapeAmount = 0.0f, m_fOuterShapeScale = 0.0f;
    float m_fOuterOffsetAmount = 0.0f, m_fOuterOffsetScale = 0.0f;
    float m_fInnerRadius = 0.0f;   // Ri
    float m_fInnerScale = 1.0f;
    float m_fInnerShapeAmount = 0.0f, m_fInnerShapeScale = 0.0f;
    float m_fBend = 0.0f;          // B
    float m_fOverlap = 0.0f;
    float m_fSlant = 0.0f;
    float m_fCoreSize = 0.0f;
    float m_fCoreRadius = 0.0f;    // Rc
    float m_fCoreHeight = 0.0f;    // H2
    float m_fCoreShapeAmount = 0.0f, m_fCoreShapeScale = 0.0f;
    float m_fCoreOffsetAmount = 0.0f, m_fCoreOffsetScale = 0.0f;
    float m_fTurnToLength = 0.0f;  // F
};

// One ring of a part: its vertices and their hit records (the skin's side records).
struct SKnotRing
{
    std::vector<CSkinVertex> m_vVertices;
    std::vector<SSkinHitRecord> m_vHits;
};

// The Knot kind's descriptor (KnotNode.cpp).
const SNodeKind& KnotKind();

class CKnotNode : public TDetailNode<CKnotNode, KnotValue::COUNT, 2, &KnotKind>
{
public:
    static constexpr int kHandleCount = 7;
    // "Segments:Slices" and "Segments:Rings:Outer" are held to these before any conversion.
    static constexpr int kMaxSlices = 1024;
    static constexpr int kMaxRings = 256;
    static const char* const kTemplateMismatchMessage;
    static const char* const kNoCentreMessage;
    static const char* const kTooHighMessage;
    static const char* const kTooLowMessage;
    static const char* const kDeformedMessage;

    CKnotNode();
    ~CKnotNode() override;

    // The node message of a part that found no surface, by the knot's position on its parent.
    static const char* FailureMessage(float t);

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    // The wind wizard gives knots an identification row; they have no wind group or curve.
    bool IsLeafLike(const NodePropertyTable&) const { return true; }
    // "Random Seeds:Geometry", "Random Seeds:LOD".
    void RegisterProperties() override;
    static const std::array<int, KnotValue::COUNT>& DisplayOrder();

    // ---- Property rules, tabs, file data ----
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    static void FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited);
    void ResetLightmapScalars(NodePropertyTable& vTable);
    void LoadXml(LumMasterXMLInterface& xml) override;

    // ---- Kind answers ----
    float GetLength() const override { return m_fExtent; }
    float GetArea() const;
    bool AcceptsPass(int nPass) const;

    // ---- Placement, growth, output (KnotNode.cpp) ----
    void AttachToParent();
    void ComputeGrowth();
    SThreeSkinLod* GetLodRecord(int nIndex);
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    // The level's outer and inner skins into the generator's render cache as branch bark
    // (kind 0), the core as a cap (kind 4).
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    void AddToExportGeometry(CTreeGeometry& geometry);
    // Level 0's inner, outer and core skins (those not empty) to each enabled collection of
    // the generator.
    void AddCollectionSkins();
    void FillManipulators(std::vector<SPropertyHandle>& vHandles);

    // ---- Geometry (KnotNodeBuild.cpp) ----
    void BuildGeometry();
    SKnotShape ComputeShape() const;
    // Slices e (at least 4) and rings n (at least 2) at the LOD parameter.
    void ComputeCounts(float fLod, int& nSlices, int& nRings) const;
    bool BuildOuter(const SKnotShape& shape, SThreeSkinLod& record, float fLod, float afRange[2],
                    LumVector3& vecBaseCentre, float& fSpan, const CGradientNoise& noise, const LumVector3& o1);
    bool BuildInner(const SKnotShape& shape, SThreeSkinLod& record, float fLod, const LumVector3& vecBaseCentre,
                    float fSpan, const CGradientNoise& noise, const LumVector3& o1, const LumVector3& o2);
    bool BuildCore(const SKnotShape& shape, SThreeSkinLod& record, float fLod, const CGradientNoise& noise,
                   const LumVector3& o2);
    void BuildSkinFromRings(CNodeSkin& skin, std::vector<SKnotRing>& vRings, bool bKeepFirstFrame, bool bUnwrapU,
                            bool bRingTangents, bool bAverageLast, const float afRange[2]);
    void ResetLodPositions(SThreeSkinLod& record);

    // ---- Drawing (KnotNodeDraw.cpp in the GL layer; GUI thread, current context) ----
    // The normal, tangent and binormal lines of the record's skins for a selected node.
    void DrawKnotOverlays(int nLod, bool bNormals);

    // ---- Values and curves ----
    // "Outer:Noise:Seed" held to 0 .. INT_MAX.
    uint32_t GetNoiseSeed() const;

    // ---- State ----
    int32_t m_aiClassValues[2] = {0, 0};
    std::vector<SKnotRing> m_vOuterRings, m_vInnerRings, m_vCoreRings;
    SThreeSkinLod m_sLod0;
    std::unique_ptr<std::vector<SThreeSkinLod>> m_pLods;
    int32_t m_nOuterMaterial = 0, m_nInnerMaterial = 0, m_nCoreMaterial = 0;
    LumVector3 m_vecCollapsePoint;
    float m_fExtent = 0.0f;
    float m_fSize = 0.0f;
    std::unique_ptr<SKnotGrowth> m_pGrowth;
    bool m_bGrowthBuild = false;

    using CNode::m_matFrame;
    using CNode::m_ucStateFlags;
    using CNode::m_uiSeedId;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;

private:
    void SetValid(bool bValid);
    void EmptySkins(SThreeSkinLod& record);
    // Parent parameters of a local offset, the surface point and frame there and the ray hit
    // written into the vertex; false when either query fails.
    bool LookUp(CNode& parent, const SKnotShape& shape, float p, float q, float fReach, CSkinVertex& vertex,
                SSkinHitRecord& hit, LumVector3& vecNormal) const;
    void FailPart(SThreeSkinLod& record);
};
