#pragma once
// Second link of the object chain: the unique id, the selected and shown flags and the
// hooks through which an object presents itself as an icon.
#include <string>
#include <vector>

#include "lumcommon_source/LumBase.h"
#include "lumcommon_source/LumTypes.h"

class LumTexture;

class LumSandboxIcon : public LumBase
{
public:
    // Asks the registered application services for a new unique id; the services must be
    // registered before any sandbox icon is constructed. New objects are shown, not selected.
    LumSandboxIcon();
    LumSandboxIcon(const LumSandboxIcon&) = delete;
    LumSandboxIcon& operator=(const LumSandboxIcon&) = delete;
    ~LumSandboxIcon() override;

    virtual void InitGraphics();
    virtual void ReleaseGraphics();
    virtual void ApplyIconColor();
    virtual LumTexture* GetIconTexture();
    virtual std::string GetIconLabel() const;
    virtual LumColorRGBA GetIconColor() const;
    virtual LumRect GetIconRect() const;
    virtual void SetSelected(bool bSelected);
    virtual bool IsVisible() const;
    virtual void SetVisible(bool bVisible);
    // The shared, always empty list of child icons.
    virtual const std::vector<std::string>& GetChildIcons() const;

    bool IsSelected() const { return (m_ucIconFlags & kFlagSelected) != 0; }
    void ToggleSelected() { m_ucIconFlags ^= kFlagSelected; }

    const LumGuid& GetUniqueId() const { return m_guidUnique; }
    // Only the document calls this, to restore the stored id of an object it recreates.
    void SetUniqueId(const LumGuid& guid) { m_guidUnique = guid; }

    static const LumColorRGBA kIconColorDefault;
    static const LumColorRGBA kIconColorDisplayObjectShown;
    static const LumColorRGBA kIconColorDisplayObjectHidden;
    static const LumColorRGBA kIconColorDisplaySystem;
    static const LumColorRGBA kIconColorInputObject;

protected:
    static constexpr unsigned char kFlagSelected = 0x01;
    static constexpr unsigned char kFlagShown = 0x02;

private:
    LumGuid m_guidUnique;
    unsigned char m_ucIconFlags = kFlagShown;
};
