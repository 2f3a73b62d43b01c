// Object elements: the header of model files and snapshots, and the one element form in which
// every model object is written and read back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "dadedor/assets/AssetPaths.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/document/DecodedSplines.h"
#include "dadedor/document/DocumentMessages.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation/SeedClock.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/PropertyBounds.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The index's hash of a property name: eight bytes a step, where the library's hash takes
// about four times as long for the long names of generators. Only the table's slots depend
// on it: every probe compares the whole name.
size_t NameHash(std::string_view name)
{
    const char* p = name.data();
    const size_t nSize = name.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(nSize);
    auto mix = [&h](uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    };
    size_t i = 0;
    for (; i + 8 <= nSize; i += 8)
    {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        mix(w);
    }
    if (i < nSize)
    {
        // The last eight bytes (overlapping the step before), or the few bytes of a short name.
        uint64_t w = 0;
        if (nSize >= 8)
            std::memcpy(&w, p + nSize - 8, 8);
        else
            for (size_t k = 0; k < nSize; ++k)
                w |= static_cast<uint64_t>(static_cast<unsigned char>(p[k])) << (8 * k);
        mix(w);
    }
    return static_cast<size_t>(h);
}

// A container's properties by name for one pass over a file's elements: the first property of
// each name, as FindProperty answers. The keys view the properties' own names, so the index is
// rebuilt (Invalidate) after anything that may delete or rename properties; when the
// container only gained properties (they are appended: rows added to a multi-property) the
// new ones are added. A name it lacks is answered by FindProperty itself.
class CPropertyIndex
{
public:
    explicit CPropertyIndex(const LumPropertyContainer& container) : m_container(container)
    {
        m_vSlots.swap(Storage());
        m_vSlots.clear();
    }
    ~CPropertyIndex()
    {
        if (Storage().capacity() < m_vSlots.capacity())
            Storage().swap(m_vSlots);
    }
    CPropertyIndex(const CPropertyIndex&) = delete;
    CPropertyIndex& operator=(const CPropertyIndex&) = delete;
    LumProperty* Find(std::string_view name)
    {
        // A pass that looks up only a few names (the second pass of most objects) is answered
        // by FindProperty: building the index would cost more than those searches.
        if (m_nLookups < kDirectLookups)
        {
            ++m_nLookups;
            return FindByName(name);
        }
        const int nCount = m_container.GetPropertyCount();
        if (m_nCount != nCount)
        {
            int nFirst = m_nCount;
            // An open-addressing table at most half full; of equal names the first one stays.
            if (m_nCount < 0 || nCount < m_nCount || 2 * static_cast<size_t>(nCount) > m_vSlots.size())
            {
                size_t nSlots = 16;
                while (nSlots < 2 * static_cast<size_t>(nCount))
                    nSlots *= 2;
                m_vSlots.assign(nSlots, SSlot());
                nFirst = 0;
            }
            m_nCount = nCount;
            for (int i = nFirst; i < m_nCount; ++i)
            {
                LumProperty* pProperty = m_container.GetProperty(i);
                if (pProperty == nullptr)
                    continue;
                const std::string_view key = pProperty->GetStoredName();
                const size_t uHash = NameHash(key);
                SSlot* pSlot = Probe(uHash, key);
                if (pSlot->m_pProperty == nullptr)
                    *pSlot = SSlot{uHash, key, pProperty};
            }
        }
        const SSlot* pSlot = Probe(NameHash(name), name);
        if (pSlot->m_pProperty != nullptr && pSlot->m_pProperty->IsNamed(name))
            return pSlot->m_pProperty;
        return FindByName(name);
    }
    // After anything that may have renamed or replaced properties.
    void Invalidate() { m_nCount = -1; }

private:
    static constexpr int kDirectLookups = 16;
    const LumPropertyContainer& m_container;
    std::string m_sName;  // the name FindProperty is asked for, its memory kept between lookups
    int m_nLookups = 0;
    int m_nCount = -1;
    struct SSlot
    {
        size_t m_uHash = 0;
        std::string_view m_name;
        LumProperty* m_pProperty = nullptr;  // null: an empty slot
    };
    LumProperty* FindByName(std::string_view name)
    {
        m_sName.assign(name);
        return m_container.FindProperty(m_sName);
    }
    // The slot holding key, or the empty slot where it would go.
    SSlot* Probe(size_t uHash, std::string_view key)
    {
        const size_t uMask = m_vSlots.size() - 1;
        for (size_t i = uHash & uMask;; i = (i + 1) & uMask)
        {
            SSlot& slot = m_vSlots[i];
            if (slot.m_pProperty == nullptr || (slot.m_uHash == uHash && slot.m_name == key))
                return &slot;
        }
    }
    // The table's storage, passed from one index to the next (an index made while another
    // lives gets its own): a large block asked for again for every object makes the
    // allocator sweep its free lists each time.
    static std::vector<SSlot>& Storage()
    {
        static thread_local std::vector<SSlot> s_vSlots;
        return s_vSlots;
    }
    std::vector<SSlot> m_vSlots;
};

