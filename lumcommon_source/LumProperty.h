#pragma once
// One named, typed value owned by a property container. The value lives in one 4-byte slot
// (boolean, integer, real or packed RGBA colour) or, for the text types, in an owned string.
// An optional range applies to every numeric setter and getter, an optional option list turns
// an Integer into an enumeration. Setters mark the container stale; getters let a stale
// container recompute first.
//
// Threads: no lock. Set, refresh and delete on the GUI thread only; worker threads may read
// while nothing of the same container is being set and the container is not stale (every read
// writes the refresh-guard flag).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumcommon_source/LumBase.h"

class LumPropertyContainer;

// Type codes of properties.
enum ELumPropertyType : int32_t
{
    LUM_PROPERTY_UNINITIALIZED = 0,
    LUM_PROPERTY_BOOLEAN = 2,
    LUM_PROPERTY_INTEGER = 3,
    LUM_PROPERTY_REAL = 4,
    LUM_PROPERTY_STRING = 6,
    LUM_PROPERTY_FILENAME = 7,
    LUM_PROPERTY_FOLDER = 8,
    LUM_PROPERTY_COLOR = 9,
    LUM_PROPERTY_INTERP_COLOR = 10,
    LUM_PROPERTY_INPUT_OBJECT = 16,
    LUM_PROPERTY_DISPLAY_OBJECT = 17,
    LUM_PROPERTY_DISPLAY_SYSTEM = 18,
    LUM_PROPERTY_MANIPULATOR_OBJECT = 19,
    LUM_PROPERTY_CONTAINER_OBJECT = 20,
    LUM_PROPERTY_CURVE = 22
};

// The 4-byte value slot: byte 0 for a Boolean, a signed integer for Integer, Color and option
// indices, a float for Real. Colours are packed red in bits 0-7 up to alpha in bits 24-31.
union LumPropertyValue
{
    uint8_t m_ucBool;
    int32_t m_nInt;
    float m_fReal;
    uint32_t m_uiBits;
};
static_assert(sizeof(LumPropertyValue) == 4, "the value slot is 4 bytes");

class LumProperty : public LumBase
{
public:
    // Flag byte bits.
    static constexpr uint8_t kFlagEnabled = 0x02;
    static constexpr uint8_t kFlagReportsChanges = 0x04;
    static constexpr uint8_t kFlagChanged = 0x08;
    static constexpr uint8_t kFlagRefreshing = 0x10;
    static constexpr uint8_t kFlagSaved = 0x40;
    // Second flag byte: the main property of an interpolated colour.
    static constexpr uint8_t kFlag2InterpColorMain = 0x01;

    // Names the property (no uniqueness test), initialises the slot by type (Boolean false,
    // Color opaque white, others 0) and the limits (0..1 for Boolean, none otherwise). The
    // container is not owned and may be null; the property does not add itself to it.
    LumProperty(const std::string& name, LumPropertyContainer* pContainer, int32_t nType, bool bSave);
    // The same with a name whose text it shares instead of copying.
    LumProperty(LumSharedName name, LumPropertyContainer* pContainer, int32_t nType, bool bSave);
    LumProperty(const LumProperty&) = delete;
    LumProperty& operator=(const LumProperty&) = delete;
    ~LumProperty() override;

    // Refuses (false, old name kept) a name that another property of the container uses.
    bool SetName(const std::string& name) override;

    // --- virtual operations, in table order ---
    // Refreshes, then answers the value as a float clamped into the range.
    virtual double GetFloat();
    // Refreshes, then answers the raw slot.
    virtual LumPropertyValue GetRawValue();
    // Packs components in 0..1 (others are clamped) into the slot; notifies when it changed.
    virtual bool SetColor(float fRed, float fGreen, float fBlue, float fAlpha);
    // Stores the bits unclamped; notifies when they changed.
    virtual bool SetRawInt(int32_t nBits);
    virtual void SetEnabled(bool bEnabled);
    // Writes 0 and 1; answers true.
    virtual bool GetUnitRange(double& dLow, double& dHigh);
    // Changed since the container's last refresh.
    virtual bool IsChanged();
    virtual bool IsMulti() const;
    virtual bool IsCurve() const;
    // IsCurve's answer without the call, kept by the curve property's constructors for the
    // builders that ask it of every curve they sample.
    bool IsCurveKind() const { return m_bCurveKind; }

    // The owning container, or null when there is none or it is being destroyed.
    LumPropertyContainer* GetContainer() const;
    // "<container name>.<name>", or "(no container).<name>".
    std::string GetFullName() const;
    int32_t GetType() const { return m_nType; }
    // Display name of a type code; "Unknown" for codes without one.
    static std::string TypeName(int32_t nType);

