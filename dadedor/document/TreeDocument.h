#pragma once
// CTreeDocument: the document of one tree window. It owns the window's tree model, remembers
// the file the model came from, carries the flags that the serializer and the undo machinery
// set while they run, and keeps the undo and redo stacks and the selection history.
//
// The tree window derives from this class; the document itself is a display system that knows
// Qt input (CQtGuiLayer) with no drawing of its own, so its logic (undo, redo, selection
// history, object elements) works without a window.
//
// Ownership: the document owns its model, every undo and redo step (snapshot or compressed
// bytes) and the selection sets. The touched-object set, the id-text map and the selection
// history hold plain pointers into the model; they are emptied at fixed points and checked
// against the live model before use.
//
// Threads: GUI thread only. Failures are reported through LumSysApp::PrintMessage with
// "<error>" or "<warning>" lines; nothing is thrown.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/document/UndoStep.h"
#include "dadedor/tree_geometry/ExportSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TreeModelHost.h"
#include "dadedor/document/QtGuiLayer.h"
#include "lumcommon_source/LumPropertyContainer.h"

class CDecodedSplines;

class CForceObject;
class CGenerator;
class CLink;
class CNode;
class LumDisplayObject;
class LumMasterXMLInterface;

// The settings of the collision-object generation, with the values of a new model.
struct SCollisionDialogSettings
{
    uint8_t m_ucClearExisting = 1;
    bool m_bCapsules = true;
    int32_t m_nBranchCapsules = 3;
    float m_fEncompassPercentage = 0.75f;
    bool m_bSpheres = true;
    int32_t m_nLeafSpheres = 3;
    float m_fLeafEncompassPercentage = 0.5f;
    bool m_bSphereLeaves = true;
    bool m_bSphereForces = true;
    bool m_bSphereZones = true;
};

// What a model file records of the model's statistics: the triangle total and the extents.
struct SModelStatistics
{
    // Per-kind triangle counters; the file's total sums the first eleven and the mesh forces.
    int32_t m_anTriangles[12] = {};
    int32_t m_nMeshForceTriangles = 0;
    float m_afMin[3] = {0.0f, 0.0f, 0.0f};
    float m_afMax[3] = {0.0f, 0.0f, 0.0f};
};

// Version text of the writing program and the comparisons made on a file's "VersionString".
// Newer than 8.4.0 by the field rules of the model file.
bool IsNewerVersion(const std::string& text);
// 8.0.x and 8.1.x files predate the current frond collision style.
bool NeedsFrondCollisionFix(const std::string& text);

class CTreeDocument : public CQtGuiLayer, public CTreeModelHost
{
public:
    // The text a missing string reads as, so that a missing child is told from an empty one.
    static const char* const kUnknownText;

    CTreeDocument();
    // Frees every undo and redo step before the model goes.
    ~CTreeDocument() override;

    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Tree Document"; }
    // The window's element: the model's own element "TreeModel" (timeline, collision quality,
    // cluster plane scale, spherical tests, the curves).
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    // Capsules along the largest branches and spheres around the leaves and included mesh
    // forces, from the collision settings (clearing the old collision objects first when they
    // say so), as the undo step "generate collision primitives". Answers how many were made.
    int GenerateCollisionPrimitives();
    SCollisionDialogSettings& GetCollisionSettings() { return m_sCollisionDialog; }

    // Deletes the selected generators (the Tree generator stays), forces and collision objects
    // as one user action: one "object deletion" undo step, nothing when the user declines the
    // loss of node edits. The tree window widens it to nodes and control points.
    virtual void DeleteSelection();
    // The picture a save embeds: JPEG bytes of the model as the document's view shows it. The
    // document itself has no view (false, nothing rendered); the tree window renders one. A
    // view that exists but could not render answers false with bAttempted set.
    virtual bool RenderThumbnail(std::string& jpegBytes, bool& bAttempted)
    {
        jpegBytes.clear();
        bAttempted = false;
        return false;
    }

