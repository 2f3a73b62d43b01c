/*
 * Implements the button, check box, colour, text and multi-property group rows. A build acquires
 * widgets from the toolbox once, places them each time and reloads the shown value only when
 * forced or newly acquired. The value comes from the first bound property, while an edit goes to
 * all bound ones. Filling a widget can fire its own change signal, so m_bUpdating stays set until
 * the build's last line. The group row also marks its children as multi-property rows, which gives
 * them their frames and delete buttons.
 */
#include "dadedor/property_ui/StiRows.h"

#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/MiniColorDialog.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The first bound property decides for the whole selection; an unbound row is disabled.
bool FirstEnabled(const std::vector<LumProperty*>& vProperties)
{
    return !vProperties.empty() && vProperties.front()->IsEnabled();
}

} // namespace

// ---- button ----

void CStiButton::Reset()
{
    m_bUpdating = true;
    CStiProperty::Reset();
}

// Left empty because BuildWidgets puts the label text on the button itself.
void CStiButton::PaintLabel(QPainter&)
{
}

void CStiButton::BuildWidgets(int nDepth, bool bForce)
{
    if (!BeginBuild(nDepth, bForce))
        return;
    if (m_pwWidget == nullptr)
    {
        QPushButton* pButton = m_pToolbox->AcquireButton(QString());
        m_pToolbox->Connect(pButton, SIGNAL(clicked()), this, SLOT(Pressed()));
        m_pwWidget = pButton;
    }
    static_cast<QPushButton*>(m_pwWidget)->setText(m_strLabel);
    m_pwWidget->setGeometry(ValueArea());
    m_pwWidget->setEnabled(FirstEnabled(m_vProperties) && !s_bVarianceMode);
    m_pwWidget->show();
    m_pwWidget->lower();
    m_bUpdating = false;
}

void CStiButton::Pressed()
{
    if (m_bUpdating)
        return;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        pProperty->Refresh();
        // Each property flips its own value, so a mixed selection stays mixed: true and false
        // become false and true. The Refresh before it brings the value up to date before it is
        // read.
        pProperty->SetBool(pProperty->GetRawValue().m_ucBool == 0);
        pProperty->Refresh();
    }
    RequestUpdate();
    RequestRefresh(false, false);
}

// ---- check box ----

void CStiCheckbox::Reset()
{
    m_bUpdating = true;
    CStiProperty::Reset();
}

void CStiCheckbox::BuildWidgets(int nDepth, bool bForce)
{
    if (!BeginBuild(nDepth, bForce))
        return;
    if (m_pwWidget == nullptr)
    {
        QCheckBox* pBox = m_pToolbox->AcquireCheckBox(QString());
        m_pToolbox->Connect(pBox, SIGNAL(stateChanged(int)), this, SLOT(Checked(int)));
        m_pwWidget = pBox;
        // A newly acquired box does not yet show this row's value, so loading is forced even if
        // the caller asked only for layout.
        bForce = true;
    }
    const QRect area = ValueArea();
    // 23 pixels scaled and rounded to nearest: at scale 1.5, 34.5 becomes 35. The corners are
    // inclusive, so the box is one pixel wider than c.
    const int c = static_cast<int>(23.0f * CScrollableToolbox::DisplayScale() + 0.5f);
    QRect rc;
    rc.setCoords(area.left(), area.top(), area.left() + c, area.bottom());
    m_pwWidget->setGeometry(rc);
    m_pwWidget->setEnabled(FirstEnabled(m_vProperties) && !s_bVarianceMode);
    m_pwWidget->show();
    m_pwWidget->lower();
    if (bForce)
    {
        LumProperty* pFirst = m_vProperties.front();
        pFirst->Refresh();
        // setChecked emits stateChanged, which arrives in Checked. With m_bUpdating already
        // cleared, merely showing the row would write the first object's value to all the others.
        static_cast<QCheckBox*>(m_pwWidget)->setChecked(pFirst->GetRawValue().m_ucBool != 0);
    }
    m_bUpdating = false;
}

