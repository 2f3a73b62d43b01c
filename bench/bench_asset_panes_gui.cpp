// Asset-pane refills per second: the material pane over a library of 500 materials (the name
// combo, the ten map boxes, the cutout rows and the season curve of the current one) and the
// material-set pane over a set of 50 members (one row each, with its combo of the library's
// materials); the mesh pane over 500 meshes; and slider steps of the displacement pane on a
// 2048 x 2048 image (each step samples the image again into the grid). Runs on the offscreen
// platform unless another one is chosen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/AssetDisplacementPane.h"
#include "dadedor/asset_panes/AssetMaterialSetPane.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

class QuietApp : public LumSysApp
{
public:
    QuietApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    LumProperty* CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name, bool bSave) override
    {
        return CreateCurvePropertyIn(pContainer, name, bSave);
    }
    void OutputMessage(const std::string&) override {}
    uint32_t m_uiIds = 0;
};

// A library of nMaterials materials and one set whose members are the first nMembers.
std::unique_ptr<CTreeModel> MakeModel(int nMaterials, int nMembers)
{
    auto pModel = std::make_unique<CTreeModel>();
    CAssets& assets = pModel->GetAssets();
    assets.EmptyLibrary();
    for (int i = 0; i < nMaterials; ++i)
        assets.AddMaterial("Material " + std::to_string(i), -1);
    SMaterialAsset& set = assets.GetMaterials()[assets.AddMaterial("Set", -1)];
    set.m_bIsGroup = true;
    for (int i = 0; i < nMembers; ++i)
        set.m_vMembers.push_back({assets.GetMaterials()[static_cast<size_t>(i)].m_nID, 1.0f});
    assets.RebuildIdMaps();
    return pModel;
}

void BM_MaterialPaneRefill(benchmark::State& state)
{
    std::unique_ptr<CTreeModel> pModel = MakeModel(static_cast<int>(state.range(0)), 1);
    CAssetMaterialPane pane;
    pane.resize(300, 900);
    pane.SetModel(pModel.get());
    for (auto _ : state)
        pane.UpdateFromAssets();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("refills");
}
BENCHMARK(BM_MaterialPaneRefill)->ArgName("materials")->Arg(500)->Unit(benchmark::kMillisecond);

void BM_MaterialSetPaneRefill(benchmark::State& state)
{
    const int nMembers = static_cast<int>(state.range(0));
    std::unique_ptr<CTreeModel> pModel = MakeModel(nMembers, nMembers);
    CAssetMaterialSetPane pane;
    pane.resize(420, 700);
    pane.SetModel(pModel.get());
    for (auto _ : state)
        pane.UpdateFromAssets();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("refills");
}
BENCHMARK(BM_MaterialSetPaneRefill)->ArgName("members")->Arg(50)->Unit(benchmark::kMillisecond);

void BM_MeshPaneRefill(benchmark::State& state)
{
    auto pModel = std::make_unique<CTreeModel>();
    CAssets& assets = pModel->GetAssets();
    assets.EmptyLibrary();
    for (int i = 0; i < state.range(0); ++i)
        assets.AddMesh("Mesh " + std::to_string(i), -1);
    assets.RebuildIdMaps();
    CAssetMeshPane pane;
    pane.resize(383, 673);
    pane.SetModel(pModel.get());
    for (auto _ : state)
        pane.UpdateFromAssets();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("refills");
}
BENCHMARK(BM_MeshPaneRefill)->ArgName("meshes")->Arg(500)->Unit(benchmark::kMillisecond);

void BM_DisplacementSliderStep(benchmark::State& state)
{
    const int nSide = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bumps.png"));
    QImage image(nSide, nSide, QImage::Format_RGB32);
    for (int y = 0; y < nSide; ++y)
        for (int x = 0; x < nSide; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (x ^ y) & 255, y & 255));
    if (!image.save(path, "PNG"))
    {
        state.SkipWithError("cannot write the image");
        return;
    }
    auto pModel = std::make_unique<CTreeModel>();
    pModel->GetAssets().EmptyLibrary();
    CAssetDisplacementPane pane;
    pane.resize(420, 600);
    pane.SetModel(pModel.get());
    pane.AddImageFiles({path});
    int nValue = 0;
    for (auto _ : state)
    {
        nValue = (nValue + 250) % 10000;
        pane.Form()->m_pSmoothing->setValue(nValue);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("slider steps");
}
BENCHMARK(BM_DisplacementSliderStep)->ArgName("side")->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietApp app;
    int nQtArgc = 1;
    QApplication qtApp(nQtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
