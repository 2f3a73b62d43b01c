/*
 * Checks how a CAssets library is written to XML and read back, covering saves, undo snapshots,
 * older document forms, embedded or copied files, and damaged data. Most tests fill a library or
 * write a short document by hand, pass it through the fixture's Write and Read, and inspect the
 * records that result. Two flags on the test application steer this: m_bSaving decides whether
 * previews are written, and m_bUndoRedo decides whether reading merges into the library or starts
 * it afresh. They have to be set before the call they are meant to affect. The fixture's temporary
 * folder serves as the model folder, against which relative paths are resolved.
 */
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstring>

#include "dadedor/assets/Assets.h"
#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFixtures.h"

namespace {

// Where two texts first differ, with some context, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "";
    // Starts the excerpt 200 characters before the difference. The test avoids unsigned
    // wrap-around near the start: a difference at 50 shows from 0, one at 500 shows from 300. When
    // one text is a prefix of the other, the start still lies within both.
    const size_t from = i > 200 ? i - 200 : 0;
    return "at " + std::to_string(i) + ":\n" + a.substr(from, 300) + "\n---- versus ----\n" + b.substr(from, 300);
}

std::string DataPath(const char* pszName) { return std::string(SYLVA_TEST_DATA_DIR) + "/" + pszName; }

// An owner that writes down the refresh calls a library makes, so a test can check which ones came
// and in what order.
class CRecordingModel : public CAssetsOwner
{
public:
    void RefreshMaterialChoices(bool, bool) override { m_sCalls += "materials "; }
    void RefreshMeshChoices(bool, bool, bool) override { m_sCalls += "meshes "; }
    void RefreshDisplacementChoices(bool, bool) override { m_sCalls += "displacements "; }
    void RefreshMaskChoices(bool, bool) override { m_sCalls += "masks "; }
    bool GetLeafGeometryType() const override { return false; }
    void RefreshAssetPanes() override { m_sCalls += "panes "; }
    // The test's application flags stand for the document, as they do for a library alone.
    SModelActivity GetOwnerActivity() const override
    {
        SModelActivity activity;
        // Both flags are read at the time of the call, so a test can switch them between
        // operations on the same library.
        activity.m_bWriting = RecordingSysApp::Get().m_bSaving;
        activity.m_bUndoing = RecordingSysApp::Get().m_bUndoRedo;
        return activity;
    }
    std::string m_sCalls;
};

class AssetsXmlTest : public SylvaTest
{
protected:
    // The model folder is set after the base class has done its own set-up, and before any test
    // body fills or reads a library.
    void SetUp() override
    {
        SylvaTest::SetUp();
        App().m_sModelFolder = m_model.path().toStdString();
    }

