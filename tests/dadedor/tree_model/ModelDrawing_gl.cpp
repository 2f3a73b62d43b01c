// The tree model drawn and picked in one perspective pane (tests/support/ModelDrawHost.h):
// reference pictures of the samples, the thread count, the draw flags, the pick table, the
// render-mode programs and material textures streaming in behind their placeholders.
//
// Pictures match their references in tests/data/model_drawing when at most 1 % of the pixels
// differ by more than 8 levels in a channel (Mesa llvmpipe); SYLVA_UPDATE_REFERENCES=1 writes
// them, image_failures/ receives actual, expected and difference pictures on a mismatch.
#include <algorithm>
#include <cfloat>

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/TextureStreamer.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/generation/StartNode.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "runtime_core/WindStateMgr.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/DrawnSample.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/RecordingSysApp.h"

namespace {

constexpr int kTolerance = 8;
constexpr double kMaxFraction = 0.01;

// The pixel (x right, y down) of a world point in the host's view; false behind the camera.
bool ProjectToPixel(const ModelDrawHost& host, const LumVector3& p, int nWidth, int nHeight, int& x, int& y)
{
    const LumMatrix4 m = host.View().m_matModelView * host.View().m_matProjection;
    const float cx = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    const float cy = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    const float cw = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    if (cw <= 0.0f)
        return false;
    x = static_cast<int>((cx / cw * 0.5f + 0.5f) * nWidth);
    y = nHeight - 1 - static_cast<int>((cy / cw * 0.5f + 0.5f) * nHeight);
    return x >= 0 && y >= 0 && x < nWidth && y < nHeight;
}

// Pixels that differ from the background by more than a few levels.
int CountForeground(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
                    std::abs(qBlue(c) - qBlue(background)) > 12)
                ++n;
        }
    return n;
}

class ModelDrawingTest : public DrawnSampleTest
{
};

} // namespace

TEST_F(ModelDrawingTest, SamplesMatchTheirReferences)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    for (const char* pName : {"two_level_tree", "large_tree"})
    {
        SCOPED_TRACE(pName);
        SDrawnSample sample(host, std::string(pName) + ".vpm");
        ASSERT_TRUE(sample.bLoaded);
        const QImage image = host.Draw(sample.Model());
        EXPECT_GT(CountForeground(image), image.width() * image.height() / 50);
        EXPECT_TRUE(MatchesReferenceImage(image, ModelDrawingReference(pName), kTolerance, kMaxFraction));
    }
}

TEST_F(ModelDrawingTest, OneAndEightThreadsDrawTheSamePicture)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    QImage aImages[2];
    const int anThreads[2] = {1, 8};
    for (int i = 0; i < 2; ++i)
    {
        SDrawnSample sample(host, "large_tree.vpm", anThreads[i]);
        ASSERT_TRUE(sample.bLoaded);
        aImages[i] = host.Draw(sample.Model());
    }
    EXPECT_TRUE(MatchesReferenceImage(aImages[0], ModelDrawingReference("large_tree"), kTolerance, kMaxFraction));
    EXPECT_TRUE(MatchesReferenceImage(aImages[1], ModelDrawingReference("large_tree"), kTolerance, kMaxFraction));
}

// Draw flags 0 hide every cached piece; the node overlays (here the spine of a selected
// "Spine only" branch) still draw.
TEST_F(ModelDrawingTest, DrawFlagsZeroHideTheTreeButNotTheOverlays)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    model.SetDrawFlags(0);
    EXPECT_EQ(CountForeground(host.Draw(model)), 0);

    CGenerator* pTrunk = model.GetGenerators()[1];
    LumProperty* pSkinType = pTrunk->FindProperty("Skin:Type");
    ASSERT_NE(pSkinType, nullptr);
    pSkinType->SetInt(3);
    pTrunk->Refresh();
    model.Compute();
    model.UpdateRenderCaches(0, false);
    pTrunk->SetSelected(true);
    EXPECT_GT(CountPixels(host.Draw(model), &IsSelectionYellow), 20);
}

// A selected generator is drawn in yellow in both selection styles (outline and wireframe);
// nothing is yellow without a selection or with the highlight off.
TEST_F(ModelDrawingTest, SelectionIsHighlightedInBothStyles)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    CGenerator* pTrunk = model.GetGenerators()[1];
    const auto CountYellow = [&](bool bSelected, bool bHighlight, int nStyle) {
        pTrunk->SetSelected(bSelected);
        model.GetDrawState().m_bHighlight = bHighlight;
        model.GetDrawState().m_nSelectionStyle = nStyle;
        return CountPixels(host.Draw(model), &IsSelectionYellow);
    };
    for (int nStyle : {0, 1})
    {
        SCOPED_TRACE(nStyle);
        EXPECT_GT(CountYellow(true, true, nStyle), 100);
        EXPECT_LT(CountYellow(false, true, nStyle), 10);
        EXPECT_LT(CountYellow(true, false, nStyle), 10);
    }
}

