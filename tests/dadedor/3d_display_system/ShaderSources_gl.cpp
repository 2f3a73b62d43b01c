// Shader source loading and the render-mode programs, under Mesa.
#include <GL/glew.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <memory>

#include "dadedor/3d_display_system/ShaderSources.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "lumcommon_source/LumGlHooks.h"
#include "tests/dadedor/3d_display_system/ShaderFixtures.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/TestFixtures.h"

namespace {

// A file that cannot be opened gives an empty string, which is why the golden text is checked for
// emptiness before it is compared.
std::string ReadText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// Replaces every occurrence. The search resumes behind the inserted text, so a replacement that
// contains the search text is not replaced again. The search text must not be empty, or the loop
// would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The program cache outlives a single test, so it is emptied before and after each one. The tests
// below that compare exact cache sizes depend on starting from zero.
class ShaderSourcesTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        ClearShaderProgramCache();
    }
    void TearDown() override { ClearShaderProgramCache(); }
};

TEST_F(ShaderSourcesTest, IncludesExpandAsTheGoldenFilesShow)
{
    const std::string folder = SYLVA_TEST_DATA_DIR "/shaders/includes/";
    const struct
    {
        const char* m_pszFile;
        const char* m_pszMessage;  // the reported message's start, or null for none
    } kCases[] = {
        {"a", nullptr},  // nested includes through the sub folder's entry; an angle-bracket include
        {"missing", nullptr},
        {"malformed", "Failed to process [@DIR@malformed.fx]: malformed #include directive on line 1\n"},
        {"cycle", "Failed to process [@DIR@cycle.fx]: recursive #include of [@DIR@cycle.fx] on line 3\n"},
        {"self", "Failed to process [@DIR@self.fx]: recursive #include of [@DIR@self.fx] on line 0\n"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszFile);
        // A fresh recorder for each case keeps the questions of one file out of the next one's
        // checks.
        QuestionRecorder recorder;
        std::string text;
        // The result is 0 for the malformed and recursive files too: these errors are reported,
        // but expansion carries on and still yields the golden text.
        EXPECT_EQ(ExpandShaderIncludes(folder + c.m_pszFile + ".fx", text, true), 0);
        const std::string golden = ReadText(SYLVA_TEST_DATA_DIR "/shaders/golden/" + std::string(c.m_pszFile) + ".txt");
        ASSERT_FALSE(golden.empty());
        // The golden files hold @DIR@ wherever the expanded text carries the folder's path, so
        // they match in any checkout.
        EXPECT_EQ(text, Replace(golden, "@DIR@", folder));
        const auto questions = recorder.m_vQuestions;
        if (c.m_pszMessage == nullptr)
        {
            EXPECT_TRUE(questions.empty());
            continue;
        }
        // Only the first question is compared here, because a file may raise several; malformed.fx
        // raises two.
        ASSERT_FALSE(questions.empty());
        EXPECT_EQ(questions[0].m_sTitle, "Shader Error");
        EXPECT_EQ(questions[0].m_sText, Replace(c.m_pszMessage, "@DIR@", folder));
    }
    // A second malformed line is reported too, with its own index.
    std::string text;
    {
        // The block ends this recorder's life before the next one is made. Its destructor removes
        // whatever hook is installed, so overlapping recorders would leave the later one deaf.
        QuestionRecorder recorder;
        ExpandShaderIncludes(folder + "malformed.fx", text, true);
        ASSERT_EQ(recorder.m_vQuestions.size(), 2u);
        EXPECT_NE(recorder.m_vQuestions[1].m_sText.find("on line 2"), std::string::npos);
    }

    // Unreadable files: the answer of the dialog (Abort = 2) with report, else 1, and nothing appended.
    QuestionRecorder recorder;
    // Expansion appends to the string, so the text left from malformed.fx has to go before the
    // emptiness check below means anything.
    text.clear();
    // The recorder answers 1 (Abort) and the call returns 2, which keeps an abort distinct from
    // the plain failure code 1 of an unreported error.
    EXPECT_EQ(ExpandShaderIncludes(folder + "absent.fx", text, true), 2);
    ASSERT_EQ(recorder.m_vQuestions.size(), 1u);
    EXPECT_EQ(recorder.m_vQuestions[0].m_sText, "Failed to read [" + folder + "absent.fx]\n");
    EXPECT_EQ(ExpandShaderIncludes(folder + "absent.fx", text, false), 1);
    EXPECT_TRUE(text.empty());
}

