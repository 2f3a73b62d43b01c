// Node-level properties: the "Common:" block, one curve property per force record and one
// property per property record of the kind, built while a node is prepared for editing and
// filled from its edits.
#include <mutex>
#include <set>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeChanges.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The dense "Generated", "True", "False" list of Boolean records, shared by all nodes.
const std::vector<std::string>& GeneratedTrueFalse()
{
    static const std::vector<std::string> s_vNames = {"Generated", "True", "False"};
    return s_vNames;
}

// A list of option names with "Generated" before them, as a node-level choice lists them.
struct SGeneratedFirst
{
    // A reference, not a copy: the view is good only while the record's option vector lives, which
    // is enough for one lookup.
    const std::vector<std::string>& m_vOptions;
};
size_t CountOf(const std::vector<std::string>& vNames)
{
    return vNames.size();
}
size_t CountOf(const SGeneratedFirst& list)
{
    return list.m_vOptions.size() + 1;
}
const std::string& NameAt(const std::vector<std::string>& vNames, size_t i)
{
    return vNames[i];
}
// Place 0 is the shared "Generated" string and place i is option i - 1, so two options read as
// three names without a new vector being built.
const std::string& NameAt(const SGeneratedFirst& list, size_t i)
{
    return i == 0 ? GeneratedTrueFalse().front() : list.m_vOptions[i - 1];
}
// Orders stored lists and SGeneratedFirst views by the same rule, name by name and then by length,
// so a list that is the beginning of another comes first. is_transparent lets the set's find take
// a view directly; a vector is built only when the list is new.
struct SNameListLess
{
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        const size_t nA = CountOf(a), nB = CountOf(b);
        for (size_t i = 0; i < nA && i < nB; ++i)
            if (const int c = NameAt(a, i).compare(NameAt(b, i)))
                return c < 0;
        return nA < nB;
    }
};

// "Generated" and then a record's option names, kept once for the program: the nodes of a
// kind point at one list for each record instead of a copy each.
const std::vector<std::string>& GeneratedAndOptions(const std::vector<std::string>& vOptions)
{
    // Held until the return, as both the search and the insertion touch the set. The returned
    // reference stays valid after the unlock, because a std::set does not move its elements and
    // none is erased here.
    static std::mutex s_mutex;
    static std::set<std::vector<std::string>, SNameListLess> s_lists;
    const SGeneratedFirst wanted{vOptions};
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_lists.find(wanted);
    if (it == s_lists.end())
    {
        std::vector<std::string> vNames;
        vNames.reserve(CountOf(wanted));
        for (size_t i = 0; i < CountOf(wanted); ++i)
            vNames.push_back(NameAt(wanted, i));
        it = s_lists.insert(std::move(vNames)).first;
    }
    return *it;
}

} // namespace

