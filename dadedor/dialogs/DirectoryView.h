#pragma once
// The open dialog's file browser: the content of one folder (icons or detailed rows), of a whole
// folder tree (browser), or the drives, with thumbnails of models, images and meshes. It never
// reads a folder or decodes a file itself: its scanner and loader threads do, and their results
// arrive through queued signals. It has no scroll bars: its minimum height is its content, and
// the dialog's scroll area scrolls it. GUI thread only.
#include <map>
#include <memory>
#include <vector>

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class CDriveScanner;
class CIconLoader;
class QGLPixelBuffer;
class QTextLayout;
struct SMeshLod;

class CDirectoryView : public QWidget
{
    Q_OBJECT

public:
    enum EEntryKind
    {
        ENTRY_OTHER = 0,
        ENTRY_MODEL = 1,
        ENTRY_IMAGE = 2,
        ENTRY_MESH = 3,
        ENTRY_THUMBNAIL = 4,
        ENTRY_FOLDER = 5,
    };

    explicit CDirectoryView(QWidget* pParent = nullptr);
    ~CDirectoryView() override;

    // 0 browser, 1 icons, 2 detailed; stored only: SetFolder applies it.
    void SetViewType(int nType) { m_eViewType = nType; }
    void SetSort(int nSort) { m_nSort = nSort; }
    void SetIconSize(int nSize);
    // Clears the entries and lists the folder (empty: the drives) with the filter text.
    void SetFolder(const QString& folder, const QString& filter);
    QString GetFolder() const { return m_strFolder; }
    // The first selected entry's path; empty when none.
    QString GetSelectedPath() const;

    // "512.0B", "1.5kB", ...: one decimal, units up to GB.
    static QString FormatFileSize(double dBytes);
    static EEntryKind KindOf(const QString& path, bool bFolder);

    // The entries, for the dialog and the tests.
    int EntryCount() const { return static_cast<int>(m_vEntries.size()); }
    QRect EntryRect(int i) const;
    QString EntryPath(int i) const;
    QString EntryCaption(int i) const;
    EEntryKind EntryKind(int i) const;
    bool EntrySelected(int i) const;
    // The entry's thumbnail as loaded (512 on the longer side); null while it has none.
    QImage EntryThumbnail(int i) const;
    CDriveScanner* Scanner() const { return m_pDriveScanner.get(); }
    CIconLoader* Loader() const { return m_pIconLoader.get(); }

    int m_eViewType = 1;
    int m_nSort = 0;
    int m_nRows = 0;
    QString m_strUserFilter;

signals:
    void SetPath(QString path);
    void SelectionChanged();

public slots:
    void DataReady();
    void IconLoaded();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    struct SDirectoryEntry;

    void ClearEntries(bool bAlsoThumbnails);
    void LayoutEntries();
    // The mesh drawn off screen into a 512 x 512 picture, top row first; null without GL.
    QImage RenderMesh(const SMeshLod& mesh);
    int EntryAt(const QPoint& point) const;
    QString ToolTipOf(const QString& path) const;

    std::vector<std::unique_ptr<SDirectoryEntry>> m_vEntries;
    QString m_strFolder;
    int m_nIconSize = 32;
    int m_nMaxSizeWidth = 0;
    int m_nMaxDateWidth = 0;
    int m_nMaxNameWidth = 0;
    std::map<QString, QImage> m_mapThumbnails;
    std::unique_ptr<CIconLoader> m_pIconLoader;
    std::unique_ptr<QGLPixelBuffer> m_pPixelBuffer;
    bool m_bPixelBufferFailed = false;
    bool m_bSingleSample = false;  // the multisampled buffer drew nothing
    std::unique_ptr<CDriveScanner> m_pDriveScanner;
    QImage m_aKindIcons[6];
    QImage m_aScaledKindIcons[6];
};
