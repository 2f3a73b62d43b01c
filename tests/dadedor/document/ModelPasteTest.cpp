// Pasting copied values onto the fixture's selected generators: numbers across Integer and
// Real through the clamping setters, option lists, multi-property rows, the filter text, and
// setting a generator's property by name.
#include <gtest/gtest.h>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/PropertySnapshot.h"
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
