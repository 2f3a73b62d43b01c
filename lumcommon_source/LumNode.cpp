/*
 * Holds the hidden state as two independent bits of one byte, so clearing the inherited bit does
 * not reveal an object that is hidden by itself; the other virtual methods give fixed defaults.
 */
#include "lumcommon_source/LumNode.h"

LumNode::LumNode() = default;

LumNode::~LumNode() = default;

void LumNode::Update()
{
    LumTransform::Update();
}

void LumNode::SetHidden(bool bHidden)
{
    if (bHidden)
        m_ucNodeFlags |= kFlagHiddenSelf;
    else
        m_ucNodeFlags &= static_cast<uint8_t>(~kFlagHiddenSelf);
}

void LumNode::ToggleHidden()
{
    // Flips only the own bit: an object also hidden by inheritance stays hidden.
    m_ucNodeFlags ^= kFlagHiddenSelf;
}

bool LumNode::IsHiddenSelf() const
{
    return (m_ucNodeFlags & kFlagHiddenSelf) != 0;
}

bool LumNode::HidesDescendants() const
{
    return false;
}

void LumNode::SetHiddenInherited(bool bHidden)
{
    if (bHidden)
        m_ucNodeFlags |= kFlagHiddenInherited;
    else
        m_ucNodeFlags &= static_cast<uint8_t>(~kFlagHiddenInherited);
}

bool LumNode::IsHiddenInherited() const
{
    return (m_ucNodeFlags & kFlagHiddenInherited) != 0;
}

bool LumNode::IsIncludedInBounds() const
{
    return true;
}

bool LumNode::GetFramingAxes(LumVector3& vecFirst, LumVector3& vecSecond)
{
    vecFirst = {1.0f, 0.0f, 0.0f};
    vecSecond = {0.0f, 1.0f, 1.0f};
    return false;
}
