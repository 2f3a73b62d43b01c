#pragma once
// CCap: the end cap of one spine part, a disk of concentric rings in its own skin that closes
// the last ring of the part's branch skin, with planar texture coordinates, displacement
// through a texture transform, a slope and an optional border ring through which the branch
// skin runs smoothly into the cap.
//
// The owning node fills every field before a build. The node's values reach the cap through
// ICapValueSource, a narrow reader the node implements (the spine node, when it exists, fills
// it from its own values and curves), so that the builder depends on no node kind. Build reads
// the tree model's displacement lookup only. One thread builds one cap at a time; the cap
// owns its skin and ring records.
#include <cstdint>
#include <vector>

#include "dadedor/details/TexCoordLayer.h"
#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumVector.h"

class CTreeModel;
class LumMasterXMLInterface;
struct SSpineVertex;

// The node values a cap reads: the value at a record index (edits applied) and the record's
// profile curve at t (generator curve with the node's edit curve). Implementations answer 0
// and 1 for indices they do not know.
class ICapValueSource
{
public:
    virtual ~ICapValueSource() = default;
    virtual float GetCapValue(int nIndex) const = 0;
    virtual float SampleCapCurve(int nIndex, float t) const = 0;
};

class CCap
{
public:
    // Rings of the cap are capped at this count (a file may ask for any number).
    static constexpr int kMaxRingCount = 1024;

    struct SRing
    {
        std::vector<CSkinVertex*> m_vVertices;
        std::vector<CSkinSideRecord*> m_vSides;
        std::vector<float> m_vDisplacement;
    };

    CCap();

    // Texture transform: identity, then the translation (u, v, 0), then the rotation by the
    // angle (radians) about Z; the first two rows scaled by tile.
    void SetTransform(float fUOffset, float fVOffset, float fTile, float fAngle);
    // Builds the cap skin over the ring of m_pSpineVertex in S (which it also moves: the last
    // ring follows the displaced rim, the border ring is written when used). A ring of fewer
    // than three distinct vertices, a ring outside S or fewer than two rings empty the skin.
    // m_pSpineVertex must be set (asserted). The model may be null (flat displacement).
    void Build(CNodeSkin& S, const CTreeModel* pModel, int32_t nDisplacementId);
    // LOD positions of the cap skin (and of S from the ring start on): the spine vertex's
    // position where the flags collapse, else each vertex's own position.
    void SetLodPositions(CNodeSkin& S, bool bCollapseCap, bool bCollapseBranch);
    // The cap skin as the element "CapSkin".
    void WriteXml(bool bWrite, LumMasterXMLInterface& xml, int32_t nMaterial) const;
    bool ReadXml(LumMasterXMLInterface& xml);

    const ICapValueSource* m_pNode = nullptr;
    const SSpineVertex* m_pSpineVertex = nullptr;
    float m_fLengthToTip = 0.0f;
    STexCoordLayer m_sBaseLayer;
    STexCoordLayer m_sDetailLayer;
    float m_fAngle = 0.0f;
    float m_fScale = 0.0f;
    int m_nDisplacementValueIndex = -1;
    float m_afTransform[16];
    LumVector3 m_vecUDirection;
    int m_nRingCount = 0;
    float m_fBorder = 0.0f;
    float m_fOffset = 0.0f;
    float m_fSlope = 0.0f;
    float m_fVScale = 1.0f;
    float m_fSizeScalar = 1.0f;
    CNodeSkin m_cSkin;
    std::vector<SRing> m_vRings;

private:
    void EmptySkin();
    void ComputeFrames(uint32_t e, uint32_t R);
    void BuildBorder(CNodeSkin& S, uint32_t s, uint32_t c, uint32_t R);
    void BuildQuads(uint32_t e, uint32_t R);
};
