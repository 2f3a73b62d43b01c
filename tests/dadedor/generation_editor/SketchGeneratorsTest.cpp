// Generators from scripted sketches in a document of its own (the program's sketch templates):
// forces, the chain of generators and their settings, one undo step, the saved file, and a
// template that does not load.
#include <string>
#include <vector>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/SketchStrokes.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/TestFiles.h"

namespace {

// Strokes are scripted into a CSketchStrokes by setting its mouse position and calling the hover,
// begin, extend and finish steps by hand, and MakeGeneratorsIn then turns the drawn tree of
// strokes into generators and forces in a tree document. The fixture holds both sketch and
// document, so a stroke drawn earlier in a test can be the parent of a later one; strokes are
// therefore drawn from the trunk outwards, and before Make. Results are read back through property
// names, the undo stack, a saved file and the message list.
const std::string kSketchFolder = std::string(SYLVA_SOURCE_DIR) + "/data/app_data/sketch";

class SketchGeneratorsTest : public SylvaFileTest
{
protected:
    // A stroke from start through the points (at least 1.1 units apart).
    SSketchStroke* Draw(LumVector2 start, const std::vector<LumVector2>& vPath)
    {
        // Clearing the hover first makes the stroke to attach to come from this pass alone, not
        // from whatever the previous stroke left hovered.
        m_sketch.m_pHoverStroke = nullptr;
        m_sketch.m_vecMouse = start;
        m_sketch.UpdateHover(&m_sketch.GetRoot());
        m_sketch.BeginStroke();
        // Taken before FinishStroke, which resets m_pCurrentStroke to null; the stroke itself
        // lives on in the tree below the root.
        SSketchStroke* pStroke = m_sketch.m_pCurrentStroke;
        for (LumVector2 point : vPath)
        {
            m_sketch.m_vecMouse = point;
            m_sketch.ExtendStroke();
        }
        m_sketch.FinishStroke();
        return pStroke;
    }
    // A straight stroke of nSteps steps of fStep from start along d.
    SSketchStroke* DrawLine(LumVector2 start, LumVector2 d, int nSteps, float fStep)
    {
        std::vector<LumVector2> v;
        // Counting starts at 1 because the press already supplies the point at start: 40 steps of
        // 1.25 give 41 points and a length of 50. The length only comes out so if d has length 1,
        // as (0.8, 0.6) has.
        for (int i = 1; i <= nSteps; ++i)
            v.push_back(start + d * (fStep * static_cast<float>(i)));
        return Draw(start, v);
    }

    // The generators come back in level order, trunk first, and the tests index the result on that
    // basis.
    std::vector<CGenerator*> Make(const std::string& folder = kSketchFolder)
    {
        return m_sketch.MakeGeneratorsIn(m_document, folder);
    }
    CSplineProperty* Curve(CGenerator* pGenerator, const char* pszName)
    {
        return dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(pszName));
    }
    // Curve properties carry their number in m_fValue, others give it through GetFloat. A missing
    // property records a failure and returns -1; the cast of a null pointer is null, so the code
    // falls through to the last line. An ASSERT can't be used here, since it needs a function that
    // returns void.
    float Value(CGenerator* pGenerator, const char* pszName)
    {
        LumProperty* pProperty = pGenerator->FindProperty(pszName);
        EXPECT_NE(pProperty, nullptr) << pszName;
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
            return pCurve->m_fValue;
        return pProperty != nullptr ? static_cast<float>(pProperty->GetFloat()) : -1.0f;
    }
    // Gives the first parent only, or null for a generator without parents.
    CGenerator* ParentOf(CGenerator* pGenerator)
    {
        std::vector<CGenerator*> v;
        m_document.GetModel().GetParentGenerators(pGenerator, v);
        return v.empty() ? nullptr : v[0];
    }

    CTreeDocument m_document;
    CSketchStrokes m_sketch;
};

