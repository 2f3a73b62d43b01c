#pragma once
// CGenerator: one vertex of the generation graph. It stands for one kind of part of the tree,
// creates that kind's nodes from its template node, owns them (they go through the object
// manager) and places its children on the nodes of the generators linked above it.
//
// This class carries what the node core needs of a generator: its node lists and
// registration, the marks a compute sets, the message buckets, and the operations through
// which a node's compute and edits reach it. Placement, property evaluation, seeding and
// seasons are virtual here; without generation properties a generator places nothing.
//
// Threads: NewNode, AddNode and RemoveNode are reached from the compute's worker threads
// (AddNode and RemoveNode take named critical sections of their own); PlaceChildren and
// ApplySeedsAndCurves run inside the node children step's process-wide critical section. The
// render-cache and message marks are atomic. Everything else runs on the GUI thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/generation/ChildPlacement.h"
#include "dadedor/generation/NodeMessageBuckets.h"
#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumDisplayObject.h"

class CNode;
class CTreeModel;

class CGenerator : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // Model and template are not owned; the template may be null (the generator then creates
    // no nodes). The name becomes the template's display name.
    CGenerator(CTreeModel* pModel, CNode* pTemplate);
    // The nodes are not deleted here: whoever removes a generator deletes its nodes first.
    ~CGenerator() override;

    LumTypeId GetTypeId() const override;
    // The template's type name followed by " Generator".
    std::string GetTypeName() const override;
    bool IsTransformable() const override { return false; }

    virtual int GetLevel() const { return m_nLevel; }
    virtual void SetLevel(int nLevel) { m_nLevel = nLevel; }

    // A new node of the template's kind, not yet registered; null (with an error message)
    // without a template.
    CNode* NewNode();
    // Appends the node to the node lists under the registration critical section.
    void AddNode(CNode* pNode);
    // Removes the node's first occurrence from both lists under a critical section of its own.
    void RemoveNode(CNode* pNode);
    // Deletes every node of the node list with its subtree, then empties the lists.
    void DeleteNodes();

    // Appends the placements of this generator's children on the parent to vRecords (records
    // already there are left alone). A generator without generation properties places
    // nothing and answers true.
    virtual bool PlaceChildren(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                               CNode* pParent, bool bForce);
    // Re-seeds the node from the seed properties and the forces seed, re-applies the
    // generator's per-node values (all of them with bAllValues, else the changed ones) and
    // marks the node dirty.
    virtual void ApplySeedsAndCurves(CNode* pNode, bool bFlag, bool bAllValues);
    // True when a property of the property table reports a change since it was applied.
    virtual bool HasChangedProperties() const;
    // The node's material pair by the season settings; 0 and 0 when nothing is chosen.
    virtual void GetSeasonMaterialForNode(CNode* pNode, int nRecordIndex, int32_t& nMaterialOut,
                                          int32_t& nSecondOut);

    // Clears the buckets; every visible node recomputes its children.
    void MarkNodesChanged();
    // Clears the buckets, sets the changed flag and invalidates every visible node.
    void MarkAllNodesDirty();
    // Clears this generator's buckets and marks the nodes of every generator that links into
    // this one as changed.
    void MarkParentGeneratorsChanged();

    // The model the generator belongs to; not owned.
    CTreeModel* m_pModel = nullptr;
    // The template node; not owned (the model keeps its templates).
    CNode* m_pTemplate = nullptr;
    int m_nLevel = 0;
    // Every node this generator created, in creation order, and the ones that are not hidden.
    std::vector<CNode*> m_vNodes;
    uint32_t m_uNodeCount = 0;
    std::vector<CNode*> m_vVisibleNodes;
    uint32_t m_uVisibleNodeCount = 0;
    // The property table, one property per record of the template's class (owned by the
    // container part).
    std::vector<LumProperty*> m_vProperties;
    // The generator has child generators; a hidden generator still computes its nodes then.
    bool m_bHasDescendants = false;
    // The nodes are drawn by hand: no generation, surplus children stay.
    bool m_bHandDrawn = false;
    // Set before each compute: a child generator places its nodes with the bifurcation, flood
    // or parent algorithm (those follow the parent's spine segments, so its segment count
    // must not depend on the resolution level).
    bool m_bChildFollowsParentSegments = false;
    // Changed since the render data was last rebuilt (set from compute threads).
    std::atomic<bool> m_bChanged{true};
    // The node messages changed during the last compute (set from compute threads).
    std::atomic<bool> m_bMessagesChanged{false};
    // Nodes of this generator that are selected.
    int m_nSelectedNodeCount = 0;
    // "Random Seeds:Forces": a node's force position is (seed hash x this) modulo 9999.
    uint32_t m_uiForcesSeed = 0;
    // Per-thread node messages.
    CNodeMessageBuckets m_cMessages;
};
