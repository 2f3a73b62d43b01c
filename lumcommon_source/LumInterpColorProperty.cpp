/*
 * Builds a colour property out of itself and three companion properties, and answers for the
 * group. The constructor has the container create the parts and keeps plain pointers to them;
 * renaming, reading the value and testing for changes then go through those pointers. A pointer
 * turns null when ForgetPart is told of the deletion, so each use tests it first.
 */
#include "lumcommon_source/LumInterpColorProperty.h"

#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumPropertyContainer.h"

// The colour's links to its parts, which the container owns.
class LumInterpColorPropertyDef
{
public:
    LumInterpColorPropertyDef(LumInterpColorProperty* pFather, LumPropertyContainer* pNode, bool bSave)
        : m_pFather(pFather)
    {
        LUM_ASSERT(pFather);
        LUM_ASSERT(pNode);
        // Returning here leaves the three part pointers null, a state the methods below accept.
        if (pFather == nullptr || pNode == nullptr)
            return;
        const std::string name = pFather->GetName();
        m_pHigh = pNode->CreateProperty(name + ":High color", LUM_PROPERTY_COLOR, bSave);
        m_pLow = pNode->CreateProperty(name + ":Low color", LUM_PROPERTY_COLOR, bSave);
        m_pInterpolation = pNode->CreateProperty(name + ":Interpolation", LUM_PROPERTY_REAL, bSave);
        if (m_pHigh)
            m_pHigh->SetRawInt(static_cast<int32_t>(0xFFFFFFFFu));
        // The top byte is alpha: 0xFF000000 is alpha 255 with red, green and blue 0.
        if (m_pLow)
            m_pLow->SetRawInt(static_cast<int32_t>(0xFF000000u));
        if (m_pInterpolation)
            m_pInterpolation->SetFloat(1.0);
        pFather->SetRawInt(static_cast<int32_t>(0xFFFFFFFFu));
        // Clears the marks the defaults above may have set, so IsChanged does not report a new
        // colour because of its parts.
        for (LumProperty* pPart : {m_pHigh, m_pLow, m_pInterpolation})
            if (pPart)
                pPart->SetChanged(false);
    }

    LumInterpColorProperty* m_pFather;
    LumProperty* m_pHigh = nullptr;
    LumProperty* m_pLow = nullptr;
    LumProperty* m_pInterpolation = nullptr;
};

LumInterpColorProperty::LumInterpColorProperty(const std::string& name, LumPropertyContainer* pContainer, bool bSave)
    : LumProperty(name, pContainer, LUM_PROPERTY_COLOR, bSave)
{
    m_ucFlags2 |= kFlag2InterpColorMain;
    // Comes after the base constructor because the parts take their names from GetName. m_pDef is
    // still null while this runs, so nothing called from there may reach the overrides that read
    // it.
    m_pDef = std::make_unique<LumInterpColorPropertyDef>(this, pContainer, bSave);
}

LumInterpColorProperty::~LumInterpColorProperty() = default;

bool LumInterpColorProperty::SetName(const std::string& name)
{
    if (!LumProperty::SetName(name))
        return false;
    bool bAll = true;
    const struct
    {
        LumProperty* pPart;
        const char* pszSuffix;
    } parts[] = {{m_pDef->m_pHigh, ":High Color"}, {m_pDef->m_pLow, ":Low Color"},
                 {m_pDef->m_pInterpolation, ":Interpolation"}};
    // A missing or refused part does not stop the loop: with the low part gone, the other two are
    // still renamed and the result is false. Nothing is rolled back.
    for (const auto& part : parts)
    {
        if (part.pPart == nullptr || !part.pPart->SetName(name + part.pszSuffix))
            bAll = false;
    }
    return bAll;
}

double LumInterpColorProperty::GetFloat()
{
    if (m_pDef->m_pInterpolation)
        return m_pDef->m_pInterpolation->GetFloat();
    Refresh();
    return 1.0;
}

bool LumInterpColorProperty::IsChanged()
{
    if (LumProperty::IsChanged())
        return true;
    for (LumProperty* pPart : {m_pDef->m_pHigh, m_pDef->m_pLow, m_pDef->m_pInterpolation})
        if (pPart && pPart->IsChanged())
            return true;
    return false;
}

LumProperty* LumInterpColorProperty::GetHighColor() const { return m_pDef->m_pHigh; }
LumProperty* LumInterpColorProperty::GetLowColor() const { return m_pDef->m_pLow; }
LumProperty* LumInterpColorProperty::GetInterpolation() const { return m_pDef->m_pInterpolation; }

void LumInterpColorProperty::ForgetPart(const LumProperty* pPart)
{
    // Compares addresses only and never reads through pPart. Without this step SetName, GetFloat
    // and IsChanged would follow a pointer to a deleted property.
    for (LumProperty** ppPart : {&m_pDef->m_pHigh, &m_pDef->m_pLow, &m_pDef->m_pInterpolation})
        if (*ppPart == pPart)
            *ppPart = nullptr;
}
