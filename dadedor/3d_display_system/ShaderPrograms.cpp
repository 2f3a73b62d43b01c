// Compiling and linking the render-mode programs, and their cache.
#include <GL/glew.h>

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>

#include <cstdlib>
#include <map>

#include "dadedor/3d_display_system/ShaderSources.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/gl/LumShareGroup.h"

namespace {

// Builds one GL program per pair of mode file and defines, and keeps the finished ones in a cache
// for the current context's share group. LinkRenderModeProgram answers from the cache while the
// source files are unchanged; otherwise it compiles both stages, links them and stores the result.
// Its result codes are 0 for success, 1 for failure or retry and 2 for abort, the last two coming
// from the error dialog when reporting is on. ProgramVariantForBlock links reduced variants on
// first use and falls back to the full program. Compiling, linking and clearing need a current GL
// context.
struct SCachedProgram
{
    GLuint m_uiProgram = 0;
    GLint m_nLocation = -1;
    // The newest modification time among the watched source files, taken before the program was
    // compiled.
    QDateTime m_time;
    // Shared by everyone who gets this program from the cache, because uniform values live in the
    // GL program and not in its users.
    std::shared_ptr<SConstantUploadRecord> m_pUploaded;
};

using ProgramCache = std::map<std::string, SCachedProgram>;

// Program names belong to the share group of the context that linked them, so each group has
// its own cache (null: no current Qt context); a group's cache goes with the group. Freed at
// exit without deleting GL objects (the contexts are gone by then).
std::map<const void*, ProgramCache>& Caches()
{
    static auto* s_pCaches = new std::map<const void*, ProgramCache>();
    return *s_pCaches;
}

// The cache of the current context's share group.
ProgramCache& Cache()
{
    return LumShareGroupEntry(Caches());
}

// A missing file gives an invalid time, which the callers skip.
QDateTime ModificationTime(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).lastModified();
}

// The attached shaders have to be listed while the program still exists. Deleting one that is
// already marked for deletion does no harm.
void DeleteProgramAndShaders(GLuint uiProgram)
{
    GLuint auiShaders[10];
    GLsizei nCount = 0;
    glGetAttachedShaders(uiProgram, 10, &nCount, auiShaders);
    for (GLsizei i = 0; i < nCount; ++i)
        glDeleteShader(auiShaders[i]);
    glDeleteProgram(uiProgram);
}

std::string InfoLog(GLuint uiObject, bool bProgram)
{
    GLint nLength = 0;
    if (bProgram)
        glGetProgramiv(uiObject, GL_INFO_LOG_LENGTH, &nLength);
    else
        glGetShaderiv(uiObject, GL_INFO_LOG_LENGTH, &nLength);
    // The length includes the closing null, so 1 means an empty log.
    if (nLength <= 1)
        return std::string();
    std::string log(static_cast<size_t>(nLength), '\0');
    GLsizei nWritten = 0;
    if (bProgram)
        glGetProgramInfoLog(uiObject, nLength, &nWritten, &log[0]);
    else
        glGetShaderInfoLog(uiObject, nLength, &nWritten, &log[0]);
    // nWritten leaves out the closing null, so this drops it from the string.
    log.resize(static_cast<size_t>(std::max<GLsizei>(0, nWritten)));
    return log;
}

} // namespace

