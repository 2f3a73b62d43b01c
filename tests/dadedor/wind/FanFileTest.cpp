// The wind object in model files and undo snapshots: saved and read back with the model,
// older files' repeated quality, and damaged "Fan" elements.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "runtime_core/WindStateMgr.h"
#include "tests/support/TestFiles.h"

namespace {

// The range of the first element <tag> ... </tag> after the property named name.
bool FindInProperty(const std::string& text, const std::string& name, const std::string& tag, size_t& a, size_t& b)
{
    // The whole name element is matched, so a name that is merely the start of a longer one is not
    // found.
    const size_t at = text.find("<Name>" + name + "</Name>");
    if (at == std::string::npos)
        return false;
    // The tag is matched without its closing bracket, so an element with attributes is found too.
    // The search does not stop at the end of the property, so callers must name a property that
    // holds the tag itself. A failed search gives npos, from which the next search fails as well,
    // so one check covers both.
    a = text.find("<" + tag, at);
    b = text.find("</" + tag + ">", a);
    if (a == std::string::npos || b == std::string::npos)
        return false;
    // Moves b past the closing tag: for "Value" that is 5 + 3 = 8 characters, the length of
    // "</Value>". The range then spans the whole element and can be replaced in one go.
    b += tag.size() + 3;
    return true;
}

// Replaces the <Value> of the property named name.
std::string SetValue(std::string text, const std::string& name, const std::string& value)
{
    size_t a = 0, b = 0;
    EXPECT_TRUE(FindInProperty(text, name, "Value", a, b)) << name;
    if (a != std::string::npos && b != std::string::npos)
        text.replace(a, b - a, "<Value>" + value + "</Value>");
    return text;
}

// NaN and both infinities count as failures; an empty range passes.
bool AllFinite(const float* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

// Holds a source document built from the first sample shape. Tests change and save that one and
// read the text into a separate document, so a value found there came through the file and is not
// left over in memory.
class FanFileTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_pDoc = std::make_unique<CTreeDocument>();
        ASSERT_TRUE(SampleModels::BuildSample(*m_pDoc, SampleModels::GetSampleShapes()[0]));
    }

    // Looked up through the document on each call, so the undo test keeps no pointer across Undo
    // and Redo.
    CFan& Fan() { return *m_pDoc->GetModel().GetFan(); }

    // The document saved and turned into plain text.
    std::string SavedText()
    {
        // The checks here are EXPECT and not ASSERT because a fatal assertion needs a function
        // returning void.
        EXPECT_TRUE(m_pDoc->Save(PathOf("fan.vpm"), false, false));
        LumMasterXMLInterface xml;
        EXPECT_TRUE(xml.LoadFile(PathOf("fan.vpm")));
        EXPECT_TRUE(xml.SaveFile(PathOf("fan.xml"), false));
        return ReadFileBytes(PathOf("fan.xml"));
    }

    // A fresh document reading the text.
    std::unique_ptr<CTreeDocument> Read(const std::string& text)
    {
        WriteFileBytes(PathOf("read.vpm"), text);
        auto pDoc = std::make_unique<CTreeDocument>();
        SampleModels::PrepareModel(pDoc->GetModel());
        // The log is reset right before loading, so the message check below concerns this load and
        // not the earlier work on the source document.
        App().Reset();
        EXPECT_TRUE(pDoc->Load(PathOf("read.vpm"))) << App().AllText();
        // A true result from Load is not taken as proof that the wind object was read; the log
        // must also be free of the message about a skipped element.
        EXPECT_EQ(std::string::npos, App().AllText().find("Fan element was skipped")) << App().AllText();
        return pDoc;
    }

    std::unique_ptr<CTreeDocument> m_pDoc;
};

}  // namespace

TEST_F(FanFileTest, AlgorithmAndSettingsReloadWithTheModel)
{
    struct SCase
    {
        const char* m_pszName;
        int m_nAlgorithm, m_nStyle, m_nMode;
    };
    // Lumberyard and Visual Effects carry STYLE_NO_WIND and still expect a mode of their own,
    // while for Unity and UE4 the style picks the mode.
    const SCase cases[] = {{"Lumberyard", CFan::ALGORITHM_LUMBERYARD, CFan::STYLE_NO_WIND, kWindTypeLumberyard},
                           {"Unity palm", CFan::ALGORITHM_UNITY, CFan::STYLE_PALM, kWindTypeLegacyPalm},
                           {"UE4 best", CFan::ALGORITHM_UE4, CFan::STYLE_BEST, kWindTypeLegacyBest},
                           {"Visual Effects", CFan::ALGORITHM_VFX, CFan::STYLE_NO_WIND, kWindTypeVfx}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        Fan().m_pAlgorithm->SetInt(c.m_nAlgorithm);
        Fan().m_pStyle->SetInt(c.m_nStyle);
        // 0.125 is a power of two, exact in binary, and differs from the default of 0.5, so a
        // value that was not read back would show.
        Fan().m_pGustFrequency->SetFloat(0.125);
        // Switched on in the source so that reading false at the end proves the state was left out
        // of the file.
        Fan().m_pEnabled->SetBool(true);
        Fan().Refresh();
        const std::string text = SavedText();
        EXPECT_EQ(std::string::npos, text.find("<Name>Settings:Enabled</Name>"));
        EXPECT_EQ(std::string::npos, text.find("<Name>Wind Commands:"));
        auto pDoc = Read(text);
        CFan& read = *pDoc->GetModel().GetFan();
        EXPECT_EQ(c.m_nAlgorithm, read.m_pAlgorithm->GetInt());
        EXPECT_EQ(c.m_nMode, read.GetShaderMode());
        // The fan's mode and the type of the model's wind state are checked apart, because loading
        // has to bring the second into line with the first.
        EXPECT_EQ(c.m_nMode, pDoc->GetModel().GetWindState().GetType());
        EXPECT_FLOAT_EQ(0.125f, read.GetGustFrequency());
        EXPECT_FALSE(read.IsEnabled());  // never stored
    }
}

