// The "Timeline" dock on a test model with a fake playback clock: playback with and without
// loop (also over an empty range and at absurd rates), stepping, the typed frame and rate,
// the end frame, and the undo steps of typed values, spin gestures and switches.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/RecordingSysApp.h"

namespace {

// The dock finds its model through the current document of the recording application and takes its
// time from m_nNow, so a test decides both which record is edited and how much time lies between
// two passes.
class TimelineDockTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        // The document has to be current before UpdateFromModel, or the dock would find no model
        // to read and stay disabled.
        WidgetTest::SetUp();
        m_pDocument = std::make_unique<CTreeDocument>();
        RecordingSysApp::Get().m_pCurrentTreeDocument = m_pDocument.get();
        m_pDock = std::make_unique<CTimelineDockWidget>();
        // The lambda reads m_nNow at each call, so raising the member moves the dock's clock
        // without any real waiting.
        m_pDock->SetClock([this] { return m_nNow; });
        m_pDock->UpdateFromModel();
    }

    void TearDown() override
    {
        // The dock goes first, while the document it works on still exists; the shared pointer is
        // cleared before the document is freed, so it never dangles into the next test.
        m_pDock.reset();
        RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
        m_pDocument.reset();
        WidgetTest::TearDown();
    }

    STimelineSettings Record() const { return m_pDocument->GetModel().GetTimelineData(); }

    // Writes the end frame straight into the model, past the dock's own field, so the dock has to
    // be told to read the record again.
    void SetEnd(uint32_t uiEnd)
    {
        STimelineSettings record = Record();
        record.m_uiEndFrame = uiEnd;
        m_pDocument->GetModel().SetTimelineData(record);
        m_pDock->UpdateFromModel();
    }

    // Sets the text and then calls the handler directly, which is what commits the rate to the
    // record.
    void SetRate(const char* pszRate)
    {
        m_pDock->m_pPlaybackFPS->setEditText(QString::fromLatin1(pszRate));
        m_pDock->PlaybackFPSChanged();
    }

    void TypeFrame(const char* pszText)
    {
        m_pDock->m_pwFrameBox->setText(QString::fromLatin1(pszText));
        m_pDock->SlotEditingFinished();
    }

    // Idle passes dtMs apart until playback stops or nMax passes ran; the passes run.
    int Play(int dtMs, int nMax)
    {
        int n = 0;
        while (n < nMax)
        {
            // The clock moves before the pass, so the first pass already sees dtMs. The pass that
            // stops playback is counted too: a result of 1 means that playback ended in the very
            // first pass.
            m_nNow += dtMs;
            ++n;
            if (!m_pDock->OnIdle())
                break;
        }
        return n;
    }

    std::vector<std::string> UndoTexts() const
    {
        std::vector<std::string> v;
        for (const auto& step : RecordingSysApp::Get().m_vUndoSteps)
            v.push_back(step.m_sText);
        return v;
    }

    // In milliseconds: at a rate of 30, a step of 100 gives 3 frames.
    int64_t m_nNow = 1000;
    std::unique_ptr<CTreeDocument> m_pDocument;
    std::unique_ptr<CTimelineDockWidget> m_pDock;
};

TEST_F(TimelineDockTest, PlaysToTheEndOrLoopsAtTheChosenRate)
{
    EXPECT_TRUE(m_pDock->m_pwContents->isEnabled());
    EXPECT_EQ(m_pDock->m_pwTimeSlider->maximum(), 300);
    SetRate("30");
    EXPECT_EQ(Record().m_strPlaybackFPS, "30");

    // Loop off: frame 300 is shown, then playback stops.
    m_pDock->SlotPlay();
    // Pass 100 lands exactly on 100 x 3 = 300 and playback goes on; pass 101 would step past the
    // end, so the frame stays at 300 and OnIdle returns false. The limit of 1000 only keeps a dock
    // that never stops from hanging the test.
    const int nPasses = Play(100, 1000);
    EXPECT_FALSE(m_pDock->IsPlaying());
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 300u);
    EXPECT_EQ(nPasses, 101) << "3 frames per 100 ms";
    EXPECT_EQ(m_pDock->m_pwFrameBox->text(), QStringLiteral("300"));
    EXPECT_EQ(Record().m_uiCurrentFrame, 300u) << "the slider applies the frame to the model";

    // Loop on, one frame per pass: 0..299, never 300.
    m_pDock->SlotRewind();
    SetRate("10");
    m_pDock->m_pwLoop->setChecked(true);
    m_pDock->SlotPlay();
    uint32_t uiHighest = 0;
    bool bWrapped = false;
    // 300 passes are just enough: 299 of them lead from frame 0 to 299, and the last one wraps
    // back to 0, since the end frame itself is not part of the loop.
    for (int i = 0; i < 300; ++i)
    {
        const uint32_t uiBefore = m_pDock->GetCurrentFrame();
        m_nNow += 100;
        ASSERT_TRUE(m_pDock->OnIdle());
        uiHighest = std::max(uiHighest, m_pDock->GetCurrentFrame());
        bWrapped = bWrapped || m_pDock->GetCurrentFrame() < uiBefore;
    }
    EXPECT_TRUE(bWrapped);
    EXPECT_EQ(uiHighest, 299u);

    // 24 frames per second at passes 25 ms apart: 0 or 1 per pass, 24 per second on average.
    m_pDock->SlotRewind();
    m_pDock->m_pwLoop->setChecked(false);
    SetEnd(100000);
    SetRate("24");
    m_pDock->SlotPlay();
    // Each pass is worth 24 x 0.025 = 0.6 frames, so the fraction must carry over to the next
    // pass. Dropping it would leave the frame at 0, and rounding it up would give 400 after 10 s
    // instead of 240.
    for (int i = 0; i < 400; ++i)
    {
        const uint32_t uiBefore = m_pDock->GetCurrentFrame();
        m_nNow += 25;
        m_pDock->OnIdle();
        // The difference is unsigned, so a step backwards would wrap to a huge number and fail
        // here as well.
        ASSERT_LE(m_pDock->GetCurrentFrame() - uiBefore, 1u);
    }
    EXPECT_NEAR(m_pDock->GetCurrentFrame(), 240u, 1u) << "10 s";

    // "all frames": one frame per pass, however much time passed.
    m_pDock->SlotRewind();
    SetRate("all frames");
    // The record keeps this choice as an empty string; the words exist only in the combo box.
    EXPECT_EQ(Record().m_strPlaybackFPS, "");
    m_pDock->SlotPlay();
    m_nNow += 100000;
    m_pDock->OnIdle();
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 1u);
}

