// The generator's property table: the mode and the algorithms' properties, the shared
// generation properties, the properties made from the template's records, the seeds, and
// the test that decides which of them the property bar shows.
#include <cfloat>
#include <cmath>
#include <memory>

#include "dadedor/generation/GenerationAlgorithm.h"
#include "dadedor/generation/GenerationAlgorithms.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumSaturate.h"

namespace {

const char* const kNoTemplateMessage =
    "<error>[INTERNAL ERROR - '%s']No template node, computing for this generator disabled.\n";

// Seed value from a table entry: its integer part times 2^31.
int32_t TableSeed(float fValue)
{
    // The product is formed in double because 1.0 would give 2147483648, one past the largest
    // int32_t, and a plain cast of that is undefined. A value of 0.5 gives 1073741824.
    return LumSaturateInt(static_cast<double>(fValue) * 2147483648.0);
}

bool BeginsWith(const std::string& text, const char* pszPrefix)
{
    // A text shorter than the prefix compares unequal, so it yields false without a length test of
    // its own.
    return text.compare(0, std::char_traits<char>::length(pszPrefix), pszPrefix) == 0;
}

// A curve made here takes its preset at once: the one EnsureListCurve or EnsureCurve would
// give it first is replaced anyway. Preset 0 keeps a curve that has points, so it goes the
// long way.
void SetParentCurve(CSplineProperty* p, int nPreset)
{
    // Only the first parent curve takes the preset; further curves in the list keep their shape.
    // The index 0 used at the end relies on the list being non-empty after either branch.
    p->m_bHasParentCurves = true;
    if (nPreset != 0 && p->m_vecParentCurves.empty())
        p->m_vecParentCurves.emplace_back();
    else
        p->EnsureListCurve();
    p->m_vecParentCurves[0].SetPreset(nPreset);
}

// The curve is made and given its preset even when bOn is false, as for the clip, rotation and
// position properties. Only the flag tells whether the profile curve is in use, so a later switch
// of the flag finds a curve in place.
void SetProfileCurve(CSplineProperty* p, int nPreset, bool bOn)
{
    if (nPreset != 0 && !p->m_pProfileCurve)
        p->m_pProfileCurve = std::make_unique<LumBezierSpline>();
    else
        p->EnsureCurve();
    p->m_pProfileCurve->SetPreset(nPreset);
    p->m_bHasProfileCurve = bOn;
}

} // namespace

// Until a table has been shared this returns one static empty vector, so callers can loop over the
// result or ask its size without testing for null.
const std::vector<SPropertyRecord>& CGenerator::CRecordTable::Get() const
{
    static const std::vector<SPropertyRecord> s_vNone;
    return m_pTable != nullptr ? *m_pTable : s_vNone;
}

// Copy on write: the first call copies the whole shared table into m_vOwn and points the table
// there, later calls change that copy directly. The shared table, which other generators of the
// same kind may be using, thus stays as it was. The index is not checked, so i must be below the
// table's size.
SPropertyRecord& CGenerator::CRecordTable::Own(size_t i)
{
    if (m_pTable != &m_vOwn)
    {
        m_vOwn = Get();
        m_pTable = &m_vOwn;
    }
    return m_vOwn[i];
}

// ---------------------------------------------------------------------------------------------
// Registration

void CGenerator::RegisterModeAndAlgorithms()
{
    m_pModeProperty = CreateProperty(LumSharedName{"Generation:Mode"}, LUM_PROPERTY_INTEGER, true);
    // The list is static because ShareOptions is handed a list that outlives the property; a local
    // vector would be gone when this method returns.
    static const std::vector<std::string> s_vModes = {
        "Classic",    "Proportional", "Proportional steps", "Absolute", "Absolute steps",
        "Phyllotaxy", "Interval",     "Bifurcation",        "Flood",    "Parent"};
    if (m_pModeProperty != nullptr)
        m_pModeProperty->ShareOptions(s_vModes);
    for (int nMode = 0; nMode < kAlgorithmCount; ++nMode)
        m_apAlgorithms[nMode] = CreateGenerationAlgorithm(nMode, this);
    // This is a second loop, so every algorithm object exists before the first one registers its
    // properties. A mode without an algorithm leaves a null entry, which is skipped here and in
    // IsPropertyShown.
    for (CGenerationAlgorithm* pAlgorithm : m_apAlgorithms)
    {
        if (pAlgorithm != nullptr)
            pAlgorithm->RegisterProperties();
    }
    m_pAnchorsProperty = CreateProperty(LumSharedName{"Generation:Anchors"}, LUM_PROPERTY_INTEGER, true);
    static const std::vector<std::string> s_vAnchors = {"All anchors", "1", "2", "3", "4", "5"};
    if (m_pAnchorsProperty != nullptr)
        m_pAnchorsProperty->ShareOptions(s_vAnchors);
}

