#pragma once
// CGenAlgClassic: generation mode 0, the default placement. Children go along the parent in
// one run over the generator's First..Last range, or in steps (whorls at step positions); the
// number comes from a frequency that is absolute (per parent) or relative (per unit of parent
// length). Angles are balanced or random, with offset, sweep and roll, optionally aligned
// with world up. Threads: as CGenerationAlgorithm.
#include "dadedor/generation/GenerationAlgorithm.h"

class CGenAlgClassic : public CGenerationAlgorithm
{
public:
    // Values of "Generation:Style" and "Generation:Orientation:Alignment".
    enum EStyle
    {
        STYLE_ABSOLUTE = 0,
        STYLE_RELATIVE
    };
    enum EAlignment
    {
        ALIGN_NONE = 0,
        ALIGN_ALIGN,
        ALIGN_CENTERED
    };

    explicit CGenAlgClassic(CGenerator* pGenerator);

    void RegisterProperties() override;
    void SetDefaults() override;
    void OnPropertiesChanged() override;
    bool FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength, CNode* pParent,
                        float* pfFirst, float* pfLast) override;
    void ResetToCount(int nCount) override;
    void ClearAlignment() override;
    void DecreaseAmount(int nMode) override;
    void IncreaseAmount(int nMode) override;

private:
    // The plain run and the steps; both append to vRecords and leave the pruning to the caller.
    void PlacePlain(std::vector<SChildPlacement>& vRecords, CNode* pParent, SStreams& streams, int nCount, int nSplits,
                    float fSplitPosition, float fFirst, float fLast) const;
    bool PlaceSteps(std::vector<SChildPlacement>& vRecords, CNode* pParent, SStreams& streams, float fAmount, float F,
                    int nEdit, int nCount, int nSplits, float fSplitPosition, float fFirst, float fLast) const;
    void ChangeAmount(bool bIncrease);

    LumProperty* m_pStyle = nullptr;
    CSplineProperty* m_pFrequency = nullptr;
    LumProperty* m_pBalanced = nullptr;
    LumProperty* m_pAlignment = nullptr;
    CSplineProperty* m_pOffset = nullptr;
    CSplineProperty* m_pSweep = nullptr;
    CSplineProperty* m_pRoll = nullptr;
    LumProperty* m_pStepsEnabled = nullptr;
    CSplineProperty* m_pStepsNumber = nullptr;
    CSplineProperty* m_pStepsSpread = nullptr;
    CSplineProperty* m_pStepsRoll = nullptr;
    LumProperty* m_pPerStepFrequency = nullptr;
};
