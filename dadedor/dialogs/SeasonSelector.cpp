/*
 * Shows and changes the season of the current tree document. The slider is the one way in for a
 * new season: dragging, the step buttons and a click on a label all change its value, and
 * SlotSliderMoved() turns that into a model write. m_bUpdating marks the opposite direction, from
 * model to controls, and stops the slots from writing back. m_bSliderHeld decides who owns the
 * undo step: the event filter during a drag, the slot itself for a single change. The label editor
 * is a child dialog that reports back through its Closed signal.
 */
#include "dadedor/dialogs/SeasonSelector.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/dialogs/SeasonLabelDialog.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The label band: 16 pixels high, ending at the slider's top edge.
constexpr int kBandHeight = 16;

// The season and its switch are saved with the model: a change is recorded as an undo step of
// the document first (the step marks it changed when it closes).
void RecordSeasonStep(CTreeDocument& tree)
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(&tree, "season", false);
}

// Closes the step, so that the tab's mark and the undo menu show it at once.
void CloseSeasonStep(CTreeDocument& tree)
{
    tree.FinishUndoStep();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RebuildUndoMenu();
}

}  // namespace

CSeasonSelector::CSeasonSelector(QWidget* pParent) : CClickAwayDialog(pParent)
{
    setObjectName(QStringLiteral("CSeasonSelector"));
    setWindowTitle(tr("Dialog"));
    resize(515, 84);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);
    pLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* pFirst = new QHBoxLayout();
    m_pPrevious = new QToolButton(this);
    m_pPrevious->setObjectName(QStringLiteral("m_pPrevious"));
    m_pPrevious->setText(QStringLiteral("<"));
    m_pwSeasonSlider = new CClickSlider(Qt::Horizontal, this);
    m_pwSeasonSlider->setObjectName(QStringLiteral("m_pwSeasonSlider"));
    // The range is set before valueChanged is connected, so building the window cannot write to a
    // model.
    m_pwSeasonSlider->setRange(0, kSeasonSliderMax);
    m_pNext = new QToolButton(this);
    m_pNext->setObjectName(QStringLiteral("m_pNext"));
    m_pNext->setText(QStringLiteral(">"));
    pFirst->addWidget(m_pPrevious);
    pFirst->addWidget(m_pwSeasonSlider);
    pFirst->addWidget(m_pNext);
    pLayout->addLayout(pFirst);

    auto* pSecond = new QHBoxLayout();
    pSecond->setSpacing(5);
    m_pwShowDroppedLeaves = new QCheckBox(tr("Show dropped leaves"), this);
    m_pwShowDroppedLeaves->setObjectName(QStringLiteral("m_pwShowDroppedLeaves"));
    m_pEdit = new QPushButton(tr("Edit..."), this);
    m_pEdit->setObjectName(QStringLiteral("m_pEdit"));
    // A push button in a dialog may otherwise act as its default button and be pressed by the
    // Enter key.
    m_pEdit->setAutoDefault(false);
    pSecond->addWidget(m_pwShowDroppedLeaves);
    pSecond->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pSecond->addWidget(m_pEdit);
    pLayout->addLayout(pSecond);
    pLayout->addItem(new QSpacerItem(10, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    connect(m_pwSeasonSlider, &QSlider::valueChanged, this, &CSeasonSelector::SlotSliderMoved);
    // The filter sees the mouse press before the slider does, and so can record the undo step
    // while the model still holds the old season.
    m_pwSeasonSlider->installEventFilter(this);
    // Uses clicked and not toggled, so it fires for the user's clicks and not for setChecked() in
    // UpdateFromModel().
    connect(m_pwShowDroppedLeaves, &QCheckBox::clicked, this, &CSeasonSelector::SlotShowDroppedLeaves);
    connect(m_pEdit, &QPushButton::clicked, this, &CSeasonSelector::EditLabels);
    connect(m_pPrevious, &QToolButton::clicked, this, &CSeasonSelector::Previous);
    connect(m_pNext, &QToolButton::clicked, this, &CSeasonSelector::Next);
    m_pLabels = new CSeasonLabelDialog(this);
    connect(m_pLabels, &CSeasonLabelDialog::Closed, this, &CSeasonSelector::EditClosed);
}

CSeasonSelector::~CSeasonSelector() = default;

void CSeasonSelector::Popup(const QString& title, const QPoint& position)
{
    setWindowTitle(title);
    move(position);
    FinishLayout();
    KeepWidgetOnScreen(this);
    showNormal();
    raise();
    activateWindow();
    setFocus();
    // Read on every popup, since the window is reused and the current document or its season may
    // have changed while it was hidden.
    UpdateFromModel();
}

void CSeasonSelector::UpdateFromModel()
{
    CTreeDocument* pTree = CSeasonLabelDialog::CurrentTree();
    if (pTree == nullptr)
        return;
    const STimelineSettings& record = pTree->GetModel().GetTimelineData();
    // setValue() emits valueChanged before it returns. Without the flag, the slot would convert
    // the slider's whole-number value back and could overwrite a season that lies between two
    // slider steps, with an undo step the user never caused.
    m_bUpdating = true;
    m_pwSeasonSlider->setValue(SeasonToSliderValue(record.m_fSeason));
    m_pwShowDroppedLeaves->setChecked(record.m_bSeasonShowDroppedLeaves);
    m_bUpdating = false;
}

// Writes the slider's value to the model. A single change, such as a key press or a label jump,
// records its step, writes and closes the step here; while the slider is held only the write
// happens, so a drag through hundreds of values stays one step.
void CSeasonSelector::SlotSliderMoved(int nValue)
{
    CTreeDocument* pTree = m_bUpdating ? nullptr : CSeasonLabelDialog::CurrentTree();
    if (pTree == nullptr)
        return;
    STimelineSettings record = pTree->GetModel().GetTimelineData();
    record.m_fSeason = SliderValueToSeason(nValue);
    // An unchanged season leaves before any undo step is recorded.
    if (record.m_fSeason == pTree->GetModel().GetTimelineData().m_fSeason)
        return;
    // The step has to come before SetTimelineData(), so that it is taken from the old season.
    if (!m_bSliderHeld)
        RecordSeasonStep(*pTree);
    pTree->GetModel().SetTimelineData(record);
    if (!m_bSliderHeld)
        CloseSeasonStep(*pTree);
}

bool CSeasonSelector::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pwSeasonSlider && !m_bUpdating)
    {
        // The cast is made only for the two mouse event types; for other events the pointer stays
        // null and they just pass through.
        const auto* pMouse = pEvent->type() == QEvent::MouseButtonPress || pEvent->type() == QEvent::MouseButtonRelease
                                 ? static_cast<QMouseEvent*>(pEvent)
                                 : nullptr;
        if (pMouse != nullptr && pMouse->button() == Qt::LeftButton)
            if (CTreeDocument* pTree = CSeasonLabelDialog::CurrentTree())
            {
                // Recorded before the press moves the slider; closed when it lets go.
                if (pEvent->type() == QEvent::MouseButtonPress && !m_bSliderHeld)
                {
                    RecordSeasonStep(*pTree);
                    m_bSliderHeld = true;
                }
                else if (pEvent->type() == QEvent::MouseButtonRelease && m_bSliderHeld)
                {
                    // From here on slider changes record their own steps again.
                    m_bSliderHeld = false;
                    CloseSeasonStep(*pTree);
                }
            }
    }
    // The press and release are passed on, not swallowed, so the slider still handles them itself.
    return CClickAwayDialog::eventFilter(pWatched, pEvent);
}

