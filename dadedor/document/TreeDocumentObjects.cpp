// Object elements: the header of model files and snapshots, and the one element form in which
// every model object is written and read back.
#include <cstring>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/property_ui/SplineProperty.h"
#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

const char* const kVersionText = "8.4.0";
const char* const kEditionText = "Linux";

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

bool CTreeDocument::WriteObject(LumMasterXMLInterface& xml, LumPropertyContainer* pObject)
{
    if (pObject == nullptr || !xml.IsValid())
        return false;
    CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
    CLink* pLink = dynamic_cast<CLink*>(pObject);
    CNode* pNode = dynamic_cast<CNode*>(pObject);
    CAssets* pAssets = dynamic_cast<CAssets*>(pObject);
    const bool bWindow = (pObject == this);

    bool bEntered = false;
    if (bWindow)
        bEntered = xml.GoToTop() && xml.AddChild("Window");
    else if (pAssets != nullptr)
        bEntered = xml.GoToTop() && xml.AddChild("Assets");
    else if (pGenerator != nullptr)
        bEntered = EnterGroup(xml, "Generators") && xml.AddChild("Generator");
    else if (pLink != nullptr)
        bEntered = EnterGroup(xml, "Links") && xml.AddChild("Link");
    else if (pNode != nullptr)
        bEntered = EnterGroup(xml, "Nodes") && xml.AddChild("Node");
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
        xml.WriteChildInt("Level", pGenerator->GetLevel());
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
        pAssets->WriteXml(xml, m_bCopyAssets, false);
    }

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
    WriteProperties(xml, pObject);
    xml.GoToTop();
    return true;
}

