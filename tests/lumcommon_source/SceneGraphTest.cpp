// The scene graph: hidden flags, linking with cycle refusal, child order, destruction,
// collection walks, render and world matrices, bounding boxes and the scene-bounds walk.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "tests/lumcommon_source/SceneFixtures.h"

namespace {

using SceneGraphTest = SylvaTest;

// Every object is in its parent's list exactly once and every listed child names its parent.
void ExpectConsistent(const std::vector<TestObject*>& objects)
{
    for (TestObject* p : objects)
    {
        if (LumDisplayObject* pParent = p->GetParent())
        {
            const auto& list = pParent->GetChildList();
            EXPECT_EQ(std::count(list.begin(), list.end(), p), 1) << p->GetName();
        }
        for (LumDisplayObject* pChild : p->GetChildList())
            EXPECT_EQ(pChild->GetParent(), p) << pChild->GetName();
    }
}

// ---------------------------------------------------------------------------------------------
// Hidden flags and icon colour

TEST_F(SceneGraphTest, HiddenFlagsOwnAndInherited)
{
    struct { bool m_bSelf, m_bInherited; } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases)
    {
        TestObject object("Object");
        object.SetHidden(c.m_bSelf);
        object.SetHiddenInherited(c.m_bInherited);
        EXPECT_EQ(object.IsHiddenSelf(), c.m_bSelf);
        EXPECT_EQ(object.IsHiddenInherited(), c.m_bInherited);
        EXPECT_EQ(object.IsHidden(), c.m_bSelf || c.m_bInherited);
        EXPECT_EQ(object.GetIconColor(), (c.m_bSelf || c.m_bInherited) ? (LumColorRGBA{0.75f, 0.87f, 1, 1})
                                                                        : (LumColorRGBA{0.5f, 0.75f, 1, 1}));
        object.ToggleHidden();
        EXPECT_EQ(object.IsHiddenSelf(), !c.m_bSelf);
        EXPECT_EQ(object.IsHiddenInherited(), c.m_bInherited);
    }
    TestObject fresh("Fresh");
    EXPECT_FALSE(fresh.IsHidden());
    LumVector3 first, second;
    EXPECT_FALSE(fresh.GetFramingAxes(first, second));
    EXPECT_EQ(first, (LumVector3{1, 0, 0}));
    EXPECT_EQ(second, (LumVector3{0, 1, 1}));
}

// ---------------------------------------------------------------------------------------------
// Linking

TEST_F(SceneGraphTest, LinkingBothWaysKeepsBothSidesInStep)
{
    TestObject a("A"), b("B"), c("C");
    a.LinkTo(&b, true);
    EXPECT_EQ(a.GetParent(), &b);
    EXPECT_EQ(b.ChildNames(), (std::vector<std::string>{"A"}));

    c.AddChild(&a, true);  // re-parent from the parent's side
    EXPECT_EQ(a.GetParent(), &c);
    EXPECT_TRUE(b.GetChildList().empty());
    EXPECT_EQ(c.ChildNames(), (std::vector<std::string>{"A"}));

    a.LinkTo(&b, true);  // and back from the child's side
    EXPECT_EQ(a.GetParent(), &b);
    EXPECT_TRUE(c.GetChildList().empty());

    b.AddChild(&a, true);  // already there: one entry, only the notification
    const int nBefore = b.m_nChildrenChanged;
    b.AddChild(&a, true);
    EXPECT_EQ(b.GetChildCount(), 1u);
    EXPECT_EQ(b.m_nChildrenChanged, nBefore + 1);

    a.LinkTo(nullptr, true);
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_TRUE(b.GetChildList().empty());
    ExpectConsistent({&a, &b, &c});
    EXPECT_EQ(App().AllText(), "");
}

