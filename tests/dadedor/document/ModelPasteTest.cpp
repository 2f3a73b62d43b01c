// Pasting copied values onto the fixture's selected generators: numbers across Integer and
// Real through the clamping setters, option lists, multi-property rows, the filter text, every
// row in one call against one call per row, and setting a generator's property by name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/dadedor/document/ModelFixture.h"

namespace {

class ModelPasteTest : public ModelFixture
{
protected:
    void TearDown() override
    {
        PropertyCopyBuffer().clear();
        ModelFixture::TearDown();
    }
    static SPropertySnapshot Real(const std::string& name, float f)
    {
        SPropertySnapshot r;
        r.m_strPropertyName = name;
        r.m_nType = LUM_PROPERTY_REAL;
        r.m_uValue.m_fReal = f;
        return r;
    }
    static SPropertySnapshot Int(const std::string& name, int32_t n)
    {
        SPropertySnapshot r;
        r.m_strPropertyName = name;
        r.m_nType = LUM_PROPERTY_INTEGER;
        r.m_uValue.m_nInt = n;
        return r;
    }
};

}  // namespace

TEST_F(ModelPasteTest, NumbersCrossIntegerAndRealThroughTheTypedSetters)
{
    // "Wind:Level offset" is an Integer from 0 to 4.
    struct
    {
        SPropertySnapshot record;
        std::string filter;
        int32_t nExpected;
    } aCases[] = {
        {Real("Wind:Level offset", 1.0f), "", 1},  // not the float's bits, 1065353216
        {Real("Wind:Level offset", 3.9f), "", 3},
        {Real("Wind:Level offset", 9.0f), "", 4},  // clamped to the range
        {Real("Wind:Level offset", -2.0f), "", 0},
        {Int("Wind:Level offset", 2), "", 2},
        // With a filter both names must hold it and agree once it is gone.
        {Int("LevelWind: offset", 3), "Level", 3},
        {Int("Wind:Other offset", 3), "Level", 0},
    };
    LumProperty* pOffset = m_pTrunk->FindProperty("Wind:Level offset");
    ASSERT_NE(pOffset, nullptr);
    ASSERT_EQ(pOffset->GetType(), LUM_PROPERTY_INTEGER);
    m_pTrunk->SetSelected(true);
    for (const auto& c : aCases)
    {
        pOffset->SetInt(0);
        PropertyCopyBuffer() = {c.record};
        Model().PasteProperties(c.filter, nullptr, false);
        EXPECT_EQ(pOffset->GetInt(), c.nExpected) << c.record.m_strPropertyName << " " << c.record.m_uValue.m_fReal;
    }

    // A fraction is dropped, not rounded.
    LumProperty* pAbsolute = m_pTrunk->FindProperty("Segments:Accuracy");
    ASSERT_NE(pAbsolute, nullptr);
    ASSERT_EQ(pAbsolute->GetType(), LUM_PROPERTY_INTEGER);
    PropertyCopyBuffer() = {Real("Segments:Accuracy", 12.5f)};
    EXPECT_TRUE(Model().PasteProperties("", nullptr, false));
    EXPECT_EQ(pAbsolute->GetInt(), 12);
    // Asking only changes nothing.
    PropertyCopyBuffer() = {Int("Segments:Accuracy", 70)};
    EXPECT_TRUE(Model().PasteProperties("", nullptr, true));
    EXPECT_EQ(pAbsolute->GetInt(), 12);
}

TEST_F(ModelPasteTest, AnExplicitTargetTakesOnlyTheSameOptionList)
{
    LumProperty* pSkin = m_pTrunk->FindProperty("Skin:Type");
    LumProperty* pStyle = m_pTrunk->FindProperty("UV Mapping:V:Style");
    ASSERT_NE(pSkin, nullptr);
    ASSERT_NE(pStyle, nullptr);
    m_pTrunk->SetSelected(true);
    struct
    {
        LumProperty* pSource;
        int32_t nValue;
        int32_t nSkin;   // "Skin:Type" afterwards
        int32_t nStyle;  // "UV Mapping:V:Style" afterwards
    } aCases[] = {
        {m_pLevel1->FindProperty("Skin:Type"), 3, 3, 1},           // the same choices
        // Other choices: refused by the clicked row, taken by its namesake.
        {m_pLevel1->FindProperty("UV Mapping:V:Style"), 2, 0, 2},
    };
    for (const auto& c : aCases)
    {
        ASSERT_NE(c.pSource, nullptr);
        pSkin->SetInt(0);
        pStyle->SetInt(1);
        c.pSource->SetInt(c.nValue);
        PropertyCopyBuffer().clear();
        CapturePropertySnapshot(c.pSource, PropertyCopyBuffer());
        EXPECT_TRUE(Model().PasteProperties("", pSkin, false));
        EXPECT_EQ(pSkin->GetInt(), c.nSkin);
        EXPECT_EQ(pStyle->GetInt(), c.nStyle);
    }
}

