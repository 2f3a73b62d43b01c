/*
 * Checks two kinds of composite property inside a container: a grid of child properties named from
 * templates, and a colour that brings three parts of its own. Adding a row creates one child per
 * column in the container while the multi-property keeps the cells, and removing a row deletes its
 * children and renames those of later rows. Edits leave the container stale until it is settled,
 * refreshed or a value is read, so tests settle it before the step whose change they check. App()
 * holds the message log and the callback that makes curve properties, and tests that compare exact
 * messages clear the log first.
 */
#include <algorithm>
#include <functional>

#include "lumcommon_source/LumInterpColorProperty.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/lumcommon_source/PropertyFixtures.h"

namespace {

using MultiPropertyTest = SylvaTest;

// Types are matched to templates by position: column 0 is real, column 1 integer.
// AnIncompleteRowLeavesNothingBehind pairs this list with three templates to leave the last column
// without a type.
const std::vector<int32_t> kRealInt = {LUM_PROPERTY_REAL, LUM_PROPERTY_INTEGER};

// A template is grouped when its row number comes before its first colon, not counting a colon at
// position 0. Several templates must all be grouped. A single one may also be ungrouped, as
// ":Material %d" is, but "A:B %d" is refused because a counted colon stands ahead of the number.
TEST_F(MultiPropertyTest, TemplatesDecideValidityAndGrouping)
{
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> vTemplates;
        std::vector<int32_t> vTypes;
        bool bValid;
        bool bGrouped;
        const char* pszFirstChild;  // row 0, column 0, when valid
    };
    const SCase cases[] = {
        {"row number before each first colon", {":%d:Weight", ":%d:Mode"}, kRealInt, true, true, "M:0:Weight"},
        {"first character colon is not counted", {":Material %d"}, {LUM_PROPERTY_INTEGER}, true, false,
         "M:Material 0"},
        {"single template without colon", {" %d"}, {LUM_PROPERTY_REAL}, true, false, "M 0"},
        {"row number right before the colon", {"%d:A", "%d:B"}, kRealInt, true, true, "M0:A"},
        {"colon before the row number, twice", {"A:%d", "B:%d"}, kRealInt, false, false, nullptr},
        {"colon before the row number, once", {"A:B %d"}, {LUM_PROPERTY_REAL}, false, false, nullptr},
        {"two templates without colon", {":A %d", ":B %d"}, kRealInt, false, false, nullptr},
        {"grouped then ungrouped", {":%d:A", ":B %d"}, kRealInt, false, false, nullptr},
        {"no row number", {":%d:A", ":B"}, kRealInt, false, false, nullptr},
        {"no templates", {}, {LUM_PROPERTY_REAL}, false, false, nullptr},
        {"no types", {":%d:A"}, {}, false, false, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // The log must be empty for each case, because an invalid case compares the whole message
        // list and not just its last entry.
        App().Reset();
        TestContainer box("Gen");
        LumMultiProperty* pMulti = box.CreateMultiProperty("M", c.vTemplates, c.vTypes, true);
        ASSERT_NE(pMulti, nullptr);
        EXPECT_TRUE(pMulti->IsMulti());
        // The multi-property itself is an integer whatever the types of its columns.
        EXPECT_EQ(pMulti->GetType(), LUM_PROPERTY_INTEGER);
        EXPECT_EQ(pMulti->IsValid(), c.bValid);
        EXPECT_EQ(pMulti->IsGrouped(), c.bGrouped);
        // A row is requested in the invalid cases too, where the call must answer null and create
        // nothing.
        LumProperty* pFirst = pMulti->AddRow();
        if (c.bValid)
        {
            EXPECT_TRUE(App().Messages().empty());
            ASSERT_NE(pFirst, nullptr);
            EXPECT_EQ(pFirst->GetName(), c.pszFirstChild);
            EXPECT_EQ(pMulti->GetRowCount(), 1);
        }
        else
        {
            // The log is read after AddRow, so a single entry also shows that the refused row adds
            // no second message.
            EXPECT_EQ(App().Messages(), std::vector<std::string>{"<error>Multiproperty [M] in container [Gen] is invalid\n"});
            EXPECT_EQ(pFirst, nullptr);
            EXPECT_EQ(pMulti->GetColumnCount(), 0);
            EXPECT_EQ(pMulti->GetRowCount(), 0);
            // The one property left is the multi-property, which stays in the container even when
            // invalid.
            EXPECT_EQ(box.GetPropertyCount(), 1);
        }
    }
}

// Every %d becomes the row number and %% becomes one percent sign, while %s and %n stay as plain
// text. Passing the template to a printf function would make these two read arguments that do not
// exist.
TEST_F(MultiPropertyTest, TemplatesAreNeverUsedAsFormats)
{
    TestContainer box;
    LumMultiProperty* pMulti = box.CreateMultiProperty("M", {":%d:%s 100%% %n %d"}, {LUM_PROPERTY_REAL}, true);
    ASSERT_TRUE(pMulti->IsValid());
    pMulti->AddRow();
    pMulti->AddRow();
    EXPECT_EQ(pMulti->GetChild(1, 0)->GetName(), "M:1:%s 100% %n 1");
}

// The single template is a colon, the last path component and " %d". "Curves" has no colon, so the
// whole path serves as the component and row 1 is "Curves:Curves 1". "A:B:" ends in an empty
// component, which leaves two colons and a space before the number.
TEST_F(MultiPropertyTest, ByPathMakesOneColumnNamedAfterTheLastComponent)
{
    struct SCase
    {
        const char* pszPath;
        const char* pszRow1;
    };
    const SCase cases[] = {
        {"Materials:Material", "Materials:Material:Material 1"},
        {"Curves", "Curves:Curves 1"},
        {"A:B:", "A:B:: 1"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszPath);
        TestContainer box;
        LumMultiProperty* pMulti = box.CreateMultiPropertyByPath(c.pszPath, LUM_PROPERTY_INTEGER, true);
        ASSERT_TRUE(pMulti->IsValid());
        EXPECT_EQ(pMulti->GetName(), c.pszPath);
        pMulti->AddRow();
        // The call above made row 0, so this one returns the first child of row 1.
        EXPECT_EQ(pMulti->AddRow()->GetName(), c.pszRow1);
        EXPECT_EQ(pMulti->GetChild(1, 0)->GetType(), LUM_PROPERTY_INTEGER);
    }
}

// Removing row 1 of three deletes the M:1 children and turns the M:2 children into M:1, so the
// marks left are 0 and 2. The number -1 means the last row; any other number outside the grid
// removes nothing.
TEST_F(MultiPropertyTest, RemovingRowsRenumbersTheLaterRows)
{
    struct SCase
    {
        const char* pszName;
        int nRows;
        int nRemove;
        std::vector<std::string> vChildren;  // container list after removal, the multi-property aside
        std::vector<float> vWeights;         // marks of the rows left, which were set to the old row number
    };
    const SCase cases[] = {
        {"middle row", 3, 1, {"M:0:Weight", "M:0:Mode", "M:1:Weight", "M:1:Mode"}, {0, 2}},
        {"first row", 3, 0, {"M:0:Weight", "M:0:Mode", "M:1:Weight", "M:1:Mode"}, {1, 2}},
        {"last row by -1", 3, -1, {"M:0:Weight", "M:0:Mode", "M:1:Weight", "M:1:Mode"}, {0, 1}},
        {"last row by number", 2, 1, {"M:0:Weight", "M:0:Mode"}, {0}},
        {"-1 without rows", 0, -1, {}, {}},
        {"past the end", 2, 2, {"M:0:Weight", "M:0:Mode", "M:1:Weight", "M:1:Mode"}, {0, 1}},
        {"other negative", 2, -2, {"M:0:Weight", "M:0:Mode", "M:1:Weight", "M:1:Mode"}, {0, 1}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TestContainer box;
        LumMultiProperty* pMulti = box.CreateMultiProperty("M", {":%d:Weight", ":%d:Mode"}, kRealInt, true);
        for (int r = 0; r < c.nRows; ++r)
        {
            LumProperty* pFirst = pMulti->AddRow();
            ASSERT_NE(pFirst, nullptr);
            pFirst->SetFloat(r);  // follow each row through the renumbering
        }
        // Adding the rows left the container stale, so that has to be cleared before the checks
        // below can be put down to RemoveRow.
        box.Settle();

        pMulti->RemoveRow(c.nRemove);
        // The change is posted even when nothing was removed.
        EXPECT_TRUE(box.IsStale());
        EXPECT_TRUE(pMulti->IsChanged());

        std::vector<std::string> expected = {"M"};
        expected.insert(expected.begin(), c.vChildren.begin(), c.vChildren.end());
        // Both lists are sorted because only the set of names matters here, not the container's
        // order.
        std::vector<std::string> names = box.Names();
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);

        // Each row has two children, so half the number of names is the number of rows.
        const int nRows = static_cast<int>(c.vChildren.size()) / 2;
        ASSERT_EQ(pMulti->GetRowCount(), nRows);
        std::vector<float> weights;
        for (int r = 0; r < nRows; ++r)
        {
            // The grid cell and the lookup by name must give the same object, which shows that the
            // row was renumbered in both places.
            EXPECT_EQ(pMulti->GetChild(r, 0), box.FindProperty("M:" + std::to_string(r) + ":Weight"));
            EXPECT_EQ(pMulti->GetChild(r, 1), box.FindProperty("M:" + std::to_string(r) + ":Mode"));
            weights.push_back(static_cast<float>(pMulti->GetChild(r, 0)->GetFloat()));
        }
        EXPECT_EQ(weights, c.vWeights);
        EXPECT_EQ(pMulti->GetAllChildren().size(), c.vChildren.size());
    }
}

TEST_F(MultiPropertyTest, ChildLookupsOutOfRangeAnswerNull)
{
    TestContainer box;
    LumMultiProperty* pMulti = box.CreateMultiProperty("M", {":%d:Weight", ":%d:Mode"}, kRealInt, true);
    pMulti->AddRow();
    pMulti->AddRow();

    struct SCase
    {
        int nRow, nColumn;
        bool bFound;
    };
    const SCase cells[] = {{0, 0, true}, {1, 1, true}, {0, 2, false}, {2, 0, false}, {-1, 0, false}, {0, -1, false}};
    for (const SCase& c : cells)
    {
        SCOPED_TRACE(testing::Message() << c.nRow << "," << c.nColumn);
        EXPECT_EQ(pMulti->GetChild(c.nRow, c.nColumn) != nullptr, c.bFound);
        // GetRow depends on the row alone, so {0, 2} still gets two children although its cell
        // does not exist.
        EXPECT_EQ(pMulti->GetRow(c.nRow).size(), c.nRow >= 0 && c.nRow < 2 ? 2u : 0u);
    }
    // The flat index runs row by row: index 3 with two columns is row 1, column 1, and index 4 is
    // one past the end.
    EXPECT_EQ(pMulti->GetChildByIndex(3), pMulti->GetChild(1, 1));
    EXPECT_EQ(pMulti->GetChildByIndex(2), pMulti->GetChild(1, 0));
    EXPECT_EQ(pMulti->GetChildByIndex(4), nullptr);
    EXPECT_EQ(pMulti->GetChildByIndex(-1), nullptr);

    // An invalid multi-property has no columns, so a flat index cannot be split into row and
    // column. Lookups must still answer null or empty, and removing the last row must simply
    // return.
    LumMultiProperty* pInvalid = box.CreateMultiProperty("Bad", {"A:%d"}, {LUM_PROPERTY_REAL}, true);
    EXPECT_EQ(pInvalid->GetChildByIndex(0), nullptr);
    EXPECT_TRUE(pInvalid->GetRow(0).empty());
    EXPECT_TRUE(pInvalid->GetAllChildren().empty());
    pInvalid->RemoveRow(-1);
}

// Defaults, options and the enabled state are remembered by the multi-property and given to each
// row as it is made. Whether rows that already exist change too depends on the setting, which is
// why one row is added before any of them.
TEST_F(MultiPropertyTest, ColumnSettingsApplyToNewRows)
{
    TestContainer box;
    LumMultiProperty* pMulti = box.CreateMultiProperty("M", {":%d:Weight", ":%d:Mode"}, kRealInt, true);
    LumProperty* pOld = pMulti->AddRow();

    LumPropertyValue weight, mode;
    weight.m_fReal = 0.75f;
    mode.m_nInt = 1;
    // The list must hold one value per column; a single value for two columns is refused with a
    // message.
    pMulti->SetDefaultValues({weight});
    EXPECT_EQ(App().AllText(), "<error>LumMultiProperty (Box.M): size of default values (1) does not match size of "
                               "children (2).\n");
    pMulti->SetDefaultValues({weight, mode});

    App().Reset();
    // Column 0 exists but is real and column 2 is past the end; both are refused with the same
    // wording.
    pMulti->SetColumnOptions(0, {"A"}, {}, {});
    pMulti->SetColumnOptions(2, {"A"}, {}, {});
    EXPECT_EQ(App().AllText(), "<error>LumMultiProperty (Box.M): index 0 is out of range or not an int type.\n"
                               "<error>LumMultiProperty (Box.M): index 2 is out of range or not an int type.\n");

    // Kept rows: existing children keep their options, new rows get them.
    pMulti->SetColumnOptions(1, {"Low", "High"}, {}, {false, true});
    EXPECT_FALSE(pMulti->GetChild(0, 1)->HasOptions());
    // Disabling reaches the existing children at once and is kept for later rows, while the
    // multi-property's own state does not change.
    pMulti->SetEnabled(false);
    EXPECT_FALSE(pOld->IsEnabled());
    EXPECT_TRUE(pMulti->IsEnabled());  // its own flag stays

    LumProperty* pNew = pMulti->AddRow();
    // Defaults are applied only when a child is created, so the older row keeps 0.
    EXPECT_EQ(pOld->GetFloat(), 0.0);
    EXPECT_EQ(pNew->GetFloat(), 0.75);
    EXPECT_EQ(pMulti->GetChild(1, 1)->GetInt(), 1);
    EXPECT_TRUE(pMulti->GetChild(1, 1)->HasOptions());
    EXPECT_FALSE(pNew->IsEnabled());
    EXPECT_FALSE(pMulti->GetChild(1, 1)->IsEnabled());

    // Without the keep mark the existing rows get the options too.
    pMulti->SetColumnOptions(1, {"A", "B", "C"}, {}, {});
    std::vector<std::string> names;
    std::vector<int32_t> values;
    // Row 0 had no options until now, so the three names can only come from the last call.
    ASSERT_TRUE(pMulti->GetChild(0, 1)->GetOptions(names, values));
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(MultiPropertyTest, RowsPostOneStructureChange)
{
    TestContainer box;
    LumMultiProperty* pMulti = box.CreateMultiPropertyByPath("Rows:Row", LUM_PROPERTY_REAL, true);
    box.Settle();
    pMulti->AddRow();
    EXPECT_TRUE(box.IsStale());
    EXPECT_TRUE(pMulti->IsChanged());
    // Reading a value brings a stale container up to date first, so the update runs here and not
    // inside AddRow.
    pMulti->GetInt();
    EXPECT_EQ(box.m_nUpdates, 1);
    // The single update reports the multi-property and its new child together; the second read
    // finds nothing stale and leaves the count at 1.
    EXPECT_EQ(box.m_vChangedInUpdate, (std::vector<std::string>{"Rows:Row", "Rows:Row:Row 0"}));
    pMulti->GetInt();
    EXPECT_EQ(box.m_nUpdates, 1);
}

// Curve columns are not created directly but requested through the App() callback, which may be
// unset or return null. AddRow therefore has to cope with failure in the middle of a row.
TEST_F(MultiPropertyTest, CurveColumnsComeFromTheServices)
{
    TestContainer box("Gen");
    LumMultiProperty* pMulti =
        box.CreateMultiProperty("Mat", {":%d:Id", ":%d:Weight"}, {LUM_PROPERTY_INTEGER, LUM_PROPERTY_CURVE}, true);
    // The value 9 for the curve column is there to show that it is not passed on, as the last
    // check reads 0.
    LumPropertyValue defaults[2];
    defaults[0].m_nInt = 4;
    defaults[1].m_nInt = 9;
    pMulti->SetDefaultValues({defaults[0], defaults[1]});

    // Services that make no curve property: no row, and the integer cell made before it is gone
    // again (a loose "Mat:0:Id" would be saved on its own and taken by the next row).
    EXPECT_EQ(pMulti->AddRow(), nullptr);
    EXPECT_EQ(pMulti->GetRowCount(), 0);
    EXPECT_EQ(box.Names(), std::vector<std::string>{"Mat"});

    std::vector<std::string> asked;
    // The callback puts the curve into the container itself and returns it to become the cell. The
    // name and the save flag it receives are recorded, and that flag is the one the multi-property
    // was created with.
    App().m_fnCreateCurveProperty = [&](LumPropertyContainer* pBox, const std::string& name, bool bSave) {
        asked.push_back(name + (bSave ? " saved" : ""));
        LumProperty* pCurve = new LumProperty(name, pBox, LUM_PROPERTY_CURVE, bSave);
        pBox->AddProperty(pCurve);
        return pCurve;
    };
    LumProperty* pFirst = pMulti->AddRow();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetInt(), 4);
    EXPECT_EQ(asked, std::vector<std::string>{"Mat:0:Weight saved"});
    LumProperty* pCurve = pMulti->GetChild(0, 1);
    ASSERT_NE(pCurve, nullptr);
    EXPECT_EQ(pCurve->GetRawValue().m_nInt, 0);  // no default for a curve column
}

// A row that cannot be completed leaves the container as it was, whichever column fails, and
// the rows made before it stay whole.
TEST_F(MultiPropertyTest, AnIncompleteRowLeavesNothingBehind)
{
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> vTemplates;
        std::vector<int32_t> vTypes;
    };
    const SCase cases[] = {
        {"curve first", {":%d:Weight", ":%d:Id"}, {LUM_PROPERTY_CURVE, LUM_PROPERTY_INTEGER}},
        {"curve between", {":%d:Id", ":%d:Weight", ":%d:Mode"},
         {LUM_PROPERTY_INTEGER, LUM_PROPERTY_CURVE, LUM_PROPERTY_INTEGER}},
        {"a column without a type", {":%d:Id", ":%d:Mode", ":%d:Extra"}, kRealInt},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        App().Reset();
        // The callback reads this flag by reference, so one callback can serve the first row and
        // then fail the second.
        bool bCurves = true;
        App().m_fnCreateCurveProperty = [&](LumPropertyContainer* pBox, const std::string& name, bool bSave) {
            // The cast gives both returns the type LumProperty*. A bare nullptr has another type,
            // and the lambda's return type could not be deduced.
            if (!bCurves)
                return static_cast<LumProperty*>(nullptr);
            LumProperty* pCurve = new LumProperty(name, pBox, LUM_PROPERTY_CURVE, bSave);
            pBox->AddProperty(pCurve);
            return pCurve;
        };
        TestContainer box("Gen");
        LumMultiProperty* pMulti = box.CreateMultiProperty("M", c.vTemplates, c.vTypes, true);
        ASSERT_TRUE(pMulti->IsValid());
        // With fewer types than templates even the first row fails, so no row is added beforehand
        // and the count stays 0.
        const bool bTyped = c.vTypes.size() == c.vTemplates.size();
        if (bTyped)
        {
            ASSERT_NE(pMulti->AddRow(), nullptr);
        }
        // The names are taken after the complete row was added, so the comparison covers both
        // leftovers of the failed row and damage to the earlier one.
        std::vector<std::string> before = box.Names();
        bCurves = false;
        App().ClearMessages();

        EXPECT_EQ(pMulti->AddRow(), nullptr);
        EXPECT_EQ(box.Names(), before);
        EXPECT_EQ(pMulti->GetRowCount(), bTyped ? 1 : 0);
        // A row that fails part way is reported only by the null result; no message is logged.
        EXPECT_TRUE(App().Messages().empty());
        if (bTyped)
        {
            EXPECT_EQ(pMulti->GetRow(0).size(), c.vTemplates.size());
        }
        // The callback refers to bCurves, which ends with this pass of the loop, so it must not
        // stay installed.
        App().m_fnCreateCurveProperty = nullptr;
    }
}