TEST_F(ShaderSourcesTest, SourceStartsWithTheVersionThenTheVendorLine)
{
    // GLSL allows nothing but comments and white space ahead of #version, hence its place before
    // the defines. The body follows the defines with no separator, so a define block has to end
    // with its own newline.
    EXPECT_EQ(AssembleShaderSource("Mesa", "#define A\n", "body"), "#version 120\n#define A\nbody");
    // A lower-case vendor name is enough to bring in the NVIDIA define.
    EXPECT_EQ(AssembleShaderSource("nvidia corporation", "#define A\n", "body"),
              "#version 120\n#define NVIDIA\n#define A\nbody");
}

// The define blocks the model's program builder links, and its two kinds of common block (the
// second also with the code the constant block can have off left out).
std::vector<std::string> DefineBlocks()
{
    // The block with a space before its second #define is valid GLSL and differs as a string from
    // the otherwise equal MESH_GEOM block. The cache size check in the link test counts the two as
    // separate programs.
    const char* const kBlocks[] = {
        "#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n", "#define TREE_GEOM_BRANCH\n#define SHADER_DEPTH\n",
        "#define TREE_GEOM_BRANCH\n#define SHADER_SOLID\n",
        "#define TREE_GEOM_BRANCH_BLEND\n#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n",
        "#define TREE_GEOM_FROND\n#define SHADER_RENDER_MODE\n", "#define TREE_GEOM_FROND\n#define SHADER_DEPTH\n",
        "#define TREE_GEOM_FROND\n#define SHADER_SOLID\n",
        "#define TREE_GEOM_FACINGLEAF1\n#define SHADER_RENDER_MODE\n",
        "#define TREE_GEOM_FACINGLEAF1\n#define SHADER_DEPTH\n", "#define TREE_GEOM_FACINGLEAF1\n#define SHADER_SOLID\n",
        "#define TREE_GEOM_LEAF1\n#define SHADER_RENDER_MODE\n", "#define TREE_GEOM_LEAF1\n#define SHADER_DEPTH\n",
        "#define TREE_GEOM_LEAF1\n#define SHADER_SOLID\n",
        "#define TREE_GEOM_FACINGLEAF2\n#define SHADER_RENDER_MODE\n",
        "#define TREE_GEOM_FACINGLEAF2\n#define SHADER_DEPTH\n", "#define TREE_GEOM_FACINGLEAF2\n#define SHADER_SOLID\n",
        "#define TREE_GEOM_LEAF2\n#define SHADER_RENDER_MODE\n", "#define TREE_GEOM_LEAF2\n#define SHADER_DEPTH\n",
        "#define TREE_GEOM_LEAF2\n#define SHADER_SOLID\n", "#define TREE_GEOM_ZONE\n#define SHADER_RENDER_MODE\n",
        "#define TREE_GEOM_ZONE\n#define SHADER_DEPTH\n", "#define TREE_GEOM_ZONE\n#define SHADER_SOLID\n",
        "#define MESH_GEOM\n#define SHADER_RENDER_MODE\n", "#define MESH_GEOM\n#define SHADER_SOLID\n",
        "#define MESH_GEOM\n#define SHADER_GROUND\n", "#define MESH_GEOM\n#define SHADER_TEXTURE_PREVIEW\n",
        "#define SHADER_ENVIRONMENT\n", "#define MESH_GEOM\n #define SHADER_RENDER_MODE\n", "#define SHADER_VTF_CHECK\n"};
    const std::string plain = "#define NUM_SHADOW_SAMPLES 25\n#define VX_OPENGL 1\n#define VX_WIND_DADEDOR 1\n#define VX_WIND_CODE_GPU\n";
    // Differs from the plain block in the sample count, 5 instead of 25, and goes on to give each
    // legacy wind switch an explicit value.
    std::string legacy = "#define NUM_SHADOW_SAMPLES 5\n#define VX_OPENGL 1\n#define VX_WIND_DADEDOR 1\n#define VX_WIND_CODE_GPU\n";
    const char* const kLegacy[] = {
        "GLOBAL_WIND", "GLOBAL_PRESERVE_SHAPE", "BRANCH_1_SIMPLE", "BRANCH_1_DIRECTIONAL", "BRANCH_1_DIRECTIONAL_FROND",
        "BRANCH_1_TURBULENCE", "BRANCH_1_WHIP", "BRANCH_1_OSC_COMPLEX", "BRANCH_2_SIMPLE", "BRANCH_2_DIRECTIONAL",
        "BRANCH_2_DIRECTIONAL_FROND", "BRANCH_2_TURBULENCE", "BRANCH_2_WHIP", "BRANCH_2_OSC_COMPLEX",
        "LEAF_RIPPLE_VERTEX_NORMAL_1", "LEAF_RIPPLE_COMPUTED_1", "LEAF_TUMBLE_1", "LEAF_TWITCH_1", "LEAF_OCCLUSION_1",
        "LEAF_RIPPLE_VERTEX_NORMAL_2", "LEAF_RIPPLE_COMPUTED_2", "LEAF_TUMBLE_2", "LEAF_TWITCH_2", "LEAF_OCCLUSION_2",
        "FROND_RIPPLE_ONE_SIDED", "FROND_RIPPLE_TWO_SIDED", "FROND_RIPPLE_ADJUST_LIGHTING", "ROLLING", "VFX"};
    // The flag flips before it is used, so the names alternate from true: GLOBAL_WIND is true,
    // GLOBAL_PRESERVE_SHAPE false. Each leaf group has five names, so the second group gets the
    // opposite values of the first: LEAF_TUMBLE_1 is true and LEAF_TUMBLE_2 false. Adding or
    // moving a name shifts the values of all names after it.
    bool bOn = false;
    for (const char* pszName : kLegacy)
        legacy += std::string("#define VX_WIND_LEGACY_") + pszName + ((bOn = !bOn) ? " true\n" : " false\n");
    legacy += "#define SCREENSHOT_ASSIST true\n";
    // All three kinds of removable code are left out together, so the shaders must still link when
    // none of it is present.
    legacy += ProgramCodeLeftOutDefines(kWithoutShadows | kWithoutFog | kWithoutMapParameters);
    std::vector<std::string> v;
    for (const std::string& common : {plain, legacy})
        for (const char* pszBlock : kBlocks)
            v.push_back(common + "\n" + pszBlock);
    // Holds each block twice, first behind the plain defines and then behind the legacy ones. The
    // strings must stay distinct, because the link test expects one cached program for each.
    return v;
}

