// Forces drawn into a test widget: the force models and indicators of the types, the mesh of a
// mesh force with and without its material, and the attenuation rings.
#include <GL/glew.h>

#include <QtGui/QImage>

#include <memory>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/scene_objects/ForceTestMeshes.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/TestFixtures.h"

namespace {

// The widget, the viewport and the read-back share this side, so a frame is 128 * 128 * 4 = 65536
// bytes. A widget of another size would not match the buffer that Draw fills.
constexpr int kSide = 128;

class ForceDrawTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        App().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/samples";
        m_pModel = std::make_unique<CTreeModel>();
        // The force models span -18 .. 18: this screen scale maps them onto the frame.
        m_view.m_fIconSize = 1.0f / (18.0f * 0.015f);
        m_view.m_anViewport[2] = m_view.m_anViewport[3] = kSide;
        // The camera looks down -Z with X to the right and Y up, matching the axes of the
        // projection in Draw.
        m_view.m_vecRight = {1.0f, 0.0f, 0.0f};
        m_view.m_vecUp = {0.0f, 1.0f, 0.0f};
        m_view.m_vecViewDirection = {0.0f, 0.0f, -1.0f};
    }
    CForceObject* Make(int nType)
    {
        CForceObject* pForce = ObjectManager::CreateForce(m_pModel.get(), nType);
        pForce->Refresh();
        return pForce;
    }
    // Renders one frame and returns it as RGBA bytes, bottom row first. Pass 0 is the opaque pass,
    // pass 1 the transparent one.
    std::vector<unsigned char> Draw(GlTestWidget& widget, CForceObject& force, bool bPick, int nPass)
    {
        widget.ResetView();
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        // glOrtho multiplies the current matrix, so this counts on ResetView leaving an identity
        // projection. One unit covers 64 pixels.
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        force.Render(0, bPick, &m_view, nPass);
        std::vector<unsigned char> pixels(kSide * kSide * 4);
        // A row is 128 * 4 = 512 bytes, a multiple of the default pack alignment of 4, so the rows
        // arrive without padding.
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // Counts pixels with any colour and ignores alpha, so the background has to be pure black for
    // a count of 0.
    static int Lit(const std::vector<unsigned char>& pixels)
    {
        int n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            n += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0 ? 1 : 0;
        return n;
    }
    // Both pictures must have the same size, because b is read with the indices of a. A difference
    // of one step in a single channel counts.
    static int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            n += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
        return n;
    }
    static void Save(const std::vector<unsigned char>& pixels, const char* pszName)
    {
        QImage image(pixels.data(), kSide, kSide, QImage::Format_RGBA8888);
        // OpenGL delivers the bottom row first and QImage expects the top row first, hence the
        // flip. The result of save is not checked, so the picture is only an aid for the eye.
        image.mirrored().save(QString::fromUtf8("/tmp/") + QString::fromUtf8(pszName));
    }

    std::unique_ptr<CTreeModel> m_pModel;
    SViewParameters m_view;
};

TEST_F(ForceDrawTest, EveryTypeDrawsItsModelAndATypeChangeReplacesIt)
{
    GlTestWidget widget(kSide, kSide);
    ASSERT_TRUE(widget.IsReady());
    // One force object goes through all the types, so a model kept from the previous type would
    // make neighbouring pictures too alike.
    CForceObject* pForce = Make(CForceObject::FORCE_DIRECTION);
    std::vector<std::vector<unsigned char>> vPictures;
    for (int nType = 0; nType < CForceObject::FORCE_TYPE_COUNT; ++nType)
    {
        // Skipping a type shifts the later pictures, so an index into vPictures equals the type
        // number only below FORCE_MESH.
        if (nType == CForceObject::FORCE_MESH)
            continue;
        pForce->SetForceType(nType);
        pForce->Refresh();
        vPictures.push_back(Draw(widget, *pForce, false, 0));
        EXPECT_GT(Lit(vPictures.back()), 100) << CForceObject::ForceTypeName(nType);
        EXPECT_EQ(App().AllText().find("Failed to load model"), std::string::npos) << CForceObject::ForceTypeName(nType);
    }
    Save(vPictures[0], "force_direction.png");
    Save(vPictures[1], "force_magnet.png");
    // Direction and Magnet look different; so do Magnet and Gnarl.
    EXPECT_GT(Differing(vPictures[0], vPictures[1]), 200);
    EXPECT_GT(Differing(vPictures[1], vPictures[2]), 200);
    // The box follows the on-screen size of the model.
    EXPECT_NEAR(pForce->GetBoundingBox().m_vecMax.x, 1.0f, 1e-4f);
}

