/*
 * Passes the drawing of the axis object on to one shared hook, and supplies a point ordering and a
 * direction packer as free functions.
 */
#include "dadedor/scene_objects/Axis.h"

#include <cmath>

CAxis::CAxis(CTreeModel* pModel) : m_pTreeModel(pModel)
{
    LumBase::SetName("Axis");
    LumBoundingBox box;
    // Minimum above maximum marks the box as empty.
    box.m_vecMin = {1.0f, 1.0f, 1.0f};
    box.m_vecMax = {-1.0f, -1.0f, -1.0f};
    SetBoundingBox(box);
}

CAxis::~CAxis() = default;

namespace {
CAxis::DrawHook s_pAxisDrawHook = nullptr;
}

void CAxis::SetDrawHook(DrawHook pDraw) { s_pAxisDrawHook = pDraw; }

void CAxis::Render(int /*nValue*/, bool bPickMode, const SViewParameters* pView, int nPass)
{
    // The base would draw the framework's placeholder box at the origin.
    if (bPickMode || nPass != 0 || s_pAxisDrawHook == nullptr)
        return;
    s_pAxisDrawHook(*this, pView, nPass);
}

LumTypeId CAxis::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x8f4a48d1u;
    id.m_auiWords[1] = 0x47269a45u;
    id.m_auiWords[2] = 0x3cedd6afu;
    id.m_auiWords[3] = 0xc3221014u;
    return id;
}

bool LessXYZ(const LumVector3& a, const LumVector3& b)
{
    if (a.x < b.x)
        return true;
    if (a.x > b.x)
        return false;
    if (a.y < b.y)
        return true;
    if (b.y < a.y)
        return false;
    // Equal points compare false both ways, as sorting requires.
    return a.z < b.z;
}

float PackUnitVector(const LumVector3& v)
{
    // The factor 0.99 keeps y and z below a full 1.00, so neither carries into the digits before
    // it. For (0,0,1) the parts are 0.50, 50 and 0.0099, giving 50.5099.
    const float a = std::floor(((0.99f * v.y + 1.0f) * 0.5f) * 100.0f) / 100.0f;
    const float b = std::floor(((v.x + 1.0f) * 0.5f) * 100.0f);
    const float c = std::floor(((0.99f * v.z + 1.0f) * 0.5f) * 100.0f) / 10000.0f;
    return (a + b) + c;
}
