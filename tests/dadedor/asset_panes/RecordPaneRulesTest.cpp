// The value rules of the mesh, displacement and mask panes: orientation, wind and ripple
// entries, the statistics line, export names, slider scales, mask ranges and pages, file drop
// filters, and the record copies, whose derived data (search meshes, grids) is never shared.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QtCore/QMimeData>
#include <QtCore/QUrl>

#include "dadedor/asset_panes/AssetFileDrops.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/asset_panes/ImagePaneValues.h"
#include "dadedor/asset_panes/MeshPaneValues.h"
#include "dadedor/asset_panes/RecordListEdits.h"
#include "dadedor/assets/Assets.h"
#include "lumcommon_source/LumImage.h"
#include "tests/support/TestFixtures.h"

namespace {

class RecordPaneRulesTest : public SylvaTest {};

TEST_F(RecordPaneRulesTest, OrientWindAndRippleEntries)
{
    // Orientation: the combo lists 6..9 then 0..5.
    const int kCodes[10] = {6, 7, 8, 9, 0, 1, 2, 3, 4, 5};
    // The listed order amounts to code = (position + 6) % 10 and position = (code + 4) % 10.
    // Position 4 gives 10 % 10 = 0, and code 0 gives 4 again.
    for (int nPosition = 0; nPosition < 10; ++nPosition)
    {
        EXPECT_EQ(OrientCodeAt(nPosition), kCodes[nPosition]);
        EXPECT_EQ(OrientPositionOf(kCodes[nPosition]), nPosition);
    }
    EXPECT_EQ(OrientPositionOf(2), 6);  // "YXZ"

    struct SWind
    {
        float m_afAxis[3];
        int m_nPosition;
    };
    // Positions 0 to 2 stand for +X, +Y and +Z, positions 3 to 5 for the same axes negated. Where
    // signs are mixed, the negative component decides even if it is the smaller one: (0.5, 0,
    // -0.2) reads as 5 and (-2, 3, 0) as 3. A zero vector reads as 1, the same as +Y.
    const SWind kWinds[] = {
        {{0, 1, 0}, 1}, {{0, -1, 0}, 4}, {{0.5f, 0, -0.2f}, 5}, {{-2, 3, 0}, 3}, {{0, 0, 0}, 1}, {{0, 0, 4}, 2},
    };
    for (const SWind& c : kWinds)
    {
        SMeshAsset mesh;
        mesh.m_fWindX = c.m_afAxis[0];
        mesh.m_fWindY = c.m_afAxis[1];
        mesh.m_fWindZ = c.m_afAxis[2];
        EXPECT_EQ(WindPositionOf(mesh), c.m_nPosition) << c.m_afAxis[0] << " " << c.m_afAxis[1] << " " << c.m_afAxis[2];
    }
    for (int nPosition = 0; nPosition < 6; ++nPosition)
    {
        SMeshAsset mesh;
        StoreWindPosition(mesh, nPosition);
        const float afAxis[3] = {mesh.m_fWindX, mesh.m_fWindY, mesh.m_fWindZ};
        // The axis is nPosition % 3 and the sign comes from the half of the list: position 4 gives
        // 4 % 3 = 1, so Y holds -1 while X and Z must be exactly 0.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(afAxis[k], k == nPosition % 3 ? (nPosition < 3 ? 1.0f : -1.0f) : 0.0f) << nPosition;
        EXPECT_EQ(WindPositionOf(mesh), nPosition);
    }

    struct SRipple
    {
        int m_nPosition;
        bool m_bNormal;
        float m_afAxis[3];
    };
    // Positions 0 and 3 store the same axis (0, 0, 1), so the normal flag is what tells them apart
    // when the position is read back.
    const SRipple kRipples[] = {
        {0, true, {0, 0, 1}}, {1, false, {1, 0, 0}}, {2, false, {0, 1, 0}}, {3, false, {0, 0, 1}},
    };
    for (const SRipple& c : kRipples)
    {
        SMeshAsset mesh;
        // X and Y start at 5 so that a store which sets just its own axis fails: position 0 must
        // bring both down to 0.
        mesh.m_fRippleDirX = mesh.m_fRippleDirY = 5.0f;
        StoreRipplePosition(mesh, c.m_nPosition);
        EXPECT_EQ(mesh.m_bRippleDirectionIsNormal, c.m_bNormal) << c.m_nPosition;
        EXPECT_EQ(mesh.m_fRippleDirX, c.m_afAxis[0]);
        EXPECT_EQ(mesh.m_fRippleDirY, c.m_afAxis[1]);
        EXPECT_EQ(mesh.m_fRippleDirZ, c.m_afAxis[2]);
        EXPECT_EQ(RipplePositionOf(mesh), c.m_nPosition);
    }
    SMeshAsset diagonal;
    diagonal.m_fRippleDirX = diagonal.m_fRippleDirY = 1.0f;
    EXPECT_EQ(RipplePositionOf(diagonal), 2);  // "Y"
}

TEST_F(RecordPaneRulesTest, StatisticsAndExportNames)
{
    SMeshLod lod;
    lod.m_vVertices.resize(300);
    lod.m_vIndices.resize(600);
    EXPECT_EQ(MeshStatsText(lod, false), "V:300  F:200");
    lod.m_vQuadIndices.resize(800);
    EXPECT_EQ(MeshStatsText(lod, true), "V:300  F:200");
    // Anchors and leaf references share one figure, 2 + 1 = 3, and the A part is left out while
    // both are empty, as in the checks above.
    lod.m_vAnchors.resize(2);
    lod.m_vLeafReferences.resize(1);
    EXPECT_EQ(MeshStatsText(lod, false), "V:300  F:200  A:3");
    EXPECT_EQ(MeshStatsText(SMeshLod(), false), "V:0  F:0");

    struct SCase
    {
        const char* m_pszFile;
        const char* m_pszName;
        const char* m_pszSuggested;
    };
    // The suggestion is the level's own file path cut at its last dot, with .obj added, so
    // rock.tar.obj keeps its inner .tar. The search for the dot does not stop at a slash, which is
    // why /a.b/plain loses everything after /a. With no path the mesh name takes its place.
    const SCase kCases[] = {
        {"C:/m/leaf_lod1.vxm", "Leaf", "C:/m/leaf_lod1.obj"},
        {"", "Leaf", "Leaf.obj"},
        {"/a.b/plain", "Leaf", "/a.obj"},  // the last "." wherever it stands
        {"/x/rock.tar.obj", "Rock", "/x/rock.tar.obj"},
    };
    for (const SCase& c : kCases)
    {
        SMeshAsset mesh;
        mesh.m_sName = c.m_pszName;
        mesh.m_vLods[1].m_sFilename = c.m_pszFile;
        EXPECT_EQ(MeshExportName(mesh, 1), c.m_pszSuggested) << c.m_pszFile;
    }
    // Both kinds of slash end the folder part, and just the last extension goes: bark.mask.png
    // keeps .mask. A name without a dot comes back whole.
    EXPECT_EQ(AssetNameFromFile("C:/trees/leaf_big.obj"), "leaf_big");
    EXPECT_EQ(AssetNameFromFile("leaves/bark.mask.png"), "bark.mask");
    EXPECT_EQ(AssetNameFromFile("c:\\a\\noext"), "noext");
}

TEST_F(RecordPaneRulesTest, DisplacementSlidersAndMaskRanges)
{
    struct SSlider
    {
        int m_nValue;
        float m_fSmooth, m_fLevel;
    };
    // One slider step is 0.001 of smoothing and 0.0001 of level, so 2500 gives 2.5 and 0.25.
    // Results are held to 0..10 and -1..1: -10000 gives smoothing 0 but level -1, and 20000 stops
    // at 10 and 1.
    const SSlider kSliders[] = {
        {2500, 2.5f, 0.25f}, {10000, 10.0f, 1.0f}, {-10000, 0.0f, -1.0f}, {0, 0.0f, 0.0f}, {20000, 10.0f, 1.0f},
    };
    for (const SSlider& c : kSliders)
    {
        EXPECT_FLOAT_EQ(SmoothFromSlider(c.m_nValue), c.m_fSmooth) << c.m_nValue;
        EXPECT_FLOAT_EQ(LevelFromSlider(c.m_nValue), c.m_fLevel) << c.m_nValue;
    }
    EXPECT_EQ(SmoothSliderValue(2.5f), 2500);
    EXPECT_EQ(SmoothSliderValue(10.0f), 10000);
    EXPECT_EQ(LevelSliderValue(-1.0f), -10000);
    EXPECT_EQ(LevelSliderValue(0.33333f), 3333);  // truncated toward zero
    // Rounding down would give -3334 here, so the negative value tells truncation from floor.
    EXPECT_EQ(LevelSliderValue(-0.33333f), -3333);

    struct SRange
    {
        EMaskField m_eField;
        double m_dMin, m_dMax;
    };
    const SRange kRanges[] = {
        {MASK_FUZZINESS, 0, 1},
        {MASK_SLOPE, -1, 1},
        {MASK_RELATIVE_ELEVATION, 0, 1},
        {MASK_ABSOLUTE_ELEVATION, -1000000, 1000000},
        {MASK_TEXCOORD, -3.4028234663852886e38, 3.4028234663852886e38},
    };
    for (const SRange& c : kRanges)
    {
        EXPECT_EQ(MaskFieldRange(c.m_eField).m_dMin, c.m_dMin) << c.m_eField;
        EXPECT_EQ(MaskFieldRange(c.m_eField).m_dMax, c.m_dMax) << c.m_eField;
    }
    EXPECT_EQ(MaskPageOfType(2), 0);
    EXPECT_EQ(MaskPageOfType(0), 1);
    EXPECT_EQ(MaskPageOfType(1), 2);
    // Type 7 lands on page 2 like type 1, so a number outside the three handled above still gets a
    // page.
    EXPECT_EQ(MaskPageOfType(7), 2);
}

TEST_F(RecordPaneRulesTest, DroppedFilesPassByTheirExtension)
{
    struct SCase
    {
        std::vector<const char*> m_vFiles;
        bool m_bImage, m_bMesh;
    };
    // A drop passes when it holds at least one file and each file passes, so a single .psd rejects
    // the two pictures beside it. Case is ignored (.PNG, .OBJ), and a file with no extension
    // passes both filters.
    const SCase kCases[] = {
        {{"/d/a.PNG", "/d/b.tif"}, true, false},
        {{"/d/a.PNG", "/d/b.tif", "/d/c.psd"}, false, false},
        {{"/d/notes.txt"}, false, false},
        {{"/d/leaf.OBJ", "/d/m.fbx"}, false, true},
        {{"/d/leaf.ob"}, false, true},  // the start of a listed extension
        {{"/d/noext"}, true, true},
        {{}, false, false},
    };
    for (const SCase& c : kCases)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const char* pszFile : c.m_vFiles)
            urls.append(QUrl::fromLocalFile(QString::fromLatin1(pszFile)));
        if (!urls.isEmpty())
            data.setUrls(urls);
        const std::string what = c.m_vFiles.empty() ? "none" : c.m_vFiles.back();
        EXPECT_EQ(DropPassesFilter(&data, LumImage::FileFilter()), c.m_bImage) << what;
        EXPECT_EQ(DropPassesFilter(&data, CAssetMeshPane::kMeshFileFilter), c.m_bMesh) << what;
    }
    EXPECT_FALSE(DropPassesFilter(nullptr, LumImage::FileFilter()));
}