void CSeasonSelector::SlotShowDroppedLeaves(bool bShow)
{
    CTreeDocument* pTree = m_bUpdating ? nullptr : CSeasonLabelDialog::CurrentTree();
    if (pTree == nullptr)
        return;
    STimelineSettings record = pTree->GetModel().GetTimelineData();
    // Compared first, so that a click which leaves the model as it is makes no undo step.
    if (record.m_bSeasonShowDroppedLeaves == bShow)
        return;
    record.m_bSeasonShowDroppedLeaves = bShow;
    RecordSeasonStep(*pTree);
    pTree->GetModel().SetTimelineData(record);
    CloseSeasonStep(*pTree);
}

// Jumps by setting the slider, whose signal writes the season and records the undo step. If the
// label's position gives the value the slider already has, no signal is sent and nothing is
// written.
void CSeasonSelector::Previous()
{
    if (CTreeDocument* pTree = CSeasonLabelDialog::CurrentTree())
    {
        const STimelineSettings& record = pTree->GetModel().GetTimelineData();
        const int i = PreviousSeasonLabel(record.m_vSeasonLabels, record.m_fSeason);
        // A negative index means there is no label to go to, and the season stays.
        if (i >= 0)
            m_pwSeasonSlider->setValue(SeasonToSliderValue(record.m_vSeasonLabels[static_cast<size_t>(i)].m_fPosition));
    }
}

