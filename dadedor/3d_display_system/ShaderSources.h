#pragma once
// Render-mode programs built at run time from the shader text beside the executable: the
// standard vertex and fragment shaders (standard_shaders/vs.fx, fs.fx, with math.h as an
// include whose time counts for the cache) and one file per render mode (render_modes/NAME),
// spliced into fs.fx at "[[RENDER_MODE]]". "#include" lines are expanded, then "#version 120",
// a vendor define and the caller's #define block go in front. Linked programs are cached by
// render-mode file + defines and rebuilt when one of the four source files becomes newer.
//
// Every failure can be shown in the "Shader Error" dialog (ShowShaderErrorDialog); its answer
// (1 Retry, 2 Abort) is the result of the failing call when the report flag is set, 1
// otherwise. GUI thread only, with the shared GL context current (MakeGLContextCurrent).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SRenderModeProgram;

// Appends every line of the file, each with "\n", to vLines. False when the file cannot be
// opened or holds nothing. A file that ends with a line break yields one more, empty line.
bool ReadShaderLines(const std::string& path, std::vector<std::string>& vLines);

// Expands the "#include" lines of the file into sText (appended). 0 on success; a file that
// cannot be read gives the dialog's answer when bReport, else 1. Malformed and recursive
// includes are reported (bReport) and left in the text; an include found in no folder is left
// for the compiler without a message. Angle-bracket includes pass through.
int ExpandShaderIncludes(const std::string& path, std::string& sText, bool bReport);

// "#version 120\n", "#define NVIDIA\n" when the vendor names NVIDIA in any case, the defines,
// then the text.
std::string AssembleShaderSource(const std::string& vendor, const std::string& defines, const std::string& text);

// The two folders: the application folder + "/../render_modes/" and + "/../standard_shaders/".
std::string RenderModeFolder();
std::string StandardShaderFolder();

// Compiles vs.fx (bVertexStage) or fs.fx with the render mode spliced in. 0 with the shader in
// uiShader; otherwise uiShader is 0 and the result is the dialog's answer (bReport) or 1.
int CompileShaderStage(uint32_t& uiShader, bool bVertexStage, const std::string& defines,
                       const std::string& modeFile, bool bReport);

// Links (or takes from the cache) the program of the render-mode file and define block. 0 on
// success with the record filled; otherwise the record is (0, -1) and the result the dialog's
// answer (bReport) or 1. A program that links without "CB" is deleted and counts as a failure.
int LinkRenderModeProgram(SRenderModeProgram& program, const std::string& modeFile, const std::string& defines,
                          bool bReport);

// Links with the report flag on until the program links or the user gives up: Retry in the
// dialog (after fixing the file) tries again, Abort ends the process with exit code 255 (-1).
void LinkRenderModeProgramOrExit(SRenderModeProgram& program, const std::string& modeFile,
                                 const std::string& defines);

// Lets Use of the program (a lit one, linked from the mode file and defines) make current a
// variant linked without the code the constant block has off (ProgramCodeLeftOut). Nothing
// for an invalid program.
void AttachProgramVariants(SRenderModeProgram& program, const std::string& modeFile, const std::string& defines);
// The program's variant for the block as it stands, linked quietly on its first use (through
// the cache); the program itself when it has no variants, the block leaves nothing out or the
// variant does not link.
const SRenderModeProgram& ProgramVariantForBlock(const SRenderModeProgram& program);

// The cache is kept per share group of the current context. Deletes the current group's
// cached programs and empties every group's cache (tests).
void ClearShaderProgramCache();
// The number of programs cached for the current context's share group.
size_t ShaderProgramCacheSize();

// Shows the shader error message with the source (empty: the message alone). 1 asks to try
// again, 2 to give up. Through the installed presenter (the window's dialog) unless the program
// runs in batch mode or none is installed; then through the answer hook of the application
// services (LumAskQuestion with the buttons "Retry" and "Abort", the source as informative
// text, default Abort).
int ShowShaderErrorDialog(const std::string& message, const std::string& source);

using ShaderErrorPresenter = std::function<int(const std::string& message, const std::string& source)>;
// Installs the presenter (an empty one removes it). GUI thread only.
void SetShaderErrorPresenter(ShaderErrorPresenter presenter);
