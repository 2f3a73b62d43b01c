// The in-view handles of a selected branch: spine and radius handles, position, rotation and
// one handle per force record.
#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/node_core/NodeForces.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

constexpr float kRadians = 0.017453292f;
constexpr float kPickRadius = 0.015f;

// The next record after the cursor, or null (with the warning) past the end of the list.
SPropertyHandle* NextRecord(std::vector<SPropertyHandle>& vHandles, int& nCursor)
{
    // Advances before the check, so callers pass the index before the slot they want. The returned
    // pointer goes into the vector and is valid until the vector is resized.
    ++nCursor;
    const int n = static_cast<int>(vHandles.size());
    if (nCursor < 0 || nCursor >= n)
    {
        LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", nCursor, n);
        return nullptr;
    }
    return &vHandles[static_cast<size_t>(nCursor)];
}

// The fields every branch handle sets the same way.
void StartRecord(SPropertyHandle& h, const CNode* pOwner, int nKind, const char* pszLabel)
{
    // Resets the whole record first, so fields a handle does not set hold defaults and not the
    // values of an earlier use.
    h = SPropertyHandle();
    h.m_pOwner = pOwner;
    h.m_nKind = nKind;
    h.m_sLabel = pszLabel;
    h.m_nValueIndex = -1;
    h.m_aucOptions[0] = h.m_aucOptions[1] = 0;
}

}  // namespace

bool CBranchNode::FillSpineManipulators(std::vector<SPropertyHandle>& vHandles, float fHandleScale, int& nCursor)
{
    using namespace BranchSpineValue;
    // All five sit at the attachment on the parent, in its frame turned half a turn about Z.
    LumVector3 origin = m_sLod0.m_vSpine.empty() ? m_vecPosition : m_sLod0.m_vSpine.front().m_vecPosition;
    LumMatrix3 frame = m_matFrame;
    if (CNode* pParent = GetParentNode())
    {
        LumVector3 point;
        LumMatrix3 attach, turned;
        float fParameter = 0.0f, fRadius = 0.0f;
        if (AttachOf(*pParent).FindAttachPoint(*pParent, GetClampedStartPercent(), GetEditedAngle(), -1, point, turned, attach, fParameter,
                                     fRadius, nullptr, GetSeedId(), m_pGenerator, true))
        {
            origin = point;
            frame = turned;
        }
    }
    frame.RotateZ(180.0f);
    // A positive absolute length means the length no longer follows the parent, so the last ring
    // below edits that property instead of the percentage.
    const bool bAbsoluteLength = GetFloatValue(BranchValue::SPINE_LENGTH_ABSOLUTE) > 0.0f;
    struct SRow
    {
        const char* pszLabel;
        int nValue;
        // Used for both drag limits; the sign is kept, so the start angle rows get -500.
        float fRange;
        float fArc;
    };
    const SRow aRows[5] = {
        {"Start angle", START_ANGLE, -500.0f, 120.0f},
        {"Start angle", START_ANGLE, -500.0f, 60.0f},
        {"Noise (late)", LATE_NOISE_AMOUNT, 500.0f, 118.0f},
        {"Gravity", SHAPE_GRAVITY, 500.0f, 125.0f},
        bAbsoluteLength ? SRow{"Length (absolute amount)", BranchValue::SPINE_LENGTH_ABSOLUTE, 1.0f, 90.0f}
                        : SRow{"Length (relative to length of parent)", LENGTH_PERCENT_OF_PARENT, 500.0f, 90.0f},
    };
    // Takes five consecutive slots in table order. Running out of slots midway returns false and
    // leaves the earlier rows filled.
    for (const SRow& row : aRows)
    {
        SPropertyHandle* pHandle = NextRecord(vHandles, nCursor);
        if (pHandle == nullptr)
            return false;
        SPropertyHandle& h = *pHandle;
        StartRecord(h, this, SPropertyHandle::KIND_PROPERTY_RING, row.pszLabel);
        h.m_pBoundProperty = GetEditProperty(row.nValue);
        h.m_matFrame = frame;
        h.m_vecPosition = origin;
        h.m_vecTip = origin + frame.GetRow(2);
        h.m_fScale = fHandleScale;
        h.m_afValueScale[0] = h.m_afValueScale[1] = 1.0f;
        h.m_afDragLimits[0] = h.m_afDragLimits[1] = row.fRange;
        h.m_nStyle = static_cast<int32_t>(row.fArc);
        h.m_fSize = kPickRadius;
    }
    return true;
}

bool CBranchNode::FillRadiusManipulators(std::vector<SPropertyHandle>& vHandles, float fHandleScale, int& nCursor)
{
    SPropertyHandle* pHandle = NextRecord(vHandles, nCursor);
    if (pHandle == nullptr)
        return false;
    const CNode* pParent = GetParentNode();
    // Directly on the root there is no parent branch radius to be relative to, so label and bound
    // property both switch to the absolute radius.
    const bool bOnRoot = pParent != nullptr && pParent->IsTreeRoot();
    SPropertyHandle& h = *pHandle;
    StartRecord(h, this, SPropertyHandle::KIND_PROPERTY_RING,
                bOnRoot ? "Radius (absolute)" : "Radius (relative to parent)");
    h.m_pBoundProperty =
        GetEditProperty(bOnRoot ? BranchValue::RADIUS_ABSOLUTE : BranchValue::RADIUS_PERCENT_OF_PARENT);
    // Needs a spine with at least one vertex; FillManipulators checks that before calling.
    h.m_vecPosition = m_sLod0.m_vSpine.front().m_vecPosition;
    h.m_matFrame = m_matFrame;
    h.m_matFrame.RotateZ(-90.0f);
    h.m_vecTip = h.m_vecPosition + h.m_matFrame.GetRow(2);
    h.m_fScale = fHandleScale;
    h.m_afValueScale[0] = h.m_afValueScale[1] = 1.0f;
    h.m_fSize = kPickRadius;
    return true;
}