TEST_F(TimelineDockTest, EmptyRangesAndAbsurdRatesAreSafe)
{
    // Loop over end frame 0 stays at frame 0.
    SetEnd(0);
    m_pDock->m_pwLoop->setChecked(true);
    m_pDock->SlotPlay();
    Play(40, 10);
    EXPECT_TRUE(m_pDock->IsPlaying());
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 0u);

    // A typed rate of 1e30 reaches the end in one pass instead of overflowing the step.
    SetEnd(300);
    m_pDock->m_pwLoop->setChecked(false);
    m_pDock->SlotRewind();
    SetRate("1e30");
    m_pDock->SlotPlay();
    // In 1 ms this rate asks for 1e27 frames, far past what 32 bits hold. The step goes beyond the
    // end at once, so the first pass both shows frame 300 and stops.
    EXPECT_EQ(Play(1, 10), 1);
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 300u);
    // ... and with loop on lands inside the range.
    m_pDock->m_pwLoop->setChecked(true);
    // The previous run has ended, so playback must be started again, this time from frame 300.
    // Only the range is checked, as the exact frame after wrapping so large a step has no meaning.
    m_pDock->SlotPlay();
    Play(7, 3);
    EXPECT_LT(m_pDock->GetCurrentFrame(), 300u);
}

TEST_F(TimelineDockTest, FramesStepAndTypeWithinTheRange)
{
    // The leading number counts, after optional spaces and a sign, and what follows it is ignored;
    // text without a number gives 0. The result is then limited to 0..300, also where the digits
    // exceed every integer type.
    const struct
    {
        const char* m_pszTyped;
        const char* m_pszShown;
    } typed[] = {
        {"999", "300"}, {"-5", "0"}, {"12abc", "12"}, {"", "0"}, {"  +42", "42"},
        {"99999999999999999999999999999", "300"}, {"abc", "0"},
    };
    for (const auto& c : typed)
    {
        TypeFrame(c.m_pszTyped);
        EXPECT_EQ(m_pDock->m_pwFrameBox->text().toStdString(), c.m_pszShown) << "typed \"" << c.m_pszTyped << '"';
        // The box and the slider show the same frame, so the corrected value must reach both.
        EXPECT_EQ(m_pDock->m_pwTimeSlider->value(), m_pDock->m_pwFrameBox->text().toInt()) << c.m_pszTyped;
    }

    // Starts at the lower end, where a step back has nowhere to go; the same is then checked at
    // frame 300 for a step forward.
    TypeFrame("0");
    m_pDock->SlotStepBack();
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 0u);
    m_pDock->SetCurrentFrame(5000);
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 300u);
    m_pDock->SlotStepForward();
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 300u);
    m_pDock->StepFrames(-7);
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 293u);
    EXPECT_EQ(Record().m_uiCurrentFrame, 293u);

    // Lowering the end frame below the current frame moves the frame along.
    m_pDock->m_pwEndFrame->setValue(120.0);
    m_pDock->EndFrameDone();
    EXPECT_EQ(Record().m_uiEndFrame, 120u);
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 120u);
    EXPECT_EQ(m_pDock->m_pwTimeSlider->maximum(), 120);
    // Both start at -1, a value outside the range, so an output left unset would show.
    int nFirst = -1, nLast = -1;
    m_pDock->GetFrameRange(nFirst, nLast);
    EXPECT_EQ(nFirst, 0);
    EXPECT_EQ(nLast, 120);
}

