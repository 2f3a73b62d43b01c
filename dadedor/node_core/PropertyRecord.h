#pragma once
// The class-wide declaration of one per-node value: its path, type, limits, defaults and
// flags. Each node kind keeps one static table of these, built once by its registrar and
// shared by all its nodes and by the generators that use its template node (each generator
// keeps its own copy). Built and read on the GUI thread; compute threads only read it.
#include <cfloat>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lumcommon_source/LumProperty.h"

struct SPropertyRecord
{
    SPropertyRecord();

    // Kept beside the option names; no class table fills it.
    std::vector<int32_t> m_vOptionValues;
    // Enumeration names of an Integer record.
    std::vector<std::string> m_vOptionNames;
    // The property path ("Leaves:Type", "Shape:Radius").
    std::string m_sPath;
    // Default of the generator property (the Value of a curve property).
    LumPropertyValue m_defaultValue;
    // Default Variance of a curve-valued generator property.
    LumPropertyValue m_defaultVariance;
    // 2 Boolean, 3 Integer, 4 Real, 6 String.
    int32_t m_nType = 4;
    // The generator update group a change marks dirty; -1 all of them.
    int32_t m_nUpdateGroup = -1;
    // A related record of the same table (a material record names its displacement source).
    int32_t m_nPairedRecord = -1;
    float m_fLowerLimit = 0.0f;  // -FLT_MAX: none
    float m_fUpperLimit = 1.0f;  // FLT_MAX: none
    int32_t m_nReserved = 0;
    // Preset codes of the parent-level curve and of the profile curve of generator properties.
    int32_t m_nListCurvePreset = 1;
    int32_t m_nProfilePreset = 4;
    // Position of the record's node-level property within the block of record properties that
    // every node of the class builds in the same order; -1 until a node built it. Nodes find
    // their own property through their own table (CNode::GetEditProperty), never through
    // this index, so adding or removing force properties cannot make it point elsewhere.
    int32_t m_nNodePropertyIndex = -1;
    // Index into the kind's column-override array; -1 for none.
    int32_t m_nColumnOverrideIndex = -1;
    // A record that replaces this one in another mode; -1 none.
    int32_t m_nAlternativeRecord = -1;

    // Flag byte A.
    bool m_bCurve : 1;             // A0: generator and node-level properties are curve properties
    bool m_bGeneratorCurve : 1;    // A1: curve property on the generator only (parent-level curve)
    bool m_bCurveDisplayA : 1;     // A2: copied into a display flag of the curve properties
    bool m_bCurveDisplayB : 1;     // A3: copied into a second display flag
    bool m_bFlagA4 : 1;            // A4: read by the generator and kinds
    bool m_bShowValue : 1;         // A5: the curve properties show their Value
    bool m_bInvalidatesNode : 1;   // A6: a node-level change invalidates the node
    bool m_bInvalidatesGeometry : 1; // A7: a node-level change marks the geometry dirty
    // Flag byte B.
    bool m_bResetsFirstRow : 1;    // B0: resetting resets the multi-property's first row
    bool m_bMaterialList : 1;      // B1: multi-property of material rows
    bool m_bGeometryColumn : 1;    // B2: the rows have a geometry column (first)
    bool m_bCardsChoice : 1;       // B3: the geometry column's -1 reads "Cards" (else "None")
    bool m_bSimpleLeafChoice : 1;  // B4: geometry and mesh columns offer "Simple leaf" (-3)
    bool m_bDisplacementSource : 1; // B5: values are displacement asset ids
    bool m_bPlainEnumeration : 1;  // B6: no "Generated" entry; a change refreshes the whole bar
    bool m_bRefreshBarWhenSelected : 1; // B7
    // Flag byte C.
    bool m_bUpdatesPropertyStates : 1; // C0
    bool m_bFlagC1 : 1;
    bool m_bFlagC2 : 1;
    bool m_bClearsHighlight : 1;   // C3
    bool m_bGeneratorCurveAlways : 1; // C4: the generator property is a curve property
    bool m_bCurveFlagC5 : 1;       // C5, C6, C7: copied into flags of the generator's curve
    bool m_bCurveFlagC6 : 1;
    bool m_bCurveFlagC7 : 1;
    // Flag byte D.
    bool m_bSaved : 1;             // D0: the generator property is saved (default on)
    bool m_bRefitsHandDrawn : 1;   // D1: a change refits the hand-drawn record
    bool m_bFlagD2 : 1;
    bool m_bPlainBoolean : 1;      // D3: a Boolean's node-level property is a plain Boolean
    bool m_bInheritChoice : 1;     // D4: the geometry column offers "Inherit" (-2)
    bool m_bFlagD5 : 1;
    bool m_bCurveFlagD6 : 1;       // D6: copied into a flag of the generator's curve
    bool m_bInvalidatesRoot : 1;   // D7: a change invalidates the root "Tree" node
    // Flag byte E (low four bits).
    bool m_bCurveFlagE0 : 1;       // E0: copied into a flag of the generator's curve
    bool m_bFlagE1 : 1;
    bool m_bMeshColumn : 1;        // E2: the rows have a mesh column (after the material column)
    bool m_bInvalidatesParent : 1; // E3: a change also invalidates the parent node

    // True for records whose node-level property is a curve property.
    bool IsCurveValued() const { return m_bCurve; }
    // The column of row 0 that holds the material: 1 with a geometry column, else 0.
    int MaterialColumn() const { return m_bGeometryColumn ? 1 : 0; }
};

using PropertyRecordTable = std::vector<SPropertyRecord>;
using PropertyRecordIndex = std::map<std::string, int>;

// Clears the map and enters every record's path with its index.
void BuildPropertyRecordIndex(const PropertyRecordTable& vRecords, PropertyRecordIndex& mapIndex);

// For the kinds' record tables: the option names of a "A|B|C" list (none for null), and the
// type with its default value and variance (a Boolean is set when its number is not 0; an
// integer takes the number's integer part).
std::vector<std::string> SplitOptionNames(const char* pszOptions);
void SetRecordTypeAndDefaults(SPropertyRecord& r, int nType, float fDefault, float fVariance);
// Sets exactly the listed flag bits ("0-1,4-7,24": the bits of the flag bytes A to D in order)
// and second-byte bits (E), clearing all others.
void SetRecordFlagLists(SPropertyRecord& r, const char* pszFlags, const char* pszFlags2);
