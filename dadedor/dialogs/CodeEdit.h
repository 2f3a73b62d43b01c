#pragma once
// CCodeEdit: a small code view (read-only where its owner says so) with a line-number gutter,
// block indentation with Tab and Shift+Tab, automatic indentation on Return, and Control-click
// selection of words or whitespace runs. GUI thread only.
#include <QtWidgets/QPlainTextEdit>

class CCodeEdit;

// The gutter: paints through its editor.
class CLineNumberArea : public QWidget
{
public:
    explicit CLineNumberArea(CCodeEdit* pEditor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    CCodeEdit* m_pEditor;
};

class CCodeEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CCodeEdit(QWidget* pParent = nullptr);

    // Digits of max(1, block count) x the width of "9" + 6 pixels.
    int LineNumberAreaWidth() const;
    void PaintLineNumbers(QPaintEvent* pEvent);
    QWidget* LineNumberArea() const { return m_pLineNumberArea; }

public slots:
    void UpdateLineNumberAreaWidth(int nBlockCount);
    void UpdateLineNumberArea(const QRect& rect, int nDy);

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

private:
    // Tab (bIndent) or Shift+Tab over every line of a selection that spans lines.
    void IndentSelectedLines(bool bIndent);

    CLineNumberArea* m_pLineNumberArea;
    QPoint m_pressPosition;
    bool m_bReverseOnDrag = false;
};
