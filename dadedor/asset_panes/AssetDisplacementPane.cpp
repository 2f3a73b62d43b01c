/*
 * Edits the displacement records of the asset library in a dock pane. UpdateFromAssets copies the
 * current record into the controls, with m_bUpdating set so that the signals this raises are
 * ignored. In the other direction a control's slot records an undo step, writes its value into the
 * record, has the image loaded again and refreshes preview, model choices and view. The current
 * record is remembered by id and looked up at each use, so no record pointer is kept in the pane
 * between calls. Copy, paste and list management go through a command template shared with a
 * sibling pane.
 */
#include "dadedor/asset_panes/AssetDisplacementPane.h"

#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/AssetFileDrops.h"
#include "dadedor/asset_panes/AssetPaneRefill.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/ImagePaneCommands.h"
#include "dadedor/asset_panes/ImagePaneValues.h"
#include "dadedor/asset_panes/RecordListEdits.h"
#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumImage.h"

// The displacement pane's record edits and texts for the commands it shares with its sibling.
struct SDisplacementPaneKind
{
    using Record = SDisplacementAsset;
    // This struct is handed to TImagePaneCommands as a type argument by CopyPaste and AddRemove.
    // It has static members only, so no object of it is needed.
    static constexpr const char* kSingular = "Displacement";
    static constexpr const char* kPlural = "Displacements";
    static constexpr const char* kPasteUndo = "paste displacement";
    static constexpr const char* kDuplicateUndo = "duplicate displacement";
    static constexpr const char* kListUndo = "displacements change";
    static Record Clipboard(const Record& record) { return ClipboardDisplacement(record); }
    static void CopySettings(Record& target, const Record& source) { CopyDisplacementSettings(target, source); }
    static uint32_t Duplicate(CAssets& assets, uint32_t uiSource) { return DuplicateDisplacement(assets, uiSource); }
    static std::vector<SAssetEditEntry> Entries(const CAssets& assets) { return DisplacementEntries(assets); }
    // The entry list is passed as a changeable reference, unlike the library in Entries, so
    // callers should not count on it being the same afterwards.
    static void ApplyEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries)
    {
        ApplyDisplacementEntries(assets, vEntries);
    }
};

namespace {

// Returns the pointer it was given with its own type, so a widget or layout can be made, named and
// stored in one expression.
template <typename T>
T* Named(T* pWidget, const char* pszName)
{
    pWidget->setObjectName(QString::fromLatin1(pszName));
    return pWidget;
}

QLabel* GridLabel(QWidget* pParent, const char* pszName)
{
    auto* pLabel = Named(new QLabel(pParent), pszName);
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLabel;
}

// Makes a horizontal slider with whole-number steps; the record's float values are converted on
// the way in and out. A page step of 100 crosses a range of 0 to 10000 in 100 steps and one of
// -10000 to 10000 in 200.
CClickSlider* Slider(QWidget* pParent, const char* pszName, int nMin, int nMax)
{
    auto* pSlider = Named(new CClickSlider(Qt::Horizontal, pParent), pszName);
    pSlider->setRange(nMin, nMax);
    pSlider->setPageStep(100);
    // With tracking on, valueChanged comes while the handle is being dragged, so the change slots
    // run during the drag and not just on release.
    pSlider->setTracking(true);
    return pSlider;
}

} // namespace