void CTreeDocument::WriteProperties(LumMasterXMLInterface& xml, LumPropertyContainer* pObject)
{
    xml.AddChild("Properties");
    LumSysApp* pApp = LumSysApp::GetInstance();
    for (int i = 0; i < pObject->GetPropertyCount(); ++i)
    {
        LumProperty* pProperty = pObject->GetProperty(i);
        if (pProperty == nullptr || !pProperty->IsSavedWithObject() || pObject->IsActionProperty(pProperty))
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
        xml.WriteChildString("Name", pProperty->GetName());
        if (LumMultiProperty* pMulti = dynamic_cast<LumMultiProperty*>(pProperty))
            xml.WriteChildInt("MultiPropertyChildren", pMulti->GetRowCount());
        switch (pProperty->GetType())
        {
        case LUM_PROPERTY_BOOLEAN:
            xml.WriteChildBool("Value", pProperty->GetRawValue().m_ucBool != 0);
            break;
        case LUM_PROPERTY_INTEGER:
            xml.WriteChildInt("Value", pProperty->GetInt());
            break;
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

void CTreeDocument::ReadProperties(LumMasterXMLInterface& xml, LumPropertyContainer* pObject)
{
    if (!xml.GoToChild("Properties"))
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (xml.GoToFirstChild())
    {
        do
        {
            const std::string element = xml.GetElementName();
            if (element != "Property" && element != "SplineProperty")
                continue;
            const std::string name = xml.ReadChildString("Name", kUnknownText);
            LumProperty* pProperty = pObject->FindProperty(name);
            if (pProperty == nullptr || !pProperty->IsSavedWithObject())
                continue;
            if (element == "SplineProperty")
            {
                if (CSplineProperty* pSpline = dynamic_cast<CSplineProperty*>(pProperty))
                    pSpline->ReadXml(xml);
                continue;
            }
            switch (pProperty->GetType())
            {
            case LUM_PROPERTY_BOOLEAN:
                pProperty->SetBool(xml.ReadChildBool("Value", pProperty->GetRawValue().m_ucBool != 0));
                break;
            case LUM_PROPERTY_INTEGER:
                pProperty->SetInt(xml.ReadChildInt("Value", pProperty->GetInt()));
                break;
            case LUM_PROPERTY_REAL:
                pProperty->SetFloat(xml.ReadChildDouble("Value", pProperty->GetFloat()));
                break;
            case LUM_PROPERTY_STRING:
            {
                const std::string text = xml.ReadChildString("Value", kUnknownText);
                if (text != kUnknownText)
                    pProperty->SetString(text);
                break;
            }
            case LUM_PROPERTY_FILENAME:
            case LUM_PROPERTY_FOLDER:
            {
                // No value stands for an empty path.
                const std::string text = xml.ReadChildString("Value", std::string());
                pProperty->SetString(text.empty() || pApp == nullptr ? text : pApp->MakeAbsolutePath(text));
                break;
            }
            case LUM_PROPERTY_COLOR:
            {
                const std::string text = xml.ReadChildString("Value", kUnknownText);
                if (text != kUnknownText)
                    pProperty->SetRawInt(static_cast<int32_t>(ParseColorText(text)));
                break;
            }
            default:
                break;
            }
        } while (xml.GoToNextSibling());
        xml.GoToParent();
    }
    xml.GoToParent();
}

LumPropertyContainer* CTreeDocument::CreateObjectForElement(LumMasterXMLInterface& xml, const std::string& element)
{
    if (element == "Generator")
    {
        CNode* pTemplate = m_cModel.FindNodeTemplateByName(xml.ReadAttributeString("Type", kUnknownText));
        return pTemplate != nullptr ? ObjectManager::CreateGenerator(&m_cModel, pTemplate) : nullptr;
    }
    if (element == "Link")
    {
        CLink* pLink = new CLink(&m_cModel);
        m_cModel.AddLink(pLink);
        return pLink;
    }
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

LumPropertyContainer* CTreeDocument::ReadObject(LumMasterXMLInterface& xml, bool bInPlace)
{
    m_bReadFailed = false;
    const std::string element = xml.GetElementName();
    LumGuid guid;
    const bool bHasGuid = ReadGuid(xml, "GUID", guid);

    LumPropertyContainer* pExisting = nullptr;
    if (element == "Window")
        pExisting = this;
    else if (element == "Assets")
        pExisting = m_cModel.m_pAssets;
    else if (element == "Generator")
        pExisting = bHasGuid ? FindGeneratorById(guid) : nullptr;
    else if (element == "Link")
        pExisting = bHasGuid ? FindLinkById(guid) : nullptr;
    else if (element == "Node")
        pExisting = bHasGuid ? FindNodeById(guid) : nullptr;
    else
    {
        LumSysApp::PrintMessage("<warning> Unknown element [%s] was skipped.\n", element.c_str());
        m_bReadFailed = true;
        return nullptr;
    }

    LumPropertyContainer* pTarget = nullptr;
    LumPropertyContainer* pResult = nullptr;
    if (bInPlace && pExisting != nullptr)
        pTarget = pExisting;
    else if (element == "Window" || element == "Assets")
        pTarget = pExisting;
    else
    {
        pTarget = CreateObjectForElement(xml, element);
        pResult = pTarget;
    }
    if (pTarget == nullptr)
    {
        const std::string name = xml.ReadChildString("Name", std::string());
        LumSysApp::PrintMessage("<error> The %s [%s] could not be restored.\n", element.c_str(), name.c_str());
        m_bReadFailed = true;
        return nullptr;
    }
    if (element == "Generator" && bHasGuid)
        m_mapIdText[xml.ReadChildString("GUID", std::string())] = pTarget;

    // The kind's leading items.
    if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pTarget))
        pGenerator->SetLevel(xml.ReadChildInt("Level", pGenerator->GetLevel()));
    if (CLink* pLink = dynamic_cast<CLink*>(pTarget))
    {
        for (int nEnd = 0; nEnd < 2; ++nEnd)
        {
            const std::string key = nEnd == 0 ? "SourceGUID" : "TargetGUID";
            CGenerator* pEnd = nullptr;
            auto found = m_mapIdText.find(xml.ReadChildString(key, kUnknownText));
            if (found != m_mapIdText.end())
                pEnd = dynamic_cast<CGenerator*>(found->second);
            // New objects connect only to generators read in the same operation.
            LumGuid endGuid;
            if (pEnd == nullptr && bInPlace && ReadGuid(xml, key, endGuid))
                pEnd = FindGeneratorById(endGuid);
            if (nEnd == 0)
                pLink->SetSource(pEnd);
            else
                pLink->SetTarget(pEnd);
        }
        if (pResult != nullptr && !bInPlace && (pLink->GetSource() == nullptr || pLink->GetTarget() == nullptr))
        {
            // A new link whose ends were not both read is dropped again.
            m_cModel.DeleteObjects({pLink}, false);
            return nullptr;
        }
    }
    if (CAssets* pAssets = dynamic_cast<CAssets*>(pTarget))
        pAssets->ReadXml(xml);

    const std::string name = xml.ReadChildString("Name", kUnknownText);
    if (name != kUnknownText)
        pTarget->SetName(name);
    if (LumNode* pSceneNode = dynamic_cast<LumNode*>(pTarget))
    {
        if (element != "Window")
            pSceneNode->SetHidden(xml.ReadChildBool("Hidden", pSceneNode->IsHiddenSelf()));
        pSceneNode->SetHiddenInherited(xml.ReadChildBool("IsolateHidden", pSceneNode->IsHiddenInherited()));
    }
    if (element != "Assets" && xml.GoToChild("Extra"))
    {
        xml.SetBookmark();
        pTarget->LoadXml(xml);
        xml.ReturnToBookmark();
        xml.GoToParent();
    }
    ReadProperties(xml, pTarget);
    return pResult;
}
