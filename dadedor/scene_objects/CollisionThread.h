#pragma once
// CCollisionThread: the worker thread on which the tree model runs its collision solve between
// computes. The solve, its stop flag and the mutex belong to the model; the model clears the
// stop flag on the GUI thread before it starts the thread, so a stop asked between start()
// and run() is not lost. When the solve ends, Done runs on the GUI thread (the thread object
// belongs to it) and hands the end to the model.
#include <QtCore/QThread>

class CTreeModel;

class CCollisionThread : public QThread
{
public:
    explicit CCollisionThread(CTreeModel* pModel);
    ~CCollisionThread() override;

    // The model's end-of-solve step; run on the GUI thread by the finished signal.
    void Done();

protected:
    void run() override;

private:
    CTreeModel* m_pModel = nullptr;
    // Whether the last run's solve ended at a stop request (written by run, read by Done).
    bool m_bStopped = false;
};