// Deleting a child directly empties its cell but neither removes the row nor shifts the others.
// GetRow keeps the null in place so that positions still match columns, while GetAllChildren
// leaves it out: 4 children less 1 gives 3.
TEST_F(MultiPropertyTest, AChildDeletedOnItsOwnLeavesAHole)
{
    TestContainer box;
    LumMultiProperty* pMulti = box.CreateMultiProperty("M", {":%d:Weight", ":%d:Mode"}, kRealInt, true);
    pMulti->AddRow();
    pMulti->AddRow();
    box.DeleteProperty(pMulti->GetChild(0, 1));

    EXPECT_EQ(pMulti->GetChild(0, 1), nullptr);
    EXPECT_EQ(pMulti->GetRow(0), (std::vector<LumProperty*>{box.FindProperty("M:0:Weight"), nullptr}));
    EXPECT_EQ(pMulti->GetAllChildren().size(), 3u);
    // Both calls have to step over the empty cell. Row 0 then loses its one remaining child and
    // both children of row 1 take the number 0.
    pMulti->SetEnabled(false);
    pMulti->RemoveRow(0);
    EXPECT_EQ(box.Names(), (std::vector<std::string>{"M", "M:0:Weight", "M:0:Mode"}));

    // The multi-property may go first; its children stay with the container.
    box.DeleteProperty(pMulti);
    EXPECT_EQ(box.Names(), (std::vector<std::string>{"M:0:Weight", "M:0:Mode"}));
}

