// The spine node's geometry records: the build driver that computes the spine and runs the
// skin, cap and frond steps in their order, the skins of a level, the per-generator
// level-of-detail basis and the XML of the records.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "dadedor/details/Cap.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SpineValue;

namespace {

// The lock is taken by PrepareGeneratorProperties when it stores a basis and by FindLodBasis when
// it looks one up. Any new access to BasisMap needs it too.
std::mutex& BasisMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

// One entry per generator, keyed by address. A std::map keeps its entries in place when others are
// inserted, so the pointer FindLodBasis hands out survives the arrival of further generators.
std::map<const CGenerator*, SLodBasis>& BasisMap()
{
    static std::map<const CGenerator*, SLodBasis> s_map;
    return s_map;
}

// |variance| + value x the largest value of the first parent-level curve.
float MaxOf(NodePropertyTable& vTable, int n)
{
    // An index outside the table, or a property that is not a spline property, counts as 0, so
    // callers need not check first.
    auto* p = (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? dynamic_cast<CSplineProperty*>(vTable[n]) : nullptr;
    if (p == nullptr)
        return 0.0f;
    p->EnsureListCurve();
    // Stays 1 when there is no parent-level curve. Value 10 with variance -2 then gives 12; with a
    // curve peaking at 1.5 it gives 2 + 15 = 17.
    float fMax = 1.0f;
    if (!p->m_vecParentCurves.empty())
    {
        p->m_vecParentCurves[0].UpdateSamples(true);
        fMax = p->m_vecParentCurves[0].GetRangeMax();
    }
    const float f = std::fabs(p->m_fVariance) + p->m_fValue * fMax;
    return std::isfinite(f) ? f : 0.0f;
}

// The skin elements of a part, looked up in this order.
struct SSkinElement
{
    const char* pszElement;
    const char* pszPrefix;
    const char* pszAlternative;
    int nSlot;  // 0 branch skin, 1 frond skin, 2 frond mesh skin
};

// Two elements may name the same slot, such as FrondMeshSkin and LeafMeshSkin. ReadLodsXml walks
// the table in order, so the later one that loads replaces the earlier.
const SSkinElement kSkinElements[] = {
    {"BranchSkin", "Branch", "", 0},       {"FrondSkin", "Frond", "", 1},
    {"FrondMeshSkin", "FrondMesh", "LeafMesh", 2}, {"LeafMeshSkin", "LeafMesh", "FrondMesh", 2},
    {"LeafFrondSkin", "LeafFrond", "Frond", 1},
};

}  // namespace

void CSpineNode::SetBifurcated(bool bOn)
{
    if (bOn)
        m_uSpineFlags |= FLAG_BIFURCATED;
    else
        m_uSpineFlags &= static_cast<uint8_t>(~FLAG_BIFURCATED);
}

// Clamps to 0..kMaxLodRecords. Shrinking destroys the records at the end with their parts, and a
// resize can move the others, so take references into m_vLods only afterwards.
void CSpineNode::ResizeLods(int nCount)
{
    nCount = std::min(std::max(nCount, 0), kMaxLodRecords);
    m_vLods.resize(static_cast<size_t>(nCount));
}

// Rebuilds record 0 from the placement spine. The order matters: spine, branch skin, fronds, cap
// positions and last the sink, since each step reads what the earlier ones left in the parts.
void CSpineNode::BuildGeometry()
{
    // 1.
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    const std::vector<SSpineVertex>* pMain = m_apPlacementSpines[0].get();
    // Leaving here keeps the records of the previous build, but the skin flag is already cleared.
    if (pMain == nullptr || pMain->empty() || IsDeleted())
        return;
    // 2. Materials; 0 takes the parent's.
    const CSpineNode* pParentSpine = dynamic_cast<const CSpineNode*>(GetParentNode());
    // An override of 3 stays 3. An override of 0 asks the parent spine, and remains 0 when the
    // parent is not a spine node.
    const auto resolve = [&](int nValue) {
        const int32_t n = m_aValues[nValue].GetIntOverride(m_vEdits);
        return n != 0 || pParentSpine == nullptr ? n : pParentSpine->GetMaterialForValue(nValue);
    };
    m_nBranchMaterial = resolve(MATERIALS_BRANCH);
    m_nCapMaterial = resolve(MATERIALS_CAP);
    m_nFrondMaterial = resolve(MATERIALS_FROND);
    // 3. One record whose parts fit the bifurcation.
    if (m_vLods.size() != 1 || !m_vLods[0].m_apParts[0] || (IsBifurcated() && !m_vLods[0].m_apParts[1]))
    {
        ClearBranchGeometry();
        ClearFronds();
        EraseLods();
        ResizeLods(1);
    }
    // Bound only after the resize above, which would have left an earlier reference dangling.
    SSpineLod& record = m_vLods[0];
    // Parts that already exist are kept and refilled; parts beyond PartCount are dropped, so a
    // node that is no longer forked does not carry its old arms along.
    for (int k = 0; k < 3; ++k)
    {
        auto& pPart = record.m_apParts[static_cast<size_t>(k)];
        if (k < PartCount())
        {
            if (!pPart)
                pPart = std::make_unique<SSpinePart>();
        }
        else
        {
            pPart.reset();
        }
    }
    // 4. - 5.
    ComputeWeldZone();
    ComputeSpine(record, 0.0f);
    // For a fork this is the main part plus the longer arm: a main part of 4 with arms of 2 and 3
    // gives 7.
    m_fGeometryLength = record.m_apParts[0]->m_fTotalLength;
    if (IsBifurcated() && record.m_apParts[1] && record.m_apParts[2])
        m_fGeometryLength += std::max(record.m_apParts[2]->m_fTotalLength, record.m_apParts[1]->m_fTotalLength);
    ComputeWeldZone();
    // 6. - 7.
    const bool bBranch = GetBoolValue(GEOMETRY_BRANCH);
    const bool bFrond = GetBoolValue(GEOMETRY_FROND);
    if (!bBranch)
        ClearBranchGeometry();
    if (!bFrond)
        ClearFronds();
    // Marks left by an earlier build are removed so that both skins are tried again. BuildBones
    // reads the same two bits later to decide whether branch and frond add mass.
    record.m_ucFlags &= static_cast<uint8_t>(~(SSpineLod::NO_BRANCH | SSpineLod::NO_FROND));
    // 8. Frond count.
    int c = static_cast<int>(static_cast<float>(GetIntValue(FROND_COUNT)) * SampleCurve(LOD_FROND_COUNT, 0.0f));
    // The product is truncated, not rounded: 5 fronds at a curve value of 0.5 give 2. Zero and
    // negative results become 1, so turning fronds off is the job of GEOMETRY_FROND, not of the
    // count.
    if (c <= 1)
        c = 1;
    for (auto& pPart : record.m_apParts)
        if (pPart)
            pPart->m_nFrondCount = c;
    // 9. - 11. The branch skin; its caps and the fronds are built by their own steps.
    if (bBranch && (record.m_ucFlags & SSpineLod::NO_BRANCH) == 0)
    {
        m_uSpineFlags &= static_cast<uint8_t>(~FLAG_BRANCH_HINT);
        BuildBranchSkin(record, 0.0f);
    }
    else
    {
        // The cap goes together with the skin, because it is built on the skin's last ring.
        for (auto& pPart : record.m_apParts)
            if (pPart)
            {
                pPart->m_pBranchSkin.reset();
                pPart->m_pCap.reset();
            }
    }
    if (bFrond && (record.m_ucFlags & SSpineLod::NO_FROND) == 0)
    {
        m_uSpineFlags &= static_cast<uint8_t>(~FLAG_FROND_HINT);
        const bool bLeafStyle = GetBoolValue(LEAF_STYLE_FRONDS);
        for (int k = 0; k < PartCount(); ++k)
        {
            SSpinePart* pPart = record.m_apParts[static_cast<size_t>(k)].get();
            if (pPart == nullptr)
                continue;
            // BuildFronds receives the record and the part index but no count, so the part's count
            // is put in the member before each call.
            m_nFrondCount = pPart->m_nFrondCount;
            BuildFronds(record, 0.0f, k);
            // A failed mesh mapping clears the parts' frond data (their records stay).
            pPart = record.m_apParts[static_cast<size_t>(k)].get();
            if (bLeafStyle && pPart != nullptr && pPart->m_pFrondSkin)
            {
                // Leaf-style fronds are stored relative to their anchor: with the anchor at
                // (2,0,1), a vertex at (3,0,1) becomes (1,0,0). The LOD position is shifted by the
                // same amount, or the two would drift apart.
                CNodeSkin& skin = *pPart->m_pFrondSkin;
                for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
                {
                    skin.m_pVertices[i].m_vPosition = skin.m_pVertices[i].m_vPosition - skin.m_vAnchor;
                    skin.m_pVertices[i].m_vLodPosition = skin.m_pVertices[i].m_vLodPosition - skin.m_vAnchor;
                }
            }
        }
    }
    else
    {
        for (auto& pPart : record.m_apParts)
            if (pPart)
            {
                pPart->m_pFrondSkin.reset();
                pPart->m_pFrondMeshSkin.reset();
            }
    }
    // 10.
    for (auto& pPart : record.m_apParts)
        if (pPart && pPart->m_pCap && pPart->m_pBranchSkin && !pPart->m_vSpine.empty())
        {
            // ComputeSpine has refilled the spine, so the cap is pointed at the current last
            // vertex before its LOD positions are taken from the branch skin. This comes before
            // the sink, while skin and cap are both still unshifted.
            pPart->m_pCap->m_pSpineVertex = &pPart->m_vSpine.back();
            pPart->m_pCap->SetLodPositions(*pPart->m_pBranchSkin, false, false);
        }
    // 12. Sink.
    const SSpinePart& main = *record.m_apParts[0];
    // The sink direction is read from the second spine vertex, so a spine of one vertex is not
    // sunk.
    if (main.m_vSpine.size() > 1)
    {
        const float s = GetScaledSink();
        if (s != 0.0f && m_boxNode.IsValid())
        {
            // BuildBones offsets by the same row times the negative sink, so box and skeleton move
            // alike: a row of (0,0,1) and a sink of 0.5 move both by -0.5 in z. The spine vertices
            // themselves stay where they are, which is why BuildBones has to add the offset
            // itself.
            const LumVector3 o = main.m_vSpine[1].m_matFrame.GetRow(2) * s;
            for (int k = 0; k < PartCount(); ++k)
                if (SSpinePart* pPart = record.m_apParts[static_cast<size_t>(k)].get())
                    for (CNodeSkin* pSkin : {pPart->m_pCap ? &pPart->m_pCap->m_cSkin : nullptr, pPart->m_pBranchSkin.get(),
                                             pPart->m_pFrondSkin.get(), pPart->m_pFrondMeshSkin.get()})
                        if (pSkin != nullptr)
                            pSkin->OffsetPositions(o);
            m_boxNode = LumBoundingBox(m_boxNode.m_vecMin - o, m_boxNode.m_vecMax - o);
        }
    }
    // 13.
    SetBoundingBox(m_boxNode);
}

// Appends to the list without clearing it. The pointers still belong to the parts and dangle once
// a rebuild or ResizeLods drops those.
void CSpineNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    if (IsDeleted() || IsCulled() || IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()) || nLod < 0 ||
        static_cast<size_t>(nLod) >= m_vLods.size())
        return;
    for (int k = 0; k < PartCount(); ++k)
    {
        SSpinePart* pPart = m_vLods[static_cast<size_t>(nLod)].m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr)
            continue;
        if (pPart->m_pBranchSkin)
            vOut.push_back(pPart->m_pBranchSkin.get());
        if (pPart->m_pCap)
            vOut.push_back(&pPart->m_pCap->m_cSkin);
        // A part contributes one kind of frond geometry: the mesh skin wins whenever it exists,
        // and the plain frond skin is the fallback.
        if (pPart->m_pFrondMeshSkin)
            vOut.push_back(pPart->m_pFrondMeshSkin.get());
        else if (pPart->m_pFrondSkin)
            vOut.push_back(pPart->m_pFrondSkin.get());
    }
}

