/*
 * Moves one frame number between the controls, the current model and an FBX camera scene. Playback
 * and the frame box move the slider, whose valueChanged signal leads through SlotSliderMoved to
 * ApplyCurrentFrame, which sends the frame on. Edits such as the growth switch take another path:
 * the slot copies the timeline record, changes a field, hands the copy to WriteRecord and reloads
 * the form through Refresh. m_bUpdating marks changes made by the code itself, so that slots
 * ignore the signals they cause, and m_bSpinning turns a whole spin gesture into one undo step.
 * BuildForm must run before Connect.
 */
#include "dadedor/property_ui/TimelineDockWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QSpacerItem>

#include "dadedor/3d_display_system/Projection.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/exporters/FbxSceneHolder.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/PropertyWatch.h"
#include "dadedor/property_ui/SplineButton.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// "Off", "Low", "Medium", "High", "Very high".
const int32_t kForceIterations[] = {1, 20, 100, 1000, 10000};

// The paragraph tag makes Qt treat a tooltip as rich text, which wraps long lines. The text is not
// escaped, so tags inside it, like the bold one in the wizard's tip, take effect.
QString Paragraph(const char* pszText)
{
    return QStringLiteral("<p>") + QString::fromUtf8(pszText) + QStringLiteral("</p>");
}

// Without bIconSize the button keeps the icon size of the style, and its width limit follows that
// size; with it the limit is 16 + 14 = 30 pixels.
QPushButton* IconButton(QWidget* pParent, const char* pszName, const char* pszTip, bool bIconSize)
{
    auto* pButton = new QPushButton(pParent);
    pButton->setObjectName(QString::fromLatin1(pszName));
    pButton->setToolTip(Paragraph(pszTip));
    if (bIconSize)
        pButton->setIconSize(QSize(16, 16));
    // An icon needs no text button's width: the slider beside them keeps the room.
    pButton->setMaximumWidth(pButton->iconSize().width() + 14);
    return pButton;
}

// Writes plain digits without group separators, so that ParseFrameText can read the text back:
// "1,000" would be read as 1.
QString FrameText(uint32_t uiFrame)
{
    return QString::asprintf("%d", static_cast<int>(uiFrame));
}

} // namespace

// Reads up to the first character that is no digit, so "  +12x" gives 12 and "007" gives 7. A
// negative number gives 0, as frames start there.
uint32_t ParseFrameText(const std::string& text, uint32_t uiMax)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        bNegative = text[i++] == '-';
    // 64 bits hold the largest intermediate value: a number no greater than uiMax, times ten, plus
    // one digit. With uiMax 100, "12345" grows to 123, ignores the remaining digits and is clamped
    // to 100.
    uint64_t uValue = 0;
    bool bDigits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        bDigits = true;
        // Past the end frame the digits that follow cannot bring the value back.
        if (uValue <= uiMax)
            uValue = uValue * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (!bDigits || bNegative)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(uValue, uiMax));
}

CTimelineDockWidget::CTimelineDockWidget(QWidget* pParent) : QDockWidget(pParent)
{
    // Started before anything can call Now(), because elapsed() needs a running timer.
    m_clock.start();
    // Connect needs the widgets that BuildForm creates, and connecting last keeps the start values
    // set there from reaching the slots.
    BuildForm();
    Connect();
    // The forces group is neither shown nor usable, yet it stays in the form, and UpdateFromModel
    // still loads its state.
    m_pwAnimateForces->setEnabled(false);
    m_pwAnimateForces->hide();
    // The form stays disabled until UpdateFromModel finds a current document.
    m_pwContents->setEnabled(false);
    // The curve buttons hold the model's curves: a closing model takes them away first.
    m_nWatchId = AddPropertyDestructionListener([this](LumProperty* pProperty) {
        // A button bound to the dying property is emptied completely; the other keeps its curve.
        for (CSplineButton* pButton : {m_pwGrowthCurve, m_pwWindCurve})
        {
            const auto& vBound = pButton->GetProperties();
            if (std::find(vBound.begin(), vBound.end(), pProperty) != vBound.end())
                pButton->SetSplines({}, true, false);
        }
    });
}

CTimelineDockWidget::~CTimelineDockWidget()
{
    // The listener captures this, so it has to go before the dock and its curve buttons do.
    RemovePropertyDestructionListener(m_nWatchId);
}

