/*
 * Shows and edits one integer or float value for all the properties bound to a row. BuildWidgets
 * gets the controls once, places them on each build and lets ShowValue fill them: a combo box when
 * the property has options, otherwise a spin box with a randomize button, slider or thumb wheel.
 * The slots write the new value to every bound property and then bring the display up to date.
 * They return early while m_bUpdating is set, so that values set by code are not taken for edits.
 * m_dShownValue holds what the spin box last showed, which tells a real edit from a mere visit to
 * the field.
 */
#include "dadedor/property_ui/StiNumber.h"
#include "lumcommon_source/LumSaturate.h"

#include <cmath>

#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SylvaformBaseObject.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/property_ui/ThumbWheel.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The object that holds the property decides; a container of another type means no seed.
bool IsSeed(LumProperty* pProperty)
{
    auto* pScene = dynamic_cast<CSylvaformBaseObject*>(pProperty->GetContainer());
    return pScene != nullptr && pScene->HasRandomizeButton(pProperty);
}

bool BelongsToNode(LumProperty* pProperty)
{
    return dynamic_cast<CNode*>(pProperty->GetContainer()) != nullptr;
}

} // namespace

void CStiNumber::Reset()
{
    // NaN equals no number, so after a reset no value passes for the one already shown.
    m_dShownValue = std::nan("");
    CStiValueRow::Reset();
}

// Safe to call repeatedly: existing controls are only placed and enabled again, and their value is
// rewritten only with bForce.
void CStiNumber::BuildWidgets(int nDepth, bool bForce)
{
    if (!BeginBuild(nDepth, bForce))
        return;
    LumProperty* pFirst = m_vProperties.front();
    const bool bInteger = pFirst->GetType() == LUM_PROPERTY_INTEGER;
    const std::string name = pFirst->GetName();
    if (m_pwWidget == nullptr)
    {
        // New controls do not hold the property's value yet, so it must be shown even if the
        // caller did not force it.
        bForce = true;
        if (pFirst->HasOptions())
        {
            auto* pCombo = m_pToolbox->Acquire<CNoWheelComboBox>(QString());
            m_pToolbox->Connect(pCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(ComboChange(int)));
            m_pwWidget = pCombo;
            if (name.find("Masks:") != std::string::npos)
                AcquireNameButton(QStringLiteral("MaskLabel"));
        }
        else
        {
            m_pwWidget = AcquireSpinBox(bInteger);
            // The seed test comes first: a seed that also has a slider range gets the button and
            // no slider.
            if (IsSeed(pFirst))
                AcquireRandomizeButton();
            else if (HasSliderRange(pFirst))
                AcquireSlider();
            else
                AcquireThumbWheel();
        }
    }

    // Layout.
    const float fScale = CScrollableToolbox::DisplayScale();
    const int nRandomize = static_cast<int>(24.0f * fScale + 0.5f);
    // The button's width is taken off the value area here, and the button is later placed in that
    // freed strip.
    const QRect area = ValueArea(m_pwRandomizeButton != nullptr ? nRandomize : 0);
    const int W = area.width();
    // The editor takes a third of the width within 100 to 140 pixels, but never more than there
    // is: W = 390 gives 130, 600 gives 140, 80 gives 80.
    const int E = std::min(W, std::max(100, std::min(140, W / 3)));
    QWidget* pSide = m_pwSlider != nullptr ? static_cast<QWidget*>(m_pwSlider) : m_pwThumbWheel;
    QRect rcEditor = area;
    if (pSide != nullptr)
    {
        // QRect::right() is the last pixel inside, hence the + 1. For an area from 0 to 389 with E
        // = 130 the editor covers 260 to 389 and the side control ends at 255, a gap of 4 pixels.
        rcEditor.setLeft(area.right() - E + 1);
        QRect rcSide = area;
        rcSide.setRight(area.right() - E - 4);
        if (pSide == m_pwThumbWheel)
            rcSide.adjust(0, 4, 0, -4);
        pSide->setGeometry(rcSide);
        // The side control needs at least 20 pixels beside the editor: at W = 120 it shows, at W =
        // 110 it is hidden.
        pSide->setVisible(E <= W - 20);
    }
    m_pwWidget->setGeometry(rcEditor);
    m_pwWidget->show();
    if (m_pwNameButton != nullptr)
        PlaceNameButton();
    if (m_pwRandomizeButton != nullptr)
    {
        QRect rc;
        rc.setCoords(area.right() + 2, m_rcItem.top(), area.right() + nRandomize, m_rcItem.bottom());
        m_pwRandomizeButton->setGeometry(rc);
        m_pwRandomizeButton->show();
    }
    // The first property speaks for the whole row.
    const bool bEnabled = pFirst->IsEnabled() && !s_bVarianceMode;
    for (QWidget* pWidget : {m_pwWidget, pSide, static_cast<QWidget*>(m_pwRandomizeButton)})
        if (pWidget != nullptr)
        {
            pWidget->setEnabled(bEnabled);
            pWidget->lower();
        }

    if (bForce)
        ShowValue(pFirst);
    // Cleared last, once the controls hold their values; from here on their signals count as user
    // edits.
    m_bUpdating = false;
}

