#pragma once
// A node kind describes itself in one descriptor (SNodeKind), defined in the kind's own folder:
// its stable id, names, class id, factory, icon and flags. The registry holds one descriptor per id; the
// program's, the tools' and the tests' main fill it once at start-up, before the first model is
// made (RegisterGeneratorKinds, dadedor/generators/GeneratorKinds.h, one line per kind). The
// core asks the descriptor of a node (CNode::GetKind) for flags and capabilities, never for a
// kind by name. The Tree kind is the core's own and always registered.
//
// Threads: register on the GUI thread before any compute; afterwards the registry is only read.
#include <cstdint>
#include <new>
#include <vector>

#include "lumcommon_source/LumTypes.h"

class CNode;
class CNodeBatches;
class CNodeBones;
class CNodeCage;
class CNodeChildren;
class CNodeCollision;
class CNodeCollisionPass;
class CNodeGrowth;
class CNodeHandDrawing;
class CNodeHandles;
class CNodeGeneratorEditing;
class CNodeGeometry;
class CNodeColumns;
class CNodeJoining;
class CNodeLevels;
class CNodeMeshDrop;
class CNodePasses;
class CNodeSubdivision;
class CNodeTreeSettings;
class CNodeWorldBuilding;
class CNodeWind;
class CNodePropertyTables;
class CNodeChanges;

using PfnCreateNode = CNode* (*)();

// Ids from here up belong to the kinds of the tests (tests/dadedor/example_kind/): the program's
// kinds (generators/GeneratorKinds.cpp, one table) stay below, so the next free id there never
// meets a test kind's.
constexpr uint32_t kFirstTestKindId = 1000;

// What a kind is and does, as the core and the window ask it.
enum ENodeKindFlag : uint32_t
{
    NODE_KIND_TAKES_CHILDREN = 1u << 0,   // generators may sit below its nodes
    NODE_KIND_BETA = 1u << 1,             // shown as a beta feature
    NODE_KIND_LEGACY = 1u << 2,           // offered under "Legacy", not as a default generator
    NODE_KIND_BATCHED = 1u << 3,          // one batch node draws and exports all of its nodes
    NODE_KIND_HIDDEN_MESHES = 1u << 4,    // takes meshes that are not drawn (placement masks)
    NODE_KIND_LEAVES = 1u << 5,           // a leaf kind: culled, winded and laid out as leaves
    NODE_KIND_GROUND = 1u << 6,           // its children grow from the ground (the tree, zones)
    NODE_KIND_MESH_SURFACE = 1u << 7,     // a mesh surface that children grow on and weld to
    NODE_KIND_COLLIDER = 1u << 8,         // a collision object of the model's collision pass
    NODE_KIND_WIND_BRANCH = 1u << 9,      // its nodes are the branches of the wind levels
    NODE_KIND_JOINS_PARENT = 1u << 10,    // joins its parent's meshes (the stitch): an edit changes the parent
    NODE_KIND_HAND_DRAWN = 1u << 11,      // the kind a hand-drawn stroke becomes
    NODE_KIND_TREE_CAGE = 1u << 12,       // the tree node keeps one node of this kind as its cage
    NODE_KIND_CULLS_PROXIES = 1u << 13,   // deleting one of its nodes makes the model cull proxies again
    NODE_KIND_COLLISION_RESET = 1u << 14, // old files and the editor's reset set "Collision:Style" 3
    NODE_KIND_WIND_LEVELS = 1u << 15,     // the palm wind preset reads the wind levels its nodes sit on
    NODE_KIND_READS_ANCESTOR_SKINS = 1u << 16,  // its compute reads no skins but its own and its ancestors'
    NODE_KIND_COLLISION_PASS = 1u << 17,  // its generator runs the leaf collision pass over its nodes
    NODE_KIND_SELECTION_ANCHOR = 1u << 18,  // selecting a node attaches an anchor the view's manipulators move
    NODE_KIND_ON_PARENT_BOX = 1u << 19,  // placed at the parent's position with the parent's frame
    NODE_KIND_LOD_INTO_PARENT = 1u << 20,  // its levels write into the parent's records too: built one node at a time
    NODE_KIND_BRANCH_WIND = 1u << 21,  // its generators carry "Wind:Apply" and a "Wind:Weight" curve
    NODE_KIND_INHERITED_MATERIAL = 1u << 22,  // its material lists offer "Inherited" (the parent's material)
    NODE_KIND_ONE_PER_PARENT = 1u << 23,  // placed one per parent without an algorithm (fronds, caps)
    NODE_KIND_END_ONLY = 1u << 24,  // one per parent end only, never along the parent (caps)
    NODE_KIND_TREE_ROOT = 1u << 25,  // the model's root: its generator sets its size and does not seed its forces
    NODE_KIND_SEEDS_BY_KEY = 1u << 26,  // its children are seeded with the node's seed key, not its seed id
    NODE_KIND_DEFERRED_PASS = 1u << 27,  // computed in the deferred pass after the level walk (the tree, SubD)
};