void CTimelineDockWidget::BuildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Timeline"));
    setWindowTitle(QStringLiteral("Timeline"));
    resize(1215, 147);
    m_pwContents = new QWidget(this);
    m_pwContents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto* pLayout = new QVBoxLayout(m_pwContents);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(4, 4, 4, 4);

    auto* pFirst = new QHBoxLayout();
    pFirst->setSpacing(3);
    m_pwRewind = IconButton(m_pwContents, "m_pwRewind", "Jump to the beginning", false);
    m_pwStop = IconButton(m_pwContents, "m_pwStop", "Stop", true);
    m_pwPlay = IconButton(m_pwContents, "m_pwPlay", "Play", true);
    // The loop state lives in this button alone: OnIdle reads it there, and it is not part of the
    // timeline record.
    m_pwLoop = IconButton(m_pwContents, "m_pwLoop", "Loop the animation", true);
    m_pwLoop->setCheckable(true);
    m_pwTimeSlider = new CClickSlider(Qt::Horizontal, m_pwContents);
    m_pwTimeSlider->setObjectName(QStringLiteral("m_pwTimeSlider"));
    m_pwTimeSlider->setToolTip(Paragraph("Timeline"));
    m_pwFrameBox = new QLineEdit(m_pwContents);
    m_pwFrameBox->setObjectName(QStringLiteral("m_pwFrameBox"));
    m_pwFrameBox->setToolTip(Paragraph("Current frame"));
    m_pwFrameBox->setMaximumWidth(70);
    m_pwStepBack = IconButton(m_pwContents, "m_pwStepBack", "Step back one frame", true);
    m_pwStepForward = IconButton(m_pwContents, "m_pwStepForward", "Step forward one frame", true);
    // The style's media symbols on the buttons without text.
    const std::pair<QPushButton*, QStyle::StandardPixmap> aIcons[] = {
        {m_pwRewind, QStyle::SP_MediaSkipBackward}, {m_pwStop, QStyle::SP_MediaStop},
        {m_pwPlay, QStyle::SP_MediaPlay},           {m_pwLoop, QStyle::SP_BrowserReload},
        {m_pwStepBack, QStyle::SP_MediaSeekBackward}, {m_pwStepForward, QStyle::SP_MediaSeekForward}};
    for (const auto& icon : aIcons)
        icon.first->setIcon(style()->standardIcon(icon.second));
    m_pwEndLabel = new QLabel(QStringLiteral("End"), m_pwContents);
    m_pwEndLabel->setObjectName(QStringLiteral("m_pwEndLabel"));
    m_pwEndLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pwEndLabel->setToolTip(Paragraph("The last frame of the animation"));
    m_pwEndFrame = new CDoubleSpinBox(m_pwContents);
    m_pwEndFrame->setObjectName(QStringLiteral("m_pwEndFrame"));
    m_pwEndFrame->setToolTip(Paragraph("The last frame of the animation"));
    // Four decimals are accepted, but EndFrameDone drops the fraction: 99.9 becomes frame 99.
    m_pwEndFrame->setDecimals(4);
    // The same limit as in EndFrameDone, SetSliderRange and SetSlider; it fits the slider's int
    // range.
    m_pwEndFrame->setMaximum(100000000.0);
    for (QWidget* pWidget : std::initializer_list<QWidget*>{m_pwRewind, m_pwStop, m_pwPlay, m_pwLoop})
        pFirst->addWidget(pWidget);
    // The only item in the row with a stretch factor, so the slider takes the spare width.
    pFirst->addWidget(m_pwTimeSlider, 1);
    pFirst->addWidget(m_pwFrameBox);
    pFirst->addWidget(m_pwStepBack);
    pFirst->addWidget(m_pwStepForward);
    pFirst->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pFirst->addWidget(m_pwEndLabel);
    pFirst->addWidget(m_pwEndFrame);
    pLayout->addLayout(pFirst);

    auto* pSecond = new QHBoxLayout();
    pSecond->setSpacing(10);
    pSecond->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Makes one titled box of the second row. A checkable QGroupBox starts out checked in Qt, so
    // it is unchecked here until the model's state is loaded. An unchecked box also disables its
    // children, so the growth speed, curve and wizard cannot be used while growth is off.
    auto group = [this](const char* pszName, const char* pszTitle, bool bCheckable) {
        auto* pGroup = new QGroupBox(QString::fromLatin1(pszTitle), m_pwContents);
        pGroup->setObjectName(QString::fromLatin1(pszName));
        pGroup->setCheckable(bCheckable);
        if (bCheckable)
            pGroup->setChecked(false);
        auto* pInner = new QHBoxLayout(pGroup);
        pInner->setSpacing(5);
        return pGroup;
    };
    QGroupBox* pPlayback = group("groupBox", "Playback", false);
    pPlayback->layout()->addWidget(new QLabel(QStringLiteral("FPS"), pPlayback));
    m_pPlaybackFPS = new QComboBox(pPlayback);
    m_pPlaybackFPS->setObjectName(QStringLiteral("m_pPlaybackFPS"));
    // Free rates can be typed. NoInsert keeps them out of the list, so index 0 stays "all frames",
    // which other methods select by that index.
    m_pPlaybackFPS->setEditable(true);
    m_pPlaybackFPS->setInsertPolicy(QComboBox::NoInsert);
    m_pPlaybackFPS->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    m_pPlaybackFPS->addItems({QStringLiteral("all frames"), QStringLiteral("15"), QStringLiteral("24"),
                              QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("48"), QStringLiteral("50"),
                              QStringLiteral("60"), QStringLiteral("120")});
    pPlayback->layout()->addWidget(m_pPlaybackFPS);

    m_pwWind = group("m_pwWind", "Wind", true);
    m_pwWind->layout()->addWidget(new QLabel(QStringLiteral("Strength"), m_pwWind));
    m_pwWindCurve = new CSplineButton(m_pwWind);
    m_pwWindCurve->setObjectName(QStringLiteral("m_pwWindCurve"));
    m_pwWind->layout()->addWidget(m_pwWindCurve);

    m_pwGrowth = group("m_pwGrowth", "Growth", true);
    const char* pszSpeedTip = "Control how fast the tree grows globally with this value.  Each generator/node has a "
                              "property to scale this value locally within the model.";
    m_pwBranchRateLabel = new QLabel(QStringLiteral("Speed"), m_pwGrowth);
    m_pwBranchRateLabel->setObjectName(QStringLiteral("m_pwBranchRateLabel"));
    m_pwBranchRateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pwBranchRateLabel->setToolTip(Paragraph(pszSpeedTip));
    m_pwBranchRate = new CDoubleSpinBox(m_pwGrowth);
    m_pwBranchRate->setObjectName(QStringLiteral("m_pwBranchRate"));
    m_pwBranchRate->setDecimals(4);
    m_pwBranchRate->setMaximum(10000000.0);
    m_pwBranchRate->setSingleStep(0.1);
    m_pwBranchRate->setToolTip(Paragraph(pszSpeedTip));
    m_pwGrowthCurve = new CSplineButton(m_pwGrowth);
    m_pwGrowthCurve->setObjectName(QStringLiteral("m_pwGrowthCurve"));
    m_pwGrowthCurve->setToolTip(Paragraph("Use this curve to control the overall timing of the growth animation"));
    m_pwGrowthWizard = new QPushButton(QStringLiteral("Wizard..."), m_pwGrowth);
    m_pwGrowthWizard->setObjectName(QStringLiteral("m_pwGrowthWizard"));
    m_pwGrowthWizard->setToolTip(
        Paragraph("Some modeling features do not work or may behave erratically during growth animations.  Use this "
                  "feature to see a list of the values and automatically set them to values suitable for growth.") +
        Paragraph("") +
        Paragraph("<b>Note:</b> It is a good practice to edit the model with growth enabled when you know you will "
                  "need to export a growth sequence."));
    for (QWidget* pWidget :
         std::initializer_list<QWidget*>{m_pwBranchRateLabel, m_pwBranchRate, m_pwGrowthCurve, m_pwGrowthWizard})
        m_pwGrowth->layout()->addWidget(pWidget);

    m_pwAnimateForces = group("m_pwAnimateForces", "Forces (temporarily disabled)", true);
    m_pwAnimateForces->layout()->addWidget(new QLabel(QStringLiteral("Smoothing"), m_pwAnimateForces));
    m_pwForceSmoothing = new QComboBox(m_pwAnimateForces);
    m_pwForceSmoothing->setObjectName(QStringLiteral("m_pwForceSmoothing"));
    // The order has to match kForceIterations, since the item index is used directly as the index
    // into that array.
    m_pwForceSmoothing->addItems({QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("Medium"),
                                  QStringLiteral("High"), QStringLiteral("Very high")});
    m_pwAnimateForces->layout()->addWidget(m_pwForceSmoothing);

    for (QWidget* pWidget : std::initializer_list<QWidget*>{pPlayback, m_pwWind, m_pwGrowth, m_pwAnimateForces})
        pSecond->addWidget(pWidget);
    pSecond->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pLayout->addLayout(pSecond);
    pLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The form scrolls when the dock is narrower than it, so that the dock never widens its
    // side of the window.
    auto* pScroll = new QScrollArea(this);
    pScroll->setObjectName(QStringLiteral("scrollArea"));
    pScroll->setFrameShape(QFrame::NoFrame);
    pScroll->setWidgetResizable(true);
    // The scroll area becomes the parent of m_pwContents. The contents already have their layout
    // at this point, as QScrollArea requires for showing them properly.
    pScroll->setWidget(m_pwContents);
    setWidget(pScroll);

    m_pwTimeSlider->setRange(0, 10000);
    m_pwTimeSlider->setPageStep(30);
    m_pwTimeSlider->setOrientation(Qt::Horizontal);
    // With tracking the slider reports its value during the drag and not just on release, so
    // scrubbing shows the frames on the way.
    m_pwTimeSlider->setTracking(true);
}