void CGenerator::RegisterSharedProperties()
{
    // Makes one curve property under pszName and, where given, stores pszAlias as its default
    // string; "Generation:First" for example gets "Generation:Shared:Boundaries:First". A null
    // result is possible, so the members filled from it are tested before use in
    // ApplySharedSettings.
    const auto Curve = [this](const char* pszName, const char* pszAlias) -> CSplineProperty* {
        auto* pProperty = new CSplineProperty(LumSharedName{pszName}, this);
        // When AddProperty refuses the property it is still ours, so it has to be deleted here.
        if (!AddProperty(pProperty))
        {
            DeleteProperty(pProperty);
            return nullptr;
        }
        if (pszAlias != nullptr)
            pProperty->ShareDefaultString(CGenerationAlgorithm::KeptText(pszAlias));
        return pProperty;
    };
    m_pActiveProperty = Curve("Generation:Shared:Active", nullptr);
    m_pFirstProperty = Curve("Generation:First", "Generation:Shared:Boundaries:First");
    m_pLastProperty = Curve("Generation:Last", "Generation:Shared:Boundaries:Last");
    m_pClipProperty = Curve("Generation:Shared:Boundaries:Clip", nullptr);
    m_pRotationProperty = Curve("Generation:Shared:Rotation", nullptr);
    m_pPositionProperty = Curve("Generation:Shared:Position", nullptr);
    m_pSizeScalarProperty = Curve("Generation:Size scalar", "Generation:Shared:Size scalar");
    m_pSinkProperty = Curve("Generation:Sink", "Generation:Shared:Sink");
    m_pPruningProperty = Curve("Generation:Pruning", "Generation:Shared:Pruning");
    m_pExtendParentProperty = CreateProperty(LumSharedName{"Generation:Shared:Extend parent"}, LUM_PROPERTY_INTEGER,
                                             true);
    static const std::vector<std::string> s_vExtendParent = {"None",   "Any", "Split 1",     "Split 2",
                                                             "Skinny", "Fat", "Breaks only", "Bottom"};
    if (m_pExtendParentProperty != nullptr)
        m_pExtendParentProperty->ShareOptions(s_vExtendParent);
    m_pKnockoutProperty = Curve("Generation:Knockout", "Generation:Shared:Knockout:Amount");
    m_pResolutionProperty = Curve("Generation:Resolution", "Generation:Shared:Knockout:+ Resolution");
    m_pProximityRangeProperty = Curve("Generation:Shared:Knockout:Proximity:Range", nullptr);
    m_pProximityWeightProperty = Curve("Generation:Shared:Knockout:Proximity:Weight", nullptr);
    m_pIncludeContainersProperty = CreateProperty(LumSharedName{"Generation:Shared:Force Mesh Containers:Include"},
                                                  LUM_PROPERTY_STRING, true);
    m_pExcludeContainersProperty = CreateProperty(LumSharedName{"Generation:Shared:Force Mesh Containers:Exclude"},
                                                  LUM_PROPERTY_STRING, true);
    m_pMasksProperty = CreateMultiPropertyByPath("Generation:Masks", LUM_PROPERTY_INTEGER, true);
    m_pAllowForcesProperty = CreateProperty(LumSharedName{"Forces:Allow forces"}, LUM_PROPERTY_BOOLEAN, true);
}

