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

class CGenerator;
class CTreeDocument;
class CTreeModel;

namespace PlantSamples {

// The folder of the pictures, relative to the folders of the samples and templates.
extern const char* const kTextureFolder;  // "../textures/"

// The names of the plant samples, also their file names without ".vpm".
const std::vector<std::string>& GetPlantSampleNames();

// Replaces the document's graph by the named plant and computes it. False for an unknown name
// or when the model cannot grow it.
bool BuildPlantSample(CTreeDocument& document, const std::string& name);

// How a plant whose branch generators were made elsewhere (the sketch pad) is dressed like the
// samples.
struct SPlantLook
{
    enum EFoliage
    {
        FOLIAGE_NONE = -1,
        FOLIAGE_BROADLEAF = 0,  // leaf meshes of the broadleaf picture
        FOLIAGE_NEEDLES = 1,    // crossed cards of the needle sprig picture
    };
    enum ETarget
    {
        TARGET_POLYGONAL = 0,
        TARGET_SUBDIVISION = 1,  // subdivision-surface skins
        TARGET_REAL_TIME = 2,    // three levels of detail on the Tree generator
    };
    int m_nFoliage = FOLIAGE_BROADLEAF;
    int m_nTarget = TARGET_POLYGONAL;
    // The plant's height, which sets the leaf size and the level-of-detail distances.
    float m_fHeight = 14.0f;
    // The folder the pictures are named in, ending with '/' (absolute for a model that has no
    // file yet); the samples' relative folder by default.
    std::string m_sTextureFolder = kTextureFolder;
};

// A bark material on every generator of vBranches (trunk first), the look's foliage on the last
// one and its target's settings. Answers the generators it added (the leaves; empty without
// foliage or when they could not be made). GUI thread only.
std::vector<CGenerator*> DressPlant(CTreeModel& model, const std::vector<CGenerator*>& vBranches,
                                    const SPlantLook& look);

} // namespace PlantSamples
