/*
 * Implements what all property rows share: binding to the selected objects' properties, layout,
 * painting, undo and refresh requests, and the arithmetic between sliders and values.
 * SetProperties binds a row, BuildWidgets then places its widgets, and Reset drops both the
 * binding and the widget pointer. m_bUpdating ties these together: Reset leaves it set and a
 * finished build clears it, so signals from a half-built row change no property. Edits record an
 * undo step first, then write, then ask the application for an update.
 */
#include "dadedor/property_ui/StiProperty.h"
#include "lumcommon_source/LumSaturate.h"

#include <cfloat>

#include <QtGui/QPainter>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"

bool s_bVarianceMode = false;

CStiProperty::CStiProperty() = default;

LumProperty* CStiProperty::GetProperty()
{
    return m_vProperties.empty() ? nullptr : m_vProperties.front();
}

void CStiProperty::Reset()
{
    // Set before the pointers are dropped and left set, so a late signal from the old widget finds
    // its slot closed until the next build has finished.
    m_bUpdating = true;
    m_pwWidget = nullptr;
    m_vProperties.clear();
    m_bMultiRow = false;
    CScrollableToolboxItem::Reset();
}

// The toolbox learns of the binding only if the row already belongs to one, so m_pToolbox has to
// be set before this call for the properties to be noted.
void CStiProperty::SetProperties(const std::vector<LumProperty*>& vProperties)
{
    m_vProperties = vProperties;
    if (m_pToolbox != nullptr)
        m_pToolbox->NoteBoundProperties(vProperties);
}

// The row's own state comes from the first bound property alone. With bIncludeChildren, a heading
// whose own property is disabled or absent still counts as enabled as soon as one descendant row
// is.
bool CStiProperty::IsEnabled(bool bIncludeChildren)
{
    if (!m_vProperties.empty() && m_vProperties.front()->IsEnabled())
        return true;
    if (bIncludeChildren)
        for (CScrollableToolboxItem* pChild : m_vChildren)
            if (auto* pRow = qobject_cast<CStiProperty*>(pChild))
                if (pRow->IsEnabled(true))
                    return true;
    return false;
}

QRect CStiProperty::ValueArea(int nRightInset) const
{
    QRect rc;
    // The left edge comes from the label width and not from m_rcItem, so value fields line up
    // whatever the row's indent. setCoords takes inclusive corners: a row from 100 to 119 gives a
    // field from 101 to 118, 18 pixels high.
    rc.setCoords(CScrollableToolbox::s_nLabelWidth + 5, m_rcItem.top() + 1,
                 m_rcItem.right() - CScrollableToolbox::s_nValueWidth - CScrollableToolbox::s_nMaxIndent - nRightInset,
                 m_rcItem.bottom() - 1);
    return rc;
}

bool CStiProperty::OutsideVisibleBand() const
{
    // A row without a toolbox counts as outside, so code that runs after a false result may use
    // m_pToolbox without testing it. A row that only touches the edge of the band counts as
    // inside.
    return m_pToolbox == nullptr || m_rcItem.bottom() < m_pToolbox->m_nVisibleTop ||
           m_rcItem.top() > m_pToolbox->m_nVisibleBottom;
}

// On true, the caller has to clear m_bUpdating itself once its widgets are filled; until then the
// row's slots ignore every signal. On false, nothing is left for the caller to do.
bool CStiProperty::BeginBuild(int nDepth, bool& bForce)
{
    if (OutsideVisibleBand())
    {
        for (QWidget* pWidget : RowWidgets())
            if (pWidget != nullptr)
                pWidget->hide();
        // A forced rebuild that meets a hidden row is remembered here and added to bForce when the
        // row is next built in view; otherwise it would come back showing an old value.
        m_bDirty = m_bDirty || bForce;
        return false;
    }
    bForce = bForce || m_bDirty;
    m_bDirty = false;
    m_bUpdating = true;
    if (nDepth < 1 || !m_vChildren.isEmpty() || m_vProperties.empty())
    {
        // The qualified name matters: a virtual call would enter the derived BuildWidgets, which
        // calls BeginBuild again, without end.
        CStiProperty::BuildWidgets(nDepth, bForce);
        m_bUpdating = false;
        return false;
    }
    return true;
}

// Takes the step on the property's container, so a property without one is changed without undo.
// The callers here call it before they write, while the old value is still in place.
void CStiProperty::AddUndo(LumProperty* pProperty, const char* pszText)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr && pProperty != nullptr && pProperty->GetContainer() != nullptr)
        pApp->AddUndoStep(pProperty->GetContainer(), pszText, false);
}

void CStiProperty::RequestUpdate()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CStiProperty::RequestRefresh(bool bFull, bool bNow)
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(bFull, bNow);
}

QString CStiProperty::IconPath(const char* pszFile)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return QString::fromStdString((pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) +
                                  "/../app_data/Property Bar/" + pszFile);
}

