/*
 * Gives an object its identity and default icon behaviour. The constructor draws the unique id
 * from the application object; selection and visibility share one flag byte, each setter changing
 * just its own bit. The graphics and appearance hooks do nothing or return neutral values, so a
 * derived class overrides only what it needs.
 */
#include "lumcommon_source/LumSandboxIcon.h"

#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumSysApp.h"

const LumColorRGBA LumSandboxIcon::kIconColorDefault = {1.0f, 1.0f, 1.0f, 1.0f};
const LumColorRGBA LumSandboxIcon::kIconColorDisplayObjectShown = {0.5f, 0.75f, 1.0f, 1.0f};
const LumColorRGBA LumSandboxIcon::kIconColorDisplayObjectHidden = {0.75f, 0.87f, 1.0f, 1.0f};
const LumColorRGBA LumSandboxIcon::kIconColorDisplaySystem = {0.85f, 0.5f, 0.9f, 1.0f};
const LumColorRGBA LumSandboxIcon::kIconColorInputObject = {1.0f, 0.5f, 0.5f, 1.0f};

LumSandboxIcon::LumSandboxIcon()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    LUM_ASSERT(pApp != nullptr);
    // Where the assert does not stop the program, a missing application leaves the id as LumGuid
    // default-constructs it.
    if (pApp != nullptr)
        pApp->NewUniqueId(m_guidUnique);
}

LumSandboxIcon::~LumSandboxIcon() = default;

void LumSandboxIcon::InitGraphics() {}
void LumSandboxIcon::ReleaseGraphics() {}
void LumSandboxIcon::ApplyIconColor() {}
LumTexture* LumSandboxIcon::GetIconTexture() { return nullptr; }
std::string LumSandboxIcon::GetIconLabel() const { return std::string(); }
LumColorRGBA LumSandboxIcon::GetIconColor() const { return kIconColorDefault; }
LumRect LumSandboxIcon::GetIconRect() const { return LumRect(); }

void LumSandboxIcon::SetSelected(bool bSelected)
{
    if (bSelected)
        m_ucIconFlags |= kFlagSelected;
    else
        m_ucIconFlags &= static_cast<unsigned char>(~kFlagSelected);
}

bool LumSandboxIcon::IsVisible() const { return (m_ucIconFlags & kFlagShown) != 0; }

void LumSandboxIcon::SetVisible(bool bVisible)
{
    if (bVisible)
        m_ucIconFlags |= kFlagShown;
    else
        m_ucIconFlags &= static_cast<unsigned char>(~kFlagShown);
}

const std::vector<std::string>& LumSandboxIcon::GetChildIcons() const
{
    // Static because callers get a reference, which must outlive this call; all icons share the
    // one list.
    static const std::vector<std::string> s_empty;
    return s_empty;
}
