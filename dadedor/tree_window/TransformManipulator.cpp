/*
 * Moves, turns and scales the selected objects through handles drawn at their common centre.
 * SetTargets supplies the objects and the view, HitTestHandles finds the handle under the mouse,
 * and BeginDrag makes it active and records undo steps. Axis drags add mouse movement to
 * m_fAccumulated and apply only its difference from m_fApplied, so snapping loses no movement. The
 * screen-plane handle works differently: Drag only stores the mouse position and snap settings,
 * and ApplyScreenPlaneDrag later sets the objects from their start translations.
 */
#include "dadedor/tree_window/TransformManipulator.h"

#include <algorithm>
#include <cmath>

#include "dadedor/scene_objects/Anchor.h"
#include "dadedor/tree_window/ViewProjection.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMouseState.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

const LumVector3 kAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Distance from a point to a segment, clamped to its ends: for a = (0, 0), b = (10, 0) and the
// point (13, 4), t is 1.3, is cut to 1, and the result is 5. A segment of length 0 counts as the
// point a.
float DistanceToSegment(float px, float py, const LumVector3& a, const LumVector3& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float fLength2 = dx * dx + dy * dy;
    float t = fLength2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / fLength2 : 0.0f;
    t = std::min(1.0f, std::max(0.0f, t));
    return std::hypot(px - a.x - t * dx, py - a.y - t * dy);
}

// Two unit vectors spanning the plane perpendicular to an axis.
void PerpendicularPair(int nAxis, LumVector3& u, LumVector3& v)
{
    // Taken in cyclic order, so axis 1 (Y) gives Z and X.
    u = kAxes[(nAxis + 1) % 3];
    v = kAxes[(nAxis + 2) % 3];
}

}  // namespace

// Relies on the X, Y and Z handles of a group having consecutive values. The centre handle answers
// 3, which is no index into kAxes, so callers deal with it before they look up an axis; -1 means
// no handle.
int CTransformManipulator::AxisOf(int32_t nHandle)
{
    if (nHandle >= HANDLE_MOVE_X && nHandle <= HANDLE_MOVE_Z)
        return nHandle - HANDLE_MOVE_X;
    if (nHandle == HANDLE_MOVE_SCREEN)
        return 3;
    if (nHandle >= HANDLE_TURN_X && nHandle <= HANDLE_TURN_Z)
        return nHandle - HANDLE_TURN_X;
    if (nHandle >= HANDLE_SCALE_X && nHandle <= HANDLE_SCALE_Z)
        return nHandle - HANDLE_SCALE_X;
    return -1;
}

void CTransformManipulator::ClearDrag()
{
    // The last mouse movement of a screen-plane drag may not have had its tick yet.
    ApplyScreenPlaneDrag();
    // The reset has to follow the last apply, which still needs the active handle, the mouse pixel
    // and the start translations.
    m_nActive = HANDLE_NONE;
    m_fAccumulated = 0.0f;
    m_fApplied = 0.0f;
    m_bScreenPlane = false;
    m_vecPressPixel = m_vecMousePixel = LumVector3{};
    m_vStartTranslations.clear();
}

void CTransformManipulator::SetTargets(SViewParameters& view, const std::vector<LumDisplayObject*>& targets)
{
    // HitTestHandles has no view parameter and reads this copy.
    m_view = view;
    m_vTargets.clear();
    // Nulls and duplicates are left out; an object listed twice would receive an axis movement
    // twice and count double in the centre.
    for (LumDisplayObject* pObject : targets)
        if (pObject != nullptr && pObject->IsTransformable() &&
            std::find(m_vTargets.begin(), m_vTargets.end(), pObject) == m_vTargets.end())
            m_vTargets.push_back(pObject);
    if (m_vTargets.empty())
        ClearDrag();
}

