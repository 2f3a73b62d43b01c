/*
 * Builds the start dialog from two scrolling rows of file buttons and fills in each button's
 * picture from a background thread. The constructor lists the template folder and the recent-file
 * setting, and creating a button starts its thread at once. The thread leaves its PNG bytes and a
 * file-exists flag in its own members; the button reads them only after the finished signal, so
 * they need no lock, and the stop flag is the one member both sides use while it runs. A click
 * closes the dialog first and then hands the path to the main window.
 */
#include "dadedor/dialogs/NewTreeDialog.h"

#include <algorithm>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/document/EmbeddedThumbnail.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The largest side of a thumbnail picture that is decoded at all.
constexpr int kMaxDecodedSide = 16384;

QString AppFolder()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? QString::fromStdString(pApp->GetApplicationFolder()) : QString();
}

// The cast gives null both when there is no application object and when that object is not a main
// window, so callers test the result.
CShellWindow* Shell() { return dynamic_cast<CShellWindow*>(LumSysApp::GetInstance()); }

// The main window the dialog was opened over, else the application's.
CShellWindow* ShellOf(QWidget* pDialog)
{
    // The walk starts at the parent, and the nearest main window up the chain wins over the
    // application's own.
    for (QWidget* p = pDialog->parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* pShell = dynamic_cast<CShellWindow*>(p))
            return pShell;
    return Shell();
}

// Decodes an image whose header states at most kMaxDecodedSide pixels a side.
QImage DecodeBounded(QIODevice& device)
{
    QImageReader reader(&device);
    // size() reads the header without decoding the pixels, so an oversized picture is turned down
    // before its memory is allocated. At the limit, 16384 x 16384 pixels of 4 bytes already take 1
    // GiB. A format that cannot state its size gives an invalid one and is refused too.
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.width() > kMaxDecodedSide || claimed.height() > kMaxDecodedSide)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

QImage DecodeBytes(const std::vector<unsigned char>& bytes)
{
    // fromRawData wraps the bytes without copying them, so the vector must outlive the buffer;
    // here both uses end within this call.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    QBuffer device(&data);
    if (!device.open(QIODevice::ReadOnly))
        return QImage();
    return DecodeBounded(device);
}

QImage DecodeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return DecodeBounded(file);
}

QHBoxLayout* RowLayout(QWidget* pList)
{
    // The first call for a list creates the layout and later calls return the same one. The list
    // must not carry a layout of another kind, because Qt does not replace a layout that is
    // already installed.
    auto* pLayout = qobject_cast<QHBoxLayout*>(pList->layout());
    if (pLayout == nullptr)
    {
        pLayout = new QHBoxLayout(pList);
        pLayout->setContentsMargins(0, 0, 0, 0);
        pLayout->setSpacing(0);
        pLayout->setAlignment(Qt::AlignVCenter);
    }
    return pLayout;
}

// A group box holding one horizontally scrolling row; pList receives the buttons.
QGroupBox* RowBox(const QString& title, const char* pszBox, const char* pszScroll, const char* pszList, int nHeight,
                  QScrollArea*& pScroll, QWidget*& pList, QWidget* pParent)
{
    // The scroll area and the list are handed back through the two reference parameters, which the
    // constructor binds to its members; the returned box still has to be placed in a layout.
    auto* pBox = new QGroupBox(title, pParent);
    pBox->setObjectName(QString::fromLatin1(pszBox));
    auto* pLayout = new QVBoxLayout(pBox);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 10, 5, 5);
    pScroll = new QScrollArea(pBox);
    pScroll->setObjectName(QString::fromLatin1(pszScroll));
    pScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pScroll->setWidgetResizable(true);
    // Created without a parent because setWidget below takes ownership. Its layout has to be in
    // place before that call, or the content would not show.
    auto* pContent = new QWidget();
    pContent->resize(744, nHeight);
    auto* pContentLayout = new QHBoxLayout(pContent);
    pContentLayout->setSpacing(0);
    pContentLayout->setContentsMargins(0, 0, 0, 0);
    pList = new QWidget(pContent);
    pList->setObjectName(QString::fromLatin1(pszList));
    pContentLayout->addWidget(pList);
    pScroll->setWidget(pContent);
    pLayout->addWidget(pScroll);
    return pBox;
}

}  // namespace

