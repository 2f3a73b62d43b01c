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

    // Ring and position handles of the leaf kinds. Kinds 4 (a property ring) and 5 (a
    // position handle) and 6 (a menu button) as the nodes fill them.
    static constexpr int32_t KIND_PROPERTY_RING = 4;
    static constexpr int32_t KIND_POSITION = 5;
    static constexpr int32_t KIND_MENU_BUTTON = 6;
    // The node-level property the handle is bound to (null: none) and the value index (-1).
    const void* m_pBoundProperty = nullptr;
    int32_t m_nValueIndex = -1;
    LumVector3 m_vecTip;
    // Two copies of the value scale, two drag limits and the flag that they are set.
    float m_afValueScale[2] = {1.0f, 1.0f};
    float m_afDragLimits[2] = {0.0f, 0.0f};
    bool m_bDragLimitsSet = false;
    float m_fInnerRadius = 0.0f;
    float m_fOuterRadius = 0.0f;
    int32_t m_nStyle = 0;
    // Half-angles and arc in radians, the label arc in degrees.
    float m_afHalfAngles[2] = {0.0f, 0.0f};
    float m_afArc[2] = {0.0f, 0.0f};
    float m_afLabelArc[2] = {0.0f, 0.0f};
    float m_fTilt = 0.0f;
    uint8_t m_aucShow[2] = {0, 0};
    uint8_t m_aucOptions[2] = {0, 0};
    // A force handle: the count of enabled force records before it (-1 for a disabled one).
    int32_t m_nForceIndex = -1;
};

using PropertyHandleList = std::vector<SPropertyHandle>;

// The manipulator's two handle sizes, the large and the small one, shared by every view (GUI
// thread only). Node kinds that size their handles by them read them when they fill their list.
struct SHandleSizes
{
    float m_fLarge = 0.75f;
    float m_fSmall = 0.45f;
};
inline SHandleSizes& ManipulatorHandleSizes()
{
    static SHandleSizes sizes;
    return sizes;
}