    // The reading and writing state the application reports for its current document
    // (LumSysApp::IsSaving, IsLoading, IsUndoRedo).
    bool IsWritingXml() const { return m_cModel.GetActivity().m_bWriting; }
    bool IsReadingXml() const { return m_cModel.GetActivity().m_bReading; }
    bool IsApplyingUndo() const { return m_cModel.GetActivity().m_bUndoing; }
    // The folder that paths in the document's files are relative to ('/' at its end): the
    // folder of the file being read or written, else that of the model's file; empty for a
    // model that has no file yet.
    const std::string& GetPathFolder() const
    {
        return m_sSerialisationFolder.empty() ? m_sModelFolder : m_sSerialisationFolder;
    }
    std::string GetFilesFolder() const override { return GetPathFolder(); }

    // ---- CTreeModelHost: what this document's model asks of it ----
    // Scene objects of the model join and leave this document's display objects.
    void AddSceneObject(LumDisplayObject* pObject) override { AddDisplayObject(pObject); }
    void RemoveSceneObject(LumDisplayObject* pObject) override { RemoveDisplayObject(pObject); }
    void EndManipulatorDrags() override { CancelDrags(); }
    // Every generator selected, or everything deselected.
    void SelectAll(bool bSelect) override;
    bool MergeTemplate(const std::string& path) override { return LoadTemplate(path, true, false); }
    CGenerator* CloneObject(LumPropertyContainer* pObject) override;

    CTreeModel& GetModel() { return m_cModel; }
    const CTreeModel& GetModel() const { return m_cModel; }

    // ---- undo and redo ----
    // Records the state an object has before it changes. A null object is ignored; during a
    // save or load (busy flag) the request is refused with an "<error>" line. Every request
    // until the next FinishUndoStep lands in the same step; bCreated marks an object that was
    // just made (it is deleted when the step is undone). Opening a step empties the redo stack
    // and trims the undo stack to g_nMaxUndoSteps.
    void AddUndoStep(LumPropertyContainer* pObject, const std::string& description, bool bCreated);
    // Records an object that is about to be deleted, with the nodes that go with it (see
    // CollectNodesGoingWith), each with its place in its list, so that undoing the step brings
    // them back with their ids where they were. The model's user deletions land here.
    void RecordDeletion(LumPropertyContainer* pObject, const std::string& description);
    // The nodes that deleting the object takes along, parents before children: a node's
    // subtree below it, a generator's nodes with their subtrees, and for a link those of its
    // target (unless that is the Tree generator, whose node stays).
    void CollectNodesGoingWith(LumPropertyContainer* pObject, std::vector<CNode*>& vOut) const;
    // Closes the open step (compresses its snapshot) and sets the modified flag.
    void FinishUndoStep();
    // Applies the last step of pFrom (not null) and, with pTo, pushes the opposite step there.
    // A step whose snapshot cannot be read back, or an object it cannot restore, is reported;
    // the document then counts as modified whatever the save position was.
    void UndoRedo(std::vector<SUndoStep>* pFrom, std::vector<SUndoStep>* pTo);
    void Undo() { UndoRedo(&m_vUndoStack, &m_vRedoStack); }
    void Redo() { UndoRedo(&m_vRedoStack, &m_vUndoStack); }
    // Closes and applies the last step without recording a redo step, then empties redo.
    void RevertLastStep();
    void ClearUndo(bool bUndo, bool bRedo);
    // Writes into target the current state of every object that has an element in snapshot.
    void CaptureCurrentState(LumMasterXMLInterface& snapshot, LumMasterXMLInterface& target);

    const std::vector<SUndoStep>& GetUndoStack() const { return m_vUndoStack; }
    const std::vector<SUndoStep>& GetRedoStack() const { return m_vRedoStack; }
    // For tests and the revert service: the stacks themselves.
    std::vector<SUndoStep>& UndoStack() { return m_vUndoStack; }
    std::vector<SUndoStep>& RedoStack() { return m_vRedoStack; }
    bool IsUndoStepOpen() const { return !m_setTouched.empty(); }