LumVector3 CTransformManipulator::GetCentre() const
{
    LumVector3 sum;
    for (LumDisplayObject* pObject : m_vTargets)
    {
        LumMatrix4 matrix;
        pObject->GetRenderMatrix(matrix);
        LumVector3 position = matrix.GetTranslation();
        // A render matrix with no translation at all falls back to the object's own translation.
        if (position.x == 0.0f && position.y == 0.0f && position.z == 0.0f)
            position = pObject->GetTranslation();
        sum = sum + position;
    }
    // With no targets the sum is returned as it is, which avoids dividing by zero.
    return m_vTargets.empty() ? sum : sum * (1.0f / static_cast<float>(m_vTargets.size()));
}

float CTransformManipulator::GetArmLength(const SViewParameters& view) const
{
    // Scaling by the world units per pixel at the centre keeps the arm about kArmPixels long on
    // the screen at any zoom.
    return kArmPixels * WorldUnitsPerPixel(view, GetCentre());
}

bool CTransformManipulator::IsHandleShown(int32_t nHandle) const
{
    const int nAxis = AxisOf(nHandle);
    if (nAxis < 0 || m_vTargets.empty())
        return false;
    // The centre handle moves along all three axes at once, so it needs all three move handles.
    if (nHandle == HANDLE_MOVE_SCREEN)
        return IsHandleShown(HANDLE_MOVE_X) && IsHandleShown(HANDLE_MOVE_Y) && IsHandleShown(HANDLE_MOVE_Z);
    int nGroup = 0;
    if (nHandle >= HANDLE_TURN_X && nHandle <= HANDLE_TURN_Z)
        nGroup = 1;
    else if (nHandle >= HANDLE_SCALE_X)
        nGroup = 2;
    // The flags hold three bits for each group, in the order move, turn, scale: turning about Y is
    // group 1, axis 1, hence bit 4 with the value 16.
    if ((m_nFlags & (1 << (3 * nGroup + nAxis))) == 0)
        return false;
    // A handle acts on all targets together, so one target without the group hides it.
    for (LumDisplayObject* pObject : m_vTargets)
    {
        const bool bHas = nGroup == 0 ? pObject->HasTranslationGroup()
                                      : (nGroup == 1 ? pObject->HasRotationGroup() : pObject->HasScaleGroup());
        if (!bHas)
            return false;
    }
    return true;
}

int32_t CTransformManipulator::HitTestHandles(float fX, float fY, bool /*bFlag*/)
{
    m_nHovered = HANDLE_NONE;
    if (m_vTargets.empty())
        return HANDLE_NONE;
    const LumVector3 centre = GetCentre();
    const float fArm = GetArmLength(m_view);
    LumVector3 c;
    if (!(fArm > 0.0f) || !ProjectToWindow(m_view, centre, c))
        return HANDLE_NONE;
    // The centre square lies over the start of every arm and wins there.
    if (IsHandleShown(HANDLE_MOVE_SCREEN) && std::fabs(fX - c.x) <= kScreenHandlePixels &&
        std::fabs(fY - c.y) <= kScreenHandlePixels)
    {
        m_nHovered = HANDLE_MOVE_SCREEN;
        return m_nHovered;
    }
    // Shared by all axes and handle kinds, so a later candidate has to beat the best one so far.
    float fBest = kPickPixels;
    for (int nAxis = 0; nAxis < 3; ++nAxis)
    {
        LumVector3 tip;
        if (ProjectToWindow(m_view, centre + kAxes[nAxis] * fArm, tip))
        {
            const int32_t nMove = HANDLE_MOVE_X + nAxis;
            const int32_t nScale = HANDLE_SCALE_X + nAxis;
            // The scale box sits at the arm's end, the move arrow along it.
            const float fEnd = std::hypot(tip.x - fX, tip.y - fY);
            // The box gets 2 pixels of advantage: with a best distance of 5, a box 6.5 pixels away
            // still wins. A hit on it also skips the arrow of the same axis, whose end it covers.
            if (IsHandleShown(nScale) && fEnd < fBest + 2.0f)
            {
                fBest = fEnd;
                m_nHovered = nScale;
            }
            else if (IsHandleShown(nMove))
            {
                const float d = DistanceToSegment(fX, fY, c, tip);
                if (d < fBest)
                {
                    fBest = d;
                    m_nHovered = nMove;
                }
            }
        }
        const int32_t nTurn = HANDLE_TURN_X + nAxis;
        if (!IsHandleShown(nTurn))
            continue;
        LumVector3 u, v;
        PerpendicularPair(nAxis, u, v);
        // The circle is tested as 48 chords of 7.5 degrees each; the last point repeats the first
        // to close it.
        constexpr int kSegments = 48;
        LumVector3 previous;
        bool bHavePrevious = false;
        for (int i = 0; i <= kSegments; ++i)
        {
            const float a = 6.2831853f * static_cast<float>(i) / kSegments;
            LumVector3 p;
            if (!ProjectToWindow(m_view, centre + (u * std::cos(a) + v * std::sin(a)) * fArm, p))
            {
                // A point that can't be projected breaks the chain, so no chord is drawn across
                // the gap to the next usable point.
                bHavePrevious = false;
                continue;
            }
            if (bHavePrevious)
            {
                const float d = DistanceToSegment(fX, fY, previous, p);
                if (d < fBest)
                {
                    fBest = d;
                    m_nHovered = nTurn;
                }
            }
            previous = p;
            bHavePrevious = true;
        }
    }
    return m_nHovered;
}