void CSeasonSelector::Next()
{
    if (CTreeDocument* pTree = CSeasonLabelDialog::CurrentTree())
    {
        const STimelineSettings& record = pTree->GetModel().GetTimelineData();
        // The search starts from the model's exact season, not from the slider's rounded value.
        const int i = NextSeasonLabel(record.m_vSeasonLabels, record.m_fSeason);
        if (i >= 0)
            m_pwSeasonSlider->setValue(SeasonToSliderValue(record.m_vSeasonLabels[static_cast<size_t>(i)].m_fPosition));
    }
}

void CSeasonSelector::EditLabels()
{
    // The label editor takes the activation from this window, which must stay open beneath it.
    // EditClosed() sets the flag again, so every opening has to end in the editor's Closed signal.
    m_bHideOnDeactivate = false;
    m_pLabels->Popup(QString(), m_pEdit->mapToGlobal(m_pEdit->rect().bottomLeft()));
}

void CSeasonSelector::EditClosed()
{
    // The selector takes the activation back before hiding on deactivation is allowed again.
    activateWindow();
    setFocus();
    m_bHideOnDeactivate = true;
    updateGeometry();
    update();
}

// Maps a label's position to the slider's length, with 10 pixels left out at the left end and 19
// of the width in all. With a slider at left 20 and 400 wide, position 0.5 is centred on 30 + 381
// * 0.5 = 220.5. A name 40 pixels wide is then painted in a box 60 wide from x 190 and hit in one
// 40 wide from x 200.
QRect CSeasonSelector::LabelBox(int i, bool bPainted) const
{
    CTreeDocument* pTree = CSeasonLabelDialog::CurrentTree();
    if (pTree == nullptr)
        return QRect();
    const std::vector<SSeasonLabel>& vLabels = pTree->GetModel().GetTimelineData().m_vSeasonLabels;
    // The empty rectangle returned here and without a document contains no point, so it can never
    // be hit.
    if (i < 0 || i >= static_cast<int>(vLabels.size()))
        return QRect();
    const SSeasonLabel& label = vLabels[static_cast<size_t>(i)];
    const QRect slider = m_pwSeasonSlider->geometry();
    const double dLeft = slider.left() + 10;
    const double dWidth = slider.width() - 19;
    const double dCentre = dLeft + dWidth * static_cast<double>(label.m_fPosition);
    const double dName = fontMetrics().horizontalAdvance(QString::fromStdString(label.m_sName));
    const double dBox = bPainted ? 1.5 * dName : dName;
    return QRect(static_cast<int>(dCentre - 0.5 * dBox), slider.top() - kBandHeight, static_cast<int>(dBox),
                 kBandHeight);
}

void CSeasonSelector::paintEvent(QPaintEvent* pEvent)
{
    CClickAwayDialog::paintEvent(pEvent);
    CTreeDocument* pTree = CSeasonLabelDialog::CurrentTree();
    if (pTree == nullptr)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Active, QPalette::Text));
    const std::vector<SSeasonLabel>& vLabels = pTree->GetModel().GetTimelineData().m_vSeasonLabels;
    // Read from the model on each paint, so a changed label shows after a plain update() of the
    // window.
    for (int i = 0; i < static_cast<int>(vLabels.size()); ++i)
        painter.drawText(LabelBox(i, true), Qt::AlignCenter,
                         QString::fromStdString(vLabels[static_cast<size_t>(i)].m_sName));
}

void CSeasonSelector::mousePressEvent(QMouseEvent* pEvent)
{
    if (CTreeDocument* pTree = CSeasonLabelDialog::CurrentTree())
    {
        const std::vector<SSeasonLabel>& vLabels = pTree->GetModel().GetTimelineData().m_vSeasonLabels;
        // Where the boxes of neighbouring labels overlap, the first label in model order wins.
        for (int i = 0; i < static_cast<int>(vLabels.size()); ++i)
            if (LabelBox(i, false).contains(pEvent->pos()))
            {
                m_pwSeasonSlider->setValue(SeasonToSliderValue(vLabels[static_cast<size_t>(i)].m_fPosition));
                // The loop must end here: setValue() has led to a write of the model's timeline
                // record, into which vLabels refers.
                break;
            }
    }
    CClickAwayDialog::mousePressEvent(pEvent);
}
