// The manipulators without GL. The transform gizmo on a flat view (world x and y straight to
// pane pixels, 100 pixels a unit, the targets' centre in the middle of a 200 x 200 pane): which
// handle is under the mouse, how a move drag follows the mouse with snapping and the translation
// lock, what moving the targets to a point moves; and how a property handle turns a drag into a
// value change.
#include <cmath>

#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/tree_window/PropertyManipulator.h"
#include "dadedor/tree_window/TransformManipulator.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumMouseState.h"
#include "tests/support/TestFixtures.h"

namespace {

// A target whose answers about locking and translatability are fixed by the test. The two are
// separate: the drag tests vary the lock, the move-to-point test turns translatability off.
class CBox : public LumDisplayObject
{
public:
    explicit CBox(bool bLocked = false, bool bTranslatable = true) : m_bLocked(bLocked), m_bTranslatable(bTranslatable)
    {
        CreateTransformProperties(true, true, true);
    }
    LumTypeId GetTypeId() const override { return {{7, 7, 7, 7}}; }
    std::string GetTypeName() const override { return "Box"; }
    bool IsTranslationLocked() const override { return m_bLocked; }
    bool IsTranslatable() const override { return m_bTranslatable; }
    bool m_bLocked, m_bTranslatable;
};

// Sets only the pane's width and height and leaves the rest at its defaults. The world origin then
// lies at pixel (100, 100), and pixel 150 stands for 0.5 units.
SViewParameters FlatView()
{
    SViewParameters view;
    view.m_anViewport[2] = view.m_anViewport[3] = 200;
    return view;
}

class ManipulatorsTest : public SylvaTest
{
};

}  // namespace

TEST_F(ManipulatorsTest, HandlesAreHitWhereTheFlagsDrawThem)
{
    CBox box;
    SViewParameters view = FlatView();
    // Distances count from the centre at (100, 100). The z ring point is 56.6 pixels away on both
    // axes, so about 80 along the diagonal. The ring about y is seen edge-on as a line along x, so
    // (140, 100) hits it. In the last case only two arms are on, so there is no centre square and
    // the x arm is found.
    const struct
    {
        int32_t m_nFlags;
        float m_fX, m_fY;
        int32_t m_nExpected;
    } kCases[] = {
        {CTransformManipulator::kMoveHandles, 140, 100, CTransformManipulator::HANDLE_MOVE_X},
        {CTransformManipulator::kMoveHandles, 100, 160, CTransformManipulator::HANDLE_MOVE_Y},
        {CTransformManipulator::kMoveHandles, 150, 150, CTransformManipulator::HANDLE_NONE},
        // The arm ends in the scale box when scaling is on.
        {CTransformManipulator::kMoveHandles | CTransformManipulator::kScaleHandles, 180, 100,
         CTransformManipulator::HANDLE_SCALE_X},
        // Seen from above, the ring about z is the only round one.
        {CTransformManipulator::kTurnHandles, 156.6f, 156.6f, CTransformManipulator::HANDLE_TURN_Z},
        {CTransformManipulator::kTurnHandles, 140, 100, CTransformManipulator::HANDLE_TURN_Y},
        {0, 140, 100, CTransformManipulator::HANDLE_NONE},
        // The centre square wins over the arms that start under it; it needs every move arm.
        {CTransformManipulator::kMoveHandles, 104, 103, CTransformManipulator::HANDLE_MOVE_SCREEN},
        {CTransformManipulator::kMoveHandles, 108, 100, CTransformManipulator::HANDLE_MOVE_X},
        {1 | 2, 101, 101, CTransformManipulator::HANDLE_MOVE_X},
    };
    for (const auto& c : kCases)
    {
        // A new gizmo for each case, so that no flags or active handle carry over.
        CTransformManipulator gizmo;
        gizmo.SetHandleFlags(c.m_nFlags);
        gizmo.SetTargets(view, {&box});
        EXPECT_EQ(gizmo.HitTestHandles(c.m_fX, c.m_fY, false), c.m_nExpected) << c.m_nFlags << " " << c.m_fX << ","
                                                                               << c.m_fY;
    }
}

