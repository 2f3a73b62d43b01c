#pragma once
// What a node tells the window that shows it: its selection changed. The tree window
// implements it; a node reaches the current one through LumSysApp::GetCurrentTreeDocument.
// GUI thread.
class CNode;

class CNodeSelectionListener
{
public:
    virtual ~CNodeSelectionListener() = default;
    virtual void OnNodeSelectionChanged(CNode* pNode) = 0;
};

// The current tree window as a listener, or null (no window, or it does not listen).
CNodeSelectionListener* CurrentNodeSelectionListener();
