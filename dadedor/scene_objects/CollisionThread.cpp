#include "dadedor/scene_objects/CollisionThread.h"

#include "dadedor/tree_model/TreeModel.h"

CCollisionThread::CCollisionThread(CTreeModel* pModel) : QThread(nullptr), m_pModel(pModel)
{
    // The context object is the thread object itself, which lives on the GUI thread: the
    // call is queued there.
    QObject::connect(this, &QThread::finished, this, [this] { Done(); });
}

CCollisionThread::~CCollisionThread()
{
    wait();
}

void CCollisionThread::run()
{
    if (m_pModel != nullptr)
    {
        m_pModel->SolveCollision();
        m_bStopped = m_pModel->WasLastSolveStopped();
    }
}

void CCollisionThread::Done()
{
    if (m_pModel != nullptr)
        m_pModel->OnCollisionSolved(m_bStopped);
}
