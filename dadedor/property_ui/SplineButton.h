#pragma once
// A push button showing a miniature of the curve of one or more curve properties: the own
// curve in profile mode, the first shaped parent-level curve (with its level as a badge) in
// parent mode. Its right-click menu copies the first property's curve to the process-wide
// curve clipboard of the mode and pastes it into every bound property (one "curve edit" undo
// step each). Owners bind with SetSplines and connect clicked(). GUI thread only.
#include <vector>

#include <QtGui/QImage>
#include <QtWidgets/QPushButton>

class CSplineProperty;
class LumProperty;

class CSplineButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CSplineButton(QWidget* pParent = nullptr);

    // Binds the curve properties among the given ones, in their order (others are skipped;
    // none is owned), sets both flags and rebuilds the miniature at the next paint.
    void SetSplines(const std::vector<LumProperty*>& vecProperties, bool bProfileCurve, bool bDimmed);
    const std::vector<CSplineProperty*>& GetProperties() const { return m_vecProperties; }
    // The cached miniature; null until the next paint builds it.
    const QImage& GetMiniature() const { return m_imgCurve; }

    // The copy and paste of the context menu.
    void CopyCurve();
    void PasteCurve();
    // Whether the clipboard of the button's mode holds something.
    bool CanPaste() const;

protected:
    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    QColor BackgroundColor() const;
    void BuildMiniature(const QRect& inner, const QColor& background);

    std::vector<CSplineProperty*> m_vecProperties;
    QImage m_imgCurve;
    bool m_bProfileCurve = true;
    bool m_bDimmed = false;
};