// Picks over a table of pixels: trunk, weld, disc and empty space give the generator (and its
// node) in edit modes 0 and 4, and nothing on empty space.
TEST_F(ModelDrawingTest, PickTable)
{
    ModelDrawHost host(320, 256);
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    CGenerator* pTreeGenerator = model.FindTreeGenerator();
    CGenerator* pTrunkGenerator = model.GetGenerators()[1];
    ASSERT_FALSE(pTrunkGenerator->m_vNodes.empty());
    auto* pTrunk = dynamic_cast<CBranchNode*>(pTrunkGenerator->m_vNodes[0]);
    ASSERT_NE(pTrunk, nullptr);
    auto* pTree = dynamic_cast<CStartNode*>(model.GetRootNode());
    ASSERT_NE(pTree, nullptr);
    ASSERT_GE(pTrunk->m_sLod0.m_vSpine.size(), 3u);

    // The weld: a pixel of a weld piece (kind 1) in the picture's id pass (the welds of the
    // sample are a few pixels each at this size).
    CGenerator* pBranches = nullptr;
    host.BeginFrame();
    {
        SModelDrawView view = host.View();
        view.m_bPick = true;
        CGenerator* pIgnored = nullptr;
        LumDisplayObject* pNone = nullptr;
        float fDepth = 0.0f;
        model.PickNodeAt(view, 0, 0, false, pIgnored, pNone, fDepth);
    }
    const QImage ids = host.ReadImage();
    auto isWeld = [&](QRgb c) {
        const uint32_t uiId = static_cast<uint32_t>(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16);
        for (CGenerator* pGenerator : model.GetGenerators())
        {
            bool bWeld = false;
            pGenerator->GetRenderCache().ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
                bWeld = bWeld || (key.m_nKind == GeometryKind::BRANCH_BLEND && buffer.m_uiPickId == uiId);
            });
            if (bWeld)
            {
                pBranches = pGenerator;
                return true;
            }
        }
        return false;
    };
    int nWeldX = -1, nWeldY = -1;
    for (int y = 1; y + 1 < ids.height() && nWeldX < 0; ++y)
        for (int x = 1; x + 1 < ids.width() && nWeldX < 0; ++x)
            if (isWeld(ids.pixel(x, y)))
            {
                nWeldX = x;
                nWeldY = y;
            }
    ASSERT_GE(nWeldX, 0) << "no weld in the picture";

    struct SCase
    {
        const char* pName;
        LumVector3 point;
        CGenerator* pGenerator;
        CNode* pNode;
    };
    std::vector<SCase> vCases;
    // The trunk seen from the camera: a spine point moved towards the camera by half its radius.
    const LumVector3 trunkPoint = pTrunk->m_sLod0.m_vSpine[pTrunk->m_sLod0.m_vSpine.size() / 3].m_vecPosition;
    LumVector3 toCamera = host.View().m_vecPosition - trunkPoint;
    toCamera = toCamera * (1.0f / toCamera.Length());
    vCases.push_back({"trunk", trunkPoint + toCamera * (0.5f * pTrunk->GetBaseRadius()), pTrunkGenerator, pTrunk});
    const float r = pTree->GetDiscRadius();
    const float fSink = pTree->GetValue(CStartNode::REC_SHAPE_SINK).GetRawFloat();
    vCases.push_back({"disc", LumVector3{-0.7f * r, -0.5f * r, -fSink}, pTreeGenerator, pTree});

    for (int nMode : {0, 4})
    {
        RecordingSysApp::Get().m_nEditMode = nMode;
        for (const SCase& c : vCases)
        {
            SCOPED_TRACE(std::string(c.pName) + " in edit mode " + std::to_string(nMode));
            int x = 0, y = 0;
            ASSERT_TRUE(ProjectToPixel(host, c.point, 320, 256, x, y));
            const ModelDrawHost::SPick pick = host.Pick(model, x, y);
            EXPECT_EQ(pick.pGenerator, c.pGenerator);
            EXPECT_EQ(pick.pObject, static_cast<LumDisplayObject*>(c.pNode));
        }
        // The weld belongs to the welded branch: its generator and a node of it that welds.
        const ModelDrawHost::SPick weld = host.Pick(model, nWeldX, nWeldY);
        EXPECT_EQ(weld.pGenerator, pBranches);
        auto* pWelded = dynamic_cast<CBranchNode*>(weld.pObject);
        ASSERT_NE(pWelded, nullptr);
        EXPECT_EQ(pWelded->GetGenerator(), pBranches);
        EXPECT_GT(pWelded->m_sLod0.m_cBlendSkin.m_uiNumIndices, 0u);
        const ModelDrawHost::SPick empty = host.Pick(model, 2, 2);
        EXPECT_EQ(empty.pGenerator, nullptr);
        EXPECT_EQ(empty.pObject, nullptr);
    }
}