const char* const kVersionText = "8.4.0";
const char* const kEditionText = "Linux";

// Most rows a file may ask a multi-property for; a larger count is cut with a warning.
constexpr int kMaxMultiPropertyRows = 4096;

void WriteGuid(LumMasterXMLInterface& xml, const std::string& name, const LumGuid& guid)
{
    uint8_t aucBytes[16];
    guid.ToBytes(aucBytes);
    xml.WriteChildBinary(name, aucBytes, sizeof(aucBytes));
}

bool ReadGuid(LumMasterXMLInterface& xml, const std::string& name, LumGuid& guidOut)
{
    uint8_t aucBytes[16];
    if (!xml.ReadChildBinary(name, aucBytes, sizeof(aucBytes)))
        return false;
    guidOut = LumGuid::FromBytes(aucBytes);
    return true;
}

// Hexadecimal digits; any other character counts as a zero digit.
uint32_t ParseColorText(const std::string& text)
{
    uint32_t uValue = 0;
    for (char c : text)
    {
        uint32_t uDigit = 0;
        if (c >= '0' && c <= '9')
            uDigit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            uDigit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            uDigit = static_cast<uint32_t>(c - 'A' + 10);
        uValue = (uValue << 4) | uDigit;
    }
    return uValue;
}

// Moves the cursor into the group element under the top, making it when it is missing.
bool EnterGroup(LumMasterXMLInterface& xml, const std::string& group)
{
    xml.GoToTop();
    return xml.GoToChild(group) || xml.AddChild(group);
}

// Sets a flag for the lifetime of the guard.
class CFlagGuard
{
public:
    explicit CFlagGuard(bool& bFlag) : m_bFlag(bFlag) { m_bFlag = true; }
    ~CFlagGuard() { m_bFlag = false; }
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

private:
    bool& m_bFlag;
};

// The seed of a generator whose file gives none: a hash of its id's text (FNV-1a).
uint32_t FixedSeedOf(const std::string& idText)
{
    uint32_t uHash = 2166136261u;
    for (const char c : idText)
        uHash = (uHash ^ static_cast<unsigned char>(c)) * 16777619u;
    return uHash;
}

bool Contains(std::string_view text, const char* pszPart)
{
    return text.find(pszPart) != std::string::npos;
}

// The row count of a multi-property element, bounded: rows are removed or appended to match.
// Answers whether properties were deleted or renamed (a removed row, or a row that could not be
// made).
bool ReadMultiRowCount(LumMasterXMLInterface& xml, LumMultiProperty& multi, const char* pszName)
{
    int nRows = xml.ReadChildInt("MultiPropertyChildren", 0);
    if (nRows < 0)
        nRows = 0;
    if (nRows > kMaxMultiPropertyRows)
    {
        LumSysApp::PrintMessage("<warning> Property [%s] asks for %d rows; only %d are made.\n", pszName, nRows,
                                kMaxMultiPropertyRows);
        nRows = kMaxMultiPropertyRows;
    }
    // Removed rows delete properties and rename the rest; added ones are appended.
    bool bRemoved = false;
    while (multi.GetRowCount() > nRows)
    {
        multi.RemoveRow(multi.GetRowCount() - 1);
        bRemoved = true;
    }
    while (multi.GetRowCount() < nRows)
        if (multi.AddRow() == nullptr)
        {
            bRemoved = true;
            break;
        }
    return bRemoved;
}

} // namespace

void CTreeDocument::WriteHeader(LumMasterXMLInterface& xml)
{
    xml.NewDocument("Sylvaform");
    xml.WriteAttributeFloat("Version", 8.0f);
    xml.WriteAttributeString("VersionString", kVersionText);
    xml.WriteAttributeString("Title", std::string("Dadedor v") + kVersionText + " (" + kEditionText + ")");
    xml.WriteAttributeString("BuildInfo", kEditionText);
    xml.WriteAttributeString("OS", "Windows");
}

bool CTreeDocument::ExcludedFromTemplate(LumPropertyContainer* pObject, LumProperty* pProperty) const
{
    CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
    if (pGenerator == nullptr)
        return false;
    if (pGenerator->m_pTemplate == nullptr)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s']No template node, computing for this generator disabled.\n",
                                pGenerator->GetName().c_str());
        return true;
    }
    // The properties each force adds to every generator.
    const size_t nForces = m_cModel.GetForces().size();
    for (size_t i = 0; i < nForces; ++i)
        if (pGenerator->GetForceGroupProperty(static_cast<int>(i)) == pProperty)
            return true;
    return false;
}

