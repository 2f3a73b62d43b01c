/*
 * Builds small asset libraries in memory and checks the rules CAssets applies when records are
 * added, looked up, expanded into choices, listed and removed, along with its static helpers for
 * file names and stored paths. A library is created with a null owner, so these checks involve no
 * model. Three things outlive a single library: the id counters in AssetIds, and the recorded text
 * and model folder held by App(). Tests therefore compare ids relative to one another or set the
 * counter first, and call App().Reset() before looking for a new message. Lookups hand out
 * pointers into the library's own vectors, so a reference is used up before the next record of
 * that kind is added.
 */
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <set>

#include "dadedor/assets/Assets.h"
#include "tests/support/TestFixtures.h"

namespace {

// Both helpers work on plain name and id pairs, which lets a case state a whole library before and
// after in one line.
class AssetLibraryTest : public SylvaTest
{
protected:
    // A library whose materials, in order, have these names and ids.
    void SetMaterials(CAssets& assets, const std::vector<std::pair<std::string, int>>& records)
    {
        // The starting records pass through AddMaterial too, so their names and ids must already
        // be distinct. A repeated id would merge two records and fail the size check below; a
        // repeated name would only be renamed and pass it.
        for (const auto& r : records)
            assets.AddMaterial(r.first, r.second);
        // A fatal assertion in a helper ends the helper, not the calling test, so the later checks
        // of that case still run.
        ASSERT_EQ(assets.GetMaterials().size(), records.size());
    }
    static std::vector<std::pair<std::string, int>> Names(const std::vector<SMaterialAsset>& v)
    {
        std::vector<std::pair<std::string, int>> out;
        for (const SMaterialAsset& m : v)
            out.emplace_back(m.m_sName, m.m_nID);
        return out;
    }
};

TEST_F(AssetLibraryTest, AddingKeepsNamesUniqueAndNeverDuplicatesAnId)
{
    using Records = std::vector<std::pair<std::string, int>>;
    // m_uiPosition is the index AddMaterial must return: that of the record already holding the
    // id, or that of the newly appended one.
    struct SCase
    {
        const char* m_pszWhat;
        Records m_before;
        std::string m_sName;
        int m_nId;
        uint32_t m_uiPosition;
        Records m_after;
    };
    // A taken name gets the next free count as its last word. "Bark" has no count, so it continues
    // at 2, while "Twig 7" already ends in 7 and becomes "Twig 8". With "Bark" and "Bark 2" both
    // taken the search goes on to "Bark 3". The empty name becomes " 2", an empty word, a space
    // and the count. An id that exists is renamed in place, and the position stays that of its
    // record.
    const SCase kCases[] = {
        {"same id and name: found, nothing changes", {{"Bark", 7}}, "Bark", 7, 0, {{"Bark", 7}}},
        {"same id, other name: renamed", {{"Leaf", 7}}, "Bark", 7, 0, {{"Bark", 7}}},
        {"renamed uniquely against a later record", {{"Leaf", 7}, {"Bark", 8}}, "Bark", 7, 0, {{"Bark 2", 7}, {"Bark", 8}}},
        // A name clash before the id's record still finds that record: no second record with id 4.
        {"name clash before the id", {{"Leaf", 2}, {"Twig", 4}}, "Leaf", 4, 1, {{"Leaf", 2}, {"Leaf 2", 4}}},
        {"new id, taken name", {{"Bark", 1}}, "Bark", 9, 1, {{"Bark", 1}, {"Bark 2", 9}}},
        {"counted name", {{"Twig 7", 1}}, "Twig 7", 2, 1, {{"Twig 7", 1}, {"Twig 8", 2}}},
        {"number only", {{"7", 1}}, "7", 2, 1, {{"7", 1}, {"8", 2}}},
        {"empty name", {{"", 1}}, "", 2, 1, {{"", 1}, {" 2", 2}}},
        {"double space keeps its empty word", {{"a  b", 1}}, "a  b", 2, 1, {{"a  b", 1}, {"a  b 2", 2}}},
        {"negative count", {{"x -1", 1}}, "x -1", 2, 1, {{"x -1", 1}, {"x 0", 2}}},
        {"walks past taken counts", {{"Bark", 1}, {"Bark 2", 2}}, "Bark", 3, 2, {{"Bark", 1}, {"Bark 2", 2}, {"Bark 3", 3}}},
        {"renaming ignores the record's own name", {{"Bark 2", 5}, {"Bark", 6}}, "Bark", 5, 0, {{"Bark 2", 5}, {"Bark", 6}}},
    };
    for (const SCase& c : kCases)
    {
        CAssets assets(nullptr);
        SetMaterials(assets, c.m_before);
        EXPECT_EQ(assets.AddMaterial(c.m_sName, c.m_nId), c.m_uiPosition) << c.m_pszWhat;
        EXPECT_EQ(Names(assets.GetMaterials()), c.m_after) << c.m_pszWhat;
        std::set<int> ids;
        // insert reports false in its second member when the id was already in the set, so this
        // fails on a repeated id even where the names look right.
        for (const SMaterialAsset& m : assets.GetMaterials())
            EXPECT_TRUE(ids.insert(m.m_nID).second) << c.m_pszWhat;
        // Compares addresses, not contents: the lookup by id must give the very element in the
        // list, because callers edit records through that pointer.
        for (size_t i = 0; i < assets.GetMaterials().size(); ++i)
            EXPECT_EQ(assets.GetMaterial(assets.GetMaterials()[i].m_nID), &assets.GetMaterials()[i]) << c.m_pszWhat;
    }
}

TEST_F(AssetLibraryTest, NextIdsComeFromProcessWideCountersAndSkipTakenIds)
{
    CAssets first(nullptr);
    // Constructing a library already creates a "Terrain" mask, which draws an id from the mask
    // counter. The absolute value depends on how many libraries the process has built so far, so
    // only the step to the next library is checked.
    const int32_t nTerrain = first.GetMasks()[0].m_nID;
    EXPECT_EQ(first.GetMasks()[0].m_sName, "Terrain");
    CAssets second(nullptr);
    EXPECT_EQ(second.GetMasks()[0].m_nID, nTerrain + 1);

    // This is a reference to the counter itself, so the assignment below moves the starting point
    // for all libraries in the process.
    int32_t& counter = AssetIds::NextMaterialId();
    counter = 3;
    first.AddMaterial("a", 3);
    first.AddMaterial("b", 4);
    // An id of -1 asks for the next free one. Counting from 3, ids 3 and 4 are taken in this
    // library, so the record gets 5 and the counter is left at 6.
    const uint32_t n = first.AddMaterial("c", -1);
    EXPECT_EQ(first.GetMaterials()[n].m_nID, 5);
    EXPECT_EQ(counter, 6);
    // Another library continues from the same counter.
    second.AddMaterial("d", -1);
    // The second library had no materials, so 3 was free in it; it still gets 6 because the
    // counter is shared.
    EXPECT_EQ(second.GetMaterials()[0].m_nID, 6);
}

TEST_F(AssetLibraryTest, CutoutChoices)
{
    CAssets assets(nullptr);
    const int32_t nWith = assets.GetMaterials()[assets.AddMaterial("with", 1)].m_nID;
    // This reference points into the material vector, and adding another material may reallocate
    // it. That is why both fields are set before "none" is added, and why later edits look the
    // record up again.
    SMaterialAsset& with = *assets.GetMaterial(nWith);
    with.m_nCutoutMeshID = 12;
    with.m_vSupplementalCutoutMeshIDs = {20, 21};
    assets.AddMaterial("none", 2);
    assets.GetMaterial(2)->m_nCutoutMeshID = -1;

    struct SPick
    {
        int32_t m_nMaterial, m_nChoice;
        uint32_t m_uiIndex;
        int32_t m_nResult;
    };
    // Choice -10 picks among the primary followed by the supplementals, with the index wrapped:
    // for 12, 20, 21, index 5 gives 5 % 3 = 2, hence 21, and index 3 gives 12. Choice -9 is the
    // primary whatever the index. Choice -8 wraps among the supplementals only, so index 3 gives 3
    // % 2 = 1, hence 21, and 0 comes back when there are none. A plain mesh id such as 17 passes
    // through, and for an unknown material the choice itself is returned.
    const SPick kPicks[] = {
        {1, -10, 5, 21}, {1, -10, 3, 12}, {1, -10, 1, 20}, {2, -10, 7, -1},
        {1, -9, 9, 12},  {1, -8, 3, 21},  {2, -8, 4, 0},   {1, 17, 0, 17}, {99, -10, 0, -10},
    };
    for (const SPick& p : kPicks)
        EXPECT_EQ(assets.PickCutoutMesh(p.m_nMaterial, p.m_nChoice, p.m_uiIndex), p.m_nResult)
            << p.m_nMaterial << " " << p.m_nChoice << " " << p.m_uiIndex;

    // Material 2 now has a primary and one supplemental, so an explicit id can be tried against
    // each kind.
    assets.GetMaterial(2)->m_vSupplementalCutoutMeshIDs = {20};
    assets.GetMaterial(2)->m_nCutoutMeshID = 12;
    struct SChoices
    {
        int32_t m_nMaterial, m_nChoice;
        std::vector<int32_t> m_vBefore, m_vAfter;
    };
    // The listing counterpart of the picks above: -10 lists the primary and supplementals, -9 the
    // primary, -8 the supplementals. An explicit id is listed only when it is a supplemental of
    // that material. When nothing matches, an empty list receives the single entry -3, so the
    // caller has something to show.
    const SChoices kChoices[] = {
        {2, 12, {}, {-3}},  // the primary is not a supplemental entry
        {2, 20, {}, {20}},
        {1, -10, {}, {12, 20, 21}},
        {2, -9, {}, {12}},
        {1, -8, {}, {20, 21}},
        {99, -10, {}, {-3}},
        {2, 12, {5}, {5}},  // nothing appended to a list that already has entries
    };
    for (const SChoices& c : kChoices)
    {
        std::vector<int32_t> ids = c.m_vBefore;
        assets.GetCutoutMeshChoices(c.m_nMaterial, c.m_nChoice, ids);
        EXPECT_EQ(ids, c.m_vAfter) << c.m_nMaterial << " " << c.m_nChoice;
    }
    // With neither a primary nor supplementals, -10 falls back to -3, whereas -9 reports the
    // stored primary as it is, here -1.
    assets.GetMaterial(1)->m_nCutoutMeshID = -1;
    assets.GetMaterial(1)->m_vSupplementalCutoutMeshIDs.clear();
    std::vector<int32_t> ids;
    assets.GetCutoutMeshChoices(1, -10, ids);
    EXPECT_EQ(ids, std::vector<int32_t>{-3});
    // Emptied first, because the entry left by the previous call would change what the next one
    // does.
    ids.clear();
    assets.GetCutoutMeshChoices(1, -9, ids);
    EXPECT_EQ(ids, std::vector<int32_t>{-1});
}

TEST_F(AssetLibraryTest, RemovingAMeshClearsTheCutoutIdsThatNamedIt)
{
    CAssets assets(nullptr);
    assets.AddMesh("a", 12);
    assets.AddMesh("b", 20);
    assets.AddMaterial("plain", 1);
    assets.AddMaterial("set", 2);
    assets.GetMaterial(1)->m_nCutoutMeshID = 12;
    assets.GetMaterial(1)->m_vSupplementalCutoutMeshIDs = {12, 20, -3};
    assets.GetMaterial(2)->m_bIsGroup = true;
    assets.GetMaterial(2)->m_nCutoutMeshID = 12;
    // RemoveMesh takes a position in the list, not an id: position 0 holds the mesh with id 12.
    assets.RemoveMesh(0);
    assets.RemoveMesh(7);  // out of range: nothing
    EXPECT_EQ(assets.GetMeshes().size(), 1u);
    EXPECT_EQ(assets.GetMaterial(1)->m_nCutoutMeshID, -1);
    // The removed id is overwritten with -1 and its slot stays, so the other supplementals keep
    // their positions. The negative entry -3 is no mesh id and is left as it was.
    EXPECT_EQ(assets.GetMaterial(1)->m_vSupplementalCutoutMeshIDs, (std::vector<int32_t>{-1, 20, -3}));
    EXPECT_EQ(assets.GetMaterial(2)->m_nCutoutMeshID, 12);  // sets are left alone
    EXPECT_EQ(assets.GetMesh(12), nullptr);
    // Mesh 20 moved from position 1 to 0 when its neighbour went; finding it by id must still
    // work.
    ASSERT_NE(assets.GetMesh(20), nullptr);
    EXPECT_EQ(assets.GetMesh(20)->m_sName, "b");
}

TEST_F(AssetLibraryTest, MaterialChoicesExpandSets)
{
    CAssets assets(nullptr);
    assets.AddMaterial("five", 5);
    assets.AddMaterial("six", 6);
    assets.AddMaterial("set", 7);
    assets.AddMaterial("empty set", 8);
    SMaterialAsset& set = *assets.GetMaterial(7);
    set.m_bIsGroup = true;
    // Id 42 belongs to no material. It still yields a choice with its id and weight, just without
    // a season curve, so the number of choices equals the number of members.
    set.m_vMembers = {{5, 2.0f}, {6, 1.0f}, {42, 0.5f}};
    assets.GetMaterial(8)->m_bIsGroup = true;

    std::vector<SMaterialChoice> choices;
    assets.GetMaterialChoices(7, choices);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].m_nMaterialID, 5);
    EXPECT_EQ(choices[0].m_fWeight, 2.0f);
    // The choice holds the address of the curve inside the member's record, so choices are good
    // only as long as the material list isn't changed.
    EXPECT_EQ(choices[0].m_pSeasonCurve, &assets.GetMaterial(5)->m_SeasonCurve.Get());
    EXPECT_EQ(choices[1].m_pSeasonCurve, &assets.GetMaterial(6)->m_SeasonCurve.Get());
    EXPECT_EQ(choices[2].m_pSeasonCurve, nullptr);  // member id names no material

    // With the override on, a member's choice points at the set's curve in place of its own.
    set.m_bOverrideSeason = true;
    choices.clear();
    assets.GetMaterialChoices(7, choices);
    EXPECT_EQ(choices[0].m_pSeasonCurve, &set.m_SeasonCurve.Get());

    choices.clear();
    assets.GetMaterialChoices(8, choices);
    EXPECT_TRUE(choices.empty());
    // An unknown id differs from an empty set: the empty set gives no choices at all, while the
    // unknown id gives one neutral choice with id 0, weight 1 and no curve.
    assets.GetMaterialChoices(99, choices);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].m_nMaterialID, 0);
    EXPECT_EQ(choices[0].m_fWeight, 1.0f);
    EXPECT_EQ(choices[0].m_pSeasonCurve, nullptr);
}