// Every kind set links with the authored shaders; kind sets 2 and 20 take kind 0's programs,
// 18 takes 15's; the preview program is linked once.
TEST_F(ModelDrawingTest, EveryKindSetLinks)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    CTreeModel model;
    model.BuildRenderModeShaders();
    SModelDrawState& state = model.GetDrawState();
    EXPECT_EQ(state.m_sRenderModeName, "Default.fx");
    EXPECT_FALSE(state.m_bProgramsStale);
    for (const SKindProgramDefines& defines : kKindProgramDefines)
    {
        const SRenderModeProgramSet& set = state.m_aKindPrograms[defines.m_nKind];
        EXPECT_TRUE(set.m_RenderMode.IsValid() && set.m_Depth.IsValid() && set.m_Solid.IsValid() &&
                    set.m_SolidSecond.IsValid())
            << "kind " << defines.m_nKind;
        EXPECT_GE(set.m_RenderMode.m_nConstantsLocation, 0);
    }
    for (int nKind : {2, 20})
        EXPECT_EQ(state.m_aKindPrograms[nKind].m_RenderMode.m_uiProgram, state.m_aKindPrograms[0].m_RenderMode.m_uiProgram);
    EXPECT_EQ(state.m_aKindPrograms[18].m_Depth.m_uiProgram, state.m_aKindPrograms[15].m_Depth.m_uiProgram);
    for (int nKind : {11, 12, 13, 14, 19})
        EXPECT_FALSE(state.m_aKindPrograms[nKind].m_RenderMode.IsValid());
    for (const SRenderModeProgram& program : state.m_aSinglePrograms)
        EXPECT_TRUE(program.IsValid());
    const uint32_t uiPreview = state.m_aSinglePrograms[5].m_uiProgram;
    model.BuildRenderModeShaders();
    EXPECT_EQ(state.m_aSinglePrograms[5].m_uiProgram, uiPreview);
}

// With the wind playing, the programs of every wind type link with its wind code: the legacy
// styles with their option flags, the run-time SDK, visual effects with simplex and with value
// noise, and Lumberyard.
TEST_F(ModelDrawingTest, EveryWindTypeLinksItsWindCode)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    const struct
    {
        int m_nAlgorithm;
        int m_nStyle;
        int m_nQuality;
        int m_nType;
    } kCases[] = {
        {CFan::ALGORITHM_UE4, CFan::STYLE_BEST, 0, kWindTypeLegacyBest},
        {CFan::ALGORITHM_UNITY, CFan::STYLE_FASTEST, 0, kWindTypeLegacyFastest},
        {CFan::ALGORITHM_UE4, CFan::STYLE_PALM, 0, kWindTypeLegacyPalm},
        {CFan::ALGORITHM_SDK, CFan::STYLE_BEST, 0, kWindTypeSdk},
        {CFan::ALGORITHM_VFX, CFan::STYLE_BEST, 0, kWindTypeVfx},
        {CFan::ALGORITHM_VFX, CFan::STYLE_BEST, 1, kWindTypeVfx},
        {CFan::ALGORITHM_LUMBERYARD, CFan::STYLE_BEST, 0, kWindTypeLumberyard},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "algorithm " << c.m_nAlgorithm << " quality " << c.m_nQuality);
        CTreeModel model;
        CFan& fan = *model.GetFan();
        fan.m_pAlgorithm->SetInt(c.m_nAlgorithm);
        fan.m_pStyle->SetInt(c.m_nStyle);
        fan.m_pVfxQuality->SetInt(c.m_nQuality);
        fan.UpdateWindState(model.GetWindState());
        ASSERT_EQ(model.GetWindState().GetType(), c.m_nType);
        SModelDrawState& state = model.GetDrawState();
        state.m_bWindInPrograms = true;
        state.m_bQuietShaderBuild = true;
        model.BuildRenderModeShaders();
        EXPECT_FALSE(state.m_bProgramsFailed);
        for (const SKindProgramDefines& defines : kKindProgramDefines)
        {
            const SRenderModeProgramSet& set = state.m_aKindPrograms[defines.m_nKind];
            EXPECT_TRUE(set.m_RenderMode.IsValid() && set.m_Depth.IsValid() && set.m_Solid.IsValid())
                << "kind " << defines.m_nKind;
        }
    }
}