bool CTreeDocument::WriteObject(LumMasterXMLInterface& xml, LumPropertyContainer* pObject, int nLevelOffset,
                                bool bTemplate)
{
    if (m_bBusy)
    {
        LumSysApp::PrintMessage("%s", kSerializerBusyText);
        return false;
    }
    if (pObject == nullptr || !xml.IsValid())
        return false;
    CFlagGuard busy(m_bBusy);

    CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
    CLink* pLink = dynamic_cast<CLink*>(pObject);
    CNode* pNode = dynamic_cast<CNode*>(pObject);
    CForceObject* pForce = dynamic_cast<CForceObject*>(pObject);
    CAssets* pAssets = dynamic_cast<CAssets*>(pObject);
    CFan* pFan = dynamic_cast<CFan*>(pObject);
    LumLight* pLight = dynamic_cast<LumLight*>(pObject);
    const bool bWindow = (pObject == this);
    const auto& vCollision = m_cModel.GetCollisionObjects();
    const bool bCollision = pGenerator == nullptr && pLink == nullptr && pNode == nullptr && pForce == nullptr &&
                            std::find(vCollision.begin(), vCollision.end(), pObject) != vCollision.end();

    bool bEntered = false;
    if (pGenerator != nullptr)
        bEntered = EnterGroup(xml, "Generators") && xml.AddChild("Generator");
    else if (pLink != nullptr)
        bEntered = EnterGroup(xml, "Links") && xml.AddChild("Link");
    else if (!bTemplate)
    {
        if (bWindow)
            bEntered = xml.GoToTop() && xml.AddChild("Window");
        else if (pAssets != nullptr)
            bEntered = xml.GoToTop() && xml.AddChild("Assets");
        else if (pLight != nullptr)
            bEntered = xml.GoToTop() && xml.AddChild("Light");
        else if (pFan != nullptr)
            bEntered = xml.GoToTop() && xml.AddChild("Fan");
        else if (pForce != nullptr)
            bEntered = EnterGroup(xml, "Forces") && xml.AddChild("Force");
        else if (pNode != nullptr)
            bEntered = EnterGroup(xml, "Nodes") && xml.AddChild("Node");
        else if (bCollision)
            bEntered = EnterGroup(xml, "CollisionObjects") && xml.AddChild("CollisionObject");
    }
    if (!bEntered)
    {
        xml.GoToTop();
        return false;
    }

    // The kind's leading items.
    if (pGenerator != nullptr)
    {
        xml.WriteAttributeString("Type",
                                 pGenerator->m_pTemplate != nullptr ? pGenerator->m_pTemplate->GetTypeName() : "");
        xml.WriteChildInt("Level", nLevelOffset + pGenerator->GetLevel());
    }
    else if (pLink != nullptr)
    {
        if (pLink->GetSource() != nullptr)
            WriteGuid(xml, "SourceGUID", pLink->GetSource()->GetUniqueId());
        if (pLink->GetTarget() != nullptr)
            WriteGuid(xml, "TargetGUID", pLink->GetTarget()->GetUniqueId());
    }
    else if (pNode != nullptr)
    {
        xml.WriteAttributeString("Type", pNode->GetTypeName());
        if (pNode->GetGenerator() != nullptr)
            WriteGuid(xml, "GeneratorGUID", pNode->GetGenerator()->GetUniqueId());
        if (pNode->GetParent() != nullptr)
            WriteGuid(xml, "ParentGUID", pNode->GetParent()->GetUniqueId());
    }
    else if (pAssets != nullptr)
    {
        xml.SetBookmark();
        pAssets->WriteXml(xml, m_bCopyAssets, m_bEngineFile);
        xml.ReturnToBookmark();
    }
    if (m_bUndoSnapshot)
        WriteUndoPlace(xml, pObject);

    if (pNode == nullptr || !m_bSmartSave)
        xml.WriteChildString("Name", pObject->GetName());
    WriteGuid(xml, "GUID", pObject->GetUniqueId());
    if (!bWindow)
    {
        LumNode* pSceneNode = dynamic_cast<LumNode*>(pObject);
        xml.WriteChildBool("Hidden", pSceneNode != nullptr && pSceneNode->IsHiddenSelf());
    }
    if (pAssets == nullptr)
    {
        xml.AddChild("Extra");
        xml.SetBookmark();
        pObject->SaveXml(xml);
        xml.ReturnToBookmark();
        xml.GoToParent();
    }
    WriteProperties(xml, pObject, bTemplate);
    xml.GoToTop();
    return true;
}