void CStiNumber::ShowValue(LumProperty* pFirst)
{
    bool bMixed = false;
    // Raw bits are compared, so values that differ only slightly still count as mixed.
    for (LumProperty* pProperty : m_vProperties)
        bMixed = bMixed || pProperty->GetRawValue().m_uiBits != pFirst->GetRawValue().m_uiBits;
    bool bEmphasis = false;
    if (auto* pCombo = qobject_cast<CNoWheelComboBox*>(m_pwWidget))
    {
        // Clearing and refilling can emit index changes, which ComboChange ignores only while
        // m_bUpdating is set.
        pCombo->clear();
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        pFirst->GetOptions(vNames, vValues);
        const int nValue = pFirst->GetInt();
        // A value that matches no option shows the first entry.
        int nCurrent = 0;
        for (size_t i = 0; i < vNames.size(); ++i)
        {
            // An option without a value of its own stands for its index.
            const int nOption = i < vValues.size() ? vValues[i] : static_cast<int>(i);
            pCombo->addItem(QString::fromStdString(vNames[i]), nOption);
            if (nOption == nValue)
                nCurrent = static_cast<int>(i);
        }
        const std::string name = pFirst->GetName();
        // The negative item data marks these entries as commands, which ComboChange turns into an
        // import instead of storing. The material test wins if a name fits both.
        if (name.find(":Material") != std::string::npos)
            pCombo->addItem(QStringLiteral("----Import new material----"), -100);
        else if (name.find(":Geometry") != std::string::npos && name.find("Generation:") == std::string::npos)
            pCombo->addItem(QStringLiteral("----Import new mesh----"), -200);
        pCombo->setCurrentIndex(nCurrent);
        bEmphasis = BelongsToNode(pFirst) && nCurrent != 0;
    }
    else if (auto* pSpin = qobject_cast<CDoubleSpinBox*>(m_pwWidget))
    {
        const double dValue = pFirst->GetType() == LUM_PROPERTY_INTEGER ? pFirst->GetInt() : pFirst->GetFloat();
        pSpin->setValue(dValue);
        // Read back from the spin box, since it may round or limit the value; EditingFinished
        // compares against what the box really holds.
        m_dShownValue = pSpin->value();
        bEmphasis = BelongsToNode(pFirst) && dValue != 0.0;
        SetSliderFromProperty(pFirst, m_pwSlider);
        if (m_pwThumbWheel != nullptr)
            m_pwThumbWheel->Reset();
    }
    // The mixed style outranks the emphasis, and the last branch removes a style left by an
    // earlier value.
    if (bMixed)
        m_pwWidget->setStyleSheet(MixedStyle(m_pwWidget));
    else if (bEmphasis)
        m_pwWidget->setStyleSheet(QStringLiteral("background-color:rgb(86,96,90);"));
    else
        m_pwWidget->setStyleSheet(QString());
}

