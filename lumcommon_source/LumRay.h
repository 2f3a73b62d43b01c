#pragma once
// A ray: origin and direction. The direction need not be unit length; distances along the ray
// are then measured in multiples of it.
#include "lumcommon_source/LumVector.h"

struct SLumRay
{
    LumVector3 m_vecOrigin;
    LumVector3 m_vecDirection;
};
