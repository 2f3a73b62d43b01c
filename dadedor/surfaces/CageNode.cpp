// The cage node: identity and template, placement, the registration of sources and the build
// of the subdivision surface (the steps themselves are in SubdivisionSurface.cpp).
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/surfaces/CageNode.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <unordered_set>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumProcessMemory.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using DetailKinds::SPropertyRow;

namespace {

// Bytes a refined face takes while the surface is built and written to the skins (measured:
// about 830).
constexpr uint64_t kRefinedFaceBytes = 800;

const SPropertyRow kCageRows[] = {
    {0, "Subdivision:Level", 'I', 0, 0, 0, 12, 0, 1, 1, "6-7,24", "", nullptr},
    {1, "Subdivision:Relax", 'R', 0.25f, 0, 0, 1, 0, 1, 4, "0,5-7,24", "", nullptr},
};
// Catches a missing or an extra row, but not two rows in the wrong order: the first number of a
// row has to match its CageValue.
static_assert(sizeof(kCageRows) / sizeof(kCageRows[0]) == CageValue::COUNT, "one row per cage value");

// Gives the branch only when it uses the subdivision skin, has a cage whose attachment did not
// fail, and has faces in it. Callers may therefore use m_pCage of the result without testing it
// again.
CBranchNode* AsBranchSource(CNode& node)
{
    auto* pBranch = dynamic_cast<CBranchNode*>(&node);
    if (pBranch == nullptr || !pBranch->IsSubdSkin() || !pBranch->m_pCage || pBranch->m_pCage->m_bFailedAttach ||
        pBranch->m_pCage->m_vFaces.empty())
        return nullptr;
    return pBranch;
}

// Depth-first over the node children, in child-list order.
template <class F>
void WalkNodes(CNode& node, F&& f)
{
    // The node itself comes before its children, and f is handed down as the same object, so state
    // it captures builds up over the whole walk.
    f(node);
    for (LumDisplayObject* pChild : node.GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            WalkNodes(*static_cast<CNode*>(pChild), f);
}

}  // namespace

// ---- The source interface ----

namespace CageSources {

// A null result means the node is no source at the moment, which is how CollectLiveSources drops
// it. For a branch the pointer leads into the branch's own cage, so it holds only as long as that
// cage does.
const std::vector<SSubdivisionFace>* GetSubdivisionFaces(CNode& node)
{
    if (const auto* pSubDiv = dynamic_cast<const CSubDivNode*>(&node))
        return pSubDiv->GetCageFaces();
    if (const auto* pCap = dynamic_cast<const CCapNode*>(&node))
        return pCap->GetSubdivisionQuads();
    CBranchNode* pBranch = AsBranchSource(node);
    return pBranch != nullptr ? &pBranch->m_pCage->m_vFaces : nullptr;
}

// Follows the same conditions as GetSubdivisionFaces, so a node without faces has no skin to
// write. Callers must expect null for a single part too, as with part 1 of a branch.
CNodeSkin* GetSubdivisionSkin(CNode& node, int nPart)
{
    if (auto* pSubDiv = dynamic_cast<CSubDivNode*>(&node))
        return pSubDiv->GetCageFaces() != nullptr ? pSubDiv->GetSkin(nPart) : nullptr;
    if (auto* pCap = dynamic_cast<CCapNode*>(&node))
        return pCap->GetSubdivisionQuads() != nullptr ? pCap->GetSubdivisionSkin(nPart) : nullptr;
    CBranchNode* pBranch = AsBranchSource(node);
    // A branch has one part: its limit skin.
    return pBranch != nullptr && nPart == 0 ? &pBranch->m_pCage->m_cLimitSkin : nullptr;
}

void GetSkinWindData(const CNode& node, std::array<float, 12>& afOut)
{
    static const std::array<float, 12> s_afDefault = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,
                                                      0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f};
    // The defaults go in first, so a cap, or a branch without a cage, keeps them and the caller
    // never reads unset values.
    afOut = s_afDefault;
    if (const auto* pSubDiv = dynamic_cast<const CSubDivNode*>(&node))
        pSubDiv->GetVertexDataDefaults(afOut);
    else if (const auto* pBranch = dynamic_cast<const CBranchNode*>(&node))
        if (pBranch->m_pCage)
            std::copy(pBranch->m_pCage->m_afWind, pBranch->m_pCage->m_afWind + 12, afOut.begin());
}

// Only a CSubDivNode records the failure; for other sources the call does nothing.
void MarkSubdivisionFailed(CNode& node)
{
    if (auto* pSubDiv = dynamic_cast<CSubDivNode*>(&node))
        pSubDiv->MarkSubdivisionError();
}

}  // namespace CageSources