    // Setters; all answer true. Each notifies the container when the value changed as described.
    bool SetBool(bool bValue);
    // A value equal to the stored one does nothing; any other is clamped, stored and notified.
    bool SetInt(int32_t nValue);
    // A value equal to the stored one does nothing; any other is clamped (NaN becomes the upper
    // limit), stored and notified.
    bool SetFloat(double dValue);
    bool SetRawValue(const LumPropertyValue& value);
    // Always notifies.
    bool SetString(const std::string& text);

    // Refreshes, then answers the stored integer clamped to the integer range.
    int32_t GetInt();
    // Refreshes, then answers the text (empty when none).
    std::string GetString();

    // Writes the limits (within +-FLT_MAX); bit 0 when a lower, bit 1 when an upper limit exists.
    int GetClamp(float& fLower, float& fUpper) const;
    // Store the limits (the stored value is not re-clamped); warn when used on the other type.
    void SetClamp(int nLower, int nUpper);
    void SetClampFloat(float fLower, float fUpper);

    // Integer <-> Real conversions; any other change is reported and ignored.
    void ChangeType(int32_t nNewType);

    // The option names and, for a sparse list, the allowed values; an empty value list numbers
    // the choices 0..count-1 in name order. Integer properties only (false otherwise). The
    // stored value is revalidated at the next read.
    bool SetOptions(const std::vector<std::string>& names, const std::vector<int32_t>& values);
    // The same for a dense list whose names outlive the property (a kind's record table): the
    // property points at them instead of keeping a copy.
    bool ShareOptions(const std::vector<std::string>& names);
    // False unless an Integer with option names.
    bool GetOptions(std::vector<std::string>& names, std::vector<int32_t>& values) const;
    bool HasOptions() const;

    // The display path; empty text is ignored. GetDefaultString answers the name when unset.
    void SetDefaultString(const std::string& text);
    // The same with text that outlives the property, shared instead of copied.
    void ShareDefaultString(const std::string& text);
    std::string GetDefaultString() const;

    // The container's action test for this property; false without a usable container.
    bool IsActionProperty();

    // Copies type, container reference, value, enabled and changed bits, option list and
    // display path (when the other has one). Name, text and limits stay. The option list and
    // display path are never changed in place, so the copy shares them.
    void CopyFrom(const LumProperty& other);

    // Sets the changed bit, then posts a value or action change to the container. Nothing
    // happens without a usable container or when the property does not report changes.
    void NotifyChanged();
    // Revalidates an enumeration's value, then lets a stale container recompute.
    void Refresh();
    // Dense list: clamps into 0..count-1; sparse list: an unlisted value becomes the first value.
    void ClampToOptions();

    bool IsEnabled() const { return (m_ucFlags & kFlagEnabled) != 0; }
    bool IsSavedWithObject() const { return (m_ucFlags & kFlagSaved) != 0; }
    bool IsReportingChanges() const { return (m_ucFlags & kFlagReportsChanges) != 0; }
    // Sets or clears the changed bit without notifying.
    void SetChanged(bool bChanged);
    // Sets or clears the saved-with-the-object bit, for properties whose constructor always
    // saves (curve properties) but whose owner keeps them at run time only.
    void SetSavedWithObject(bool bSaved);
    bool IsInterpColorMain() const { return (m_ucFlags2 & kFlag2InterpColorMain) != 0; }

protected:
    // What both constructors do past the name.
    void InitialiseSlot(int32_t nType, bool bSave);
    // The integer range that the limits give.
    int32_t IntLowerBound() const;
    int32_t IntUpperBound() const;
    int32_t ClampInt(int32_t nValue) const;
    float ClampFloat(double dValue) const;

    LumPropertyValue m_value;
    // Option names (null without) and sparse values (null for a dense list); never changed in
    // place, shared by copies and, without ownership, with the texts of a record table.
    std::shared_ptr<const std::vector<std::string>> m_pOptionNames;
    std::shared_ptr<const std::vector<int32_t>> m_pOptionValues;
    LumPropertyContainer* m_pContainer;
    float m_fLowerLimit;
    float m_fUpperLimit;
    int32_t m_nType;
    std::shared_ptr<const std::string> m_psDisplayPath;  // the same sharing as the options
    std::unique_ptr<std::string> m_psText;
    uint8_t m_ucFlags;
    uint8_t m_ucFlags2 = 0;
    bool m_bCurveKind = false;  // the class's, not the value's: CopyFrom leaves it
};