// Needs a template and an m_vSlotSeeds that already has its size: RegisterTemplateProperties sets
// up both before calling this.
void CGenerator::CreateSeedProperties()
{
    m_pGenerationSeedProperty = CreateProperty(LumSharedName{"Random Seeds:Generation"}, LUM_PROPERTY_INTEGER, true);
    m_pForcesSeedProperty = CreateProperty(LumSharedName{"Random Seeds:Forces"}, LUM_PROPERTY_INTEGER, true);
    const std::vector<std::string>& vNames = m_pTemplate->GetSeedSlots();
    // Slot i of the template's names belongs to entry i of m_vSlotSeeds. The same index goes to
    // IsSeedVisible later, so the two lists must stay in step.
    for (size_t i = 0; i < vNames.size() && i < m_vSlotSeeds.size(); ++i)
        m_vSlotSeeds[i].m_pProperty = CreateProperty(vNames[i], LUM_PROPERTY_INTEGER, true);
    m_pRandomizeAllProperty = CreateProperty(LumSharedName{"Random Seeds:Randomize all"}, LUM_PROPERTY_BOOLEAN, true);
}

// Walks the template's order list and makes one property per record, with the seed properties put
// in at the position the template asks for. Without a template it prints an error and adds
// nothing.
void CGenerator::RegisterTemplateProperties()
{
    if (m_pTemplate == nullptr)
    {
        LumSysApp::PrintMessage(kNoTemplateMessage, GetName().c_str());
        return;
    }
    m_uSlotSeedCount = static_cast<uint32_t>(m_pTemplate->GetSeedSlots().size());
    // The slots start without properties; CreateSeedProperties fills them in further down.
    m_vSlotSeeds.assign(m_uSlotSeedCount, SSlotSeed());

    // The kind keeps its table for the program's life: the properties share its paths.
    m_vPropertyRecords.Share(m_pTemplate->GetPropertyRecords());
    m_uPropertyRecordCount = static_cast<uint32_t>(m_vPropertyRecords.size());
    const std::vector<int>& vOrder = m_pTemplate->GetPropertyOrder();
    // Each position in the order list names one record, so lists of different length cannot be
    // matched. The method stops before anything is created, the seeds included.
    if (vOrder.size() != m_vPropertyRecords.size())
    {
        LumSysApp::PrintMessage(
            "<error>[INTERNAL ERROR - %s]Property order vector does not match property record vector - no "
            "properties added.\n",
            GetName().c_str());
        return;
    }
    // Indexed by record number, not by position in the order list, because ApplyPropertyRecords
    // pairs m_vProperties[r] with m_vPropertyRecords[r]. With an order of 2, 0, 1 the first
    // property made is stored at index 2. An entry stays null where no property could be made.
    m_vProperties.assign(m_vPropertyRecords.size(), nullptr);

    const int nSeedPosition = GeneratorEditing(*m_pTemplate).GetSeedInsertPosition(*m_pTemplate);
    bool bSeedsMade = false;
    for (size_t i = 0; i < vOrder.size(); ++i)
    {
        // Tested before the record index is checked, so that an order entry that is skipped cannot
        // take the seeds with it.
        if (static_cast<int>(i) == nSeedPosition)
        {
            CreateSeedProperties();
            bSeedsMade = true;
        }
        const int r = vOrder[i];
        // An order entry outside the record table is passed over; the others are still created.
        if (r < 0 || static_cast<size_t>(r) >= m_vPropertyRecords.size())
            continue;
        const SPropertyRecord& record = m_vPropertyRecords[r];
        if (GeneratorRecord::IsCurve(record))
        {
            auto* pCurve = new CSplineProperty(LumSharedName{record.m_sPath.c_str()}, this);
            // The property is dropped and its entry in m_vProperties stays null, which the later
            // passes over the records skip.
            if (!AddProperty(pCurve))
            {
                DeleteProperty(pCurve);
                continue;
            }
            pCurve->m_bLockFirstPoint = record.m_bCurveFlagE0;
            m_vProperties[r] = pCurve;
            if (!record.m_vOptionNames.empty())
                LumSysApp::PrintMessage(
                    "<error>Property '%s' in generator '%s' requested enumeration names for a spline property.\n",
                    record.m_sPath.c_str(), GetName().c_str());
        }
        else if (GeneratorRecord::IsRow(record))
        {
            if (m_nPrimaryRowsIndex == 0)
                m_nPrimaryRowsIndex = r;
            std::vector<std::string> vTemplates;
            // The column paths and the column types below are built in parallel and must agree in
            // order. A record with the geometry column alone gives Geometry, Material, Weight with
            // the types integer, integer, curve; one with neither extra column gives Material,
            // Weight with integer, curve.
            if (record.m_bGeometryColumn)
                vTemplates.push_back(":%d:Geometry");
            vTemplates.push_back(":%d:Material");
            if (record.m_bMeshColumn)
                vTemplates.push_back(":%d:Mesh");
            vTemplates.push_back(":%d:Weight");
            std::vector<int32_t> vTypes;
            if (record.m_bGeometryColumn || record.m_bMeshColumn)
                vTypes.push_back(LUM_PROPERTY_INTEGER);
            vTypes.push_back(LUM_PROPERTY_INTEGER);
            vTypes.push_back(LUM_PROPERTY_CURVE);
            m_vProperties[r] = CreateMultiProperty(record.m_sPath, vTemplates, vTypes, true);
        }
        else
        {
            LumProperty* pProperty = CreateProperty(LumSharedName{record.m_sPath.c_str()}, record.m_nType, true);
            m_vProperties[r] = pProperty;
            if (pProperty != nullptr && !record.m_vOptionNames.empty())
            {
                // Option names stand for integer values, so for another type only the message is
                // printed; the property itself is kept without options.
                if (record.m_nType == LUM_PROPERTY_INTEGER)
                    pProperty->ShareOptions(record.m_vOptionNames);
                else
                    LumSysApp::PrintMessage(
                        "<error>Property '%s' in generator '%s' requested enumeration names for a non-integer "
                        "property.\n",
                        record.m_sPath.c_str(), GetName().c_str());
            }
        }
    }
    // Catches a seed position that the loop never reached, such as a negative one or one at or
    // past the end of the order list. The seeds are then added last, and bSeedsMade keeps them
    // from being made twice.
    if (!bSeedsMade)
        CreateSeedProperties();
}