void CTimelineDockWidget::Connect()
{
    // Fires for moves by code as well as by the user. OnIdle and SlotEditingFinished count on that
    // to get their frame to the model.
    connect(m_pwTimeSlider, SIGNAL(valueChanged(int)), this, SLOT(SlotSliderMoved(int)));
    connect(m_pwFrameBox, SIGNAL(editingFinished()), this, SLOT(SlotEditingFinished()));
    connect(m_pwStop, SIGNAL(clicked()), this, SLOT(SlotStop()));
    connect(m_pwPlay, SIGNAL(clicked()), this, SLOT(SlotPlay()));
    connect(m_pwStepBack, SIGNAL(clicked()), this, SLOT(SlotStepBack()));
    connect(m_pwStepForward, SIGNAL(clicked()), this, SLOT(SlotStepForward()));
    connect(m_pwRewind, SIGNAL(clicked()), this, SLOT(SlotRewind()));
    // The line edit exists because BuildForm made the combo box editable. Enter fires both this
    // signal and returnPressed; the second call finds the text unchanged and adds no undo step.
    connect(m_pPlaybackFPS->lineEdit(), SIGNAL(editingFinished()), this, SLOT(PlaybackFPSChanged()));
    connect(m_pPlaybackFPS->lineEdit(), SIGNAL(returnPressed()), this, SLOT(PlaybackFPSChanged()));
    connect(m_pPlaybackFPS, SIGNAL(currentIndexChanged(int)), this, SLOT(PlaybackFPSChanged(int)));
    // clicked comes from the user alone. toggled would also fire when UpdateFromModel calls
    // setChecked.
    connect(m_pwGrowth, SIGNAL(clicked(bool)), this, SLOT(SlotGrowth(bool)));
    connect(m_pwGrowthCurve, SIGNAL(clicked()), this, SLOT(SlotGrowthCurve()));
    connect(m_pwGrowthWizard, SIGNAL(clicked()), this, SLOT(SlotWizard()));
    // valueChanged also fires while digits are typed, so its slot acts just during a spin gesture.
    // A typed value is taken once, on editingFinished.
    connect(m_pwBranchRate, SIGNAL(valueChanged(double)), this, SLOT(BranchRateChanged(double)));
    connect(m_pwBranchRate, SIGNAL(editingFinished()), this, SLOT(BranchRateDone()));
    connect(m_pwBranchRate, SIGNAL(StartSpin()), this, SLOT(BranchRateStartScroll()));
    connect(m_pwBranchRate, SIGNAL(EndSpin()), this, SLOT(EndScroll()));
    connect(m_pwEndFrame, SIGNAL(valueChanged(double)), this, SLOT(EndFrameChanged(double)));
    connect(m_pwEndFrame, SIGNAL(editingFinished()), this, SLOT(EndFrameDone()));
    connect(m_pwEndFrame, SIGNAL(StartSpin()), this, SLOT(EndFrameStartScroll()));
    connect(m_pwEndFrame, SIGNAL(EndSpin()), this, SLOT(EndScroll()));
    connect(m_pwWind, SIGNAL(clicked(bool)), this, SLOT(SlotWind(bool)));
    connect(m_pwWindCurve, SIGNAL(clicked()), this, SLOT(SlotWindCurve()));
    connect(m_pwAnimateForces, SIGNAL(clicked(bool)), this, SLOT(SlotForces(bool)));
    connect(m_pwForceSmoothing, SIGNAL(currentIndexChanged(int)), this, SLOT(SlotForceIterations(int)));
}

