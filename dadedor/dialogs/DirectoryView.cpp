/*
 * Shows a folder's entries as a grid of captioned icons or as rows with size and date, and turns
 * clicks into selections and paths. SetFolder starts a scan; the scanner's signal brings
 * DataReady, which rebuilds the entries from the sorted paths found so far and lays them out.
 * Painting asks the loader for pictures of visible files, and IconLoaded stores what comes back
 * and repaints. Meshes arrive as geometry and are drawn here through OpenGL. The thumbnail map is
 * kept apart from the entries, so pictures survive a rebuild or a change of folder.
 */
#include "dadedor/dialogs/DirectoryView.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <FreeImage.h>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtOpenGL/QGLPixelBuffer>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include "dadedor/assets/MeshLod.h"
#include "dadedor/dialogs/DriveScanner.h"
#include "dadedor/dialogs/IconLoader.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Indexed by EEntryKind. The slot of ENTRY_THUMBNAIL is empty, since such an entry paints its own
// picture.
const char* const kKindIconFiles[6] = {"file.png", "tree_file.png", "image_file.png", "mesh_file.png", "", "folder.png"};

float DisplayScale()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetDisplayScale() : 1.0f;
}

QString TimeText(const QFileInfo& info)
{
    return info.lastModified().toString(QStringLiteral("h:mmA  d MMM yyyy"));
}

// A loader bitmap (32 bits, top row first) as a picture of its own.
QImage ImageOf(FIBITMAP* pBitmap)
{
    if (pBitmap == nullptr || FreeImage_GetBPP(pBitmap) != 32)
        return QImage();
    // This image only borrows the loader's pixels; the copy gives the result its own, so it can
    // outlive the bitmap.
    const QImage wrapped(FreeImage_GetBits(pBitmap), static_cast<int>(FreeImage_GetWidth(pBitmap)),
                         static_cast<int>(FreeImage_GetHeight(pBitmap)), static_cast<int>(FreeImage_GetPitch(pBitmap)),
                         QImage::Format_RGB32);
    return wrapped.copy();
}

}  // namespace

// One listed file, folder or drive. DataReady creates it, LayoutEntries places it in widget
// coordinates, and the next ClearEntries destroys it.
struct CDirectoryView::SDirectoryEntry
{
    QString m_strPath;
    EEntryKind m_eKind = ENTRY_OTHER;
    bool m_bFolder = false;
    QImage m_thumbnail;
    // The thumbnail at its painted size, made on first paint. Null means it has to be scaled
    // again; a new layout or a new thumbnail sets it so.
    QImage m_scaledThumbnail;
    QRect m_rect;
    bool m_bNeedsThumbnail = true;
    std::unique_ptr<QTextLayout> m_pCaption;
    bool m_bSelected = false;
};

CDirectoryView::CDirectoryView(QWidget* pParent)
    : QWidget(pParent), m_pIconLoader(std::make_unique<CIconLoader>()), m_pDriveScanner(std::make_unique<CDriveScanner>())
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const QString folder =
        QString::fromStdString(pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) + "/../app_data/FileDialog/";
    for (int i = 0; i < 6; ++i)
        if (*kKindIconFiles[i] != '\0')
            m_aKindIcons[i] = QImage(folder + QLatin1String(kKindIconFiles[i]));
    // Without tracking, move events would come only with a button held, and mouseMoveEvent could
    // not set tool tips.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_pIconLoader.get(), &CIconLoader::IconLoaded, this, &CDirectoryView::IconLoaded);
    connect(m_pDriveScanner.get(), &CDriveScanner::FilesReady, this, &CDirectoryView::DataReady);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Defined here because the header only forward-declares the owned classes, and unique_ptr needs
// them complete to delete them. Resetting the scanner stops and joins its thread while the rest of
// the view still exists.
CDirectoryView::~CDirectoryView()
{
    ClearEntries(true);
    m_pIconLoader.reset();
    m_pDriveScanner.reset();
    m_pPixelBuffer.reset();
}

