#pragma once
// The program's own "Open" dialog: bookmarks (the built-in "Samples" first), recent folders, a
// folder tree, Back / Forward / Up, a typed path, the folder's content as icons, detailed rows
// or a browser over its whole tree, sorting, a text filter, the icon size, and "Use Native
// Dialog" for the system's dialog. It answers at most one file. Bookmarks, view kind, sort and
// icon size are kept in the settings when it closes; the folder of an accepted file goes to the
// front of the recent folders (16 at most). GUI thread only.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class CClickSlider;
class CDirectoryView;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class QPushButton;
class QScrollArea;
class QSettings;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeView;
class QVBoxLayout;

class COpenDialog : public QDialog
{
    Q_OBJECT

public:
    // The most recent folders kept.
    static constexpr int kMaxRecents = 16;

    COpenDialog(const QString& caption, const QString& filter, const QString& folder, QWidget* pParent = nullptr);
    // Stores bookmarks, view kind, sort index and icon size.
    ~COpenDialog() override;

    // Runs the dialog; the accepted file, or empty.
    static QString GetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                   const QString& folder);
    static QStringList GetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter,
                                        const QString& folder);

    QString SelectedFile() const { return m_strSelectedFile; }
    QString Filter() const { return m_strFilter; }
    // The first selected row of the folder tree; empty when none.
    QString GetSelectedFolder() const;
    // 0 browser, 1 icons, 2 detailed, from the view buttons.
    int ViewKind() const;
    CDirectoryView* View() const { return m_pDirectoryView; }
    QListWidget* Bookmarks() const { return m_pBookmarks; }
    QListWidget* Recent() const { return m_pRecent; }

public slots:
    void ChangeView();
    void CurrentClicked(const QModelIndex& index);
    // A folder is entered, a file is the answer.
    void CurrentClicked(const QString& path);
    void ChangeDir(const QString& path);
    void ChangeDirUp();
    void IconSizeChanged(int);
    void EnsureItemEditable(QListWidgetItem* pItem);
    void AddBookmark();
    void DeleteSelectedBookmark();
    void Back();
    void Forward();
    void Open();
    void UpdateGUI();
    void ChangeSort(int);
    void Native();
    void ScrollToCurrent(const QString&);
    void CustomPathChanged();
    void UserFilterEditingFinished(const QString&);
    void ReloadViewAgain(const QString&);
    void ReloadViewAgainTimer();

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void AppendBookmark(const QString& name, const QString& path);
    QString ContentFilter() const;

    QString m_strFilter;
    QString m_strSelectedFile;
    QStringList m_historyBack;
    QStringList m_historyForward;
    QTimer* m_pReloadTimer = nullptr;
    QFileSystemModel* m_pModel = nullptr;

    QSplitter* m_pMainSplitter = nullptr;
    QSplitter* m_pLeftSplitter = nullptr;
    QToolButton* m_pAddBookmark = nullptr;
    QToolButton* m_pRemoveBookmark = nullptr;
    QListWidget* m_pBookmarks = nullptr;
    QListWidget* m_pRecent = nullptr;
    QLineEdit* m_pCustomPath = nullptr;
    QTreeView* m_pCurrent = nullptr;
    QToolButton* m_pBack = nullptr;
    QToolButton* m_pForward = nullptr;
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pAllFiles = nullptr;
    QToolButton* m_pViewIcons = nullptr;
    QToolButton* m_pViewDetailed = nullptr;
    QToolButton* m_pViewBrowser = nullptr;
    QComboBox* m_pSort = nullptr;
    QLineEdit* m_pwUserFilter = nullptr;
    QLabel* m_pSmall = nullptr;
    QLabel* m_pLarge = nullptr;
    CClickSlider* m_pIconSize = nullptr;
    QScrollArea* m_pViewScroll = nullptr;
    CDirectoryView* m_pDirectoryView = nullptr;
    QPushButton* m_pUseNative = nullptr;
    QPushButton* m_pOpen = nullptr;
    QPushButton* m_pCancel = nullptr;

    // The stages of the constructor (OpenDialog.cpp).
    void BuildSidePanes();
    void BuildViewPane();
    void BuildButtonRow(QVBoxLayout* pOuter);
    void SetUpFolderTreeAndSorts();
    void LoadRecentsAndBookmarks(QSettings& settings);
    void ConnectShortcuts();
    void RestoreViewSettings(QSettings& settings);
    void ConnectSignals();
};
