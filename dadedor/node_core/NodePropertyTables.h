#pragma once
// The tables of a kind's per-node values, as a capability of its descriptor
// (SNodeKind::m_pPropertyTables): the records, their display order, the path-to-index map and
// the names of the seed slots, and how the generator writes a node's values and finds its
// seeds. A kind with a value table fills it with TNodePropertyTables (ValueTableNode.h); a
// kind without it has no records and no seed slots. CNode's GetPropertyRecords and the other
// table getters answer from here.
//
// Threads: the tables are written once on the GUI thread (RegisterProperties) before any
// compute and only read afterwards; the objects keep no state.
#include <cstddef>
#include <string>
#include <vector>

#include "dadedor/node_core/PropertyRecord.h"
#include "lumcommon_source/LumRandomTable.h"

class CNode;

class CNodePropertyTables
{
public:
    virtual ~CNodePropertyTables() = default;

    // The kind's class-wide record table, one record per per-node value.
    virtual PropertyRecordTable& GetRecords() const = 0;
    // The property order: record indices, as long as the table.
    virtual const std::vector<int>& GetOrder() const = 0;
    // The map from a record's path to its index.
    virtual PropertyRecordIndex& GetRecordIndex() const = 0;
    // The names of the kind's random-seed properties; the generator sizes its seed table by it.
    virtual const std::vector<std::string>& GetSeedSlots() const = 0;
    // The node's random-table position for a seed slot, or null.
    virtual SRandomPosition* GetSeedIndex(CNode& node, int nSlot) const { return nullptr; }
    // The node's positions of seed slots 0 to nSlots - 1 (GetSeedIndex of each) into apSeeds;
    // answers how many of the first slots are known to have positions of their own (not null,
    // no two the same), 0 when not known.
    virtual size_t GetSeedIndices(CNode& node, SRandomPosition** apSeeds, size_t nSlots) const;
    // Whether the generator writes the node's values straight into its value array; false for a
    // kind whose setters (SetNodeValue, SetNodeValueFloat) do more than store the value.
    virtual bool WritesValuesInPlace() const { return true; }
    // The generator's write of a raw float value; by default it is stored in the node's value.
    virtual void SetNodeValueFloat(CNode& node, int nIndex, float fValue) const;
    // The record whose value a node adds to the accumulated value its descendants read; -1 for
    // none (the node adds 0).
    virtual int GetIncrementRecord() const { return -1; }
};

// The property tables of a node's kind; null for a null node or a kind without them.
const CNodePropertyTables* PropertyTablesOf(const CNode* pNode);
