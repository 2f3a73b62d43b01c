#pragma once
// The class plumbing every test node kind shares: its class id is its type id, arrays are made
// through CreateInstance, and it has no seed slots unless it says.
#include <string>
#include <vector>

#include "dadedor/node_core/Node.h"

template <typename TKind>
class CTestNodeKind : public CNode
{
public:
    LumTypeId GetClassId() const override { return GetTypeId(); }
    std::vector<CNode*> CreateArray(int nCount) const override
    {
        std::vector<CNode*> v;
        for (int i = 0; i < nCount; ++i)
            v.push_back(CreateInstance());
        return v;
    }
    const std::vector<std::string>& GetSeedSlots() const override
    {
        static const std::vector<std::string> s_vSlots;
        return s_vSlots;
    }
};
