#pragma once
// CStartNode: the root "Tree" node of a model. There is one per model (plus one template among
// the model's node templates); the first level of generators places its children on it. Its
// kind's property records are the whole-tree settings of the model (base shape, level of
// detail, leaf and proxy collision, file options, geometry types, billboards, lightmap,
// subdivision, dynamic level of detail, vertex colours, user data): the Tree generator makes
// one property per record, and every change the generator applies to the node is handed on to
// the tree model.
//
// Ownership: the Tree generator owns the node (through the object manager); the node owns
// nothing but its values. The class-wide record table is built once per process, on the GUI
// thread, by the first RegisterProperties call.
// Threads: GUI thread. The generator may apply changed values inside a parallel loop; the
// Tree generator has one node, whose reactions then run on that loop's thread.
// Failures: none reported here; the tree model's setters guard their own state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeSkin.h"

class CStartNode : public CNode
{
public:
    // Record indices of the whole-tree settings (the value index of each setting).
    enum ERecord
    {
        REC_SHAPE_RADIUS = 0,
        REC_SHAPE_SINK = 1,
        REC_SHAPE_ROLL = 2,
        REC_LOD_COUNT = 3,
        REC_LOD_NEAR = 4,
        REC_LOD_FAR = 5,
        REC_LOD_BILLBOARD_START = 6,
        REC_LOD_BILLBOARD_END = 7,
        REC_LOD_PREVIEW_STYLE = 8,
        REC_LOD_TRANSITION_RANGE = 9,
        REC_LOD_ENABLED = 10,
        REC_LEAF_CULL_TOLERANCE = 11,
        REC_LEAF_CULL = 12,
        REC_LEAF_SPREAD_OUT = 13,
        REC_LEAF_RESTORE_CULLED = 14,
        REC_LEAF_SPREAD_FACTOR = 15,
        REC_LEAF_AUTOMATIC = 16,
        REC_LEAF_RESTORE_SPREAD = 17,
        REC_LEAF_ENABLED = 18,
        REC_DEGRADATION_ENABLED = 19,
        REC_LOW_DETAIL_NAVIGATION = 20,
        REC_FILE_USE_COMPRESSION = 21,
        REC_FILE_EMBED_GEOMETRY = 22,
        REC_FILE_COMPUTE_AO = 23,
        REC_FILE_FIX_LEAF_WINDING = 24,
        REC_FILE_MAXIMIZE_COMPATIBILITY = 25,
        REC_PROXY_AUTOMATIC = 26,
        REC_PROXY_CULL = 27,
        REC_PROXY_RESTORE_CULLED = 28,
        REC_PROXY_SCALE = 29,
        REC_GEOMETRY_BRANCHES = 30,
        REC_GEOMETRY_LEAVES = 31,
        REC_GEOMETRY_SUBDIVISION = 32,
        REC_LEAF_STYLE = 33,
        REC_COMPILE_MAKE_BILLBOARDS = 34,
        REC_COMPILE_HORIZONTAL_BILLBOARD = 35,
        REC_COMPILE_ATLAS_SIZE = 36,
        REC_LEAF_VIEW_BASED = 37,
        REC_LEAF_COLLISION_TEST = 38,
        REC_LOD_SCREEN_AREA_SCALE = 39,
        REC_LIGHTMAP_RESOLUTION = 40,
        REC_LIGHTMAP_MULTIPLIER = 41,
        REC_LIGHTMAP_UNITS_SCALE = 42,
        REC_RANDOMIZE_WITH_SEED = 43,
        REC_LEAF_CULL_SIBLINGS = 44,
        REC_SUBDIVISION_RELAX = 45,
        REC_SUBDIVISION_LEVEL = 46,
        REC_DLOD_NUMBER = 47,
        REC_DLOD_BRANCHES = 48,
        REC_DLOD_LEAVES = 49,
        REC_DLOD_FRONDS = 50,
        REC_DLOD_ENABLED = 51,
        REC_DLOD_GROW_SCALE = 52,
        REC_DLOD_DECORATIONS = 53,
        REC_VERTEX_COLORS = 54,
        REC_VERTEX_RED = 55,
        REC_VERTEX_GREEN = 56,
        REC_VERTEX_BLUE = 57,
        REC_DLOD_JUMBLE = 58,
        REC_DLOD_SEED = 59,
        REC_USER_DATA = 60,
        REC_COUNT = 61
    };

