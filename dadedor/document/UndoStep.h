#pragma once
// One entry of the document's undo or redo stack and the ids of the objects a step created.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumTypes.h"

// The most steps the undo stack keeps; the oldest go first.
extern const int32_t g_nMaxUndoSteps;

// An object a step created, found again by kind and id when the step is applied.
struct SUndoObjectRef
{
    // 0 generator, 1 link, 2 force, 3 node, 4 collision object, 5 any other object.
    int32_t m_nKind = 5;
    LumGuid m_guid;
};

struct SUndoStep
{
    // The snapshot while the step is open; null once it is closed.
    std::unique_ptr<LumMasterXMLInterface> m_pSnapshot;
    // The closed snapshot in compressed form (new[] array); null while the step is open.
    std::unique_ptr<unsigned char[]> m_pCompressed;
    int32_t m_nCompressedSize = 0;
    // The step's text for the Undo and Redo menu entries.
    std::string m_sDescription;
    std::vector<SUndoObjectRef> m_vCreated;
    // Which model state the step leads to: the document's modified flag compares it with the
    // state of the last save. Undo and redo hand it on to the opposite step.
    uint64_t m_uStateId = 0;
};