// Links the full product of render mode files and define strings against copies of the real
// shaders. The first failure ends the test, with the mode and defines in the trace and the
// compiler's message from the recorder.
TEST_F(ShaderSourcesTest, EveryRenderModeLinksForEveryDefineBlock)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    ShaderFolder folder;
    const QDir modes(QString::fromStdString(folder.Path("render_modes")));
    const QStringList modeFiles = modes.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(modeFiles.isEmpty());
    QuestionRecorder recorder;  // a failure would show the dialog: give up
    for (const QString& mode : modeFiles)
        for (const std::string& defines : DefineBlocks())
        {
            SCOPED_TRACE(mode.toStdString() + "\n" + defines);
            // The record can go out of scope after each round, since the linked program stays in
            // the cache and is counted at the end.
            SRenderModeProgram program;
            ASSERT_EQ(LinkRenderModeProgram(program, mode.toStdString(), defines, true), 0)
                << (recorder.m_vQuestions.empty() ? std::string() : recorder.m_vQuestions.back().m_sText);
            EXPECT_TRUE(program.IsValid());
            EXPECT_GE(program.m_nConstantsLocation, 0);
        }
    EXPECT_TRUE(recorder.m_vQuestions.empty());
    // The sizes agree only if each pair of mode and define string has its own entry and none was
    // dropped on the way.
    EXPECT_EQ(ShaderProgramCacheSize(), DefineBlocks().size() * static_cast<size_t>(modeFiles.size()));
}

