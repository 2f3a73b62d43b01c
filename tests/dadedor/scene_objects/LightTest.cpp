// The model's light: its presets file, preset application, the ambient-occlusion and shadow
// rules, the clipboard, and its element in the model file.
#include <gtest/gtest.h>

#include <cmath>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestFixtures.h"

namespace {

const std::string kPresets = std::string(SYLVA_TEST_DATA_DIR) + "/light/presets.xml";

// Builds a light on its own model from the test presets file. This light is separate from the one
// a model owns, which the model file test reaches through GetLight.
class LightTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_pLight = std::make_unique<LumLight>(&m_model, kPresets);
        m_pLight->Refresh();
    }
    void TearDown() override
    {
        // The copy buffer lives outside the fixture, so a copy left in it would reach the next
        // test and could enable its Paste command.
        PropertyCopyBufferName().clear();
        PropertyCopyBuffer().clear();
        SylvaFileTest::TearDown();
    }
    // Names the missing property in the failure message. It uses EXPECT because the ASSERT macros
    // return without a value and so don't compile in a function that returns a pointer.
    LumProperty* P(const char* pszName) const
    {
        LumProperty* p = m_pLight->FindProperty(pszName);
        EXPECT_NE(p, nullptr) << pszName;
        return p;
    }
    // The light's local Z axis (row 2 of its matrix).
    LumVector3 ZAxis()
    {
        LumMatrix4 m;
        m_pLight->GetMatrix(m);
        return {m.At(2, 0), m.At(2, 1), m.At(2, 2)};
    }
    // Gives the heading of the Z axis in degrees, from -180 to 180. It has no meaning when that
    // axis is vertical, since x and y are then both about zero.
    float Azimuth()
    {
        const LumVector3 z = ZAxis();
        return std::atan2(z.y, z.x) * 57.2957795f;
    }

    // Declared before m_pLight so that it is destroyed after it: members go in reverse order, and
    // the light was given a pointer to this model.
    CTreeModel m_model;
    std::unique_ptr<LumLight> m_pLight;
};

// Gives the packed colour bits, so that colours are compared exactly and not channel by channel
// with a tolerance.
uint32_t Packed(LumProperty* p) { return p->GetRawValue().m_uiBits; }

}  // namespace

TEST_F(LightTest, PresetsFileGivesRecordsWithDefaultsAndAnUnparsableColourIsBlack)
{
    const std::vector<SLightPreset>& presets = m_pLight->GetPresets();
    // Stops the test on a wrong count, because the lines below index records 0 to 2.
    ASSERT_EQ(presets.size(), 3u);  // the Comment element is skipped
    EXPECT_EQ(presets[0].m_sName, "Noon");
    EXPECT_FLOAT_EQ(presets[0].m_fIntensity, 3.0f);
    EXPECT_FLOAT_EQ(presets[0].m_afGround[2], 128.0f / 255.0f);  // SVG "navy"
    EXPECT_EQ(presets[1].m_sName, "High");
    EXPECT_FLOAT_EQ(presets[1].m_afColor[0], 0.0f);  // "not a colour"
    EXPECT_FLOAT_EQ(presets[1].m_afSky[0], 1.0f);    // missing: white
    EXPECT_FLOAT_EQ(presets[1].m_fAmbientIntensity, 0.25f);
    EXPECT_EQ(presets[2].m_sName, "Unknown");
    EXPECT_FLOAT_EQ(presets[2].m_fVignette, 0.1f);

    std::vector<std::string> names;
    std::vector<int32_t> values;
    ASSERT_TRUE(P("Environment:Preset")->GetOptions(names, values));
    // The blank last entry is the custom one. Its index equals the number of presets, here 3,
    // which is the value other tests expect after a user edit.
    EXPECT_EQ(names, (std::vector<std::string>{"Noon", "High", "Unknown", " "}));

    // Missing, broken or empty files leave only the custom entry.
    WriteFileBytes(PathOf("empty.xml"), "<Root/>");
    WriteFileBytes(PathOf("broken.xml"), "<Root><Preset");
    for (const std::string& path : {PathOf("missing.xml"), PathOf("empty.xml"), PathOf("broken.xml")})
    {
        LumLight light(nullptr, path);
        EXPECT_EQ(light.GetPresetCount(), 0) << path;
        // With no presets the custom entry is the only one, so its index is 0.
        EXPECT_EQ(light.FindProperty("Environment:Preset")->GetInt(), 0) << path;
        EXPECT_FLOAT_EQ(light.GetIntensity(), 2.0f) << path;  // the table's default stays
    }
}