void CStiCheckbox::Activate()
{
    if (m_bUpdating || m_vProperties.empty())
        return;
    LumProperty* pFirst = m_vProperties.front();
    pFirst->Refresh();
    // 0 and 2 are Qt's unchecked and checked states. The new state is the opposite of the first
    // property's value and goes to all: if the first is true, every object becomes false.
    Checked(pFirst->GetRawValue().m_ucBool != 0 ? 0 : 2);
}

// Unlike the button row, this gives every bound property the same value, so a mixed selection
// becomes uniform. Any state other than 0 counts as true.
void CStiCheckbox::Checked(int iState)
{
    if (m_bUpdating)
        return;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        AddUndo(pProperty, "property change");
        pProperty->SetBool(iState != 0);
        pProperty->Refresh();
    }
    RequestUpdate();
}

// ---- colour ----

void CStiColor::Reset()
{
    m_bUpdating = true;
    m_bUndoPending = false;
    CStiProperty::Reset();
}

// One dialog serves all colour rows. It is created on the first request and kept for later ones.
CMiniColorDialog* CStiColor::ColorPicker()
{
    static CMiniColorDialog* s_pPicker = nullptr;
    if (s_pPicker == nullptr)
        s_pPicker = new CMiniColorDialog();
    return s_pPicker;
}

void CStiColor::BuildWidgets(int nDepth, bool bForce)
{
    if (!BeginBuild(nDepth, bForce))
        return;
    if (m_pwWidget == nullptr)
    {
        CColorButton* pButton = m_pToolbox->AcquireColorButton(QString());
        m_pToolbox->Connect(pButton, SIGNAL(clicked()), this, SLOT(ButtonPressed()));
        m_pToolbox->Connect(pButton, SIGNAL(pasteColor(QColor)), this, SLOT(PasteColor(QColor)));
        // Both signals from the button go through PasteColor, which asks for an undo step each
        // time. The dialog is connected to ColorChanged directly, so that its stream of changes
        // can share one step.
        m_pToolbox->Connect(pButton, SIGNAL(colorChanged(QColor)), this, SLOT(PasteColor(QColor)));
        m_pwWidget = pButton;
        bForce = true;
    }
    m_pwWidget->setGeometry(ValueArea());
    m_pwWidget->setEnabled(FirstEnabled(m_vProperties) && !s_bVarianceMode);
    m_pwWidget->show();
    m_pwWidget->lower();
    if (bForce)
    {
        auto* pButton = static_cast<CColorButton*>(m_pwWidget);
        const uint32_t uiFirst = m_vProperties.front()->GetRawValue().m_uiBits;
        pButton->SetPackedColor(uiFirst);
        bool bMixed = false;
        // Raw bits are compared, so a difference in any part of the packed value marks the
        // selection as mixed. The button still shows the first object's colour, on a grey
        // background.
        for (LumProperty* pProperty : m_vProperties)
            bMixed = bMixed || pProperty->GetRawValue().m_uiBits != uiFirst;
        pButton->setStyleSheet(bMixed ? QStringLiteral("background-color:lightgrey;") : QString());
    }
    m_bUpdating = false;
}

void CStiColor::ButtonPressed()
{
    if (m_bUpdating || m_pwWidget == nullptr)
        return;
    auto* pButton = static_cast<CColorButton*>(m_pwWidget);
    ColorPicker()->OpenFor(m_strLabel, pButton->GetColor(), this, SLOT(ColorChanged(QColor)),
                           pButton->mapToGlobal(pButton->rect().bottomLeft()));
    // Arms one undo step for this opening of the dialog. The first ColorChanged uses it up: thirty
    // colours tried in a row leave a single step per object, holding the colour from before the
    // dialog.
    m_bUndoPending = true;
}

void CStiColor::PasteColor(QColor cColor)
{
    if (m_bUpdating)
        return;
    m_bUndoPending = true;
    ColorChanged(cColor);
}