bool CTransformManipulator::BeginDrag(SViewParameters& view, LumMouseState& /*mouse*/, int32_t nX, int32_t nY)
{
    m_view = view;
    // Finishes an earlier drag before the hit test picks a new handle, so its totals don't carry
    // over.
    ClearDrag();
    const int32_t nHandle = HitTestHandles(static_cast<float>(nX + view.m_anViewport[0]),
                                           static_cast<float>(nY + view.m_anViewport[1]), false);
    if (nHandle == HANDLE_NONE)
        return false;
    m_nActive = nHandle;
    if (nHandle == HANDLE_MOVE_SCREEN)
    {
        LumVector3 start;
        m_vecAnchor = GetCentre();
        if (!ProjectToWindow(view, m_vecAnchor, start))
        {
            ClearDrag();
            return false;
        }
        m_bScreenPlane = true;
        // The centre's depth is kept as z. Drag replaces only x and y, so the mouse is later
        // unprojected at this same depth.
        m_vecPressPixel = LumVector3{static_cast<float>(nX + view.m_anViewport[0]),
                                     static_cast<float>(nY + view.m_anViewport[1]), start.z};
        m_vecMousePixel = m_vecPressPixel;
        // Stored in the order of m_vTargets, since ApplyScreenPlaneDrag pairs the two lists by
        // index.
        for (LumDisplayObject* pObject : m_vTargets)
            m_vStartTranslations.push_back(pObject->GetTranslation());
    }
    // Depends on the order of the handle values: moves, the centre handle, turns, then scales.
    const char* pszText = nHandle <= HANDLE_MOVE_SCREEN ? "move" : (nHandle <= HANDLE_TURN_Z ? "rotate" : "scale");
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        for (LumDisplayObject* pObject : m_vTargets)
            pApp->AddUndoStep(pObject, pszText, false);
    return true;
}

float CTransformManipulator::Snapped(float fValue, bool bSnap, float fStep) const
{
    if (!bSnap || !(fStep > 0.0f))
        return fValue;
    // Rounds toward zero: with a step of 0.5, 1.3 becomes 1.0 and -1.3 becomes -1.0, so nothing
    // happens until a full step is reached in either direction.
    return std::trunc(fValue / fStep) * fStep;
}

