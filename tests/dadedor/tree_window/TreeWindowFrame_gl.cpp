// The tree window's own frame in a GL widget: the shadow map of the view, the leaves of every
// leaf generator kind with the fronds, fins and caps, and a hand-drawn branch started with the
// space bar and a click or a drag on the tree or the ground.
#include <GL/glew.h>
#include <GL/glu.h>

#include <QtGui/QImage>
#include <QtGui/QKeyEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/3d_camera/3dCamera.h"
#include "dadedor/assets/MaterialTextures.h"
#include "dadedor/draw/tree_model/AmbientOcclusionGl.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/StartNode.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumMouseState.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int kSide = 160;
constexpr uint32_t kShadowFlag = 0x800;

std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

class TreeWindowFrameTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        // The authored render modes and shaders; the hand-drawn templates beside them.
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
    }
    // A window on the test model (or the file), its first frame drawn, without the statistics text.
    void Open(const std::string& sample) { OpenFile(SampleModel(sample)); }
    void OpenFile(const std::string& path)
    {
        ASSERT_TRUE(m_gl.IsReady());
        ASSERT_TRUE(m_window.Load(path));
        m_window.SetShowOverlay(false);
        m_gl.MakeCurrent();
        m_window.OnInitializeGL();
        m_window.OnResize(kSide, kSide);
        Frame();
    }
    QImage Frame()
    {
        m_gl.MakeCurrent();
        m_window.RenderFrame();
        glFinish();
        QImage picture(kSide, kSide, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
        return picture.mirrored();
    }
    void Key(QEvent::Type type, int nKey)
    {
        QKeyEvent event(type, nKey, Qt::NoModifier);
        if (type == QEvent::KeyPress)
            m_window.OnKeyPress(&event);
        else
            m_window.OnKeyRelease(&event);
    }

    GlTestWidget m_gl{kSide, kSide};
    CTreeWindow m_window;
};

int DarkerPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qGray(a.pixel(x, y)) + 12 < qGray(b.pixel(x, y));
    return n;
}

// On the middle column, the row of the pixel farthest from the background in the middle third,
// which is on the tree; -1 without one.
int TreeRow(const QImage& picture)
{
    const QRgb background = picture.pixel(2, kSide / 3);
    int yTree = -1, nBest = 24;
    for (int y = kSide / 3; y < kSide * 2 / 3; ++y)
    {
        const int d = std::abs(qGray(picture.pixel(kSide / 2, y)) - qGray(background));
        if (d > nBest)
        {
            nBest = d;
            yTree = y;
        }
    }
    return yTree;
}

// Where the ray under a window pixel comes down onto the ground z = fGroundZ; false when it
// does not (the sky).
bool GroundUnderPixel(const SViewParameters& view, int nX, int nY, float fGroundZ, LumVector3& hit)
{
    GLdouble a[3] = {}, b[3] = {};
    if (gluUnProject(nX, nY, 0.0, view.m_adView, view.m_adProjection, view.m_anViewport, &a[0], &a[1], &a[2]) !=
            GL_TRUE ||
        gluUnProject(nX, nY, 1.0, view.m_adView, view.m_adProjection, view.m_anViewport, &b[0], &b[1], &b[2]) !=
            GL_TRUE)
        return false;
    if (!(b[2] < a[2]) || fGroundZ > a[2])
        return false;
    const double t = (fGroundZ - a[2]) / (b[2] - a[2]);
    hit = {static_cast<float>(a[0] + t * (b[0] - a[0])), static_cast<float>(a[1] + t * (b[1] - a[1])), fGroundZ};
    return true;
}

// The overlay's rows that the test compares with the export: the geometry kinds each counts
// and the export geometry types of the same triangles (only the zones' chunks for the zones).
struct SCountedRow
{
    const char* m_pLabel;
    std::vector<int> m_vKinds;
    std::vector<int32_t> m_vExportTypes;
    bool m_bZonesOnly = false;
};
const SCountedRow kCountedRows[] = {
    {"leaf cards and leaf meshes", {7, 8, 9, 10}, {kExportLeaf, kExportFacingLeaf}},
    {"fronds/fins", {6}, {kExportFrond}},
    {"caps", {4}, {kExportCap}},
    {"branches", {0, 1}, {kExportBranch}},
    {"zones", {15}, {kExportMesh}, true},
};

