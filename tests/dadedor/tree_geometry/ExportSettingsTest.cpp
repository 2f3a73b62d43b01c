/*
 * Checks the export settings record against the table of option keys that describes it: the
 * defaults, the table's own consistency, some fixed rows and the independence of copies. The tests
 * walk or search what GetExportOptionKeys returns and reach the record through the member pointers
 * held in the rows, so a row's type decides which pointer may be followed. Bool, number and choice
 * values are brought to one double to compare with the table's default, while strings are compared
 * apart. Expected counts and lists are written out by hand, so adding, removing or renaming a key
 * means editing them as well.
 */
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "dadedor/tree_geometry/ExportSettings.h"
#include "tests/support/TestFixtures.h"

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for a negative char other
    // than EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A linear search for the exact key, case included, with null for an unknown one. The result
// points into the table itself, so it is usable only while the table lives.
const SExportOptionKey* Find(const std::string& key)
{
    for (const SExportOptionKey& row : GetExportOptionKeys())
        if (key == row.m_pszKey)
            return &row;
    return nullptr;
}

// The record's value of a row, as the table states its default.
double ValueOf(const SExportSettings& s, const SExportOptionKey& row)
{
    switch (row.m_eType)
    {
    case EExportOptionType::Bool: return s.*row.m_pBool ? 1.0 : 0.0;
    case EExportOptionType::Int: return s.*row.m_pInt;
    case EExportOptionType::Float: return s.*row.m_pFloat;
    // Several choice rows share one int field, and a row counts as 1 only while the field holds
    // its number. With m_eGrouping at 0, GroupHierarchy (choice 0) gives 1 and GroupGeometryType
    // (choice 2) gives 0.
    case EExportOptionType::Choice: return s.*row.m_pInt == row.m_nChoice ? 1.0 : 0.0;
    // A string has no number. Callers test for String first and compare the text directly, so this
    // 0.0 takes no part in a check.
    case EExportOptionType::String: return 0.0;
    }
    return 0.0;
}

TEST(ExportSettingsTest, DefaultRecord)
{
    const SExportSettings s;
    // Key-less fields.
    EXPECT_FALSE(s.m_bGameExport);
    EXPECT_FALSE(s.m_bSelectedOnly);
    EXPECT_FALSE(s.m_bUseBakedMaterials);
    EXPECT_FALSE(s.m_bWindDraftQuality);
    EXPECT_FALSE(s.m_bWindDataFlag);
    // The one key-less bool that starts out true.
    EXPECT_TRUE(s.m_bAdvanceWindEachFrame);
    EXPECT_EQ(s.m_nCurrentLod, 0);
    EXPECT_EQ(s.m_fWindNoiseScale, 0.0f);
    EXPECT_EQ(s.m_vWindDataOffset, (LumVector3{0, 0, 0}));

    // Keyed fields: the true bools and the non-zero numbers are exactly these.
    const std::set<std::string> trueBools = {"Include3dGeometry", "IncludeBranchSeamBlending", "TextureVariations",
                                             "BonesSmooth", "AnimationWindGusting", "TextureBillboardTopDown"};
    // A numeric key left out of this map is expected to be 0, so a new non-zero default must be
    // entered here.
    const std::map<std::string, double> numbers = {{"GroupHierarchyLevel", 2}, {"TextureSaveFormat", 4},
                                                   {"TextureAtlasSize", 2},    {"TextureBillboardSize", 2},
                                                   {"TextureBillboardCount", 8}, {"CacheFBXFormat", 1},
                                                   {"TransformScale", 1.0}};
    for (const SExportOptionKey& row : GetExportOptionKeys())
    {
        const std::string key = row.m_pszKey;
        if (row.m_eType == EExportOptionType::Bool)
        {
            EXPECT_EQ(s.*row.m_pBool, trueBools.count(key) == 1) << key;
        }
        else if (row.m_eType == EExportOptionType::Int || row.m_eType == EExportOptionType::Float)
        {
            // count is asked before at, because at throws for a key that is not in the map.
            EXPECT_EQ(ValueOf(s, row), numbers.count(key) ? numbers.at(key) : 0.0) << key;
        }
        else if (row.m_eType == EExportOptionType::String)
        {
            EXPECT_EQ(s.*row.m_pString, "") << key;
        }
    }
    // Choice rows match no branch of the loop above, so the two fields they share are checked
    // here.
    EXPECT_EQ(s.m_eLodMode, 0);
    EXPECT_EQ(s.m_eGrouping, 0);
}

