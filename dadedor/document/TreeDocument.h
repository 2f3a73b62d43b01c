#pragma once
// CTreeDocument: the document of one tree window. It owns the window's tree model, remembers
// the file the model came from, carries the flags that the serializer and the undo machinery
// set while they run, and keeps the undo and redo stacks and the selection history.
//
// In the full program the tree window derives from this class and reaches it through the
// display system's chain; here the document stands on the property-container link of that
// chain, so its own logic (undo, redo, selection history, object elements) works on its own.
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
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumPropertyContainer.h"

class CGenerator;
class CLink;
class CNode;
class LumDisplayObject;
class LumMasterXMLInterface;

class CTreeDocument : public LumPropertyContainer
{
public:
    // The text a missing string reads as, so that a missing child is told from an empty one.
    static const char* const kUnknownText;

    CTreeDocument();
    // Frees every undo and redo step before the model goes.
    ~CTreeDocument() override;

    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Tree Document"; }

    // Deletes the selected objects; nothing in the document itself (the tree window does it).
    virtual void DeleteSelection();

    CTreeModel& GetModel() { return m_cModel; }
    const CTreeModel& GetModel() const { return m_cModel; }

    // ---- undo and redo ----
    // Records the state an object has before it changes. A null object is ignored; during a
    // save or load (busy flag) the request is refused with an "<error>" line. Every request
    // until the next FinishUndoStep lands in the same step; bCreated marks an object that was
    // just made (it is deleted when the step is undone). Opening a step empties the redo stack
    // and trims the undo stack to g_nMaxUndoSteps.
    void AddUndoStep(LumPropertyContainer* pObject, const std::string& description, bool bCreated);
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
    // The kind number of an undo object reference (0 generator, 1 link, 3 node, 5 other).
    static int32_t GetObjectKind(const LumPropertyContainer* pObject);

    // ---- object elements ----
    // Starts the document afresh with the model file's root element and its attributes.
    void WriteHeader(LumMasterXMLInterface& xml);
    // Writes one object element under the top of xml, inside its group element (made when the
    // first object of the group is written). False, nothing written, for an object of a kind
    // that has no element.
    virtual bool WriteObject(LumMasterXMLInterface& xml, LumPropertyContainer* pObject);
    // Reads the object element at the cursor of xml. bInPlace: an existing object with the
    // element's GUID takes the element's state and the result is null; otherwise, and when no
    // such object exists, a new object is made and returned (null with a message when that is
    // not possible). The cursor is left on the element.
    virtual LumPropertyContainer* ReadObject(LumMasterXMLInterface& xml, bool bInPlace);
    // Makes an object for an element that has none in the model; null when the kind cannot be
    // made here. Links are made by the document; other kinds by the program's object factory.
    virtual LumPropertyContainer* CreateObjectForElement(LumMasterXMLInterface& xml, const std::string& element);
    // Deletes model objects through the model, without recording; false when the model
    // refused (the user declined) or an object is not one of the model's.
    virtual bool DeleteObjects(const std::vector<LumPropertyContainer*>& vObjects);

    // Sets the serialisation folder from the application's folder.
    void UpdateModelFolder();

    // ---- members (declaration order as the document keeps them) ----
    std::string m_sFileName;
    std::string m_sSerialisationFolder;
    std::string m_sModelFolder;
    bool m_bBusy = false;
    std::map<std::string, LumPropertyContainer*> m_mapIdText;
    bool m_bSaving = false;
    bool m_bLoading = false;
    bool m_bLoadingModelFile = false;
    bool m_bCopyAssets = false;
    bool m_bEngineFile = false;
    int32_t m_nTextureSaveFormat = 4;
    bool m_bApplyingUndo = false;
    bool m_bSmartSave = false;

private:
    // A recorded selection: each object with the id it had, so a freed object whose address is
    // taken again is never mistaken for it.
    using SelectionSet = std::set<std::pair<LumDisplayObject*, LumGuid>>;

    SelectionSet CurrentSelection() const;
    void ApplySelection(const SelectionSet& set);
    bool IsLiveObject(const LumDisplayObject* pObject) const;
    // Reads the groups and top-level elements of a snapshot back, in place.
    bool RestoreSnapshot(LumMasterXMLInterface& snapshot, std::vector<LumPropertyContainer*>& vRecreated);
    void CloseStep(SUndoStep& step);
    uint64_t CurrentStateId() const;
    void UpdateModifiedFromState();
    void WriteProperties(LumMasterXMLInterface& xml, LumPropertyContainer* pObject);
    void ReadProperties(LumMasterXMLInterface& xml, LumPropertyContainer* pObject);

    CTreeModel m_cModel;
    bool m_bModified = false;
    // The last ReadObject could not restore its element.
    bool m_bReadFailed = false;
    std::set<LumPropertyContainer*> m_setTouched;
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