    // ---- modified flag and save position ----
    bool IsModified() const { return m_bModified; }
    void SetModified(bool bModified) { m_bModified = bModified; }
    // A save (other than an autosave) or a load succeeded: closes any open step so that later
    // changes open a new one, remembers the present state as the saved one, clears the flag.
    void MarkSaved();

    // ---- clipboard ----
    // Writes the selected generators and the links between two of them into pXml (null: the
    // application's clipboard). Nothing selected: the target keeps its content. bCut deletes
    // the selection afterwards.
    void CopySelection(LumMasterXMLInterface* pXml, bool bCut);
    // Reads the generators and links of pXml (null: the application's clipboard) into the
    // model as new, selected objects with new ids, as one undo step. A link is made only
    // between two generators of the same paste.
    void Paste(LumMasterXMLInterface* pXml);
    // Copy and paste through a private document; the clipboard keeps its content.
    void Duplicate();

    // ---- selection history ----
    // Records the model's selection when it differs from the last recorded one.
    void RecordSelection();
    // Step back or forward; nothing happens when the source stack is empty. Objects that no
    // longer exist in the model are left out of the restored selection.
    void UndoSelection();
    void RedoSelection();
    void ClearSelectionHistory();
    bool CanUndoSelection() const { return !m_vSelectionUndo.empty(); }
    bool CanRedoSelection() const { return !m_vSelectionRedo.empty(); }
    // Every selected generator, link and node of the model, in model order.
    void CollectSelection(std::vector<LumDisplayObject*>& vOut) const;
    // Deselects every generator, link and node of the model.
    void DeselectAll();

    // ---- objects by id ----
    CGenerator* FindGeneratorById(const LumGuid& guid) const;
    CLink* FindLinkById(const LumGuid& guid) const;
    CNode* FindNodeById(const LumGuid& guid) const;
    // Null when the text does not decode to 16 bytes.
    CNode* FindNodeByGuidText(const std::string& text) const;
    // The model's links, in link order.
    std::vector<CLink*> ModelLinks() const;
    // The kind number of an undo object reference (0 generator, 1 link, 2 force, 3 node,
    // 4 collision object, 5 other).
    int32_t GetObjectKind(const LumPropertyContainer* pObject) const;

    // ---- object elements ----
    // Starts the document afresh with the model file's root element and its attributes.
    void WriteHeader(LumMasterXMLInterface& xml);
    // Writes one object element under the top of xml, inside its group element (made when the
    // first object of the group is written). A generator's level is written plus nLevelOffset.
    // bTemplate writes only generators and links, with the template rules (displacement
    // sources above 0 become -2, force-group properties are left out). False, nothing written,
    // for an object of a kind that has no element, or while the serializer is busy (with an
    // "<error>" line).
    virtual bool WriteObject(LumMasterXMLInterface& xml, LumPropertyContainer* pObject, int nLevelOffset = 0,
                             bool bTemplate = false);
    // Reads the object element at the cursor of xml. bInPlace: an existing object with the
    // element's GUID takes the element's state and the result is null; otherwise, and when no
    // such object exists, a new object is made and returned (null with a message when that is
    // not possible). bKeepIds: a generator made here takes the element's GUID (nodes always
    // do). pTarget: the element is read into this generator instead (name, flags and own block
    // stay, so do its random seeds and generation settings; nothing happens unless the node
    // types match); the result is then null. The cursor is left on the element.
    virtual LumPropertyContainer* ReadObject(LumMasterXMLInterface& xml, bool bInPlace, bool bKeepIds = true,
                                             CGenerator* pTarget = nullptr);
    // Makes an object for an element that has none in the model; null when the kind cannot be
    // made here. Links are made by the document; other kinds by the program's object factory.
    virtual LumPropertyContainer* CreateObjectForElement(LumMasterXMLInterface& xml, const std::string& element);
    // Deletes model objects through the model, without recording; false when the model
    // refused (the user declined) or an object is not one of the model's.
    virtual bool DeleteObjects(const std::vector<LumPropertyContainer*>& vObjects);