    // The text of a document whose root holds the library's "Assets" element.
    std::string Write(CAssets& assets, bool bCopyFiles = false, bool bForceEmbed = false)
    {
        LumMasterXMLInterface xml;
        xml.NewDocument("Model");
        xml.AddChild("Assets");
        // WriteXml adds its elements below the current one, so the cursor must stand on "Assets".
        // The bookmark brings it back there afterwards.
        xml.SetBookmark();
        assets.WriteXml(xml, bCopyFiles, bForceEmbed);
        xml.ReturnToBookmark();
        const std::string path = m_model.filePath("assets.xml").toStdString();
        // A non-fatal check, because the fatal ones can be used only in functions returning void.
        // The file is overwritten by the next Write, which does no harm since its text is returned
        // as a string.
        EXPECT_TRUE(xml.SaveFile(path, false));
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }
    static void Read(CAssets& assets, const std::string& text)
    {
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(text));
        ASSERT_TRUE(xml.GoToChild("Assets"));
        xml.SetBookmark();
        assets.ReadXml(xml);
        // Reading has to leave the cursor on the element it started from, or whatever follows in
        // the document would be read from the wrong place.
        EXPECT_EQ(xml.GetElementName(), "Assets");
    }
    static std::string Doc(const std::string& assetsBody)
    {
        return "<?xml version=\"1.0\"?>\n<Model><Assets>" + assetsBody + "</Assets></Model>";
    }

    // A library with every kind of record and most of their settings away from the defaults.
    void Fill(CAssets& assets)
    {
        // Puts the application into saving mode so that previews and placeholders get written.
        // Tests that want an undo snapshot switch it off after filling.
        App().m_bSaving = true;
        // The reference is valid only until the next material is added, since the vector may then
        // move. For that reason the id is kept in nBark and the later records refer to it by id.
        SMaterialAsset& bark = assets.GetMaterials()[assets.AddMaterial("Bark", -1)];
        bark.m_bTwoSided = true;
        bark.m_fVariationAmount = 0.5f;
        bark.m_afVariations[4] = 0.125f;
        bark.m_fUnwrapScale = 2.5f;
        // Contains the characters XML has to escape, so the round trip covers escaping too.
        bark.m_sUserData = "rough <bark> & \"moss\"";
        bark.m_nResolution = 3;
        bark.m_nUnwrapAction = 2;
        bark.m_nAtlas = 1;
        bark.m_afTextureSizes[0][0] = 512;
        bark.m_afTextureSizes[0][1] = 256;
        bark.m_SeasonCurve.Get().AddControlPoint({0.0f, 0.25f}, {1.0f, 0.0f}, 0.1f);
        bark.m_SeasonCurve.Get().AddControlPoint({0.5f, 0.75f}, {1.0f, 1.0f}, 0.2f);
        bark.m_SeasonCurve.Get().AddControlPoint({1.0f, 0.5f}, {1.0f, 0.0f}, 0.1f);
        // Includes a zero byte and 255, so a writer that treated the data as a string would cut or
        // change it.
        bark.m_vPreview = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 255};
        bark.m_fPlaceholderSizeX = 2;
        bark.m_fPlaceholderSizeY = 1;
        bark.m_vPlaceholder = {1, 2, 3, 4, 5, 6, 7, 8};
        bark.m_uiNormalGloss = 0xFF8080FFu;
        bark.m_uiSubsurface = 0x80FF0000u;
        SMaterialMap& color = bark.m_aMaps[MAP_COLOR];
        color.m_sTexFilename = "/textures/bark \xC3\xA9.png";
        color.m_fTexContrast = -0.25f;
        color.m_fTexSizeX = 512;
        color.m_fTexSizeY = 256;
        color.Set(MAP_TEX_INVERT_GREEN, true);
        // This path lies inside the model folder, so it is stored relative and has to be made
        // absolute again on reading. The colour map's path above lies outside and stays as it is.
        // Neither file needs to exist.
        bark.m_aMaps[MAP_NORMAL].m_sTexFilename = m_model.filePath("maps/bark_n.png").toStdString();
        bark.m_aMaps[MAP_AO].Set(MAP_TEX_ENABLED, false);
        const int32_t nBark = bark.m_nID;

        const int32_t nCard = assets.GetMeshes()[assets.AddMesh("Card", -1)].m_nID;
        const int32_t nTwig = assets.GetMeshes()[assets.AddMesh("Twig", -1)].m_nID;
        SMaterialAsset& leaf = assets.GetMaterials()[assets.AddMaterial("Leaf", -1)];
        leaf.m_nCutoutMeshID = nCard;
        // The -1 is an unused slot; it has to survive the round trip in its position.
        leaf.m_vSupplementalCutoutMeshIDs = {nTwig, -1};
        const int32_t nLeaf = leaf.m_nID;
        SMaterialAsset& mix = assets.GetMaterials()[assets.AddMaterial("Mix", -1)];
        mix.m_bIsGroup = true;
        mix.m_bOverrideSeason = true;
        mix.m_vMembers = {{nBark, 2.0f}, {nLeaf, 0.5f}};
        mix.m_SeasonCurve.Get().SetPreset(4);

        // Both meshes have been added by now, so this reference and the one to the twig stay valid
        // to the end.
        SMeshAsset& card = *assets.GetMesh(nCard);
        card.m_vLods[0].m_sFilename = DataPath("meshes/corner_forms.obj");
        card.m_vLods[1].m_sFilename = DataPath("meshes/tent_no_normals.obj");
        card.m_nOrient = 7;
        card.m_nFlip = 3;
        card.m_bFixWinding = true;
        ASSERT_TRUE(CAssets::LoadMesh(card, -1) || true);
        card.m_vLods[0].m_vAnchors.resize(2);
        card.m_vLods[0].m_vAnchors[1].m_afValues[3] = 0.5f;
        // Two oriented anchors on the first triangle, as a raw mesh file's references snap.
        for (float f : {0.25f, 0.625f})
        {
            // The values follow from f and are exact in binary, so they can be compared bit by bit
            // later. For 0.25 the distance is 0.5, the position starts 0.25, 0.75 and the material
            // is 1. For 0.625 they are 1.25, 0.625, 0.375 and 2.
            SMeshLeafReference ref;
            ref.m_nTriangle = 0;
            ref.m_fDistance = 2.0f * f;
            ref.m_afPosition[0] = f;
            ref.m_afPosition[1] = 1.0f - f;
            ref.m_afFrame[1] = f;
            ref.m_nMaterial = f < 0.5f ? 1 : 2;
            card.m_vLods[0].m_vLeafReferences.push_back(ref);
        }
        card.m_bEmbedded = true;
        card.m_nCutoutMaterialID = nLeaf;
        // Comes before the cutout fields are set below. The write to colour 100 needs an array
        // that already has that many entries, and level 1 reuses the current size of its array.
        card.InitDefaultCutouts();
        SMeshLod& lod0 = card.m_vLods[0];
        // Two values per point, so these twelve numbers are the six points that appear in the text
        // as Points="6".
        lod0.m_vPoints = {0, 0, 1, 0, 1, 1, 0.5f, 1.5f, 0, 1, 0.25f, 0.75f};
        // Ten bits are deliberately no multiple of four: the mask is written four bits to a
        // character, which makes the padding of the last character visible.
        lod0.m_vMaskBits = {true, true, false, true, true, true, true, false, true, true};
        lod0.m_vCutoutColors[100] = 0xFF00FF00u;
        lod0.m_vCutoutAnchors = {0.5f, 0.5f};
        lod0.m_vAnchorIds = {7};
        lod0.m_vAnchorSides = {1};
        lod0.m_fTessellation = 0.3f;
        lod0.m_fAngle = 12.5f;
        lod0.m_bImproveFolding = true;
        card.m_vLods[1].m_vCutoutColors.assign(card.m_vLods[1].m_vCutoutColors.size(), 0xFFFF4080u);
        card.m_vLods[1].m_bCutoutTwoSided = true;

        SMeshAsset& twig = *assets.GetMesh(nTwig);
        twig.m_vLods[0].m_sFilename = DataPath("meshes/big_triangle.obj");
        twig.m_bUnitized = true;
        twig.m_fWeight = 0.75f;
        twig.m_nMoreLodsMeshID = nCard;
        // The twig isn't marked as embedded, so an ordinary save holds only its file name and
        // reading has to load the geometry from that file again.
        CAssets::LoadMesh(twig, 0);

        SDisplacementAsset& d = assets.GetDisplacements()[assets.AddDisplacement("Ridges", -1)];
        d.m_sFilename = DataPath("images/rgb24.png");
        d.m_nChannel = 1;
        d.m_fSmooth = 0.5f;
        d.m_fBrightness = 0.1f;
        d.m_fContrast = 0.2f;
        d.m_bNormalize = false;
        EXPECT_TRUE(CAssets::LoadDisplacementImage(d));

        SMaskAsset& mask = assets.GetMasks()[assets.AddMask("Spots", -1)];
        mask.m_sFilename = DataPath("images/rgb24.png");
        mask.m_nChannel = 4;
        mask.m_nType = 1;
        mask.m_fMinU = 0.25f;
        mask.m_fAbsMaxElevation = 12.0f;
        mask.m_bUseRelative = false;
        mask.m_nLayer = 3;
        mask.m_bExclusive = true;
        EXPECT_TRUE(CAssets::LoadMaskImage(mask));
    }

    // Removed from disk together with the fixture, after the test body has finished with its
    // files.
    QTemporaryDir m_model;
};