TEST_F(LightTest, PresetKeepsTheAzimuthAndClampsTheAltitude)
{
    struct SCase
    {
        int m_nPreset;
        float m_fAzimuth;
        float m_fElevationDegrees;  // angle of the Z axis from +Z
    } cases[] = {{1, -120.0f, 90.0f}, {2, 75.0f, 0.0f}, {0, 30.0f, 22.5f}};  // each a change
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nPreset);
        // Point the light at the azimuth first (Z axis tilted towards it).
        LumMatrix4 turn;
        // Turning about Z sets the heading, and the 40 degree tilt about Y then leans the Z axis
        // towards it. Without the tilt the axis would stay vertical and have no azimuth.
        turn.RotateAxisAngle({0, 0, 1}, c.m_fAzimuth);
        turn.RotateAxisAngle({0, 1, 0}, 40.0f);
        SLumAxisAngle aa;
        turn.ToAxisAngle(aa);
        m_pLight->SetRotation(aa);
        m_pLight->Refresh();
        // Checks the starting heading before the preset is applied; otherwise a wrong setup would
        // look like a preset that lost the azimuth.
        ASSERT_NEAR(Azimuth(), c.m_fAzimuth, 0.01f);

        m_pLight->SetEnvironmentPreset(c.m_nPreset);
        m_pLight->Refresh();
        EXPECT_EQ(P("Environment:Preset")->GetInt(), c.m_nPreset);  // not switched to custom
        const LumVector3 z = ZAxis();
        // The angle is taken from +Z, so 90 is horizontal and 0 points straight up. The clamp
        // keeps a z that rounding pushed just past 1 from making acos return NaN.
        EXPECT_NEAR(std::acos(std::clamp(z.z, -1.0f, 1.0f)) * 57.2957795f, c.m_fElevationDegrees, 0.01f);
        // At elevation 0 the x and y parts vanish and the azimuth can't be read back, so the case
        // with 75 degrees skips this check.
        if (c.m_fElevationDegrees > 0.0f)
        {
            EXPECT_NEAR(Azimuth(), c.m_fAzimuth, 0.01f);
        }
    }
    // The first preset's values.
    EXPECT_EQ(Packed(P("Environment:Directional:Color")), 0xff0000ffu);
    EXPECT_EQ(Packed(P("Environment:Ambient:Sky")), 0xff00ff00u);
    EXPECT_FLOAT_EQ(m_pLight->GetIntensity(), 3.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(P("Environment:Ambient:Intensity")->GetFloat()), 0.6f);

    // A user edit of an environment value switches to the custom entry.
    P("Environment:Ambient:Sky")->SetColor(0.1f, 0.2f, 0.3f, 1.0f);
    m_pLight->Refresh();
    EXPECT_EQ(P("Environment:Preset")->GetInt(), 3);
}

