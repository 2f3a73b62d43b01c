#pragma once
// The render cache of one generator: after a compute the generator merges the render geometry
// of all its nodes into a few buffers, one per (geometry kind, material) and column, for every
// level of detail. Levels hold kRenderCacheColumns columns; a node adds its parts only to the
// column of its index in the generator's node list modulo the column count, so that every
// column is filled by one OpenMP worker without locks, and the buffers and their order do not
// depend on the thread count.
//
// The build is GL-free (GeneratorRenderCache.cpp); uploads, drawing and picking are in
// GeneratorDraw.cpp (GL layer).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "dadedor/node_core/MeshRenderBuffer.h"

// Columns of every level of a render cache.
constexpr int kRenderCacheColumns = 64;

// Ordered by kind (signed), then material id (unsigned).
struct SRenderCacheKey
{
    int32_t m_nKind = 0;
    uint32_t m_uiMaterialId = 0;
    bool operator<(const SRenderCacheKey& other) const
    {
        return m_nKind != other.m_nKind ? m_nKind < other.m_nKind : m_uiMaterialId < other.m_uiMaterialId;
    }
};

// One buffer of the cache: the merged geometry with what the cache keeps beside it.
class CRenderCacheBuffer : public CMeshRenderBuffer
{
public:
    // Room for 1024 indices and 1024 vertices, lists empty, counters 0, pick id 0, material
    // property index -1.
    CRenderCacheBuffer();
    // Deletes the selection and current-object element buffers (through the GL deleter).
    ~CRenderCacheBuffer();
    // Empties the geometry and the node counters, which each rebuild adds up again.
    void Clear();

    int32_t m_nKind = 0;
    // The node property that holds the entry's material; -1 none (the last node's value).
    int32_t m_nMaterialPropertyIndex = -1;
    int32_t m_nProxyCount = 0;
    int32_t m_nBoneCount = 0;
    int32_t m_nThirdCount = 0;
    // Kind 16.
    bool m_bGround = false;
    // Index ranges of the selected nodes, with their GL element buffer and counters.
    std::vector<uint32_t> m_vSelection;
    uint32_t m_uiSelectionBuffer = 0;
    int32_t m_nSelectedBones = 0;
    int32_t m_nSelectedProxies = 0;
    // Index ranges of the node being edited.
    std::vector<uint32_t> m_vCurrent;
    uint32_t m_uiCurrentBuffer = 0;
    int32_t m_nCurrentBones = 0;
    int32_t m_nCurrentProxies = 0;
    // Set by the pick pass; all bits set for entries that cannot be picked.
    uint32_t m_uiPickId = 0;
};

using RenderCacheColumn = std::map<SRenderCacheKey, std::unique_ptr<CRenderCacheBuffer>>;
using RenderCacheLevel = std::vector<RenderCacheColumn>;

// The draw of a group is cut into index ranges of at most this many indices (whole lines,
// triangles and quads), and the merged draws flush every so many indices (GeneratorDraw.cpp).
constexpr uint32_t kMergedDrawRangeIndices = 61440;

// The buffers of one (kind, material) of a level merged into one pair of GL buffers: every
// buffer of the key with indices, column by column, its vertices after the previous ones and
// its indices offset to match, so that one draw gives what drawing the buffers one after
// another in column order gives. Filled by the upload (GeneratorDraw.cpp), which also points
// each member's shared copy here. The GL names are owned and deleted through the buffers' GL
// deleter; the members are not owned.
struct SRenderCacheGroup
{
    SRenderCacheGroup() = default;
    SRenderCacheGroup(const SRenderCacheGroup&) = delete;
    SRenderCacheGroup& operator=(const SRenderCacheGroup&) = delete;
    ~SRenderCacheGroup();

    // True when vBuffers are the members in order and each still holds its copy here.
    bool Serves(const std::vector<CRenderCacheBuffer*>& vBuffers) const;

    SRenderCacheKey m_key;
    std::vector<CRenderCacheBuffer*> m_vMembers;
    uint32_t m_uiVertexBuffer = 0;
    uint32_t m_uiElementBuffer = 0;
    // Bytes the GL buffers were last given room for.
    size_t m_uiVertexBytes = 0;
    size_t m_uiIndexBytes = 0;
    uint32_t m_uiIndexCount = 0;
    uint32_t m_uiPrimitiveType = CMeshRenderBuffer::kTriangles;
    bool m_bLines = false;
};

struct SGeneratorRenderCache
{
    std::vector<RenderCacheLevel> m_vLevels;
    // The merged buffers of each level, in key order; a level may have none (never uploaded,
    // or client-memory drawing).
    std::vector<std::vector<std::unique_ptr<SRenderCacheGroup>>> m_vGroups;

    // The level's group of the key, or null.
    const SRenderCacheGroup* FindGroup(int nLevel, const SRenderCacheKey& key) const;

    // Calls fn(key, buffer) for every buffer of the level, column by column, in key order;
    // nothing for a level outside the cache.
    template <typename Fn> void ForEach(int nLevel, Fn&& fn) const
    {
        if (nLevel < 0 || nLevel >= static_cast<int>(m_vLevels.size()))
            return;
        for (const RenderCacheColumn& column : m_vLevels[static_cast<size_t>(nLevel)])
            for (const auto& entry : column)
                fn(entry.first, *entry.second);
    }
};

class CGenerator;

// CGenerator::BuildRenderCache for every generator of the list, in one OpenMP loop over the
// columns of all of them (each column still one worker's, so the buffers do not depend on the
// thread count). The generators must be distinct. No GL.
void BuildRenderCaches(const std::vector<CGenerator*>& vGenerators, int nLevel, int nLevelCount);
// GL (GeneratorDraw.cpp): CGenerator::UploadRenderCache for every generator of the list, with
// the copies of all of them in one OpenMP loop. The generators must be distinct.
void UploadRenderCaches(const std::vector<CGenerator*>& vGenerators, int nLevel);