// The triangles of the export chunks of the given geometry types.
std::vector<int64_t> ExportedTriangles(CTreeModel& model)
{
    CTreeGeometry geometry(&model, SExportSettings{});
    model.GatherExportGeometry(geometry);
    std::vector<int64_t> vCounts;
    for (const SCountedRow& row : kCountedRows)
    {
        int64_t n = 0;
        for (const SGeometryChunk& chunk : geometry.m_vecChunks)
            if (std::find(row.m_vExportTypes.begin(), row.m_vExportTypes.end(), chunk.m_eGeometryType) !=
                    row.m_vExportTypes.end() &&
                (!row.m_bZonesOnly || (chunk.m_pNode != nullptr && chunk.m_pNode->HasKindFlag(NODE_KIND_HIDDEN_MESHES))))
                n += (chunk.m_nTriangleEnd - chunk.m_nTriangleStart) / 3;
        vCounts.push_back(n);
    }
    return vCounts;
}

// Pixels that differ by more than 12 grey levels, and how many of them lie in the lowest
// third of the picture (the trunk's foot and the ground, below every branch of the samples).
void CountChanged(const QImage& a, const QImage& b, int& nChanged, int& nLow)
{
    nChanged = nLow = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 12)
            {
                ++nChanged;
                nLow += y >= a.height() * 2 / 3;
            }
}

}  // namespace

TEST_F(TreeWindowFrameTest, TheViewDrawsTheLightsShadowsWhileTheyAreOn)
{
    Open("large_tree.vpm");
    CTreeModel& model = m_window.GetModel();
    ASSERT_NE(model.GetDrawFlags() & kShadowFlag, 0u);
    const QImage shadowed = Frame();
    model.SetDrawFlags(model.GetDrawFlags() & ~kShadowFlag);
    const QImage plain = Frame();
    // Branches behind others from the light and the ground under the crown darken.
    const int nDarker = DarkerPixels(shadowed, plain);
    EXPECT_GT(nDarker, 50);
    EXPECT_LT(DarkerPixels(plain, shadowed), nDarker / 10);
    // Stated tolerance: 24 levels per channel on at most 2 % of the pixels.
    EXPECT_TRUE(MatchesReferenceImage(shadowed, SYLVA_TEST_DATA_DIR "/images/tree_window_shadows.png", 24, 0.02));
}

TEST_F(TreeWindowFrameTest, AStrokeStartOnANodeFindsThePositionAndTurnOfThePoint)
{
    Open("two_level_tree.vpm");
    CNode* pTrunk = nullptr;
    for (CGenerator* pGenerator : m_window.GetModel().GetGenerators())
        if (pGenerator->GetLevel() == 1 && !pGenerator->m_vNodes.empty())
            pTrunk = pGenerator->m_vNodes.front();
    ASSERT_NE(pTrunk, nullptr);
    const struct
    {
        float m_fPosition;
        float m_fAngle;
    } kCases[] = {{0.1f, 0.0f}, {0.5f, 0.25f}, {0.8f, 0.6f}, {0.95f, 0.9f}};
    for (const auto& c : kCases)
    {
        LumVector3 p;
        LumMatrix3 turned, frame;
        float fParameter = 0.0f, fRadius = 0.0f;
        ASSERT_TRUE(AttachOf(*pTrunk).FindAttachPoint(*pTrunk, c.m_fPosition, c.m_fAngle, -1, p, turned, frame, fParameter, fRadius,
                                            nullptr, 0, nullptr, false));
        // A point on the side the turned frame faces, just outside the bark.
        const LumVector3 side = turned.GetRow(0);
        const LumVector3 point = p + side * (1.2f * std::max(fRadius, 0.05f));
        float fPosition = -1.0f, fAngle = -1.0f;
        ASSERT_TRUE(FindHandDrawnStart(*pTrunk, point, fPosition, fAngle));
        EXPECT_NEAR(fPosition, c.m_fPosition, 0.02f) << c.m_fPosition;
        EXPECT_NEAR(std::remainder(fAngle - c.m_fAngle, 1.0f), 0.0f, 0.02f) << c.m_fAngle;
    }
}