// ---- the thumbnail thread ----

CLoadTreeIconThread::~CLoadTreeIconThread()
{
    // The flag goes first, so that run leaves at its next check and the wait stays short.
    // Destroying a QThread that is still running would abort the program.
    m_bStop = true;
    wait();
}

void CLoadTreeIconThread::run()
{
    // This flag is what later tells a deleted file from one that merely has no picture: only the
    // first is dropped from the recent list.
    m_bFileExists = QFileInfo::exists(m_strFile);
    if (!m_bFileExists)
        return;
    // The aspect ratio is ignored, so a picture of 200 x 100 pixels is squeezed into the square
    // icon, not letterboxed.
    const auto Scaled = [this](const QImage& image) {
        return image.scaled(m_nIconSize, m_nIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    QImage image;
    const std::vector<unsigned char> bytes = ReadEmbeddedThumbnail(m_strFile.toStdString(), &m_bStop);
    if (m_bStop)
        return;
    if (!bytes.empty())
    {
        image = DecodeBytes(bytes);
        if (m_bStop)
            return;
        if (!image.isNull())
            image = Scaled(image);
    }
    // Reached with a null image when there are no embedded bytes or when they do not decode, so a
    // damaged embedded picture also falls back to the side file.
    if (image.isNull())
    {
        const QFileInfo info(m_strFile);
        // Only the last extension is dropped: "/m/oak.v2.vpm" looks for "/m/Thumb_oak.v2.jpg".
        const QString side = info.absolutePath() + QStringLiteral("/Thumb_") + info.completeBaseName() + ".jpg";
        if (QFileInfo::exists(side))
        {
            if (m_bStop)
                return;
            image = DecodeFile(side);
            if (m_bStop)
                return;
            if (!image.isNull())
                image = Scaled(image);
        }
    }
    if (image.isNull() || m_bStop)
        return;
    // The result travels as PNG bytes because a QPixmap belongs to the GUI thread. PNG is
    // lossless, so the quality value of 10 affects only size and encoding time.
    QByteArray png;
    QBuffer device(&png);
    if (!device.open(QIODevice::WriteOnly) || !image.save(&device, "PNG", 10) || m_bStop)
        return;
    // Filled as the very last step, so an empty vector covers every failure and every early stop.
    m_vecPngBytes.assign(png.constBegin(), png.constEnd());
}

// ---- the buttons ----

COpenTreeButton::~COpenTreeButton()
{
    // The pointer is null once IconLoadFinished has taken the result. Otherwise the GUI thread
    // blocks here, in steps of 100 ms, until run reaches its next check of the flag.
    if (m_pThread == nullptr)
        return;
    m_pThread->m_bStop = true;
    while (m_pThread->isRunning())
        QThread::msleep(100);
    delete m_pThread;
}

QString COpenTreeButton::LabelOf(const QString& path)
{
    // For example "/t/White_Oak_.vpm" gives "White_Oak_", then "White Oak " and, trimmed, "White
    // Oak".
    return QFileInfo(path).completeBaseName().replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
}

COpenTreeButton* COpenTreeButton::Create(const QString& path)
{
    auto* pButton = new COpenTreeButton();
    pButton->setObjectName(QStringLiteral("NewTemplateButton"));
    const QString label = LabelOf(path);
    // The text is cut in the middle to fit 85 pixels, which keeps the start and the end of similar
    // names apart; the tool tip below carries the full label and path.
    pButton->setText(pButton->fontMetrics().elidedText(label, Qt::ElideMiddle, 85));
    // TreeClicked reads this property back to learn which file to open.
    pButton->setProperty("filename", path);
    pButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    pButton->setToolTip(label + QStringLiteral("\n") + QFileInfo(path).absoluteFilePath());
    // The placeholder stays for good when the thread finds no picture.
    pButton->setIcon(QIcon(AppFolder() + QStringLiteral("/../app_data/sylvaform.png")));
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Uses the same base of 90 and the same display scale as StartIconLoad, so the picture arrives
    // at the size it is drawn: a scale of 1.5 gives 135 pixels in both places.
    pButton->setIconSize(QSize(90, 90) * (pApp != nullptr ? pApp->GetDisplayScale() : 1.0f));
    pButton->StartIconLoad(path);
    return pButton;
}

void COpenTreeButton::StartIconLoad(const QString& path)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const float fScale = pApp != nullptr ? pApp->GetDisplayScale() : 1.0f;
    // Expects that no thread is held yet, since the old pointer would be overwritten; Create calls
    // this once per button.
    m_pThread = new CLoadTreeIconThread(path, static_cast<int>(90.0f * fScale));
    // Connected before the start, so that even a thread that ends at once is noticed. The signal
    // comes from the worker and the button lives in the GUI thread, so Qt queues the call and the
    // slot runs there.
    connect(m_pThread, &QThread::finished, this, &COpenTreeButton::IconLoadFinished);
    m_pThread->start();
}

void COpenTreeButton::IconLoadFinished()
{
    if (m_pThread == nullptr)
        return;
    if (!m_pThread->m_bFileExists)
    {
        QSettings settings;
        QStringList files = settings.value(QStringLiteral("recentFileList")).toStringList();
        // The match is by exact text. It works because the constructor passes the setting's
        // entries to Create unchanged; the path of a template normally matches nothing and leaves
        // the list as it is.
        files.removeAll(m_pThread->m_strFile);
        settings.setValue(QStringLiteral("recentFileList"), files);
        if (CShellWindow* pShell = Shell())
            pShell->UpdateRecentFileMenu();
    }
    else if (!m_pThread->m_vecPngBytes.empty())
    {
        QPixmap pixmap;
        if (pixmap.loadFromData(m_pThread->m_vecPngBytes.data(), static_cast<uint>(m_pThread->m_vecPngBytes.size()),
                                "PNG"))
            setIcon(QIcon(pixmap));
    }
    // The finished signal is sent shortly before the thread has really ended, so the wait must
    // come before the delete. Clearing the pointer afterwards makes IsLoading false and lets the
    // destructor return early.
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
}

// ---- the dialog ----

CNewTreeDialog::CNewTreeDialog(QWidget* pParent) : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("CNewTreeDialog"));
    setWindowTitle(tr("New Tree"));
    resize(767, 600);
    setMinimumSize(600, 400);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(10);
    pLayout->setContentsMargins(4, 4, 4, 6);
    pLayout->addWidget(RowBox(tr("Start new from a template..."), "m_pTemplateBox", "m_pTemplateScroll",
                              "m_pTemplateList", 128, m_pTemplateScroll, m_pTemplateList, this),
                       1);
    pLayout->addWidget(RowBox(tr("Open a recent model..."), "groupBox_3", "m_pOpenScroll", "m_pOpenList", 129,
                              m_pOpenScroll, m_pOpenList, this),
                       1);
    // The store's row is part of the form and never shown.
    auto* pStore = new QGroupBox(tr("Discover the perfect model in the Sylvaform Store..."), this);
    pStore->setObjectName(QStringLiteral("m_pStoreGroupBox"));
    auto* pStoreLayout = new QVBoxLayout(pStore);
    pStoreLayout->setSpacing(5);
    pStoreLayout->setContentsMargins(5, 10, 5, 5);
    pLayout->addWidget(pStore, 1);
    auto* pBottom = new QHBoxLayout();
    m_pStartup = new QCheckBox(tr("Show this dialog on startup"), this);
    m_pStartup->setObjectName(QStringLiteral("m_pStartup"));
    m_pOpen = new QPushButton(tr("Open Other..."), this);
    m_pOpen->setObjectName(QStringLiteral("m_pOpen"));
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("m_pCancel"));
    pBottom->addWidget(m_pStartup);
    pBottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pBottom->addWidget(m_pOpen);
    pBottom->addWidget(m_pCancel);
    pLayout->addLayout(pBottom);

    QSettings settings;
    // Without a stored value the box starts ticked.
    m_pStartup->setChecked(settings.value(QStringLiteral("ShowNewOnStart"), true).toBool());
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pOpen, &QPushButton::clicked, this, &CNewTreeDialog::BrowseClicked);

    const QString app = AppFolder();
    QHBoxLayout* pTemplates = RowLayout(m_pTemplateList);
    const QFileInfoList templates = QDir(app + QStringLiteral("/../tree_templates/"))
                                        .entryInfoList({QStringLiteral("*.vpm")}, QDir::Files | QDir::NoSymLinks,
                                                       QDir::Name);
    for (const QFileInfo& info : templates)
    {
        COpenTreeButton* pButton = COpenTreeButton::Create(info.absoluteFilePath());
        connect(pButton, &QToolButton::clicked, this, &CNewTreeDialog::TreeClicked);
        pTemplates->addWidget(pButton);
    }
    // The expanding spacer takes the spare width, so a short row stays packed to the left.
    pTemplates->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    QHBoxLayout* pRecent = RowLayout(m_pOpenList);
    QStringList recent = settings.value(QStringLiteral("recentFileList")).toStringList();
    if (recent.isEmpty())
    {
        // The samples stand in for recent models until the user has some; sorted, so the row
        // does not depend on the order of a folder listing.
        QStringList found;
        QDirIterator it(app + QStringLiteral("/../samples"), {QStringLiteral("*.vpm")}, QDir::Files | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.push_back(QDir::cleanPath(it.next()));
        found.sort();
        recent = found;
        // Storing the samples means the next opening finds a filled list and skips the folder
        // scan; when no sample was found the list stays empty and the scan runs again.
        settings.setValue(QStringLiteral("recentFileList"), recent);
        // The File menu lists what this row offers.
        if (CShellWindow* pShell = Shell())
            pShell->UpdateRecentFileMenu();
    }
    // Entries past the limit stay in the setting and merely get no button: 20 entries give 16
    // buttons.
    for (int i = 0; i < std::min(static_cast<int>(recent.size()), kMaxRecentButtons); ++i)
    {
        COpenTreeButton* pButton = COpenTreeButton::Create(recent[i]);
        connect(pButton, &QToolButton::clicked, this, &CNewTreeDialog::TreeClicked);
        pRecent->addWidget(pButton);
    }
    pRecent->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    pStore->hide();
    // Qt raises this to the minimum size set above, so the dialog opens at 600 x 400 and not at
    // the earlier 767 x 600.
    resize(0, 0);
}

