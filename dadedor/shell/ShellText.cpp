/*
 * Rewrites and takes apart short texts with plain string searches, keeping no state between calls.
 * The style sheet functions walk the text with a position that moves past each replacement, so a
 * pass does not scan what it has just inserted. A help id takes two steps: one function builds it
 * from an object's kind, type name and group, another maps it to a manual page. The file name
 * functions rest on one split at the last separator, which takes '/' and '\' alike on every
 * platform.
 */
#include "dadedor/shell/ShellText.h"

#include <cmath>

#include "lumcommon_source/LumNumberText.h"

namespace {

// from must not be empty, or the search would go on matching without end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    size_t nAt = 0;
    while ((nAt = text.find(from, nAt)) != std::string::npos)
    {
        text.replace(nAt, from.size(), to);
        nAt += to.size();
    }
    return text;
}

std::string LowerWithUnderscores(const std::string& text)
{
    // Only ASCII letters are lowered; other bytes, such as those of UTF-8 sequences, pass through
    // unchanged.
    std::string out = text;
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == ' ')
            c = '_';
    }
    return out;
}

} // namespace

std::string ScaleStyleSheetPixels(const std::string& sheet, float fScale)
{
    std::string text = ReplaceAll(ReplaceAll(sheet, " :", ":"), ": ", ":");
    size_t nAt = 0;
    while ((nAt = text.find("px", nAt)) != std::string::npos)
    {
        size_t nStart = nAt;
        // A minus sign is not part of the run and stays in place, so "-5px" at scale 1.5 becomes
        // "-7px".
        while (nStart > 0 && ((text[nStart - 1] >= '0' && text[nStart - 1] <= '9') || text[nStart - 1] == '.'))
            --nStart;
        double dValue = 0.0;
        if (nStart < nAt)
            dValue = LumToDouble(std::string_view(text).substr(nStart, nAt - nStart));
        // Adding 0.25 rounds up only from a fraction of .75: 5 at scale 1.5 gives 7.75 and so 7,
        // while 1 at scale 1.75 gives 2.
        const long nScaled = static_cast<long>(std::floor(dValue * fScale + 0.25));
        const std::string number = std::to_string(nScaled);
        text.replace(nStart, nAt - nStart, number);
        nAt = nStart + number.size() + 2;
    }
    return text;
}

std::string ContextHelpPageId(EHelpObjectKind eKind, const std::string& typeName, const std::string& group)
{
    std::string id;
    switch (eKind)
    {
    case EHelpObjectKind::CollisionObject:
        id = "collision_object";
        break;
    case EHelpObjectKind::ForceObject:
        id = "force_object";
        break;
    case EHelpObjectKind::TreeWindow:
        id = "tree_window";
        break;
    case EHelpObjectKind::WindFan:
        id = "fanvfx";
        break;
    case EHelpObjectKind::Light:
        id = "light";
        break;
    case EHelpObjectKind::Other:
        id = LowerWithUnderscores(typeName);
        // The search runs on the lowered text, so "Leaf Generator" gives "leaf_generator" and
        // "Leaf Mesh" gives "leaf_mesh_generator".
        if (id.find("generator") == std::string::npos)
            id += "_generator";
        break;
    }
    if (!group.empty())
        id += "#" + LowerWithUnderscores(group);
    return id;
}

std::string ManualPageOfHelpId(const std::string& pageId)
{
    // Without a '#' find returns npos and substr takes the whole id. An id that is only a group,
    // such as "#size", leaves an empty page and leads to the contents.
    const std::string page = pageId.substr(0, pageId.find('#'));
    if (page.empty() || page == "start")
        return "index.html";
    if (page == "tree_window")
        return "window.html#tree_window";
    return "generators.html#" + page;
}

std::string ReplaceCharacter(const std::string& text, char cFrom, char cTo)
{
    std::string out = text;
    for (char& c : out)
    {
        if (c == cFrom)
            c = cTo;
    }
    return out;
}

std::string ResolveStyleSheetUrls(const std::string& sheet, const std::string& folder)
{
    std::string text = sheet;
    size_t nAt = 0;
    while ((nAt = text.find("url(", nAt)) != std::string::npos)
    {
        size_t nStart = nAt + 4;
        while (nStart < text.size() && (text[nStart] == ' ' || text[nStart] == '"' || text[nStart] == '\''))
            ++nStart;
        const size_t nEnd = text.find_first_of(")\"' ", nStart);
        // An address that never ends stops the walk and leaves the rest of the sheet as it is.
        if (nEnd == std::string::npos)
            break;
        const std::string address = text.substr(nStart, nEnd - nStart);
        const bool bScheme = address.find(':') != std::string::npos;
        if (!address.empty() && address[0] != '/' && !bScheme)
        {
            // With the folder "/opt/ui", url("img/a.png") becomes url("/opt/ui/img/a.png"); the
            // quotes stay because only the address between them is replaced.
            const std::string absolute = folder + "/" + address;
            text.replace(nStart, address.size(), absolute);
            nAt = nStart + absolute.size();
        }
        else
        {
            nAt = nEnd;
        }
    }
    return text;
}

std::string LastPathComponent(const std::string& path)
{
    const size_t nSlash = path.find_last_of("/\\");
    return nSlash == std::string::npos ? path : path.substr(nSlash + 1);
}

std::string FolderPart(const std::string& path)
{
    const size_t nSlash = path.find_last_of("/\\");
    return nSlash == std::string::npos ? std::string() : path.substr(0, nSlash + 1);
}

bool IsAutosaveCopyName(const std::string& path)
{
    const std::string name = LastPathComponent(path);
    return !name.empty() && name[0] == '~';
}

std::string AutosaveCopyName(const std::string& modelFile)
{
    // Only the last extension goes: "/trees/oak.v1.vfm" gives "/trees/~oak.v1.vbk", a name that
    // IsAutosaveCopyName recognises.
    const std::string name = LastPathComponent(modelFile);
    const size_t nDot = name.rfind('.');
    return FolderPart(modelFile) + "~" + (nDot == std::string::npos ? name : name.substr(0, nDot)) + ".vbk";
}

std::string AppendMissingExtension(const std::string& path, const std::string& extension)
{
    const std::string name = LastPathComponent(path);
    const size_t nDot = name.rfind('.');
    if (nDot == std::string::npos || nDot + 1 == name.size())
        return path + extension;
    return path;
}

std::string FilterEntryExtension(const std::string& entry)
{
    const size_t nOpen = entry.find('(');
    if (nOpen == std::string::npos)
        return std::string();
    const size_t nClose = entry.find(')', nOpen);
    // The two characters skipped are normally "(*". This test keeps "()" from making the unsigned
    // length below wrap around, while "(*)" passes and gives an empty extension.
    if (nClose == std::string::npos || nClose < nOpen + 2)
        return std::string();
    return entry.substr(nOpen + 2, nClose - nOpen - 2);
}
