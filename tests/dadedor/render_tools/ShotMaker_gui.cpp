// The shot view on two_level_tree.vpm in a bare GL widget: framing (an upright node's view is
// its translation alone; tilted and downward axes come up), the zoom limits of wheel and fit,
// the fit of an empty shot, the traced card around the drawn pixels, the owner told after every
// paint, and the colour shot file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include "dadedor/render_tools/OpenGLShotMaker.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumImage.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingSysApp.h"

namespace
{
struct SCountingOwner : CShotMakerOwner
{
    int m_nStored = 0;
    void StoreShot() override { ++m_nStored; }
};

LumVector3 Direction(const LumMatrix4& m, LumVector3 v)
{
    return {v.x * m.At(0, 0) + v.y * m.At(1, 0) + v.z * m.At(2, 0), v.x * m.At(0, 1) + v.y * m.At(1, 1) + v.z * m.At(2, 1),
            v.x * m.At(0, 2) + v.y * m.At(1, 2) + v.z * m.At(2, 2)};
}

LumMatrix3 Frame(LumVector3 zAxis)
{
    LumMatrix3 m;
    m.SetRow(2, zAxis);
    return m;
}

class ShotMakerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::filesystem::temp_directory_path() / ("sylva-shot-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((s_folder / "config").string()));
        CApplication::SetUpIdentity();
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        s_pWindow = new MainWindow(true, false);
        s_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_pWindow));
        ASSERT_TRUE(s_pWindow->LoadModelFile(SampleModel("two_level_tree.vpm"), false));
        Wait(300);
        ASSERT_NE(s_pWindow->FindCurrentTreeWindow(), nullptr);
    }
    static void TearDownTestSuite()
    {
        delete s_pWindow;
        s_pWindow = nullptr;
        std::filesystem::remove_all(s_folder);
    }
    void SetUp() override
    {
        m_pShot = std::make_unique<COpenGLShotMaker>(s_pWindow);
        m_pShot->setWindowFlags(Qt::Window);
        m_pShot->resize(320, 320);
        CTreeWindow* pTree = dynamic_cast<CTreeWindow*>(s_pWindow->FindCurrentTreeWindow());
        ASSERT_NE(pTree, nullptr);
        m_pShot->m_pTreeWindow = pTree;
        m_pShot->m_pTreeModel = &pTree->GetModel();
        m_pShot->SetOwnerDialog(&m_owner);
        m_pShot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pShot.get()));
    }
    static MainWindow* s_pWindow;
    static std::filesystem::path s_folder;
    std::unique_ptr<COpenGLShotMaker> m_pShot;
    SCountingOwner m_owner;
};
MainWindow* ShotMakerTest::s_pWindow = nullptr;
std::filesystem::path ShotMakerTest::s_folder;
}  // namespace

