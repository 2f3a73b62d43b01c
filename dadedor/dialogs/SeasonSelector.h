#pragma once
// The season popup of a tree window: a slider over the season cycle (0..1 in 10000 steps) with
// the model's season labels drawn above it, "<" and ">" to step between labels (wrapping), a
// label click to jump to it, "Show dropped leaves", and "Edit..." for the label editor. Every
// change is written at once into the current model's timeline record, which is saved with the
// model: each change is one undo step of the document ("season"), a drag of the slider from
// press to release one step. Made by its tree window on first use, hidden, reused. GUI thread
// only.
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>

#include "dadedor/property_ui/ClickAwayDialog.h"

class CClickSlider;
class CSeasonLabelDialog;
class QCheckBox;
class QPushButton;
class QToolButton;

class CSeasonSelector : public CClickAwayDialog
{
    Q_OBJECT

public:
    explicit CSeasonSelector(QWidget* pParent = nullptr);
    ~CSeasonSelector() override;

    // Shows the selector at the global position (kept on the screen), raised, active and
    // focused, then reads the controls from the model.
    void Popup(const QString& title, const QPoint& position);
    // Writes the controls from the current model without writing the model back.
    void UpdateFromModel();

    CSeasonLabelDialog* GetLabelDialog() const { return m_pLabels; }
    CClickSlider* GetSlider() const { return m_pwSeasonSlider; }
    // The box in which label i's name is painted (bPainted: 1.5 times the name's width) or hit
    // (its exact width), in the selector's coordinates; empty for an index out of range.
    QRect LabelBox(int i, bool bPainted) const;

public slots:
    void SlotSliderMoved(int nValue);
    void SlotShowDroppedLeaves(bool bShow);
    void Previous();
    void Next();
    void EditLabels();
    void EditClosed();

protected:
    // The slider's press and release bound a drag's one undo step.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    CClickSlider* m_pwSeasonSlider = nullptr;
    QToolButton* m_pPrevious = nullptr;
    QToolButton* m_pNext = nullptr;
    QCheckBox* m_pwShowDroppedLeaves = nullptr;
    QPushButton* m_pEdit = nullptr;
    CSeasonLabelDialog* m_pLabels = nullptr;
    bool m_bUpdating = false;
    // The slider is held: its moves belong to the step recorded at the press.
    bool m_bSliderHeld = false;
};