TEST_F(ForceDrawTest, MeshForceShellOnlyWithoutAnIncludedMaterial)
{
    GlTestWidget widget(kSide, kSide);
    ASSERT_TRUE(widget.IsReady());
    // Seen face on, the cube covers 64 * 64 = 4096 pixels while its outline has only about 250, so
    // the limit of 1000 tells filled from edges.
    const int32_t nMesh = AddCubeMesh(*m_pModel, 0.5f);
    CForceObject* pForce = Make(CForceObject::FORCE_MESH);
    pForce->FindProperty("Mesh:Mesh")->SetInt(nMesh);
    pForce->Refresh();

    // Without a material: edges in the opaque pass, the translucent shell in the transparent one.
    EXPECT_GT(Lit(Draw(widget, *pForce, false, 0)), 50);
    EXPECT_GT(Lit(Draw(widget, *pForce, false, 1)), 1000);

    // Included with a material: drawn filled in the opaque pass, no shell.
    pForce->FindProperty("Mesh:Include in model")->SetBool(true);
    pForce->Refresh();
    CAssets& assets = m_pModel->GetAssets();
    // AddMaterial returns an index into the list, while the property below takes the material's
    // ID.
    const int32_t nBark = assets.GetMaterials()[assets.AddMaterial("Bark", -1)].m_nID;
    m_pModel->RefreshMaterialChoices(false, false);
    pForce->FindProperty("Mesh:Material:Material")->SetInt(nBark);
    // Without this state the two counts below would measure the shell case again.
    ASSERT_TRUE(pForce->IsIncludedWithMaterial());
    EXPECT_GT(Lit(Draw(widget, *pForce, false, 0)), 1000);
    EXPECT_EQ(Lit(Draw(widget, *pForce, false, 1)), 0);
}

TEST_F(ForceDrawTest, RingsShowOnlyWhenTheIndicatorSaysSo)
{
    GlTestWidget widget(kSide, kSide);
    ASSERT_TRUE(widget.IsReady());
    CForceObject* pForce = Make(CForceObject::FORCE_MAGNET);
    // Under the "Selected" setting a selected force shows its rings, which would spoil the plain
    // picture.
    pForce->SetSelected(false);
    pForce->FindProperty("Force:Indicator scale")->SetFloat(0.2);
    pForce->FindProperty("Attenuation:Type")->SetInt(CForceObject::ATTENUATION_LINEAR);
    // The outer distance of 0.9 stays inside the frame's half width of 1, and the falloff of 0.3
    // puts the inner distance at 0.6.
    pForce->FindProperty("Attenuation:Distance")->SetFloat(0.9);
    pForce->FindProperty("Attenuation:Falloff distance")->SetFloat(0.3);
    pForce->Refresh();
    const std::vector<unsigned char> plain = Draw(widget, *pForce, false, 0);
    pForce->FindProperty("Attenuation:Indicator")->SetRawInt(1);  // Always
    const std::vector<unsigned char> rings = Draw(widget, *pForce, false, 0);
    Save(rings, "force_rings.png");
    EXPECT_GT(Differing(plain, rings), 200);
    // The indicator is still "Always", so only the missing attenuation can hide the rings, and the
    // picture must equal the plain one exactly.
    pForce->FindProperty("Attenuation:Type")->SetInt(CForceObject::ATTENUATION_NONE);
    EXPECT_EQ(Differing(plain, Draw(widget, *pForce, false, 0)), 0);
}

}  // namespace