QString CDirectoryView::FormatFileSize(double dBytes)
{
    static const char* const kUnits[] = {"B", "kB", "MB", "GB"};
    int nUnit = 0;
    // The comparison is strict and ends at GB: 1024 bytes give "1024.0B", 1536 give "1.5kB", and
    // 2048 GB stay "2048.0GB".
    while (dBytes > 1024.0 && nUnit < 3)
    {
        dBytes /= 1024.0;
        ++nUnit;
    }
    return QString::number(dBytes, 'f', 1) + QLatin1String(kUnits[nUnit]);
}

CDirectoryView::EEntryKind CDirectoryView::KindOf(const QString& path, bool bFolder)
{
    if (bFolder)
        return ENTRY_FOLDER;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "vpm")
        return ENTRY_MODEL;
    for (const char* psz : {"tga", "png", "tif", "tiff", "bmp", "jpg", "jpeg", "gif"})
        if (suffix == psz)
            return ENTRY_IMAGE;
    for (const char* psz : {"vxm", "obj", "fbx", "xml"})
        if (suffix == psz)
            return ENTRY_MESH;
    return ENTRY_OTHER;
}

void CDirectoryView::SetIconSize(int nSize)
{
    m_nIconSize = nSize;
    LayoutEntries();
}

void CDirectoryView::SetFolder(const QString& folder, const QString& filter)
{
    // Thumbnails are kept, so going back to a folder shows them without loading.
    ClearEntries(false);
    m_strFolder = folder;
    // Only view type 0, the browser, walks subfolders. Type and sort are read here, so changing
    // them has no effect on what is listed before the next call.
    m_pDriveScanner->Scan(folder, filter, m_strUserFilter, m_eViewType == 0, m_nSort);
    // Lays out the now empty list, which drops the old height and rows at once; an empty folder
    // sends no signal that would do it later.
    LayoutEntries();
}

QString CDirectoryView::GetSelectedPath() const
{
    for (const auto& pEntry : m_vEntries)
        if (pEntry->m_bSelected)
            return pEntry->m_strPath;
    return QString();
}

// These accessors do not check the index: it must be from 0 to EntryCount() - 1, and it holds only
// until the next rebuild of the entries.
QRect CDirectoryView::EntryRect(int i) const { return m_vEntries[static_cast<size_t>(i)]->m_rect; }
QString CDirectoryView::EntryPath(int i) const { return m_vEntries[static_cast<size_t>(i)]->m_strPath; }
CDirectoryView::EEntryKind CDirectoryView::EntryKind(int i) const { return m_vEntries[static_cast<size_t>(i)]->m_eKind; }
bool CDirectoryView::EntrySelected(int i) const { return m_vEntries[static_cast<size_t>(i)]->m_bSelected; }
QImage CDirectoryView::EntryThumbnail(int i) const { return m_vEntries[static_cast<size_t>(i)]->m_thumbnail; }

QString CDirectoryView::EntryCaption(int i) const
{
    const QTextLayout* pLayout = m_vEntries[static_cast<size_t>(i)]->m_pCaption.get();
    return pLayout != nullptr ? pLayout->text() : QString();
}

void CDirectoryView::ClearEntries(bool bAlsoThumbnails)
{
    m_vEntries.clear();
    if (bAlsoThumbnails)
        m_mapThumbnails.clear();
}

