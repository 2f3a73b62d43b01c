#pragma once
// Asset ids: one id space per kind (materials, meshes, displacements, masks), 32-bit, never
// negative for a record. New ids come from four process-wide counters that start at 1 and are
// never reset; -1 given to an add operation takes the next id of the kind. The reserved values
// below are rows that choice lists add; the library interprets only some of them.
#include <cstdint>
#include <string>

class LumBezierSpline;

namespace AssetIds {

constexpr int32_t kNextId = -1;              // passed to an add operation
constexpr int32_t kBuiltInMaterial = -1;     // id of the default and error materials
constexpr int32_t kImportNewMaterial = -100; // "----Import new material----"
constexpr int32_t kMeshGenerated = 0;
constexpr int32_t kMeshNone = -1;            // "None" / "Cards"; in a cutout id: no mesh
constexpr int32_t kMeshInherit = -2;
constexpr int32_t kMeshSimpleLeaf = -3;      // also the one choice of a cutout that names no mesh
constexpr int32_t kCutoutNotPrimary = -8;
constexpr int32_t kCutoutPrimary = -9;
constexpr int32_t kCutoutAny = -10;
constexpr int32_t kImportNewMesh = -200;     // "----Import new mesh----"
constexpr int32_t kDisplacementGenerated = -1;
constexpr int32_t kDisplacementNoise = -2;   // the built-in noise tile
constexpr int32_t kDisplacementMaterial = -3; // "Use material": a flat 0.5

// The four process-wide counters, each holding the next id of its kind (read and advanced by
// the add operations only). Not locked: ids are handed out on the GUI thread.
int32_t& NextMaterialId();
int32_t& NextMeshId();
int32_t& NextDisplacementId();
int32_t& NextMaskId();

} // namespace AssetIds

// One row of an asset list: the rows of asset combo boxes and option lists.
struct SAssetListEntry
{
    std::string m_sName;
    int32_t m_nID = -1;
};

// One weighted material choice of an expanded material id. m_pSeasonCurve points into a
// material record of the library (or is null) and stays valid until the material list changes.
struct SMaterialChoice
{
    int32_t m_nMaterialID = 0;
    float m_fWeight = 1.0f;
    const LumBezierSpline* m_pSeasonCurve = nullptr;
};
