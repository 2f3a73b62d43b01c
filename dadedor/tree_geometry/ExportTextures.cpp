/*
 * Turns a material's texture map into an exported texture file. BuildMapImage loads the source
 * with FreeImage, resizes it and applies the slot's corrections to rows of float RGB;
 * FillUncoveredColour can then spread covered colours over the gaps. SaveTextureImage converts
 * such rows to a bitmap that suits the file type and passes it to WriteTextureFile, which sends
 * DDS through nvtt and the rest through FreeImage. Both routes write to a LumSaveFile, committed
 * only once the whole image has been written. Rows are processed in parallel, and each thread
 * writes only its own rows.
 */
#include "dadedor/tree_geometry/ExportTextures.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <FreeImage.h>
#include <nvtt/nvtt.h>

#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/tree_geometry/ExportSettings.h"
#include "lumcommon_source/LumImageCheck.h"
#include "lumcommon_source/LumRegularFile.h"
#include "lumcommon_source/LumSaveFile.h"

namespace
{
// The sRGB decoding curve; 0.5 becomes about 0.214. Negative input takes the straight branch, so
// pow never gets a negative base, and values above 1 are not clamped.
float SrgbToLinear(float x)
{
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

// Inverse of SrgbToLinear, used when a colour map is written. Its result may leave 0 to 1; ToByte
// clamps that afterwards.
float LinearToSrgb(float x)
{
    return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

float Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

unsigned char ToByte(float x)
{
    // The cast truncates and does not round: 0.5 gives 127.5 and so 127, and only values of 1 or
    // more reach 255.
    const int n = static_cast<int>(255.0f * x);
    return static_cast<unsigned char>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

// Hexcone HSV with hue in 0 to 1; a grey pixel has hue and saturation 0.
void RgbToHsv(const float* rgb, float& h, float& s, float& v)
{
    const float mx = std::max(rgb[0], std::max(rgb[1], rgb[2]));
    const float mn = std::min(rgb[0], std::min(rgb[1], rgb[2]));
    v = mx;
    const float d = mx - mn;
    // Black has no largest component to divide by, so its saturation is set to 0.
    s = mx > 0.0f ? d / mx : 0.0f;
    if (d <= 0.0f)
    {
        h = 0.0f;
        return;
    }
    // The largest channel picks a third of the colour circle, and the difference of the other two
    // moves the hue up to one sixth either way. Magenta (1, 0, 1) takes the red case: -1, divided
    // by 6, then wrapped by adding 1 to about 0.833.
    if (mx == rgb[0])
        h = (rgb[1] - rgb[2]) / d;
    else if (mx == rgb[1])
        h = 2.0f + (rgb[2] - rgb[0]) / d;
    else
        h = 4.0f + (rgb[0] - rgb[1]) / d;
    h /= 6.0f;
    if (h < 0.0f)
        h += 1.0f;
}

void HsvToRgb(float h, float s, float v, float* rgb)
{
    if (s <= 0.0f)
    {
        rgb[0] = rgb[1] = rgb[2] = v;
        return;
    }
    // Any hue is wrapped into one turn first. A tiny negative hue can round to exactly 1 here and
    // make hh 6; the remainder below brings that back to sextant 0.
    float hh = (h - std::floor(h)) * 6.0f;
    const int i = static_cast<int>(hh) % 6;
    const float f = hh - static_cast<float>(static_cast<int>(hh));
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    // One row per sixth of the circle, v being the largest channel, p the smallest, and q and t
    // the falling and rising ones. Hue 0.5 with s = v = 1 gives hh = 3, f = 0 and row {p, q, v},
    // which is cyan (0, 1, 1).
    const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    rgb[0] = table[i][0];
    rgb[1] = table[i][1];
    rgb[2] = table[i][2];
}

void Normalise3(float* c)
{
    const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // A zero vector has no direction and is left as it is, which avoids a division by zero.
    if (len != 0.0f)
    {
        c[0] /= len;
        c[1] /= len;
        c[2] /= len;
    }
}

// Either the name or one of the two ids is enough. BuildMapImage passes the answer to
// GetTextureTargetSize, which exempts these materials from the size limit and from power-of-two
// rounding.
bool IsBillboardMaterial(const SMaterialAsset& material)
{
    return material.m_sName.find("_Billboard_Mat") != std::string::npos || material.m_nID == 12345 ||
           material.m_nID == 12346;
}

// The first variation triple with a non-negative red value, or null.
const float* FindVariationColour(const SMaterialAsset& material)
{
    for (int k = 0; k < 3; ++k)
        if (material.m_afVariations[3 * k] >= 0.0f)
            return material.m_afVariations + 3 * k;
    return nullptr;
}

// Returns null for a file that is missing, of unknown or unreadable type, or refused by the fit
// check, which runs before any decoding. The caller must unload the bitmap.
FIBITMAP* LoadSource(const std::string& path)
{
    if (!LumIsRegularFile(path))
        return nullptr;
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
    // The file's content decides first; the extension is only asked when the content is not
    // recognised.
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif) || !LumImageFileFits(path, fif))
        return nullptr;
    const int flags = fif == FIF_ICO ? 1 : (fif == FIF_JPEG ? 10 : 0);
    return FreeImage_Load(fif, path.c_str(), flags);
}

// Reads one scan line of the bitmap into red, green, blue (and alpha) floats.
void ReadRow(FIBITMAP* pBitmap, FREE_IMAGE_TYPE type, bool bTransparent, int y, int width, float* rgba)
{
    // FreeImage stores the bottom line first, so y = 0 is the bottom of the picture. SMapImage
    // rows keep that order up to the point of writing.
    const BYTE* line = FreeImage_GetScanLine(pBitmap, y);
    for (int x = 0; x < width; ++x)
    {
        float* p = rgba + 4 * x;
        // Starting values for what a type lacks: greyscale and RGB types keep alpha 1, and a type
        // without a case below reads as opaque black.
        p[0] = p[1] = p[2] = 0.0f;
        p[3] = 1.0f;
        switch (type)
        {
        case FIT_BITMAP:
        {
            // This case relies on 32 bits per pixel, which BuildMapImage ensures before any row is
            // read. The alpha byte counts only when the source was reported transparent.
            const BYTE* b = line + 4 * x;
            p[0] = b[FI_RGBA_RED] / 255.0f;
            p[1] = b[FI_RGBA_GREEN] / 255.0f;
            p[2] = b[FI_RGBA_BLUE] / 255.0f;
            p[3] = bTransparent ? b[FI_RGBA_ALPHA] / 255.0f : 1.0f;
            break;
        }
        case FIT_UINT16:
            p[0] = p[1] = p[2] = reinterpret_cast<const uint16_t*>(line)[x] / 65535.0f;
            break;
        case FIT_INT16:
            p[0] = p[1] = p[2] = reinterpret_cast<const int16_t*>(line)[x] / 32767.0f;
            break;
        case FIT_UINT32:
            // The scaling is done in double because a float cannot hold every 32-bit integer; the
            // largest input rounds to 1.0 once narrowed.
            p[0] = p[1] = p[2] = static_cast<float>(reinterpret_cast<const uint32_t*>(line)[x] * (1.0 / 4294967296.0));
            break;
        case FIT_INT32:
            p[0] = p[1] = p[2] = static_cast<float>(reinterpret_cast<const int32_t*>(line)[x] * (1.0 / 2147483648.0));
            break;
        case FIT_FLOAT:
            // Float types are taken as stored, so values below 0 or above 1 reach the later steps.
            p[0] = p[1] = p[2] = reinterpret_cast<const float*>(line)[x];
            break;
        case FIT_RGB16:
        {
            const FIRGB16& c = reinterpret_cast<const FIRGB16*>(line)[x];
            p[0] = c.red / 65535.0f;
            p[1] = c.green / 65535.0f;
            p[2] = c.blue / 65535.0f;
            break;
        }
        case FIT_RGBA16:
        {
            const FIRGBA16& c = reinterpret_cast<const FIRGBA16*>(line)[x];
            p[0] = c.red / 65535.0f;
            p[1] = c.green / 65535.0f;
            p[2] = c.blue / 65535.0f;
            p[3] = c.alpha / 65535.0f;
            break;
        }
        case FIT_RGBF:
        {
            const FIRGBF& c = reinterpret_cast<const FIRGBF*>(line)[x];
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
            break;
        }
        case FIT_RGBAF:
        {
            const FIRGBAF& c = reinterpret_cast<const FIRGBAF*>(line)[x];
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
            p[3] = c.alpha;
            break;
        }
        default:
            break;
        }
    }
}
}  // namespace

// An index outside the table falls back to .png, the same format as the default of
// m_nTextureSaveFormat.
const char* GetTextureExtensionOf(int nSaveFormat)
{
    static const char* const s_apszExtensions[] = {".bmp", ".dds", ".exr", ".jpg", ".png", ".tga", ".tif"};
    return nSaveFormat >= 0 && nSaveFormat < 7 ? s_apszExtensions[nSaveFormat] : ".png";
}

// 0 means no limit, and an index outside the table gives the same.
int GetTextureSizeLimit(int nMaxSize)
{
    static const int s_anLimits[] = {0, 4096, 2048, 1024, 512, 256};
    return nMaxSize >= 0 && nMaxSize < 6 ? s_anLimits[nMaxSize] : 0;
}

// For these slots BuildMapImage converts the tint from sRGB and uses all three of its components;
// for the others m_fColorX alone acts as the factor.
bool IsColourMapSlot(int nSlot)
{
    return nSlot == MAP_COLOR || nSlot == MAP_SPECULAR || nSlot == MAP_SUBSURFACE_COLOR || nSlot == MAP_CUSTOM;
}

// Applies three rules in a fixed order: at least 4 texels a side, then the size limit with the
// aspect ratio kept, then powers of two for a game export. 4096 x 3000 with a limit of 1024
// becomes 1024 x 750, and 1024 x 1024 for a game.
void GetTextureTargetSize(const SExportSettings& settings, bool bBillboard, int nWidth, int nHeight,
                          int& nTargetWidth, int& nTargetHeight)
{
    // This comes before the billboard return, so even a billboard source of 1 x 1 is enlarged to 4
    // x 4.
    nWidth = std::max(nWidth, 4);
    nHeight = std::max(nHeight, 4);
    nTargetWidth = nWidth;
    nTargetHeight = nHeight;
    if (bBillboard)
        return;
    const int limit = GetTextureSizeLimit(settings.m_nTextureMaxSize);
    if (limit > 0)
    {
        const float factor = static_cast<float>(limit) / static_cast<float>(std::max(nWidth, nHeight));
        // The limit only shrinks; a source already within it keeps its size.
        if (factor < 1.0f)
        {
            nTargetWidth = static_cast<int>(nWidth * factor);
            nTargetHeight = static_cast<int>(nHeight * factor);
        }
    }
    if (settings.m_bGameExport)
    {
        // Smallest power of two that is not below n, stopping at 2^30 so the shift cannot
        // overflow. The limits are powers of two themselves, so rounding up after scaling does not
        // pass them.
        auto roundUp = [](int n) {
            int p = 1;
            while (p < n && p < (1 << 30))
                p <<= 1;
            return p;
        };
        nTargetWidth = roundUp(nTargetWidth);
        nTargetHeight = roundUp(nTargetHeight);
    }
    // A thin image can scale to nothing: 4096 x 4 with a limit of 256 gives a height of 0.25, cut
    // to 0.
    nTargetWidth = std::max(nTargetWidth, 1);
    nTargetHeight = std::max(nTargetHeight, 1);
}

// Works in two passes over the rows: the first picks the channels and finds the extremes, the
// second applies the corrections, which need the extremes of the whole image. Every failure
// returns before image is touched, so on false the caller's image is unchanged. With bBaked set,
// the slot's corrections are skipped, except for the sRGB decoding and the export flips.
bool BuildMapImage(const SExportSettings& settings, const SMaterialAsset& material, int nSlot, bool bBaked,
                   SMapImage& image)
{
    if (nSlot < 0 || nSlot >= NUM_MATERIAL_MAPS)
        return false;
    const SMaterialMap& map = material.m_aMaps[nSlot];
    if (!map.Has(MAP_TEX_ENABLED) || map.m_sTexFilename.empty())
        return false;
    FIBITMAP* pSource = LoadSource(map.m_sTexFilename);
    if (pSource == nullptr)
        return false;

    FREE_IMAGE_TYPE type = FreeImage_GetImageType(pSource);
    bool bTransparent = false;
    if (type == FIT_BITMAP)
    {
        // Asked of the bitmap as loaded, before the conversion below, so the answer describes the
        // source's own transparency.
        bTransparent = FreeImage_IsTransparent(pSource) != 0;
        if (FreeImage_GetBPP(pSource) != 32)
        {
            FIBITMAP* p32 = FreeImage_ConvertTo32Bits(pSource);
            // The old bitmap is released before the new one is checked, so a failed conversion
            // does not leak it. The rescaling below follows the same order.
            FreeImage_Unload(pSource);
            pSource = p32;
            if (pSource == nullptr)
                return false;
        }
    }
    int targetWidth = 0, targetHeight = 0;
    GetTextureTargetSize(settings, IsBillboardMaterial(material), static_cast<int>(FreeImage_GetWidth(pSource)),
                         static_cast<int>(FreeImage_GetHeight(pSource)), targetWidth, targetHeight);
    if (static_cast<int>(FreeImage_GetWidth(pSource)) != targetWidth ||
        static_cast<int>(FreeImage_GetHeight(pSource)) != targetHeight)
    {
        FIBITMAP* pScaled = FreeImage_Rescale(pSource, targetWidth, targetHeight, FILTER_CATMULLROM);
        FreeImage_Unload(pSource);
        pSource = pScaled;
        if (pSource == nullptr)
            return false;
        // ReadRow picks the pixel layout by this type, so it has to describe the rescaled bitmap.
        type = FreeImage_GetImageType(pSource);
    }

    const int width = static_cast<int>(FreeImage_GetWidth(pSource));
    const int height = static_cast<int>(FreeImage_GetHeight(pSource));
    image.m_nWidth = width;
    image.m_nHeight = height;
    image.m_nChannels = 3;
    image.m_vecPixels.assign(static_cast<size_t>(width) * height * 3, 0.0f);

    const int source = map.m_nTexSource;
    // When unwrapping outside a game export, any source other than 0 is read from red: a map set
    // to source 3 then uses channel 1, not blue.
    const bool bRedOnly = settings.m_bTextureUnwrapUVs && !settings.m_bGameExport && source != 0;
    float fSmallest = FLT_MAX, fLargest = -FLT_MAX;
    // Each thread keeps its own extremes, combined at the end (min and max are exact, so the
    // result does not depend on the thread count).
#pragma omp parallel for schedule(static) reduction(min : fSmallest) reduction(max : fLargest)
    for (int y = 0; y < height; ++y)
    {
        std::vector<float> rgba(static_cast<size_t>(width) * 4);
        ReadRow(pSource, type, bTransparent, y, width, rgba.data());
        float* out = image.Row(y);
        float rowMin = FLT_MAX, rowMax = -FLT_MAX;
        for (int x = 0; x < width; ++x)
        {
            const float* p = rgba.data() + 4 * x;
            float v[3] = {p[0], p[1], p[2]};
            const int channel = bRedOnly ? 1 : source;
            // 1 to 4 spread red, green, blue or alpha over all three channels and 5 spreads the
            // Rec. 709 luminance; any other value keeps the colour as it is.
            if (channel >= 1 && channel <= 4)
                v[0] = v[1] = v[2] = p[channel - 1];
            else if (channel == 5)
                v[0] = v[1] = v[2] = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
            for (int c = 0; c < 3; ++c)
            {
                out[3 * x + c] = v[c];
                rowMin = std::min(rowMin, v[c]);
                rowMax = std::max(rowMax, v[c]);
            }
        }
        fSmallest = std::min(fSmallest, rowMin);
        fLargest = std::max(fLargest, rowMax);
    }
    FreeImage_Unload(pSource);

    // Corrections of the slot's settings.
    const bool bColour = IsColourMapSlot(nSlot);
    const float c = map.m_fTexContrast;
    // Contrast as a factor: -1 gives 0 (flat grey), 0 gives 1 (no change) and 1 gives 5, so
    // positive settings act four times as strongly as negative ones.
    const float k = c < 0.0f ? c + 1.0f : 4.0f * c + 1.0f;
    // Saturation -1 gives 0 and so pure grey; 0 gives 1 and changes nothing.
    const float s = map.m_fTexSaturation + 1.0f;
    float slotColour[3] = {map.m_fColorX, map.m_fColorX, map.m_fColorX};
    if (bColour)
    {
        slotColour[0] = SrgbToLinear(map.m_fColorX);
        slotColour[1] = SrgbToLinear(map.m_fColorY);
        slotColour[2] = SrgbToLinear(map.m_fColorZ);
    }
    const bool bToLinear = bColour && map.Has(MAP_TEX_TO_LINEAR);
    const float* variation = nullptr;
    // A null pointer switches the variation step off, either because the slot or amount rules it
    // out or because no triple is set.
    if ((nSlot == MAP_COLOR || nSlot == MAP_SUBSURFACE_COLOR) && material.m_fVariationAmount > 0.0f)
        variation = FindVariationColour(material);
    const float a = material.m_fVariationAmount;
    const bool bNormalize = map.Has(MAP_NORMALIZE);
    // One range for all three channels together, so normalising stretches them alike and does not
    // shift the colour balance.
    const float range = fLargest - fSmallest;
    const bool bFlipOpacity = nSlot == MAP_OPACITY && settings.m_bTextureFlipOpacity;
    const bool bFlipGreen = nSlot == MAP_NORMAL && settings.m_bTextureFlipNormalG;

#pragma omp parallel for schedule(static)
    // Each step works on the result of the one before, so their order is part of the outcome:
    // normalise, invert, brightness and contrast, saturation, channel balance, output range, tint
    // or normal strength, then variation.
    for (int y = 0; y < height; ++y)
    {
        float* row = image.Row(y);
        for (int x = 0; x < width; ++x)
        {
            float* p = row + 3 * x;
            if (!bBaked)
            {
                // With extremes 0.2 and 0.7 a value of 0.45 becomes 0.5. An image of a single
                // value has range 0 and turns black instead of dividing by it.
                if (bNormalize)
                    for (int i = 0; i < 3; ++i)
                        p[i] = range != 0.0f ? (p[i] - fSmallest) / range : 0.0f;
                if (map.Has(MAP_TEX_INVERT) || map.Has(MAP_TEX_INVERT_RED))
                    p[0] = 1.0f - p[0];
                if (map.Has(MAP_TEX_INVERT_GREEN))
                    p[1] = 1.0f - p[1];
                if (map.Has(MAP_TEX_INVERT_BLUE))
                    p[2] = 1.0f - p[2];
                // Moves mid grey to 0 so that contrast pivots on it; the 0.5 comes back further
                // down. With brightness 0 and contrast 0.25 (k = 2), 0.7 becomes 0.2, then 0.4,
                // then 0.9.
                for (int i = 0; i < 3; ++i)
                    p[i] = p[i] - 0.5f + map.m_fTexBrightness;
                if (nSlot == MAP_NORMAL)
                {
                    // For a normal, contrast scales only the sideways components and so changes
                    // the tilt. Normalising restores unit length, and halving fits the result into
                    // -0.5 to 0.5 for the shift that follows.
                    p[0] *= k;
                    p[1] *= k;
                    Normalise3(p);
                    for (int i = 0; i < 3; ++i)
                        p[i] *= 0.5f;
                }
                else
                {
                    for (int i = 0; i < 3; ++i)
                        p[i] *= k;
                }
                for (int i = 0; i < 3; ++i)
                    p[i] += 0.5f;
                // Each channel is moved towards or away from the texel's own brightness, which is
                // weighted as in Rec. 601, unlike the Rec. 709 weights used for greyscale.
                const float l = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
                for (int i = 0; i < 3; ++i)
                    p[i] = (p[i] - l) * s + l;
                const float r = p[0], g = p[1], b = p[2];
                // Each adjustment takes from the other two channels half of what it adds to its
                // own, so the sum stays the same: m_fTexRed 0.2 gives red +0.2, green -0.1 and
                // blue -0.1.
                p[0] = r + map.m_fTexRed - (map.m_fTexGreen + map.m_fTexBlue) / 2.0f;
                p[1] = g + map.m_fTexGreen - (map.m_fTexRed + map.m_fTexBlue) / 2.0f;
                p[2] = b + map.m_fTexBlue - (map.m_fTexRed + map.m_fTexGreen) / 2.0f;
                // The inner clamp comes first so that the result stays between the two limits:
                // with minimum 0.2 and maximum 0.8, black becomes 0.2 and white 0.8.
                for (int i = 0; i < 3; ++i)
                    p[i] = Clamp01((map.m_fTexMax - map.m_fTexMin) * Clamp01(p[i]) + map.m_fTexMin);
                if (nSlot == MAP_NORMAL)
                {
                    for (int i = 0; i < 3; ++i)
                        p[i] -= 0.5f;
                    // For a normal map m_fColorX is the strength: 2 halves z before normalising,
                    // which steepens the tilt. The floor of 0.001 keeps 0 from causing a division
                    // by zero.
                    p[2] /= std::max(map.m_fColorX, 0.001f);
                    Normalise3(p);
                    for (int i = 0; i < 3; ++i)
                        p[i] = p[i] * 0.5f + 0.5f;
                }
                else
                {
                    // Decoding comes before the tint, because slotColour is already linear for
                    // colour slots.
                    for (int i = 0; i < 3; ++i)
                        p[i] = (bToLinear ? SrgbToLinear(p[i]) : p[i]) * slotColour[i];
                }
                for (int i = 0; i < 3; ++i)
                    p[i] = Clamp01(p[i]);
                if (variation != nullptr)
                {
                    float h, sat, val, h2, sat2, val2;
                    RgbToHsv(p, h, sat, val);
                    float q[3];
                    // The blend q supplies the hue outright, but saturation and value go only part
                    // of the way from the original to q. They are thus moved by the amount twice:
                    // at 0.5, saturation covers half of the distance to that of an already
                    // half-blended colour.
                    for (int i = 0; i < 3; ++i)
                        q[i] = p[i] + (variation[i] - p[i]) * a;
                    RgbToHsv(q, h2, sat2, val2);
                    HsvToRgb(h2, sat + (sat2 - sat) * a, val + (val2 - val) * a, p);
                }
            }
            else if (bToLinear && nSlot != MAP_NORMAL)
            {
                // Baked texels get the sRGB decoding alone, without even the tint.
                for (int i = 0; i < 3; ++i)
                    p[i] = SrgbToLinear(p[i]);
            }
            // The two flips sit outside the branches above, so they reach baked and unbaked maps
            // alike, and they come last so that no correction sees flipped values.
            if (bFlipOpacity)
                for (int i = 0; i < 3; ++i)
                    p[i] = 1.0f - p[i];
            if (bFlipGreen)
                p[1] = 1.0f - p[1];
        }
    }
    return true;
}

// Gives each uncovered texel the colour of a near covered one, found by jump flooding: texels pass
// on their best seed over large steps first, then smaller ones. A texel is covered when the first
// channel of its coverage is at least 0.5. Returns false, with colour unchanged, when the sizes do
// not match or nothing is covered.
bool FillUncoveredColour(SMapImage& colour, const SMapImage& coverage)
{
    const int w = colour.m_nWidth, h = colour.m_nHeight;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (w <= 0 || h <= 0 || coverage.m_nWidth != w || coverage.m_nHeight != h || colour.m_vecPixels.size() < n * 3 ||
        coverage.m_vecPixels.size() < n * 3)
        return false;
    // Each texel's nearest covered texel found so far (its index, -1 for none), passed on from
    // neighbours at halving steps; every pass reads the previous pass's result only, so the
    // outcome does not depend on the threads.
    std::vector<int32_t> seeds(n, -1), next(n, -1);
    bool bCovered = false;
    for (size_t i = 0; i < n; ++i)
        if (coverage.m_vecPixels[3 * i] >= 0.5f)
        {
            // A covered texel is its own nearest seed, at distance 0. Seeds are 32-bit indices, so
            // the texel count has to stay below 2^31.
            seeds[i] = static_cast<int32_t>(i);
            bCovered = true;
        }
    if (!bCovered)
        return false;
    std::vector<int> steps;
    int step = 1;
    // The first step is the smallest power of two that reaches across the longer side: 300 x 200
    // gives 512, 256 and so on down to 1.
    while (step < std::max(w, h))
        step *= 2;
    for (; step >= 1; step /= 2)
        steps.push_back(step);
    // Jump flooding can leave a texel with a seed that is not quite the nearest; two more short
    // passes correct many of these.
    steps.push_back(2);
    steps.push_back(1);
    auto distance = [w](int32_t seed, int x, int y) {
        // Splits the index into column and row: with w = 10, seed 23 is column 3, row 2. Squared
        // distances are enough for comparing, and long long keeps the squares from overflowing.
        const long long dx = seed % w - x, dy = seed / w - y;
        return dx * dx + dy * dy;
    };
    for (int s : steps)
    {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                int32_t best = seeds[static_cast<size_t>(y) * w + x];
                // The search starts from the texel's own seed, so a pass can never make its
                // distance worse; -1 stands for no seed yet.
                long long bestDistance = best >= 0 ? distance(best, x, y) : -1;
                for (int dy = -s; dy <= s; dy += s)
                    for (int dx = -s; dx <= s; dx += s)
                    {
                        const int qx = x + dx, qy = y + dy;
                        if ((dx == 0 && dy == 0) || qx < 0 || qy < 0 || qx >= w || qy >= h)
                            continue;
                        const int32_t seed = seeds[static_cast<size_t>(qy) * w + qx];
                        if (seed < 0)
                            continue;
                        const long long d = distance(seed, x, y);
                        // At equal distance the lower index wins, so the choice does not depend on
                        // the order in which neighbours are visited.
                        if (bestDistance < 0 || d < bestDistance || (d == bestDistance && seed < best))
                        {
                            best = seed;
                            bestDistance = d;
                        }
                    }
                next[static_cast<size_t>(y) * w + x] = best;
            }
        // The old seeds become the next pass's output buffer; every entry is overwritten there, so
        // what they still hold does not matter.
        seeds.swap(next);
    }
    std::vector<float>& pixels = colour.m_vecPixels;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int32_t seed = seeds[i];
            // Covered texels are never written and every seed is a covered texel, so copying
            // within the same image in parallel never reads a texel that another thread is
            // changing.
            if (coverage.m_vecPixels[3 * i] >= 0.5f || seed < 0)
                continue;
            for (int c = 0; c < 3; ++c)
                pixels[3 * i + c] = pixels[3 * static_cast<size_t>(seed) + c];
        }
    return true;
}

