#pragma once
// Hands every node of a computed tree model to an export geometry: the nodes are walked
// breadth first from the root "Tree" node, children in their scene-graph order, and each adds
// its chunks and bones (CNode::AddToExportGeometry). One level of detail (LOD 0) for a plain
// export, every level of the model for a game export. GUI thread; the model must not compute
// until the exporter has returned.
class CTreeGeometry;
class CTreeModel;

void GatherExportGeometry(CTreeModel& model, CTreeGeometry& geometry);