TEST_F(TimelineDockTest, RatesAreStoredInShortForm)
{
    // Zero and text that is no number both mean no rate: stored empty and shown as "all frames".
    // Numbers lose their trailing zeros, and the box is rewritten to match.
    const struct
    {
        const char* m_pszTyped;
        const char* m_pszStored;
        const char* m_pszShown;
    } cases[] = {
        {"0", "", "all frames"}, {"fast", "", "all frames"}, {"29.970", "29.97", "29.97"}, {"120.0", "120", "120"},
    };
    for (const auto& c : cases)
    {
        SetRate(c.m_pszTyped);
        EXPECT_EQ(Record().m_strPlaybackFPS, c.m_pszStored) << c.m_pszTyped;
        EXPECT_EQ(m_pDock->m_pPlaybackFPS->currentText().toStdString(), c.m_pszShown) << c.m_pszTyped;
    }
}

TEST_F(TimelineDockTest, ChangesOfTheRecordAreUndoSteps)
{
    RecordingSysApp& app = RecordingSysApp::Get();
    app.m_vUndoSteps.clear();

    // A spin gesture: one step however many values, each applied at once.
    m_pDock->BranchRateStartScroll();
    for (double d : {1.1, 1.2, 1.3})
    {
        m_pDock->m_pwBranchRate->setValue(d);
        EXPECT_FLOAT_EQ(Record().m_fBranchRateGUI, static_cast<float>(d));
    }
    m_pDock->EndScroll();
    EXPECT_EQ(UndoTexts(), std::vector<std::string>{"BranchRate change"});

    // Typed values and switches record a step each on the model's document; an unchanged
    // value records nothing.
    const struct
    {
        const char* m_pszCase;
        std::function<void(CTimelineDockWidget&)> m_fnAction;
        const char* m_pszStep;  // null: none
    } cases[] = {
        {"typed speed", [](CTimelineDockWidget& d) { d.m_pwBranchRate->setValue(2.5); d.BranchRateDone(); },
         "BranchRate change"},
        {"same speed again", [](CTimelineDockWidget& d) { d.BranchRateDone(); }, nullptr},
        {"typed end frame", [](CTimelineDockWidget& d) { d.m_pwEndFrame->setValue(200); d.EndFrameDone(); },
         "EndFrame change"},
        {"typed rate", [](CTimelineDockWidget& d) { d.m_pPlaybackFPS->setEditText("25"); d.PlaybackFPSChanged(); },
         "Playback rate change"},
        {"same rate again", [](CTimelineDockWidget& d) { d.PlaybackFPSChanged(); }, nullptr},
        {"growth on", [](CTimelineDockWidget& d) { d.m_pwGrowth->setChecked(true); d.SlotGrowth(true); },
         "Growth change"},
        {"wind on", [](CTimelineDockWidget& d) { d.SlotWind(true); }, "Wind change"},
        {"a frame step", [](CTimelineDockWidget& d) { d.SlotStepForward(); }, nullptr},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so the count below belongs to this action alone.
        app.m_vUndoSteps.clear();
        c.m_fnAction(*m_pDock);
        if (c.m_pszStep == nullptr)
        {
            // Stepping a frame does change the record's current frame, but moving through time is
            // not an edit to undo.
            EXPECT_TRUE(app.m_vUndoSteps.empty()) << c.m_pszCase;
            continue;
        }
        // Fatal, because the next lines read the first element.
        ASSERT_EQ(app.m_vUndoSteps.size(), 1u) << c.m_pszCase;
        EXPECT_EQ(app.m_vUndoSteps[0].m_sText, c.m_pszStep) << c.m_pszCase;
        EXPECT_EQ(app.m_vUndoSteps[0].m_pObject, m_pDocument.get()) << c.m_pszCase;
    }
    EXPECT_FLOAT_EQ(Record().m_fBranchRateGUI, 2.5f);
    EXPECT_EQ(Record().m_uiEndFrame, 200u);
    EXPECT_TRUE(Record().m_bGrowth);
    EXPECT_TRUE(Record().m_bWind);
    // The "wind on" case called only the slot and never touched the box, so its check mark can
    // only come from the record.
    EXPECT_TRUE(m_pDock->m_pwWind->isChecked()) << "the dock reads the record back";
}

TEST_F(TimelineDockTest, WithoutAModelTheDockIsDisabledAndPlaybackRunsAlone)
{
    // Only the pointer is cleared. The document itself lives on, so Record() can still show below
    // that nothing was written to it.
    RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
    m_pDock->UpdateFromModel();
    EXPECT_FALSE(m_pDock->m_pwContents->isEnabled());
    RecordingSysApp::Get().m_vUndoSteps.clear();
    m_pDock->SlotWind(true);
    m_pDock->m_pwEndFrame->setValue(10);
    m_pDock->EndFrameDone();
    EXPECT_TRUE(RecordingSysApp::Get().m_vUndoSteps.empty());
    EXPECT_FALSE(Record().m_bWind);
    m_pDock->SlotPlay();
    SetRate("all frames");
    // The clock has not moved since SlotPlay, and still the frame advances: this rate needs
    // neither time nor a model.
    m_pDock->OnIdle();
    EXPECT_EQ(m_pDock->GetCurrentFrame(), 1u);
}

} // namespace
