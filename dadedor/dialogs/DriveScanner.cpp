/*
 * Lists a folder, a folder tree or the drives on a thread of its own and delivers the result in
 * sorted batches. Scan ends a running walk, stores its arguments and starts the thread; run
 * gathers entries, and PostBatch merges them into the shared list and signals. Paths copies that
 * list for the receiver. The mutex guards only the list: the scan arguments are written while no
 * thread runs, so run reads them without a lock.
 */
#include "dadedor/dialogs/DriveScanner.h"

#include <algorithm>
#include <set>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

CDriveScanner::CDriveScanner() = default;

CDriveScanner::~CDriveScanner()
{
    // A QThread must not be destroyed while it runs; run sees the flag at the next entry.
    m_bStop = true;
    wait();
}

void CDriveScanner::Scan(const QString& folder, const QString& filter, const QString& userFilter, bool bRecursive,
                         int nSort)
{
    m_bStop = true;
    while (isRunning())
        wait(10);
    // Lowered only after the old run has ended, which would otherwise go on. Emptying the list
    // below also has to wait for that, or an old batch could slip in.
    m_bStop = false;
    m_strFolder = folder;
    m_strFilter = filter;
    m_strUserFilter = userFilter;
    m_bRecursive = bRecursive;
    m_nSort = nSort;
    {
        QMutexLocker lock(&m_mutex);
        m_vEntries.clear();
    }
    start(QThread::InheritPriority);
}

QStringList CDriveScanner::Paths() const
{
    QMutexLocker lock(&m_mutex);
    QStringList paths;
    paths.reserve(static_cast<int>(m_vEntries.size()));
    for (const SEntry& entry : m_vEntries)
        paths.push_back(entry.m_strPath);
    return paths;
}

QStringList CDriveScanner::NamePatterns(const QString& filter)
{
    std::set<QString> patterns;
    for (const QString& part : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts))
    {
        QString text = part;
        const int nOpen = part.indexOf(QLatin1Char('('));
        if (nOpen >= 0)
        {
            const int nClose = part.indexOf(QLatin1Char(')'), nOpen + 1);
            text = nClose >= 0 ? part.mid(nOpen + 1, nClose - nOpen - 1) : QString();
        }
        for (const QString& piece : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            patterns.insert(piece);
    }
    // "Models (*.vpm *.vxm);;All (*.*)" leaves "*.vpm" and "*.vxm"; "*.*" alone leaves an empty
    // list, with which QDirIterator filters no names.
    patterns.erase(QStringLiteral("*.*"));
    return QStringList(patterns.begin(), patterns.end());
}

CDriveScanner::SEntry CDriveScanner::MakeEntry(const QString& path)
{
    const QFileInfo info(path);
    SEntry entry;
    entry.m_strPath = path;
    entry.m_strBaseLower = info.baseName().toLower();
    entry.m_bFolder = info.isDir();
    entry.m_nSize = entry.m_bFolder ? 0 : info.size();
    entry.m_nModified = info.lastModified().toMSecsSinceEpoch();
    return entry;
}

bool CDriveScanner::FileSortLessThan(const SEntry& a, const SEntry& b, int nSort)
{
    // Folders come before files in every order. Equal sizes or times fall through to the name;
    // folders all have size 0, so by size they stay in name order.
    if (a.m_bFolder != b.m_bFolder)
        return a.m_bFolder;
    switch (nSort)
    {
    case 1:
        return b.m_strBaseLower < a.m_strBaseLower;
    case 2:
        if (a.m_nSize != b.m_nSize)
            return a.m_nSize > b.m_nSize;
        break;
    case 3:
        if (a.m_nSize != b.m_nSize)
            return a.m_nSize < b.m_nSize;
        break;
    case 4:
        if (a.m_nModified != b.m_nModified)
            return a.m_nModified > b.m_nModified;
        break;
    case 5:
        if (a.m_nModified != b.m_nModified)
            return a.m_nModified < b.m_nModified;
        break;
    default:
        break;
    }
    return a.m_strBaseLower < b.m_strBaseLower;
}

void CDriveScanner::PostBatch(std::vector<SEntry>& vBatch)
{
    if (vBatch.empty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_vEntries.insert(m_vEntries.end(), vBatch.begin(), vBatch.end());
        vBatch.clear();
        const int nSort = m_nSort;
        // Stable, with the path as the last key, so equal keys never depend on the listing order.
        std::stable_sort(m_vEntries.begin(), m_vEntries.end(), [nSort](const SEntry& a, const SEntry& b) {
            if (FileSortLessThan(a, b, nSort))
                return true;
            if (FileSortLessThan(b, a, nSort))
                return false;
            return a.m_strPath < b.m_strPath;
        });
    }
    // Sent with the lock released, since a receiver calls Paths, which takes the same mutex.
    emit FilesReady();
}

void CDriveScanner::run()
{
    std::vector<SEntry> vBatch;
    if (m_strFolder.isEmpty())
    {
        for (const QFileInfo& drive : QDir::drives())
            vBatch.push_back(MakeEntry(drive.absoluteFilePath()));
        PostBatch(vBatch);
        return;
    }
    const QStringList patterns = NamePatterns(m_strFilter);
    QElapsedTimer timer;
    timer.start();
    std::vector<QString> queue{m_strFolder};
    for (size_t q = 0; q < queue.size() && !m_bStop; ++q)
    {
        // A copy, not a reference: push_back below may move the queue's strings.
        const QString folder = queue[q];
        // Entry by entry, so a stop request is seen at once even in a huge or slow folder.
        QDirIterator it(folder, patterns,
                        QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoSymLinks | QDir::AllDirs |
                            QDir::NoDotAndDotDot);
        while (!m_bStop && it.hasNext())
        {
            const QString name = QFileInfo(it.next()).fileName();
            const QString path = folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
            const QFileInfo info(path);
            if (info.isHidden())
                continue;
            // In a tree walk folders are queued, not listed, and visited after the ones already
            // waiting. AllDirs lets them through whatever the patterns, and leaving out symbolic
            // links keeps these from leading the walk in circles. The user filter matches anywhere
            // in the path, folder names included.
            if (m_bRecursive && info.isDir())
                queue.push_back(path);
            else if (!info.completeBaseName().startsWith(QStringLiteral("Thumb_"), Qt::CaseInsensitive) &&
                     (m_strUserFilter.isEmpty() || path.contains(m_strUserFilter, Qt::CaseInsensitive)))
                vBatch.push_back(MakeEntry(path));
            // Shows first results early in a long scan without sorting and signalling for each
            // file.
            if (timer.elapsed() > 200)
            {
                PostBatch(vBatch);
                timer.restart();
            }
        }
    }
    PostBatch(vBatch);
}
