#pragma once
// A colour that varies between a high and a low colour. Besides its own Color value it keeps
// three parts as ordinary properties of the same container, created just before it:
// "<name>:High color" (opaque white), "<name>:Low color" (opaque black) and
// "<name>:Interpolation" (Real, 1.0). The container owns the parts; deleting the colour
// through the container deletes them too.
// Threads: GUI thread only, like every property.
#include <memory>
#include <string>

#include "lumcommon_source/LumProperty.h"

class LumInterpColorPropertyDef;

class LumInterpColorProperty : public LumProperty
{
public:
    // Needs a container: without one the error is reported and the colour has no parts.
    LumInterpColorProperty(const std::string& name, LumPropertyContainer* pContainer, bool bSave);
    ~LumInterpColorProperty() override;

    // Renames the colour, then its parts (":High Color", ":Low Color", ":Interpolation");
    // false, parts untouched, when the colour's rename is refused; false when a part's is.
    bool SetName(const std::string& name) override;
    // The interpolation part's value (1.0 when that part is gone).
    double GetFloat() override;
    // True when the colour or any of its parts changed.
    bool IsChanged() override;

    // The parts; null when missing or deleted on their own.
    LumProperty* GetHighColor() const;
    LumProperty* GetLowColor() const;
    LumProperty* GetInterpolation() const;

    // Called by the container when a property is deleted: drops the reference when it is a part.
    void ForgetPart(const LumProperty* pPart);

private:
    std::unique_ptr<LumInterpColorPropertyDef> m_pDef;
};
