/*
 * Flies a view around a box on a path made of random segments, driven by the time passed to
 * Update. Once the time is past the segment's end, a new start, drift and sway are drawn for both
 * the viewpoint and the target; Advance then moves the two points, and Update turns them into the
 * camera's matrix. SetupView reads the render matrix, so it shows the placement of the last Update
 * that got through.
 */
#include "dadedor/3d_camera/DemoCamera.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "dadedor/node_core/ViewParameters.h"

CDemoCamera::CDemoCamera()
{
    LumBase::SetName("Demo camera");
    CreateTransformProperties(true, true, true);
    SetBoundingBox(LumBoundingBox({0, 0, 0}, {0, 0, 0}));
    // Gives a start from 0 to 9998, the same for cameras made within the same second.
    m_uiRandomPosition = static_cast<SRandomPosition>(static_cast<uint64_t>(std::time(nullptr)) % 9999u);
}

CDemoCamera::~CDemoCamera() = default;

LumTypeId CDemoCamera::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x176f12deu;
    id.m_auiWords[1] = 0x407a9231u;
    id.m_auiWords[2] = 0xa46bcdaeu;
    id.m_auiWords[3] = 0x9c9bca86u;
    return id;
}

void CDemoCamera::SetupView(SViewParameters& view)
{
    LumMatrix4 local;
    GetRenderMatrix(local);
    view.m_matView = local;
    view.m_matCamera = local;
    view.m_matCamera.Invert();
    view.m_fFieldOfView = 45.0f;
    view.m_bAutomaticClipping = true;
}

bool CDemoCamera::Update(float fTime, LumBoundingBox& box)
{
    // Cuts off what lies below z = 0, in the caller's own box: -2 to 10 becomes 0 to 10.
    if (box.m_vecMin.z < 0.0f)
        box.m_vecMin.z = 0.0f;
    const LumVector3 s = box.IsValid() ? box.GetExtent() : LumVector3{};
    if (std::max({s.x, s.y, s.z}) <= 0.0f)
        return true;  // no box to fly around: the view stays as it was
    if (fTime > m_fSegmentEnd)
        PlanNextSegment(fTime, box);
    Advance(fTime);
    // Coinciding points give no direction to look in.
    if ((m_vecViewpoint - m_vecTarget).Length() <= 0.0f)
        return true;
    LumMatrix4 view;
    view.LookAt(m_vecViewpoint, m_vecTarget, {0.0f, 0.0f, 1.0f});
    // LookAt yields world to camera, while the object's transform is camera to world.
    if (!view.Invert())
        return true;
    if (SetFromMatrix(view))
        SetRenderMatrix(view);
    return true;
}

void CDemoCamera::Advance(float t)
{
    const float dt = t - m_fLastTime;
    // The drift adds up from call to call, but the sway below depends on t alone and is added to
    // the base afresh, so it does not accumulate. A radius of 10 sways up to 10 in x and y and up
    // to 5 in z.
    m_vecViewpointBase += m_vecViewpointVelocity * dt;
    const LumVector3& f = m_vecViewpointFrequency;
    const float rho = m_fViewpointRadius;
    m_vecViewpoint = m_vecViewpointBase + LumVector3{std::cos(t * f.x) * rho, std::sin(t * f.y) * rho,
                                                     std::sin(t * f.z) * rho * 0.5f};
    m_vecTargetBase += m_vecTargetVelocity * dt;
    const LumVector3& g = m_vecTargetFrequency;
    const float sigma = m_fTargetRadius;
    m_vecTarget = m_vecTargetBase + LumVector3{std::cos(t * g.x) * sigma, std::sin(t * g.y) * sigma,
                                               std::sin(t * g.z) * sigma * 0.5f};
    m_fLastTime = t;
}

void CDemoCamera::PlanNextSegment(float t, const LumBoundingBox& box)
{
    // Makes dt zero in the Advance that follows, so the new segment starts at its planned points.
    m_fLastTime = t;
    const bool bValid = box.IsValid();
    const LumVector3 s = bValid ? box.GetExtent() : LumVector3{};
    const LumVector3 c = bValid ? (box.m_vecMin + box.m_vecMax) * 0.5f : LumVector3{};
    const float L = std::max({s.x, s.y, s.z});
    const float a = Draw() * 6.2831855f;
    // For draws from 0 to 1 the distance is 0.85 to 1.85 times the longest side: 8.5 to 18.5 for a
    // side of 10.
    const float q = (Draw() - 0.5f + 1.35f) * L;
    m_vecViewpointBase.x = std::cos(a) * q + c.x;
    m_vecViewpointBase.y = std::sin(a) * q + c.y;
    m_vecViewpointBase.z = (box.m_vecMax.z - box.m_vecMin.z) * Draw() + box.m_vecMin.z;
    m_vecViewpointVelocity.x = Uniform(-0.05f * L, 0.05f * L);
    m_vecViewpointVelocity.y = Uniform(-0.05f * L, 0.05f * L);
    m_vecViewpointVelocity.z = Uniform(-0.05f * L, 0.05f * L);
    // Cubing keeps the sign and favours slow sways: at most 0.2 becomes at most 0.008.
    m_vecViewpointFrequency.x = std::pow(Draw() * 0.4f - 0.2f, 3.0f);
    m_vecViewpointFrequency.y = std::pow(Draw() * 0.4f - 0.2f, 3.0f);
    m_vecViewpointFrequency.z = std::pow(Draw() * 0.1f - 0.05f, 3.0f);
    m_fViewpointRadius = Uniform(0.1f * L, 0.25f * L);
    m_vecTargetBase.x = Uniform(c.x - 0.05f * s.x, c.x + 0.05f * s.x);
    m_vecTargetBase.y = Uniform(c.y - 0.05f * s.y, c.y + 0.05f * s.y);
    // Aims below the centre: in a box from 0 to 10 the target starts between 3.5 and 4.25.
    m_vecTargetBase.z = Uniform(c.z - 0.05f * s.z, c.z + 0.025f * s.z) - 0.1f * s.z;
    m_vecTargetVelocity.x = Uniform(-0.01f * L, 0.01f * L);
    m_vecTargetVelocity.y = Uniform(-0.01f * L, 0.01f * L);
    m_vecTargetVelocity.z = Uniform(-0.0025f * L, 0.0025f * L);
    m_vecTargetFrequency.x = Draw() * 0.1f - 0.05f;
    m_vecTargetFrequency.y = Draw() * 0.1f - 0.05f;
    m_vecTargetFrequency.z = Draw() * 0.1f - 0.05f;
    m_fTargetRadius = Uniform(0.0f, 0.05f * L);
    m_fSegmentEnd = t + 4.0f + Draw() * 0.0f;
}
