/*
 * Owns a list of properties and decides when the object behind them recomputes. A posted value or
 * structure change marks the container stale; the next property read then leads to Refresh, which
 * runs the derived class's Update and resets the changed marks. Action changes go to a handler at
 * once instead. Deletion goes through DeleteProperty, which removes the references that compound
 * properties hold before it frees the memory.
 */
#include "lumcommon_source/LumPropertyContainer.h"

#include <algorithm>

#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumInterpColorProperty.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumSysApp.h"

LumPropertyContainer::LumPropertyContainer() = default;

LumPropertyContainer::~LumPropertyContainer()
{
    // Must precede the deletions: from here on the properties' GetContainer answers null, so they
    // neither notify this object nor look up names in it.
    m_ucContainerFlags |= kFlagDestroying;
    for (LumProperty* pProperty : m_vProperties)
        delete pProperty;
    m_vProperties.clear();
}

void LumPropertyContainer::ClearPropertyChanges()
{
    for (size_t i = 0; i < m_vProperties.size(); ++i)
        m_vProperties[i]->ClearPropertyChanges();
}

// Empty defaults: a derived class puts its recomputation in Update and its reaction to action
// properties in OnActionProperty.
void LumPropertyContainer::Update() {}
void LumPropertyContainer::OnActionProperty(LumProperty*) {}

bool LumPropertyContainer::AddProperty(LumProperty* pProperty)
{
    LUM_ASSERT(pProperty);
    if (pProperty == nullptr)
        return false;
    // The list now owns the property. It must be heap-allocated and added once, since the
    // destructor deletes each entry; neither duplicates nor names are tested here.
    m_vProperties.push_back(pProperty);
    return true;
}

bool LumPropertyContainer::Holds(const LumProperty* pProperty) const
{
    return std::find(m_vProperties.begin(), m_vProperties.end(), pProperty) != m_vProperties.end();
}

void LumPropertyContainer::ForgetProperty(const LumProperty* pProperty)
{
    for (LumProperty* pOther : m_vProperties)
    {
        if (pOther == pProperty)
            continue;
        // Multi properties and interpolated colours can refer to other entries of the list. The
        // inexpensive kind tests come first, so the dynamic cast is spared for plain properties.
        if (pOther->IsMulti())
        {
            if (auto* pMulti = dynamic_cast<LumMultiProperty*>(pOther))
                pMulti->ForgetChild(pProperty);
        }
        else if (pOther->IsInterpColorMain())
        {
            if (auto* pColor = dynamic_cast<LumInterpColorProperty*>(pOther))
                pColor->ForgetPart(pProperty);
        }
    }
}

void LumPropertyContainer::DeleteProperty(LumProperty* pProperty)
{
    if (pProperty == nullptr)
    {
        LumSysApp::PrintMessage("<warning> LumPropertyContainer - NULL passed to DeleteProperty\n");
        return;
    }
    // A property that another live container holds is that container's to delete; deleting it
    // here would leave a dangling entry in its list.
    if (!Holds(pProperty))
    {
        // A property that no live container holds, such as one AddProperty has refused, falls
        // through and is deleted here.
        LumPropertyContainer* pOwner = pProperty->GetContainer();
        if (pOwner != nullptr && pOwner != this && pOwner->Holds(pProperty))
        {
            pOwner->DeleteProperty(pProperty);
            return;
        }
    }
    if (auto* pColor = dynamic_cast<LumInterpColorProperty*>(pProperty))
    {
        // The three pointers are gathered before the first deletion, so the colour may forget its
        // parts while the loop runs. Each part takes the full path through this method and leaves
        // the list too.
        for (LumProperty* pPart : {pColor->GetHighColor(), pColor->GetLowColor(), pColor->GetInterpolation()})
            if (pPart)
                DeleteProperty(pPart);
    }
    // Searched for after the parts are gone, because their erasures shift the list and would
    // invalidate an earlier iterator.
    auto it = std::find(m_vProperties.begin(), m_vProperties.end(), pProperty);
    if (it != m_vProperties.end())
        m_vProperties.erase(it);
    ForgetProperty(pProperty);
    pProperty->ClearPropertyChanges();
    delete pProperty;
}

std::string LumPropertyContainer::GetPropertyDescription(LumProperty* pProperty)
{
    if (pProperty != nullptr && pProperty->GetName() == "Reserved:This")
        return "Object pointer to this object";
    return std::string();
}

bool LumPropertyContainer::IsActionProperty(LumProperty*) { return false; }
bool LumPropertyContainer::IsPropertyShown(LumProperty*) { return true; }
// In the property packing this is opaque black: alpha 255, the other components 0.
uint32_t LumPropertyContainer::GetDefaultColor() { return 0xFF000000u; }

