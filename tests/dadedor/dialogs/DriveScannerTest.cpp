// The open dialog's folder scanner on a temporary tree: filters, hidden and thumbnail files, the
// user filter, the six sort orders, recursion and restarting a running walk.
#include <filesystem>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtTest/QTest>

#include "dadedor/dialogs/DriveScanner.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestFixtures.h"

namespace {

namespace fs = std::filesystem;

class DriveScannerTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_root = PathOf("tree");
        const struct
        {
            const char* pszPath;
            int nBytes;
            int nAgeSeconds;
        } files[] = {{"b.vpm", 20, 30}, {"a.vpm", 10, 10}, {"c.vpm", 20, 20}, {"notes.txt", 5, 40},
                     {".hidden.vpm", 5, 5}, {"thumb_tree.jpg", 5, 5}, {"THUMB_x.png", 5, 5}, {"mythumb_x.png", 5, 5},
                     {"Oak/a.vpm", 5, 5}, {"sub/deep.vpm", 5, 5}, {"sub/x/BigOak.vpm", 5, 5}};
        for (const auto& f : files)
        {
            const std::string path = m_root + "/" + f.pszPath;
            fs::create_directories(fs::path(path).parent_path());
            WriteFileBytes(path, std::string(static_cast<size_t>(f.nBytes), 'x'));
            QFile file(QString::fromStdString(path));
            file.open(QIODevice::ReadWrite);
            file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 - f.nAgeSeconds), QFileDevice::FileModificationTime);
        }
    }

    // The names (relative to the tree) a finished scan lists.
    std::vector<std::string> List(const QString& filter, const QString& user, bool bRecursive, int nSort)
    {
        CDriveScanner scanner;
        scanner.Scan(QString::fromStdString(m_root), filter, user, bRecursive, nSort);
        scanner.wait();
        std::vector<std::string> names;
        for (const QString& path : scanner.Paths())
            names.push_back(path.mid(static_cast<int>(m_root.size()) + 1).toStdString());
        return names;
    }

    std::string m_root;
};

TEST_F(DriveScannerTest, NamePatternsOfFilterTexts)
{
    const struct
    {
        const char* pszFilter;
        QStringList patterns;
    } cases[] = {{"Model Files (*.vpm);;All Files (*.*)", {"*.vpm"}},
                 {"All Files (*.*)", {}},
                 {"Images (*.png *.jpg);;Broken (*.tif", {"*.jpg", "*.png"}},
                 {"*.obj", {"*.obj"}},
                 {"", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(CDriveScanner::NamePatterns(QString::fromLatin1(c.pszFilter)), c.patterns) << c.pszFilter;
}

TEST_F(DriveScannerTest, FiltersHiddenThumbnailsAndUserText)
{
    const QString models = QStringLiteral("Model Files (*.vpm);;All Files (*.*)");
    const struct
    {
        QString filter;
        const char* pszUser;
        bool bRecursive;
        std::vector<std::string> names;
    } cases[] = {
        // Folders come first and pass whatever the patterns; hidden and "Thumb_" files never.
        {models, "", false, {"Oak", "sub", "a.vpm", "b.vpm", "c.vpm"}},
        {QStringLiteral("All Files (*.*)"), "", false, {"Oak", "sub", "a.vpm", "b.vpm", "c.vpm", "mythumb_x.png", "notes.txt"}},
        // The browser walks the whole tree and lists files only.
        {models, "", true, {"Oak/a.vpm", "a.vpm", "b.vpm", "sub/x/BigOak.vpm", "c.vpm", "sub/deep.vpm"}},
        {models, "oak", true, {"Oak/a.vpm", "sub/x/BigOak.vpm"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> names = List(c.filter, QString::fromLatin1(c.pszUser), c.bRecursive, 0);
        EXPECT_EQ(names, c.names) << c.filter.toStdString() << " user " << c.pszUser << " recursive " << c.bRecursive;
    }
}

TEST_F(DriveScannerTest, SortOrdersWithTies)
{
    const QString filter = QStringLiteral("Text and models (*.vpm *.txt)");
    const std::vector<std::string> sorted[6] = {
        {"Oak", "sub", "a.vpm", "b.vpm", "c.vpm", "notes.txt"},   // name A-Z
        {"sub", "Oak", "notes.txt", "c.vpm", "b.vpm", "a.vpm"},   // name Z-A
        {"Oak", "sub", "b.vpm", "c.vpm", "a.vpm", "notes.txt"},   // largest first, ties by name
        {"Oak", "sub", "notes.txt", "a.vpm", "b.vpm", "c.vpm"},   // smallest first
        {"Oak", "sub", "a.vpm", "c.vpm", "b.vpm", "notes.txt"},   // newest first
        {"Oak", "sub", "notes.txt", "b.vpm", "c.vpm", "a.vpm"},   // oldest first
    };
    for (int nSort = 0; nSort < 6; ++nSort)
    {
        std::vector<std::string> names = List(filter, QString(), false, nSort);
        // Folder times and sizes are the file system's: only the files' order is checked there.
        if (nSort >= 4)
            EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
                      std::vector<std::string>(sorted[nSort].begin() + 2, sorted[nSort].end()))
                << nSort;
        else
            EXPECT_EQ(names, sorted[nSort]) << nSort;
    }
}

TEST_F(DriveScannerTest, EmptyFolderListsTheDrivesAndAnotherScanRestarts)
{
    {
        CDriveScanner scanner;
        scanner.Scan(QString(), QString(), QString(), false, 0);
        scanner.wait();
        EXPECT_EQ(scanner.Paths(), QStringList{QStringLiteral("/")});
    }
    // A wide tree to walk, then another folder at once: the first walk stops and leaves nothing.
    for (int i = 0; i < 400; ++i)
        fs::create_directories(PathOf("wide/f" + std::to_string(i) + "/g"));
    CDriveScanner scanner;
    scanner.Scan(QString::fromStdString(PathOf("wide")), QString(), QString(), true, 0);
    QElapsedTimer clock;
    clock.start();
    scanner.Scan(QString::fromStdString(m_root), QStringLiteral("(*.vpm)"), QString(), false, 0);
    EXPECT_LT(clock.elapsed(), 2000);
    scanner.wait();
    const QStringList paths = scanner.Paths();
    ASSERT_EQ(paths.size(), 5);
    for (const QString& path : paths)
        EXPECT_TRUE(path.startsWith(QString::fromStdString(m_root))) << path.toStdString();
}

}  // namespace
