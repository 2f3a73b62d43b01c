// The wind wizard through its answers record on sample models saved and read back: the three
// preset families at anchored cells, the leaf rows and marks, the generators' wind flags, the
// one undo step, cancel and the Lumberyard advice, repeated runs and degenerate models; and
// the preset tables' invariants.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/wind/FanPresetTables.h"
#include "dadedor/wind/WindWizard.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/support/TestFiles.h"

using namespace FanPresetTables;

namespace {

// Fixture that owns the document under test in m_pDoc. Model, Fan, Named and Value go through that
// pointer at every call, so a test may put another document there and go on using them, but
// pointers taken from the old document are then stale. Run drives the wizard through an answer
// hook in place of a dialog, and SavedText turns the document into text that two states can be
// compared by.
class WindWizardTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_pDoc = std::make_unique<CTreeDocument>();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body but still calls
        // TearDown.
        ASSERT_TRUE(SampleModels::BuildSample(*m_pDoc, SampleModels::GetLeafSampleShapes()[0]));
        // The model read back from its file, as a user opens it.
        m_pDoc = Read(SavedText());
        // The returned text is dropped; the call counts for its Save to wind.vpm, since Read
        // loaded this document from read.vpm.
        SavedText();  // the window takes the file's name
        // Installed after the sample is built and read back, so nothing from that work reaches the
        // undo stack through this hook. It looks up m_pDoc when called, so steps go to whichever
        // document the fixture holds at that moment.
        App().m_fnOnUndoStep = [this](LumPropertyContainer* pObject, const std::string& text, bool bCreated) {
            m_pDoc->AddUndoStep(pObject, text, bCreated);
        };
        // Answers every question with its default and keeps it in m_vAsked, so a message from the
        // wizard can be counted and read.
        LumSetAnswerHook([this](const SLumQuestion& question) {
            m_vAsked.push_back(question);
            return question.m_nDefaultAnswer;
        });
    }
    void TearDown() override
    {
        // The hooks installed in SetUp capture this, and the undo hook reaches through m_pDoc, so
        // they are cleared before the document is destroyed.
        SetWindWizardAnswerHook(nullptr);
        LumSetAnswerHook(nullptr);
        App().m_fnOnUndoStep = nullptr;
        m_pDoc.reset();
        SylvaFileTest::TearDown();
    }

    CTreeModel& Model() { return m_pDoc->GetModel(); }
    CFan& Fan() { return *Model().GetFan(); }
    // Gives the first generator whose name matches exactly, or null; callers assert on the result
    // before using it.
    CGenerator* Named(const std::string& name)
    {
        for (CGenerator* p : Model().GetGenerators())
            if (p->GetName() == name)
                return p;
        return nullptr;
    }
    // Null both when the fan has no property of that name and when the property is not a curve.
    CSplineProperty* Curve(const std::string& name) { return dynamic_cast<CSplineProperty*>(Fan().FindProperty(name)); }
    // Reads a number from either kind of property: a curve gives its m_fValue, anything else its
    // GetFloat. A missing name gives NAN, which also fails the caller's comparison, as NAN is near
    // nothing.
    float Value(const std::string& name)
    {
        LumProperty* p = Fan().FindProperty(name);
        // EXPECT rather than ASSERT, because the fatal form can't be used in a function that
        // returns a value; hence the separate null test after it.
        EXPECT_NE(nullptr, p) << name;
        if (p == nullptr)
            return NAN;
        if (auto* c = dynamic_cast<CSplineProperty*>(p))
            return c->m_fValue;
        return static_cast<float>(p->GetFloat());
    }
    // The last control point's height of a fan curve.
    float EndOf(const std::string& name)
    {
        CSplineProperty* p = Curve(name);
        EXPECT_TRUE(p != nullptr && p->m_pProfileCurve != nullptr) << name;
        // The condition is tested again because EXPECT_TRUE carries on after a failure, and a
        // missing curve must not be dereferenced.
        return p != nullptr && p->m_pProfileCurve ? p->m_pProfileCurve->GetControlPoints().back().m_fY : NAN;
    }

    // Saves the document, loads that file through the XML interface and writes it again as
    // wind.xml, whose bytes are the result. Equal results therefore mean equal saved documents.
    // The same two files are overwritten by each call, and Read relies on Load accepting this
    // rewritten form.
    std::string SavedText()
    {
        EXPECT_TRUE(m_pDoc->Save(PathOf("wind.vpm"), false, false));
        LumMasterXMLInterface xml;
        EXPECT_TRUE(xml.LoadFile(PathOf("wind.vpm")));
        EXPECT_TRUE(xml.SaveFile(PathOf("wind.xml"), false));
        return ReadFileBytes(PathOf("wind.xml"));
    }
    // Builds a separate document and leaves m_pDoc alone. The model is prepared before Load and
    // computed after it; a failed load is reported with the application's messages, but the
    // document is still returned.
    std::unique_ptr<CTreeDocument> Read(const std::string& text)
    {
        WriteFileBytes(PathOf("read.vpm"), text);
        auto pDoc = std::make_unique<CTreeDocument>();
        SampleModels::PrepareModel(pDoc->GetModel());
        EXPECT_TRUE(pDoc->Load(PathOf("read.vpm"))) << App().AllText();
        pDoc->GetModel().Compute();
        return pDoc;
    }

    // Runs the wizard with the answers (rows keep the guesses unless pfnRows changes them);
    // the undo step is closed afterwards. False when it was not accepted.
    bool Run(int nAlgorithm, SWindWizardAnswers given, std::function<void(SWindWizardAnswers&)> fnRows = nullptr,
             bool bAccept = true)
    {
        // The algorithm comes first because it decides which preset family the wizard writes.
        Fan().m_pAlgorithm->SetInt(nAlgorithm);
        Fan().Refresh();
        // Closes whatever is pending, so that earlier edits do not join the wizard's own undo
        // step.
        m_pDoc->FinishUndoStep();
        bool bAsked = false;
        SetWindWizardAnswerHook([&](SWindWizardAnswers& answers) {
            bAsked = true;
            // Copied before any change, so a test can see what the wizard itself offered.
            m_lastAsked = answers;
            // Answers leaves the rows unset, while the wizard's rows hold the generators of the
            // current model and the choices guessed from their names. Taking them over first gives
            // fnRows real rows to edit.
            given.m_vRows = answers.m_vRows;
            given.m_bShowIndividual = answers.m_bShowIndividual;
            if (fnRows)
                fnRows(given);
            // Written back even when the run is to be cancelled, so a cancelled run shows that
            // filled-in answers are ignored.
            answers = given;
            return bAccept;
        });
        Fan().RunWindWizard();
        m_pDoc->FinishUndoStep();
        // Also false when the wizard never asked, so ASSERT_TRUE on Run proves that the hook was
        // reached.
        return bAsked && bAccept;
    }
    // Sets the model and the leaf description index; the other fields keep their defaults until
    // Run fills in the rows.
    static SWindWizardAnswers Answers(int nModel, int nDescription = 0)
    {
        SWindWizardAnswers a;
        a.m_nModel = nModel;
        a.m_nLeafDescription = nDescription;
        return a;
    }

    std::unique_ptr<CTreeDocument> m_pDoc;
    // Grows over the whole test, so a test that counts questions clears it first.
    std::vector<SLumQuestion> m_vAsked;
    SWindWizardAnswers m_lastAsked;
};