// Times are compared only with each other, so the zero point does not matter, but the clock should
// not be swapped while playback is on.
int64_t CTimelineDockWidget::Now() const
{
    return m_fnClock ? m_fnClock() : m_clock.elapsed();
}

// Looked up anew at each use, because the current document can change between two signals. Gives
// null without an application, without a document, or when the document is not a CTreeDocument.
CTreeDocument* CTimelineDockWidget::CurrentDocument() const
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? dynamic_cast<CTreeDocument*>(pApp->GetCurrentTreeDocument()) : nullptr;
}

// The undo step comes before the write, so that it is recorded while the model still has its old
// settings. During a spin gesture the step is skipped, or each tick of the spin would add one.
void CTimelineDockWidget::WriteRecord(CTreeDocument& document, const STimelineSettings& record, const char* pszUndo)
{
    // The record is part of the model file: a change is an undo step, so the document knows
    // it was changed.
    if (pszUndo != nullptr && !m_bSpinning)
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->AddUndoStep(&document, pszUndo, false);
    document.GetModel().SetTimelineData(record);
}

void CTimelineDockWidget::Refresh()
{
    UpdateFromModel();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

// The slider works with int, so the end is limited before the cast: 3000000000 would turn
// negative.
void CTimelineDockWidget::SetSliderRange(uint32_t uiEnd)
{
    m_pwTimeSlider->setRange(0, static_cast<int>(std::min<uint32_t>(uiEnd, 100000000u)));
}

// When the value changes, Qt calls SlotSliderMoved before this returns, and the frame reaches the
// model that way. An unchanged value sends no signal, so callers that need the model updated in
// that case call ApplyCurrentFrame themselves.
void CTimelineDockWidget::SetSlider(uint32_t uiFrame)
{
    m_pwTimeSlider->setValue(static_cast<int>(std::min<uint32_t>(uiFrame, 100000000u)));
}

// ---- playback ----

bool CTimelineDockWidget::OnIdle()
{
    if (!m_bPlaying)
        return false;
    // "all frames" does not parse as a number and gives 0. The negated comparison below also
    // catches NaN, and both then advance one frame per call, whatever time has passed.
    const float r = m_pPlaybackFPS->currentText().toFloat();
    uint64_t uiFrame = m_uiFrame;
    if (!(r >= 0.00001f))
    {
        ++uiFrame;
    }
    else
    {
        const int64_t nNow = Now();
        const double t = static_cast<double>(nNow - m_nPlaybackStart);
        m_nPlaybackStart = nNow;
        // In double, and never more frames in one step than the range holds: a huge rate
        // neither overflows the frame nor loses the carried fraction.
        const double dTotal = static_cast<double>(m_fFrameRemainder) + t * (static_cast<double>(r) / 1000.0);
        const double dWhole = std::floor(dTotal);
        m_fFrameRemainder = static_cast<float>(dTotal - dWhole);
        if (dWhole >= 1.0)
            uiFrame += static_cast<uint64_t>(std::min(dWhole, 4294967296.0));
    }
    if (m_pwLoop->isChecked())
    {
        // An empty range stays at frame 0.
        uiFrame = m_uiMaxFrame == 0 ? 0 : uiFrame % m_uiMaxFrame;
    }
    else if (uiFrame > m_uiMaxFrame)
    {
        uiFrame = m_uiMaxFrame;
        m_bPlaying = false;
    }
    m_uiFrame = static_cast<uint32_t>(uiFrame);
    // Moves the slider, which passes the frame on to the model. A call too early for a whole frame
    // leaves the slider alone and so costs no model update.
    SetSlider(m_uiFrame);
    return m_bPlaying;
}

void CTimelineDockWidget::SlotPlay()
{
    m_bPlaying = true;
    // Time spent stopped must not count, so the time base and the carried fraction start afresh.
    m_nPlaybackStart = Now();
    m_fFrameRemainder = 0.0f;
}

void CTimelineDockWidget::SlotStop()
{
    m_bPlaying = false;
}

void CTimelineDockWidget::SlotRewind()
{
    m_bPlaying = false;
    m_uiFrame = 0;
    SetSlider(0);
    // Needed when the slider already stood at 0 and sent no signal. It also comes before the
    // reload, because UpdateFromModel takes over the record's frame if that differs from
    // m_uiFrame.
    ApplyCurrentFrame();
    UpdateFromModel();
}

void CTimelineDockWidget::SlotStepBack()
{
    // m_uiFrame is unsigned, so a step back from 0 would wrap to the largest frame. Playback, if
    // on, goes on from the new frame.
    if (m_uiFrame > 0)
        --m_uiFrame;
    SetSlider(m_uiFrame);
    ApplyCurrentFrame();
}

void CTimelineDockWidget::SlotStepForward()
{
    if (m_uiFrame < m_uiMaxFrame)
        ++m_uiFrame;
    SetSlider(m_uiFrame);
    ApplyCurrentFrame();
}

void CTimelineDockWidget::SlotSliderMoved(int nValue)
{
    // Range and value changes made during a reload end here; UpdateFromModel settles the frame
    // itself.
    if (m_bUpdating)
        return;
    m_uiFrame = static_cast<uint32_t>(std::max(nValue, 0));
    ApplyCurrentFrame();
}

// Works without a document too: the camera scene and the frame box still follow. It leaves
// m_bUpdating false even if it was true on entry, so a caller in the middle of a reload has to set
// it again.
void CTimelineDockWidget::ApplyCurrentFrame()
{
    if (CTreeDocument* pDocument = CurrentDocument())
        pDocument->GetModel().SetCurrentFrame(m_uiFrame);
    if (CFbxSceneHolder* pScene = CFbxCamera::CameraScene())
    {
        // The scene takes a signed frame number, hence the limit before the cast.
        SetFbxSceneFrame(*pScene, static_cast<int32_t>(std::min<uint32_t>(m_uiFrame, INT32_MAX)));
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestUpdate();
    }
    m_bUpdating = true;
    m_pwFrameBox->setText(FrameText(m_uiFrame));
    m_bUpdating = false;
}

void CTimelineDockWidget::GetFrameRange(int& nFirst, int& nLast) const
{
    nFirst = 0;
    nLast = static_cast<int>(std::min<uint32_t>(m_uiMaxFrame, static_cast<uint32_t>(std::numeric_limits<int>::max())));
}

// Limits the frame to 0..m_uiMaxFrame: with an end of 100, -5 gives 0 and 250 gives 100.
// ApplyCurrentFrame writes the result into the frame box, and SlotEditingFinished reads it from
// there to move the slider.
void CTimelineDockWidget::SetCurrentFrame(int nFrame)
{
    m_uiFrame = nFrame < 0 ? 0 : std::min(static_cast<uint32_t>(nFrame), m_uiMaxFrame);
    ApplyCurrentFrame();
    SlotEditingFinished();
}

void CTimelineDockWidget::StepFrames(int nCount)
{
    // A signed 64-bit sum cannot wrap: frame 5 and a count of -10 give -5, which becomes 0.
    const int64_t nFrame = static_cast<int64_t>(m_uiFrame) + nCount;
    m_uiFrame = static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(nFrame, 0), m_uiMaxFrame));
    ApplyCurrentFrame();
    UpdateFromModel();
    SlotEditingFinished();
}

