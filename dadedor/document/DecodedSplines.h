#pragma once
// The curve elements of a model file's generators, decoded on several threads before the
// objects are read. Decoding reads only the file's document and applying a decoded element
// is what reading it does (CSplineProperty::ReadXml), so a load gives the same model on any
// number of threads.
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dadedor/node_core/SplineProperty.h"

class LumMasterXMLInterface;

class CDecodedSplines
{
public:
    // Decodes every "SplineProperty" element under "Generators"/"Generator"/"Properties" of
    // the document xml holds, one generator per thread; nothing when only one thread may run.
    // The cursor ends at the top. The document must stay unchanged while the results are used.
    void Decode(LumMasterXMLInterface& xml);
    // The decoded element at xml's cursor, or null when it was not decoded. Quickest when the
    // elements are asked for in the document's order, as a load reads them.
    const CSplineProperty::SXmlElement* Find(const LumMasterXMLInterface& xml);

private:
    struct SList
    {
        std::vector<const void*> m_vNodes;  // in the document's order
        std::vector<CSplineProperty::SXmlElement> m_vElements;
    };
    std::vector<SList> m_vLists;  // one per generator, in the document's order
    // Where an element is (list, index); made at the first element asked for out of order.
    std::unordered_map<const void*, std::pair<size_t, size_t>> m_mapIndex;
    size_t m_nList = 0;  // the element after the last one found
    size_t m_nNext = 0;
};
