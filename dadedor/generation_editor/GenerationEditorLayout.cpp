// The generation graph's layout: rows by level, the row order (the model's generator list),
// the graph bounds, the order values and the moves that rearrange rows. No GL. Every walk
// goes through the model's cycle-safe graph queries.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The tree's root is told by its type name and not by its level, because levels read from a file
// may be wrong.
bool IsTreeGenerator(const CGenerator* pGenerator)
{
    return pGenerator->GetTypeName() == "Tree Generator";
}

} // namespace

// Everything that points at generators of the former model is cleared before the new one is laid
// out, or the hover and drag code would follow stale pointers. Null detaches the editor from its
// model.
void CGenerationEditor::SetTreeModel(CTreeModel* pModel)
{
    m_pModel = pModel;
    m_pHoverGenerator = nullptr;
    m_pPressedGenerator = nullptr;
    m_bPressedOnGenerator = false;
    m_mapDragged.clear();
    m_vecDropSlots.clear();
    if (m_pModel != nullptr)
        LayoutGraph();
    ZoomAll();
}

// Gives each visible generator a place from its level and its position in the list, then derives
// the bounds, order values and leaf-only flags. It reads the list order but never sets it, so
// callers must change the order, levels or folding first.
void CGenerationEditor::LayoutGraph()
{
    if (m_pModel == nullptr || m_pModel->GetGenerators().empty())
    {
        // An empty graph still gets a box with an area, so that framing it has something to work
        // with.
        m_boxGraph = {-10.0f, 0.0f, 10.0f, 2.5f};
        return;
    }
    const std::vector<CGenerator*>& vGenerators = m_pModel->GetGenerators();

    // Rows by level, in list order; a map, as a damaged file's level may be huge or negative.
    std::map<int, std::vector<CGenerator*>> mapRows;
    for (CGenerator* pGenerator : vGenerators)
        if (!pGenerator->m_bHiddenByCollapse)
            mapRows[pGenerator->GetLevel()].push_back(pGenerator);
    if (!mapRows.empty())
    {
        const auto itRoot = mapRows.find(0);
        const size_t uiRoots = itRoot == mapRows.end() ? 0 : itRoot->second.size();
        // A wrong number of roots is only reported, and the layout goes on with what is there.
        if (uiRoots != 1)
            LumSysApp::PrintMessage("<error>Failure to find exactly one start node (found %d).\n",
                                    static_cast<int>(uiRoots));
    }

    // Places: each row centred on x = 0.
    float fWidest = 0.0f;
    int nHighest = 0;
    for (const auto& row : mapRows)
    {
        const std::vector<CGenerator*>& vRow = row.second;
        // A row exists only once a generator has been put into it, so the unsigned size minus one
        // can't wrap. Three generators get x = -kSpacing, 0 and kSpacing, and two get half a
        // spacing to either side.
        const float w = static_cast<float>(vRow.size() - 1) * kSpacing;
        for (size_t j = 0; j < vRow.size(); ++j)
            vRow[j]->SetEditorPosition({static_cast<float>(j) * kSpacing - w * 0.5f,
                                        static_cast<float>(row.first) * kSpacing},
                                       false);
        fWidest = std::max(fWidest, w);
        nHighest = std::max(nHighest, row.first);
    }

    // Bounds, with room for the list icons below the Tree generator.
    LumRect& box = m_boxGraph;
    box.m_fMinX = -fWidest * 0.5f - 0.5f - kRadius;
    box.m_fMaxX = fWidest * 0.5f + 0.5f + kRadius;
    box.m_fMinY = -2.0f;
    box.m_fMaxY = static_cast<float>(nHighest) * kSpacing + kRadius + 0.5f - 0.1f * kRadius + 0.75f;
    // The smallest extent in each direction, so that even a lone Tree generator is framed with its
    // surroundings.
    const float d = 1.25f * kRadius + 1.98f;
    box.m_fMinX = std::min(box.m_fMinX, -d);
    box.m_fMinY = std::min(box.m_fMinY, -d);
    box.m_fMaxX = std::max(box.m_fMaxX, d);
    box.m_fMaxY = std::max(box.m_fMaxY, d);

    // Folded generators slide into their collapsed icon.
    if (CGenerator* pTree = m_pModel->FindTreeGenerator())
        pTree->SyncCollapsedDescendants(m_fAnimT);

    m_pModel->UpdateOrderValues();

    // Leaf-only flags.
    std::vector<std::vector<CGenerator*>> vDescendants;
    m_pModel->GetDescendantsOfEach(vDescendants);
    // The descendant lists run parallel to the generator list. A generator without descendants
    // counts as leaf-only, since all_of is true for an empty range, and one descendant without a
    // template is enough to clear the flag.
    for (size_t i = 0; i < vGenerators.size(); ++i)
        vGenerators[i]->m_bLeafOnly = std::all_of(vDescendants[i].begin(), vDescendants[i].end(), [](const CGenerator* g) {
            return g->m_pTemplate != nullptr && g->m_pTemplate->HasKindFlag(NODE_KIND_LEAVES);
        });
}