// ---- Level-of-detail basis ----

SLodBasis CSpineNode::ComputeLodBasis(NodePropertyTable& vTable)
{
    SLodBasis basis;
    const float L = MaxOf(vTable, SPINE_LENGTH);
    const float R = MaxOf(vTable, BRANCH_RADIUS);
    const float W = MaxOf(vTable, FROND_WIDTH);
    // A size measure without the factor pi: length 10, radius 0.5 and frond width 2 give volume
    // 0.5 * 0.5 * 10 = 2.5 and frond area 2 * 10 * 0.5 = 10.
    basis.m_fVolume = R * R * L;
    basis.m_fMaxRadius = R;
    basis.m_fFrondArea = W * L * 0.5f;
    basis.m_fMaxLength = L;
    return basis;
}

// Has to run for a generator before its nodes place caps, since PlaceEndCap drops the cap when no
// basis is found. A repeated call overwrites the entry.
void CSpineNode::PrepareGeneratorProperties(CGenerator* pGenerator, NodePropertyTable& vTable)
{
    if (pGenerator == nullptr)
        return;
    // Computed before the lock is taken, so that the curve sampling does not hold up other
    // threads.
    const SLodBasis basis = ComputeLodBasis(vTable);
    std::lock_guard<std::mutex> lock(BasisMutex());
    BasisMap()[pGenerator] = basis;
}

