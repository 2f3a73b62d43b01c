#pragma once
// CTreeModel: the scene root of one model. It owns the generators and links of the
// generation graph and drives the compute of the nodes.
//
// This class carries what the node core reads of its model: the root node, the compute
// switches, the links, the control-point drop list, the global up axis and the compute
// request. GUI thread, except RequestCompute, which compute threads may call.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dadedor/node_core/NodeAssetOptions.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumVector.h"

class CAssets;
class CForceObject;
class CGenerator;
class CLink;
class CNode;

// Timeline state of the model.
struct STimelineData
{
    // The growth timeline is on: nodes are placed by the growth pass.
    bool m_bGrowth = false;
};

class CTreeModel : public LumDisplayObject
{
public:
    CTreeModel();
    // Deletes the links and the generators (after their nodes).
    ~CTreeModel() override;

    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Tree Model"; }
    bool IsTransformable() const override { return false; }
    bool HandlesChildren() const override { return true; }

    // Marks the model as needing a compute; safe from compute threads.
    void RequestCompute() { m_bComputeRequested.store(true, std::memory_order_relaxed); }
    bool IsComputeRequested() const { return m_bComputeRequested.load(std::memory_order_relaxed); }
    void ClearComputeRequest() { m_bComputeRequested.store(false, std::memory_order_relaxed); }

