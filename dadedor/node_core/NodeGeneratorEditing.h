#pragma once
// What the generation editor, the property bar and the wizards ask of a generator's template
// node (or of its first node), as the optional capability SNodeKind::m_pGeneratorEditing. A kind
// without it answers the defaults below, which are also the bodies a kind does not override.
//
// Threads: the object keeps no state; SetLinkedValue runs on the generator's compute threads,
// the rest on the GUI thread.
#include <string>
#include <vector>

#include "dadedor/node_core/NodeForwarding.h"

class CGenerator;
class CNode;
class LumProperty;
struct SNodeValue;
struct SPropertyGroup;

using NodePropertyTable = std::vector<LumProperty*>;

class CNodeGeneratorEditing
{
public:
    virtual ~CNodeGeneratorEditing() = default;

    // The record index of an order number of older files.
    virtual int GetValueIndexByOrder(const CNode& node, int nOrder) const { return nOrder; }
    // Display position of the seed properties in the generator's property order.
    virtual int GetSeedInsertPosition(const CNode& node) const { return 0; }
    // The type name with a suffix of its kind taken from the generator's table; the type name.
    virtual std::string GetSuffixedTypeName(const CNode& node, const NodePropertyTable& vTable) const;
    // Whether a property of the generator's table is a button of the kind.
    virtual bool IsGeneratorActionProperty(CNode& node, LumProperty* pProperty, NodePropertyTable& vTable) const
    {
        return false;
    }
    // The wind wizard's identification row on a leaf-type generator's table: nGroup 0 or 1 is
    // stored in "Wind:Group" and resets the kind's wind curve (nFlag: also for group 0 where the
    // kind asks it).
    virtual void OnGeneratorProperties(CNode& node, NodePropertyTable& vTable, int nGroup, int nFlag) const {}
    // Whether the generator is leaf-type for the wind wizard (it gets an identification row).
    virtual bool IsLeafLike(const CNode& node, const NodePropertyTable& vTable) const { return false; }
    // Writes the table's "Wind:Apply".
    virtual void SetWindApply(CNode& node, NodePropertyTable& vTable, bool bApply) const {}
    // The table index of the kind's wind curve ("Wind:Weight" or "Wind:Scalar"); -1 for none.
    virtual int GetWindCurveIndex(const CNode& node) const { return -1; }
    // Puts the table's lightmap scalars back to their defaults.
    virtual void ResetLightmapScalars(CNode& node, NodePropertyTable& vTable) const {}
    // Copies the kind's own settings between two generators' tables of the same kind.
    virtual void CopyGeneratorProperties(CNode& node, NodePropertyTable& vTo, const NodePropertyTable& vFrom) const {}
    // Puts the table's wind curves back to their defaults.
    virtual void ResetWindCurves(CNode& node, NodePropertyTable& vTable) const {}
    // The growth wizard's Reveal (bReveal) or Grow settings on a generator of level nLevel.
    virtual void ApplyGrowthWizard(CNode& node, NodePropertyTable& vTable, bool bReveal, int nLevel) const {}
    // After an edit of the generator's table: the kind brings its dependent properties in line.
    virtual void OnGeneratorPropertiesChanged(CNode& node, NodePropertyTable& vTable) const {}
    // Before the generator's update: the kind prepares its table for the generator.
    virtual void PrepareGeneratorProperties(CNode& node, CGenerator* pGenerator, NodePropertyTable& vTable) const {}
    // Appends the property bar's groups of the kind.
    virtual void GetGeneratorPropertyGroups(CNode& node, std::vector<SPropertyGroup>& vGroups,
                                            NodePropertyTable& vTable) const
    {}
    // Whether a generator property is shown, asked after the generator's own rules.
    virtual bool GetPropertyState(CNode& node, LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                                  bool bComputeVertexColors) const
    {
        return true;
    }
    // Whether the generator shows its "Generation:Collections:" properties.
    virtual bool UsesMeshCollections(const CNode& node) const { return true; }
    // Whether the generator may have no material row.
    virtual bool AllowsNoMaterial(const CNode& node) const { return false; }
    // Whether linked row records take the primary row's choice. May refresh properties: asked
    // on the generator's thread when it captures its compute settings, never by a worker.
    virtual bool SharesPrimaryChoice(const CNode& node, const NodePropertyTable& vTable) const { return false; }
    // The factor on the parent's length that gives a generation amount of the generator.
    virtual float GetCountFactor(const CNode& node, const CGenerator* pGenerator) const { return 1.0f; }
    // Writes a second value of the kind that some records also fill.
    virtual void SetLinkedValue(CNode& node, int nIndex, const SNodeValue& value) const {}
    // After the generator's assets were assigned to its table.
    virtual void OnGeneratorAssetsAssigned(CNode& node, NodePropertyTable& vTable) const {}
};

