#pragma once
// The records the world-building export collects from the nodes (CollectWorldBuilding), and
// what a kind adds to them (SNodeKind::m_pWorldBuilding: proxies their instances, zones the
// extents).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CNode;
struct LumBoundingBox;

// One instance: position (0-2), frame rows (3-11), size scalar (12).
using ProxyInstance = std::array<float, 13>;
// Instances by object name (byte order), in node order per name.
using ProxyInstanceMap = std::map<std::string, std::vector<ProxyInstance>>;
// The model's draw-flag bit under which proxies and zones take part.
constexpr uint32_t kWorldBuildingDrawFlag = 0x1000;

// A kind whose nodes take part in the world-building export.
class CNodeWorldBuilding
{
public:
    virtual ~CNodeWorldBuilding() = default;

    // Adds the node's own records: instances under the name the source gives (nNameSource), the
    // extents widened into box; folder is the export's, uiDrawFlags the model's draw flags.
    virtual void Collect(const CNode& node, ProxyInstanceMap& map, int nNameSource, LumBoundingBox& box,
                         const std::string& folder, uint32_t uiDrawFlags) const = 0;
};

// The world building of a node's kind; null for a null node or a kind without it.
const CNodeWorldBuilding* WorldBuildingOf(const CNode* pNode);
// The world-building walk: every node of the subtree from pRoot, parents before children, adds
// its kind's records.
void CollectWorldBuilding(const CNode& root, ProxyInstanceMap& map, int nNameSource, LumBoundingBox& box,
                          const std::string& folder, uint32_t uiDrawFlags);