void CStiColor::ColorChanged(QColor cColor)
{
    if (m_bUpdating || m_pwWidget == nullptr)
        return;
    auto* pButton = static_cast<CColorButton*>(m_pwWidget);
    // The button does the conversion: it takes the QColor and hands back the packed form that the
    // properties store.
    pButton->SetColor(cColor);
    const uint32_t uiPacked = pButton->GetPackedColor();
    // Copied to a local before it is cleared, so that every object in the loop gets its undo step
    // and not just the first.
    const bool bRecord = m_bUndoPending;
    m_bUndoPending = false;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        if (bRecord)
            AddUndo(pProperty, "property change");
        LumPropertyValue value;
        value.m_uiBits = uiPacked;
        pProperty->SetRawValue(value);
        pProperty->GetRawValue();
    }
    RequestUpdate();
}

// ---- text ----

void CStiString::Reset()
{
    m_bUpdating = true;
    // Has to be forgotten together with the edit field. Otherwise a row later bound to a plain
    // text property would go on placing and showing the old browse button.
    m_pwBrowseButton = nullptr;
    CStiProperty::Reset();
}

void CStiString::BuildWidgets(int nDepth, bool bForce)
{
    if (!BeginBuild(nDepth, bForce))
        return;
    LumProperty* pFirst = m_vProperties.front();
    if (m_pwWidget == nullptr)
    {
        QLineEdit* pEdit = m_pToolbox->AcquireLineEdit(QString());
        m_pToolbox->Connect(pEdit, SIGNAL(editingFinished()), this, SLOT(TextChanged()));
        m_pwWidget = pEdit;
        bForce = true;
        const int nType = pFirst->GetType();
        // Decided only on the build that acquires the edit field, from the first property's type
        // and state; the choice then holds until Reset.
        if (pFirst->IsEnabled() && (nType == LUM_PROPERTY_FILENAME || nType == LUM_PROPERTY_FOLDER))
        {
            QPushButton* pBrowse = m_pToolbox->AcquireButton(QString());
            pBrowse->setText(QStringLiteral("..."));
            m_pToolbox->Connect(pBrowse, SIGNAL(clicked()), this, SLOT(Browse()));
            m_pwBrowseButton = pBrowse;
        }
    }
    QRect area = ValueArea();
    if (m_pwBrowseButton != nullptr)
    {
        QRect rcBrowse;
        rcBrowse.setCoords(area.right() - 19, area.top(), area.right(), area.bottom());
        m_pwBrowseButton->setGeometry(rcBrowse);
        m_pwBrowseButton->show();
        m_pwBrowseButton->lower();
        // Leaves a gap of two pixels: with the right edge at 300, the button covers 281 to 300 and
        // the field ends at 278.
        area.setRight(area.right() - 22);
    }
    m_pwWidget->setGeometry(area);
    m_pwWidget->setEnabled(pFirst->IsEnabled());
    m_pwWidget->show();
    m_pwWidget->lower();
    if (bForce)
    {
        auto* pEdit = static_cast<QLineEdit*>(m_pwWidget);
        const QString text = QString::fromStdString(pFirst->GetString());
        pEdit->setText(text);
        pEdit->setToolTip(text);
        // TextChanged writes only when this flag is set, so text loaded by a build must not look
        // like the user's typing.
        pEdit->setModified(false);
        bool bMixed = false;
        for (LumProperty* pProperty : m_vProperties)
            bMixed = bMixed || QString::fromStdString(pProperty->GetString()) != text;
        pEdit->setStyleSheet(bMixed ? QStringLiteral("background-color:lightgrey;") : QString());
    }
    m_bUpdating = false;
}

void CStiString::TextChanged()
{
    if (m_bUpdating || m_pwWidget == nullptr)
        return;
    auto* pEdit = static_cast<QLineEdit*>(m_pwWidget);
    // Entering and leaving the field is no edit: the other objects keep their texts.
    if (!pEdit->isModified())
        return;
    // Cleared before the writes because Qt can emit editingFinished twice for one edit, on Return
    // and again when focus leaves. The second call then finds nothing to do.
    pEdit->setModified(false);
    const std::string text = pEdit->text().toStdString();
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        AddUndo(pProperty, "property change");
        pProperty->SetString(text);
        pProperty->GetString();
    }
}

