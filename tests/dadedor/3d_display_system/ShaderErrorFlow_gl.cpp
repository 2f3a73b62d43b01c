// A broken standard shader reaches the "Shader Error" dialog with the compiler's line selected;
// Retry after the fix builds the program, Abort ends the process with exit code 255.
#include <GL/glew.h>

#include <QtGui/QTextBlock>
#include <QtWidgets/QGroupBox>

#include "dadedor/3d_display_system/ShaderSources.h"
#include "dadedor/dialogs/CodeEdit.h"
#include "dadedor/dialogs/ShaderErrorDialog.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/dadedor/3d_display_system/ShaderFixtures.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/TestFixtures.h"

namespace {

// The leading spaces count: the dialog's selected text is compared with this whole string,
// indentation included.
const char kBrokenLine[] = "    this is not glsl;";

// fs.fx with a line that does not compile in front of its main().
std::string Break(const std::string& fs)
{
    // The source must contain this exact text, since the broken line is spliced in at its
    // position. It lands at file scope on a line of its own.
    const size_t at = fs.find("void main()");
    return fs.substr(0, at) + kBrokenLine + "\n" + fs.substr(at);
}

using ShaderErrorFlowTest = SylvaTest;

TEST_F(ShaderErrorFlowTest, RetryAfterTheFixBuildsTheProgram)
{
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    ClearShaderProgramCache();
    ShaderFolder folder;
    const std::string fixed = folder.Read("standard_shaders/fs.fx");
    folder.Write("standard_shaders/fs.fx", Break(fixed));

    std::string selected, message;
    bool bDetailsHidden = true;
    int nAsked = 0;
    // The hook captures locals of this test by reference, so it must be removed again before they
    // go out of scope.
    LumSetAnswerHook([&](const SLumQuestion& question) {
        ++nAsked;
        message = question.m_sText;
        // The dialog is only constructed, never run, so its initial selection and visibility can
        // be read without a user.
        CShaderErrorDialog dialog(QString::fromStdString(question.m_sText),
                                  QString::fromStdString(question.m_sInformativeText));
        selected = dialog.Details()->textCursor().selectedText().toStdString();
        bDetailsHidden = dialog.DetailsBox()->isHidden();
        // The file has to be repaired before Retry is returned, because the retry reads it again.
        // A single question in the end shows that the second attempt compiled.
        folder.Write("standard_shaders/fs.fx", fixed);
        return 0;  // Retry
    });
    SRenderModeProgram program;
    LinkRenderModeProgramOrExit(program, "Default.fx", "#define MESH_GEOM\n#define SHADER_RENDER_MODE\n");
    LumSetAnswerHook(LumAnswerHook());
    App().Reset();

    EXPECT_EQ(nAsked, 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(message.rfind("Failed to compile [fs.fx]: 0:", 0), 0u) << message;  // Mesa's "0:LINE(COLUMN)"
    EXPECT_FALSE(bDetailsHidden);
    EXPECT_EQ(selected, kBrokenLine);
    EXPECT_TRUE(program.IsValid());
    EXPECT_GE(program.m_nConstantsLocation, 0);
    ClearShaderProgramCache();
}

// Runs in the child process of the death test. Exit codes 3 (no GL) and 0 (the link call returned)
// both differ from the expected 255.
void BuildBrokenAndAbort()
{
    GlTestWidget gl;
    if (!gl.IsReady())
        std::exit(3);
    ShaderFolder folder;
    folder.Write("standard_shaders/fs.fx", Break(folder.Read("standard_shaders/fs.fx")));
    RecordingSysApp::Get().AnswerWith(1);  // Abort
    SRenderModeProgram program;
    LinkRenderModeProgramOrExit(program, "Default.fx", "#define MESH_GEOM\n#define SHADER_SOLID\n");
    std::exit(0);
}

TEST_F(ShaderErrorFlowTest, AbortEndsTheProcessWithExitCode255)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(BuildBrokenAndAbort(), ::testing::ExitedWithCode(255), "");
}

} // namespace
