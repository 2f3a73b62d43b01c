/*
 * Stores a sphere or capsule as a few properties plus the object's translation and rotation.
 * SetFromPoints turns end points into that form and GetShape turns it back; both take the
 * translation as the start and the third matrix row as the capsule's axis, so they must change
 * together. Update keeps the bounding box and the height property in line with the chosen type.
 */
#include "dadedor/scene_objects/CollisionObject.h"

#include <cmath>

#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

CCollisionObject::CCollisionObject(CTreeModel* pModel) : m_pTreeModel(pModel)
{
    m_pType = CreateProperty("Collision object:Type", LUM_PROPERTY_INTEGER, true);
    m_pRadius = CreateProperty("Collision object:Radius", LUM_PROPERTY_REAL, true);
    m_pHeight = CreateProperty("Collision object:Height", LUM_PROPERTY_REAL, true);
    m_pUserData = CreateProperty("Collision object:User data", LUM_PROPERTY_STRING, true);
    CreateTransformProperties(true, true, false);
    if (m_pType != nullptr)
    {
        // IsCapsule, Update and SetFromPoints all rely on 0 for a sphere and 1 for a capsule.
        m_pType->SetOptions({"Sphere", "Capsule"}, {0, 1});
        m_pType->SetInt(0);
    }
    if (m_pHeight != nullptr)
    {
        // The upper bound is the largest float, so in effect only the lower bound limits the
        // height.
        m_pHeight->SetClampFloat(0.1f, 3.4028235e38f);
        m_pHeight->SetFloat(10.0);
    }
    if (m_pRadius != nullptr)
        m_pRadius->SetFloat(5.0);
}

CCollisionObject::~CCollisionObject() = default;

LumTypeId CCollisionObject::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x46fd4ed5u;
    id.m_auiWords[1] = 0x4fb3642fu;
    id.m_auiWords[2] = 0x0f394484u;
    id.m_auiWords[3] = 0x66d4be96u;
    return id;
}

void CCollisionObject::SetSelected(bool bSelected)
{
    LumDisplayObject::SetSelected(bSelected);
    // Deselecting does not hide the object again.
    if (bSelected)
        SetHidden(false);
}

bool CCollisionObject::IsCapsule()
{
    return m_pType != nullptr && m_pType->GetInt() == 1;
}

void CCollisionObject::Update()
{
    LumDisplayObject::Update();
    const bool bCapsule = m_pType != nullptr && m_pType->GetRawValue().m_nInt == 1;
    if ((m_pType != nullptr && m_pType->IsChanged()) || (m_pRadius != nullptr && m_pRadius->IsChanged()) ||
        (m_pHeight != nullptr && m_pHeight->IsChanged()))
    {
        const float r = m_pRadius != nullptr ? m_pRadius->GetRawValue().m_fReal : 0.0f;
        LumBoundingBox box;
        box.m_vecMin = {-r, -r, -r};
        box.m_vecMax = {r, r, r};
        // The position is the centre of the lower cap, so the box grows only upwards: radius 5 and
        // height 10 give Z from -5 to 15.
        if (bCapsule && m_pHeight != nullptr)
            box.m_vecMax.z += m_pHeight->GetRawValue().m_fReal;
        if (box.m_vecMin.z > box.m_vecMax.z)
            std::swap(box.m_vecMin.z, box.m_vecMax.z);
        SetBoundingBox(box);
    }
    if (m_pHeight != nullptr)
        m_pHeight->SetEnabled(bCapsule);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CCollisionObject::SetFromPoints(const LumVector3& A, float fRadius, bool bCapsule, const LumVector3& B)
{
    if (m_pRadius != nullptr)
        m_pRadius->SetFloat(fRadius);
    if (m_pType != nullptr)
        m_pType->SetInt(bCapsule ? 1 : 0);
    LumMatrix3 rows;
    if (bCapsule)
    {
        LumVector3 d = B - A;
        const float fLength = d.Length();
        if (m_pHeight != nullptr)
            m_pHeight->SetFloat(fLength);
        // Equal points leave d at zero instead of dividing by zero; the fallback below then
        // supplies an axis.
        if (fLength != 0.0f)
            d = d * (1.0f / fLength);
        // r0 is d cross X and r1 is d cross r0, which makes a right-handed frame with d as its
        // third row. For d = (0,0,1) they are (0,1,0) and (-1,0,0). Both vanish when d lies along
        // X.
        LumVector3 r0{0.0f, d.z, -d.y};
        LumVector3 r1{-(d.y * d.y + d.z * d.z), d.x * d.y, d.x * d.z};
        // Gram-Schmidt; a row of zero length stays zero.
        r0 = r0.Normalized();
        r1 = (r1 - r0 * r1.Dot(r0)).Normalized();
        LumVector3 r2 = d;
        // The rotation properties need a whole frame: where the capsule's rows are zero (an
        // axis along X, or no axis) any frame whose third row is the axis (Z without one) does.
        if (r2 == LumVector3{})
            r2 = {0.0f, 0.0f, 1.0f};
        if (r0 == LumVector3{} || r1 == LumVector3{})
        {
            // The helper must not be nearly parallel to the axis, or the cross product would
            // vanish, so Y replaces Z for steep axes. An axis along X gives the rows Y, Z, X.
            const LumVector3 helper = std::fabs(r2.z) < 0.9f ? LumVector3{0.0f, 0.0f, 1.0f} : LumVector3{0.0f, 1.0f, 0.0f};
            r0 = helper.Cross(r2).Normalized();
            r1 = r2.Cross(r0).Normalized();
        }
        rows.SetRow(0, r0);
        rows.SetRow(1, r1);
        rows.SetRow(2, r2);
    }
    SLumAxisAngle rotation;
    rows.ToAxisAngle(rotation);
    SetTranslation(A);
    SetRotation(rotation);
}

void CCollisionObject::GetShape(LumVector3& vecPosition, float& fRadius, bool& bCapsule, LumVector3& vecEnd,
                                std::string& userData)
{
    LumMatrix4 matrix;
    if (!GetMatrix(matrix))
        matrix = LumMatrix4();
    vecPosition = matrix.GetTranslation();
    fRadius = m_pRadius != nullptr ? static_cast<float>(m_pRadius->GetFloat()) : 0.0f;
    bCapsule = IsCapsule();
    userData = m_pUserData != nullptr ? m_pUserData->GetString() : std::string();
    if (bCapsule)
    {
        // This is the row SetFromPoints filled with the axis, so position (0,0,0), row (0,0,1) and
        // height 10 end at (0,0,10).
        const LumVector3 z{matrix.At(2, 0), matrix.At(2, 1), matrix.At(2, 2)};
        const float fHeight = m_pHeight != nullptr ? static_cast<float>(m_pHeight->GetFloat()) : 0.0f;
        vecEnd = vecPosition + z * fHeight;
    }
}

void CCollisionObject::Scale(float fFactor)
{
    if (m_pRadius != nullptr)
        m_pRadius->SetFloat(m_pRadius->GetFloat() * fFactor);
    // The height is scaled for spheres too, so a later switch to a capsule finds it in the right
    // size.
    if (m_pHeight != nullptr)
        m_pHeight->SetFloat(m_pHeight->GetFloat() * fFactor);
    // Scaling the translation moves the object towards or away from the origin, in step with a
    // scene scaled about it.
    SetTranslation(GetTranslation() * fFactor);
}