void CDirectoryView::DataReady()
{
    // The scanner hands over its whole sorted list, not just the latest batch, so the entries are
    // built anew on each signal and start out unselected.
    const QStringList paths = m_pDriveScanner->Paths();
    ClearEntries(false);
    for (const QString& listed : paths)
    {
        const QFileInfo info(listed);
        auto pEntry = std::make_unique<SDirectoryEntry>();
        pEntry->m_strPath = info.absoluteFilePath();
        QString caption = info.fileName();
        // In the browser "big_oak.vpm" is captioned "big oak".
        if (m_eViewType == 0)
            caption = info.completeBaseName().replace(QLatin1Char('_'), QLatin1Char(' '));
        // A drive root such as "C:/" has no file name, so its path serves as the caption.
        if (caption.isEmpty())
            caption = listed;
        pEntry->m_pCaption = std::make_unique<QTextLayout>(caption, font());
        QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        pEntry->m_pCaption->setTextOption(option);
        pEntry->m_bFolder = info.isDir();
        pEntry->m_eKind = KindOf(listed, pEntry->m_bFolder);
        // Looked up by absolute path, the same key under which IconLoaded stores. A hit needs no
        // request, so a rebuild in mid-scan does not load a stored picture again.
        const auto it = m_mapThumbnails.find(pEntry->m_strPath);
        if (it != m_mapThumbnails.end())
        {
            pEntry->m_thumbnail = it->second;
            pEntry->m_eKind = ENTRY_THUMBNAIL;
            pEntry->m_bNeedsThumbnail = false;
        }
        m_vEntries.push_back(std::move(pEntry));
    }
    LayoutEntries();
}

// Places the entries from the top down and makes the bottom of the last row the minimum height.
// The result depends on width, font, icon size and view type, so it has to run again when one of
// these changes.
void CDirectoryView::LayoutEntries()
{
    const int m = static_cast<int>(2.0f * DisplayScale() + 0.5f);
    const int W = width();
    QRect bounds;
    int nBottom = -1;
    m_nRows = 0;
    if (m_eViewType != 2)
    {
        // At least one column, and no division by zero. With a width of 800 and an icon size of
        // 128 there are 6 columns, and the cells widen to 133 to share out the rest.
        const int nColumns = std::max(1, W / std::max(1, m_nIconSize));
        const int s = std::min(516, std::max(32, W / nColumns));
        const QFontMetrics metrics(font());
        size_t i = 0;
        while (i < m_vEntries.size())
        {
            ++m_nRows;
            // Fixed for the whole row, while nBottom grows with the tallest caption so far. Cells
            // of a row thus share their top, and the next row starts below the longest caption.
            const int t = m_nRows == 1 ? -1 : nBottom;
            for (int k = 0; k < nColumns && i < m_vEntries.size(); ++k, ++i)
            {
                SDirectoryEntry& entry = *m_vEntries[i];
                const QRect square(QPoint(k * s + m, t + m), QPoint(k * s + s - 1 - m, t + s - 1 - m));
                entry.m_scaledThumbnail = QImage();
                QTextLayout& caption = *entry.m_pCaption;
                caption.setFont(font());
                caption.beginLayout();
                qreal y = square.bottom() + m;
                // createLine returns an invalid line once the text is used up. The positions are
                // in widget coordinates, so paintEvent draws the caption at offset zero.
                for (QTextLine line = caption.createLine(); line.isValid(); line = caption.createLine())
                {
                    line.setLineWidth(square.width());
                    line.setPosition(QPointF(square.left(), y));
                    y += line.height();
                }
                caption.endLayout();
                QRect rect = square.united(caption.boundingRect().toAlignedRect());
                rect.setBottom(rect.bottom() + 10);
                entry.m_rect = rect;
                bounds = bounds.isNull() ? rect : bounds.united(rect);
                nBottom = bounds.bottom();
            }
        }
    }
    else
    {
        const int h = std::min(256, std::max(16, m_nIconSize / 4));
        m_nMaxSizeWidth = m_nMaxDateWidth = m_nMaxNameWidth = 0;
        const QFontMetrics metrics(font());
        for (auto& pEntry : m_vEntries)
        {
            // With a margin of 2 and rows of 32, the first row spans 1 to 32; 4 more pixels go
            // below it, so the next starts at 38.
            const QRect rect(QPoint(0, nBottom + m), QPoint(W - 1, nBottom + m + h - 1));
            pEntry->m_rect = rect;
            pEntry->m_scaledThumbnail = QImage();
            bounds = bounds.isNull() ? rect : bounds.united(rect);
            nBottom = bounds.bottom() + 4;
            bounds.setBottom(nBottom);
            if (!pEntry->m_bFolder)
            {
                const QFileInfo info(pEntry->m_strPath);
                m_nMaxDateWidth = std::max(m_nMaxDateWidth, metrics.horizontalAdvance(TimeText(info)));
                m_nMaxSizeWidth =
                    std::max(m_nMaxSizeWidth, metrics.horizontalAdvance(FormatFileSize(static_cast<double>(info.size()))));
            }
            m_nMaxNameWidth = std::max(m_nMaxNameWidth, metrics.horizontalAdvance(pEntry->m_pCaption->text()));
        }
        m_nRows = static_cast<int>(m_vEntries.size());
    }
    setMinimumHeight(std::max(0, nBottom));
    update();
    for (QImage& icon : m_aScaledKindIcons)
        icon = QImage();
}

