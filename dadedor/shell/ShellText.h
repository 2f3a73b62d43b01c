#pragma once
// Text rules of the shell that need no window: the style sheet's pixel scaling and addresses,
// the ids of the documentation pages and the names of model files and their autosave copies.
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

// The page of the shipped manual (a file name of docs/manual, with an anchor) that answers a
// help page id: "" and "start" the contents page, "tree_window" the window's page, every other
// id (generators and scene objects, a group after '#' left out) its section of the generator
// reference, whose anchors are the ids.
std::string ManualPageOfHelpId(const std::string& pageId);

// The text with every occurrence of cFrom replaced by cTo.
std::string ReplaceCharacter(const std::string& text, char cFrom, char cTo);

// Relative addresses in the style sheet's url(...) entries made absolute against the folder
// (no trailing '/'), so that the sheet does not depend on the process's current folder.
// Absolute addresses, Qt resources (":...") and "scheme:" addresses stay as they are.
std::string ResolveStyleSheetUrls(const std::string& sheet, const std::string& folder);

// The text after the last '/' or '\' (all of it without one).
std::string LastPathComponent(const std::string& path);
// The folder part: the text through the last '/' or '\', separator included ("" without one).
std::string FolderPart(const std::string& path);
// True when the path's last component begins with '~' (an autosave copy).
bool IsAutosaveCopyName(const std::string& path);
// The autosave copy of a model file: its folder part, "~", its last component without the
// extension (the text before the last '.' of that component), ".vbk".
std::string AutosaveCopyName(const std::string& modelFile);
// The path with the extension appended when the last component has none (no '.' in it, or a
// '.' at its end); a '.' in a folder name does not count.
std::string AppendMissingExtension(const std::string& path, const std::string& extension);
// The extension of a file-dialog filter entry: from the second character after its first '('
// up to the first ')' after that (".fbx" of "Autodesk FBX (*.fbx)"); "" without both brackets.
std::string FilterEntryExtension(const std::string& entry);
