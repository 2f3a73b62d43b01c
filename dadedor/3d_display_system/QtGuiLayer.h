#pragma once
// CQtGuiLayer: a display system that also takes the GL widget's keyboard, drop, leave and
// focus events as they come from Qt (the tree window is one). The defaults ignore them.
// GUI thread only.
#include "lumcommon_source/LumDisplaySystem.h"

class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QFocusEvent;
class QKeyEvent;

class CQtGuiLayer : public LumDisplaySystem
{
public:
    virtual void OnKeyPress(QKeyEvent* pEvent) {}
    virtual void OnKeyRelease(QKeyEvent* pEvent) {}
    virtual void OnDrop(QDropEvent* pEvent) {}
    virtual void OnDragMove(QDragMoveEvent* pEvent) {}
    virtual void OnMouseLeave(QEvent* pEvent) {}
    virtual void OnFocusOut(QFocusEvent* pEvent) {}
    // True for a tree window: a mouse move it used asks the application for a view update
    // (LumSysApp::RequestUpdate) instead of a plain redraw request.
    virtual bool IsTreeWindow() const { return false; }
};