TEST_F(SketchGeneratorsTest, NoStrokesMakeTheForcesOnly)
{
    const size_t uiGenerators = m_document.GetModel().GetGenerators().size();
    // An empty sketch yields no generators, but the call still adds the three forces checked
    // below.
    EXPECT_TRUE(Make().empty());
    EXPECT_EQ(m_document.GetModel().GetGenerators().size(), uiGenerators);
    const std::vector<CForceObject*>& vForces = m_document.GetModel().GetForces();
    ASSERT_EQ(vForces.size(), 3u);
    // The rows are in the order of creation. Down and Up share type 0 and differ by the half turn,
    // and each force sits 5 units below the one before.
    struct
    {
        const char* pszName;
        int nType;
        float fZ;
        float fAngle;
    } aRows[] = {{"Down", 0, -5.0f, 0.0f}, {"Return", 7, -10.0f, 0.0f}, {"Up", 0, -15.0f, 180.0f}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(vForces[i]->GetName(), aRows[i].pszName);
        EXPECT_EQ(vForces[i]->FindProperty("Force:Type")->GetInt(), aRows[i].nType);
        EXPECT_FLOAT_EQ(vForces[i]->GetTranslation().z, aRows[i].fZ);
        EXPECT_NEAR(vForces[i]->GetRotation().m_fAngle, aRows[i].fAngle, 1e-3f);
    }
}

TEST_F(SketchGeneratorsTest, OneTrunkOfFiftyUnits)
{
    // From x = 4 on the ground line: position 0.4.
    DrawLine({4.0f, 0.0f}, {0.0f, 1.0f}, 40, 1.25f);
    const std::vector<CGenerator*> v = Make();
    ASSERT_EQ(v.size(), 1u);
    CGenerator* pTrunk = v[0];
    EXPECT_EQ(pTrunk->GetName(), "Trunk");
    EXPECT_EQ(ParentOf(pTrunk), m_document.GetModel().FindTreeGenerator());
    EXPECT_EQ(pTrunk->FindProperty("Generation:Mode")->GetInt(), 3);
    EXPECT_FLOAT_EQ(Value(pTrunk, "Generation:Absolute:Number"), 1.0f);
    // 40 steps of 1.25 units. A trunk has its length as an absolute value, so the share of the
    // parent on the next line stays 0.
    EXPECT_NEAR(Value(pTrunk, "Spine:Length:Absolute"), 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Value(pTrunk, "Spine:Length:+ % of parent"), 0.0f);
    // The range reaches a tenth to either side of the stroke's position: 0.4 x 0.9 = 0.36 and 0.4
    // x 1.1 = 0.44.
    EXPECT_NEAR(Value(pTrunk, "Generation:First"), 0.36f, 1e-5f);
    EXPECT_NEAR(Value(pTrunk, "Generation:Last"), 0.44f, 1e-5f);
    EXPECT_NEAR(Value(pTrunk, "Spine:Orientation:Start angle"), 0.5f, 1e-5f) << "upright";
    CSplineProperty* pDown = Curve(pTrunk, "Forces:Down");
    ASSERT_NE(pDown, nullptr) << "the generator responds to the force named Down";
    EXPECT_TRUE(pDown->m_bEnabled);
    EXPECT_FLOAT_EQ(pDown->m_fValue, 0.0f);
    ASSERT_NE(pDown->m_pProfileCurve, nullptr);
    for (const auto& point : pDown->m_pProfileCurve->GetControlPoints())
        EXPECT_FLOAT_EQ(point.m_fY, 0.0f) << "no droop: a flat profile";
    // The nodes counted below are there only once the model has been computed.
    ASSERT_TRUE(m_document.GetModel().Compute());
    EXPECT_EQ(pTrunk->m_vNodes.size(), 1u) << "one trunk grows";
}

