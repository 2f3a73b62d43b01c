#pragma once
// CGenAlgInterval: generation mode 6. Walking down the parent from the generator's Last
// position towards First at an interval given by a frequency, it places a number of children
// at each site, optionally balanced so that every second site is turned by half an angular
// step. The parent's edit offset adds that many children at random positions.
// Threads: as CGenerationAlgorithm.
#include "dadedor/generation/GenAlgNodeWalk.h"

class CGenAlgInterval : public CGenAlgNodeWalk
{
public:
    enum EAlignStyle
    {
        ALIGN_INDIVIDUAL = 0,
        ALIGN_GROUP = 1
    };

    explicit CGenAlgInterval(CGenerator* pGenerator);

    void RegisterProperties() override;
    void SetDefaults() override;
    bool FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength, CNode* pParent,
                        float* pfFirst, float* pfLast) override;
    // The frequency, as a real amount (x 0.9, x 1.1).
    void DecreaseAmount(int nMode) override;
    void IncreaseAmount(int nMode) override;
    CSplineProperty* GetSpreadProperty() const override { return m_pSpread; }

private:
    CSplineProperty* m_pFrequency = nullptr;
    CSplineProperty* m_pCount = nullptr;
    CSplineProperty* m_pSpread = nullptr;
    CSplineProperty* m_pSpiral = nullptr;
    CSplineProperty* m_pLimit = nullptr;
    LumProperty* m_pAlignStyle = nullptr;
    LumProperty* m_pAlign = nullptr;
    LumProperty* m_pBalance = nullptr;
};
