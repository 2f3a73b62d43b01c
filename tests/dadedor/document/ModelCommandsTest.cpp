// The scene-wide commands on the fixture tree: the resolution steps, scaling there and back,
// clearing node edits, and resetting lightmap scalars.
#include <gtest/gtest.h>

#include "dadedor/assets/Assets.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "tests/dadedor/document/ModelFixture.h"

namespace {

// Adds nothing to ModelFixture; a class of its own gives these tests their own suite name.
class ModelCommandsTest : public ModelFixture
{
};

}  // namespace

TEST_F(ModelCommandsTest, ResolutionStepsAlongTheFourLevelsOnly)
{
    // The first two cases walk through the four levels and then stay at the last one. The others
    // start off the levels and do not move in either direction: even 0.33 is not taken for 0.333.
    struct
    {
        float fStart;
        bool bUp;
        std::vector<float> vLevels;  // after each step; a repeated level requested no compute
    } aCases[] = {
        {0.0f, true, {0.333f, 0.667f, 1.0f, 1.0f}},
        {1.0f, false, {0.667f, 0.333f, 0.0f, 0.0f}},
        {0.5f, true, {0.5f}},
        {0.5f, false, {0.5f}},
        {0.33f, true, {0.33f}},
    };
    for (const auto& c : aCases)
    {
        Model().m_fResolution = c.fStart;
        float fPrevious = c.fStart;
        for (float fLevel : c.vLevels)
        {
            // Selected again before each step, since the step before has just deselected it.
            Trunk()->SetSelected(true);
            Model().ClearComputeRequest();
            c.bUp ? Model().StepResolutionUp() : Model().StepResolutionDown();
            EXPECT_EQ(Model().m_fResolution, fLevel) << c.fStart;
            // Only a step that moves asks for a compute: 0.667 to 1.0 does, 1.0 to 1.0 does not.
            EXPECT_EQ(Model().IsComputeRequested(), fLevel != fPrevious) << c.fStart << " to " << fLevel;
            // Every step deselects, whether or not the level moved.
            EXPECT_FALSE(Trunk()->IsSelected());
            fPrevious = fLevel;
        }
    }
}

TEST_F(ModelCommandsTest, ScalingByTwoThenAHalfRestoresTheDistances)
{
    auto* pCapsule = dynamic_cast<CCollisionObject*>(Model().GetCollisionObjects().at(0));
    ASSERT_NE(pCapsule, nullptr);
    CForceObject* pGround = Model().GetForces().at(1);
    auto* pSize = static_cast<CSplineProperty*>(m_pTree->FindProperty("Generation:Size scalar"));
    LumProperty* pNear = m_pTree->FindProperty("Level of Detail:Near");
    ASSERT_NE(pSize, nullptr);
    ASSERT_NE(pNear, nullptr);
    // Reads the values anew on each call, so that the same list can be compared before and after
    // scaling: two generator properties, the capsule's shape and the height of the ground force.
    const auto Distances = [&] {
        LumVector3 start, end;
        float fRadius = 0.0f;
        bool bCapsule = false;
        std::string user;
        pCapsule->GetShape(start, fRadius, bCapsule, end, user);
        return std::vector<float>{pSize->m_fValue, static_cast<float>(pNear->GetFloat()), fRadius, end.z,
                                  pGround->GetTranslation().z};
    };
    const std::vector<float> vBefore = Distances();
    Model().ScaleScene(2.0f, "Scene unit conversion");
    const std::vector<float> vDoubled = Distances();
    for (size_t i = 0; i < vBefore.size(); ++i)
        EXPECT_FLOAT_EQ(vDoubled[i], 2.0f * vBefore[i]) << i;
    // One step per touched object: the Tree node, its generator, the wind, two forces, one capsule.
    ASSERT_EQ(App().m_vUndoSteps.size(), 6u);
    for (const auto& step : App().m_vUndoSteps)
        EXPECT_EQ(step.m_sText, "Scene unit conversion");
    Model().ScaleScene(0.5f, "Scene unit conversion");
    // Exact equality can be asked for here, because multiplying a float by 2 and then by 0.5
    // changes only its exponent and rounds nothing.
    EXPECT_EQ(Distances(), vBefore);
}

TEST_F(ModelCommandsTest, ClearingNodeEditsAsksAndSparesTheTree)
{
    // Nothing selected: only the compute request.
    Model().ClearComputeRequest();
    Model().ClearNodeEdits();
    EXPECT_TRUE(Model().IsComputeRequested());
    EXPECT_NE(m_pHandDrawn->GetHandDrawnRecord(), nullptr);
    EXPECT_TRUE(App().Questions().empty());

    struct
    {
        int nAnswer;
        bool bCleared;
    } aCases[] = {{2, false}, {1, true}};
    // The declined case has to come first: the accepted one removes the hand-drawn record, and
    // nothing would be left to keep.
    for (const auto& c : aCases)
    {
        App().Reset();
        App().AnswerWith(c.nAnswer);
        m_pTree->SetSelected(true);
        m_pLevel1->SetSelected(true);
        Model().ClearNodeEdits();
        EXPECT_EQ(App().Questions().size(), 1u);
        EXPECT_EQ(m_pHandDrawn->GetHandDrawnRecord() == nullptr, c.bCleared) << c.nAnswer;
        // Two generators are selected, yet a yes records a single step, because the Tree generator
        // is left out.
        EXPECT_EQ(App().m_vUndoSteps.size(), c.bCleared ? 1u : 0u);
    }
}

TEST_F(ModelCommandsTest, LightmapScalarsAndUnwrapScalesGoBackToOne)
{
    CForceObject* pGround = Model().GetForces().at(1);
    LumProperty* pLightmap = pGround->FindProperty("Mesh:Material:Lightmap:Scale");
    ASSERT_NE(pLightmap, nullptr);
    pLightmap->SetFloat(4.0);
    // With no materials both loops would run zero times and the test would pass without checking a
    // single unwrap scale.
    ASSERT_FALSE(Model().GetAssets().GetMaterials().empty());
    for (SMaterialAsset& material : Model().GetAssets().GetMaterials())
        material.m_fUnwrapScale = 3.0f;
    // One call resets both places: the lightmap scale on the force's mesh and the unwrap scale of
    // the material assets, each moved away from 1 above.
    Model().ResetLightmapScalars();
    EXPECT_EQ(pLightmap->GetFloat(), 1.0f);
    for (const SMaterialAsset& material : Model().GetAssets().GetMaterials())
        EXPECT_EQ(material.m_fUnwrapScale, 1.0f);
}
