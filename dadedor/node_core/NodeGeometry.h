#pragma once
// CNodeGeometry: what a kind places, builds, draws and exports (SNodeKind::m_pGeometry), as one
// optional capability of its descriptor; null for a kind whose nodes build nothing (each call
// then does nothing and answers as the defaults below). A kind defines one object of a class
// deriving from it in its own folder; every function takes the node it answers for, always a
// node of that kind: TNodeGeometry below forwards to the kind's members of the same names. A
// kind with one skin fills it in one function through TSingleSkinNode (details/SingleSkinNode.h)
// instead.
//
// Threads: the objects keep no state; each call has the threads of the compute step, walk or
// export that makes it (AttachToParent and BuildGeometry: one compute worker per node).
#include <cstdint>
#include <functional>
#include <set>
#include <type_traits>
#include <vector>

#include "dadedor/node_core/NodeForwarding.h"

class CNode;
class CNodeSkin;
class CTreeGeometry;

class CNodeGeometry
{
public:
    virtual ~CNodeGeometry() = default;

    // ---- Compute steps ----
    // Places the node on its parent (usually through CNode::ComputeFromParent).
    virtual void AttachToParent(CNode& node) const {}
    // Builds the level-0 geometry and sets the has-skin flag.
    virtual void BuildGeometry(CNode& node) const {}
    // Runs after the node's level (CNode::FinishLevel): writes into the parent, one node at a time.
    virtual void FinishLevel(CNode& node) const {}
    // Refreshes the node's material ids after it was placed or built in pass 0.
    virtual void UpdateMaterials(CNode& node) const {}
    // Packs the skins a finished node keeps (CNodeSkin::Pack), or gives them back.
    virtual void PackFinishedSkins(CNode& node) const {}
    virtual void UnpackFinishedSkins(CNode& node) const {}
    // Frees what only the node's own placement and builds read; whether it freed anything.
    virtual bool ReleaseStepData(CNode& node) const { return false; }

    // ---- Drawing ----
    // Appends the node's skins drawn at level nLod.
    virtual void BuildLodGeometry(CNode& node, int nLod, std::vector<CNodeSkin*>& vOut) const {}
    // Makes the node's render cache entries of row nRow when nSlice is the row's column of
    // nSliceCount, at level nLod (CGenerator::FindOrCreateRenderCacheEntry).
    virtual void ComputeSlice(CNode& node, int nLod, int nRow, int nSlice, int nSliceCount) const {}
    // Appends the skins the model reads (occlusion, statistics, packing).
    virtual void CollectSkins(CNode& node, std::vector<CNodeSkin*>& vSkins) const {}
    // Empties the node's own skins for the collision pass (CNode::ClearGeometryRecursive);
    // answers whether the node's children are emptied too.
    virtual bool ClearGeometry(CNode& node) const { return true; }

    // ---- Export ----
    // Adds the node's geometry to the compiled export geometry.
    virtual void AddToExportGeometry(CNode& node, CTreeGeometry& geometry) const {}
    // Frees the geometry an export copied from the node (the skins fnStillRead does not name);
    // the node is not drawn or computed again.
    virtual void ReleaseExportedGeometry(CNode& node,
                                         const std::function<bool(const CNodeSkin&)>& fnStillRead) const
    {
    }

    // ---- Materials and values ----
    // Adds the material ids the node's own skins use (CNode::CollectMaterialIds walks the subtree).
    virtual void AddMaterialIds(const CNode& node, std::set<int32_t>& setIds) const {}
    // The node's current mesh asset id, its override resolved; -1 for none.
    virtual int32_t GetMeshAssetValue(const CNode& node) const { return -1; }
    // Applies the generator's wind records (CNode::ForEachChildResetValues) or its lightmap
    // weight records (ForEachChildResetValues2) to the node again.
    virtual void ResetWindValues(CNode& node) const {}
    virtual void ResetLightmapValues(CNode& node) const {}

    // ---- Skin pairs, as a stitch joins them ----
    // Whether the node has a skin pair a stitch may join.
    virtual bool HasSkinPair(const CNode& node) const { return false; }
    // The pair at level nLod (left as the caller set them without one).
    virtual void GetSkinPair(CNode& node, int nLod, CNodeSkin*& pFirst, CNodeSkin*& pSecond) const {}
    // Keeps a copy of the level-0 skin, or puts the copy back.
    virtual void SaveSkin(CNode& node) const {}
    virtual void RestoreSkin(CNode& node) const {}
};

