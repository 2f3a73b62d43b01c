#pragma once
// The program's version texts: the version "8.4.0", the edition and the product text
// "Dadedor v8.4.0 (<edition>)" shown by the window.
#include <string>

inline constexpr int kVersionMajor = 8;
inline constexpr int kVersionMinor = 4;
inline constexpr int kVersionPatch = 0;

void BuildVersionStrings(std::string& versionOut, std::string& productOut, std::string& editionOut);

// Compares two dotted versions ("8.4", "8.4.0", "10.0.1") part by part, a missing part counting
// as 0: negative when a < b, 0 when equal, positive when a > b. False in bValid when either text
// is not a dotted run of numbers.
int CompareVersions(const std::string& a, const std::string& b, bool& bValid);

// What the update check tells the user, from the running version and the server's reply (its
// first word is the newest version). bNewer says whether a newer version is offered.
struct SUpdateCheckAnswer
{
    bool m_bNewer = false;
    std::string m_sText;
    std::string m_sInformativeText;
};
SUpdateCheckAnswer AnswerUpdateReply(const std::string& running, const std::string& reply, const std::string& server);
