#pragma once
// CUnwrappedMeshDialog: "Export Unwrapped Mesh", the layout of the textures an export bakes when
// it unwraps texture coordinates: atlas or UDIM tiles, their size, the area to favour, and per
// geometry type, material or generator whether it is stacked or unwrapped and at what scale.
// One dialog per process (GetInstance), parented to the main window; its choices last while the
// program runs, the rows are rebuilt by every SetModel and "Control by" click. GUI thread only.
#include <map>
#include <vector>

#include <QtWidgets/QDialog>

#include "dadedor/tree_geometry/UnwrapControls.h"

class CGenerator;
class CTreeModel;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QSlider;

class CUnwrappedMeshDialog : public QDialog
{
    Q_OBJECT

public:
    // The one dialog, made on first use (parent: the main window when there is one); bRecreate
    // deletes the present one first.
    static CUnwrappedMeshDialog* GetInstance(bool bRecreate = false);

    // Lists the model's (not owned) materials or generators; the first model also moves the
    // size choice for the layout. Rows start at "Stacked" and full scale.
    void SetModel(CTreeModel* pModel);
    // Favour 50, atlas, the size index, control by material; rows rebuilt.
    void ResetForGameExport(int nSizeIndex);

    int GetControlBy() const;
    // Out-of-range rows answer false and 1.0.
    bool IsRowActionSecond(int nRow) const;
    float GetRowScale(int nRow) const;
    // The row recorded for a generator; one not listed gets row 0, which is recorded.
    int GetGeneratorRow(CGenerator* pGenerator);
    bool IsAtlas() const;
    int GetTextureSize() const;
    // The favour slider's position over 100 (0: surface, 1: texture).
    float GetAtlasFavor() const;
    int GetRowCount() const { return static_cast<int>(m_vRows.size()); }
    // The choices as shown, for the export that bakes with them.
    SUnwrapOptions GetOptions() const;

public slots:
    void UpdateType();
    void RefillControls();

private:
    explicit CUnwrappedMeshDialog(QWidget* pParent);

    struct SRow
    {
        QComboBox* m_pAction = nullptr;
        QSlider* m_pScale = nullptr;
    };

    CTreeModel* m_pModel = nullptr;
    std::map<CGenerator*, int> m_mapGeneratorRows;
    std::vector<SRow> m_vRows;
    QHBoxLayout* m_pMainLayout = nullptr;
    QGroupBox* m_pControls = nullptr;
    QRadioButton* m_pTypeAtlas = nullptr;
    QRadioButton* m_pTypeUDIM = nullptr;
    QLabel* m_pSizeLabel = nullptr;
    QComboBox* m_pSize = nullptr;
    QSlider* m_pAtlasFavorSlider = nullptr;
    QRadioButton* m_pControlGeometryType = nullptr;
    QRadioButton* m_pControlMaterial = nullptr;
    QRadioButton* m_pControlGenerator = nullptr;
};