TEST_F(ManipulatorsTest, AMoveDragFollowsTheArmUnlessTheOnlyTargetIsLocked)
{
    // A drag of 50 pixels is 0.5 units. A step of 1 swallows it, while a step of 0.25 lets it
    // through as two whole steps. A locked target stays put when it is alone but moves along when
    // it is one of two.
    const struct
    {
        bool m_bFirstLocked;
        bool m_bTwoTargets;
        bool m_bSnap;
        float m_fSnap;
        float m_fExpected;
    } kCases[] = {
        {false, false, false, 1.0f, 0.5f}, {true, false, false, 1.0f, 0.0f}, {true, true, false, 1.0f, 0.5f},
        {false, false, true, 1.0f, 0.0f},  {false, false, true, 0.25f, 0.5f},
    };
    for (const auto& c : kCases)
    {
        CBox first(c.m_bFirstLocked), second;
        SViewParameters view = FlatView();
        CTransformManipulator gizmo;
        gizmo.SetTargets(view, c.m_bTwoTargets ? std::vector<LumDisplayObject*>{&first, &second}
                                               : std::vector<LumDisplayObject*>{&first});
        LumMouseState mouse;
        // The press lies 40 pixels to the right of the centre, on the x arm; the default handle
        // flags have to include that arm.
        ASSERT_TRUE(gizmo.BeginDrag(view, mouse, 140, 100));
        ASSERT_EQ(gizmo.GetActiveHandle(), CTransformManipulator::HANDLE_MOVE_X);
        SSnapCache snap;
        snap.m_bTranslation = c.m_bSnap;
        snap.m_fTranslation = c.m_fSnap;
        // Takes the movement in pixels since the last call, not a position. This drag moves the
        // targets at once, unlike the one in the screen plane.
        gizmo.Drag(view, mouse, 50.0f, 0.0f, snap);
        EXPECT_NEAR(first.GetTranslation().x, c.m_fExpected, 1e-4f) << c.m_bFirstLocked << c.m_bTwoTargets << c.m_fSnap;
        EXPECT_NEAR(first.GetTranslation().y, 0.0f, 1e-6f);
        if (c.m_bTwoTargets)
        {
            EXPECT_NEAR(second.GetTranslation().x, c.m_fExpected, 1e-4f);
        }
        gizmo.ClearDrag();
        EXPECT_FALSE(gizmo.HasActiveHandle());
    }
}

TEST_F(ManipulatorsTest, AScreenPlaneDragMovesTheTargetsOnTheTickAfterTheMouse)
{
    // Snapping counts whole steps per axis and does not round to the nearest: with a step of 0.25,
    // x keeps 0.5 (two steps), but y falls from 0.2 to 0, although 0.25 would be closer. The lock
    // works as in the drag along an arm.
    const struct
    {
        bool m_bFirstLocked;
        bool m_bTwoTargets;
        float m_fSnap;  // 0: no snapping
        float m_fExpectedX, m_fExpectedY;
    } kCases[] = {
        {false, false, 0.0f, 0.5f, 0.2f}, {true, false, 0.0f, 0.0f, 0.0f}, {true, true, 0.0f, 0.5f, 0.2f},
        {false, false, 0.25f, 0.5f, 0.0f}, {false, false, 1.0f, 0.0f, 0.0f},
    };
    for (const auto& c : kCases)
    {
        CBox first(c.m_bFirstLocked), second;
        // Away from the origin on all axes, so the centre of both targets is at 0.5, which is
        // pixel 150, and a wrong shift in depth would show in z.
        second.SetTranslation(LumVector3{1.0f, 1.0f, 1.0f});
        SViewParameters view = FlatView();
        CTransformManipulator gizmo;
        gizmo.SetTargets(view, c.m_bTwoTargets ? std::vector<LumDisplayObject*>{&first, &second}
                                               : std::vector<LumDisplayObject*>{&first});
        LumMouseState mouse;
        // With two targets the centre lies half way between them.
        const float fStart = c.m_bTwoTargets ? 150.0f : 100.0f;
        ASSERT_TRUE(gizmo.BeginDrag(view, mouse, static_cast<int32_t>(fStart), static_cast<int32_t>(fStart)));
        ASSERT_EQ(gizmo.GetActiveHandle(), CTransformManipulator::HANDLE_MOVE_SCREEN);
        EXPECT_TRUE(gizmo.IsScreenPlaneDragging());
        SSnapCache snap;
        snap.m_bTranslation = c.m_fSnap > 0.0f;
        snap.m_fTranslation = c.m_fSnap;
        // The position has to be set as well as the delta passed, because this drag keeps the
        // mouse position itself and works from where it started to where it is now.
        mouse.SetPosition(fStart + 50.0f, fStart + 20.0f);
        // Only notes the mouse; the targets move when ApplyScreenPlaneDrag is called.
        gizmo.Drag(view, mouse, 50.0f, 20.0f, snap);
        EXPECT_FLOAT_EQ(first.GetTranslation().x, 0.0f) << "moved before the tick";
        EXPECT_FLOAT_EQ(gizmo.GetDragMouse().x, fStart + 50.0f);
        EXPECT_FLOAT_EQ(gizmo.GetDragStart().x, fStart);
        // The tick returns true only if something moved, so a locked single target or a movement
        // smaller than the snap step has to give false.
        const bool bMoves = c.m_fExpectedX != 0.0f || c.m_fExpectedY != 0.0f;
        EXPECT_EQ(gizmo.ApplyScreenPlaneDrag(), bMoves) << c.m_bFirstLocked << c.m_bTwoTargets << c.m_fSnap;
        EXPECT_NEAR(first.GetTranslation().x, c.m_fExpectedX, 1e-4f) << c.m_bFirstLocked << c.m_bTwoTargets << c.m_fSnap;
        EXPECT_NEAR(first.GetTranslation().y, c.m_fExpectedY, 1e-4f);
        EXPECT_NEAR(first.GetTranslation().z, 0.0f, 1e-4f) << "left the screen plane";
        if (c.m_bTwoTargets)
        {
            EXPECT_NEAR(second.GetTranslation().x, 1.0f + c.m_fExpectedX, 1e-4f);
            // The second target keeps its own depth of 1 and is not pulled onto the plane of the
            // first.
            EXPECT_NEAR(second.GetTranslation().z, 1.0f, 1e-4f);
        }
        // A second tick without a mouse movement moves nothing.
        EXPECT_FALSE(gizmo.ApplyScreenPlaneDrag());
        gizmo.ClearDrag();
        EXPECT_FALSE(gizmo.IsScreenPlaneDragging());
        // With the drag ended there is nothing to apply, so a late tick does no harm.
        EXPECT_FALSE(gizmo.ApplyScreenPlaneDrag());
    }
}

