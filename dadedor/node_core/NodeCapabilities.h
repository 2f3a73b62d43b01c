#pragma once
// What only some kinds answer, as optional parts of a kind's descriptor (SNodeKind::m_pJoining,
// m_pBatches, m_pTreeSettings, m_pCollision, m_pMeshDrop, m_pCage, m_pLevels; m_pChildren, m_pBones, m_pWind,
// m_pGrowth, m_pCollisionPass, m_pWorldBuilding, m_pHandles, m_pHandDrawing,
// m_pGeneratorEditing and m_pGeometry in headers of their own; null for
// a kind without them) instead of virtuals of CNode. A kind defines one
// object of each capability it has in its own folder and points its descriptor at it; the
// object's functions take the node they answer for, which is always a node of that kind.
//
// Threads: the objects keep no state; each call has the threads of the node call it makes.
#include <cstdint>
#include <string>
#include <vector>

class CNode;
class LumProperty;
struct LumBoundingBox;
struct LumVector3;

// A node that joins its children itself (a stitch): they shape their starts toward it and do
// not weld onto it.
class CNodeJoining
{
public:
    virtual ~CNodeJoining() = default;

    // Whether the node joins its children now (its style may leave them to weld as usual).
    virtual bool JoinsChildren(const CNode& node) const = 0;
    // Child shaping: an index, the point children shape toward and the shaping length along a
    // child; false when the node shapes no children.
    virtual bool GetShapingTarget(const CNode& node, int& nIndex, LumVector3& vecPoint, float& fLength) const = 0;
    // A child's radius at t (0 .. 1) along the shaping length.
    virtual float ShapeChildRadius(const CNode& node, float t, float fRadius) const = 0;
    // Whether extensions below the node keep their main branch material.
    virtual bool KeepsExtensionMaterial(const CNode& node) const = 0;
};

// A batched kind (NODE_KIND_BATCHED): one batch node, the generator's, builds, counts and
// picks all of the generator's geometry.
class CNodeBatches
{
public:
    virtual ~CNodeBatches() = default;

    // Rebuilds everything: the batch's types, buckets and geometry.
    virtual void Generate(CNode& batch) const = 0;
    // Rebuilds the geometry of the existing buckets.
    virtual void BuildGeometry(CNode& batch) const = 0;
    // The generator list's count of what the batch built ("1,234,567").
    virtual std::string GetSummary(const CNode& batch) const = 0;
    // The geometry kind the batch draws and counts under.
    virtual int GetRenderKind(const CNode& batch) const = 0;
    // Adds the built primitives of the model and of the selection to the counts, widens the
    // bounds and sets the primitive type words.
    virtual void AddStatistics(const CNode& batch, int64_t& nModelCount, int64_t& nSelectionCount,
                               int32_t& nModelPrimitive, int32_t& nSelectionPrimitive, LumBoundingBox& modelBounds,
                               LumBoundingBox& selectionBounds) const = 0;
    // The pair of ids of the geometry that carries a pick id at level nLod; false for none.
    virtual bool LookupPickedGeometry(const CNode& batch, int nLod, int32_t nId, int32_t& nFirst,
                                      int32_t& nSecond) const = 0;
};

// The whole-tree settings the window, the model and the exports read from the model's root
// node (the Tree kind).
class CNodeTreeSettings
{
public:
    virtual ~CNodeTreeSettings() = default;

    // The on/off settings of the window's level-of-detail menu.
    enum ESwitch
    {
        SWITCH_DYNAMIC_LOD,
        SWITCH_INTERACTIVE_DEGRADATION,
        SWITCH_LOW_DETAIL_NAVIGATION,
    };
    // The node's value of a switch.
    virtual bool IsOn(const CNode& tree, ESwitch eSwitch) const = 0;
    // Flips the switch's property of the node's generator, which applies it to the node;
    // nothing without generator or property.
    virtual void Toggle(CNode& tree, ESwitch eSwitch) const = 0;
    // The count of levels the nodes build: the dynamic level-of-detail number while that is
    // on, else 1.
    virtual int GetLodCount(const CNode& tree) const = 0;
    // The compile command's billboard options; answers whether billboards are made.
    virtual bool GetCompileOptions(const CNode& tree, bool& bHorizontalBillboard, int32_t& nAtlasSize) const = 0;
    // The user data text the exports write; empty without it.
    virtual std::string GetUserData(const CNode& tree) const = 0;
    // The green of the vertex colour setting, as the shaders read it.
    virtual float GetVertexGreen(const CNode& tree) const = 0;
    // The plane a stroke may start on when a press misses the tree, as (a, b, c, d) with
    // a x + b y + c z + d = 0; false for none.
    virtual bool GetDrawingPlane(const CNode& tree, float afPlane[4]) const = 0;
    // Where a hand-drawn child that starts at the world point sits on the tree node, as
    // FindAttachPoint takes it: the position along the node and the turn. False for a point
    // out of its reach.
    virtual bool FindHandDrawnAttachment(const CNode& tree, const LumVector3& vecPoint, float& fPosition,
                                         float& fAngle) const = 0;
};

