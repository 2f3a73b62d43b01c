#pragma once
// Colours packed in one 32-bit word (byte 0 red, 1 green, 2 blue, 3 alpha), as colour
// properties store them.
#include <cstdint>

// The packed colour as four floats 0 .. 1.
inline void LumUnpackColor(uint32_t uiBits, float afOut[4])
{
    for (int i = 0; i < 4; ++i)
        afOut[i] = static_cast<float>((uiBits >> (8 * i)) & 0xffu) / 255.0f;
}
