#pragma once
// The program's property clipboard: one process-wide list of property snapshots and an owner
// tag that tells what filled it ("Fan object", "Light object", the property bar). It lives
// until the program ends and is overwritten by the next copy of any owner. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumcommon_source/LumBezierSpline.h"

class LumProperty;

// The copied state of one property. Copies are deep (curve list and profile curve).
struct SPropertySnapshot
{
    std::string m_sName;
    float m_fCurveValue = 0.0f;
    float m_fCurveVariance = 0.0f;
    std::vector<LumBezierSpline> m_vecLevelCurves;
    LumBezierSpline m_cProfileCurve;
    bool m_bSwitch = false;
    bool m_bIsMulti = false;
    uint32_t m_uiRawValue = 0;
    int32_t m_nRowCount = 0;
    bool m_bIsCurve = false;
    bool m_bHasOptions = false;
    int32_t m_nTypeCode = 0;
    std::vector<std::string> m_vecOptionNames;
    std::vector<int32_t> m_vecOptionValues;

    // Applies the record to every listed property of the same name: for curve properties value,
    // variance, per-level curves, profile curve and switch (each followed by the edit
    // notification); multi-properties grow their rows to the stored count; others take the raw
    // value. Properties of other names are left alone.
    void ApplyToObjects(const std::vector<LumProperty*>& vProperties) const;
};

// Appends one snapshot filled from the property.
void CapturePropertySnapshot(LumProperty* pProperty, std::vector<SPropertySnapshot>& vList);

struct SPropertyClipboard
{
    std::string m_sOwner;
    std::vector<SPropertySnapshot> m_vecRecords;
};

// The one clipboard of the process.
SPropertyClipboard& GetPropertyClipboard();