const SLodBasis* CSpineNode::FindLodBasis(const CGenerator* pGenerator) const
{
    {
        // The inner block ends the lock before the error message is printed.
        std::lock_guard<std::mutex> lock(BasisMutex());
        auto it = BasisMap().find(pGenerator);
        if (it != BasisMap().end())
            return &it->second;
    }
    LumSysApp::PrintMessage("<error>[INTERNAL ERROR - %s]Failed to find LOD basis data for generator '%s'.\n",
                            GetName().c_str(), pGenerator != nullptr ? pGenerator->GetName().c_str() : "");
    return nullptr;
}

// ---- XML ----

void CSpineNode::SaveXml(LumMasterXMLInterface& xml)
{
    CNode::SaveXml(xml);
    LumSysApp* pApp = LumSysApp::GetInstance();
    const CTreeModel* pModel = GetModel();
    // Nodes that are not editable, autosaves and saves made during an undo get only the base data
    // written above, without geometry.
    if (!IsEditable(false) || (pApp != nullptr && pApp->IsAutosaving()) ||
        (pModel != nullptr && pModel->GetActivity().m_bUndoing))
        return;
    if (GetBoolValue(LEAF_STYLE_FRONDS))
        xml.WriteChildInt("WindGroup", GetEnumValue(WIND_GROUP) + 1);
    // Left out when 0, which matches the default LoadXml uses for a missing element.
    if (m_nMeshOverride != 0)
        xml.WriteChildInt("MeshOffset", m_nMeshOverride);
    if (!xml.AddChild("LODs"))
        return;
    xml.WriteAttributeInt("Count", static_cast<int>(m_vLods.size()));
    for (size_t i = 0; i < m_vLods.size(); ++i)
    {
        if (!xml.AddChild("LOD"))
            break;
        xml.WriteAttributeInt("Level", static_cast<int>(i));
        for (int j = 0; j < PartCount(); ++j)
        {
            const SSpinePart* pPart = m_vLods[i].m_apParts[static_cast<size_t>(j)].get();
            // AddChild runs only for a part that exists, so the GoToParent at the end of the loop
            // body is matched by a descent.
            if (pPart == nullptr || !xml.AddChild("Part"))
                continue;
            // The slot number is written explicitly, so a missing part leaves a gap and the later
            // ones still return to their own slot.
            xml.WriteAttributeInt("Index", j);
            const bool bLeaf = GetBoolValue(LEAF_STYLE_FRONDS);
            if (pPart->m_pBranchSkin)
                pPart->m_pBranchSkin->SaveXml(false, xml, "Branch", m_nBranchMaterial, false);
            if (pPart->m_pCap)
                pPart->m_pCap->WriteXml(true, xml, m_nCapMaterial);
            // Unlike BuildLodGeometry, this tests for triangles: an empty mesh skin falls through
            // to the plain frond skin.
            if (pPart->m_pFrondMeshSkin && pPart->m_pFrondMeshSkin->GetTriangleCount() != 0)
                pPart->m_pFrondMeshSkin->SaveXml(false, xml, bLeaf ? "LeafMesh" : "FrondMesh", m_nFrondMaterial, false);
            else if (pPart->m_pFrondSkin && pPart->m_pFrondSkin->GetTriangleCount() != 0)
                pPart->m_pFrondSkin->SaveXml(false, xml, bLeaf ? "LeafFrond" : "Frond", m_nFrondMaterial, false);
            for (const CBone& bone : pPart->m_vBones)
                bone.WriteXml(xml);
            xml.GoToParent();
        }
        xml.GoToParent();
    }
    xml.GoToParent();
}