// The extension of path alone decides the layout: EXR keeps linear floats, while the others get
// bytes, with the sRGB curve applied when bColourMap is set. bSingleValue stores one luminance per
// texel, except in a DDS. The image must hold width x height x 3 floats.
bool SaveTextureImage(const std::string& path, bool bSingleValue, const SMapImage& image, bool bColourMap,
                      SExportedTexture& record, LumSaveFileGroup* pGroup, bool bValueAsAlpha)
{
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (fif == FIF_UNKNOWN)
        return false;
    const bool bDds = fif == FIF_DDS;
    // Grey in the colour channels and again in alpha: readers that take the colour and readers
    // that take the alpha see the same coverage.
    const bool bAlpha = bValueAsAlpha && (bDds || fif == FIF_PNG || fif == FIF_TARGA || fif == FIF_TIFF);
    const bool bGreyAlpha = bAlpha && !bDds;
    // A DDS always goes out as 32-bit colour, which WriteDds requires. FreeImage is not asked
    // whether it can write one, because nvtt does that.
    if (bDds)
        bSingleValue = false;
    else if (!FreeImage_FIFSupportsWriting(fif))
        return false;
    const int width = image.m_nWidth, height = image.m_nHeight;
    if (width <= 0 || height <= 0 ||
        image.m_vecPixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return false;

    const bool bFloat = fif == FIF_EXR;
    FIBITMAP* pBitmap = nullptr;
    // Single values take one float or an 8-bit index, colours three floats or 24 bits; grey with
    // alpha and DDS take 32 bits.
    if (bFloat)
        pBitmap = FreeImage_AllocateT(bSingleValue ? FIT_FLOAT : FIT_RGBF, width, height);
    else
        pBitmap = FreeImage_Allocate(width, height, bGreyAlpha ? 32 : (bSingleValue ? 8 : (bDds ? 32 : 24)));
    if (pBitmap == nullptr)
        return false;
    if (!bFloat && bSingleValue && !bGreyAlpha)
    {
        // A grey palette, so that the writers store a grey image.
        RGBQUAD* palette = FreeImage_GetPalette(pBitmap);
        for (int i = 0; i < 256; ++i)
        {
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
            palette[i].rgbReserved = 0;
        }
    }

#pragma omp parallel for schedule(static)
    for (int i = 0; i < height; ++i)
    {
        const float* in = image.Row(i);
        BYTE* line = FreeImage_GetScanLine(pBitmap, bDds ? height - 1 - i : i);
        for (int x = 0; x < width; ++x)
        {
            const float* p = in + 3 * x;
            // Taken from the linear values and used only for EXR; the byte formats compute their
            // grey further down from v, after the sRGB curve.
            const float lum = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
            if (bFloat)
            {
                if (bSingleValue)
                {
                    reinterpret_cast<float*>(line)[x] = lum;
                }
                else
                {
                    FIRGBF& c = reinterpret_cast<FIRGBF*>(line)[x];
                    c.red = p[0];
                    c.green = p[1];
                    c.blue = p[2];
                }
                continue;
            }
            float v[3] = {p[0], p[1], p[2]};
            if (bColourMap)
                for (int j = 0; j < 3; ++j)
                    v[j] = LinearToSrgb(v[j]);
            if (bGreyAlpha)
            {
                BYTE* b = line + x * 4;
                b[FI_RGBA_BLUE] = b[FI_RGBA_GREEN] = b[FI_RGBA_RED] = b[FI_RGBA_ALPHA] =
                    ToByte(0.2126f * v[0] + 0.7152f * v[1] + 0.0722f * v[2]);
                continue;
            }
            if (bSingleValue)
            {
                line[x] = ToByte(0.2126f * v[0] + 0.7152f * v[1] + 0.0722f * v[2]);
                continue;
            }
            BYTE* b = line + x * (bDds ? 4 : 3);
            b[FI_RGBA_BLUE] = ToByte(v[2]);
            b[FI_RGBA_GREEN] = ToByte(v[1]);
            b[FI_RGBA_RED] = ToByte(v[0]);
            // Without bValueAsAlpha a DDS gets an opaque alpha of 255, as its alpha channel exists
            // either way.
            if (bDds)
                b[FI_RGBA_ALPHA] = bAlpha ? ToByte(0.2126f * v[0] + 0.7152f * v[1] + 0.0722f * v[2]) : 255;
        }
    }
    const bool bWritten = WriteTextureFile(pBitmap, path, record, pGroup);
    FreeImage_Unload(pBitmap);
    // Has to follow the write: WriteTextureData labels every 32-bit bitmap as RGB, and this
    // replaces that label.
    if (bGreyAlpha)
        record.m_sFormat = std::string(FreeImage_GetFormatFromFIF(fif)) + " (Grayscale with alpha)";
    return bWritten;
}

namespace
{
// Drops nvtt's error messages; a failure still shows in the result of process, which WriteDds
// returns.
struct SDDSErrorHandler : public nvtt::ErrorHandler
{
    void error(nvtt::Error) override {}
};

// The compressor's output goes through the save file, whose writes are all checked.
struct SDDSOutput : public nvtt::OutputHandler
{
    explicit SDDSOutput(LumSaveFile& file) : m_file(file) {}
    void beginImage(int, int, int, int, int, int) override {}
    bool writeData(const void* pData, int nBytes) override
    {
        // A negative size is refused before the cast, which would turn it into a huge one.
        return nBytes >= 0 && m_file.Write(pData, static_cast<size_t>(nBytes));
    }
    LumSaveFile& m_file;
};

// Half width and height (integer halving), each 2 x 2 block of bytes averaged per channel.
std::vector<BYTE> HalveLevel(const std::vector<BYTE>& level, int width, int height, int& halfWidth,
                             int& halfHeight)
{
    // A side never drops below 1, and odd sizes lose their remainder: a width of 5 becomes 2,
    // built from columns 0 to 3.
    halfWidth = std::max(width / 2, 1);
    halfHeight = std::max(height / 2, 1);
    std::vector<BYTE> half(static_cast<size_t>(halfWidth) * halfHeight * 4);
    const int hw = halfWidth;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < halfHeight; ++y)
    {
        // The clamps matter when a side is 1: both samples then come from the same row or column.
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < hw; ++x)
        {
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            for (int c = 0; c < 4; ++c)
            {
                const float sum = level[(static_cast<size_t>(y0) * width + x0) * 4 + c] / 255.0f +
                                  level[(static_cast<size_t>(y0) * width + x1) * 4 + c] / 255.0f +
                                  level[(static_cast<size_t>(y1) * width + x0) * 4 + c] / 255.0f +
                                  level[(static_cast<size_t>(y1) * width + x1) * 4 + c] / 255.0f;
                // Averages the stored bytes without decoding them and truncates: 10, 10, 11 and 11
                // give 10.5 and so 10.
                const int n = static_cast<int>(sum / 4.0f * 255.0f);
                half[(static_cast<size_t>(y) * hw + x) * 4 + c] = static_cast<BYTE>(std::min(n, 255));
            }
        }
    }
    return half;
}

