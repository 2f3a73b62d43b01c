#pragma once
// The scene objects' share of an export: every mesh force included in the model adds its
// mesh at the geometry's current level of detail (CForceObject::AddToGeometry); every
// collision object adds its sphere or capsule. GUI thread.
class CTreeGeometry;
class CTreeModel;

void AddForcesToGeometry(CTreeModel& model, CTreeGeometry& geometry);
void AddCollisionObjectsToGeometry(CTreeModel& model, CTreeGeometry& geometry);
