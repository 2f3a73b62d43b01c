// Writes the sample models into a folder (default data/samples): each is built through the
// program's own API, computed and saved as a model file. Ids are numbered, so that the same
// build writes the same files.
//
//   build/bin/SylvaformMakeSamples [folder]
#include <cstdio>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/generators/GeneratorKinds.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Application services of the tool: numbered ids, messages on standard output.
class CSampleApp : public LumSysApp
{
public:
    CSampleApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override
    {
        guid = LumGuid();
        guid.m_uiData1 = ++m_uiIds;
        guid.m_usData2 = 0x5341;  // "SA": made by the sample tool
    }
    void OutputMessage(const std::string& text) override { std::fputs(text.c_str(), stdout); }
    bool IsBatchMode() override { return true; }
    std::string MakeRelativePath(const std::string& path) override { return path; }
    std::string MakeAbsolutePath(const std::string& path) override { return path; }
    LumProperty* CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name, bool bSave) override
    {
        return CreateCurvePropertyIn(pContainer, name, bSave);
    }

private:
    uint32_t m_uiIds = 0;
};

} // namespace

int main(int argc, char** argv)
{
    RegisterGeneratorKinds();
    CSampleApp app;
    const std::string folder = argc > 1 ? argv[1] : "data/samples";
    int nFailed = 0;
    std::vector<SampleModels::SSampleShape> vShapes = SampleModels::GetSampleShapes();
    for (const SampleModels::SSampleShape& shape : SampleModels::GetLeafSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetForceSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetDetailSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetFrondSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetSpineSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetCardSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetBatchedSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetZoneSampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : SampleModels::GetLegacySampleShapes())
        vShapes.push_back(shape);
    for (const SampleModels::SSampleShape& shape : vShapes)
    {
        CTreeDocument document;
        const std::string path = folder + "/" + shape.m_sName + ".vpm";
        if (!SampleModels::BuildSample(document, shape) || !document.Save(path, false, false))
        {
            std::printf("<error> The sample [%s] was not written.\n", path.c_str());
            ++nFailed;
            continue;
        }
        size_t nNodes = 0;
        for (const CGenerator* pGenerator : document.GetModel().GetGenerators())
            nNodes += pGenerator->m_vNodes.size();
        std::printf("%s: %zu generators, %zu nodes\n", path.c_str(), document.GetModel().GetGenerators().size(),
                    nNodes);
    }
    for (const std::string& name : SurfaceSamples::GetSurfaceSampleNames())
    {
        CTreeDocument document;
        const std::string path = folder + "/" + name + ".vpm";
        if (!SurfaceSamples::BuildSurfaceSample(document, name) || !document.Save(path, false, false))
        {
            std::printf("<error> The sample [%s] was not written.\n", path.c_str());
            ++nFailed;
            continue;
        }
        std::printf("%s: %zu generators\n", path.c_str(), document.GetModel().GetGenerators().size());
    }
    return nFailed == 0 ? 0 : 1;
}
