#pragma once
// One force record of a node: the generator's strength, curve and switch for one force of
// the model, the force's node-level property while the node has its properties, and the slot
// of the node's own edit of it. A node keeps one record per force of the model, in the
// model's force order. The records own nothing; they change on the GUI thread only and are
// read by compute threads.
#include <cstdint>

class CForceObject;
class CSplineProperty;
class LumBezierSpline;

struct SForceProperty
{
    bool IsEnabled() const { return m_bEnabled; }

    // The node-level curve property ("Forces:" + the force's name), owned by the node as a
    // property container; null while the node has no node-level properties.
    CSplineProperty* m_pProperty = nullptr;
    // The generator's strength for this force.
    float m_fStrength = 0.0f;
    // Not owned.
    CForceObject* m_pForce = nullptr;
    // The generator's strength curve, owned by its force group; may be null.
    LumBezierSpline* m_pCurve = nullptr;
    // Slot of this record's edit in the node's edit table; -1 for none.
    int32_t m_nEditSlot = -1;
    // The generator's enabled flag for this force.
    bool m_bEnabled = false;
};
