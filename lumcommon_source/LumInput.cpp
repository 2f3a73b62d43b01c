/*
 * Backs an invisible scene object: its drawing overrides are empty, it declines to count in
 * bounds, and its icon colour and rectangle come from a private definition object.
 */
#include "lumcommon_source/LumInput.h"

struct LumInput::LumInputDef
{
    explicit LumInputDef(LumInput& owner) : m_owner(owner) {}

    LumColorRGBA GetIconColor() const { return LumSandboxIcon::kIconColorInputObject; }

    LumInput& m_owner;
    LumRect m_rect{0.0f, 0.0f, 60.0f, 10.0f};
};

LumInput::LumInput() : m_pInputDef(std::make_unique<LumInputDef>(*this)) {}

// Defaulted here, where LumInputDef is complete; the unique_ptr could not delete it from the
// header.
LumInput::~LumInput() = default;

LumColorRGBA LumInput::GetIconColor() const { return m_pInputDef->GetIconColor(); }

bool LumInput::IsIncludedInBounds() const { return false; }

void LumInput::Render(int, bool, const SViewParameters*, int) {}

void LumInput::RenderBoundingBox(int, bool) {}

void LumInput::RenderIcon() {}

int LumInput::GetObjectCategory() const { return 2; }

void LumInput::OnInputHook() {}

const LumRect& LumInput::GetInputRect() const { return m_pInputDef->m_rect; }
