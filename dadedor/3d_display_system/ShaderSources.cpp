// Reading and include expansion of the shader files, and the error dialog's entry point.
#include "dadedor/3d_display_system/ShaderSources.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Shader files are small; anything larger is not a shader.
constexpr qint64 kMaxShaderFileBytes = 16 << 20;
// A walk that grows past this many lines stops expanding (many includes of includes).
constexpr size_t kMaxExpandedLines = 200000;

// The single slot behind SetShaderErrorPresenter and ShowShaderErrorDialog. It starts empty, which
// selects the built-in question.
ShaderErrorPresenter& Presenter()
{
    static ShaderErrorPresenter s_presenter;
    return s_presenter;
}

// The path up to and including its last '/' or '\', empty without one.
std::string FolderPart(const std::string& path)
{
    const size_t n = path.find_last_of("/\\");
    return n == std::string::npos ? std::string() : path.substr(0, n + 1);
}

// Accepts either kind of separator at the end of the folder and adds a slash only when there is
// none.
std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    return folder + "/" + name;
}

// The file as the include chain compares it: its canonical path, or the path itself.
std::string Identity(const std::string& path)
{
    // Different spellings such as a/../x.h and x.h come out equal, which the check for recursive
    // includes relies on. The canonical path is empty for a file that does not exist.
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical.toStdString();
}

// The name between the first '"' or '<' and the next one; false when there is none.
bool IncludeName(const std::string& line, std::string& name)
{
    const size_t first = line.find_first_of("\"<");
    if (first == std::string::npos)
        return false;
    // The end is sought among the same two characters, so a name closed by '>' is not found. The
    // line #include "math.h" gives math.h, and an empty pair of quotes is refused.
    const size_t end = line.find_first_of("\"<", first + 1);
    if (end == std::string::npos || end == first + 1)
        return false;
    name = line.substr(first + 1, end - first - 1);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return true;
}

// A plain text test: includes in angle brackets stay in the source as they are, and so do those
// switched off as //#include.
bool IsIncludeLine(const std::string& line)
{
    return line.find("#include") != std::string::npos && line.find("//#include") == std::string::npos &&
           line.find("#include <") == std::string::npos;
}

} // namespace

// Appends to vLines. An empty file counts as unreadable, as does one over the size limit.
bool ReadShaderLines(const std::string& path, std::vector<std::string>& vLines)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxShaderFileBytes)
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false;
    int start = 0;
    while (true)
    {
        const int end = bytes.indexOf('\n', start);
        QByteArray line = bytes.mid(start, end < 0 ? -1 : end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        // Each line ends in a bare newline, even when the file's last one had none: "a\r\nb" gives
        // "a\n" and "b\n". A file that ends in a newline gives one blank line more.
        vLines.push_back(line.toStdString() + "\n");
        if (end < 0)
            break;
        start = end + 1;
    }
    return true;
}

