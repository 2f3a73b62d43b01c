#pragma once
// The curve-property factory of the program for the test application: material rows and other
// multi-properties hold weight curves, which the application makes.
#include "dadedor/generation/Generator.h"
#include "tests/support/RecordingSysApp.h"

inline void InstallCurvePropertyFactory(RecordingSysApp& app)
{
    app.m_fnCreateCurveProperty = &CreateCurvePropertyIn;
}
