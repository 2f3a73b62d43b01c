#pragma once
// The "Properties" dock: the properties shared by the selected objects as rows of the
// scrollable toolbox, filter tabs from the first object's property groups, a filter text, the
// message pane above the rows, and a page of big buttons while nothing is selected. The main
// window's idle pass drives it (BuildFilterTabs on a selection change, CollectSharedProperties
// on a full refresh, RefreshToolbox on a light one). GUI thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QtWidgets/QDockWidget>

#include "dadedor/node_core/SylvaformBaseObject.h"

class CMessagePane;
class CScrollableToolbox;
class CStiProperty;
class LumProperty;
class LumPropertyContainer;
class QButtonGroup;
class QGroupBox;
class QSplitter;

class CPropertyBar : public QDockWidget
{
    Q_OBJECT

public:
    explicit CPropertyBar(QWidget* pParent = nullptr);
    ~CPropertyBar() override;

    void CollectSharedProperties();
    CStiProperty* GetOrCreateRow(const std::string& path, LumProperty* pProperty);
    void BuildFilterTabs(const std::vector<LumPropertyContainer*>& vSelection, bool bForce);
    void SetFilterText(const std::string& text);
    void ShowPropertyGroup(const std::string& path);
    void RefreshToolbox();
    // Refills the node messages of the selection after a compute; a warning or error opens the
    // message pane when it is closed.
    void RefreshMessagePane();
    void ShowMessagePane(bool bHide);
    bool HasControlPointSelected() const;
    void SetGroupStacking(bool bOn);
    // Takes out of a selection the objects that no longer exist (undo, redo and deletions
    // remove objects without telling the bar); run before every rebuild.
    void SetSelectionPruner(std::function<void(std::vector<LumPropertyContainer*>&)> fnPrune)
    {
        m_fnPruneSelection = std::move(fnPrune);
    }

    CScrollableToolbox* GetToolbox() const { return m_pwToolbox; }
    CMessagePane* GetMessagePane() const { return m_pwMessagePane; }
    const std::vector<LumPropertyContainer*>& GetSelection() const { return m_vSelectedPlugins; }
    const std::string& GetFilter() const { return m_strFilter; }
    const std::map<std::string, CStiProperty*>& GetRows() const { return m_mapRows; }

public slots:
    void Prefs();
    void VarianceMode(bool bState);
    void FilterChange(QString strText);
    void SlotModeChanged(int nMode);
    void SlotToggleSliders(bool bOn);
    void SlotSimpleVideoTutorials();
    void FilterTabChanged(int iIndex);
    void SlotEditWindowProperties();
    void SlotEditModelProperties();
    void SlotEditWindProperties();
    void SlotEditLightProperties();
    void SlotWindWizard();
    void SlotAO();
    void SlotRandomize();
    void SlotNew();
    void SlotOpen();
    void SlotBrowseSamples();
    void SlotDocumentation();
    void SlotExport();
    void SlotShop();
    void SlotForum();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private slots:
    void BindingsDropped();

private:
    void ScrollToTop();

    // Binding.
    CScrollableToolbox* m_pwToolbox = nullptr;
    std::vector<LumPropertyContainer*> m_vSelectedPlugins;
    std::string m_strTitle = "Properties";
    std::map<std::string, CStiProperty*> m_mapRows;
    std::string m_strFilter;
    std::string m_strShownPath;
    std::vector<SPropertyGroup> m_vPropertyGroups;
    std::string m_strSelectionType;
    std::map<std::string, std::string> m_mapRememberedTabs;
    std::function<void(std::vector<LumPropertyContainer*>&)> m_fnPruneSelection;

    // Widgets.
    QWidget* m_pwSimpleWidget = nullptr;
    QGroupBox* m_pwEditBox = nullptr;
    QGroupBox* m_pwActionsBox = nullptr;
    QWidget* m_pwFilterTabs = nullptr;
    QButtonGroup* m_pFilterButtons = nullptr;
    QSplitter* m_pwInfoSplitter = nullptr;
    CMessagePane* m_pwMessagePane = nullptr;
};