void CTreeDocument::WriteProperties(LumMasterXMLInterface& xml, LumPropertyContainer* pObject, bool bTemplate)
{
    xml.AddChild("Properties");
    LumSysApp* pApp = LumSysApp::GetInstance();
    for (int i = 0; i < pObject->GetPropertyCount(); ++i)
    {
        LumProperty* pProperty = pObject->GetProperty(i);
        if (pProperty == nullptr || !pProperty->IsSavedWithObject() || pObject->IsActionProperty(pProperty))
            continue;
        if (bTemplate && ExcludedFromTemplate(pObject, pProperty))
            continue;
        if (CSplineProperty* pSpline = dynamic_cast<CSplineProperty*>(pProperty))
        {
            xml.AddChild("SplineProperty");
            xml.WriteChildString("Name", pSpline->GetName());
            pSpline->WriteXml(xml);
            xml.GoToParent();
            continue;
        }
        xml.AddChild("Property");
        const std::string name = pProperty->GetName();
        xml.WriteChildString("Name", name);
        if (LumMultiProperty* pMulti = dynamic_cast<LumMultiProperty*>(pProperty))
            xml.WriteChildInt("MultiPropertyChildren", pMulti->GetRowCount());
        switch (pProperty->GetType())
        {
        case LUM_PROPERTY_BOOLEAN:
            xml.WriteChildBool("Value", pProperty->GetRawValue().m_ucBool != 0);
            break;
        case LUM_PROPERTY_INTEGER:
        {
            int32_t nValue = pProperty->GetInt();
            // A template carries no asset library: the built-in noise stands in.
            if (bTemplate && nValue > 0 && Contains(name, "Displacement") && Contains(name, "Source"))
                nValue = -2;
            xml.WriteChildInt("Value", nValue);
            break;
        }
        case LUM_PROPERTY_REAL:
            xml.WriteChildDouble("Value", pProperty->GetFloat());
            break;
        case LUM_PROPERTY_STRING:
            xml.WriteChildString("Value", pProperty->GetString());
            break;
        case LUM_PROPERTY_FILENAME:
        case LUM_PROPERTY_FOLDER:
        {
            const std::string path = pProperty->GetString();
            if (!path.empty())
                xml.WriteChildString("Value", pApp != nullptr ? pApp->MakeRelativePath(path) : path);
            break;
        }
        case LUM_PROPERTY_COLOR:
            xml.WriteChildString("Value", LumPrintHex(pProperty->GetRawValue().m_uiBits));
            break;
        default:
            break;
        }
        xml.GoToParent();
    }
    xml.GoToParent();
}

struct CTreeDocument::SPropertyElement
{
    LumXMLNodeView m_element;
    bool m_bSpline;
    bool m_bApplied;
};