// Builds the larger mipmap levels itself with HalveLevel and compresses the chain to DXT5 into the
// open file. The record is filled before the size check, so it names the texture even when this
// fails.
bool WriteDds(FIBITMAP* pBitmap, const std::string& path, LumSaveFile& file, SExportedTexture& record)
{
    const int width = static_cast<int>(FreeImage_GetWidth(pBitmap));
    const int height = static_cast<int>(FreeImage_GetHeight(pBitmap));
    record.m_sPath = path;
    record.m_sFormat = "DDS (DXT5)";
    record.m_nWidth = width;
    record.m_nHeight = height;
    if (FreeImage_GetBPP(pBitmap) != 32 || width <= 0 || height <= 0)
        return false;

    nvtt::InputOptions input;
    input.setAlphaMode(nvtt::AlphaMode_Transparency);
    input.setWrapMode(nvtt::WrapMode_Clamp);
    input.setTextureLayout(nvtt::TextureType_2D, width, height, 1);
    input.setMipmapGeneration(true, -1);
    input.setMipmapFilter(nvtt::MipmapFilter_Box);
    input.setNormalizeMipmaps(false);

    // Level 0 is the bitmap, scan lines packed (32-bit lines carry no padding).
    std::vector<BYTE> level(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(level.data() + static_cast<size_t>(y) * width * 4, FreeImage_GetScanLine(pBitmap, y),
                    static_cast<size_t>(width) * 4);
    int w = width, h = height, nLevel = 0;
    // Supplies levels while both sides exceed 1: for 8 x 4 these are 8 x 4 and 4 x 2. The
    // remaining 2 x 1 and 1 x 1 are left to nvtt's own generation, enabled above.
    while (w > 1 && h > 1)
    {
        input.setMipmapData(level.data(), w, h, 1, 0, nLevel);
        int hw = 0, hh = 0;
        std::vector<BYTE> half = HalveLevel(level, w, h, hw, hh);
        level.swap(half);
        w = hw;
        h = hh;
        ++nLevel;
    }
    // An image one texel wide or high never enters the loop, so its only supplied level is set
    // here.
    if (nLevel == 0)
        input.setMipmapData(level.data(), w, h, 1, 0, 0);

    nvtt::CompressionOptions compression;
    compression.setFormat(nvtt::Format_DXT5);
    compression.setQuality(nvtt::Quality_Normal);
    SDDSErrorHandler errors;
    // The output options keep pointers to the sink and the error handler, so both have to live
    // until process returns.
    SDDSOutput sink(file);
    nvtt::OutputOptions output;
    output.setOutputHandler(&sink);
    output.setErrorHandler(&errors);
    nvtt::Compressor compressor;
    compressor.enableCudaAcceleration(false);
    return compressor.process(input, compression, output);
}

// The bitmap in the format fif, written to the save file of path.
bool WriteTextureData(FIBITMAP* pBitmap, FREE_IMAGE_FORMAT fif, const std::string& path, LumSaveFile& file,
                      SExportedTexture& record)
{
    if (fif == FIF_DDS)
        return WriteDds(pBitmap, path, file, record);
    int flags = 0;
    switch (fif)
    {
    case FIF_BMP: flags = 1; break;
    case FIF_PNG: flags = 1; break;
    case FIF_TARGA: flags = 2; break;
    case FIF_TIFF: flags = 0x4000; break;
    default: break;
    }
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(pBitmap);
    // Affects only the label in the record: one float or 8 bits per pixel means a single-value
    // image.
    const bool bGrey = type == FIT_FLOAT || (type == FIT_BITMAP && FreeImage_GetBPP(pBitmap) == 8);
    record.m_sPath = path;
    record.m_sFormat = std::string(FreeImage_GetFormatFromFIF(fif)) + (bGrey ? " (Grayscale)" : " (RGB)");
    record.m_nWidth = static_cast<int32_t>(FreeImage_GetWidth(pBitmap));
    record.m_nHeight = static_cast<int32_t>(FreeImage_GetHeight(pBitmap));
    return WriteBitmapTo(file, pBitmap, fif, flags);
}
}  // namespace