// Since Drag only notes the mouse, a release before the next tick would lose the last movement.
// ClearDrag therefore applies what is pending before it drops the handle.
TEST_F(ManipulatorsTest, ReleasingAScreenPlaneDragBeforeItsTickKeepsTheLastMove)
{
    CBox box;
    SViewParameters view = FlatView();
    CTransformManipulator gizmo;
    gizmo.SetTargets(view, {&box});
    LumMouseState mouse;
    ASSERT_TRUE(gizmo.BeginDrag(view, mouse, 100, 100));
    mouse.SetPosition(80.0f, 130.0f);
    // A default snap cache does not snap, so the 20 and 30 pixels arrive in full as -0.2 and 0.3
    // units.
    gizmo.Drag(view, mouse, -20.0f, 30.0f, SSnapCache());
    gizmo.ClearDrag();
    EXPECT_NEAR(box.GetTranslation().x, -0.2f, 1e-4f);
    EXPECT_NEAR(box.GetTranslation().y, 0.3f, 1e-4f);
    EXPECT_FALSE(gizmo.HasActiveHandle());
}

TEST_F(ManipulatorsTest, MovingToAPointMovesOnlyTranslatableTargets)
{
    // The second box is not locked but also not translatable, so only the latter can hold it back.
    CBox movable, fixed(false, false);
    SViewParameters view = FlatView();
    CTransformManipulator gizmo;
    gizmo.SetTargets(view, {&movable, &fixed});
    // Moves without a drag or an active handle; having targets set is enough.
    gizmo.MoveTargetsToPoint(LumVector3{1.0f, 2.0f, 3.0f});
    EXPECT_FLOAT_EQ(movable.GetTranslation().z, 3.0f);
    EXPECT_FLOAT_EQ(fixed.GetTranslation().z, 0.0f);
}

// Calls the function directly with a handle filled in by hand, so neither a gizmo nor a view is
// involved.
TEST_F(ManipulatorsTest, PropertyDragsDivideTheMovementByTheHandlesDivisors)
{
    SPropertyHandle h;
    h.m_afDragScale[0] = 2.0f;
    h.m_afDragScale[1] = 4.0f;
    const LumVector3 direction{3.0f, 4.0f, 0.0f};
    // The direction (3, 4) has length 5 and is normalised first: the movement (3, 4) gives 5
    // pixels along it, and (-4, 3) is at right angles and gives 0. The brush size uses x alone, 6
    // / 2 = 3, and ignores the 100. The ring adds both axes, 6 / 2 + 8 / 4 = 5.
    const struct
    {
        int32_t m_nKind;
        uint8_t m_ucOption;
        float m_fDx, m_fDy;
        float m_fExpected;
    } kCases[] = {
        // Along the handle's screen direction: 5 pixels over the first or, optioned, the second divisor.
        {SPropertyHandle::KIND_POSITION, 0, 3, 4, 2.5f},
        {SPropertyHandle::KIND_POSITION, 1, 3, 4, 1.25f},
        {SPropertyHandle::KIND_POSITION, 0, -4, 3, 0.0f},
        {SPropertyHandle::KIND_BRUSH_SIZE, 0, 6, 100, 3.0f},
        {SPropertyHandle::KIND_PROPERTY_RING, 0, 6, 8, 5.0f},
    };
    for (const auto& c : kCases)
    {
        // One handle serves all cases; only its kind and first option change, while the divisors
        // stay 2 and 4.
        h.m_nKind = c.m_nKind;
        h.m_aucOptions[0] = c.m_ucOption;
        EXPECT_FLOAT_EQ(CPropertyManipulator::DragDelta(h, c.m_fDx, c.m_fDy, direction), c.m_fExpected) << c.m_nKind;
    }
    // A divisor of 0 adds nothing.
    h.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
    // Only the y part drops out: 6 / 2 = 3 remains and the 8 pixels are ignored, with no division
    // by zero.
    h.m_afDragScale[1] = 0.0f;
    EXPECT_FLOAT_EQ(CPropertyManipulator::DragDelta(h, 6, 8, direction), 3.0f);
}