// Orders one level by the list position of each generator's parent, so that siblings stand
// together beneath it, then lays the graph out again. Deeper levels aren't sorted, and the layout
// runs even when the level is empty.
void CGenerationEditor::SortLevel(int nLevel)
{
    if (m_pModel == nullptr)
        return;
    const std::vector<CGenerator*>& vGenerators = m_pModel->GetGenerators();
    std::unordered_map<const CGenerator*, int> mapIndex;
    for (size_t i = 0; i < vGenerators.size(); ++i)
        mapIndex.emplace(vGenerators[i], static_cast<int>(i));
    std::vector<std::pair<int, CGenerator*>> vRow;
    std::vector<CGenerator*> vRest;
    for (CGenerator* pGenerator : vGenerators)
    {
        if (pGenerator->GetLevel() != nLevel)
        {
            vRest.push_back(pGenerator);
            continue;
        }
        std::vector<CGenerator*> vParents;
        m_pModel->GetParentGenerators(pGenerator, vParents);
        // A generator with no parent or several has no single place to follow and goes to the
        // front with -1. Parents at indices 1 and 2 and children with the keys 2, 1, -1, 1 give
        // the row fourth child's equals in their old order: -1, 1, 1, 2.
        const int nKey = vParents.size() == 1 ? mapIndex[vParents[0]] : -1;
        vRow.emplace_back(nKey, pGenerator);
    }
    // The sort must be stable: siblings share a key, and their order is the one the user arranged.
    std::stable_sort(vRow.begin(), vRow.end(),
                     [](const std::pair<int, CGenerator*>& a, const std::pair<int, CGenerator*>& b) {
                         return a.first < b.first;
                     });
    std::vector<CGenerator*> vOrder;
    vOrder.reserve(vGenerators.size());
    for (const auto& entry : vRow)
        vOrder.push_back(entry.second);
    // The sorted row moves to the front of the list and the rest follows unchanged. Only the order
    // within a level decides the layout, so the other rows stay as they are.
    vOrder.insert(vOrder.end(), vRest.begin(), vRest.end());
    m_pModel->SetGeneratorOrder(vOrder);
    LayoutGraph();
}

// Has to run before any level or the order is changed, as the steps are meant to hold the old
// state.
void CGenerationEditor::RecordGeneratorOrder(const char* pszText)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp == nullptr || m_pModel == nullptr)
        return;
    // Every generator with its place in the list and its level: undoing puts the whole list
    // back as it was.
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
        pApp->AddUndoStep(pGenerator, pszText, false);
}

namespace {

// One step of MoveSelectedLeft / Right over the list copy; answers the smallest level handled
// (INT_MAX when none).
int MoveSelected(std::vector<CGenerator*>& v, bool bRight)
{
    int nSmallest = INT_MAX;
    for (size_t i = 0; i < v.size(); ++i)
    {
        CGenerator* pGenerator = v[i];
        if (!pGenerator->IsSelected())
            continue;
        if (IsTreeGenerator(pGenerator))
        {
            LumSysApp::PrintMessage("<warning>The 'Tree Generator' cannot be moved.\n");
            continue;
        }
        // Counted even if the generator already stands at the end of its row and doesn't move.
        nSmallest = std::min(nSmallest, pGenerator->GetLevel());
        if (bRight)
        {
            // The partner is the nearest generator of the same level, however many of other levels
            // lie between. Swapping the two leaves all the other rows as they were.
            for (size_t j = i + 1; j < v.size(); ++j)
                if (v[j]->GetLevel() == pGenerator->GetLevel())
                {
                    std::swap(v[i], v[j]);
                    // Go on behind its new place, so that it does not move twice.
                    i = j;
                    break;
                }
        }
        else
        {
            // Counts down with the test before the decrement, so i = 0 runs no step and the
            // unsigned index never wraps. In the list A, B, C with B on another level, moving C
            // left gives C, B, A.
            for (size_t j = i; j-- > 0;)
                if (v[j]->GetLevel() == pGenerator->GetLevel())
                {
                    std::swap(v[i], v[j]);
                    break;
                }
        }
    }
    return nSmallest;
}

// Keeps an undo step from being recorded when only the Tree Generator is selected, since nothing
// would move.
bool AnyMovableSelected(const std::vector<CGenerator*>& v)
{
    return std::any_of(v.begin(), v.end(),
                       [](const CGenerator* g) { return g->IsSelected() && !IsTreeGenerator(g); });
}

} // namespace