// Puts the chosen path into the edit field and then runs TextChanged, so undo and writing follow
// the same path as typed text. A cancelled dialog returns an empty path and changes nothing.
void CStiString::Browse()
{
    if (m_bUpdating || m_vProperties.empty() || m_pwWidget == nullptr)
        return;
    LumProperty* pFirst = m_vProperties.front();
    auto* pEdit = static_cast<QLineEdit*>(m_pwWidget);
    QString path;
    if (pFirst->GetType() == LUM_PROPERTY_FOLDER)
        path = QFileDialog::getExistingDirectory(m_pToolbox, QString(), pEdit->text(), QFileDialog::ShowDirsOnly);
    else
        path = QFileDialog::getOpenFileName(m_pToolbox, QString(), pEdit->text(), QString());
    if (!path.isEmpty())
    {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        pEdit->setText(path);
        pEdit->setToolTip(path);
        // setText clears the modified flag, so it has to be set again after it; without this,
        // TextChanged would take the new path for no edit.
        pEdit->setModified(true);
        TextChanged();
    }
    // The pointer is read again here because the write may have reset the row. It is then null,
    // the cast yields null and the button is left alone.
    if (auto* pBrowse = qobject_cast<QPushButton*>(m_pwBrowseButton))
        pBrowse->setDown(false);
}

// ---- multi-property group ----

void CStiMultiGroup::Reset()
{
    m_bUpdating = true;
    m_pwRemoveButton = nullptr;
    CStiProperty::Reset();
}

