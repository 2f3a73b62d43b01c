#pragma once
// The "Timeline" dock: plays the current model's growth and wind animation frame by frame at a
// chosen rate, steps, scrubs and takes a typed frame, sets the end frame and the growth speed,
// switches growth and wind on and off and opens their curves in the curve editor with frames
// on the X axis. It keeps no animation data of its own: the current model's timeline record
// holds it, and the dock reads it back after every change. The main window's idle and draw
// passes drive playback (OnIdle). GUI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QDockWidget>

class CClickSlider;
class CDoubleSpinBox;
class CSplineButton;
class CTreeDocument;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct STimelineSettings;

class CTimelineDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit CTimelineDockWidget(QWidget* pParent = nullptr);
    ~CTimelineDockWidget() override;

    // One playback step; whether playback is still on.
    bool OnIdle();
    // Reloads every control from the current model.
    void UpdateFromModel();
    // Sends the current frame to the model and shows it in the frame box.
    void ApplyCurrentFrame();
    void GetFrameRange(int& nFirst, int& nLast) const;
    void SetCurrentFrame(int nFrame);
    void StepFrames(int nCount);
    // Switches growth on in the group and, with a current model, in the model.
    void StartGrowthWizard();

    // The playback clock: milliseconds of a monotonic clock (tests give a fake one).
    void SetClock(std::function<int64_t()> fnMilliseconds) { m_fnClock = std::move(fnMilliseconds); }
    uint32_t GetCurrentFrame() const { return m_uiFrame; }
    bool IsPlaying() const { return m_bPlaying; }

    // The form.
    QPushButton* m_pwRewind = nullptr;
    QPushButton* m_pwStop = nullptr;
    QPushButton* m_pwPlay = nullptr;
    QPushButton* m_pwLoop = nullptr;
    CClickSlider* m_pwTimeSlider = nullptr;
    QLineEdit* m_pwFrameBox = nullptr;
    QPushButton* m_pwStepBack = nullptr;
    QPushButton* m_pwStepForward = nullptr;
    QLabel* m_pwEndLabel = nullptr;
    CDoubleSpinBox* m_pwEndFrame = nullptr;
    QComboBox* m_pPlaybackFPS = nullptr;
    QGroupBox* m_pwWind = nullptr;
    CSplineButton* m_pwWindCurve = nullptr;
    QGroupBox* m_pwGrowth = nullptr;
    QLabel* m_pwBranchRateLabel = nullptr;
    CDoubleSpinBox* m_pwBranchRate = nullptr;
    CSplineButton* m_pwGrowthCurve = nullptr;
    QPushButton* m_pwGrowthWizard = nullptr;
    QGroupBox* m_pwAnimateForces = nullptr;
    QComboBox* m_pwForceSmoothing = nullptr;
    QWidget* m_pwContents = nullptr;

public slots:
    void SlotPlay();
    void SlotStop();
    void SlotRewind();
    void SlotStepBack();
    void SlotStepForward();
    void SlotSliderMoved(int nValue);
    void SlotEditingFinished();
    void SlotGrowth(bool bOn);
    void SlotWind(bool bOn);
    void SlotForces(bool bOn);
    void SlotForceIterations(int nIndex);
    void BranchRateStartScroll();
    void BranchRateChanged(double dValue);
    void BranchRateDone();
    void EndFrameStartScroll();
    void EndFrameChanged(double dValue);
    void EndFrameDone();
    void EndScroll();
    void SlotGrowthCurve();
    void SlotWindCurve();
    void PlaybackFPSChanged();
    void PlaybackFPSChanged(int nIndex);
    void SlotWizard();

private:
    void BuildForm();
    void Connect();
    CTreeDocument* CurrentDocument() const;
    // Writes the record back to the model; with a text, records that undo step on the model's
    // document first (a spin gesture has recorded its own at its start).
    void WriteRecord(CTreeDocument& document, const STimelineSettings& record, const char* pszUndo);
    // Reload, then a view update.
    void Refresh();
    // A spin gesture's one undo step on the model, recorded at its start.
    void StartSpin(const char* pszUndo);
    void SetSliderRange(uint32_t uiEnd);
    void SetSlider(uint32_t uiFrame);
    void OpenCurve(bool bGrowth);
    int64_t Now() const;

    bool m_bUpdating = false;
    bool m_bSpinning = false;
    bool m_bPlaying = false;
    int64_t m_nPlaybackStart = 0;
    uint32_t m_uiFrame = 0;
    uint32_t m_uiMaxFrame = 1;
    float m_fFrameRemainder = 0.0f;
    QElapsedTimer m_clock;
    std::function<int64_t()> m_fnClock;
    int m_nWatchId = 0;
};

// The leading integer of a frame text (blanks and a sign, then digits; none gives 0), clamped
// into 0..uiMax; any number of digits is read without overflow.
uint32_t ParseFrameText(const std::string& text, uint32_t uiMax);
