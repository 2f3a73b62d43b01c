/*
 * The spin box alone holds the number, and the wheel and the reset button just write to it. Its
 * valueChanged signal then leads to ValueChanged, so a write that leaves the number as it was
 * emits nothing. The reset value is kept apart from the shown one, and the two meet again when
 * Reset writes it back.
 */
#include "dadedor/property_ui/ThumbWheelNumber.h"

#include <algorithm>
#include <cfloat>

#include <QtGui/QIcon>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ThumbWheel.h"
#include "lumcommon_source/LumSysApp.h"

CThumbWheelNumber::CThumbWheelNumber(QWidget* pParent)
    : QWidget(pParent), m_pWheel(new CThumbWheel(this)), m_pSpinBox(new CDoubleSpinBox(this)),
      m_pResetButton(new QToolButton(this)), m_fResetValue(FLT_MAX)
{
    setContentsMargins(0, 0, 0, 0);
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(5);

    m_pWheel->setMaximumHeight(12);
    m_pSpinBox->setFixedWidth(50);
    m_pSpinBox->setDecimals(3);
    m_pSpinBox->setSingleStep(0.001);
    m_pResetButton->setObjectName("ThumbwheelReset");
    // Usable without the style sheet, which gives the button its look.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        m_pResetButton->setIcon(
            QIcon(QString::fromStdString(pApp->GetApplicationFolder() + "/../app_data/Asset Bars/undo_faded.png")));
    m_pResetButton->setFixedSize(22, 22);
    // Hidden until SetValue brings a reset value: m_fResetValue is still FLT_MAX, which a click
    // would send to the spin box.
    m_pResetButton->hide();

    pLayout->addWidget(m_pWheel);
    pLayout->addWidget(m_pSpinBox);
    pLayout->addWidget(m_pResetButton);

    connect(m_pWheel, &CThumbWheel::SignalValueChanged, this, &CThumbWheelNumber::ThumbWheelChanged);
    connect(m_pSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CThumbWheelNumber::SpinBoxChanged);
    connect(m_pResetButton, &QToolButton::clicked, this, &CThumbWheelNumber::Reset);
}

void CThumbWheelNumber::SetRange(float fMinimum, float fMaximum)
{
    m_pSpinBox->setRange(fMinimum, fMaximum);
}

void CThumbWheelNumber::SetValue(float fValue, bool bSetAsReset)
{
    // Listeners to ValueChanged run inside this call, before the new reset value below is stored.
    m_pSpinBox->setValue(fValue);
    if (bSetAsReset)
    {
        m_fResetValue = fValue;
        m_pResetButton->setVisible(fValue != FLT_MAX);
    }
    m_pWheel->Reset();
}

float CThumbWheelNumber::GetValue() const
{
    return static_cast<float>(m_pSpinBox->value());
}

void CThumbWheelNumber::ThumbWheelChanged(int iSteps)
{
    float fMin = 0.0f, fMax = 0.0f;
    m_pSpinBox->GetSoftRange(fMin, fMax);
    // 25 steps add 0.25, so 1.5 becomes 1.75; -200 steps take 1.5 to -0.5 before the clamp into
    // the soft range.
    const float fValue = static_cast<float>(m_pSpinBox->value()) + static_cast<float>(iSteps) / 100.0f;
    m_pSpinBox->setValue(std::min(std::max(fValue, fMin), fMax));
}

void CThumbWheelNumber::SpinBoxChanged(double)
{
    emit ValueChanged();
}

void CThumbWheelNumber::Reset()
{
    m_pSpinBox->setValue(m_fResetValue);
}
