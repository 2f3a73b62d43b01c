#pragma once
// The step generation modes: Proportional steps (mode 2) and Absolute steps (mode 4). Both
// place whorls of children at step positions along the parent, the first at the start of
// the range and the last at its end; Absolute steps places a fixed number of steps,
// Proportional steps scales it by how long the parent is compared with its generator's
// reference length. Each step has its own count, spread, roll, jumble and sweep.
// Threads: as CGenerationAlgorithm.
#include <string>

#include "dadedor/generation/GenerationAlgorithm.h"

class CGenAlgStepsBase : public CGenerationAlgorithm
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
    // Steps, stepped as a count.
    void DecreaseAmount(int nMode) override;
    void IncreaseAmount(int nMode) override;

protected:
    // prefix: "Generation:Absolute Steps" or "Generation:Proportional Steps"; spreadName the
    // last part of the per-step spread ("Spread" or "Offset").
    CGenAlgStepsBase(CGenerator* pGenerator, const char* pszPrefix, const char* pszSpreadName, bool bProportional);

    CSplineProperty* m_pSteps = nullptr;
    CSplineProperty* m_pPerStepNumber = nullptr;
    CSplineProperty* m_pPerStepSpread = nullptr;
    CSplineProperty* m_pPerStepRoll = nullptr;
    CSplineProperty* m_pJumble = nullptr;
    CSplineProperty* m_pSweep = nullptr;
    CSplineProperty* m_pRoll = nullptr;
    LumProperty* m_pAlignStyle = nullptr;
    LumProperty* m_pAlign = nullptr;

private:
    const char* m_pszPrefix;      // literals: kept, not copied
    const char* m_pszSpreadName;
    bool m_bProportional;
};

// Mode 2: the step count scaled like Proportional.
class CGenAlgProportionalSteps : public CGenAlgStepsBase
{
public:
    explicit CGenAlgProportionalSteps(CGenerator* pGenerator);
};

// Mode 4: a fixed number of steps.
class CGenAlgAbsoluteSteps : public CGenAlgStepsBase
{
public:
    explicit CGenAlgAbsoluteSteps(CGenerator* pGenerator);
    // "Generation:Absolute Steps:Jumble" and "Generation:Absolute Steps:Per Step:Spread".
    CSplineProperty* GetJumbleProperty() const override { return m_pJumble; }
    CSplineProperty* GetSpreadProperty() const override { return m_pPerStepSpread; }
};
