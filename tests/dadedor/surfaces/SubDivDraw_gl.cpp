// The SubDiv sample drawn in one perspective pane (tests/support/ModelDrawHost.h): its smooth
// skins, and with "Cages", "Bones" and "Hints" the overlays of a selected branch; an unjoined
// node draws its cage orange, red once its subdivision failed.
//
// Pictures match their references in tests/data/model_drawing when at most 1 % of the pixels
// differ by more than 8 levels in a channel; SYLVA_UPDATE_REFERENCES=1 writes them.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/DrawnSample.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/ModelDrawHost.h"
#include "tests/support/RecordingSysApp.h"

namespace {

constexpr int kTolerance = 8;
constexpr double kMaxFraction = 0.01;
constexpr uint32_t kBones = 0x20, kHints = 0x80, kCages = 0x100000;

// The SubD branch nodes of the generator.
std::vector<CSubDivNode*> Nodes(SDrawnSample& sample, const std::string& generator)
{
    std::vector<CSubDivNode*> v;
    if (CGenerator* pGenerator = sample.Generator(generator))
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* p = dynamic_cast<CSubDivNode*>(pNode))
                v.push_back(p);
    return v;
}

bool IsOrange(QRgb c) { return qRed(c) > 200 && qGreen(c) > 90 && qGreen(c) < 170 && qBlue(c) < 60; }
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 50 && qBlue(c) < 50; }

class SubDivDrawTest : public DrawnSampleTest
{
};

}  // namespace

TEST_F(SubDivDrawTest, SampleAndItsOverlaysMatchTheirReferences)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "subdiv.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    const uint32_t uiFlags = model.GetDrawFlags();
    EXPECT_TRUE(MatchesReferenceImage(host.Draw(model), ModelDrawingReference("subdiv"), kTolerance, kMaxFraction));

    const std::vector<CSubDivNode*> vBranches = Nodes(sample, "SubDiv branches");
    ASSERT_EQ(vBranches.size(), 3u);
    // Node editing: the node alone takes the selection.
    RecordingSysApp::Get().m_nEditMode = 4;
    vBranches[0]->SetSelected(true);
    model.SetDrawFlags(uiFlags | kCages | kBones | kHints);
    model.UpdateRenderCaches(0, false);
    const QImage overlays = host.Draw(model);
    EXPECT_TRUE(MatchesReferenceImage(overlays, ModelDrawingReference("subdiv_overlays"), kTolerance, kMaxFraction));
    // Every node is joined: no cage of its own is drawn.
    EXPECT_EQ(CountPixels(overlays, &IsRed), 0);
}

// The cage of an unjoined node with "Cages" on: orange, red after a failed subdivision, and
// nothing while the node is neither selected nor edited.
TEST_F(SubDivDrawTest, UnjoinedCageColours)
{
    ModelDrawHost host;
    ASSERT_TRUE(host.IsReady());
    SDrawnSample sample(host, "subdiv.vpm");
    ASSERT_TRUE(sample.bLoaded);
    CTreeModel& model = sample.Model();
    model.SetDrawFlags(kCages);
    CSubDivNode* pNode = Nodes(sample, "SubDiv branches")[0];
    pNode->m_bJunctionFailed = true;
    struct SCase
    {
        const char* pszName;
        bool bSelected, bReverted;
        int nOrange, nRed;  // at least (1) or none (0)
    } cases[] = {
        {"unselected", false, false, 0, 0},
        {"selected", true, false, 1, 0},
        {"reverted", true, true, 0, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        pNode->SetSelected(c.bSelected);
        pNode->m_bRevertedToCage = c.bReverted;
        const QImage image = host.Draw(model);
        EXPECT_EQ(CountPixels(image, &IsOrange) > 20, c.nOrange != 0);
        EXPECT_EQ(CountPixels(image, &IsRed) > 20, c.nRed != 0);
    }
}
