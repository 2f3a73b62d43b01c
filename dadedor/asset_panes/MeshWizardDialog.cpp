/*
 * Asks what to do next with a mesh by offering six exclusive radio buttons, four of which have a
 * large picture beneath that selects them. The constructor builds the form, loads the pictures,
 * fills the material combo and connects the signals; ButtonPressed turns a click on a picture into
 * a checked radio button. The dialog carries nothing out itself: GetChoice reads the widgets when
 * asked and returns the choice with a material index.
 */
#include "dadedor/asset_panes/MeshWizardDialog.h"

#include <QtGui/QFont>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/assets/Assets.h"
#include "dadedor/shell/UsageRecords.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The radio buttons all have the dialog as their parent, and Qt makes radio buttons with one
// parent exclusive, so checking one clears the others although they sit in different layouts.
QRadioButton* Radio(QDialog* pDialog, const char* pszName)
{
    auto* pButton = new QRadioButton(pDialog);
    pButton->setObjectName(QString::fromLatin1(pszName));
    return pButton;
}

QPushButton* Picture(QDialog* pDialog, const char* pszName)
{
    auto* pButton = new QPushButton(pDialog);
    pButton->setObjectName(QString::fromLatin1(pszName));
    pButton->setFlat(true);
    pButton->setMinimumSize(210, 210);
    pButton->setIconSize(QSize(200, 200));
    return pButton;
}

// The path ends in a slash so that a file name can be appended directly. Without an application
// object it starts from the working directory, as ./../app_data/MeshWizard/.
std::string WizardFolder()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return (pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".")) + "/../app_data/MeshWizard/";
}

} // namespace