TEST_F(SceneGraphTest, LinksThatWouldMakeACycleAreRefused)
{
    struct SCycleCase
    {
        const char* m_pszName;
        bool m_bFromChildSide;  // LinkTo on the would-be child, else AddChild on the would-be parent
        int m_nChild, m_nParent;
        const char* m_pszMessage;
    };
    // Starting graph: A under B under C (indices 0, 1, 2).
    const SCycleCase cases[] = {
        {"parent under its child", true, 1, 0, "<warning>B - Linking B to A would create an invalid scene graph (no link created)\n"},
        {"root under a grandchild", true, 2, 0, "<warning>C - Linking C to A would create an invalid scene graph (no link created)\n"},
        {"adding the parent as a child", false, 1, 0, "<warning>A - Adding B to A would create an invalid scene graph (no link created)\n"},
        {"adding the root below a leaf", false, 2, 0, "<warning>A - Adding C to A would create an invalid scene graph (no link created)\n"},
    };
    for (const SCycleCase& c : cases)
    {
        App().Reset();
        TestObject a("A"), b("B"), cc("C");
        TestObject* objects[] = {&a, &b, &cc};
        a.LinkTo(&b, true);
        b.LinkTo(&cc, true);
        if (c.m_bFromChildSide)
            objects[c.m_nChild]->LinkTo(objects[c.m_nParent], true);
        else
            EXPECT_FALSE(objects[c.m_nParent]->AddChild(objects[c.m_nChild], true));
        EXPECT_EQ(App().Messages(), (std::vector<std::string>{std::string(c.m_pszMessage) + "<flush>"})) << c.m_pszName;
        EXPECT_EQ(a.GetParent(), &b) << c.m_pszName;
        EXPECT_EQ(b.GetParent(), &cc) << c.m_pszName;
        EXPECT_EQ(cc.GetParent(), nullptr) << c.m_pszName;
        EXPECT_EQ(a.GetChildCount(), 0u) << c.m_pszName;
        ExpectConsistent({&a, &b, &cc});
    }
}

TEST_F(SceneGraphTest, LinksToItselfOrTheSameParentDoNothingQuietly)
{
    TestObject a("A"), b("B");
    EXPECT_FALSE(a.AddChild(&a, true));
    a.LinkTo(&a, true);
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(a.GetChildCount(), 0u);

    a.LinkTo(&b, true);
    const int nBefore = b.m_nChildrenChanged;
    a.LinkTo(&b, true);
    EXPECT_EQ(b.m_nChildrenChanged, nBefore);
    EXPECT_EQ(App().AllText(), "");

    // A null child is a programming error.
    EXPECT_FALSE(a.AddChild(nullptr, true));
    EXPECT_NE(App().AllText().find("pChild"), std::string::npos);
}

TEST_F(SceneGraphTest, OneSidedCallsChangeOnlyTheirSide)
{
    TestObject parent("Parent"), child("Child");
    parent.AddChild(&child, false);
    EXPECT_EQ(parent.GetChildCount(), 1u);
    EXPECT_EQ(child.GetParent(), nullptr);

    child.LinkTo(&parent, false);
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(parent.GetChildCount(), 1u);

    // Unlinking the parent reference alone, as the object manager does before removing the entry.
    child.LinkTo(nullptr, false);
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(parent.GetChildCount(), 1u);

    parent.RemoveChild(&child, false);
    EXPECT_EQ(parent.GetChildCount(), 0u);

    // RemoveChild with unlink clears both sides; an absent child changes nothing.
    child.LinkTo(&parent, true);
    const int nBefore = parent.m_nChildrenChanged;
    TestObject stranger("Stranger");
    parent.RemoveChild(&stranger, true);
    EXPECT_EQ(parent.m_nChildrenChanged, nBefore);
    parent.RemoveChild(&child, true);
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(parent.GetChildCount(), 0u);
    EXPECT_EQ(parent.m_nChildrenChanged, nBefore + 1);
}

TEST_F(SceneGraphTest, ObjectsDrawnFirstGoToTheFrontUnlessLoading)
{
    TestObject parent("Parent"), first("First"), light("Light"), last("Last"), loaded("Loaded Light");
    light.m_bDrawnFirst = true;
    loaded.m_bDrawnFirst = true;
    parent.AddChild(&first, true);
    parent.AddChild(&light, true);
    parent.AddChild(&last, true);
    App().m_bLoading = true;
    parent.AddChild(&loaded, true);
    App().m_bLoading = false;
    EXPECT_EQ(parent.ChildNames(), (std::vector<std::string>{"Light", "First", "Last", "Loaded Light"}));
    EXPECT_EQ(parent.GetChild(0), &light);
    EXPECT_EQ(parent.GetChild(3), &loaded);
    ExpectConsistent({&parent, &first, &light, &last, &loaded});

    EXPECT_EQ(parent.GetChild(4), nullptr);
    EXPECT_NE(App().AllText().find("uiIndex < m_listChildren.size( )"), std::string::npos);
}

