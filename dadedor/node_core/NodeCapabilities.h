#pragma once
// What only some kinds answer, as optional parts of a kind's descriptor (SNodeKind::m_pJoining,
// m_pBatches; null for a kind without them) instead of virtuals of CNode. A kind defines one
// object of each capability it has in its own folder and points its descriptor at it; the
// object's functions take the node they answer for, which is always a node of that kind.
//
// Threads: the objects keep no state; each call has the threads of the node call it makes.
#include <cstdint>
#include <string>

class CNode;
struct LumBoundingBox;
struct LumVector3;

// A node that joins its children itself (a stitch): they shape their starts toward it and do
// not weld onto it.
class CNodeJoining
{
public:
    virtual ~CNodeJoining() = default;

    // Whether the node joins its children now (its style may leave them to weld as usual).
    virtual bool JoinsChildren(const CNode& node) const = 0;
    // Child shaping: an index, the point children shape toward and the shaping length along a
    // child; false when the node shapes no children.
    virtual bool GetShapingTarget(const CNode& node, int& nIndex, LumVector3& vecPoint, float& fLength) const = 0;
    // A child's radius at t (0 .. 1) along the shaping length.
    virtual float ShapeChildRadius(const CNode& node, float t, float fRadius) const = 0;
    // Whether extensions below the node keep their main branch material.
    virtual bool KeepsExtensionMaterial(const CNode& node) const = 0;
};

// A batched kind (NODE_KIND_BATCHED): one batch node, the generator's, builds, counts and
// picks all of the generator's geometry.
class CNodeBatches
{
public:
    virtual ~CNodeBatches() = default;

    // Rebuilds everything: the batch's types, buckets and geometry.
    virtual void Generate(CNode& batch) const = 0;
    // Rebuilds the geometry of the existing buckets.
    virtual void BuildGeometry(CNode& batch) const = 0;
    // The generator list's count of what the batch built ("1,234,567").
    virtual std::string GetSummary(const CNode& batch) const = 0;
    // The geometry kind the batch draws and counts under.
    virtual int GetRenderKind(const CNode& batch) const = 0;
    // Adds the built primitives of the model and of the selection to the counts, widens the
    // bounds and sets the primitive type words.
    virtual void AddStatistics(const CNode& batch, int64_t& nModelCount, int64_t& nSelectionCount,
                               int32_t& nModelPrimitive, int32_t& nSelectionPrimitive, LumBoundingBox& modelBounds,
                               LumBoundingBox& selectionBounds) const = 0;
    // The pair of ids of the geometry that carries a pick id at level nLod; false for none.
    virtual bool LookupPickedGeometry(const CNode& batch, int nLod, int32_t nId, int32_t& nFirst,
                                      int32_t& nSecond) const = 0;
};
