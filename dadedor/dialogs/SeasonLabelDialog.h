#pragma once
// The "Edit Season Labels" popup: one row per season label of the current model (a delete
// button, the name, the position 0..1 to three decimals), an "Add" row and "Reset to Default".
// The rows are read from the model once, when the dialog is made, and are its working copy
// from then on. The rows are written back, sorted by position, when the dialog hides and when a
// row is deleted; a write that changes the labels is one "season labels" undo step, one that
// changes nothing writes nothing. Made by its season selector, hidden, reused. GUI thread only.
#include <vector>

#include <QtCore/QPoint>

#include "dadedor/property_ui/ClickAwayDialog.h"

class CDoubleSpinBox;
class CTreeDocument;
class QLineEdit;
class QScrollArea;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class CSeasonLabelDialog : public CClickAwayDialog
{
    Q_OBJECT

public:
    explicit CSeasonLabelDialog(QWidget* pParent = nullptr);
    ~CSeasonLabelDialog() override;

    // Shows the dialog at the global position (kept on the screen), raised, active and focused.
    void Popup(const QString& title, const QPoint& position);

    // The rows, for the owner's tests: the name fields and position boxes in row order.
    int RowCount() const { return static_cast<int>(m_vRows.size()); }
    QLineEdit* RowName(int i) const { return m_vRows[static_cast<size_t>(i)].m_pName; }
    CDoubleSpinBox* RowPosition(int i) const { return m_vRows[static_cast<size_t>(i)].m_pPosition; }
    QToolButton* RowDelete(int i) const { return m_vRows[static_cast<size_t>(i)].m_pDelete; }

    // The model the dialog edits: the application's current tree document, or null.
    static CTreeDocument* CurrentTree();

signals:
    // Emitted each time the dialog hides, after its rows were applied.
    void Closed();

public slots:
    void Add();
    void DeleteLabel();
    void Reset();

protected:
    void hideEvent(QHideEvent* pEvent) override;

private:
    struct SRow
    {
        QWidget* m_pWidget = nullptr;
        QToolButton* m_pDelete = nullptr;
        QLineEdit* m_pName = nullptr;
        CDoubleSpinBox* m_pPosition = nullptr;
    };

    void AddLabelRow(const QString& name, float fPosition, bool bFocus);
    void AppendAddRow();
    // Takes the Add row and the closing spacer off the end of the rows layout.
    void RemoveAddRow();
    void ApplyLabels();

    QScrollArea* m_pScroll = nullptr;
    QPushButton* m_pReset = nullptr;
    QVBoxLayout* m_pRowsLayout = nullptr;
    std::vector<SRow> m_vRows;
};