bool CTransformManipulator::TranslateTargets(const LumVector3& vecOffset)
{
    // On false, Drag leaves m_fApplied as it was, so the total isn't recorded as applied.
    if (m_vTargets.size() == 1 && m_vTargets.front()->IsTranslationLocked())
        return false;
    for (LumDisplayObject* pObject : m_vTargets)
        pObject->SetTranslation(pObject->GetTranslation() + vecOffset);
    return true;
}

void CTransformManipulator::TurnTargets(int nAxis, float fDegrees)
{
    LumMatrix3 turn;
    turn.RotateAxisAngle(kAxes[nAxis], fDegrees);
    for (LumDisplayObject* pObject : m_vTargets)
    {
        LumMatrix3 current;
        // The rotation is stored as axis and angle, so it goes through a matrix to be combined
        // with the turn and is then converted back.
        current.RotateAxisAngleRecord(pObject->GetRotation());
        // Row vectors: the current frame first, then the turn about the world axis.
        const LumMatrix3 result = current * turn;
        SLumAxisAngle rotation;
        result.ToAxisAngle(rotation);
        pObject->SetRotation(rotation);
    }
}

void CTransformManipulator::ScaleTargets(int nAxis, float fFactor)
{
    for (LumDisplayObject* pObject : m_vTargets)
    {
        LumVector3 scale = pObject->GetScale();
        float* pfComponent = nAxis == 0 ? &scale.x : (nAxis == 1 ? &scale.y : &scale.z);
        *pfComponent *= fFactor;
        pObject->SetScale(scale);
    }
}

