#pragma once
// CGenAlgPhyllotaxy: generation mode 5, botanical leaf arrangements. Walking down the parent
// from the generator's Last position towards First by the internode length, it places at
// each node an opposite pair (distichous, decussate or randomly turned), one alternating
// child, or a whorl. The parent's edit offset adds that many children at random positions.
// Threads: as CGenerationAlgorithm.
#include "dadedor/generation/GenAlgNodeWalk.h"

class CGenAlgPhyllotaxy : public CGenAlgNodeWalk
{
public:
    // Values of "Generation:Phyllotaxy:Arrangement:Style".
    enum EStyle
    {
        STYLE_OPPOSITE_DISTICHOUS = 0,
        STYLE_OPPOSITE_DECUSSATE,
        STYLE_OPPOSITE,
        STYLE_ALTERNATING_DISTICHOUS,
        STYLE_ALTERNATING,
        STYLE_WHORLED
    };
    enum EAlignStyle
    {
        ALIGN_INDIVIDUAL = 0,
        ALIGN_GROUP = 1
    };

    explicit CGenAlgPhyllotaxy(CGenerator* pGenerator);

    void RegisterProperties() override;
    void SetDefaults() override;
    // Also enables "Children per node" exactly for the whorled style when the style changed.
    void OnPropertiesChanged() override;
    bool FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength, CNode* pParent,
                        float* pfFirst, float* pfLast) override;
    // The internode length: decreasing the amount lengthens it by 10 %, increasing shortens it.
    void DecreaseAmount(int nMode) override;
    void IncreaseAmount(int nMode) override;
    CSplineProperty* GetSpreadProperty() const override { return m_pSpread; }

private:
    LumProperty* m_pStyle = nullptr;
    CSplineProperty* m_pChildrenPerNode = nullptr;
    LumProperty* m_pAlignStyle = nullptr;
    LumProperty* m_pAlign = nullptr;
    CSplineProperty* m_pInternodeLength = nullptr;
    CSplineProperty* m_pSpread = nullptr;
    CSplineProperty* m_pSpiral = nullptr;
    CSplineProperty* m_pLimit = nullptr;
};