// Sends the frame to the model only through the slider's signal. The box is rewritten even if the
// frame stays the same, so "12abc" turns into "12", and the selection lets the next typed number
// replace it.
void CTimelineDockWidget::SlotEditingFinished()
{
    if (m_bUpdating || CurrentDocument() == nullptr)
        return;
    m_uiFrame = ParseFrameText(m_pwFrameBox->text().toStdString(), m_uiMaxFrame);
    SetSlider(m_uiFrame);
    m_pwFrameBox->setText(FrameText(m_uiFrame));
    m_pwFrameBox->selectAll();
}

// ---- model switches ----

void CTimelineDockWidget::SlotGrowth(bool bOn)
{
    CTreeDocument* pDocument = m_bUpdating ? nullptr : CurrentDocument();
    if (pDocument == nullptr)
        return;
    STimelineSettings record = pDocument->GetModel().GetTimelineData();
    record.m_bGrowth = bOn;
    WriteRecord(*pDocument, record, "Growth change");
    CTreeModel& model = pDocument->GetModel();
    // Done after the record is written, so that whatever is rebuilt from the invalidated tree
    // finds the new growth state.
    if (CNode* pRoot = model.GetRootNode())
        pRoot->Invalidate();
    model.MarkRenderCachesStale();
    Refresh();
}