TEST_F(AssetLibraryTest, WidthOverHeightOfTheColourOrOpacityPicture)
{
    CAssets assets(nullptr);
    assets.AddMaterial("m", 1);
    SMaterialAsset& m = *assets.GetMaterial(1);
    m.m_aMaps[MAP_COLOR].m_fTexSizeX = 512;
    m.m_aMaps[MAP_COLOR].m_fTexSizeY = 256;
    m.m_aMaps[MAP_OPACITY].m_fTexSizeX = 256;
    m.m_aMaps[MAP_OPACITY].m_fTexSizeY = 512;
    EXPECT_EQ(assets.GetMaterialAspectRatio(1), 2.0f);
    // While the colour map is enabled its 512 by 256 picture counts, giving 2. Once it is disabled
    // the opacity picture, 256 by 512, takes over and gives 0.5.
    m.m_aMaps[MAP_COLOR].Set(MAP_TEX_ENABLED, false);
    EXPECT_EQ(assets.GetMaterialAspectRatio(1), 0.5f);
    m.m_aMaps[MAP_COLOR].Set(MAP_TEX_ENABLED, true);
    // An enabled colour map with a zero height must not lead to a division by zero; the result is
    // the neutral 1, the same as for a material that doesn't exist.
    m.m_aMaps[MAP_COLOR].m_fTexSizeY = 0;
    EXPECT_EQ(assets.GetMaterialAspectRatio(1), 1.0f);  // the opacity slot is not consulted
    EXPECT_EQ(assets.GetMaterialAspectRatio(2), 1.0f);
}

