#pragma once
// CAppPreferencesDialog: the preferences dialog of the main window. A tab widget of four pages
// ("General", "Navigation", "Property bar", "Rendering") with one control per preference of
// SAppPreferences, built from one table; each control is named "m_p" followed by its field's
// name without the type prefix ("m_pFlipNormalsOnBacksides"). Ranges follow the preference
// table. OK and Cancel; the dialog changes no record itself. GUI thread.
#include <QtWidgets/QDialog>

#include "dadedor/shell_interface/AppPreferences.h"

class QTabWidget;

class CAppPreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CAppPreferencesDialog(QWidget* pParent = nullptr);

    // Every control from the record: flags as ticks, the display scaling as slider x 1000,
    // the reals in their spin boxes, index-valued fields as combo indices and the texture
    // size as the index of its power of two (512 is 0).
    void SetPreferences(const SAppPreferences& prefs);
    // The record from the controls (the reverse of SetPreferences).
    void GetPreferences(SAppPreferences& prefs) const;

    QTabWidget* Tabs() const { return m_pTabs; }
    // The control of a field ("m_bUseSliders"), or null.
    QWidget* Control(const char* pszField) const;

private:
    QTabWidget* m_pTabs;
};
