// The geometry buffers through the GL side: the uploaded vertex buffer and immediate-mode
// drawing through generic attributes.
#include "lumcommon_source/LumGeometryBuffer.h"
#include "lumcommon_source/gl/LumGeometryBufferGl.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/TestFixtures.h"

namespace {

// Links a GLSL 120 program that passes a per-vertex colour through to the fragment. Positions go
// to clip space unchanged, so a coordinate of 0.8 lands at 80 % of the way to the view's edge
// whatever the matrices hold.
GLuint Program()
{
    const char* pszVertex =
        "#version 120\nattribute vec4 aPosition;\nattribute vec4 aColor;\nvarying vec4 vColor;\n"
        "void main() { vColor = aColor; gl_Position = aPosition; }\n";
    const char* pszFragment = "#version 120\nvarying vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &pszVertex, nullptr);
    glShaderSource(fs, 1, &pszFragment, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations take effect only at the next link, so both bindings must come before
    // glLinkProgram. The tests never tell the buffer which slots to use: 0 and 3 have to agree
    // with the ones its Render feeds.
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 3, "aColor");
    glLinkProgram(program);
    return program;
}

class GeometryBufferGlTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        // The widget comes before the install and before any GL call, because those need a
        // context. If the assertion fails, SetUp returns early and the test body is not run.
        m_pGl = std::make_unique<GlTestWidget>();
        ASSERT_TRUE(m_pGl->IsReady());
        LumInstallGeometryBufferGl();
        App().m_bUseGLBufferObjects = true;
    }
    void TearDown() override { LumGeometryBufferGl::Install(nullptr); }

    // A red triangle over the middle of the view, a yellow corner.
    static void FillTriangle(LumImmediateModeBuffer& buffer)
    {
        buffer.SetPositions({-0.8f, -0.8f, 0, 0.8f, -0.8f, 0, 0, 0.8f, 0}, 3);
        // Red sits in the lowest byte: 0xFF0000FF is opaque red and 0xFF00FFFF opaque yellow. The
        // yellow belongs to the third vertex, the tip at the top.
        buffer.SetColors({0xFF0000FFu, 0xFF0000FFu, 0xFF00FFFFu});
        buffer.SetIndices({0, 1, 2});
    }

    std::unique_ptr<GlTestWidget> m_pGl;
};

TEST_F(GeometryBufferGlTest, FinishVerticesUploadsOneStaticBufferThatGoesWithIt)
{
    // Declared outside the block so that the name can still be queried once the buffer object has
    // been destroyed.
    GLuint uiName = 0;
    {
        LumImmediateModeBuffer buffer(3);
        FillTriangle(buffer);
        buffer.FinishVertices();
        uiName = buffer.GetVertexBufferName();
        ASSERT_TRUE(glIsBuffer(uiName));
        GLint nSize = 0;
        glBindBuffer(GL_ARRAY_BUFFER, uiName);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &nSize);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Each vertex takes 16 bytes: three floats of position (12) and one packed colour (4).
        EXPECT_EQ(nSize, 3 * 16);
        EXPECT_EQ(buffer.GetVertexBufferBytes(), 3 * 16);
        EXPECT_TRUE(App().m_vRenderingFailures.empty());
    }
    EXPECT_FALSE(glIsBuffer(uiName));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GeometryBufferGlTest, RenderDrawsThroughTheGenericAttributes)
{
    const GLuint program = Program();
    glUseProgram(program);
    LumImmediateModeBuffer buffer(3);
    FillTriangle(buffer);
    unsigned char rgba[4] = {};

    EXPECT_TRUE(buffer.Render(0));  // points: the middle stays black
    glReadPixels(32, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], 0);

    EXPECT_TRUE(buffer.Render(6));  // 6 and every unknown kind: triangles
    glReadPixels(32, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_GT(rgba[0], 200);
    EXPECT_LT(rgba[2], 10);
    // In a 64 x 64 view, row 48 is at about y = 0.52, some 82 % of the way from base to tip, so
    // green is near 210. At row 20 it is only about 70.
    glReadPixels(32, 48, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_GT(rgba[1], 80) << "towards the yellow corner";

    glUseProgram(0);
    glDeleteProgram(program);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
