// The value rules behind the asset panes: the add/remove dialog's list edits, the map popup's
// slider mapping and title, and the map-box grid of the material pane.
#include <string>
#include <vector>

#include "dadedor/asset_panes/AssetListEdits.h"
#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/MapSlotValues.h"
#include "dadedor/assets/MaterialAsset.h"
#include "tests/support/TestFixtures.h"

namespace {

// Checks the functions behind the asset panes on plain values, without opening a dialog or pane.
// Most tests walk a table of inputs and expected results; the others apply several edits in a row
// to one list or map slot, so their later expectations depend on the earlier calls. The tests
// share no state beyond the two helpers that build entries and read their names.
class AssetPaneRulesTest : public SylvaTest {};

// Numbers the IDs from 1 in the order given, so an ID tells where an entry started: in a, b, c, d
// the entry "b" has 2. The copy source is -1 throughout.
std::vector<SAssetEditEntry> Entries(std::initializer_list<const char*> names)
{
    std::vector<SAssetEditEntry> v;
    int32_t nId = 1;
    for (const char* pszName : names)
        v.push_back({pszName, nId++, -1});
    return v;
}

std::vector<std::string> Names(const std::vector<SAssetEditEntry>& v)
{
    std::vector<std::string> names;
    for (const SAssetEditEntry& e : v)
        names.push_back(e.m_sName);
    return names;
}

TEST_F(AssetPaneRulesTest, UniqueNamesOfNewEntries)
{
    struct SCase
    {
        std::vector<SAssetEditEntry> m_vEntries;
        const char* m_pszCandidate;
        const char* m_pszResult;
    };
    // A free candidate is returned unchanged. A taken one has its last word counted up if that is
    // an integer, else gets a 2 appended, until the name is free: with "Material" and "Material 2"
    // taken the result is "Material 3". The sign counts as part of the integer, so "Mix -1" leads
    // to "Mix 0".
    const SCase kCases[] = {
        {{}, "Material", "Material"},
        {Entries({"Material"}), "Material", "Material 2"},
        {Entries({"Material", "Material 2"}), "Material", "Material 3"},
        {Entries({"Material 2"}), "Material 2", "Material 3"},
        {Entries({"Bark Copy"}), "Bark Copy", "Bark Copy 2"},
        {Entries({"Leaf2"}), "Leaf2", "Leaf2 2"},       // digits that are not a word of their own
        {Entries({"Leaf "}), "Leaf ", "Leaf  2"},       // an empty last word is no integer
        {Entries({"material"}), "Material", "Material"}, // case counts
        {Entries({"Mix -1"}), "Mix -1", "Mix 0"},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(MakeUniqueEntryName(c.m_vEntries, c.m_pszCandidate), c.m_pszResult) << c.m_pszCandidate;
}

TEST_F(AssetPaneRulesTest, AddsAndDuplicatesPointAtTheLibraryAsset)
{
    std::vector<SAssetEditEntry> v = {{"Mask", 3, -1}};
    AddNewEntry(v, "Mask");
    AddNewEntry(v, "Mask");
    EXPECT_EQ(Names(v), (std::vector<std::string>{"Mask", "Mask 2", "Mask 3"}));
    EXPECT_EQ(v[1].m_nID, -1);
    EXPECT_EQ(v[1].m_nCopySourceID, -1);

    std::vector<SAssetEditEntry> m = {{"Mesh", 7, -1}, {"Mesh 2", 8, -1}};
    // The returned indexes are used after more entries have been added, so later calls must leave
    // the earlier positions alone.
    const size_t uiCopy = DuplicateEntry(m, 0);
    const size_t uiCopy2 = DuplicateEntry(m, 0);
    const size_t uiCopyOfCopy = DuplicateEntry(m, uiCopy);
    AddNewEntry(m, "Mesh");
    // AddNewEntry puts its entry at the end, which is why size() - 1 finds it.
    const size_t uiCopyOfNew = DuplicateEntry(m, m.size() - 1);
    EXPECT_EQ(m[uiCopy].m_sName, "Mesh Copy");
    EXPECT_EQ(m[uiCopy2].m_sName, "Mesh Copy 2");
    EXPECT_EQ(m[uiCopy].m_nCopySourceID, 7);
    EXPECT_EQ(m[uiCopyOfCopy].m_nCopySourceID, 7);  // a copy of a copy still copies the asset
    EXPECT_EQ(m[uiCopyOfNew].m_nCopySourceID, -1);  // an entry added in the dialog has no settings
}

TEST_F(AssetPaneRulesTest, MovesAndRemovalsBySelection)
{
    struct SCase
    {
        const char* m_pszWhat;
        std::vector<bool> m_vSelected;
        bool m_bUp;
        std::vector<std::string> m_vOrder;
        // New positions in the order the moves were made, without the entries that were stopped at
        // an edge. Moving a block down handles the lower row first, hence {3, 2}.
        std::vector<size_t> m_vSelectedAfter;
    };
    // In "first two up", "a" is already at the top and stays out of the result, while "b" still
    // changes places with it. That gives b, a, c, d and only position 0.
    const SCase kCases[] = {
        {"block up", {false, true, true, false}, true, {"b", "c", "a", "d"}, {0, 1}},
        {"first two up", {true, true, false, false}, true, {"b", "a", "c", "d"}, {0}},
        {"first alone up", {true, false, false, false}, true, {"a", "b", "c", "d"}, {}},
        {"block down", {false, true, true, false}, false, {"a", "d", "b", "c"}, {3, 2}},
        {"last alone down", {false, false, false, true}, false, {"a", "b", "c", "d"}, {}},
    };
    for (const SCase& c : kCases)
    {
        std::vector<SAssetEditEntry> v = Entries({"a", "b", "c", "d"});
        const std::vector<size_t> vMoved = c.m_bUp ? MoveEntriesUp(v, c.m_vSelected) : MoveEntriesDown(v, c.m_vSelected);
        EXPECT_EQ(Names(v), c.m_vOrder) << c.m_pszWhat;
        EXPECT_EQ(vMoved, c.m_vSelectedAfter) << c.m_pszWhat;
    }
    std::vector<SAssetEditEntry> v = Entries({"a", "b", "c", "d"});
    EXPECT_EQ(v[1].m_nID, 2);
    // The flags may be shorter than the list; entries without a flag count as not selected.
    MoveEntriesUp(v, {false, true});
    EXPECT_EQ(v[0].m_nID, 2);  // the IDs move with the names
    // The flags refer to the order after the move, b, a, c, d, so the first and third remove "b"
    // and "c".
    RemoveEntries(v, {true, false, true, false});
    EXPECT_EQ(Names(v), (std::vector<std::string>{"a", "d"}));
    RemoveEntries(v, {true, true});
    EXPECT_TRUE(v.empty());
}

TEST_F(AssetPaneRulesTest, SliderMappingOfTheMapPopup)
{
    struct SCase
    {
        float m_fField;
        int m_nSlider;
    };
    // The field is the square of slider / 10000 with the slider's sign put back: 5000 gives 0.5 *
    // 0.5 = 0.25, and -5000 gives -0.25.
    const SCase kSigned[] = {{0.25f, 5000}, {-0.25f, -5000}, {1.0f, 10000}, {0.0f, 0}, {-1.0f, -10000}};
    for (const SCase& c : kSigned)
    {
        EXPECT_EQ(SignedFieldToSlider(c.m_fField), c.m_nSlider) << c.m_fField;
        EXPECT_FLOAT_EQ(SignedSliderToField(c.m_nSlider), c.m_fField) << c.m_nSlider;
    }
    // The smallest step below zero must stay negative although squaring loses the sign.
    EXPECT_FLOAT_EQ(SignedSliderToField(-1), -(0.0001f * 0.0001f));
    EXPECT_EQ(RangeFieldToSlider(1.0f), 10000);
    EXPECT_FLOAT_EQ(RangeSliderToField(10000), 1.0f);

    // The lossy mapping is why a slot is written back only where the user changed it.
    SMaterialMap map;
    map.m_fTexBrightness = 0.3f;
    map.m_fTexMax = 0.77777f;
    map.m_nTexSource = 5;
    const SMapFormValues form = MapFormFromSlot(map);
    // The root of 0.3 is about 0.54772, which becomes slider 5477, and that maps back to about
    // 0.299975.
    EXPECT_NE(SignedSliderToField(form.m_anSliders[0]), 0.3f);
    SMaterialMap copy = map;
    // With no field bits set nothing is written, so both values must match exactly, not just
    // nearly.
    ApplyMapForm(form, 0, copy);
    EXPECT_EQ(copy.m_fTexBrightness, 0.3f);
    EXPECT_EQ(copy.m_fTexMax, 0.77777f);
    // Only the marked fields change: the brightness takes the slider's rounded value, while
    // m_fTexMax keeps 0.77777 although the form holds a slider for it.
    ApplyMapForm(form, SliderFieldBit(0) | MAP_FIELD_CHANNEL, copy);
    EXPECT_EQ(copy.m_fTexBrightness, SignedSliderToField(form.m_anSliders[0]));
    EXPECT_EQ(copy.m_fTexMax, 0.77777f);
    EXPECT_EQ(copy.m_nTexSource, 5);
}

TEST_F(AssetPaneRulesTest, SlotClassesAndTheMapTitle)
{
    const EMapSlotClass kClasses[NUM_MATERIAL_MAPS] = {
        EMapSlotClass::Colour, EMapSlotClass::SingleChannel, EMapSlotClass::Normal, EMapSlotClass::SingleChannel,
        EMapSlotClass::Colour, EMapSlotClass::SingleChannel, EMapSlotClass::Colour, EMapSlotClass::SingleChannel,
        EMapSlotClass::SingleChannel, EMapSlotClass::Colour};
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
        EXPECT_EQ(ClassOfMapSlot(i), kClasses[i]) << i;

    struct SCase
    {
        float m_afImage[2], m_afTexture[2];
        const char* m_pszTitle;
    };
    // The title shows the texture size and adds the image size only where the two differ. At 8 x 8
    // no size is shown at all.
    const SCase kCases[] = {
        {{8, 8}, {8, 8}, "Map"},
        {{1024, 512}, {512, 256}, "Map  ( 512 x 256 ) (Orig: 1024 x 512 )"},
        {{256, 256}, {256, 256}, "Map  ( 256 x 256 )"},
    };
    for (const SCase& c : kCases)
    {
        SMaterialAsset material;
        material.m_aMaps[MAP_SPECULAR].m_fTexSizeX = c.m_afImage[0];
        material.m_aMaps[MAP_SPECULAR].m_fTexSizeY = c.m_afImage[1];
        // The image size is stored in the map itself, the texture size in a table on the material,
        // where MAP_SPECULAR uses row 2.
        material.m_afTextureSizes[2][0] = c.m_afTexture[0];
        material.m_afTextureSizes[2][1] = c.m_afTexture[1];
        EXPECT_EQ(MapGroupTitle(material, MAP_SPECULAR), c.m_pszTitle);
    }
}

TEST_F(AssetPaneRulesTest, MapBoxGridFillsTheViewport)
{
    struct SCase
    {
        int m_nWidth, m_nHeight;
        float m_fScale;
        int m_nBox, m_nColumns, m_nCellWidth, m_nCellHeight, m_nMinimumHeight;
    };
    // Columns share the full width, while the cell height is 4/3 of the box width, rounded down:
    // box 125 in a width of 300 gives two cells of 150 x 166. The minimum height fits ten boxes in
    // full rows less 4, so three columns need four rows: 4 * 133 - 4 = 528. At 300 wide, a height
    // of 2000 has room for boxes of 150, whose grid needs 996; a height of 600 gets boxes of 100
    // instead.
    const SCase kCases[] = {
        {300, 2000, 1.0f, 150, 2, 150, 200, 996},
        {300, 600, 1.0f, 100, 3, 100, 133, 528},
        {200, 300, 1.0f, 100, 2, 100, 133, 661},
        {300, 600, 1.5f, 125, 2, 150, 166, 826},
    };
    for (const SCase& c : kCases)
    {
        const CAssetMaterialPane::SMapGrid grid = CAssetMaterialPane::ComputeMapGrid(c.m_nWidth, c.m_nHeight, c.m_fScale);
        EXPECT_EQ(grid.m_nBoxWidth, c.m_nBox) << c.m_nWidth << " x " << c.m_nHeight;
        EXPECT_EQ(grid.m_nColumns, c.m_nColumns) << c.m_nWidth << " x " << c.m_nHeight;
        EXPECT_EQ(grid.m_nCellWidth, c.m_nCellWidth);
        EXPECT_EQ(grid.m_nCellHeight, c.m_nCellHeight);
        EXPECT_EQ(grid.m_nMinimumHeight, c.m_nMinimumHeight) << c.m_nWidth << " x " << c.m_nHeight;
    }
}

} // namespace