TEST_F(AssetLibraryTest, ListsAreResizedToTheLibrary)
{
    CAssets assets(nullptr);
    assets.AddMesh("a", 1);
    assets.AddMesh("b", 2);
    assets.AddMesh("c", 3);
    // The list starts longer than the library, so this checks that surplus entries are dropped.
    std::vector<SAssetListEntry> list(5);
    assets.GetMeshList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].m_sName, "c");
    EXPECT_EQ(list[2].m_nID, 3);
}

TEST_F(AssetLibraryTest, FileNamesMayBeUtf8ButNotControlCharacters)
{
    struct SCase
    {
        std::string m_sName;
        bool m_bValid;
    };
    // The literal with the accented letter is split in two because a hex escape takes in all hex
    // digits that follow, and the c of "corce" would be read as one. Tab and 0x7F are refused as
    // control characters although they are valid UTF-8. An empty name counts as valid.
    const SCase kCases[] = {
        {"/maps/bark.png", true},
        {"", true},
        {"/maps/\xC3\xA9" "corce.png", true},        // é
        {"/maps/\xE6\xA8\xB9.png", true},           // a CJK character
        {"/maps/a\tb.png", false},
        {"/maps/a\x7F.png", false},
        {"/maps/\xC8.png", false},                   // a lead byte alone
        {"/maps/\xC0\xAF.png", false},               // overlong '/'
        {"/maps/\xED\xA0\x80.png", false},           // a surrogate
    };
    for (const SCase& c : kCases)
    {
        // Clears the recorded text, so that the error looked for below can only come from this
        // case.
        App().Reset();
        EXPECT_EQ(CAssets::IsValidFilename(c.m_sName), c.m_bValid) << c.m_sName;
        EXPECT_EQ(App().AllText().find("<error>Filename [") != std::string::npos, !c.m_bValid) << c.m_sName;
    }
}

