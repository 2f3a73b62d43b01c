#pragma once
// The shader constant block: 611 floats of which the first 608 (152 vectors) are uploaded to
// every render-mode program as the uniform array "CB", and the record of one linked program.
// Writers all over the program put values at fixed float positions (the table in the shader
// files' math.h names them) and then make a program current with SRenderModeProgram::Use, which
// uploads the whole block. The block is a plain global without a lock: GUI thread only.
//
// The data and the record are GL-free; the upload, Use and the binding helpers are defined in
// ShaderConstantsGl.cpp (GL layer) and need a current GL context.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CShaderConstants
{
public:
    static constexpr int kFloatCount = 611;
    static constexpr int kUploadedVectors = 152;
    // Float positions of the groups the framework itself touches.
    static constexpr int kMatrixWorldToClip = 0;     // M0, transposed on upload
    static constexpr int kMatrixViewToWorld = 16;    // M1
    static constexpr int kMatrixObjectToWorld = 32;  // M2, transposed on upload
    static constexpr int kMatrixLight = 48;          // M3, transposed on upload
    static constexpr int kMatrixViewRotation = 64;   // M4
    static constexpr int kPickId = 379;              // four bytes of the drawn pick id, each over 255
    static constexpr int kKernelFirst = 411;         // 25 records of (x, y, 0, 0)
    static constexpr int kKernelRecords = 25;
    static constexpr int kWindFirst = 511;           // up to 97 floats of wind block
    static constexpr int kWindFloats = 608 - 511;

    // Zeroes every float, then writes the sample kernel.
    CShaderConstants();

    float* Data() { return m_afValues; }
    const float* Data() const { return m_afValues; }
    float& operator[](size_t i) { return m_afValues[i]; }
    float operator[](size_t i) const { return m_afValues[i]; }

    // Copies the run-time wind state's shader block to float 511 on: 240 bytes for wind shader
    // modes 0-5, 208 for 6, 336 for 7, 48 for 8, nothing otherwise (or for a null block). The
    // floats past the copied bytes keep their values.
    void CopyWindBlock(const void* pBlock, int nShaderMode);
    // The byte count CopyWindBlock copies for a mode.
    static size_t WindBlockBytes(int nShaderMode);
    // Writes the pick id the next draw of the pick pass encodes, low byte first.
    void SetPickId(uint32_t id);

    // Transposes M0, M2 and M3 in place, uploads 152 vectors at the location and transposes
    // them back (GL layer). A location of -1 uploads nothing, by GL rules. The caller does not
    // say whose location it is, so every program's record of its last upload is forgotten.
    void UploadConstantBuffer(int32_t nLocation);

private:
    void TransposeUploadedMatrices();

    float m_afValues[kFloatCount];
};

// The one block of the process.
extern CShaderConstants g_ShaderConstants;

// sRGB to linear for colours from user settings: c <= 0.04045 gives c / 12.92, otherwise
// ((c + 0.055) / 1.055)^2.4.
float SrgbToLinear(float c);

// The code of the lit programs that the block can have off, as bits of ProgramCodeLeftOut:
// the shadow-map reads (float 318, shadows on, below 0.5), the fog (float 384, the fog's
// inverse range, at most 0) and the map parameters (every map's block of 16 floats from float
// 151 neutral: scale 1, offset 0, contrast 1, brightness 0, saturation 1, no switch bits, the
// tint all 0 or all 1, the range from 0 to 1). A program linked without that code shades as
// the full one does with the block as it stands.
constexpr uint32_t kWithoutShadows = 1;
constexpr uint32_t kWithoutFog = 2;
constexpr uint32_t kWithoutMapParameters = 4;
uint32_t ProgramCodeLeftOut(const CShaderConstants& block);
// The define block that leaves that code out: "#define WITHOUT_SHADOWS\n", "#define
// WITHOUT_FOG\n", "#define WITHOUT_MAP_PARAMETERS\n", in that order.
std::string ProgramCodeLeftOutDefines(uint32_t uiBits);

// What a linked program last received of the block, shared by every record of that program
// (defined in the GL layer).
struct SConstantUploadRecord;
// The programs linked from the same sources without some of the code above (GL layer).
struct SProgramVariants;

// One linked program of a render mode: the GL program name (0 = none) and the location of "CB"
// in it (-1 = not found). A new record holds (0, -1) and no upload record.
struct SRenderModeProgram
{
    uint32_t m_uiProgram = 0;
    int32_t m_nConstantsLocation = -1;
    // Set by the link for the program it made; copies of the record share it. Null: Use
    // uploads every time.
    std::shared_ptr<SConstantUploadRecord> m_pUploaded;
    // Set on the lit programs (AttachProgramVariants): Use makes current the variant linked
    // without the code the block has off. Copies of the record share it.
    std::shared_ptr<SProgramVariants> m_pVariants;

    bool IsValid() const { return m_uiProgram != 0; }
    // False when there is no program (nothing happens); otherwise makes the program (or its
    // variant for the block) current and uploads the block unless the program holds these
    // values already (GL layer).
    bool Use() const;
};
// A record for a newly linked program: it holds nothing yet (GL layer).
std::shared_ptr<SConstantUploadRecord> MakeConstantUploadRecord();

// The twelve fixed vertex attributes (locations 0-11) and the seven samplers (units 0-6).
extern const char* const kShaderAttributeNames[12];
extern const char* const kShaderSamplerNames[7];

// --- GL helpers (ShaderConstantsGl.cpp) ---
// glUseProgram(0); always true.
bool UnbindShaderProgram();
// Binds the twelve attribute names to locations 0-11; must run before the link.
void BindShaderAttributes(uint32_t uiProgram);
// Points each sampler the program uses at its unit; samplers it does not use are skipped.
void BindShaderSamplers(uint32_t uiProgram);
// Binds the texture to the unit and leaves unit 0 active; with bSetFilter the texture gets
// linear magnification and linear (bNoMipmap) or trilinear minification.
void BindTextureUnit(uint32_t uiTexture, uint32_t uiUnit, bool bSetFilter, bool bNoMipmap);
// Asks the application services to make the shared context current, then reads pending GL
// errors away, at most a few of them (a missing or lost context may answer an error for ever).
void MakeGLContextCurrent();
// Reads pfnRead until it answers 0 (no error), at most nMaxReads times; returns the number of
// reads. MakeGLContextCurrent drains glGetError with it.
int DrainErrorQueue(uint32_t (*pfnRead)(), int nMaxReads);