void Ui_AssetDisplacementPane::setupUi(QDockWidget* pPane)
{
    pPane->setObjectName(QStringLiteral("AssetDisplacementPane"));
    pPane->resize(610, 811);
    pPane->setFocusPolicy(Qt::StrongFocus);
    // Has no parent at first; setWidget near the end gives it to the pane, and with it the
    // controls made as its children.
    dockWidgetContents = Named(new QWidget(), "dockWidgetContents");
    dockWidgetContents->setMinimumSize(200, 120);
    verticalLayout_2 = Named(new QVBoxLayout(dockWidgetContents), "verticalLayout_2");
    verticalLayout_2->setSpacing(4);
    verticalLayout_2->setContentsMargins(4, 2, 4, 4);
    SAssetPaneHeader::setupUi(dockWidgetContents, verticalLayout_2, true, false);

    gridLayout = Named(new QGridLayout(), "gridLayout");
    gridLayout->setSpacing(4);
    // The two control columns share the spare width equally, while the label columns 0 and 2 keep
    // the width they need.
    gridLayout->setColumnStretch(1, 1);
    gridLayout->setColumnStretch(3, 1);
    label = GridLabel(dockWidgetContents, "label");
    gridLayout->addWidget(label, 0, 0);
    auto* pFileRow = new QHBoxLayout();
    pFileRow->setSpacing(3);
    m_pwFilename = Named(new QLineEdit(dockWidgetContents), "m_pwFilename");
    m_pwFilename->setMaximumHeight(21);
    m_pwBrowse = Named(new QPushButton(dockWidgetContents), "m_pwBrowse");
    m_pwBrowse->setMinimumSize(21, 23);
    m_pwBrowse->setMaximumSize(25, 23);
    m_pwReload = Named(new QPushButton(dockWidgetContents), "m_pwReload");
    m_pwReload->setFixedSize(25, 23);
    m_pwReload->setIcon(QIcon(QStringLiteral(":/ASSET_RELOAD")));
    pFileRow->addWidget(m_pwFilename);
    pFileRow->addWidget(m_pwBrowse);
    pFileRow->addWidget(m_pwReload);
    // Spans columns 1 to 3, so the file name row is as wide as the two control columns and the
    // label between them.
    gridLayout->addLayout(pFileRow, 0, 1, 1, 3);
    label_7 = GridLabel(dockWidgetContents, "label_7");
    m_pwChannel = Named(new CNoWheelComboBox(dockWidgetContents), "m_pwChannel");
    m_pwChannel->setMinimumWidth(75);
    m_pwChannel->setStyleSheet(QStringLiteral("margin-top: 0;"));
    // The position in this list is what Channel stores in m_nChannel, for example 2 for Green.
    // Reordering the names would change the meaning of stored records, and the limit of 5 in
    // UpdateFromAssets must match their number.
    for (const char* pszChannel : {"Greyscale", "Red", "Green", "Blue", "Alpha"})
        m_pwChannel->addItem(QString::fromLatin1(pszChannel));
    label_8 = GridLabel(dockWidgetContents, "label_8");
    m_pSmoothing = Slider(dockWidgetContents, "m_pSmoothing", 0, 10000);
    gridLayout->addWidget(label_7, 1, 0);
    gridLayout->addWidget(m_pwChannel, 1, 1);
    gridLayout->addWidget(label_8, 1, 2);
    gridLayout->addWidget(m_pSmoothing, 1, 3);
    label_2 = GridLabel(dockWidgetContents, "label_2");
    m_pBrightness = Slider(dockWidgetContents, "m_pBrightness", -10000, 10000);
    m_pBrightness->setSingleStep(1);
    label_3 = GridLabel(dockWidgetContents, "label_3");
    m_pContrast = Slider(dockWidgetContents, "m_pContrast", -10000, 10000);
    gridLayout->addWidget(label_2, 2, 0);
    gridLayout->addWidget(m_pBrightness, 2, 1);
    gridLayout->addWidget(label_3, 2, 2);
    gridLayout->addWidget(m_pContrast, 2, 3);
    label_4 = GridLabel(dockWidgetContents, "label_4");
    m_pNormalize = Named(new QCheckBox(dockWidgetContents), "m_pNormalize");
    gridLayout->addWidget(label_4, 3, 0);
    gridLayout->addWidget(m_pNormalize, 3, 1);
    verticalLayout_2->addLayout(gridLayout);

    m_pwPreview = Named(new COpenGLPreview(dockWidgetContents), "m_pwPreview");
    m_pwPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pwPreview->setMinimumSize(20, 20);
    // Stretch 1 gives the spare height to the preview; the spacer after it has stretch 0.
    verticalLayout_2->addWidget(m_pwPreview, 1);
    verticalLayout_2->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    pPane->setWidget(dockWidgetContents);
    // Comes last because it sets texts on the widgets made above, including those of the shared
    // header.
    retranslateUi(pPane);
}