// On success uiShader is the caller's to delete; otherwise it is 0 and the result is 1 or 2.
// modeFile matters to the fragment stage only.
int CompileShaderStage(uint32_t& uiShader, bool bVertexStage, const std::string& defines,
                       const std::string& modeFile, bool bReport)
{
    uiShader = 0;
    const char* pszStage = bVertexStage ? "vs.fx" : "fs.fx";
    std::string text;
    if (const int nResult = ExpandShaderIncludes(StandardShaderFolder() + pszStage, text, bReport))
        return nResult;
    std::string modeText;
    if (!bVertexStage)
        if (const int nResult = ExpandShaderIncludes(RenderModeFolder() + modeFile, modeText, bReport))
            return nResult;
    const size_t uiPlace = text.find("[[RENDER_MODE]]");
    // 15 is the length of the marker [[RENDER_MODE]]; only its first occurrence is replaced. In a
    // vertex stage modeText is empty, so a marker there simply disappears.
    if (uiPlace != std::string::npos)
        text.replace(uiPlace, 15, modeText);

    const GLubyte* pVendor = glGetString(GL_VENDOR);
    const std::string source =
        AssembleShaderSource(pVendor != nullptr ? reinterpret_cast<const char*>(pVendor) : "", defines, text);

    const GLuint shader = glCreateShader(bVertexStage ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* pszSource = source.c_str();
    glShaderSource(shader, 1, &pszSource, nullptr);
    glCompileShader(shader);
    GLint nStatus = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &nStatus);
    if (nStatus)
    {
        uiShader = shader;
        return 0;
    }
    int nResult = 1;
    if (bReport)
    {
        std::string message = FormatString("Failed to compile [%s]", pszStage);
        // The log belongs to the shader object, so it is read before the shader is deleted below.
        const std::string log = InfoLog(shader, false);
        if (!log.empty())
            message += ": " + log;
        nResult = ShowShaderErrorDialog(message, source);
    }
    glDeleteShader(shader);
    return nResult;
}

int LinkRenderModeProgram(SRenderModeProgram& program, const std::string& modeFile, const std::string& defines,
                          bool bReport)
{
    // Also drops any variants attached earlier; program is valid again only when the result is 0.
    program = SRenderModeProgram();
    const std::string standard = StandardShaderFolder();
    // The files whose edits make a cached program stale. A further standard header has to be added
    // here for its edits to count.
    const QDateTime aTimes[5] = {ModificationTime(RenderModeFolder() + modeFile), ModificationTime(standard + "fs.fx"),
                                 ModificationTime(standard + "vs.fx"), ModificationTime(standard + "math.h"),
                                 ModificationTime(standard + "wind.h")};
    QDateTime newest;
    for (const QDateTime& time : aTimes)
        if (time.isValid() && (!newest.isValid() || time > newest))
            newest = time;

    // The defines are part of the key, so a reduced variant gets an entry of its own beside the
    // full program.
    const std::string key = modeFile + defines;
    auto found = Cache().find(key);
    if (found != Cache().end())
    {
        bool bStale = false;
        // One file newer than the stored time is enough: an entry stored with 10:00 is kept while
        // all files are at 10:00 or earlier, and rebuilt once one reads 10:05.
        for (const QDateTime& time : aTimes)
            bStale = bStale || (time.isValid() && found->second.m_time < time);
        if (!bStale)
        {
            program.m_uiProgram = found->second.m_uiProgram;
            program.m_nConstantsLocation = found->second.m_nLocation;
            program.m_pUploaded = found->second.m_pUploaded;
            return 0;
        }
        DeleteProgramAndShaders(found->second.m_uiProgram);
        Cache().erase(found);
    }

    uint32_t uiVertex = 0, uiFragment = 0;
    if (const int nResult = CompileShaderStage(uiVertex, true, defines, modeFile, bReport))
        return nResult;
    if (const int nResult = CompileShaderStage(uiFragment, false, defines, modeFile, bReport))
    {
        // The vertex shader is not attached to a program yet, so nothing else would free it.
        glDeleteShader(uiVertex);
        return nResult;
    }

    const GLuint uiProgram = glCreateProgram();
    glAttachShader(uiProgram, uiVertex);
    glAttachShader(uiProgram, uiFragment);
    // Attribute locations take effect at link time, so they are bound before glLinkProgram; the
    // samplers are uniforms and can be set only after it.
    BindShaderAttributes(uiProgram);
    glLinkProgram(uiProgram);
    GLint nLinked = 0;
    glGetProgramiv(uiProgram, GL_LINK_STATUS, &nLinked);
    // The program keeps its shaders until it is deleted.
    glDeleteShader(uiVertex);
    glDeleteShader(uiFragment);

    int nResult = 0;
    if (nLinked)
    {
        BindShaderSamplers(uiProgram);
        const GLint nLocation = glGetUniformLocation(uiProgram, "CB");
        // GL gives -1 for a uniform that is missing or that the linked program does not use, so a
        // mode that never reads CB fails here even though it links.
        if (nLocation >= 0)
        {
            program.m_uiProgram = uiProgram;
            program.m_nConstantsLocation = nLocation;
            program.m_pUploaded = MakeConstantUploadRecord();
            // Storing the time read before compiling means that an edit made during the build
            // still counts as newer at the next call.
            Cache()[key] = SCachedProgram{uiProgram, nLocation, newest, program.m_pUploaded};
            return 0;
        }
        nResult = bReport ? ShowShaderErrorDialog("Could not find uniform location \"CB\" in linked program.",
                                                  std::string())
                          : 1;
    }
    else if (bReport)
    {
        std::string message = FormatString("Failed to link render mode [%s]", modeFile.c_str());
        const std::string log = InfoLog(uiProgram, true);
        if (!log.empty())
            message += ": " + log;
        nResult = ShowShaderErrorDialog(message, std::string());
    }
    else
    {
        nResult = 1;
    }
    glDeleteProgram(uiProgram);
    program = SRenderModeProgram();
    return nResult;
}

