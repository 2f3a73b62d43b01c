#pragma once
// CForceObject: a force of the model that bends, twists or knocks out the growth of nodes.
// Nodes match their force records to the model's force list by the force's unique id.
//
// This class carries what the node core uses of a force: its type, its flag that it acts on
// at least one node, its evaluation on a point and its growth lifetime. GUI thread, except
// ComputeForce and EvaluateGrowthLifetime, which compute threads call.
#include <string>
#include <vector>

#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CTreeModel;

class CForceObject : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // Values of "Force:Type".
    enum EForceType
    {
        FORCE_DIRECTION = 0,
        FORCE_MAGNET,
        FORCE_GNARL,
        FORCE_TWIST,
        FORCE_CURL,
        FORCE_PLANAR,
        FORCE_MESH,
        FORCE_RETURN,
        FORCE_SEASON_LIGHT,
        FORCE_SEASON_WIND,
        FORCE_KNOCKOUT
    };

    // Creates the "Force:Type" Integer property (0..10, Direction).
    explicit CForceObject(CTreeModel* pModel);
    ~CForceObject() override;

    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Force"; }

    // "Force:Type".
    int GetForceType() const;
    void SetForceType(int nType);

    // The force on a point: weight, the point and frame, a reference point and frame and two
    // directions. For the Knockout type the first component is the verdict (above 0: knocked
    // out). A disabled force, and this base, give the zero vector.
    virtual LumVector3 ComputeForce(float fWeight, const LumVector3& vecPoint, const LumMatrix3& matFrame,
                                    const LumVector3& vecReference, const LumMatrix3& matReference,
                                    const LumVector3& vecDirectionA, const LumVector3& vecDirectionB) const;
    // Collision verdicts of ComputeCollision.
    enum ECollision
    {
        COLLISION_CLEAR = 0,
        COLLISION_DEFLECTED,
        COLLISION_PRUNE,
        COLLISION_STOP,
        COLLISION_DESTROY
    };
    // The verdict of the force's mesh for one growth step: the direction at the start of the
    // step, the position, the proposed direction (a deflection rewrites it), the step length,
    // the radius at the step, the tip radius and the distance along the spine. This base and
    // forces without a collide action answer clear and leave the direction alone. Compute
    // threads call it; it only reads the force.
    virtual int ComputeCollision(const LumVector3& vecDirection, const LumVector3& vecPosition,
                                 LumVector3& vecProposed, float fStep, float fRadius, float fTipRadius,
                                 float fDistance) const;
    // "Mesh:Collide action" (0 none, 1 Obstruct, 2 Prune, 3 Stop, 4 Stop reported as destroy)
    // and "Mesh:Keep action" (0 All, 1 Hits, 2 Misses); 0 for this base.
    virtual int GetCollideAction() const { return 0; }
    virtual int GetKeepAction() const { return 0; }
    // The "Animation:Growth:Lifetime %" curve at the growth value; 1 without that curve.
    virtual float EvaluateGrowthLifetime(float fGrowth) const;
    // True when a mesh force (a container) holds the point; false for every other force and
    // in this base. Compute threads call it.
    virtual bool ContainsPoint(const LumVector3& vecPoint) const;
    // The nearest hit of the ray (origin, direction) on a mesh force's mesh: point, normal and
    // distance. False for forces without a mesh and in this base. Compute threads call it.
    virtual bool IntersectMesh(const LumVector3& vecOrigin, const LumVector3& vecDirection, LumVector3& vecHit,
                               LumVector3& vecNormal, float& fDistance) const
    {
        return false;
    }

    // Appends the model's mesh forces (in force-list order) whose names contain one of the
    // space-separated words of the text; pExcluded is never appended. GUI thread.
    static void FindContainerForces(const CTreeModel* pModel, const std::string& text,
                                    std::vector<CForceObject*>& vOut, const CForceObject* pExcluded);

    // Set when the force acts on at least one node (CNode::MarkActiveForces).
    bool m_bActsOnNodes = false;

protected:
    CTreeModel* m_pModel = nullptr;
    LumProperty* m_pTypeProperty = nullptr;
};