namespace {

// A unit quad facing the camera at the origin, texture coordinates 0..2.
void MakeQuad(CNodeSkin& skin)
{
    skin.ReserveVertices(4);
    skin.ReserveIndices(6);
    skin.SetIndexCount(6);
    const float afCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        CSkinVertex v;
        v.m_vPosition = LumVector3{afCorners[i][0], 0.0f, afCorners[i][1]};
        v.m_vNormal = LumVector3{0.0f, -1.0f, 0.0f};
        v.m_vBinormal = LumVector3{0.0f, 0.0f, 1.0f};
        v.m_vTangent = LumVector3{1.0f, 0.0f, 0.0f};
        v.m_afTexCoords[0] = afCorners[i][0] + 1.0f;
        v.m_afTexCoords[1] = afCorners[i][1] + 1.0f;
        v.m_uiColor = 0xFFFFFFFFu;
        skin.m_pVertices[i] = v;
    }
    const uint32_t auiIndices[6] = {0, 1, 2, 0, 2, 3};
    std::copy(auiIndices, auiIndices + 6, skin.m_pIndices);
}

} // namespace

// A material with a PNG colour map and a DDS normal map shows its placeholder at once, then
// the streamed texture; a missing map shows the error material.
TEST_F(ModelDrawingTest, MaterialStreamsBehindItsPlaceholder)
{
    ModelDrawHost host(128, 128);
    ASSERT_TRUE(host.IsReady());
    QTemporaryDir dir;
    QImage checker(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.setPixel(x, y, ((x / 16 + y / 16) % 2) != 0 ? qRgb(200, 40, 30) : qRgb(30, 60, 200));
    const std::string png = dir.filePath("checker.png").toStdString();
    ASSERT_TRUE(checker.save(QString::fromStdString(png)));
    CTreeModel model;
    CAssets& assets = model.GetAssets();
    assets.AddMaterial("Checker", 77);
    assets.AddMaterial("Missing", 78);
    SMaterialAsset* pMaterial = assets.GetMaterial(77);
    ASSERT_NE(pMaterial, nullptr);
    pMaterial->m_aMaps[MAP_COLOR].m_sTexFilename = png;
    pMaterial->m_aMaps[MAP_NORMAL].m_sTexFilename = SYLVA_TEST_DATA_DIR "/images/dds/bgra_16x12.dds";
    pMaterial->m_aMaps[MAP_COLOR].m_fColorX = pMaterial->m_aMaps[MAP_COLOR].m_fColorY =
        pMaterial->m_aMaps[MAP_COLOR].m_fColorZ = 1.0f;
    for (SMaterialMap& map : pMaterial->m_aMaps)
        map.Set(MAP_LOAD_IMMEDIATELY, false);
    SMaterialAsset* pMissing = assets.GetMaterial(78);
    pMissing->m_aMaps[MAP_CUSTOM].m_sTexFilename = dir.filePath("nowhere.png").toStdString();
    pMissing->m_aMaps[MAP_CUSTOM].Set(MAP_LOAD_IMMEDIATELY, true);

    CNodeSkin skin;
    MakeQuad(skin);
    CMeshRenderBuffer buffer(16, 16);
    buffer.AppendSkin(skin, 0, false);
    LumBoundingBox box(LumVector3{-1, -0.1f, -1}, LumVector3{1, 0.1f, 1});
    host.FrameBounds(box);
    auto draw = [&](int32_t nMaterial) {
        host.BeginFrame();
        ModelDrawHost::SetLight(model);
        if (model.GetAssets().GetDefaultTextureIds()[0] == 0)
            model.GetAssets().CreateDefaultTextures();
        if (model.GetDrawState().m_bProgramsStale)
            model.BuildRenderModeShaders();
        model.SetShaderCameraConstants(host.View());
        model.BindMaterialForDrawing(nMaterial, false);
        model.UseKindProgram(0, false, false, false);
        buffer.Draw();
        UnbindShaderProgram();
        return host.ReadImage();
    };
    const QImage placeholder = draw(77);
    EXPECT_NE(pMaterial->m_auiTextureIds[0], 0u);
    EXPECT_TRUE(MatchesReferenceImage(placeholder, ModelDrawingReference("material_placeholder"), kTolerance, kMaxFraction));
    // Wait for the loader, then the frame's collection uploads the loads.
    for (int i = 0; i < 500 && assets.GetTextureStreamer().GetProgress(nullptr); ++i)
        QThread::msleep(10);
    QThread::msleep(20);
    model.Update(nullptr);
    const QImage streamed = draw(77);
    EXPECT_FLOAT_EQ(pMaterial->m_afTextureSizes[0][0], 64.0f);
    EXPECT_FALSE(pMaterial->m_aMaps[MAP_NORMAL].Has(MAP_FILE_MISSING));
    EXPECT_TRUE(MatchesReferenceImage(streamed, ModelDrawingReference("material_streamed"), kTolerance, kMaxFraction));
    EXPECT_NE(placeholder, streamed);
    // The missing Custom map makes the whole material the error material.
    const QImage error = draw(78);
    EXPECT_TRUE(pMissing->m_aMaps[MAP_CUSTOM].Has(MAP_FILE_MISSING));
    const QRgb centre = error.pixel(64, 64);
    EXPECT_GT(qRed(centre), 2 * qGreen(centre));
    EXPECT_TRUE(MatchesReferenceImage(error, ModelDrawingReference("material_error"), kTolerance, kMaxFraction));
}

// The brush constants go to the bound program's own "CB" location, whatever uniform location 0
// holds.
TEST_F(ModelDrawingTest, BrushConstantsReachTheBoundProgram)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    model.BuildRenderModeShaders();
    SModelDrawState& state = model.GetDrawState();
    RecordingSysApp::Get().m_nEditMode = 1;
    model.SetInteractionNode(model.GetGenerators()[1]->m_vNodes.at(0));
    state.m_fBrushPosition = 0.25f;
    state.m_fBrushDiameter = 0.5f;
    // A program whose sampler comes before the block, so that "CB" need not be location 0.
    SRenderModeProgram samplerFirst;
    {
        const char* pVertex = "uniform sampler2D a_samFirst;\nuniform vec4 CB[152];\nvoid main() { gl_Position = "
                              "texture2DLod(a_samFirst, vec2(0.5), 0.0) + CB[85] + CB[86] + gl_Vertex; }\n";
        const char* pFragment = "void main() { gl_FragColor = vec4(1.0); }\n";
        const GLuint uiVertex = glCreateShader(GL_VERTEX_SHADER), uiFragment = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(uiVertex, 1, &pVertex, nullptr);
        glShaderSource(uiFragment, 1, &pFragment, nullptr);
        glCompileShader(uiVertex);
        glCompileShader(uiFragment);
        samplerFirst.m_uiProgram = glCreateProgram();
        glAttachShader(samplerFirst.m_uiProgram, uiVertex);
        glAttachShader(samplerFirst.m_uiProgram, uiFragment);
        glLinkProgram(samplerFirst.m_uiProgram);
        samplerFirst.m_nConstantsLocation = glGetUniformLocation(samplerFirst.m_uiProgram, "CB");
        ASSERT_GE(samplerFirst.m_nConstantsLocation, 0);
    }
    for (const SRenderModeProgram* pProgram :
         {&state.m_aKindPrograms[0].m_Solid, &state.m_aKindPrograms[0].m_RenderMode, &samplerFirst})
    {
        g_ShaderConstants[343] = g_ShaderConstants[344] = g_ShaderConstants[345] = 0.0f;
        g_ShaderConstants[346] = 1.0f;
        ASSERT_TRUE(pProgram->Use());
        model.SetBrushConstants(1);
        // The lit program's Use may have made a variant of it current.
        GLint nBound = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &nBound);
        const GLuint uiProgram = static_cast<GLuint>(nBound);
        EXPECT_TRUE(uiProgram == pProgram->m_uiProgram || pProgram->m_pVariants != nullptr);
        GLfloat afBrush[4] = {0, 0, 0, 0}, afFirst[4] = {0, 0, 0, 0};
        glGetUniformfv(uiProgram, glGetUniformLocation(uiProgram, "CB[86]"), afBrush);
        glGetUniformfv(uiProgram, glGetUniformLocation(uiProgram, "CB[85]"), afFirst);
        EXPECT_FLOAT_EQ(afFirst[3], 1.0f);   // float 343: the brush is on
        EXPECT_FLOAT_EQ(afBrush[0], 0.25f);  // 344: position
        EXPECT_FLOAT_EQ(afBrush[1], 0.5f);   // 345: diameter
        EXPECT_FLOAT_EQ(afBrush[2], 1.0f);   // 346
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    UnbindShaderProgram();
    EXPECT_NE(glGetUniformLocation(samplerFirst.m_uiProgram, "a_samFirst"), samplerFirst.m_nConstantsLocation);
    glDeleteProgram(samplerFirst.m_uiProgram);
}