TEST_F(SceneGraphTest, AncestorsReadFromTheRootDown)
{
    TestObject root("Root"), middle("Middle"), leaf("Leaf");
    middle.LinkTo(&root, true);
    leaf.LinkTo(&middle, true);
    std::vector<LumDisplayObject*> chain;
    leaf.GetAncestors(chain);
    EXPECT_EQ(NamesOf(chain), (std::vector<std::string>{"Root", "Middle"}));
    chain.assign(1, &leaf);
    leaf.GetAncestors(chain);
    EXPECT_EQ(NamesOf(chain), (std::vector<std::string>{"Root", "Middle", "Leaf"}));
    root.GetAncestors(chain = {});
    EXPECT_TRUE(chain.empty());
}

// ---------------------------------------------------------------------------------------------
// Destruction

TEST_F(SceneGraphTest, DestroyingAParentLeavesItsChildrenAliveAndUnparented)
{
    TestObject a("A"), b("B");
    auto parent = std::make_unique<TestObject>("Parent");
    a.LinkTo(parent.get(), true);
    b.LinkTo(parent.get(), true);
    parent.reset();
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(b.GetParent(), nullptr);
}

TEST_F(SceneGraphTest, DestroyingAChildRemovesItFromItsParent)
{
    TestObject parent("Parent"), keep("Keep");
    auto child = std::make_unique<TestObject>("Child");
    child->LinkTo(&parent, true);
    keep.LinkTo(&parent, true);
    auto grandchild = std::make_unique<TestObject>("Grandchild");
    grandchild->LinkTo(child.get(), true);
    const int nBefore = parent.m_nChildrenChanged;
    child.reset();
    EXPECT_EQ(parent.ChildNames(), (std::vector<std::string>{"Keep"}));
    EXPECT_EQ(parent.m_nChildrenChanged, nBefore + 1);
    EXPECT_EQ(grandchild->GetParent(), nullptr);

    // When the caller tears the parent's list down itself, the child leaves the list alone.
    auto torn = std::make_unique<TestObject>("Torn");
    torn->LinkTo(&parent, true);
    torn->SetParentListTornDown(true);
    torn.reset();
    EXPECT_EQ(parent.GetChildCount(), 2u);
    parent.RemoveChild(parent.GetChild(1), false);  // the caller's own teardown
}

// ---------------------------------------------------------------------------------------------
// Collections

// Root
//   A (hidden)
//     A1
//   B (hidden, hides descendants)
//     B1
//   C
//     C1 (selected)
//       C11
class SceneTree
{
public:
    SceneTree()
    {
        for (const char* name : {"Root", "A", "A1", "B", "B1", "C", "C1", "C11"})
            m_objects.push_back(std::make_unique<TestObject>(name));
        Link(1, 0);
        Link(2, 1);
        Link(3, 0);
        Link(4, 3);
        Link(5, 0);
        Link(6, 5);
        Link(7, 6);
        Get(1).SetHidden(true);
        Get(3).SetHidden(true);
        Get(3).m_bHidesDescendants = true;
        Get(6).SetSelected(true);
    }
    TestObject& Get(int i) { return *m_objects[i]; }
    TestObject* Root() { return m_objects[0].get(); }

private:
    void Link(int nChild, int nParent) { m_objects[nChild]->LinkTo(m_objects[nParent].get(), true); }
    std::vector<std::unique_ptr<TestObject>> m_objects;
};

TEST_F(SceneGraphTest, CollectionsWalkDepthFirstInListOrder)
{
    SceneTree tree;
    std::vector<LumDisplayObject*> all, shown, selected;
    LumDisplayObject::CollectObjects(tree.Root(), all, false);
    LumDisplayObject::CollectObjects(tree.Root(), shown, true);
    LumDisplayObject::CollectSelected(tree.Root(), selected);
    EXPECT_EQ(NamesOf(all), (std::vector<std::string>{"Root", "A", "A1", "B", "B1", "C", "C1", "C11"}));
    // A is left out but its child stays; B takes its subtree with it.
    EXPECT_EQ(NamesOf(shown), (std::vector<std::string>{"Root", "A1", "C", "C1", "C11"}));
    EXPECT_EQ(NamesOf(selected), (std::vector<std::string>{"C1"}));

    tree.Get(5).SetSelectedRecursive(true);
    selected.clear();
    LumDisplayObject::CollectSelected(tree.Root(), selected);
    EXPECT_EQ(NamesOf(selected), (std::vector<std::string>{"C", "C1", "C11"}));
    tree.Root()->SetSelectedRecursive(false);
    selected.clear();
    LumDisplayObject::CollectSelected(tree.Root(), selected);
    EXPECT_TRUE(selected.empty());
}