    // Sets the serialisation folder from the application's folder (refused while busy).
    void UpdateModelFolder();

    // ---- saving and loading ----
    // Writes the model as a gzip-compressed model file. The path (empty: the file name) is
    // replaced only when the whole file was written; a failed save keeps the previous file,
    // prints "<alert>There was an error saving to the file [...]" and returns false. Unless the
    // application is autosaving, success makes the path the file name, clears the modified
    // flag and updates the title.
    bool Save(const std::string& path, bool bCopyAssets, bool bEngineFile);
    // Saves under the next numbered name (tree.vpm -> tree_001.vpm); refuses an existing file.
    bool SaveIncremental();
    // Replaces the model by the content of a model file (plain or gzip XML). False, with an
    // "<alert>" line, when the file is missing, not XML or not a model file; the model is then
    // left as it was. Unknown elements and unresolvable objects are reported or skipped.
    bool Load(const std::string& path);
    // The name shown as the window title: the file name without folder ("New Sylvaform" for a
    // new model) plus "*" when modified.
    void UpdateTitle();
    // The file name and the document's name become the path.
    void SetFileName(const std::string& path);
    // The model's file; empty for a model that has none yet.
    const std::string& GetFileName() const { return m_sFileName; }
    // Prints the warning for a compiled model file.
    void WarnCompiledModel();
    void WriteStatistics(LumMasterXMLInterface& xml);
    void WriteCoreCollisionObjects(LumMasterXMLInterface& xml);
    // Write (true) or read (false) their element under the cursor.
    void SerializeCollisionDialogSettings(LumMasterXMLInterface& xml, bool bWrite);
    void SerializeDrawFlags(LumMasterXMLInterface& xml, bool bWrite);
    void SerializeQuickSaveSettings(LumMasterXMLInterface& xml, bool bWrite);

    // ---- templates ----
    // Writes the selected generators (not the Tree generator), shallowest at level 1, and the
    // links between them as a template file. The document itself does not change.
    bool SaveAsTemplate(const std::string& path);
    // Merges a template into the model as new generators and links, selected unless
    // bKeepSelection, one undo step unless bQuiet. Not quiet: the template's top generators
    // hang below the selected generators that accept children, levels shifted below them.
    bool LoadTemplate(const std::string& path, bool bQuiet, bool bKeepSelection);

    // ---- more clipboard ----
    // Reads the clipboard's first generator into every selected generator of the same node
    // type (each recorded as "Paste into"); seeds and generation settings stay.
    void PasteInto();
    // Copies one object through a private document and pastes it back; a cloned generator is
    // linked below the first parent of the original. Returns the new generator, or null.

    CForceObject* FindForceById(const LumGuid& guid) const;
    LumDisplayObject* FindCollisionObjectById(const LumGuid& guid) const;

    // ---- members (declaration order as the document keeps them) ----
    std::string m_sFileName;
    std::string m_sSerialisationFolder;
    std::string m_sModelFolder;
    bool m_bBusy = false;
    std::map<std::string, LumPropertyContainer*> m_mapIdText;
    bool m_bLoadingModelFile = false;
    bool m_bCopyAssets = false;
    bool m_bEngineFile = false;
    int32_t m_nTextureSaveFormat = 4;
    bool m_bSmartSave = false;
    // The quick game export's remembered settings by export file type.
    std::map<std::string, SExportSettings> m_mapQuickSave;
    // Model settings the file carries that the tree model does not hold yet.
    SCollisionDialogSettings m_sCollisionDialog;
    SModelStatistics m_sStatistics;

private:
    // A recorded selection: each object with the id it had, so a freed object whose address is
    // taken again is never mistaken for it.
    using SelectionSet = std::set<std::pair<LumDisplayObject*, LumGuid>>;

