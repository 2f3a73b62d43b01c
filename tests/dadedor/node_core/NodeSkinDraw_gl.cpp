// The debug drawings of a node mesh: the generic attribute numbers a shader binds, the colour
// byte order, and the colours of the vertex-frame lines.
#include <GL/glew.h>

#include <QtOpenGL/QGLWidget>

#include "dadedor/node_core/NodeSkin.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

// Draws tiny meshes into a 64 x 64 window and reads single pixels back to check where and in which
// colour they land. SetUp makes the context current and clears to opaque black, so an untouched
// pixel reads 0, 0, 0, 255. Each test then fills a skin, draws it, waits with glFinish and
// compares pixels.
class NodeSkinDrawTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        QGLFormat format;
        format.setDepthBufferSize(24);
        m_pWidget = std::make_unique<QGLWidget>(format);
        m_pWidget->resize(64, 64);
        m_pWidget->show();
        m_pWidget->makeCurrent();
        ASSERT_TRUE(m_pWidget->isValid());
        // GLEW looks up its entry points in the current context, so makeCurrent has to come first,
        // and this switch counts only if it is set before glewInit.
        glewExperimental = GL_TRUE;
        ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
    }
    // Window coordinates start at the bottom left, so y grows upwards as it does in clip space.
    std::array<int, 4> Pixel(int x, int y)
    {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    std::unique_ptr<QGLWidget> m_pWidget;
};

// A compile error shows up as a failed link, which the test asserts.
GLuint Compile(GLenum type, const char* pszSource)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &pszSource, nullptr);
    glCompileShader(shader);
    return shader;
}

TEST_F(NodeSkinDrawTest, PointsCarryTheAttributeLayout)
{
    // Position from attribute 0, colour from attribute 11 (normalised bytes), and attribute 6
    // (the first wind group) must arrive too: green is its third float.
    const char* pszVertex =
        "#version 120\n"
        "attribute vec4 aPosition;\n"
        "attribute vec4 aWind;\n"
        "attribute vec4 aColor;\n"
        "varying vec4 vColor;\n"
        "void main() { gl_Position = vec4(aPosition.xy, 0.0, 1.0); gl_PointSize = 3.0;\n"
        "  vColor = vec4(aColor.r, aWind.z, aColor.b, aPosition.w); }\n";
    const char* pszFragment =
        "#version 120\n"
        "varying vec4 vColor;\n"
        "void main() { gl_FragColor = vColor; }\n";
    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, pszVertex));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, pszFragment));
    // Attribute locations take effect at the next link, so they are bound before glLinkProgram.
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 6, "aWind");
    glBindAttribLocation(program, 11, "aColor");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    glUseProgram(program);
    // Without this the shader's gl_PointSize is ignored. The first vertex lands on (16, 16), a
    // pixel corner, and a point 3 wide reaches from 14.5 to 17.5, which covers the centre of the
    // pixel read there.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);

    CNodeSkin skin;
    skintest::MakeSkin(skin, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}, {0, 1, 2});
    const uint32_t colours[3] = {0xFF0000FFu, 0xFFFF0000u, 0xFF000080u};  // bytes R, G, B, A
    for (uint32_t i = 0; i < 3; ++i)
    {
        skin.m_pVertices[i].m_uiColor = colours[i];
        // The three vertices get 0, 0.5 and 1, which come back as green 0, about 128 and 255. Half
        // of 255 is 127.5 and may round either way, hence the tolerance of 1.
        skin.m_pVertices[i].m_afWindData[2] = 0.5f * float(i);
        skin.m_pVertices[i].m_fOcclusion = 1.0f;
    }
    skin.DrawPoints();
    glFinish();
    glUseProgram(0);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    const std::array<int, 4> p0 = Pixel(16, 16), p1 = Pixel(48, 16), p2 = Pixel(32, 48);
    EXPECT_EQ(255, p0[0]);
    EXPECT_EQ(0, p0[1]);
    EXPECT_EQ(0, p0[2]);
    EXPECT_EQ(0, p1[0]);
    EXPECT_NEAR(128, p1[1], 1);
    EXPECT_EQ(255, p1[2]);
    EXPECT_EQ(128, p2[0]);
    EXPECT_EQ(255, p2[1]);
    glDeleteProgram(program);
}

TEST_F(NodeSkinDrawTest, VertexFramesInTheirColours)
{
    CNodeSkin skin;
    skintest::MakeSkin(skin, {{0.05f, 0.05f, 0}}, {0, 0, 0});  // window (33.6, 33.6), off pixel borders
    skin.m_pVertices[0].m_vNormal = {0, 1, 0};
    skin.m_pVertices[0].m_vTangent = {1, 0, 0};
    // Tangent and binormal point in opposite directions, so the three lines leave the vertex on
    // separate sides and no colour covers another.
    skin.m_pVertices[0].m_vBinormal = {-1, 0, 0};
    // One unit is 32 pixels here. The normal runs 25.6 pixels up from 33.6 to 59.2, so row 50 is
    // blue and row 62 stays black. The other two run 12.8 pixels, to 46.4 on the right and 20.8 on
    // the left, past the columns 40 and 27 that are read.
    skin.DrawVertexFrames(1.6f, false, nullptr, false);  // normal 0.8 long, the others 0.4
    glFinish();
    EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), Pixel(33, 50)) << "normal in blue";
    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), Pixel(40, 33)) << "tangent in red";
    EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), Pixel(27, 33)) << "binormal in green";
    EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), Pixel(33, 62)) << "the normal ends at 0.8";
}

}  // namespace
