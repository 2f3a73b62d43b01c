// Autosave copies of the current model and their recovery at the next start.
//
// Every copy that may hold work not saved elsewhere is listed under "LastBackupFile" (a string
// list; an older single path reads as a list of one): a second tree's copy does not hide the
// first one's, and a failed autosave keeps the earlier copy on offer. A copy leaves the list
// when its tree is closed through the program or saved, or deleted at the prompt; a copy older
// than its model's file is not offered.
// Only modified models are copied: an unmodified one is all in its file already.
//
// A model read back from a copy takes the name of the model the copy was written for (kept
// under "BackupOriginals", copy -> model file), so that a save goes to that file.
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtWidgets/QMdiSubWindow>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/ShellText.h"
#include "lumcommon_source/LumQuestion.h"

namespace {

const char* const kBackupKey = "LastBackupFile";
const char* const kOriginalsKey = "BackupOriginals";

} // namespace

QStringList MainWindow::LiveBackupFiles() const
{
    QStringList files = QSettings().value(QLatin1String(kBackupKey)).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    return files;
}

void MainWindow::RememberBackupFile(const QString& path, bool bLive)
{
    if (path.isEmpty())
        return;
    QStringList files = LiveBackupFiles();
    files.removeAll(path);
    if (bLive)
        files.prepend(path);
    QSettings settings;
    if (files.isEmpty())
        settings.remove(QLatin1String(kBackupKey));
    else
        settings.setValue(QLatin1String(kBackupKey), files);
    if (!bLive)
    {
        QVariantMap originals = settings.value(QLatin1String(kOriginalsKey)).toMap();
        if (originals.remove(path) > 0)
            settings.setValue(QLatin1String(kOriginalsKey), originals);
    }
}

std::string MainWindow::OriginalOfBackup(const std::string& copy) const
{
    const QVariantMap originals = QSettings().value(QLatin1String(kOriginalsKey)).toMap();
    const auto it = originals.find(QString::fromStdString(copy));
    if (it != originals.end())
        return it.value().toString().toStdString();
    const std::string name = LastPathComponent(copy);
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An unknown copy in the data folder: the model it came from is not known.
    if (!IsAutosaveCopyName(copy) || name.size() < 2 ||
        QFileInfo(QString::fromStdString(copy)).absolutePath() == QFileInfo(dataFolder + QStringLiteral("/x")).absolutePath())
        return std::string();
    std::string base = name.substr(1);
    const size_t nDot = base.rfind('.');
    if (nDot != std::string::npos && nDot > 0)
        base.resize(nDot);
    return FolderPart(copy) + base + ".vpm";
}

void MainWindow::AdoptRecoveredCopy(CTreeDocument* pDocument, const std::string& copy)
{
    if (pDocument == nullptr)
        return;
    const std::string original = OriginalOfBackup(copy);
    pDocument->SetFileName(original);
    if (original.empty())
        pDocument->LumBase::SetName("New Sylvaform");
    pDocument->SetModified(true);
    SetCurrentFileOf(SubWindowOf(pDocument), original);
    m_mapAutosaveCopies[pDocument] = copy;
    RememberBackupFile(QString::fromStdString(copy), true);
    if (QMdiSubWindow* pSub = SubWindowOf(pDocument))
        pSub->setWindowModified(true);
}

std::string MainWindow::AutosaveTargetOf(const CTreeDocument* pDocument)
{
    if (pDocument == nullptr)
        return std::string();
    const std::string& file = pDocument->m_sFileName;
    if (!file.empty())
    {
        const QString folder = QString::fromStdString(FolderPart(file));
        const QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : folder);
        if (info.isDir() && info.isWritable() && !IsInstalledSample(file))
            return AutosaveCopyName(file);
    }
    // A model never saved, or one in a folder it cannot write or in the installed samples: its copy
    // goes to the user's data folder, under a name no other copy there has.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dataFolder.isEmpty() || !QDir().mkpath(dataFolder))
        return std::string();
    const auto it = m_mapAutosaveCopies.find(pDocument);
    if (it != m_mapAutosaveCopies.end() && QFileInfo(QString::fromStdString(it->second)).absolutePath() ==
                                               QFileInfo(dataFolder + QStringLiteral("/x")).absolutePath())
        return it->second;
    std::string base = LastPathComponent(AutosaveCopyName(file.empty() ? std::string("New Sylvaform") : file));
    base = base.substr(1, base.size() - 5);  // without "~" and ".vbk"
    for (int n = 1;; ++n)
    {
        const std::string candidate = dataFolder.toStdString() + "/~" + base +
                                      (n == 1 ? std::string() : " " + std::to_string(n)) + ".vbk";
        bool bTaken = QFileInfo::exists(QString::fromStdString(candidate));
        for (const auto& entry : m_mapAutosaveCopies)
            bTaken = bTaken || entry.second == candidate;
        if (!bTaken)
            return candidate;
    }
}

