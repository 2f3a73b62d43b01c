#pragma once
// The display object that generators and links derive from: it takes part in the scene graph
// and carries properties, but draws nothing and does not count in the scene bounds.
#include <memory>

#include "lumcommon_source/LumDisplayObject.h"

class LumInput : public LumDisplayObject
{
public:
    LumInput();
    ~LumInput() override;

    // (1, 0.5, 0.5, 1).
    LumColorRGBA GetIconColor() const override;
    // False: input objects stay out of scene bounds and zoom-to-fit.
    bool IsIncludedInBounds() const override;
    // Nothing is drawn.
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
    void RenderBoundingBox(int nValue, bool bPickMode) override;
    void RenderIcon() override;
    // 2 (input objects) instead of 4.
    int GetObjectCategory() const override;

    // --- operation added here ---
    // A hook for derived classes; nothing happens here.
    virtual void OnInputHook();

    // The icon rectangle the object keeps: (0, 0) to (60, 10).
    const LumRect& GetInputRect() const;

private:
    struct LumInputDef;
    std::unique_ptr<LumInputDef> m_pInputDef;
};
