// The node's drawing defaults. Needs a current GL context; kept apart from the compute code.
#include <GL/gl.h>

#include "dadedor/node_core/Node.h"

void CNode::BindGeneratorIcon()
{
    // One 4x4 white texture for every kind without an icon of its own, made on first use.
    static GLuint s_uiTexture = 0;
    if (s_uiTexture == 0)
    {
        const unsigned char aucWhite[4 * 4 * 4] = {
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &s_uiTexture);
        glBindTexture(GL_TEXTURE_2D, s_uiTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, aucWhite);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, s_uiTexture);
}
