#pragma once
// The main window: the one application-services object of the program. Constructed before
// any model object; lives until the end of main. In batch mode (command-line export) it
// shows nothing and its requests do nothing.
#include <QtWidgets/QMainWindow>

#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumTimer.h"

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

private:
    bool m_bBatchMode;
    LumTimer m_timerSinceStart;
};
