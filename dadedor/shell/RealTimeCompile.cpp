/*
 * Turns a model file and a few billboard options into a compile job, writes that job as XML text,
 * and later collects, copies and cleans up what the compile leaves behind. The job record carries
 * the state: its atlas name goes into the XML and is also the folder in which the results are
 * looked up, so both steps must use the same record. The copy step reads one result at a time from
 * the job folder, so that folder must outlive the last copy.
 */
#include "dadedor/shell/RealTimeCompile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QXmlStreamWriter>

#include "dadedor/shell/ShellText.h"

namespace {

void WriteProperty(QXmlStreamWriter& xml, const char* pszName, const std::string& value)
{
    // The attributes attach to the empty element opened just before them, so no other write may
    // come between these calls.
    xml.writeEmptyElement(QStringLiteral("Property"));
    xml.writeAttribute(QStringLiteral("Name"), QString::fromUtf8(pszName));
    xml.writeAttribute(QStringLiteral("Value"), QString::fromStdString(value));
}

} // namespace

SCompileJob MakeCompileJob(const std::string& modelFile, const std::string& jobFolder, bool bBillboards,
                           bool bHorizontalBillboard, int nAtlasSize)
{
    SCompileJob job;
    job.m_sJobFolder = jobFolder;
    // For "C:\trees\oak.v2.vfm" the tree file is "C:/trees/oak.v2.vfm", the atlas "oak_Atlas" (cut
    // at the first dot) and the tree "oak.v2" (cut at the last).
    job.m_sTreeFile = ReplaceCharacter(modelFile, '\\', '/');
    const std::string name = LastPathComponent(job.m_sTreeFile);
    const size_t nFirstDot = name.find('.');
    job.m_sAtlasName = (nFirstDot == std::string::npos ? name : name.substr(0, nFirstDot)) + "_Atlas";
    const size_t nLastDot = name.rfind('.');
    job.m_sTreeName = nLastDot == std::string::npos ? name : name.substr(0, nLastDot);
    job.m_bBillboards = bBillboards;
    job.m_bHorizontalBillboard = bHorizontalBillboard;
    job.m_nAtlasSize = nAtlasSize;
    return job;
}

std::string CompileJobXml(const SCompileJob& job)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setCodec("UTF-8");
    xml.setAutoFormatting(false);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("SylvaformCompiler"));
    xml.writeAttribute(QStringLiteral("VersionMajor"), QStringLiteral("6"));
    xml.writeAttribute(QStringLiteral("VersionMinor"), QStringLiteral("3"));

    xml.writeStartElement(QStringLiteral("General"));
    WriteProperty(xml, "General:Output directory", "*" + job.m_sJobFolder);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Textures"));
    WriteProperty(xml, "Default:File type", "9");
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Compile"));
    WriteProperty(xml, "Platforms:DirectX 9", "false");
    WriteProperty(xml, "Effects:Flip texcoords", "true");
    WriteProperty(xml, "Effects:Enable wind", "true");
    WriteProperty(xml, "Shader Types:3D", "false");
    WriteProperty(xml, "Shader Types:Billboard", "false");
    WriteProperty(xml, "Shader Compilation:Material merging", "6");
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("Atlases"));
    // Attributes must be written before the first child element, because starting a child closes
    // the parent's opening tag.
    xml.writeAttribute(QStringLiteral("Count"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("Atlas"));
    xml.writeAttribute(QStringLiteral("Name"), QString::fromStdString(job.m_sAtlasName));
    WriteProperty(xml, "Layout:Billboards:Atlas size", std::to_string(job.m_nAtlasSize));
    xml.writeStartElement(QStringLiteral("Trees"));
    xml.writeAttribute(QStringLiteral("Count"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("Tree"));
    xml.writeAttribute(QStringLiteral("Name"), QString::fromStdString(job.m_sTreeName));
    WriteProperty(xml, "Tree:Filename", "*" + job.m_sTreeFile);
    WriteProperty(xml, "Billboards:Number", job.m_bBillboards ? "8" : "0");
    // Independent of m_bBillboards: the horizontal billboard can be included while the number
    // above is 0.
    if (job.m_bHorizontalBillboard)
    {
        WriteProperty(xml, "Billboards:Horizontal:Include", "true");
        WriteProperty(xml, "Billboards:Horizontal:Height", "0.5");
    }
    xml.writeEndDocument();  // closes every open element
    // writeEndDocument adds a line break at the end; it is taken off so that the text ends with
    // the closing tag.
    while (text.endsWith('\n'))
        text.chop(1);
    return text.toStdString();
}

std::vector<QString> CompileResults(const SCompileJob& job)
{
    // The trailing '/' of the job folder is what separates the two names here. A folder that does
    // not exist gives an empty list, not an error.
    const QDir folder(QString::fromStdString(job.m_sJobFolder + job.m_sAtlasName));
    std::vector<QString> results;
    for (const QFileInfo& info :
         folder.entryInfoList({QStringLiteral("*.tga"), QStringLiteral("*.vrt")}, QDir::Files, QDir::Name))
        results.push_back(info.absoluteFilePath());
    return results;
}

bool CopyCompileResult(const QString& result, const QString& folder, std::string& error)
{
    const QString destination = folder + QFileInfo(result).fileName();
    const QString temporary = destination + QStringLiteral(".part~");
    // QFile::copy refuses to overwrite, so a temporary left by an interrupted copy would block the
    // next one.
    QFile::remove(temporary);
    QFile source(result);
    if (!source.copy(temporary))
    {
        error = source.errorString().toStdString();
        QFile::remove(temporary);
        return false;
    }
    // rename replaces the destination in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0)
    {
        // errno is read before the removal below, which could change it.
        error = std::strerror(errno);
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void RemoveFolderRecursively(const QString& path)
{
    QDir folder(path);
    // An empty path would make QDir stand for the current folder, whose contents would then be
    // deleted.
    if (path.isEmpty() || !folder.exists())
        return;
    // Hidden and system entries are listed too, since a single one left behind makes the final
    // rmdir fail. Without NoDotAndDotDot the recursion would climb into the parent folder.
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
    for (const QFileInfo& entry : entries)
    {
        // isDir is also true for a link to a folder, so the link test has to come first.
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.absoluteFilePath());
        else
            RemoveFolderRecursively(entry.absoluteFilePath());
    }
    folder.rmdir(folder.absolutePath());
}