// Result 1 tries again, reading the files anew, so a shader can be corrected on disk while the
// error dialog is open. Result 2 ends the process.
void LinkRenderModeProgramOrExit(SRenderModeProgram& program, const std::string& modeFile,
                                 const std::string& defines)
{
    int nResult = 0;
    do
        nResult = LinkRenderModeProgram(program, modeFile, defines, true);
    while (nResult == 1);
    if (nResult == 2)
        std::exit(-1);
}

// The reduced forms of one program, linked as they are needed. The index is a set of three bits:
// leaving out bits 0 and 2 selects entry 5.
struct SProgramVariants
{
    std::string m_sModeFile;
    std::string m_sDefines;
    // By the bits left out; entry 0 stays empty (the program itself).
    SRenderModeProgram m_aPrograms[8];
    // Marks failed attempts too, so that a variant that does not link is not compiled again at
    // every use.
    bool m_abTried[8] = {};
};

// Call this after a successful link, since linking resets the program and its variants with it. An
// invalid program gets none.
void AttachProgramVariants(SRenderModeProgram& program, const std::string& modeFile, const std::string& defines)
{
    if (!program.IsValid())
        return;
    auto pVariants = std::make_shared<SProgramVariants>();
    pVariants->m_sModeFile = modeFile;
    pVariants->m_sDefines = defines;
    program.m_pVariants = std::move(pVariants);
}

const SRenderModeProgram& ProgramVariantForBlock(const SRenderModeProgram& program)
{
    SProgramVariants* pVariants = program.m_pVariants.get();
    // The choice depends on the global g_ShaderConstants, which must already hold the values of
    // the block about to be drawn. The mask keeps the index within the eight entries.
    const uint32_t uiBits = pVariants != nullptr ? ProgramCodeLeftOut(g_ShaderConstants) & 7u : 0u;
    if (uiBits == 0)
        return program;
    SRenderModeProgram& variant = pVariants->m_aPrograms[uiBits];
    if (!pVariants->m_abTried[uiBits])
    {
        pVariants->m_abTried[uiBits] = true;
        // Linked without reporting: a variant that fails shows no dialog, and the full program is
        // used in its place.
        LinkRenderModeProgram(variant, pVariants->m_sModeFile,
                              pVariants->m_sDefines + ProgramCodeLeftOutDefines(uiBits), false);
    }
    // The reference points into the variant set or at the argument, so it lasts no longer than
    // they do.
    return variant.IsValid() ? variant : program;
}

// Call this with a context of the share group that linked the programs, as their names have no
// meaning in another group.
void ClearShaderProgramCache()
{
    for (auto& entry : Cache())
        DeleteProgramAndShaders(entry.second.m_uiProgram);
    Caches().clear();
}

// Counts the current share group's programs only, variants included.
size_t ShaderProgramCacheSize()
{
    return Cache().size();
}