TEST_F(AssetLibraryTest, StoredPathsAreRelativeOrCopiedUnderUniqueNames)
{
    QTemporaryDir model, a, b;
    App().m_sModelFolder = model.path().toStdString();
    // Writes a small file and returns its full path. The QFile closes as the lambda returns, so
    // the content is on disk before anything copies it.
    auto make = [](const QTemporaryDir& dir, const char* pszName, const char* pszText) {
        QFile f(dir.filePath(pszName));
        f.open(QIODevice::WriteOnly);
        f.write(pszText);
        return dir.filePath(pszName).toStdString();
    };
    const std::string barkA = make(a, "bark.png", "A"), barkB = make(b, "bark.png", "B");
    const std::string plainA = make(a, "bark", "C"), plainB = make(b, "bark", "D");

    // The map carries what has been copied from one StoreFilePath call to the next. It is what
    // lets a repeated source reuse its copy and a second source of the same name get "_2".
    AssetCopyMap copies;
    // StoreFilePath returns the text to store and also rewrites its argument to the full path of
    // the copy, so each call gets a variable of its own.
    std::string p1 = barkA, p2 = barkB, p3 = barkA, p4 = plainA, p5 = plainB;
    EXPECT_EQ(CAssets::StoreFilePath(p1, true, copies), "bark.png");
    EXPECT_EQ(CAssets::StoreFilePath(p2, true, copies), "bark_2.png");
    EXPECT_EQ(CAssets::StoreFilePath(p3, true, copies), "bark.png");  // same source: copied once
    EXPECT_EQ(CAssets::StoreFilePath(p4, true, copies), "bark");
    EXPECT_EQ(CAssets::StoreFilePath(p5, true, copies), "bark_2.");   // no extension
    EXPECT_EQ(p1, App().m_sModelFolder + "/bark.png");
    EXPECT_EQ(p2, App().m_sModelFolder + "/bark_2.png");
    // The content shows that "bark_2.png" really came from the second folder and not from the
    // first file of that name.
    QFile copy(QString::fromStdString(p2));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("B"));

    // Without copying: relative to the model folder; absolute elsewhere; empty stays empty.
    AssetCopyMap none;
    // No file tex/x.png exists; without copying, the result is worked out from the path text
    // alone.
    std::string inModel = App().m_sModelFolder + "/tex/x.png", outside = barkB, empty;
    EXPECT_EQ(CAssets::StoreFilePath(inModel, false, none), "tex/x.png");
    EXPECT_EQ(CAssets::StoreFilePath(outside, false, none), barkB);
    EXPECT_EQ(CAssets::StoreFilePath(empty, true, none), "");
    EXPECT_EQ(inModel, App().m_sModelFolder + "/tex/x.png");
    EXPECT_TRUE(none.empty());
}