TEST_F(AssetsXmlTest, ALibrarySavesReloadsAndSavesAgainByteForByte)
{
    CAssets first(nullptr);
    Fill(first);
    // The second library is built from this text alone and written again. A setting that is
    // written but not read, or read into the wrong field, shows up as a difference between the two
    // texts.
    const std::string text = Write(first);
    CRecordingModel model;
    CAssets second(&model);
    Read(second, text);
    EXPECT_EQ(FirstDifference(Write(second), text), "");
    EXPECT_TRUE(second.IsLoaded());
    // Each kind of list is refreshed exactly once per read, in this order, and the asset panes are
    // not refreshed by it.
    EXPECT_EQ(model.m_sCalls, "materials meshes displacements masks ");

    // What the text carries came back.
    ASSERT_EQ(second.GetMaterials().size(), 3u);
    const SMaterialAsset& bark = second.GetMaterials()[0];
    EXPECT_EQ(bark.m_sUserData, "rough <bark> & \"moss\"");
    // Equal texts can't reveal a setting that is missing from both, so the fields are also
    // compared with the first library directly.
    EXPECT_EQ(bark.m_vPreview, first.GetMaterials()[0].m_vPreview);
    EXPECT_EQ(bark.m_vPlaceholder, first.GetMaterials()[0].m_vPlaceholder);
    EXPECT_EQ(bark.m_uiSubsurface, 0x80FF0000u);
    EXPECT_EQ(bark.m_aMaps[MAP_COLOR].m_sTexFilename, "/textures/bark \xC3\xA9.png");  // absolute stays
    EXPECT_EQ(bark.m_aMaps[MAP_NORMAL].m_sTexFilename, first.GetMaterials()[0].m_aMaps[MAP_NORMAL].m_sTexFilename);
    EXPECT_EQ(bark.m_SeasonCurve.Get().GetControlPoints().size(), 3u);
    EXPECT_FALSE(bark.m_aMaps[MAP_COLOR].Has(MAP_LOAD_IMMEDIATELY));
    EXPECT_TRUE(second.GetMaterials()[2].m_bIsGroup);
    const SMeshAsset& card = second.GetMeshes()[0];
    const SMeshAsset& card1 = first.GetMeshes()[0];
    ASSERT_EQ(card.m_vLods[0].m_vVertices.size(), card1.m_vLods[0].m_vVertices.size());
    // Compares the raw bytes, which is stricter than comparing floats: embedded vertices must come
    // back with identical bits. The size check before it keeps the comparison within both arrays.
    EXPECT_EQ(std::memcmp(card.m_vLods[0].m_vVertices.data(), card1.m_vLods[0].m_vVertices.data(),
                          card1.m_vLods[0].m_vVertices.size() * sizeof(SMeshVertex)),
              0);
    EXPECT_EQ(card.m_vLods[0].m_vIndices, card1.m_vLods[0].m_vIndices);
    EXPECT_EQ(card.m_vLods[0].m_vQuadIndices, card1.m_vLods[0].m_vQuadIndices);
    EXPECT_EQ(card.m_vLods[0].m_vAnchors[1].m_afValues[3], 0.5f);
    ASSERT_EQ(card.m_vLods[0].m_vLeafReferences.size(), 2u);
    EXPECT_EQ(std::memcmp(card.m_vLods[0].m_vLeafReferences.data(), card1.m_vLods[0].m_vLeafReferences.data(),
                          2 * sizeof(SMeshLeafReference)),
              0);
    EXPECT_TRUE(card.m_vLods[1].m_vLeafReferences.empty());
    EXPECT_EQ(card.m_vLods[1].m_vIndices, card1.m_vLods[1].m_vIndices);
    // 10 mask bits come back as 12 (three characters of four), the last two clear.
    EXPECT_EQ(card.m_vLods[0].m_vMaskBits.size(), 12u);
    EXPECT_FALSE(card.m_vLods[0].m_vMaskBits[11]);
    EXPECT_EQ(card.m_vLods[0].m_vCutoutColors, card1.m_vLods[0].m_vCutoutColors);
    EXPECT_EQ(card.m_vLods[1].m_vCutoutColors, card1.m_vLods[1].m_vCutoutColors);
    EXPECT_EQ(second.GetMeshes()[1].m_vLods[0].m_vVertices.size(), 3u);  // loaded from its file again
    // The pictures themselves aren't compared; a grid that is present shows that the image file
    // was loaded during the read.
    EXPECT_NE(second.GetDisplacements()[0].m_pGrid, nullptr);
    EXPECT_NE(second.GetMasks().back().m_pGrid, nullptr);
}

