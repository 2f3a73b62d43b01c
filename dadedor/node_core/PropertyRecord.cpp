/*
 * Fills property records and builds the lookup from path to table position. A record starts with
 * the constructor's defaults; SetRecordTypeAndDefaults then sets its type and default numbers, and
 * SetRecordFlagLists replaces all its flags from two short texts. BuildPropertyRecordIndex works
 * on the finished table, because it stores positions and copies of the paths. The functions share
 * no state beyond the records handed to them.
 */
#include "dadedor/node_core/PropertyRecord.h"

#include <cstdlib>

// Three flags start on: m_bFlagA4, m_bShowValue and m_bSaved. They last only until
// SetRecordFlagLists runs, which clears them unless its list names bits 4, 5 and 24.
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
    // When two records have the same path, the later one wins. Inserting, removing or reordering
    // records, or changing a path, makes the map stale until it is built again.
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
        // For "A|B" the first pass stores "A" and moves start to 2, and the second finds no bar
        // and stores the rest, "B". Empty pieces are kept so that positions hold: "A||C" gives
        // three names, and an empty text gives one empty name.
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
    // Both defaults are zeroed first, so a record that is filled a second time keeps no bits of
    // its earlier default beside the member written below.
    r.m_defaultValue.m_uiBits = 0;
    r.m_defaultVariance.m_uiBits = 0;
    switch (nType)
    {
    case LUM_PROPERTY_BOOLEAN:
        r.m_defaultValue.m_ucBool = fDefault != 0.0f ? 1 : 0;
        r.m_defaultVariance.m_ucBool = fVariance != 0.0f ? 1 : 0;
        break;
    case LUM_PROPERTY_INTEGER:
        // The cast cuts toward zero, 2.9 to 2 and -2.9 to -2, and the number must fit an int32_t.
        r.m_defaultValue.m_nInt = static_cast<int32_t>(fDefault);
        r.m_defaultVariance.m_nInt = static_cast<int32_t>(fVariance);
        break;
    // Every other type, strings included, stores its numbers as reals.
    default:
        r.m_defaultValue.m_fReal = fDefault;
        r.m_defaultVariance.m_fReal = fVariance;
        break;
    }
}

namespace {

// Calls fn for every bit of a list such as "0-1,4-7,24".
template <typename Fn>
void ForEachBit(const char* psz, Fn&& fn)
{
    // "0-1,4-7,24" is read as the ranges 0..1, 4..7 and 24..24, giving seven calls. A null or
    // empty list gives none, and so does a range written backwards, such as "7-4".
    const char* p = psz;
    while (p != nullptr && *p != '\0')
    {
        char* pEnd = nullptr;
        const long a = std::strtol(p, &pEnd, 10);
        long b = a;
        p = pEnd;
        if (*p == '-')
        {
            b = std::strtol(p + 1, &pEnd, 10);
            p = pEnd;
        }
        for (long i = a; i <= b; ++i)
            fn(static_cast<int>(i));
        // Anything but a comma after a range ends the list, and the rest of the text is ignored.
        if (*p == ',')
            ++p;
        else
            break;
    }
}

// The number is eight times the flag byte's place plus the bit within it: 19 is 16 + 3, bit C3,
// m_bClearsHighlight. Bit-fields cannot be addressed by pointer or index, hence one case each. The
// flag lists depend on these numbers, so a case must keep its number; others are ignored.
void SetFlagBit(SPropertyRecord& r, int nBit, bool bOn)
{
    switch (nBit)
    {
    case 0: r.m_bCurve = bOn; break;
    case 1: r.m_bGeneratorCurve = bOn; break;
    case 2: r.m_bCurveDisplayA = bOn; break;
    case 3: r.m_bCurveDisplayB = bOn; break;
    case 4: r.m_bFlagA4 = bOn; break;
    case 5: r.m_bShowValue = bOn; break;
    case 6: r.m_bInvalidatesNode = bOn; break;
    case 7: r.m_bInvalidatesGeometry = bOn; break;
    case 8: r.m_bResetsFirstRow = bOn; break;
    case 9: r.m_bMaterialList = bOn; break;
    case 10: r.m_bGeometryColumn = bOn; break;
    case 11: r.m_bCardsChoice = bOn; break;
    case 12: r.m_bSimpleLeafChoice = bOn; break;
    case 13: r.m_bDisplacementSource = bOn; break;
    case 14: r.m_bPlainEnumeration = bOn; break;
    case 15: r.m_bRefreshBarWhenSelected = bOn; break;
    case 16: r.m_bUpdatesPropertyStates = bOn; break;
    case 17: r.m_bFlagC1 = bOn; break;
    case 18: r.m_bFlagC2 = bOn; break;
    case 19: r.m_bClearsHighlight = bOn; break;
    case 20: r.m_bGeneratorCurveAlways = bOn; break;
    case 21: r.m_bCurveFlagC5 = bOn; break;
    case 22: r.m_bCurveFlagC6 = bOn; break;
    case 23: r.m_bCurveFlagC7 = bOn; break;
    case 24: r.m_bSaved = bOn; break;
    case 25: r.m_bRefitsHandDrawn = bOn; break;
    case 26: r.m_bFlagD2 = bOn; break;
    case 27: r.m_bPlainBoolean = bOn; break;
    case 28: r.m_bInheritChoice = bOn; break;
    case 29: r.m_bFlagD5 = bOn; break;
    case 30: r.m_bCurveFlagD6 = bOn; break;
    case 31: r.m_bInvalidatesRoot = bOn; break;
    default: break;
    }
}

// Flag byte E counts from 0 again, so "2" here means m_bMeshColumn, while in the first list it
// means m_bCurveDisplayA.
void SetFlag2Bit(SPropertyRecord& r, int nBit, bool bOn)
{
    switch (nBit)
    {
    case 0: r.m_bCurveFlagE0 = bOn; break;
    case 1: r.m_bFlagE1 = bOn; break;
    case 2: r.m_bMeshColumn = bOn; break;
    case 3: r.m_bInvalidatesParent = bOn; break;
    default: break;
    }
}

}  // namespace

void SetRecordFlagLists(SPropertyRecord& r, const char* pszFlags, const char* pszFlags2)
{
    // Clearing comes first, so the result depends only on the two lists and not on the constructor
    // or an earlier call. The loop bounds match the cases above; a new flag needs both its case
    // and a wider bound, or it would never be cleared.
    for (int nBit = 0; nBit < 32; ++nBit)
        SetFlagBit(r, nBit, false);
    for (int nBit = 0; nBit < 4; ++nBit)
        SetFlag2Bit(r, nBit, false);
    // A null list sets nothing, which leaves its whole group of flags off.
    ForEachBit(pszFlags, [&](int nBit) { SetFlagBit(r, nBit, true); });
    ForEachBit(pszFlags2, [&](int nBit) { SetFlag2Bit(r, nBit, true); });
}
