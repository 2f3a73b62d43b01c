#pragma once
// Classic lattice gradient noise (Perlin's reference noise2/noise3 construction) on a 64-cell
// periodic lattice whose permutation and gradients come from the shared random table, with
// octave sums in two and three dimensions.
//
// A small value: construct it on the stack or hold it as a member, call Init once, then
// evaluate. The tables depend only on the random position Init starts from, so they are drawn
// once per start position and shared by every object (built on first use, never freed; Init
// may run on several threads at once). The 3-D gradients are drawn apart, on the first 3-D
// evaluation of a start position (most users evaluate in two dimensions only). Evaluation
// changes no object and may run on several threads once Init has returned.
#include <cstdint>

#include "lumcommon_source/LumRandomTable.h"

class CGradientNoise
{
public:
    // Stores the parameters; the tables stay zero (every evaluation answers 0) until Init.
    CGradientNoise(int32_t nOctaves, float fFrequency, float fAmplitude);

    // Takes the permutation and the gradients drawn from the caller's position (shared with
    // every other object started there), advancing it by exactly 447 entries. Asks for the
    // lines of the tables the 2-D sums read; with b3D the 3-D gradients are drawn now (when no
    // object drew them before) and their lines asked for too, so that their loads overlap the
    // caller's work before its first evaluation. Without it a 3-D evaluation draws them.
    // Without bAskLines nothing is asked for, where the caller asked with PrefetchTables.
    void Init(SRandomPosition& position, bool b3D = false, bool bAskLines = true);
    // Init's lookups for the position made ahead, so that their misses overlap the caller's work:
    // PrefetchSlot asks for the lines Init reads first (it loads nothing); PrefetchTables, some
    // work later, asks for the lines of the tables already drawn there (the 3-D ones too with
    // b3D) and asks for nothing where none are. Neither changes any result.
    static void PrefetchSlot(SRandomPosition position, bool b3D = false);
    static void PrefetchTables(SRandomPosition position, bool b3D = false);

    // One octave of 3-D noise at the point (three floats), unscaled. 0 at lattice points.
    float Noise3D(const float* pfPoint) const;

    // Octave sum of 2-D noise: octave k adds amplitude / 2^k times the noise at
    // frequency * 2^k * (x, y). 0 when the octave count is 0 or less.
    float Fractal2D(float x, float y) const;

    // The same sum for a point given by reference: the point is first scaled by the frequency
    // and then doubled after each octave, in place, so it is left at its value on entry times
    // frequency * 2^octaves. Pass a scratch point.
    float FractalAtPoint(float (&afPoint)[2]) const;

    // Octave sum of Noise3D, as Fractal2D.
    float Fractal3D(float x, float y, float z) const;

    // The lattice cells of a column (x, y) and of a height z at every octave, so that points
    // sharing coordinates share that work: Fractal3D(Column(x, y), Height(z)) is Fractal3D(x, y,
    // z) bit for bit. The records hold OctaveCount() entries and are valid until the next Init.
    struct SColumn
    {
        int32_t b00, b10, b01, b11;
        float rx0, rx1, ry0, ry1, sx, sy;
    };
    struct SHeight
    {
        int32_t b0, b1;
        float r0, r1, s;
    };
    int32_t OctaveCount() const { return m_nOctaves > 0 ? m_nOctaves : 0; }
    void Column(float x, float y, SColumn* pColumns) const;
    void Height(float z, SHeight* pHeights) const;
    float Fractal3D(const SColumn* pColumns, const SHeight* pHeights) const;

    // Four columns side by side, one per lane: Column4 writes lane i of record k as Column(afX[i],
    // afY[i]) writes its record k. Fractal3D4 writes Fractal3D(column of lane i, pHeights) to
    // pfOut[i] (four floats) for heights made by Height, with the same float operations in the
    // same order in every lane (SSE2 lanes where the target has them), so bit for bit.
    struct alignas(16) SColumn4
    {
        int32_t b00[4], b10[4], b01[4], b11[4];
        float rx0[4], rx1[4], ry0[4], ry1[4], sx[4], sy[4];
    };
    void Column4(const float (&afX)[4], const float (&afY)[4], SColumn4* pColumns) const;
    void Fractal3D4(const SColumn4* pColumns, const SHeight* pHeights, float* pfOut) const;
    // Fractal3D4 of nGroups groups of columns at one height z, as Height(z) and a Fractal3D4 of
    // each group make them, bit for bit: group g's records at pColumns + g OctaveCount(), its
    // four values to pfOut + 4 g. pHeights (OctaveCount() records) is scratch; the form with
    // gathers makes the heights in its lanes and leaves it.
    void Fractal3D4AtHeight(const SColumn4* pColumns, int nGroups, float z, SHeight* pHeights, float* pfOut) const;
    // Fractal3D4AtHeight at each of nHeights heights pZ[h], bit for bit: height h's group g to
    // pfOut + 4 (h nGroups + g). pHeights is scratch as there.
    void Fractal3D4AtHeights(const SColumn4* pColumns, int nGroups, const float* pZ, int nHeights, SHeight* pHeights,
                             float* pfOut) const;
    // Fractal3D4AtHeights of the (nColumns + 3) / 4 groups of a ring of nColumns columns whose
    // lanes past the last column repeat it, bit for bit, those lanes' values made as the last
    // column's. Rings of three and five columns share their lanes four heights at a time.
    void Fractal3D4AtHeightsOfRing(const SColumn4* pColumns, int nColumns, const float* pZ, int nHeights,
                                   SHeight* pHeights, float* pfOut) const;

