/*
 * Finds or creates collision groups with one ordered search, whose result doubles as the insertion
 * hint.
 */
#include "dadedor/node_core/LeafCollision.h"

SLeafCollisionGroup::SLeafCollisionGroup()
{
    m_vEntries.reserve(1024);
    m_vSegments.reserve(128);
}

void SLeafCollisionGroup::Append(const SLeafCollisionEntry& entry)
{
    if (m_vEntries.size() == m_vEntries.capacity())
    {
        const size_t n = m_vEntries.capacity();
        // Capacity 1024 grows to 1536; 0 and 1, whose half is 0, grow by one.
        m_vEntries.reserve(n + (n / 2 > 0 ? n / 2 : 1));
    }
    m_vEntries.push_back(entry);
}

LeafCollisionPassMap::iterator FindLeafCollisionGroup(LeafCollisionPassMap& map, const SLeafCollisionKey& key)
{
    return map.lower_bound(key);
}

SLeafCollisionGroup& FindOrAddLeafCollisionGroup(LeafCollisionPassMap& map, const SLeafCollisionKey& key)
{
    auto it = FindLeafCollisionGroup(map, key);
    // The lower bound may be a greater key; only neither-less means a match.
    if (it != map.end() && !SLeafCollisionKeyLess()(key, it->first))
        return it->second;
    return map.emplace_hint(it, key, SLeafCollisionGroup())->second;
}
