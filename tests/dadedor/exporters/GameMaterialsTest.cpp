// Combining the materials of several trees for one game export: equal materials become one,
// names stay unique, variation copies and the id ranges stay apart.
#include <gtest/gtest.h>

#include <memory>

#include "dadedor/assets/Assets.h"
#include "dadedor/exporters/GameMaterials.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"

namespace
{
// A tree model whose library holds the named materials, and a geometry with one chunk per id.
struct STree
{
    std::unique_ptr<CTreeModel> m_pModel = std::make_unique<CTreeModel>();
    std::unique_ptr<CTreeGeometry> m_pGeometry;

    SMaterialAsset& Add(const std::string& name, int32_t nId, float fRed)
    {
        CAssets& assets = m_pModel->GetAssets();
        SMaterialAsset& material = assets.GetMaterials()[assets.AddMaterial(name, nId)];
        material.m_aMaps[0].m_fColorX = fRed;
        return material;
    }
    void Chunks(const std::vector<int32_t>& ids)
    {
        m_pGeometry = std::make_unique<CTreeGeometry>(m_pModel.get(), SExportSettings());
        for (int32_t nId : ids)
        {
            SGeometryChunk chunk;
            chunk.m_nMaterialId = nId;
            m_pGeometry->m_vecChunks.push_back(chunk);
        }
    }
};

std::map<int32_t, SMaterialAsset> Table(const std::vector<std::pair<int32_t, std::string>>& entries)
{
    std::map<int32_t, SMaterialAsset> table;
    for (const auto& entry : entries)
        table[entry.first].m_sName = entry.second;
    return table;
}
}  // namespace

TEST(GameMaterialsTest, UniqueNames)
{
    const struct
    {
        const char* m_pszName;
        std::vector<std::pair<int32_t, std::string>> m_vTable;
        const char* m_pszExpected;
    } cases[] = {
        {"Bark", {}, "Bark"},
        {"Bark", {{1, "Bark"}}, "Bark 2"},
        {"Bark", {{1, "Bark"}, {2, "Bark 2"}}, "Bark 3"},
        {"Leaf 7", {{1, "Leaf 7"}}, "Leaf 8"},
        {"Leaf 7", {{1, "Leaf 8"}, {2, "Leaf 7"}}, "Leaf 9"},
        {"", {{1, ""}}, " 2"},
        {"Twig x", {{1, "Twig x"}}, "Twig x 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeUniqueMaterialName(c.m_pszName, Table(c.m_vTable)), c.m_pszExpected) << c.m_pszName;
}

TEST(GameMaterialsTest, BaseIdsNeverReachVariationCopiesOrTheBakedIds)
{
    EXPECT_EQ(NextGameMaterialId(1), 1);
    EXPECT_EQ(NextGameMaterialId(999), 999);
    EXPECT_EQ(NextGameMaterialId(1000), 4001);
    EXPECT_EQ(NextGameMaterialId(4999 + 1), 8001);
    for (int32_t n = 1, nCount = 0; nCount < 3000; ++nCount)
    {
        n = NextGameMaterialId(n);
        for (int k = 0; k <= 3; ++k)
        {
            ASSERT_NE(n + 1000 * k, 12345);
            ASSERT_NE(n + 1000 * k, 12346);
        }
        ASSERT_LT(n % 4000, 1000);
        ++n;
    }
}

// Two trees sharing a bark: the second tree's bark takes the first's id; a different material of
// the same name becomes "Bark 2"; a missing id combines as the library's default material; the
// variation copies come with a material that has variations.
TEST(GameMaterialsTest, TwoTreesShareEquivalentMaterials)
{
    STree first, second;
    first.Add("Bark", 5, 0.5f);
    first.Add("Leaf 7", 6, 0.2f).m_fVariationAmount = 0.5f;
    second.Add("Bark", 9, 0.5f);   // equivalent to the first tree's bark
    second.Add("Bark", 10, 0.9f);  // another colour, the same name
    second.Add("Leaf 7", 11, 0.3f);
    first.Chunks({5, 6, 5});
    second.Chunks({10, 9, 11, 77});
    SGameMaterialTable table;
    CombineGameMaterials({first.m_pGeometry.get(), second.m_pGeometry.get()}, true, table);

    const auto ids = [](const STree& tree) {
        std::vector<int32_t> v;
        for (const SGeometryChunk& chunk : tree.m_pGeometry->m_vecChunks)
            v.push_back(chunk.m_nMaterialId);
        return v;
    };
    EXPECT_EQ(ids(first), (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(ids(second), (std::vector<int32_t>{3, 1, 4, 5}));
    EXPECT_EQ(table.m_mapCombined.at(1).m_sName, "Bark");
    EXPECT_EQ(table.m_mapCombined.at(3).m_sName, "Bark 2");
    EXPECT_EQ(table.m_mapCombined.at(4).m_sName, "Leaf 8");
    EXPECT_EQ(table.m_mapCombined.at(5).m_sName, second.m_pModel->GetAssets().GetDefaultMaterial().m_sName);
    for (const auto& entry : table.m_mapCombined)
        EXPECT_EQ(entry.first, entry.second.m_nID);
    // Leaf 7 has variations: three copies, each keeping one colour triple.
    ASSERT_EQ(table.m_mapCombined.count(1002), 1u);
    ASSERT_EQ(table.m_mapCombined.count(3002), 1u);
    EXPECT_EQ(table.m_mapCombined.at(2002).m_sName, "Leaf 7_v3");
    EXPECT_EQ(table.m_mapCombined.at(2).m_afVariations[0], -1.0f);
    EXPECT_EQ(table.m_mapCombined.count(1001), 0u);

    // Without variations nothing is copied and the colours stay.
    STree third;
    third.Add("Leaf", 3, 0.1f).m_fVariationAmount = 0.5f;
    third.Chunks({3});
    SGameMaterialTable plain;
    CombineGameMaterials({third.m_pGeometry.get()}, false, plain);
    EXPECT_EQ(plain.m_mapCombined.size(), 1u);
    EXPECT_FLOAT_EQ(plain.m_mapCombined.at(1).m_afVariations[0], 0.28f);
}
