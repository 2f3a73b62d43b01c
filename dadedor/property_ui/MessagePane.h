#pragma once
// The list of node messages of the selected objects above the property rows: one line per
// distinct message with its kind's icon and, when several nodes reported it, their number.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QtWidgets/QWidget>

class CNode;
class LumPropertyContainer;
class QScrollArea;

// Each distinct message text (kind digit first) of the selection and the nodes that reported
// it: a selected generator brings all its entries, a selected node only the entries it is
// among. Headless.
using NodeMessageMap = std::map<std::string, std::set<CNode*>>;
void CollectNodeMessages(const std::vector<LumPropertyContainer*>& vSelection, NodeMessageMap& mapOut);
// The icon file of a message text's kind; empty for texts that are not shown.
const char* MessageIconFile(const std::string& text);

class CMessagePane : public QWidget
{
    Q_OBJECT

public:
    explicit CMessagePane(QWidget* pParent = nullptr);
    ~CMessagePane() override;

    // Rebuilds the lines: 2 without any message, 1 when an error or warning line was made,
    // else 0.
    int Refill(const std::vector<LumPropertyContainer*>& vSelection);

public slots:
    void LabelClicked();

private:
    QScrollArea* m_pwScrollArea = nullptr;
    QWidget* m_pwMessages = nullptr;
    NodeMessageMap m_mapMessages;
};