// A program receives the block when its values differ from what it holds, and again after the
// block went to some program without its record (which may have been this one).
TEST_F(ModelDrawingTest, ProgramsReceiveTheBlockWhenItDiffersFromWhatTheyHold)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "two_level_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    model.BuildRenderModeShaders();
    SModelDrawState& state = model.GetDrawState();
    const SRenderModeProgram& first = state.m_aKindPrograms[0].m_Solid;
    const SRenderModeProgram& second = state.m_aKindPrograms[6].m_Solid;
    ASSERT_NE(first.m_pUploaded, nullptr);
    ASSERT_NE(first.m_uiProgram, second.m_uiProgram);
    // Float 346 is the w of vector 86.
    const auto Held = [](const SRenderModeProgram& program) {
        GLfloat af[4] = {0, 0, 0, 0};
        glGetUniformfv(program.m_uiProgram, glGetUniformLocation(program.m_uiProgram, "CB[86]"), af);
        return af[2];
    };
    struct SStep
    {
        const char* pszName;
        int nProgram;       // 0 first, 1 second
        float fValue;       // written to float 346 before the step
        bool bDirect;       // the block goes to the bound program through its location alone
        float fFirstHolds;  // what the first program holds after the step
    } steps[] = {
        {"first gets the block", 0, 2.0f, false, 2.0f},
        {"the second gets another value", 1, 3.0f, false, 2.0f},
        {"first again gets the new value", 0, 3.0f, false, 3.0f},
        {"the same values are not sent again", 0, 3.0f, false, 3.0f},
        {"a direct upload to the first", 0, 4.0f, true, 4.0f},
        {"afterwards the first is sent the block again", 0, 3.0f, false, 3.0f},
    };
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(step.pszName);
        g_ShaderConstants[346] = step.fValue;
        const SRenderModeProgram& program = step.nProgram == 0 ? first : second;
        if (step.bDirect)
        {
            glUseProgram(program.m_uiProgram);
            g_ShaderConstants.UploadConstantBuffer(program.m_nConstantsLocation);
        }
        else
        {
            ASSERT_TRUE(program.Use());
        }
        EXPECT_FLOAT_EQ(Held(program), step.fValue);
        EXPECT_FLOAT_EQ(Held(first), step.fFirstHolds);
    }
    UnbindShaderProgram();
    g_ShaderConstants[346] = 1.0f;
}

