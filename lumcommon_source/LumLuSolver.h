#pragma once
// LU decomposition with partial pivoting and implicit row scaling (Crout's method), the solver
// behind the matrix inversions. Arrays are addressed from 1 to n (index 0 is unused) in a
// fixed 5 x 5 scratch array, so n is at most 4. The scratch array holds doubles so that a
// matrix of floats that is singular is told reliably from one that is merely ill-conditioned. Allocation-free; safe on any thread for
// distinct arrays.

constexpr int kLumLuMaxSize = 4;
using LumLuArray = double[kLumLuMaxSize + 1][kLumLuMaxSize + 1];

// Factors a[1..n][1..n] in place into L (below the diagonal, unit diagonal implied) and U
// (on and above it) of a row-permuted copy. pnPivots[1..n] receives the row exchanges and
// fParity +1 or -1 for an even or odd number of them.
// Returns 0 on success and 1 when the matrix is singular: a row of zeros, a non-finite row, or
// a pivot that is zero or rounding noise (at most 1e-10 of its row's largest element). After
// a return of 1 the contents of a are undefined.
int LuDecompose(LumLuArray a, int n, int* pnPivots, double& dParity);

// Solves A x = b for one right-hand side b[1..n] with the factors of LuDecompose (which must
// have returned 0); the solution replaces b.
void LuBackSubstitute(const LumLuArray a, int n, const int* pnPivots, double* pdB);
