#pragma once
// The geometry of a computed tree as bytes, for comparing two computes of one model: each
// generator's branches with their spines and skins, sorted (node lists follow creation order,
// which depends on the scheduling).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"

// The branch nodes of each generator, by generator name.
inline std::map<std::string, std::vector<CBranchNode*>> BranchesByGenerator(CTreeModel& model)
{
    std::map<std::string, std::vector<CBranchNode*>> branches;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode))
                branches[pGenerator->GetName()].push_back(pBranch);
    return branches;
}

// The bytes of a branch's level-0 geometry: spine positions and both skins' vertices and indices.
inline std::string GeometryBytes(const CBranchNode& branch)
{
    std::string bytes;
    auto append = [&bytes](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    for (const SSpineVertex& v : branch.m_sLod0.m_vSpine)
        append(&v.m_vecPosition, sizeof v.m_vecPosition);
    for (const CNodeSkin* pSkin : {&branch.m_sLod0.m_cSkin, &branch.m_sLod0.m_cBlendSkin})
    {
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
        {
            const CSkinVertex& v = pSkin->m_pVertices[i];
            append(&v.m_vPosition, sizeof v.m_vPosition);
            append(&v.m_vNormal, sizeof v.m_vNormal);
            append(v.m_afTexCoords, sizeof v.m_afTexCoords);
        }
        append(pSkin->m_pIndices, sizeof(uint32_t) * pSkin->m_uiNumIndices);
    }
    return bytes;
}

// Each generator's branch geometries, sorted.
inline std::map<std::string, std::vector<std::string>> TreeBytes(CTreeModel& model)
{
    std::map<std::string, std::vector<std::string>> tree;
    for (auto& entry : BranchesByGenerator(model))
    {
        std::vector<std::string>& v = tree[entry.first];
        for (const CBranchNode* pBranch : entry.second)
            v.push_back(GeometryBytes(*pBranch));
        std::sort(v.begin(), v.end());
    }
    return tree;
}