// A later stage leaves out the pieces of the earlier stages while the depth test would hide
// them: the pictures are the same, pixel for pixel, as with them drawn again, in the opaque and
// the blended transparency styles.
TEST_F(ModelDrawingTest, EarlierStagesLeftOutOfLaterStagesChangeNoPixel)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    for (const char* pszName : {"large_tree.vpm", "zone_tree.vpm", "frond_tree.vpm", "card_tree.vpm"})
    {
        SDrawnSample sample(host, pszName);
        ASSERT_TRUE(sample.bLoaded);
        SModelDrawState& state = sample.Model().GetDrawState();
        for (int nStyle : {0, 2})
        {
            SCOPED_TRACE(std::string(pszName) + " style " + std::to_string(nStyle));
            state.m_nTransparencyStyle = nStyle;
            state.m_bAlwaysRedrawEarlierStages = true;
            const QImage again = host.Draw(sample.Model());
            EXPECT_TRUE(state.m_bRedrawEarlierStages);
            state.m_bAlwaysRedrawEarlierStages = false;
            const QImage once = host.Draw(sample.Model());
            EXPECT_FALSE(state.m_bRedrawEarlierStages);
            EXPECT_GT(CountForeground(once), 100);
            const std::string name = QFileInfo(pszName).completeBaseName().toStdString() + "_stages_" +
                                     std::to_string(nStyle);
            EXPECT_TRUE(MatchesImage(once, again, name, 0, 0.0));
        }
    }
}