TEST_F(SketchGeneratorsTest, ThreeTrunksShareOneGenerator)
{
    DrawLine({0.0f, 0.0f}, {0.0f, 1.0f}, 40, 1.25f);   // 50 long at position 0
    DrawLine({5.0f, 0.0f}, {0.0f, 1.0f}, 20, 1.25f);   // 25 at 0.5
    DrawLine({-8.0f, 0.0f}, {0.0f, 1.0f}, 30, 1.25f);  // 37.5 at 0.8
    const std::vector<CGenerator*> v = Make();
    // All three strokes start on the ground line, so they are on one level, and a level makes one
    // generator.
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->GetName(), "Trunks");
    EXPECT_FLOAT_EQ(Value(v[0], "Generation:Absolute:Number"), 3.0f);
    // The longest stroke sets the value; the others survive as ratios in the parent curve, 25 / 50
    // = 0.5 and 37.5 / 50 = 0.75.
    EXPECT_NEAR(Value(v[0], "Spine:Length:Absolute"), 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Value(v[0], "Generation:First"), 0.0f);
    // The margin is a tenth of the outermost position: 0.8 x 1.1 = 0.88. At the lower end 0 x 0.9
    // stays 0.
    EXPECT_NEAR(Value(v[0], "Generation:Last"), 0.88f, 1e-5f);
    CSplineProperty* pLength = Curve(v[0], "Spine:Length:Absolute");
    ASSERT_NE(pLength, nullptr);
    ASSERT_GE(pLength->m_vecParentCurves.size(), 1u);
    const auto& points = pLength->m_vecParentCurves[0].GetControlPoints();
    ASSERT_EQ(points.size(), 7u) << "(position, length / longest) resampled to 7";
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR(points[i].m_fX, static_cast<float>(i) / 6.0f, 1e-6f);
        // The lowest ratio drawn is 0.5; the bound leaves room for a curve that dips between the
        // points.
        EXPECT_GT(points[i].m_fY, 0.4f);
        EXPECT_LE(points[i].m_fY, 1.0f);
    }
}

TEST_F(SketchGeneratorsTest, BranchLevelsMakeAChainInIntervalMode)
{
    SSketchStroke* pTrunk = DrawLine({0.0f, 0.0f}, {0.0f, 1.0f}, 40, 1.25f);
    ASSERT_NE(pTrunk, nullptr);
    SSketchStroke* pBranch = DrawLine({0.0f, 25.0f}, {0.8f, 0.6f}, 12, 1.25f);
    ASSERT_NE(pBranch, nullptr);
    ASSERT_EQ(pBranch->m_nLevel, 2);
    // Starts exactly on the branch's seventh point, (0, 25) + 7.5 x (0.8, 0.6) = (6, 29.5). That
    // is 6 units from the trunk, so the hover can only find the branch.
    SSketchStroke* pTwig =
        DrawLine({pBranch->m_vPoints[6].x, pBranch->m_vPoints[6].y}, {0.0f, 1.0f}, 6, 1.25f);
    ASSERT_NE(pTwig, nullptr);
    ASSERT_EQ(pTwig->m_nLevel, 3);
    const std::vector<CGenerator*> v = Make();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]->GetName(), "Trunk");
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(v[i]->GetName(), "Branches");
        EXPECT_EQ(ParentOf(v[i]), v[i - 1]);
        EXPECT_EQ(v[i]->FindProperty("Generation:Mode")->GetInt(), 6);
        EXPECT_FLOAT_EQ(Value(v[i], "Generation:Interval:Frequency"), 1.0f);
        EXPECT_FLOAT_EQ(Value(v[i], "Generation:Interval:Count"), 3.0f);
        // The reverse of a trunk: below level 1 the length is a share of the parent's, and the
        // absolute part is 0.
        EXPECT_FLOAT_EQ(Value(v[i], "Spine:Length:Absolute"), 0.0f);
        EXPECT_GT(Value(v[i], "Spine:Length:+ % of parent"), 0.0f);
    }
    // 12 steps of 1.25 make a branch of 15 on a trunk of 50, which is 0.3.
    EXPECT_NEAR(Value(v[1], "Spine:Length:+ % of parent"), 15.0f / 50.0f, 1e-4f);
    EXPECT_GT(Value(v[1], "Spine:Orientation:Start angle"), 0.2f) << "53 degrees off the trunk";
    CSplineProperty* pRelative = Curve(v[2], "Spine:Length:+ % of parent");
    ASSERT_NE(pRelative, nullptr);
    ASSERT_GE(pRelative->m_vecParentCurves.size(), 2u) << "along the parent and the grandparent";
    EXPECT_EQ(pRelative->m_vecParentCurves[0].GetControlPoints().size(), 7u);
    EXPECT_EQ(pRelative->m_vecParentCurves[1].GetControlPoints().size(), 7u);

    ASSERT_TRUE(m_document.GetModel().Compute());
    EXPECT_EQ(v[0]->m_vNodes.size(), 1u);
    EXPECT_GT(v[1]->m_vNodes.size(), 0u) << "branches grow on the trunk";
    const std::string path = PathOf("sketch.vpm");
    ASSERT_TRUE(m_document.Save(path, false, false));
    // The saved file is gzip-compressed XML. The path goes in as $0, so the shell does not split
    // it, and the exit status is that of xmllint, the last command of the pipe.
    EXPECT_EQ(RunTool({"sh", "-c", "zcat \"$0\" | xmllint --noout -", path}), 0);
    CTreeDocument reread;
    ASSERT_TRUE(reread.Load(path));
    // The document's own tree generator and one for each of the three levels.
    EXPECT_EQ(reread.GetModel().GetGenerators().size(), 4u);
    EXPECT_EQ(reread.GetModel().GetForces().size(), 3u);
}

