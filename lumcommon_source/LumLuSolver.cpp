// Crout's LU decomposition with partial pivoting and implicit row scaling, and the matching
// forward and back substitution (as in Press et al., Numerical Recipes, ludcmp/lubksb).
#include "lumcommon_source/LumLuSolver.h"

#include <cmath>

#include "lumcommon_source/LumAssert.h"

namespace {

// A pivot no larger than this fraction of its row's largest original element is rounding
// noise: the matrix is singular. Exactly singular float matrices leave pivots of about 1e-13
// or less; a matrix that is not singular to float precision leaves far larger ones.
constexpr double kSingularPivot = 1e-10;

}  // namespace

int LuDecompose(LumLuArray a, int n, int* pnPivots, double& dParity)
{
    LUM_ASSERT(n >= 1 && n <= kLumLuMaxSize);
    double adScale[kLumLuMaxSize + 1] = {};
    dParity = 1.0;
    for (int i = 1; i <= n; ++i)
    {
        double dBig = 0.0;
        for (int j = 1; j <= n; ++j)
            dBig = std::fmax(dBig, std::fabs(a[i][j]));
        if (!(dBig > 0.0) || !std::isfinite(dBig))
            return 1;
        adScale[i] = 1.0 / dBig;
    }

    for (int j = 1; j <= n; ++j)
    {
        for (int i = 1; i < j; ++i)
        {
            double dSum = a[i][j];
            for (int k = 1; k < i; ++k)
                dSum -= a[i][k] * a[k][j];
            a[i][j] = dSum;
        }
        double dBig = 0.0;
        int nPivot = j;
        for (int i = j; i <= n; ++i)
        {
            double dSum = a[i][j];
            for (int k = 1; k < j; ++k)
                dSum -= a[i][k] * a[k][j];
            a[i][j] = dSum;
            const double dCandidate = adScale[i] * std::fabs(dSum);
            if (dCandidate >= dBig)  // of equal candidates the later row wins
            {
                dBig = dCandidate;
                nPivot = i;
            }
        }
        if (nPivot != j)
        {
            for (int k = 1; k <= n; ++k)
            {
                const double dTemp = a[nPivot][k];
                a[nPivot][k] = a[j][k];
                a[j][k] = dTemp;
            }
            dParity = -dParity;
            adScale[nPivot] = adScale[j];
        }
        pnPivots[j] = nPivot;
        // Replacing a zero pivot by a tiny number would turn a singular matrix into a huge or
        // non-finite "inverse" reported as success.
        if (!(dBig > kSingularPivot))
            return 1;
        if (j != n)
        {
            const double dInverse = 1.0 / a[j][j];
            for (int i = j + 1; i <= n; ++i)
                a[i][j] *= dInverse;
        }
    }
    return 0;
}

void LuBackSubstitute(const LumLuArray a, int n, const int* pnPivots, double* pdB)
{
    int nFirst = 0;  // first row whose right-hand side value was not 0
    for (int i = 1; i <= n; ++i)
    {
        const int nPivot = pnPivots[i];
        double dSum = pdB[nPivot];
        pdB[nPivot] = pdB[i];
        if (nFirst != 0)
        {
            for (int j = nFirst; j < i; ++j)
                dSum -= a[i][j] * pdB[j];
        }
        else if (dSum != 0.0)
        {
            nFirst = i;
        }
        pdB[i] = dSum;
    }
    for (int i = n; i >= 1; --i)
    {
        double dSum = pdB[i];
        for (int j = i + 1; j <= n; ++j)
            dSum -= a[i][j] * pdB[j];
        pdB[i] = dSum / a[i][i];
    }
}