TEST_F(AssetLibraryTest, AFailedCopyKeepsThePathToTheAsset)
{
    QTemporaryDir model, a;
    App().m_sModelFolder = model.path().toStdString();
    // A different file of the same name is already in the model folder: the copy fails.
    QFile other(model.filePath("bark.png"));
    other.open(QIODevice::WriteOnly);
    other.write("not the asset");
    other.close();
    QFile source(a.filePath("bark.png"));
    source.open(QIODevice::WriteOnly);
    source.write("the asset");
    source.close();

    AssetCopyMap copies;
    std::string path = a.filePath("bark.png").toStdString();
    const std::string original = path;
    // On failure the full source path is both returned and left in the argument, so the record
    // still points at a file that exists.
    EXPECT_EQ(CAssets::StoreFilePath(path, true, copies), original);
    EXPECT_EQ(path, original);
    EXPECT_NE(App().AllText().find("<warning>Could not copy"), std::string::npos);

    // The asset itself already lies there (saving again into the same folder): not a failure.
    App().Reset();
    // Set again after Reset, since the relative name expected below is measured against this
    // folder.
    App().m_sModelFolder = model.path().toStdString();
    AssetCopyMap again;
    std::string inPlace = model.filePath("bark.png").toStdString();
    EXPECT_EQ(CAssets::StoreFilePath(inPlace, true, again), "bark.png");
    EXPECT_EQ(App().AllText(), "");
}