// Creates the common block, then the force curves, then the record properties.
// m_apCommonProperties doubles as the mark that this was done, so a second call changes nothing.
// The properties do not get the node's values here; callers follow up with SyncNodeProperties.
void CNode::BuildNodeProperties(PropertyRecordTable& vRecords)
{
    if (m_apCommonProperties)
        return;
    m_apCommonProperties = std::make_unique<std::array<LumProperty*, COMMON_PROPERTY_COUNT>>();
    m_apCommonProperties->fill(nullptr);
    // Creation order: the clear action first, "Forces:Allow forces" last.
    static const int kCreationOrder[COMMON_PROPERTY_COUNT] = {
        PROP_CLEAR_EDITS, PROP_POSITION, PROP_ROTATION, PROP_SIZE_SCALAR, PROP_NUM_CHILDREN, PROP_X, PROP_Y, PROP_Z,
        PROP_SINK, PROP_ANCHOR_X, PROP_ANCHOR_Y, PROP_ANCHOR_Z, PROP_ANCHOR_AXIS_X, PROP_ANCHOR_AXIS_Y,
        PROP_ANCHOR_AXIS_Z, PROP_ANCHOR_ANGLE, PROP_ALLOW_FORCES};
    for (int nEntry : kCreationOrder)
    {
        // The type chosen here has to agree with the setter that SyncNodeProperties uses for the
        // same entry: SetBool, SetInt or SetFloat.
        int32_t nType = LUM_PROPERTY_REAL;
        if (nEntry == PROP_CLEAR_EDITS || nEntry == PROP_ALLOW_FORCES)
            nType = LUM_PROPERTY_BOOLEAN;
        else if (nEntry == PROP_NUM_CHILDREN)
            nType = LUM_PROPERTY_INTEGER;
        (*m_apCommonProperties)[nEntry] = CreateProperty(kCommonPropertyNames[nEntry], nType, false);
    }

    for (SForceProperty& record : m_vForceProperties)
        CreateForceProperty(record);

    const std::vector<int>& vOrder = GetPropertyOrder();
    if (vOrder.size() != vRecords.size())
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - %s]Property order vector does not match property record "
                                "vector - no properties added.\n",
                                GetName().c_str());
        return;
    }
    // A node that already has a value array keeps it. Otherwise it gets one of its own, with one
    // element per record, so that value r and record r share an index.
    if (m_pValues == nullptr && !vRecords.empty())
    {
        m_pOwnedValues = std::make_unique<SNodeValue[]>(vRecords.size());
        m_pValues = m_pOwnedValues.get();
    }
    // Indexed by record, not by place in the display order. A slot stays null when the creation of
    // its property added nothing.
    m_vRecordProperties.assign(vRecords.size(), nullptr);
    for (size_t nPosition = 0; nPosition < vOrder.size(); ++nPosition)
    {
        // With the order {2, 0, 1}, record 2 is created first and gets index 0, record 0 gets 1
        // and record 1 gets 2.
        const int r = vOrder[nPosition];
        if (r < 0 || static_cast<size_t>(r) >= vRecords.size())
            continue;
        // The record's place within the record block, the same for every node of the class
        // whatever the number of force properties before it.
        vRecords[r].m_nNodePropertyIndex = static_cast<int32_t>(nPosition);
        // CreateNodeProperty returns nothing, so the new property is found by position: if 20
        // existed before the call, it is GetProperty(20). This relies on new properties being
        // appended and on a record's main property being added before any that belong to it.
        const int nBefore = GetPropertyCount();
        CreateNodeProperty(&m_pValues[r], vRecords[r]);
        if (GetPropertyCount() > nBefore)
            m_vRecordProperties[r] = GetProperty(nBefore);
    }
    m_ucModelFlags |= MODEL_HAS_PROPERTIES;
}

// Tests the record's traits in a fixed order: curve, Boolean, material list, then everything else.
// A curve record is therefore settled before its m_nType is looked at. The value argument is not
// used here.
void CNode::CreateNodeProperty(SNodeValue*, const SPropertyRecord& record)
{
    if (record.m_bCurve)
    {
        if (CSplineProperty* pCurve = CreateCurveProperty(record.m_sPath))
            pCurve->m_bHasValue = record.m_bShowValue;
        return;
    }
    if (record.m_nType == LUM_PROPERTY_BOOLEAN)
    {
        if (record.m_bPlainBoolean)
        {
            CreateProperty(record.m_sPath, LUM_PROPERTY_BOOLEAN, false);
            return;
        }
        // A choice of three does not fit a Boolean, so the property is an integer with named
        // options.
        if (LumProperty* pProperty = CreateProperty(record.m_sPath, LUM_PROPERTY_INTEGER, false))
            pProperty->SetOptions(GeneratedTrueFalse(), {});
        return;
    }
    if (record.m_bMaterialList)
    {
        // The order of the columns matters to the setters below: SetNodeGeometry writes column 0,
        // so Geometry has to come first when present. Material then moves to column 1, and a Mesh
        // column follows it.
        std::vector<std::string> vTemplates;
        if (record.m_bGeometryColumn)
            vTemplates.push_back(":%d:Geometry");
        vTemplates.push_back(":%d:Material");
        if (record.m_bMeshColumn)
            vTemplates.push_back(":%d:Mesh");
        const std::vector<int32_t> vTypes(vTemplates.size(), LUM_PROPERTY_INTEGER);
        // The first row is added at once, which gives SetNodeMaterial and SetNodeGeometry a row 0
        // to write to.
        if (LumMultiProperty* pMulti = CreateMultiProperty(record.m_sPath, vTemplates, vTypes, false))
            pMulti->AddRow();
        return;
    }
    LumProperty* pProperty = CreateProperty(record.m_sPath, record.m_nType, false);
    if (pProperty != nullptr && record.m_nType == LUM_PROPERTY_INTEGER && !record.m_vOptionNames.empty())
    {
        if (record.m_bPlainEnumeration)
        {
            // The kind's table outlives its nodes.
            pProperty->ShareOptions(record.m_vOptionNames);
        }
        else
        {
            // Sharing needs a list that outlasts the property; GeneratedAndOptions never drops
            // one.
            pProperty->ShareOptions(GeneratedAndOptions(record.m_vOptionNames));
        }
    }
}