// Copies, pastes, duplicates and removals in every order: each record keeps its own search
// meshes and grids, copies start without them, and nothing is freed twice (the sanitizer build
// checks the last part).
TEST_F(RecordPaneRulesTest, RecordCopiesNeverShareDerivedData)
{
    const std::string quad = std::string(SYLVA_TEST_DATA_DIR) + "/meshes/quad.obj";
    using FStep = std::function<void(CAssets&, SMeshAsset&)>;
    // The steps run in any order, and several of them use GetMeshes()[0] or back(), so the library
    // must never run empty: removal does nothing when a single mesh is left. The search step
    // covers the library but not the clipboard.
    const std::vector<std::pair<const char*, FStep>> kSteps = {
        {"copy", [](CAssets& a, SMeshAsset& clip) { clip = ClipboardMesh(a.GetMeshes()[0]); }},
        {"paste", [](CAssets& a, SMeshAsset& clip) { CopyMeshSettings(a.GetMeshes().back(), clip); }},
        {"duplicate", [](CAssets& a, SMeshAsset&) { DuplicateMesh(a, 0); }},
        {"remove",
         [](CAssets& a, SMeshAsset&) {
             if (a.GetMeshes().size() > 1)
                 a.RemoveMesh(0);
         }},
        {"search",
         [](CAssets& a, SMeshAsset&) {
             for (SMeshAsset& m : a.GetMeshes())
                 m.BuildSearchMesh(0);
         }},
    };
    // next_permutation returns false after the highest order, so the list must start ascending for
    // the loop to visit all 5! = 120 orders.
    std::vector<size_t> order = {0, 1, 2, 3, 4};
    int nOrders = 0;
    do
    {
        CAssets assets(nullptr);
        assets.EmptyLibrary();
        for (const char* pszName : {"Fern", "Rock"})
        {
            SMeshAsset& mesh = assets.GetMeshes()[assets.AddMesh(pszName, -1)];
            mesh.m_vLods[0].m_sFilename = quad;
            ASSERT_TRUE(CAssets::LoadMesh(mesh, 0));
            // Both records get a search mesh up front, so a copy made by the very first step
            // already has something it could wrongly share.
            mesh.BuildSearchMesh(0);
        }
        // The clipboard is filled before the steps, since in half of the orders the paste runs
        // ahead of the copy.
        SMeshAsset clipboard = ClipboardMesh(assets.GetMeshes()[1]);
        for (size_t i : order)
            kSteps[i].second(assets, clipboard);
        // Must hold in each order: the copy step takes a record without its search mesh, and the
        // search step does not reach the clipboard.
        EXPECT_EQ(clipboard.m_vLods[0].m_pSearchMesh, nullptr);
        std::vector<const void*> seen;
        for (const SMeshAsset& mesh : assets.GetMeshes())
        {
            // Six indices are the quad's two triangles; a pasted or duplicated record must have
            // its geometry even when it has no search mesh.
            EXPECT_EQ(mesh.m_vLods[0].m_vIndices.size(), 6u) << mesh.m_sName;
            const void* p = mesh.m_vLods[0].m_pSearchMesh.get();
            if (p != nullptr)
            {
                EXPECT_EQ(std::count(seen.begin(), seen.end(), p), 0) << "shared search mesh";
                seen.push_back(p);
            }
        }
        ++nOrders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(nOrders, 120);

    // A paste keeps the target's name and ID; a duplicate is named after its source.
    CAssets assets(nullptr);
    assets.EmptyLibrary();
    const int32_t nFern = assets.GetMeshes()[assets.AddMesh("Fern", -1)].m_nID;
    SMeshAsset source;
    source.m_sName = "Source";
    source.m_nFlip = 5;
    source.m_vLods[2].m_sFilename = "/m/low.obj";
    CopyMeshSettings(assets.GetMeshes()[0], source);
    EXPECT_EQ(assets.GetMeshes()[0].m_sName, "Fern");
    EXPECT_EQ(assets.GetMeshes()[0].m_nID, nFern);
    EXPECT_EQ(assets.GetMeshes()[0].m_nFlip, 5);
    EXPECT_EQ(assets.GetMeshes()[0].m_vLods[2].m_sFilename, "/m/low.obj");
    const uint32_t uiCopy = DuplicateMesh(assets, 0);
    EXPECT_EQ(assets.GetMeshes()[uiCopy].m_sName, "Fern Copy");
    EXPECT_NE(assets.GetMeshes()[uiCopy].m_nID, nFern);

    // Image records: the copy builds its own grid, the source keeps its own.
    SDisplacementAsset& moss = assets.GetDisplacements()[assets.AddDisplacement("Moss", -1)];
    moss.m_pGrid = AssetGrid(new float[4]);
    moss.m_uiGridWidth = moss.m_uiGridHeight = 2;
    // Kept as a plain address to compare after the duplication: the source must still hold this
    // very grid, neither handed to the copy nor rebuilt.
    const float* pGrid = moss.m_pGrid.get();
    const uint32_t uiMossCopy = DuplicateDisplacement(assets, 0);
    EXPECT_EQ(assets.GetDisplacements()[0].m_pGrid.get(), pGrid);
    EXPECT_EQ(assets.GetDisplacements()[uiMossCopy].m_sName, "Moss Copy");
    EXPECT_EQ(assets.GetDisplacements()[uiMossCopy].m_pGrid, nullptr);  // no file to build from
    EXPECT_EQ(ClipboardMask(SMaskAsset()).m_pGrid, nullptr);
}

} // namespace
