#pragma once
// Snapshots of property values, independent of the object they came from: a plain value word,
// a curve property's value, variance, curves and switch, or a multi-property's row count. The
// copy buffer is the one process-wide list of snapshots with a name that every copy and paste
// command shares ("Fan object", "Light object", a toolbox label or "All"). No widgets here.
// GUI thread only; the buffer is not locked.
#include <string>
#include <vector>

#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"

struct SPropertySnapshot
{
    // The name matched by ApplyToObjects: the property's name from CapturePropertySnapshot,
    // its display path from a toolbox row.
    std::string m_strPropertyName;
    float m_fCurveValue = 0.0f;
    float m_fCurveVariance = 0.0f;
    std::vector<LumBezierSpline> m_vecCurveParents;
    LumBezierSpline m_curveProfile;
    bool m_bCurveEnabled = false;
    bool m_bMulti = false;
    LumPropertyValue m_uValue{};
    int m_nRowCount = 0;
    bool m_bCurve = false;
    bool m_bHasOptions = false;
    int m_nType = 0;
    std::vector<std::string> m_vOptionNames;
    std::vector<int> m_vOptionValues;

    // Applies the snapshot to the entries of the list (as long as it was at the call) whose
    // name or display path is the snapshot's name; a multi-property that gains rows appends the new children to the list.
    void ApplyToObjects(std::vector<LumProperty*>& vProperties) const;
};

// Appends one snapshot of the property (nothing for null). A curve property without its own
// curve gets the default one first.
void CapturePropertySnapshot(LumProperty* pProperty, std::vector<SPropertySnapshot>& vList);

// The process-wide copy buffer.
std::vector<SPropertySnapshot>& PropertyCopyBuffer();
std::string& PropertyCopyBufferName();

// Replaces the buffer with the object's properties in registration order, under the name.
class LumPropertyContainer;
void CopyObjectToBuffer(LumPropertyContainer* pObject, const std::string& name);
// Applies every snapshot of the buffer in buffer order to the object's property list (one
// list for all of them).
void ApplyBufferToObject(LumPropertyContainer* pObject);