// The geometry of a kind whose node class TNode answers with public members of the
// interface's names (NodeForwarding.h); a question TNode has no member for takes the default.
// A kind's forwarder: `const TNodeGeometry<CMyNode> kGeometry{};`, `.m_pGeometry = &kGeometry`.
template <class TNode>
class TNodeGeometry : public CNodeGeometry
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, Node, ...) SYLVA_FORWARD_TO_KIND(R, CNodeGeometry, Name, Name, Node, ##__VA_ARGS__)
    void AttachToParent(CNode& node) const override { SYLVA_FORWARD(void, AttachToParent, node) }
    void BuildGeometry(CNode& node) const override { SYLVA_FORWARD(void, BuildGeometry, node) }
    void FinishLevel(CNode& node) const override { SYLVA_FORWARD(void, FinishLevel, node) }
    void UpdateMaterials(CNode& node) const override { SYLVA_FORWARD(void, UpdateMaterials, node) }
    void PackFinishedSkins(CNode& node) const override { SYLVA_FORWARD(void, PackFinishedSkins, node) }
    void UnpackFinishedSkins(CNode& node) const override { SYLVA_FORWARD(void, UnpackFinishedSkins, node) }
    bool ReleaseStepData(CNode& node) const override { SYLVA_FORWARD(bool, ReleaseStepData, node) }
    void BuildLodGeometry(CNode& node, int nLod, std::vector<CNodeSkin*>& vOut) const override
    {
        SYLVA_FORWARD(void, BuildLodGeometry, node, nLod, vOut)
    }
    void ComputeSlice(CNode& node, int nLod, int nRow, int nSlice, int nSliceCount) const override
    {
        SYLVA_FORWARD(void, ComputeSlice, node, nLod, nRow, nSlice, nSliceCount)
    }
    void CollectSkins(CNode& node, std::vector<CNodeSkin*>& vSkins) const override
    {
        SYLVA_FORWARD(void, CollectSkins, node, vSkins)
    }
    bool ClearGeometry(CNode& node) const override { SYLVA_FORWARD(bool, ClearGeometry, node) }
    void AddToExportGeometry(CNode& node, CTreeGeometry& geometry) const override
    {
        SYLVA_FORWARD(void, AddToExportGeometry, node, geometry)
    }
    void ReleaseExportedGeometry(CNode& node,
                                 const std::function<bool(const CNodeSkin&)>& fnStillRead) const override
    {
        SYLVA_FORWARD(void, ReleaseExportedGeometry, node, fnStillRead)
    }
    void AddMaterialIds(const CNode& node, std::set<int32_t>& setIds) const override
    {
        SYLVA_FORWARD(void, AddMaterialIds, node, setIds)
    }
    int32_t GetMeshAssetValue(const CNode& node) const override { SYLVA_FORWARD(int32_t, GetMeshAssetValue, node) }
    void ResetWindValues(CNode& node) const override { SYLVA_FORWARD(void, ResetWindValues, node) }
    void ResetLightmapValues(CNode& node) const override { SYLVA_FORWARD(void, ResetLightmapValues, node) }
    bool HasSkinPair(const CNode& node) const override { SYLVA_FORWARD(bool, HasSkinPair, node) }
    void GetSkinPair(CNode& node, int nLod, CNodeSkin*& pFirst, CNodeSkin*& pSecond) const override
    {
        SYLVA_FORWARD(void, GetSkinPair, node, nLod, pFirst, pSecond)
    }
    void SaveSkin(CNode& node) const override { SYLVA_FORWARD(void, SaveSkin, node) }
    void RestoreSkin(CNode& node) const override { SYLVA_FORWARD(void, RestoreSkin, node) }
#undef SYLVA_FORWARD
};

// The geometry capability of a node's kind; null for a null node or a kind without it.
const CNodeGeometry* GeometryOf(const CNode* pNode);
// The node's geometry when it has a skin pair a stitch may join (HasSkinPair), else null.
const CNodeGeometry* SkinPairOf(const CNode* pNode);