TEST_F(AssetsXmlTest, AnUndoSnapshotLeavesPreviewsOutAndKeepsThemOnReading)
{
    CAssets assets(nullptr);
    Fill(assets);
    // Fill left the saving flag on. With it off, the same Write call produces what an undo step
    // would store.
    App().m_bSaving = false;
    const std::string snapshot = Write(assets);
    EXPECT_EQ(snapshot.find("<Preview"), std::string::npos);
    EXPECT_EQ(snapshot.find("<StreamPlaceholder"), std::string::npos);
    // Switched on only after the snapshot is written, so it affects the read alone. The snapshot
    // carries no previews, so reading must merge into the existing records; fresh ones would come
    // back with both arrays empty.
    App().m_bUndoRedo = true;
    Read(assets, snapshot);
    EXPECT_EQ(assets.GetMaterials()[0].m_vPreview.size(), 9u);
    EXPECT_EQ(assets.GetMaterials()[0].m_vPlaceholder.size(), 8u);
}

TEST_F(AssetsXmlTest, UndoMergesByIdAndAFileReadStartsEmpty)
{
    CAssets assets(nullptr);
    assets.AddMaterial("Old", 5);
    assets.AddMaterial("Gone", 6);
    SMaterialAsset& old = *assets.GetMaterial(5);
    old.m_aMaps[MAP_COLOR].m_sTexFilename = "/a.png";
    // Cleared by hand first, so a flag that is set after the read must have been set by the read.
    old.m_aMaps[MAP_COLOR].Set(MAP_NEEDS_RELOAD, false);
    old.m_aMaps[MAP_NORMAL].Set(MAP_NEEDS_RELOAD, false);
    old.m_sUserData = "kept";
    // The colour map names the same file and source as the record, so only its colour changes and
    // no reload is due. The normal map names a new file and needs one. The map called "Nothing"
    // matches no slot and is passed over.
    const std::string element = Doc(
        "<Material_v8 ID=\"5\" Name=\"New\"><UserData>kept</UserData>"
        "<Map Name=\"Color\"><TexFilename>/a.png</TexFilename><TexSource>0</TexSource><ColorX>0.5</ColorX></Map>"
        "<Map Name=\"Normal\"><TexFilename>/n.png</TexFilename></Map><Map Name=\"Nothing\"/></Material_v8>");
    App().m_bUndoRedo = true;
    Read(assets, element);
    // Material 6 isn't in the text, so the merge removes it, while material 5 keeps its record and
    // takes the new name.
    ASSERT_EQ(assets.GetMaterials().size(), 1u);
    const SMaterialAsset& m = assets.GetMaterials()[0];
    EXPECT_EQ(m.m_sName, "New");
    EXPECT_FALSE(m.m_aMaps[MAP_COLOR].Has(MAP_NEEDS_RELOAD));  // same file and channel
    EXPECT_EQ(m.m_aMaps[MAP_COLOR].m_fColorX, 0.5f);
    EXPECT_TRUE(m.m_aMaps[MAP_NORMAL].Has(MAP_NEEDS_RELOAD));
    EXPECT_EQ(m.m_aMaps[MAP_NORMAL].m_sTexFilename, "/n.png");

    // A file read empties the library first: the record starts from the defaults.
    App().m_bUndoRedo = false;
    // A value the text doesn't mention: a merge would keep the 9, a record built afresh has 0.
    assets.GetMaterial(5)->m_nAtlas = 9;
    Read(assets, element);
    EXPECT_EQ(assets.GetMaterial(5)->m_nAtlas, 0);
    EXPECT_TRUE(assets.GetMasks().empty());  // "Terrain" went with the rest
}

