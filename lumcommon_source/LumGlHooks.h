#pragma once
// The few places where GL-free code hands work to the GL layer: the default drawing of display
// objects and a handful of GL calls the model and the asset library make. lumcommon_gl installs
// the implementation once at start-up (LumInstallGlHooks, before any view exists); until then, as
// in unit tests, every call does nothing and UnbindProgram answers false. Called on the GUI
// thread only.
#include <cstdint>
#include <string>

class LumDisplayObject;
struct SViewParameters;

class LumGlHooks
{
public:
    virtual ~LumGlHooks() = default;

    // The installed hooks, or a set that does nothing. Never null.
    static LumGlHooks& Get();
    // Installs the hooks (not owned; they live for the process). Null puts the neutral set back.
    static void Install(LumGlHooks* pHooks);

    // The display object's own drawing (see LumDisplayObject::Render, RenderBoundingBox, RenderIcon).
    virtual void RenderDisplayObject(LumDisplayObject& object, int nValue, bool bPickMode,
                                     const SViewParameters* pView, int nPass) {}
    virtual void RenderBoundingBox(LumDisplayObject& object, int nValue, bool bPickMode) {}
    virtual void RenderIcon(LumDisplayObject& object) {}

    // Unbinds the current shader program; false when GL is not initialised (no context yet or
    // batch mode), which callers take as "no GL here".
    virtual bool UnbindProgram() { return false; }
    // Deletes the texture name with the shared context made current (glFinish after it when
    // bFinish). Nothing for name 0.
    virtual void DeleteTexture(uint32_t uiName, bool bFinish) {}
    // Binds the plain white 4 x 4 texture that stands in for a missing icon.
    virtual void BindWhiteTexture() {}
    // Binds the image file's texture, loaded on first use and kept for the process (a failed
    // load is tried again on the next call); false when nothing was bound.
    virtual bool BindTextureFile(const std::string& sPath) { return false; }
};