TEST_F(TreeWindowFrameTest, SpaceAndAClickOnTheTreeStartAHandDrawnBranchThere)
{
    Open("two_level_tree.vpm");
    CTreeModel& model = m_window.GetModel();
    const QImage picture = Frame();
    const int yTrunk = TreeRow(picture);
    ASSERT_GE(yTrunk, 0);
    const size_t uGenerators = model.GetGenerators().size();

    Key(QEvent::KeyPress, Qt::Key_Space);
    ASSERT_TRUE(m_window.IsHandDrawing());
    LumMouseState mouse;
    mouse.SetMode(LumMouseState::kModeLeft);
    mouse.SetButton(0, true);
    mouse.SetPosition(static_cast<float>(kSide / 2), static_cast<float>(kSide - 1 - yTrunk));
    m_window.OnMouseButtonDown(mouse);
    Frame();  // the pick finds the trunk under the mouse
    mouse.SetButton(0, false);
    m_window.OnMouseButtonUp(mouse);
    Frame();  // the branch starts there
    Key(QEvent::KeyRelease, Qt::Key_Space);

    ASSERT_EQ(model.GetGenerators().size(), uGenerators + 1) << RecordingSysApp::Get().AllText();
    CGenerator* pDrawn = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->m_bHandDrawn)
            pDrawn = pGenerator;
    ASSERT_NE(pDrawn, nullptr);
    EXPECT_EQ(pDrawn->GetName(), "Branches");
    ASSERT_EQ(pDrawn->m_vNodes.size(), 1u);
    CNode* pBranch = pDrawn->m_vNodes.front();
    auto* pParent = dynamic_cast<CNode*>(pBranch->GetParent());
    ASSERT_NE(pParent, nullptr);
    EXPECT_GE(pParent->GetGenerator()->GetLevel(), 1);  // a grown branch or the trunk
    EXPECT_NE(pBranch->GetHandDrawnRecord(), nullptr);
    // The stroke is finished in the same frame, and nothing is selected by the release.
    EXPECT_EQ(model.GetHandDrawNode(), nullptr);
    EXPECT_FALSE(pParent->GetGenerator()->IsSelected());
    bool bStep = false;
    for (const auto& step : RecordingSysApp::Get().m_vUndoSteps)
        bStep = bStep || step.m_sText == "hand drawn node";
    EXPECT_TRUE(bStep);

    // Without the space bar a click selects and draws nothing new.
    m_window.OnMouseButtonDown(mouse);
    Frame();
    m_window.OnMouseButtonUp(mouse);
    Frame();
    EXPECT_EQ(model.GetGenerators().size(), uGenerators + 1);
}

