/*
 * Checks how a container and its properties keep each other current, and how the container finds,
 * sorts, refuses and deletes properties. An edit marks the property as changed and the container
 * as stale; the next read, or a direct Refresh, runs Update once and clears both marks.
 * TestContainer counts the updates, so tests call Settle first to use up the one that creating
 * properties asks for. Action properties take another path: the container's handler runs at once
 * and no update follows. The last test covers edits made while a container is being destroyed.
 */
#include <functional>

#include "lumcommon_source/LumInterpColorProperty.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/lumcommon_source/PropertyFixtures.h"

namespace {

using PropertyContainerTest = SylvaTest;

TEST_F(PropertyContainerTest, AnEditRunsExactlyOneUpdateOnTheNextRead)
{
    struct SCase
    {
        const char* pszName;
        std::function<void(LumProperty&)> fnEdit;       // applied to "Edited"
        std::function<void(TestContainer&)> fnRead;     // any read of the container
    };
    // "Edited" is a real property in each case, so the setters meant for other types must report
    // the edit as well.
    const SCase cases[] = {
        {"real, read another real", [](LumProperty& p) { p.SetFloat(0.5); },
         [](TestContainer& b) { b.FindProperty("Other")->GetFloat(); }},
        {"int, read the same property", [](LumProperty& p) { p.SetInt(3); },
         [](TestContainer& b) { b.FindProperty("Edited")->GetInt(); }},
        {"raw bits, read raw", [](LumProperty& p) { p.SetRawInt(17); },
         [](TestContainer& b) { b.FindProperty("Other")->GetRawValue(); }},
        {"string, read string", [](LumProperty& p) { p.SetString("x"); },
         [](TestContainer& b) { b.FindProperty("Other")->GetString(); }},
        {"color, direct refresh", [](LumProperty& p) { p.SetColor(0, 1, 0, 1); },
         [](TestContainer& b) { b.Refresh(); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TestContainer box;
        LumProperty* pEdited = box.CreateProperty("Edited", LUM_PROPERTY_REAL, true);
        LumProperty* pOther = box.CreateProperty("Other", LUM_PROPERTY_REAL, true);

        // New properties report a change until the first refresh.
        EXPECT_TRUE(pEdited->IsChanged());
        // Uses up the update caused by creation and zeroes the count, so the single update
        // expected below belongs to the edit.
        box.Settle();
        EXPECT_FALSE(pEdited->IsChanged());
        EXPECT_FALSE(box.IsStale());

        c.fnEdit(*pEdited);
        EXPECT_TRUE(box.IsStale());
        // The edit only leaves marks; the work waits for the read.
        EXPECT_EQ(box.m_nUpdates, 0);

        c.fnRead(box);
        EXPECT_EQ(box.m_nUpdates, 1);
        // The names are collected inside Update, so the changed mark must still be set at that
        // point and be cleared only afterwards.
        EXPECT_EQ(box.m_vChangedInUpdate, std::vector<std::string>{"Edited"});
        EXPECT_FALSE(box.IsStale());
        EXPECT_FALSE(pEdited->IsChanged());
        EXPECT_FALSE(pOther->IsChanged());

        // Further reads find the box up to date.
        pOther->GetFloat();
        pEdited->GetInt();
        EXPECT_EQ(box.m_nUpdates, 1);
    }
}

TEST_F(PropertyContainerTest, WorkInsideTheUpdateNeitherRecursesNorLeavesTheBoxStale)
{
    TestContainer box;
    LumProperty* pInput = box.CreateProperty("Input", LUM_PROPERTY_REAL, true);
    LumProperty* pDerived = box.CreateProperty("Derived", LUM_PROPERTY_REAL, true);
    box.Settle();

    bool bDerivedChangedInUpdate = false;
    // Setting Derived here marks it as changed while the update is running. The end of the update
    // has to clear that mark too, or the box would be stale again straight away.
    box.m_fnInUpdate = [&] {
        // Reads inside the update do not start another one.
        pDerived->SetFloat(pInput->GetFloat() * 2.0);
        bDerivedChangedInUpdate = pDerived->IsChanged();
        pDerived->GetFloat();
    };
    pInput->SetFloat(1.5);
    // The read runs the pending update before it answers, so it returns 1.5 * 2 = 3.0 and not the
    // earlier value.
    EXPECT_EQ(pDerived->GetFloat(), 3.0);
    EXPECT_EQ(box.m_nUpdates, 1);
    EXPECT_TRUE(bDerivedChangedInUpdate);
    EXPECT_FALSE(pDerived->IsChanged());
    EXPECT_FALSE(box.IsStale());
    pInput->GetFloat();
    EXPECT_EQ(box.m_nUpdates, 1);
}

TEST_F(PropertyContainerTest, ActionPropertiesRunAtOnceWithoutMakingTheBoxStale)
{
    TestContainer box;
    LumProperty* pReset = box.CreateProperty("Transform:Reset", LUM_PROPERTY_BOOLEAN, false);
    LumProperty* pValue = box.CreateProperty("Transform:X", LUM_PROPERTY_REAL, true);
    // TestContainer::IsActionProperty looks names up in this set, so it must be filled before the
    // button is pressed.
    box.m_setActions = {"Transform:Reset"};
    box.Settle();

    bool bChangedInHandler = false;
    box.m_fnOnAction = [&](LumProperty* p) { bChangedInHandler = p->IsChanged(); };
    EXPECT_TRUE(pReset->IsActionProperty());
    EXPECT_FALSE(pValue->IsActionProperty());
    pReset->SetBool(true);
    EXPECT_EQ(box.m_vActions, std::vector<std::string>{"Transform:Reset"});
    EXPECT_TRUE(bChangedInHandler);
    // No update follows an action, so nothing has cleared the mark that was already set when the
    // handler ran.
    EXPECT_TRUE(pReset->IsChanged());
    EXPECT_FALSE(box.IsStale());

    // A handler may delete the button it was called for.
    box.m_fnOnAction = [&](LumProperty* p) { box.DeleteProperty(p); };
    // pReset dangles once the handler has run, so SetBool must not touch the property after that
    // call, and the checks below ask the box instead.
    pReset->SetBool(false);
    EXPECT_EQ(box.FindProperty("Transform:Reset"), nullptr);
    EXPECT_EQ(box.GetPropertyCount(), 1);
}

TEST_F(PropertyContainerTest, FindingAndSortingUseExactBytes)
{
    TestContainer box;
    // The last name consists of two bytes above 127. Comparing them as signed chars would put it
    // first instead of last.
    const char* names[] = {"b", "a", "B", "ab", "a", "A", "\xc3\xa9"};
    std::vector<LumProperty*> made;
    for (const char* pszName : names)
        made.push_back(box.CreateProperty(pszName, LUM_PROPERTY_REAL, true));

    EXPECT_EQ(box.FindProperty("a"), made[1]);  // the first of two
    EXPECT_EQ(box.FindProperty("a "), nullptr);
    EXPECT_EQ(box.FindProperty("A"), made[5]);
    // The first argument is the property that wants the name: "a" belongs to others, while "b" is
    // its own and so counts as free. Null stands for no property.
    EXPECT_FALSE(box.IsPropertyNameFree(made[0], "a"));
    EXPECT_TRUE(box.IsPropertyNameFree(made[0], "b"));
    EXPECT_TRUE(box.IsPropertyNameFree(nullptr, "c"));

    std::vector<LumProperty*> list;
    box.GetPropertyList(list, false);
    EXPECT_EQ(list, made);
    // The same list is passed again, so GetPropertyList has to replace its content and not append
    // to it.
    box.GetPropertyList(list, true);
    // Upper case first, a name before its extensions, equal names in creation order,
    // bytes above 127 last.
    EXPECT_EQ(list, (std::vector<LumProperty*>{made[5], made[2], made[1], made[4], made[3], made[0], made[6]}));
}

TEST_F(PropertyContainerTest, DeletingProperties)
{
    TestContainer box;
    LumProperty* pKeep = box.CreateProperty("Keep", LUM_PROPERTY_REAL, true);
    LumProperty* pTint = box.CreateProperty("Tint", LUM_PROPERTY_INTERP_COLOR, true);
    // The interpolated colour adds four entries, so with "Keep" there are 1 + 4 = 5. Deleting its
    // main property must take the other three along.
    ASSERT_EQ(box.GetPropertyCount(), 5);

    box.DeleteProperty(pTint);
    EXPECT_EQ(box.Names(), std::vector<std::string>{"Keep"});

    box.DeleteProperty(nullptr);
    // Null is reported but changes nothing in the list. The whole log is compared, so the deletion
    // above must not have written a message either.
    EXPECT_EQ(App().Messages(), std::vector<std::string>{"<warning> LumPropertyContainer - NULL passed to DeleteProperty\n"});
    EXPECT_EQ(box.GetProperty(0), pKeep);

    // A property in no list is deleted all the same.
    box.DeleteProperty(new LumProperty("Loose", &box, LUM_PROPERTY_REAL, false));
    EXPECT_EQ(box.GetPropertyCount(), 1);

    // Another container's property is deleted from that container's list, not left dangling.
    TestContainer other("Other");
    LumProperty* pForeign = other.CreateProperty("Foreign", LUM_PROPERTY_REAL, true);
    box.DeleteProperty(pForeign);
    EXPECT_EQ(other.GetPropertyCount(), 0);
    EXPECT_EQ(box.GetPropertyCount(), 1);
}

TEST_F(PropertyContainerTest, IndexPastTheEndAnswersNull)
{
    TestContainer box;
    box.CreateProperty("Only", LUM_PROPERTY_REAL, true);
    // With one property only index 0 is valid: 1 is the first index past the end and -1 tests the
    // lower side.
    for (int nIndex : {1, -1, 1000})
    {
        SCOPED_TRACE(nIndex);
        // Without the reset, the assertion text from an earlier index would satisfy the search
        // below.
        App().Reset();
        EXPECT_EQ(box.GetProperty(nIndex), nullptr);
        EXPECT_NE(App().AllText().find("[INTERNAL ERROR - assertion failed]"), std::string::npos);
    }
}

TEST_F(PropertyContainerTest, RefusedPropertiesAreDeletedAndAnswerNull)
{
    TestContainer box;
    // TestContainer::AddProperty now returns false for names that begin with this prefix, so the
    // create calls must clean up what they have built.
    box.m_sRefusePrefix = "X";
    EXPECT_EQ(box.CreateProperty("X:Real", LUM_PROPERTY_REAL, true), nullptr);
    EXPECT_EQ(box.CreateProperty("X:Tint", LUM_PROPERTY_INTERP_COLOR, true), nullptr);
    EXPECT_EQ(box.CreateMultiPropertyByPath("X:Rows", LUM_PROPERTY_REAL, true), nullptr);
    // An interpolated colour consists of several entries, so zero also shows that none of its
    // parts stayed behind.
    EXPECT_EQ(box.GetPropertyCount(), 0);
    EXPECT_NE(box.CreateProperty("Y", LUM_PROPERTY_REAL, true), nullptr);
}

TEST_F(PropertyContainerTest, DescriptionOnlyForTheExactReservedName)
{
    struct SCase
    {
        const char* pszName;
        const char* pszDescription;
    };
    // The whole name must match, case included: a longer path, a shortened name and a lower case
    // spelling all get an empty description.
    const SCase cases[] = {
        {"Reserved:This", "Object pointer to this object"},
        {"Reserved:This:Child", ""},
        {"Reserved:Thi", ""},
        {"reserved:this", ""},
    };
    TestContainer box;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(box.GetPropertyDescription(box.CreateProperty(c.pszName, LUM_PROPERTY_INTEGER, false)),
                  c.pszDescription);
    }
    EXPECT_EQ(box.GetDefaultColor(), 0xFF000000u);
}

// A property that edits a sibling while the container is destroying it.
class EditingOnDeleteProperty : public LumProperty
{
public:
    EditingOnDeleteProperty(LumPropertyContainer* pBox, LumProperty* pSibling, bool* pbPosted, float* pfStored)
        : LumProperty("Editor", pBox, LUM_PROPERTY_REAL, false), m_pBox(pBox), m_pSibling(pSibling),
          m_pbPosted(pbPosted), m_pfStored(pfStored)
    {
    }
    ~EditingOnDeleteProperty() override
    {
        // Both marks are cleared first, so a mark found after SetFloat can only come from that
        // call.
        m_pBox->ClearStale();
        m_pSibling->SetChanged(false);
        // The sibling must already be detached from the container here: the value is stored, but
        // nobody is told.
        m_pSibling->SetFloat(5.0);
        *m_pbPosted = m_pBox->IsStale() || m_pSibling->IsChanged() || m_pSibling->GetContainer() != nullptr;
        *m_pfStored = m_pSibling->GetRawValue().m_fReal;
    }

private:
    LumPropertyContainer* m_pBox;
    LumProperty* m_pSibling;
    // These point at locals of the test, because this object is gone by the time the results are
    // read.
    bool* m_pbPosted;
    float* m_pfStored;
};

TEST_F(PropertyContainerTest, PropertiesOfAContainerBeingDestroyedPostNothing)
{
    // Starts as true, so the test also fails if the editor's destructor does not run.
    bool bPosted = true;
    float fStored = 0.0f;
    {
        // The inner scope ends the container's life before the results are checked.
        TestContainer box;
        // Deleted in list order: the editor runs while its sibling is still alive.
        auto* pSibling = new LumProperty("Sibling", &box, LUM_PROPERTY_REAL, true);
        box.AddProperty(new EditingOnDeleteProperty(&box, pSibling, &bPosted, &fStored));
        box.AddProperty(pSibling);
    }
    EXPECT_FALSE(bPosted);
    EXPECT_EQ(fStored, 5.0f);
}

} // namespace