using InterpColorPropertyTest = SylvaTest;

// Creating one interpolated colour adds four properties, the three parts first and the colour
// last. The colour starts with the same bits as the high colour, and it alone is marked as
// changed.
TEST_F(InterpColorPropertyTest, PartsPrecedeTheColor)
{
    TestContainer box;
    LumProperty* pTint = box.CreateProperty("Leaves:Tint", LUM_PROPERTY_INTERP_COLOR, true);
    ASSERT_NE(pTint, nullptr);

    struct SRow
    {
        const char* pszName;
        int32_t nType;
        uint32_t uiBits;
        bool bChanged;
        bool bMain;
    };
    // Values are compared as raw bits so that one table can hold colours and a real; the real 1 is
    // written as a float and read back through m_uiBits.
    LumPropertyValue one;
    one.m_fReal = 1.0f;
    const SRow rows[] = {
        {"Leaves:Tint:High color", LUM_PROPERTY_COLOR, 0xFFFFFFFFu, false, false},
        {"Leaves:Tint:Low color", LUM_PROPERTY_COLOR, 0xFF000000u, false, false},
        {"Leaves:Tint:Interpolation", LUM_PROPERTY_REAL, one.m_uiBits, false, false},
        {"Leaves:Tint", LUM_PROPERTY_COLOR, 0xFFFFFFFFu, true, true},
    };
    ASSERT_EQ(box.GetPropertyCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(rows[i].pszName);
        LumProperty* p = box.GetProperty(i);
        EXPECT_EQ(p->GetName(), rows[i].pszName);
        EXPECT_EQ(p->GetType(), rows[i].nType);
        EXPECT_EQ(p->IsChanged(), rows[i].bChanged);
        EXPECT_EQ(p->IsInterpColorMain(), rows[i].bMain);
        EXPECT_TRUE(p->IsSavedWithObject());
    }
    // Values wait for a second loop so that no read can settle the container before all four
    // change marks are checked.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box.GetProperty(i)->GetRawValue().m_uiBits, rows[i].uiBits) << rows[i].pszName;
    EXPECT_TRUE(App().Messages().empty());
}

