#pragma once
// The factory of the generation algorithms, by mode (the values of "Generation:Mode").
class CGenerationAlgorithm;
class CGenerator;

// A new algorithm of the mode for the generator, owned by the caller; null for a mode without
// an algorithm (the generator then places nothing in that mode).
CGenerationAlgorithm* CreateGenerationAlgorithm(int nMode, CGenerator* pGenerator);
