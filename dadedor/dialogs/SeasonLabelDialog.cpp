/*
 * Edits the season labels as a list of row widgets and writes them to the current tree document's
 * timeline record. m_vRows and the rows layout run in parallel: the label rows come first, in the
 * same order, followed by exactly two closing items, the Add row and a stretching spacer.
 * AddLabelRow() and DeleteLabel() rely on that shape and keep it. Edits in the fields stay in the
 * widgets until ApplyLabels() collects, rounds, sorts and compares them, and records an undo step
 * only if the result differs from the model.
 */
#include "dadedor/dialogs/SeasonLabelDialog.h"

#include <cmath>

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The positions have at most three decimals, so they pass the rounding in ApplyLabels() unchanged,
// and a reset of a model that already has these labels records no undo step.
const SSeasonLabel kDefaultLabels[] = {{"Spring", 0.0f}, {"Summer", 0.333f}, {"Autumn", 0.666f}, {"Winter", 1.0f}};

// Deletes a layout item with its widget or nested layout; a widget goes at the next event pass,
// since the item may be taken out inside a handler of its own child.
void DeleteItem(QLayoutItem* pItem)
{
    if (pItem == nullptr)
        return;
    if (QWidget* pWidget = pItem->widget())
    {
        // Hidden at once, because the widget lives on until the event loop runs and would
        // otherwise stay visible over the rows that move up.
        pWidget->hide();
        pWidget->deleteLater();
    }
    // Deleting a widget's layout item leaves the widget itself alone, which is why it was
    // scheduled separately above.
    delete pItem;
}

}  // namespace

CSeasonLabelDialog::CSeasonLabelDialog(QWidget* pParent) : CClickAwayDialog(pParent)
{
    setObjectName(QStringLiteral("CSeasonLabelDialog"));
    setWindowTitle(tr("Edit Season Labels"));
    resize(421, 236);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);
    m_pScroll = new QScrollArea(this);
    m_pScroll->setObjectName(QStringLiteral("m_pScroll"));
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* pRows = new QWidget();
    m_pRowsLayout = new QVBoxLayout(pRows);
    m_pRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_pRowsLayout->setSpacing(5);
    m_pScroll->setWidget(pRows);
    pLayout->addWidget(m_pScroll);
    auto* pBottom = new QHBoxLayout();
    m_pReset = new QPushButton(tr("Reset to Default"), this);
    m_pReset->setObjectName(QStringLiteral("m_pReset"));
    pBottom->addWidget(m_pReset);
    pBottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pLayout->addLayout(pBottom);

    // The closing items must exist before the first label row is added, since AddLabelRow() starts
    // by taking two items off the end.
    AppendAddRow();
    if (CTreeDocument* pTree = CurrentTree())
        for (const SSeasonLabel& label : pTree->GetModel().GetTimelineData().m_vSeasonLabels)
            AddLabelRow(QString::fromStdString(label.m_sName), label.m_fPosition, false);
    connect(m_pReset, &QPushButton::clicked, this, &CSeasonLabelDialog::Reset);
}

CSeasonLabelDialog::~CSeasonLabelDialog() = default;

CTreeDocument* CSeasonLabelDialog::CurrentTree()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? dynamic_cast<CTreeDocument*>(pApp->GetCurrentTreeDocument()) : nullptr;
}

void CSeasonLabelDialog::RemoveAddRow()
{
    // Two passes, one for the spacer and one for the Add row. Called on a layout without these
    // closing items, it would take label rows instead.
    for (int n = 0; n < 2 && m_pRowsLayout->count() > 0; ++n)
        DeleteItem(m_pRowsLayout->takeAt(m_pRowsLayout->count() - 1));
}

