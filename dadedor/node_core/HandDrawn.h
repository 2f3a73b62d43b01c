#pragma once
// The hand-drawn shape of a node: the stroke the user drew and the Bezier control points
// fitted to it, kept in the frame at which the node starts on its parent so that the shape
// moves with the parent. Owned by its node (CNode::m_pHandDrawn); changed on the GUI thread
// only, read by the node kinds while they compute.
#include <cstdint>
#include <vector>

#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CControlPoint;

struct SHandDrawnRecord
{
    SHandDrawnRecord();

    // The stroke as drawn, in model space at the time it was last set.
    std::vector<LumVector3> m_vDrawnPoints;
    // Where the node started on its parent when the record was anchored, and the frame there
    // (the roll frame times the anchoring frame) with its inverse.
    LumVector3 m_vecStartPos;
    LumMatrix3 m_matStart;
    LumMatrix3 m_matStartInverse;
    // The parent's size scalar when the record was made.
    float m_fStartSizeScalar = 1.0f;
    // Smoothness of the fit divided by the node's resample curve-fit scalar.
    float m_fControlPointScalar = 1.0f;
    // Cubic Bezier chain in the start frame: entries 0, 3, 6 ... are curve points, the
    // entries between them their handles (3m + 1 entries for m segments).
    std::vector<LumVector3> m_vTransformedControlPoints;
    // Offsets added to the control points while the user moves them.
    std::vector<LumVector3> m_vControlPointOffsets;
    // Per entry: 0 Corner, 1 Linear, 2 Smooth.
    std::vector<int32_t> m_vControlPointStyles;
    // Entries marked for removal, and their count.
    std::vector<bool> m_vDeletionMarks;
    uint32_t m_uiDeletionMarkCount = 0;
    // Set when the user moved a control point; the next refit rebuilds the stroke from them.
    int16_t m_nControlPointsMoved = 0;
    // Where and how the drawn branch welds into its parent (read by the node kinds).
    LumVector3 m_vecAttachPoint;
    LumVector3 m_vecAttachDirection{1.0f, 0.0f, 0.0f};
    float m_fAttachValue = 0.0f;
    // Degrees, kept by the node kinds.
    float m_fRollAngle = 0.0f;
    // The spine's side axis (world space) when a node kind first placed the drawn shape, for
    // the roll the shape keeps; unset until then.
    LumVector3 m_vecReferenceSide;
    bool m_bHasReferenceSide = false;
    // Set with the attachment; the kind's level-0 skin build clears it.
    bool m_bAttachmentPending = false;
    // Set once the node kind has placed the hand-drawn spine; refits happen only after that.
    bool m_bPlaced = false;
};

// The drawn spine of a SubDiv or spine node, rebuilt from the node's record at every placement:
// the control points in model space (after the node's placement, start angle and size), the
// curve resampled at even arc length (one entry per spine vertex), its first transport frame,
// the node's base frame, and the node's control-point objects (owned by the model's list; the
// record only points at them). Freeing the record frees its vectors only.
struct SHandDrawnSpine
{
    std::vector<LumVector3> m_vControlPoints;
    std::vector<LumVector3> m_vSamples;
    LumMatrix3 m_matSpineStart;
    std::vector<CControlPoint*> m_vControlPointObjects;
    LumMatrix3 m_matBase;
    // Set when the objects were deleted while there were any; cleared when they are rebuilt.
    bool m_bControlPointsDeleted = false;
};
