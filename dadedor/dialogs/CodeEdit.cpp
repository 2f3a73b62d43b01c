/*
 * Draws line numbers beside a plain text editor and adds indenting and selection handling to its
 * keys and mouse. The editor reserves a left margin as wide as the largest number, and the gutter
 * widget lies over that margin and hands its paint events back to the editor. Qt's block count and
 * update signals keep margin and gutter in step with the text. A Control press leaves a flag that
 * the next mouse move reads and clears. Keys that are not handled here go on to QPlainTextEdit.
 */
#include "dadedor/dialogs/CodeEdit.h"

#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtWidgets/QScrollBar>

CLineNumberArea::CLineNumberArea(CCodeEdit* pEditor) : QWidget(pEditor), m_pEditor(pEditor) {}

// The height of 0 is no limit, as resizeEvent sets the gutter's real geometry.
QSize CLineNumberArea::sizeHint() const
{
    return QSize(m_pEditor->LineNumberAreaWidth(), 0);
}

void CLineNumberArea::paintEvent(QPaintEvent* pEvent)
{
    m_pEditor->PaintLineNumbers(pEvent);
}

// The gutter is a child of the editor, so Qt deletes it along with the editor.
CCodeEdit::CCodeEdit(QWidget* pParent) : QPlainTextEdit(pParent), m_pLineNumberArea(new CLineNumberArea(this))
{
    setTabStopDistance(40);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CCodeEdit::UpdateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &CCodeEdit::UpdateLineNumberArea);
    QFont font("Monospace", 8);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    setFont(font);
    // Sets the first margin directly, without waiting for a signal. It must follow setFont,
    // because the width is measured with the editor's font.
    UpdateLineNumberAreaWidth(0);
}

int CCodeEdit::LineNumberAreaWidth() const
{
    // For 120 blocks n runs 120, 12, 1, which gives three digits; with a "9" 7 pixels wide the
    // result is 3 * 7 + 6 = 27.
    int nDigits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++nDigits;
    return nDigits * fontMetrics().horizontalAdvance(QLatin1Char('9')) + 6;
}

// The block count passed by the signal is ignored, since LineNumberAreaWidth reads it from the
// document.
void CCodeEdit::UpdateLineNumberAreaWidth(int)
{
    setViewportMargins(LineNumberAreaWidth(), 0, 0, 0);
}

void CCodeEdit::UpdateLineNumberArea(const QRect& rect, int nDy)
{
    // Scrolling moves the pixels already painted and repaints just the uncovered strip; without a
    // scroll the rows that changed in the text are repainted.
    if (nDy != 0)
        m_pLineNumberArea->scroll(0, nDy);
    else
        m_pLineNumberArea->update(0, rect.y(), m_pLineNumberArea->width(), rect.height());
    // An update covering the whole viewport may follow a change that affects the width, so the
    // margin is measured again.
    if (rect.contains(viewport()->rect()))
        UpdateLineNumberAreaWidth(0);
}

void CCodeEdit::resizeEvent(QResizeEvent* pEvent)
{
    QPlainTextEdit::resizeEvent(pEvent);
    const QRect contents = contentsRect();
    m_pLineNumberArea->setGeometry(QRect(contents.left(), contents.top(), LineNumberAreaWidth(), contents.height()));
}

void CCodeEdit::PaintLineNumbers(QPaintEvent* pEvent)
{
    QPainter painter(m_pLineNumberArea);
    painter.fillRect(pEvent->rect(), Qt::lightGray);
    // Starts at the first visible block instead of the document's start, so the cost depends on
    // what is on screen. The content offset turns document positions into viewport ones.
    QTextBlock block = firstVisibleBlock();
    int nNumber = block.blockNumber() + 1;
    int nTop = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int nBottom = nTop + qRound(blockBoundingRect(block).height());
    painter.setPen(Qt::black);
    while (block.isValid() && nTop <= pEvent->rect().bottom())
    {
        if (block.isVisible() && nBottom >= pEvent->rect().top())
            painter.drawText(0, nTop, m_pLineNumberArea->width() - 3, fontMetrics().height(), Qt::AlignRight,
                             QString::number(nNumber));
        block = block.next();
        nTop = nBottom;
        nBottom = nTop + qRound(blockBoundingRect(block).height());
        // Hidden blocks are not drawn but still count, so the numbers stay those of the document.
        ++nNumber;
    }
}

