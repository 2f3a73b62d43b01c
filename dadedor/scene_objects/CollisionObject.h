#pragma once
// CCollisionObject: a collision sphere or capsule of the model, placed by the user or made by
// the model's collision-primitive generation; listed in the real-time collision list, handed
// to exports and scaled with the scene. A capsule runs from the position along the object's
// local Z axis for "Collision object:Height" units. It draws nothing in the 3D views.
// GUI thread only.
#include <string>

#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumVector.h"

class CTreeModel;

class CCollisionObject : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // The type, radius, height and user-data properties, then translation and rotation.
    explicit CCollisionObject(CTreeModel* pModel);
    ~CCollisionObject() override;

    // The fixed type identifier 0x46fd4ed5 0x4fb3642f 0x0f394484 0x66d4be96.
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Collision"; }
    void ReleaseGraphics() override {}
    // Selecting also shows the object.
    void SetSelected(bool bSelected) override;
    // The bounding box follows the shape; "Collision object:Height" is enabled for capsules.
    void Update() override;
    bool Supports3dRendering() const override { return true; }
    void Render(int, bool, const SViewParameters*, int) override {}
    void RenderBoundingBox(int, bool) override {}

    // A sphere at A, or a capsule from A to B (two equal points give a capsule of the
    // smallest height and zero direction), of the radius.
    void SetFromPoints(const LumVector3& A, float fRadius, bool bCapsule, const LumVector3& B);
    // Position, radius, capsule flag, the capsule's end (untouched for a sphere) and user data.
    void GetShape(LumVector3& vecPosition, float& fRadius, bool& bCapsule, LumVector3& vecEnd,
                  std::string& userData);
    // Radius, height and position times the factor.
    void Scale(float fFactor);
    bool IsCapsule();

private:
    CTreeModel* m_pTreeModel = nullptr;
    LumProperty* m_pType = nullptr;
    LumProperty* m_pRadius = nullptr;
    LumProperty* m_pHeight = nullptr;
    LumProperty* m_pUserData = nullptr;
};