// ---------------------------------------------------------------------------------------------
// Settings and defaults

void CGenerator::ApplySharedSettings()
{
    if (CSplineProperty* p = m_pActiveProperty)
    {
        SetProfileCurve(p, 1, true);
        p->m_bHasParentCurves = false;
        // This property has neither a value nor a variance of its own; its profile curve is the
        // only part in use.
        p->m_bHasValue = false;
        p->m_bHasVariance = false;
        p->m_fValue = 0.0f;
        p->m_fValueMin = 0.0f;
        p->m_fValueMax = 1.0f;
        p->m_bLodCurve = true;
        p->OnEdited();
    }
    for (CSplineProperty* p : {m_pFirstProperty, m_pLastProperty})
    {
        if (p == nullptr)
            continue;
        SetParentCurve(p, 1);
        p->m_bHasProfileCurve = false;
        p->m_bHasVariance = true;
        p->m_bClampOutput = true;
        // The two properties share all their settings except this start value: 0 for the first
        // boundary and 1 for the last.
        p->m_fValue = p == m_pLastProperty ? 1.0f : 0.0f;
        p->m_fVariance = 0.0f;
        p->OnEdited();
    }
    if (CSplineProperty* p = m_pClipProperty)
    {
        SetParentCurve(p, 1);
        SetProfileCurve(p, 1, false);
        p->m_bClampOutput = true;
        p->m_bHasEnabled = true;
        // The property can be switched on and starts switched off, with 0.025 already in place as
        // its value.
        p->m_bEnabled = false;
        p->m_bHasVariance = false;
        p->m_fValue = 0.025f;
        p->m_fVariance = 0.0f;
        p->OnEdited();
    }
    for (CSplineProperty* p : {m_pRotationProperty, m_pPositionProperty})
    {
        if (p == nullptr)
            continue;
        SetParentCurve(p, 1);
        SetProfileCurve(p, 1, false);
        p->m_bHasVariance = true;
        p->m_bClampOutput = true;
        p->m_fValue = 0.0f;
        p->m_fVariance = 0.0f;
        p->OnEdited();
    }
    if (CSplineProperty* p = m_pSizeScalarProperty)
    {
        // The variance and parent curve set up here are not final: ApplyPropertyRecords turns both
        // flags off for a tree generator. It therefore has to run after this method, or a tree
        // generator would show them again.
        SetParentCurve(p, 1);
        p->m_bHasVariance = true;
        p->m_fValue = 1.0f;
        p->m_fVariance = 0.0f;
        p->m_fValueMin = 0.0f;
        // Leaves the value without a practical upper bound, while the lower limit stays at 0.
        p->m_fValueMax = FLT_MAX;
        p->OnEdited();
    }
    if (CSplineProperty* p = m_pSinkProperty)
    {
        SetParentCurve(p, 1);
        p->m_bHasVariance = true;
        p->m_fValue = 0.0f;
        p->m_fVariance = 0.0f;
        p->OnEdited();
    }
    if (CSplineProperty* p = m_pPruningProperty)
    {
        // Only the parent curve counts here, as the value and the variance are both switched off.
        SetParentCurve(p, 1);
        p->m_bHasValue = false;
        p->m_bHasVariance = false;
        p->m_bGeneratorCurve = true;
        p->OnEdited();
    }
    if (m_pExtendParentProperty != nullptr)
        m_pExtendParentProperty->SetInt(EXTEND_NONE);
    for (CSplineProperty* p : {m_pKnockoutProperty, m_pProximityRangeProperty})
    {
        if (p == nullptr)
            continue;
        SetParentCurve(p, 1);
        p->m_bHasVariance = false;
        p->m_fValue = 0.0f;
        p->m_fValueMin = 0.0f;
        p->m_fValueMax = 1.0f;
        p->OnEdited();
    }
    if (CSplineProperty* p = m_pResolutionProperty)
    {
        // Takes preset 2 where the other shared curves take preset 1, and like the active property
        // it consists of a profile curve alone.
        SetProfileCurve(p, 2, true);
        p->m_bHasParentCurves = false;
        p->m_bHasValue = false;
        p->m_bHasVariance = false;
        p->m_fValue = 0.0f;
        p->m_fValueMin = 0.0f;
        p->m_fValueMax = 1.0f;
        p->m_bLodCurve = true;
        p->OnEdited();
    }
    if (CSplineProperty* p = m_pProximityWeightProperty)
    {
        SetParentCurve(p, 1);
        p->m_bHasVariance = false;
        p->m_fValue = 1.0f;
        p->m_fVariance = 0.5f;
        p->OnEdited();
    }
    if (m_pAllowForcesProperty != nullptr)
        m_pAllowForcesProperty->SetBool(true);
}

