#include "dadedor/tree_model/NodeKindDrawing.h"

#include <utility>
#include <vector>

#include "dadedor/node_core/NodeKind.h"

namespace {

// Indexed by kind id; the descriptor is kept so that a copy of a descriptor under the same id
// (a test kind) finds nothing.
std::vector<std::pair<const SNodeKind*, const INodeKindDrawing*>>& Drawings()
{
    static std::vector<std::pair<const SNodeKind*, const INodeKindDrawing*>> s_drawings;
    return s_drawings;
}

} // namespace

void AttachNodeKindDrawing(const SNodeKind& kind, const INodeKindDrawing* pDrawing)
{
    auto& drawings = Drawings();
    if (drawings.size() <= kind.m_uiFileId)
        drawings.resize(kind.m_uiFileId + 1, {nullptr, nullptr});
    drawings[kind.m_uiFileId] = {&kind, pDrawing};
}

const INodeKindDrawing* GetNodeKindDrawing(const SNodeKind& kind)
{
    const auto& drawings = Drawings();
    if (kind.m_uiFileId >= drawings.size() || drawings[kind.m_uiFileId].first != &kind)
        return nullptr;
    return drawings[kind.m_uiFileId].second;
}
