#pragma once
// The curve-property factory of the program for the test application: material rows and other
// multi-properties hold weight curves, which the application makes.
#include <string>

#include "dadedor/node_core/SplineProperty.h"
#include "tests/support/RecordingSysApp.h"

inline void InstallCurvePropertyFactory(RecordingSysApp& app)
{
    app.m_fnCreateCurveProperty = [](LumPropertyContainer* pContainer, const std::string& name,
                                     bool bSave) -> LumProperty* {
        auto* p = new CSplineProperty(name, pContainer);
        p->SetSavedWithObject(bSave);
        if (!pContainer->AddProperty(p))
        {
            pContainer->DeleteProperty(p);
            return nullptr;
        }
        return p;
    };
}
