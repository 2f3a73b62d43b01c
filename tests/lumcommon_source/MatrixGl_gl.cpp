// The matrix operations against OpenGL and GLU acting on the current matrix: the same
// element order and the same product order, so a matrix goes to GL without rearranging.
#include <GL/glew.h>
#include <GL/glu.h>

#include <QtOpenGL/QGLWidget>

#include "lumcommon_source/LumMatrix4.h"
#include "tests/support/TestFixtures.h"

namespace {

struct SGlCase
{
    const char* m_pszName;
    void (*m_pfnOurs)(LumMatrix4&);
    void (*m_pfnGl)();
};

const SGlCase kGlCases[] = {
    {"rotation about X", [](LumMatrix4& m) { m.RotateAxisAngle({1, 0, 0}, 33); }, [] { glRotatef(33, 1, 0, 0); }},
    {"rotation about a unit axis", [](LumMatrix4& m) { m.RotateAxisAngle({0.6f, 0, 0.8f}, -70); },
     [] { glRotatef(-70, 0.6f, 0, 0.8f); }},
    {"translation", [](LumMatrix4& m) { m.Translate({1, -2, 3}); }, [] { glTranslatef(1, -2, 3); }},
    {"perspective", [](LumMatrix4& m) { m.Perspective(45, 1.25f, 0.5f, 200); }, [] { gluPerspective(45, 1.25, 0.5, 200); }},
    {"look-at with perpendicular up", [](LumMatrix4& m) { m.LookAt({4, 3, 0}, {0, 0, 0}, {0, 0, 1}); },
     [] { gluLookAt(4, 3, 0, 0, 0, 0, 0, 0, 1); }},
    {"multiplication by a matrix",
     [](LumMatrix4& m) {
         const float af[16] = {1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 5, 6, 7, 1};
         LumMatrix4 out;
         m.Multiply(out, LumMatrix4::FromArray(af));
         m = out;
     },
     [] {
         const float af[16] = {1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 5, 6, 7, 1};
         glMultMatrixf(af);
     }},
};

TEST(MatrixGlTest, OperationsActOnTheMatrixAsGlDoesOnTheCurrentMatrix)
{
    QGLWidget widget;
    widget.resize(16, 16);
    widget.show();
    widget.makeCurrent();
    ASSERT_TRUE(widget.isValid());
    glMatrixMode(GL_MODELVIEW);

    for (const SGlCase& c : kGlCases)
    {
        // Start from a matrix that is not the identity, so that the product order shows.
        LumMatrix4 ours;
        ours.RotateAxisAngle({0, 1, 0}, 20);
        ours.Translate({0.5f, 0.25f, -1});
        glLoadMatrixf(ours.Data());
        c.m_pfnOurs(ours);
        c.m_pfnGl();
        float afGl[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, afGl);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(ours[i], afGl[i], 1e-4f * (1.0f + std::fabs(afGl[i]))) << c.m_pszName << " element " << i;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
