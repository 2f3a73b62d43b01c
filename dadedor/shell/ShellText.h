#pragma once
// Text rules of the shell that need no window: the style sheet's pixel scaling and the ids of
// the documentation pages.
#include <string>

// Every length in pixels scaled for the display: first " :" and ": " become ":", then each
// "px" gets the number in front of it (the longest run of digits and '.' just before it,
// empty counting as 0) replaced by int(number x fScale + 0.25).
std::string ScaleStyleSheetPixels(const std::string& sheet, float fScale);

// The kinds of object with a help page of their own.
enum class EHelpObjectKind
{
    CollisionObject,
    ForceObject,
    TreeWindow,
    WindFan,
    Light,
    Other,  // generators and everything else: the page follows the type name
};

// The page id of an object's help: a fixed id per kind; for Other the type name in lower
// case with blanks as '_', followed by "_generator" unless it holds "generator" already.
// A non-empty group adds "#" and the group in lower case with blanks as '_'.
std::string ContextHelpPageId(EHelpObjectKind eKind, const std::string& typeName, const std::string& group);

// The text with every occurrence of cFrom replaced by cTo.
std::string ReplaceCharacter(const std::string& text, char cFrom, char cTo);
