#pragma once
// A control point that counts, in a tally it shares with the test, the points that went and
// whether one went inside a parallel region (on a compute thread). Header only.
#include <omp.h>

#include <atomic>
#include <memory>

#include "dadedor/scene_objects/ControlPoint.h"

struct SPointTally
{
    std::atomic<int> m_nGone{0};
    std::atomic<bool> m_bGoneInParallel{false};
};

class CCountedControlPoint : public CControlPoint
{
public:
    explicit CCountedControlPoint(std::shared_ptr<SPointTally> pTally) : m_pTally(std::move(pTally)) {}
    ~CCountedControlPoint() override
    {
        ++m_pTally->m_nGone;
        if (omp_in_parallel())
            m_pTally->m_bGoneInParallel = true;
    }

private:
    std::shared_ptr<SPointTally> m_pTally;
};
