#pragma once
// The value rules of the texture map popup, without widgets: how a slot's fields show on the
// sliders and back, which controls a slot's class enables, and the map group's title.
#include <cstdint>
#include <string>

struct SMaterialAsset;
struct SMaterialMap;

enum class EMapSlotClass
{
    Colour,
    Normal,
    SingleChannel,
};
EMapSlotClass ClassOfMapSlot(int nSlot);

// The six signed corrections (-1..1) through the slider's -10000..10000: the signed square
// root times 10000, truncated; back: (value x 0.0001) squared with the value's sign.
int SignedFieldToSlider(float fValue);
float SignedSliderToField(int nValue);
// Minimum and maximum (0..1) through 0..10000, truncated.
int RangeFieldToSlider(float fValue);
float RangeSliderToField(int nValue);

// The texture (0..4) that holds a slot: slot / 2.
int TextureOfMapSlot(int nSlot);
// "Map", with "  ( W x H )" when the larger side of the image is above 16 and the texture
// has the image's size, else "  ( TW x TH ) (Orig: W x H )".
std::string MapGroupTitle(const SMaterialAsset& material, int nSlot);

// The fields of a slot that the popup writes, as bits of an edit mask.
enum EMapField : uint32_t
{
    MAP_FIELD_FILE = 1u << 0,
    MAP_FIELD_CHANNEL = 1u << 1,
    MAP_FIELD_BRIGHTNESS = 1u << 2,
    MAP_FIELD_CONTRAST = 1u << 3,
    MAP_FIELD_SATURATION = 1u << 4,
    MAP_FIELD_RED = 1u << 5,
    MAP_FIELD_GREEN = 1u << 6,
    MAP_FIELD_BLUE = 1u << 7,
    MAP_FIELD_MINIMUM = 1u << 8,
    MAP_FIELD_MAXIMUM = 1u << 9,
    MAP_FIELD_SWITCHES = 1u << 10,  // one bit per check box: 11 to 16 (to linear, normalize, invert, r, g, b)
};

// The form's values of one slot.
struct SMapFormValues
{
    std::string m_sFile;
    int m_nChannelIndex = 0;  // channel - 1
    int m_anSliders[8] = {};  // brightness, contrast, saturation, red, green, blue, minimum, maximum
    bool m_abChecks[6] = {};  // to linear, normalize, invert, invert red, green, blue
};
SMapFormValues MapFormFromSlot(const SMaterialMap& map);
// Writes the fields named in uiEdited (EMapField bits; a check box i by bit 11 + i) from the
// form; the other fields of the slot stay exactly as they are.
void ApplyMapForm(const SMapFormValues& form, uint32_t uiEdited, SMaterialMap& map);
// The field bit of slider i (0..7) and of check box i (0..5).
uint32_t SliderFieldBit(int nSlider);
uint32_t CheckFieldBit(int nCheck);