void CTimelineDockWidget::SlotWind(bool bOn)
{
    CTreeDocument* pDocument = m_bUpdating ? nullptr : CurrentDocument();
    if (pDocument == nullptr)
        return;
    STimelineSettings record = pDocument->GetModel().GetTimelineData();
    record.m_bWind = bOn;
    WriteRecord(*pDocument, record, "Wind change");
    Refresh();
}

void CTimelineDockWidget::SlotForces(bool bOn)
{
    CTreeDocument* pDocument = m_bUpdating ? nullptr : CurrentDocument();
    if (pDocument == nullptr)
        return;
    STimelineSettings record = pDocument->GetModel().GetTimelineData();
    record.m_bForces = bOn;
    CTreeModel& model = pDocument->GetModel();
    if (CNode* pRoot = model.GetRootNode())
        pRoot->Invalidate();
    model.MarkRenderCachesStale();
    WriteRecord(*pDocument, record, nullptr);
    Refresh();
}

void CTimelineDockWidget::SlotForceIterations(int nIndex)
{
    CTreeDocument* pDocument = m_bUpdating ? nullptr : CurrentDocument();
    if (pDocument == nullptr)
        return;
    STimelineSettings record = pDocument->GetModel().GetTimelineData();
    // An index outside 0..4, such as the -1 of a combo box without a selection, keeps the stored
    // count.
    if (nIndex >= 0 && nIndex < 5)
        record.m_nForceIterations = kForceIterations[nIndex];
    WriteRecord(*pDocument, record, nullptr);
    Refresh();
}

