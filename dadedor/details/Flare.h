#pragma once
// SFlare: one trunk flare, a buttress-like bulge at the base of a branch. Within an angular
// sector around the spine and up to a height along it the ring radius grows; Evaluate gives
// the contribution of one flare at one ring angle and height, which the callers sum into a
// radius factor. A plain value; Evaluate only reads, so any thread may call it.
class CNode;
class LumBezierSpline;
struct SNodeValue;

struct SFlare
{
    // Centre angle around the spine, radians.
    float m_fAngle = 0.0f;
    // Angular half-width, radians; the flare acts where the angular distance is below it.
    float m_fHalfWidth = 0.0f;
    // Extent along the spine from the base, in spine length units.
    float m_fHeight = 0.0f;
    // Strength; negative values cut a groove.
    float m_fLength = 0.0f;

    // The contribution at ring angle a (radians) plus n turns and height h. The width and
    // height profiles are the given curves, each added to the node's edit curve of its value
    // record when that record has one (the records and the node may be null; a null curve
    // reads 1). o is subtracted from the width term. Answers 0 outside the flare, and for a
    // zero height or non-finite input.
    float Evaluate(float a, float h, const SNodeValue* pWidthValue, const LumBezierSpline* pWidthCurve,
                   const SNodeValue* pHeightValue, const LumBezierSpline* pHeightCurve, const CNode* pNode,
                   float o, float n) const;
};
