// The add/remove dialog driven through its buttons and list, case by case.
#include <functional>

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "tests/support/TestFixtures.h"

namespace {

// Runs a table of edit scripts against a real CAssetAddRemoveDialog, a fresh dialog for each case.
// The start entries go into m_vEntries before show(), then the case's function clicks buttons or
// changes item texts as a user would. Afterwards the loop compares the entries, the selected rows
// and the row number stored in each item, so the list widget and m_vEntries have to agree after
// the edit.
class AddRemoveDialogTest : public SylvaTest {};

struct SDialogCase
{
    const char* m_pszWhat;
    std::vector<SAssetEditEntry> m_vStart;
    std::function<void(CAssetAddRemoveDialog&)> m_fnEdit;
    std::vector<std::string> m_vNames;
    std::vector<int32_t> m_vCopySources;  // empty: not checked
    std::vector<int> m_vSelected;          // rows selected afterwards
    // False means the focus is not checked, not that it must be elsewhere.
    bool m_bOkHasFocus;
};

// Replaces the selection instead of adding to it. The rows must exist at the time of the call, as
// item() returns null for a row out of range.
void Select(CAssetAddRemoveDialog& d, std::initializer_list<int> rows)
{
    d.Form()->m_pwList->clearSelection();
    for (int r : rows)
        d.Form()->m_pwList->item(r)->setSelected(true);
}

TEST_F(AddRemoveDialogTest, EditsOfTheList)
{
    const std::vector<SAssetEditEntry> kMeshes = {{"Mesh", 7, -1}, {"Mesh 2", 8, -1}};
    const std::vector<SAssetEditEntry> kFour = {{"a", 1, -1}, {"b", 2, -1}, {"c", 3, -1}, {"d", 4, -1}};
    const std::vector<SDialogCase> kCases = {
        {"add to an empty list", {}, [](CAssetAddRemoveDialog& d) { d.Form()->m_pwAdd->click(); }, {"Mask"}, {-1}, {}, true},
        {"add twice", {{"Mask", 1, -1}},
         [](CAssetAddRemoveDialog& d) {
             d.Form()->m_pwAdd->click();
             d.Form()->m_pwAdd->click();
         },
         {"Mask", "Mask 2", "Mask 3"}, {-1, -1, -1}, {}, true},
        {"duplicate twice", kMeshes,
         [](CAssetAddRemoveDialog& d) {
             Select(d, {0});
             d.Form()->m_pwDuplicate->click();
             // Selected again so that the second copy also comes from row 0. "Mesh Copy" is taken
             // by then, which gives "Mesh Copy 2".
             Select(d, {0});
             d.Form()->m_pwDuplicate->click();
         },
         {"Mesh", "Mesh 2", "Mesh Copy", "Mesh Copy 2"}, {-1, -1, 7, 7}, {}, false},
        {"duplicate a duplicate and a new entry", kMeshes,
         [](CAssetAddRemoveDialog& d) {
             Select(d, {1});
             d.Form()->m_pwDuplicate->click();
             // Row 2 is the copy just made of "Mesh 2". Its own copy still names 8 as the source,
             // the ID of the entry both stem from.
             Select(d, {2});
             d.Form()->m_pwDuplicate->click();
             d.Form()->m_pwAdd->click();
             // Two start entries and two copies fill rows 0 to 3, so the added "Mask" is row 4. It
             // has no source to pass on, hence -1 for its copy.
             Select(d, {4});
             d.Form()->m_pwDuplicate->click();
         },
         {"Mesh", "Mesh 2", "Mesh 2 Copy", "Mesh 2 Copy Copy", "Mask", "Mask Copy"}, {-1, -1, 8, 8, -1, -1}, {}, false},
        {"duplicate with nothing selected", kMeshes,
         [](CAssetAddRemoveDialog& d) { d.Form()->m_pwDuplicate->click(); }, {"Mesh", "Mesh 2"}, {}, {}, false},
        {"rename as typed", kMeshes,
         [](CAssetAddRemoveDialog& d) {
             // Typed names are kept as they are: row 1 is still called "Mesh 2" here, and the
             // empty text below is accepted too.
             d.Form()->m_pwList->item(0)->setText(QStringLiteral("Mesh 2"));
             QCoreApplication::processEvents();
             d.Form()->m_pwList->item(1)->setText(QString());
         },
         {"Mesh 2", ""}, {}, {}, false},
        {"remove everything", kFour,
         [](CAssetAddRemoveDialog& d) {
             Select(d, {0, 1, 2, 3});
             d.Form()->m_pwRemove->click();
         },
         {}, {}, {}, true},
        {"move a block up", kFour,
         [](CAssetAddRemoveDialog& d) {
             Select(d, {2, 3});
             d.Form()->m_pwMoveUp->click();
         },
         {"a", "c", "d", "b"}, {}, {1, 2}, true},
        {"move the first row up", kFour,
         [](CAssetAddRemoveDialog& d) {
             // The order stays the same, but the row that could not move ends up unselected.
             Select(d, {0});
             d.Form()->m_pwMoveUp->click();
         },
         {"a", "b", "c", "d"}, {}, {}, true},
        {"move the last row down", kFour,
         [](CAssetAddRemoveDialog& d) {
             Select(d, {3});
             d.Form()->m_pwMoveDown->click();
         },
         {"a", "b", "c", "d"}, {}, {}, true},
    };
    for (const SDialogCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        CAssetAddRemoveDialog dialog;
        // The first name is the base for added entries, the second the window title.
        dialog.SetNames("Mask", "Masks");
        dialog.m_vEntries = c.m_vStart;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Masks");
        EXPECT_TRUE(dialog.Form()->m_pwList->selectedItems().isEmpty());
        EXPECT_FALSE(dialog.Form()->m_pwRemove->isEnabled());
        EXPECT_TRUE(dialog.Form()->m_pwAdd->isEnabled());
        c.m_fnEdit(dialog);
        QCoreApplication::processEvents();
        std::vector<std::string> names;
        std::vector<int32_t> sources;
        for (const SAssetEditEntry& e : dialog.m_vEntries)
        {
            names.push_back(e.m_sName);
            sources.push_back(e.m_nCopySourceID);
        }
        EXPECT_EQ(names, c.m_vNames);
        if (!c.m_vCopySources.empty())
        {
            EXPECT_EQ(sources, c.m_vCopySources);
        }
        // Collected in ascending order, so m_vSelected has to be written that way.
        std::vector<int> selected;
        for (int r = 0; r < dialog.Form()->m_pwList->count(); ++r)
            if (dialog.Form()->m_pwList->item(r)->isSelected())
                selected.push_back(r);
        EXPECT_EQ(selected, c.m_vSelected);
        ASSERT_EQ(dialog.Form()->m_pwList->count(), static_cast<int>(names.size()));
        // Moves and removals must renumber the items: after "move a block up", "c" sits in row 1
        // and has to carry 1.
        for (int r = 0; r < dialog.Form()->m_pwList->count(); ++r)
            EXPECT_EQ(dialog.Form()->m_pwList->item(r)->data(Qt::UserRole).toInt(), r);
        if (c.m_bOkHasFocus)
        {
            // Enter accepts: OK holds the focus.
            dialog.activateWindow();
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog.focusWidget(), dialog.Form()->okButton);
            QTest::keyClick(dialog.Form()->okButton, Qt::Key_Return);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

} // namespace