void CDirectoryView::paintEvent(QPaintEvent* pEvent)
{
    const QRect exposed = pEvent->rect();
    const auto Thumbnailed = [](EEntryKind e) { return e == ENTRY_MODEL || e == ENTRY_IMAGE || e == ENTRY_MESH; };
    // Requests are made anew at each paint, so files scrolled out of sight no longer hold up the
    // visible ones.
    m_pIconLoader->ClearRequests();
    // The selected entry is asked for first, even when it lies outside the exposed area.
    for (const auto& pEntry : m_vEntries)
        if (pEntry->m_bSelected)
        {
            if (pEntry->m_bNeedsThumbnail && Thumbnailed(pEntry->m_eKind))
                m_pIconLoader->RequestIcon(pEntry->m_strPath);
            break;
        }
    for (const auto& pEntry : m_vEntries)
        if (!pEntry->m_bSelected && pEntry->m_rect.intersects(exposed) && pEntry->m_bNeedsThumbnail &&
            Thumbnailed(pEntry->m_eKind))
            m_pIconLoader->RequestIcon(pEntry->m_strPath);

    QPainter painter(this);
    const bool bDetailed = m_eViewType == 2;
    const QPalette& pal = palette();
    bool bStripe = false;
    for (const auto& pEntry : m_vEntries)
    {
        // Toggled before the visibility test, so a row keeps its stripe however much of the list
        // is painted.
        bStripe = !bStripe;
        SDirectoryEntry& entry = *pEntry;
        if (!entry.m_rect.intersects(exposed))
            continue;
        const QRect& r = entry.m_rect;
        const int e = bDetailed ? r.height() : r.width();
        QImage icon;
        if (entry.m_eKind == ENTRY_THUMBNAIL)
        {
            if (entry.m_scaledThumbnail.isNull() && !entry.m_thumbnail.isNull())
            {
                // Fits the longer side to the cell: 512 x 256 into 128 gives f = 0.25 and 128 x
                // 64. The lower bound of 1 keeps a very narrow picture from scaling to nothing.
                const double f = static_cast<double>(e) / std::max(entry.m_thumbnail.width(), entry.m_thumbnail.height());
                entry.m_scaledThumbnail =
                    entry.m_thumbnail.scaled(std::max(1, static_cast<int>(entry.m_thumbnail.width() * f)),
                                             std::max(1, static_cast<int>(entry.m_thumbnail.height() * f)),
                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
            icon = entry.m_scaledThumbnail;
        }
        else
        {
            QImage& scaled = m_aScaledKindIcons[entry.m_eKind];
            if (scaled.isNull() && !m_aKindIcons[entry.m_eKind].isNull())
                scaled = m_aKindIcons[entry.m_eKind].scaledToWidth(e, Qt::SmoothTransformation);
            icon = scaled;
        }
        if (bDetailed && bStripe)
            painter.fillRect(QRect(QPoint(r.left(), r.top() - 2), QPoint(r.right(), r.bottom() + 2)), QColor(125, 125, 125));
        if (entry.m_bSelected)
            painter.fillRect(QRect(QPoint(r.left() - 2, r.top() - 2), QPoint(r.right() + 2, r.bottom() + 2)),
                             pal.color(QPalette::Active, QPalette::Highlight));
        const int nBox = bDetailed ? r.height() : r.width();
        if (!icon.isNull())
        {
            const QPoint at(r.left() + (nBox - icon.width()) / 2, r.top() + (nBox - icon.height()) / 2);
            painter.drawImage(at, icon);
            if (entry.m_eKind == ENTRY_THUMBNAIL)
            {
                painter.setPen(QColor(51, 51, 51));
                painter.drawRect(QRect(at, QSize(icon.width() - 1, icon.height() - 1)));
            }
        }
        painter.setPen(pal.color(QPalette::Active, entry.m_bSelected ? QPalette::HighlightedText : QPalette::Text));
        if (!bDetailed)
        {
            entry.m_pCaption->draw(&painter, QPointF(0, 0));
            continue;
        }
        const int h = r.height();
        const QRect name = r.adjusted(h + 10, 2, -2, -2);
        if (!entry.m_bFolder)
        {
            const QFileInfo info(entry.m_strPath);
            // Both columns are 20 pixels wider than their widest text, which is aligned right; the
            // free strip on the left takes the separator line.
            const QRect sizeColumn(QPoint(name.left() + m_nMaxNameWidth + 10, name.top()),
                                   QPoint(name.left() + m_nMaxNameWidth + 10 + m_nMaxSizeWidth + 19, name.bottom()));
            const QRect dateColumn(QPoint(sizeColumn.right() + 1, name.top()),
                                   QPoint(sizeColumn.right() + m_nMaxDateWidth + 20, name.bottom()));
            const QPen text = painter.pen();
            painter.drawText(sizeColumn, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             FormatFileSize(static_cast<double>(info.size())));
            painter.drawText(dateColumn, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, TimeText(info));
            painter.setPen(QColor(140, 140, 140));
            for (const QRect& column : {sizeColumn, dateColumn})
                painter.drawLine(column.left() + 5, column.bottom() + 4, column.left() + 5, column.top() - 4);
            painter.setPen(text);
        }
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry.m_pCaption->text());
    }
}

void CDirectoryView::IconLoaded()
{
    SIconRequest result;
    // Takes whatever is ready, since several results may be waiting by the time the signal is
    // handled; if an earlier call has taken them, the loop ends at once.
    while (m_pIconLoader->TakeResult(result))
    {
        QImage image;
        if (result.m_pMesh != nullptr)
        {
            image = RenderMesh(*result.m_pMesh);
            result.m_pMesh.reset();
        }
        else
            image = ImageOf(result.m_pBitmap);
        const QString path = QString::fromStdString(result.m_sPath);
        // Stored even if no present entry has this path, so a later visit to its folder finds it.
        if (!image.isNull())
            m_mapThumbnails[path] = image;
        for (auto& pEntry : m_vEntries)
            if (pEntry->m_strPath == path)
            {
                if (!image.isNull())
                {
                    pEntry->m_thumbnail = image;
                    pEntry->m_scaledThumbnail = QImage();
                    pEntry->m_eKind = ENTRY_THUMBNAIL;
                }
                // Also cleared on failure: otherwise the update() below would lead paintEvent to
                // request the same file again, without end.
                pEntry->m_bNeedsThumbnail = false;
                break;
            }
        result = SIconRequest();
    }
    update();
}

QImage CDirectoryView::RenderMesh(const SMeshLod& mesh)
{
    // A failed creation is remembered, so it is not tried again for each mesh.
    if (m_bPixelBufferFailed)
        return QImage();
    if (m_pPixelBuffer == nullptr)
    {
        // Eight samples where the driver has them, fewer, then none; without a pixel buffer
        // the mesh keeps its kind icon.
        for (const int nSamples : {8, 4, 0})
        {
            QGLFormat format(QGL::Rgba | QGL::AlphaChannel | QGL::SingleBuffer | QGL::DirectRendering |
                             QGL::DepthBuffer);
            format.setAlphaBufferSize(8);
            format.setStencil(false);
            format.setStencilBufferSize(8);
            format.setAccum(false);
            if (nSamples > 0 && m_bSingleSample)
                continue;
            format.setSampleBuffers(nSamples > 0);
            if (nSamples > 0)
                format.setSamples(nSamples);
            if (!QGLPixelBuffer::hasOpenGLPbuffers())
                break;
            auto pBuffer = std::make_unique<QGLPixelBuffer>(512, 512, format);
            if (pBuffer->isValid())
            {
                m_pPixelBuffer = std::move(pBuffer);
                break;
            }
        }
        if (m_pPixelBuffer == nullptr)
        {
            m_bPixelBufferFailed = true;
            return QImage();
        }
    }
    if (!m_pPixelBuffer->makeCurrent())
        return QImage();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    const GLfloat white[4] = {1, 1, 1, 1}, ambient[4] = {0.25f, 0.25f, 0.25f, 1}, none[4] = {0, 0, 0, 0},
                  black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30.0f);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_MULTISAMPLE);

    float c[3] = {0, 0, 0};
    const float* x = mesh.m_afExtents;
    // The extents hold the minimum in 0 to 2 and the maximum in 3 to 5. Unset or inverted ones
    // leave the centre at the origin; (-1, 0, -1) to (1, 4, 1) gives (0, 2, 0).
    if (x[0] != FLT_MAX && x[3] != -FLT_MAX && x[0] <= x[3] && x[1] <= x[4] && x[2] <= x[5])
        for (int a = 0; a < 3; ++a)
            c[a] = 0.5f * (x[a] + x[a + 3]);
    float r = 0.0f;
    for (const SMeshVertex& v : mesh.m_vVertices)
        r = std::max(r, std::sqrt((v.m_afPosition[0] - c[0]) * (v.m_afPosition[0] - c[0]) +
                                  (v.m_afPosition[1] - c[1]) * (v.m_afPosition[1] - c[1]) +
                                  (v.m_afPosition[2] - c[2]) * (v.m_afPosition[2] - c[2])));
    // r is the distance from the centre to the farthest vertex, so scaling by k brings the mesh
    // into a sphere of radius 1. With no vertices, or a single point at the centre, r is 0 and the
    // test avoids the division.
    const float k = r > 0.0f ? 1.0f / r : 0.0f;

    glViewport(0, 0, 512, 512);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A sphere of radius 1 seen from 6.28 away reaches about 9.2 degrees off the axis, and half
    // the view angle is 10. The whole mesh thus fits, and the corners of the picture stay free for
    // the backdrop test below.
    gluPerspective(20.0, 1.0, 0.01, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 6.2831855, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The calls act on a vertex in reverse: the mesh centre goes to the origin first, then the
    // scale applies.
    glScalef(k, k, k);
    glTranslatef(-c[0], -c[1], -c[2]);
    // Indices from a file are checked against the vertex count.
    const size_t nVertices = mesh.m_vVertices.size();
    const auto Triangles = [&mesh, nVertices](bool bNormals) {
        glBegin(GL_TRIANGLES);
        for (size_t t = 0; t + 2 < mesh.m_vIndices.size(); t += 3)
        {
            const uint32_t* pI = &mesh.m_vIndices[t];
            // One bad index drops its whole triangle, so the corners stay in step by threes.
            if (pI[0] >= nVertices || pI[1] >= nVertices || pI[2] >= nVertices)
                continue;
            for (int j = 0; j < 3; ++j)
            {
                const SMeshVertex& v = mesh.m_vVertices[pI[j]];
                if (bNormals)
                    glNormal3fv(v.m_afNormal);
                glVertex3fv(v.m_afPosition);
            }
        }
        glEnd();
    };
    glColor4f(0.75f, 0.75f, 0.75f, 1.0f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the filled faces slightly back in depth, so the edges drawn from the same vertices in
    // the second pass are not hidden by them.
    glPolygonOffset(0.5f, 1.0f);
    Triangles(true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_LIGHTING);
    glColor4f(0.1f, 0.1f, 0.1f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1.5f);
    Triangles(false);
    // The context is kept for the next mesh, whose faces need fill mode; the setup at the top does
    // not set it again.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glFinish();
    // The buffer may be multisampled: a plain read of it reads nothing, so the buffer resolves
    // it into the picture (top row first). Shown bottom row first, as the framebuffer reads:
    // with the up vector -Z, the mesh's +Z is up.
    const QImage image = m_pPixelBuffer->toImage().convertToFormat(QImage::Format_RGB32).mirrored(false, true);
    m_pPixelBuffer->doneCurrent();
    // Some drivers draw nothing into a multisampled buffer (Mesa's software rasteriser): a
    // corner without the backdrop's colour makes the view draw with a single sample from then on.
    const QRgb corner = image.isNull() ? 0u : image.pixel(0, 0);
    // The backdrop 0.2, 0.3, 0.4 is about 51, 76 and 102 of 255, with 2 allowed for rounding. A
    // null image counts as 0 and fails.
    const bool bBackdrop = qAbs(qRed(corner) - 51) <= 2 && qAbs(qGreen(corner) - 76) <= 2 && qAbs(qBlue(corner) - 102) <= 2;
    // Retries once at most: with the flag set, the second pass returns its picture whatever the
    // corner shows. The buffer must go first, or the retry would reuse it.
    if (!bBackdrop && !m_bSingleSample)
    {
        m_bSingleSample = true;
        m_pPixelBuffer.reset();
        return RenderMesh(mesh);
    }
    return image;
}

int CDirectoryView::EntryAt(const QPoint& point) const
{
    for (size_t i = 0; i < m_vEntries.size(); ++i)
        if (m_vEntries[i]->m_rect.contains(point))
            return static_cast<int>(i);
    return -1;
}

// Goes by position only, not by button: a right press selects the entry before the menu of
// mouseReleaseEvent opens, and a press on empty space clears the selection. The signal is sent in
// either case.
void CDirectoryView::mousePressEvent(QMouseEvent* pEvent)
{
    for (auto& pEntry : m_vEntries)
        pEntry->m_bSelected = pEntry->m_rect.contains(pEvent->pos());
    update();
    emit SelectionChanged();
}

void CDirectoryView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    for (auto& pEntry : m_vEntries)
        pEntry->m_bSelected = pEntry->m_rect.contains(pEvent->pos());
    const int i = EntryAt(pEvent->pos());
    update();
    // The signal takes the path by value, so a slot may call SetFolder, which destroys the entry,
    // and still use it.
    if (i >= 0)
        emit SetPath(m_vEntries[static_cast<size_t>(i)]->m_strPath);
}