// The buttons go as children of the dialog, each stopping its own thread in turn, so closing
// during loading can take a moment.
CNewTreeDialog::~CNewTreeDialog() = default;

bool CNewTreeDialog::IsShowOnStartupChecked() const { return m_pStartup->isChecked(); }

std::vector<COpenTreeButton*> CNewTreeDialog::TemplateButtons() const
{
    std::vector<COpenTreeButton*> v;
    // Buttons become children of the list as addWidget places them, so findChildren returns them
    // in row order. They stay owned by the list.
    for (COpenTreeButton* p : m_pTemplateList->findChildren<COpenTreeButton*>())
        v.push_back(p);
    return v;
}

std::vector<COpenTreeButton*> CNewTreeDialog::RecentButtons() const
{
    std::vector<COpenTreeButton*> v;
    for (COpenTreeButton* p : m_pOpenList->findChildren<COpenTreeButton*>())
        v.push_back(p);
    return v;
}

void CNewTreeDialog::TreeClicked()
{
    // sender() is set only while a signal is being delivered; a direct call finds null and does
    // nothing.
    auto* pButton = qobject_cast<QWidget*>(sender());
    if (pButton == nullptr)
        return;
    bool bTemplate = false;
    // Whether the file is a template is decided by the row the button sits in, not by its path.
    for (QWidget* p = pButton->parentWidget(); p != nullptr; p = p->parentWidget())
        if (p == m_pTemplateScroll)
            bTemplate = true;
    const QString path = pButton->property("filename").toString();
    close();
    // The dialog is only hidden by close(), so its parent chain can still be searched. The file
    // name is cleared only after a template has loaded; a failed load leaves the window's current
    // name alone.
    if (CShellWindow* pShell = ShellOf(this))
        if (pShell->LoadModelFile(path.toStdString(), bTemplate) && bTemplate)
            pShell->ClearCurrentFileName();
}

void CNewTreeDialog::BrowseClicked()
{
    close();
    if (CShellWindow* pShell = ShellOf(this))
        pShell->fileOpen();
}