// ---- Identity and template ----

const char* const CCageNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]CageNode template does not have matching property order and property record "
    "vectors.\n";
const char* const CCageNode::kExceptionMessage = "0Subdivision exception encountered, reverting to cage";
const char* const CCageNode::kErrorsMessage = "0Subdivision errors encountered, reverting to cage";
const char* const CCageNode::kLevelLoweredMessage =
    "1Subdivision level lowered: the surface would have more than four million faces at the level asked for.";
const char* const CCageNode::kInvalidSurfaceMessage = "<error> Invalid subdivsion surface detected.\n";

CCageNode::CCageNode() = default;

CCageNode::~CCageNode() = default;

LumTypeId CCageNode::GetTypeId() const { return KindTypeId(); }

// The two 16-bit groups share the second word, the later one in its high half: A286 and 48AE give
// 0x48AEA286. The last eight bytes are read as two little-endian words, so 9E FD 0B 12 becomes
// 0x120BFD9E. This id is not the m_classId of the kind record at the end.
LumTypeId CCageNode::KindTypeId()
{
    // {A63CC6A5-A286-48AE-9EFD-0B12E2B8B30F} in its stored byte order, four words.
    return LumMakeTypeId(0xA63CC6A5u, 0x48AEA286u, 0x120BFD9Eu, 0x0FB3B8E2u);
}

const std::array<int, CageValue::COUNT>& CCageNode::DisplayOrder()
{
    static const std::array<int, CageValue::COUNT> s_order = {0, 1};
    return s_order;
}

void CCageNode::RegisterProperties()
{
    if (DetailKinds::FillTemplate(Records(), SeedNames(), {"Random Seeds:Cage"}, CageValue::COUNT, kCageRows))
        CheckPropertyTemplate();
}

// Hides the number of children and every property with "Forces:" in its name. GetPropertyState
// repeats the name test but not the one for the number of children, so a new rule may be needed in
// both.
bool CCageNode::IsPropertyShown(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return true;
    if (pProperty == GetCommonProperty(PROP_NUM_CHILDREN))
        return false;
    return !DetailKinds::NameHas(pProperty->GetName(), "Forces:");
}

bool CCageNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable&, bool, bool)
{
    return pProperty == nullptr || !DetailKinds::NameHas(pProperty->GetName(), "Forces:");
}

void CCageNode::LoadXml(LumMasterXMLInterface& xml)
{
    CNode::LoadXml(xml);
    // The loaded values can differ from those the current surface was built with, so the node is
    // invalidated after the base class has read them.
    Invalidate();
}

// ---- Placement ----

void CCageNode::AttachToParent()
{
    // Both flags are dropped first, so a failed placement cannot leave an old position looking
    // valid. A cage without a parent ends here without a valid position.
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_HAS_SKIN | STATE_VALID_POSITION));
    m_bRebuildPending = true;
    if (CNode* pParent = GetParentNode())
        if (ComputeFromParent(pParent, nullptr, nullptr))
            m_ucStateFlags |= STATE_VALID_POSITION;
}

// Only marks the work. The surface depends on the faces of the registered sources, so the build
// itself waits for PostCompute.
void CCageNode::BuildGeometry()
{
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    m_bRebuildPending = true;
}

void CCageNode::PostCompute()
{
    // Sources deleted since their registration leave here, whether or not the cage rebuilds.
    CollectLiveSources();
    // Tested after the collection above, because that call sets the flag itself when a source has
    // gone.
    if (m_bRebuildPending)
        BuildSubdivisionSurface(false);
}