// Fills the constant block with known numbers, lets Use upload it and reads the uniforms back from
// GL. This pins down which matrices are transposed on the way, that the CPU copy is left as it
// was, and which unit a sampler gets.
TEST_F(ShaderSourcesTest, UseUploadsTheWholeBlockInFrameworkOrder)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    ShaderFolder folder;
    // A vertex stage that reads the block by a run-time index keeps all 152 vectors active.
    folder.Write("standard_shaders/vs.fx", "#include \"math.h\"\nattribute vec4 in_vPosition;\n"
                                          "void main() { gl_Position = in_vPosition + CB[int(in_vPosition.w)]; }\n");
    // The sampler is really used in the output; an unused one could be removed by the linker and
    // would then have no location to query.
    folder.Write("standard_shaders/fs.fx", "#include \"math.h\"\nuniform sampler2D g_samNormalGloss;\n"
                                          "void main() { gl_FragColor = CB[1] + texture2D(g_samNormalGloss, vec2(0.5)); }\n");
    SRenderModeProgram program;
    ASSERT_EQ(LinkRenderModeProgram(program, "Default.fx", "#define MESH_GEOM\n#define SHADER_RENDER_MODE\n", false), 0);

    // The constant block is global, so its contents are kept here and put back at the end for the
    // tests that follow.
    const CShaderConstants saved = g_ShaderConstants;
    // 152 vectors of 4 floats make 608. Each float gets its own value, and halves of this size are
    // exact in binary, so plain equality can be used and a misplaced element shows up.
    for (int i = 0; i < 608; ++i)
        g_ShaderConstants[i] = static_cast<float>(i) + 0.5f;
    ASSERT_TRUE(program.Use());
    // The block reads back unchanged: the transposition is undone.
    for (int i = 0; i < 608; ++i)
        ASSERT_EQ(g_ShaderConstants[i], static_cast<float>(i) + 0.5f) << i;

    // Reads one vector of the block back from the program object by the location of its array
    // element. The location is -1 if the element is not active, which the dynamic index in the
    // vertex shader prevents.
    const auto uploaded = [&](int nVector) {
        std::array<float, 4> a{};
        const GLint location = glGetUniformLocation(program.m_uiProgram, ("CB[" + std::to_string(nVector) + "]").c_str());
        EXPECT_GE(location, 0) << nVector;
        glGetUniformfv(program.m_uiProgram, location, a.data());
        return a;
    };
    // M0, M2, M3 arrive as their columns; M1, M4 and everything else as stored.
    for (int nMatrix : {0, 2, 3})
        for (int c = 0; c < 4; ++c)
        {
            // For M2 and column 1 this reads vector 9 and expects 33.5, 37.5, 41.5 and 45.5:
            // elements 33, 37, 41 and 45 of the block, one from each row.
            const auto v = uploaded(4 * nMatrix + c);
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(v[r], static_cast<float>(16 * nMatrix + 4 * r + c) + 0.5f) << "M" << nMatrix;
        }
    // The picks cover the first and last vector of M1 (4, 7) and of M4 (16, 19), the first vector
    // after the matrices (20) and the very last one (151), which must hold 604.5 to 607.5.
    for (int nVector : {4, 7, 16, 19, 20, 102, 151})
    {
        const auto v = uploaded(nVector);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(v[c], static_cast<float>(4 * nVector + c) + 0.5f) << nVector;
    }
    // The array's size can only be had by walking the active uniforms. GL may list an array as
    // "CB" or "CB[0]", so the name is matched by its prefix.
    GLint nActive = 0;
    glGetProgramiv(program.m_uiProgram, GL_ACTIVE_UNIFORMS, &nActive);
    GLint nSize = 0;
    for (GLint i = 0; i < nActive; ++i)
    {
        char name[64] = {};
        GLenum type = 0;
        GLint size = 0;
        glGetActiveUniform(program.m_uiProgram, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        if (std::string(name).rfind("CB", 0) == 0)
            nSize = size;
    }
    // A smaller size would mean that the linker had trimmed the array to the elements it saw in
    // use.
    EXPECT_EQ(nSize, 152);
    // Samplers point at their units.
    const GLint colorMap = glGetUniformLocation(program.m_uiProgram, "g_samNormalGloss");
    // Starts at -1, which is no valid unit, so a query that writes nothing cannot pass for unit 1.
    GLint nUnit = -1;
    if (colorMap >= 0)
        glGetUniformiv(program.m_uiProgram, colorMap, &nUnit);
    EXPECT_EQ(colorMap < 0 ? 1 : nUnit, 1);
    EXPECT_TRUE(UnbindShaderProgram());
    g_ShaderConstants = saved;

    // A record that was never linked refuses to be used and says so by returning false.
    EXPECT_FALSE(SRenderModeProgram().Use());
}

