#pragma once
// The scene objects' share of an export: every mesh force included in the model adds its
// mesh at the geometry's current level of detail (CForceObject::AddToGeometry) and, with
// bCollisionObjects, every collision object its sphere or capsule. GUI thread.
class CTreeGeometry;
class CTreeModel;

void AddSceneObjectsToGeometry(CTreeModel& model, CTreeGeometry& geometry, bool bCollisionObjects);
