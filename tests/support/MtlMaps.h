#pragma once
// What readers take from a Wavefront material library: each map line's key, options and file
// name (the text after the options, to the end of the line, blanks included), and the texture
// file names that assimp lists for an OBJ file.
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

struct SMtlMapLine
{
    std::string material;  // the "newmtl" name above the line
    std::string key;       // "map_Kd", "bump", ...
    std::vector<std::string> options;
    std::string file;
};

// Map lines of the library, in file order. An option's arguments are taken by the option's
// argument count; a line whose options run to its end has an empty file name.
inline std::vector<SMtlMapLine> ParseMtlMaps(const std::string& text)
{
    static const struct
    {
        const char* name;
        int arguments;
    } s_aOptions[] = {{"-bm", 1},    {"-blendu", 1}, {"-blendv", 1}, {"-boost", 1}, {"-cc", 1},
                      {"-clamp", 1}, {"-imfchan", 1}, {"-texres", 1}, {"-type", 1},  {"-mm", 2},
                      {"-o", 3},     {"-s", 3},       {"-t", 3}};
    std::vector<SMtlMapLine> maps;
    std::istringstream lines(text);
    std::string line, material;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "newmtl")
        {
            fields >> material;
            continue;
        }
        if (key.compare(0, 4, "map_") != 0 && key != "bump" && key != "disp" && key != "decal" && key != "refl")
            continue;
        SMtlMapLine map;
        map.material = material;
        map.key = key;
        for (;;)
        {
            fields >> std::ws;
            if (fields.peek() != '-')
                break;
            std::string option;
            fields >> option;
            int nArguments = -1;
            for (const auto& known : s_aOptions)
                if (option == known.name)
                    nArguments = known.arguments;
            if (nArguments < 0)
            {
                // Not an option: the file name starts here.
                fields.seekg(-static_cast<std::streamoff>(option.size()), std::ios::cur);
                break;
            }
            map.options.push_back(option);
            for (int i = 0; i < nArguments; ++i)
            {
                std::string argument;
                fields >> argument;
                map.options.push_back(argument);
            }
        }
        std::getline(fields, map.file);
        while (!map.file.empty() && (map.file.back() == ' ' || map.file.back() == '\t' || map.file.back() == '\r'))
            map.file.pop_back();
        maps.push_back(map);
    }
    return maps;
}

// The "Texture Refs" of `assimp info` for the file: every texture name its materials hold.
inline std::vector<std::string> AssimpTextureRefs(const std::string& path)
{
    std::string out;
    RunTool({"assimp", "info", path}, out);
    std::vector<std::string> refs;
    const size_t at = out.find("Texture Refs:");
    if (at == std::string::npos)
        return refs;
    std::istringstream lines(out.substr(at));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line))
    {
        const size_t open = line.find('\'');
        const size_t close = line.rfind('\'');
        if (open == std::string::npos || close <= open)
            break;
        refs.push_back(line.substr(open + 1, close - open - 1));
    }
    return refs;
}