TEST_F(TreeWindowFrameTest, SpaceAndADragFromTheTreeDrawTheBranchAlongTheMouse)
{
    Open("two_level_tree.vpm");
    CTreeModel& model = m_window.GetModel();
    const QImage picture = Frame();
    const int yTrunk = TreeRow(picture);
    ASSERT_GE(yTrunk, 0);
    RecordingSysApp& app = RecordingSysApp::Get();

    Key(QEvent::KeyPress, Qt::Key_Space);
    LumMouseState mouse;
    mouse.SetMode(LumMouseState::kModeLeft);
    mouse.SetButton(0, true);
    float fX = static_cast<float>(kSide / 2), fY = static_cast<float>(kSide - 1 - yTrunk);
    mouse.SetPosition(fX, fY);
    app.m_abMouseButtons[0] = true;
    m_window.OnMouseButtonDown(mouse);
    Frame();  // the pick
    Frame();  // the node starts and, with the button still down, the stroke stays open
    CNode* pBranch = model.GetHandDrawNode();
    ASSERT_NE(pBranch, nullptr) << app.AllText();
    ASSERT_TRUE(m_window.Display().IsStrokeActive());
    ASSERT_NE(pBranch->GetHandDrawnRecord(), nullptr);
    const LumVector3 start = pBranch->GetHandDrawnRecord()->m_vecStartPos;

    // Up and to the right; a move that stays on the last point adds nothing.
    bool bResync = false;
    for (int i = 0; i < 8; ++i)
    {
        fX += 3.0f;
        fY += 5.0f;
        mouse.SetPosition(fX, fY);
        m_window.OnMouseMove(mouse, 3.0f, 5.0f, bResync);
        if (i == 3)
        {
            const size_t uBefore = m_window.Display().GetStrokePoints().size();
            m_window.OnMouseMove(mouse, 0.0f, 0.0f, bResync);
            EXPECT_EQ(m_window.Display().GetStrokePoints().size(), uBefore);
        }
    }
    Frame();
    const std::vector<LumVector3> stroke = m_window.Display().GetStrokePoints();
    ASSERT_GE(stroke.size(), 5u);
    EXPECT_EQ(stroke.front(), start);
    std::vector<LumVector3> drawn;
    pBranch->GetHandDrawnPoints(drawn);
    EXPECT_EQ(drawn, stroke);
    const float* plane = m_window.Display().GetDrawingPlane();
    const LumVector3 n{plane[0], plane[1], plane[2]};
    for (const LumVector3& p : stroke)
        EXPECT_NEAR(n.Dot(p) + plane[3], 0.0f, 1e-3f * (1.0f + p.Length()));
    // The view looks along the horizontal: an upward drag draws upwards.
    EXPECT_GT(stroke.back().z - start.z, 0.0f);

    mouse.SetButton(0, false);
    app.m_abMouseButtons[0] = false;
    m_window.OnMouseButtonUp(mouse);
    Frame();
    Key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(m_window.Display().IsStrokeActive());
    EXPECT_EQ(model.GetHandDrawNode(), nullptr);
    drawn.clear();
    pBranch->GetHandDrawnPoints(drawn);
    EXPECT_EQ(drawn, stroke);  // finishing keeps what was drawn
    EXPECT_FALSE(pBranch->IsSelected());

    // Hovered while the space bar is held, the drawn branch shows its control points again.
    pBranch->GetGenerator()->m_bHandDrawnSource = true;
    for (const bool bSpace : {false, true})
    {
        model.RemoveControlPoints(nullptr, true);
        ASSERT_TRUE(model.GetControlPoints().empty());
        if (bSpace)
            Key(QEvent::KeyPress, Qt::Key_Space);
        model.SetHoverObject(nullptr);
        model.SetHoverObject(pBranch);
        EXPECT_EQ(model.GetControlPoints().empty(), !bSpace) << bSpace;
    }

    // A stroke from its last control point continues the branch: one undo step, the old
    // stroke kept in front, the control points back after the release.
    ASSERT_FALSE(model.GetControlPoints().empty());
    CControlPoint* pTip = model.GetControlPoints().back();
    ASSERT_EQ(pTip->GetOwner(), pBranch);
    const LumVector3 tip = pTip->GetPosition();
    app.m_vUndoSteps.clear();
    mouse.SetButton(0, true);
    app.m_abMouseButtons[0] = true;
    m_window.OnMouseButtonDown(mouse);
    m_window.Display().ExtendHandDrawnStroke(pTip);
    EXPECT_EQ(m_window.Display().GetExtendedNode(), pBranch);
    EXPECT_TRUE(model.GetControlPoints().empty());
    ASSERT_EQ(app.m_vUndoSteps.size(), 1u);
    EXPECT_EQ(app.m_vUndoSteps[0].m_sText, "Hand drawn extension");
    for (int i = 0; i < 4; ++i)
    {
        fY += 6.0f;
        mouse.SetPosition(fX, fY);
        m_window.OnMouseMove(mouse, 0.0f, 6.0f, bResync);
    }
    std::vector<LumVector3> extended;
    pBranch->GetHandDrawnPoints(extended);
    ASSERT_GE(extended.size(), stroke.size() + 3);
    EXPECT_TRUE(std::equal(stroke.begin(), stroke.end(), extended.begin()));
    EXPECT_EQ(extended[stroke.size()], tip);
    EXPECT_GT(extended.back().z, tip.z);
    mouse.SetButton(0, false);
    app.m_abMouseButtons[0] = false;
    m_window.OnMouseButtonUp(mouse);
    EXPECT_EQ(m_window.Display().GetExtendedNode(), nullptr);
    EXPECT_FALSE(model.GetControlPoints().empty());
    Frame();
    Key(QEvent::KeyRelease, Qt::Key_Space);
}