bool CCageNode::FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                                LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                                const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                                bool bFlag)
{
    if (!HasValidPosition())
        return false;
    // The cage offers no surface of its own to attach to: the request goes unchanged to its
    // parent, so a child of the cage lands where a child of the parent would. Without a parent the
    // cage's own position and frame serve, at parameter 0.
    if (CNode* pParent = GetParentNode())
        return AttachOf(*pParent).FindAttachPoint(*pParent, fPosition, fAngle, nAnchorIndex, vecPosition, matFrame,
                                                  matAttachFrame, fParameter, fRadius, pPlacement, uiSeedId, pGenerator,
                                                  bFlag);
    vecPosition = m_vecPosition;
    matFrame = m_matFrame;
    matAttachFrame = m_matFrame;
    fParameter = 0.0f;
    fRadius = GetSizeScalar();
    return true;
}

bool CCageNode::IsSelectableForEdit(bool bIncludeAncestors) const
{
    if (!HasValidPosition() || IsDeleted() || IsSuppressed() || IsHidden() ||
        (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return false;
    return !bIncludeAncestors || AreAncestorsSelectable();
}

bool CCageNode::AcceptsPass(int nPass) const { return IsReadyToCompute(*this, nPass); }

// ---- Settings ----

bool CCageNode::UsesTreeSettings() const
{
    const CTreeModel* pModel = GetModel();
    // True for one cage only: the one without a parent that CageNodeOf gives for the tree's root.
    // Its level and relax values are then read from the root node, not from the cage's own values.
    return GetParentNode() == nullptr && pModel != nullptr && pModel->GetRootNode() != nullptr &&
           CageNodeOf(pModel->GetRootNode()) == this;
}

int CCageNode::GetSubdivisionLevel() const
{
    int nLevel = 0;
    if (UsesTreeSettings())
    {
        if (const SNodeValue* pValue = GetModel()->GetRootNode()->GetNodeValue(kTreeLevelIndex))
            nLevel = pValue->GetRawInt();
    }
    else
    {
        nLevel = m_aValues[CageValue::LEVEL].GetInt(m_vEdits);
    }
    // Negative values become 0, which means the cage without refinement, and high ones stop at
    // kMaxLevel. The build may lower the result further for the number of quads.
    return std::min(std::max(nLevel, 0), Subdivision::kMaxLevel);
}

float CCageNode::GetRelaxStrength() const
{
    float f = 0.0f;
    if (UsesTreeSettings())
    {
        if (const SNodeValue* pValue = GetModel()->GetRootNode()->GetNodeValue(kTreeRelaxIndex))
            f = pValue->GetRawFloat();
    }
    else
    {
        f = m_aValues[CageValue::RELAX].GetFloat(m_vEdits);
    }
    // An infinite or NaN strength would spread into the cage points, so it counts as no relaxing.
    // Finite values pass without a range check.
    return std::isfinite(f) ? f : 0.0f;
}

// ---- Sources ----

void CCageNode::AddSubdivisionSource(CNode* pSource)
{
    if (pSource == nullptr)
        return;
    // No exception may leave the section: out of memory is thrown after it.
    bool bOutOfMemory = false;
#pragma omp critical(CageNodeSources)
    {
        try
        {
            // The list stays free of duplicates, which the size comparison in CollectLiveSources
            // relies on.
            if (std::find(m_vInputs.begin(), m_vInputs.end(), pSource) == m_vInputs.end())
                m_vInputs.push_back(pSource);
        }
        catch (const std::bad_alloc&)
        {
            bOutOfMemory = true;
        }
        // Set even for a source already in the list, as its faces may have changed since. It stays
        // inside the section because several threads may register at once.
        m_bRebuildPending = true;
    }
    if (bOutOfMemory)
        throw std::bad_alloc();
}

// Walks the tree and keeps the registered nodes it meets, rather than walking the list. A
// registered pointer may belong to a node that no longer exists, so it is only compared by address
// and never followed. The result comes in tree order, whatever order the threads registered in.
std::vector<CNode*> CCageNode::CollectLiveSources()
{
    std::vector<CNode*> vLive;
    // The tree's own cage can have sources anywhere in the tree; another cage looks only below
    // itself.
    CNode* pRoot = UsesTreeSettings() ? GetModel()->GetRootNode() : this;
    if (pRoot != nullptr && !m_vInputs.empty())
    {
        const std::unordered_set<const CNode*> setRegistered(m_vInputs.begin(), m_vInputs.end());
        WalkNodes(*pRoot, [&](CNode& node) {
            // The CageNodeOf test leaves out a node that now belongs to another cage, such as one
            // nested below this one.
            if (setRegistered.count(&node) != 0 && !node.IsDeleted() && CageNodeOf(&node) == this &&
                CageSources::GetSubdivisionFaces(node) != nullptr)
                vLive.push_back(&node);
        });
    }
    // Comparing sizes is enough: the live nodes are a subset of a list without duplicates, so
    // equal sizes mean the same nodes. Five registered and four found means one has left, and the
    // surface must be built again without it.
    if (vLive.size() != m_vInputs.size())
        m_bRebuildPending = true;
    m_vInputs = vLive;
    return vLive;
}

// ---- The build ----

void CCageNode::BuildSubdivisionSurface(bool bCageOnly)
{
    m_bErrorMarker = false;
    const std::vector<CNode*> vSources = CollectLiveSources();
    // Without sources the method returns before clearing the pending flag, so a source that turns
    // up later still gets its build.
    if (vSources.empty())
        return;
    // Cleared before the work, so a build that fails is not repeated at each PostCompute until
    // something marks the cage again.
    m_bRebuildPending = false;
    m_vBuiltSources = vSources;

    std::vector<Subdivision::SInputFaces> vFaces(vSources.size());
    // Entry i belongs to vSources[i]; WriteSurface counts on the same order when it hands the
    // results back. Only pointers are kept, so the sources' face lists must stay unchanged during
    // the build.
    for (size_t i = 0; i < vSources.size(); ++i)
        vFaces[i].m_pFaces = CageSources::GetSubdivisionFaces(*vSources[i]);
    Subdivision::WeldFaces(vFaces, m_cage);
    // One mark per welded quad, so it can be sized only after WeldFaces.
    m_vQuadFailed.assign(m_cage.QuadCount(), 0);
    Subdivision::ApplyPreRelaxOffsets(m_cage);

    // The relax curve: the generator's curve of the setting; a cage's own relax value reads the
    // node's edit curve over it when the edit has one.
    const int nRelaxIndex = UsesTreeSettings() ? kTreeRelaxIndex : CageValue::RELAX;
    const LumBezierSpline* pCurve = m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(nRelaxIndex) : nullptr;
    const SNodeEdit* pEdit = UsesTreeSettings() ? nullptr : m_aValues[CageValue::RELAX].FindEdit(m_vEdits);
    const LumBezierSpline* pEditCurve = pEdit != nullptr ? pEdit->m_pProfile.get() : nullptr;
    // Stays empty when there is neither an edit curve nor a generator curve. The lambdas hold
    // plain pointers and must not outlive this call.
    std::function<float(float)> curve;
    if (pEditCurve != nullptr)
        curve = [pEditCurve, pCurve](float t) { return pEditCurve->SampleValue(t, pCurve); };
    else if (pCurve != nullptr)
        curve = [pCurve](float t) { return pCurve->SampleValue(t, nullptr); };
    Subdivision::RelaxCage(m_cage, GetRelaxStrength(), curve);
    Subdivision::ApplyFinalOffsets(m_cage);
    // BuildCageSkin stops here: it needs the welded, relaxed and offset points, but no level,
    // checks or refinement.
    if (bCageOnly)
        return;

    const int nRequested = GetSubdivisionLevel();
    // Each level multiplies the faces by four, so the level that fits depends on how many quads
    // the cage has.
    int nLevel = Subdivision::BoundedLevel(nRequested, m_cage.QuadCount());
    CTreeModel* pModel = GetModel();
    const std::string generatorName = m_pGenerator != nullptr ? m_pGenerator->GetName() : std::string("Cage");
    if (nLevel != nRequested)
    {
        QueueMessage(kLevelLoweredMessage);
        if (pModel != nullptr)
            pModel->NoteComputeWarning(FormatString(
                "<warning> Generator [%s]: subdivision level %d would give more than %s faces; level %d is used.\n",
                generatorName.c_str(), nRequested,
                LumPrintInt(static_cast<long long>(Subdivision::kMaxRefinedFaces)).c_str(), nLevel));
    }
    // Stays 0 on every path that shows the cage or stops; it takes the level only after a
    // successful refinement.
    m_nLastLevel = 0;
    // Holding the space bar during an edit previews the cage alone (no refinement).
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bCagePreview = pApp != nullptr && pApp->IsKeyDown(' ') && pApp->IsInteracting();
    // Both cases skip CheckCage, so a faulty cage is reported only when it is about to be refined.
    if (nLevel == 0 || bCagePreview)
    {
        EvaluateFromCage(vSources);
        return;
    }
    try
    {
        const Subdivision::SCheckResult check = Subdivision::CheckCage(m_cage);
        // Messages are queued even when no quad failed, so the build can go on after them.
        for (const char* pszMessage : check.m_vMessages)
            QueueMessage(pszMessage);
        if (check.m_bSelfConnection)
            m_vErrorMarker = check.m_vSelfConnectionPoint;
        if (check.m_nFirstFailed >= 0)
        {
            for (size_t q = static_cast<size_t>(check.m_nFirstFailed); q < m_vQuadFailed.size(); ++q)
                m_vQuadFailed[q] = 1;
            // From the first failing quad on, no quad joins the mesh: every source of those
            // quads is told, whether or not its own quad failed.
            std::unordered_set<CNode*> setTold;
            for (size_t q = static_cast<size_t>(check.m_nFirstFailed); q < m_cage.m_vFaceRecords.size(); ++q)
            {
                const SSubdivisionFace* pFace = m_cage.m_vFaceRecords[q];
                // insert reports whether the owner is new, so a source with many quads is told
                // once.
                if (pFace != nullptr && pFace->m_pOwner != nullptr && setTold.insert(pFace->m_pOwner).second)
                    CageSources::MarkSubdivisionFailed(*pFace->m_pOwner);
            }
            QueueMessage(kErrorsMessage);
            EvaluateFromCage(vSources);
            m_bErrorMarker = true;
            return;
        }
        // A level whose surface cannot fit in the memory left stops the compute before it is
        // built (the build would fail late, after a long time).
        const uint64_t uFaces = static_cast<uint64_t>(m_cage.QuadCount()) << (2 * nLevel);
        const uint64_t uBytes = uFaces * kRefinedFaceBytes;
        const size_t uLeft = LumMemoryLeft();
        if (uBytes > uLeft)
        {
            if (pModel != nullptr)
                pModel->StopCompute(
                    CTreeModel::STOP_OUT_OF_MEMORY,
                    FormatString("<error> The compute stopped: the subdivision surface of generator [%s] at level %d "
                                 "would take about %s MB, more than the %s MB left. The model stays editable: lower "
                                 "the subdivision level.\n",
                                 generatorName.c_str(), nLevel,
                                 LumPrintInt(static_cast<long long>(uBytes >> 20)).c_str(),
                                 LumPrintInt(static_cast<long long>(uLeft >> 20)).c_str()));
            return;
        }
        // A refinement OpenSubdiv reports as failed counts as the exception.
        Subdivision::SRefinedMesh mesh;
        std::string error;
        // A reported failure leaves m_nLastLevel at 0 and writes the unrefined cage, the same
        // outcome as the std::exception handler below.
        if (!Subdivision::RefineCage(m_cage, nLevel, mesh, error))
        {
            QueueMessage(kExceptionMessage);
            EvaluateFromCage(vSources);
            return;
        }
        m_nLastLevel = nLevel;
        WriteSurface(mesh, vSources);
    }
    catch (const std::bad_alloc&)
    {
        // The cage in its place would be a different model: the compute stops.
        m_nLastLevel = 0;
        // This handler must stay ahead of the one for std::exception, which is a base of
        // std::bad_alloc and would otherwise take it and fall back to the cage.
        if (pModel != nullptr)
            pModel->StopCompute(
                CTreeModel::STOP_OUT_OF_MEMORY,
                FormatString("<error> The compute stopped: the subdivision surface of generator [%s] at "
                             "level %d does not fit in memory. The model stays editable: lower the "
                             "subdivision level.\n",
                             generatorName.c_str(), nLevel));
    }
    catch (const std::exception&)
    {
        QueueMessage(kExceptionMessage);
        m_nLastLevel = 0;
        // The level goes back to 0 first because the exception may have come from WriteSurface,
        // after the level had been stored.
        EvaluateFromCage(vSources);
    }
}

void CCageNode::BuildCageSkin()
{
    // Cleared first because BuildSubdivisionSurface returns early without sources; the points of
    // an earlier build would otherwise end up in the skin.
    m_cage.Clear();
    m_bRebuildPending = true;
    BuildSubdivisionSurface(true);
    if (!m_pCageSkin)
        m_pCageSkin = std::make_unique<CNodeSkin>();
    std::vector<CSkinVertex> vVertices(m_cage.m_vPoints.size());
    for (size_t i = 0; i < vVertices.size(); ++i)
    {
        vVertices[i].ResetForMesh();
        vVertices[i].m_vPosition = m_cage.m_vPoints[i];
    }
    std::vector<uint32_t> vQuads;
    vQuads.reserve(m_cage.m_vFaceVertices.size());
    for (int32_t n : m_cage.m_vFaceVertices)
        vQuads.push_back(static_cast<uint32_t>(n));
    // With no points the counts are reset, so the skin does not keep showing the previous cage.
    if (vVertices.empty())
        m_pCageSkin->ResetCounts();
    else
    {
        m_pCageSkin->CopyVertices(vVertices);
        m_pCageSkin->CopyIndices(vQuads, false);
    }
    AddSkinToCollections(m_pCageSkin.get(), m_vecPosition, 3, true);
    m_cage.Clear();
    m_vQuadFailed.clear();
    // The build above cleared this flag without writing any source's skin, and m_cage is empty
    // again, so the next PostCompute has to build the real surface.
    m_bRebuildPending = true;
}

// Turns the cage itself into a mesh and sends it down the same path as a refined one. Level 0, the
// preview and the fallbacks thus fill the sources' skins in the same way.
void CCageNode::EvaluateFromCage(const std::vector<CNode*>& vSources)
{
    Subdivision::SRefinedMesh mesh;
    Subdivision::MeshFromCage(m_cage, mesh);
    WriteSurface(mesh, vSources);
}

void CCageNode::WriteSurface(const Subdivision::SRefinedMesh& mesh, const std::vector<CNode*>& vSources)
{
    std::vector<Subdivision::SEvaluationInput> vInputs(vSources.size());
    for (size_t i = 0; i < vSources.size(); ++i)
    {
        vInputs[i].m_bHasSource = vSources[i] != nullptr;
        CageSources::GetSkinWindData(*vSources[i], vInputs[i].m_afWind);
        vInputs[i].m_nWindLevel = WindLevelOf(*vSources[i]);
    }
    const CTreeModel* pModel = GetModel();
    const int nWindType = pModel != nullptr ? pModel->m_nWindStateType : 0;
    std::vector<Subdivision::SInputOutput> vOutputs;
    // A failed evaluation leaves the sources' skins as they were, since they are first touched
    // below.
    if (!Subdivision::EvaluateSurface(mesh, m_cage.m_vFaceRecords, vInputs, nWindType, vOutputs))
    {
        LumSysApp::PrintMessage(kInvalidSurfaceMessage);
        return;
    }
    const bool bKeepQuads = pModel != nullptr && pModel->GetSubdivisionGeometryType() != 0;
    const int64_t nCount = static_cast<int64_t>(vSources.size());
#pragma omp parallel for schedule(static) if (nCount > 1)
    // Each pass writes only the skins of its own source and reads its own entry of vOutputs, so
    // the threads need no lock. That holds because CollectLiveSources lists a node once.
    for (int64_t i = 0; i < nCount; ++i)
    {
        for (int nPart = 0; nPart < 2; ++nPart)
        {
            CNodeSkin* pSkin = CageSources::GetSubdivisionSkin(*vSources[static_cast<size_t>(i)], nPart);
            if (pSkin == nullptr)
                continue;
            Subdivision::SPartOutput& part = vOutputs[static_cast<size_t>(i)].m_aParts[nPart];
            // An empty part still has to reset its skin, or the surface of the previous build
            // would remain in it.
            if (part.m_vQuads.empty())
            {
                pSkin->ResetCounts();
                continue;
            }
            pSkin->CopyVertices(part.m_vVertices);
            for (uint32_t v = 0; v < pSkin->m_uiNumVertices; ++v)
            {
                pSkin->m_pSideRecords[v] = CSkinSideRecord();
                // The evaluated vertices carry the bone source in m_fOcclusion. It has to be moved
                // to the side record before the next line sets the occlusion to 1.
                pSkin->m_pSideRecords[v].m_fBoneSource = pSkin->m_pVertices[v].m_fOcclusion;
                pSkin->m_pVertices[v].m_fOcclusion = 1.0f;
            }
            pSkin->CopyIndices(part.m_vQuads, bKeepQuads);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// Passes the calls of the CNodeCage interface on to CCageNode and holds no state, so one constant
// object serves all cages. The casts are unchecked: the node handed in must be a CCageNode.
class CCageCapability final : public CNodeCage
{
public:
    bool HasSources(const CNode& cage) const override { return Cage(cage).GetCageInputCount() > 0; }
    // Goes through PostCompute, so nothing is rebuilt while the sources are unchanged and no
    // rebuild is pending.
    void BuildSurfaces(CNode& cage) const override { static_cast<CCageNode&>(cage).PostCompute(); }
    int GetSubdivisionLevel(const CNode& cage) const override { return Cage(cage).GetSubdivisionLevel(); }
    void AddSource(CNode& cage, CNode& source) const override
    {
        static_cast<CCageNode&>(cage).AddSubdivisionSource(&source);
    }

private:
    static const CCageNode& Cage(const CNode& cage) { return static_cast<const CCageNode&>(cage); }
};
const CCageCapability kCage{};
const TNodeGeneratorEditing<CCageNode> kGeneratorEditing{};
// The passes the node takes part in.
const TNodePasses<CCageNode> kPasses{};
const TNodeChildren<CCageNode> kChildren{};
const TNodePropertyTables<CCageNode> kPropertyTables{};
// A cage takes part in an edit without a skin.
const TNodeHandles<CCageNode> kHandles{};
// A cage's place and build; its surfaces are its sources' (CNodeCage).
const TNodeGeometry<CCageNode> kGeometry{};
// The record stores addresses of the constant objects above, which live as long as the program.
// Designated initializers must follow the order in which SNodeKind declares its fields.
constexpr SNodeKind kCageKind{
    .m_uiFileId = 5,
    .m_szTypeName = "Cage",
    .m_szClassName = "CCageNode",
    .m_szDisplayName = "Cage",
    .m_classId = LumMakeTypeId(0x03612FE7u, 0x43AAAE31u, 0x365687B8u, 0xC3EB17B7u),
    .m_pfnCreate = &CreateNodeOfKind<CCageNode>,
    .m_szIcon = "generator_cage.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_LEGACY | NODE_KIND_TREE_CAGE,
    .m_pPropertyTables = &kPropertyTables,
    .m_pCage = &kCage,
    .m_pPasses = &kPasses,
    .m_pChildren = &kChildren,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

const SNodeKind& CageKind()
{
    return kCageKind;
}

// Returns the same object as CageKind, so the two agree by address as well as by content.
const SNodeKind& CCageNode::GetKind() const
{
    return kCageKind;
}
