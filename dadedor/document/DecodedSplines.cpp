#include "dadedor/document/DecodedSplines.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include <omp.h>

#include "lumcommon_source/LumMasterXMLInterface.h"

CDecodedSplines::~CDecodedSplines()
{
    Join();
}

void CDecodedSplines::Join()
{
    for (std::thread& worker : m_vWorkers)
        worker.join();
    m_vWorkers.clear();
}

void CDecodedSplines::Decode(LumMasterXMLInterface& xml)
{
    Join();
    m_vProperties.clear();
    m_vLists.clear();
    m_mapIndex.clear();
    m_nList = m_nNext = 0;
    m_nReady = 0;
    m_nTaken = 0;
    // On one thread reading each element where it stands costs less.
    const int nThreads = omp_get_max_threads();
    if (nThreads < 2)
        return;
    // The generators' property lists; each is walked and decoded by one worker.
    xml.GoToTop();
    if (xml.GoToChild("Generators") && xml.GoToFirstChild())
    {
        do
        {
            if (xml.IsElementNamed("Generator") && xml.GoToChild("Properties"))
            {
                m_vProperties.push_back(xml.GetCursorNode());
                xml.GoToParent();
            }
        } while (xml.GoToNextSibling());
    }
    xml.GoToTop();
    // A few generators are read faster where they stand.
    if (m_vProperties.size() < 4)
    {
        m_vProperties.clear();
        return;
    }
    m_vLists.resize(m_vProperties.size());
    m_pDone.reset(new std::atomic<bool>[m_vLists.size()]);
    for (size_t i = 0; i < m_vLists.size(); ++i)
        m_pDone[i] = false;
    // The reading thread keeps reading objects meanwhile: one worker fewer than threads.
    const size_t nWorkers = std::min(static_cast<size_t>(nThreads - 1), m_vLists.size());
    m_vWorkers.reserve(nWorkers);
    // A thread the process cannot start leaves its lists to the others; without any worker the
    // elements are read where they stand.
    try
    {
        for (size_t i = 0; i < nWorkers; ++i)
            m_vWorkers.emplace_back([this] { Work(); });
    }
    catch (const std::system_error&)
    {}
    if (m_vWorkers.empty())
    {
        m_vLists.clear();
        m_vProperties.clear();
    }
}

void CDecodedSplines::Work()
{
    for (size_t i = m_nTaken++; i < m_vLists.size(); i = m_nTaken++)
    {
        // No exception may end the thread: out of memory, the list's elements are read where
        // they stand (and the reading thread meets the shortage itself).
        try
        {
            DecodeList(i);
        }
        catch (const std::bad_alloc&)
        {
            SList none;
            std::swap(m_vLists[i], none);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pDone[i] = true;
        }
        m_cvDone.notify_all();
    }
}

void CDecodedSplines::DecodeList(size_t nList)
{
    SList& list = m_vLists[nList];
    LumMasterXMLInterface reader;
    reader.ViewNode(m_vProperties[nList]);
    if (!reader.GoToFirstChild())
        return;
    do
    {
        if (!reader.IsElementNamed("SplineProperty"))
            continue;
        list.m_vNodes.push_back(reader.GetCursorNode());
        list.m_vElements.emplace_back();
        CSplineProperty::DecodeXml(reader, CSplineProperty::Everything(), list.m_vElements.back());
    } while (reader.GoToNextSibling());
}

void CDecodedSplines::WaitFor(size_t nEnd)
{
    nEnd = std::min(nEnd, m_vLists.size());
    while (m_nReady < nEnd && m_pDone[m_nReady])
        ++m_nReady;
    if (m_nReady >= nEnd)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cvDone.wait(lock, [&] {
        while (m_nReady < nEnd && m_pDone[m_nReady])
            ++m_nReady;
        return m_nReady >= nEnd;
    });
}

const CSplineProperty::SXmlElement* CDecodedSplines::Find(const LumMasterXMLInterface& xml)
{
    // Nothing decoded ahead (one thread) is known before the cursor is asked.
    if (m_vLists.empty())
        return nullptr;
    const void* pNode = xml.GetCursorNode();
    if (pNode == nullptr)
        return nullptr;
    // The next element in order, the first of a later list when lists end (or are empty).
    size_t nList = m_nList, nNext = m_nNext;
    WaitFor(nList + 1);
    while (nList < m_vLists.size() && nNext >= m_vLists[nList].m_vNodes.size())
    {
        ++nList;
        nNext = 0;
        WaitFor(nList + 1);
    }
    if (nList < m_vLists.size() && m_vLists[nList].m_vNodes[nNext] == pNode)
    {
        m_nList = nList;
        m_nNext = nNext + 1;
        return &m_vLists[nList].m_vElements[nNext];
    }
    if (m_mapIndex.empty())
    {
        WaitFor(m_vLists.size());
        for (size_t l = 0; l < m_vLists.size(); ++l)
            for (size_t i = 0; i < m_vLists[l].m_vNodes.size(); ++i)
                m_mapIndex.emplace(m_vLists[l].m_vNodes[i], std::make_pair(l, i));
    }
    const auto it = m_mapIndex.find(pNode);
    if (it == m_mapIndex.end())
        return nullptr;
    m_nList = it->second.first;
    m_nNext = it->second.second + 1;
    return &m_vLists[m_nList].m_vElements[it->second.second];
}
