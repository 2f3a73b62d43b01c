#pragma once
// The link of the object chain that owns a list of typed properties and turns their edits into
// a deferred recompute: a setter marks the container stale, the next read of any of its
// properties (or a direct Refresh) runs Update once, then every changed mark is cleared.
// Action properties (buttons) run OnActionProperty at once instead.
//
// Ownership: the container owns and deletes its properties. Property names are colon paths
// ("Leaves:Resolution:Mesh LOD") stored as given; "Reserved:" names are internal.
// Threads: no lock; create, edit, refresh and destroy on the GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "lumcommon_source/LumPlugin.h"
#include "lumcommon_source/LumProperty.h"

class LumMultiProperty;

class LumPropertyContainer : public LumPlugin
{
public:
    // Change masks for PostPropertyChange.
    static constexpr unsigned int kChangeValue = 0x1;
    static constexpr unsigned int kChangeStructure = 0x2;
    static constexpr unsigned int kChangeAction = 0x4;

    LumPropertyContainer();
    // Marks the container as being destroyed, then deletes every property in list order.
    ~LumPropertyContainer() override;

    // Calls ClearPropertyChanges of every property in list order.
    void ClearPropertyChanges() override;

    // --- virtual operations, in table order ---
    // Recomputes what depends on changed properties; runs inside Refresh.
    virtual void Update();
    // Runs when an action property is set.
    virtual void OnActionProperty(LumProperty* pProperty);
    // Appends a non-null property and takes ownership; a derived class may refuse (false).
    virtual bool AddProperty(LumProperty* pProperty);
    // Removes the property's first occurrence and deletes it (an interpolated colour takes its
    // parts with it). Null is reported as a warning. A property that is in no list is deleted;
    // one that another container holds is handed to that container.
    virtual void DeleteProperty(LumProperty* pProperty);
    // "Object pointer to this object" for "Reserved:This", else empty.
    virtual std::string GetPropertyDescription(LumProperty* pProperty);
    virtual bool IsActionProperty(LumProperty* pProperty);
    virtual bool IsPropertyShown(LumProperty* pProperty);
    // Opaque black.
    virtual uint32_t GetDefaultColor();

    // Makes a property (an interpolated colour for type 10) owned by this container and adds
    // it; null when AddProperty refuses. Names need not be unique.
    LumProperty* CreateProperty(const std::string& name, int32_t nType, bool bSave);
    // The same with a shared name (an interpolated colour copies it).
    LumProperty* CreateProperty(LumSharedName name, int32_t nType, bool bSave);
    // A multi-property with one column per template (each holding "%d" for the row number).
    LumMultiProperty* CreateMultiProperty(const std::string& name, const std::vector<std::string>& templates,
                                          const std::vector<int32_t>& types, bool bSave);
    // One column named ":<last path component> %d".
    LumMultiProperty* CreateMultiPropertyByPath(const std::string& path, int32_t nType, bool bSave);

    int GetPropertyCount() const { return static_cast<int>(m_vProperties.size()); }
    // The property at the index; null (with an internal error) when out of range.
    LumProperty* GetProperty(int nIndex) const;
    // The first property in list order with exactly this name, or null.
    LumProperty* FindProperty(const std::string& name) const;
    // False when a property other than pProperty has exactly this name.
    bool IsPropertyNameFree(const LumProperty* pProperty, const std::string& name) const;
    // Copies the list; sorted stably by name bytes when asked.
    void GetPropertyList(std::vector<LumProperty*>& out, bool bSorted) const;

    // Runs Update unless a refresh is already running, then clears the stale mark and every
    // property's changed bit.
    void Refresh();
    void MarkStale() { m_ucContainerFlags |= kFlagStale; }
    void ClearStale() { m_ucContainerFlags &= static_cast<uint8_t>(~kFlagStale); }
    // Handles a value (1), structure (2) or action (4) change of one property.
    void PostPropertyChange(unsigned int uiMask, LumProperty* pProperty);

    bool IsStale() const { return (m_ucContainerFlags & kFlagStale) != 0; }
    bool IsRefreshing() const { return (m_ucContainerFlags & kFlagRefreshing) != 0; }
    bool IsBeingDestroyed() const { return (m_ucContainerFlags & kFlagDestroying) != 0; }

private:
    static constexpr uint8_t kFlagStale = 0x01;
    static constexpr uint8_t kFlagRefreshing = 0x02;
    static constexpr uint8_t kFlagDestroying = 0x08;

    // Drops references that compound properties of the list hold to a property being deleted.
    void ForgetProperty(const LumProperty* pProperty);
    bool Holds(const LumProperty* pProperty) const;

    std::vector<LumProperty*> m_vProperties;
    uint8_t m_ucContainerFlags = 0;
};
