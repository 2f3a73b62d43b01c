#pragma once
// The counted generation modes: Proportional (mode 1) and Absolute (mode 3). Both place a
// number of children along the parent with evenly spread angles; Absolute places a fixed
// number per parent, Proportional scales it by how long the parent is compared with its
// generator's reference length. With "Favor splits" the positions crowd where the parent
// bends. Threads: as CGenerationAlgorithm.
#include <string>

#include "dadedor/generation/GenerationAlgorithm.h"

class CGenAlgNumberBase : public CGenerationAlgorithm
{
public:
    // Values of the "Align style" option.
    enum EAlignStyle
    {
        ALIGN_INDIVIDUAL = 0,
        ALIGN_GROUP = 1
    };

    void RegisterProperties() override;
    void SetDefaults() override;
    bool FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength, CNode* pParent,
                        float* pfFirst, float* pfLast) override;
    void ClearAlignment() override;
    // Number, stepped as a count.
    void DecreaseAmount(int nMode) override;
    void IncreaseAmount(int nMode) override;

protected:
    // prefix: "Generation:Absolute" or "Generation:Proportional".
    CGenAlgNumberBase(CGenerator* pGenerator, const char* pszPrefix, float fDefaultNumber, bool bProportional);

private:
    const char* m_pszPrefix;  // a literal: kept, not copied
    float m_fDefaultNumber;
    bool m_bProportional;

    CSplineProperty* m_pNumber = nullptr;
    CSplineProperty* m_pJumble = nullptr;
    CSplineProperty* m_pSweep = nullptr;
    CSplineProperty* m_pRoll = nullptr;
    CSplineProperty* m_pFavorSplits = nullptr;
    LumProperty* m_pAlignStyle = nullptr;
    LumProperty* m_pAlign = nullptr;
};

// Mode 1: the number scaled by the parent's length over its generator's reference length.
class CGenAlgProportional : public CGenAlgNumberBase
{
public:
    explicit CGenAlgProportional(CGenerator* pGenerator);
};

// Mode 3: a fixed number per parent.
class CGenAlgAbsoluteNumber : public CGenAlgNumberBase
{
public:
    explicit CGenAlgAbsoluteNumber(CGenerator* pGenerator);
};
