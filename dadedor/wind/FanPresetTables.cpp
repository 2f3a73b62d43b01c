/*
 * Holds preset curves and scalar settings as constant tables and hands them out by model choice,
 * leaf description or shape letter. Small helpers turn a few numbers into point lists, and the
 * table constructors fill their columns with them; function-local statics build a table on the
 * first request and later requests get a reference to the same object. In the branch table the
 * defaults must be filled first, because other columns borrow their tangents and weights or copy
 * them whole. The legacy part stores recipes instead of finished values: a row's cell or leaf
 * entry gives a constant, a scaling term and a pointer to a lettered shape, and LegacyTerm or
 * LegacyLeafTerm turns the term into a factor for the measured model.
 */
#include "dadedor/wind/FanPresetTables.h"

#include <cmath>

#include "dadedor/wind/WindWizard.h"

namespace FanPresetTables {

namespace {

using P = FanCurve;

// Two points at x = 0 and 1 with their tangents and weights.
P Two(float a, float b, float t0x, float t0y, float w0, float t1x, float t1y, float w1)
{
    // Each inner list is one point in the order x, height, tangent x, tangent y, weight, so the
    // arguments must keep the order of start tangent and weight, then end tangent and weight.
    return P{{0, a, t0x, t0y, w0}, {1, b, t1x, t1y, w1}};
}
// Straight between the points (tangent (0, 0), weight 0).
P Line(float a, float b)
{
    return Two(a, b, 0, 0, 0, 0, 0, 0);
}
// Flat tangents (1, 0) with the weights.
P Flat(float a, float b, float w0, float w1)
{
    return Two(a, b, 1, 0, w0, 1, 0, w1);
}
// The tangents and weights of another curve, point by point, through new heights.
P Like(const P& d, float a, float b)
{
    // Working on a copy leaves the source curve untouched. Only the first and last heights change,
    // so points in between would keep their old heights, and the source must hold at least one
    // point because front() and back() are undefined on an empty vector.
    P p = d;
    p.front().m_fY = a;
    p.back().m_fY = b;
    return p;
}
// Rises to 1 at the middle and settles at 0.75, flat tangents of weight 0.25.
P Swell()
{
    return P{{0, 0, 1, 0, 0.25f}, {0.5f, 1, 1, 0, 0.25f}, {1, 0.75f, 1, 0, 0.25f}};
}

// The lettered curves and the two numbered ones in a single object, so that pointers to them taken
// by the legacy tables stay valid for as long as the program's statics live.
struct SShapes
{
    // Indexed by letter minus 'A', so 'S' is 18, the last slot. Adding a letter means enlarging
    // this array and also the range test in Shape.
    P m_aShapes[19];  // 'A' to 'S'
    P m_k4 = {{0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}};
    P m_k6 = {{0, 0, 1, 0, 0.5f}, {1, 1, 0.25f, 1, 0.75f}};
    SShapes()
    {
        // The pointer only shortens the assignments below; a shape such as 'C' lands in slot 'C' -
        // 'A' = 2.
        P* s = m_aShapes;
        s['A' - 'A'] = {{0, 0, 1, 0.02f, 0.17f}, {0.26f, 0.3f, 1, 0.06f, 0.11f}, {0.56f, 0.21f, 1, 0.08f, 0.2f},
                        {1, 0.99f, 1, -0.04f, 0.29f}};
        s['B' - 'A'] = {{0, 0, 1, 0, 0.16f}, {0.5f, 1.01f, 1, 0, 0.19f}, {1, 0.74f, 1, 0.05f, 0.21f}};
        s['C' - 'A'] = {{0, 0, 1, 0, 0.2f}, {0.25f, 0.32f, 1, 0.06f, 0.11f}, {0.55f, 0.22f, 1, 0.08f, 0.2f},
                        {1, 0.99f, 1, -0.04f, 0.29f}};
        s['D' - 'A'] = {{0, 0, 1, -0.01f, 0.15f}, {0.42f, 0.99f, 1, 0.04f, 0.21f}, {1, 0.77f, 1, 0.02f, 0.27f}};
        s['E' - 'A'] = {{0, 0, 1, 0, 0.39f}, {1, 1, 0.99f, 0.14f, 0.72f}};
        s['F' - 'A'] = {{0, 1, 1, 0.04f, 0.44f}, {1, 0.24f, 1, 0.03f, 0.47f}};
        s['G' - 'A'] = {{0, 0, 1, -0.1f, 0.04f}, {0.16f, 0.33f, 0.34f, 0.94f, 0.34f}, {1, 1, 0.99f, 0.1f, 0.4f}};
        s['H' - 'A'] = {{0, 0, 1, 0.04f, 0.17f}, {0.35f, 0.55f, 0.99f, 0.11f, 0.17f}, {1, 0.25f, 0.2f, -0.98f, 1.5f}};
        s['I' - 'A'] = {{0, 0, 1, 0, 0.08f}, {0.41f, 0.41f, 1, 0.02f, 0.31f}, {1, 1, 1, -0.04f, 0.29f}};
        s['J' - 'A'] = {{0, 0, 0.4f, 0.92f, 0.59f}, {1, 1, 0.88f, 0.47f, 0.7f}};
        s['K' - 'A'] = {{0, 0, 0.27f, 0.96f, 0.65f}, {1, 1, 0.99f, 0.14f, 0.72f}};
        s['L' - 'A'] = {{0, 0, 1, 0.09f, 0.09f}, {1, 0.44f, 0.24f, -0.97f, 1.48f}};
        s['M' - 'A'] = {{0, 0, 1, 0.02f, 0.34f}, {1, 1, 1, 0.09f, 0.43f}};
        s['N' - 'A'] = {{0, 0, 1, 0, 0.15f}, {0.3f, 1, 1, 0, 0.2f}, {1, 0.2f, 1, 0, 0.4f}};
        s['O' - 'A'] = {{0, 0.08f, 0.99f, 0.16f, 0.51f}, {1, 1, 0.98f, 0.21f, 0.64f}};
        s['P' - 'A'] = {{0, 0, 1, 0, 0.15f}, {1, 0.66f, 1, 0, 0.4f}};
        s['Q' - 'A'] = {{0, 0.14f, 0.97f, 0.23f, 0.5f}, {1, 1, 1, 0.04f, 0.94f}};
        s['R' - 'A'] = {{0, 0, 1, 0, 0.52f}, {1, 1, 0.99f, 0.15f, 0.56f}};
        s['S' - 'A'] = {{0, 0, 1, 0, 0.5f}, {1, 1, 0.24f, 0.97f, 0.75f}};
    }
};

const SShapes& Shapes()
{
    // A local static is built once, on the first call, even when several threads arrive together.
    // It also makes the shapes available to other statics that ask for them while they are being
    // initialised.
    static const SShapes shapes;
    return shapes;
}

// Column order of the branch and frond tables: the defaults, then the regular presets.
int ColumnOf(int nModel)
{
    switch (nModel)
    {
    case WIND_WIZARD_SHADE_TREE: return 1;
    case WIND_WIZARD_TALL_PINE: return 2;
    case WIND_WIZARD_ORNAMENTAL: return 3;
    case WIND_WIZARD_BUSH: return 4;
    case WIND_WIZARD_GRASS: return 5;
    case WIND_WIZARD_FERN: return 6;
    // Catches kDefaults (-1) and unknown choices. The palm also ends here, which is why
    // BranchColumn and FrondColumn test for it before they ask for a column.
    default: return 0;
    }
}

// The constructor works from top to bottom on purpose: column 0 is complete before the lambda D
// and the ornamental copy read from it.
struct SBranchTable
{
    // Indexed by ColumnOf, which returns 0 to 6. The palm trunk has its own member and no number
    // here.
    SBranchColumn m_aColumns[7];
    SBranchColumn m_palmTrunk;
    SBranchTable()
    {
        // Defaults.
        SBranchColumn& d = m_aColumns[0];
        // This repeats the member's initial value from the header, so the ornamental column, a
        // copy of this one, also responds with 11, while the other presets set 14 or 10.
        d.m_fResponse = 11.0f;
        d.m_aaCurves[0][0] = Two(0, 0.1147f, 0.9999f, 0.0157f, 0.2803f, 0.9998f, 0.0206f, 0.4289f);
        d.m_aaCurves[0][1] = Line(0, 0.3281f);
        d.m_aaCurves[0][2] = Two(0, 0.1942f, 1, 0.0088f, 0.4988f, 0.9996f, 0.0283f, 0.4669f);
        d.m_aaCurves[0][3] = Line(0, 0.7955f);
        d.m_aaCurves[1][0] = Two(0, 0.1148f, 0.9999f, 0.0103f, 0.4289f, 1, 0, 0.4959f);
        d.m_aaCurves[1][1] = Two(0, 0.3083f, 0.9986f, 0.0523f, 0.2514f, 0.9998f, 0.0178f, 0.493f);
        d.m_aaCurves[1][2] = Two(0, 0.1384f, 0.9986f, 0.052f, 0.1697f, 0.9997f, 0.0264f, 0.5018f);
        d.m_aaCurves[1][3] = Line(0, 0.2653f);
        d.m_aaCurves[2][0] = Two(0, 0.3221f, 0, 0, 0, 1, 0, 0.4959f);
        d.m_aaCurves[2][1] = Two(0, 0.2995f, 0.9989f, 0.0459f, 0.1901f, 0.9998f, 0.0178f, 0.493f);
        d.m_aaCurves[2][2] = Two(0.0529f, 0.4504f, 0.9986f, 0.052f, 0.1697f, 0.9978f, 0.066f, 0.4677f);
        d.m_aaCurves[2][3] = Line(0, 0.3527f);
        d.m_aaCurves[3][0] = Two(0, 0.2559f, 0.9996f, 0.0267f, 0.4961f, 1, 0, 0.4959f);
        d.m_aaCurves[3][1] = Line(0.2111f, 0.6426f);
        d.m_aaCurves[3][2] = Two(0, 0.5996f, 1, 0, 0.1928f, 1, 0.008f, 0.5513f);
        d.m_aaCurves[3][3] = Line(0, 0.3703f);
        d.m_aaCurves[4][0] = Two(0, 0.6615f, 0.9996f, 0.0267f, 0.4961f, 1, 0, 0.4959f);
        d.m_aaCurves[4][1] = Line(0.2378f, 0.8147f);
        d.m_aaCurves[4][2] = Two(0, 0.5996f, 0.9998f, -0.0201f, 0.2191f, 1, 0.008f, 0.5513f);
        d.m_aaCurves[4][3] = Line(0, 0.3968f);
        Independence(d, 0, 2, 1.5f, 3, 4);
        // Takes the default curve at record r, slot c and gives it new end heights. D(0, 0, 0,
        // 0.0751f) runs from 0 to 0.0751 but keeps the default start tangent (0.9999, 0.0157) with
        // weight 0.2803. Changing a default tangent therefore also changes the shade tree and pine
        // curves made this way.
        auto D = [&d](int r, int c, float a, float b) { return Like(d.m_aaCurves[r][c], a, b); };
        // End tangent x, tangent y and weight shared by the frequency curves of records 1 and 2 in
        // the shade tree and pine columns. They are spelled out because the weight differs
        // slightly from the defaults' 0.493.
        const float kEndFreq[3] = {0.9998f, 0.0178f, 0.4931f};

        SBranchColumn& shade = m_aColumns[1];
        shade.m_fResponse = 14.0f;
        // Mixes borrowed and new curves: bend and turbulence follow the default shape with other
        // heights, while frequency and the fourth curve are given in full.
        Record(shade, 0, D(0, 0, 0, 0.0751f), Flat(0, 0.187f, 0.05f, 0.05f), D(0, 2, 0, 0.1942f), Line(0, 0.2709f));
        Record(shade, 1, D(1, 0, 0, 0.0663f),
               Two(0, 0.1672f, 0.9986f, 0.0523f, 0.2514f, kEndFreq[0], kEndFreq[1], kEndFreq[2]), D(1, 2, 0, 0.0988f),
               Line(0, 0.2653f));
        Record(shade, 2, D(2, 0, 0, 0.203f),
               Two(0, 0.273f, 0.9992f, 0.0395f, 0.3329f, kEndFreq[0], kEndFreq[1], kEndFreq[2]), D(2, 2, 0, 0.2927f),
               Line(0, 0.3527f));
        Record(shade, 3, D(3, 0, 0, 0.2559f), Line(0.1147f, 0.4892f), Two(0, 0.5996f, 1, 0.0099f, 0.4435f, 1, 0.008f, 0.5513f),
               Line(0, 0.3703f));
        Record(shade, 4, D(4, 0, 0, 0.6615f), Line(0.1852f, 0.8147f), Two(0, 0.5996f, 1, 0, 0.3065f, 1, 0.008f, 0.5513f),
               Line(0, 0.3968f));
        Independence(shade, 0.4f, 2, 2, 2.5f, 3);

        SBranchColumn& pine = m_aColumns[2];
        pine.m_fResponse = 14.0f;
        // Follows the shade tree's pattern with other heights. The bend here ends at 0.15, twice
        // the shade tree's 0.0751, while both frequency curves end at 0.187.
        Record(pine, 0, D(0, 0, 0, 0.15f), Line(0, 0.187f), D(0, 2, 0, 0.1237f), Line(0, 0.2709f));
        Record(pine, 1, D(1, 0, 0, 0.0663f),
               Two(0, 0.2466f, 0.9986f, 0.0523f, 0.2514f, kEndFreq[0], kEndFreq[1], kEndFreq[2]), D(1, 2, 0, 0.1958f),
               Line(0, 0.2653f));
        Record(pine, 2, D(2, 0, 0, 0.203f),
               Two(0, 0.3612f, 0.9986f, 0.0523f, 0.2514f, kEndFreq[0], kEndFreq[1], kEndFreq[2]), D(2, 2, 0, 0.2927f),
               Line(0, 0.3527f));
        Record(pine, 3, D(3, 0, 0, 0.2559f), Line(0.1629f, 0.4323f), D(3, 2, 0, 0.3042f), Line(0, 0.3703f));
        Record(pine, 4, D(4, 0, 0, 0.6615f), Line(0.1852f, 0.6089f), Two(0, 0.5996f, 1, 0, 0.1928f, 1, 0.008f, 0.5513f),
               Line(0, 0.3968f));
        Independence(pine, 0.1f, 2, 2, 2.5f, 3);

        // The ornamental tree sways with the defaults' branch curves.
        SBranchColumn& ornamental = m_aColumns[3];
        // A deep copy of the vectors, response and independence values. It must stay after the
        // last write to d, and later edits to this column do not reach the defaults.
        ornamental = d;

        SBranchColumn& bush = m_aColumns[4];
        bush.m_fResponse = 10.0f;
        // The bush borrows nothing from the defaults, so changes to column 0 leave it alone.
        Record(bush, 0, Line(0, 0.1721f), Line(0, 0.143f), Two(0, 0.1589f, 1, 0.0088f, 0.4988f, 0, 0, 0), Line(0, 0.3855f));
        // From this record on the fourth curve is 0 at both ends, whereas in record 0 it still
        // rises to 0.3855.
        Record(bush, 1, Line(0, 0.1279f), Two(0.1306f, 0.2928f, 0, 0, 0, 0.7999f, -0.6002f, 0.4159f),
               Two(0, 0.4074f, 1, 0, 0.5017f, 0.9993f, 0.0367f, 0.12f), Flat(0, 0, 0, 0));
        // The turbulence needs a third point, because it peaks at 0.4004 near two thirds of the
        // way and falls back to 0.2707, which two end points could not describe with the same
        // heights.
        Record(bush, 2, Line(0, 0.0882f), Line(0.1334f, 0.3989f),
               P{{0, 0, 1, 0, 0.5017f}, {0.6661f, 0.4004f, 1, 0, 0.152f}, {1, 0.2707f, 0.9993f, 0.0367f, 0.12f}},
               Flat(0, 0, 0, 0));
        Record(bush, 3, Two(0.0534f, 0.422f, 0, 0, 0, 1, 0, 0.4959f), Line(0.2636f, 0.59f),
               Two(0, 0.738f, 1, 0, 0.5046f, 0.9995f, -0.0315f, 0.4203f), Flat(0, 0, 0, 0));
        Record(bush, 4, Two(0.0534f, 0.4614f, 0, 0, 0, 1, 0, 0.4959f), Line(0.2816f, 0.6527f),
               Two(0, 0.738f, 1, 0, 0.5046f, 0.9995f, -0.0315f, 0.4203f), Flat(0, 0, 0, 0));
        Independence(bush, 0, 1.5f, 2, 2.5f, 4);

        // Columns 5 (grass) and 6 (fern) are filled together because they differ only in record 1;
        // an edit outside the tests on g changes both.
        for (int g = 5; g <= 6; ++g)
        {
            SBranchColumn& c = m_aColumns[g];
            c.m_fResponse = 10.0f;
            Record(c, 0, Flat(0, 0.3544f, 0.45f, 0.45f), Flat(0.25f, 1, 0.25f, 0.5f), Flat(0, 0.2609f, 0.45f, 0.45f),
                   Two(0, 1, 1, 0, 0.5f, 0.2425f, 0.9701f, 0.75f));
            // Grass ends its frequency at 0.7965 and has a turbulence hump with its middle point
            // at 0.5428; the fern ends at 0.8929 and its turbulence rises to 0.5263 with two
            // points.
            Record(c, 1, Flat(0, 0.8393f, 0.45f, 0.45f), Flat(0.3629f, g == 5 ? 0.7965f : 0.8929f, 0.25f, 0.5f),
                   g == 5 ? P{{0, 0.0088f, 1, 0, 0.3305f}, {0.5321f, 0.5428f, 0.9999f, -0.0163f, 0.2686f},
                              {1, 0.3198f, 1, 0, 0.2227f}}
                          : Flat(0, 0.5263f, 0.45f, 0.45f),
                   Flat(1, 1, 0, 0));
            // Levels 2 to 4 share one set of curves and are told apart only by their independence
            // values, 2, 3 and 4.
            for (int r = 2; r <= 4; ++r)
                Record(c, r, Flat(0.25f, 1, 0.25f, 0.5f), Flat(0.5f, 1, 0.25f, 0.5f), Swell(), Flat(1, 1, 0, 0));
            Independence(c, 0.15f, 0.5f, 2, 3, 4);
        }

        // A null flag array gives all four levels the plain branch curves. Callers that know which
        // levels carry fronds use PalmBranchColumn instead.
        m_palmTrunk = Palm(nullptr);
    }