TEST_F(AssetLibraryTest, ReservedDisplacementsEvaluateWithoutImages)
{
    CAssets assets(nullptr);
    // Without an image to read, the result is the middle value 0.5, whether the id is -3, unknown,
    // or a record with no picture.
    EXPECT_EQ(assets.EvaluateDisplacement(-3, 0.3f, 0.7f), 0.5f);
    EXPECT_EQ(assets.EvaluateDisplacement(55, 0.3f, 0.7f), 0.5f);
    assets.AddDisplacement("no image", 4);
    EXPECT_EQ(assets.EvaluateDisplacement(4, 0.3f, 0.7f), 0.5f);
    // Id -2 is a computed pattern that stays within 0.25 and 0.75 and repeats every 1 in u and
    // every 0.25 in v. The uneven steps make samples fall at varying points of the period, and
    // negative coordinates are covered too. The tolerance allows for rounding in the shifted
    // coordinates.
    for (float u = -1.0f; u < 1.0f; u += 0.173f)
        for (float v = -1.0f; v < 1.0f; v += 0.091f)
        {
            const float f = assets.EvaluateDisplacement(-2, u, v);
            EXPECT_GE(f, 0.25f);
            EXPECT_LE(f, 0.75f);
            EXPECT_NEAR(f, assets.EvaluateDisplacement(-2, u + 1.0f, v + 0.25f), 1e-4f);
        }
    // A mask without an image samples as 0, unlike a displacement, which gives 0.5.
    SMaskAsset mask;
    EXPECT_EQ(CAssets::SampleMask(mask, 0.5f, 0.5f), 0.0f);
}

} // namespace