TEST_F(FanFileTest, OlderFilesSecondQualityReachesTheRuntimeSdkSet)
{
    std::string text = SavedText();
    const size_t at = text.find(std::string("<Name>") + CFan::kSdkQualityName + "</Name>");
    ASSERT_NE(std::string::npos, at);
    // Renames the SDK quality so that the text has two properties of one name, as in an older
    // file. The 13 extra characters are the 6 of "<Name>" and the 7 of "</Name>".
    text.replace(at, std::string(CFan::kSdkQualityName).size() + 13, "<Name>Main:Quality</Name>");
    // SetValue changes the first element of that name. Giving it 0 and the second 1 makes a mix-up
    // of the two visible.
    text = SetValue(text, "Main:Quality", "0");
    // The second element of that name now holds the run-time SDK quality.
    const size_t second = text.find("<Name>Main:Quality</Name>", text.find("<Name>Main:Quality</Name>") + 1);
    ASSERT_NE(std::string::npos, second);
    const size_t a = text.find("<Value>", second), b = text.find("</Value>", a);
    // The range ends before "</Value>", so the closing tag stays and must not be written again.
    text.replace(a, b - a, "<Value>1");
    auto pDoc = Read(text);
    EXPECT_EQ(0, pDoc->GetModel().GetFan()->m_pVfxQuality->GetInt());
    EXPECT_EQ(1, pDoc->GetModel().GetFan()->m_pSdkQuality->GetInt());
}

// Each kind of damage is put into one text: choices out of range, numbers that are not finite and
// a curve without points. Loading must replace or absorb them before they reach the wind blocks.
TEST_F(FanFileTest, DamagedFanElementLoadsWithoutNaN)
{
    std::string text = SavedText();
    text = SetValue(text, "Settings:Algorithm", "99");
    text = SetValue(text, "Presets:Style", "-7");
    text = SetValue(text, "Settings:Strength", "nan");
    text = SetValue(text, "Gusting:Frequency", "nan");
    text = SetValue(text, "Global Motion:Distance", "nan");
    text = SetValue(text, "VFX Branch Motion:Shared:Bend", "nan");
    text = SetValue(text, "Settings:Scalars:Distance", "nan");
    // A curve without points.
    size_t a = 0, b = 0;
    ASSERT_TRUE(FindInProperty(text, "Branch Motion:Level 1:Distance", "ProfileSpline", a, b));
    text.replace(a, b - a, "<ProfileSpline></ProfileSpline>");
    auto pDoc = Read(text);
    CFan& fan = *pDoc->GetModel().GetFan();
    EXPECT_EQ(kWindTypeOff, fan.GetShaderMode());  // unknown algorithm and style read as the first options
    // The fan itself reads as off, so its own mode would fill nothing. States of four types are
    // created by hand and filled directly, which exercises the damaged values in each path.
    for (int nType : {kWindTypeLegacyBest, kWindTypeSdk, kWindTypeVfx, kWindTypeLumberyard})
    {
        CWindStateMgr state(nType);
        fan.FillWindState(state);
        // Advancing derives the runtime block from the filled configuration, so a NaN that arises
        // in that step is caught by the last check.
        state.Advance(1.0f, true);
        SCOPED_TRACE(nType);
        if (nType == kWindTypeVfx)
        {
            EXPECT_TRUE(AllFinite(state.GetVfxConfig().Floats(), SWindConfigVfx::kFloatCount));
        }
        else if (nType == kWindTypeSdk)
        {
            EXPECT_TRUE(AllFinite(state.GetSdkConfig().Floats(), SWindConfigSdk::kFloatCount));
        }
        else if (nType != kWindTypeLumberyard)
        {
            EXPECT_TRUE(AllFinite(state.GetLegacyConfig().Floats(), SWindConfigLegacy::kFloatCount));
        }
        // Fatal on null, since the next line reads through the pointer.
        ASSERT_NE(nullptr, state.GetRuntimeBlock());
        EXPECT_TRUE(AllFinite(state.GetRuntimeBlock(), state.GetRuntimeBlockSize()));
    }
}

// The step is opened while the strength is 0.3 and finished after the edits, so Undo has 0.3 to
// return to and Redo has 0.8. The enabled state changes inside the same step but is not part of
// the snapshot, so it is still true after Undo.
TEST_F(FanFileTest, UndoRestoresStoredValuesButNotEnabled)
{
    Fan().m_pStrength->SetFloat(0.3);
    Fan().Refresh();
    m_pDoc->AddUndoStep(&Fan(), "wind object paste", false);
    Fan().m_pStrength->SetFloat(0.8);
    Fan().m_pEnabled->SetBool(true);
    m_pDoc->FinishUndoStep();
    m_pDoc->Undo();
    EXPECT_FLOAT_EQ(0.3f, Fan().m_pStrength->GetFloat());
    EXPECT_TRUE(Fan().IsEnabled());
    m_pDoc->Redo();
    EXPECT_FLOAT_EQ(0.8f, Fan().m_pStrength->GetFloat());
}