TEST_F(TreeWindowFrameTest, SpaceAndADragFromTheGroundStandANewTrunkThere)
{
    Open("two_level_tree.vpm");
    CTreeModel& model = m_window.GetModel();
    RecordingSysApp& app = RecordingSysApp::Get();
    app.m_fnOnUndoStep = [this](LumPropertyContainer* pObject, const std::string& text, bool bCreated) {
        m_window.AddUndoStep(pObject, text, bCreated);
    };
    auto* pRoot = dynamic_cast<CStartNode*>(model.GetRootNode());
    ASSERT_NE(pRoot, nullptr);
    float afGround[4] = {};
    ASSERT_TRUE(pRoot->GetDrawingPlane(afGround));
    const float fGroundZ = -afGround[3];
    const float fRadius = pRoot->GetDiscRadius();
    ASSERT_GT(fRadius, 0.0f);
    // Tilted down, so that the view's up axis is not the world's.
    auto* pCamera = dynamic_cast<C3dCamera*>(m_window.Display().GetCurrentProjectionCamera());
    ASSERT_NE(pCamera, nullptr);
    app.m_bRotateGesture = true;
    LumMouseState drag;
    bool bHandled = false;
    pCamera->OnDrag(drag, 0.0f, 24.0f, &bHandled);
    app.m_bRotateGesture = false;
    Frame();
    const SViewParameters& view = *m_window.Display().GetCurrentPaneView();
    ASSERT_LT(view.m_vecUp.z, 0.99f);

    // A low pixel beside the trunk whose ray comes down on the disc, away from its centre.
    int nX = -1, nY = -1;
    LumVector3 expected;
    for (int y = 2; y < kSide / 2 && nX < 0; ++y)
        for (const int x : {kSide / 4, kSide * 3 / 4, kSide / 3, kSide * 2 / 3})
        {
            LumVector3 hit;
            if (nX < 0 && GroundUnderPixel(view, x, y, fGroundZ, hit) &&
                std::hypot(hit.x, hit.y) > 0.2f * fRadius && std::hypot(hit.x, hit.y) < 0.9f * fRadius)
            {
                nX = x;
                nY = y;
                expected = hit;
            }
        }
    ASSERT_GE(nX, 0);
    // Up the middle column: ground beyond the rim, then the sky.
    int nBeyond = -1;
    for (int y = 0; y < kSide && nBeyond < 0; ++y)
    {
        LumVector3 hit;
        if (GroundUnderPixel(view, kSide / 2, y, fGroundZ, hit) && std::hypot(hit.x, hit.y) > 1.5f * fRadius)
            nBeyond = y;
    }
    ASSERT_GE(nBeyond, 0);
    LumVector3 sky;
    ASSERT_FALSE(GroundUnderPixel(view, kSide / 2, kSide - 2, fGroundZ, sky));

    const size_t uGenerators = model.GetGenerators().size();
    const size_t uChildren = pRoot->GetChildList().size();
    const size_t uSteps = m_window.GetUndoStack().size();
    LumMouseState mouse;
    mouse.SetMode(LumMouseState::kModeLeft);
    const auto press = [&](float fX, float fY) {
        mouse.SetButton(0, true);
        app.m_abMouseButtons[0] = true;
        mouse.SetPosition(fX, fY);
        m_window.OnMouseButtonDown(mouse);
        Frame();  // the pick
        Frame();  // the node starts
    };
    const auto release = [&] {
        mouse.SetButton(0, false);
        app.m_abMouseButtons[0] = false;
        m_window.OnMouseButtonUp(mouse);
        Frame();
    };
    Key(QEvent::KeyPress, Qt::Key_Space);

    // Neither the ground beyond the disc nor the sky offers a place to stand on; only the
    // ground keeps the cursor.
    const struct
    {
        int m_nY;
        bool m_bCursor;
    } kMisses[] = {{nBeyond, true}, {kSide - 2, false}};
    for (const auto& c : kMisses)
    {
        press(static_cast<float>(kSide / 2), static_cast<float>(c.m_nY));
        EXPECT_EQ(model.GetHandDrawNode(), nullptr) << c.m_nY;
        EXPECT_FALSE(m_window.Display().IsStrokeActive()) << c.m_nY;
        EXPECT_EQ(m_window.Display().IsCursorValid(), c.m_bCursor) << c.m_nY;
        release();
        EXPECT_EQ(model.GetGenerators().size(), uGenerators) << c.m_nY;
    }

    // The ground does: the trunk starts where the ray meets it.
    float fX = static_cast<float>(nX), fY = static_cast<float>(nY);
    press(fX, fY);
    CNode* pTrunk = model.GetHandDrawNode();
    ASSERT_NE(pTrunk, nullptr) << app.AllText();
    ASSERT_TRUE(m_window.Display().IsStrokeActive());
    EXPECT_EQ(pTrunk->GetParent(), pRoot);
    ASSERT_NE(pTrunk->GetGenerator(), nullptr);
    EXPECT_EQ(pTrunk->GetGenerator()->GetLevel(), 1);
    EXPECT_TRUE(pTrunk->GetGenerator()->m_bHandDrawn);
    ASSERT_NE(pTrunk->GetHandDrawnRecord(), nullptr);
    const LumVector3 P = pTrunk->GetHandDrawnRecord()->m_vecStartPos;
    EXPECT_LT((P - expected).Length(), 1e-3f * fRadius) << P.x << " " << P.y << " " << P.z;
    EXPECT_NEAR(P.z, fGroundZ, 1e-4f);

    bool bResync = false;
    for (int i = 0; i < 8; ++i)
    {
        fX += 2.0f;
        fY += 6.0f;
        mouse.SetPosition(fX, fY);
        m_window.OnMouseMove(mouse, 2.0f, 6.0f, bResync);
    }
    Frame();
    const std::vector<LumVector3> stroke = m_window.Display().GetStrokePoints();
    ASSERT_GE(stroke.size(), 5u);
    EXPECT_EQ(stroke.front(), P);
    std::vector<LumVector3> drawn;
    pTrunk->GetHandDrawnPoints(drawn);
    EXPECT_EQ(drawn, stroke);
    // The plane through P, P + (0, 0, 1) and P + the view's right axis: the trunk stands up.
    const LumVector3 n = LumVector3{0.0f, 0.0f, 1.0f}.Cross(view.m_vecRight).Normalized();
    ASSERT_NE(n, LumVector3{});
    for (const LumVector3& p : stroke)
        EXPECT_NEAR(n.Dot(p - P), 0.0f, 1e-3f * (1.0f + (p - P).Length()));
    EXPECT_GT(stroke.back().z - P.z, 0.0f);

    release();
    Key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(model.GetHandDrawNode(), nullptr);
    drawn.clear();
    pTrunk->GetHandDrawnPoints(drawn);
    EXPECT_EQ(drawn, stroke);
    EXPECT_EQ(pRoot->GetChildList().size(), uChildren + 1);

    // One undo step takes the trunk away again.
    m_window.FinishUndoStep();
    ASSERT_EQ(m_window.GetUndoStack().size(), uSteps + 1);
    EXPECT_EQ(m_window.GetUndoStack().back().m_sDescription, "hand drawn node");
    m_window.Undo();
    Frame();
    EXPECT_EQ(model.GetGenerators().size(), uGenerators);
    EXPECT_EQ(pRoot->GetChildList().size(), uChildren);
    app.m_fnOnUndoStep = nullptr;
}