TEST_F(ModelPasteTest, RowsAreCopiedAsARowCount)
{
    // Material rows hold weight curves.
    App().m_fnCreateCurveProperty = &CreateCurvePropertyIn;
    auto* pSource = dynamic_cast<LumMultiProperty*>(m_pLevel1->FindProperty("Materials:Branch"));
    auto* pTarget = dynamic_cast<LumMultiProperty*>(m_pTrunk->FindProperty("Materials:Branch"));
    ASSERT_NE(pSource, nullptr);
    ASSERT_NE(pTarget, nullptr);
    while (pSource->GetRowCount() < 3)
        ASSERT_NE(pSource->AddRow(), nullptr);
    PropertyCopyBuffer().clear();
    CapturePropertySnapshot(pSource, PropertyCopyBuffer());
    m_pTrunk->SetSelected(true);
    ASSERT_TRUE(Model().PasteProperties("", nullptr, false));
    EXPECT_EQ(pTarget->GetRowCount(), 3);
    ASSERT_FALSE(App().m_vUndoSteps.empty());
    EXPECT_EQ(App().m_vUndoSteps.front().m_sText, "Paste");
}

TEST_F(ModelPasteTest, SettingByNameConvertsTheText)
{
    Model().SetGeneratorProperty("Trunk", "Wind:Level offset", "3");
    EXPECT_EQ(m_pTrunk->FindProperty("Wind:Level offset")->GetInt(), 3);
    testing::internal::CaptureStdout();
    Model().SetGeneratorProperty("Nowhere", "Wind:Level offset", "1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "<sylvaform error> Unable to set property 'Wind:Level offset' on generator 'Nowhere'.\n");
}

TEST_F(ModelPasteTest, PastingEveryRowInOneCallEqualsOneCallPerRow)
{
    // The toolbox's rows of a generator: the last part of each name, and the match name.
    const auto Rows = [](CGenerator* pGenerator) {
        std::vector<std::pair<std::string, std::string>> v;
        std::vector<LumProperty*> vProperties;
        pGenerator->GetPropertyList(vProperties, false);
        for (LumProperty* pProperty : vProperties)
        {
            const std::string name = pProperty->GetDefaultString();
            v.emplace_back(name.substr(name.rfind(':') + 1), name);
        }
        return v;
    };
    // The values of the properties the copied records name, by name.
    const auto Values = [](CGenerator* pGenerator) {
        std::map<std::string, std::string> v;
        for (const SPropertySnapshot& record : PropertyCopyBuffer())
        {
            LumProperty* pProperty = pGenerator->FindProperty(record.m_strPropertyName);
            if (pProperty == nullptr)
                continue;
            std::string s;
            if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
                s += std::to_string(pCurve->m_fValue) + "~" + std::to_string(pCurve->m_fVariance);
            else if (auto* pMulti = dynamic_cast<LumMultiProperty*>(pProperty))
                s += "rows " + std::to_string(pMulti->GetRowCount());
            else
                s += std::to_string(pProperty->GetRawValue().m_nInt) + pProperty->GetString();
            v[pProperty->GetDefaultString()] = s;
        }
        return v;
    };
    // Everything of the first branch level, with rows and a choice of its own, pasted onto the
    // trunk of a fresh model: one call per row (a row's property looked up anew, as rows come
    // and go) or every row in one call.
    std::map<std::string, std::string> vResults[2];
    for (int nWay = 0; nWay < 2; ++nWay)
    {
        SCOPED_TRACE(nWay == 0 ? "one call per row" : "one call");
        if (nWay > 0)
        {
            TearDown();
            SetUp();
        }
        App().m_fnCreateCurveProperty = &CreateCurvePropertyIn;
        auto* pRows = dynamic_cast<LumMultiProperty*>(m_pLevel1->FindProperty("Materials:Branch"));
        ASSERT_NE(pRows, nullptr);
        while (pRows->GetRowCount() < 2)
            ASSERT_NE(pRows->AddRow(), nullptr);
        ASSERT_TRUE(m_pLevel1->FindProperty("Skin:Type")->SetInt(3));
        PropertyCopyBuffer().clear();
        std::vector<LumProperty*> vSource;
        m_pLevel1->GetPropertyList(vSource, false);
        for (LumProperty* pProperty : vSource)
            CapturePropertySnapshot(pProperty, PropertyCopyBuffer());
        m_pTrunk->SetSelected(true);
        if (nWay == 0)
        {
            for (const auto& row : Rows(m_pTrunk))
                Model().PasteProperties(row.first, m_pTrunk->FindProperty(row.second), false);
        }
        else
        {
            EXPECT_TRUE(Model().PastePropertiesByRows(Rows(m_pTrunk)));
            EXPECT_FALSE(m_pTrunk->IsStale()) << "brought up to date at the end";
        }
        EXPECT_EQ(m_pTrunk->FindProperty("Skin:Type")->GetInt(), 3);
        EXPECT_EQ(dynamic_cast<LumMultiProperty*>(m_pTrunk->FindProperty("Materials:Branch"))->GetRowCount(), 2);
        vResults[nWay] = Values(m_pTrunk);
    }
    // A second fixture model names its collection toggle anew: the names both ways share.
    size_t uiCompared = 0;
    for (const auto& entry : vResults[0])
    {
        const auto it = vResults[1].find(entry.first);
        if (it == vResults[1].end())
            continue;
        ++uiCompared;
        EXPECT_EQ(it->second, entry.second) << entry.first;
    }
    EXPECT_GT(uiCompared, 200u);
}
