#pragma once
// CTreeModelHost: what a tree model asks of the document and the window that show it. The
// model talks to its own host, never to "the current window": with two trees open, the objects
// of one model never land in, or leave, the other model's view or document. The document
// implements it (and sets itself as its model's host); the tree window refines the view calls.
// Every operation has a neutral default, so a model without a host (tests, tools) works alone.
// GUI thread only.
#include <cstdint>
#include <string>

class CForceObject;
class CGenerator;
class CNode;
class LumDisplayObject;
class LumPropertyContainer;

class CTreeModelHost
{
public:
    virtual ~CTreeModelHost() = default;

    // The view shows or forgets a scene object (control points, forces made here).
    virtual void AddSceneObject(LumDisplayObject* pObject) {}
    virtual void RemoveSceneObject(LumDisplayObject* pObject) {}
    // Ends a running transform drag and handle drag (before the dragged objects go).
    virtual void EndManipulatorDrags() {}
    // The property manipulator drops its handles and targets.
    virtual void ClearPropertyManipulatorTargets() {}
    // The node under the mouse for the property manipulator (null: none).
    virtual void SetHoveredNode(CNode* pNode) {}
    // Selects or deselects every object of this model's window (light, wind, axis included).
    virtual void SelectAll(bool bSelect) {}
    // Merges a template file into the document; false when it cannot be read.
    virtual bool MergeTemplate(const std::string& path) { return false; }
    // A copy of the object through the document (linked like the original); null when none.
    virtual CGenerator* CloneObject(LumPropertyContainer* pObject) { return nullptr; }
    // Makes, names and selects a force of the kind at the 3-D cursor (kinds above 10: a mesh
    // force of the mesh at library position kind - 11). The new force, or null.
    virtual CForceObject* AddForce(int32_t nKind) { return nullptr; }
    // True while the window draws a hand-drawn stroke.
    // The folder that relative paths in the model's files start from ('/' at its end): the
    // folder of the file being read or written, else the model's own; empty without a file.
    virtual std::string GetFilesFolder() const { return std::string(); }
    virtual bool IsHandDrawing() const { return false; }
};