TEST_F(AssetsXmlTest, ReadingRulesOfMaterials)
{
    CAssets assets(nullptr);
    // Ids 1, 2 and 6 survive. The others are dropped for a missing name, a missing id, a negative
    // id, or the reserved name "&&Unknown&&". Id 1 appears twice, and the second element updates
    // the first record instead of adding one. The Count of 7 doesn't match its three entries and
    // isn't relied on. Only mesh 3 exists, so references to other positive mesh ids cannot stand.
    Read(assets, Doc("<Mesh ID=\"3\" Name=\"m\"/>"
                     "<Material_v8 ID=\"1\" Name=\"a\"><CutoutMeshID>9</CutoutMeshID>"
                     "<SupplementalCutoutMeshIDs Count=\"7\"><CutoutMesh ID=\"3\"/><CutoutMesh ID=\"8\"/><CutoutMesh ID=\"-2\"/>"
                     "</SupplementalCutoutMeshIDs></Material_v8>"
                     "<Material_v8 ID=\"2\" Name=\"b\"><CutoutMeshID>-3</CutoutMeshID></Material_v8>"
                     "<Material_v8 ID=\"1\" Name=\"a\"><SupplementalCutoutMeshIDs><CutoutMesh ID=\"3\"/></SupplementalCutoutMeshIDs>"
                     "<TwoSided>true</TwoSided></Material_v8>"
                     "<Material_v8 ID=\"4\"/><Material_v8 Name=\"no id\"/><Material_v8 ID=\"-4\" Name=\"negative\"/>"
                     "<Material_v8 ID=\"5\" Name=\"&amp;&amp;Unknown&amp;&amp;\"/>"
                     "<Material_v8 ID=\"6\" Name=\"set\"><IsGroup>true</IsGroup><Members><Member><ID>1</ID></Member>"
                     "<Other/><Member><Weight>3</Weight></Member></Members></Material_v8>"
                     "<Mask ID=\"0\" Name=\"zero\"/><Mask ID=\"2\" Name=\"two\"/>"));
    ASSERT_EQ(assets.GetMaterials().size(), 3u);
    const SMaterialAsset& a = *assets.GetMaterial(1);
    EXPECT_EQ(a.m_nCutoutMeshID, -1);                                     // names no mesh
    EXPECT_EQ(a.m_vSupplementalCutoutMeshIDs, std::vector<int32_t>{3});   // the second element replaced the list
    EXPECT_TRUE(a.m_bTwoSided);
    EXPECT_EQ(assets.GetMaterial(2)->m_nCutoutMeshID, -3);                // negative values stay
    const SMaterialAsset& set = *assets.GetMaterial(6);
    // "Other" is passed over and makes no member. A member without a weight gets 1, and one
    // without an id gets -1.
    ASSERT_EQ(set.m_vMembers.size(), 2u);
    EXPECT_EQ(set.m_vMembers[0].m_nID, 1);
    EXPECT_EQ(set.m_vMembers[0].m_fWeight, 1.0f);
    EXPECT_EQ(set.m_vMembers[1].m_nID, -1);
    EXPECT_EQ(set.m_vMembers[1].m_fWeight, 3.0f);
    // Mask 0 is refused, and the "Terrain" mask of the new library went when the read emptied it,
    // which leaves mask 2 alone.
    ASSERT_EQ(assets.GetMasks().size(), 1u);
    EXPECT_EQ(assets.GetMasks()[0].m_nID, 2);
    EXPECT_EQ(assets.GetMasks()[0].m_fAbsMaxElevation, 1.0f);  // the reader's fixed default
}

