/*
 * Exports a tree through an outside program. LoadCustomExporters turns each usable definition in a
 * folder into an exporter, keeps it in Loaded and files it in the registry, where an export later
 * finds it by extension. Export has the "xml" exporter write an intermediate file, starts the
 * program that FindProgram picked with the list from ProgramArguments, and waits while polling for
 * a cancel. Once the intermediate file is written it is removed on each way out, and only a normal
 * end with exit code 0 counts as success.
 */
#include "dadedor/exporters/TreeGeometryCustomExporter.h"

#include <algorithm>
#include <memory>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include "dadedor/exporters/ExportManager.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMessageTags.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
constexpr int kStartTimeoutMs = 5000;
// The longest single wait before Export asks IsExportCancelled again; a larger value makes a
// cancel slower to take effect.
constexpr int kWaitSliceMs = 50;
// A definition is a few lines; anything larger is not one.
constexpr size_t kMaxDefinitionBytes = 1 << 20;

std::string BasePath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// fromStdString reads the bytes as UTF-8, so paths and arguments have to be UTF-8 here.
QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

// A folder with the program's name does not count; a link to a file does, because QFileInfo
// follows links.
bool IsFile(const std::string& path)
{
    const QFileInfo info(ToQt(path));
    return info.exists() && info.isFile();
}

// A problem with the outside program: a warning, or an error line in batch mode, where the
// export's failure is the command's result.
void Report(const std::string& text)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bBatch = pApp != nullptr && pApp->IsBatchMode();
    LumSysApp::SendMessage(std::string(bBatch ? kTagError : kTagWarning) + text + "\n");
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The exporters made by the loaders: never freed, and reachable for the program's life.
std::vector<std::unique_ptr<CTreeGeometryCustomExporter>>& Loaded()
{
    static auto* s_pLoaded = new std::vector<std::unique_ptr<CTreeGeometryCustomExporter>>;
    return *s_pLoaded;
}
}  // namespace

CTreeGeometryCustomExporter::CTreeGeometryCustomExporter(const SCustomExporterDefinition& definition,
                                                         const std::string& folder)
    : m_sExtension(definition.m_sExtension),
      m_sName(definition.m_sName),
      m_sExecutable(definition.m_sExecutable),
      m_sExtraArguments(definition.m_sExtraArguments),
      m_bGameExporter(definition.m_bGameExporter),
      m_sFolder(folder)
{
}

CTreeGeometryCustomExporter::~CTreeGeometryCustomExporter()
{
    UnregisterExporter(this, m_sExtension);
}

std::string CTreeGeometryCustomExporter::FindProgram() const
{
    // For the folder "d" and the executable "conv" the tries are d/conv, d/conv.exe, conv and
    // conv.exe, and the first that is a file wins.
    std::string candidate = m_sFolder + "/" + m_sExecutable;
    if (!IsFile(candidate) && IsFile(candidate + ".exe"))
        candidate += ".exe";
    if (!IsFile(candidate))
    {
        candidate = m_sExecutable;
        if (!IsFile(candidate) && IsFile(candidate + ".exe"))
            candidate += ".exe";
    }
    return candidate;
}

std::vector<std::string> CTreeGeometryCustomExporter::ProgramArguments(const std::string& intermediatePath) const
{
    // Extra arguments of -q "my dir" give two entries, -q and my dir. The file's path is added
    // after the split, so blanks in it cannot break it apart.
    std::vector<std::string> arguments;
    for (const QString& argument : QProcess::splitCommand(ToQt(m_sExtraArguments)))
        arguments.push_back(argument.toStdString());
    arguments.push_back(intermediatePath);
    return arguments;
}