// Sets the starting seeds from uiSeconds, then gives each property its record's defaults, limits
// and flags. It works on the pairs that RegisterTemplateProperties set up, so that method must
// have run first.
void CGenerator::ApplyPropertyRecords(uint32_t uiSeconds)
{
    SRandomPosition stream = 0;
    FoldSeed(stream, uiSeconds);
    for (SSlotSeed& seed : m_vSlotSeeds)
    {
        // A number is drawn even for a slot without a property. Otherwise one missing property
        // would shift the numbers of all the slots after it.
        const float u = DrawRandom(stream);
        if (seed.m_pProperty != nullptr)
            seed.m_pProperty->SetInt(TableSeed(u));
    }
    if (m_pGenerationSeedProperty != nullptr)
    {
        // The remainder is 0 to 9998, so the position runs from 1 to 9999 and entry 0 is never
        // read. For uiSeconds 9000 the sum is 10000, the remainder 1 and the position 2; for 8999
        // the remainder is 0 and the position 1.
        const uint32_t uiPosition = ((uiSeconds + 1000u) % 9999u) + 1u;
        m_pGenerationSeedProperty->SetInt(TableSeed(RandomTable[uiPosition]));
    }

    const bool bReading = m_pModel != nullptr && m_pModel->GetActivity().m_bReading;
    for (size_t r = 0; r < m_vPropertyRecords.size() && r < m_vProperties.size(); ++r)
    {
        LumProperty* pProperty = m_vProperties[r];
        if (pProperty == nullptr)
            continue;
        const SPropertyRecord& record = m_vPropertyRecords[r];
        pProperty->SetSavedWithObject(record.m_bSaved);
        if (GeneratorRecord::IsCurve(record))
        {
            // Guards the cast below, which does no check itself: the record's kind alone does not
            // prove what was stored at this index.
            if (!pProperty->IsCurve())
                continue;
            auto* p = static_cast<CSplineProperty*>(pProperty);
            p->m_bInteger = record.m_nType == LUM_PROPERTY_INTEGER;
            // Integer records keep their default in the integer member and the others in the real
            // one, so the member must be chosen by type. The curve property holds a float either
            // way: an integer default of 3 becomes 3.0.
            p->m_fValue = p->m_bInteger ? static_cast<float>(record.m_defaultValue.m_nInt) : record.m_defaultValue.m_fReal;
            p->m_fVariance =
                p->m_bInteger ? static_cast<float>(record.m_defaultVariance.m_nInt) : record.m_defaultVariance.m_fReal;
            // The flags are copied for every curve record, but curves are created and given
            // presets only where the record asks for them. SetParentCurve and SetProfileCurve set
            // the same two flags again, to the same true.
            p->m_bHasParentCurves = record.m_bGeneratorCurve;
            p->m_bHasProfileCurve = record.m_bCurve;
            p->m_bHasVariance = record.m_bFlagA4;
            p->m_bHasValue = record.m_bShowValue;
            if (record.m_bGeneratorCurve)
                SetParentCurve(p, record.m_nListCurvePreset);
            if (record.m_bCurve)
            {
                // The three display flags describe the profile curve, so they are left alone when
                // the record has none.
                SetProfileCurve(p, record.m_nProfilePreset, true);
                p->m_bDistributionCurve = record.m_bCurveDisplayA;
                p->m_bLodCurve = record.m_bCurveFlagD6;
                p->m_bForceCurve = record.m_bCurveDisplayB;
            }
            p->m_fValueMin = record.m_fLowerLimit;
            p->m_fValueMax = record.m_fUpperLimit;
            p->m_bClampInput = record.m_bCurveFlagC5;
            p->m_bClampOutput = record.m_bCurveFlagC6;
            p->OnEdited();
        }
        else if (GeneratorRecord::IsRow(record))
        {
            if (!pProperty->IsMulti())
            {
                LumSysApp::PrintMessage(
                    "<error>[INTERNAL ERROR - '%s'] property index %d should be a multiproperty but isn't.\n",
                    GetName().c_str(), static_cast<int>(r));
                continue;
            }
            std::vector<LumPropertyValue> vDefaults;
            LumPropertyValue v;
            // The value v is reused for every push, so its bits are cleared first and nothing of
            // the previous entry remains in the next one.
            const auto Int = [&](int32_t n) { v.m_uiBits = 0; v.m_nInt = n; vDefaults.push_back(v); };
            const auto Real = [&](float f) { v.m_uiBits = 0; v.m_fReal = f; vDefaults.push_back(v); };
            // The defaults must match the column types chosen in RegisterTemplateProperties: two
            // integers and a real where the record has the geometry or the mesh column, otherwise
            // one integer and a real.
            if (record.m_bGeometryColumn)
            {
                Int(record.m_bSimpleLeafChoice ? -3 : 0);
                Int(0);
            }
            else if (record.m_bMeshColumn)
            {
                Int(-3);
                Int(0);
            }
            else
            {
                Int(0);
            }
            Real(1.0f);
            auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
            // Set before AddRow, so the defaults are in place when the first row is made.
            pMulti->SetDefaultValues(vDefaults);
            // While the model is being read no row is added, only the defaults are set; a row made
            // here would be extra to those that come from the reading.
            if (!bReading)
                pMulti->AddRow();
        }
        else
        {
            pProperty->SetRawValue(record.m_defaultValue);
            // Only plain numbers get limits. A property with option names, or with one of these
            // three flags, takes its default without a clamp.
            if (!record.m_bResetsFirstRow && !record.m_bDisplacementSource && !record.m_bPlainEnumeration &&
                record.m_vOptionNames.empty())
            {
                // The record stores its limits as floats, and one such as 1e10 does not fit an
                // int, where a plain cast would be undefined. The conversion therefore goes
                // through LumSaturateInt.
                if (record.m_nType == LUM_PROPERTY_INTEGER)
                    pProperty->SetClamp(LumSaturateInt(record.m_fLowerLimit), LumSaturateInt(record.m_fUpperLimit));
                else if (record.m_nType == LUM_PROPERTY_REAL)
                    pProperty->SetClampFloat(record.m_fLowerLimit, record.m_fUpperLimit);
            }
        }
    }

    if (CSplineProperty* p = m_pSizeScalarProperty)
    {
        // This replaces what ApplySharedSettings chose: the size scalar of a tree generator is a
        // bare value, while other generators also get a variance and a parent curve.
        p->m_bHasVariance = !m_bIsTreeGenerator;
        p->m_bHasParentCurves = !m_bIsTreeGenerator;
        p->m_bHasProfileCurve = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Visibility

bool CGenerator::IsSeedProperty(const LumProperty* pProperty) const
{
    return pProperty == m_pGenerationSeedProperty || pProperty == m_pForcesSeedProperty ||
           pProperty == m_pRandomizeAllProperty || FindSlotSeed(pProperty) >= 0;
}

int CGenerator::FindSlotSeed(const LumProperty* pProperty) const
{
    for (size_t i = 0; i < m_vSlotSeeds.size(); ++i)
    {
        // A slot whose property could not be created holds null, so without the first test a null
        // argument would match it. The result is the slot's index, or -1 when no slot has this
        // property.
        if (pProperty != nullptr && m_vSlotSeeds[i].m_pProperty == pProperty)
            return static_cast<int>(i);
    }
    return -1;
}

bool CGenerator::IsForceGroupProperty(const LumProperty* pProperty) const
{
    for (const ForceGroup& group : m_vForceGroups)
    {
        // As with the slot seeds, a null argument must not match a group that has no property.
        if (pProperty != nullptr && group.m_pProperty == pProperty)
            return true;
    }
    return false;
}

// Covers the members filled by RegisterModeAndAlgorithms and RegisterSharedProperties and the
// three fixed seed properties. Slot seeds, force groups and the properties made from records are
// not part of it. The list is kept by hand: a new shared property has to be added here too.
bool CGenerator::IsSharedProperty(const LumProperty* pProperty) const
{
    return pProperty == m_pModeProperty || pProperty == m_pFirstProperty || pProperty == m_pLastProperty ||
           pProperty == m_pSizeScalarProperty || pProperty == m_pSinkProperty || pProperty == m_pPruningProperty ||
           pProperty == m_pKnockoutProperty || pProperty == m_pResolutionProperty ||
           pProperty == m_pGenerationSeedProperty || pProperty == m_pMasksProperty ||
           pProperty == m_pRandomizeAllProperty || pProperty == m_pIncludeContainersProperty ||
           pProperty == m_pExcludeContainersProperty || pProperty == m_pExtendParentProperty ||
           pProperty == m_pProximityRangeProperty || pProperty == m_pProximityWeightProperty ||
           pProperty == m_pActiveProperty || pProperty == m_pRotationProperty || pProperty == m_pPositionProperty ||
           pProperty == m_pClipProperty || pProperty == m_pForcesSeedProperty || pProperty == m_pAllowForcesProperty ||
           pProperty == m_pAnchorsProperty;
}

// Goes through a chain of tests in which the first one to decide wins. Most of them can only hide
// a property; what none of them settles is left to the node's own editing rules at the end. Moving
// a test can therefore change the result for properties that several tests name.
bool CGenerator::IsPropertyShown(LumProperty* pProperty)
{
    const LumProperty* P = pProperty;
    if (P == nullptr)
        return false;
    // The one property that appears when anchors are in use. It is answered before the template is
    // looked at, so it does not depend on one. The relaxed load is enough because only the flag
    // itself is read, not data published along with it.
    if (P == m_pAnchorsProperty)
        return m_bAnchorsUsed.load(std::memory_order_relaxed);
    if (P == m_pProximityRangeProperty || P == m_pProximityWeightProperty)
        return false;
    // Without a template the rules below cannot be asked, so the property is shown and an error
    // printed.
    if (m_pTemplate == nullptr)
    {
        LumSysApp::PrintMessage(kNoTemplateMessage, GetName().c_str());
        return true;
    }
    if (!GeneratorEditing(*m_pTemplate).UsesMeshCollections(*m_pTemplate) &&
        BeginsWith(P->GetName(), "Generation:Collections:"))
        return false;

    // Judged by the first node alone: the generator counts as root level when that node hangs
    // directly below the model. A generator without nodes does not.
    const bool bRootLevel = !m_vNodes.empty() && m_vNodes.front() != nullptr &&
                            m_vNodes.front()->GetParent() == static_cast<LumDisplayObject*>(m_pModel);
    const bool bOnePerParent = m_pTemplate->HasKindFlag(NODE_KIND_ONE_PER_PARENT);
    const bool bAnchors = m_bAnchorsUsed.load(std::memory_order_relaxed);
    // Any one of these four states is enough; the algorithms receive the result and decide which
    // of their properties to hide.
    const bool bHideOwn = bRootLevel || m_bHandDrawn || bOnePerParent || bAnchors;

    if (bAnchors && (P == m_pModeProperty || P == m_pPositionProperty || P == m_pExtendParentProperty ||
                     P == m_pClipProperty))
        return false;
    if (bOnePerParent)
    {
        if (P == m_pGenerationSeedProperty || P == m_pFirstProperty || P == m_pLastProperty ||
            P == m_pForcesSeedProperty || P == m_pAllowForcesProperty || P == m_pSinkProperty ||
            P == m_pIncludeContainersProperty || P == m_pExcludeContainersProperty || P == m_pPruningProperty ||
            P == m_pKnockoutProperty || P == m_pResolutionProperty || P == m_pRandomizeAllProperty ||
            P == m_pSizeScalarProperty || P == m_pMasksProperty || P == m_pClipProperty ||
            P == m_pRotationProperty || P == m_pPositionProperty || P == m_pModeProperty)
            return false;
        // Extend parent is the exception in this group: it can stay visible when the kind also has
        // the end-only flag.
        if (P == m_pExtendParentProperty && !m_pTemplate->HasKindFlag(NODE_KIND_END_ONLY))
            return false;
    }
    for (int nMode = 0; nMode < kAlgorithmCount; ++nMode)
    {
        // All algorithms are asked, not just the current one, since an inactive algorithm may have
        // properties to hide as well. The last argument tells each whether its mode is selected:
        // with m_nMode at 3 only algorithm 3 gets true.
        if (m_apAlgorithms[nMode] != nullptr && m_apAlgorithms[nMode]->HidesProperty(P, bHideOwn, nMode == m_nMode))
            return false;
    }
    if (bRootLevel)
    {
        // Differs from the one-per-parent list: size scalar and masks are not hidden here, while
        // the active curve, extend parent and the force groups' properties are.
        if (P == m_pGenerationSeedProperty || P == m_pFirstProperty || P == m_pLastProperty ||
            P == m_pForcesSeedProperty || P == m_pAllowForcesProperty || P == m_pSinkProperty ||
            P == m_pIncludeContainersProperty || P == m_pExcludeContainersProperty || P == m_pPruningProperty ||
            P == m_pKnockoutProperty || P == m_pResolutionProperty || P == m_pRandomizeAllProperty ||
            P == m_pExtendParentProperty || P == m_pRotationProperty || P == m_pPositionProperty ||
            P == m_pClipProperty || P == m_pActiveProperty || P == m_pModeProperty || IsForceGroupProperty(P))
            return false;
    }
    if (m_bHandDrawn)
    {
        if (P == m_pGenerationSeedProperty || P == m_pFirstProperty || P == m_pLastProperty ||
            P == m_pIncludeContainersProperty || P == m_pExcludeContainersProperty || P == m_pPruningProperty ||
            P == m_pKnockoutProperty || P == m_pResolutionProperty)
            return false;
    }
    // A seed for forces has nothing to act on while the generator has no force group.
    if (P == m_pForcesSeedProperty)
        return !m_vForceGroups.empty();
    const int nSeed = FindSlotSeed(P);
    if (nSeed >= 0)
    {
        // Seeds shown by the generator's properties are asked with the generator set.
        CGenerator* pPrevious = m_pTemplate->GetGenerator();
        // The template is changed for the length of this question and put back below, so no return
        // may be added between the two SetGenerator calls. Kinds without node columns show every
        // slot seed.
        m_pTemplate->SetGenerator(this);
        const CNodeColumns* pColumns = ColumnsOf(m_pTemplate);
        const bool bVisible = pColumns == nullptr || pColumns->IsSeedVisible(*m_pTemplate, nSeed);
        m_pTemplate->SetGenerator(pPrevious);
        return bVisible;
    }
    for (const SObjectToggle& toggle : m_vCollectionToggles)
    {
        if (toggle.m_pProperty == P)
            return IsMeshCollectionId(toggle.m_nID);
    }
    // The first node answers for the whole generator, and the template stands in when there is
    // none. The template is known to be non-null here because of the test further up.
    CNode* pAsked = !m_vNodes.empty() && m_vNodes.front() != nullptr ? m_vNodes.front() : m_pTemplate;
    const bool bColors = m_pModel != nullptr && m_pModel->m_bComputeVertexColors;
    return GeneratorEditing(*pAsked).GetPropertyState(*pAsked, pProperty, m_vProperties, m_bHandDrawn, bColors);
}