void CGenerationEditor::MoveSelectedLeft()
{
    if (m_pModel == nullptr)
        return;
    // A copy, because MoveSelected reorders it in place while the model still holds the old order
    // for the undo step.
    std::vector<CGenerator*> vOrder = m_pModel->GetGenerators();
    if (AnyMovableSelected(vOrder))
        RecordGeneratorOrder("generator move");
    const int nSmallest = MoveSelected(vOrder, false);
    m_pModel->SetGeneratorOrder(vOrder);
    // INT_MAX means that nothing was handled, and adding 1 to it would overflow. Otherwise the row
    // below is regrouped under its moved parents and the graph is laid out.
    if (nSmallest != INT_MAX)
        SortLevel(nSmallest + 1);
}

void CGenerationEditor::MoveSelectedRight()
{
    if (m_pModel == nullptr)
        return;
    std::vector<CGenerator*> vOrder = m_pModel->GetGenerators();
    if (AnyMovableSelected(vOrder))
        RecordGeneratorOrder("generator move");
    const int nSmallest = MoveSelected(vOrder, true);
    m_pModel->SetGeneratorOrder(vOrder);
    if (nSmallest != INT_MAX)
        SortLevel(nSmallest + 1);
}

// Rebuilds levels and order from the links alone. Roots keep their level, and each generator
// reached from them gets the level of the one that reached it first plus one: a child of both a
// root on level 0 and a generator on level 2 lands on level 1.
void CGenerationEditor::Arrange()
{
    if (m_pModel == nullptr)
        return;
    RecordGeneratorOrder("arrange generators");
    const std::vector<CGenerator*> vGenerators = m_pModel->GetGenerators();
    std::vector<CGenerator*> vOrder;
    std::unordered_set<const CGenerator*> setVisited;
    for (CGenerator* pGenerator : vGenerators)
    {
        std::vector<CGenerator*> vParents;
        m_pModel->GetParentGenerators(pGenerator, vParents);
        if (vParents.empty() && setVisited.insert(pGenerator).second)
            vOrder.push_back(pGenerator);
    }
    // Breadth first from the roots; a generator reached twice keeps its first place.
    for (size_t i = 0; i < vOrder.size(); ++i)
    {
        std::vector<CGenerator*> vChildren;
        m_pModel->GetChildGenerators(vOrder[i], vChildren);
        for (CGenerator* pChild : vChildren)
        {
            // Besides giving the first place priority, the visited set ends the walk when the
            // links form a loop.
            if (!setVisited.insert(pChild).second)
                continue;
            // The parent's level is already final here, since it was set before the parent was
            // reached in vOrder. That list is queue and result at once, so it is walked by index
            // while it grows.
            pChild->SetLevel(vOrder[i]->GetLevel() + 1);
            vOrder.push_back(pChild);
        }
    }
    // Generators no root reaches (a loop read from a file) keep their levels, in list order.
    for (CGenerator* pGenerator : vGenerators)
        if (setVisited.insert(pGenerator).second)
            vOrder.push_back(pGenerator);
    m_pModel->SetGeneratorOrder(vOrder);
    StartAnimation();
    SortLevel(1);
    RequestRedraw();
}

// Folds or unfolds a generator's children, and does nothing for one that has none.
void CGenerationEditor::ToggleCollapse(CGenerator* pGenerator)
{
    if (m_pModel == nullptr || pGenerator == nullptr)
        return;
    std::vector<CGenerator*> vChildren;
    m_pModel->GetChildGenerators(pGenerator, vChildren);
    if (vChildren.empty())
        return;
    pGenerator->ToggleCollapsed(m_fAnimT);
    // Hidden generators get no place in a row, so the layout must follow the change of folding,
    // and the animation then leads from the old places to the new.
    LayoutGraph();
    StartAnimation();
    RequestRedraw();
}