TEST_F(SceneGraphTest, FrameNotificationsReachTheWholeSubtree)
{
    SceneTree tree;
    TestObject& c = tree.Get(5);
    for (int i = 0; i < 8; ++i)
        tree.Get(i).m_vFrameCalls.clear();
    c.UpdateFrame(false);
    EXPECT_EQ(c.m_vFrameCalls, (std::vector<bool>{false}));
    EXPECT_EQ(tree.Get(6).m_vFrameCalls, (std::vector<bool>{true}));
    EXPECT_EQ(tree.Get(7).m_vFrameCalls, (std::vector<bool>{true}));
    EXPECT_TRUE(tree.Root()->m_vFrameCalls.empty());
    EXPECT_TRUE(tree.Get(1).m_vFrameCalls.empty());
}

// ---------------------------------------------------------------------------------------------
// Matrices

TEST_F(SceneGraphTest, RenderMatrixIsStoredOnlyForTransformableObjects)
{
    TestObject object("Object"), parent("Parent");
    LumMatrix4 m;
    object.GetRenderMatrix(m);
    EXPECT_EQ(m, LumMatrix4::Identity());

    LumMatrix4 world;
    world.Translate({1, 2, 3});
    object.SetRenderMatrix(world);
    object.GetRenderMatrix(m);
    EXPECT_EQ(m, world);

    parent.SetRenderMatrix(world);
    object.LinkTo(&parent, true);
    object.GetParentMatrix(m);
    EXPECT_EQ(m, world);
    parent.GetParentMatrix(m);
    EXPECT_EQ(m, LumMatrix4::Identity());

    TestObject node("Node");
    node.m_bTransformable = false;
    node.SetRenderMatrix(world);
    EXPECT_FALSE(node.HasRenderMatrix());
    node.GetRenderMatrix(m);
    EXPECT_EQ(m, LumMatrix4::Identity());
}

TEST_F(SceneGraphTest, WorldMatrixChainsTheTransformsFromTheRoot)
{
    TestObject root("Root", true, true, false), node("Node", true, false, false), leaf("Leaf", true, false, true);
    node.LinkTo(&root, true);
    leaf.LinkTo(&node, true);
    root.SetTranslation({10, 0, 0});
    root.SetRotation({0, 0, 1, 90});
    node.m_bTransformable = false;  // counts as the identity
    node.SetTranslation({100, 100, 100});
    leaf.SetTranslation({1, 0, 0});
    leaf.SetScale({2, 2, 2});

    LumMatrix4 world;
    leaf.GetWorldMatrix(world);
    // (1, 0, 0): scaled to (2, 0, 0), moved to (3, 0, 0), rotated by the root to (0, 3, 0) and
    // moved to (10, 3, 0).
    const LumVector3 p = world.TransformPoint({1, 0, 0});
    EXPECT_NEAR(p.x, 10, 1e-5f);
    EXPECT_NEAR(p.y, 3, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);

    // The render matrix plays no part.
    LumMatrix4 other;
    other.Translate({-50, 0, 0});
    root.SetRenderMatrix(other);
    LumMatrix4 again;
    leaf.GetWorldMatrix(again);
    EXPECT_EQ(again, world);
}

// ---------------------------------------------------------------------------------------------
// Bounding boxes

struct SRadiusCase
{
    LumBoundingBox m_box;
    float m_fRadius;
};