TEST_F(SketchGeneratorsTest, OneUndoTakesTheWholeSketchBack)
{
    const size_t uiGenerators = m_document.GetModel().GetGenerators().size();
    const size_t uiLinks = m_document.GetModel().GetLinks().size();
    // Counted before anything is drawn, so the single added step below also shows that drawing
    // strokes records none of its own.
    const size_t uiSteps = m_document.GetUndoStack().size();
    SSketchStroke* pTrunk = DrawLine({0.0f, 0.0f}, {0.0f, 1.0f}, 40, 1.25f);
    ASSERT_NE(pTrunk, nullptr);
    DrawLine({0.0f, 25.0f}, {0.8f, 0.6f}, 12, 1.25f);
    ASSERT_EQ(Make().size(), 2u);
    ASSERT_EQ(m_document.GetUndoStack().size(), uiSteps + 1);
    EXPECT_FALSE(m_document.IsUndoStepOpen());
    m_document.Undo();
    EXPECT_EQ(m_document.GetModel().GetGenerators().size(), uiGenerators);
    EXPECT_EQ(m_document.GetModel().GetLinks().size(), uiLinks);
    // The forces belong to the same step as the generators and links, so one Undo removes them
    // too.
    EXPECT_TRUE(m_document.GetModel().GetForces().empty());
    m_document.Redo();
    EXPECT_EQ(m_document.GetModel().GetGenerators().size(), uiGenerators + 2);
    EXPECT_EQ(m_document.GetModel().GetForces().size(), 3u);
}

TEST_F(SketchGeneratorsTest, MissingTemplateEndsTheBuildWithOneLine)
{
    // The trunk template is there, the branch template is not.
    std::filesystem::copy_file(kSketchFolder + "/trunk.vxt", PathOf("trunk.vxt"));
    DrawLine({0.0f, 0.0f}, {0.0f, 1.0f}, 40, 1.25f);
    DrawLine({0.0f, 25.0f}, {0.8f, 0.6f}, 12, 1.25f);
    // Emptied so that the count below covers only what Make reports.
    App().ClearMessages();
    // This folder is the one PathOf points into, and it holds the trunk template alone.
    const std::vector<CGenerator*> v = Make(m_dir.string());
    ASSERT_EQ(v.size(), 1u) << "the trunk is made, the branches are not";
    int nOurs = 0;
    for (const std::string& message : App().Messages())
        if (message.find("level 2") != std::string::npos)
        {
            ++nOurs;
            // A search backwards from position 0 can only match at the start, so this tests the
            // prefix.
            EXPECT_EQ(message.rfind("<error>", 0), 0u) << message;
            EXPECT_NE(message.find(PathOf("branch.vxt")), std::string::npos) << message;
        }
    EXPECT_EQ(nOurs, 1);
    // What was built before the failure stays: the tree generator and the trunk.
    EXPECT_EQ(m_document.GetModel().GetGenerators().size(), 2u);
    // The part that was built is still one closed undo step.
    m_document.Undo();
    EXPECT_EQ(m_document.GetModel().GetGenerators().size(), 1u);
}

} // namespace
