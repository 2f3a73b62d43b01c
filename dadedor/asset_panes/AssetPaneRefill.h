#pragma once
// What every asset pane's refill does alike: which of its controls are enabled, and its list of
// record names.
#include <initializer_list>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QComboBox>

class QAction;
class QWidget;

// Without a bound library the pane's contents are disabled. With one, every control follows
// whether there are records (bAny) but the buttons of alwaysOn, and the copy, paste and
// duplicate actions (0, 1, 2) follow the records and the clipboard.
void EnablePaneControls(QWidget& contents, bool bBound, bool bAny, std::initializer_list<QWidget*> alwaysOn,
                        const QList<QAction*>& vActions, bool bClipboardFull);

// Refills the name list with the names of the records fnShown keeps (an item's data is its
// record's index) at the list's position nPosition, or the first when that is out of range;
// returns the index of the record now current. At least one record must be shown.
template <typename TRecord, typename TShown>
int RefillNameCombo(QComboBox& combo, const std::vector<TRecord>& vRecords, int nPosition, TShown fnShown)
{
    combo.clear();
    for (size_t i = 0; i < vRecords.size(); ++i)
        if (fnShown(vRecords[i]))
            combo.addItem(QString::fromStdString(vRecords[i].m_sName), static_cast<int>(i));
    if (nPosition < 0 || nPosition >= combo.count())
        nPosition = 0;
    combo.setCurrentIndex(nPosition);
    return combo.itemData(nPosition).toInt();
}

// Every record is shown.
template <typename TRecord>
int RefillNameCombo(QComboBox& combo, const std::vector<TRecord>& vRecords, int nPosition)
{
    return RefillNameCombo(combo, vRecords, nPosition, [](const TRecord&) { return true; });
}
