#include "dadedor/shell/ShellText.h"

#include <cmath>

#include "lumcommon_source/LumNumberText.h"

namespace {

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
        while (nStart > 0 && ((text[nStart - 1] >= '0' && text[nStart - 1] <= '9') || text[nStart - 1] == '.'))
            --nStart;
        double dValue = 0.0;
        if (nStart < nAt)
            dValue = LumToDouble(std::string_view(text).substr(nStart, nAt - nStart));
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
        if (id.find("generator") == std::string::npos)
            id += "_generator";
        break;
    }
    if (!group.empty())
        id += "#" + LowerWithUnderscores(group);
    return id;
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
