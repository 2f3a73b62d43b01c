#include "dadedor/exporters/TreeGeometryExporter.h"

#include <algorithm>
#include <map>
#include <vector>

// Defined in BuiltInExporters.cpp: makes the built-in exporters (once), which register themselves.
void EnsureBuiltInExporters();

namespace
{
using ExporterMap = std::map<std::string, CTreeGeometryExporter*>;

// Made on first use and never freed, so exporters may unregister at any point of program exit.
ExporterMap& Registry(bool bGame)
{
    static ExporterMap* s_pPlain = new ExporterMap;
    static ExporterMap* s_pGame = new ExporterMap;
    return bGame ? *s_pGame : *s_pPlain;
}

ExporterMap& ReadyRegistry(bool bGame)
{
    EnsureBuiltInExporters();
    return Registry(bGame);
}

CTreeGeometryExporter* Find(bool bGame, const std::string& path)
{
    const ExporterMap& map = ReadyRegistry(bGame);
    const auto it = map.find(GetExporterKey(path));
    return it == map.end() ? nullptr : it->second;
}
}  // namespace

void RegisterExporter(CTreeGeometryExporter* pExporter, const std::string& extension)
{
    if (pExporter == nullptr)
        return;
    Registry(pExporter->IsGameExporter())[extension] = pExporter;
}

void UnregisterExporter(CTreeGeometryExporter* pExporter, const std::string& extension)
{
    if (pExporter == nullptr)
        return;
    // Only the entry that names this exporter, in either registry: a destructor asks a base class
    // whether it is a game exporter, and another exporter may hold the extension now.
    for (bool bGame : {false, true})
    {
        ExporterMap& map = Registry(bGame);
        const auto it = map.find(extension);
        if (it != map.end() && it->second == pExporter)
            map.erase(it);
    }
}

std::string GetExporterKey(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string key = path.substr(dot + 1);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

CTreeGeometryExporter* FindExporter(const std::string& path)
{
    return Find(false, path);
}

CTreeGeometryExporter* FindGameExporter(const std::string& path)
{
    return Find(true, path);
}

std::string GetExporterFileFilter(bool bGame, bool bEngineFile)
{
    std::vector<std::string> entries;
    for (const auto& entry : ReadyRegistry(bGame))
        entries.push_back(entry.second->GetName() + " (*." + entry.second->GetExtension() + ")");
    if (!bGame && bEngineFile)
        entries.push_back("Sylvaform Engine (*.vxe)");
    std::sort(entries.begin(), entries.end());
    std::string filter;
    for (const std::string& entry : entries)
    {
        if (!filter.empty())
            filter += ";;";
        filter += entry.substr(std::min(entry.find_first_not_of(' '), entry.size()));
    }
    return filter;
}

std::string GetGameExporterNames()
{
    std::vector<std::string> names;
    for (const auto& entry : ReadyRegistry(true))
        names.push_back(entry.second->GetName());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
    {
        if (!text.empty())
            text += ";";
        text += name;
    }
    return text;
}
