// Mesh render buffers drawn under Mesa, from buffer objects and from client memory.
#include <GL/glew.h>

#include <QtGui/QImage>

#include <cstring>
#include <memory>

#include "dadedor/3d_display_system/ShaderSources.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "tests/dadedor/3d_display_system/ShaderFixtures.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/TestFixtures.h"

namespace {

constexpr int kSize = 64;

// Vertices in clip space (the matrices are identity), normals leaning in different directions
// so the lighting varies across each face, and a pick id per skin.
CSkinVertex Vertex(float x, float y, float nx, float ny)
{
    CSkinVertex v;
    v.m_vPosition = LumVector3{x, y, 0.0f};
    v.m_vNormal = LumVector3{nx, ny, 0.8f};
    v.m_vTangent = LumVector3{1.0f, 0.0f, 0.0f};
    v.m_vBinormal = LumVector3{0.0f, 1.0f, 0.0f};
    v.m_uiColor = 0xFFFFFFFFu;
    return v;
}

void FillTriangles(CNodeSkin& skin)
{
    skin.CopyVertices({Vertex(-0.9f, -0.9f, -0.6f, 0.0f), Vertex(-0.1f, -0.9f, 0.6f, 0.0f),
                       Vertex(-0.5f, -0.1f, 0.0f, 0.6f), Vertex(-0.1f, -0.1f, 0.6f, 0.6f)});
    const uint32_t auiIndices[] = {0, 1, 2, 1, 3, 2};
    skin.ReserveIndices(6);
    std::memcpy(skin.m_pIndices, auiIndices, sizeof(auiIndices));
}

void FillQuads(CNodeSkin& skin)
{
    skin.CopyVertices({Vertex(0.1f, 0.1f, 0.0f, -0.6f), Vertex(0.9f, 0.1f, 0.6f, -0.6f), Vertex(0.9f, 0.9f, 0.6f, 0.6f),
                       Vertex(0.1f, 0.9f, -0.6f, 0.6f)});
    skin.CopyIndices({0, 1, 2, 3}, true);
}

class MeshRenderBufferGlTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pFolder = std::make_unique<ShaderFolder>();
        m_saved = g_ShaderConstants;
        ASSERT_TRUE(m_gl.IsReady());
        ClearShaderProgramCache();
        ASSERT_EQ(LinkRenderModeProgram(m_lit, "Default.fx", "#define MESH_GEOM\n#define SHADER_RENDER_MODE\n", false), 0);
        ASSERT_EQ(LinkRenderModeProgram(m_solid, "Default.fx", "#define MESH_GEOM\n#define SHADER_SOLID\n", false), 0);
        // Plain white colour map and flat normal map on units 0 and 1.
        const uint32_t auiTexels[2] = {0xFFFFFFFFu, 0xFFFF8080u};  // RGBA bytes: white; (128, 128, 255)
        glGenTextures(2, m_auiTextures);
        for (int i = 0; i < 2; ++i)
        {
            glBindTexture(GL_TEXTURE_2D, m_auiTextures[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &auiTexels[i]);
            BindTextureUnit(m_auiTextures[i], static_cast<uint32_t>(i), true, true);
        }
        CShaderConstants& cb = g_ShaderConstants;
        for (int m : {0, 2})
            for (int i = 0; i < 4; ++i)
                cb[16 * m + 5 * i] = 1.0f;  // identity M0 and M2
        cb[22 * 4 + 2] = -1.0f;                           // light straight down the view
        for (int i : {92, 93, 94})
            cb[i] = 0.15f;                                // ambient sky
        cb[104] = 1.0f;                                   // ambient intensity
        cb[105] = 0.9f, cb[106] = 0.6f, cb[107] = 0.3f;   // light colour
        cb[118] = cb[119] = cb[120] = 1.0f;               // colour constant
        cb[121] = 1.0f;                                   // opacity
        cb[147] = cb[148] = 1.0f;                         // texture-coordinate scale
        for (int b = 0; b < 10; ++b)                      // identity map blocks
            for (int i : {0, 5, 10, 15})
                cb[151 + 16 * b + i] = 1.0f;
        cb[363] = 1.0f, cb[364] = 1.0f, cb[365] = 0.0f, cb[366] = 1.0f;  // yellow draw colour
    }

    void TearDown() override
    {
        glDeleteTextures(2, m_auiTextures);
        UnbindShaderProgram();
        g_ShaderConstants = m_saved;
        App().m_bUseGLBufferObjects = false;
        ClearShaderProgramCache();
    }

    // Draws the buffers (faces lit, then edges in the draw colour) and reads the picture back.
    QImage Render(std::vector<CMeshRenderBuffer*> vBuffers, bool bUpload)
    {
        m_gl.ResetView();
        glDisable(GL_CULL_FACE);
        for (CMeshRenderBuffer* pBuffer : vBuffers)
        {
            if (bUpload)
                pBuffer->UploadIfBuffered();
            m_lit.Use();
            pBuffer->Draw();
            m_solid.Use();
            pBuffer->DrawEdges();
        }
        UnbindShaderProgram();
        glFinish();
        QImage image(kSize, kSize, QImage::Format_RGBA8888);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        return image.mirrored();
    }

    GlTestWidget m_gl{kSize, kSize};
    SRenderModeProgram m_lit, m_solid;
    GLuint m_auiTextures[2] = {0, 0};
    CShaderConstants m_saved;
    std::unique_ptr<ShaderFolder> m_pFolder;
};

