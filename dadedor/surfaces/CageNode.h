#pragma once
// CCageNode: the subdivision cage. The Tree node owns one (reading the Tree generator's
// "Subdivision:Level" and "Subdivision:Relax"); a "Cage" generator makes more, each with its own
// two properties, for the sources below it. A source (a branch whose skin is a SubD surface)
// registers with its cage when it builds; after the level walk the cage welds the quads of all
// its sources into one Catmull-Clark cage, relaxes and refines it (SubdivisionSurface.h) and
// writes the surface into the sources' skins, or the cage itself when it is bad or the level
// is 0. Drawing (the wireframe and the error marker) is in CageNodeDraw.cpp.
//
// Ownership: the inputs hold source pointers that are never read until the build finds the
// source alive below the cage; the face records stay the sources'. Threads: registration comes
// from compute threads under one critical section; node messages are the class's constant
// texts (the message buckets keep the pointers); the build runs on one thread per cage,
// after every source of the compute has built.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/surfaces/SubdivisionSurface.h"

namespace CageValue
{
enum : int
{
    LEVEL = 0,
    RELAX = 1,
    COUNT = 2
};
}  // namespace CageValue

class CCageNode : public TValueTableNode<CCageNode, CageValue::COUNT, 1>
{
public:
    // The Tree generator's records of the two settings.
    static constexpr int kTreeLevelIndex = 46;
    static constexpr int kTreeRelaxIndex = 45;
    static const char* const kTemplateMismatchMessage;
    static const char* const kExceptionMessage;
    static const char* const kErrorsMessage;
    static const char* const kInvalidSurfaceMessage;
    static const char* const kLevelLoweredMessage;

    CCageNode();
    ~CCageNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    // The type id of the kind, which the SubDiv kind gives too.
    static LumTypeId KindTypeId();
    const SNodeKind& GetKind() const override;
    void RegisterProperties() override;
    static const std::array<int, CageValue::COUNT>& DisplayOrder();

    // ---- Properties and file data (the cage stores nothing of its own) ----
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    void LoadXml(LumMasterXMLInterface& xml) override;

    // ---- Placement: on the parent; children sit where the parent would put them ----
    float GetLength() const override { return 1.0f; }
    void AttachToParent();
    void BuildGeometry();
    // The cage pass after the level walk (CNodeCage::BuildSurfaces).
    void PostCompute();
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    bool IsSelectableForEdit(bool bIncludeAncestors) const;
    bool AcceptsPass(int nPass) const;

    // ---- The cage ----
    int GetSubdivisionLevel() const;
    // Registers the source (again: its earlier input is replaced) and marks the cage for a
    // rebuild. Any thread.
    void AddSubdivisionSource(CNode* pSource);
    int GetCageInputCount() const { return static_cast<int>(m_vInputs.size()); }
    void MarkCageDirty() { m_bRebuildPending = true; }
    bool IsCageDirty() const { return m_bRebuildPending; }
    // The cage of the last build as a wireframe (red where the refinement left quads out) and
    // the error marker, for a selected cage or cage generator (CageNodeDraw.cpp, GUI thread,
    // current context).
    void DrawCageWireframe() const;

    // Builds the cage from the registered sources that are still alive below it and, unless
    // bCageOnly, writes the surface into their skins.
    void BuildSubdivisionSurface(bool bCageOnly);
    int GetCageFaceCount() const { return static_cast<int>(m_cage.QuadCount()); }
    // Welds and relaxes the cage of the current inputs without refining it, hands a
    // triangulated copy (the cage skin) to each collection mesh switched on in the cage's
    // generator, then empties the cage again and marks it for a rebuild. A cage without inputs
    // hands an empty skin. GUI or level-finish thread, one node at a time.
    void BuildCageSkin();
    // The skin of the last BuildCageSkin (null before the first).
    const CNodeSkin* GetCageSkin() const { return m_pCageSkin.get(); }
    // The relax strength and whether the Tree generator's settings apply.
    float GetRelaxStrength() const;
    bool UsesTreeSettings() const;

    // ---- State of the last build (drawing, tests) ----
    const Subdivision::SCage& GetCage() const { return m_cage; }
    const std::vector<CNode*>& GetBuiltSources() const { return m_vBuiltSources; }
    bool IsErrorMarkerShown() const { return m_bErrorMarker; }
    const LumVector3& GetErrorMarkerPoint() const { return m_vErrorMarker; }
    int GetLastLevel() const { return m_nLastLevel; }

private:
    // The sources this cage builds: registered, alive below the cage's root (the model's root
    // for the Tree's cage, else the cage itself) and still answering this cage, in the
    // order of a depth-first walk of the scene graph. Drops the other registrations.
    std::vector<CNode*> CollectLiveSources();
    void EvaluateFromCage(const std::vector<CNode*>& vSources);
    void WriteSurface(const Subdivision::SRefinedMesh& mesh, const std::vector<CNode*>& vSources);

    bool m_bRebuildPending = false;
    std::vector<CNode*> m_vInputs;
    std::vector<CNode*> m_vBuiltSources;
    Subdivision::SCage m_cage;
    // Per quad of the last build: left out of the refinement (the source failed).
    std::vector<uint8_t> m_vQuadFailed;
    bool m_bErrorMarker = false;
    LumVector3 m_vErrorMarker;
    int m_nLastLevel = 0;
    std::unique_ptr<CNodeSkin> m_pCageSkin;
};

// The source interface the cage reads of a node: its faces (null when the node is no source),
// its skin of a part, its wind data and wind level.
namespace CageSources {
const std::vector<SSubdivisionFace>* GetSubdivisionFaces(CNode& node);
CNodeSkin* GetSubdivisionSkin(CNode& node, int nPart);
void GetSkinWindData(const CNode& node, std::array<float, 12>& afOut);
// An owner of a quad the subdivision left out: the first failing quad and every later one (a
// SubDiv node colours its cage by it).
void MarkSubdivisionFailed(CNode& node);
}  // namespace CageSources

// The Cage kind's descriptor (CageNode.cpp).
const SNodeKind& CageKind();