    // A node with its values in their initial state (0, no edit), base radius 0 and one seed
    // value.
    CStartNode();
    ~CStartNode() override;

    // ---- Identity ----
    LumTypeId GetTypeId() const override;
    // "Tree": the type word of the node and of the Tree generator in the model file.
    const SNodeKind& GetKind() const override;
    // The Tree node's own values are never edited per node: it shows no node-level property.
    bool IsPropertyShown(LumProperty* pProperty) override;

    // ---- Template data (the kind's property tables; seed slots ["Random Seeds:Physics"]) ----
    // The node's value of seed 0 ("Random Seeds:Physics"); null for any other slot.
    SRandomPosition* SeedPosition(int nSlot);
    // Builds the class-wide record table, order and seed names once (AddSeedAndShapeProperties).
    void RegisterProperties() override;

    // ---- Values ----
    // Stores the value into per-node value nIndex and hands the change to the tree model
    // (OnPropertyChanged). Indices outside the table are ignored.
    void SetNodeValue(int nIndex, const SNodeValue& value) override;
    // The generator's float write (SetNodeValueFloat): stores the float; the dynamic
    // level-of-detail values also reset the model to one level. Neither setter writes in place.
    void StoreFloatValue(int nIndex, float fValue);
    // The raw 4-byte value of a record, 0 outside the table.
    const SNodeValue& GetValue(int nIndex) const;