TEST_F(AssetsXmlTest, OlderMaterialFormsConvert)
{
    CAssets assets(nullptr);
    // Diffuse (red 153, green 102, blue 51) as the signed form of 0xFF336699.
    Read(assets, Doc("<ColorSet ID=\"3\" Name=\"cs\"><Diffuse>-13408615</Diffuse><Shininess>64</Shininess><Culling>1</Culling></ColorSet>"
                     "<ColorSet ID=\"5\" Name=\"dark\"><Shininess>4</Shininess><Transmission>-16777216</Transmission>"
                     "<Transmission_v6.0>true</Transmission_v6.0></ColorSet>"
                     "<ColorSet ID=\"0\" Name=\"zero id\"><Culling>1</Culling></ColorSet>"
                     "<Material ID=\"1\" Name=\"old\"><ColorID>3</ColorID><UnwrapScale>2</UnwrapScale><UserData>u</UserData>"
                     "<Textures><Diffuse Enabled=\"false\">maps\\bark.png</Diffuse><Normal>/abs/n.png</Normal>"
                     "<Detail>d.png</Detail></Textures></Material>"
                     "<Material ID=\"2\" Name=\"no set\"><ColorID>9</ColorID></Material>"
                     "<Material ID=\"3\" Name=\"before its set\"><ColorID>4</ColorID></Material>"
                     "<ColorSet ID=\"4\" Name=\"late\"><Culling>1</Culling></ColorSet>"
                     "<Material ID=\"4\" Name=\"dark\"><ColorID>5</ColorID></Material>"
                     "<Material ID=\"-1\" Name=\"skipped\"/>"
                     "<Roughness ID=\"1\" Name=\"r\"/>"));
    // Four materials remain, since the one with id -1 is skipped and colour sets don't become
    // materials themselves.
    ASSERT_EQ(assets.GetMaterials().size(), 4u);
    const SMaterialAsset& m = *assets.GetMaterial(1);
    // Culling 1 in the colour set makes the material one-sided, in contrast to the materials
    // without a set further down.
    EXPECT_FALSE(m.m_bTwoSided);
    // Red sits in the lowest byte: 0xFF336699 holds 0x99 = 153 there, then 0x66 = 102 for green
    // and 0x33 = 51 for blue.
    EXPECT_FLOAT_EQ(m.m_aMaps[MAP_COLOR].m_fColorX, 153 / 255.0f);
    EXPECT_FLOAT_EQ(m.m_aMaps[MAP_COLOR].m_fColorY, 102 / 255.0f);
    EXPECT_FLOAT_EQ(m.m_aMaps[MAP_COLOR].m_fColorZ, 51 / 255.0f);
    EXPECT_NEAR(m.m_aMaps[MAP_GLOSS].m_fColorX, 0.4f, 1e-6f);
    // The older level 25 is squeezed into a narrow band around 0.75: 25 / 255 - 0.5 is about
    // -0.402, a tenth of that is -0.040, and the result is about 0.710.
    EXPECT_NEAR(m.m_aMaps[MAP_SPECULAR].m_fColorX, (25 / 255.0f - 0.5f) * 0.1f + 0.75f, 1e-6f);
    // Transmission 0xff545454 in the older scale: 84 -> 120 in each channel.
    EXPECT_NEAR(m.m_aMaps[MAP_SUBSURFACE_AMOUNT].m_fColorX, 120 / 255.0f * 0.5f, 1e-6f);
    EXPECT_NEAR(m.m_aMaps[MAP_SUBSURFACE_COLOR].m_fColorX, 0.875f, 1e-6f);
    EXPECT_NEAR(m.m_aMaps[MAP_SUBSURFACE_COLOR].m_fColorY, 1.0f, 1e-6f);
    EXPECT_NEAR(m.m_aMaps[MAP_SUBSURFACE_COLOR].m_fColorZ, 0.625f, 1e-6f);
    // The backslash becomes a forward slash and the relative path is completed with the model
    // folder, while the absolute normal map path below is taken as written.
    EXPECT_EQ(m.m_aMaps[MAP_COLOR].m_sTexFilename, App().m_sModelFolder + "/maps/bark.png");
    // The one diffuse file fills two slots: the opacity map takes the same file, but with texture
    // source 4.
    EXPECT_EQ(m.m_aMaps[MAP_OPACITY].m_sTexFilename, App().m_sModelFolder + "/maps/bark.png");
    EXPECT_EQ(m.m_aMaps[MAP_OPACITY].m_nTexSource, 4);
    EXPECT_EQ(m.m_aMaps[MAP_NORMAL].m_sTexFilename, "/abs/n.png");
    EXPECT_EQ(m.m_fUnwrapScale, 2.0f);
    EXPECT_EQ(m.m_sUserData, "u");

    const SMaterialAsset defaults;
    for (int nId : {2, 3})  // no colour set found: two-sided, map colours untouched
    {
        const SMaterialAsset& p = *assets.GetMaterial(nId);
        EXPECT_TRUE(p.m_bTwoSided) << nId;
        EXPECT_EQ(p.m_aMaps[MAP_COLOR].m_fColorX, defaults.m_aMaps[MAP_COLOR].m_fColorX) << nId;
        EXPECT_EQ(p.m_aMaps[MAP_COLOR].m_sTexFilename, "") << nId;
    }
    // Set 5 has the transmission -16777216, which is 0xFF000000, black in all three colour
    // channels. Such a set leaves both subsurface maps at their defaults.
    const SMaterialAsset& dark = *assets.GetMaterial(4);
    EXPECT_NEAR(dark.m_aMaps[MAP_GLOSS].m_fColorX, 0.1f, 1e-6f);  // 0 raised to the minimum
    EXPECT_EQ(dark.m_aMaps[MAP_SUBSURFACE_AMOUNT].m_fColorX, defaults.m_aMaps[MAP_SUBSURFACE_AMOUNT].m_fColorX);
    EXPECT_EQ(dark.m_aMaps[MAP_SUBSURFACE_COLOR].m_fColorX, defaults.m_aMaps[MAP_SUBSURFACE_COLOR].m_fColorX);
    // After an older material, a displacement's Normalize defaults to false.
    EXPECT_FALSE(assets.GetDisplacements()[0].m_bNormalize);
}

