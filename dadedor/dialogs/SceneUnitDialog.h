#pragma once
// "Scene unit conversion": the user names the unit the scene was built in and the unit it should
// be in; the window scales the scene by the ratio of the two. The unit table and the factor are
// plain values (tested as a table); the dialog only shows them. GUI thread only.
#include <vector>

#include <QtWidgets/QDialog>

class QComboBox;
class QLabel;

struct SSceneUnit
{
    const char* m_pszName;
    double m_dMetres;  // one unit in metres
};

// Millimetres, centimetres, metres, kilometres, inches, feet, yards (in this order).
const std::vector<SSceneUnit>& SceneUnits();
// The factor that turns lengths in unit nFrom into lengths in unit nTo; 1 for an index outside
// the table.
double SceneUnitFactor(int nFrom, int nTo);

class CSceneUnitDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CSceneUnitDialog(QWidget* pParent = nullptr);

    int FromUnit() const;
    int ToUnit() const;
    double Factor() const { return SceneUnitFactor(FromUnit(), ToUnit()); }

private:
    void ShowFactor();

    QComboBox* m_pFrom = nullptr;
    QComboBox* m_pTo = nullptr;
    QLabel* m_pFactor = nullptr;
};
