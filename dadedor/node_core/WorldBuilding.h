#pragma once
// The records the world-building export collects from the nodes (CNode::CollectWorldBuilding).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One instance: position (0-2), frame rows (3-11), size scalar (12).
using ProxyInstance = std::array<float, 13>;
// Instances by object name (byte order), in node order per name.
using ProxyInstanceMap = std::map<std::string, std::vector<ProxyInstance>>;
// The model's draw-flag bit under which proxies and zones take part.
constexpr uint32_t kWorldBuildingDrawFlag = 0x1000;
