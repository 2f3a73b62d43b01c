/*
 * Reduces a selection of objects to the rows they have in common and settles what goes with them:
 * the editor class of a property, the dock title, the tab to open. CollectSharedRows does the main
 * work. It gathers the shown properties of the objects under their paths, then walks the first
 * object's list and keeps the paths that pass CPathFilter and whose property count equals the size
 * of the selection. Properties are matched by path alone, not by type. Nothing is remembered
 * between calls, and output vectors are cleared before they are filled.
 */
#include "dadedor/property_ui/PropertyBinding.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumPropertyContainer.h"

namespace {

struct SRowClassEntry
{
    int32_t m_nType;
    ERowClass m_eClass;
};

// Row classes by type code; multi-properties and curves are tested first, action Booleans
// become buttons.
const SRowClassEntry kRowClasses[] = {
    {LUM_PROPERTY_BOOLEAN, ERowClass::Checkbox}, {LUM_PROPERTY_INTEGER, ERowClass::Number},
    {LUM_PROPERTY_REAL, ERowClass::Number},      {LUM_PROPERTY_STRING, ERowClass::String},
    {LUM_PROPERTY_FILENAME, ERowClass::String},  {LUM_PROPERTY_FOLDER, ERowClass::String},
    {LUM_PROPERTY_COLOR, ERowClass::Color},
};

} // namespace

// The tests run from special to general: a multi-property or a curve is settled before its type
// code is looked at, so it never gets the plain editor of that type. A type code without a table
// entry, like a null property, ends as Plain.
ERowClass RowClassFor(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return ERowClass::Plain;
    if (pProperty->IsMulti())
        return ERowClass::MultiGroup;
    if (pProperty->IsCurve())
        return ERowClass::Spline;
    for (const SRowClassEntry& entry : kRowClasses)
    {
        if (entry.m_nType != pProperty->GetType())
            continue;
        // The table knows a Boolean only as a checkbox; whether it acts as a button depends on the
        // property itself, so that is asked here.
        if (entry.m_eClass == ERowClass::Checkbox && pProperty->IsActionProperty())
            return ERowClass::Button;
        return entry.m_eClass;
    }
    return ERowClass::Plain;
}

const char* RowClassName(ERowClass eClass)
{
    // There is no default label, so a compiler that checks enum switches can point out a class
    // added without a name.
    switch (eClass)
    {
    case ERowClass::MultiGroup: return "CStiMultiGroup";
    case ERowClass::Spline: return "CStiSpline";
    case ERowClass::Button: return "CStiButton";
    case ERowClass::Checkbox: return "CStiCheckbox";
    case ERowClass::Number: return "CStiNumber";
    case ERowClass::String: return "CStiString";
    case ERowClass::Color: return "CStiColor";
    case ERowClass::Plain: break;
    }
    return "CStiProperty";
}

std::string PropertyPath(const LumProperty* pProperty)
{
    return pProperty != nullptr ? pProperty->GetDefaultString() : std::string();
}

struct CPathFilter::SImpl
{
    bool m_bEmpty = true;
    QRegularExpression m_expression;
};

CPathFilter::CPathFilter(const std::string& pattern) : m_pImpl(new SImpl)
{
    // An empty pattern is remembered as a flag and never reaches the expression engine, so the
    // unfiltered bar pays no matching cost per row.
    m_pImpl->m_bEmpty = pattern.empty();
    if (!m_pImpl->m_bEmpty)
        m_pImpl->m_expression.setPattern(QString::fromStdString(pattern));
}

CPathFilter::~CPathFilter()
{
    delete m_pImpl;
}

bool CPathFilter::Matches(const std::string& path) const
{
    if (m_pImpl->m_bEmpty)
        return true;
    // A pattern still being typed, such as "Wind(", does not compile; the filter then finds
    // nothing until the bracket is closed.
    if (!m_pImpl->m_expression.isValid())
        return false;
    return m_pImpl->m_expression.match(QString::fromStdString(path)).hasMatch();
}