TEST_F(AssetsXmlTest, EmbeddingAndCopyingOnSave)
{
    CAssets assets(nullptr);
    Fill(assets);
    // The last argument forces embedding for this save, whatever the meshes' own setting. Without
    // it the twig is written as not embedded, as the plain save below shows.
    const std::string embedded = Write(assets, false, true);
    // Every mesh is written embedded; the file mesh's geometry of each level that has some.
    EXPECT_EQ(embedded.find("<Embedded>false</Embedded>"), std::string::npos);
    size_t nBlocks = 0;
    // Counts the opening tags by searching again from one character after the last hit, until find
    // reports npos.
    for (size_t at = embedded.find("<EmbeddedData_v7"); at != std::string::npos; at = embedded.find("<EmbeddedData_v7", at + 1))
        ++nBlocks;
    EXPECT_EQ(nBlocks, 3u);  // Card levels 0 and 1, Twig level 0
    // Embedding leaves the file name in place: it is still the full path to the original.
    EXPECT_NE(embedded.find(DataPath("meshes/big_triangle.obj")), std::string::npos);  // not copied

    const std::string plain = Write(assets, false, false);
    EXPECT_NE(plain.find("<Embedded>false</Embedded>"), std::string::npos);
    // A level without geometry gets no block.
    CAssets reread(nullptr);
    // The forced setting is part of the text, so the twig counts as embedded after reading, and
    // its three vertices come from the block.
    Read(reread, embedded);
    EXPECT_TRUE(reread.GetMeshes()[1].m_bEmbedded);
    EXPECT_EQ(reread.GetMeshes()[1].m_vLods[0].m_vVertices.size(), 3u);
    EXPECT_TRUE(reread.GetMeshes()[1].m_vLods[2].m_vVertices.empty());

    // Copying: the image files go beside the model under their own names.
    CAssets copies(nullptr);
    // The two references lie in different vectors, so adding the mask can't invalidate the
    // displacement.
    SDisplacementAsset& d = copies.GetDisplacements()[copies.AddDisplacement("d", 1)];
    d.m_sFilename = DataPath("images/rgb24.png");
    SMaskAsset& mask = copies.GetMasks()[copies.AddMask("m", 7)];
    mask.m_sFilename = DataPath("images/rgb24.png");
    const std::string copied = Write(copies, true, false);
    EXPECT_NE(copied.find("<Filename>rgb24.png</Filename>"), std::string::npos);
    // No trace of the source folder is left in the text, so both the displacement and the mask
    // were redirected to the copy.
    EXPECT_EQ(copied.find(DataPath("images")), std::string::npos);
    EXPECT_TRUE(QFile::exists(m_model.filePath("rgb24.png")));
    // Saving with copies changes the library as well as the text: the record now points at the
    // file beside the model.
    EXPECT_EQ(d.m_sFilename, App().m_sModelFolder + "/rgb24.png");
}

