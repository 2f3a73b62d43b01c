#pragma once
// The records of the leaf-collision pass: one SLeafCollisionEntry per leaf, filed by the leaf
// writers into SLeafCollisionGroup records keyed by a point of the leaf's ancestry, so that
// the solve tests groups against groups and skips pairs whose boxes do not overlap.
//
// The pass map lives for one solve. The writers run one generator after another on one
// thread and fill the map without a lock; the solve reads it after all writers finished.
// Entry pointers into skins stay valid only until the writing node rebuilds its skins.
#include <cfloat>
#include <cstdint>
#include <map>
#include <vector>

#include "lumcommon_source/LumVector.h"

class CNode;
struct CSkinVertex;

struct SLeafCollisionEntry
{
    // Minimum x, y, z then maximum x, y, z of the leaf's placed vertex positions.
    float m_afBox[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    int32_t m_nFirstIndex = 0;
    float m_fWeight = 0.0f;
    uint8_t m_ucExcluded = 0;  // culled by the tests inside its group
    uint8_t m_ucHit = 0;       // culled by the tests across groups
    // Largest box extent times "Collision:Pivot threshold".
    float m_fPivotSize = 0.0f;
    uint8_t m_ucIgnoreSiblings = 0;
    CNode* m_pParent = nullptr;     // not owned; entries without one are not filed
    CNode* m_pLeaf = nullptr;       // not owned; null for batched leaves
    int32_t m_nIndexCount = 0;
    uint8_t m_ucFrond = 0;  // positions used as stored (no anchor); a culled entry takes its parent
    uint8_t m_ucKnockOutOthersOnly = 0;
    uint8_t m_ucTakeParent = 0;
    // Factor of the sphere test.
    float m_fTolerance = 0.1f;
    uint8_t m_ucCard = 0;  // tested with the sphere test
    uint8_t m_ucIgnoreParent = 0;
    const CSkinVertex* m_pVertices = nullptr;  // the skin's arrays, not owned
    const uint32_t* m_pIndices = nullptr;
    uint8_t m_ucQuads = 0;
};

// The key point of a group; ordered by x, then y, then z (plain less-than on each).
struct SLeafCollisionKey
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct SLeafCollisionKeyLess
{
    bool operator()(const SLeafCollisionKey& a, const SLeafCollisionKey& b) const
    {
        if (a.x < b.x)
            return true;
        if (b.x < a.x)
            return false;
        if (a.y < b.y)
            return true;
        if (b.y < a.y)
            return false;
        return a.z < b.z;
    }
};

// A segment record the solve collects from the branch nodes for its tree-level test.
struct SLeafCollisionSegment
{
    LumVector3 m_vecStart;
    LumVector3 m_vecEnd;
    float m_fRadius = 0.0f;
};

// A run of faces of one branch skin that the solve tests leaves against (at most 33
// triangles or 25 quads). Positions are used as stored; the box bounds them.
struct SBranchCollisionChunk
{
    int32_t m_nFirstIndex = 0;
    int32_t m_nEndIndex = 0;  // exclusive
    float m_afBox[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    const CSkinVertex* m_pVertices = nullptr;
    const uint32_t* m_pIndices = nullptr;
    uint8_t m_ucQuads = 0;
    CNode* m_pBranch = nullptr;
};

struct SLeafCollisionGroup
{
    // Empty bounds, room for 1024 entries and 128 segments.
    SLeafCollisionGroup();

    float m_afBounds[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<SLeafCollisionEntry> m_vEntries;
    // Filled and read by the solve.
    std::map<int32_t, int32_t> m_mapSegmentIndex;
    std::vector<SLeafCollisionSegment> m_vSegments;
    // Copies of the branch chunks whose box overlaps the group's (qualities 2 and 3).
    std::vector<SBranchCollisionChunk> m_vBranchChunks;

    // Appends an entry; a full vector grows to one and a half times its capacity.
    void Append(const SLeafCollisionEntry& entry);
};

using LeafCollisionPassMap = std::map<SLeafCollisionKey, SLeafCollisionGroup, SLeafCollisionKeyLess>;

// The group filed under the key, inserted (empty) first when the key is not in the map.
SLeafCollisionGroup& FindOrAddLeafCollisionGroup(LeafCollisionPassMap& map, const SLeafCollisionKey& key);
// The first position whose key is not less than the key (the map's lower bound).
LeafCollisionPassMap::iterator FindLeafCollisionGroup(LeafCollisionPassMap& map, const SLeafCollisionKey& key);