bool CTreeGeometryCustomExporter::Export(CTreeGeometry* pGeometry, const std::string& path)
{
    m_sTargetPath = path;
    // "out/oak.abc" gives "out/oak.xml". The test below asks for links separately because exists()
    // follows a link and answers false when its target is gone.
    const std::string intermediate = BasePath(path) + ".xml";
    // The intermediate file is deleted afterwards: a file of the user's at that path would be lost.
    if (QFileInfo::exists(ToQt(intermediate)) || QFileInfo(ToQt(intermediate)).isSymLink())
    {
        Report("The custom exporter needs the intermediate file " + Quoted(intermediate) +
               ", which exists already; it is left alone and nothing was exported. Move or rename it and "
               "export again.");
        return false;
    }
    // The comparison with this keeps an exporter that is itself filed under "xml" from calling
    // itself without end.
    CTreeGeometryExporter* pWriter = m_bGameExporter ? FindGameExporter(intermediate) : FindExporter(intermediate);
    if (pWriter == nullptr || pWriter == this || !pWriter->Export(pGeometry, intermediate))
        return false;

    const std::string program = FindProgram();
    QStringList arguments;
    for (const std::string& argument : ProgramArguments(intermediate))
        arguments << ToQt(argument);
    QProcess process;
    process.setProgram(ToQt(program));
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output that nobody reads would otherwise pile up in the buffer of the process object.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);

    bool bSucceeded = false;
    if (!process.waitForStarted(kStartTimeoutMs))
    {
        Report("The custom exporter application could not be started. (" + Quoted(program) + ": " +
               process.errorString().toStdString() + ")");
        // Comes after the message, because killing can replace the error text quoted there. The
        // wait without a time limit makes sure the program is gone before its input file is
        // removed.
        process.kill();
        process.waitForFinished(-1);
    }
    else
    {
        // A program that reads its standard input now meets the end of it instead of waiting for
        // ever.
        process.closeWriteChannel();
        bool bCancelled = false;
        // The state is asked first because waitForFinished also answers false for a process that
        // has already ended, for instance while IsExportCancelled ran; relying on it alone would
        // keep the loop going.
        while (process.state() != QProcess::NotRunning && !process.waitForFinished(kWaitSliceMs))
        {
            if (IsExportCancelled())
            {
                process.kill();
                process.waitForFinished(-1);
                bCancelled = true;
                break;
            }
        }
        // The cancel is tested before the exit status, as a killed program also counts as crashed,
        // and the status before the exit code, which has a meaning only after a normal exit.
        if (bCancelled)
            ;  // the user's choice: no message
        else if (process.exitStatus() != QProcess::NormalExit)
            Report("There may have been a problem with the custom exporter application. (" + Quoted(program) +
                   " crashed.)");
        else if (process.exitCode() != 0)
            Report("There may have been a problem with the custom exporter application. (" + Quoted(program) +
                   " ended with exit code " + std::to_string(process.exitCode()) + ".)");
        else
            bSucceeded = true;
    }
    QFile::remove(ToQt(intermediate));
    return bSucceeded;
}

int LoadCustomExporters()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp == nullptr)
        return 0;
    return LoadCustomExporters(pApp->GetApplicationFolder() + "/../custom_exporters");
}

int LoadCustomExporters(const std::string& folder)
{
    // The empty name is refused separately because QDir takes it for the current folder.
    const QDir dir(ToQt(folder));
    if (folder.empty() || !dir.exists())
        return 0;
    // Byte order of the names: which of two definitions wins never depends on the file system.
    std::vector<std::string> names;
    for (const QString& name : dir.entryList({"*.vme"}, QDir::Files, QDir::Unsorted))
        names.push_back(name.toStdString());
    // "B.vme" sorts before "a.vme". The later name wins because RegisterExporter overwrites the
    // entry.
    std::sort(names.begin(), names.end());

    int nRegistered = 0;
    for (const std::string& name : names)
    {
        LumMasterXMLInterface xml;
        xml.SetMaxTextBytes(kMaxDefinitionBytes);
        if (!xml.LoadFile(dir.absoluteFilePath(ToQt(name)).toStdString()) ||
            xml.GetElementName() != "SylvaformMeshExporter")
            continue;
        SCustomExporterDefinition definition;
        definition.m_sName = xml.ReadChildString("Name", "");
        definition.m_sExtension = xml.ReadChildString("Extension", "");
        definition.m_sExecutable = xml.ReadChildString("Executable", "");
        definition.m_sExtraArguments = xml.ReadChildString("ExtraArguments", "");
        definition.m_bGameExporter = xml.ReadChildBool("GameExporter", false);
        // A copy for the comparison alone, so that "XML" is refused too; the extension is
        // registered as written.
        std::string lower = definition.m_sExtension;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        // "xml" would make the exporter its own intermediate writer.
        if (definition.m_sExtension.empty() || definition.m_bGameExporter || lower == "xml")
            continue;
        // Stored first, then registered, since the registry keeps a bare pointer. Growth of the
        // vector moves the unique_ptrs and not the exporters, so pointers registered earlier stay
        // valid.
        Loaded().push_back(std::make_unique<CTreeGeometryCustomExporter>(definition, folder));
        RegisterExporter(Loaded().back().get(), definition.m_sExtension);
        // Counts registrations: two definitions of one extension add 2, though lookups find only
        // the later one.
        ++nRegistered;
    }
    return nRegistered;
}
