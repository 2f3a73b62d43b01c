#include "dadedor/node_core/PropertyRecord.h"

SPropertyRecord::SPropertyRecord()
    : m_bCurve(false), m_bGeneratorCurve(false), m_bCurveDisplayA(false), m_bCurveDisplayB(false),
      m_bFlagA4(true), m_bShowValue(true), m_bInvalidatesNode(false), m_bInvalidatesGeometry(false),
      m_bResetsFirstRow(false), m_bMaterialList(false), m_bGeometryColumn(false), m_bCardsChoice(false),
      m_bSimpleLeafChoice(false), m_bDisplacementSource(false), m_bPlainEnumeration(false),
      m_bRefreshBarWhenSelected(false), m_bUpdatesPropertyStates(false), m_bFlagC1(false), m_bFlagC2(false),
      m_bClearsHighlight(false), m_bGeneratorCurveAlways(false), m_bCurveFlagC5(false), m_bCurveFlagC6(false),
      m_bCurveFlagC7(false), m_bSaved(true), m_bRefitsHandDrawn(false), m_bFlagD2(false), m_bPlainBoolean(false),
      m_bInheritChoice(false), m_bFlagD5(false), m_bCurveFlagD6(false), m_bInvalidatesRoot(false),
      m_bCurveFlagE0(false), m_bFlagE1(false), m_bMeshColumn(false), m_bInvalidatesParent(false)
{
    m_defaultValue.m_uiBits = 0;
    m_defaultVariance.m_uiBits = 0;
}

void BuildPropertyRecordIndex(const PropertyRecordTable& vRecords, PropertyRecordIndex& mapIndex)
{
    mapIndex.clear();
    for (size_t i = 0; i < vRecords.size(); ++i)
        mapIndex[vRecords[i].m_sPath] = static_cast<int>(i);
}

std::vector<std::string> SplitOptionNames(const char* pszOptions)
{
    std::vector<std::string> v;
    if (pszOptions == nullptr)
        return v;
    const std::string s(pszOptions);
    size_t start = 0;
    for (;;)
    {
        const size_t bar = s.find('|', start);
        v.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return v;
}

void SetRecordTypeAndDefaults(SPropertyRecord& r, int nType, float fDefault, float fVariance)
{
    r.m_nType = nType;
    r.m_defaultValue.m_uiBits = 0;
    r.m_defaultVariance.m_uiBits = 0;
    switch (nType)
    {
    case LUM_PROPERTY_BOOLEAN:
        r.m_defaultValue.m_ucBool = fDefault != 0.0f ? 1 : 0;
        r.m_defaultVariance.m_ucBool = fVariance != 0.0f ? 1 : 0;
        break;
    case LUM_PROPERTY_INTEGER:
        r.m_defaultValue.m_nInt = static_cast<int32_t>(fDefault);
        r.m_defaultVariance.m_nInt = static_cast<int32_t>(fVariance);
        break;
    default:
        r.m_defaultValue.m_fReal = fDefault;
        r.m_defaultVariance.m_fReal = fVariance;
        break;
    }
}