QString CStiProperty::MixedStyle(const QWidget* pWidget) const
{
    const QColor color = pWidget->palette().color(QPalette::Disabled, QPalette::Window).darker(110);
    return QString::asprintf("background-color:rgb(%d,%d,%d);", color.red(), color.green(), color.blue());
}

void CStiProperty::Paint(QPainter& painter, int nDepth)
{
    if (m_pToolbox == nullptr || m_rcExtent.bottom() <= m_pToolbox->m_nVisibleTop ||
        m_rcExtent.top() >= m_pToolbox->m_nVisibleBottom)
        return;
    if (m_vChildren.isEmpty() || nDepth == 0)
    {
        CScrollableToolboxItem::Paint(painter, nDepth);
        return;
    }
    const int nIndent = CScrollableToolbox::s_nIndent;
    // Half the header row's height, so the frame's top line runs through the middle of the label:
    // a 20 pixel row gives 10. The bottom is pulled up by the same amount.
    const int hh = (m_rcItem.bottom() - m_rcItem.top() + 1) / 2;
    QRect box;
    box.setCoords(m_rcExtent.left() + nIndent / 2, m_rcExtent.top() + hh, m_rcExtent.right() - nDepth * nIndent,
                  m_rcExtent.bottom() - hh);
    int nHue = 0, nSaturation = 0, nValue = 0, nAlpha = 0;
    m_pToolbox->palette().color(QPalette::Window).getHsv(&nHue, &nSaturation, &nValue, &nAlpha);
    // Deeper boxes get darker by 7 per level: a window brightness of 240 at depth 1 gives 226. The
    // floor of 0 matters because fromHsv rejects negative components.
    const QColor color = QColor::fromHsv(nHue, nSaturation, std::max(0, nValue - (nDepth + 1) * 7), 255);
    painter.save();
    painter.fillRect(box, color);
    if (!m_bMultiRow)
    {
        painter.setPen(IsEnabled(true) ? painter.pen().color() : QColor(120, 120, 120));
        const QRect rcLabel = m_rcItem.adjusted(nIndent, 0, 0, 0);
        QRect rcBound;
        painter.drawText(rcLabel, Qt::AlignLeft | Qt::AlignVCenter, m_strLabel, &rcBound);
        // Cuts the label's rectangle out of the clip, so the frame lines drawn below stop at the
        // text instead of crossing it. The fill has to come before this, or it would leave a hole
        // there.
        painter.setClipRegion(QRegion(box).subtracted(QRegion(rcBound)));
    }
    const QRect rcFrame = box.adjusted(0, 0, -1, -1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(color.lighter(125));
    painter.drawRect(rcFrame.translated(1, 1));
    painter.setPen(color.darker(125));
    painter.drawRect(rcFrame);
    painter.restore();
}

void CStiProperty::PaintLabel(QPainter& painter)
{
    painter.save();
    if (!IsEnabled(true))
        painter.setPen(QColor(120, 120, 120));
    else if (m_pToolbox != nullptr && m_pToolbox->m_pHighlighted == this)
        painter.setPen(QColor(0, 0, 0));
    CScrollableToolboxItem::PaintLabel(painter);
    painter.restore();
}

void CStiProperty::BuildWidgets(int nDepth, bool bForce)
{
    m_bUpdating = true;
    if (m_bMultiRow && m_pToolbox != nullptr)
    {
        // The button is acquired and connected once and then reused. Connecting on every build
        // would make one click remove several rows.
        if (m_pwWidget == nullptr)
        {
            QPushButton* pDelete = m_pToolbox->AcquireButton(QStringLiteral("PropertyDelete"));
            pDelete->setIcon(QIcon(IconPath("Property_Delete_dark.png")));
            pDelete->show();
            m_pToolbox->Connect(pDelete, SIGNAL(clicked()), this, SLOT(PressedMultipropDelete()));
            m_pwWidget = pDelete;
        }
        QRect rc;
        rc.setCoords(m_rcItem.left(), m_rcItem.top() + 2, m_rcItem.left() + 14, m_rcItem.top() + 18);
        m_pwWidget->setGeometry(rc);
        m_pwWidget->setVisible(!OutsideVisibleBand());
        m_pwWidget->lower();
    }
    else
    {
        CScrollableToolboxItem::BuildWidgets(nDepth, bForce);
    }
    m_bUpdating = false;
}

void CStiProperty::Copy(std::vector<SPropertySnapshot>& vList)
{
    if (LumProperty* pProperty = GetProperty())
    {
        SPropertySnapshot snapshot;
        std::vector<SPropertySnapshot> vOne;
        CapturePropertySnapshot(pProperty, vOne);
        // Relies on the capture having appended an entry for the property. The name and option
        // values are filled in afterwards, so they replace whatever the capture stored.
        snapshot = std::move(vOne.front());
        snapshot.m_strPropertyName = pProperty->GetDefaultString();
        if (snapshot.m_bHasOptions)
        {
            std::vector<std::string> vNames;
            std::vector<int32_t> vValues;
            pProperty->GetOptions(vNames, vValues);
            snapshot.m_vOptionValues.assign(vValues.begin(), vValues.end());
        }
        vList.push_back(std::move(snapshot));
    }
    CScrollableToolboxItem::Copy(vList);
}

// The row's position among its parent's children serves as the row index in every bound
// multi-property. Objects with fewer rows are passed over: at index 2, an object with five rows
// loses its third and one with two rows stays as it is.
void CStiProperty::PressedMultipropDelete()
{
    if (m_bUpdating)
        return;
    auto* pParent = qobject_cast<CStiProperty*>(m_pParent);
    if (pParent == nullptr)
        return;
    const int nIndex = pParent->m_vChildren.indexOf(this);
    const std::vector<LumProperty*> vProperties = pParent->m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        auto* pMulti = dynamic_cast<LumMultiProperty*>(pProperty);
        if (pMulti == nullptr || !pMulti->IsValid() || pMulti->GetRowCount() < 1 || nIndex >= pMulti->GetRowCount())
            continue;
        AddUndo(pMulti, "multiproperty change");
        pMulti->RemoveRow(nIndex);
    }
    // The rebuild runs at once and may rebind this row: nothing of it is touched afterwards.
    RequestUpdate();
    RequestRefresh(true, true);
}