void CStiMultiGroup::Paint(QPainter& painter, int nDepth)
{
    if (nDepth <= 0 || m_pToolbox == nullptr)
        return;
    const int nIndent = CScrollableToolbox::s_nIndent;
    const int hh = (m_rcItem.bottom() - m_rcItem.top() + 1) / 2;
    QRect box;
    // With children, the frame's bottom is pulled up by half a row; an empty group keeps its full
    // extent, so that its box does not shrink to half a row.
    box.setCoords(m_rcExtent.left() + nIndent / 2, m_rcExtent.top() + hh, m_rcExtent.right() - nDepth * nIndent,
                  m_rcExtent.bottom() - (m_vChildren.isEmpty() ? 0 : hh));
    int nHue = 0, nSaturation = 0, nValue = 0, nAlpha = 0;
    m_pToolbox->palette().color(QPalette::Window).getHsv(&nHue, &nSaturation, &nValue, &nAlpha);
    const QColor color = QColor::fromHsv(nHue, nSaturation, std::max(0, nValue - nDepth * 10), 255);
    painter.save();
    painter.fillRect(box, color);
    if (!m_bMultiRow)
    {
        QRect rcBound;
        painter.drawText(m_rcItem.adjusted(nIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_strLabel, &rcBound);
        painter.setClipRegion(QRegion(box).subtracted(QRegion(rcBound)));
    }
    // Two pixels smaller so that the light copy, moved by one, stays inside the fill: for a box
    // 100 wide, Qt draws the outline 99 wide and the moved copy ends in the last column.
    const QRect rcFrame = box.adjusted(0, 0, -2, -2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(color.lighter(125));
    painter.drawRect(rcFrame.translated(1, 1));
    painter.setPen(color.darker(125));
    painter.drawRect(rcFrame);
    painter.restore();
}

// Does the visibility and dirty handling itself instead of calling BeginBuild, which would pass a
// group that has children to the plain build and leave it without its add and remove buttons.
void CStiMultiGroup::BuildWidgets(int nDepth, bool bForce)
{
    // Runs before the early returns, so the children are marked even while the group's header is
    // scrolled out of view. Reset clears the mark on a row, and the next build sets it again.
    for (CScrollableToolboxItem* pChild : m_vChildren)
        if (auto* pRow = qobject_cast<CStiProperty*>(pChild))
            pRow->m_bMultiRow = true;
    if (OutsideVisibleBand())
    {
        if (m_pwWidget != nullptr)
            m_pwWidget->hide();
        if (m_pwRemoveButton != nullptr)
            m_pwRemoveButton->hide();
        m_bDirty = m_bDirty || bForce;
        return;
    }
    bForce = bForce || m_bDirty;
    m_bDirty = false;
    if (nDepth < 1 || m_vProperties.empty())
    {
        CStiProperty::BuildWidgets(nDepth, bForce);
        return;
    }
    m_bUpdating = true;
    if (m_pwWidget == nullptr && m_pwRemoveButton == nullptr)
    {
        QPushButton* pAdd = m_pToolbox->AcquireButton(QStringLiteral("PropertyAdd"));
        pAdd->setIcon(QIcon(IconPath("Property_Add_dark.png")));
        m_pToolbox->Connect(pAdd, SIGNAL(clicked()), this, SLOT(PressedPlus()));
        QPushButton* pRemove = m_pToolbox->AcquireButton(QStringLiteral("PropertyRemove"));
        pRemove->setIcon(QIcon(IconPath("Property_Remove_dark.png")));
        m_pToolbox->Connect(pRemove, SIGNAL(clicked()), this, SLOT(PressedMinus()));
        m_pwWidget = pAdd;
        m_pwRemoveButton = pRemove;
    }
    const float s = CScrollableToolbox::DisplayScale();
    const int b = static_cast<int>(16.0f * s);
    const int e = static_cast<int>(2.0f * s);
    // At scale 1 with the row's right edge at 300, b is 16 and the add button covers 270 to 284.
    // The remove button is the same rectangle moved 17 to the left, 253 to 267.
    const int x1 = static_cast<int>(static_cast<float>(m_rcItem.right() - b) + 2.0f * s) - b;
    QRect rcAdd;
    rcAdd.setCoords(x1, m_rcItem.top() + e, m_rcItem.right() - b, m_rcItem.top() + b + e);
    m_pwWidget->setGeometry(rcAdd);
    m_pwRemoveButton->setGeometry(rcAdd.translated(-static_cast<int>(static_cast<float>(b) + s), 0));
    m_pwWidget->show();
    m_pwRemoveButton->show();
    m_pwWidget->lower();
    m_pwRemoveButton->lower();
    m_bUpdating = false;
}

void CStiMultiGroup::PressedPlus()
{
    if (m_bUpdating)
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        auto* pMulti = dynamic_cast<LumMultiProperty*>(pProperty);
        if (pMulti == nullptr)
            continue;
        // Multi-properties carry no row limit of their own: every valid one grows.
        const int nLimit = -1;
        if (pMulti->IsValid() && (nLimit < 0 || nLimit > pMulti->GetRowCount()))
        {
            AddUndo(pMulti, "multiproperty change");
            pMulti->AddRow();
        }
        else if (pApp != nullptr)
        {
            pApp->OutputMessage(FormatString("<warning> Max number of children groups has been reached [%d]\n", nLimit));
        }
    }
    RequestUpdate();
    // Adding leaves the bound properties in place, so the rebuild need not run at once as it does
    // after a removal.
    RequestRefresh(true, false);
}

// Takes one row from each valid multi-property, passing -1 because no particular row was picked.
// Objects without rows are skipped before AddUndo, so they get no undo step for a change that did
// not happen.
void CStiMultiGroup::PressedMinus()
{
    if (m_bUpdating)
        return;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        auto* pMulti = dynamic_cast<LumMultiProperty*>(pProperty);
        if (pMulti == nullptr || !pMulti->IsValid() || pMulti->GetRowCount() < 1)
            continue;
        AddUndo(pMulti, "multiproperty change");
        pMulti->RemoveRow(-1);
    }
    // The removed row's properties are gone: rebuild now, not at the next idle pass.
    RequestUpdate();
    RequestRefresh(true, true);
}
