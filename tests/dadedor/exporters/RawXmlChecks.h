#pragma once
// Reading raw XML mesh files in the tests: the totals that must agree with other formats and
// with the summary, and the check that every list holds as many items as its element's Count.
#include <pugixml.hpp>

#include <map>
#include <sstream>
#include <string>
#include <vector>

struct SRawTotals
{
    long objects = 0;         // "Object" elements
    long objectsCount = -1;   // "Count" of "Objects"
    long points = 0;          // sum of "Points" Count
    long vertices = 0;        // sum of object "Vertices" Count
    long faces = 0;           // sum of "Triangles" and "Quads" Count
    long bones = -1;          // "Count" of "Bones", -1 without
    long boneElements = 0;
    std::vector<std::string> listErrors;  // lists whose item count differs from their Count
};

inline long CountItems(const std::string& text)
{
    std::istringstream in(text);
    long n = 0;
    std::string item;
    while (in >> item)
        ++n;
    return n;
}

// Lists under an element with "Count": one item per count (faces: 3 or 4 per count).
inline void CheckLists(const pugi::xml_node& element, SRawTotals& totals)
{
    const std::string name = element.name();
    const long nCount = element.attribute("Count").as_int(-1);
    const long nPerItem = name == "Triangles" ? 3 : (name == "Quads" ? 4 : 1);
    for (const pugi::xml_node& list : element.children())
    {
        if (list.first_child().type() == pugi::node_element || list.attribute("Count"))
            continue;  // not a list
        const long nItems = CountItems(list.text().get());
        if (nItems != nCount * nPerItem)
            totals.listErrors.push_back(name + "/" + list.name() + ": " + std::to_string(nItems) + " items, Count " +
                                        std::to_string(nCount));
    }
}

inline SRawTotals ReadRawTotals(const std::string& path)
{
    SRawTotals totals;
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
    {
        totals.listErrors.push_back("does not parse");
        return totals;
    }
    const pugi::xml_node root = document.child("SylvaformRaw");
    const pugi::xml_node objects = root.child("Objects");
    totals.objectsCount = objects.attribute("Count").as_int(-1);
    for (const pugi::xml_node& object : objects.children("Object"))
    {
        ++totals.objects;
        for (const pugi::xml_node& part : object.children())
        {
            const std::string name = part.name();
            const long nCount = part.attribute("Count").as_int(0);
            if (name == "Points")
                totals.points += nCount;
            else if (name == "Vertices")
                totals.vertices += nCount;
            else if (name == "Triangles" || name == "Quads")
                totals.faces += nCount;
            CheckLists(part, totals);
        }
    }
    for (const pugi::xml_node& mesh : root.child("Meshes").children("Mesh"))
        for (const pugi::xml_node& lod : mesh.children("LOD"))
            if (lod.child("Vertices"))
                CheckLists(lod.child("Vertices"), totals);
    if (const pugi::xml_node bones = root.child("Bones"))
    {
        totals.bones = bones.attribute("Count").as_int(-1);
        for (const pugi::xml_node& bone : bones.children("Bone"))
        {
            (void)bone;
            ++totals.boneElements;
        }
    }
    return totals;
}

// Per object name: vertices, polygons and the materials with faces, as the file has them.
struct SRawObjectCounts
{
    long vertices = 0;
    long polygons = 0;
    long drawCalls = 0;
};

inline std::map<std::string, SRawObjectCounts> ReadRawObjectCounts(const std::string& path)
{
    std::map<std::string, SRawObjectCounts> counts;
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
        return counts;
    for (const pugi::xml_node& object : document.child("SylvaformRaw").child("Objects").children("Object"))
    {
        SRawObjectCounts& c = counts[object.attribute("Name").as_string()];
        c.vertices = object.child("Vertices").attribute("Count").as_int(0);
        std::map<int, bool> materials;
        for (const pugi::xml_node& part : object.children())
        {
            const std::string name = part.name();
            if (name != "Triangles" && name != "Quads")
                continue;
            c.polygons += part.attribute("Count").as_int(0);
            materials[part.attribute("Material").as_int(0)] = true;
        }
        c.drawCalls = static_cast<long>(materials.size());
    }
    return counts;
}