// ---- slider mapping ----

bool CStiProperty::HasSliderRange(LumProperty* pProperty)
{
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        if (pCurve->m_bInteger)
            return false;
        // A curve whose current value lies outside its limits gets no slider, since the handle
        // could not show that value.
        return pCurve->m_fValueMin > -FLT_MAX && pCurve->m_fValueMax < FLT_MAX && pCurve->m_fValueMin <= pCurve->m_fValue &&
               pCurve->m_fValue <= pCurve->m_fValueMax;
    }
    if (pProperty != nullptr && pProperty->GetType() == LUM_PROPERTY_REAL)
    {
        float fLow = 0.0f, fHigh = 0.0f;
        return pProperty->GetClamp(fLow, fHigh) == 3;
    }
    return false;
}

namespace {

// The value range of a slider-mapped property; false when not both ends are bounded.
bool SliderRange(LumProperty* pProperty, float& fMin, float& fMax, double& dValue)
{
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        fMin = pCurve->m_fValueMin;
        fMax = pCurve->m_fValueMax;
        dValue = pCurve->m_fValue;
        return fMin > -FLT_MAX && fMax < FLT_MAX;
    }
    if (pProperty != nullptr && pProperty->GetType() == LUM_PROPERTY_REAL)
    {
        const bool bBounded = pProperty->GetClamp(fMin, fMax) == 3;
        dValue = pProperty->GetFloat();
        return bBounded;
    }
    return false;
}

} // namespace

void CStiProperty::SetSliderFromProperty(LumProperty* pProperty, QSlider* pSlider)
{
    float fMin = 0.0f, fMax = 0.0f;
    double dValue = 0.0;
    // Written as a negated comparison so that equal limits and NaN limits are both refused before
    // the division by fMax - fMin.
    if (pSlider == nullptr || !SliderRange(pProperty, fMin, fMax, dValue) || !(fMax > fMin))
        return;
    const int nLow = pSlider->minimum(), nHigh = pSlider->maximum();
    // Linear mapping: a value of 0.5 in 0 to 2 on a slider from 0 to 100 gives 25, and 25.5 with
    // the rounding term. The tooltip keeps the value itself, as the handle has only whole steps.
    pSlider->setValue(LumSaturateInt((dValue - fMin) / (fMax - fMin) * (nHigh - nLow) + nLow + 0.5));
    pSlider->setToolTip(QString::number(dValue, 'g', 6));
}

// The inverse mapping: position 25 of 0 to 100 over a range of 0 to 2 writes 0.5. The result is
// read back from the property, so the caller shows what was stored; 0 also comes back when no
// mapping is possible and nothing was written.
float CStiProperty::SetPropertyFromSlider(LumProperty* pProperty, QSlider* pSlider)
{
    float fMin = 0.0f, fMax = 0.0f;
    double dValue = 0.0;
    if (pSlider == nullptr || !SliderRange(pProperty, fMin, fMax, dValue) || !(fMax > fMin) ||
        !(pSlider->minimum() < pSlider->maximum()))
        return 0.0f;
    const float fValue = static_cast<float>(pSlider->value() - pSlider->minimum()) /
                             static_cast<float>(pSlider->maximum() - pSlider->minimum()) * (fMax - fMin) +
                         fMin;
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        // OnEdited runs only for a real change, so a slider signal that repeats the present value
        // causes no further work on the curve.
        if (pCurve->m_fValue != fValue)
        {
            pCurve->m_fValue = fValue;
            pCurve->OnEdited();
        }
        return pCurve->m_fValue;
    }
    pProperty->SetFloat(fValue);
    return static_cast<float>(pProperty->GetFloat());
}
