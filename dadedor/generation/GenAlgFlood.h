#pragma once
// The two generation modes that place a count of children from the parent's whole shape,
// ignoring the First..Last range:
// - Flood (mode 8): children at uniformly random positions and angles over the whole parent.
// - Parent (mode 9): children that all sit at the parent's start with angle 0 and are marked
//   as parent generations, so that the node core builds them from the parent's own start
//   and shape.
// The count is an absolute number plus a number relative to the amount factor.
// Threads: as CGenerationAlgorithm.
#include <string>

#include "dadedor/generation/GenerationAlgorithm.h"

class CGenAlgFloodBase : public CGenerationAlgorithm
{
public:
    void RegisterProperties() override;
    void SetDefaults() override;
    bool UsesParentShape() const override { return true; }

protected:
    // prefix: "Generation:Flood" or "Generation:Parent".
    CGenAlgFloodBase(CGenerator* pGenerator, const char* pszPrefix);

    CSplineProperty* m_pAbsolute = nullptr;
    CSplineProperty* m_pRelative = nullptr;

private:
    const char* m_pszPrefix;  // a literal: kept, not copied
};

class CGenAlgFlood : public CGenAlgFloodBase
{
public:
    explicit CGenAlgFlood(CGenerator* pGenerator);
    // trunc(A x "+ Relative" + trunc("Absolute")) children anywhere on the parent.
    bool FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength, CNode* pParent,
                        float* pfFirst, float* pfLast) override;
};

class CGenAlgParent : public CGenAlgFloodBase
{
public:
    explicit CGenAlgParent(CGenerator* pGenerator);
    // trunc("Absolute") + trunc(A x "+ Relative") parent-generation children at position 0.
    bool FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength, CNode* pParent,
                        float* pfFirst, float* pfLast) override;
};