namespace
{
// FreeImage's writers, writing through a save file: every write and seek is checked there.
unsigned DLL_CALLCONV SaveFileWrite(void* pBuffer, unsigned uiSize, unsigned uiCount, fi_handle handle)
{
    // FreeImage expects the number of items written, as with fwrite. The write counts as all or
    // nothing, so the answer is the full count or 0.
    return static_cast<LumSaveFile*>(handle)->Write(pBuffer, static_cast<size_t>(uiSize) * uiCount) ? uiCount : 0;
}

// Fills the read slot of FreeImageIO; the file is only written, so it reports that nothing was
// read.
unsigned DLL_CALLCONV SaveFileRead(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

// Follows fseek, where 0 means success, so the bool of Seek has to be turned round.
int DLL_CALLCONV SaveFileSeek(fi_handle handle, long nOffset, int nOrigin)
{
    return static_cast<LumSaveFile*>(handle)->Seek(nOffset, nOrigin) ? 0 : -1;
}

long DLL_CALLCONV SaveFileTell(fi_handle handle)
{
    return static_cast<long>(static_cast<LumSaveFile*>(handle)->Tell());
}
}  // namespace

bool WriteBitmapTo(LumSaveFile& file, FIBITMAP* pBitmap, int nFormat, int nFlags)
{
    // The same bytes FreeImage_Save gives, but no write goes unchecked.
    FreeImageIO io{SaveFileRead, SaveFileWrite, SaveFileSeek, SaveFileTell};
    // Both checks are needed: a FreeImage writer may ignore a failed callback and still report
    // success, but the file keeps the error.
    return FreeImage_SaveToHandle(static_cast<FREE_IMAGE_FORMAT>(nFormat), pBitmap, &io, &file, nFlags) != 0 &&
           file.GetError().empty();
}

// Runs one save from start to end: open, write, then commit, or discard when writing fails. The
// caller keeps ownership of the bitmap. A null bitmap or an unknown extension returns false before
// any file is opened.
bool WriteTextureFile(FIBITMAP* pBitmap, const std::string& path, SExportedTexture& record,
                      LumSaveFileGroup* pGroup)
{
    if (pBitmap == nullptr)
        return false;
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (fif == FIF_UNKNOWN)
        return false;
    LumSaveFile file;
    // Joined before opening, so that the file already belongs to the group when Open runs.
    file.JoinGroup(pGroup);
    if (!file.Open(path))
        return false;
    if (!WriteTextureData(pBitmap, fif, path, file, record))
    {
        record.m_sPath = path;
        // A failed write has named its file and cause in the group already.
        if (pGroup != nullptr && file.GetError().empty())
            pGroup->NoteError("cannot write the texture " + path);
        // Drops what was written so far, so a partial image is not committed.
        file.Discard();
        return false;
    }
    record.m_sPath = path;
    // Writing every byte is not yet success: the result is that of the commit.
    return file.Commit();
}