// A kind whose nodes give the document's collision primitives a shape.
class CNodeCollision
{
public:
    virtual ~CNodeCollision() = default;

    // A capsule from A to B of diameter fDiameter that holds the given fraction of the node;
    // false when the node gives none.
    virtual bool GetCapsule(const CNode& node, float fEncompass, LumVector3& A, float& fDiameter,
                            LumVector3& B) const = 0;
    // A sphere around the node's leaf; false when the node gives none.
    virtual bool GetSphere(const CNode& node, LumVector3& vecCentre, float& fRadius) const = 0;
};

// A kind the mesh pane makes a generator of around one mesh of the library (the mesh wizard's
// "grow off" and "populate world" choices).
class CNodeMeshDrop
{
public:
    virtual ~CNodeMeshDrop() = default;

    // Sets the new generator's properties (its table, indexed by record) so that its nodes take
    // the mesh.
    virtual void AssignMesh(std::vector<LumProperty*>& vTable, int32_t nMeshId) const = 0;
};

// A kind whose nodes are subdivision cages: sources register with a cage during the level
// walk, and the cage builds their surfaces after it (CTreeModel's cage pass).
class CNodeCage
{
public:
    virtual ~CNodeCage() = default;

    // Whether sources are registered with the cage.
    virtual bool HasSources(const CNode& cage) const = 0;
    // Drops the sources deleted since they registered and, when the cage is due for a
    // rebuild, builds the cage and the sources' surfaces.
    virtual void BuildSurfaces(CNode& cage) const = 0;
    // The subdivision level the cage refines to (0 or more).
    virtual int GetSubdivisionLevel(const CNode& cage) const = 0;
    // Registers a source whose cage input the cage evaluates (again: the earlier input is
    // replaced) and marks the cage for a rebuild. Any thread.
    virtual void AddSource(CNode& cage, CNode& source) const = 0;
};

// A kind whose nodes build levels of detail above 0 (CTreeModel::BuildLodLevels calls both
// builders for every node of the kind, parents before children).
class CNodeLevels
{
public:
    virtual ~CNodeLevels() = default;

    // Sizes the node's records of the levels above 0 for the model's count of levels.
    virtual void SetLodCount(CNode& node, int nCount) const = 0;
    // Builds level nLevel (1 and up) with the level's fraction fFactor (0 full detail, 1 the
    // coarsest level).
    virtual void BuildLod(CNode& node, int nLevel, float fFactor) const = 0;
    // Whether the node hides its level nLevel; a child on it leaves that level out too.
    virtual bool IsLodHidden(const CNode& node, int nLevel) const { return false; }
};

// The levels of a kind whose node class TNode has SetLodCount(int) and BuildLod(int, float).
template <class TNode>
class TNodeLevels : public CNodeLevels
{
public:
    void SetLodCount(CNode& node, int nCount) const override { static_cast<TNode&>(node).SetLodCount(nCount); }
    void BuildLod(CNode& node, int nLevel, float fFactor) const override
    {
        static_cast<TNode&>(node).BuildLod(nLevel, fFactor);
    }
};

// The capabilities of a node's kind; null for a null node or a kind without it.
const CNodeTreeSettings* TreeSettingsOf(const CNode* pNode);
const CNodeCollision* CollisionOf(const CNode* pNode);
const CNodeCage* CageOf(const CNode* pNode);
const CNodeLevels* LevelsOf(const CNode* pNode);
