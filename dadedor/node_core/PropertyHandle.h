#pragma once
// SPropertyHandle: one in-view handle of the property manipulator. Nodes append their handles to
// the manipulator's list (CNode::AddManipulators, CNode::AddBrushHandles); the manipulator draws
// them, hit-tests them and turns a drag into a change of the referenced property. Plain value
// type; the owner is not owned.
#include <cstdint>
#include <string>
#include <vector>

#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

struct SPropertyHandle
{
    // Handle kinds the nodes make.
    static constexpr int32_t KIND_NONE = -1;
    static constexpr int32_t KIND_BRUSH_SIZE = 13;
    // Owner types.
    static constexpr int32_t OWNER_NODE_BRUSH = 6;

    int32_t m_nOwnerType = 0;
    const void* m_pOwner = nullptr;
    LumVector3 m_vecPosition;
    LumMatrix3 m_matFrame;
    float m_fScale = 1.0f;
    float m_fSize = 0.0f;
    // The undo text of a drag.
    std::string m_sLabel;
    int32_t m_nKind = KIND_NONE;
    // The manipulator divides a drag by these.
    float m_afDragScale[2] = {1.0f, 1.0f};
    // The property the handle edits (two ids), -1 for none.
    int32_t m_anProperty[2] = {-1, -1};
    // The first handle of a run of handles drawn as one line.
    bool m_bFirstOfRun = false;
};

using PropertyHandleList = std::vector<SPropertyHandle>;
