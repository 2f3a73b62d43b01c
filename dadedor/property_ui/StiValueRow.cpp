/*
 * Supplies the number-editing rows with their widgets and with the gesture that joins many small
 * changes into one undo step. The Acquire methods take widgets from the toolbox and wire them to
 * slots, some of which the derived row provides. StartSpin records undo and sets m_bSpinning,
 * ValueChanged then passes changes on to EditingFinished, and EndSpin closes the gesture.
 */
#include "dadedor/property_ui/StiValueRow.h"

#include <cfloat>

#include <QtCore/QEvent>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/property_ui/ThumbWheel.h"

void CStiValueRow::Reset()
{
    m_bUpdating = true;
    // A row reset mid-gesture must not carry the gesture into its next binding.
    m_bSpinning = false;
    // The pointers are dropped without deleting the widgets.
    m_pwRandomizeButton = nullptr;
    m_pwNameButton = nullptr;
    m_pwSlider = nullptr;
    m_pwThumbWheel = nullptr;
    CStiProperty::Reset();
}

// Entries may be null. A row with more widgets has to return these as well in its own override.
std::vector<QWidget*> CStiValueRow::RowWidgets() const
{
    return {m_pwWidget, m_pwRandomizeButton, m_pwNameButton, m_pwSlider, m_pwThumbWheel};
}

// Limits are set before connecting, so a value clamped by setRange does not arrive as an edit.
CDoubleSpinBox* CStiValueRow::AcquireSpinBox(bool bInteger)
{
    auto* pSpin = m_pToolbox->Acquire<CDoubleSpinBox>(QString());
    if (bInteger)
    {
        pSpin->setDecimals(0);
        pSpin->setSingleStep(1.0);
        pSpin->setRange(-2147483647.0, 2147483647.0);
    }
    else
    {
        pSpin->setDecimals(3);
        pSpin->setSingleStep(0.001);
        pSpin->setRange(-FLT_MAX, FLT_MAX);
    }
    m_pToolbox->Connect(pSpin, SIGNAL(editingFinished()), this, SLOT(EditingFinished()));
    m_pToolbox->Connect(pSpin, SIGNAL(valueChanged(double)), this, SLOT(ValueChanged(double)));
    m_pToolbox->Connect(pSpin, SIGNAL(StartSpin()), this, SLOT(StartSpin()));
    m_pToolbox->Connect(pSpin, SIGNAL(EndSpin()), this, SLOT(EndSpin()));
    return pSpin;
}

void CStiValueRow::AcquireSlider()
{
    m_pwSlider = m_pToolbox->Acquire<QSlider>(QString());
    // Routes the slider's events through eventFilter below, which keeps the mouse wheel away from
    // it.
    m_pwSlider->installEventFilter(this);
    m_pwSlider->setRange(0, 1000);
    m_pwSlider->setOrientation(Qt::Horizontal);
    m_pwSlider->setTracking(true);
    m_pToolbox->Connect(m_pwSlider, SIGNAL(valueChanged(int)), this, SLOT(SlotSliderMoved(int)));
    m_pToolbox->Connect(m_pwSlider, SIGNAL(sliderPressed()), this, SLOT(StartSpin()));
    m_pToolbox->Connect(m_pwSlider, SIGNAL(sliderReleased()), this, SLOT(EndSpin()));
}

void CStiValueRow::AcquireThumbWheel()
{
    m_pwThumbWheel = m_pToolbox->Acquire<CThumbWheel>(QString());
    m_pToolbox->Connect(m_pwThumbWheel, SIGNAL(SignalValueChanged(int)), this, SLOT(SlotThumbWheelMoved(int)));
    m_pToolbox->Connect(m_pwThumbWheel, SIGNAL(SignalStartSpin()), this, SLOT(StartSpin()));
    m_pToolbox->Connect(m_pwThumbWheel, SIGNAL(SignalEndSpin()), this, SLOT(EndSpin()));
}

void CStiValueRow::AcquireRandomizeButton()
{
    m_pwRandomizeButton = m_pToolbox->AcquireButton(QStringLiteral("RandomizeButton"));
    m_pwRandomizeButton->setIcon(QIcon(IconPath("RandomizeButton.png")));
    m_pToolbox->Connect(m_pwRandomizeButton, SIGNAL(clicked()), this, SLOT(Randomize()));
}

void CStiValueRow::AcquireNameButton(const QString& objectName)
{
    m_pwNameButton = m_pToolbox->AcquireButton(objectName);
    m_pwNameButton->setToolTip(m_strLabel);
    m_pwNameButton->setCursor(Qt::PointingHandCursor);
    m_pwNameButton->setFlat(true);
    m_pToolbox->Connect(m_pwNameButton, SIGNAL(clicked()), this, SLOT(NameClick()));
}

void CStiValueRow::PlaceNameButton()
{
    QRect rc;
    // The right edge is a fixed x, so indented rows get a narrower button: a left of 10 with a
    // label width of 100 spans 8 to 102, 95 pixels.
    rc.setCoords(m_rcItem.left() - 2, m_rcItem.top(), CScrollableToolbox::s_nLabelWidth + 2, m_rcItem.bottom());
    m_pwNameButton->setGeometry(rc);
    m_pwNameButton->setText(ElideLabel(m_pwNameButton->fontMetrics(), rc.width()));
    m_pwNameButton->show();
}

bool CStiValueRow::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pwSlider && pEvent->type() == QEvent::Wheel)
    {
        // Returning true keeps the slider from changing its value, and ignoring the event lets Qt
        // offer it to the parent, so the panel can scroll under the cursor.
        pEvent->ignore();
        return true;
    }
    return CStiProperty::eventFilter(pWatched, pEvent);
}

void CStiValueRow::StartSpin()
{
    if (m_bUpdating)
        return;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    // Undo is recorded for all properties before the flag goes up, since edits made under the flag
    // record none.
    for (LumProperty* pProperty : vProperties)
        AddUndo(pProperty, "property change");
    m_bSpinning = true;
}

void CStiValueRow::EndSpin()
{
    if (m_bUpdating)
        return;
    m_bSpinning = false;
}

void CStiValueRow::ValueChanged(double)
{
    if (m_bUpdating)
        return;
    // Outside a gesture the change waits for editingFinished; otherwise typing 125 would commit 1,
    // 12 and 125 in turn.
    if (m_bSpinning)
        EditingFinished();
}