TEST(ExportSettingsTest, KeyTableInvariants)
{
    const SExportSettings defaults;
    std::set<std::string> keys, lowerKeys, fields;
    // Both maps go by field name: the choice numbers seen for the field, and how many of its rows
    // claim to be the default.
    std::map<std::string, std::set<int>> choices;
    std::map<std::string, int> defaultChoices;
    for (const SExportOptionKey& row : GetExportOptionKeys())
    {
        const std::string key = row.m_pszKey, field = row.m_pszField;
        EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << key;
        // The second set catches pairs such as "Foo" and "FOO", which the first one accepts as
        // different.
        EXPECT_TRUE(lowerKeys.insert(Lower(key)).second) << "keys differ only in case: " << key;

        // Exactly the member pointer of the row's type.
        const bool bInt = row.m_eType == EExportOptionType::Int || row.m_eType == EExportOptionType::Choice;
        // Each of the four lines compares two truths, so it fails for a missing pointer and also
        // for a stray one. Choice rows use m_pInt just as Int rows do.
        EXPECT_EQ(row.m_pBool != nullptr, row.m_eType == EExportOptionType::Bool) << key;
        EXPECT_EQ(row.m_pInt != nullptr, bInt) << key;
        EXPECT_EQ(row.m_pFloat != nullptr, row.m_eType == EExportOptionType::Float) << key;
        EXPECT_EQ(row.m_pString != nullptr, row.m_eType == EExportOptionType::String) << key;

        // The table's default is the record's.
        if (row.m_eType == EExportOptionType::String)
        {
            EXPECT_EQ(defaults.*row.m_pString, row.m_pszDefault) << key;
        }
        else
        {
            // For a choice row this means a default of 1 on the row the fresh record selects and 0
            // on its siblings.
            EXPECT_EQ(ValueOf(defaults, row), row.m_dDefault) << key;
        }

        if (row.m_eType == EExportOptionType::Choice)
        {
            EXPECT_TRUE(choices[field].insert(row.m_nChoice).second) << "choice repeated: " << key;
            // The comparison adds 1 or 0. A field without a default row still gets an entry, left
            // at 0, and fails the last loop of this test.
            defaultChoices[field] += row.m_dDefault == 1.0;
            // Choice fields are left out of the checks below: several keys fill one field, and its
            // name does not follow from them, as with GroupHierarchy and m_eGrouping.
            continue;
        }
        // A field is named after its key, with the prefix of its type.
        EXPECT_TRUE(fields.insert(field).second) << "field keyed twice: " << field;
        // Int rows end at the bare "m_" since their fields come with different letters, as
        // m_nTextureBillboardSize and m_eAnimationWindStrengthFrom do.
        const char* pszPrefix = row.m_eType == EExportOptionType::Bool    ? "m_b"
                                : row.m_eType == EExportOptionType::Float ? "m_f"
                                : row.m_eType == EExportOptionType::String ? "m_s"
                                                                           : "m_";
        EXPECT_EQ(field.compare(0, std::string(pszPrefix).size(), pszPrefix), 0) << field;
        // Dropping three characters removes the "m_" and the type letter. Case is ignored because
        // key and field may differ in it: IgnoreSmoothLOD fills m_bIgnoreSmoothLod.
        EXPECT_EQ(Lower(field.substr(3)), Lower(key)) << field;
    }
    EXPECT_EQ(keys.size(), 53u);
    // Of the 53 keys, 4 + 3 = 7 are choices filling two fields. The other 46 fill one field each,
    // and 46 + 2 = 48.
    EXPECT_EQ(fields.size() + choices.size(), 48u);
    // Read after the count above, since operator[] would add an entry for a field that is not
    // there and raise choices.size().
    EXPECT_EQ(choices["m_eLodMode"], (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(choices["m_eGrouping"], (std::set<int>{0, 1, 2}));
    for (const auto& fieldCount : defaultChoices)
        EXPECT_EQ(fieldCount.second, 1) << fieldCount.first;
}

TEST(ExportSettingsTest, AnchoredKeys)
{
    const struct
    {
        const char* m_pszKey;
        const char* m_pszField;
        EExportOptionType m_eType;
        double m_dDefault;
        int m_nChoice;
    } kRows[] = {
        {"TransformScale", "m_fTransformScale", EExportOptionType::Float, 1.0, 0},
        {"TextureBillboardCount", "m_nTextureBillboardCount", EExportOptionType::Int, 8.0, 0},  // the count itself
        {"TextureBillboardSize", "m_nTextureBillboardSize", EExportOptionType::Int, 2.0, 0},    // 2048
        {"IgnoreSmoothLOD", "m_bIgnoreSmoothLod", EExportOptionType::Bool, 0.0, 0},
        {"GroupHierarchy", "m_eGrouping", EExportOptionType::Choice, 1.0, 0},
        {"GroupGeometryType", "m_eGrouping", EExportOptionType::Choice, 0.0, 2},
        {"LodAllBillboard", "m_eLodMode", EExportOptionType::Choice, 0.0, 2},
        {"TexturePacking", "m_sTexturePacking", EExportOptionType::String, 0.0, 0},
        {"AnimationWindStrengthFrom", "m_eAnimationWindStrengthFrom", EExportOptionType::Int, 0.0, 0},
    };
    for (const auto& r : kRows)
    {
        const SExportOptionKey* pRow = Find(r.m_pszKey);
        // Has to be an ASSERT: the lines below dereference the row.
        ASSERT_NE(pRow, nullptr) << r.m_pszKey;
        EXPECT_STREQ(pRow->m_pszField, r.m_pszField);
        EXPECT_EQ(pRow->m_eType, r.m_eType) << r.m_pszKey;
        EXPECT_EQ(pRow->m_dDefault, r.m_dDefault) << r.m_pszKey;
        // Rows that are not choices are expected to hold 0 here.
        EXPECT_EQ(pRow->m_nChoice, r.m_nChoice) << r.m_pszKey;
    }

    // The keys of the plain export options files, all of which fill record fields.
    const char* const kPlainKeys[] = {
        "Include3dGeometry", "IncludeBranchSeamBlending", "IncludeBones", "IncludeBranchSpines",
        "IncludeLeafReferences", "GroupHierarchy", "GroupHierarchyLevel", "GroupMaterial", "GroupGeometryType",
        "TransformSwapYZ", "TransformFlipX", "TransformFlipY", "TransformFlipZ", "TransformScale",
        "TextureSaveFormat", "TextureMaxSize", "TextureUnwrapUVs", "TextureFlipV", "TextureFlipOpacity",
        "TextureFlipNormalG", "TextureVariations", "AnimationGrowth", "AnimationWind", "AnimationWindGusting",
        "AnimationWindStrength", "AnimationWindStrengthFrom", "AnimationLength", "AnimationFPS",
        "AnimationVelocities", "CacheFBXFormat", "CacheFBXFilePerFrame", "CacheFBXCompatible",
        "CacheAlembicFormat", "BonesSmooth", "TextureSkipWriting", "CacheAlembicExtraAttributes",
        "CacheAlembicLeafRefs", "ShowSummary",
    };
    // Guards the list itself, as a key dropped from it would otherwise go unnoticed.
    EXPECT_EQ(sizeof(kPlainKeys) / sizeof(kPlainKeys[0]), 38u);
    for (const char* pszKey : kPlainKeys)
        EXPECT_NE(Find(pszKey), nullptr) << pszKey;
    EXPECT_EQ(Find("AtlasNone"), nullptr);  // a dialog choice, not a field
    // m_bGameExport is a field of the record, but it has no key.
    EXPECT_EQ(Find("GameExport"), nullptr);
}

TEST(ExportSettingsTest, CopiesAreIndependentValues)
{
    // Every keyed field away from its default, plus the key-less ones.
    SExportSettings changed;
    for (const SExportOptionKey& row : GetExportOptionKeys())
    {
        switch (row.m_eType)
        {
        case EExportOptionType::Bool: changed.*row.m_pBool = !(changed.*row.m_pBool); break;
        case EExportOptionType::Int: changed.*row.m_pInt += 3; break;
        // 0.5 is exact in binary, so a scale of 1.0 becomes exactly 1.5.
        case EExportOptionType::Float: changed.*row.m_pFloat += 0.5f; break;
        // The key makes each text different, so a copy that mixed up two strings would show.
        case EExportOptionType::String: changed.*row.m_pString = std::string("list ") + row.m_pszKey; break;
        // Assigned, not added, because the rows of one field all pass here and additions would
        // pile up. For m_eGrouping 3 lies outside its choices 0 to 2, so its three rows all read
        // 0, while a copy left at the default would read 1 for GroupHierarchy.
        case EExportOptionType::Choice: changed.*row.m_pInt = 3; break;
        }
    }
    changed.m_bGameExport = true;
    changed.m_nCurrentLod = 2;
    changed.m_vWindDataOffset = {1, 2, 3};
    changed.m_bAdvanceWindEachFrame = false;

    SExportSettings assigned;
    // Assignment over an existing record and construction from one are separate operations, so
    // each gets its own copy.
    assigned = changed;
    const SExportSettings constructed(changed);
    // The cast gives both list elements the same pointer type, without which the list's type
    // cannot be deduced.
    for (const SExportSettings* pCopy : {static_cast<const SExportSettings*>(&assigned), &constructed})
    {
        for (const SExportOptionKey& row : GetExportOptionKeys())
        {
            if (row.m_eType == EExportOptionType::String)
            {
                EXPECT_EQ(pCopy->*row.m_pString, changed.*row.m_pString) << row.m_pszKey;
            }
            else
            {
                EXPECT_EQ(ValueOf(*pCopy, row), ValueOf(changed, row)) << row.m_pszKey;
            }
        }
        EXPECT_TRUE(pCopy->m_bGameExport);
        EXPECT_EQ(pCopy->m_nCurrentLod, 2);
        EXPECT_EQ(pCopy->m_vWindDataOffset, (LumVector3{1, 2, 3}));
        EXPECT_FALSE(pCopy->m_bAdvanceWindEachFrame);
    }

    // Only one copy is changed from here on. Storage shared between the records would show up in
    // the source or in the other copy.
    assigned.m_sTexturePacking = "other";
    assigned.m_sBillboardVertexPacking.clear();
    EXPECT_EQ(changed.m_sTexturePacking, "list TexturePacking");
    EXPECT_EQ(changed.m_sBillboardVertexPacking, "list BillboardVertexPacking");
    EXPECT_EQ(constructed.m_sTexturePacking, "list TexturePacking");
}

} // namespace
