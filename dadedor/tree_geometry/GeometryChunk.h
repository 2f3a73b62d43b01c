#pragma once
// The records the tree model hands to the export geometry while it is gathered: one
// SGeometryChunk per mesh part of a node (or of a scene object), the bones of the nodes and
// the collision objects of the model. Plain values copied into CTreeGeometry; the pointers
// they hold are not owned and must stay valid until the export is done.
#include <cstdint>
#include <string>
#include <vector>

#include "lumcommon_source/LumVector.h"

class CGenerator;
class CNode;
class CNodeSkin;
class LumBezierSpline;
class LumDisplayObject;
struct SNodeValue;
struct SSpineVertex;

// Geometry types of a chunk (SGeometryChunk::m_eGeometryType).
enum EExportGeometryType : int32_t
{
    kExportBranch = 0,
    kExportSubDBranch = 1,
    kExportCap = 2,
    kExportFrond = 3,
    kExportLeaf = 4,
    kExportFacingLeaf = 5,
    kExportMesh = 6,
    kExportNoGeometry = 7,
};

// One mesh part of one node: which mesh, which index ranges, which material, and what the
// object builder needs to file it into an export object.
struct SGeometryChunk
{
    int32_t m_nLod = 0;                         // overwritten by CTreeGeometry::AddChunk
    CNode* m_pNode = nullptr;                   // node that added the chunk (null for scene objects)
    CNode* m_pHierarchyParent = nullptr;        // filed under this node instead of the node's parent
    LumDisplayObject* m_pSourceObject = nullptr;  // scene object that added the chunk (force meshes)
    CGenerator* m_pGenerator = nullptr;         // generator of the node (null for scene objects)
    int32_t m_eGeometryType = kExportNoGeometry;
    int32_t m_nPart = 0;                        // part within the node; -1 for a split-off seam part
    int32_t m_nMeshAssetId = 0;                 // mesh asset of leaf meshes and mesh branches
    int32_t m_nMeshLod = 0;
    bool m_bPartFlag = false;                   // carried into every export vertex
    int32_t m_nMaterialId = -1;
    CNodeSkin* m_pMesh = nullptr;               // not owned
    int32_t m_nTriangleStart = -1;              // index positions, end exclusive; -1 unset
    int32_t m_nTriangleEnd = -1;
    int32_t m_nQuadStart = -1;
    int32_t m_nQuadEnd = -1;
    LumVector3 m_vecPosition;                   // instance position (leaf references)
    LumVector3 m_vecRotationAxis;
    float m_fRotationAngle = 0.0f;              // degrees
    float m_fScale = 1.0f;
    int32_t m_nSeamMaterialId = -1;             // material of the seam-blend part
    CNodeSkin* m_pSeamMesh = nullptr;           // seam-blend mesh (not owned)
    float m_fNodeValue = 0.0f;                  // kept for the nodes; not read by the export
    SNodeValue* m_pNodeValue = nullptr;
    LumBezierSpline* m_pGeneratorCurve = nullptr;
    const std::vector<SSpineVertex>* m_pSpine = nullptr;  // spine for exported branch spines
    LumVector2 m_vecUvOffset;                   // added to the base texture coordinates
    // Shells of the mesh that share no points: skin vertex i is in shell (i / vertices) % count.
    // 0 vertices: the mesh is one shell.
    uint32_t m_uiShellVertices = 0;
    uint32_t m_uiShellCount = 0;
};

// One bone of the export skeleton (value of CTreeGeometry::m_mapBones).
struct SExportBone
{
    int32_t m_nId = 0;
    int32_t m_nParentId = 0;                    // 0 after Export when the parent is not in the map
    CNode* m_pNode = nullptr;                   // owning node, not owned
    LumVector3 m_vecStart;
    LumVector3 m_vecEnd;
    float m_fRadius = 0.0f;
    float m_fMass = 0.0f;
    std::vector<int32_t> m_vecChildren;         // child bone ids, in the order Export found them
};

// One collision sphere or capsule of the model.
struct SExportCollisionObject
{
    LumVector3 m_vecStart;
    LumVector3 m_vecEnd;                        // equal to the start for a sphere
    float m_fRadius = 0.0f;
    std::string m_sUserData;
};
