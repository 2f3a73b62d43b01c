// The leaf-mesh geometry build: material and mesh choice, season, orientation, then the
// deformed copy of the chosen mesh level with its lighting passes, winding repair, back copy
// and the settling of fallen leaves.
#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/LeafOrientation.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"

using namespace LeafMeshValue;

// Turns the leaf's material, season state and orientation into a deformed, lit copy of one mesh
// level. BuildGeometry settles which mesh, materials and frame apply, stores them on the node and
// passes them to BuildLeafMeshes, which the growth animation also calls with a frame of its own.
// BuildLeafMeshes gathers wind, curl, fold and twist into one parameter record, picks a level,
// fills the first skin, then adjusts lighting, winding and resting height in that order. The leaf
// flags link the steps: the fallen flag must be set before the mesh is built, because the build
// reads it.
void CLeafMeshNode::BuildGeometry()
{
    // BuildLeafMeshes only ever sets this flag and has no branch that clears it, so a rebuild
    // would keep the last result without this line.
    m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_WINDING_REVERSED);

    // Material and mesh choice.
    int32_t nMaterial = 0, nChoice = 0;
    BeginBuild(nMaterial, nChoice);
    m_nMaterialId = nMaterial;
    SRandomPosition position = 0;
    // The draw is seeded from the seed hash plus the seed key, so the same pair gives the same
    // number on each rebuild. A draw of 0.25 is passed on as 250.
    FoldSeed(position, GetSeedHash() + static_cast<uint32_t>(m_nSeedKey));
    const float r = DrawRandom(position);
    const CTreeModel* pModel = GetModel();
    int32_t nMesh = pModel != nullptr ? pModel->GetAssets().PickCutoutMesh(nMaterial, nChoice,
                                                                          static_cast<uint32_t>(r * 1000.0f))
                                      : nChoice;
    // Ids below 1 collapse to -3, the value BuildLeafMeshes tests for when it decides whether to
    // stretch x by the material's aspect ratio.
    if (nMesh < 1)
        nMesh = -3;
    m_nMeshId = nMesh;
    // A back material of -4 means "same as the front", so the front id has to be stored before
    // this test.
    if (m_nBackMaterialId == -4)
        m_nBackMaterialId = m_nMaterialId;

    // Season.
    bool bDropped = false, bGone = false;
    // The season comes first because OrientLeaves takes its time and BuildLeafMeshes reads the
    // fallen flag derived from it.
    m_fSeasonTime = ComputeSeasonState(bDropped, bGone);
    if (bDropped)
        m_ucLeafFlags |= LEAF_FALLEN;
    else
        m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_FALLEN);
    if (bGone)
    {
        SetValid(false);
        EmptySkins();
    }

    m_vecColor = LumVector3{};
    if (HasValidPosition())
    {
        if (!OrientLeaves(m_matLeaf, m_fSeasonTime, m_vecGroundNormal))
        {
            SetValid(false);
            EmptySkins();
        }
        else
        {
            // The back copy is made only if this flag is on again by the end of BuildLeafMeshes,
            // so a second skin from an earlier build is not assumed.
            m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_SECOND_SKIN);
            m_sLod0.SetExcluded(false);
            BuildLeafMeshes(m_nMeshId, m_sLod0, 0.0f, m_matLeaf, m_fSeasonTime, m_vecGroundNormal, LumVector3{});
            ComputeLeafBounds();
        }
    }
    // Set on every path, even for a leaf that is gone or could not be oriented and has empty
    // skins.
    m_ucStateFlags |= STATE_HAS_SKIN;
    // ComputeGrowth reads this and hides the leaf for the whole animation when it is false.
    if (m_pGrowth)
        m_pGrowth->m_bVisible = IsSelectableForEdit(*this, false);
}