// The caller must have sized the list beforehand, as nothing is added here. From
// m_nFirstHandleIndex on, the slots go to five spine rings, radius, position, rotation and one per
// force. With a first index of 4 the position handle is slot 10; a hand-drawn branch skips the
// first six, which makes it slot 4.
void CBranchNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    const int i = m_nFirstHandleIndex;
    const int n = static_cast<int>(vHandles.size());
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    if (i < 0 || i >= n || spine.empty())
        return;
    // Five times the start radius, so a radius of 0.2 gives a scale of 1. A branch that starts at
    // zero radius uses 3.5% of its length instead, 0.35 for a length of 10, as a zero scale would
    // leave no visible size.
    float fHandleScale = 5.0f * spine.front().m_fRadius;
    if (fHandleScale == 0.0f)
        fHandleScale = 0.035f * GetLength();
    // One before the first slot, because both NextRecord and the lambda below advance before they
    // read.
    int nCursor = i - 1;
    if (!m_pHandDrawn)
    {
        if (!FillSpineManipulators(vHandles, fHandleScale, nCursor) ||
            !FillRadiusManipulators(vHandles, fHandleScale, nCursor))
            return;
    }
    const auto next = [&]() -> SPropertyHandle* {
        ++nCursor;
        // The lower bound needs no test here: i is at least 0, so the advanced cursor is too.
        if (nCursor >= n)
        {
            LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                                    GetName().c_str(), nCursor);
            return nullptr;
        }
        return &vHandles[static_cast<size_t>(nCursor)];
    };
    const LumVector3 origin = spine.front().m_vecPosition;
    const CNode* pParent = GetParentNode();

    SPropertyHandle* pPosition = next();
    if (pPosition == nullptr)
        return;
    StartRecord(*pPosition, this, SPropertyHandle::KIND_POSITION, "Position");
    pPosition->m_matFrame = m_matFrame;
    pPosition->m_vecPosition = origin;
    pPosition->m_pBoundProperty = GetCommonProperty(PROP_POSITION);
    pPosition->m_afValueScale[0] = pPosition->m_afValueScale[1] = 0.25f;
    // The drag range follows the size of the parent, 30 times its length, or 30 when there is
    // none.
    pPosition->m_afDragLimits[0] = 30.0f * (pParent != nullptr ? pParent->GetLength() : 1.0f);
    pPosition->m_afDragLimits[1] = 1000.0f;
    pPosition->m_bDragLimitsSet = false;
    pPosition->m_vecTip = origin + m_matFrame.GetRow(2);
    pPosition->m_fSize = kPickRadius;

    SPropertyHandle* pRotation = next();
    if (pRotation == nullptr)
        return;
    StartRecord(*pRotation, this, SPropertyHandle::KIND_PROPERTY_RING, "Rotation");
    pRotation->m_matFrame = m_matFrame;
    pRotation->m_matFrame.RotateY(90.0f);
    pRotation->m_vecPosition = origin;
    pRotation->m_pBoundProperty = GetCommonProperty(PROP_ROTATION);
    pRotation->m_afValueScale[0] = pRotation->m_afValueScale[1] = 1.0f;
    pRotation->m_afDragLimits[0] = pRotation->m_afDragLimits[1] = -500.0f;
    pRotation->m_bDragLimitsSet = true;
    pRotation->m_vecTip = m_vecPosition + m_matFrame.GetRow(2);
    pRotation->m_fInnerRadius = 0.4f;
    pRotation->m_fOuterRadius = 0.8f;
    pRotation->m_nStyle = 90;
    // The half angles are stored in radians, about -1.1 and 1.1, while RotateY above takes
    // degrees.
    pRotation->m_afHalfAngles[0] = -63.0f * kRadians;
    pRotation->m_afHalfAngles[1] = 63.0f * kRadians;
    pRotation->m_fSize = kPickRadius;

    // Counts enabled forces, not records. Enabled, disabled, enabled gives the indices 0, -1 and
    // 1; the disabled force still takes up a slot and shows a handle.
    int nEnabled = 0;
    for (const SForceProperty& force : GetForceProperties())
    {
        SPropertyHandle* pForce = next();
        if (pForce == nullptr)
            return;
        StartRecord(*pForce, this, SPropertyHandle::KIND_POSITION,
                    force.m_pForce != nullptr ? force.m_pForce->GetName().c_str() : "");
        const float fHeight = kForceHandleHeight;
        // A property without a force object still gets a handle, placed above the world origin.
        LumVector3 base = force.m_pForce != nullptr ? force.m_pForce->GetTranslation() : LumVector3{};
        base.z += fHeight;
        pForce->m_vecPosition = base;
        // The handle sits one height above the force and its tip one more, so a force at z = 0 has
        // its tip at twice the height.
        pForce->m_vecTip = base + LumVector3{0.0f, 0.0f, 1.0f} * fHeight;
        pForce->m_pBoundProperty = force.m_pProperty;
        pForce->m_afValueScale[0] = pForce->m_afValueScale[1] = 0.25f * fHeight;
        pForce->m_afDragLimits[0] = pForce->m_afDragLimits[1] = 10.0f;
        pForce->m_nForceIndex = force.IsEnabled() ? nEnabled++ : -1;
        pForce->m_fSize = 0.1f * fHeight;
    }
}