// The colour counts as changed when any of its parts is, and its float is the value of the
// interpolation part.
TEST_F(InterpColorPropertyTest, ChangesAndTheFloatComeFromTheParts)
{
    TestContainer box;
    auto* pTint = static_cast<LumInterpColorProperty*>(box.CreateProperty("Tint", LUM_PROPERTY_INTERP_COLOR, true));
    EXPECT_EQ(pTint->GetFloat(), 1.0);
    box.Settle();
    EXPECT_FALSE(pTint->IsChanged());

    struct SCase
    {
        const char* pszPart;
        std::function<void(LumInterpColorProperty&)> fnEdit;
    };
    const SCase cases[] = {
        {"high", [](LumInterpColorProperty& c) { c.GetHighColor()->SetColor(1, 0, 0, 1); }},
        {"low", [](LumInterpColorProperty& c) { c.GetLowColor()->SetColor(0, 0, 1, 1); }},
        {"interpolation", [](LumInterpColorProperty& c) { c.GetInterpolation()->SetFloat(0.25); }},
        {"the colour itself", [](LumInterpColorProperty& c) { c.SetRawInt(0x11223344); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszPart);
        // All passes edit the same colour, so the refresh below must clear the mark before the
        // next one; otherwise a part that does not report its change would go unnoticed.
        c.fnEdit(*pTint);
        EXPECT_TRUE(pTint->IsChanged());
        box.Refresh();
        EXPECT_FALSE(pTint->IsChanged());
    }
    // The 0.25 of the third pass survives the fourth, so writing the colour's own bits leaves the
    // interpolation part alone.
    EXPECT_EQ(pTint->GetFloat(), 0.25);
    EXPECT_EQ(pTint->GetRawValue().m_uiBits, 0x11223344u);
}

TEST_F(InterpColorPropertyTest, RenamingTakesThePartsAlong)
{
    TestContainer box;
    LumProperty* pTint = box.CreateProperty("Tint", LUM_PROPERTY_INTERP_COLOR, true);
    LumProperty* pTaken = box.CreateProperty("Taken", LUM_PROPERTY_REAL, true);
    // This takes the name the low colour part will need when the colour is renamed to "Clash".
    box.CreateProperty("Clash:Low Color", LUM_PROPERTY_REAL, true);

    EXPECT_TRUE(pTint->SetName("Shade"));
    // After a rename the part names end in "Color" with a capital, where creation gives "High
    // color" and "Low color".
    EXPECT_EQ(box.Names(), (std::vector<std::string>{"Shade:High Color", "Shade:Low Color", "Shade:Interpolation",
                                                     "Shade", "Taken", "Clash:Low Color"}));

    // When the colour's own new name is taken, nothing is renamed, parts included.
    EXPECT_FALSE(pTint->SetName(pTaken->GetName()));
    EXPECT_EQ(pTint->GetName(), "Shade");
    EXPECT_EQ(box.GetProperty(0)->GetName(), "Shade:High Color");

    // A refused part rename answers false; the others go through.
    EXPECT_FALSE(pTint->SetName("Clash"));
    // The low colour part keeps its "Shade" name while the colour and the other two parts move on.
    // A false result therefore does not mean that nothing changed.
    EXPECT_EQ(box.Names(), (std::vector<std::string>{"Clash:High Color", "Shade:Low Color", "Clash:Interpolation",
                                                     "Clash", "Taken", "Clash:Low Color"}));
}

TEST_F(InterpColorPropertyTest, APartDeletedOnItsOwnIsForgotten)
{
    TestContainer box;
    auto* pTint = static_cast<LumInterpColorProperty*>(box.CreateProperty("Tint", LUM_PROPERTY_INTERP_COLOR, true));
    box.DeleteProperty(pTint->GetInterpolation());
    box.DeleteProperty(pTint->GetHighColor());
    EXPECT_EQ(pTint->GetInterpolation(), nullptr);
    EXPECT_EQ(pTint->GetHighColor(), nullptr);
    // Without its interpolation part the colour falls back to a float of 1.
    EXPECT_EQ(pTint->GetFloat(), 1.0);
    EXPECT_FALSE(pTint->SetName("Shade"));  // a part is missing
    // The colour and the part still present are renamed even though the call answered false.
    EXPECT_EQ(box.Names(), (std::vector<std::string>{"Shade:Low Color", "Shade"}));
    // Deleting the colour deletes its remaining part too, unlike a multi-property, whose children
    // stay in the container.
    box.DeleteProperty(pTint);
    EXPECT_EQ(box.GetPropertyCount(), 0);
}

TEST_F(InterpColorPropertyTest, ColorColumnsOfAMultiProperty)
{
    TestContainer box;
    LumMultiProperty* pMulti = box.CreateMultiPropertyByPath("Tints:Tint", LUM_PROPERTY_INTERP_COLOR, true);
    pMulti->AddRow();
    pMulti->AddRow();
    // Each cell counts as four properties, the colour and its three parts, so two rows and the
    // multi-property make 2 x 4 + 1 = 9.
    EXPECT_EQ(box.GetPropertyCount(), 9);
    // Removing the row has to take the parts of its colour along, and renumbering row 1 has to
    // rename the parts of the other, which leaves 9 - 4 = 5 properties.
    pMulti->RemoveRow(0);
    EXPECT_EQ(box.Names(), (std::vector<std::string>{"Tints:Tint", "Tints:Tint:Tint 0:High Color",
                                                     "Tints:Tint:Tint 0:Low Color", "Tints:Tint:Tint 0:Interpolation",
                                                     "Tints:Tint:Tint 0"}));
}

TEST_F(InterpColorPropertyTest, WithoutAContainerThereAreNoParts)
{
    LumInterpColorProperty loose("Loose", nullptr, false);
    // The constructor reports the null container in the log but still leaves a usable object.
    EXPECT_NE(App().AllText().find("pNode"), std::string::npos);
    EXPECT_EQ(loose.GetHighColor(), nullptr);
    EXPECT_EQ(loose.GetFloat(), 1.0);
    EXPECT_TRUE(loose.IsInterpColorMain());
    // The answer is false because the parts are missing, yet the name changes, just as for a
    // colour whose parts were deleted.
    EXPECT_FALSE(loose.SetName("Other"));
    EXPECT_EQ(loose.GetName(), "Other");
}

} // namespace
