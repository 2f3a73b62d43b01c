#pragma once
// The nodes of a model of one kind (TNode or a kind derived from it), generator by generator
// in the model's order; with a name, only those of the generators of that name.
#include <string>
#include <vector>

#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"

template <typename TNode>
std::vector<TNode*> NodesOf(CTreeModel& model, const std::string& generator = "")
{
    std::vector<TNode*> v;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (generator.empty() || pGenerator->GetName() == generator)
            for (CNode* pNode : pGenerator->m_vNodes)
                if (auto* p = dynamic_cast<TNode*>(pNode))
                    v.push_back(p);
    return v;
}