// Checks that binding to another unit puts the active unit back to 0, so that later texture calls
// which assume unit 0 do not touch unit 3.
TEST_F(ShaderSourcesTest, BindTextureUnitLeavesUnitZeroActive)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    BindTextureUnit(texture, 3, true, false);
    GLint nActive = 0, nBound = 0, nMin = 0, nMag = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &nActive);
    EXPECT_EQ(nActive, GL_TEXTURE0);
    // The binding query and the filter queries go through the active unit, so unit 3 has to be
    // selected before they can see the texture.
    glActiveTexture(GL_TEXTURE3);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMin);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &nMag);
    // Unit 3 is emptied and unit 0 made active again before the expectations run, so a failed
    // check leaves the GL state in order.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(static_cast<GLuint>(nBound), texture);
    EXPECT_EQ(nMin, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(nMag, GL_LINEAR);
    glDeleteTextures(1, &texture);
    MakeGLContextCurrent();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The vertex shader source of a linked program, from its attached shaders.
std::string VertexSource(GLuint program)
{
    // Four slots are more than enough for the vertex and fragment shader of these programs; GL
    // writes at most that many and returns the number in n.
    GLuint shaders[4];
    GLsizei n = 0;
    glGetAttachedShaders(program, 4, &n, shaders);
    for (GLsizei i = 0; i < n; ++i)
    {
        GLint type = 0, length = 0;
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
        glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        if (type != GL_VERTEX_SHADER || length <= 0)
            continue;
        // The length reported by GL includes the terminating zero, so the returned string ends in
        // a zero character. Searching it is unaffected, but comparing it for equality would be.
        std::string source(static_cast<size_t>(length), '\0');
        glGetShaderSource(shaders[i], length, nullptr, &source[0]);
        return source;
    }
    // Without a vertex shader the result is empty, and a search for the marker text then fails the
    // caller's check.
    return std::string();
}

// Follows two cached programs through a change to a header. Both must be rebuilt from the new
// text, and each must then be served from the cache again.
TEST_F(ShaderSourcesTest, CacheRebuildsOnceWhenASourceGetsNewer)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    ShaderFolder folder;
    const std::string a = "#define MESH_GEOM\n#define SHADER_SOLID\n", b = "#define MESH_GEOM\n#define SHADER_DEPTH\n";
    SRenderModeProgram pa, pb, again;
    ASSERT_EQ(LinkRenderModeProgram(pa, "Default.fx", a, false), 0);
    ASSERT_EQ(LinkRenderModeProgram(pb, "Default.fx", b, false), 0);
    EXPECT_NE(pa.m_uiProgram, pb.m_uiProgram);
    EXPECT_EQ(ShaderProgramCacheSize(), 2u);
    ASSERT_EQ(LinkRenderModeProgram(again, "Default.fx", a, false), 0);
    // The same mode and defines give the same GL program, so a hit shows in equal program ids.
    EXPECT_EQ(again.m_uiProgram, pa.m_uiProgram);

    // math.h changes and becomes newer than both entries: each program is built again, once.
    folder.Write("standard_shaders/math.h", folder.Read("standard_shaders/math.h") + "// touched\n");
    // Qt sets a file time only on an open file. A date 60 seconds ahead makes the header newer
    // than both entries whatever the resolution of the file system's clock.
    QFile math(QString::fromStdString(folder.Path("standard_shaders/math.h")));
    ASSERT_TRUE(math.open(QIODevice::ReadWrite));
    ASSERT_TRUE(math.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    math.close();
    for (const std::string* pDefines : {&a, &b})
    {
        SRenderModeProgram rebuilt, reused;
        ASSERT_EQ(LinkRenderModeProgram(rebuilt, "Default.fx", *pDefines, false), 0);
        // The source text is searched instead of comparing ids, because GL may hand the id of a
        // deleted program to the new one.
        EXPECT_NE(VertexSource(rebuilt.m_uiProgram).find("// touched"), std::string::npos);
        // The header is still dated in the future here. An entry stamped with the time of its
        // linking would look out of date again and be rebuilt on each request.
        ASSERT_EQ(LinkRenderModeProgram(reused, "Default.fx", *pDefines, false), 0);
        EXPECT_EQ(reused.m_uiProgram, rebuilt.m_uiProgram);
    }
    // The rebuilt programs took the place of the old entries instead of being added beside them.
    EXPECT_EQ(ShaderProgramCacheSize(), 2u);
}

// A second main window's views share no GL objects with the first one's: a program cached for
// one share group is no program in another (the second window's pick and drawing went wrong).
TEST_F(ShaderSourcesTest, EachShareGroupLinksItsOwnPrograms)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    ShaderFolder folder;
    const std::string defines = "#define MESH_GEOM\n#define SHADER_SOLID\n";
    SRenderModeProgram first;
    ASSERT_EQ(LinkRenderModeProgram(first, "Default.fx", defines, false), 0);
    // The white texture is made in the first group beforehand, so that the second group would be
    // caught using a texture id that belongs to the first.
    LumGlHooks::Get().BindWhiteTexture();

    // No share widget is passed, so this widget gets a context whose GL objects are separate from
    // those of the first.
    auto pOther = std::make_unique<QGLWidget>(TestGlFormat());
    pOther->resize(16, 16);
    pOther->makeCurrent();
    ASSERT_TRUE(pOther->isValid());
    // The size counts the current context's group only: the first group's program exists but is
    // not included.
    EXPECT_EQ(ShaderProgramCacheSize(), 0u);
    for (int i = 0; i < 2; ++i)  // linked, then taken from this group's cache
    {
        SRenderModeProgram other;
        ASSERT_EQ(LinkRenderModeProgram(other, "Default.fx", defines, false), 0);
        // glIsProgram looks the id up in the current context, so an id taken over from the other
        // group would not count unless this group had the same number in use.
        EXPECT_EQ(glIsProgram(other.m_uiProgram), GL_TRUE);
        EXPECT_EQ(other.m_nConstantsLocation, glGetUniformLocation(other.m_uiProgram, "CB"));
        // The count stays at 1 in the second round, when the program comes from the cache.
        EXPECT_EQ(ShaderProgramCacheSize(), 1u);
    }
    // The white texture is made for this group as well.
    LumGlHooks::Get().BindWhiteTexture();
    // The width starts at 0 and is also 0 for a texture without an image, so 4 shows that the
    // texture was really filled in this context.
    GLint nTexture = 0, nWidth = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
    EXPECT_EQ(nWidth, 4) << "texture " << nTexture;
    // Has to run while the second context still exists and is current; after the reset there would
    // be no context in which to delete its programs.
    ClearShaderProgramCache();  // the other group's programs go with its context
    pOther.reset();

    // Destroying the widget leaves its context gone, so the first one must be made current before
    // any further GL call.
    gl.MakeCurrent();
    SRenderModeProgram again;
    ASSERT_EQ(LinkRenderModeProgram(again, "Default.fx", defines, false), 0);
    EXPECT_EQ(glIsProgram(again.m_uiProgram), GL_TRUE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A lit program's Use makes current the variant linked without the code the block has off (the
// one the cache holds for those defines); copies of the record share the variants; a variant
// that does not link leaves the program itself in use, without a dialog.
TEST_F(ShaderSourcesTest, UseMakesCurrentTheVariantForTheBlock)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    ShaderFolder folder;
    // The fog's variants do not compile.
    folder.Write("standard_shaders/fs.fx",
                 "#ifdef WITHOUT_FOG\nnot a shader\n#endif\n" + folder.Read("standard_shaders/fs.fx"));
    const std::string defines = "#define MESH_GEOM\n#define SHADER_RENDER_MODE\n";
    SRenderModeProgram program;
    ASSERT_EQ(LinkRenderModeProgram(program, "Default.fx", defines, false), 0);
    // Copied before the variants are attached, so this record keeps standing for the base program.
    // It gives the expected id whenever no variant should be chosen.
    const SRenderModeProgram plain = program;
    AttachProgramVariants(program, "Default.fx", defines);
    ASSERT_NE(program.m_pVariants, nullptr);
    // Copied after attaching, so it points at the same variants as the original.
    SRenderModeProgram copy = program;

    const CShaderConstants saved = g_ShaderConstants;
    // A 4x4 identity, the value at which a map block has no effect. It is written to ten blocks of
    // 16 floats, elements 151 to 310.
    const float afNeutral[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const struct
    {
        // These go to elements 318, 384 and 151. A zero in the first two switches shadows or fog
        // off. A colour scale of 1 leaves the first map block an identity, while 2 makes the map
        // code necessary.
        float m_fShadows, m_fFog, m_fColorScale;
        bool m_bVariant;  // false: the program itself
    } kCases[] = {
        {1.0f, 0.5f, 1.0f, true},   // maps neutral
        {0.0f, 0.5f, 2.0f, true},   // shadows off
        {0.0f, 0.5f, 1.0f, true},   // both
        {1.0f, 0.5f, 2.0f, false},  // nothing off
        {0.0f, 0.0f, 1.0f, false},  // everything off, but the fog's variant does not link
        {1.0f, 0.0f, 2.0f, false},
    };
    QuestionRecorder recorder;
    for (const auto& c : kCases)
    {
        for (int m = 0; m < 10; ++m)
            std::copy(afNeutral, afNeutral + 16, g_ShaderConstants.Data() + 151 + 16 * m);
        g_ShaderConstants[318] = c.m_fShadows;
        g_ShaderConstants[384] = c.m_fFog;
        // Must come after the loop above, which sets element 151 back to 1. For the case {0, 0.5,
        // 2} only the shadow code is then left out.
        g_ShaderConstants[151] = c.m_fColorScale;
        const uint32_t uiBits = ProgramCodeLeftOut(g_ShaderConstants);
        SCOPED_TRACE(ProgramCodeLeftOutDefines(uiBits));
        SRenderModeProgram expected = plain;
        if (c.m_bVariant)
        {
            // Linking with the same defines that Use adds gives the cached program itself, so the
            // ids can be compared directly.
            ASSERT_EQ(LinkRenderModeProgram(expected, "Default.fx", defines + ProgramCodeLeftOutDefines(uiBits), false),
                      0);
        }
        for (const SRenderModeProgram* pRecord : {&program, &copy})
        {
            // Use succeeds even when the wanted variant does not compile, because it falls back to
            // the base program.
            ASSERT_TRUE(pRecord->Use());
            GLint nCurrent = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &nCurrent);
            EXPECT_EQ(static_cast<GLuint>(nCurrent), expected.m_uiProgram);
        }
        // Without attached variants the lookup returns the very record it was given, hence the
        // comparison of addresses.
        EXPECT_EQ(&ProgramVariantForBlock(plain), &plain);
    }
    EXPECT_TRUE(recorder.m_vQuestions.empty());
    UnbindShaderProgram();
    g_ShaderConstants = saved;
    MakeGLContextCurrent();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Covers two ways to fail after compiling: an unresolved function at link time and a linked
// program without the constant block. Both must clear the record and leave no cache entry or GL
// error behind.
TEST_F(ShaderSourcesTest, FailedProgramsLeaveAnEmptyRecord)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    ShaderFolder folder;
    // A render mode that calls a function nobody defines links with an error.
    folder.Write("render_modes/Unresolved.fx", "float Missing(float x);\nvec4 RenderMode(SSurface s) { return vec4(Missing(s.opacity)); }\n");
    const std::string defines = "#define MESH_GEOM\n#define SHADER_RENDER_MODE\n";
    SRenderModeProgram program;
    // A made-up id is planted first, so the check shows that a failed link resets the record and
    // does not merely leave it untouched.
    program.m_uiProgram = 77;
    EXPECT_EQ(LinkRenderModeProgram(program, "Unresolved.fx", defines, false), 1);
    EXPECT_FALSE(program.IsValid());
    EXPECT_EQ(program.m_nConstantsLocation, -1);
    {
        // The scope removes this recorder's hook before the one further down is installed.
        QuestionRecorder recorder;
        EXPECT_EQ(LinkRenderModeProgram(program, "Unresolved.fx", defines, true), 2);  // the dialog's Abort
        ASSERT_EQ(recorder.m_vQuestions.size(), 1u);
        EXPECT_EQ(recorder.m_vQuestions[0].m_sText.rfind("Failed to link render mode [Unresolved.fx]", 0), 0u)
            << recorder.m_vQuestions[0].m_sText;
        EXPECT_EQ(recorder.m_vQuestions[0].m_sInformativeText, "");
        EXPECT_FALSE(program.IsValid());
    }

    // A program without "CB" is reported and deleted; nothing is cached.
    folder.Write("standard_shaders/vs.fx", "attribute vec4 in_vPosition;\nvoid main() { gl_Position = in_vPosition; }\n");
    // [[RENDER_MODE]] is no GLSL; it marks where the loader puts the render mode's text, here just
    // a comment. The shaders then link, so the missing "CB" is the only thing left to report.
    folder.Write("standard_shaders/fs.fx", "void main() { gl_FragColor = vec4(1.0); }\n[[RENDER_MODE]]\n");
    folder.Write("render_modes/Plain.fx", "// nothing\n");
    QuestionRecorder recorder;
    EXPECT_EQ(LinkRenderModeProgram(program, "Plain.fx", "", true), 2);
    ASSERT_EQ(recorder.m_vQuestions.size(), 1u);
    EXPECT_EQ(recorder.m_vQuestions[0].m_sText, "Could not find uniform location \"CB\" in linked program.");
    EXPECT_FALSE(program.IsValid());
    // Both failures are covered by this count, since the cache was empty when the test began.
    EXPECT_EQ(ShaderProgramCacheSize(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
