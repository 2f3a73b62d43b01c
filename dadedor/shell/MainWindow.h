#pragma once
// The main window: the one application-services object of the program. Constructed before
// any model object; lives until the end of main. In batch mode (command-line export) it
// shows nothing and its requests do nothing.
#include <QtWidgets/QMainWindow>

#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumTimer.h"

class CTreeDocument;

class MainWindow : public QMainWindow, public LumSysApp
{
    Q_OBJECT

public:
    explicit MainWindow(bool bBatchMode, QWidget* pParent = nullptr);
    ~MainWindow() override;

    void NewUniqueId(LumGuid& guidOut) override;
    // Interactive: serialised text to the console. Batch: error texts become
    // "<sylvaform error>" lines on standard output, the rest is dropped.
    void OutputMessage(const std::string& text) override;
    bool IsBatchMode() override;
    std::string GetApplicationFolder() override;
    double GetSecondsSinceStart() override;

    // The document whose state and folder the window answers for (null: none). Not owned; the
    // caller clears it before the document goes.
    void SetCurrentDocument(const CTreeDocument* pDocument) { m_pDocument = pDocument; }
    bool IsSaving() override;
    bool IsLoading() override;
    bool IsUndoRedo() override;
    // Paths of the current document's files: a relative path is taken from the document's
    // folder, and a path inside that folder is stored relative to it. Absolute paths, and
    // every path without a current document or folder, stay as they are.
    std::string MakeAbsolutePath(const std::string& path) override;
    std::string MakeRelativePath(const std::string& path) override;
    // Curve-valued children of multi-properties (the weights of material rows).
    LumProperty* CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name, bool bSave) override;

private:
    bool m_bBatchMode;
    const CTreeDocument* m_pDocument = nullptr;
    LumTimer m_timerSinceStart;
};
