#pragma once
// A mesh asset: settings plus exactly three levels of detail. Plain value type held by value in
// the asset library's mesh list; copies share the levels' search meshes.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/assets/MeshLod.h"

class CSkinVertex;
struct SLumRay;
struct SOctreeHit;
struct SSkinHitRecord;
struct LumVector3;

struct SMeshAsset
{
    // The bare defaults with three empty levels; CAssets::AddMesh sets its own on top.
    SMeshAsset();

    float m_fWindX = 0.0f, m_fWindY = 0.0f, m_fWindZ = 0.0f;
    bool m_bRippleDirectionIsNormal = false;
    float m_fRippleDirX = 0.0f, m_fRippleDirY = 0.0f, m_fRippleDirZ = 0.0f;
    int32_t m_nFlip = 0;    // 0..7: which axes loading negates
    int32_t m_nOrient = 6;  // 0..9: axis permutation applied on loading
    int32_t m_nSpineStyle = 0;
    int32_t m_nPivotStyle = 0;
    std::string m_sName;
    float m_fWeight = 1.0f;
    float m_fCollisionScale = 1.0f;
    bool m_bUnitized = false;
    bool m_bDraftIsSimple = true;
    std::vector<SMeshLod> m_vLods;  // always three
    int32_t m_nID = -1;
    bool m_bFixWinding = false;
    bool m_bFlipNormals = false;
    bool m_bEmbedded = false;
    bool m_bCollection = false;
    int32_t m_nCollectionBaseVertexCount = 0;
    int32_t m_nCollectionBaseIndexCount = 0;
    float m_afPivot[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nCutoutMaterialID = -1;
    int32_t m_nMoreLodsMeshID = -1;

    static constexpr int kLodCount = 3;

    // Builds level nLevel's search mesh (the level's triangles in file units) and its octree
    // when missing. One process-wide lock makes the check and build atomic, so any thread may
    // call it; a search mesh is never rebuilt while it exists.
    void BuildSearchMesh(int nLevel);
    // Queries on level 0's search mesh, which BuildSearchMesh(0) must have built (false, -1 or
    // nothing without one). Read only: safe on many threads once built.
    bool TestOctreeHit(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float& fDistance,
                       bool bTwoSided) const;
    // Position in Indices of the nearest triangle's first index, or -1.
    int32_t FindNearestTriangle(const LumVector3& point, LumVector3& closest, float& fDistance, bool bBothSides) const;
    void CollectOctreeTriangles(const SLumRay& ray, std::vector<SOctreeHit>& hits, bool bTwoSided) const;
    // Gives every level without a cutout the default one (a square outline, a solid 256 x 256
    // mask, opaque white colours) and marks it as having a cutout.
    void InitDefaultCutouts();
};