void CCodeEdit::IndentSelectedLines(bool bIndent)
{
    QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    // The edit block makes the change to all the lines a single undo step.
    cursor.beginEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next())
    {
        QTextCursor line(block);
        if (bIndent)
        {
            line.insertText("\t");
        }
        else if (!block.text().isEmpty() && block.text().at(0).isSpace())
        {
            // Removes one leading whitespace character, be it a tab or a space, by replacing the
            // line's text; a line that starts with anything else stays as it is.
            line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            line.insertText(block.text().mid(1));
        }
        if (block == last)
            break;
    }
    cursor.endEditBlock();
    QTextCursor selection(document());
    selection.setPosition(first.position());
    // A block's length counts its separator, so 1 is taken off to end at the last line's text:
    // "ab" at position 10 has length 3 and ends at 12.
    selection.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    setTextCursor(selection);
}

void CCodeEdit::keyPressEvent(QKeyEvent* pEvent)
{
    const QTextCursor cursor = textCursor();
    const bool bSpansLines = cursor.hasSelection() && document()->findBlock(cursor.selectionStart()) !=
                                                          document()->findBlock(cursor.selectionEnd());
    switch (pEvent->key())
    {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (bSpansLines)
        {
            IndentSelectedLines(pEvent->key() == Qt::Key_Tab);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    {
        // The line is read before the base class splits it, as its text may be shorter afterwards.
        // Return at the end of a line indented by two tabs starts the new line with two tabs.
        const QString line = document()->findBlock(cursor.selectionStart()).text();
        int nLeading = 0;
        while (nLeading < line.size() && line.at(nLeading).isSpace())
            ++nLeading;
        QPlainTextEdit::keyPressEvent(pEvent);
        textCursor().insertText(line.left(nLeading));
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (cursor.hasSelection())
        {
            // Collapses the selection to the edge on the arrow's side and stops there, without
            // moving one character further.
            QTextCursor moved = cursor;
            moved.setPosition(pEvent->key() == Qt::Key_Left ? cursor.selectionStart() : cursor.selectionEnd());
            setTextCursor(moved);
            return;
        }
        break;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(pEvent);
}

void CCodeEdit::mousePressEvent(QMouseEvent* pEvent)
{
    m_bReverseOnDrag = false;
    m_pressPosition = pEvent->pos();
    // The base class runs first, so that textCursor() below is already at the place clicked.
    QPlainTextEdit::mousePressEvent(pEvent);
    if (!(pEvent->modifiers() & Qt::ControlModifier))
        return;
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const int nColumn = cursor.positionInBlock();
    const auto isSpace = [&](int i) { return i >= 0 && i < text.size() && text.at(i).isSpace(); };
    // A click on the right half of a character puts the cursor after it. The character before the
    // cursor is therefore the one clicked when the mouse is left of the cursor.
    const bool bLeftOfCursor = pEvent->pos().x() < cursorRect(cursor).left();
    int nRun = -1;
    if (isSpace(nColumn))
        nRun = nColumn;
    else if (bLeftOfCursor && isSpace(nColumn - 1))
        nRun = nColumn - 1;
    if (nRun >= 0)
    {
        // In "ab  cd" a click on the first space gives the run 2 to 4; the start then steps back
        // to 1, and "b" and both spaces are selected.
        int nStart = nRun, nEnd = nRun;
        while (isSpace(nStart - 1))
            --nStart;
        while (isSpace(nEnd))
            ++nEnd;
        // From the last non-whitespace character before the run (or the line start) up to the
        // first non-whitespace character after it (exclusive, or the line end).
        nStart = nStart > 0 ? nStart - 1 : 0;
        cursor.setPosition(block.position() + nStart);
        cursor.setPosition(block.position() + nEnd, QTextCursor::KeepAnchor);
    }
    else
    {
        cursor.select(QTextCursor::WordUnderCursor);
    }
    setTextCursor(cursor);
    m_bReverseOnDrag = true;
}

void CCodeEdit::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (m_bReverseOnDrag)
    {
        // Dragging left or up from the press swaps the ends, so the anchor lies at the right end
        // and the drag extends from there with the clicked text still included. The flag is
        // cleared either way, so this happens at most once per press.
        if (pEvent->pos().x() < m_pressPosition.x() || pEvent->pos().y() < m_pressPosition.y())
        {
            QTextCursor cursor = textCursor();
            const int nStart = cursor.selectionStart(), nEnd = cursor.selectionEnd();
            cursor.setPosition(nEnd);
            cursor.setPosition(nStart, QTextCursor::KeepAnchor);
            setTextCursor(cursor);
        }
        m_bReverseOnDrag = false;
    }
    QPlainTextEdit::mouseMoveEvent(pEvent);
}
