#include "dadedor/assets/SeasonCurveXml.h"

#include "dadedor/property_ui/SplineProperty.h"

void WriteSeasonCurveXml(LumMasterXMLInterface& xml, const LumBezierSpline& curve)
{
    CSplineProperty::WriteBezierSplineXml(xml, curve);
}

void ReadSeasonCurveXml(LumMasterXMLInterface& xml, LumBezierSpline& curve)
{
    CSplineProperty::ReadBezierSplineXml(xml, curve);
}
