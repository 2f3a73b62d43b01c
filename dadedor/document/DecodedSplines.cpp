#include "dadedor/document/DecodedSplines.h"

#include <omp.h>

#include "lumcommon_source/LumMasterXMLInterface.h"

void CDecodedSplines::Decode(LumMasterXMLInterface& xml)
{
    m_vLists.clear();
    m_mapIndex.clear();
    m_nList = m_nNext = 0;
    // On one thread reading each element where it stands costs less.
    if (omp_get_max_threads() < 2)
        return;
    // The generators' property lists; each is walked and decoded by one thread.
    std::vector<const void*> vProperties;
    xml.GoToTop();
    if (xml.GoToChild("Generators") && xml.GoToFirstChild())
    {
        do
        {
            if (xml.IsElementNamed("Generator") && xml.GoToChild("Properties"))
            {
                vProperties.push_back(xml.GetCursorNode());
                xml.GoToParent();
            }
        } while (xml.GoToNextSibling());
    }
    xml.GoToTop();
    // A few generators are read faster where they stand.
    if (vProperties.size() < 4)
        return;

    const int nLists = static_cast<int>(vProperties.size());
    m_vLists.resize(vProperties.size());
#pragma omp parallel
    {
        LumMasterXMLInterface reader;
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < nLists; ++i)
        {
            SList& list = m_vLists[static_cast<size_t>(i)];
            reader.ViewNode(vProperties[static_cast<size_t>(i)]);
            if (!reader.GoToFirstChild())
                continue;
            do
            {
                if (!reader.IsElementNamed("SplineProperty"))
                    continue;
                list.m_vNodes.push_back(reader.GetCursorNode());
                list.m_vElements.emplace_back();
                CSplineProperty::DecodeXml(reader, CSplineProperty::Everything(), list.m_vElements.back());
            } while (reader.GoToNextSibling());
        }
    }
}

const CSplineProperty::SXmlElement* CDecodedSplines::Find(const LumMasterXMLInterface& xml)
{
    const void* pNode = xml.GetCursorNode();
    if (pNode == nullptr || m_vLists.empty())
        return nullptr;
    // The next element in order, the first of a later list when lists end (or are empty).
    size_t nList = m_nList, nNext = m_nNext;
    while (nList < m_vLists.size() && nNext >= m_vLists[nList].m_vNodes.size())
    {
        ++nList;
        nNext = 0;
    }
    if (nList < m_vLists.size() && m_vLists[nList].m_vNodes[nNext] == pNode)
    {
        m_nList = nList;
        m_nNext = nNext + 1;
        return &m_vLists[nList].m_vElements[nNext];
    }
    if (m_mapIndex.empty())
        for (size_t l = 0; l < m_vLists.size(); ++l)
            for (size_t i = 0; i < m_vLists[l].m_vNodes.size(); ++i)
                m_mapIndex.emplace(m_vLists[l].m_vNodes[i], std::make_pair(l, i));
    const auto it = m_mapIndex.find(pNode);
    if (it == m_mapIndex.end())
        return nullptr;
    m_nList = it->second.first;
    m_nNext = it->second.second + 1;
    return &m_vLists[m_nList].m_vElements[it->second.second];
}
