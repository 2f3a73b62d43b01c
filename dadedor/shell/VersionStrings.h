#pragma once
// The program's version texts: the version "8.4.0", the edition and the product text
// "Dadedor v8.4.0 (<edition>)" shown by the window.
#include <string>

inline constexpr int kVersionMajor = 8;
inline constexpr int kVersionMinor = 4;
inline constexpr int kVersionPatch = 0;

void BuildVersionStrings(std::string& versionOut, std::string& productOut, std::string& editionOut);