// The generator editing of a kind whose node class TNode answers with public members of the
// interface's names (NodeForwarding.h); a question TNode has no member for takes the default.
// A kind's forwarder: `const TNodeGeneratorEditing<CMyNode> kGeneratorEditing{};`.
template <class TNode>
class TNodeGeneratorEditing : public CNodeGeneratorEditing
{
    static TNode& N(CNode& node) { return static_cast<TNode&>(node); }
    static const TNode& N(const CNode& node) { return static_cast<const TNode&>(node); }

public:
#define SYLVA_FORWARD(R, Name, Node, ...) \
    SYLVA_FORWARD_TO_KIND(R, CNodeGeneratorEditing, Name, Name, Node, ##__VA_ARGS__)
    int GetValueIndexByOrder(const CNode& node, int nOrder) const override
    {
        SYLVA_FORWARD(int, GetValueIndexByOrder, node, nOrder)
    }
    int GetSeedInsertPosition(const CNode& node) const override { SYLVA_FORWARD(int, GetSeedInsertPosition, node) }
    std::string GetSuffixedTypeName(const CNode& node, const NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(std::string, GetSuffixedTypeName, node, vTable)
    }
    bool IsGeneratorActionProperty(CNode& node, LumProperty* pProperty, NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(bool, IsGeneratorActionProperty, node, pProperty, vTable)
    }
    void OnGeneratorProperties(CNode& node, NodePropertyTable& vTable, int nGroup, int nFlag) const override
    {
        SYLVA_FORWARD(void, OnGeneratorProperties, node, vTable, nGroup, nFlag)
    }
    bool IsLeafLike(const CNode& node, const NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(bool, IsLeafLike, node, vTable)
    }
    void SetWindApply(CNode& node, NodePropertyTable& vTable, bool bApply) const override
    {
        SYLVA_FORWARD(void, SetWindApply, node, vTable, bApply)
    }
    int GetWindCurveIndex(const CNode& node) const override { SYLVA_FORWARD(int, GetWindCurveIndex, node) }
    void ResetLightmapScalars(CNode& node, NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(void, ResetLightmapScalars, node, vTable)
    }
    void CopyGeneratorProperties(CNode& node, NodePropertyTable& vTo, const NodePropertyTable& vFrom) const override
    {
        SYLVA_FORWARD(void, CopyGeneratorProperties, node, vTo, vFrom)
    }
    void ResetWindCurves(CNode& node, NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(void, ResetWindCurves, node, vTable)
    }
    void ApplyGrowthWizard(CNode& node, NodePropertyTable& vTable, bool bReveal, int nLevel) const override
    {
        SYLVA_FORWARD(void, ApplyGrowthWizard, node, vTable, bReveal, nLevel)
    }
    void OnGeneratorPropertiesChanged(CNode& node, NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(void, OnGeneratorPropertiesChanged, node, vTable)
    }
    void PrepareGeneratorProperties(CNode& node, CGenerator* pGenerator, NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(void, PrepareGeneratorProperties, node, pGenerator, vTable)
    }
    void GetGeneratorPropertyGroups(CNode& node, std::vector<SPropertyGroup>& vGroups,
                                    NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(void, GetGeneratorPropertyGroups, node, vGroups, vTable)
    }
    bool GetPropertyState(CNode& node, LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bComputeVertexColors) const override
    {
        SYLVA_FORWARD(bool, GetPropertyState, node, pProperty, vTable, bHandDrawn, bComputeVertexColors)
    }
    bool UsesMeshCollections(const CNode& node) const override { SYLVA_FORWARD(bool, UsesMeshCollections, node) }
    bool AllowsNoMaterial(const CNode& node) const override { SYLVA_FORWARD(bool, AllowsNoMaterial, node) }
    bool SharesPrimaryChoice(const CNode& node, const NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(bool, SharesPrimaryChoice, node, vTable)
    }
    float GetCountFactor(const CNode& node, const CGenerator* pGenerator) const override
    {
        SYLVA_FORWARD(float, GetCountFactor, node, pGenerator)
    }
    void SetLinkedValue(CNode& node, int nIndex, const SNodeValue& value) const override
    {
        SYLVA_FORWARD(void, SetLinkedValue, node, nIndex, value)
    }
    void OnGeneratorAssetsAssigned(CNode& node, NodePropertyTable& vTable) const override
    {
        SYLVA_FORWARD(void, OnGeneratorAssetsAssigned, node, vTable)
    }
#undef SYLVA_FORWARD
};

// The capability of a node's kind; null for a null node or a kind without it.
const CNodeGeneratorEditing* GeneratorEditingOf(const CNode* pNode);
// The capability of a node's kind, or one that answers the defaults.
const CNodeGeneratorEditing& GeneratorEditing(const CNode& node);