// Looks at every property of the fan: a curve by its value and by the position and length of its
// control points, a real property by its number. Other property types are passed over.
bool AllFinite(CFan& fan)
{
    for (int i = 0; i < fan.GetPropertyCount(); ++i)
    {
        LumProperty* p = fan.GetProperty(i);
        // Curves are picked out by class before the type is looked at, so their control points are
        // checked too.
        if (auto* c = dynamic_cast<CSplineProperty*>(p))
        {
            if (!std::isfinite(c->m_fValue))
                return false;
            // A curve property without a profile curve is accepted on its value alone.
            if (c->m_pProfileCurve)
                for (const SLumControlPoint& q : c->m_pProfileCurve->GetControlPoints())
                    if (!std::isfinite(q.m_fX) || !std::isfinite(q.m_fY) || !std::isfinite(q.m_fLength))
                        return false;
        }
        else if (p->GetType() == LUM_PROPERTY_REAL && !std::isfinite(p->GetFloat()))
        {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(WindWizardNames, RowsStartFromTheGeneratorsName)
{
    // The cases settle overlaps and fallbacks: "Cherry Blossoms" counts as fruit, not flowers,
    // capitals make no difference, and an empty name falls back to leaves.
    const std::pair<const char*, int> cases[] = {
        {"Cherry Blossoms", WIND_WIZARD_FRUIT},  {"Rose Petals", WIND_WIZARD_FLOWERS},
        {"Thorns", WIND_WIZARD_STATIONARY},      {"Oak Leaves", WIND_WIZARD_LEAVES},
        {"PINE CONE", WIND_WIZARD_FRUIT},        {"Hair clip", WIND_WIZARD_STATIONARY},
        {"", WIND_WIZARD_LEAVES},                {"Fruit & Nuts", WIND_WIZARD_FRUIT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, GuessWindWizardChoice(c.first)) << c.first;
}

// Every curve runs from x = 0 to x = 1 with rising x and finite numbers; the ornamental tree is
// the defaults; the legacy measure of a shade tree of height 16 and level-one length 4.
TEST(WindWizardTables, CurvesAreWellFormedAndAnchoredCellsHold)
{
    auto Check = [](const FanCurve& c, const std::string& where) {
        // Guards front() and back() against an empty curve. Being fatal inside a lambda, it leaves
        // only this call, and the remaining curves are still checked.
        ASSERT_GE(c.size(), 2u) << where;
        EXPECT_EQ(0.0f, c.front().m_fX) << where;
        EXPECT_EQ(1.0f, c.back().m_fX) << where;
        // Strictly less, so two points at the same x fail: 0, 0.5, 0.5, 1 would be refused.
        for (size_t i = 1; i < c.size(); ++i)
            EXPECT_LT(c[i - 1].m_fX, c[i].m_fX) << where;
        for (const SFanCurvePoint& p : c)
            EXPECT_TRUE(std::isfinite(p.m_fY) && std::isfinite(p.m_fWeight) && p.m_fWeight >= 0.0f) << where;
    };
    // The defaults are a column like the models and are walked with them, so kDefaults has to lie
    // below the first model's index for none to be skipped.
    for (int m = kDefaults; m < WIND_WIZARD_MODEL_COUNT; ++m)
    {
        const SBranchColumn& c = BranchColumn(m);
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 4; ++k)
                Check(c.m_aaCurves[r][k], "branch " + std::to_string(m) + "/" + std::to_string(r) + "/" + std::to_string(k));
        for (const FanCurve& f : FrondColumn(m).m_aCurves)
            Check(f, "frond " + std::to_string(m));
    }
    // Shapes are looked up by a one-character key. The keys are spelled out here, so a new shape
    // is checked only once its key is added.
    for (char s : std::string("ABCDEFGHIJKLMNOPQRS46"))
        Check(Shape(s), std::string("shape ") + s);
    for (int d = 0; d < 3; ++d)
        for (const FanCurve& f : LeafColumn(d).m_aCurves)
            Check(f, "leaf " + std::to_string(d));

    const SBranchColumn& defaults = BranchColumn(kDefaults);
    const SBranchColumn& ornamental = BranchColumn(WIND_WIZARD_ORNAMENTAL);
    for (int r = 0; r < 5; ++r)
    {
        EXPECT_EQ(defaults.m_afIndependence[r], ornamental.m_afIndependence[r]);
        // Heights and weights are compared, not x. The point count comes from the defaults, so the
        // ornamental curves need at least as many points.
        for (int k = 0; k < 4; ++k)
            for (size_t i = 0; i < defaults.m_aaCurves[r][k].size(); ++i)
            {
                EXPECT_EQ(defaults.m_aaCurves[r][k][i].m_fY, ornamental.m_aaCurves[r][k][i].m_fY);
                EXPECT_EQ(defaults.m_aaCurves[r][k][i].m_fWeight, ornamental.m_aaCurves[r][k][i].m_fWeight);
            }
    }
    // The same 0.0751 is expected below as the end of "SDK Branch Motion:Shared:Bend" after a
    // shade tree run, which ties this table cell to the property it feeds.
    EXPECT_FLOAT_EQ(0.0751f, BranchColumn(WIND_WIZARD_SHADE_TREE).m_aaCurves[0][0].back().m_fY);
    // The shade tree has 0.4931 where the defaults have 0.493. The difference is real to
    // EXPECT_FLOAT_EQ, so neither may be rounded to the other.
    EXPECT_FLOAT_EQ(0.4931f, BranchColumn(WIND_WIZARD_SHADE_TREE).m_aaCurves[1][1].back().m_fWeight);
    EXPECT_FLOAT_EQ(0.493f, BranchColumn(kDefaults).m_aaCurves[1][1].back().m_fWeight);
    EXPECT_FLOAT_EQ(0.5321f, BranchColumn(WIND_WIZARD_GRASS).m_aaCurves[1][2][1].m_fX);

    // ht 16, len 4: r = 0.25, m7 = 0.7 * 2 + 0.3 * 4 = 2.6.
    SLegacyMeasures m;
    m.m_fHeight = 16.0f;
    m.m_fRatio = 0.25f;
    m.m_fM7 = 2.6f;
    // A legacy cell is a factor times a term of the measures. This finds the row for the target
    // and works out the product; a target without a row gives NAN and fails the comparison.
    auto Cell = [&](ELegacyTarget t) {
        for (const SLegacyRow& row : LegacyRows())
            if (row.m_eTarget == t)
                return row.m_aCells[WIND_WIZARD_SHADE_TREE].m_fK * LegacyTerm(row.m_aCells[WIND_WIZARD_SHADE_TREE].m_eTerm, m);
        return NAN;
    };
    // Worked out from the measures above: 0.25 * sqrt(16) = 1, then 0.55 * 2.6 * 0.25 = 0.3575 and
    // 0.25 * 2.6 * 0.25 = 0.1625.
    EXPECT_FLOAT_EQ(1.0f, Cell(LT_GLOBAL_DISTANCE));
    EXPECT_FLOAT_EQ(0.3575f, Cell(LT_L1_DISTANCE));
    EXPECT_FLOAT_EQ(0.1625f, Cell(LT_L2_DISTANCE));
}

// One table of the seven presets of each family: anchored cells of the wind object after an
// accepted run on the read-back sample.
TEST_F(WindWizardTest, EveryPresetOfEachFamilyWritesItsAnchoredCells)
{
    struct SCase
    {
        int m_nAlgorithm, m_nModel;
        const char* m_pszProperty;
        float m_fExpected;
        bool m_bCurveEnd;  // the curve's last height instead of the value
    };
    const SCase cases[] = {
        {CFan::ALGORITHM_UE4, WIND_WIZARD_SHADE_TREE, "Settings:Strength response time", 14, false},
        {CFan::ALGORITHM_UE4, WIND_WIZARD_TALL_PINE, "Global Motion:Height exponent", 1.75f, false},
        {CFan::ALGORITHM_UE4, WIND_WIZARD_ORNAMENTAL, "Branch Motion:Level 1:Frequency", 1.75f, false},
        {CFan::ALGORITHM_UNITY, WIND_WIZARD_PALM, "Settings:Wind Anchor:Vertical offset", -0.25f, false},
        {CFan::ALGORITHM_UE4, WIND_WIZARD_BUSH, "Global Motion:Height exponent", 2, false},
        {CFan::ALGORITHM_UE4, WIND_WIZARD_GRASS, "Branch Motion:Level 1:Frequency", 7, false},
        {CFan::ALGORITHM_UE4, WIND_WIZARD_FERN, "Frond Motion:Ripple:Tile", 1, false},
        {CFan::ALGORITHM_SDK, WIND_WIZARD_SHADE_TREE, "SDK Branch Motion:Shared:Start", 0.4f, false},
        {CFan::ALGORITHM_SDK, WIND_WIZARD_SHADE_TREE, "SDK Branch Motion:Shared:Bend", 0.0751f, true},
        {CFan::ALGORITHM_SDK, WIND_WIZARD_TALL_PINE, "SDK Branch Motion:Branches:Frequency", 0.2466f, true},
        {CFan::ALGORITHM_SDK, WIND_WIZARD_ORNAMENTAL, "SDK Branch Motion:Branches:Flexibility", 0.2653f, true},
        {CFan::ALGORITHM_SDK, WIND_WIZARD_PALM, "Settings:Direction response time", 10, false},
        {CFan::ALGORITHM_SDK, WIND_WIZARD_BUSH, "SDK Branch Motion:Branches:Independence", 1.5f, false},
        {CFan::ALGORITHM_SDK, WIND_WIZARD_GRASS, "SDK Branch Motion:Branches:Frequency", 0.7965f, true},
        {CFan::ALGORITHM_SDK, WIND_WIZARD_FERN, "SDK Branch Motion:Branches:Frequency", 0.8929f, true},
        {CFan::ALGORITHM_VFX, WIND_WIZARD_SHADE_TREE, "VFX Branch Motion:Shared:Start", 0.4f, false},
        {CFan::ALGORITHM_VFX, WIND_WIZARD_TALL_PINE, "VFX Branch Motion:Level 4:Frequency", 0.6089f, true},
        {CFan::ALGORITHM_VFX, WIND_WIZARD_ORNAMENTAL, "VFX Branch Motion:Level 2:Independence", 1.5f, false},
        {CFan::ALGORITHM_VFX, WIND_WIZARD_PALM, "VFX Branch Motion:Level 1:Flexibility", 1.3366f, true},
        {CFan::ALGORITHM_VFX, WIND_WIZARD_BUSH, "VFX Frond Motion:Group 1:Bend", 0, false},
        {CFan::ALGORITHM_VFX, WIND_WIZARD_GRASS, "VFX Frond Motion:Group 1:Turbulence:Ripple", 1, false},
        {CFan::ALGORITHM_VFX, WIND_WIZARD_FERN, "VFX Frond Motion:Group 1:Bend", 0.2228f, true},
    };
    // All cases run in turn on one document, so each starts from what the earlier ones wrote. A
    // preset that failed to write its cell could leave the previous model's number there.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.m_pszProperty) + " of model " + std::to_string(c.m_nModel));
        ASSERT_TRUE(Run(c.m_nAlgorithm, Answers(c.m_nModel)));
        // The tolerance takes up float rounding but is ten times finer than the last of the four
        // decimals in the table.
        EXPECT_NEAR(c.m_fExpected, c.m_bCurveEnd ? EndOf(c.m_pszProperty) : Value(c.m_pszProperty), 1e-5f);
        EXPECT_TRUE(Fan().IsEnabled());
        EXPECT_TRUE(AllFinite(Fan()));
    }
}

// The legacy shade tree follows the model's measure; grass and fern wind settings; the fan's
// curve values after the SDK and Visual Effects runs are 1.
TEST_F(WindWizardTest, LegacyValuesFollowTheModelsMeasure)
{
    ASSERT_TRUE(Run(CFan::ALGORITHM_UE4, Answers(WIND_WIZARD_SHADE_TREE)));
    float ht = 0, len = 0;
    Fan().MeasureTree(ht, len);
    // Both must be positive before the ratio is formed, since ht is the divisor.
    ASSERT_GT(ht, 1.0f);
    ASSERT_GT(len, 0.0f);
    // The same measures as in the table test, now taken from the real model; a height of 16 and a
    // length of 4 would again give r = 0.25 and m7 = 2.6.
    const float r = len / ht, m7 = 0.7f * std::sqrt(len) + 0.3f * len;
    EXPECT_NEAR(0.25f * std::sqrt(ht), Value("Global Motion:Distance"), 1e-4f);
    EXPECT_NEAR(0.55f * m7 * r, Value("Branch Motion:Level 1:Distance"), 1e-4f);
    EXPECT_NEAR(0.25f * m7 * r, Value("Branch Motion:Level 2:Distance"), 1e-4f);
    EXPECT_EQ(CFan::STYLE_BEST, Fan().m_pStyle->GetInt());

    ASSERT_TRUE(Run(CFan::ALGORITHM_UE4, Answers(WIND_WIZARD_GRASS, 2)));
    // The shade tree run before this left STYLE_BEST, so the grass run must have changed the style
    // itself.
    EXPECT_EQ(CFan::STYLE_PALM, Fan().m_pStyle->GetInt());
    EXPECT_FLOAT_EQ(12.0f, Value("Leaf Motion:Ripple 1:Frequency"));  // the grass leaf motion

    // Leaf description 4 matters here: the table of presets expects "Frond Motion:Ripple:Tile" to
    // be 1 for a fern with description 0, while this run expects 3.
    SWindWizardAnswers fern = Answers(WIND_WIZARD_FERN, 4);
    ASSERT_TRUE(Run(CFan::ALGORITHM_UE4, fern));
    EXPECT_FLOAT_EQ(0.3f, Value("Branch Motion:Level 1:Direction adherence"));
    EXPECT_FLOAT_EQ(2.0f, Value("Frond Motion:Ripple:Frequency"));
    EXPECT_FLOAT_EQ(3.0f, Value("Frond Motion:Ripple:Tile"));
}

// Visual Effects: grass leaves level 1 alone enabled; the next shade tree switches the levels
// back on. The fruit row wins over flowers in leaf group 2; a stationary row stops its leaves.
TEST_F(WindWizardTest, VisualEffectsLevelsAndLeafRows)
{
    ASSERT_TRUE(Run(CFan::ALGORITHM_VFX, Answers(WIND_WIZARD_GRASS)));
    // The flags are inverted, 1 meaning off. Entry 1 is level 1, so entry 0 and entries 2 to 4
    // must be disabled.
    EXPECT_EQ(1, Fan().m_asVfxBranches[0].m_pDisable->GetInt());
    EXPECT_EQ(0, Fan().m_asVfxBranches[1].m_pDisable->GetInt());
    for (int b = 2; b < 5; ++b)
        EXPECT_EQ(1, Fan().m_asVfxBranches[b].m_pDisable->GetInt());
    EXPECT_FALSE(m_lastAsked.m_bShowIndividual);

    CGenerator* pLeaves = Named("Leaves");
    CGenerator* pSmall = Named("Leaflets");
    ASSERT_TRUE(pLeaves != nullptr && pSmall != nullptr);
    // Renamed before the run, because the row's choice is guessed from the name when the wizard
    // asks.
    pSmall->SetName("Cherry Blossoms");
    ASSERT_TRUE(Run(CFan::ALGORITHM_VFX, Answers(WIND_WIZARD_SHADE_TREE, 2), [&](SWindWizardAnswers& a) {
        ASSERT_EQ(2u, a.m_vRows.size());
        EXPECT_EQ(pLeaves, a.m_vRows[0].m_pGenerator);
        EXPECT_EQ(WIND_WIZARD_FRUIT, a.m_vRows[1].m_nChoice);  // guessed from the name
        a.m_vRows[0].m_nChoice = WIND_WIZARD_STATIONARY;
    }));
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(0, Fan().m_asVfxBranches[b].m_pDisable->GetInt()) << b;
    EXPECT_FLOAT_EQ(3.0f, Value("VFX Leaf Motion:Group 2:Turbulence:Frequency"));  // fruit
    EXPECT_FLOAT_EQ(5.0f, Value("VFX Leaf Motion:Group 1:Turbulence:Independence"));  // pine needles
    // The index leads to the template's wind curve property; the property right after it holds the
    // wind group. The same positions are then used in the generator's own property list.
    const int nScalar = GeneratorEditing(*pLeaves->m_pTemplate).GetWindCurveIndex(*pLeaves->m_pTemplate);
    auto* pScalar = dynamic_cast<CSplineProperty*>(pLeaves->m_vProperties[nScalar]);
    ASSERT_NE(nullptr, pScalar);
    // The value 0 is what stops the leaves; the profile curve is expected to stay flat at one.
    EXPECT_EQ(0.0f, pScalar->m_fValue);
    // The group is stored from zero, so 1 is the entry shown as "2".
    EXPECT_EQ(1, pLeaves->m_vProperties[nScalar + 1]->GetInt());  // "Wind:Group" "2"
    EXPECT_TRUE(pScalar->m_pProfileCurve->IsConstantOne());
}

// One undo gives back the file's wind object and generators; a second run changes nothing;
// cancel and Lumberyard change nothing and record no step.
TEST_F(WindWizardTest, OneUndoStepAndRepeatableRuns)
{
    // Set before the baseline is taken, because Run sets this algorithm too; otherwise the
    // cancelled run would differ from the baseline by the algorithm alone.
    Fan().m_pAlgorithm->SetInt(CFan::ALGORITHM_VFX);
    Fan().Refresh();
    m_pDoc->FinishUndoStep();
    const std::string before = SavedText();
    const size_t nSteps = m_pDoc->GetUndoStack().size();

    ASSERT_FALSE(Run(CFan::ALGORITHM_VFX, Answers(WIND_WIZARD_PALM), nullptr, false));
    EXPECT_EQ(nSteps, m_pDoc->GetUndoStack().size());
    EXPECT_EQ(before, SavedText());

    Fan().m_pAlgorithm->SetInt(CFan::ALGORITHM_LUMBERYARD);
    Fan().Refresh();
    m_pDoc->FinishUndoStep();
    const std::string lumberyard = SavedText();
    const size_t nLumberyardSteps = m_pDoc->GetUndoStack().size();
    m_vAsked.clear();
    // Called directly, not through Run, because here the wizard is expected to put one question to
    // the user instead of asking for answers.
    Fan().RunWindWizard();
    ASSERT_EQ(1u, m_vAsked.size());
    EXPECT_EQ("Wind Wizard", m_vAsked[0].m_sTitle);
    EXPECT_EQ(nLumberyardSteps, m_pDoc->GetUndoStack().size());
    EXPECT_EQ(lumberyard, SavedText());
    Fan().m_pAlgorithm->SetInt(CFan::ALGORITHM_VFX);
    Fan().Refresh();
    m_pDoc->FinishUndoStep();
    // Switching to Lumberyard and back must restore the baseline exactly, or the undo checks below
    // would compare against the wrong text.
    ASSERT_EQ(before, SavedText());

    ASSERT_TRUE(Run(CFan::ALGORITHM_VFX, Answers(WIND_WIZARD_PALM)));
    // nSteps was counted before the two algorithm switches, so this also requires that those
    // direct SetInt calls leave no steps of their own.
    ASSERT_EQ(nSteps + 1, m_pDoc->GetUndoStack().size());
    EXPECT_EQ("Wind wizard", m_pDoc->GetUndoStack().back().m_sDescription);
    const std::string after = SavedText();
    EXPECT_NE(before, after);
    ASSERT_TRUE(Run(CFan::ALGORITHM_VFX, Answers(WIND_WIZARD_PALM)));
    EXPECT_EQ(after, SavedText());

    // The repeated run has a step of its own although it changed nothing. The first undo therefore
    // lands on the same text as before, and the second one takes back the first run.
    m_pDoc->Undo();
    EXPECT_EQ(after, SavedText());
    m_pDoc->Undo();
    EXPECT_EQ(before, SavedText());
}

// The generators' wind flags: the legacy rule applies the trunk of a two-generator model; the
// run-time SDK rule applies it only for grass and fern; "Do nothing" leaves them alone.
TEST_F(WindWizardTest, GeneratorWindFlags)
{
    CGenerator* pTrunk = Named("Trunk");
    ASSERT_NE(nullptr, pTrunk);
    // The pointer is kept over all the runs, so the wizard has to change this property in place,
    // not replace it.
    LumProperty* pApply = pTrunk->FindProperty("Wind:Apply");
    ASSERT_NE(nullptr, pApply);
    ASSERT_TRUE(Run(CFan::ALGORITHM_SDK, Answers(WIND_WIZARD_SHADE_TREE)));
    EXPECT_EQ(0, pApply->GetInt());
    ASSERT_TRUE(Run(CFan::ALGORITHM_SDK, Answers(WIND_WIZARD_GRASS)));
    EXPECT_EQ(1, pApply->GetInt());
    EXPECT_EQ(1, Fan().m_sSdkShared.m_pDisable->GetInt());
    // Must follow the grass run, which left the flag at 1. A plain shade tree run clears it, as
    // checked above, so a flag still at 1 shows that choice 1, "Do nothing", was obeyed.
    SWindWizardAnswers keep = Answers(WIND_WIZARD_SHADE_TREE);
    keep.m_nWeightsAndLevels = 1;
    ASSERT_TRUE(Run(CFan::ALGORITHM_SDK, keep));
    EXPECT_EQ(1, pApply->GetInt());
}

// Degenerate models give defined values: only the Tree generator (no height, no leaf-type
// generator), and stationary batched-leaf rows.
TEST_F(WindWizardTest, DegenerateModelsGiveDefinedValues)
{
    struct SCase
    {
        const char* m_pszName;
        std::function<void(CTreeDocument&)> m_fnBuild;
    };
    const SCase cases[] = {
        {"only the Tree", [](CTreeDocument& doc) {
             doc.GetModel().DeleteAllObjects(true, false);
             doc.GetModel().CreateRootGenerator();
         }},
        {"stationary batched leaves", [](CTreeDocument& doc) {
             ASSERT_TRUE(doc.Load(SYLVA_SOURCE_DIR "/tests/data/models/batched_tree.vpm"));
         }},
    };
    // Two models, three algorithms and three presets make 18 runs, each on a document of its own,
    // so no run inherits values from another.
    for (const SCase& c : cases)
        for (int nAlgorithm : {CFan::ALGORITHM_UE4, CFan::ALGORITHM_SDK, CFan::ALGORITHM_VFX})
            for (int nModel : {WIND_WIZARD_SHADE_TREE, WIND_WIZARD_PALM, WIND_WIZARD_GRASS})
            {
                SCOPED_TRACE(std::string(c.m_pszName) + ", algorithm " + std::to_string(nAlgorithm) + ", model " +
                             std::to_string(nModel));
                // Takes the place of the sample from SetUp; the undo hook follows, as it goes
                // through m_pDoc.
                m_pDoc = std::make_unique<CTreeDocument>();
                ASSERT_TRUE(SampleModels::PrepareModel(Model()));
                c.m_fnBuild(*m_pDoc);
                Model().Compute();
                // With only the Tree there are no rows and the loop does nothing; with batched
                // leaves it makes every row stationary.
                ASSERT_TRUE(Run(nAlgorithm, Answers(nModel), [](SWindWizardAnswers& a) {
                    for (SWindWizardRow& row : a.m_vRows)
                        row.m_nChoice = WIND_WIZARD_STATIONARY;
                }));
                // Started at -1, which fails the checks below, so a measure that was never written
                // would show.
                float ht = -1, len = -1;
                Fan().MeasureTree(ht, len);
                if (std::string(c.m_pszName) == "only the Tree")
                {
                    // A height of 0 would make the ratio of length to height infinite. The length
                    // of 1 is the defined value for a tree without branches, and AllFinite then
                    // shows that no such ratio reached the wind object.
                    EXPECT_EQ(0.0f, ht);
                    EXPECT_EQ(1.0f, len);
                }
                EXPECT_TRUE(std::isfinite(ht) && ht >= 0.0f);
                EXPECT_TRUE(std::isfinite(len) && len > 0.0f);
                EXPECT_TRUE(AllFinite(Fan()));
            }
}