bool CTreeDocument::ReadPropertyPass(LumMasterXMLInterface& xml, LumPropertyContainer* pObject, CGenerator* pTarget,
                                     std::vector<SPropertyElement>& vElements, bool bSecondPass,
                                     std::vector<std::pair<LumProperty*, uint32_t>>& vDeferredColors)
{
    bool bAnyApplied = false;
    // The first pass walks the elements and lists them; the second visits only those the
    // first did not apply, in the same order.
    size_t nPending = 0;
    auto nextPending = [&]() -> bool {
        while (nPending < vElements.size() && vElements[nPending].m_bApplied)
            ++nPending;
        return nPending < vElements.size() && xml.GoToView(vElements[nPending].m_element);
    };
    if (bSecondPass ? !nextPending() : !xml.GoToFirstChild())
        return false;
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Elements of one name seen so far (the wind object's older files repeat one name).
    std::map<std::string, int> mapSeen;
    std::string fanName;
    CPropertyIndex index(*pObject);
    CFan* pFan = dynamic_cast<CFan*>(pObject);
    // The owner's name for bound warnings, made once per pass when first needed.
    std::string owner;
    bool bOwnerKnown = false;
    auto ownerName = [&]() -> const std::string& {
        if (!bOwnerKnown)
            owner = PropertyBounds::OwnerName(pObject);
        bOwnerKnown = true;
        return owner;
    };
    do
    {
        const LumXMLNodeView element = xml.GetCursorView();
        bool bSpline = false;
        size_t nThis = nPending;
        if (bSecondPass)
            bSpline = vElements[nPending++].m_bSpline;
        else
        {
            const char* pszElement = element.Name();
            bSpline = std::strcmp(pszElement, "SplineProperty") == 0;
            if (!bSpline && std::strcmp(pszElement, "Property") != 0)
                continue;
            nThis = vElements.size();
            vElements.push_back(SPropertyElement{element, bSpline, false});
        }
        static const char* const s_pszName = "Name";
        static const LumXMLChildNames s_names(&s_pszName, 1);
        const char* pszName = nullptr;
        element.FindChildTexts(s_names, &pszName);
        // The name as the element holds it: copied only where a text is kept or asked for.
        const char* const pszKnownName = pszName != nullptr ? pszName : kUnknownText;
        const std::string_view name(pszKnownName);
        LumProperty* pProperty = nullptr;
        if (pFan != nullptr)
        {
            fanName.assign(name);
            pProperty = pFan->FindRepeatedProperty(fanName, mapSeen[fanName]++);
        }
        else
            pProperty = index.Find(name);
        // Only curve properties answer IsCurve, only multi-properties IsMulti.
        CSplineProperty* pSpline =
            pProperty != nullptr && pProperty->IsCurve() ? static_cast<CSplineProperty*>(pProperty) : nullptr;
        if (bSpline)
        {
            if (pSpline != nullptr)
            {
                const CSplineProperty::SXmlElement* pDecoded =
                    m_pLoadSplines != nullptr ? m_pLoadSplines->Find(xml) : nullptr;
                if (pDecoded != nullptr)
                    pSpline->ApplyXml(*pDecoded);
                else
                    pSpline->ReadXml(xml);
                if (PropertyBounds::BoundCurve(*pSpline, ownerName()))
                    pSpline->OnEdited();
                vElements[nThis].m_bApplied = true;
                bAnyApplied = true;
                continue;
            }
        }
        if (name.compare(0, 13, "Random Seeds:") == 0)
            m_bSeedRead = true;
        if (pTarget != nullptr && (Contains(name, "Random Seeds:") || Contains(name, "Generation:")))
        {
            vElements[nThis].m_bApplied = true;
            continue;
        }
        if (pProperty == nullptr || pObject->IsActionProperty(pProperty))
            continue;

        if (pProperty->IsMulti() && ReadMultiRowCount(xml, *static_cast<LumMultiProperty*>(pProperty), pszKnownName))
            index.Invalidate();
        if (pSpline != nullptr)
        {
            // A file from before the property became a curve: the value alone.
            const float fValue = LumSaturateFloat(xml.ReadChildDouble("Value", 0.0));
            if (pSpline->m_fValue != fValue)
            {
                pSpline->m_fValue = fValue;
                pSpline->OnEdited();
            }
            pSpline->m_fVariance = 0.0f;
            pSpline->EnsureCurve();
            if (pSpline->m_pProfileCurve != nullptr)
                pSpline->m_pProfileCurve->SetPreset(1);
            PropertyBounds::BoundCurve(*pSpline, ownerName());
            pSpline->OnEdited();
        }
        else
        {
            float fLower = 0.0f, fUpper = 0.0f;
            pProperty->GetClamp(fLower, fUpper);
            switch (pProperty->GetType())
            {
            case LUM_PROPERTY_BOOLEAN:
                pProperty->SetBool(xml.ReadChildBool("Value", false));
                break;
            case LUM_PROPERTY_INTEGER:
            {
                int32_t nValue = xml.ReadChildInt("Value", 0);
                if (!PropertyBounds::IsInside(nValue, fLower, fUpper) && !pProperty->HasOptions())
                {
                    const int32_t nRead = nValue;
                    nValue = LumSaturateInt(PropertyBounds::Bounded(nValue, fLower, fUpper));
                    PropertyBounds::Warn(PropertyBounds::OwnerName(pObject), std::string(name),
                                         "value " + LumPrintInt(nRead), fLower, fUpper, nValue);
                }
                // Outside a model file the asset library may lack the material. Only a material
                // cell: the mesh cell of a "...:Material" row holds a mesh or cutout choice.
                const bool bMaterialCell = name.size() >= 8 && name.compare(name.size() - 8, 8, "Material") == 0;
                if (!m_bLoadingModelFile && bMaterialCell &&
                    (m_cModel.m_pAssets == nullptr || m_cModel.m_pAssets->GetMaterial(nValue) == nullptr))
                    nValue = 0;
                pProperty->SetInt(nValue);
                break;
            }
            case LUM_PROPERTY_REAL:
            {
                PropertyBounds::FileLimits(fLower, fUpper);
                const double dRead = xml.ReadChildDouble("Value", 0.0);
                const float fValue = PropertyBounds::Bounded(dRead, fLower, fUpper);
                if (!PropertyBounds::IsInside(dRead, fLower, fUpper))
                    PropertyBounds::Warn(PropertyBounds::OwnerName(pObject), std::string(name),
                                         "value " + LumPrintG(dRead), fLower, fUpper, fValue);
                pProperty->SetFloat(fValue);
                break;
            }
            case LUM_PROPERTY_STRING:
                pProperty->SetString(xml.ReadChildString("Value", std::string()));
                break;
            case LUM_PROPERTY_FILENAME:
            case LUM_PROPERTY_FOLDER:
            {
                // No value stands for an empty path.
                const std::string text = xml.ReadChildString("Value", std::string());
                pProperty->SetString(text.empty()                ? text
                                     : !GetPathFolder().empty() ? MakePathAbsolute(text, GetPathFolder())
                                     : pApp != nullptr          ? pApp->MakeAbsolutePath(text)
                                                                : text);
                break;
            }
            case LUM_PROPERTY_COLOR:
            {
                const uint32_t uBits = ParseColorText(xml.ReadChildString("Value", std::string()));
                if (pProperty->IsInterpColorMain())
                    vDeferredColors.emplace_back(pProperty, uBits);
                else
                    pProperty->SetRawInt(static_cast<int32_t>(uBits));
                break;
            }
            default:
                break;
            }
        }
        vElements[nThis].m_bApplied = true;
        bAnyApplied = true;
    } while (bSecondPass ? nextPending() : xml.GoToNextSibling());
    xml.GoToParent();
    return bAnyApplied;
}

void CTreeDocument::ReadProperties(LumMasterXMLInterface& xml, LumPropertyContainer* pObject, CGenerator* pTarget)
{
    if (!xml.GoToChild("Properties"))
        return;
    CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
    const bool bRootGenerator =
        pGenerator != nullptr && pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->IsTreeRoot();
    std::vector<SPropertyElement> vElements;
    std::vector<std::pair<LumProperty*, uint32_t>> vDeferredColors;
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        const bool bApplied = ReadPropertyPass(xml, pObject, pTarget, vElements, nPass == 1, vDeferredColors);
        if (nPass == 1)
            for (const auto& entry : vDeferredColors)
                entry.first->SetRawInt(static_cast<int32_t>(entry.second));
        if (bRootGenerator)
        {
            if (LumProperty* p = pObject->FindProperty("Level of Detail:Enabled"))
                p->SetBool(false);
            if (LumProperty* p = pObject->FindProperty("Level of Detail:Count"))
                p->SetInt(1);
        }
        if (bApplied)
            pObject->Refresh();
    }
    xml.GoToParent();
}

