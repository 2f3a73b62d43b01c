#pragma once
// CDemoCamera: a camera that flies by itself. Every 4 seconds of application time it plans a
// random flight segment (21 draws from the shared random table) around the scene box: a
// viewpoint drifting and wobbling on a circle around the box, looking at a target that drifts
// slowly near the box centre. The tree window advances it on every animation tick (Update); a
// pane looking through it draws its current view. Threads: GUI thread only.
#include <cstdint>

#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/gl/Lum3dCamera.h"

class CDemoCamera : public Lum3dCamera
{
public:
    // Named "Demo camera", the three transform groups, an empty box at the origin, all flight
    // values 0 and the read position from the calendar clock (seconds modulo 9999).
    CDemoCamera();
    ~CDemoCamera() override;

    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Demo camera"; }
    bool Supports3dRendering() const override { return true; }
    bool IsIncludedInBounds() const override { return false; }
    void Render(int, bool, const SViewParameters*, int) override {}
    void RenderBoundingBox(int, bool) override {}
    void SetupView(SViewParameters& view) override;

    // Always true: a pane looking through it redraws continuously.
    bool IsAnimating() const { return true; }
    // A mouse press: the next Update plans a new segment.
    void Restart() { m_fSegmentEnd = 0.0f; }
    // Raises the box's minimum z to 0 (the caller sees it), plans a segment when the time is
    // past the segment end, advances and aims the camera. An invalid box or one of zero size
    // plans nothing and keeps the previous view. Answers true.
    bool Update(float fTime, LumBoundingBox& box);

    void PlanNextSegment(float fTime, const LumBoundingBox& box);
    void Advance(float fTime);

    SRandomPosition GetRandomPosition() const { return m_uiRandomPosition; }
    void SetRandomPosition(SRandomPosition uiPosition) { m_uiRandomPosition = uiPosition; }
    LumVector3 GetViewpoint() const { return m_vecViewpoint; }
    LumVector3 GetTarget() const { return m_vecTarget; }
    float GetSegmentEnd() const { return m_fSegmentEnd; }

private:
    float Draw() { return DrawRandom(m_uiRandomPosition); }
    float Uniform(float fA, float fB) { return fA + (fB - fA) * Draw(); }

    float m_fLastTime = 0.0f;
    LumVector3 m_vecViewpoint;
    LumVector3 m_vecViewpointBase;
    float m_fViewpointRadius = 0.0f;
    LumVector3 m_vecViewpointVelocity;
    LumVector3 m_vecViewpointFrequency;
    LumVector3 m_vecTarget;
    LumVector3 m_vecTargetBase;
    float m_fTargetRadius = 0.0f;
    LumVector3 m_vecTargetVelocity;
    LumVector3 m_vecTargetFrequency;
    float m_fSegmentEnd = 0.0f;
    SRandomPosition m_uiRandomPosition = 0;
};