    // Fills one record's four slots in the order bend, frequency, turbulence, fourth. The curves
    // come by value and are moved into place, so a temporary is not copied and a named curve
    // passed in keeps its contents.
    static void Record(SBranchColumn& c, int r, P bend, P frequency, P turbulence, P fourth)
    {
        c.m_aaCurves[r][0] = std::move(bend);
        c.m_aaCurves[r][1] = std::move(frequency);
        c.m_aaCurves[r][2] = std::move(turbulence);
        c.m_aaCurves[r][3] = std::move(fourth);
    }
    // The first number goes to slot 0, where it means the start rather than an independence; the
    // other four belong to records 1 to 4.
    static void Independence(SBranchColumn& c, float fStart, float f1, float f2, float f3, float f4)
    {
        const float af[5] = {fStart, f1, f2, f3, f4};
        for (int i = 0; i < 5; ++i)
            c.m_afIndependence[i] = af[i];
    }
    // Static, so a palm column can be built without touching the shared table. The flags may be
    // null; otherwise entries 1 to 4 are read, and entry 0 is ignored.
    static SBranchColumn Palm(const bool* pbFrondLevel)
    {
        SBranchColumn c;
        c.m_fResponse = 10.0f;
        Record(c, 0, Two(0, 0.269f, 0.9999f, 0.0157f, 0.2803f, 0.9998f, 0.0206f, 0.4289f),
               Two(0, 0.5926f, 0, 0, 0, 0.9992f, 0.0408f, 0.3242f), Two(0, 0.0663f, 1, 0.0088f, 0.4988f, 0.9996f, 0.0283f, 0.4669f),
               Line(0, 0.2929f));
        c.m_afIndependence[0] = 0.05f;
        for (int r = 1; r <= 4; ++r)
        {
            // The null test must come first, since the short circuit is what keeps the flags from
            // being read when none were passed. With only flag 2 set, record 2 takes the larger
            // frond curves and independence 3.5, and records 1, 3 and 4 take the others and 3.0.
            if (pbFrondLevel != nullptr && pbFrondLevel[r])
            {
                Record(c, r, Two(0, 0.979f, 0, 0, 0, 1, 0, 0.4959f),
                       Two(0.216f, 0.9344f, 0.9989f, 0.0459f, 0.1901f, 0.9998f, 0.0178f, 0.493f),
                       Two(0, 1.0198f, 0.9996f, 0.0268f, 0.3299f, 0.9978f, 0.066f, 0.4677f),
                       Two(0, 2.3742f, 0, 0, 0, 1, -0.0067f, 0.6533f));
                c.m_afIndependence[r] = 3.5f;
            }
            else
            {
                Record(c, r, Two(0, 0.4278f, 0.9999f, 0.0103f, 0.4289f, 1, 0, 0.4959f),
                       Two(0.1146f, 0.4582f, 0.9986f, 0.0523f, 0.2514f, 0.9998f, 0.0178f, 0.493f),
                       Two(0, 0.5969f, 0.9986f, 0.052f, 0.1697f, 0.9997f, 0.0264f, 0.5018f),
                       Two(0, 1.3366f, 0, 0, 0, 0.9978f, 0.0667f, 0.3305f));
                c.m_afIndependence[r] = 3.0f;
            }
        }
        return c;
    }
};

const SBranchTable& BranchTable()
{
    // Built on the first request and constant afterwards, so references into its columns remain
    // valid and can be shared by readers.
    static const SBranchTable table;
    return table;
}

// Columns 0 to 6 follow ColumnOf and column 7 is the palm, matching the choice made in
// FrondColumn.
struct SFrondTable
{
    SFrondColumn m_aColumns[8];  // the defaults, the regular presets, then the palm
    SFrondTable()
    {
        // Copied from shape '4', so these columns own their points and do not refer back to the
        // shape table.
        const P line = Shapes().m_k4;
        // Covers the defaults and the first four presets. Those presets receive the same straight
        // curves as the defaults, but with values and independence of 0; the ripple keeps its
        // initial 0.
        for (int i = 0; i < 5; ++i)
        {
            SFrondColumn& c = m_aColumns[i];
            for (int k = 0; k < 3; ++k)
            {
                c.m_aCurves[k] = line;
                // For column 0 the three values become 1, 1 and 1.5; for columns 1 to 4 they
                // become 0, 0 and 0.
                c.m_afValues[k] = i == 0 ? (k == 2 ? 1.5f : 1.0f) : 0.0f;
            }
            c.m_fIndependence = i == 0 ? 2.0f : 0.0f;
        }
        // Grass, fern and palm have curves of their own. The last argument is the ripple, which is
        // 1 for grass and 0 for the other two.
        Curves(m_aColumns[5], Two(0, 0.0071f, 0, 0, 0, 1, 0, 0.5f), Flat(0.2611f, 0.5798f, 0.25f, 0.5f),
               Two(0, 0.2365f, 0, 0, 0, 1, 0, 0.5f), 1.0f);
        Curves(m_aColumns[6], Flat(0, 0.2228f, 0.45f, 0.45f), Flat(0.2028f, 0.6166f, 0.45f, 0.45f),
               Flat(0, 0.1831f, 0.45f, 0.45f), 0.0f);
        Curves(m_aColumns[7], Flat(0, 0.7418f, 0.45f, 0.45f), Flat(0.2204f, 0.6215f, 0.45f, 0.45f),
               Flat(0, 0.5815f, 0.2431f, 0.45f), 0.0f);
    }
    // Besides the curves, this sets the three values and the independence to 1, so a column that
    // needs other numbers must change them after this call.
    static void Curves(SFrondColumn& c, P bend, P frequency, P amount, float fRipple)
    {
        c.m_aCurves[0] = std::move(bend);
        c.m_aCurves[1] = std::move(frequency);
        c.m_aCurves[2] = std::move(amount);
        for (float& f : c.m_afValues)
            f = 1.0f;
        c.m_fIndependence = 1.0f;
        c.m_fRipple = fRipple;
    }
};

// Three columns for leaf group 1, selected by description, and three variants of the second group:
// plain, with fruit and with flowers.
struct SLeafTable
{
    SLeafColumn m_aGroup1[3];
    SLeafColumn m_group2, m_fruit, m_flowers;
    SLeafTable()
    {
        // This bend and the frequency below serve descriptions 0 and 1 unchanged. Description 2
        // has its own bend and reuses only the tangents and weights of the frequency, with the end
        // height lowered from 0.2131 to 0.1824.
        const P bend = Two(0, 0.6787f, 1, 0.0084f, 0.528f, 0.9997f, 0.0239f, 0.7438f);
        const P frequency = Two(0.0273f, 0.2131f, 0.9994f, 0.0341f, 0.2571f, 0.9997f, 0.0248f, 0.3532f);
        Group(m_aGroup1[0], bend, frequency, Flat(0, 0.9161f, 0.45f, 0.6387f),
              Two(0.0886f, 0.7474f, 1, 0, 0.05f, 0.9999f, 0.0125f, 0.3502f),
              Two(0, 0.2248f, 1, 0, 0.1287f, 0.9998f, 0.0187f, 0.7088f), 3.0f);
        Group(m_aGroup1[1], bend, frequency, Flat(0, 0.7221f, 0.45f, 0.6387f),
              Two(0.1456f, 0.5372f, 1, 0, 0.05f, 0.9999f, 0.0125f, 0.3502f),
              Two(0, 0.141f, 0.9996f, 0.029f, 0.1521f, 0.9998f, 0.0187f, 0.7088f), 3.0f);
        Group(m_aGroup1[2], Two(0, 0.5288f, 0.9998f, 0.0209f, 0.4232f, 0.9997f, 0.0239f, 0.7438f), Like(frequency, 0.0273f, 0.1824f),
              P{{0, 0, 0.9999f, 0.0166f, 0.2657f}, {0.5554f, 0.3447f, 0.9997f, 0.0236f, 0.187f}, {1, 0.2618f, 0.9992f, 0.0412f, 0.3213f}},
              Two(0.1237f, 0.5503f, 1, 0, 0.0937f, 0.9999f, 0.0125f, 0.3502f),
              Two(0, 0.1234f, 0.999f, 0.045f, 0.1959f, 0.9998f, 0.0187f, 0.7088f), 5.0f);
        const P ramp = Flat(0, 1, 0, 0.5f);
        const P halfRamp = Flat(0.5f, 1, 0.25f, 0.5f);
        // Has the heights of Swell, 0 to 1 to 0.75, but a start weight of 0.05 instead of 0.25, so
        // the two are not interchangeable.
        const P rise = P{{0, 0, 1, 0, 0.05f}, {0.5f, 1, 1, 0, 0.25f}, {1, 0.75f, 1, 0, 0.25f}};
        // The bend is 1 at both ends with flat tangents. No Values call follows, so this group
        // keeps the header's initial value of 1 in all five slots.
        Group(m_group2, Flat(1, 1, 0, 0), halfRamp, ramp, halfRamp, rise, 2.0f);
        Group(m_fruit, ramp, ramp, ramp, halfRamp, rise, 2.0f);
        // Sets the two flutter values to 0, so the fruit group's flutter curves are present but
        // paired with zero.
        Values(m_fruit, 0.1f, 3.0f, 1.0f, 0.0f, 0.0f);
        Group(m_flowers, ramp, halfRamp, ramp, halfRamp, rise, 2.0f);
        Values(m_flowers, 0.1f, 0.75f, 1.0f, 1.0f, 0.5f);
    }
    // Leaves m_afValues alone, so a column keeps the value 1 in each slot unless Values is called
    // for it as well.
    static void Group(SLeafColumn& c, P bend, P frequency, P amount, P flutterFrequency, P flutter, float fIndependence)
    {
        c.m_aCurves[0] = std::move(bend);
        c.m_aCurves[1] = std::move(frequency);
        c.m_aCurves[2] = std::move(amount);
        c.m_aCurves[3] = std::move(flutterFrequency);
        c.m_aCurves[4] = std::move(flutter);
        c.m_fIndependence = fIndependence;
    }
    // The numbers follow the curve order: bend, turbulence frequency, turbulence amount, flutter
    // frequency, flutter amount.
    static void Values(SLeafColumn& c, float a, float b, float d, float e, float f)
    {
        const float af[5] = {a, b, d, e, f};
        for (int i = 0; i < 5; ++i)
            c.m_afValues[i] = af[i];
    }
};

const SLeafTable& LeafTable()
{
    static const SLeafTable table;
    return table;
}

}  // namespace

// A const at namespace scope would be private to this source file; the extern declaration in the
// included header is what lets other files link to it. Unlike the tables it is not built on first
// use, so static initialisers elsewhere cannot count on it being ready. Its height is 0 at x = 0
// and x = 0.25 and reaches 1 at x = 1.
const FanCurve kLegacyBranchWeight = {{0, 0, 0, 0, 0}, {0.25f, 0, 1, 0.02f, 0.19f}, {1, 1, 1, 0.75f, 0.25f}};

const FanCurve& Shape(char cShape)
{
    const SShapes& s = Shapes();
    if (cShape == '4')
        return s.m_k4;
    // The range test guards the array index; 'C' yields slot 2, while a lower-case 'c' fails it
    // and falls through.
    if (cShape >= 'A' && cShape <= 'S')
        return s.m_aShapes[cShape - 'A'];
    // Serves '6' and also any character not matched above, so an unknown letter yields a usable
    // curve rather than an error.
    return s.m_k6;
}

const SBranchColumn& BranchColumn(int nModel)
{
    // Must precede ColumnOf, which would otherwise send the palm to the defaults.
    if (nModel == WIND_WIZARD_PALM)
        return BranchTable().m_palmTrunk;
    return BranchTable().m_aColumns[ColumnOf(nModel)];
}

SBranchColumn PalmBranchColumn(const bool abFrondLevel[5])
{
    // Returned by value because the result depends on the caller's flags; the caller owns it and
    // may change it without affecting the shared trunk column.
    return SBranchTable::Palm(abFrondLevel);
}

const SFrondColumn& FrondColumn(int nModel)
{
    static const SFrondTable table;
    // The palm is redirected to column 7 here because ColumnOf would give 0. kDefaults and unknown
    // choices do give 0.
    return table.m_aColumns[nModel == WIND_WIZARD_PALM ? 7 : ColumnOf(nModel)];
}

const SLeafColumn& LeafColumn(int nDescription)
{
    // Descriptions outside 0 to 2 use entry 0, which also makes kDefaults (-1) work without a case
    // of its own.
    return LeafTable().m_aGroup1[nDescription >= 0 && nDescription <= 2 ? nDescription : 0];
}

const SLeafColumn& SecondLeafGroup()
{
    return LeafTable().m_group2;
}

const SLeafColumn& FruitLeafGroup()
{
    return LeafTable().m_fruit;
}

const SLeafColumn& FlowerLeafGroup()
{
    return LeafTable().m_flowers;
}

// ---- Legacy ----

float LegacyTerm(ELegacyTerm eTerm, const SLegacyMeasures& m)
{
    // Returns only the factor, not the product with the cell's k. LEGACY_SKIP falls into the
    // default and gives 1 just like LEGACY_ONE, so a caller has to test for a skipped cell itself.
    switch (eTerm)
    {
    // The clamp keeps a negative height from producing NaN: a height of -4 gives 0, and 16 gives
    // 4.
    case LEGACY_SQRT_HT: return std::sqrt(std::max(0.0f, m.m_fHeight));
    case LEGACY_M7_R: return m.m_fM7 * m.m_fRatio;
    case LEGACY_M7: return m.m_fM7;
    case LEGACY_M8: return m.m_fM8;
    // Averages the ratio with 1, which halves its influence. With m8 = 2 and a ratio of 0.5 the
    // factor is 2 * 1.5 / 2 = 1.5, and a ratio of 1 leaves m8 unchanged.
    case LEGACY_M8_R1: return m.m_fM8 * (m.m_fRatio + 1.0f) / 2.0f;
    case LEGACY_M9: return m.m_fM9;
    default: return 1.0f;
    }
}

const std::vector<SLegacyRow>& LegacyRows()
{
    // The lambda runs once, on the first call, and its result is kept. Row order is part of the
    // data, since the rows are meant to be written in sequence.
    static const std::vector<SLegacyRow> rows = [] {
        // Pointers into the static shape table, so cells share the curves instead of copying them
        // and nobody may free them.
        const FanCurve *A = &Shape('A'), *B = &Shape('B'), *E = &Shape('E'), *F = &Shape('F'), *H = &Shape('H'),
                       *I = &Shape('I'), *J = &Shape('J'), *K = &Shape('K'), *L = &Shape('L'), *k4 = &Shape('4'),
                       *k6 = &Shape('6');
        // A default cell carries LEGACY_SKIP, which differs from V(0): the first leaves the
        // property as it is, the second writes 0.
        const SLegacyCell skip;
        auto V = [](float k) { return SLegacyCell{LEGACY_ONE, k, nullptr, false}; };
        // The constant is scaled by a model measure and a shape goes with it. For the tall pine,
        // C(S, 0.45f, A) at a height of 16 stands for 0.45 * 4 = 1.8 with shape 'A'.
        auto C = [](ELegacyTerm t, float k, const FanCurve* s) { return SLegacyCell{t, k, s, false}; };
        // Also asks for the curve property to be switched on before it is written. The shape may
        // be null, as in the turbulence rows, and then only the value is given.
        auto On = [](float k, const FanCurve* s) { return SLegacyCell{LEGACY_ONE, k, s, true}; };
        auto Same = [](SLegacyCell c) {
            // The target here is a placeholder, because the row type needs one; Row replaces it,
            // so Same is used together with Row.
            SLegacyRow r{LT_SCALARS, {}};
            for (SLegacyCell& x : r.m_aCells)
                x = c;
            return r;
        };
        // Takes the row by value, sets its target and returns it, which lets rows with seven equal
        // cells sit in the list beside those written out in full.
        auto Row = [](ELegacyTarget t, SLegacyRow r) {
            r.m_eTarget = t;
            return r;
        };
        const ELegacyTerm S = LEGACY_SQRT_HT;
        // Columns: shade tree, tall pine, ornamental, palm, bush, grass, fern.
        return std::vector<SLegacyRow>{
            {LT_STRENGTH_RESPONSE, {V(14), V(6), V(8), V(10), V(6), V(4), V(10)}},
            {LT_DIRECTION_RESPONSE, {V(14), V(6), V(6), V(6), V(6), V(4), V(6)}},
            Row(LT_SCALARS, Same(V(1))),
            {LT_ANCHOR_OFFSET, {skip, skip, skip, V(-0.25f), skip, skip, V(0.5f)}},
            {LT_ANCHOR_SCALE, {skip, skip, skip, V(1.15f), skip, skip, V(1.15f)}},
            {LT_GLOBAL_ENABLED, {V(1), V(1), V(1), V(1), V(1), V(0), V(1)}},
            Row(LT_GLOBAL_PRESERVE, Same(V(1))),
            {LT_GLOBAL_EXPONENT, {V(1.5f), V(1.75f), V(1.25f), V(1.5f), V(2), V(1.65f), V(1.5f)}},
            {LT_GLOBAL_DISTANCE, {C(S, 0.25f, A), C(S, 0.45f, A), C(S, 0.25f, A), C(S, 0.1f, k6), C(S, 0.25f, A),
                                  C(LEGACY_ONE, 0, A), C(S, 0.06f, k6)}},
            {LT_GLOBAL_FREQUENCY, {C(LEGACY_ONE, 0.75f, B), C(LEGACY_ONE, 0.6f, B), C(LEGACY_ONE, 0.75f, B),
                                   C(LEGACY_ONE, 1.25f, B), C(LEGACY_ONE, 0.75f, B), C(LEGACY_ONE, 0, B),
                                   C(LEGACY_ONE, 1.25f, B)}},
            {LT_GLOBAL_ADHERENCE, {C(LEGACY_ONE, 0.2f, E), C(LEGACY_ONE, 0.075f, E), C(LEGACY_ONE, 0.1f, E),
                                   C(LEGACY_ONE, 0.1f, E), C(LEGACY_ONE, 0.2f, E), C(LEGACY_ONE, 0.15f, E),
                                   C(LEGACY_ONE, 0.1f, E)}},
            {LT_L1_STYLE, {V(1), V(1), V(1), V(3), V(1), V(2), V(3)}},
            {LT_L1_DISTANCE, {C(LEGACY_M7_R, 0.55f, A), C(LEGACY_M9, 0.55f, A), C(LEGACY_M8_R1, 1.25f, A),
                              C(LEGACY_M8, 0.75f, H), C(LEGACY_M7, 0.03f, A), C(LEGACY_M8, 0.1f, L), C(LEGACY_M8, 0.75f, H)}},
            {LT_L1_FREQUENCY, {C(LEGACY_ONE, 1.5f, B), C(LEGACY_ONE, 1.75f, B), C(LEGACY_ONE, 1.75f, B),
                               C(LEGACY_ONE, 2.5f, I), C(LEGACY_ONE, 1.5f, B), C(LEGACY_ONE, 7, k4), C(LEGACY_ONE, 3, I)}},
            {LT_L1_WHIP, {skip, skip, skip, On(0.3f, F), skip, On(0.3f, F), On(0.3f, F)}},
            {LT_L1_TURBULENCE, {skip, skip, skip, On(0.7f, nullptr), skip, On(0.7f, nullptr), On(0.7f, nullptr)}},
            // The fern's value follows the leaf description (the driver replaces it).
            {LT_L1_ADHERENCE, {C(LEGACY_ONE, 0.1f, E), C(LEGACY_ONE, 0.1f, E), C(LEGACY_ONE, 0.1f, E),
                               C(LEGACY_ONE, 0.3f, E), C(LEGACY_ONE, 0.1f, E), C(LEGACY_ONE, 0.45f, E),
                               C(LEGACY_ONE, 0.15f, E)}},
            Row(LT_L1_SWAY, Same(V(1))),
            {LT_L2_STYLE, {V(1), V(1), V(1), V(2), V(1), V(0), V(2)}},
            {LT_L2_DISTANCE, {C(LEGACY_M7_R, 0.25f, A), C(LEGACY_M9, 0.25f, A), C(LEGACY_M8_R1, 0.75f, A),
                              C(LEGACY_M8, 0.125f, J), C(LEGACY_M7, 0.25f, A), C(LEGACY_M8, 0.25f, A),
                              C(LEGACY_M8, 0.125f, J)}},
            {LT_L2_FREQUENCY, {C(LEGACY_ONE, 2, B), C(LEGACY_ONE, 2.25f, B), C(LEGACY_ONE, 2.35f, B), C(LEGACY_ONE, 5, K),
                               C(LEGACY_ONE, 2, B), C(LEGACY_ONE, 2.35f, B), C(LEGACY_ONE, 5, K)}},
            {LT_L2_TURBULENCE, {skip, skip, skip, On(0.3f, nullptr), skip, skip, On(0.3f, nullptr)}},
            {LT_L2_ADHERENCE, {C(LEGACY_ONE, 0, E), C(LEGACY_ONE, 0, E), C(LEGACY_ONE, 0, E), C(LEGACY_ONE, 0.2f, E),
                               C(LEGACY_ONE, 0, E), C(LEGACY_ONE, 0, E), C(LEGACY_ONE, 0.2f, E)}},
            {LT_L2_WHIP, {skip, skip, skip, On(0.4f, F), skip, skip, On(0.4f, F)}},
            Row(LT_L2_SWAY, Same(V(1))),
            {LT_FROND_STYLE, {V(0), V(0), V(0), V(1), V(0), V(0), V(1)}},
        };
    }();
    return rows;
}

int LegacyStyleOf(int nModel)
{
    // Indexed directly by model choice, in the same order as the cells of LegacyRows; choices 3, 5
    // and 6 (palm, grass, fern) get STYLE_PALM.
    static const int kStyles[7] = {CFan::STYLE_BEST, CFan::STYLE_BEST, CFan::STYLE_BEST, CFan::STYLE_PALM,
                                   CFan::STYLE_BEST, CFan::STYLE_PALM, CFan::STYLE_PALM};
    // The bounds test comes before the lookup, so -1 or 7 yields STYLE_BEST instead of reading
    // outside the array.
    return nModel >= 0 && nModel < 7 ? kStyles[nModel] : CFan::STYLE_BEST;
}

const SLegacyLeafRow* LegacyLeafRows(int nVariant)
{
    // The first index is the variant and the second the fixed row order given in the header, so
    // rows cannot be rearranged freely. The ninth entry has a null shape because it is a value
    // only, and it must not be dereferenced.
    static const SLegacyLeafRow rows[3][9] = {
        {{0.15f, LF_SZ_D, &Shape('C')}, {5, LF_E, &Shape('D')}, {12, LF_C, &Shape('C')}, {6, LF_C, &Shape('C')},
         {3, LF_B, &Shape('D')}, {0.25f, LF_ONE, &Shape('E')}, {20, LF_ONE, &Shape('C')}, {2, LF_ONE, &Shape('D')},
         {0.05f, LF_ONE, nullptr}},
        {{0.02f, LF_SZ_D, &Shape('C')}, {20, LF_C, &Shape('D')}, {20, LF_B, &Shape('C')}, {20, LF_B, &Shape('C')},
         {4, LF_C, &Shape('D')}, {0.75f, LF_ONE, &Shape('E')}, {10, LF_ONE, &Shape('C')}, {0.3f, LF_ONE, &Shape('D')},
         {1, LF_ONE, nullptr}},
        {{0.015f, LF_SZ, &Shape('N')}, {12, LF_ONE, &Shape('O')}, {2.5f, LF_ONE, &Shape('P')}, {5, LF_ONE, &Shape('P')},
         {10, LF_ONE, &Shape('6')}, {0.35f, LF_ONE, &Shape('6')}, {20, LF_ONE, &Shape('N')}, {6, LF_ONE, &Shape('6')},
         {0.1f, LF_ONE, nullptr}},
    };
    // Returns a pointer to the first of nine rows with no end marker, so a loop must stop after
    // nine. An unknown variant gets the rows of variant 0.
    return rows[nVariant >= 0 && nVariant < 3 ? nVariant : 0];
}

SLegacyLeafFactors LegacyLeafFactors(int nVariant, int nDescription)
{
    // d, e, c, b by description 0-4; any other description: all 1.
    static const SLegacyLeafFactors kGroups[5] = {
        {0.5f, 0.75f, 1, 1}, {1, 0.55f, 1.5f, 0.75f}, {0.25f, 0.75f, 0.65f, 0.75f}, {1, 0.55f, 1.5f, 0.75f},
        {1, 0.55f, 1.5f, 0.75f}};
    // d, c, b of individually modelled leaves (e unused).
    static const SLegacyLeafFactors kIndividual[5] = {
        {0.33f, 1, 1, 1}, {0.5f, 1, 0.5f, 1}, {0.25f, 1, 0.75f, 0.65f}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // Runs before the arrays are indexed. Grass takes factors of 1 because its rows scale by the
    // leaf size or by nothing, not by d, e, c or b.
    if (nDescription < 0 || nDescription > 4 || nVariant == LEAF_GRASS)
        return SLegacyLeafFactors();
    // Any variant other than LEAF_INDIVIDUAL that gets this far uses the group factors, which
    // agrees with LegacyLeafRows falling back to variant 0.
    return nVariant == LEAF_INDIVIDUAL ? kIndividual[nDescription] : kGroups[nDescription];
}

float LegacyLeafTerm(ELegacyLeafFactor eFactor, const SLegacyLeafFactors& f, float fSize)
{
    // Gives the factor without the row's k. For LF_SZ_D, a size of 2 with the group factors of
    // description 2 (d = 0.25) gives 0.5, while LF_SZ gives 2. LF_ONE has no case and takes the
    // default of 1.
    switch (eFactor)
    {
    case LF_SZ_D: return fSize * f.d;
    case LF_SZ: return fSize;
    case LF_E: return f.e;
    case LF_C: return f.c;
    case LF_B: return f.b;
    default: return 1.0f;
    }
}

}  // namespace FanPresetTables
