/*
 * Compiles triangle meshes into OpenGL display lists: the loader reads a model file, has the list
 * built from its first level and returns the list name, or reports the failure and returns a list
 * with nothing in it.
 */
#include <GL/glew.h>

#include "dadedor/assets/MeshFiles.h"
#include "lumcommon_source/LumSysApp.h"

uint32_t SMeshLod::BuildDisplayList() const
{
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (uint32_t i : m_vIndices)
    {
        if (i >= m_vVertices.size())
            continue;
        const SMeshVertex& v = m_vVertices[i];
        glNormal3fv(v.m_afNormal);
        glTexCoord2fv(v.m_afTexcoord);
        glVertex3fv(v.m_afPosition);
    }
    glEnd();
    glEndList();
    return list;
}

uint32_t LoadModelDisplayList(const std::string& fileName)
{
    SMeshAsset mesh;
    if (ReadMeshVertexFile(fileName, mesh))
        return mesh.m_vLods[0].BuildDisplayList();
    LumSysApp::PrintMessage("<error>Failed to load model '%s'.\n", fileName.c_str());
    // An empty list still gives the caller a name to call, which draws nothing.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    return list;
}
