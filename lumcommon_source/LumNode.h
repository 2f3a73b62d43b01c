#pragma once
// The link of the object chain between transforms and display objects: the object's bounding
// box in its own coordinates, its bounding radius and its hidden state, own (bit 0) and
// inherited (bit 1, set from outside when a whole generator or level is hidden).
// Threads: GUI thread only.
#include <cfloat>
#include <cstdint>

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumTransform.h"
#include "lumcommon_source/LumVector.h"

class LumNode : public LumTransform
{
public:
    // Empty box, radius +FLT_MAX, not hidden.
    LumNode();
    ~LumNode() override;

    // Runs the transform's update.
    void Update() override;

    // --- operations added here, in order ---
    virtual void SetHidden(bool bHidden);
    virtual void ToggleHidden();
    // Hidden by the object itself or by inheritance. Not virtual: no object answers it
    // otherwise, and the compute asks it of every node and of each of its ancestors.
    bool IsHidden() const { return (m_ucNodeFlags & (kFlagHiddenSelf | kFlagHiddenInherited)) != 0; }
    virtual bool IsHiddenSelf() const;
    // A hidden object answering true hides its whole subtree from drawing and from
    // hidden-aware collections. False at this level.
    virtual bool HidesDescendants() const;
    virtual void SetHiddenInherited(bool bHidden);
    virtual bool IsHiddenInherited() const;
    // Objects answering false are left out of scene bounds and zoom-to-fit. True here.
    virtual bool IsIncludedInBounds() const;
    // Writes (1, 0, 0) and (0, 1, 1) and answers false.
    virtual bool GetFramingAxes(LumVector3& vecFirst, LumVector3& vecSecond);

protected:
    static constexpr uint8_t kFlagHiddenSelf = 0x01;
    static constexpr uint8_t kFlagHiddenInherited = 0x02;

    LumBoundingBox m_boxBounds;
    float m_fBoundingRadius = FLT_MAX;
    uint8_t m_ucNodeFlags = 0;
};