// The flag is set after the undo step, and only with a document. The changes that follow are then
// written without steps of their own, so one undo takes back the whole gesture.
void CTimelineDockWidget::StartSpin(const char* pszUndo)
{
    CTreeDocument* pDocument = m_bUpdating ? nullptr : CurrentDocument();
    if (pDocument == nullptr)
        return;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(pDocument, pszUndo, false);
    m_bSpinning = true;
}

void CTimelineDockWidget::BranchRateStartScroll()
{
    StartSpin("BranchRate change");
}

void CTimelineDockWidget::BranchRateChanged(double)
{
    if (m_bSpinning)
        BranchRateDone();
}

void CTimelineDockWidget::BranchRateDone()
{
    CTreeDocument* pDocument = m_bUpdating ? nullptr : CurrentDocument();
    if (pDocument == nullptr)
        return;
    STimelineSettings record = pDocument->GetModel().GetTimelineData();
    const float fRate = static_cast<float>(m_pwBranchRate->value());
    // editingFinished also fires when the box merely loses focus, and that should add no undo
    // step.
    if (fRate == record.m_fBranchRateGUI)
        return;
    record.m_fBranchRateGUI = fRate;
    WriteRecord(*pDocument, record, "BranchRate change");
    Refresh();
}

void CTimelineDockWidget::EndFrameStartScroll()
{
    StartSpin("EndFrame change");
}

void CTimelineDockWidget::EndFrameChanged(double)
{
    if (m_bSpinning)
        EndFrameDone();
}

void CTimelineDockWidget::EndFrameDone()
{
    CTreeDocument* pDocument = m_bUpdating ? nullptr : CurrentDocument();
    if (pDocument == nullptr)
        return;
    // The value is limited while still a double, since casting a negative or too large one to
    // uint32_t would be undefined.
    const double dEnd = std::min(std::max(m_pwEndFrame->value(), 0.0), 100000000.0);
    const uint32_t uiEnd = static_cast<uint32_t>(dEnd);
    STimelineSettings record = pDocument->GetModel().GetTimelineData();
    // Both must match: the record may already hold this end while the dock still uses another one.
    if (uiEnd == record.m_uiEndFrame && uiEnd == m_uiMaxFrame)
        return;
    m_uiMaxFrame = uiEnd;
    record.m_uiEndFrame = uiEnd;
    // Written before the slider range shrinks. A slider cut off by the new range sends its frame
    // to the model at once, and writing this older copy afterwards could put the former frame
    // back.
    WriteRecord(*pDocument, record, "EndFrame change");
    SetSliderRange(uiEnd);
    // Covers the case where the slider did not already bring the frame down.
    if (m_uiFrame > uiEnd)
    {
        m_uiFrame = uiEnd;
        ApplyCurrentFrame();
    }
    Refresh();
}

void CTimelineDockWidget::EndScroll()
{
    m_bSpinning = false;
}

// Opens at the button's top right corner on the screen, with the X axis from 0 to the end frame.
// Does nothing if the application object is not a CShellWindow or the model has no such curve.
void CTimelineDockWidget::OpenCurve(bool bGrowth)
{
    CTreeDocument* pDocument = m_bUpdating ? nullptr : CurrentDocument();
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    if (pDocument == nullptr || pWindow == nullptr)
        return;
    const STimelineSettings& record = pDocument->GetModel().GetTimelineData();
    CSplineProperty* pCurve = bGrowth ? record.m_pGrowthCurve : record.m_pWindCurve;
    QWidget* pButton = bGrowth ? static_cast<QWidget*>(m_pwGrowthCurve) : m_pwWindCurve;
    if (pCurve == nullptr)
        return;
    pWindow->ShowCurveEditor({pCurve}, 2, pButton->mapToGlobal(pButton->rect().topRight()), 0.0f,
                             static_cast<float>(m_uiMaxFrame), -1);
}

void CTimelineDockWidget::SlotGrowthCurve()
{
    OpenCurve(true);
}

void CTimelineDockWidget::SlotWindCurve()
{
    OpenCurve(false);
}

