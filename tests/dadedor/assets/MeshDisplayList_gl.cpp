// Icon models compiled into display lists, drawn into a small framebuffer.
#include <GL/glew.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtOpenGL/QGLWidget>

#include "dadedor/assets/MeshFiles.h"
#include "tests/support/TestFixtures.h"

namespace {

class MeshDisplayListTest : public SylvaTest {};

TEST_F(MeshDisplayListTest, IconModelsDrawAndMissingOnesGiveAnEmptyList)
{
    // The widget supplies the OpenGL context. It must be current before the model is loaded, since
    // display lists are created in the current context.
    QGLWidget widget;
    widget.resize(32, 32);
    widget.show();
    widget.makeCurrent();
    ASSERT_TRUE(widget.isValid());

    QTemporaryDir dir;
    QFile file(dir.filePath("icon.vxm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One triangle covering the lower left half of the view.
    file.write("1\n-1 -1 0 0 0 1 0 0\n1 -1 0 0 0 1 1 0\n-1 1 0 0 0 1 0 1\n");
    // Closing writes out the buffered text before the loader opens the file by name.
    file.close();

    const GLuint list = LoadModelDisplayList(dir.filePath("icon.vxm").toStdString());
    ASSERT_TRUE(glIsList(list));
    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    glCallList(list);
    glFinish();
    // Pixel (4, 4) lies near (-0.72, -0.72) in the view, inside the triangle, and pixel (28, 28)
    // near (0.78, 0.78), beyond its slanted edge.
    unsigned char lowerLeft[4] = {}, upperRight[4] = {};
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, lowerLeft);
    glReadPixels(28, 28, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, upperRight);
    EXPECT_EQ(lowerLeft[0], 255);
    EXPECT_EQ(upperRight[0], 0);
    EXPECT_EQ(App().AllText(), "");

    // A failed load still yields a list name of its own, so a caller can draw or delete it like
    // any other; the failure shows only in the message.
    const GLuint missing = LoadModelDisplayList(dir.filePath("missing.vxm").toStdString());
    EXPECT_TRUE(glIsList(missing));
    EXPECT_NE(missing, list);
    EXPECT_EQ(App().AllText(), "<error>Failed to load model '" + dir.filePath("missing.vxm").toStdString() + "'.\n");
    glDeleteLists(list, 1);
    glDeleteLists(missing, 1);
}

} // namespace