// Steps to the next entry and wraps around, so with 4 entries index 3 leads to 0. The index change
// then runs ComboChange as if the user had picked the entry.
void CStiNumber::Activate()
{
    if (m_bUpdating || m_vProperties.empty() || !m_vProperties.front()->HasOptions())
        return;
    if (auto* pCombo = qobject_cast<CNoWheelComboBox*>(m_pwWidget))
        if (pCombo->count() > 0)
            pCombo->setCurrentIndex((pCombo->currentIndex() + 1) % pCombo->count());
}

void CStiNumber::EditingFinished()
{
    auto* pSpin = qobject_cast<CDoubleSpinBox*>(m_pwWidget);
    if (m_bUpdating || pSpin == nullptr)
        return;
    const double v = pSpin->value();
    // Entering and leaving the field is no edit: the other objects keep their values.
    if (!m_bSpinning && v == m_dShownValue)
        return;
    // The loop runs over a copy, so it stays valid if a call inside it rebinds the row.
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        // No undo step is recorded here while spinning, as this would add one for each change.
        if (!m_bSpinning)
            AddUndo(pProperty, "property change");
        if (pProperty->GetType() == LUM_PROPERTY_INTEGER)
        {
            // Casting a double outside the range of int is undefined, so the conversion goes
            // through LumSaturateInt.
            pProperty->SetInt(LumSaturateInt(v));
            pProperty->GetInt();
        }
        else
        {
            pProperty->SetFloat(v);
            pProperty->GetFloat();
        }
    }
    // The spin box is touched only if it is still this row's control after the setters have run.
    if (!vProperties.empty() && m_pwWidget == pSpin)
    {
        LumProperty* pFirst = vProperties.front();
        m_bUpdating = true;
        // Shows what the first property reports after the write, which may differ from the typed
        // value.
        pSpin->setValue(pFirst->GetType() == LUM_PROPERTY_INTEGER ? pFirst->GetInt() : pFirst->GetFloat());
        m_dShownValue = pSpin->value();
        m_bUpdating = false;
    }
    RequestUpdate();
    RequestRefresh(false, false);
}

void CStiNumber::SlotSliderMoved(int)
{
    if (m_bUpdating || m_pwSlider == nullptr)
        return;
    float fLast = 0.0f;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        // The position is read from the slider itself, so the signal's argument is unused. The
        // spin box then shows the result of the last property.
        fLast = SetPropertyFromSlider(pProperty, m_pwSlider);
        pProperty->Refresh();
    }
    if (auto* pSpin = qobject_cast<CDoubleSpinBox*>(m_pwWidget))
    {
        m_bUpdating = true;
        pSpin->setValue(fLast);
        m_dShownValue = pSpin->value();
        m_bUpdating = false;
    }
}

// Moves each property relative to its own value, so differences between objects remain. Floats
// change by a hundredth of nDelta, integers by the wheel's whole steps: nDelta = 25 takes 1.5 to
// 1.75, and 2 steps take 7 to 9.
void CStiNumber::SlotThumbWheelMoved(int nDelta)
{
    if (m_bUpdating || m_pwThumbWheel == nullptr)
        return;
    const int nSteps = m_pwThumbWheel->m_nSteps;
    bool bIntegerWithoutStep = false;
    LumProperty* pLast = nullptr;
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        if (pProperty->GetType() == LUM_PROPERTY_INTEGER)
        {
            if (nSteps == 0)
            {
                bIntegerWithoutStep = true;
                continue;
            }
            pProperty->SetInt(pProperty->GetInt() + nSteps);
            pProperty->GetInt();
        }
        else
        {
            pProperty->SetFloat(pProperty->GetFloat() + nDelta / 100.0);
            pProperty->GetFloat();
        }
        pLast = pProperty;
    }
    // While an integer is still short of a whole step, the spin box stays as it is and no refresh
    // is requested.
    if (bIntegerWithoutStep || pLast == nullptr)
        return;
    if (auto* pSpin = qobject_cast<CDoubleSpinBox*>(m_pwWidget))
    {
        m_bUpdating = true;
        pSpin->setValue(pLast->GetType() == LUM_PROPERTY_INTEGER ? pLast->GetInt() : pLast->GetFloat());
        m_dShownValue = pSpin->value();
        m_bUpdating = false;
    }
    RequestUpdate();
    RequestRefresh(false, false);
}