void CTimelineDockWidget::PlaybackFPSChanged()
{
    CTreeDocument* pDocument = m_bUpdating ? nullptr : CurrentDocument();
    if (pDocument == nullptr)
        return;
    // Selecting index 0 below fires currentIndexChanged, which would call this method again.
    m_bUpdating = true;
    STimelineSettings record = pDocument->GetModel().GetTimelineData();
    const std::string before = record.m_strPlaybackFPS;
    const float x = m_pPlaybackFPS->currentText().toFloat();
    if (!(x >= 0.00001f))
    {
        // An empty text in the record stands for "all frames"; UpdateFromModel turns it back into
        // index 0.
        record.m_strPlaybackFPS.clear();
        m_pPlaybackFPS->setCurrentIndex(0);
    }
    else
    {
        // Six significant digits hide the float's rounding: "29.97" is stored as "29.97" and not
        // as 29.9699993.
        const QString text = QString::number(static_cast<double>(x), 'g', 6);
        m_pPlaybackFPS->setEditText(text);
        record.m_strPlaybackFPS = text.toStdString();
    }
    WriteRecord(*pDocument, record, record.m_strPlaybackFPS != before ? "Playback rate change" : nullptr);
    m_bUpdating = false;
}

// The index is not needed, since the combo box text already shows the chosen entry.
void CTimelineDockWidget::PlaybackFPSChanged(int)
{
    PlaybackFPSChanged();
}

void CTimelineDockWidget::SlotWizard()
{
    if (auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance()))
        pWindow->SlotGrowthWizard();
}

void CTimelineDockWidget::StartGrowthWizard()
{
    // Keeps the check from reaching listeners as a signal, then restores the earlier blocking
    // state. SlotGrowth is called directly because setChecked does not emit clicked.
    const bool bBlocked = m_pwGrowth->blockSignals(true);
    m_pwGrowth->setChecked(true);
    m_pwGrowth->blockSignals(bBlocked);
    if (CurrentDocument() != nullptr)
        SlotGrowth(true);
}

// ---- reload ----

void CTimelineDockWidget::UpdateFromModel()
{
    CTreeDocument* pDocument = CurrentDocument();
    if (pDocument == nullptr)
    {
        // Without a document the buttons must not keep curves of the former model.
        m_pwGrowthCurve->SetSplines({}, true, false);
        m_pwWindCurve->SetSplines({}, true, false);
        m_pwContents->setEnabled(false);
        return;
    }
    m_bUpdating = true;
    // A copy, so the comparisons further down use the values as loaded, even after
    // ApplyCurrentFrame has changed the model.
    const STimelineSettings record = pDocument->GetModel().GetTimelineData();
    m_pwGrowthCurve->SetSplines({record.m_pGrowthCurve}, true, false);
    m_pwWindCurve->SetSplines({record.m_pWindCurve}, true, false);
    m_pwContents->setEnabled(true);
    m_pwEndLabel->setEnabled(true);
    m_pwEndFrame->setEnabled(true);
    m_pwBranchRate->setValue(record.m_fBranchRateGUI);
    m_pwEndFrame->setValue(record.m_uiEndFrame);
    m_pwGrowth->setChecked(record.m_bGrowth);
    m_pwFrameBox->setText(FrameText(m_uiFrame));
    m_pwAnimateForces->setChecked(record.m_bForces);
    m_pwWind->setChecked(record.m_bWind);
    if (!record.m_strPlaybackFPS.empty())
        m_pPlaybackFPS->setEditText(QString::fromStdString(record.m_strPlaybackFPS));
    else
        m_pPlaybackFPS->setCurrentIndex(0);
    // A count that is not in the table shows as "Off": 1000 gives index 3, while 50 gives 0.
    int nSmoothing = 0;
    for (int i = 1; i < 5; ++i)
        if (record.m_nForceIterations == kForceIterations[i])
            nSmoothing = i;
    m_pwForceSmoothing->setCurrentIndex(nSmoothing);
    if (record.m_uiEndFrame != m_uiMaxFrame)
    {
        m_uiMaxFrame = record.m_uiEndFrame;
        SetSliderRange(m_uiMaxFrame);
        if (m_uiFrame > m_uiMaxFrame)
        {
            m_uiFrame = m_uiMaxFrame;
            ApplyCurrentFrame();
            // ApplyCurrentFrame has cleared the flag, and the reload is not over yet.
            m_bUpdating = true;
        }
    }
    // Takes over the model's frame, for instance after a switch to another document. With a record
    // at 150 and an end of 100, the dock goes to 100 and the model gets that frame too.
    if (record.m_uiCurrentFrame != m_uiFrame)
    {
        m_uiFrame = std::min(record.m_uiCurrentFrame, m_uiMaxFrame);
        ApplyCurrentFrame();
        // Gets past its m_bUpdating check only because ApplyCurrentFrame has just cleared the
        // flag. It then moves the slider to the new frame.
        SlotEditingFinished();
    }
    m_bUpdating = false;
}