// Copies the node's state into its properties: the common offsets, then the record values, then
// the column states. The changed mark is cleared after each write, so that filling a property is
// not taken for an edit. Properties that do not exist are passed over.
void CNode::SyncNodeProperties(const PropertyRecordTable& vRecords)
{
    const CNodeColumns* pColumns = ColumnsOf(this);
    if (m_apCommonProperties)
    {
        // Indexed by property entry, so it has to follow the order of the PROP_ values. An entry
        // of -1 has no common offset behind it, and the loop must deal with such an entry before
        // it gets to the table.
        static const int kValueOfEntry[COMMON_PROPERTY_COUNT] = {
            COMMON_POSITION, COMMON_ROTATION, COMMON_SIZE_SCALAR, COMMON_NUM_CHILDREN, -1, COMMON_X, COMMON_Y,
            COMMON_Z, COMMON_SINK, -1, COMMON_ANCHOR_X, COMMON_ANCHOR_Y, COMMON_ANCHOR_Z, COMMON_ANCHOR_AXIS_X,
            COMMON_ANCHOR_AXIS_Y, COMMON_ANCHOR_AXIS_Z, COMMON_ANCHOR_ANGLE};
        for (int nEntry = 0; nEntry < COMMON_PROPERTY_COUNT; ++nEntry)
        {
            LumProperty* pProperty = (*m_apCommonProperties)[nEntry];
            if (pProperty == nullptr || nEntry == PROP_CLEAR_EDITS)
                continue;
            if (nEntry == PROP_ALLOW_FORCES)
                pProperty->SetBool(AllowsForces());
            else if (nEntry == PROP_NUM_CHILDREN)
                pProperty->SetInt(GetCommonOffsetInt(COMMON_NUM_CHILDREN));
            else
                pProperty->SetFloat(GetCommonOffset(kValueOfEntry[nEntry]));
            pProperty->SetChanged(false);
        }
    }
    if (m_pValues != nullptr)
    {
        for (size_t r = 0; r < vRecords.size(); ++r)
        {
            LumProperty* pProperty = GetEditProperty(static_cast<int>(r));
            if (pProperty == nullptr)
                continue;
            const int nColumn = vRecords[r].m_nColumnOverrideIndex;
            // 0 means no override, which is also the answer for a record without a column or a
            // kind without columns. An override of 5 is passed on as true and 5.
            const int32_t nOverride =
                nColumn == -1 || pColumns == nullptr ? 0 : pColumns->GetOverride(*this, nColumn);
            m_pValues[r].ApplyToProperty(vRecords[r], pProperty, m_vEdits, nOverride != 0, nOverride);
            pProperty->SetChanged(false);
            // The children of a multi property carry changed marks of their own, which have to be
            // cleared one by one.
            if (pProperty->IsMulti())
            {
                for (LumProperty* pChild : static_cast<LumMultiProperty*>(pProperty)->GetAllChildren())
                    pChild->SetChanged(false);
            }
        }
    }
    // Comes last, so the columns work on properties that already hold this node's values.
    if (pColumns != nullptr)
        pColumns->UpdatePropertyStates(*this);
}