// The lit programs linked without the code the block has off (shadows, fog, the parameters of
// neutral maps) draw what the full programs draw, on four samples and with the fog on.
TEST_F(ModelDrawingTest, ProgramsWithoutTheCodeTheBlockHasOffDrawTheSamePicture)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    const CShaderConstants saved = g_ShaderConstants;
    for (const char* pszName : {"large_tree.vpm", "zone_tree.vpm", "frond_tree.vpm", "card_tree.vpm"})
    {
        QImage noFog;
        for (bool bFog : {false, true})
        {
            const std::string name = QFileInfo(pszName).completeBaseName().toStdString() + (bFog ? "_fog" : "_plain");
            SCOPED_TRACE(name);
            SDrawnSample sample(host, pszName);
            ASSERT_TRUE(sample.bLoaded);
            // Fog from float 383: start 0, inverse range, exponent 1, the background colour.
            const float afFog[8] = {0.0f, bFog ? 0.08f : 0.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.3f, 0.4f};
            std::copy(afFog, afFog + 8, g_ShaderConstants.Data() + 383);
            const QImage variants = host.Draw(sample.Model());
            SModelDrawState& state = sample.Model().GetDrawState();
            for (SRenderModeProgramSet& set : state.m_aKindPrograms)
                set.m_RenderMode.m_pVariants.reset();
            for (SRenderModeProgram& program : state.m_aSinglePrograms)
                program.m_pVariants.reset();
            const QImage full = host.Draw(sample.Model());
            EXPECT_GT(CountForeground(full), 100);
            EXPECT_TRUE(MatchesImage(variants, full, name + "_variants", 0, 0.0));
            if (bFog)
            {
                EXPECT_GT(CountColourDifferences(full, noFog, 8), 100);  // the fog shows
            }
            noFog = full;
        }
    }
    g_ShaderConstants = saved;
}

// A click on a leaf picks what draws it: a leaf-mesh or card leaf is a node of its generator;
// the leaves of a batched-leaf generator pick the generator (its batch has no nodes to pick).
TEST_F(ModelDrawingTest, LeavesPickTheirNodeOrTheirBatchedGenerator)
{
    InstallCurvePropertyFactory(RecordingSysApp::Get());
    constexpr uint32_t kLeafFlags = 0x3;
    struct SCase
    {
        const char* m_pSample;
        const char* m_pGenerator;
        bool m_bNode;  // the pick answers one of the generator's nodes
    };
    const SCase aCases[] = {
        {"leaf_tree.vpm", "Leaves", true},
        {"card_tree.vpm", "Cards", true},
        {"batched_tree.vpm", "Batched leaves", false},
    };
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pSample);
        SDrawnSample sample(host, c.m_pSample);
        ASSERT_TRUE(sample.bLoaded);
        CTreeModel& model = sample.Model();
        const uint32_t uiFlags = model.GetDrawFlags();
        const QImage leaves = host.Draw(model);
        model.SetDrawFlags(uiFlags & ~kLeafFlags);
        const QImage bare = host.Draw(model);
        model.SetDrawFlags(uiFlags);
        // The first pixel, in reading order, that only the leaves cover (with a margin of one
        // pixel of leaf around it).
        const auto Covered = [&](int x, int y) {
            const QRgb a = leaves.pixel(x, y), b = bare.pixel(x, y);
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 30;
        };
        int nX = -1, nY = -1;
        for (int y = 1; y + 1 < leaves.height() && nX < 0; ++y)
            for (int x = 1; x + 1 < leaves.width() && nX < 0; ++x)
                if (Covered(x, y) && Covered(x - 1, y) && Covered(x + 1, y) && Covered(x, y - 1) && Covered(x, y + 1))
                {
                    nX = x;
                    nY = y;
                }
        ASSERT_GE(nX, 0);
        const ModelDrawHost::SPick pick = host.Pick(model, nX, nY);
        ASSERT_NE(pick.pGenerator, nullptr);
        EXPECT_EQ(pick.pGenerator->GetName(), c.m_pGenerator);
        const std::vector<CNode*>& vNodes = pick.pGenerator->m_vNodes;
        const bool bNode = std::find(vNodes.begin(), vNodes.end(), pick.pObject) != vNodes.end();
        EXPECT_EQ(bNode, c.m_bNode);
    }
}

namespace {

// Whether any generator drew level 0 from merged buffers.
bool AnyMergedBuffers(CTreeModel& model)
{
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        const SGeneratorRenderCache& cache = pGenerator->GetRenderCache();
        if (!cache.m_vGroups.empty() && !cache.m_vGroups[0].empty())
            return true;
    }
    return false;
}

// Draws the model from GL buffer objects (the merged buffers of each kind and material) and
// from client memory (each buffer on its own), restoring the mode.
void DrawBothWays(ModelDrawHost& host, CTreeModel& model, QImage& merged, QImage& each)
{
    RecordingSysApp& app = RecordingSysApp::Get();
    app.m_bUseGLBufferObjects = true;
    merged = host.Draw(model);
    app.m_bUseGLBufferObjects = false;
    each = host.Draw(model);
}

} // namespace