struct SNodeKind
{
    // The slot of the model's template table; stored by the templates menu and never reused.
    uint32_t m_uiFileId = 0;
    // The type name that model files store ("Branch"); GetTypeName answers it.
    const char* m_szTypeName = "";
    // The class name ("CBranchNode"): the kind's template is named after it.
    const char* m_szClassName = "";
    // The name of the default generator menu and of the generation editor ("Mesh").
    const char* m_szDisplayName = "";
    // The class id its generators answer as their type id.
    LumTypeId m_classId{};
    // Makes a node of the kind; null for a descriptor that is not registered.
    PfnCreateNode m_pfnCreate = nullptr;
    // The generator icon, a file of app_data; null: a plain white one.
    const char* m_szIcon = nullptr;
    uint32_t m_uiFlags = 0;
    // The tables of its values and its change hooks (NodePropertyTables.h, NodeChanges.h);
    // null for a kind without values or without hooks.
    const CNodePropertyTables* m_pPropertyTables = nullptr;
    const CNodeChanges* m_pChanges = nullptr;
    // Optional capabilities (NodeCapabilities.h); null for a kind without them.
    const CNodeJoining* m_pJoining = nullptr;
    const CNodeBatches* m_pBatches = nullptr;
    const CNodeTreeSettings* m_pTreeSettings = nullptr;
    const CNodeCollision* m_pCollision = nullptr;
    const CNodeMeshDrop* m_pMeshDrop = nullptr;
    const CNodeCage* m_pCage = nullptr;
    const CNodeLevels* m_pLevels = nullptr;
    const CNodeColumns* m_pColumns = nullptr;  // NodeColumns.h
    const CNodePasses* m_pPasses = nullptr;  // NodePasses.h
    const CNodeSubdivision* m_pSubdivision = nullptr;  // NodeSubdivision.h
    // Children and attach points (NodeChildren.h).
    const CNodeChildren* m_pChildren = nullptr;
    const CNodeBones* m_pBones = nullptr;
    const CNodeWind* m_pWind = nullptr;
    const CNodeGrowth* m_pGrowth = nullptr;
    const CNodeCollisionPass* m_pCollisionPass = nullptr;
    const CNodeWorldBuilding* m_pWorldBuilding = nullptr;
    const CNodeHandles* m_pHandles = nullptr;
    const CNodeHandDrawing* m_pHandDrawing = nullptr;
    const CNodeGeneratorEditing* m_pGeneratorEditing = nullptr;  // NodeGeneratorEditing.h
    // What the kind places, builds, draws and exports (NodeGeometry.h).
    const CNodeGeometry* m_pGeometry = nullptr;

    bool Has(uint32_t uiFlags) const { return (m_uiFlags & uiFlags) != 0; }
};

// The factory of a kind: a new, unattached node owned by the caller, or null when memory runs
// out.
template <typename TNode>
CNode* CreateNodeOfKind()
{
    try
    {
        return new TNode();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// A new node of the kind of pNode (a generator's template); null for a null node, a kind
// without factory or when memory runs out.
CNode* CreateNodeLike(const CNode* pNode);

// The Tree kind: the model's root, always registered (defined beside its node class).
const SNodeKind& TreeKind();

// The descriptor of a node that belongs to no registered kind: no flags, empty names.
const SNodeKind& NoNodeKind();

// Adds a kind (GUI thread, before any model exists); a second call with the same descriptor does
// nothing. False, and nothing registered, for a descriptor without factory, type name or (with
// NODE_KIND_TAKES_CHILDREN) m_pChildren, or one whose id or type name another holds.
bool RegisterNodeKind(const SNodeKind& kind);
// The registered kinds, ordered by id.
std::vector<const SNodeKind*> GetNodeKinds();
// The kind of an id, or null.
const SNodeKind* FindNodeKind(uint32_t uiFileId);
// The registered kind of a type name ("Branch"), or null.
const SNodeKind* FindNodeKindByTypeName(const char* pszTypeName);
// The kind whose flags include uiFlag with the lowest id, or null.
const SNodeKind* FindNodeKindWithFlag(uint32_t uiFlag);
// One more than the highest registered id: the size of the model's template table.
uint32_t GetNodeKindSlotCount();