void Ui_AssetDisplacementPane::retranslateUi(QDockWidget* pPane)
{
    pPane->setWindowTitle(QStringLiteral("Displacements"));
    m_pwDrag->setToolTip(QStringLiteral("Drag this displacement and drop it on the model or a generator to use it."));
    m_pwNameCombo->setToolTip(QStringLiteral(
        "Select a displacement map to edit.\nDisplacement maps can be applied to branch geometry."));
    m_pwAddRemove->setToolTip(QStringLiteral("Manage the displacement maps."));
    m_pwAddSpecial->setToolTip(QStringLiteral("Browse to image and add it as a displacement map."));
    m_pwCopyPaste->setToolTip(QStringLiteral("Copy/Paste menu."));
    const QString fileTip = QStringLiteral("Select the filename for the image.");
    label->setText(QStringLiteral("Filename"));
    label->setToolTip(fileTip);
    m_pwFilename->setToolTip(fileTip);
    m_pwBrowse->setText(QStringLiteral("..."));
    m_pwBrowse->setToolTip(QStringLiteral("Browse to a file."));
    const QString channelTip = QStringLiteral("Select which channel of the image to use.");
    label_7->setText(QStringLiteral("Channel"));
    label_7->setToolTip(channelTip);
    m_pwChannel->setToolTip(channelTip);
    label_8->setText(QStringLiteral("Smoothing"));
    label_8->setToolTip(QStringLiteral(
        "Amount of smoothing applied to the displacement map before it is applied to the geometry."));
    label_2->setText(QStringLiteral("     Brightness"));
    label_3->setText(QStringLiteral("Contrast"));
    label_4->setText(QStringLiteral("Normalize"));
}

CAssetDisplacementPane::CAssetDisplacementPane(QWidget* pParent)
    : CImageAssetPane(pParent, {"displacement", "Open Displacement", "VX_Roughness", 3}),
      m_pUi(new Ui_AssetDisplacementPane)
{
    m_pUi->setupUi(this);
    m_pUi->m_pwPreview->show();
    // Gives the base class the form and the three file controls; the connections below cover just
    // the controls particular to displacements.
    BindForm(*m_pUi, m_pUi->m_pwFilename, m_pUi->m_pwBrowse, m_pUi->m_pwReload);
    // currentIndexChanged may be overloaded in QComboBox, so the int version has to be picked by
    // name. The channel names were added before this connection and raise no call to Channel.
    const auto intSignal = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_pUi->m_pwChannel, intSignal, this, &CAssetDisplacementPane::Channel);
    connect(m_pUi->m_pSmoothing, &QSlider::valueChanged, this, &CAssetDisplacementPane::SmoothChange);
    connect(m_pUi->m_pBrightness, &QSlider::valueChanged, this, &CAssetDisplacementPane::BrightnessChange);
    connect(m_pUi->m_pContrast, &QSlider::valueChanged, this, &CAssetDisplacementPane::ContrastChange);
    // Uses clicked, which setChecked does not emit, so filling the box from a record never reaches
    // this slot.
    connect(m_pUi->m_pNormalize, &QCheckBox::clicked, this, &CAssetDisplacementPane::NormalizeChange);
    UpdateFromAssets();
}

CAssetDisplacementPane::~CAssetDisplacementPane()
{
    m_Clipboard.m_pGrid.reset();
    // Deletes the form struct; the widgets it points to belong to their Qt parents.
    delete m_pUi;
}

