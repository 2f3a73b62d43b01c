#pragma once
// Answers the modal dialogs of widget tests as a user would: a timer waits for the next file
// dialog (or message box, or any modal widget), records what it showed and then types a path
// and accepts it, picks a button or rejects it. The timer polls every 20 ms and gives up after
// 20 s, so a test that expects a dialog that never comes fails instead of hanging.
#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include "tests/support/GuiTestSupport.h"

// What a file dialog showed when it was answered.
struct SFileDialogSeen
{
    bool m_bShown = false;
    QString m_sCaption;
    QString m_sSelectedFilter;
    QStringList m_vSelectedFiles;  // what the dialog proposed before the answer
    QString m_sDirectory;
    QString m_sFileName;  // the name field before the answer
};

// Calls fnAnswer with the next visible top-level widget of type T, once; with fnReady, only
// once fnReady says the widget is in the state the answer needs (a progress window past its
// first step, say), which on a loaded machine may take longer than on a quick one.
template <typename T>
void AnswerNextModal(std::function<void(T*)> fnAnswer, std::function<bool(T*)> fnReady = nullptr)
{
    auto* pTimer = new QTimer(qApp);
    pTimer->setObjectName(QString::fromLatin1(PendingAnswerName()));
    auto nTicks = std::make_shared<int>(0);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, nTicks, fnAnswer, fnReady] {
        for (QWidget* pWidget : QApplication::topLevelWidgets())
        {
            T* pDialog = qobject_cast<T*>(pWidget);
            if (pDialog != nullptr && pDialog->isVisible() && (!fnReady || fnReady(pDialog)))
            {
                pTimer->stop();
                pTimer->deleteLater();
                fnAnswer(pDialog);
                return;
            }
        }
        if (++*nTicks > 1000)
        {
            pTimer->stop();
            pTimer->deleteLater();
        }
    });
    pTimer->start(20);
}

// Closes the next popup (a context menu's exec, say) once it shows and sets *pSeen (may be null)
// to whether it was a T. It watches for the popup's show event rather than polling for the
// active popup: on a display shared with other tests a popup can close again before a poll
// sees it, and the show event comes whatever the display does next.
template <typename T = QWidget>
void CloseNextPopup(bool* pSeen)
{
    class CPopupCloser : public QObject
    {
    public:
        explicit CPopupCloser(bool* pSeen) : QObject(qApp), m_pSeen(pSeen)
        {
            setObjectName(QString::fromLatin1(PendingAnswerName()));
            qApp->installEventFilter(this);
        }
        bool eventFilter(QObject* pObject, QEvent* pEvent) override
        {
            auto* pWidget = qobject_cast<QWidget*>(pObject);
            if (m_bDone || pEvent->type() != QEvent::Show || pWidget == nullptr || pWidget->windowType() != Qt::Popup)
                return false;
            m_bDone = true;
            if (m_pSeen != nullptr)
                *m_pSeen = qobject_cast<T*>(pWidget) != nullptr;
            QTimer::singleShot(0, pWidget, [pWidget] { pWidget->close(); });
            deleteLater();
            return false;
        }
    private:
        bool* m_pSeen;
        bool m_bDone = false;
    };
    new CPopupCloser(pSeen);
}

// The next file dialog: records it into pSeen (may be null), selects sFilter when not empty,
// then accepts path, or rejects it when path is empty.
inline void AnswerFileDialog(const QString& path, SFileDialogSeen* pSeen = nullptr, const QString& filter = QString())
{
    AnswerNextModal<QFileDialog>([path, pSeen, filter](QFileDialog* pDialog) {
        if (pSeen != nullptr)
        {
            pSeen->m_bShown = true;
            pSeen->m_sCaption = pDialog->windowTitle();
            pSeen->m_sSelectedFilter = pDialog->selectedNameFilter();
            pSeen->m_vSelectedFiles = pDialog->selectedFiles();
            pSeen->m_sDirectory = pDialog->directory().absolutePath();
            if (auto* pName = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                pSeen->m_sFileName = pName->text();
        }
        if (path.isEmpty())
        {
            pDialog->reject();
            return;
        }
        if (!filter.isEmpty())
            pDialog->selectNameFilter(filter);
        pDialog->selectFile(path);
        // The dialog applies its first selection once its folder has loaded, which may come
        // after the answer: type the name as well, so the answer wins.
        if (auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            pEdit->setText(QFileInfo(path).isAbsolute() && QFileInfo(path).absolutePath() == pDialog->directory().absolutePath()
                               ? QFileInfo(path).fileName()
                               : path);
        static_cast<QDialog*>(pDialog)->accept();  // QFileDialog::accept checks the name
    });
}

// What a message box showed when it was answered.
struct SMessageBoxSeen
{
    QString m_sTitle;
    QString m_sText;
    QStringList m_vButtons;
};

// The next message boxes, one after the other: each presses the button with the text given,
// or Escape for an empty text. pSeen (may be null) receives what each box showed.
inline void AnswerMessageBoxes(QStringList buttons, std::vector<SMessageBoxSeen>* pSeen = nullptr)
{
    if (buttons.isEmpty())
        return;
    const QString button = buttons.takeFirst();
    AnswerNextModal<QMessageBox>([button, buttons, pSeen](QMessageBox* pBox) {
        if (pSeen != nullptr)
        {
            SMessageBoxSeen seen{pBox->windowTitle(), pBox->text(), {}};
            for (QAbstractButton* pButton : pBox->buttons())
                seen.m_vButtons.append(pButton->text());
            pSeen->push_back(seen);
        }
        QAbstractButton* pPress = nullptr;
        for (QAbstractButton* pButton : pBox->buttons())
            if (!button.isEmpty() && pButton->text() == button)
                pPress = pButton;
        if (pPress != nullptr)
            pPress->click();
        else if (button.isEmpty())
            QTest::keyClick(pBox, Qt::Key_Escape);
        else
            pBox->reject();
        // The box is gone now; the next answer waits for the next box.
        AnswerMessageBoxes(buttons, pSeen);
    });
}
