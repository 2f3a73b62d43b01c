#pragma once
// The open dialog's folder scanner: a thread that lists one folder (or, recursively, a whole
// folder tree, files only; or, for an empty folder, the drives), keeps the names that pass the
// dialog's filter and the user's text filter, and hands everything found so far to the view in
// sorted batches about every 200 ms while it walks. Failures list nothing; nothing is reported.
// Scan and Paths run on the GUI thread; the walk on the scanner's own.
#include <atomic>
#include <vector>

#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThread>

class CDriveScanner : public QThread
{
    Q_OBJECT

public:
    CDriveScanner();
    // Stops the walk and waits for it.
    ~CDriveScanner() override;

    // Stops a running walk and starts a new one with an empty list. nSort: see FileSortLessThan.
    void Scan(const QString& folder, const QString& filter, const QString& userFilter, bool bRecursive, int nSort);
    // Everything found so far in the current scan, sorted.
    QStringList Paths() const;

    // The name patterns of a filter text: of each ";;" entry the text between its first "(" and
    // the next ")" (an entry with "(" and no ")" gives none, one without "(" is taken whole),
    // split at white space, without "*.*". Empty lets every name through.
    static QStringList NamePatterns(const QString& filter);

    // One listed path with what sorting needs of it.
    struct SEntry
    {
        QString m_strPath;
        QString m_strBaseLower;  // the name up to its first dot, lower case
        bool m_bFolder = false;
        qint64 m_nSize = 0;
        qint64 m_nModified = 0;  // milliseconds since the epoch
    };
    static SEntry MakeEntry(const QString& path);
    // Folders first; then by index: 0 (and unknown) base name A-Z, 1 Z-A, 2 size largest first,
    // 3 smallest first, 4 newest first, 5 oldest first; equal sizes and times by base name A-Z.
    static bool FileSortLessThan(const SEntry& a, const SEntry& b, int nSort);

signals:
    // A batch was added; Paths() holds everything found so far.
    void FilesReady();

protected:
    void run() override;

private:
    void PostBatch(std::vector<SEntry>& vBatch);

    QString m_strFolder;
    QString m_strFilter;
    QString m_strUserFilter;
    bool m_bRecursive = false;
    int m_nSort = 0;
    // Written by the GUI thread while the walk reads it.
    std::atomic<bool> m_bStop{false};
    mutable QMutex m_mutex;
    std::vector<SEntry> m_vEntries;  // guarded by m_mutex, sorted
};