TEST_F(TreeWindowFrameTest, WhileTheSpaceBarIsHeldOnlyNodesAStrokeMayStartOnAreHovered)
{
    Open("two_level_tree.vpm");
    CTreeModel& model = m_window.GetModel();
    CGenerator* pBranches = model.GetGenerators().back();
    ASSERT_FALSE(pBranches->m_vNodes.empty());
    CNode* pNode = pBranches->m_vNodes.front();
    const LumDisplayObject* const& hover = model.GetDrawState().m_pHoverObject;

    model.SetHoverObject(pBranches);
    EXPECT_EQ(hover, pBranches);  // any object without the space bar
    Key(QEvent::KeyPress, Qt::Key_Space);
    const struct
    {
        LumDisplayObject* m_pObject;
        bool m_bSource;
        const LumDisplayObject* m_pExpected;
    } kCases[] = {
        {pNode, true, pNode},
        {pBranches, true, nullptr},  // a generator takes no stroke
        {pNode, false, nullptr},     // nor a node of a generator that is no stroke source
    };
    for (const auto& c : kCases)
    {
        pBranches->m_bHandDrawnSource = c.m_bSource;
        model.SetHoverObject(nullptr);
        model.SetHoverObject(c.m_pObject);
        EXPECT_EQ(hover, c.m_pExpected) << c.m_bSource;
    }
    pBranches->m_bHandDrawnSource = true;
    Key(QEvent::KeyRelease, Qt::Key_Space);
    model.SetHoverObject(pBranches);
    EXPECT_EQ(hover, pBranches);
}

// The view's occlusion request (after an export, on the first frame): a model without
// occlusion is left alone; one that holds occlusion computes it again for what it now shows,
// at the quality it was computed with.
TEST_F(TreeWindowFrameTest, TheOcclusionRequestRecomputesOnlyAModelThatHoldsOcclusion)
{
    Open("two_level_tree.vpm");
    m_window.m_pGLWidget = &m_gl.Widget();
    CTreeModel& model = m_window.GetModel();
    m_window.RequestAmbientOcclusion();
    Frame();
    EXPECT_FALSE(m_window.IsAmbientOcclusionRequested());
    EXPECT_TRUE(model.GetOcclusionGrid().empty());

    ASSERT_TRUE(model.ComputeAmbientOcclusion(1, SOcclusionContext{nullptr, &m_gl.Widget()}));
    const std::vector<LumVector4> vBefore = model.GetOcclusionGrid();
    model.HideLastLevel();
    Frame();
    ASSERT_EQ(model.GetOcclusionGrid().size(), vBefore.size());
    const auto Same = [](const std::vector<LumVector4>& a, const std::vector<LumVector4>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z || a[i].w != b[i].w)
                return false;
        return true;
    };
    EXPECT_TRUE(Same(model.GetOcclusionGrid(), vBefore));  // no request, no new grid

    m_window.RequestAmbientOcclusion();
    Frame();
    EXPECT_FALSE(m_window.IsAmbientOcclusionRequested());
    EXPECT_EQ(model.GetOcclusionGridSize(), 50);  // the quicker grid it was computed with
    ASSERT_EQ(model.GetOcclusionGrid().size(), vBefore.size());
    EXPECT_FALSE(Same(model.GetOcclusionGrid(), vBefore));
    m_window.m_pGLWidget = nullptr;
}