TEST_F(ShotMakerTest, FramingTurnsTheNodeAxisUp)
{
    const float afCentre[3] = {0.5f, 2.0f, -1.0f};
    const float afBox[6] = {-1, 0, -1, 1, 4, 1};
    struct SCase
    {
        const char* m_pszName;
        LumVector3 m_axis;
    };
    const SCase cases[] = {{"upright", {0, 1, 0}}, {"tilted", {1, 1, 0}}, {"sideways", {0, 0, 1}}, {"straight down", {0, -1, 0}}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        m_pShot->SetShotFrame(afCentre, Frame(c.m_axis), afBox);
        const LumMatrix4& view = m_pShot->m_matView;
        if (c.m_axis.y == 1.0f && c.m_axis.x == 0.0f)
        {
            LumMatrix4 translation;
            translation.Translate(LumVector3{-0.5f, -2.0f, 1.0f});
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(view.m_af[i], translation.m_af[i]) << i;
        }
        const float l = std::sqrt(c.m_axis.x * c.m_axis.x + c.m_axis.y * c.m_axis.y + c.m_axis.z * c.m_axis.z);
        const LumVector3 up = Direction(view, c.m_axis * (1.0f / l));
        EXPECT_NEAR(up.x, 0.0f, 1e-5f);
        EXPECT_NEAR(up.y, 1.0f, 1e-5f);
        EXPECT_NEAR(up.z, 0.0f, 1e-5f);
        // The node's position goes to the view origin.
        const LumVector3 o = Direction(view, {afCentre[0], afCentre[1], afCentre[2]}) + view.GetTranslation();
        EXPECT_NEAR(std::fabs(o.x) + std::fabs(o.y) + std::fabs(o.z), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(m_pShot->m_fZoom, 1.25f * std::sqrt(4.0f + 16.0f + 4.0f));
        EXPECT_TRUE(m_pShot->IsAutoFitPending());
    }
    const float afPoint[6] = {1, 1, 1, 1, 1, 1};
    m_pShot->SetShotFrame(afCentre, Frame({0, 1, 0}), afPoint);
    EXPECT_EQ(m_pShot->m_fZoom, 0.01f);
}

TEST_F(ShotMakerTest, FitAndZoomLimits)
{
    const float afCentre[3] = {0, 0, 0};
    const float afBox[6] = {-3, 0, -3, 3, 12, 3};
    m_pShot->SetShotFrame(afCentre, Frame({0, 1, 0}), afBox);
    const int nStored = m_owner.m_nStored;
    m_pShot->updateGL();
    EXPECT_GT(m_owner.m_nStored, nStored);
    EXPECT_FALSE(m_pShot->IsAutoFitPending());
    EXPECT_LE(m_pShot->m_fZoom, m_pShot->GetBaseZoom());
    EXPECT_GE(m_pShot->m_fZoom, 0.1f * m_pShot->GetBaseZoom() - 1e-6f);
    EXPECT_LT(m_pShot->m_fZoom, m_pShot->GetBaseZoom());  // the tree does not fill the framed box

    // Wheel notches: +120 x 1.12, -120 x 0.88; a huge turn towards the user keeps 0.01.
    const float fZoom = m_pShot->m_fZoom;
    auto wheel = [this](int nDelta) {
        QWheelEvent event(QPointF(50, 50), m_pShot->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, nDelta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_pShot.get(), &event);
    };
    wheel(120);
    EXPECT_NEAR(m_pShot->m_fZoom, fZoom * 1.12f, 1e-5f);
    wheel(-120);
    EXPECT_NEAR(m_pShot->m_fZoom, fZoom * 1.12f * 0.88f, 1e-5f);
    EXPECT_TRUE(m_pShot->IsUserMoved());
    wheel(-1200);
    EXPECT_EQ(m_pShot->m_fZoom, COpenGLShotMaker::kMinZoom);
    wheel(-5000);
    EXPECT_EQ(m_pShot->m_fZoom, COpenGLShotMaker::kMinZoom);
    // After the user moved the view a resize keeps it; a double click refits.
    m_pShot->resize(300, 300);
    Wait(50);
    EXPECT_EQ(m_pShot->m_fZoom, COpenGLShotMaker::kMinZoom);
    QTest::mouseDClick(m_pShot.get(), Qt::LeftButton);
    EXPECT_GT(m_pShot->m_fZoom, 0.1f * m_pShot->GetBaseZoom() - 1e-6f);

    // Without a model only the dot is drawn: the fit goes to its lower bound.
    m_pShot->m_pTreeModel = nullptr;
    m_pShot->SetShotFrame(afCentre, Frame({0, 1, 0}), afBox);
    m_pShot->updateGL();
    EXPECT_NEAR(m_pShot->m_fZoom, 0.1f * m_pShot->GetBaseZoom(), 1e-5f);
}

TEST_F(ShotMakerTest, TracedCardHugsTheDrawnPixels)
{
    // The sample grows along +Z: the trunk's frame has z up.
    const float afCentre[3] = {0, 0, 0};
    const float afBox[6] = {-4, -4, 0, 4, 4, 10};
    m_pShot->SetShotFrame(afCentre, Frame({0, 0, 1}), afBox);
    for (int eType : {0, 1})
    {
        SCOPED_TRACE(eType);
        SCutoutSettings settings;
        settings.m_eType = eType;
        settings.m_nCorners = 10;
        settings.m_nWidthSteps = settings.m_nHeightSteps = 6;
        settings.m_fPivotX = 0.0f;
        settings.m_fPivotY = -1.0f;
        m_pShot->SetCutoutSettings(true, settings);
        const LumImage* pImage = m_pShot->GetReadback();
        ASSERT_NE(pImage, nullptr);
        ASSERT_FALSE(m_pShot->GetCutout().m_mesh.m_vLods.empty());
        std::vector<LumVector3> points;
        std::vector<int> idx;
        m_pShot->GetCutout().GetResult(points, idx);
        ASSERT_FALSE(idx.empty());
        const int w = pImage->GetWidth(), h = pImage->GetHeight();
        int nOpaque = 0, nFar = 0;
        float fWorst = 0.0f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (pImage->GetPixels()[(static_cast<size_t>(y) * w + x) * 4 + 3] <= 10)
                    continue;
                ++nOpaque;
                const float px = 2.0f * x / w - 1.0f, py = 2.0f * y / h - 1.0f;
                float d = 1e9f;
                for (size_t i = 0; i + 2 < idx.size() && d > 0.0f; i += 3)
                {
                    const LumVector3 &a = points[idx[i]], &b = points[idx[i + 1]], &c = points[idx[i + 2]];
                    auto cross = [](float ax, float ay, float bx, float by) { return ax * by - ay * bx; };
                    const float c1 = cross(b.x - a.x, b.y - a.y, px - a.x, py - a.y);
                    const float c2 = cross(c.x - b.x, c.y - b.y, px - b.x, py - b.y);
                    const float c3 = cross(a.x - c.x, a.y - c.y, px - c.x, py - c.y);
                    if ((c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0))
                    {
                        d = 0.0f;
                        break;
                    }
                    for (const auto* e : {&a, &b, &c})
                        d = std::min(d, std::hypot(e->x - px, e->y - py));
                    for (int k = 0; k < 3; ++k)
                    {
                        const LumVector3& p = *(k == 0 ? &a : k == 1 ? &b : &c);
                        const LumVector3& q = *(k == 0 ? &b : k == 1 ? &c : &a);
                        const float ex = q.x - p.x, ey = q.y - p.y, l2 = ex * ex + ey * ey;
                        const float t = l2 > 0 ? std::min(1.0f, std::max(0.0f, ((px - p.x) * ex + (py - p.y) * ey) / l2)) : 0.0f;
                        d = std::min(d, std::hypot(p.x + t * ex - px, p.y + t * ey - py));
                    }
                }
                const float fPixels = d * 0.5f * static_cast<float>(std::max(w, h));
                fWorst = std::max(fWorst, fPixels);
                nFar += fPixels > 2.0f;
            }
        EXPECT_GT(nOpaque, 1000);
        // The trunk, the branches and the leaf clusters lie inside. The sample's leaves are single
        // scattered pixels: the shrink's early steps (tens of pixels) and the pixel walks between
        // row ends step over such a pixel when no edge crosses it, so a few of them may stay
        // outside; they stay below 1 % of the opaque pixels.
        EXPECT_LE(nFar, nOpaque / 100) << "worst " << fWorst << " pixels outside";
    }
    // With the card off nothing more is read back, yet the owner is told.
    const int nStored = m_owner.m_nStored;
    m_pShot->SetCutoutSettings(false, SCutoutSettings());
    EXPECT_GT(m_owner.m_nStored, nStored);
}

TEST_F(ShotMakerTest, ColourShotFile)
{
    const float afCentre[3] = {0, 0, 0};
    const float afBox[6] = {-3, 0, -3, 3, 12, 3};
    m_pShot->SetShotFrame(afCentre, Frame({0, 1, 0}), afBox);
    m_pShot->updateGL();
    m_pShot->m_nResolution = 128;
    const std::string path = (s_folder / "shot.tga").string();
    ASSERT_TRUE(m_pShot->SaveShot(path, 1));
    LumImage image;
    ASSERT_TRUE(image.Load(path));
    EXPECT_EQ(image.GetWidth(), 128);
    EXPECT_EQ(image.GetHeight(), 128);
    int nOpaque = 0;
    for (int i = 0; i < 128 * 128; ++i)
        nOpaque += image.GetPixels()[i * 4 + 3] > 10;
    EXPECT_GT(nOpaque, 50);
    EXPECT_LT(nOpaque, 128 * 128);
    // The passes without a renderer write nothing.
    EXPECT_FALSE(m_pShot->SaveShot((s_folder / "shot_Normal.tga").string(), 2));
    EXPECT_FALSE(std::filesystem::exists(s_folder / "shot_Normal.tga"));
}