LumPropertyContainer* CTreeDocument::CreateObjectForElement(LumMasterXMLInterface& xml, const std::string& element)
{
    if (element == "Generator")
    {
        CNode* pTemplate = m_cModel.FindNodeTemplateByName(xml.ReadAttributeString("Type", kUnknownText));
        if (pTemplate == nullptr)
            return nullptr;
        // What a generator of a model file does not read from it is fixed by its id, not by the
        // clock: a file without seeds gives the same tree at every load.
        std::unique_ptr<CSeedClockOverride> pFixedSeeds;
        if (m_bLoadingModelFile)
            pFixedSeeds = std::make_unique<CSeedClockOverride>(FixedSeedOf(xml.ReadChildString("GUID", std::string())));
        // A model file's load, and an undo or redo, refresh every generator's choices at their
        // end: a generator read back lists its properties as the one that was written.
        return m_bLoadingModelFile || m_cModel.Activity().m_bUndoing ? ObjectManager::CreateGeneratorForRead(&m_cModel, pTemplate)
                                                      : ObjectManager::CreateGenerator(&m_cModel, pTemplate);
    }
    if (element == "Link")
    {
        CLink* pLink = new CLink(&m_cModel);
        m_cModel.AddLink(pLink);
        return pLink;
    }
    if (element == "Force")
        return ObjectManager::CreateForce(&m_cModel, 0);
    if (element == "CollisionObject")
        return ObjectManager::CreateCollisionObject(&m_cModel);
    return nullptr;
}

bool CTreeDocument::DeleteObjects(const std::vector<LumPropertyContainer*>& vObjects)
{
    std::vector<LumDisplayObject*> vDisplayObjects;
    bool bAll = true;
    for (LumPropertyContainer* pObject : vObjects)
    {
        if (LumDisplayObject* pDisplayObject = dynamic_cast<LumDisplayObject*>(pObject))
            vDisplayObjects.push_back(pDisplayObject);
        else
        {
            LumSysApp::PrintMessage("<error> Object [%s] cannot be deleted from the model.\n", pObject->GetName().c_str());
            bAll = false;
        }
    }
    if (!vDisplayObjects.empty() && !m_cModel.DeleteObjects(vDisplayObjects, false))
        bAll = false;
    return bAll;
}

LumPropertyContainer* CTreeDocument::ReadNodeElement(LumMasterXMLInterface& xml, bool bInPlace, bool& bCreated)
{
    bCreated = false;
    const std::string parentText = xml.ReadChildString("ParentGUID", std::string());
    CNode* pParent = parentText.empty() ? nullptr : FindNodeByGuidText(parentText);
    LumGuid generatorGuid;
    CGenerator* pGenerator = ReadGuid(xml, "GeneratorGUID", generatorGuid) ? FindGeneratorById(generatorGuid) : nullptr;
    const std::string type = xml.ReadAttributeString("Type", kUnknownText);
    const bool bTree = (type == "Tree");
    if ((pParent == nullptr && !bTree) || pGenerator == nullptr)
    {
        ++m_nSkippedNodes;
        return nullptr;
    }
    CNode* pFactory = bTree ? m_cModel.FindNodeTemplateByName("Tree") : m_cModel.FindNodeTemplateByName(type);
    if (pFactory == nullptr)
        return nullptr;
    LumGuid guid;
    const bool bHasGuid = ReadGuid(xml, "GUID", guid);

    CNode* pNode = (bInPlace && bHasGuid) ? FindNodeById(guid) : nullptr;
    CNode* pCreated = nullptr;
    if (pNode == nullptr)
    {
        pNode = CreateNodeLike(pFactory);
        if (pNode == nullptr)
            return nullptr;
        pCreated = pNode;
        if (bHasGuid)
            pNode->SetUniqueId(guid);
        if (m_pLoadNodeIndex != nullptr)
            (*m_pLoadNodeIndex)[pNode->GetUniqueId()] = pNode;
    }
    if (pParent != nullptr)
    {
        if (pNode->GetParent() != pParent && !pParent->AddChild(pNode, true) && pCreated != nullptr)
        {
            // The file would make the scene graph a loop: the node goes again.
            if (m_pLoadNodeIndex != nullptr)
                m_pLoadNodeIndex->erase(pNode->GetUniqueId());
            delete pNode;
            return nullptr;
        }
    }
    else if (m_cModel.m_pRootNode != pNode)
    {
        if (m_cModel.m_pRootNode != nullptr)
        {
            // One root: a second Tree node in the file is dropped.
            LumSysApp::PrintMessage("<warning> A second 'Tree' node was skipped.\n");
            if (pCreated != nullptr)
            {
                if (m_pLoadNodeIndex != nullptr)
                    m_pLoadNodeIndex->erase(pNode->GetUniqueId());
                delete pNode;
            }
            return nullptr;
        }
        m_cModel.m_pRootNode = pNode;
        m_cModel.AddChild(pNode, true);
        // The Tree node's parent is the model: it takes the id the file names.
        LumGuid modelGuid;
        if (ReadGuid(xml, "ParentGUID", modelGuid))
            m_cModel.SetUniqueId(modelGuid);
    }
    if (pNode->GetGenerator() == nullptr)
    {
        pNode->SetGenerator(pGenerator);
        pGenerator->AddNode(pNode);
    }
    bCreated = pCreated != nullptr;
    return pNode;
}

