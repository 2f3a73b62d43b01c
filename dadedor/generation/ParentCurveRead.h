#pragma once
// CParentCurveRead: one generator curve read for the children of one parent, as
// CGenerator::EvaluateCurveChain and EvaluateVariedCurve read it with that parent, with what
// every child reads the same taken once: the chain's curves 1 and up at the parent and its
// ancestors, the seed hash offset of a varied draw with cohesion, and curve 0's read form.
// Answers the bits of those two calls while the curves and the nodes stay as they were (one
// placement of a parent's children).
#include <cstddef>
#include <cstdint>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumRandomTable.h"

class CParentCurveRead
{
public:
    CParentCurveRead(const CGenerator& generator, const CNode* pParent, const CSplineProperty* pProperty,
                     float fSalt)
        : m_generator(generator), m_pParent(pParent), m_pProperty(pProperty)
    {
        if (pProperty == nullptr)
        {
            m_eForm = FORM_VALUE;
            m_fValue = 0.0f;
            return;
        }
        if (!pProperty->m_bHasParentCurves)
        {
            m_eForm = FORM_VALUE;
            m_fValue = pProperty->m_fValue;
            return;
        }
        if (pProperty->m_bHasVariance && pProperty->m_fCohesion != 0.0f)
            m_fOffset = generator.CohesionOffset(pParent, fSalt);
        const std::vector<LumBezierSpline>& vCurves = pProperty->m_vecParentCurves;
        if (vCurves.empty() || pParent == nullptr)
        {
            m_eForm = FORM_PRODUCT;  // the chain's product of no curve
            return;
        }
        // Curve i from 1 on at the start of the (i - 1)-th ancestor, the parent first.
        const CNode* pCurrent = pParent;
        for (size_t i = 1; i < vCurves.size() && pCurrent != nullptr; ++i)
        {
            if (m_nTail == kMaxTail)
                return;  // a long chain: the generator's own walk
            m_afTail[m_nTail++] = vCurves[i].SampleValue(pCurrent->GetRelativeStartPercent());
            pCurrent = pCurrent->GetParentNode();
        }
        vCurves[0].PrepareSamples();
        if (vCurves[0].GetRead(m_first))
            m_eForm = FORM_READ;
    }

    // m_generator.EvaluateCurveChain(pParent, pProperty, x).
    float Chain(float x) const
    {
        switch (m_eForm)
        {
        case FORM_VALUE: return m_fValue;
        case FORM_PRODUCT: return 1.0f;
        case FORM_READ:
        {
            // The products in the walk's order: 1, curve 0, then the ancestors' factors.
            float fProduct = 1.0f;
            fProduct *= m_first.Value(x);
            for (size_t i = 0; i < m_nTail; ++i)
                fProduct *= m_afTail[i];
            return fProduct;
        }
        default: return m_generator.EvaluateCurveChain(m_pParent, m_pProperty, x);
        }
    }

    // m_generator.EvaluateVariedCurve(pParent, pProperty, pPosition, x, y, fSalt).
    float Varied(float x, float y, SRandomPosition* pPosition) const
    {
        if (m_eForm == FORM_VALUE)
            return m_fValue;
        const float fOffset = pPosition != nullptr ? m_fOffset : 0.0f;
        return m_pProperty->EvaluateRandomized(Chain(x), x, y, fOffset, pPosition, &m_generator.m_cNoise);
    }

private:
    enum EForm : uint8_t
    {
        FORM_VALUE,    // no curve or no chain: a fixed value, no draw
        FORM_PRODUCT,  // a chain with nothing to walk: 1
        FORM_READ,     // curve 0's read form and the factors
        FORM_WALK,     // the generator's walk
    };
    static constexpr size_t kMaxTail = 6;

    const CGenerator& m_generator;
    const CNode* m_pParent;
    const CSplineProperty* m_pProperty;
    EForm m_eForm = FORM_WALK;
    float m_fValue = 0.0f;
    float m_fOffset = 0.0f;  // 0 unless a varied draw with cohesion reads it
    SLumCurveRead m_first;
    size_t m_nTail = 0;
    float m_afTail[kMaxTail] = {};
};
