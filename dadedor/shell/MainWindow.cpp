#include "dadedor/shell/MainWindow.h"

#include <cstdio>

#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>

#include "dadedor/assets/AssetPaths.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryCustomExporter.h"
#include "dadedor/shell/ExportSummaryDialog.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumMessageTags.h"
#include "runtime_core/WindStateMgr.h"

MainWindow::MainWindow(bool bBatchMode, QWidget* pParent)
    : QMainWindow(pParent), LumSysApp(this), m_bBatchMode(bBatchMode)
{
    m_timerSinceStart.Start();
    // The run-time wind code reports its failed checks through the message sink as well.
    CWindStateMgr::SetAssertHandler(&LumAssertFailed);
    LoadCustomExporters();
    if (!m_bBatchMode)
        CExportManager::GetInstance()->SetSummaryPresenter(
            [this](const std::string& text) { ShowExportSummaryDialog(this, text); });
}

MainWindow::~MainWindow()
{
    if (!m_bBatchMode)
        CExportManager::GetInstance()->SetSummaryPresenter(nullptr);
}

void MainWindow::NewUniqueId(LumGuid& guidOut)
{
    const QUuid uuid = QUuid::createUuid();
    guidOut.m_uiData1 = uuid.data1;
    guidOut.m_usData2 = uuid.data2;
    guidOut.m_usData3 = uuid.data3;
    for (int i = 0; i < 8; ++i)
        guidOut.m_aucData4[i] = uuid.data4[i];
}

void MainWindow::OutputMessage(const std::string& text)
{
    const SLumMessage message = ParseLumMessage(text);
    if (m_bBatchMode)
    {
        if (message.m_eKind != ELumMessageKind::Error && message.m_eKind != ELumMessageKind::Alert &&
            message.m_eKind != ELumMessageKind::Fatal)
            return;
        std::string line = message.m_sText;
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
#pragma omp critical(LumMessageSink)
        {
            std::fprintf(stdout, "%s%s\n", kTagCommandLineError, line.c_str());
            std::fflush(stdout);
        }
        return;
    }
#pragma omp critical(LumMessageSink)
    {
        std::fputs(message.m_sText.c_str(), stdout);
        if (message.m_bFlush)
            std::fflush(stdout);
    }
}

bool MainWindow::IsBatchMode()
{
    return m_bBatchMode;
}

std::string MainWindow::GetApplicationFolder()
{
    return QCoreApplication::applicationDirPath().toStdString();
}

double MainWindow::GetSecondsSinceStart()
{
    m_timerSinceStart.Stop();
    return m_timerSinceStart.ElapsedSeconds();
}

bool MainWindow::IsSaving() { return m_pDocument != nullptr && m_pDocument->IsWritingXml(); }

bool MainWindow::IsLoading() { return m_pDocument != nullptr && m_pDocument->IsReadingXml(); }

bool MainWindow::IsUndoRedo() { return m_pDocument != nullptr && m_pDocument->IsApplyingUndo(); }

std::string MainWindow::MakeAbsolutePath(const std::string& path)
{
    if (m_pDocument == nullptr || path.empty() || IsAbsoluteAssetPath(path))
        return path;
    const std::string& folder = m_pDocument->GetPathFolder();
    return folder.empty() ? path : folder + path;
}

std::string MainWindow::MakeRelativePath(const std::string& path)
{
    if (m_pDocument == nullptr)
        return path;
    const std::string& folder = m_pDocument->GetPathFolder();
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return path;
    return path.substr(folder.size());
}