void CSpineNode::ReadLodsXml(LumMasterXMLInterface& xml)
{
    // The count is bounded by the records the file holds.
    int nElements = 0;
    if (xml.GoToFirstChild())
    {
        do
        {
            if (xml.GetElementName() == "LOD")
                ++nElements;
        } while (xml.GoToNextSibling());
        xml.GoToParent();
    }
    // A Count of 50 with two LOD elements gives 2, and a missing Count gives 1, so at least one
    // record is always requested.
    const int nCount = std::max(1, std::min(xml.ReadAttributeInt("Count", 0), std::max(1, nElements)));
    ResizeLods(nCount);
    // Read back because ResizeLods may have clamped the count; the level check below must use the
    // real size.
    const int n = static_cast<int>(m_vLods.size());
    if (!xml.GoToFirstChild())
        return;
    do
    {
        // In a do-while loop, continue jumps to the condition, so a skipped element still advances
        // to its next sibling.
        if (xml.GetElementName() != "LOD")
            continue;
        const int l = xml.ReadAttributeInt("Level", 0);
        // The descent is tested last, so a rejected level or an empty LOD leaves the cursor on the
        // LOD element, where the sibling step needs it.
        if (l < 0 || l >= n || !xml.GoToFirstChild())
            continue;
        do
        {
            if (xml.GetElementName() != "Part")
                continue;
            const int j = xml.ReadAttributeInt("Index", 0);
            if (j < 0 || j > 2)
                continue;
            // A repeated part replaces the earlier one.
            auto pPart = std::make_unique<SSpinePart>();
            for (const SSkinElement& element : kSkinElements)
            {
                // Only a probe for the element: the cursor returns to the part at once, because
                // LoadXml gets the prefix and starts from there.
                if (!xml.GoToChild(element.pszElement))
                    continue;
                xml.GoToParent();
                auto pSkin = std::make_unique<CNodeSkin>();
                // A skin that fails to load is discarded and its slot keeps what it had.
                if (!pSkin->LoadXml(xml, element.pszPrefix, element.pszAlternative, false))
                    continue;
                std::unique_ptr<CNodeSkin>& slot = element.nSlot == 0 ? pPart->m_pBranchSkin
                                                   : (element.nSlot == 1 ? pPart->m_pFrondSkin : pPart->m_pFrondMeshSkin);
                slot = std::move(pSkin);
            }
            if (xml.GoToChild("CapSkin"))
            {
                xml.GoToParent();
                auto pCap = std::make_unique<CCap>();
                if (pCap->ReadXml(xml))
                    pPart->m_pCap = std::move(pCap);
            }
            m_vLods[static_cast<size_t>(l)].m_apParts[static_cast<size_t>(j)] = std::move(pPart);
        } while (xml.GoToNextSibling());
        xml.GoToParent();
    } while (xml.GoToNextSibling());
    xml.GoToParent();
}

void CSpineNode::LoadXml(LumMasterXMLInterface& xml)
{
    // Read before the node base's data, whose reading leaves the cursor where it ends.
    m_nMeshOverride = xml.ReadChildInt("MeshOffset", 0);
    // Without a LODs element the present records stay as they are.
    if (xml.GoToChild("LODs"))
    {
        ReadLodsXml(xml);
        xml.GoToParent();
    }
    CNode::LoadXml(xml);
    Invalidate();
}