LumProperty* LumPropertyContainer::CreateProperty(const std::string& name, int32_t nType, bool bSave)
{
    LumProperty* pProperty = nType == LUM_PROPERTY_INTERP_COLOR
                                 ? static_cast<LumProperty*>(new LumInterpColorProperty(name, this, bSave))
                                 : new LumProperty(name, this, nType, bSave);
    if (!AddProperty(pProperty))
    {
        DeleteProperty(pProperty);
        return nullptr;
    }
    return pProperty;
}

LumProperty* LumPropertyContainer::CreateProperty(LumSharedName name, int32_t nType, bool bSave)
{
    // Interpolated colours are built by the other overload, which takes a copied name; a null text
    // becomes an empty name.
    if (nType == LUM_PROPERTY_INTERP_COLOR)
        return CreateProperty(std::string(name.m_pszText != nullptr ? name.m_pszText : ""), nType, bSave);
    LumProperty* pProperty = new LumProperty(name, this, nType, bSave);
    if (!AddProperty(pProperty))
    {
        DeleteProperty(pProperty);
        return nullptr;
    }
    return pProperty;
}

LumMultiProperty* LumPropertyContainer::CreateMultiProperty(const std::string& name,
                                                            const std::vector<std::string>& templates,
                                                            const std::vector<int32_t>& types, bool bSave)
{
    auto* pProperty = new LumMultiProperty(name, this, templates, types, bSave);
    if (!AddProperty(pProperty))
    {
        DeleteProperty(pProperty);
        return nullptr;
    }
    return pProperty;
}

LumMultiProperty* LumPropertyContainer::CreateMultiPropertyByPath(const std::string& path, int32_t nType, bool bSave)
{
    const size_t nColon = path.rfind(':');
    // The part after the last colon names the children: "Plot:Line:Width" gives the template
    // ":Width %d", and a path without a colon is used whole.
    const std::string last = nColon == std::string::npos ? path : path.substr(nColon + 1);
    return CreateMultiProperty(path, {":" + last + " %d"}, {nType}, bSave);
}

LumProperty* LumPropertyContainer::GetProperty(int nIndex) const
{
    const bool bInRange = nIndex >= 0 && nIndex < GetPropertyCount();
    LUM_ASSERT(bInRange);
    return bInRange ? m_vProperties[static_cast<size_t>(nIndex)] : nullptr;
}

LumProperty* LumPropertyContainer::FindProperty(const std::string& name) const
{
    // Creation does not test names, so duplicates are possible; the one added first is found.
    for (LumProperty* pProperty : m_vProperties)
        if (pProperty->IsNamed(name))
            return pProperty;
    return nullptr;
}

bool LumPropertyContainer::IsPropertyNameFree(const LumProperty* pProperty, const std::string& name) const
{
    for (const LumProperty* pOther : m_vProperties)
        if (pOther != pProperty && pOther->IsNamed(name))
            return false;
    return true;
}

void LumPropertyContainer::GetPropertyList(std::vector<LumProperty*>& out, bool bSorted) const
{
    out = m_vProperties;
    if (!bSorted)
        return;
    // std::string compares its bytes as unsigned char.
    std::stable_sort(out.begin(), out.end(),
                     [](const LumProperty* a, const LumProperty* b) { return a->GetName() < b->GetName(); });
}

void LumPropertyContainer::Refresh()
{
    // Update may read properties or call Refresh itself; the inner call returns without starting
    // over.
    if (IsRefreshing())
        return;
    m_ucContainerFlags |= kFlagRefreshing;
    Update();
    // Setters used inside Update mark the container stale again. Clearing after it keeps the next
    // read from recomputing without need.
    ClearStale();
    // The changed marks last until Update has finished, so it can still ask which properties
    // changed.
    for (size_t i = 0; i < m_vProperties.size(); ++i)
        m_vProperties[i]->SetChanged(false);
    m_ucContainerFlags &= static_cast<uint8_t>(~kFlagRefreshing);
}

void LumPropertyContainer::PostPropertyChange(unsigned int uiMask, LumProperty* pProperty)
{
    // A value change may come without a property; the container is marked stale in either case.
    if ((uiMask & kChangeValue) != 0)
    {
        MarkStale();
        if (pProperty)
            pProperty->SetChanged(true);
    }
    if ((uiMask & kChangeStructure) != 0)
        MarkStale();
    // An action change by itself does not mark the container stale.
    if ((uiMask & kChangeAction) != 0 && pProperty != nullptr)
    {
        // The handler called is that of the property's own container, which need not be the one
        // that received the post.
        LumPropertyContainer* pOwner = pProperty->GetContainer();
        if (pOwner != nullptr && pOwner->IsActionProperty(pProperty))
        {
            // Marked before the handler runs: the handler may delete the property.
            pProperty->SetChanged(true);
            pOwner->OnActionProperty(pProperty);
        }
    }
}
