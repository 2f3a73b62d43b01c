#pragma once
// Sample models built through the program's own API: a Tree generator with a trunk branch
// generator and levels of branch generators below it. The sample tool saves them into
// tests/data/models/, as the models the tests read; tests and benchmarks build the same models
// in memory.
//
// GUI thread only (they edit a model). Failures are reported on the message sink and answered
// with false or null.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CForceObject;
class CGenerator;
class CTreeDocument;
class CTreeModel;
struct SMeshAsset;
struct SMeshLod;
struct SMeshVertex;

namespace SampleModels {

// One sample: a name (also the file name without ".vpm"), the trunk's count, radius and
// length and, per level below the trunk, the number of branches each parent carries
// ("Generation:Frequency"). Branch lengths are a share of their parent's length.
struct SSampleShape
{
    std::string m_sName;
    float m_fTrunkCount = 1.0f;
    std::vector<float> m_vBranchCounts;
    float m_fTrunkRadius = 1.0f;
    float m_fTrunkLength = 20.0f;
    // Seed of the generators' random seeds (the program's rand()).
    uint32_t m_uSeed = 1;
    // Leaves on the last branch level: leaf meshes per branch (0: none) and, on every leaf's
    // mesh anchors, a smaller leaf mesh.
    float m_fLeafCount = 0.0f;
    // The wind object's "Settings:Algorithm" and "Presets:Style".
    int m_nWindAlgorithm = 0;
    int m_nWindStyle = 1;
    // The leaf-collision solve's quality (0 none .. 3 high), stored in the model file.
    int m_nCollisionQuality = 0;
    // Forces on the branch levels: a Direction force, a Mesh force of an authored ground mesh
    // (obstructing, included in the model with a material) and a collision capsule along the
    // trunk (AddSampleForces).
    bool m_bForces = false;
    // Caps on every branch end and on the trunk's base, and fins cut from an embedded fin mesh
    // along the trunk.
    bool m_bDetails = false;
    // Fronds along the branches (a procedural ribbon on the last level, a bent leaf mesh with
    // leaves on its anchors on the first) and knots on the trunk and the first level.
    bool m_bFronds = false;
    // Spine generators: a spine trunk under the Tree beside the branch trunk, whose branches are
    // spine generators (BuildSpineSample).
    bool m_bSpine = false;
    // Cards on the last branch level: a material with the sample leaf as its cutout mesh and a
    // plain material that gets the built-in card mesh, in equal shares (AddSampleCards).
    bool m_bCards = false;
    // A batched-leaf generator on the last branch level with two leaf types of their own season
    // curves (AddSampleBatchedLeaves).
    bool m_bBatchedLeaves = false;
    // Zones beside the trunk's base (a disc with shrubs and proxies, an included ground mesh
    // with tufts) and targets beside the trunk with one branch each (AddSampleZones).
    bool m_bZones = false;
    // An older "Leaf" generator on the last branch level whose "Leaves:Type" rows mix cards
    // (geometry 0) and the sample leaf mesh (AddSampleLegacyLeaves).
    bool m_bLegacyLeaves = false;
    // A Mesh force used by no generator, included in the model, whose mesh asset reads this
    // file level (a file mesh, "name.fbx#Node"; a relative name is made absolute by the
    // application) (AddSampleFileMeshForce); "" for none.
    std::string m_sMeshForceFile = std::string();
};

// The FBX mesh sample the tool writes: the two-level tree and a Mesh force whose mesh is the
// box "Cube" of fbx_fixture.fbx beside the model (FbxSampleScenes::WriteMeshForceFixture).
const std::vector<SSampleShape>& GetFbxSampleShapes();
// A Mesh force without rotation, 6 units beside the trunk along X, acting on no generator and
// included in the model with a new material of its name ("FBX mesh"), whose new mesh asset (a
// file mesh, identity orientation, no flip) has the level file; null when the force cannot be
// made.
CForceObject* AddSampleFileMeshForce(CTreeModel& model, const std::string& levelFile);

// The branch samples the tool writes: a trunk with two levels of branches, and a larger tree.
const std::vector<SSampleShape>& GetSampleShapes();
// The force samples the tool writes: the two-level tree bent by its forces.
const std::vector<SSampleShape>& GetForceSampleShapes();
// Adds the sample's forces to a model whose branch generators exist: a Direction force
// pushing sideways and down, a ground plane of 60 x 60 units at z = 3 as an obstructing Mesh
// force included in the model with the material "Ground", both acting on every generator
// below the trunk with weight 1, and a capsule along the trunk. False when one is missing.
bool AddSampleForces(CTreeModel& model);
// The ground plane mesh (a 4 x 4 grid of squares in x-y, normal +Z) of the side; its id.
int32_t AddSampleGroundMesh(CTreeModel& model, float fSide);

// The leaf samples the tool writes: the two-level tree with leaf meshes on its last level and
// smaller leaf meshes on the leaves' anchors.
const std::vector<SSampleShape>& GetLeafSampleShapes();

// The detail sample the tool writes: the two-level tree with caps and fins.
const std::vector<SSampleShape>& GetDetailSampleShapes();

// The frond sample the tool writes: the two-level tree with fronds and knots.
const std::vector<SSampleShape>& GetFrondSampleShapes();

// One frond per node of pParent, of the material and mesh choice (0 keeps the row's mesh: a
// procedural frond). Null when the model has no frond kind.
CGenerator* AddFrondGenerator(CTreeModel& model, CGenerator* pParent, int32_t nMaterialId, int32_t nMeshId);

// nCount knots per node of pParent. Null when the model has no knot kind.
CGenerator* AddKnotGenerator(CTreeModel& model, CGenerator* pParent, float fCount);
// The spine sample the tool writes: a Tree with a spine trunk and a branch trunk whose branches
// are spine generators (bifurcating, welded), bent by the sample forces.
const std::vector<SSampleShape>& GetSpineSampleShapes();
// Builds a spine sample into the document and computes it (BuildSample calls it for shapes with
// m_bSpine). False when the model cannot grow it.
bool BuildSpineSample(CTreeDocument& document, const SSampleShape& shape);
// The card sample the tool writes: the two-level tree with cards on its last level.
const std::vector<SSampleShape>& GetCardSampleShapes();
// A card generator below pParent with nCount cards of the size per parent, one "Leaves:Type"
// row per material (equal weights). Null when the model has no card kind.
CGenerator* AddCardGenerator(CTreeModel& model, CGenerator* pParent, const std::vector<int32_t>& vMaterialIds,
                             float fCount, float fSize);
// The sample cards below pParent: materials "Card leaf" (cutout mesh: the sample leaf mesh) and
// "Card plain" (no cutout mesh). Null when the model has no card kind.
CGenerator* AddSampleCards(CTreeModel& model, CGenerator* pParent, float fCount);

// The batched-leaf sample the tool writes: the two-level tree with batched leaves.
const std::vector<SSampleShape>& GetBatchedSampleShapes();
// A batched-leaf generator below pParent with nCount leaves of the size per parent, one
// "Leaves:Type" row per material (primary cutout mesh, equal weights). Null without the kind.
CGenerator* AddBatchedLeafGenerator(CTreeModel& model, CGenerator* pParent, const std::vector<int32_t>& vMaterialIds,
                                    float fCount, float fSize);
// The sample batched leaves below pParent: materials "Batched leaf" (cutout mesh: the sample
// leaf mesh; present all season) and "Batched plain" (the built-in simple leaf; fading out over
// the season). Null when the model has no batched-leaf kind.
CGenerator* AddSampleBatchedLeaves(CTreeModel& model, CGenerator* pParent, float fCount);
// The legacy-leaf sample the tool writes: the two-level tree with "Leaf" generator leaves.
const std::vector<SSampleShape>& GetLegacySampleShapes();
// A "Leaf" generator below pParent with nCount leaves per parent: two rows, a card of material
// "Legacy card" and the sample leaf mesh with material "Legacy leaf". Null without the kind.
CGenerator* AddSampleLegacyLeaves(CTreeModel& model, CGenerator* pParent, float fCount);
// The zone sample the tool writes: a trunk with one branch level, zones, targets and proxies.
const std::vector<SSampleShape>& GetZoneSampleShapes();
// The model of the legacy-upgrade tests the tool writes (legacy_upgrade.vpm among the test
// models): the legacy-leaf sample's tree with a "Leaf" generator, a spine trunk ("Geometry
// Types:Cap" and "Frond" on) with spine twigs, and a subdivision trunk, legacy and current
// generators alternating in the list. Computed; false when the model lacks a kind.
bool BuildLegacyUpgradeSample(CTreeDocument& document);
// Adds the zone sample's generators to a model whose "Trunk" exists; false when one is missing.
bool AddSampleZones(CTreeModel& model);

// False (with a message) when the model lacks the Tree or branch kind (the generator kinds were
// not registered).
bool PrepareModel(CTreeModel& model);

// A branch generator below pParent (null: no link), one level deeper, with nCount children
// per parent. Null when the model has no branch kind.
CGenerator* AddBranchGenerator(CTreeModel& model, CGenerator* pParent, float fCount);

// A generator of the node kind (its id, SNodeKind::m_uiFileId) below pParent, as AddBranchGenerator. Null
// when the model has no such kind.
CGenerator* AddGenerator(CTreeModel& model, CGenerator* pParent, int nKind, float fCount);
// As above, for the kind of a type name ("Leaf Mesh"). Null when no such kind is registered.
CGenerator* AddGenerator(CTreeModel& model, CGenerator* pParent, const char* pszKind, float fCount);
// Whether the model has a template of the kind of a type name.
bool HasKind(const CTreeModel& model, const char* pszKind);

// A new mesh of the name in the model's library, embedded in the model file, unitized, its wind
// weights rising along +Y (a leaf or frond from its base at y = 0 to its tip); its levels are
// the caller's to fill. Null when the library cannot add it; the pointer is valid until the
// next mesh is added.
SMeshAsset* AddLeafShapedMesh(CTreeModel& model, const char* pszName);

// A vertex of a flat mesh in the x-y plane facing +Z (tangent +X, binormal +Y) with the texture
// coordinates (0.5 + x, y): the picture's middle column runs along the mesh's y axis.
SMeshVertex FlatMeshVertex(float x, float y);

// Sets the level's extents and its original extents to the box of its vertices, and its
// original scale to 1.
void SetMeshLevelBox(SMeshLod& lod);

// Adds the sample leaf mesh to the model's library, embedded in the model file: a leaf of unit
// length along +Y with its face along +Z, three levels (16, 10 and 4 vertices) and three vertex
// anchors along the midrib of level 0. Answers its mesh id.
int32_t AddSampleLeafMesh(CTreeModel& model);

// A new material of the name in the model's library with the season curve preset (1: present
// all season long); answers its id, 0 when the library cannot add it.
int32_t AddSampleMaterial(CTreeModel& model, const char* pszName, int nSeasonPreset = 1);

// Row 0 of a material-rows property (added when the rows are empty): the material in column 0
// and, when nMeshId is not 0, the mesh choice in column 1. Nothing when the generator has no
// such property.
void SetFirstRow(CGenerator& generator, const char* pszRows, int32_t nMaterialId, int32_t nMeshId = 0);

// A material "Leaf" whose primary cutout mesh is the mesh; answers its id.
int32_t AddSampleLeafMaterial(CTreeModel& model, int32_t nMeshId);

// A leaf-mesh generator below pParent whose leaves take the material's primary cutout mesh,
// nCount leaves per parent of the size. Null when the model has no leaf-mesh kind.
CGenerator* AddLeafMeshGenerator(CTreeModel& model, CGenerator* pParent, int32_t nMaterialId, float fCount,
                                 float fSize);

// Adds the sample fin mesh to the model's library, embedded in the model file: a plate in the XY
// plane, x from -0.5 to 0.5 narrowing toward its top at y = 1, three levels. Answers its id.
int32_t AddSampleFinMesh(CTreeModel& model);

// Blunt branch ends: the radius profile falls to 0.4 of the base radius instead of to a point,
// so that every end keeps a ring a cap can close.
void MakeEndsBlunt(CGenerator& branches);

// Caps on the ends of pParent's nodes ("Generation:Shared:Extend parent" "Any", or with bBottom
// "Bottom") with their own material. Null when the model has no cap kind.
CGenerator* AddCapGenerator(CTreeModel& model, CGenerator* pParent, bool bBottom, int32_t nMaterialId);

// nCount fins per parent node, of the material and the mesh choice (a mesh id or a cutout choice). Null when the model has no fin kind.
CGenerator* AddFinGenerator(CTreeModel& model, CGenerator* pParent, int32_t nMaterialId, int32_t nMeshId,
                            float fCount);

// Sets the value of a generator's property: a curve property's base value (without variance), a
// real, an integer (truncated) or a Boolean (non-zero is true). False when the generator has no
// such property.
bool SetGeneratorValue(CGenerator& generator, const char* pszName, float fValue);

// Settings of a generator's properties by name, in order (see SetGeneratorValue).
using GeneratorValues = std::vector<std::pair<const char*, float>>;
// False when the generator lacks one of the properties (the others are still set).
bool SetGeneratorValues(CGenerator& generator, const GeneratorValues& values);

// Replaces the model's graph by a new Tree generator and a trunk generator "Trunk" below it:
// nCount trunks of the radius and length ("Skin:Radius:Absolute", "Spine:Length:Absolute"),
// upright from the centre of the Tree's base. Null when the model cannot make them.
CGenerator* StartTree(CTreeModel& model, float fCount, float fRadius, float fLength);

// Gives every generator seeds drawn from the seed (this restarts the program's rand()), so
// that the same build grows the same tree.
void RandomizeSeeds(CTreeModel& model, uint32_t uSeed);

// Replaces the document's graph by a new Tree generator and the sample's generators and links,
// named "Trunk", "Branches 1", "Branches 2", ..., gives every generator seeds drawn from the
// shape's seed (this restarts the program's rand()) and computes it. False when the model
// cannot grow it.
bool BuildSample(CTreeDocument& document, const SSampleShape& shape);

} // namespace SampleModels