// The frame and ground normal come in as arguments, but the leaf position is read from the node,
// so a caller that moves the leaf must store the position first. An early return happens before
// any vertex is copied into the first skin here.
void CLeafMeshNode::BuildLeafMeshes(int32_t nMeshId, STwoSkinLod& record, float fLodValue, const LumMatrix3& matLeaf,
                                    float fSeasonTime, const LumVector3& vecGroundNormal,
                                    const LumVector3& vecSideOffset)
{
    // 1.
    const SMeshAsset* pMesh = BeginMeshBuild(nMeshId, record);
    if (pMesh == nullptr)
        return;
    const SMeshLeafModelSettings settings = GetModelSettings();
    const CTreeModel* pModel = GetModel();
    CNode* pParent = GetParentNode();
    // Both the flag and the record are needed. ComputeGrowth raises the flag just around its own
    // call, so an ordinary build ignores growth values left in the record.
    const bool bGrowthBuild = (m_ucLeafFlags & LEAF_GROWTH_BUILD) != 0 && m_pGrowth;
    SLeafDeformParams p;

    // 2. Wind parameters of the parent at the leaf's place.
    if (pParent != nullptr)
    {
        float fPosition = GetClampedStartPercent();
        if (bGrowthBuild)
        {
            SNodeGrowthState parentState;
            GrowthStateOf(*pParent, parentState);
            // The place shrinks with the part-grown parent: a start of 0.8 on a parent grown to
            // 0.5 samples the wind at 0.4.
            fPosition *= parentState.m_fGrownFraction;
        }
        bool bFlag = false;
        WindParametersAt(*pParent, p.m_afWind, fPosition, m_nAnchorIndex, bFlag);
    }
    // 3. The wind reference: the leaf position, or the point a leaf-mesh parent turns about.
    p.m_vecWindReference = m_vecLeafPosition;
    if (GetBoolValue(WIND_LOCK_TO_PARENT) && pParent != nullptr)
    {
        float fWeight = -1.0f;
        uint32_t uiWord = 0;
        WindReferenceAt(*pParent, m_nAnchorIndex, true, p.m_vecWindReference, fWeight, uiWord);
    }

    // 4, 5. The record, with the wind phases, the leaf's random value and the vertex noise.
    SetDeformBase(p, settings, matLeaf, *pMesh);
    p.m_bUseActualSize = GetBoolValue(USE_ACTUAL_SIZE);
    p.m_windCrossCurve = GetCurve(WIND_CROSS);
    // 6. Curl, fold, twist.
    float fCurl = GetFloatValue(DEFORM_CURL);
    float fFold = GetFloatValue(DEFORM_FOLD);
    float fTwist = GetFloatValue(DEFORM_TWIST);
    const float fSeasonCurl = GetFloatValue(SEASON_CURL);
    const float fSeasonFold = GetFloatValue(SEASON_FOLD);
    if (fSeasonCurl != 0.0f || fSeasonFold != 0.0f || fCurl != 0.0f || fFold != 0.0f)
    {
        // The season adds to the base value: curl 0.2, season curl 0.5 and a curve value of 0.6
        // give 0.2 + 0.3 = 0.5.
        fCurl += fSeasonCurl * SampleCurve(SEASON_CURL, fSeasonTime);
        fFold += fSeasonFold * SampleCurve(SEASON_FOLD, fSeasonTime);
    }
    if ((m_ucLeafFlags & LEAF_FALLEN) != 0)
    {
        // A flatten value of 0.75 keeps a quarter, so a twist of 40 becomes 10; at 1 the three
        // values become zero.
        const float fKeep = 1.0f - GetFloatValue(FALLEN_FLATTEN);
        fTwist *= fKeep;
        fFold *= fKeep;
        fCurl *= fKeep;
    }
    if (bGrowthBuild)
    {
        // ComputeGrowthFraction must have filled these offsets already. They are added after the
        // flattening and so are not reduced by it.
        fCurl += m_pGrowth->m_fCurlOffset;
        fFold += m_pGrowth->m_fFoldOffset;
    }
    p.m_fCurl = fCurl;
    p.m_fFold = fFold;
    p.m_foldCurve = GetCurve(DEFORM_FOLD);
    p.m_bFlipped = (m_ucLeafFlags & LEAF_MIRRORED) != 0;
    p.m_vecSideOffset = vecSideOffset;
    p.m_bFallen = (m_ucLeafFlags & LEAF_FALLEN) != 0;
    p.m_fTwist = fTwist;
    p.m_twistCurve = GetCurve(DEFORM_TWIST);
    p.m_bCross = GetBoolValue(CROSS);
    // 7. Vertex colour and the growth push.
    SetDeformColors(p, settings, m_vecColor);
    p.m_fLightingSmooth = GetFloatValue(LIGHTING_SMOOTH);
    // Zero unless the wind lock moved the reference away from the leaf's own position.
    p.m_vecLeafOffset = m_vecLeafPosition - p.m_vecWindReference;
    if (bGrowthBuild)
    {
        if (m_pGrowth->m_bFollowsParent)
            p.m_fGrowthPush = m_pGrowth->m_fEndValue;
        else
        {
            const float f = m_pGrowth->m_fGrowthFraction;
            // The slope of the speed curve by a 0.001 step: samples of 0.502 and 0.500 give 2. It
            // looks backward in general and forward near the start, so that no sample falls below
            // 0.
            const float D = f > 0.001f ? (SampleCurve(GROWTH_SPEED_SCALE, f) - SampleCurve(GROWTH_SPEED_SCALE, f - 0.001f)) / 0.001f
                                       : (SampleCurve(GROWTH_SPEED_SCALE, f + 0.001f) - SampleCurve(GROWTH_SPEED_SCALE, f)) / 0.001f;
            const float fSpeedUnit = pModel != nullptr ? pModel->m_sTimelineData.m_fLeafRate : 0.01f;
            p.m_fGrowthPush = GetFloatValue(GROWTH_SPEED_SCALE) * fSpeedUnit * D;
        }
    }

    // 8. The mesh level.
    const int nRow = ChooseMeshLod(pMesh, pMesh->m_bDraftIsSimple, SampleCurve(DYNAMIC_LOD_MESH_INDEX, fLodValue));
    record.m_nMeshLod = nRow;
    const SMeshAsset* pSource = pMesh;
    int nLevel = nRow;
    // Row -2 asks for level 0 of the model's default leaf mesh. Without a model the level stays
    // negative and the range check below returns.
    if (nRow == -2 && pModel != nullptr)
    {
        pSource = &pModel->GetDefaultLeafMesh(0);
        nLevel = 0;
    }
    // This must precede the deformation, which reads the scale: an x scale of 1 with an aspect
    // ratio of 0.5 becomes 0.5.
    if (nMeshId == -3 || nRow == -2)
        p.m_vecScale.x *= pModel != nullptr ? pModel->GetAssets().GetMaterialAspectRatio(m_nMaterialId) : 1.0f;
    if (nLevel < 0 || static_cast<size_t>(nLevel) >= pSource->m_vLods.size())
        return;
    const SMeshLod& lod = pSource->m_vLods[static_cast<size_t>(nLevel)];
    // ChooseMeshLod accepts level 0 without looking at its contents, so an empty level can still
    // arrive here.
    if (lod.m_vVertices.empty() || !lod.IndicesInRange())
        return;

    // 9, 10.
    CNodeSkin& skin = record.m_cFirst;
    PrepareMeshSkin(skin, lod, (m_ucLeafFlags & LEAF_MIRRORED) != 0);
    BuildDeformedLeafMesh(*pSource, 0, skin, fLodValue, lod, matLeaf, p, settings.m_bVertexColors, false,
                          settings.m_nWindType);
    const uint32_t n = skin.m_uiNumVertices;

    // 11 - 15. Lighting.
    if (p.m_fLightingSmooth != 0.0f)
        skin.ComputeNormals(p.m_fLightingSmooth, p.m_bFlipped);
    ApplyPuffiness(skin, m_vecLeafPosition, n);
    const float fUnify = GetFloatValue(LIGHTING_UNIFY);
    if (fUnify > 0.0f && n > 0)
        ApplyLightingUnify(fUnify, skin, 0, n);
    const float fLightUp = GetFloatValue(LIGHTING_UP), fLightOut = GetFloatValue(LIGHTING_OUT),
                fLightRight = GetFloatValue(LIGHTING_RIGHT);
    if (fLightUp != 0.0f || fLightOut != 0.0f || fLightRight != 0.0f)
    {
        LumMatrix3 R;
        LeafFrame::ApplyFinalAdjustments(R, fLightUp, fLightRight, fLightOut, 0.0f,
                                         (m_ucLeafFlags & LEAF_OTHER_SIDE) != 0, true);
        TurnVertexFrames(skin, 0, n, R);
    }
    // 16. Winding.
    if (FixWinding(skin, fLodValue))
        m_ucLeafFlags |= LEAF_WINDING_REVERSED;
    // 17. The back copy.
    if ((m_ucLeafFlags & LEAF_SECOND_SKIN) != 0)
        record.m_cSecond.CopyInverted(skin);
    // 18. A fallen leaf rests on its lowest vertex.
    if (p.m_bFallen && n > 0)
    {
        const LumVector3 D = vecGroundNormal;
        uint32_t uiLowest = 0;
        float fLowest = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Depth grows against the ground normal. With a normal of (0, 0, 1), heights 2 and 5
            // give depths -2 and -5, and the larger, -2, marks the lowest vertex.
            const float fDepth = -(m_vecLeafPosition + skin.m_pVertices[i].m_vPosition).Dot(D);
            // The first vertex always seeds the search; depths can all be negative and would never
            // beat the starting 0.
            if (i == 0 || fDepth > fLowest)
            {
                fLowest = fDepth;
                uiLowest = i;
            }
        }
        // Moves the lowest vertex onto the wind reference: a reference at the origin and a vertex
        // at (1, 0, -2) give a shift of (-1, 0, 2). The same shift goes to each anchor, so the
        // leaf keeps its shape.
        const LumVector3 shift = p.m_vecWindReference - (m_vecLeafPosition + skin.m_pVertices[uiLowest].m_vPosition);
        for (uint32_t i = 0; i < n; ++i)
            skin.m_pVertices[i].m_vAnchor += shift;
    }
}