TEST_F(LightTest, OcclusionShadowAndRotationRules)
{
    // Each row edits one limit past the other, starting from 0.25 and 0.5. The edited limit wins
    // and drags the other along: Max set to 0.1 pulls Min down to 0.1, and Min set to 0.9 lifts
    // Max to 0.9.
    struct SOcclusion
    {
        const char* m_pszEdited;
        float m_fValue;
        float m_fMin, m_fMax;
    } edits[] = {{"Ambient Occlusion:Max", 0.1f, 0.1f, 0.1f}, {"Ambient Occlusion:Min", 0.9f, 0.9f, 0.9f}};
    for (const SOcclusion& e : edits)
    {
        SCOPED_TRACE(e.m_pszEdited);
        P("Ambient Occlusion:Min")->SetFloat(0.25);
        P("Ambient Occlusion:Max")->SetFloat(0.5);
        // Settles the starting pair first, so that the next update sees a change to one limit only
        // and can tell which was edited.
        m_pLight->Refresh();
        P(e.m_pszEdited)->SetFloat(e.m_fValue);
        m_pLight->Refresh();
        EXPECT_FLOAT_EQ(static_cast<float>(P("Ambient Occlusion:Min")->GetFloat()), e.m_fMin);
        EXPECT_FLOAT_EQ(static_cast<float>(P("Ambient Occlusion:Max")->GetFloat()), e.m_fMax);
    }
    // The expected pairs fit two straight lines that meet at 1: 1 + c up to zero, and 1 + 4c above
    // it. So -1 gives 0, and 0.5 gives 3.
    for (const auto& c : {std::pair<float, float>{-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 5.0f}, {0.5f, 3.0f}})
    {
        P("Ambient Occlusion:Contrast")->SetFloat(c.first);
        EXPECT_FLOAT_EQ(m_pLight->GetAmbientOcclusionParameters().y, c.second) << c.first;
    }

    // The array index is the quality level, and each level has its own map size.
    const int sizes[] = {32, 1024, 2048, 4096, 8192, 16384};
    for (int i = 0; i < 6; ++i)
    {
        m_pLight->SetShadowQuality(i);
        EXPECT_EQ(m_pLight->GetShadowMapSize(), sizes[i]) << i;
    }
    EXPECT_EQ(LumLight::GetShadowQualityName(5), "Ultra quality");
    EXPECT_EQ(LumLight::GetShadowQualityName(6), "");
    bool bOn = true;
    // Takes any request still pending from the setup, so that the one asserted below can only come
    // from the change to quality 0.
    m_model.TakeShadowMapRequest(bOn);
    m_pLight->SetShadowQuality(0);
    m_pLight->Refresh();
    // Taking a request also clears it, and bOn receives the wanted state. Quality 0 asks for
    // shadows off, although its map size is 32 and not 0.
    ASSERT_TRUE(m_model.TakeShadowMapRequest(bOn));
    EXPECT_FALSE(bOn);
    EXPECT_FALSE(m_model.TakeShadowMapRequest(bOn));  // once per change

    // The reset button restores 45 degrees about X, not the identity.
    m_pLight->SetRotation(SLumAxisAngle{0, 0, 1, 10});
    m_pLight->OnActionProperty(P("Transform:Rotation:Reset rotation"));
    const SLumAxisAngle rotation = m_pLight->GetRotation();
    EXPECT_FLOAT_EQ(rotation.m_fX, 1.0f);
    EXPECT_FLOAT_EQ(rotation.m_fAngle, 45.0f);

    // Attenuation only for point and spot lights, the cone only for spots.
    P("Light:Type")->SetInt(2);
    m_pLight->Refresh();
    EXPECT_TRUE(P("Attenuation:Linear")->IsEnabled());
    EXPECT_TRUE(P("Spotlight:Angle")->IsEnabled());
    P("Light:Type")->SetInt(1);
    m_pLight->Refresh();
    EXPECT_FALSE(P("Attenuation:Linear")->IsEnabled());
    EXPECT_FALSE(P("Spotlight:Angle")->IsEnabled());
}

TEST_F(LightTest, CopyPasteInOneStepAndNotAfterCopyingTheWind)
{
    m_pLight->SetEnvironmentPreset(1);
    m_pLight->Refresh();
    P("Environment:Directional:Intensity")->SetFloat(4.5);
    m_pLight->Refresh();  // custom entry now
    // Set without a Refresh before the copy; the paste below must still deliver 4.
    P("Shadows:Quality")->SetInt(4);
    m_pLight->OnActionProperty(P("Commands:Copy"));
    EXPECT_TRUE(m_pLight->IsPropertyShown(P("Environment:Preset")));
    // Called for its side effect: asking whether Paste is shown also updates whether it is
    // enabled, which the next line reads. The same pair is repeated after the wind is copied.
    m_pLight->IsPropertyShown(P("Commands:Paste"));
    EXPECT_TRUE(P("Commands:Paste")->IsEnabled());

    LumLight other(nullptr, kPresets);
    other.Refresh();
    // Emptied so that the count below covers the paste alone, which must record one undo step for
    // all its values.
    App().m_vUndoSteps.clear();
    other.OnActionProperty(other.FindProperty("Commands:Paste"));
    ASSERT_EQ(App().m_vUndoSteps.size(), 1u);
    EXPECT_EQ(App().m_vUndoSteps[0].m_sText, "light object paste");
    EXPECT_FLOAT_EQ(other.GetIntensity(), 4.5f);  // no preset re-applied over the pasted values
    EXPECT_EQ(other.FindProperty("Environment:Preset")->GetInt(), 3);
    EXPECT_EQ(other.FindProperty("Shadows:Quality")->GetInt(), 4);

    // The wind settings go into the same copy buffer and replace the light's, so the light must no
    // longer offer Paste.
    m_model.GetFan()->CopySettings();
    m_pLight->IsPropertyShown(P("Commands:Paste"));
    EXPECT_FALSE(P("Commands:Paste")->IsEnabled());
    EXPECT_FALSE(m_pLight->IsPropertyShown(P("Transform:Rotation:Angle")));
    EXPECT_FALSE(m_pLight->IsPropertyShown(P("Shadows:Bias")));
    EXPECT_TRUE(m_pLight->IsPropertyShown(P("Shadows:Ground weight")));
}