    // ---- Template hooks on the Tree generator's property table (indexed by record) ----
    // Enables the dependent settings by the level-of-detail, billboard, leaf-collision and
    // embedded-geometry switches (run after a change of a whole-table record).
    void OnGeneratorPropertiesChanged(NodePropertyTable& vTable);
    // The button records (leaf cull, spread out, restore culled, restore spread, proxy cull,
    // proxy restore).
    bool IsGeneratorActionProperty(LumProperty* pProperty, NodePropertyTable& vTable);
    // A pressed button: the leaf-collision and proxy operations of the tree model.
    void OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable);
    // Property-bar visibility of a Tree generator property: false for the settings that other
    // parts of the program set by name (level of detail, leaf collision, file, compile,
    // lightmap, dynamic level of detail, degradation, masks and a few single settings).
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    // "Shape:Radius" of the Tree generator's table: the algorithms divide a parent's length by it.
    float GetReferenceLength(const CGenerator* pGenerator) const;

    // ---- Whole-tree operations ----
    // Scales the whole tree: the Tree generator's "Generation:Size scalar", then its sink and
    // the four level-of-detail distances (clamped to their ranges), then the node default.
    // "Shape:Radius" is not scaled: the disc follows the size scalar. Runs first in
    // ApplyEditedValueGroups.
    void ScaleTree(float fFactor);
    // For the compile command: value 35 and the atlas-size option index of value 36; answers
    // whether level of detail is on and billboards are made.
    bool GetCompileOptions(bool& bHorizontalBillboard, int32_t& nAtlasSize) const;
    // The tree window's commands: set or flip the Tree generator's property of the setting
    // and refresh the generator, which applies the change to this node. Nothing happens when
    // the node has no generator or the generator lacks the property.
    void ToggleInteractiveDegradation();
    void SetInteractiveDegradation(bool bOn);
    void ToggleLowDetailNavigation();
    void SetLowDetailNavigation(bool bOn);
    void ToggleDynamicLod();
    // This node's values of the two interactive-degradation settings.
    bool IsInteractiveDegradationOn() const;
    bool IsLowDetailNavigationOn() const;
    // The model's level-of-detail count: "Dynamic LOD:Number" while "Dynamic LOD:Enabled" is
    // on, else 1.
    bool IsDynamicLodOn() const;
    int GetDynamicLodCount() const;
    // The Tree generator's "Sylvaform SDK:User data" text; empty without generator or property.
    void GetSdkUserData(std::string& text) const;

    // ---- Node in space ----
    // The attach pass builds the base disc (BuildBaseDisc).
    void AttachToParent();
    // The disc of radius "Shape:Radius" x the size scalar, lowered by the sink and turned by
    // the roll: the outline skin (rim line pairs and a radius marking the roll, drawn as lines)
    // and the fill skin (a triangle fan). N = DiscSegmentCount(R) segments.
    void BuildBaseDisc();
    // max(32 + trunc(10 R), 1024), held to kMaxDiscSegments so that a huge radius or size
    // scalar from a file cannot allocate without bound.
    static int DiscSegmentCount(float fRadius);
    static constexpr int kMaxDiscSegments = 4096;
    // Outline as kind 16 and fill as kind 17 into the Tree generator's render cache; nothing
    // for a deleted, removed or hidden node, a hidden generator or radius 0.
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount);
    // The disc's outline and fill: only the view reads them.
    void PackFinishedSkins();
    void UnpackFinishedSkins();
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    const CNodeSkin& GetOutlineSkin() const { return m_cOutlineSkin; }
    const CNodeSkin& GetFillSkin() const { return m_cFillSkin; }
    // The packed disc colour (red in the low byte): vertex colours when the model computes
    // them, else opaque black, opaque blue in wind shader mode 8.
    uint32_t GetDiscColor() const;
    // The ground plane z = -sink as (a, b, c, d) with a x + b y + c z + d = 0.
    void GetBasePlane(float afPlane[4]) const;
    // Strokes that miss the tree start on the ground plane (GetBasePlane).
    bool GetDrawingPlane(float afPlane[4]) const;
    // A point over the disc: its radius fraction and turn, so that FindAttachPoint gives the
    // point back on the ground. False beyond the rim and for a disc of radius 0.
    bool FindHandDrawnAttachment(const LumVector3& vecPoint, float& fPosition, float& fAngle) const;
    // A ray against the ground plane (the disc's extent is not tested): true with the distance
    // in multiples of the direction when it meets the plane in front of its origin.
    bool IntersectRay(const LumVector3& vecOrigin, const LumVector3& vecDirection, float& fDistance);
    // The base radius plus 0.001.
    float GetLength() const override { return m_fRadius + 0.001f; }
    // A child at radius fraction t and turn fraction s sits on the disc, turned by the roll.
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    // The Tree's own subdivision cage (made by the registered cage kind; null without one). It
    // takes the Tree's generator (PassGeneratorToCage, from SetGenerator) and is placed with
    // the Tree.
    CNode* GetCageNode() const { return m_pCage.get(); }
    void PassGeneratorToCage(CGenerator* pGenerator);
    // takes the Tree's generator and is placed with the Tree.

    // ---- XML: the node default, then the radius and the keys written for other readers ----
    void SaveXml(LumMasterXMLInterface& xml) override;
    // Restores only the base radius (0 when missing).
    void LoadXml(LumMasterXMLInterface& xml) override;

    // The effective base radius ("Shape:Radius" times the size scalar) of the last attach pass.
    float GetDiscRadius() const { return m_fRadius; }

    // The option names of "Compile:Billboard atlas size", 4096x4096 down to 128x128.
    static std::vector<std::string> MakeAtlasSizeNames();

private:
    // Stores value i and reacts to it.
    void OnPropertyChanged(int nIndex, const SNodeValue& value);
    void ApplyInteractiveDegradation();
    // The Tree generator's property of a record, by the record's name; null when missing.
    LumProperty* FindGeneratorProperty(int nRecord) const;
    void SetGeneratorBool(int nRecord, bool bOn);
    void FlipGeneratorBool(int nRecord);

    SNodeValue m_aValues[REC_COUNT];
    std::unique_ptr<CNode> m_pCage;
    float m_fRadius = 0.0f;
    std::vector<SRandomPosition> m_vSeedValues;
    CNodeSkin m_cOutlineSkin;
    CNodeSkin m_cFillSkin;
};
