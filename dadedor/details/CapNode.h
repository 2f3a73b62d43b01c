#pragma once
// CCapNode: the node kind of the "Cap" generator. A cap closes one end of its parent branch
// (or, placed with part index -5, the branch's base): a cap surface of rings over the parent's
// last skin ring and a lip band that joins the parent's skin to the rim of that surface, each
// level of detail in an STwoSkinLod record (first skin the surface, second the band).
//
// The class keeps one static template of 23 records shared by all cap nodes (RegisterProperties
// builds it once on the GUI thread before any compute). Files: CapNode.cpp (identity, values,
// template, tabs, handles, small answers), CapNodeBuild.cpp (geometry and levels of detail),
// CapNodeOutput.cpp (skin lists, export, collection meshes).
//
// Ownership: the node owns its level records and grid rows. Threads: one compute thread per
// node at a time; the build writes only the node's members and reads its already built parent.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/branch/BranchSubdivisionCage.h"
#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/leaves/TwoSkinLod.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/details/DetailNode.h"

class CNodeSkin;

// Value indices of the 23 cap values.
namespace CapValue
{
enum : int
{
    MATERIAL = 0,
    ANGLE = 1,
    SCALE = 2,
    OFFSET = 3,
    SLOPE = 4,
    SPREAD = 5,
    LIP_THICKNESS = 6,
    LIP_HEIGHT = 7,
    RINGS = 8,
    LIP = 9,
    DISPLACEMENT_SOURCE = 10,
    DISPLACEMENT_AMOUNT = 11,
    DISPLACEMENT_U_OFFSET = 12,
    DISPLACEMENT_V_OFFSET = 13,
    DISPLACEMENT_UV_TILE = 14,
    DISPLACEMENT_ANGLE = 15,
    LOD_WEIGHT = 16,
    LOD_RING_SEGMENTS = 17,
    LOD_LIP_SEGMENTS = 18,
    LIGHTMAP_BRANCH_WEIGHT = 19,
    LIGHTMAP_CAP_WEIGHT = 20,
    RINGS_RESOLUTION = 21,
    LIP_RESOLUTION = 22,
    COUNT = 23
};
}  // namespace CapValue

// One ring of the last cap-surface build, rim first: its vertices and side records in the
// first skin.
struct SCapGridRow
{
    std::vector<CSkinVertex*> m_vVertices;
    std::vector<CSkinSideRecord*> m_vSides;
    std::vector<float> m_vSamples;
};

// The Cap kind's descriptor (CapNode.cpp).
const SNodeKind& CapKind();

class CCapNode : public TDetailNode<CCapNode, CapValue::COUNT, 3, &CapKind>
{
public:
    // Rings and lip rings are held below these counts whatever a file asks for.
    static constexpr int kMaxRings = 256;
    static constexpr int kMaxLipRings = 256;
    static constexpr int kHandleCount = 7;
    static const char* const kTemplateMismatchMessage;
    static const char* const kLipStartHint;
    static const char* const kLipEndHint;

    CCapNode();
    ~CCapNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    void RegisterProperties() override;
    // A record count other than 23 is fatal (alert, exit code -1); else writes the order.
    static const std::array<int, CapValue::COUNT>& DisplayOrder();

    // ---- Tabs, template hooks ----
    static void FillPropertyGroups(std::vector<SPropertyGroup>& vGroups, bool bGeneratorsEdited);
    void ResetLightmapScalars(NodePropertyTable& vTable);

    // ---- Kind answers ----
    int GetMaterialValueIndex() const { return CapValue::MATERIAL; }
    int GetWindLevel() const;
    void ResetLightmapValues();
    // Whether the parent's skin is a subdivision surface (its cage then takes the cap's quads);
    // false without a parent.
    bool UsesSubdivision() const;
    bool IsSubdivisionAttachFailed() const;
    // The parent's cage node; null without one.
    CNode* GetCageNode() const;
    // The quads handed to the cage by the last build (band quads, part 0, then cap-surface
    // quads, part 1); null when none were.
    const std::vector<SCageFaceRecord>* GetSubdivisionQuads() const;
    // The skin the cage writes part n of its limit surface into: 0 the band, 1 the cap surface.
    CNodeSkin* GetSubdivisionSkin(int nPart);
    float GetArea() const;
    bool ClearGeometry();

    // ---- Compute (CapNodeBuild.cpp) ----
    void AttachToParent();
    void ComputeGrowth();
    void BuildGeometry();
    void SetLodCount(int nCount);
    void BuildLod(int nLevel, float fFactor) { BuildLod(nLevel, fFactor, false); }
    void BuildLod(int nIndex, float fFactor, bool bRemove);
    bool IsLodHidden(int nLevel) const;
    // The record of a level: LOD 0 for index 0, the array's element i - 1 after; null outside.
    STwoSkinLod* GetLodRecord(int nIndex);
    const STwoSkinLod* GetLodRecord(int nIndex) const;
    // Builds the surface and band of a level into the record (no LOD array change).
    void BuildCapSurface(STwoSkinLod& record, int nLod, float x);
    void BuildRings(STwoSkinLod& record, int nLod, float x);
    void ApplySpread(STwoSkinLod& record, int nLod);
    void CopyLodPositions(STwoSkinLod& record);
    // Hands the quads of the level-0 skins to the parent's cage (which writes the limit surface
    // back into them) and empties the skins; without a cage the cap has no geometry.
    void AddSubdivisionQuads();
    // The row count A and lip ring count K of the current values at curve parameter x.
    int ComputeRowCount(float x) const;
    int ComputeLipRingCount(float x) const;

    // ---- Output (CapNodeOutput.cpp) ----
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    // The level's cap surface into the generator's render cache as a cap (kind 4) and its lip
    // band as branch bark (kind 0).
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    void AddToExportGeometry(CTreeGeometry& geometry);
    // The cap surface of level 0 (as a cap, kind 4) unless excluded or empty.
    void AddCollectionSkins();
    void FillManipulators(std::vector<SPropertyHandle>& vHandles);

    // ---- Values and curves ----
    int32_t GetIntOverrideValue(int nIndex) const;
    bool IsFlipped() const { return m_bFlipped; }
    // The parent's spine and skin of the node's part at a level; false without them.
    bool GetPartGeometry(int nLod, const std::vector<SSpineVertex>*& pSpine, const CNodeSkin*& pSkin) const;
    int GetPartIndex() const { return m_nPlacementKey; }

    // ---- State ----
    int32_t m_aAuxiliaryValues[2] = {0, 0};
    std::vector<SCageFaceRecord> m_vecSubdivisionQuads;
    STwoSkinLod m_sLod0;
    std::unique_ptr<std::vector<STwoSkinLod>> m_pLods;
    int32_t m_nCapMaterial = 0;
    int32_t m_nBandMaterial = 0;
    float m_fNormalLength = 1.0f;
    std::vector<SCapGridRow> m_vecGridRows;
    bool m_bBuiltWhileGrowing = false;
    bool m_bFlipped = false;
    bool m_bDetailGeometry = false;

    using CNode::m_nPlacementKey;
    using CNode::m_ucModelFlags;
    using CNode::m_ucStateFlags;
    using CNode::m_vEdits;
    using CNode::m_vecPosition;
};