// Example: the first object has paths X and Y, the second Y and Z. The first pass stores X with
// one property and Y with two, and ignores Z. With two objects selected, X falls short and Y
// becomes the single row, the first object's property in front.
void CollectSharedRows(const std::vector<LumPropertyContainer*>& vSelection, const std::string& filter,
                       std::vector<SSharedRow>& vRows)
{
    vRows.clear();
    std::map<std::string, std::vector<LumProperty*>> mapCandidates;
    std::vector<LumProperty*> vOrder;
    for (size_t i = 0; i < vSelection.size(); ++i)
    {
        LumPropertyContainer* pObject = vSelection[i];
        LUM_ASSERT(pObject != nullptr && "m_vSelectedPlugins[i]");
        // A null object adds no properties but still counts in vSelection.size(), the number each
        // path is compared with below.
        if (pObject == nullptr)
            continue;
        if (pObject->IsStale())
            pObject->Refresh();
        std::vector<LumProperty*> vProperties;
        pObject->GetPropertyList(vProperties, false);
        // The order is taken from the unfiltered list; properties hidden by their object drop out
        // later, in the lookup among the candidates.
        if (i == 0)
            vOrder = vProperties;
        // An object without the scene interface cannot hide properties, so its whole list takes
        // part.
        auto* pScene = dynamic_cast<CSylvaformBaseObject*>(pObject);
        for (LumProperty* pProperty : vProperties)
        {
            LUM_ASSERT(pProperty != nullptr && "vProperties[j]");
            if (pProperty == nullptr || (pScene != nullptr && !pScene->IsPropertyShown(pProperty)))
                continue;
            const std::string path = PropertyPath(pProperty);
            if (i == 0)
                mapCandidates[path].push_back(pProperty);
            else
            {
                // A path that the first object lacks could never become a row, so later objects
                // only add to paths already present.
                auto it = mapCandidates.find(path);
                if (it != mapCandidates.end())
                    it->second.push_back(pProperty);
            }
        }
    }
    const CPathFilter pathFilter(filter);
    for (LumProperty* pProperty : vOrder)
    {
        if (pProperty == nullptr)
            continue;
        const std::string path = PropertyPath(pProperty);
        if (path.find("Reserved:") != std::string::npos || !pathFilter.Matches(path))
            continue;
        auto it = mapCandidates.find(path);
        // The last test matters when the first object lists a path twice, once hidden and once
        // shown: the candidate is the shown property, and the hidden one, met in vOrder under the
        // same path, must not produce a second row.
        if (it == mapCandidates.end() || it->second.size() != vSelection.size() || it->second.front() != pProperty)
            continue;
        vRows.push_back(SSharedRow{path, it->second});
    }
}

std::string SelectionTypeName(const std::vector<LumPropertyContainer*>& vSelection)
{
    if (vSelection.empty() || vSelection.front() == nullptr)
        return std::string();
    const std::string type = vSelection.front()->GetTypeName();
    // One null or differing object is enough for an empty name, which ChooseFilterTab treats as
    // having no remembered tab.
    for (LumPropertyContainer* pObject : vSelection)
        if (pObject == nullptr || pObject->GetTypeName() != type)
            return std::string();
    return type;
}

std::string SelectionTitle(const std::string& base, const std::vector<LumPropertyContainer*>& vSelection)
{
    if (vSelection.empty())
        return base;
    if (vSelection.size() == 1)
    {
        // A single null object is titled like one without a name, with the base alone.
        const std::string name = vSelection.front() != nullptr ? vSelection.front()->GetName() : std::string();
        return name.empty() ? base : base + " - " + name;
    }
    return FormatString("%s - (%d selected)", base.c_str(), static_cast<int>(vSelection.size()));
}

void SelectionPropertyGroups(const std::vector<LumPropertyContainer*>& vSelection,
                             std::vector<SPropertyGroup>& vGroups)
{
    vGroups.clear();
    if (vSelection.empty())
        return;
    // Only the first object is asked. The cast gives null for a null object as well as for a
    // foreign type, and the groups then stay empty.
    if (auto* pScene = dynamic_cast<CSylvaformBaseObject*>(vSelection.front()))
        pScene->GetPropertyGroups(vGroups);
}

// Example: with groups captioned "Shape" and "Wind" and "Wind" remembered for the type, the match
// is at k = 1 and the result is 2. A remembered caption that the object no longer offers falls
// through to 0.
int ChooseFilterTab(const std::vector<SPropertyGroup>& vGroups, const std::map<std::string, std::string>& remembered,
                    const std::string& typeName)
{
    std::string wanted = "ALL";
    if (!typeName.empty())
    {
        auto it = remembered.find(typeName);
        if (it != remembered.end())
            wanted = it->second;
    }
    for (size_t k = 0; k < vGroups.size(); ++k)
        if (vGroups[k].m_sTabName == wanted)
            return static_cast<int>(k) + 1;
    return 0;
}
