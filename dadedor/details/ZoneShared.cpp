/*
 * Decides whether a node can be selected from its own state and its generator's visibility, asking
 * about its ancestors only when told to.
 */
#include "dadedor/details/ZoneShared.h"

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"

bool IsSelectableWithoutSkin(const CNode& node, bool bIncludeAncestors)
{
    const CGenerator* pGenerator = node.GetGenerator();
    if (!node.HasValidPosition() || node.IsDeleted() || node.IsSuppressed() || node.IsHidden() ||
        (pGenerator != nullptr && pGenerator->IsHidden()))
        return false;
    return !bIncludeAncestors || node.AreAncestorsSelectable();
}
