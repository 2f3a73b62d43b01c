/*
 * Gathers the messages of the selected objects and shows them as a column of icon, text and count.
 * Refill drives it all: it deletes the old lines, has CollectNodeMessages fill m_mapMessages, then
 * builds a line for each entry worth showing. The first character of a message is its kind, which
 * selects the icon, decides whether the message is shown and sets the result. It is cut off before
 * display.
 */
#include "dadedor/property_ui/MessagePane.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "lumcommon_source/LumSysApp.h"

void CollectNodeMessages(const std::vector<LumPropertyContainer*>& vSelection, NodeMessageMap& mapOut)
{
    mapOut.clear();
    for (LumPropertyContainer* pObject : vSelection)
    {
        // A node is looked for only when the object is no generator. pNode therefore also tells
        // the loop below whether to filter the entries by node.
        CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
        CNode* pNode = pGenerator == nullptr ? dynamic_cast<CNode*>(pObject) : nullptr;
        if (pNode != nullptr)
            pGenerator = pNode->GetGenerator();
        // Skips objects of other kinds and nodes that have no generator.
        if (pGenerator == nullptr)
            continue;
        for (const SNodeMessageEntry& entry : pGenerator->m_cMessages.GetEntries())
        {
            if (entry.m_pszMessage == nullptr)
                continue;
            // Keyed by content, so equal texts from different generators share one entry and their
            // node sets merge.
            const std::string text = entry.m_pszMessage;
            if (pNode != nullptr)
            {
                // Tested before mapOut is indexed, because operator[] would create an entry for a
                // message this node never reported.
                if (entry.m_setNodes.count(pNode) != 0)
                    mapOut[text].insert(pNode);
            }
            else
            {
                mapOut[text].insert(entry.m_setNodes.begin(), entry.m_setNodes.end());
            }
        }
    }
}

const char* MessageIconFile(const std::string& text)
{
    // Empty text is mapped to '\0', which takes the default branch.
    switch (text.empty() ? '\0' : text[0])
    {
    case '0': return "error.png";
    case '1': return "warning.png";
    case '3': return "";
    default: return "Note.png";
    }
}

CMessagePane::CMessagePane(QWidget* pParent) : QWidget(pParent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CMessagePane"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 300);
    setMinimumSize(0, 100);
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setObjectName(QStringLiteral("horizontalLayout"));
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pwScrollArea = new QScrollArea(this);
    m_pwScrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_pwScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pwScrollArea->setWidgetResizable(true);
    auto* pContents = new QWidget();
    pContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    pContents->setGeometry(0, 0, 398, 298);
    auto* pContentsLayout = new QVBoxLayout(pContents);
    pContentsLayout->setObjectName(QStringLiteral("verticalLayout"));
    pContentsLayout->setSpacing(0);
    pContentsLayout->setContentsMargins(0, 0, 0, 0);
    m_pwMessages = new QWidget(pContents);
    m_pwMessages->setObjectName(QStringLiteral("m_pMessages"));
    pContentsLayout->addWidget(m_pwMessages);
    // The scroll area takes ownership of pContents, which was created without a parent.
    m_pwScrollArea->setWidget(pContents);
    pLayout->addWidget(m_pwScrollArea);
}

CMessagePane::~CMessagePane() = default;

void CMessagePane::LabelClicked()
{
}

int CMessagePane::Refill(const std::vector<LumPropertyContainer*>& vSelection)
{
    // The cast holds because this method itself installs the layout, on its first run.
    auto* pLayout = static_cast<QVBoxLayout*>(m_pwMessages->layout());
    if (pLayout == nullptr)
    {
        pLayout = new QVBoxLayout(m_pwMessages);
        pLayout->setContentsMargins(4, 4, 4, 4);
        pLayout->setSpacing(4);
    }
    while (QLayoutItem* pItem = pLayout->takeAt(0))
    {
        // The trailing spacer has no widget, and deleting null does nothing. Deleting a line's
        // widget also deletes the labels inside it.
        delete pItem->widget();
        delete pItem;
    }
    CollectNodeMessages(vSelection, m_mapMessages);

    LumSysApp* pApp = LumSysApp::GetInstance();
    const QString folder =
        QString::fromStdString((pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) +
                               "/../app_data/Property Bar/");
    int nResult = 0;
    // The map is sorted by text and the kind comes first, so '0' lines stand above '1' lines.
    for (const auto& entry : m_mapMessages)
    {
        const std::string& text = entry.first;
        // A text that is only its kind digit has nothing to show.
        if (text.size() <= 1 || text[0] == '3')
            continue;
        auto* pLine = new QWidget(m_pwMessages);
        auto* pLineLayout = new QHBoxLayout(pLine);
        pLineLayout->setSpacing(2);
        pLineLayout->setContentsMargins(0, 0, 0, 0);
        auto* pIcon = new QLabel(pLine);
        pIcon->setObjectName(QStringLiteral("MessageIcon"));
        pIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const QPixmap icon(folder + QString::fromUtf8(MessageIconFile(text)));
        // If the image cannot be loaded the label stays without a picture, and the line still
        // appears.
        if (!icon.isNull())
            pIcon->setPixmap(icon.scaledToHeight(32, Qt::SmoothTransformation));
        auto* pMessage = new QWidget(pLine);
        pMessage->setObjectName(QStringLiteral("Message"));
        auto* pMessageLayout = new QHBoxLayout(pMessage);
        pMessageLayout->setContentsMargins(8, 4, 8, 4);
        pMessageLayout->setSpacing(4);
        pMessageLayout->setAlignment(Qt::AlignCenter);
        // "1Too dense" is shown as "Too dense".
        auto* pText = new QLabel(QString::fromStdString(text.substr(1)), pMessage);
        pText->setObjectName(QStringLiteral("MessageText"));
        pText->setWordWrap(true);
        pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Zero is possible, since a generator's entry is taken over even with no nodes; neither
        // zero nor one is displayed.
        const size_t nNodes = entry.second.size();
        auto* pCount = new QLabel(nNodes > 1 ? QString::number(nNodes) : QString(), pMessage);
        pCount->setObjectName(QStringLiteral("MessageCount"));
        pCount->setAlignment(Qt::AlignRight | Qt::AlignTop);
        pCount->setMinimumWidth(20);
        pMessageLayout->addWidget(pText, 1);
        pMessageLayout->addWidget(pCount, 0);
        pLineLayout->addWidget(pIcon, 0);
        pLineLayout->addWidget(pMessage, 1);
        pLayout->addWidget(pLine);
        if (text[0] == '0' || text[0] == '1')
            nResult = 1;
    }
    // Looks at the map and not at the lines made: if only kind '3' texts were found, the pane
    // stays blank and the result is 0.
    if (m_mapMessages.empty())
    {
        auto* pNone = new QLabel(QStringLiteral("No messages"), m_pwMessages);
        pNone->setObjectName(QStringLiteral("NoMessages"));
        pLayout->addWidget(pNone);
        nResult = 2;
    }
    // Takes up the spare height so that the lines stay together at the top.
    pLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
    return nResult;
}