TEST_F(MeshRenderBufferGlTest, TrianglesQuadsAndEdgesDrawTheSameFromBothMemories)
{
    const std::string reference = SYLVA_TEST_DATA_DIR "/images/display/mesh_buffer.png";
    for (bool bBuffered : {true, false})
    {
        SCOPED_TRACE(bBuffered ? "buffer objects" : "client memory");
        App().m_bUseGLBufferObjects = bBuffered;
        // Own arrays for the triangles; the quads drawn in place from their skin.
        CNodeSkin triangles, quads;
        FillTriangles(triangles);
        FillQuads(quads);
        CMeshRenderBuffer own(0, 0), attached(0, 0);
        own.AppendSkin(triangles, 0x00030201, false);
        attached.AttachSkin(&quads);
        EXPECT_TRUE(MatchesReferenceImage(Render({&own, &attached}, true), reference, 8, 0.01));
        EXPECT_EQ(own.m_uiVertexBuffer != 0, bBuffered);
        EXPECT_EQ(attached.m_uiElementBuffer != 0, bBuffered);
        EXPECT_NE(own.m_uiEdgeBuffer, 0u);  // edges always come from a buffer object
        EXPECT_TRUE(App().m_vRenderingFailures.empty());
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshRenderBufferGlTest, DrawBeforeAnyUploadUploadsFirst)
{
    // The memory setting switched to buffer objects while the program runs: no buffer exists yet.
    App().m_bUseGLBufferObjects = true;
    CNodeSkin triangles, quads;
    FillTriangles(triangles);
    FillQuads(quads);
    CMeshRenderBuffer own(0, 0), attached(0, 0);
    own.AppendSkin(triangles, 0, false);
    attached.AttachSkin(&quads);
    EXPECT_TRUE(MatchesReferenceImage(Render({&own, &attached}, false),
                                      SYLVA_TEST_DATA_DIR "/images/display/mesh_buffer.png", 8, 0.01));
    EXPECT_NE(own.m_uiVertexBuffer, 0u);
    EXPECT_NE(attached.m_uiVertexBuffer, 0u);
    // A later append makes the next draw upload the new contents.
    own.Clear();
    own.AppendSkin(quads, 0, false);
    const QImage image = Render({&own}, false);
    EXPECT_EQ(own.m_uiUploadedCounter, own.m_uiChangeCounter);
    EXPECT_NE(image.pixel(kSize * 3 / 4, kSize / 4), image.pixel(kSize / 4, kSize * 3 / 4));
}

TEST_F(MeshRenderBufferGlTest, LinesModeDrawsTheIndicesAsLines)
{
    App().m_bUseGLBufferObjects = true;
    CNodeSkin quads;
    FillQuads(quads);
    CMeshRenderBuffer buffer(0, 0);
    buffer.AppendSkin(quads, 0, false);
    buffer.m_bDrawAsLines = true;
    const QImage image = Render({&buffer}, true);
    EXPECT_EQ(buffer.m_uiEdgeBuffer, 0u);  // no edges in line mode
    // The centre of the quad stays black; the line from corner 0 to 1 is lit.
    EXPECT_EQ(qRed(image.pixel(kSize * 3 / 4, kSize / 4)), 0);
    int nLit = 0;
    for (int x = kSize / 2 + 4; x < kSize - 4; ++x)
        for (int y = kSize / 2 + 1; y < kSize - 1; ++y)
            nLit += qRed(image.pixel(x, kSize - 1 - y)) > 0 ? 1 : 0;
    EXPECT_GT(nLit, 0);
}

TEST_F(MeshRenderBufferGlTest, PickPassWritesThePickColourOrTheVertexIds)
{
    SRenderModeProgram depth;
    ASSERT_EQ(LinkRenderModeProgram(depth, "Default.fx", "#define MESH_GEOM\n#define SHADER_DEPTH\n", false), 0);
    CNodeSkin triangles;
    FillTriangles(triangles);
    CMeshRenderBuffer buffer(0, 0);
    buffer.AppendSkin(triangles, 0x00C08040, false);  // bytes 0x40, 0x80, 0xC0: the vertex pick index
    const struct
    {
        float m_afPick[4];
        QRgb m_expected;
    } kCases[] = {{{1.0f / 255, 2.0f / 255, 3.0f / 255, 0.0f}, qRgba(1, 2, 3, 255)},
                  {{1.0f, 1.0f, 1.0f, 1.0f}, qRgba(0x40, 0x80, 0xC0, 255)}};
    for (const auto& c : kCases)
    {
        for (int i = 0; i < 4; ++i)
            g_ShaderConstants[379 + i] = c.m_afPick[i];
        g_ShaderConstants[317] = 0.0f;  // not the shadow map
        m_gl.ResetView();
        depth.Use();
        buffer.Draw();
        UnbindShaderProgram();
        unsigned char aucPixel[4] = {};
        glReadPixels(kSize / 4, kSize / 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aucPixel);
        EXPECT_EQ(qRgba(aucPixel[0], aucPixel[1], aucPixel[2], aucPixel[3]), c.m_expected);
    }
}

TEST(MeshRenderBufferMessages, AllocationFailuresNameTheMegabytes)
{
    EXPECT_EQ(CMeshRenderBuffer::AllocationFailureText(GL_OUT_OF_MEMORY, 10485760),
              "OpenGL failed to allocate 10.0 MB of video RAM\n");
    EXPECT_EQ(CMeshRenderBuffer::AllocationFailureText(GL_OUT_OF_MEMORY, 32768u * 164u),
              "OpenGL failed to allocate 5.1 MB of video RAM\n");
    EXPECT_EQ(CMeshRenderBuffer::AllocationFailureText(GL_INVALID_VALUE, 4), "invalid value");
}

} // namespace