// Replaces each include line by the lines of its file and walks on into them, so nested includes
// need no recursion. Only an unreadable top file gives a nonzero result; trouble with an include
// is at most reported, and its line stays in the text. The result is appended to sText.
int ExpandShaderIncludes(const std::string& path, std::string& sText, bool bReport)
{
    std::vector<std::string> vLines;
    if (!ReadShaderLines(path, vLines))
    {
        if (bReport)
            return ShowShaderErrorDialog(FormatString("Failed to read [%s]\n", path.c_str()), std::string());
        return 1;
    }

    const std::string topFolder = FolderPart(path);
    std::vector<std::string> vFolders{topFolder};
    // The includes open at the walk's position: a file and the index of its END marker line.
    struct SOpenInclude
    {
        std::string m_sIdentity;
        size_t m_uiEnd;
    };
    // The top file is open for the whole walk: SIZE_MAX marks an end that is never reached and
    // never shifted.
    std::vector<SOpenInclude> vOpen{{Identity(path), SIZE_MAX}};
    bool bTooLong = false;

    for (size_t i = 0; i < vLines.size(); ++i)
    {
        // Closes the includes whose END marker has been passed. A file may therefore be included
        // twice in a row, but not from within itself.
        while (vOpen.size() > 1 && vOpen.back().m_uiEnd < i)
            vOpen.pop_back();
        if (bTooLong || !IsIncludeLine(vLines[i]))
            continue;
        std::string name;
        if (!IncludeName(vLines[i], name))
        {
            if (bReport)
                ShowShaderErrorDialog(FormatString("Failed to process [%s]: malformed #include directive on line %d\n",
                                                path.c_str(), static_cast<int>(i)),
                                      std::string());
            continue;
        }
        const std::string namedFolder = FolderPart(name);
        // The folder of a named include joins the search for the rest of the walk. After #include
        // "sub/a.h", an #include "b.h" inside a.h is also looked for in sub, following the top
        // folder.
        if (!namedFolder.empty())
            vFolders.push_back(JoinFolder(topFolder, namedFolder));

        for (const std::string& folder : vFolders)
        {
            const std::string candidate = JoinFolder(folder, name);
            std::vector<std::string> vIncluded;
            // Folders without the file are passed over silently; the first one that has it wins.
            if (!ReadShaderLines(candidate, vIncluded))
                continue;
            const std::string identity = Identity(candidate);
            bool bRecursive = false;
            for (const SOpenInclude& open : vOpen)
                bRecursive = bRecursive || open.m_sIdentity == identity;
            if (bRecursive)
            {
                if (bReport)
                    ShowShaderErrorDialog(FormatString("Failed to process [%s]: recursive #include of [%s] on line %d\n",
                                                    path.c_str(), candidate.c_str(), static_cast<int>(i)),
                                          std::string());
                break;
            }
            // The net growth is the file's lines plus two markers less the include line: 100 lines
            // taking in 20 become 121.
            if (vLines.size() + vIncluded.size() + 1 > kMaxExpandedLines)
            {
                if (bReport)
                    ShowShaderErrorDialog(FormatString("Failed to process [%s]: more than %d lines after includes\n",
                                                    path.c_str(), static_cast<int>(kMaxExpandedLines)),
                                          std::string());
                bTooLong = true;
                break;
            }
            vIncluded.insert(vIncluded.begin(), "// BEGIN include [" + candidate + "]\n");
            vIncluded.push_back("// END include [" + candidate + "]\n");
            // The include line itself goes away, so 3 lines and 2 markers add 4, and an END marker
            // at index 10 moves to 14. Adding to SIZE_MAX would wrap round, hence the test in the
            // loop.
            const size_t uiAdded = vIncluded.size() - 1;
            for (SOpenInclude& open : vOpen)
                if (open.m_uiEnd != SIZE_MAX)
                    open.m_uiEnd += uiAdded;
            vLines.erase(vLines.begin() + static_cast<std::ptrdiff_t>(i));
            vLines.insert(vLines.begin() + static_cast<std::ptrdiff_t>(i), vIncluded.begin(), vIncluded.end());
            // Pushed after the shift above, because its end is already given in new positions: an
            // insertion of 5 lines at index 7 ends at 11.
            vOpen.push_back({identity, i + vIncluded.size() - 1});
            break;
        }
        // The walk goes on at the BEGIN marker's successor: the loop's ++i does that, as the
        // marker itself is no include line.
    }

    for (const std::string& line : vLines)
        sText += line;
    return 0;
}

std::string AssembleShaderSource(const std::string& vendor, const std::string& defines, const std::string& text)
{
    std::string upper = vendor;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // GLSL wants the #version line ahead of everything but comments and blanks, so the defines
    // follow it. They must end in a newline of their own, or the first line of text would run on
    // from them.
    std::string source = "#version 120\n";
    if (upper.find("NVIDIA") != std::string::npos)
        source += "#define NVIDIA\n";
    return source + defines + text;
}

namespace {

std::string ApplicationFolder()
{
    // Without an application object the shader folders are looked for relative to the working
    // directory.
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
}

} // namespace

std::string RenderModeFolder()
{
    // The closing slash is needed, as callers append the file name directly.
    return ApplicationFolder() + "/../render_modes/";
}

std::string StandardShaderFolder()
{
    return ApplicationFolder() + "/../standard_shaders/";
}

// Returns 1 for another try and 2 for giving up, the codes that the compile and link functions
// pass on to their callers.
int ShowShaderErrorDialog(const std::string& message, const std::string& source)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bBatch = pApp != nullptr && pApp->IsBatchMode();
    // Any answer from the presenter other than 1 counts as giving up. Batch mode passes the
    // presenter by.
    if (Presenter() && !bBatch)
        return Presenter()(message, source) == 1 ? 1 : 2;
    // Adds a newline only when the message lacks one. Batch mode then goes on to the question
    // below as well.
    if (bBatch)
        LumSysApp::SendMessage("<error>" + message + (!message.empty() && message.back() == '\n' ? "" : "\n"));
    SLumQuestion question;
    question.m_sTitle = "Shader Error";
    question.m_sText = message;
    question.m_sInformativeText = source;
    question.m_vButtons = {"Retry", "Abort"};
    // Answers are button indexes: 0 is Retry and becomes result 1, while the default, 1, is Abort
    // and becomes 2.
    question.m_nDefaultAnswer = 1;
    return LumAskQuestion(question) == 0 ? 1 : 2;
}

// An empty presenter brings back the built-in question.
void SetShaderErrorPresenter(ShaderErrorPresenter presenter)
{
    Presenter() = std::move(presenter);
}
