#pragma once
// Plant samples built through the program's own API: a broadleaf tree, a conifer, a palm, a
// flowering shrub and a grass clump, textured with the pictures in data/textures (bark colour
// and normal maps, cut-out leaves, needles, fronds, grass and flowers). Each has its wind
// preset, levels of detail and, for the trees, a collision capsule along the trunk. The sample
// tool saves them into data/samples/ and, as the start dialog's templates, into
// data/tree_templates/.
//
// The materials name their pictures by the path relative to the model file's folder
// ("../textures/..."), so the same file works from both folders and from a copy of data/.
//
// GUI thread only (they edit a model). Failures are reported on the message sink and answered
// with false.
#include <string>
#include <vector>

class CTreeDocument;

namespace PlantSamples {

// The folder of the pictures, relative to the folders of the samples and templates.
extern const char* const kTextureFolder;  // "../textures/"

// The names of the plant samples, also their file names without ".vpm".
const std::vector<std::string>& GetPlantSampleNames();

// Replaces the document's graph by the named plant and computes it. False for an unknown name
// or when the model cannot grow it.
bool BuildPlantSample(CTreeDocument& document, const std::string& name);

} // namespace PlantSamples
