#pragma once
// The asset panes in a bare window over a test library: a tree model whose library holds the
// materials Bark, Leaf and Moss and the set Mix (Bark 1, Leaf 0.5). Every undo step the panes
// record takes a snapshot of the library's XML, and Undo reads the last one back as the
// document's undo does, so a test can compare the library before and after byte for byte.
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "dadedor/asset_panes/AssetDisplacementPane.h"
#include "dadedor/asset_panes/AssetMaskPane.h"
#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/AssetMaterialSetPane.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestFixtures.h"

// Binds the panes under test again when a pane asks the main window to.
class CTestPaneHost : public CAssetPaneHost
{
public:
    void AttachAssetPanes() override
    {
        ++m_nAttaches;
        if (m_pMaterialPane != nullptr)
            m_pMaterialPane->SetModel(m_pModel);
        if (m_pSetPane != nullptr)
            m_pSetPane->SetModel(m_pModel);
        if (m_pMeshPane != nullptr)
            m_pMeshPane->SetModel(m_pModel);
        if (m_pMaskPane != nullptr)
            m_pMaskPane->SetModel(m_pModel);
        if (m_pDisplacementPane != nullptr)
            m_pDisplacementPane->SetModel(m_pModel);
    }
    void AttachMaterialSetPane() override
    {
        if (m_pSetPane != nullptr)
            m_pSetPane->SetModel(m_pModel);
    }
    void ShowAssetInPane(int nKind, int nId, bool bByIndex) override { m_vShown.push_back({nKind, nId, bByIndex}); }
    void EditCutout(int nMaterialId) override { m_vCutouts.push_back(nMaterialId); }
    // m_sSaveAnswer when set, else the file dialog.
    QString GetSaveFileName(QWidget* pParent, const QString& caption, const QString& filter,
                            const QString& suggestedName) override
    {
        return m_sSaveAnswer.isEmpty() ? CAssetPaneHost::GetSaveFileName(pParent, caption, filter, suggestedName)
                                       : m_sSaveAnswer;
    }

    struct SShown
    {
        int m_nKind, m_nId;
        bool m_bByIndex;
    };
    CTreeModel* m_pModel = nullptr;
    CAssetMaterialPane* m_pMaterialPane = nullptr;
    CAssetMaterialSetPane* m_pSetPane = nullptr;
    CAssetMeshPane* m_pMeshPane = nullptr;
    CAssetMaskPane* m_pMaskPane = nullptr;
    CAssetDisplacementPane* m_pDisplacementPane = nullptr;
    QString m_sSaveAnswer;
    int m_nAttaches = 0;
    std::vector<SShown> m_vShown;
    std::vector<int> m_vCutouts;
};

// Equal texts, or where they first differ with some context.
inline ::testing::AssertionResult SameText(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return ::testing::AssertionSuccess();
    const size_t from = i > 300 ? i - 300 : 0;
    return ::testing::AssertionFailure() << "texts differ at " << i << ":\n" << a.substr(from, 400)
                                         << "\n---- versus ----\n" << b.substr(from, 400);
}

class AssetPaneTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallCurvePropertyFactory(App());
        m_pModel = std::make_unique<CTreeModel>();
        CAssets& assets = Assets();
        assets.EmptyLibrary();
        m_nBark = AddMaterial("Bark");
        m_nLeaf = AddMaterial("Leaf");
        SMaterialAsset& mix = assets.GetMaterials()[assets.AddMaterial("Mix", -1)];
        mix.m_bIsGroup = true;
        mix.m_vMembers = {{m_nBark, 1.0f}, {m_nLeaf, 0.5f}};
        m_nMix = mix.m_nID;
        m_nMoss = AddMaterial("Moss");
        assets.GetMaterial(m_nBark)->m_aMaps[MAP_COLOR].m_fColorX = 0.3f;
        assets.GetMaterial(m_nBark)->m_aMaps[MAP_OPACITY].m_fTexBrightness = 0.3f;
        assets.GetMaterial(m_nBark)->m_aMaps[MAP_OPACITY].m_sTexFilename = "/maps/bark_a.png";
        assets.RebuildIdMaps();
        m_host.m_pModel = m_pModel.get();
        SetAssetPaneHost(&m_host);
        App().m_fnOnUndoStep = [this](LumPropertyContainer* pObject, const std::string& text, bool) {
            if (pObject == &Assets())
                m_vSnapshots.push_back(LibraryXml());
            m_vUndoTexts.push_back(text);
        };
    }
    void TearDown() override
    {
        SetAssetPaneHost(nullptr);
        App().m_fnOnUndoStep = nullptr;
    }

    CAssets& Assets() { return m_pModel->GetAssets(); }
    int32_t AddMaterial(const char* pszName) { return Assets().GetMaterials()[Assets().AddMaterial(pszName, -1)].m_nID; }

    // The library as a model file writes it.
    std::string LibraryXml()
    {
        LumMasterXMLInterface xml;
        xml.NewDocument("Model");
        xml.AddChild("Assets");
        xml.SetBookmark();
        Assets().WriteXml(xml, false, false);
        xml.ReturnToBookmark();
        const std::string path = m_folder.filePath("assets.xml").toStdString();
        EXPECT_TRUE(xml.SaveFile(path, false));
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }
    // Reads the last snapshot back the way an undo does.
    void Undo()
    {
        ASSERT_FALSE(m_vSnapshots.empty());
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(m_vSnapshots.back()));
        ASSERT_TRUE(xml.GoToChild("Assets"));
        xml.SetBookmark();
        App().m_bUndoRedo = true;
        Assets().ReadXml(xml);
        App().m_bUndoRedo = false;
        m_vSnapshots.pop_back();
    }
    std::vector<std::string> MaterialNames()
    {
        std::vector<std::string> names;
        for (const SMaterialAsset& m : Assets().GetMaterials())
            names.push_back(m.m_sName);
        return names;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<CTreeModel> m_pModel;
    CTestPaneHost m_host;
    std::vector<std::string> m_vSnapshots;
    std::vector<std::string> m_vUndoTexts;
    int32_t m_nBark = -1, m_nLeaf = -1, m_nMix = -1, m_nMoss = -1;
};
