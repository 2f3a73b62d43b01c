#pragma once
// CProxyNode: the node kind of the "Proxy" generator. A proxy is a stand-in where an instance of
// another object is to stand: a small three-sided spike or a mesh asset, turned by its three
// rotations and sunk along its own Z axis. The model's proxy culling drops overlapping proxies
// (collision radius and weight); the world-building export writes one instance per proxy,
// grouped by its mesh file, mesh name, material or generator (the world-building walk).
//
// Files: ProxyNode.cpp (everything headless), ProxyNodeDraw.cpp (normal lines, GL).
//
// Threads: AttachToParent and BuildGeometry run on one compute worker per node; culling, the
// export collection and the handles run on the GUI thread.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/node_core/NodeSkin.h"

class CAssets;

namespace ProxyValue
{
enum : int
{
    SPIKE_HEIGHT = 0,
    SPIKE_RADIUS = 1,
    MESH = 2,
    UP = 3,
    OUT = 4,
    RIGHT = 5,
    GLOBAL_SCALE = 6,
    SELF_SCALE = 7,
    WEIGHT_SCALE = 8,
    ALLOW = 9,
    COUNT = 10
};
}  // namespace ProxyValue

class CProxyNode : public TValueTableNode<CProxyNode, ProxyValue::COUNT, 1>
{
public:
    static constexpr int kHandleCount = 6;
    // Draw-flag bit of the world-building export.
    static constexpr uint32_t kWorldBuildingFlag = kWorldBuildingDrawFlag;
    static const char* const kTemplateMismatchMessage;

    CProxyNode();
    ~CProxyNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    static const std::vector<std::string>& SeedSlotNames();
    void RegisterProperties() override;
    static const std::array<int, ProxyValue::COUNT>& DisplayOrder();

    // ---- Kind answers (the proxy-culling pass reads the first five) ----
    float GetCollisionRadius() const { return m_fCollisionRadius; }
    float GetCollisionWeight() const { return m_fCollisionWeight; }
    // Placed, not removed, not deleted: takes part in culling.
    bool IsActive() const;
    // The culled flag follows the call only while "Collision:Allow" is on.
    void SetCulled(bool bCulled);
    float GetLength() const override { return m_fSpikeHeight; }
    bool IsSelectableForEdit(bool bIncludeAncestors) const;
    bool UsesMeshCollections() const { return false; }
    int GetMaterialValueIndex() const { return ProxyValue::MESH; }
    // No mesh row is no fault: a disc zone, a spike proxy.
    bool AllowsNoMaterial() const { return true; }
    int32_t GetMeshAssetValue() const { return GetGeometryId(); }
    void SetColumnOverride(int nIndex, int32_t nValue);
    int32_t GetColumnOverride(int nIndex) const;
    bool IsPropertyShown(LumProperty* pProperty) override;
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;

    // The override when it is not 0 (-1 means 0, "Spikes"; -2 stays), else the generated one.
    int32_t GetGeometryId() const;
    // The mesh pane's "add as proxy": the id into every row's geometry column (one row made when
    // there is none). Nothing for a property that is not a multi-property.
    static void AssignMeshAsset(LumProperty* pMeshes, int32_t nMeshId);

    // ---- Compute ----
    void AttachToParent();
    void BuildGeometry();
    // The spike or the mesh (from the library, may be null) with the collision radius and weight.
    void BuildProxyGeometry(const CAssets* pAssets);
    void BuildSpikes();
    bool BuildMeshGeometry(const CAssets* pAssets);

    // ---- Export and output ----
    // Adds the node's instance when it may be exported (world-building bit set in nDrawFlags).
    void AddExportInstance(ProxyInstanceMap& map, int nKeyKind, const std::string& folder, uint32_t nDrawFlags) const;
    // kind 0 the mesh's level-0 file relative to the folder, 1 the mesh's name, 2 the material's
    // name; the generator's name in every other case.
    std::string GetInstanceKey(int nKeyKind, const std::string& folder) const;
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    // The spike or mesh into the generator's render cache (kind 18, one proxy counted), for a
    // placed node that is shown. Called on the worker of the column.
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins);
    void AppendHandles(std::vector<SPropertyHandle>& vHandles);
    void FillManipulators(std::vector<SPropertyHandle>& vHandles);
    // GL (ProxyNodeDraw.cpp): the skin's normal lines of a selected proxy.
    void DrawProxyOverlays(bool bNormals);

    // ---- State ----
    int32_t m_nGeneratedGeometry = 0;
    int32_t m_nGeometryOverride = 0;
    int32_t m_nMaterialId = 0;
    float m_fSpikeHeight = 0.0f;
    float m_fSpikeRadius = 0.0f;
    CNodeSkin m_cSkin;
    float m_fCollisionRadius = 0.0f;
    float m_fCollisionWeight = 0.0f;
    float m_fGlobalScale = 1.0f;
    float m_fSelfScale = 1.0f;
    bool m_bMeshInUse = false;

    using CNode::m_matFrame;
    using CNode::m_ucStateFlags;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;
};

// The Proxy kind's descriptor (ProxyNode.cpp).
const SNodeKind& ProxyKind();