// One draw of the merged buffers of a (kind, material) gives what drawing its buffers one by one
// gives, pixel for pixel, on four samples in the opaque and the blended transparency styles;
// after an edit and after new vertex values of one buffer (as the occlusion uploads them).
TEST_F(ModelDrawingTest, MergedBuffersDrawWhatEachBufferDraws)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    for (const char* pszName : {"large_tree.vpm", "zone_tree.vpm", "frond_tree.vpm", "card_tree.vpm"})
    {
        SDrawnSample sample(host, pszName);
        ASSERT_TRUE(sample.bLoaded);
        SModelDrawState& state = sample.Model().GetDrawState();
        for (int nStyle : {0, 2})
        {
            const std::string name = QFileInfo(pszName).completeBaseName().toStdString() + "_merged_" +
                                     std::to_string(nStyle);
            SCOPED_TRACE(name);
            state.m_nTransparencyStyle = nStyle;
            QImage merged, each;
            DrawBothWays(host, sample.Model(), merged, each);
            EXPECT_TRUE(AnyMergedBuffers(sample.Model()));
            EXPECT_GT(CountForeground(each), 100);
            EXPECT_TRUE(MatchesImage(merged, each, name, 0, 0.0));
        }
    }

    SDrawnSample sample(host, "large_tree.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CGenerator* pEdited = sample.Generator("Branches 2");
    ASSERT_NE(pEdited, nullptr);
    QImage before, each;
    DrawBothWays(host, sample.Model(), before, each);
    ASSERT_TRUE(MatchesImage(before, each, "large_tree_merged_before", 0, 0.0));

    // An edit recomputed and uploaded in buffer-object mode, as the window does.
    RecordingSysApp::Get().m_bUseGLBufferObjects = true;
    LumProperty* pRoll = pEdited->FindProperty("Skin:Roll");
    ASSERT_NE(pRoll, nullptr);
    SampleModels::SetGeneratorValue(*pEdited, "Skin:Roll", static_cast<float>(pRoll->GetFloat()) + 0.5f);
    pRoll->NotifyChanged();
    ASSERT_TRUE(sample.Model().Compute());
    sample.Model().UpdateRenderCaches(0, false);
    QImage edited;
    DrawBothWays(host, sample.Model(), edited, each);
    EXPECT_TRUE(MatchesImage(edited, each, "large_tree_merged_edited", 0, 0.0));
    // The last level's merged buffers are drawn in several index ranges, with flushes between them.
    CGenerator* pLast = sample.Generator("Branches 3");
    ASSERT_NE(pLast, nullptr);
    ASSERT_FALSE(pLast->GetRenderCache().m_vGroups.empty());
    uint32_t uiLargestGroup = 0;
    for (const std::unique_ptr<SRenderCacheGroup>& pGroup : pLast->GetRenderCache().m_vGroups[0])
        uiLargestGroup = std::max(uiLargestGroup, pGroup->m_uiIndexCount);
    EXPECT_GT(uiLargestGroup, 2 * kMergedDrawRangeIndices);
    EXPECT_GT(CountColourDifferences(edited, before, 8), 100);  // the edit shows

    // New vertex values of one buffer reach its copy in the merged buffers.
    RecordingSysApp::Get().m_bUseGLBufferObjects = true;
    std::vector<CMeshRenderBuffer*> vBuffers{nullptr};
    pEdited->GetRenderCache().ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
        if (key.m_nKind == GeometryKind::BRANCH &&
            (vBuffers[0] == nullptr || buffer.GetVertexCount() > vBuffers[0]->GetVertexCount()))
            vBuffers[0] = const_cast<CRenderCacheBuffer*>(&buffer);
    });
    ASSERT_NE(vBuffers[0], nullptr);
    ASSERT_TRUE(static_cast<CRenderCacheBuffer*>(vBuffers[0])->HasSharedCopy());
    // Its triangles collapse onto its first vertex.
    auto* pVertices = reinterpret_cast<CSkinVertex*>(vBuffers[0]->m_vVertices.data());
    for (uint32_t i = 1; i < vBuffers[0]->GetVertexCount(); ++i)
        pVertices[i].m_vPosition = pVertices[0].m_vPosition;
    CModelDrawHooks::Get().UploadVertices(vBuffers);
    QImage collapsed;
    DrawBothWays(host, sample.Model(), collapsed, each);
    EXPECT_TRUE(MatchesImage(collapsed, each, "large_tree_merged_new_vertices", 0, 0.0));
    EXPECT_GT(CountColourDifferences(collapsed, edited, 8), 20);  // the buffer's branches are gone
}