TEST_F(SceneGraphTest, BoundingRadiusIsTheFarthestCorner)
{
    const SRadiusCase cases[] = {
        {{{-1, -2, -2}, {1, 2, 2}}, 3.0f},
        {{{1, 1, 1}, {1, 1, 1}}, std::sqrt(3.0f)},
        {{{0, 0, 0}, {3, 4, 0}}, 5.0f},
        {{{-6, 0, 0}, {1, 0, 0}}, 6.0f},
        {{{0, 2, 0}, {1, 1, 1}}, 0.0f},  // invalid
    };
    for (const SRadiusCase& c : cases)
    {
        TestObject object("Object");
        object.SetBoundingBox(c.m_box);
        EXPECT_EQ(object.GetBoundingBox(), c.m_box);
        EXPECT_FLOAT_EQ(object.GetBoundingRadius(), c.m_fRadius);
    }

    // The radius is the longest of the eight corner vectors to the bit, for boxes whose far
    // corner mixes both ends, signed zeros, sums that round and sizes near overflow.
    const LumBoundingBox awkward[] = {
        {{-0.1f, -0.3f, -7.25f}, {0.7f, 1e-3f, 6.5f}},     {{-0.0f, -0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}},
        {{-1e-20f, 2e-20f, -3e-21f}, {1e-21f, 3e-20f, 0.0f}}, {{-1.1f, -2.3f, 0.9f}, {1.2f, 2.2f, 3.3f}},
        {{-3e18f, -1e19f, 2e19f}, {1e18f, 4e18f, 3e19f}},  {{-FLT_MAX, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
        {{0.1f, 0.2f, 0.3f}, {0.10000001f, 0.2f, 0.30000001f}}};
    for (const LumBoundingBox& box : awkward)
    {
        float fLongest = 0.0f;
        for (int i = 0; i < 8; ++i)
            fLongest = std::max(fLongest, box.GetCorner(i).Length());
        TestObject object("Object");
        object.SetBoundingBox(box);
        EXPECT_EQ(object.GetBoundingRadius(), fLongest) << box.m_vecMin.x << " " << box.m_vecMax.z;
    }

    // Storing the box already held changes nothing, not even the initial radius.
    TestObject fresh("Fresh");
    EXPECT_EQ(fresh.GetBoundingRadius(), FLT_MAX);
    fresh.SetBoundingBox(LumBoundingBox());
    EXPECT_EQ(fresh.GetBoundingRadius(), FLT_MAX);
}

// Each of the six words alone tells a box from the one held (a signed zero alone does not: the
// held box keeps its bits), and each axis alone can make a box invalid, by each of the tests.
TEST_F(SceneGraphTest, BoundingBoxReadsEveryWordAndAxis)
{
    const LumBoundingBox unit{{-1, -1, -1}, {1, 1, 1}};
    const auto word = [](LumBoundingBox& box, int w) -> float& {
        return w < 3 ? box.m_vecMin[w] : box.m_vecMax[w - 3];
    };
    const auto set = [](TestObject& object, const LumBoundingBox& held, const LumBoundingBox& box) {
        object.SetBoundingBox(held);
        object.SetBoundingBox(box);
        return object.GetBoundingBox();
    };
    for (int w = 0; w < 6; ++w)
    {
        LumBoundingBox box = unit, zero{{0, 0, 0}, {0, 0, 0}}, negative = zero;
        word(box, w) = w < 3 ? -2.0f : 2.0f;
        word(negative, w) = -0.0f;
        TestObject object("Object"), zeros("Zeros");
        EXPECT_EQ(set(object, unit, box), box) << w;
        EXPECT_EQ(object.GetBoundingRadius(), std::sqrt(6.0f)) << w;
        LumBoundingBox held = set(zeros, zero, negative);
        EXPECT_FALSE(std::signbit(word(held, w))) << w;
    }

    const LumVector2 invalid[] = {{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}, {1.0f, -1.0f}, {NAN, 1.0f}, {1.0f, NAN}};
    for (const LumVector2& axis : invalid)
        for (int a = 0; a < 3; ++a)
        {
            LumBoundingBox box = unit;
            box.m_vecMin[a] = axis.x;
            box.m_vecMax[a] = axis.y;
            TestObject object("Object");
            const LumBoundingBox held = set(object, unit, box);
            EXPECT_EQ(std::memcmp(&held, &box, sizeof(box)), 0) << a << " " << axis.x;
            EXPECT_EQ(object.GetBoundingRadius(), 0.0f) << a << " " << axis.x;
        }
}

TEST_F(SceneGraphTest, WorldBoundingBoxIsTheBoxInWorldCoordinates)
{
    TestObject parent("Parent", true, false, false), object("Object", true, false, true);
    object.LinkTo(&parent, true);
    parent.SetTranslation({0, 0, 10});
    object.SetTranslation({5, 0, 0});
    object.SetScale({2, 2, 2});

    LumBoundingBox box;
    object.GetWorldBoundingBox(box, true);  // empty box with the origin: the origin in world
    EXPECT_EQ(box, (LumBoundingBox{{5, 0, 10}, {5, 0, 10}}));
    object.GetWorldBoundingBox(box, false);
    EXPECT_FALSE(box.IsValid());

    object.SetBoundingBox({{1, 1, 1}, {2, 2, 2}});
    object.GetWorldBoundingBox(box, false);
    EXPECT_EQ(box, (LumBoundingBox{{7, 2, 12}, {9, 4, 14}}));
    object.GetWorldBoundingBox(box, true);
    EXPECT_EQ(box, (LumBoundingBox{{5, 0, 10}, {9, 4, 14}}));
}

TEST_F(SceneGraphTest, SceneBoundsWalkAddsShownIncludedBoxesWithChildOrigins)
{
    // Root (translated by (100, 0, 0), box -1..1)
    //   Empty (translated by (0, 50, 0), no box): adds nothing, not even its origin
    //     Far (translated back by (0, -50, 0), box 0..1 at z 10): adds its box grown to its own
    //     origin
    //   Hidden (box around (0, -40, 0)): left out, but its child counts
    //     Visible (box 0..1, translated to (0, 0, -20))
    //   Axis (not included in bounds, box at 1000)
    //   Model (handles its children, box 0..1): its children are not walked
    //     Inner (box at -1000)
    TestObject root("Root", true, false, false), empty("Empty", true, false, false), far("Far", true, false, false),
        hidden("Hidden", true, false, false), visible("Visible", true, false, false), axis("Axis"), model("Model"),
        inner("Inner");
    for (auto [child, parent] : std::vector<std::pair<TestObject*, TestObject*>>{
             {&empty, &root}, {&far, &empty}, {&hidden, &root}, {&visible, &hidden}, {&axis, &root},
             {&model, &root}, {&inner, &model}})
        child->LinkTo(parent, true);
    root.SetTranslation({100, 0, 0});
    root.SetBoundingBox({{-1, -1, -1}, {1, 1, 1}});
    empty.SetTranslation({0, 50, 0});
    far.SetTranslation({0, -50, 0});
    far.SetBoundingBox({{0, 0, 10}, {1, 1, 11}});
    hidden.SetHidden(true);
    hidden.SetBoundingBox({{0, -41, 0}, {1, -40, 1}});
    visible.SetTranslation({0, 0, -20});
    visible.SetBoundingBox({{0, 0, 0}, {1, 1, 1}});
    axis.m_bIncludedInBounds = false;
    axis.SetBoundingBox({{1000, 1000, 1000}, {1001, 1001, 1001}});
    model.m_bHandlesChildren = true;
    model.SetBoundingBox({{0, 0, 0}, {1, 1, 1}});
    inner.SetBoundingBox({{-1001, -1001, -1001}, {-1000, -1000, -1000}});

    LumBoundingBox bounds;
    LumMatrix4 matrix;
    root.TransformBounds(bounds, matrix, false);
    // Root: 99..101 in x, -1..1, -1..1. Far: x 100..101, y 0..1, z 0..11 (its origin at z 0).
    // Visible: x 100..101, y 0..1, z -20..-19. Empty's origin (y 50) is not included.
    EXPECT_EQ(bounds, (LumBoundingBox{{99, -1, -20}, {101, 1, 11}}));
    // The caller's matrix took the root's transform.
    EXPECT_EQ(matrix.GetTranslation(), (LumVector3{100, 0, 0}));

    // Include origin on the starting object: the root's own origin is inside its box already; an
    // object with an empty box contributes nothing even then.
    LumBoundingBox only;
    LumMatrix4 identity;
    empty.LinkTo(nullptr, true);
    far.SetBoundingBox(LumBoundingBox());
    empty.TransformBounds(only, identity, true);
    EXPECT_FALSE(only.IsValid());
}

}  // namespace