// ReadObject's link element: the link found (a restore) or made, joined to the generators its
// ends name; null, with the link deleted, when an end is missing or is the root generator.
// pGuid: the element's id, or null without a valid one. pResult takes a made link.
CLink* CTreeDocument::ReadLinkElement(LumMasterXMLInterface& xml, bool bInPlace, bool bKeepIds, const LumGuid* pGuid,
                                      LumPropertyContainer*& pResult)
{
    CLink* pLink = (bInPlace && pGuid != nullptr) ? FindLinkById(*pGuid) : nullptr;
    if (pLink == nullptr)
    {
        pLink = static_cast<CLink*>(CreateObjectForElement(xml, "Link"));
        pResult = pLink;
        if (pLink != nullptr && bKeepIds && pGuid != nullptr)
            pLink->SetUniqueId(*pGuid);
    }
    CGenerator* apEnds[2] = {nullptr, nullptr};
    for (int nEnd = 0; nEnd < 2; ++nEnd)
    {
        const std::string key = nEnd == 0 ? "SourceGUID" : "TargetGUID";
        auto found = m_mapIdText.find(xml.ReadChildString(key, kUnknownText));
        if (found != m_mapIdText.end())
            apEnds[nEnd] = dynamic_cast<CGenerator*>(found->second);
        // Outside a restore a link joins only generators read in the same operation.
        LumGuid endGuid;
        if (apEnds[nEnd] == nullptr && bInPlace && ReadGuid(xml, key, endGuid))
            apEnds[nEnd] = FindGeneratorById(endGuid);
    }
    // The root generator has no parent generator: a link into it is dropped.
    const bool bIntoRoot = apEnds[1] != nullptr && apEnds[1]->m_pTemplate != nullptr &&
                           apEnds[1]->m_pTemplate->IsTreeRoot();
    if (bIntoRoot)
        LumSysApp::PrintMessage("<warning> A link into the '%s' generator was dropped.\n",
                                apEnds[1]->GetName().c_str());
    if (apEnds[0] == nullptr || apEnds[1] == nullptr || bIntoRoot)
    {
        m_cModel.DeleteObjects({pLink}, false);
        return nullptr;
    }
    pLink->SetSource(apEnds[0]);
    pLink->SetTarget(apEnds[1]);
    apEnds[0]->MarkNodesChanged();
    return pLink;
}