    // Fractal2D at four points, one per lane, bit for bit: pfOut[i] is Fractal2D(afX[i], afY[i]).
    void Fractal2D4(const float (&afX)[4], const float (&afY)[4], float* pfOut) const;

    // Fractal3D4 takes 256-bit lanes (two layers of four columns at once) on processors that
    // have them, with the same bits. Tests turn them off to check the narrower path; answers
    // the previous setting. Not for use while other threads evaluate.
    static bool SetWideLanes(bool bWide);
    // Where the wide lanes are taken, they read the gradient rows by gathers on processors that
    // have them, with the same bits; Fractal2D4 then makes its lookups by gathers too. Tests turn them off to check the row loads; answers the
    // previous setting. Not for use while other threads evaluate.
    static bool SetGathers(bool bGathers);
    // Where the gathers are taken, processors with 512-bit lanes hold the tables in registers
    // and read them by permutes instead, with the same bits (the two-octave sums at heights and
    // Fractal2D4). Tests turn them off to check the gathers; answers the previous setting. Not
    // for use while other threads evaluate.
    static bool SetPermutes(bool bPermutes);

private:
    static constexpr int kLattice = 64;

    // One period of the lattice; indices are taken modulo 64. The 1-D gradients are drawn but
    // not kept (no evaluator reads them).
    // The permutation and the 2-D gradients a component at a time (x then y): the nine lines a
    // 2-D user reads. The tables and the rows below have no initialisers: the shared blocks they
    // are drawn into are not cleared first (a draw writes every word), the zero ones are made
    // with {}.
    struct alignas(64) STables
    {
        uint8_t m_aucPermutation[kLattice];
        float m_afGradient2[2][kLattice];
    };
    // The 3-D gradients. Word 3 of a row is 0 (rows of four for the four-lane loads); row 64
    // repeats row 0, so that the row after any row is the next one up the lattice. The same
    // gradients a component at a time, for the gathers, twice over, so that a cell plus a
    // height's cell (both below 64) needs no wrapping.
    struct alignas(64) SRows
    {
        float m_afGradient3[kLattice + 1][4];
        float m_afComponents[3][2 * kLattice];
    };

    // The tables and the rows drawn from one start position (0 to 9999), each built on first
    // use, with the draws of Init's 447 that belong to them.
    static const STables& SharedTables(SRandomPosition start);
    static const SRows& SharedRows(SRandomPosition start);
    static void DrawTables(STables& tables, SRandomPosition position);
    static void DrawRows(SRows& rows, SRandomPosition position);
    // Asks for the lines of the tables (and of the rows, where not null) that evaluation reads.
    static void PrefetchLines(const STables& tables, const SRows* pRows);
    // This object's rows: those of its start position, zero rows before Init.
    const SRows& Rows() const { return m_pRows != nullptr ? *m_pRows : StartRows(); }
    const SRows& StartRows() const;

    float Noise2D(float x, float y) const;
    SColumn MakeColumn(float x, float y) const;
    float Noise3D(const SRows& rows, const SColumn& column, const SHeight& height) const;
    // Fractal3D4 without gathers, apart so that the form with them stays small.
    void Fractal3D4Loads(const SColumn4* pColumns, const SHeight* pHeights, float* pfOut) const;
    // Fractal3D4AtHeight without gathers, apart for the same reason.
    void Fractal3D4AtHeightLoads(const SColumn4* pColumns, int nGroups, float z, SHeight* pHeights, float* pfOut) const;
    // Fractal2D4 without gathers, apart for the same reason.
    void Fractal2D4Lookups(const float (&afX)[4], const float (&afY)[4], float* pfOut) const;

    int32_t m_nOctaves;
    float m_fFrequency;
    float m_fAmplitude;
    // The start position Init took; kRandomTableSize before Init.
    SRandomPosition m_uStart;
    // Zero tables until Init, so that evaluating too early answers 0 instead of reading wild
    // indices. Never null.
    const STables* m_pTables;
    // The rows, when Init drew them (b3D); else null and each 3-D evaluation looks them up.
    const SRows* m_pRows = nullptr;
};
