#pragma once
// CGenAlgBifurcation: generation mode 7. One child at each point where the parent branch
// bends enough to fork, its angle taken from the bend and optionally drawn towards a quarter
// turn beside world up, alternating sides. The parent's edit offset adds that many children
// at random positions. Threads: as CGenerationAlgorithm.
#include "dadedor/generation/GenerationAlgorithm.h"

class CGenAlgBifurcation : public CGenerationAlgorithm
{
public:
    explicit CGenAlgBifurcation(CGenerator* pGenerator);

    void RegisterProperties() override;
    void SetDefaults() override;
    bool FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength, CNode* pParent,
                        float* pfFirst, float* pfLast) override;
    bool UsesParentShape() const override { return true; }
    // The value of Align becomes 0.
    void ClearAlignment() override;
    // Fewer children: the threshold rises by 0.1; more: it falls by 0.1 (never below 0).
    void DecreaseAmount(int nMode) override;
    void IncreaseAmount(int nMode) override;

private:
    void ChangeThreshold(float fDelta);

    CSplineProperty* m_pThreshold = nullptr;
    CSplineProperty* m_pSpacing = nullptr;
    CSplineProperty* m_pBalance = nullptr;
    CSplineProperty* m_pAlign = nullptr;
};
