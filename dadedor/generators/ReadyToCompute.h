#pragma once
// The readiness test that several node kinds share for the level walk with collection meshes
// (pass 0 feeds the collections, pass 1 reads them): a node that a Mesh force shapes with a
// collection mesh waits for pass 1, unless its own generator feeds collections.
class CGenerator;
class CNode;

// True when the pass is not 0, when the model's library holds no collection mesh or when the
// node's generator has a collection switched on; otherwise false exactly when an active force
// record of the node is a Mesh force whose mesh is a collection mesh. A node without a
// generator or model is ready.
bool IsReadyToCompute(const CNode& node, int nPass);
// The same test with the collections of another generator (a SubDiv node's cage generator).
bool IsReadyToCompute(const CNode& node, int nPass, const CGenerator* pFeeder);
