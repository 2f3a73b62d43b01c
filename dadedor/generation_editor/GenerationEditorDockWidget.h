#pragma once
// CGenerationEditorDockWidget: the "Generation" dock. CreateEditor makes the process's one
// generation editor and shows it in a display-widget group (tool bar hidden) whose ribbon
// holds the dock's buttons; UpdateToolbar keeps their states in step with the current tree
// window. The editor is owned by the group's GL widget and lives as long as the dock. GUI
// thread only.
#include <QtOpenGL/QGLFormat>
#include <QtWidgets/QDockWidget>

class CDisplaySystemGroupWidget;
class CGenerationEditor;
class QGLWidget;
class QPushButton;

class CGenerationEditorDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit CGenerationEditorDockWidget(QWidget* pParent);

    // Once: the editor, its GL view (format and share widget as every view of the program;
    // the defaults serve a dock on its own), the ribbon and the button states.
    void CreateEditor(const QGLFormat& format = QGLFormat::defaultFormat(), const QGLWidget* pShareWidget = nullptr);
    // "Add", "Actions", "Randomize" and "Simplify" are enabled exactly with a current tree
    // window; "Upgrade" shows with legacy generators and is enabled with a selected one.
    void UpdateToolbar();

    CGenerationEditor* GetEditor() const { return m_pEditor; }
    CDisplaySystemGroupWidget* GetDisplayWidget() const { return m_pDisplayWidget; }

public slots:
    void slotZoomAll();
    void slotRename();
    void slotArrange();
    void slotRandomize();
    void slotReset();
    void slotAdd();
    void slotTarget();
    void slotLock();
    void slotDelete();
    void slotToggleVisibility();
    // The orientation menu: "Portrait", "Landscape", "Automatic"; the choice is stored in the
    // settings and the next frame fits the view.
    void SlotWindowLayout();
    void SlotSimplify();
    // The selection's context menu, or the background menu with nothing selected.
    void SlotActions();
    void SlotUpgrade();

private:
    void BuildToolbar(QWidget* pRibbon);
    QPushButton* AddButton(QWidget* pRibbon, const QString& text, const QString& icon, const QString& tip);

    CGenerationEditor* m_pEditor = nullptr;
    CDisplaySystemGroupWidget* m_pDisplayWidget = nullptr;
    QPushButton* m_pwAdd = nullptr;
    QPushButton* m_pwActions = nullptr;
    QPushButton* m_pwRandomize = nullptr;
    QPushButton* m_pwSimplify = nullptr;
    QPushButton* m_pwUpgrade = nullptr;
};