void Ui_MeshWizardDialog::setupUi(QDialog* pDialog)
{
    pDialog->setObjectName(QStringLiteral("MeshWizardDialog"));
    pDialog->resize(440, 625);
    pDialog->setMinimumSize(440, 625);
    verticalLayout = new QVBoxLayout(pDialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(4);
    verticalLayout->setContentsMargins(8, 4, 8, 8);
    label = new QLabel(pDialog);
    label->setObjectName(QStringLiteral("label"));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(40);
    verticalLayout->addWidget(label);
    m_pNothing = Radio(pDialog, "m_pNothing");
    // One button is checked from the start, so an untouched dialog gives CHOICE_NOTHING.
    m_pNothing->setChecked(true);
    verticalLayout->addWidget(m_pNothing);
    verticalLayout->addItem(new QSpacerItem(5, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));
    // The inner layouts are made without a parent; addLayout later hands them to verticalLayout,
    // which then owns them.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(4);
    m_pAssignToMaterial = Radio(pDialog, "m_pAssignToMaterial");
    m_pMaterial = new QComboBox(pDialog);
    m_pMaterial->setObjectName(QStringLiteral("m_pMaterial"));
    horizontalLayout->addWidget(m_pAssignToMaterial);
    horizontalLayout->addWidget(m_pMaterial, 1);
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addItem(new QSpacerItem(5, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(4);
    m_pOff = Radio(pDialog, "m_pOff");
    m_pAround = Radio(pDialog, "m_pAround");
    m_pOffPic = Picture(pDialog, "m_pOffPic");
    m_pAroundPic = Picture(pDialog, "m_pAroundPic");
    m_pScene = Radio(pDialog, "m_pScene");
    m_pProxy = Radio(pDialog, "m_pProxy");
    m_pScenePic = Picture(pDialog, "m_pScenePic");
    m_pProxyPic = Picture(pDialog, "m_pProxyPic");
    gridLayout->addWidget(m_pOff, 0, 0);
    gridLayout->addWidget(m_pAround, 0, 1);
    gridLayout->addWidget(m_pOffPic, 1, 0);
    gridLayout->addWidget(m_pAroundPic, 1, 1);
    // Row 2 holds only the gap between the two pairs, so each radio button sits right above its
    // picture: rows 0 and 1, then 3 and 4.
    gridLayout->addItem(new QSpacerItem(5, 5, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    gridLayout->addWidget(m_pScene, 3, 0);
    gridLayout->addWidget(m_pProxy, 3, 1);
    gridLayout->addWidget(m_pScenePic, 4, 0);
    gridLayout->addWidget(m_pProxyPic, 4, 1);
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(4);
    m_pHelp = new QPushButton(pDialog);
    m_pHelp->setObjectName(QStringLiteral("m_pHelp"));
    m_pOK = new QPushButton(pDialog);
    m_pOK->setObjectName(QStringLiteral("m_pOK"));
    m_pOK->setDefault(true);
    horizontalLayout_2->addWidget(m_pHelp);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_2->addWidget(m_pOK);
    verticalLayout->addLayout(horizontalLayout_2);
    retranslateUi(pDialog);
}

void Ui_MeshWizardDialog::retranslateUi(QDialog* pDialog)
{
    pDialog->setWindowTitle(QStringLiteral("Mesh Wizard"));
    label->setText(QStringLiteral("What do you want to do with this mesh?"));
    m_pNothing->setText(QStringLiteral("Do nothing additional right now"));
    m_pAssignToMaterial->setText(QStringLiteral("Assign to material"));
    m_pOff->setText(QStringLiteral("Grow things off of it"));
    m_pAround->setText(QStringLiteral("Grow things around it"));
    m_pScene->setText(QStringLiteral("Add it to the scene"));
    m_pProxy->setText(QStringLiteral("Populate a world"));
    m_pHelp->setText(QStringLiteral("Help"));
    m_pOK->setText(QStringLiteral("OK"));
}

CMeshWizardDialog::CMeshWizardDialog(QWidget* pParent, const CAssets* pAssets)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_pUi(new Ui_MeshWizardDialog)
{
    m_pUi->setupUi(this);
    const std::string folder = WizardFolder();
    // A picture added here also needs a branch in ButtonPressed, which tells the buttons apart by
    // their address.
    const std::pair<QPushButton*, const char*> aPictures[] = {{m_pUi->m_pOffPic, "GrowOffOf.png"},
                                                              {m_pUi->m_pAroundPic, "GrowAround.png"},
                                                              {m_pUi->m_pScenePic, "AddToScene.png"},
                                                              {m_pUi->m_pProxyPic, "PopulateTerrain.png"}};
    for (const auto& picture : aPictures)
    {
        picture.first->setIcon(QIcon(QString::fromStdString(folder + picture.second)));
        connect(picture.first, &QPushButton::clicked, this, &CMeshWizardDialog::ButtonPressed);
    }
    connect(m_pUi->m_pHelp, &QPushButton::clicked, this, &CMeshWizardDialog::Help);
    connect(m_pUi->m_pOK, &QPushButton::clicked, this, &QDialog::accept);
    m_pUi->m_pOK->setDefault(true);
    m_pUi->m_pOK->setFocus();
    if (pAssets != nullptr)
    {
        // The item data is the index in the whole material list, not the combo row. With the
        // records Bark, a set and Leaf, the combo shows Bark with data 0 and Leaf with data 2.
        const std::vector<SMaterialAsset>& vMaterials = const_cast<CAssets*>(pAssets)->GetMaterials();
        for (size_t i = 0; i < vMaterials.size(); ++i)
            if (!vMaterials[i].m_bIsGroup)
                m_pUi->m_pMaterial->addItem(QString::fromStdString(vMaterials[i].m_sName), static_cast<int>(i));
    }
    m_pUi->m_pMaterial->setCurrentIndex(m_pUi->m_pMaterial->count() > 0 ? 0 : -1);
    // The toggled signal comes only on a change, so the combo has to start disabled to match its
    // unchecked radio button.
    m_pUi->m_pMaterial->setEnabled(false);
    connect(m_pUi->m_pAssignToMaterial, &QRadioButton::toggled, m_pUi->m_pMaterial, &QComboBox::setEnabled);
    // With no plain material in the list the user cannot pick this choice, so it does not come
    // back without a material to name.
    m_pUi->m_pAssignToMaterial->setEnabled(m_pUi->m_pMaterial->count() > 0);
    resize(minimumSize());
    // The event is reported when the dialog is made, whatever the user then answers.
    ReportAnalyticsEvent(QStringLiteral("wizard"), QStringLiteral("mesh"), QString());
}

// Only the form struct is deleted by hand; its widgets are children of the dialog and go with it.
CMeshWizardDialog::~CMeshWizardDialog() { delete m_pUi; }

// nMaterial is set for every choice but has a meaning only with CHOICE_ASSIGN_TO_MATERIAL, since 0
// stands both for the first record and for an empty combo. The order of the tests does not matter,
// as the buttons are exclusive.
int CMeshWizardDialog::GetChoice(int& nMaterial) const
{
    const QVariant data = m_pUi->m_pMaterial->currentData();
    nMaterial = data.isValid() ? data.toInt() : 0;
    if (m_pUi->m_pAssignToMaterial->isChecked())
        return CHOICE_ASSIGN_TO_MATERIAL;
    if (m_pUi->m_pOff->isChecked())
        return CHOICE_GROW_OFF;
    if (m_pUi->m_pAround->isChecked())
        return CHOICE_GROW_AROUND;
    if (m_pUi->m_pScene->isChecked())
        return CHOICE_ADD_TO_SCENE;
    if (m_pUi->m_pProxy->isChecked())
        return CHOICE_POPULATE_WORLD;
    return CHOICE_NOTHING;
}

void CMeshWizardDialog::ButtonPressed()
{
    // sender() is null unless a signal called this slot; in that case no radio button changes and
    // only the focus moves.
    QObject* pSender = sender();
    if (pSender == m_pUi->m_pOffPic)
        m_pUi->m_pOff->setChecked(true);
    else if (pSender == m_pUi->m_pAroundPic)
        m_pUi->m_pAround->setChecked(true);
    else if (pSender == m_pUi->m_pScenePic)
        m_pUi->m_pScene->setChecked(true);
    else if (pSender == m_pUi->m_pProxyPic)
        m_pUi->m_pProxy->setChecked(true);
    // The click gave the focus to the picture; moving it back to OK lets the keyboard accept the
    // choice at once.
    m_pUi->m_pOK->setFocus();
}

void CMeshWizardDialog::Help() {}