void CTransformManipulator::Drag(SViewParameters& view, LumMouseState& mouse, float fDx, float fDy,
                                 const SSnapCache& snap)
{
    m_view = view;
    const int nAxis = AxisOf(m_nActive);
    if (nAxis < 0 || m_vTargets.empty())
        return;
    if (m_nActive == HANDLE_MOVE_SCREEN)
    {
        // The mouse's window position, as the hit test reads it; the next tick applies it.
        mouse.GetPosition(m_vecMousePixel.x, m_vecMousePixel.y);
        // Kept because ApplyScreenPlaneDrag runs later and isn't given the snap settings.
        m_bSnap = snap.m_bTranslation;
        m_fSnapStep = snap.m_fTranslation;
        return;
    }
    const LumVector3 centre = GetCentre();
    const float fArm = GetArmLength(view);
    LumVector3 c, tip;
    if (!(fArm > 0.0f) || !ProjectToWindow(view, centre, c) || !ProjectToWindow(view, centre + kAxes[nAxis] * fArm, tip))
        return;
    const float sx = tip.x - c.x, sy = tip.y - c.y;
    const float fScreenArm = std::hypot(sx, sy);
    if (m_nActive <= HANDLE_MOVE_Z)
    {
        // Pixels along the arm's screen direction, in world units.
        if (!(fScreenArm > 1e-3f))
            return;
        // Pixels along the arm times world units per pixel of arm: with a screen arm of (30, 40),
        // length 50, a world length of 2 and a movement of (5, 10), this adds 11 * 2 / 50 = 0.44.
        m_fAccumulated += (fDx * sx + fDy * sy) / fScreenArm * (fArm / fScreenArm);
        // Snapping works on the whole total, not on single movements: with a step of 1, totals of
        // 0.7 and then 1.2 apply 0 and then 1, so slow drags still get there.
        const float fTarget = Snapped(m_fAccumulated, snap.m_bTranslation, snap.m_fTranslation);
        if (fTarget != m_fApplied && TranslateTargets(kAxes[nAxis] * (fTarget - m_fApplied)))
            m_fApplied = fTarget;
    }
    else if (m_nActive <= HANDLE_TURN_Z)
    {
        // Half a degree per pixel on both axes: a movement of (20, 10) adds 15 degrees.
        m_fAccumulated += 0.5f * (fDx + fDy);
        const float fTarget = Snapped(m_fAccumulated, snap.m_bRotation, snap.m_fRotation);
        if (fTarget != m_fApplied)
        {
            TurnTargets(nAxis, fTarget - m_fApplied);
            m_fApplied = fTarget;
        }
    }
    else
    {
        // An arm seen end-on has no usable screen direction, so horizontal movement takes over.
        const float fAlong = fScreenArm > 1e-3f ? (fDx * sx + fDy * sy) / fScreenArm : fDx;
        // A hundred pixels add 1 to the factor, so 50 pixels along the arm lead to 1.5 times the
        // starting scale.
        m_fAccumulated += fAlong * 0.01f;
        const float fTarget = Snapped(m_fAccumulated, snap.m_bScale, snap.m_fScale);
        if (fTarget != m_fApplied)
        {
            // The objects already carry the old factor, so only the ratio is applied: going from
            // 0.5 to 0.8 multiplies by 1.8 / 1.5 = 1.2.
            const float fOld = 1.0f + m_fApplied, fNew = 1.0f + fTarget;
            // Keeps the scale from reaching zero or changing sign. The total goes on accumulating,
            // so dragging back resumes from the last applied factor.
            if (fOld > 1e-3f && fNew > 1e-3f)
            {
                ScaleTargets(nAxis, fNew / fOld);
                m_fApplied = fTarget;
            }
        }
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CTransformManipulator::MoveTargetsToPoint(LumVector3 vecPoint)
{
    // Anchors are asked to rotate only when turn handles are enabled and no move handle is.
    const bool bRotate = (m_nFlags & kTurnHandles) != 0 && (m_nFlags & kMoveHandles) == 0;
    LumSysApp* pApp = LumSysApp::GetInstance();
    for (LumDisplayObject* pObject : m_vTargets)
    {
        if (auto* pAnchor = dynamic_cast<CAnchor*>(pObject))
        {
            // Skipped before the undo step, so an anchor without a node records nothing.
            if (pAnchor->GetNode() == nullptr)
                continue;
            if (pApp != nullptr)
                pApp->AddUndoStep(pAnchor, "move to point", false);
            pAnchor->MoveToPoint(vecPoint, bRotate);
            continue;
        }
        if (!pObject->IsTranslatable() || !pObject->HasTranslationGroup())
            continue;
        if (pApp != nullptr)
            pApp->AddUndoStep(pObject, "move to point", false);
        // The point itself becomes the translation, so several such targets end up at the same
        // place rather than keeping their distances.
        pObject->SetTranslation(vecPoint);
    }
    if (pApp != nullptr)
        pApp->RequestUpdate();
}

bool CTransformManipulator::ApplyScreenPlaneDrag()
{
    // If the number of targets has changed since the press, the start translations no longer pair
    // with them and nothing is moved.
    if (!IsScreenPlaneDragging() || m_vStartTranslations.size() != m_vTargets.size())
        return false;
    if (m_vTargets.size() == 1 && m_vTargets.front()->IsTranslationLocked())
        return false;
    LumVector3 point;
    if (!UnprojectFromWindow(m_view, m_vecMousePixel, point))
        return false;
    // Measured from the centre at the press, not from the last tick, so repeated ticks don't add
    // up. Each world axis is then snapped by itself.
    LumVector3 offset = point - m_vecAnchor;
    offset.x = Snapped(offset.x, m_bSnap, m_fSnapStep);
    offset.y = Snapped(offset.y, m_bSnap, m_fSnapStep);
    offset.z = Snapped(offset.z, m_bSnap, m_fSnapStep);
    bool bMoved = false;
    for (size_t i = 0; i < m_vTargets.size(); ++i)
    {
        const LumVector3 target = m_vStartTranslations[i] + offset;
        const LumVector3 current = m_vTargets[i]->GetTranslation();
        // Targets already in place aren't written again, so a tick without new movement can report
        // false and request no update.
        if (target.x != current.x || target.y != current.y || target.z != current.z)
        {
            m_vTargets[i]->SetTranslation(target);
            bMoved = true;
        }
    }
    if (bMoved)
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestUpdate();
    return bMoved;
}