    // Appends every link whose source (GetLinksOutOf) or target (GetLinksInto) is the generator, in link order.
    void GetLinksOutOf(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const;
    void GetLinksInto(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const;

    // Takes ownership of a generator or link and appends it to its list.
    void AddGenerator(CGenerator* pGenerator);
    void AddLink(CLink* pLink);
    const std::vector<CGenerator*>& GetGenerators() const { return m_vGenerators; }
    const std::vector<CLink*>& GetLinks() const { return m_vLinks; }
    // Appends the target of every link whose source is the generator, in link order.
    void GetChildGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    // The generator is the target of a link.
    bool IsLinkedAsChild(const CGenerator* pGenerator) const;
    // Deletes links (the only objects handled so far): asks ConfirmNodeEditLoss first when
    // edited nodes would go, records each with "object deletion" when asked, runs each one's
    // deletion hook, takes it out of the list and destroys it. False, nothing deleted, when
    // the user declines.
    bool DeleteObjects(const std::vector<LumDisplayObject*>& vObjects, bool bRecordUndo);

    // The forces, owned, in creation order. AddForce names a new force uniquely from the base
    // name and appends it.
    const std::vector<CForceObject*>& GetForces() const { return m_vForces; }
    void AddForce(CForceObject* pForce, const std::string& baseName);
    // The base name when no force bears it, else the base name and the first free number.
    std::string MakeUniqueForceName(const std::string& baseName) const;

    // Node templates, owned, one per kind; the generators' templates come from here.
    void AddNodeTemplate(CNode* pTemplate);
    CNode* FindNodeTemplateByName(const std::string& typeName) const;

    // Hand the library's current list of one asset kind to every generator's asset-slot
    // handler (bGenerators) and to the root node (bTreeNode, through its option refresh).
    void RefreshMaterialChoices(bool bGenerators, bool bTreeNode);
    void RefreshDisplacementChoices(bool bGenerators, bool bTreeNode);
    void RefreshMeshChoices(bool bGenerators, bool bTreeNode, bool bFlag = false);
    void RefreshMaskChoices(bool bGenerators, bool bFlag = false);

    // Flags the generators of the deferred pass that depend on the generator for recompute.
    void InvalidateDeferredGenerators(CGenerator* pGenerator);

    // The asset library's material, displacement and mesh lists, in library order (empty
    // without a library).
    void GetAssetChoices(AssetChoiceList& vMaterials, AssetChoiceList& vDisplacements,
                         AssetChoiceList& vMeshes) const;

    // Removes the control-point objects of a node (every node for null) and runs the node's
    // CNode::RemoveControlPoints. Without bForce nothing is removed while one of them is
    // selected.
    void RemoveControlPoints(CNode* pNode, bool bForce);

    // ---- Whole-tree settings that the Tree node hands on when one of them changes ----
    // (virtual so that the tree window and tests can follow the calls; bodies in
    // TreeModelSettings.cpp). Each stores its value; the passes behind them (leaf and proxy
    // collision, idle work, randomising, levels of detail) belong to the model's compute.
    virtual void SetLeafCullTolerance(float fValue);
    virtual void SetLeafSpreadFactor(float fValue);
    virtual void SetLeafCollisionAutomatic(int nMode);
    virtual void SetLeafCollisionEnabled(bool bOn);
    virtual void SetLeafCollisionStyle(int nStyle);
    // Clears the interaction state; bFlagTreeNode also invalidates the Tree node.
    virtual void ResetInteraction(bool bFlagTreeNode);
    virtual void SetAutomaticProxyCulling(bool bOn);
    virtual void SetProxyCollisionScale(float fScale, bool bRecullNow);
    // Geometry types, 0 triangles, 1 quads: store, invalidate the Tree node, request a compute.
    virtual void SetBranchGeometryType(int nType);
    virtual void SetLeafGeometryType(int nType);
    virtual void SetSubdivisionGeometryType(int nType);
    // True when leaf, frond and mesh geometry is built as quads.
    bool GetLeafGeometryType() const { return m_sTreeSettings.m_nLeafGeometryType == 1; }
    virtual void RandomizeAll(int nSeed);
    virtual void ResetToSingleLod();
    virtual void SetComputeVertexColors(bool bOn);
    virtual void OnIdleStep(bool bForce);
    virtual void RestoreCulledLeaves();
    virtual void RestoreLeafPositions();
    virtual void CullProxies();
    virtual void RestoreProxies();

    // The values the setters above stored.
    struct STreeSettings
    {
        float m_fLeafCullTolerance = 0.45f;
        float m_fLeafSpreadFactor = 1.0f;
        int m_nLeafCollisionAutomatic = 4;
        bool m_bLeafCollisionEnabled = false;
        int m_nLeafCollisionStyle = 2;
        bool m_bAutomaticProxyCulling = false;
        float m_fProxyCollisionScale = 1.0f;
        int m_nBranchGeometryType = 0;
        int m_nLeafGeometryType = 0;
        int m_nSubdivisionGeometryType = 0;
        bool m_bComputeVertexColors = false;
        int m_nLodCount = 1;
    };
    STreeSettings m_sTreeSettings;

    // The root "Tree" node; not owned (its generator owns it).
    CNode* m_pRootNode = nullptr;
    STimelineData m_sTimelineData;
    // A compute re-places and rebuilds every node.
    bool m_bForceRecompute = false;
    // Generators at or above this level build no render data.
    int m_nShownLevelLimit = 1000000;
    // Set and cleared by the model during its compute.
    uint8_t m_ucComputeSwitch = 0;
    // Nodes whose control points are to be dropped.
    std::vector<CNode*> m_vControlPointDropList;
    // The model's asset library, or null; not owned here.
    CAssets* m_pAssets = nullptr;
    LumVector3 m_vecUpAxis{0.0f, 0.0f, 1.0f};
    // Type of the run-time wind state; 6 selects the fixed root wind parameters. Branches read
    // it as the wind shader mode of their wind data (0-5 legacy, 6 single level, 7 and 8 wind
    // levels, 9 off).
    int m_nWindStateType = 0;
    // Resolution level (0, 0.333, 0.667 or 1) at which branch skins read their resolution
    // curves; 0 reads them at full detail.
    float m_fResolution = 0.0f;
    // Generation state the generators read or set.
    float m_fSeason = 0.0f;                  // current season value, 0..1
    bool m_bComputeVertexColors = false;
    bool m_bLocked = false;                  // no node is re-seeded while set
    bool m_bRebuildAllLevels = false;        // the next update rebuilds every level's caches
    bool m_bKeepCounters = true;             // cleared: the next update resets its counters
    bool m_bInteractionReset = false;
    bool m_bDeferredPassRequested = false;   // set by InvalidateDeferredGenerators
    std::set<int32_t> m_setChangedCollections;

private:
    std::atomic<bool> m_bComputeRequested{false};
    std::vector<CGenerator*> m_vGenerators;
    std::vector<CLink*> m_vLinks;
    std::vector<CForceObject*> m_vForces;
    std::vector<CNode*> m_vNodeTemplates;
};
