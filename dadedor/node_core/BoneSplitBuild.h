#pragma once
// The split skeleton build with other work on the same subtrees: CBone::BuildSkeletonSplit,
// where the thread that builds subtree i first calls fnBeside(i) (when set), for every
// subtree, whether the walk from the root reached it or not and after another subtree failed.
// Work over a subtree's nodes done there finds them in that thread's cache and needs no team
// of its own. fnBeside runs on the team's threads at once, in no set order: it may not throw
// and may touch only its own subtree. The answer is BuildSkeletonSplit's.
#include <cstddef>
#include <functional>
#include <vector>

#include "dadedor/node_core/Bone.h"

bool BuildSkeletonSplitBeside(CNode* pRootNode, CBone& root, double dModelScale, bool bGrassWind,
                              const std::vector<CBone::SSubtree>& vSubtrees,
                              const std::function<void(size_t)>& fnBeside);