void CSeasonLabelDialog::AppendAddRow()
{
    auto* pRow = new QWidget();
    pRow->setObjectName(QStringLiteral("AddRow"));
    pRow->setContentsMargins(0, 0, 0, 0);
    auto* pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(5);
    pLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* pAdd = new QPushButton(tr("Add"), pRow);
    pAdd->setObjectName(QStringLiteral("m_pAdd"));
    pLayout->addWidget(pAdd);
    pLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pLayout->setStretch(0, 1);
    pLayout->setStretch(1, 1);
    pLayout->setStretch(2, 1);
    connect(pAdd, &QPushButton::clicked, this, &CSeasonLabelDialog::Add);
    m_pRowsLayout->addWidget(pRow);
    // Takes up the height left over, so that the rows stay together at the top of the scroll area.
    m_pRowsLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// Appends a label row by removing the two closing items, adding the row and building the closing
// items anew. The new row so lands at the layout index that equals its index in m_vRows. The model
// is not touched here.
void CSeasonLabelDialog::AddLabelRow(const QString& name, float fPosition, bool bFocus)
{
    // When called from Add(), this removes the row whose button is just sending its click; it
    // works because DeleteItem() puts off the widget's deletion.
    RemoveAddRow();
    SRow row;
    row.m_pWidget = new QWidget();
    row.m_pWidget->setContentsMargins(0, 0, 0, 0);
    auto* pLayout = new QHBoxLayout(row.m_pWidget);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(5);
    row.m_pDelete = new QToolButton(row.m_pWidget);
    row.m_pDelete->setText(QStringLiteral("X"));
    row.m_pName = new QLineEdit(name, row.m_pWidget);
    row.m_pName->setMinimumWidth(150);
    row.m_pPosition = new CDoubleSpinBox(row.m_pWidget);
    row.m_pPosition->setRange(0.0, 1.0);
    row.m_pPosition->setSingleStep(0.001);
    row.m_pPosition->setDecimals(3);
    // Range and decimals are set before the value, since a spin box limits and rounds a value by
    // the settings in force when it arrives.
    row.m_pPosition->setValue(static_cast<double>(fPosition));
    row.m_pPosition->setMinimumWidth(100);
    pLayout->addWidget(row.m_pDelete, 0);
    pLayout->addWidget(row.m_pName, 1);
    pLayout->addWidget(row.m_pPosition, 0);
    connect(row.m_pDelete, &QToolButton::clicked, this, &CSeasonLabelDialog::DeleteLabel);
    m_pRowsLayout->addWidget(row.m_pWidget);
    m_vRows.push_back(row);
    AppendAddRow();
    if (bFocus)
    {
        row.m_pName->setFocus();
        row.m_pName->selectAll();
    }
}

void CSeasonLabelDialog::Add()
{
    CTreeDocument* pTree = CurrentTree();
    // A new label starts at the season the model now shows, or at 0 without a tree document. It
    // reaches the model with the next ApplyLabels().
    const float fSeason = pTree != nullptr ? pTree->GetModel().GetTimelineData().m_fSeason : 0.0f;
    AddLabelRow(QStringLiteral("New"), fSeason, true);
}

void CSeasonLabelDialog::DeleteLabel()
{
    // The clicked button identifies the row through sender(), so this slot finds a row only when a
    // row's delete button calls it by signal; called directly, it just applies the rows.
    for (size_t i = 0; i < m_vRows.size(); ++i)
        if (m_vRows[i].m_pDelete == sender())
        {
            // The row is the layout's item at the same index: the rows come first.
            DeleteItem(m_pRowsLayout->takeAt(static_cast<int>(i)));
            // Layout item and vector entry go together; dropping only one would shift every later
            // row against its index.
            m_vRows.erase(m_vRows.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    ApplyLabels();
}

void CSeasonLabelDialog::Reset()
{
    // Cleared while the question box is open, as that box takes the activation from this dialog,
    // and set again at the end for either answer.
    m_bHideOnDeactivate = false;
    const int nAnswer = QMessageBox::question(this, QString(),
                                              tr("Are you sure you wish to reset the season labels to default?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (nAnswer == QMessageBox::Yes)
    {
        // Empties the whole layout, closing items included, so AppendAddRow() has to run before
        // the default rows are added. m_vRows is cleared too, as its pointers refer to widgets
        // about to be deleted.
        while (m_pRowsLayout->count() > 0)
            DeleteItem(m_pRowsLayout->takeAt(0));
        m_vRows.clear();
        AppendAddRow();
        for (const SSeasonLabel& label : kDefaultLabels)
            AddLabelRow(QString::fromStdString(label.m_sName), label.m_fPosition, false);
        ApplyLabels();
    }
    m_bHideOnDeactivate = true;
}

void CSeasonLabelDialog::ApplyLabels()
{
    if (CTreeDocument* pTree = CurrentTree())
    {
        // A copy of the whole record, so that the other timeline settings are written back as they
        // were.
        STimelineSettings record = pTree->GetModel().GetTimelineData();
        std::vector<SSeasonLabel> vLabels;
        vLabels.reserve(m_vRows.size());
        for (const SRow& row : m_vRows)
        {
            // The box keeps more decimals than it shows; the label takes the three it shows.
            const double dPosition = std::round(row.m_pPosition->value() * 1000.0) / 1000.0;
            vLabels.push_back({row.m_pName->text().toStdString(), static_cast<float>(dPosition)});
        }
        // Sorted before the comparison, so typing labels in another order than by position does
        // not by itself count as a change. The rows on screen keep their order.
        SortSeasonLabels(vLabels);
        if (vLabels != record.m_vSeasonLabels)
        {
            // The labels are saved with the model: a change is an undo step, which also marks
            // the document changed.
            if (LumSysApp* pApp = LumSysApp::GetInstance())
                pApp->AddUndoStep(pTree, "season labels", false);
            // Changed only after the undo step was added, so that the step is taken from the old
            // labels.
            record.m_vSeasonLabels = std::move(vLabels);
            pTree->GetModel().SetTimelineData(record);
            // Closed at once: the tab's mark and the undo menu show the change.
            pTree->FinishUndoStep();
            if (LumSysApp* pApp = LumSysApp::GetInstance())
                pApp->RebuildUndoMenu();
        }
    }
    // The season selector, as parent, paints the label names from the model and must be redrawn.
    if (QWidget* pParent = parentWidget())
        pParent->update();
}

void CSeasonLabelDialog::hideEvent(QHideEvent* pEvent)
{
    // Applied before Closed is emitted, so a receiver already finds the new labels in the model.
    ApplyLabels();
    CClickAwayDialog::hideEvent(pEvent);
    emit Closed();
}

void CSeasonLabelDialog::Popup(const QString& title, const QPoint& position)
{
    setWindowTitle(title);
    move(position);
    // The layout is finished before the on-screen correction, which needs the dialog's final size.
    FinishLayout();
    KeepWidgetOnScreen(this);
    showNormal();
    raise();
    activateWindow();
    setFocus();
}
