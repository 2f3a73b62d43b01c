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
    };
    for (const auto& c : kCases)
    {
        CTransformManipulator gizmo;
        gizmo.SetHandleFlags(c.m_nFlags);
        gizmo.SetTargets(view, {&box});
        EXPECT_EQ(gizmo.HitTestHandles(c.m_fX, c.m_fY, false), c.m_nExpected) << c.m_nFlags << " " << c.m_fX << ","
                                                                               << c.m_fY;
    }
}

TEST_F(ManipulatorsTest, AMoveDragFollowsTheArmUnlessTheOnlyTargetIsLocked)
{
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
        ASSERT_TRUE(gizmo.BeginDrag(view, mouse, 140, 100));
        ASSERT_EQ(gizmo.GetActiveHandle(), CTransformManipulator::HANDLE_MOVE_X);
        SSnapCache snap;
        snap.m_bTranslation = c.m_bSnap;
        snap.m_fTranslation = c.m_fSnap;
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

TEST_F(ManipulatorsTest, MovingToAPointMovesOnlyTranslatableTargets)
{
    CBox movable, fixed(false, false);
    SViewParameters view = FlatView();
    CTransformManipulator gizmo;
    gizmo.SetTargets(view, {&movable, &fixed});
    gizmo.MoveTargetsToPoint(LumVector3{1.0f, 2.0f, 3.0f});
    EXPECT_FLOAT_EQ(movable.GetTranslation().z, 3.0f);
    EXPECT_FLOAT_EQ(fixed.GetTranslation().z, 0.0f);
}

TEST_F(ManipulatorsTest, PropertyDragsDivideTheMovementByTheHandlesDivisors)
{
    SPropertyHandle h;
    h.m_afDragScale[0] = 2.0f;
    h.m_afDragScale[1] = 4.0f;
    const LumVector3 direction{3.0f, 4.0f, 0.0f};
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
        h.m_nKind = c.m_nKind;
        h.m_aucOptions[0] = c.m_ucOption;
        EXPECT_FLOAT_EQ(CPropertyManipulator::DragDelta(h, c.m_fDx, c.m_fDy, direction), c.m_fExpected) << c.m_nKind;
    }
    // A divisor of 0 adds nothing.
    h.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
    h.m_afDragScale[1] = 0.0f;
    EXPECT_FLOAT_EQ(CPropertyManipulator::DragDelta(h, 6, 8, direction), 3.0f);
}
