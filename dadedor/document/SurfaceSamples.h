#pragma once
// The sample models of the mesh and surface generators, built through the program's own API
// like the samples of SampleModels.h: "subd_tree", a trunk and branches whose skins are SubD
// surfaces under the Tree's cage at level 2, with a "Cage" generator on the trunk carrying
// branches of its own at level 1; "mesh_tree", a tube mesh set on the trunk and branches by
// "BranchMesh" generators: bent along the branches, with smaller tubes on their anchors welded
// onto them, and rigid on the Tree's base ("mesh_tree_bare" is the same tree
// without them); "subdiv", a "Cage" generator on the Tree with a "SubDiv" trunk (flares, a cap)
// and three "SubDiv" branches on it, the middle one drawn by hand; "stitch_blend", "stitch_band", "stitch_cut" and "stitch_mesh", a trunk joined near
// its top to a child along its axis by a "Stitch" generator of styles 0, 1 and 2 (the
// last with the tube mesh as the child; "<name>_disabled" the same with the stitch "Disabled").
// GUI thread only.
#include <string>
#include <vector>

class CTreeDocument;

namespace SurfaceSamples {

// The names of the samples the tool writes, in order.
const std::vector<std::string>& GetSurfaceSampleNames();

// Replaces the document's graph by the named sample and computes it. nTreeLevel replaces the
// Tree's "Subdivision:Level" when not negative. False for an unknown name or when the model
// cannot grow it (the kinds were not registered).
bool BuildSurfaceSample(CTreeDocument& document, const std::string& name, int nTreeLevel = -1);

}  // namespace SurfaceSamples
