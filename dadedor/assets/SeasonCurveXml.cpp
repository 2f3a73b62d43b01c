/*
 * Passes a season curve's reading and writing straight to CSplineProperty, so both share one XML
 * form.
 */
#include "dadedor/assets/SeasonCurveXml.h"

#include "dadedor/node_core/SplineProperty.h"

void WriteSeasonCurveXml(LumMasterXMLInterface& xml, const LumBezierSpline& curve)
{
    CSplineProperty::WriteBezierSplineXml(xml, curve);
}

void ReadSeasonCurveXml(LumMasterXMLInterface& xml, LumBezierSpline& curve)
{
    CSplineProperty::ReadBezierSplineXml(xml, curve);
}
