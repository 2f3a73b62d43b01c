// The model's part in rendered image sequences: the sequence flag, the running sequence time
// and the run-time wind clock that follows it.
#include "dadedor/tree_model/TreeModel.h"

void CTreeModel::BeginImageSequence()
{
    m_windState.ResetTime();
    m_windState.Advance(static_cast<float>(m_dSequenceTime), true);
    m_bImageSequence = true;
    m_bProgressSuppressed = true;
}

void CTreeModel::EndImageSequence()
{
    m_bImageSequence = false;
    m_bProgressSuppressed = false;
}

void CTreeModel::AdvanceSequenceTime(float fSeconds)
{
    m_dSequenceTime += fSeconds;
    if (m_bImageSequence)
        m_windState.Advance(static_cast<float>(m_dSequenceTime), true);
}