void CStiNumber::ComboChange(int iItem)
{
    auto* pCombo = qobject_cast<CNoWheelComboBox*>(m_pwWidget);
    // A combo box reports index -1 when it has no current entry.
    if (m_bUpdating || pCombo == nullptr || iItem < 0)
        return;
    int a = pCombo->itemData(iItem).toInt();
    if (a == -100 || a == -200)
    {
        // The binding from before the dialog is kept for comparison, so the new id goes only to
        // the properties the entry was picked for.
        const std::vector<LumProperty*> vBound = m_vProperties;
        a = ImportAsset(a == -100);
        // The import's dialog runs idle passes, which may have rebound this row.
        if (m_vProperties != vBound)
            return;
        if (a < 0)
        {
            // Cancelled: the combo box goes back to the property's value.
            RequestRefresh(true, false);
            return;
        }
    }
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        AddUndo(pProperty, "property change");
        pProperty->SetInt(a);
        pProperty->GetInt();
    }
    RequestRefresh(false, false);
    RequestUpdate();
}

void CStiNumber::Randomize()
{
    if (m_bUpdating)
        return;
    // Drawn once before the loop, so all bound objects get the same seed; 61234, for example,
    // becomes 1234.
    const int r = SylvaRand();
    const std::vector<LumProperty*> vProperties = m_vProperties;
    for (LumProperty* pProperty : vProperties)
    {
        AddUndo(pProperty, "randomize");
        pProperty->SetInt(r % 30000);
        pProperty->GetInt();
    }
    RequestRefresh(false, false);
    RequestUpdate();
}

void CStiNumber::NameClick()
{
    // The row's mask, shown in the mask pane (selected by its id).
    if (m_vProperties.empty())
        return;
    // 0 and the "None" choice (-1) name no mask.
    const int nId = m_vProperties.front()->GetInt();
    if (nId == 0 || nId == -1)
        return;
    // The main window the bar sits in (a floating dock keeps it as its parent), else the
    // application's.
    CShellWindow* pWindow = nullptr;
    for (QWidget* p = m_pToolbox; p != nullptr && pWindow == nullptr; p = p->parentWidget())
        pWindow = dynamic_cast<CShellWindow*>(p);
    if (pWindow == nullptr)
        pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    if (pWindow != nullptr)
        pWindow->ShowAssetInPane(4, nId, false);
}

// Runs the import and returns the id of the new asset, or -1 if there is no tree window, nothing
// was added or the library is no longer the same. The new asset is found by comparing the list
// before and after.
int CStiNumber::ImportAsset(bool bMaterial)
{
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    CTreeDocument* pTree = pWindow != nullptr ? pWindow->FindCurrentTreeWindow() : nullptr;
    if (pTree == nullptr)
        return -1;
    const CAssets& assets = pTree->GetModel().GetAssets();
    auto list = [&](std::vector<SAssetListEntry>& vOut) {
        vOut.clear();
        bMaterial ? assets.GetMaterialList(vOut) : assets.GetMeshList(vOut);
    };
    std::vector<SAssetListEntry> vBefore, vAfter;
    list(vBefore);
    bMaterial ? pWindow->ImportMaterialAsset() : pWindow->AddMeshAsset();
    // The window may have gone with a rebuild during the dialog: look the library up again.
    pTree = pWindow->FindCurrentTreeWindow();
    // Only the address of the old library is compared, it is not read through. Counts from two
    // different libraries would say nothing about what was added.
    if (pTree == nullptr || &pTree->GetModel().GetAssets() != &assets)
        return -1;
    list(vAfter);
    if (vAfter.size() <= vBefore.size())
        return -1;
    // This relies on new assets being listed after the old ones: with 12 entries before and 13
    // after, index 12 is the new one. If several were added, the first of them is taken.
    return vAfter[vBefore.size()].m_nID;
}