// Deletes every property of the node, not just the record block, and then drops each pointer that
// would otherwise dangle. The value array and the edits are left alone, so BuildNodeProperties and
// SyncNodeProperties can bring the properties back later.
void CNode::RemoveNodeProperties()
{
    // Takes the last property each time, so the positions of those still waiting do not shift.
    while (GetPropertyCount() > 0)
        DeleteProperty(GetProperty(GetPropertyCount() - 1));
    for (SForceProperty& record : m_vForceProperties)
        record.m_pProperty = nullptr;
    // Also lets BuildNodeProperties run again, since it returns early while this is set.
    m_apCommonProperties.reset();
    m_vRecordProperties.clear();
    m_ucModelFlags &= ~MODEL_HAS_PROPERTIES;
}

void CNode::RefreshNodeProperties()
{
    // The flag stays up until Refresh has returned, so whatever runs in between can tell that a
    // selection is being applied. An early return added in the middle would have to clear it too.
    m_ucStateFlags |= STATE_APPLYING_SELECTION;
    // A node without values builds nothing, and one that already has its properties keeps them;
    // the asset options below are refreshed in either case.
    if (GetValueCount() > 0 && !m_apCommonProperties)
    {
        BuildNodeProperties(GetPropertyRecords());
        SyncNodeProperties(GetPropertyRecords());
    }
    RefreshAssetOptions(false);
    if (m_pHandDrawn)
        HandDrawingOrDefault(*this).CreateControlPoints(*this);
    Refresh();
    m_ucStateFlags &= ~STATE_APPLYING_SELECTION;
}

// ---------------------------------------------------------------------------------------------
// Asset choices

void CNode::RefreshAssetOptions(bool bRecursive)
{
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - %s]Failed to get assets.\n", GetName().c_str());
        return;
    }
    // The lists are fetched once and handed down by reference, so a recursive refresh does not ask
    // the model again for each descendant.
    AssetChoiceList vMaterials, vDisplacements, vMeshes;
    pModel->GetAssetChoices(vMaterials, vDisplacements, vMeshes);
    RefreshMaterialOptions(vMaterials, bRecursive);
    RefreshDisplacementOptions(vDisplacements, bRecursive);
    RefreshMeshOptions(vMeshes, bRecursive);
}

namespace {

// Visits direct children only; the callers go deeper by calling themselves from fn. The IsNode
// test is what makes the cast valid, and nodes below a child that is not a node are not reached.
// fn must not add or remove children while the list is being walked.
template <typename Fn>
void ForEachChildNode(const LumDisplayObject& object, Fn&& fn)
{
    for (LumDisplayObject* pChild : object.GetChildList())
    {
        if (pChild != nullptr && pChild->IsNode())
            fn(*static_cast<CNode*>(pChild));
    }
}

} // namespace

void CNode::RefreshMaterialOptions(const AssetChoiceList& vMaterials, bool bRecursive)
{
    const PropertyRecordTable& vRecords = GetPropertyRecords();
    // Worked out anew for each node of the recursion: a child may inherit because of its kind, or
    // because it is the template of its own generator.
    const bool bAllowInherit = HasKindFlag(NODE_KIND_INHERITED_MATERIAL) || (m_pGenerator != nullptr && m_pGenerator->m_pTemplate == this);
    for (size_t r = 0; r < vRecords.size(); ++r)
    {
        if (vRecords[r].m_bMaterialList)
            FillMaterialOptions(GetEditProperty(static_cast<int>(r)), vRecords[r], vMaterials, bAllowInherit);
    }
    if (bRecursive)
        ForEachChildNode(*this, [&](CNode& child) { child.RefreshMaterialOptions(vMaterials, true); });
}