// The light's element in the model file: saved, reloaded, and clamped when out of range.
TEST_F(LightTest, ModelFileKeepsTheLightAndClampsItsValues)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSampleShapes()[0]));
    LumLight& light = *document.GetModel().GetLight();
    light.FindProperty("Shadows:Quality")->SetInt(5);
    light.FindProperty("Ambient Occlusion:Contrast")->SetFloat(-0.5);
    light.FindProperty("Environment:Ambient:Ground")->SetColor(0.2f, 0.4f, 0.6f, 1.0f);
    light.Refresh();
    ASSERT_TRUE(document.Save(PathOf("lit.vpm"), false, false));

    CTreeDocument read;
    SampleModels::PrepareModel(read.GetModel());
    // Clears the messages before loading, so the search for "was skipped" sees only what the load
    // itself reports.
    App().Reset();
    ASSERT_TRUE(read.Load(PathOf("lit.vpm")));
    EXPECT_EQ(App().AllText().find("was skipped"), std::string::npos) << App().AllText();
    LumLight& back = *read.GetModel().GetLight();
    EXPECT_EQ(back.FindProperty("Shadows:Quality")->GetInt(), 5);
    EXPECT_FLOAT_EQ(static_cast<float>(back.FindProperty("Ambient Occlusion:Contrast")->GetFloat()), -0.5f);
    EXPECT_EQ(Packed(back.FindProperty("Environment:Ambient:Ground")),
              Packed(light.FindProperty("Environment:Ambient:Ground")));

    // Out-of-range values from a file come back clamped.
    LumMasterXMLInterface xml;
    // Loads the saved model and writes it out again as XML text, which can then be edited as a
    // string.
    ASSERT_TRUE(xml.LoadFile(PathOf("lit.vpm")));
    ASSERT_TRUE(xml.SaveFile(PathOf("lit.xml"), false));
    std::string text = ReadFileBytes(PathOf("lit.xml"));
    // Finds the first property with this name and replaces the text of the next Value element; 7
    // is the length of "<Value>". Each call searches afresh, so a replacement of another length
    // does no harm. A failed ASSERT leaves only the lambda, not the test.
    const auto replaceValue = [&text](const std::string& name, const std::string& value) {
        const size_t nName = text.find("<Name>" + name + "</Name>");
        ASSERT_NE(nName, std::string::npos) << name;
        const size_t nOpen = text.find("<Value>", nName);
        const size_t nClose = text.find("</Value>", nOpen);
        text.replace(nOpen + 7, nClose - nOpen - 7, value);
    };
    replaceValue("Ambient Occlusion:Max", "7");
    replaceValue("Spotlight:Angle", "-40");
    replaceValue("Shadows:Quality", "99");
    // The edited text is stored under the model extension as it is; Load must accept plain XML
    // there.
    WriteFileBytes(PathOf("wild.vpm"), text);
    CTreeDocument wild;
    SampleModels::PrepareModel(wild.GetModel());
    ASSERT_TRUE(wild.Load(PathOf("wild.vpm")));
    LumLight& clamped = *wild.GetModel().GetLight();
    // The limits show in the results: 7 comes back as 1, and the angle of -40 as 0.
    EXPECT_FLOAT_EQ(static_cast<float>(clamped.FindProperty("Ambient Occlusion:Max")->GetFloat()), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(clamped.FindProperty("Spotlight:Angle")->GetFloat()), 0.0f);
    // For quality 99 only a usable map size is required, at least the smallest of 32, and not a
    // particular level.
    EXPECT_GE(clamped.GetShadowMapSize(), 32);
}
