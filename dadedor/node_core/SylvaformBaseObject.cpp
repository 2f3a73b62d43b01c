/*
 * Gives the neutral answers a scene object keeps unless it overrides them: every property shown,
 * no randomize button, no tabs.
 */
#include "dadedor/node_core/SylvaformBaseObject.h"

CSylvaformBaseObject::~CSylvaformBaseObject() = default;

bool CSylvaformBaseObject::IsPropertyShown(LumProperty*)
{
    return true;
}

bool CSylvaformBaseObject::HasRandomizeButton(LumProperty*)
{
    return false;
}

bool CSylvaformBaseObject::TestProperty(LumProperty*)
{
    return false;
}

void CSylvaformBaseObject::GetPropertyGroups(std::vector<SPropertyGroup>&) {}
