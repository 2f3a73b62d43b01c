#pragma once
// A material's season curve inside its "SeasonCurve" element: the curve's control points as
// the curve property writes them. The cursor ends where it started.
class LumBezierSpline;
class LumMasterXMLInterface;

void WriteSeasonCurveXml(LumMasterXMLInterface& xml, const LumBezierSpline& curve);
// Empties the curve, then reads the control points of the element at the cursor.
void ReadSeasonCurveXml(LumMasterXMLInterface& xml, LumBezierSpline& curve);