QString CDirectoryView::ToolTipOf(const QString& path) const
{
    const QFileInfo info(path);
    return info.fileName() + "\n" + path + "\n" + TimeText(info) + "\n" + FormatFileSize(static_cast<double>(info.size()));
}

void CDirectoryView::mouseMoveEvent(QMouseEvent* pEvent)
{
    QWidget::mouseMoveEvent(pEvent);
    setToolTip(QString());
    const int i = EntryAt(pEvent->pos());
    if (i >= 0)
        setToolTip(ToolTipOf(m_vEntries[static_cast<size_t>(i)]->m_strPath));
}

void CDirectoryView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::RightButton)
        return;
    const int i = EntryAt(pEvent->pos());
    if (i < 0)
        return;
    // Taken before the menu opens: a delivery of the scanner may rebuild the entries meanwhile.
    const QString path = m_vEntries[static_cast<size_t>(i)]->m_strPath;
    QMenu menu(this);
    menu.addAction(tr("Open"))->setData(0);
    menu.addAction(tr("Go to directory"))->setData(1);
    QAction* pChosen = menu.exec(pEvent->globalPos());
    if (pChosen == nullptr)
        return;
    emit SetPath(pChosen->data().toInt() == 1 ? QFileInfo(path).absolutePath() : path);
}

void CDirectoryView::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    // A new width changes the number of columns and the wrapping of captions.
    LayoutEntries();
}
