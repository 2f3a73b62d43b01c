/*
 * Checks the rules behind the shell's settings, names, help pages, mouse gestures, update reply
 * and scene units, mostly as tables of inputs and expected results run through one loop. The
 * settings tests write an INI file in the test's folder through one QSettings, let it go out of
 * scope so that its values are flushed, and load them through a second one. The manual test
 * instead reads the help pages in the source tree. Expectations carry the case's input as a label,
 * since a loop's line number alone would not tell which row failed.
 */
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include <QtCore/QSettings>

#include "dadedor/node_core/NodeKind.h"
#include "dadedor/shell_interface/AppPreferences.h"
#include "dadedor/shell/MouseGestures.h"
#include "dadedor/shell/ShellText.h"
#include "dadedor/shell/VersionStrings.h"
#include "dadedor/dialogs/SceneUnitDialog.h"
#include "dadedor/shell/VxfExportDialog.h"
#include "tests/support/TestFiles.h"

namespace {

using AppPreferencesTest = SylvaFileTest;

TEST_F(AppPreferencesTest, DefaultsAndStoredValuesClampedToTheirControls)
{
    // A preference added to or taken from the field table has to change this count, a reminder to
    // look at its default and limits here too.
    ASSERT_EQ(AppPreferenceFields().size(), 25u);
    const SAppPreferences defaults;
    EXPECT_EQ(defaults.m_fDisplayScaling, 0.0f);
    EXPECT_EQ(defaults.m_fSizeIndicator, 6.0f);
    EXPECT_EQ(defaults.m_fAutosaveInterval, 5.0f);
    EXPECT_EQ(defaults.m_nSamples, 2);
    EXPECT_EQ(defaults.m_nShadowSamples, 1);
    EXPECT_EQ(defaults.m_nMaxTextureResolution, 2048);
    EXPECT_TRUE(defaults.m_bMultithreading && defaults.m_bEnableAutosave && defaults.m_bAllowAnalytics);
    EXPECT_FALSE(defaults.m_bAlwaysUseNativeFileDialog || defaults.m_bReversePanning);

    // What a hand-edited or damaged settings file may hold, and what each field becomes.
    struct SCase
    {
        const char* key;
        // Stored as text, since that is what an INI file edited by hand gives the loader,
        // including words where a number belongs.
        const char* stored;
        // One double stands for bool, int and float fields alike, with true as 1. The texture size
        // is nearest on a scale of powers of two: 3000 is closer to 2048 by plain distance (952
        // against 1096), but its log2 is about 11.55, which rounds to 12 and so gives 4096. Text
        // that can't be read leaves the default, as "maybe" leaves the analytics switch on.
        double expected;
    } cases[] = {
        {"m_fAutosaveInterval", "0", 0.05f},         // a 0 ms autosave loop otherwise
        {"m_fAutosaveInterval", "-3", 0.05f},
        {"m_fAutosaveInterval", "12.5", 12.5},
        {"m_fAutosaveInterval", "nan", 5.0},        // not a number: the default stays
        {"m_nMaxTextureResolution", "0", 512},      // log2(0) otherwise
        {"m_nMaxTextureResolution", "3000", 4096},  // nearest entry of the size combo
        {"m_nMaxTextureResolution", "100000", 4096},
        {"m_nMaxTextureResolution", "1024", 1024},
        {"m_fDisplayScaling", "7", 1.0},
        {"m_nSamples", "9", 3},
        {"m_nShadowSamples", "-1", 0},
        {"m_eControlScheme", "2", 2},
        {"m_nFanVisibility", "x", 0},
        {"m_fSizeIndicator", "0", 0.01},
        {"m_bMultithreading", "false", 0},
        {"m_bEnableAutosave", "0", 0},
        {"m_bAllowAnalytics", "maybe", 1},
        {"m_nMaxNodesPerModel", "0", 1},  // a budget of no nodes would stop every compute
        {"m_nMaxChildrenPerNode", "1e12", 100000000},
    };
    const QString file = QString::fromStdString(PathOf("prefs.conf"));
    for (const SCase& c : cases)
    {
        {
            // The inner block destroys the writing QSettings, which flushes the value before the
            // reading one below is made.
            QSettings settings(file, QSettings::IniFormat);
            // The cases share one file, so the key of the case before has to go; otherwise it
            // would be loaded along with this one.
            settings.clear();
            settings.setValue(QStringLiteral("preferences/") + c.key, QString::fromUtf8(c.stored));
        }
        QSettings settings(file, QSettings::IniFormat);
        SAppPreferences prefs;
        prefs.Load(settings);
        // NaN is near no number, so a key that matches no field fails the check below instead of
        // passing unnoticed.
        double value = std::numeric_limits<double>::quiet_NaN();
        for (const SAppPreferenceField& field : AppPreferenceFields())
        {
            // Compares the characters; two equal literals need not have the same address.
            if (std::string(field.m_pszName) != c.key)
                continue;
            // The field table holds a pointer to member in a variant, one alternative per type.
            // get_if gives a pointer to that alternative, so prefs.**b reads as prefs.*(*b): fetch
            // the pointer to member, then apply it to prefs.
            if (auto* b = std::get_if<bool SAppPreferences::*>(&field.m_pMember))
                value = prefs.**b ? 1 : 0;
            else if (auto* i = std::get_if<int SAppPreferences::*>(&field.m_pMember))
                value = prefs.**i;
            else if (auto* f = std::get_if<float SAppPreferences::*>(&field.m_pMember))
                value = prefs.**f;
        }
        EXPECT_NEAR(value, c.expected, 1e-6) << c.key << " = " << c.stored;
    }
}

// The values lie within their fields' limits, so the clamping in Load can't alter them and a
// difference means that a field was lost or mixed up.
TEST_F(AppPreferencesTest, SaveAndLoadRoundTrip)
{
    const QString file = QString::fromStdString(PathOf("prefs.conf"));
    SAppPreferences prefs;
    prefs.m_fDisplayScaling = 0.25f;
    prefs.m_bWarnAboutNodeEditLosses = false;
    prefs.m_nMaxTextureResolution = 4096;
    prefs.m_fAutosaveInterval = 2.5f;
    prefs.m_eControlScheme = 1;
    {
        QSettings settings(file, QSettings::IniFormat);
        prefs.Save(settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    SAppPreferences loaded;
    loaded.Load(settings);
    EXPECT_EQ(loaded.m_fDisplayScaling, 0.25f);
    EXPECT_FALSE(loaded.m_bWarnAboutNodeEditLosses);
    EXPECT_EQ(loaded.m_nMaxTextureResolution, 4096);
    EXPECT_EQ(loaded.m_fAutosaveInterval, 2.5f);
    EXPECT_EQ(loaded.m_eControlScheme, 1);
    // Not set before saving, so it has to come through the file with its default.
    EXPECT_TRUE(loaded.m_bUseSliders);
}

// The world-building export's options as the settings hold them: defaults when missing, the
// tile count clamped to the spin box, an index the combo boxes lack back to its default; Save
// writes what Load reads.
TEST_F(AppPreferencesTest, WorldExportOptionsFromTheSettings)
{
    // A key may be missing, out of range or no number. The tile count is clamped to 1 to 100000,
    // so "-7" gives 1 and "99999999999", too large for a 32-bit int, gives 100000. The two indexes
    // are not clamped: a name source of "4" goes back to 0, not to 3, and a format of "2" to 0,
    // not to 1.
    struct SCase
    {
        const char* nameSource;  // null: key missing
        const char* tiles;
        const char* format;
        // Name source, tile count and format, in this order.
        int expected[3];
    } cases[] = {
        {nullptr, nullptr, nullptr, {0, 1, 0}},
        {"3", "2", "1", {3, 2, 1}},
        {"2", "100000", "0", {2, 100000, 0}},
        {"4", "0", "2", {0, 1, 0}},
        {"-1", "-7", "-1", {0, 1, 0}},
        {"x", "100001", "vxf", {0, 100000, 0}},
        {"1", "99999999999", "1", {1, 100000, 1}},
    };
    const QString file = QString::fromStdString(PathOf("world.conf"));
    for (const SCase& c : cases)
    {
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.clear();
            const std::pair<const char*, const char*> values[] = {
                {"WorldExport_NameSource", c.nameSource}, {"WorldExport_Tile", c.tiles}, {"WorldExport_Format", c.format}};
            // A null text leaves its key out of the file, which tests a missing key rather than an
            // empty value.
            for (const auto& value : values)
                if (value.second != nullptr)
                    settings.setValue(QString::fromUtf8(value.first), QString::fromUtf8(value.second));
        }
        // A std::string can't be built from a null pointer, so a missing key is shown as "-".
        const std::string label = std::string(c.nameSource ? c.nameSource : "-") + " " + (c.tiles ? c.tiles : "-") +
                                  " " + (c.format ? c.format : "-");
        QSettings settings(file, QSettings::IniFormat);
        const SWorldExportOptions options = SWorldExportOptions::Load(settings);
        EXPECT_EQ(options.m_nNameSource, c.expected[0]) << label;
        EXPECT_EQ(options.m_nTiles, c.expected[1]) << label;
        EXPECT_EQ(options.m_nFormat, c.expected[2]) << label;
    }

    // All three differ from the defaults 0, 1 and 0, so a field that Save leaves out would show
    // after loading.
    SWorldExportOptions stored;
    stored.m_nNameSource = 3;
    stored.m_nTiles = 914;
    stored.m_nFormat = 1;
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.clear();
        stored.Save(settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    // Reads the key by its name, because Save and Load could agree with each other on a wrong key
    // and still pass the round trip.
    EXPECT_EQ(settings.value("WorldExport_Tile").toInt(), 914);
    const SWorldExportOptions loaded = SWorldExportOptions::Load(settings);
    EXPECT_EQ(loaded.m_nNameSource, 3);
    EXPECT_EQ(loaded.m_nTiles, 914);
    EXPECT_EQ(loaded.m_nFormat, 1);
    // The filter follows the format index: 1 offers *.vxf, and the default 0 offers *.vwa.
    EXPECT_EQ(loaded.FileFilter(), "Sylvaform Forest Files (*.vxf);;All Files (*.*);;");
    EXPECT_EQ(SWorldExportOptions().FileFilter(), "Sylvaform World Building Files - ASCII (*.vwa);;All Files (*.*);;");
}

TEST(TextureSizeComboTest, IndexAndValueConvert)
{
    // Index i stands for 512 << i, so 2 is 2048 and 3 is 4096. Sizes outside the list go to its
    // nearest end: -5 to index 0 and 1 << 20 to index 3.
    EXPECT_EQ(TextureSizeToComboIndex(2048), 2);
    EXPECT_EQ(ComboIndexToTextureSize(3), 4096);
    EXPECT_EQ(ComboIndexToTextureSize(0), 512);
    EXPECT_EQ(TextureSizeToComboIndex(-5), 0);
    EXPECT_EQ(TextureSizeToComboIndex(1 << 20), 3);
}

TEST(StyleSheetTest, PixelLengthsFollowTheDisplayScale)
{
    // Scaled lengths are cut to whole pixels, not rounded: 3px at 1.5 is 4.5 and becomes 4px,
    // 0.5px at 3 is 1.5 and becomes 1px. A px without a number becomes 0px. The spaces around a
    // property's colon go even at scale 1, while the one between two lengths stays.
    struct SCase
    {
        const char* sheet;
        float scale;
        const char* expected;
    } cases[] = {
        {"font-size : 11px;", 1.0f, "font-size:11px;"},
        {"font-size : 11px;", 3.0f, "font-size:33px;"},
        {"width: 0.5px;", 3.0f, "width:1px;"},
        {"margin: 3px 6px;", 1.5f, "margin:4px 9px;"},
        {"border: px solid;", 2.0f, "border:0px solid;"},
        {"a{b:1px}c{d:2px}", 2.0f, "a{b:2px}c{d:4px}"},
        {"no lengths", 3.0f, "no lengths"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ScaleStyleSheetPixels(c.sheet, c.scale), c.expected) << c.sheet << " at " << c.scale;
}

// The sheet's image addresses name files of the application folder whatever the current folder.
TEST(StyleSheetTest, RelativeAddressesAreResolvedAgainstTheApplicationFolder)
{
    // The folder is put before a relative address, inside its quotes if it has them, and "../" is
    // kept as written. Absolute paths, Qt resource paths starting with ":/" and addresses with a
    // scheme stay unchanged, and so does an address whose bracket is never closed.
    struct SCase
    {
        const char* sheet;
        const char* expected;
    } cases[] = {
        {"image: url(../app_data/a.png);", "image: url(/opt/sf/bin/../app_data/a.png);"},
        {"image: url(\"x y.png\");", "image: url(\"/opt/sf/bin/x y.png\");"},
        {"a{image:url(/abs/b.png)} c{image:url(:/res/c.png)}", "a{image:url(/abs/b.png)} c{image:url(:/res/c.png)}"},
        {"i: url(http://host/d.png); j: url(e.png)", "i: url(http://host/d.png); j: url(/opt/sf/bin/e.png)"},
        {"broken: url(f.png", "broken: url(f.png"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ResolveStyleSheetUrls(c.sheet, "/opt/sf/bin"), c.expected) << c.sheet;
}

// The names of model files, their autosave copies and filter extensions.
TEST(ModelFileNamesTest, CopiesExtensionsAndFilters)
{
    // The copy stays in the model's folder, with '~' before the name and .vbk in place of the last
    // extension, so oak.old.vpm keeps its ".old". Both kinds of slash end the folder part.
    // Applying the rule to a copy adds a second '~', so it should be given the model's own name.
    const std::pair<const char*, const char*> copies[] = {
        {"C:/trees/oak.vpm", "C:/trees/~oak.vbk"},
        {"/trees/oak.old.vpm", "/trees/~oak.old.vbk"},
        {"/trees/oak", "/trees/~oak.vbk"},
        {"/my.trees/oak", "/my.trees/~oak.vbk"},  // the folder's '.' does not count
        {"/trees/~oak.vbk", "/trees/~~oak.vbk"},
        {"C:\\trees\\oak.vpm", "C:\\trees\\~oak.vbk"},
        {"oak.vpm", "~oak.vbk"},
    };
    for (const auto& c : copies)
        EXPECT_EQ(AutosaveCopyName(c.first), c.second) << c.first;
    EXPECT_TRUE(IsAutosaveCopyName("/trees/~oak.vbk"));
    // A '~' in a folder's name does not make the file a copy.
    EXPECT_FALSE(IsAutosaveCopyName("/~trees/oak.vpm"));

    // The extension is taken from the brackets and keeps its dot. Missing or unclosed brackets
    // give an empty text, but "*.*" gives ".*", which is not empty although it names no real
    // extension.
    const std::pair<const char*, const char*> filters[] = {
        {"Autodesk FBX (*.fbx)", ".fbx"},
        {"Sylvaform Engine (*.vxe)", ".vxe"},
        {"No brackets", ""},
        {"Open (only", ""},
        {"All Files (*.*)", ".*"},
    };
    for (const auto& c : filters)
        EXPECT_EQ(FilterEntryExtension(c.first), c.second) << c.first;
}

TEST(ContextHelpTest, PageIdsByKindAndGroup)
{
    // Ids are in lower case with '_' for spaces, and a group follows after '#'; an empty group
    // adds no '#'. For the kind Other the page comes from the type, with "_generator" added where
    // it is lacking: "Leaf Mesh" becomes leaf_mesh_generator. The other kinds have fixed pages
    // whatever the type says, so a WindFan goes to fanvfx.
    struct SCase
    {
        EHelpObjectKind kind;
        const char* type;
        const char* group;
        const char* expected;
    } cases[] = {
        {EHelpObjectKind::Other, "Branch Generator", "Spine Shape", "branch_generator#spine_shape"},
        {EHelpObjectKind::Other, "Leaf Mesh", "", "leaf_mesh_generator"},
        {EHelpObjectKind::WindFan, "Fan", "Wind Strength", "fanvfx#wind_strength"},
        {EHelpObjectKind::ForceObject, "Force", "Direction", "force_object#direction"},
        {EHelpObjectKind::CollisionObject, "x", "", "collision_object"},
        {EHelpObjectKind::TreeWindow, "x", "Viewport", "tree_window#viewport"},
        {EHelpObjectKind::Light, "x", "", "light"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ContextHelpPageId(c.kind, c.type, c.group), c.expected) << c.type;
}

// Every help id the program asks for lands on a page of the shipped manual that has the anchor:
// each registered generator kind (as its generator names itself) and each scene object kind.
TEST(ContextHelpTest, ManualHasThePageOfEveryHelpId)
{
    std::vector<std::string> ids = {"start", ContextHelpPageId(EHelpObjectKind::TreeWindow, "", "Viewport")};
    for (EHelpObjectKind kind : {EHelpObjectKind::CollisionObject, EHelpObjectKind::ForceObject,
                                 EHelpObjectKind::WindFan, EHelpObjectKind::Light})
        ids.push_back(ContextHelpPageId(kind, "", "Group"));
    // Walks the registered kinds, so a newly registered one fails here until the manual has its
    // page and anchor.
    for (const SNodeKind* pKind : GetNodeKinds())
        ids.push_back(ContextHelpPageId(EHelpObjectKind::Other, std::string(pKind->m_szTypeName) + " Generator", "Shape"));
    // Six ids are added by hand above, so at least five kinds have to be registered; an empty
    // registry can't pass.
    ASSERT_GT(ids.size(), 10u);
    for (const std::string& id : ids)
    {
        const std::string page = ManualPageOfHelpId(id);
        // Without a '#' this is npos, and substr(0, npos) below then takes the whole name as the
        // file.
        const size_t nHash = page.find('#');
        const std::string file = SYLVA_SOURCE_DIR "/docs/manual/" + page.substr(0, nHash);
        std::ifstream in(file);
        ASSERT_TRUE(in.good()) << id << ": " << file;
        // The extra brackets around the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The anchor is searched as the exact text id="name", so the manual has to write its ids
        // with double quotes and no spaces around the '='.
        if (nHash != std::string::npos)
            EXPECT_NE(text.find("id=\"" + page.substr(nHash + 1) + "\""), std::string::npos) << id << ": " << page;
    }
    EXPECT_EQ(ManualPageOfHelpId("start"), "index.html");
    EXPECT_EQ(ManualPageOfHelpId("tree_window#viewport"), "window.html#tree_window");
    // The group is dropped here: the anchor is the generator's section, not its "spine_shape"
    // part.
    EXPECT_EQ(ManualPageOfHelpId("branch_generator#spine_shape"), "generators.html#branch_generator");
}

// Buttons and keys to mouse kinds and gestures, per control scheme.
TEST(MouseGestureTest, KindsAndGesturesPerScheme)
{
    // Builds the input from letters: L, M, R and X for the left, middle, right and extra buttons,
    // a, c and s for Alt, Control and Shift.
    auto input = [](int scheme, const char* buttons, const char* keys) {
        SMouseInput in;
        in.m_nScheme = scheme;
        const std::string b = buttons, k = keys;
        in.m_bLeft = b.find('L') != std::string::npos;
        in.m_bMiddle = b.find('M') != std::string::npos;
        in.m_bRight = b.find('R') != std::string::npos;
        in.m_bExtra = b.find('X') != std::string::npos;
        in.m_bAlt = k.find('a') != std::string::npos;
        in.m_bControl = k.find('c') != std::string::npos;
        in.m_bShift = k.find('s') != std::string::npos;
        return in;
    };
    // The kind is not simply the button. In scheme 0 Alt + left counts as kind 1, as the extra
    // button does, while in scheme 1 Alt + left stays kind 0. Left and middle together zoom in
    // scheme 0 and must then neither rotate nor pan, so one drag does not move the view in two
    // ways.
    struct SCase
    {
        int scheme;
        const char* buttons;
        const char* keys;
        const char* kinds;  // kinds 0, 1, 2 down
        bool rotate, pan, zoom;
    } cases[] = {
        {0, "L", "", "100", true, false, false},
        {0, "L", "a", "010", false, true, false},   // Alt + left navigates in scheme 0
        {0, "L", "as", "100", true, false, false},  // unless Shift is held too
        {0, "M", "", "010", false, true, false},
        {0, "X", "", "010", false, true, false},
        {0, "LM", "", "110", false, false, true},
        {0, "R", "", "001", false, false, false},
        {1, "L", "a", "100", true, false, false},
        {1, "L", "", "100", false, false, false},
        {1, "M", "a", "010", false, true, false},
        {1, "R", "a", "001", false, false, true},
        {2, "M", "a", "010", true, false, false},
        {2, "M", "ac", "010", false, false, true},
        {2, "M", "", "010", false, true, false},
    };
    for (const SCase& c : cases)
    {
        const SMouseInput in = input(c.scheme, c.buttons, c.keys);
        const std::string label = std::to_string(c.scheme) + " " + c.buttons + " " + c.keys;
        std::string kinds;
        // One digit per kind: left and middle down in scheme 0 give "110".
        for (int k = 0; k < 3; ++k)
            kinds += IsMouseKindDown(in, k) ? '1' : '0';
        EXPECT_EQ(kinds, c.kinds) << label;
        EXPECT_EQ(IsRotateGesture(in), c.rotate) << label;
        EXPECT_EQ(IsPanGesture(in, false), c.pan) << label;
        EXPECT_EQ(IsZoomGesture(in, false), c.zoom) << label;
    }
    // There is no kind 3, so the answer is no even with the three main buttons down.
    EXPECT_FALSE(IsMouseKindDown(input(0, "LMR", ""), 3));
    // The any-scheme variants accept the default scheme's combinations without Alt.
    EXPECT_TRUE(IsPanGesture(input(1, "M", ""), true));
    EXPECT_TRUE(IsZoomGesture(input(2, "LM", ""), true));
}

// The update check's reading of the server's reply: a newer, equal or older version, and
// replies that name none.
TEST(UpdateCheckTest, ReplyReadAsTheNewestVersion)
{
    // Parts are compared as numbers, so 8.10 is newer than 8.4.0 although it sorts before it as
    // text, and missing parts count as 0, so 8.4 equals 8.4.0. Leading blanks and text after the
    // version are ignored. An empty part, as in "8..1", or a part too large, as in
    // "99999999999.0", makes the whole reply count as having no version.
    const struct
    {
        const char* reply;
        bool bNewer;
        const char* text;
    } cases[] = {
        {"8.5.0\n", true, "Dadedor 8.5.0 is available; this is 8.4.0."},
        {"  8.10 notes follow", true, "Dadedor 8.10 is available; this is 8.4.0."},
        {"8.4", false, "Dadedor 8.4.0 is the newest version."},
        {"8.3.9\r\n", false, "Dadedor 8.4.0 is the newest version."},
        {"", false, "The update server gave no version number."},
        {"<html>", false, "The update server gave no version number."},
        {"8..1", false, "The update server gave no version number."},
        {"99999999999.0", false, "The update server gave no version number."},
    };
    for (const auto& c : cases)
    {
        const SUpdateCheckAnswer answer = AnswerUpdateReply("8.4.0", c.reply, "file:///latest.txt");
        EXPECT_EQ(answer.m_bNewer, c.bNewer) << c.reply;
        EXPECT_EQ(answer.m_sText, c.text) << c.reply;
    }
}

TEST(SceneUnitsTest, FactorsBetweenUnits)
{
    // The valid indexes are thus 0 to 6, which makes the 7 in the last case one past the end.
    ASSERT_EQ(SceneUnits().size(), 7u);
    const struct
    {
        // The factor turns a length in unit nFrom into one in unit nTo, so swapping the two gives
        // the inverse: 0.01 from 1 to 2 and 100 from 2 to 1. An index outside the list, on either
        // side, gives 1.0 and leaves the length unchanged.
        int nFrom, nTo;
        double dFactor;
    } cases[] = {{1, 2, 0.01}, {2, 1, 100.0}, {5, 2, 0.3048}, {4, 1, 2.54}, {2, 2, 1.0}, {0, 3, 1e-6},
                 {-1, 2, 1.0}, {2, 7, 1.0}};
    // The tolerance is relative, since the factors span many sizes: 1e-6 is checked to within
    // 1e-18.
    for (const auto& c : cases)
        EXPECT_NEAR(SceneUnitFactor(c.nFrom, c.nTo), c.dFactor, 1e-12 * c.dFactor) << c.nFrom << " -> " << c.nTo;
}

} // namespace