LumPropertyContainer* CTreeDocument::ReadObject(LumMasterXMLInterface& xml, bool bInPlace, bool bKeepIds,
                                                CGenerator* pTarget)
{
    m_bReadFailed = false;
    const std::string element = xml.GetElementName();
    LumGuid guid;
    const bool bHasGuid = ReadGuid(xml, "GUID", guid);

    LumPropertyContainer* pObject = nullptr;
    LumPropertyContainer* pResult = nullptr;
    if (element == "Window")
    {
        LUM_ASSERT(bInPlace);
        pObject = this;
        // The window and the library keep their ids, so that a file saved again is the same.
        if (bKeepIds && bHasGuid)
            pObject->SetUniqueId(guid);
    }
    else if (element == "Assets")
    {
        LUM_ASSERT(bInPlace);
        pObject = m_cModel.m_pAssets;
        if (pObject != nullptr && bKeepIds && bHasGuid)
            pObject->SetUniqueId(guid);
    }
    else if (element == "Fan" && m_cModel.GetFan() != nullptr)
    {
        // The model's one wind object takes the element's settings (and its id).
        pObject = m_cModel.GetFan();
        if (bKeepIds && bHasGuid)
            pObject->SetUniqueId(guid);
    }
    else if (element == "Light" && m_cModel.GetLight() != nullptr)
    {
        pObject = m_cModel.GetLight();
        if (bKeepIds && bHasGuid)
            pObject->SetUniqueId(guid);
    }
    else if (element == "Light" || element == "Fan")
    {
        LumSysApp::PrintMessage("<warning> The %s element was skipped: this build has no such object.\n",
                                element.c_str());
        return nullptr;
    }
    else if (element == "Force")
    {
        if (bInPlace && bHasGuid)
            pObject = FindForceById(guid);
        if (pObject == nullptr)
        {
            pObject = pResult = CreateObjectForElement(xml, element);
            if (pObject != nullptr && bKeepIds && bHasGuid)
                pObject->SetUniqueId(guid);
        }
    }
    else if (element == "CollisionObject")
    {
        if (bInPlace && bHasGuid)
            pObject = FindCollisionObjectById(guid);
        if (pObject == nullptr)
        {
            pObject = pResult = CreateObjectForElement(xml, element);
            if (pObject != nullptr && bKeepIds && bHasGuid)
                pObject->SetUniqueId(guid);
        }
        if (pObject == nullptr)
        {
            LumSysApp::PrintMessage("<warning> A collision object was skipped: this build cannot make one.\n");
            m_bReadFailed = true;
            return nullptr;
        }
    }
    else if (element == "Generator")
    {
        const std::string type = xml.ReadAttributeString("Type", kUnknownText);
        CNode* pTemplate = m_cModel.FindNodeTemplateByName(type);
        if (pTemplate == nullptr)
        {
            LumSysApp::PrintMessage("<warning> A generator of the unknown type [%s] was skipped.\n", type.c_str());
            m_bReadFailed = true;
            return nullptr;
        }
        if (pTarget != nullptr)
        {
            if (pTarget->m_pTemplate == nullptr || pTarget->m_pTemplate->GetTypeName() != type)
                return nullptr;
            pObject = pTarget;
        }
        else
        {
            if (bInPlace && bHasGuid)
                pObject = FindGeneratorById(guid);
            // In a model file an id that an earlier generator took is not taken again: the
            // generator keeps the fresh one it was made with.
            const std::string idText = xml.ReadChildString("GUID", std::string());
            const bool bRepeated = m_bLoadingModelFile && !idText.empty() && m_mapIdText.count(idText) != 0;
            if (pObject == nullptr)
            {
                pObject = pResult = CreateObjectForElement(xml, element);
                if (pObject != nullptr && bKeepIds && bHasGuid && !bRepeated)
                    pObject->SetUniqueId(guid);
            }
            const std::string name = xml.ReadChildString("Name", std::string());
            if (pObject != nullptr && bRepeated)
                LumSysApp::PrintMessage("<warning> Generator [%s] has the id %s of an earlier generator; it takes a "
                                        "new id, and the links and nodes that name %s belong to the earlier one.\n",
                                        name.c_str(), idText.c_str(), idText.c_str());
            else if (pObject != nullptr && m_bLoadingModelFile && !bHasGuid)
                LumSysApp::PrintMessage("<warning> Generator [%s] has no valid id in the file; no link or node can "
                                        "name it.\n",
                                        name.c_str());
        }
        CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
        if (pGenerator == nullptr)
        {
            m_bReadFailed = true;
            return nullptr;
        }
        if (pTarget == nullptr)
        {
            const std::string text = xml.ReadChildString("GUID", std::string());
            if (!text.empty() && m_bLoadingModelFile)
                m_mapIdText.emplace(text, pGenerator);
            else if (!text.empty())
                m_mapIdText[text] = pGenerator;
            pGenerator->SetLevel(xml.ReadChildInt("Level", 1));
        }
    }
    else if (element == "Link")
    {
        pObject = ReadLinkElement(xml, bInPlace, bKeepIds, bHasGuid ? &guid : nullptr, pResult);
        if (pObject == nullptr)
            return nullptr;
    }
    else if (element == "Node")
    {
        bool bCreated = false;
        pObject = ReadNodeElement(xml, bInPlace, bCreated);
        if (pObject == nullptr)
            return nullptr;
        if (bCreated)
            pResult = pObject;
    }
    else
    {
        LumSysApp::PrintMessage("<error>Unknown object [%s] found in XML file.\n", element.c_str());
        m_bReadFailed = true;
        return nullptr;
    }
    if (pObject == nullptr)
    {
        const std::string name = xml.ReadChildString("Name", std::string());
        LumSysApp::PrintMessage("<error> The %s [%s] could not be restored.\n", element.c_str(), name.c_str());
        m_bReadFailed = true;
        return nullptr;
    }

    if (pTarget == nullptr)
    {
        if (CAssets* pAssets = dynamic_cast<CAssets*>(pObject))
        {
            xml.SetBookmark();
            pAssets->ReadXml(xml);
            xml.ReturnToBookmark();
        }
        const std::string name = xml.ReadChildString("Name", kUnknownText);
        if (name != kUnknownText)
            pObject->SetName(name);
        if (LumNode* pSceneNode = dynamic_cast<LumNode*>(pObject))
        {
            if (element != "Window")
            {
                pSceneNode->SetHidden(xml.ReadChildBool("Hidden", false));
                pSceneNode->SetHiddenInherited(xml.ReadChildBool("IsolateHidden", false));
            }
        }
        if (element != "Assets" && xml.GoToChild("Extra"))
        {
            xml.SetBookmark();
            pObject->LoadXml(xml);
            xml.ReturnToBookmark();
            xml.GoToParent();
        }
    }
    m_bSeedRead = false;
    ReadProperties(xml, pObject, pTarget);
    if (m_bLoadingModelFile && pTarget == nullptr && !m_bSeedRead && element == "Generator")
        m_vUnseededGenerators.push_back(pObject->GetName());
    pObject->Refresh();
    return pResult;
}
