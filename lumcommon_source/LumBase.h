#pragma once
// Root of the framework's single inheritance chain: an optional owned name and the
// object-tagged message functions.
#include <memory>
#include <string>
#include <string_view>

#include "lumcommon_source/LumFormat.h"

// A name whose text outlives every object that bears it (a kind's record table, a literal):
// an object given one points at the text instead of keeping a copy.
struct LumSharedName
{
    const char* m_pszText;
};

class LumBase
{
public:
    LumBase();
    LumBase(const LumBase& other);
    LumBase& operator=(const LumBase& other);
    virtual ~LumBase();

    // A new copy of the name, or "undefined" when the object has none.
    virtual std::string GetName() const;
    // An empty name leaves the object without a name buffer; answers true at this level.
    virtual bool SetName(const std::string& name);
    // Names the object with text that outlives it, without a copy; null or empty text leaves
    // it without a name. A copy of the object shares the text too; SetName copies again.
    void ShareName(LumSharedName name);
    virtual void ClearPropertyChanges();

    // True when the object holds a name buffer.
    bool HasName() const { return m_pszName != nullptr; }
    // True when the stored name (or "undefined" without one) equals name; compares without
    // copying. Classes that override GetName are not matched through their override.
    bool IsNamed(std::string_view name) const;
    // The stored name (or "undefined" without one) without a copy; valid until the name is set
    // again or the object goes. Classes that override GetName answer here with the stored name.
    std::string_view GetStoredName() const
    {
        return m_pszName ? std::string_view(m_pszName) : std::string_view("undefined");
    }

    // "<error>" or "<warning>", the name, " - " and the text when the format is non-empty,
    // a newline unless the text ends with one, then "<flush>"; sent to the message sink.
    void PrintError(const char* pszFormat, ...) const LUM_PRINTF(2, 3);
    void PrintWarning(const char* pszFormat, ...) const LUM_PRINTF(2, 3);

private:
    void PrintTagged(const char* pszTag, const char* pszFormat, va_list args) const;

    void ReleaseName();

    const char* m_pszName = nullptr;  // null without a name
    bool m_bSharedName = false;       // the text is not the object's own
};
