#pragma once
// The reference tree of the compute benchmarks: three branch levels, about four thousand
// branches.
#include <memory>

#include "bench/BenchApp.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/tree_model/ComputeMemory.h"

inline const SampleModels::SSampleShape kReferenceShape = {"reference_tree", 1.0f, {24.0f, 16.0f, 10.0f},
                                                           1.5f,             30.0f, 3};

// Built once per process; the application object is made first, so that it outlives the tree.
// The allocator is set up as the program sets it up. Null when the sample could not be built.
inline CTreeDocument* ReferenceDocument()
{
    ConfigureComputeMemory();
    App();
    static const std::unique_ptr<CTreeDocument> s_pDocument = [] {
        auto pDocument = std::make_unique<CTreeDocument>();
        if (!SampleModels::BuildSample(*pDocument, kReferenceShape))
            pDocument.reset();
        return pDocument;
    }();
    return s_pDocument.get();
}
