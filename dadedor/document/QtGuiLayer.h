#pragma once
// CQtGuiLayer: the display system that knows Qt input. The GL widget that hosts a display
// system forwards the six Qt input events below to it when it is a CQtGuiLayer (a run-time
// type check per event); the tree document (and through it the tree window) and the
// generation editor derive from it and override the hooks they need. GUI thread only.
#include "lumcommon_source/LumDisplaySystem.h"

class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QFocusEvent;
class QKeyEvent;

class CQtGuiLayer : public LumDisplaySystem
{
public:
    CQtGuiLayer() = default;
    ~CQtGuiLayer() override = default;

    // The hooks, in slot order after those of LumDisplaySystem; all do nothing here.
    virtual void OnKeyPress(QKeyEvent*) {}
    virtual void OnKeyRelease(QKeyEvent*) {}
    virtual void OnDrop(QDropEvent*) {}
    virtual void OnDragMove(QDragMoveEvent*) {}
    virtual void OnLeave(QEvent*) {}
    virtual void OnFocusOut(QFocusEvent*) {}
};