void MainWindow::SlotAutoSave()
{
    CTreeDocument* pDocument = FindCurrentTreeWindow(true);
    // While a model is read, written or exported its state is half done: no copy then.
    bool bBusy = m_pLoadingTreeWindow != nullptr || CExportManager::GetInstance()->IsExporting() ||
                 CExportManager::GetInstance()->GetGeometry() != nullptr;
    for (const auto& entry : m_mapOpenTrees)
    {
        const CTreeDocument* pOpen = entry.second.m_pDocument;
        bBusy = bBusy || (pOpen != nullptr && (pOpen->IsWritingXml() || pOpen->IsReadingXml()));
    }
    const std::string target =
        pDocument != nullptr && pDocument->IsModified() && !bBusy ? AutosaveTargetOf(pDocument) : std::string();
    if (!target.empty())
    {
        const bool bNotify = m_Preferences.m_bNotifyInConsole;
        if (bNotify)
            LumSysApp::PrintMessage("Autosaving '%s' ... ", LastPathComponent(target).c_str());
        m_bAutosaving = true;
        const bool bWritten = pDocument->Save(target, false, false);
        m_bAutosaving = false;
        if (bNotify)
            LumSysApp::PrintMessage(bWritten ? "success.\n" : "failed.\n");
        if (bWritten)
        {
            // A copy in the data folder replaces an earlier one beside the model, and so on.
            const auto it = m_mapAutosaveCopies.find(pDocument);
            if (it != m_mapAutosaveCopies.end() && it->second != target)
            {
                QFile::remove(QString::fromStdString(it->second));
                RememberBackupFile(QString::fromStdString(it->second), false);
            }
            m_mapAutosaveCopies[pDocument] = target;
            RememberBackupFile(QString::fromStdString(target), true);
            QSettings settings;
            QVariantMap originals = settings.value(QLatin1String(kOriginalsKey)).toMap();
            originals.insert(QString::fromStdString(target), QString::fromStdString(pDocument->m_sFileName));
            settings.setValue(QLatin1String(kOriginalsKey), originals);
        }
    }
    m_bAutosaving = false;
    StartAutosaveTimer();
}

void MainWindow::DeleteAutosaveCopies(const CTreeDocument* pDocument, const std::string& fileName)
{
    std::vector<std::string> copies;
    if (!fileName.empty())
        copies.push_back(AutosaveCopyName(fileName));
    const auto it = m_mapAutosaveCopies.find(pDocument);
    if (it != m_mapAutosaveCopies.end())
    {
        copies.push_back(it->second);
        m_mapAutosaveCopies.erase(it);
    }
    for (const std::string& copy : copies)
    {
        const QString path = QString::fromStdString(copy);
        if (QFileInfo(path).isFile())
            QFile::remove(path);
        RememberBackupFile(path, false);
    }
}

void MainWindow::OfferBackupRecovery()
{
    if (m_bBatchMode)
        return;
    for (const QString& path : LiveBackupFiles())
    {
        QFile file(path);
        if (!file.exists())
        {
            RememberBackupFile(path, false);
            continue;
        }
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.close();
        // A copy older than its model's file holds older work than the file: the file was saved
        // after it (here or elsewhere). It stays on disk, off the offer list.
        const QFileInfo original(QString::fromStdString(OriginalOfBackup(path.toStdString())));
        if (original.isFile() && QFileInfo(path).lastModified() < original.lastModified())
        {
            RememberBackupFile(path, false);
            continue;
        }
        SLumQuestion question;
        question.m_sTitle = "Backup File Detected";
        question.m_sText =
            "Sylvaform Dadedor has detected the presence of the following recovery file: '" + path.toStdString() + "'";
        question.m_sInformativeText = "Would you like to load this file now?";
        question.m_vButtons = {"Yes", "No", "No (and delete the file)"};
        question.m_nDefaultAnswer = 0;
        // Escape and closing the box keep the copy: only the explicit button deletes it.
        question.m_nEscapeAnswer = 1;
        question.m_eIcon = SLumQuestion::EIcon::Information;
        switch (LumAskQuestion(question))
        {
        case 0:
            // The model takes its original's name and keeps the copy until it is saved elsewhere
            // or closed.
            LoadModelFile(path.toStdString(), false);
            break;
        case 2:
            QFile::remove(path);
            RememberBackupFile(path, false);
            break;
        default:
            break;
        }
    }
}
