/*
 * Converts between a map slot's stored fields and the values a form shows for it. MapFormFromSlot
 * fills a whole form from a slot, while ApplyMapForm writes back only the fields named in the edit
 * mask. The mask matters because the slider conversions clamp and truncate, so writing back an
 * untouched value could change it. The functions keep no state between calls.
 */
#include "dadedor/asset_panes/MapSlotValues.h"

#include <algorithm>
#include <cmath>

#include "dadedor/assets/MaterialAsset.h"

namespace {

// The switch bit of check box i.
const uint32_t kCheckBits[6] = {MAP_TEX_TO_LINEAR, MAP_NORMALIZE,       MAP_TEX_INVERT,
                                MAP_TEX_INVERT_RED, MAP_TEX_INVERT_GREEN, MAP_TEX_INVERT_BLUE};

float* SignedField(SMaterialMap& map, int i)
{
    // This order must match sliders 0 to 5 and the mask bits from MAP_FIELD_BRIGHTNESS up, since
    // both are reached by the same index.
    float* apFields[6] = {&map.m_fTexBrightness, &map.m_fTexContrast, &map.m_fTexSaturation,
                          &map.m_fTexRed,        &map.m_fTexGreen,    &map.m_fTexBlue};
    return apFields[i];
}

} // namespace

EMapSlotClass ClassOfMapSlot(int nSlot)
{
    switch (nSlot)
    {
    case MAP_COLOR:
    case MAP_SPECULAR:
    case MAP_SUBSURFACE_COLOR:
    case MAP_CUSTOM:
        return EMapSlotClass::Colour;
    case MAP_NORMAL:
        return EMapSlotClass::Normal;
    default:
        return EMapSlotClass::SingleChannel;
    }
}

int SignedFieldToSlider(float fValue)
{
    // The root spends more slider steps on small corrections: 0.25 lands on 5000, halfway, and
    // -0.25 on -5000. Values beyond 1 stop at the slider's end.
    const double d = std::sqrt(std::fabs(static_cast<double>(fValue))) * 10000.0;
    const int n = static_cast<int>(std::min(d, 10000.0));
    return fValue < 0.0f ? -n : n;
}

float SignedSliderToField(int nValue)
{
    const float f = static_cast<float>(nValue) * 0.0001f;
    // Squaring drops the sign, so it is put back: -5000 becomes -0.5, then -0.25.
    return nValue < 0 ? -(f * f) : f * f;
}

int RangeFieldToSlider(float fValue)
{
    return static_cast<int>(std::max(0.0f, std::min(fValue, 1.0f)) * 10000.0f);
}

float RangeSliderToField(int nValue) { return static_cast<float>(nValue) * 0.0001f; }

// Integer division pairs the slots, so 2 and 3 share texture 1. An out-of-range slot is clamped
// first.
int TextureOfMapSlot(int nSlot) { return std::max(0, std::min(nSlot, NUM_MATERIAL_MAPS - 1)) / 2; }

std::string MapGroupTitle(const SMaterialAsset& material, int nSlot)
{
    const SMaterialMap& map = material.m_aMaps[nSlot];
    std::string title = "Map";
    if (std::max(map.m_fTexSizeX, map.m_fTexSizeY) <= 16.0f)
        return title;
    const float* pTexture = material.m_afTextureSizes[TextureOfMapSlot(nSlot)];
    const int nWidth = static_cast<int>(map.m_fTexSizeX), nHeight = static_cast<int>(map.m_fTexSizeY);
    if (pTexture[0] == map.m_fTexSizeX && pTexture[1] == map.m_fTexSizeY)
        return title + "  ( " + std::to_string(nWidth) + " x " + std::to_string(nHeight) + " )";
    // A 2048 x 2048 image held in a 1024 x 1024 texture reads "Map  ( 1024 x 1024 ) (Orig: 2048 x
    // 2048 )".
    return title + "  ( " + std::to_string(static_cast<int>(pTexture[0])) + " x " +
           std::to_string(static_cast<int>(pTexture[1])) + " ) (Orig: " + std::to_string(nWidth) + " x " +
           std::to_string(nHeight) + " )";
}

uint32_t SliderFieldBit(int nSlider) { return MAP_FIELD_BRIGHTNESS << nSlider; }

// Check box 0 gets bit 11; bit 10 belongs to no check box.
uint32_t CheckFieldBit(int nCheck) { return MAP_FIELD_SWITCHES << (1 + nCheck); }

SMapFormValues MapFormFromSlot(const SMaterialMap& map)
{
    SMapFormValues form;
    form.m_sFile = map.m_sTexFilename;
    // A source of 0 shows as the first entry, yet stays 0 in the slot unless the channel is
    // edited.
    form.m_nChannelIndex = std::max(0, std::min(map.m_nTexSource - 1, 4));
    // The cast only lets SignedField serve both directions; the slot is just read here.
    SMaterialMap& m = const_cast<SMaterialMap&>(map);
    for (int i = 0; i < 6; ++i)
        form.m_anSliders[i] = SignedFieldToSlider(*SignedField(m, i));
    form.m_anSliders[6] = RangeFieldToSlider(map.m_fTexMin);
    form.m_anSliders[7] = RangeFieldToSlider(map.m_fTexMax);
    for (int i = 0; i < 6; ++i)
        form.m_abChecks[i] = map.Has(kCheckBits[i]);
    return form;
}

void ApplyMapForm(const SMapFormValues& form, uint32_t uiEdited, SMaterialMap& map)
{
    if (uiEdited & MAP_FIELD_FILE)
        map.m_sTexFilename = form.m_sFile;
    if (uiEdited & MAP_FIELD_CHANNEL)
        map.m_nTexSource = form.m_nChannelIndex + 1;
    for (int i = 0; i < 6; ++i)
        if (uiEdited & SliderFieldBit(i))
            *SignedField(map, i) = SignedSliderToField(form.m_anSliders[i]);
    // The range sliders are linear and unsigned, so they stay out of the loop above.
    if (uiEdited & SliderFieldBit(6))
        map.m_fTexMin = RangeSliderToField(form.m_anSliders[6]);
    if (uiEdited & SliderFieldBit(7))
        map.m_fTexMax = RangeSliderToField(form.m_anSliders[7]);
    for (int i = 0; i < 6; ++i)
        if (uiEdited & CheckFieldBit(i))
            map.Set(kCheckBits[i], form.m_abChecks[i]);
}
