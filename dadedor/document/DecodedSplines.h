#pragma once
// The curve elements of a model file's generators, decoded on worker threads while the load
// goes on. Decoding reads only the file's document and applying a decoded element is what
// reading it does (CSplineProperty::ReadXml), so a load gives the same model on any number
// of threads.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dadedor/node_core/SplineProperty.h"

class LumMasterXMLInterface;

class CDecodedSplines
{
public:
    CDecodedSplines() = default;
    CDecodedSplines(const CDecodedSplines&) = delete;
    CDecodedSplines& operator=(const CDecodedSplines&) = delete;
    // Waits for the workers.
    ~CDecodedSplines();

    // Starts decoding every "SplineProperty" element under "Generators"/"Generator"/
    // "Properties" of the document xml holds, one generator at a time per worker, in the
    // document's order; nothing when only one thread may run. The cursor ends at the top.
    // The document must stay unchanged, and alive, until this object is destroyed; reading it
    // meanwhile is fine.
    void Decode(LumMasterXMLInterface& xml);
    // The decoded element at xml's cursor, or null when it was not decoded; waits for its
    // generator's decoding when needed. Quickest when the elements are asked for in the
    // document's order, as a load reads them.
    const CSplineProperty::SXmlElement* Find(const LumMasterXMLInterface& xml);

private:
    struct SList
    {
        std::vector<const void*> m_vNodes;  // in the document's order
        std::vector<CSplineProperty::SXmlElement> m_vElements;
    };
    void Work();
    void DecodeList(size_t nList);
    // Waits until the lists before nEnd are decoded.
    void WaitFor(size_t nEnd);
    void Join();

    std::vector<const void*> m_vProperties;  // per list: its "Properties" element
    std::vector<SList> m_vLists;              // one per generator, in the document's order
    std::unique_ptr<std::atomic<bool>[]> m_pDone;
    std::atomic<size_t> m_nTaken{0};
    size_t m_nReady = 0;  // the lists before it are known decoded (the reading thread's)
    std::mutex m_mutex;
    std::condition_variable m_cvDone;
    std::vector<std::thread> m_vWorkers;
    // Where an element is (list, index); made at the first element asked for out of order.
    std::unordered_map<const void*, std::pair<size_t, size_t>> m_mapIndex;
    size_t m_nList = 0;  // the element after the last one found
    size_t m_nNext = 0;
};