void CNode::RefreshDisplacementOptions(const AssetChoiceList& vDisplacements, bool bRecursive)
{
    const PropertyRecordTable& vRecords = GetPropertyRecords();
    for (size_t r = 0; r < vRecords.size(); ++r)
    {
        // Chosen by its own flag, so a displacement source need not be a material list, unlike the
        // records that RefreshMeshOptions fills.
        if (vRecords[r].m_bDisplacementSource)
            FillDisplacementOptions(GetEditProperty(static_cast<int>(r)), vRecords[r], vDisplacements);
    }
    if (bRecursive)
        ForEachChildNode(*this, [&](CNode& child) { child.RefreshDisplacementOptions(vDisplacements, true); });
}

// The node's own hook runs before those of its children. A kind without hooks does nothing itself,
// but the walk still goes on below it.
void CNode::OnMasksChanged(bool bRecursive)
{
    if (const CNodeChanges* pChanges = GetKind().m_pChanges)
        pChanges->OnMasksChanged(*this);
    if (bRecursive)
        ForEachChildNode(*this, [](CNode& child) { child.OnMasksChanged(true); });
}

void CNode::RefreshMeshOptions(const AssetChoiceList& vMeshes, bool bRecursive)
{
    const PropertyRecordTable& vRecords = GetPropertyRecords();
    for (size_t r = 0; r < vRecords.size(); ++r)
    {
        const SPropertyRecord& record = vRecords[r];
        // Geometry and Mesh columns are created only within a material list, so other records have
        // nothing to fill.
        if (!record.m_bMaterialList)
            continue;
        if (record.m_bGeometryColumn)
            FillGeometryOptions(GetEditProperty(static_cast<int>(r)), record, vMeshes);
        else if (record.m_bMeshColumn)
            FillMeshOptions(GetEditProperty(static_cast<int>(r)), record, vMeshes);
    }
    if (bRecursive)
        ForEachChildNode(*this, [&](CNode& child) { child.RefreshMeshOptions(vMeshes, true); });
}

// ---------------------------------------------------------------------------------------------
// Setting node-level properties from outside the property bar

void CNode::SetNodeMaterial(int32_t nValue, int nRecord)
{
    if (m_pValues == nullptr || GetNodeValue(nRecord) == nullptr)
        return;
    // Properties may not exist yet when the call comes from outside the property bar. They are
    // built and at once filled with the node's present values, so that the single write below does
    // not leave the others without them. They remain after the call.
    if (!m_apCommonProperties)
    {
        BuildNodeProperties(GetPropertyRecords());
        SyncNodeProperties(GetPropertyRecords());
    }
    LumProperty* pProperty = GetEditProperty(nRecord);
    if (pProperty == nullptr || !pProperty->IsMulti())
        return;
    const SPropertyRecord& record = GetPropertyRecords()[nRecord];
    // Writes row 0 only. The column is asked of the record because a Geometry column moves
    // Material from 0 to 1.
    if (LumProperty* pMaterial = static_cast<LumMultiProperty*>(pProperty)->GetChild(0, record.MaterialColumn()))
        pMaterial->SetInt(nValue);
    Invalidate();
    Refresh();
}

// Writes column 0 of row 0, so nRecord has to name a record with m_bGeometryColumn; in a list
// without that column, place 0 is Material. A record that is not a multi property is left
// unchanged, without a redraw.
void CNode::SetNodeGeometry(int32_t nValue, int nRecord)
{
    if (m_pValues == nullptr || nRecord < 0 || GetNodeValue(nRecord) == nullptr)
        return;
    if (!m_apCommonProperties)
    {
        BuildNodeProperties(GetPropertyRecords());
        SyncNodeProperties(GetPropertyRecords());
    }
    LumProperty* pProperty = GetEditProperty(nRecord);
    if (pProperty == nullptr || !pProperty->IsMulti())
        return;
    if (LumProperty* pGeometry = static_cast<LumMultiProperty*>(pProperty)->GetChild(0, 0))
        pGeometry->SetInt(nValue);
    Invalidate();
    Refresh();
}