    SelectionSet CurrentSelection() const;
    void ApplySelection(const SelectionSet& set);
    bool IsLiveObject(const LumDisplayObject* pObject) const;
    // Reads the groups and top-level elements of a snapshot back, in place; re-created objects
    // go back to the places their elements name.
    bool RestoreSnapshot(LumMasterXMLInterface& snapshot, std::vector<LumPropertyContainer*>& vRecreated);
    // In undo snapshots: the object's index in its list or its parent's child list, counted
    // without the objects of m_setGoing and those the open step created (an undo deletes
    // those before it puts anything back).
    void WriteUndoPlace(LumMasterXMLInterface& xml, LumPropertyContainer* pObject);
    void CloseStep(SUndoStep& step);
    uint64_t CurrentStateId() const;
    void UpdateModifiedFromState();
    void WriteProperties(LumMasterXMLInterface& xml, LumPropertyContainer* pObject, bool bTemplate);
    // A property element of an object being read, and whether a pass has applied it.
    struct SPropertyElement;
    bool ReadPropertyPass(LumMasterXMLInterface& xml, LumPropertyContainer* pObject, CGenerator* pTarget,
                          std::vector<SPropertyElement>& vElements, bool bSecondPass,
                          std::vector<std::pair<LumProperty*, uint32_t>>& vDeferredColors);
    void ReadProperties(LumMasterXMLInterface& xml, LumPropertyContainer* pObject, CGenerator* pTarget);
    LumPropertyContainer* ReadNodeElement(LumMasterXMLInterface& xml, bool bInPlace, bool& bCreated);
    CLink* ReadLinkElement(LumMasterXMLInterface& xml, bool bInPlace, bool bKeepIds, const LumGuid* pGuid,
                           LumPropertyContainer*& pResult);
    bool ExcludedFromTemplate(LumPropertyContainer* pObject, LumProperty* pProperty) const;
    // Writes the nodes breadth-first from the root node; regenerable subtrees stay out.
    void WriteNodes(LumMasterXMLInterface& xml);
    void RefreshChoicesAfterRead();
    void ReportUnseededGenerators(const std::string& path);
    void ReadModelElements(LumMasterXMLInterface& xml, const std::string& path, const std::string& version,
                           std::string& reading);

    CTreeModel m_cModel;
    bool m_bModified = false;
    // Nodes made during a Load, by their id; null outside a load.
    std::map<LumGuid, CNode*>* m_pLoadNodeIndex = nullptr;
    // The generators' curve elements of the file being loaded, decoded ahead (null otherwise).
    CDecodedSplines* m_pLoadSplines = nullptr;
    // The last ReadObject could not restore its element.
    bool m_bReadFailed = false;
    // The properties read since it was cleared named a random seed.
    bool m_bSeedRead = false;
    // The generators of the model file being loaded that it gives no seeds.
    std::vector<std::string> m_vUnseededGenerators;
    // The nodes of the model file being loaded that name no generator or parent it holds.
    size_t m_nSkippedNodes = 0;
    // Set while an undo snapshot is written: elements then carry their place (WriteUndoPlace).
    bool m_bUndoSnapshot = false;
    // The objects of the deletion being recorded that were written already; they count as
    // gone for the places written after them.
    std::set<const LumPropertyContainer*> m_setGoing;
    std::set<LumPropertyContainer*> m_setTouched;
    // The objects the open step recorded as created.
    std::set<const LumPropertyContainer*> m_setCreatedInStep;
    std::vector<SUndoStep> m_vUndoStack;
    std::vector<SUndoStep> m_vRedoStack;
    SelectionSet m_setRecordedSelection;
    std::vector<SelectionSet> m_vSelectionUndo;
    std::vector<SelectionSet> m_vSelectionRedo;

    // State ids: every opened step gets a new one; an empty undo stack stands for the state
    // m_uBaseStateId (the last step trimmed or cleared away, 0 at first).
    uint64_t m_uNextStateId = 1;
    uint64_t m_uBaseStateId = 0;
    uint64_t m_uSavedStateId = 0;
};

// Sentinel for a saved state that no step leads back to.
inline constexpr uint64_t kUnreachableState = ~uint64_t(0);
