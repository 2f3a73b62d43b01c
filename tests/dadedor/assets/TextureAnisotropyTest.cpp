// The anisotropy of material textures by renderer: a software rasteriser samples without
// anisotropic filtering (its filter walks a sliver's whole footprint and holds the view for
// minutes), a graphics driver with its largest.
#include <gtest/gtest.h>

#include "dadedor/assets/MaterialTextures.h"

TEST(MaterialTextureAnisotropy, OffOnSoftwareRasterisersLargestElsewhere)
{
    const struct
    {
        const char* m_pszRenderer;
        float m_fLargest;
        float m_fExpected;
    } kCases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 16.0f, 0.0f},
        {"softpipe", 16.0f, 0.0f},
        {"Mesa DRI Software Rasterizer", 16.0f, 0.0f},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", 16.0f, 16.0f},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 8.0f, 8.0f},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 1.0f, 0.0f},  // no anisotropic filtering offered
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 0.0f, 0.0f},  // the query failed
        {nullptr, 16.0f, 0.0f},                                    // no context
    };
    for (const auto& c : kCases)
        EXPECT_EQ(MaterialTextureAnisotropy(c.m_pszRenderer, c.m_fLargest), c.m_fExpected)
            << (c.m_pszRenderer != nullptr ? c.m_pszRenderer : "(null)") << " largest " << c.m_fLargest;
}