// The leaf generators' rows of materials and meshes carry weight curves, which the
// application's curve factory makes.
class TreeWindowLeavesTest : public TreeWindowFrameTest
{
protected:
    void SetUp() override
    {
        TreeWindowFrameTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
};

// Every leaf generator kind, and the fronds, fins, caps and knots beside them, are drawn and
// counted by the view: the overlay's rows add up to the triangles the export holds, and the
// leaves show up in the crown (where the branches end), not at the foot of the tree.
TEST_F(TreeWindowLeavesTest, TheViewDrawsAndCountsTheLeavesTheExportHolds)
{
    constexpr uint32_t kLeafFlags = 0x3;  // facing leaf cards and leaf meshes
    struct SCase
    {
        const char* m_pSample;
        int m_nRow;           // the row of kCountedRows the sample's generators fill
        bool m_bLeafPicture;  // the leaves are most of what the leaf draw flags add
    };
    const SCase aCases[] = {
        {"leaf_tree.vpm", 0, true},     // Leaf Mesh
        {"card_tree.vpm", 0, true},     // Card
        {"batched_tree.vpm", 0, true},  // BatchedLeaf
        {"legacy_tree.vpm", 0, true},   // Leaf: cards and mesh leaves
        {"frond_tree.vpm", 1, false},   // Frond, Knot (cores as caps) and a few leaf meshes
        {"detail_tree.vpm", 2, false},  // Cap and Fin
        {"mesh_tree.vpm", 3, false},    // BranchMesh
        {"stitch_mesh.vpm", 3, false},  // a BranchMesh that a Stitch cuts
        {"zone_tree.vpm", 4, false},    // a Zone mesh in the model, without wind, beside a disc
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pSample);
        Open(c.m_pSample);
        CTreeModel& model = m_window.GetModel();
        ASSERT_EQ(model.GetDrawFlags() & kLeafFlags, kLeafFlags);
        // Without shadows, so that only the leaves themselves change the picture.
        model.SetDrawFlags(model.GetDrawFlags() & ~kShadowFlag);
        const QImage leaves = Frame();
        const SSceneStatistics& stats = model.GetDrawState().m_sStatistics;
        const std::vector<int64_t> vExported = ExportedTriangles(model);
        EXPECT_GT(vExported[static_cast<size_t>(c.m_nRow)], 0);
        for (size_t r = 0; r < vExported.size(); ++r)
        {
            int64_t nCounted = 0;
            for (int nKind : kCountedRows[r].m_vKinds)
                nCounted += stats.m_anPrimitives[nKind];
            EXPECT_EQ(nCounted, vExported[r]) << kCountedRows[r].m_pLabel;
        }
        if (!c.m_bLeafPicture)
            continue;
        model.SetDrawFlags(model.GetDrawFlags() & ~kLeafFlags);
        const QImage bare = Frame();
        int nChanged = 0, nLow = 0;
        CountChanged(leaves, bare, nChanged, nLow);
        EXPECT_GT(nChanged, kSide * kSide / 200);
        EXPECT_LT(nLow, nChanged / 10);
    }
}

// Camera-facing cards are lit by their own lighting normals, whichever way the view turns them:
// from every side, few of the pixels the cards add are near black.
TEST_F(TreeWindowLeavesTest, CameraFacingCardsAreLitFromEverySide)
{
    constexpr uint32_t kLeafFlags = 0x3;
    Open("card_tree.vpm");
    CTreeModel& model = m_window.GetModel();
    model.SetDrawFlags(model.GetDrawFlags() & ~kShadowFlag);
    const uint32_t uiWith = model.GetDrawFlags();
    auto* pCamera = dynamic_cast<C3dCamera*>(m_window.Display().GetCurrentProjectionCamera());
    ASSERT_NE(pCamera, nullptr);
    RecordingSysApp& app = RecordingSysApp::Get();
    for (int nTurn = 0; nTurn < 4; ++nTurn)
    {
        SCOPED_TRACE(nTurn);
        if (nTurn > 0)
        {
            // Round the tree, and a little from above.
            app.m_bRotateGesture = true;
            LumMouseState drag;
            bool bHandled = false;
            pCamera->OnDrag(drag, 90.0f, 8.0f, &bHandled);
            app.m_bRotateGesture = false;
        }
        model.SetDrawFlags(uiWith);
        const QImage cards = Frame();
        model.SetDrawFlags(uiWith & ~kLeafFlags);
        const QImage bare = Frame();
        int nCard = 0, nBlack = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (std::abs(qGray(cards.pixel(x, y)) - qGray(bare.pixel(x, y))) > 12)
                {
                    ++nCard;
                    nBlack += qGray(cards.pixel(x, y)) < 40;
                }
        ASSERT_GT(nCard, kSide * kSide / 200);
        // Stated tolerance: at most 10 % of the card pixels darker than grey 40.
        EXPECT_LE(nBlack * 10, nCard) << nBlack << " of " << nCard;
    }
}

