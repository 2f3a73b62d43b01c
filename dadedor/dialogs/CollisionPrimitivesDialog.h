#pragma once
// The "Generate Collision Primitives" dialog: the model's collision-generation settings (branch
// capsules, and spheres around leaves, mesh forces and zones). It edits a copy; Settings() gives
// the values shown. GUI thread only.
#include <QtWidgets/QDialog>

#include "dadedor/document/TreeDocument.h"

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

class CollisionPrimitivesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CollisionPrimitivesDialog(const SCollisionDialogSettings& settings, QWidget* pParent = nullptr);

    SCollisionDialogSettings Settings() const;

private:
    void UpdateEnabled();

    SCollisionDialogSettings m_sSettings;
    double m_dShownEncompass = 0.0, m_dShownLeafEncompass = 0.0;
    QCheckBox* m_pwClearExisting = nullptr;
    QCheckBox* m_pwCapsules = nullptr;
    QSpinBox* m_pwBranchCapsules = nullptr;
    QDoubleSpinBox* m_pwEncompass = nullptr;
    QCheckBox* m_pwSpheres = nullptr;
    QSpinBox* m_pwLeafSpheres = nullptr;
    QDoubleSpinBox* m_pwLeafEncompass = nullptr;
    QCheckBox* m_pwSphereLeaves = nullptr;
    QCheckBox* m_pwSphereForces = nullptr;
    QCheckBox* m_pwSphereZones = nullptr;
};