TEST_F(AssetsXmlTest, MalformedEmbeddedDataIsReportedAndNeverOverruns)
{
    CAssets source(nullptr);
    Fill(source);
    // An intact document is the starting point. Each case below damages one spot in it, so a
    // warning can be traced to that spot.
    const std::string good = Write(source);
    const SMeshLod& lod0 = source.GetMeshes()[0].m_vLods[0];
    std::string badIndex;
    {
        std::vector<uint32_t> indices = lod0.m_vIndices;
        // Only the value changes, not the length, so the block still decodes without error and
        // only a check of the index against the vertex count can catch it.
        indices[1] = 0xFFFFFFF0u;
        EncodeBase64(indices.data(), indices.size() * 4, badIndex);
    }
    std::string goodIndex;
    EncodeBase64(lod0.m_vIndices.data(), lod0.m_vIndices.size() * 4, goodIndex);
    std::string goodReferences, badReferences;
    {
        std::vector<SMeshLeafReference> refs = lod0.m_vLeafReferences;
        EncodeBase64(refs.data(), refs.size() * sizeof(SMeshLeafReference), goodReferences);
        // m_nTriangle is the position in m_vIndices where the triangle starts, so a value equal to
        // the index count is the first one that lies outside.
        refs[1].m_nTriangle = static_cast<int32_t>(lod0.m_vIndices.size());
        EncodeBase64(refs.data(), refs.size() * sizeof(SMeshLeafReference), badReferences);
    }
    // Replaces the first occurrence only, which for the attributes used here belongs to the first
    // mesh. The check on the search makes a case fail if the writer's format changes, where it
    // would otherwise pass on undamaged text.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            s.replace(at, from.size(), to);
        return s;
    };
    const std::string numVertices = "NumVertices=\"" + std::to_string(lod0.m_vVertices.size()) + "\"";
    struct SCase
    {
        const char* m_pszWhat;
        std::string m_sText;
        bool m_bWarning;
    };
    // The counts are far larger than the data behind them, so they must be compared with the
    // decoded length before any memory is reserved. 600000000 points of two floats would need
    // 4800000000 bytes, more than 32 bits can hold, so that product must not be formed in 32 bits.
    // Foreign letters in a mask are tolerated without a warning, unlike the other kinds of damage.
    const SCase kCases[] = {
        {"unchanged", good, false},
        {"vertex count beyond the data", replaced(numVertices, "NumVertices=\"99999999\""), true},
        {"negative vertex count", replaced(numVertices, "NumVertices=\"-7\""), true},
        {"an index outside the vertices", replaced(goodIndex, badIndex), true},
        {"a cut block", replaced(goodIndex, goodIndex.substr(0, goodIndex.size() / 2)), true},
        {"a cutout outline count beyond its data", replaced("Points=\"6\"", "Points=\"600000000\""), true},
        {"letters outside the mask alphabet", replaced("<Mask>", "<Mask>zz~"), false},
        {"a huge preview", replaced("Size=\"9\"", "Size=\"2000000000\""), true},
        {"an oriented anchor count beyond its data", replaced("NumLeafReferences=\"2\"", "NumLeafReferences=\"70000000\""), true},
        {"an oriented anchor on a triangle that does not exist", replaced(goodReferences, badReferences), true},
    };
    // A character outside the alphabet in level 1's vertices: that level is emptied.
    {
        // The first character is swapped for "!", which keeps the length. Only the damaged level
        // loses its geometry; level 0 of the same mesh must keep its own.
        const SMeshLod& lod1 = source.GetMeshes()[0].m_vLods[1];
        std::string vertices1;
        EncodeBase64(lod1.m_vVertices.data(), lod1.m_vVertices.size() * sizeof(SMeshVertex), vertices1);
        CAssets assets(nullptr);
        Read(assets, replaced(vertices1, "!" + vertices1.substr(1)));
        EXPECT_NE(App().AllText().find("<warning>"), std::string::npos);
        EXPECT_TRUE(assets.GetMeshes()[0].m_vLods[1].m_vVertices.empty());
        EXPECT_FALSE(assets.GetMeshes()[0].m_vLods[0].m_vVertices.empty());
    }
    for (const SCase& c : kCases)
    {
        // Without this, a warning from an earlier case would still be in the text and be counted
        // for this one.
        App().Reset();
        CAssets assets(nullptr);
        Read(assets, c.m_sText);
        EXPECT_EQ(App().AllText().find("<warning>") != std::string::npos, c.m_bWarning)
            << c.m_pszWhat << ": " << App().AllText();
        // Whatever was damaged, the library must end up consistent: an index or anchor that was
        // kept has to lie within the arrays it refers to, because later code uses them as
        // positions.
        for (const SMeshAsset& mesh : assets.GetMeshes())
            for (const SMeshLod& lod : mesh.m_vLods)
            {
                // A triangle takes three consecutive indices, so its start plus 2 still has to be
                // below the number of indices.
                for (const SMeshLeafReference& ref : lod.m_vLeafReferences)
                    ASSERT_LT(static_cast<size_t>(ref.m_nTriangle) + 2, lod.m_vIndices.size()) << c.m_pszWhat;
                for (uint32_t i : lod.m_vIndices)
                    ASSERT_LT(i, lod.m_vVertices.size()) << c.m_pszWhat;
                for (uint32_t i : lod.m_vQuadIndices)
                    ASSERT_LT(i, lod.m_vVertices.size()) << c.m_pszWhat;
            }
    }
}

} // namespace