// Pixels that differ by more than 8 in some channel.
int DifferentPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                 std::abs(qBlue(p) - qBlue(q)) > 8;
        }
    return n;
}

// With the wind on the view sways as the clock runs (the corner fan hidden, so only the tree
// can move) and keeps drawing; at time 0 it shows the still pose. With the wind off frames at
// different times are the same and the view does not ask to be drawn again.
TEST_F(TreeWindowFrameTest, TheWindSwaysTheViewAsTimePassesAndAStillViewStaysStill)
{
    RecordingSysApp& app = RecordingSysApp::Get();
    app.m_nFanVisibility = 2;
    app.m_dSeconds = 0.0;
    OpenFile(PlantSample("broadleaf_tree.vpm"));
    CTreeModel& model = m_window.GetModel();
    CFan* pFan = model.GetFan();
    ASSERT_NE(pFan, nullptr);
    LumProperty* pEnabled = pFan->FindProperty("Settings:Enabled");
    ASSERT_NE(pEnabled, nullptr);
    pEnabled->SetBool(false);
    // The camera settles on the model first.
    app.m_dSeconds = 30.0;
    Frame();
    const QImage still = Frame();
    app.m_dSeconds = 41.3;
    const QImage stillLater = Frame();
    // Stated tolerance: details of the view that follow the clock without the wind may change
    // at most 1 % of the pixels between the two still frames.
    const int nStillDifferent = DifferentPixels(still, stillLater);
    EXPECT_LE(nStillDifferent * 100, kSide * kSide) << nStillDifferent;
    EXPECT_FALSE(model.IsWindAnimating());
    EXPECT_FALSE(m_window.Animate());
    EXPECT_FALSE(model.GetDrawState().m_bWindInPrograms);

    // At full strength, eased in for ten seconds: the sample's own breeze moves the small view
    // by a few pixels only, as the export's wind moves it.
    pEnabled->SetBool(true);
    pFan->m_pStrength->SetFloat(1.0);
    Frame();
    ASSERT_TRUE(model.IsWindAnimating());
    EXPECT_TRUE(model.GetDrawState().m_bWindInPrograms);
    EXPECT_TRUE(m_window.Animate());
    app.m_dSeconds = 52.2;
    const QImage first = Frame();
    app.m_dSeconds = 53.1;
    const QImage second = Frame();
    // Stated tolerance: the two swayed pictures differ in at least 0.5 % of the pixels and in
    // more than the still ones.
    const int nDifferent = DifferentPixels(first, second);
    const bool bSwayed = nDifferent * 200 >= kSide * kSide && nDifferent > nStillDifferent;
    if (!bSwayed || std::getenv("SYLVA_KEEP_WIND_PICTURES") != nullptr)
    {
        ImageCompareDetail::WriteFailureImages(still, stillLater, QImage(), "wind_still");
        ImageCompareDetail::WriteFailureImages(first, second, QImage(), "wind_sway");
    }
    EXPECT_TRUE(bSwayed) << nDifferent << " swayed, " << nStillDifferent << " still";
    EXPECT_GT(DifferentPixels(still, first), nStillDifferent);
    // The swaying model's shadow map: half the light's size on a software rasteriser.
    const int nLightSize = model.GetLight()->GetShadowMapSize();
    const bool bSoftware = IsSoftwareRasteriser(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(m_window.ShadowMapSize(), bSoftware ? nLightSize / 2 : nLightSize);

    // Off again: the programs lose the wind code and the view is the still one (same tolerance).
    pEnabled->SetBool(false);
    app.m_dSeconds = 30.0;
    Frame();
    EXPECT_FALSE(model.GetDrawState().m_bWindInPrograms);
    const int nBack = DifferentPixels(still, Frame());
    EXPECT_LE(nBack * 100, kSide * kSide) << nBack;
    EXPECT_EQ(m_window.ShadowMapSize(), nLightSize);
}