// Finds the current record by id, or gives null when there is no library, no current id or no
// record with that id. The pointer goes into the library's own list, so it must not be held across
// anything that adds, removes or reorders records.
SDisplacementAsset* CAssetDisplacementPane::Current() const
{
    if (m_pAssets == nullptr || m_nCurrentId < 0)
        return nullptr;
    const int32_t nIndex = DisplacementIndexOf(*m_pAssets, m_nCurrentId);
    return nIndex >= 0 ? &m_pAssets->GetDisplacements()[static_cast<size_t>(nIndex)] : nullptr;
}

// Gives direct access to the record's file name, so a write through the pointer changes the
// library. It is valid no longer than the record pointer it comes from.
std::string* CAssetDisplacementPane::CurrentFilename() const
{
    SDisplacementAsset* pRecord = Current();
    return pRecord != nullptr ? &pRecord->m_sFilename : nullptr;
}

// Needs a library: unlike Current, it uses m_pAssets without a check.
int32_t CAssetDisplacementPane::IndexOfId(int32_t nId) const { return DisplacementIndexOf(*m_pAssets, nId); }

void CAssetDisplacementPane::LoadCurrentImage()
{
    // Loads the image only; the preview and the model are not told, which Rebuild does in
    // addition.
    if (SDisplacementAsset* pRecord = Current())
        CAssets::LoadDisplacementImage(*pRecord);
}

int32_t CAssetDisplacementPane::AddFromFile(const std::string& fileName)
{
    const uint32_t uiIndex = m_pAssets->AddDisplacement(AssetNameFromFile(fileName), -1);
    // The reference is taken after the add, since growing the list may move its records. The file
    // name must be set before the load, which gets nothing but the record.
    SDisplacementAsset& record = m_pAssets->GetDisplacements()[uiIndex];
    record.m_sFilename = fileName;
    CAssets::LoadDisplacementImage(record);
    // Returns the id and not the index, because an index stops fitting once the list is reordered.
    return record.m_nID;
}

void CAssetDisplacementPane::RefreshModel()
{
    if (m_pModel != nullptr)
        m_pModel->RefreshDisplacementChoices(true, true);
}

// Brings the controls in line with the library. With records present it settles which one is
// current; otherwise it shows a placeholder entry. It writes no setting back to a record.
void CAssetDisplacementPane::UpdateFromAssets()
{
    // Setting the controls below raises the same signals as a user's change. Without this flag,
    // merely showing a record would record undo steps and reload its image.
    m_bUpdating = true;
    const bool bAny = m_pAssets != nullptr && !m_pAssets->GetDisplacements().empty();
    EnablePaneControls(*m_pUi->dockWidgetContents, m_pAssets != nullptr, bAny,
                       {m_pUi->m_pwAddRemove, m_pUi->m_pwAddSpecial, m_pUi->m_pwCopyPaste}, m_vActions,
                       m_bClipboardFull);
    CNoWheelComboBox* pCombo = m_pUi->m_pwNameCombo;
    if (bAny)
    {
        std::vector<SDisplacementAsset>& v = m_pAssets->GetDisplacements();
        // The returned index is used unchecked on the list, and both the index and the id of the
        // current record follow from it.
        m_nCurrent = RefillNameCombo(*pCombo, v, pCombo->currentIndex());
        SDisplacementAsset& r = v[static_cast<size_t>(m_nCurrent)];
        m_nCurrentId = r.m_nID;
        m_pUi->m_pwFilename->setText(QString::fromStdString(r.m_sFilename));
        // A channel outside 0 to 4 is shown as entry 0, Greyscale; for example both -1 and 7
        // select it. The record keeps its own value, as Channel ignores the signal.
        m_pUi->m_pwChannel->setCurrentIndex(r.m_nChannel >= 0 && r.m_nChannel < 5 ? r.m_nChannel : 0);
        m_pUi->m_pSmoothing->setValue(SmoothSliderValue(r.m_fSmooth));
        m_pUi->m_pBrightness->setValue(LevelSliderValue(r.m_fBrightness));
        m_pUi->m_pContrast->setValue(LevelSliderValue(r.m_fContrast));
        m_pUi->m_pNormalize->setChecked(r.m_bNormalize);
        m_pUi->m_pwPreview->SetDisplacement(&r);
    }
    else
    {
        pCombo->clear();
        pCombo->addItem(QStringLiteral("No displacements"));
        pCombo->setCurrentIndex(0);
        m_nCurrent = -1;
        // An id of -1 makes Current return null, so the change slots do nothing while the
        // placeholder is showing.
        m_nCurrentId = -1;
        // Takes the record away from the preview, which would otherwise be left with one that is
        // no longer in the list.
        m_pUi->m_pwPreview->SetDisplacement(nullptr);
    }
    m_bUpdating = false;
}

