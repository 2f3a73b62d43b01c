/*
 * Builds the header row the asset panes share: a drag button, a name list with its add buttons,
 * and a copy/paste button above a separating line. setupUi has to run first, since the other two
 * functions work on the widgets it creates. BuildCopyPasteMenu then hangs the menu on the
 * copy/paste button and hands its actions back to the pane, and SetHeaderIcons replaces two of the
 * icons.
 */
#include "dadedor/asset_panes/AssetPaneHeader.h"

#include <QtWidgets/QAction>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/property_ui/NoWheelComboBox.h"

// The ":/ASSET_..." icons live in the window layer's static library: register them once.
static void InitAssetPaneIcons()
{
    // Stands in a plain function outside any namespace because Qt's macro declares an external
    // function and fails to link from inside one.
    Q_INIT_RESOURCE(AssetPaneIcons);
}

void SAssetPaneHeader::setupUi(QWidget* pContents, QVBoxLayout* pLayout, bool bAddSpecial, bool bSpacerAboveLine)
{
    // The comma expression calls the function for its effect and yields true; being a static
    // local, it runs only for the first header built, before any icon is asked for.
    static const bool s_bIcons = (InitAssetPaneIcons(), true);
    (void)s_bIcons;
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(4);
    m_pwDrag = new QPushButton(pContents);
    m_pwDrag->setObjectName(QStringLiteral("m_pwDrag"));
    m_pwDrag->setFixedSize(42, 40);
    m_pwDrag->setCursor(Qt::OpenHandCursor);
    m_pwDrag->setIcon(QIcon(QStringLiteral(":/ASSET_DRAG")));
    m_pwDrag->setIconSize(QSize(32, 32));
    horizontalLayout->addWidget(m_pwDrag);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(3);
    m_pwNameCombo = new CNoWheelComboBox(pContents);
    m_pwNameCombo->setObjectName(QStringLiteral("m_pwNameCombo"));
    m_pwNameCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pwNameCombo->setMaximumHeight(21);
    horizontalLayout_3->addWidget(m_pwNameCombo, 1);
    m_pwAddRemove = new QPushButton(pContents);
    m_pwAddRemove->setObjectName(QStringLiteral("m_pwAddRemove"));
    m_pwAddRemove->setText(QStringLiteral("+/-"));
    m_pwAddRemove->setMinimumSize(20, 23);
    m_pwAddRemove->setMaximumSize(25, 23);
    horizontalLayout_3->addWidget(m_pwAddRemove);
    // Without the special button a spacer of the same 25 pixel width takes its place, so the
    // copy/paste button lines up across panes. m_pwAddSpecial is not assigned in that case.
    if (bAddSpecial)
    {
        m_pwAddSpecial = new QPushButton(pContents);
        m_pwAddSpecial->setObjectName(QStringLiteral("m_pwAddSpecial"));
        m_pwAddSpecial->setFixedSize(25, 23);
        m_pwAddSpecial->setIcon(QIcon(QStringLiteral(":/ASSET_ADD_SPECIAL")));
        horizontalLayout_3->addWidget(m_pwAddSpecial);
    }
    else
        horizontalLayout_3->addItem(new QSpacerItem(25, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_pwCopyPaste = new QToolButton(pContents);
    m_pwCopyPaste->setObjectName(QStringLiteral("m_pwCopyPaste"));
    m_pwCopyPaste->setFixedSize(25, 23);
    m_pwCopyPaste->setPopupMode(QToolButton::InstantPopup);
    m_pwCopyPaste->setIcon(QIcon(QStringLiteral(":/ASSET_COPY_PASTE")));
    m_pwCopyPaste->setToolTip(QStringLiteral("Copy/Paste menu."));
    horizontalLayout_3->addWidget(m_pwCopyPaste);
    verticalLayout->addLayout(horizontalLayout_3);
    // The spacer takes up spare height and so pushes the line to the bottom of the row.
    if (bSpacerAboveLine)
        verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    line = new QFrame(pContents);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);
    horizontalLayout->addLayout(verticalLayout);
    pLayout->addLayout(horizontalLayout);
}

// The menu belongs to the button, which setMenu alone would not arrange, while the actions belong
// to the pane.
QList<QAction*> BuildCopyPasteMenu(QDockWidget* pPane, QToolButton* pButton)
{
    auto* pMenu = new QMenu(pButton);
    QList<QAction*> vActions;
    const char* const apszTexts[] = {"Copy", "Paste", "Duplicate"};
    for (int i = 0; i < 3; ++i)
    {
        auto* pAction = new QAction(QString::fromLatin1(apszTexts[i]), pPane);
        // The number equals the action's place in the returned list, so entry 1 is "Paste" both by
        // index and by data.
        pAction->setData(i);
        pMenu->addAction(pAction);
        vActions.append(pAction);
    }
    pButton->setMenu(pMenu);
    return vActions;
}

void SetHeaderIcons(SAssetPaneHeader& header)
{
    header.m_pwDrag->setIcon(AssetBarIcon("drag.png"));
    header.m_pwCopyPaste->setIcon(AssetBarIcon("copy_paste.png"));
}
