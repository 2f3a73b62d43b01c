#pragma once
// The frames of an animated export as the frame-by-frame exporters see them: how the animation
// starts, whether another frame follows, and the positions of an export object's points and
// spine points in the current frame (and one frame earlier, for velocities).
//
// CStaticFrameSource is the geometry as it stands: one frame, stored positions, previous
// positions equal to the current ones (so velocities are zero). CGeometryFrameSource is the
// growth and wind animation of the export geometry (CTreeGeometry::BeginAnimation, NextFrame,
// ComputeWindData); exporters never step the animation themselves. Sources are not owned by
// the exporters that use them; GUI thread only.
#include <vector>

#include "lumcommon_source/LumVector.h"

class CTreeGeometry;
struct SExportObject;

class CExportFrameSource
{
public:
    virtual ~CExportFrameSource() = default;

    // Called once before the first frame.
    virtual void BeginAnimation(CTreeGeometry& geometry) = 0;
    // Advances to the next frame. False when no new frame was made (the exporters still write
    // frame 0 when the very first call answers false). May rebuild the geometry's object tree.
    virtual bool NextFrame(CTreeGeometry& geometry) = 0;
    // One position per entry of the object's point list (the vertex's anchor plus offset, moved
    // by the current frame), in model space; with pPrevious, the same one frame earlier.
    virtual void ComputePointPositions(const CTreeGeometry& geometry, const SExportObject& object,
                                       std::vector<LumVector3>& current, std::vector<LumVector3>* pPrevious) = 0;
    // One position per spine point of the object, in model space.
    virtual void ComputeSpinePositions(const CTreeGeometry& geometry, const SExportObject& object,
                                       std::vector<LumVector3>& current) = 0;
};

// One frame of the geometry as stored.
class CStaticFrameSource : public CExportFrameSource
{
public:
    void BeginAnimation(CTreeGeometry& geometry) override {}
    bool NextFrame(CTreeGeometry& geometry) override { return false; }
    void ComputePointPositions(const CTreeGeometry& geometry, const SExportObject& object,
                               std::vector<LumVector3>& current, std::vector<LumVector3>* pPrevious) override;
    void ComputeSpinePositions(const CTreeGeometry& geometry, const SExportObject& object,
                               std::vector<LumVector3>& current) override;

private:
    // The growth step that gathered the end frame has run.
    bool m_bGrowthEnded = false;
};

// The geometry's growth and wind animation, started as exporters start it (time 0, a warm-up
// of 10 s); one frame of the geometry as stored when nothing is animated. Under growth every
// step of the geometry gathers a timeline frame, the step that answers that no frame follows
// included, so the frames run from 0 to the timeline's end frame.
class CGeometryFrameSource : public CExportFrameSource
{
public:
    void BeginAnimation(CTreeGeometry& geometry) override;
    bool NextFrame(CTreeGeometry& geometry) override;
    void ComputePointPositions(const CTreeGeometry& geometry, const SExportObject& object,
                               std::vector<LumVector3>& current, std::vector<LumVector3>* pPrevious) override;
    void ComputeSpinePositions(const CTreeGeometry& geometry, const SExportObject& object,
                               std::vector<LumVector3>& current) override;

private:
    // The growth step that gathered the end frame has run.
    bool m_bGrowthEnded = false;
};