// Common end of the slider and check box slots. The changed setting takes effect by loading the
// image again, so the load has to come before the preview and the model are refreshed.
void CAssetDisplacementPane::Rebuild()
{
    SDisplacementAsset* pRecord = Current();
    if (pRecord == nullptr)
        return;
    CAssets::LoadDisplacementImage(*pRecord);
    m_pUi->m_pwPreview->SetDisplacement(pRecord);
    RefreshModel();
    PaneRequestUpdate();
}

// Ignores signals raised by UpdateFromAssets and does nothing without a current record. The two
// other slider slots and NormalizeChange follow the same pattern.
void CAssetDisplacementPane::SmoothChange(int nValue)
{
    if (m_bUpdating || Current() == nullptr)
        return;
    // Must come before the write, so that the undo step holds the old value. The record is then
    // looked up again instead of keeping a pointer across the call.
    RecordUndo("displacement change");
    if (SDisplacementAsset* pRecord = Current())
        pRecord->m_fSmooth = SmoothFromSlider(nValue);
    Rebuild();
}

void CAssetDisplacementPane::BrightnessChange(int nValue)
{
    if (m_bUpdating || Current() == nullptr)
        return;
    RecordUndo("displacement change");
    if (SDisplacementAsset* pRecord = Current())
        pRecord->m_fBrightness = LevelFromSlider(nValue);
    Rebuild();
}

void CAssetDisplacementPane::ContrastChange(int nValue)
{
    if (m_bUpdating || Current() == nullptr)
        return;
    RecordUndo("displacement change");
    if (SDisplacementAsset* pRecord = Current())
        pRecord->m_fContrast = LevelFromSlider(nValue);
    Rebuild();
}

void CAssetDisplacementPane::NormalizeChange()
{
    if (m_bUpdating || Current() == nullptr)
        return;
    RecordUndo("displacement change");
    // Reads the box itself, as the slot takes no argument; by the time clicked is emitted the box
    // has its new state.
    if (SDisplacementAsset* pRecord = Current())
        pRecord->m_bNormalize = m_pUi->m_pNormalize->isChecked();
    Rebuild();
}

void CAssetDisplacementPane::Channel(int nIndex)
{
    // A combo box reports -1 when it has no current entry, and that must not be stored as a
    // channel.
    if (m_bUpdating || Current() == nullptr || nIndex < 0)
        return;
    RecordUndo("channel change");
    SDisplacementAsset* pRecord = Current();
    if (pRecord == nullptr)
        return;
    pRecord->m_nChannel = nIndex;
    CAssets::LoadDisplacementImage(*pRecord);
    // Fills all controls again and gives the preview the reloaded record, in place of the single
    // preview call in Rebuild. The signals this raises are ignored, so Channel is not entered a
    // second time.
    UpdateFromAssets();
    RefreshModel();
    PaneRequestUpdate();
}

void CAssetDisplacementPane::CopyPaste(int nAction)
{
    // The template gets the pane itself to work on and takes the record type and texts from
    // SDisplacementPaneKind; nAction is passed on unchanged.
    TImagePaneCommands<CAssetDisplacementPane, SDisplacementPaneKind>::CopyPaste(*this, nAction);
}

void CAssetDisplacementPane::AddRemove()
{
    TImagePaneCommands<CAssetDisplacementPane, SDisplacementPaneKind>::AddRemove(*this);
}
