// The GL context the program relies on: depth 24, stencil 8, GLEW, GLSL 120 with the
// 152-vector constant block, and a pixel read back.
#include <GL/glew.h>

#include <QtOpenGL/QGLWidget>

#include "tests/support/TestFixtures.h"

namespace {

// The shader name is returned even when compiling fails; the failure shows only as text appended
// to the log. Since a success adds nothing, one check for an empty log covers every shader
// compiled with it.
GLuint Compile(GLenum type, const char* source, std::string& log)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
        log += buffer;
    }
    return shader;
}

TEST(GlContextTest, ProgramWithConstantBlockDrawsAndReadsBack)
{
    QGLFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setDoubleBuffer(true);
    QGLWidget widget(format);
    widget.resize(64, 64);
    // Shown and made current before any GL call. Pixels of a window that is not on screen may have
    // undefined contents, which would spoil the read back below.
    widget.show();
    widget.makeCurrent();
    ASSERT_TRUE(widget.isValid());
    EXPECT_GE(widget.format().depthBufferSize(), 24);
    EXPECT_GE(widget.format().stencilBufferSize(), 8);

    // Must be set before glewInit, which then loads entry points even if the driver does not
    // advertise their extensions. GLEW_VERSION_2_1 means nothing until glewInit has run.
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    ASSERT_TRUE(GLEW_VERSION_2_1) << glGetString(GL_VERSION);
    GLint components = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
    // The limit counts single floats: 152 vectors of 4 make 608.
    EXPECT_GE(components, 608);

    // The term with CB[151] refers to the last vector of the block but adds zero, so the quad does
    // not move. Both stages declare the same array, which the link merges into one uniform.
    const char* vertexSource =
        "#version 120\n"
        "uniform vec4 CB[152];\n"
        "void main() { gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0) + CB[151] * 0.0; }\n";
    const char* fragmentSource =
        "#version 120\n"
        "uniform vec4 CB[152];\n"
        "void main() { gl_FragColor = CB[7]; }\n";
    std::string log;
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    ASSERT_TRUE(log.empty()) << log;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    // Vector 7 starts at float 28, so red is element 28 and alpha element 31. All the others stay
    // 0.
    std::vector<float> constants(152 * 4, 0.0f);
    constants[7 * 4 + 0] = 1.0f;  // red
    constants[7 * 4 + 3] = 1.0f;
    // glUniform4fv writes to the program in use, so this has to come before the upload. The count
    // passed there is in vectors, not floats.
    glUseProgram(program);
    const GLint location = glGetUniformLocation(program, "CB");
    ASSERT_GE(location, 0);
    glUniform4fv(location, 152, constants.data());

    glViewport(0, 0, 64, 64);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Half the view in each direction: pixels 16 to 48 of 64. The centre read at (32, 32) is
    // inside, while (2, 2) keeps the blue clear colour.
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    // The buffers are not swapped before reading: in a double-buffered context both drawing and
    // glReadPixels use the back buffer by default.
    glFinish();

    unsigned char centre[4] = {};
    unsigned char corner[4] = {};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[2], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
}

} // namespace
