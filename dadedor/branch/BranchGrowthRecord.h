#pragma once
// SBranchGrowthRecord: what a branch keeps while the model's timeline animates growth. The
// placement step creates it (and frees it when growth is off), the spine pass stores the start
// frames, the geometry step copies the full-grown spine into it, and the growth pass
// (CBranchNode::ComputeGrowth) cuts, moves and turns that spine for the current frame.
// Owned by its branch node; written by the node's own compute thread, read by its children
// after the node finished its level.
#include <cstdint>
#include <memory>
#include <vector>

#include "dadedor/branch/BranchWeld.h"
#include "dadedor/node_core/SpineVertex.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

struct SBranchGrowthRecord
{
    // The level-0 spine before growth cut it.
    std::vector<SSpineVertex> m_vFullSpine;
    // Position along the parent (0..1; 0.99 for an extension without extension control) and
    // the angle position on it, stored at placement.
    float m_fPositionOnParent = 0.0f;
    float m_fAngleOnParent = 0.0f;
    // Oriented start frame (row 2 the growth direction), the node's start frame (row 2 along
    // the parent) and the turn from row 2 of the start frame onto row 2 of the oriented one.
    LumMatrix3 m_matOrientedStart;
    LumMatrix3 m_matStartFrame;
    LumMatrix3 m_matStartRotation;
    // Growth time at which the branch starts to grow.
    float m_fStartTime = 0.0f;
    LumVector3 m_vecStoredAttach;
    LumVector3 m_vecCurrentAttach;
    LumVector3 m_vecWeldOffset;
    // Extension only: the radius at the parent's tip and the parent's radius scale.
    float m_fParentTipRadius = 0.0f;
    float m_fParentRadiusScale = 1.0f;
    // The grown fraction of the current frame, 0 when not started.
    float m_fFraction = 0.0f;
    // Extension only: the frame of the parent's last spine vertex at placement.
    LumMatrix3 m_matExtensionFrame;
    // Set by the geometry step: the node is selectable for editing.
    uint8_t m_ucShown = 0;
    // One weight per wind level 1 to 4 and whether an ancestor or this node set it.
    float m_afWindWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_aucWindWeightSet[4] = {0, 0, 0, 0};
    // Extension only: roll angle in degrees.
    float m_fRoll = 0.0f;
    // Slope of the speed curve at the current fraction.
    float m_fSpeedDerivative = 0.0f;
    // The fraction a hand-drawn branch reports to its children.
    float m_fHandDrawnFraction = 1.0f;
    // The weld ring kept for re-casting while the branch grows; null when none was stored.
    std::unique_ptr<SBranchWeld> m_pGrowthWeld;
};

// The geometry a hand-drawn branch builds from its control points (CBranchNode::
// BuildHandDrawnSpine): created on first use and owned by its branch node.
struct SBranchHandDrawnGeometry
{
    // The branch's orientation matrix times its start frame.
    LumMatrix3 m_matOrientation;
    // The control points moved to the start point, and the evenly spaced curve points.
    std::vector<LumVector3> m_vTransformedPoints;
    std::vector<LumVector3> m_vCurvePoints;
    // The frame of the first curve point.
    LumMatrix3 m_matStartFrame;
    // The first spine sample outside the weld.
    int32_t m_nFirstFreeSample = 0;
};