// nValue goes into the property as it is, with no range test or shift. For an enumeration that is
// not plain, the list begins with "Generated", so the record's option 0 stands in place 1.
void CNode::SetNodeEnumValue(int32_t nValue, int nRecord)
{
    if (m_pValues == nullptr || GetNodeValue(nRecord) == nullptr)
        return;
    if (!m_apCommonProperties)
    {
        BuildNodeProperties(GetPropertyRecords());
        SyncNodeProperties(GetPropertyRecords());
    }
    if (LumProperty* pProperty = GetEditProperty(nRecord))
        pProperty->SetInt(nValue);
    Invalidate();
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Curve properties

CSplineProperty* CNode::CreateCurveProperty(const std::string& path)
{
    CSplineProperty* pCurve = new CSplineProperty(path, this);
    // Node-level curve properties live while the node is edited; their edits are saved instead.
    pCurve->SetSavedWithObject(false);
    // A curve that could not be added is disposed of here and the caller gets null.
    // CreateNodeProperty then adds nothing, and the record's slot in m_vRecordProperties stays
    // null.
    if (!AddProperty(pCurve))
    {
        DeleteProperty(pCurve);
        return nullptr;
    }
    return pCurve;
}

// Pairs the two properties by name and leaves the target as it was if either node or either
// property is missing. Two curves are copied part by part; any other pair goes through the raw
// value.
void CNode::CopyCurveValue(CNode* pSource, CNode* pTarget, const std::string& propertyName)
{
    if (pSource == nullptr || pTarget == nullptr)
        return;
    LumProperty* pFrom = pSource->FindProperty(propertyName);
    LumProperty* pTo = pTarget->FindProperty(propertyName);
    if (pFrom == nullptr || pTo == nullptr)
        return;
    if (pFrom->IsCurve() && pTo->IsCurve())
    {
        CSplineProperty& from = *static_cast<CSplineProperty*>(pFrom);
        CSplineProperty& to = *static_cast<CSplineProperty*>(pTo);
        // Compared first, so OnEdited reports the value, and below it the variance, only when it
        // differs.
        if (to.m_fValue != from.m_fValue)
        {
            to.m_fValue = from.m_fValue;
            to.OnEdited();
        }
        if (to.m_fVariance != from.m_fVariance)
        {
            to.m_fVariance = from.m_fVariance;
            to.OnEdited();
        }
        to.m_vecParentCurves = from.m_vecParentCurves;
        // The parent curves have just been replaced; with no profile curve to set, OnEdited is
        // called directly to report that.
        if (from.m_pProfileCurve != nullptr)
            to.SetCurve(*from.m_pProfileCurve);
        else
            to.OnEdited();
        return;
    }
    pTo->SetRawValue(pFrom->GetRawValue());
}

// Takes over only the enabled state from the generator's curve of the same name; the node's own
// value, variance and profile are not touched. Records without a property, as RemoveNodeProperties
// leaves them, are passed over.
void CNode::SyncForceCurveStates()
{
    if (m_pGenerator == nullptr)
        return;
    for (SForceProperty& record : m_vForceProperties)
    {
        if (record.m_pProperty == nullptr)
            continue;
        LumProperty* pGeneratorProperty = m_pGenerator->FindProperty(record.m_pProperty->GetName());
        if (pGeneratorProperty == nullptr || !pGeneratorProperty->IsCurve())
            continue;
        record.m_pProperty->m_bEnabled = static_cast<CSplineProperty*>(pGeneratorProperty)->m_bEnabled;
        record.m_pProperty->OnEdited();
    }
}

// Works through the "Forces:Allow forces" property, so it has no effect when GetCommonProperty
// returns none.
void CNode::DisableForces()
{
    if (LumProperty* pAllow = GetCommonProperty(PROP_ALLOW_FORCES))
        pAllow->SetBool(false);
}
