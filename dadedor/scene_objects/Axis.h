#pragma once
// CAxis: the world-axis indicator of a model, drawn by the 3D views as a small labelled X, Y,
// Z triad in a corner of each pane (AxisDraw.cpp, with the display system). It has no
// properties and an empty bounding box, and never counts in the scene bounds. Also two small
// helpers several subsystems share. GUI thread.
#include <string>

#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumVector.h"

class CTreeModel;

class CAxis : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    explicit CAxis(CTreeModel* pModel);
    ~CAxis() override;
    // The fixed type identifier 0x8f4a48d1 0x47269a45 0x3cedd6af 0xc3221014.
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Axis"; }
    bool IsIncludedInBounds() const override { return false; }
    bool Supports3dRendering() const override { return true; }
    bool IsDrawnFirst() const override { return true; }
    // The triad in the pane's corner through the installed draw hook (pass 0, never picked);
    // nothing without a hook.
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
    using DrawHook = void (*)(CAxis& axis, const SViewParameters* pView, int nPass);
    static void SetDrawHook(DrawHook pDraw);

private:
    CTreeModel* m_pTreeModel = nullptr;
};

// Strict lexicographic order of points: x, then y, then z.
bool LessXYZ(const LumVector3& a, const LumVector3& b);
// Packs a direction (components in -1 .. 1) into one float: x in the integer part (0 .. 100),
// y (times 0.99) in the first two decimals and z (times 0.99) in the next two.
float PackUnitVector(const LumVector3& v);

// Installs the GL drawing of every axis (the GL layer; called once at start-up).
void InstallAxisDrawing();
