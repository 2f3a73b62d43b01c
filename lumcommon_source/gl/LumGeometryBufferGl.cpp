/*
 * Uploads vertex data into static GL buffers and draws indexed vertices one at a time in immediate
 * mode. LumInstallGeometryBufferGl registers the single implementation object, through which the
 * framework's geometry buffers reach these calls.
 */
#include "lumcommon_source/gl/LumGeometryBufferGl.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumGeometryBuffer.h"

namespace {

GLenum PrimitiveOfKind(int32_t nKind)
{
    switch (nKind)
    {
    case 0:
        return GL_POINTS;
    case 1:
        return GL_LINE_STRIP;
    case 2:
        return GL_LINE_LOOP;
    case 3:
        return GL_LINES;
    case 4:
        return GL_TRIANGLE_STRIP;
    case 5:
        return GL_TRIANGLE_FAN;
    case 7:
        return GL_QUAD_STRIP;
    case 8:
        return GL_QUADS;
    // Kind 6 and every unlisted value draw as separate triangles.
    default:
        return GL_TRIANGLES;
    }
}

void Attribute(GLuint uiIndex, int32_t nSize, const float* p)
{
    switch (nSize)
    {
    case 1:
        glVertexAttrib1fv(uiIndex, p);
        break;
    case 2:
        glVertexAttrib2fv(uiIndex, p);
        break;
    case 3:
        glVertexAttrib3fv(uiIndex, p);
        break;
    // Any size other than 1, 2 or 3 is read as four floats, so the array must hold that many per
    // vertex.
    default:
        glVertexAttrib4fv(uiIndex, p);
        break;
    }
}

class CGeometryBufferGl : public LumGeometryBufferGl
{
public:
    uint32_t UploadVertexBuffer(const void* pData, size_t nBytes, std::string& sFailure) override
    {
        GLuint uiName = 0;
        glGenBuffers(1, &uiName);
        glBindBuffer(GL_ARRAY_BUFFER, uiName);
        // Fetches an error already pending before the allocation, so that it is not taken for a
        // failure of the upload.
        const GLenum eBefore = glGetError();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(nBytes), pData, GL_STATIC_DRAW);
        const GLenum eAfter = glGetError();
        if (eAfter != eBefore)
        {
            if (eAfter == GL_OUT_OF_MEMORY)
                sFailure = FormatString("OpenGL failed to allocate %.1f MB of video RAM\n",
                                        static_cast<double>(nBytes) / 1048576.0);
            else
                sFailure = reinterpret_cast<const char*>(gluErrorString(eAfter));
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // The name is returned after a failure as well; a filled sFailure is what tells the
        // caller, who still has a buffer to delete.
        return uiName;
    }

    void DeleteBuffer(uint32_t uiName) override
    {
        if (glIsBuffer(uiName))
            glDeleteBuffers(1, &uiName);
    }

    // Empty normal, colour and texture-coordinate arrays are skipped, while the position array is
    // required. Indices are not checked, so each must lie within every array that is not empty.
    void DrawImmediate(int32_t nKind, const SLumVertexArrays& a, const std::vector<int32_t>& vIndices) override
    {
        glBegin(PrimitiveOfKind(nKind));
        for (int32_t b : vIndices)
        {
            const size_t i = static_cast<size_t>(b);
            for (int j = 0; j < 8; ++j)
                if (!a.m_apTexCoords[j]->empty())
                {
                    const int32_t nSize = a.m_anTexCoordSizes[j];
                    // The offset counts floats: index 5 in a set of size 2 starts at float 10.
                    Attribute(8 + j, nSize, a.m_apTexCoords[j]->data() + i * nSize);
                }
            if (!a.m_pNormals->empty())
                glVertexAttrib3fv(2, a.m_pNormals->data() + 3 * i);
            if (!a.m_pColors->empty())
            {
                // Red is in the lowest byte and alpha in the highest: 0xFF000080 gives red
                // 128/255, about 0.5, no green or blue, and alpha 1.
                const uint32_t c = (*a.m_pColors)[i];
                glVertexAttrib4f(3, (c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f,
                                 (c >> 24) / 255.0f);
            }
            // The position goes last because writing attribute 0 between glBegin and glEnd emits
            // the vertex with the attributes set so far.
            Attribute(0, a.m_nCoordSize, a.m_pCoords->data() + i * a.m_nCoordSize);
        }
        glEnd();
    }
};

} // namespace

void LumInstallGeometryBufferGl()
{
    // Static, because the installed pointer is used long after this function returns.
    static CGeometryBufferGl s_gl;
    LumGeometryBufferGl::Install(&s_gl);
}
