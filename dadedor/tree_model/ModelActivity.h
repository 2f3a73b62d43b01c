#pragma once
// What the model's document is doing to it, told to the compute code explicitly instead of the
// code asking the application about a current document: reading (a model file, a template, a
// paste, an undo step), writing (a save, a copy, an undo snapshot) and applying an undo step.
// The document sets it around each of these (CTreeModel::Activity); the generators, nodes and
// forces of the model read it (CTreeModel::GetActivity). GUI thread only.
struct SModelActivity
{
    bool m_bReading = false;
    bool m_bWriting = false;
    bool m_bUndoing = false;
    // While a model file's generators are read, their settings snapshots wait: each is taken
    // once when the reading ends (CGenerator::CaptureDeferredSettings), not at every refresh.
    bool m_bDeferCaptures = false;

    // Reading or applying an undo step: stored values stand, buttons do nothing.
    bool IsRestoring() const { return m_bReading || m_bUndoing; }
    // Any of the three: the view leaves the selection and highlights alone.
    bool IsBusy() const { return m_bReading || m_bWriting || m_bUndoing; }
};
