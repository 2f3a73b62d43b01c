/*
 * Grows an owned block by copying its elements into a larger one, while a borrowed block keeps its
 * address and capacity. The growth of PushBack, SetSize and Reserve goes through Reallocate, which
 * frees the old block, so pointers and references into it do not outlive a growth.
 */
#pragma once
// Template bodies of Sylvaform::CArray (included by Array.h only).
#include <algorithm>

#include "lumcommon_source/LumAssert.h"

namespace Sylvaform {

template <typename T, int nKind>
void CArray<T, nKind>::Reallocate(uint64_t uiCapacity)
{
    LUM_ASSERT(!m_bExternalMemory);
    if (m_bExternalMemory)
        return;
    // The parentheses value-initialise the new block, so the slots past the copied elements hold
    // defaults.
    T* pNew = new T[uiCapacity]();
    std::copy(m_pData, m_pData + m_uiSize, pNew);
    delete[] m_pData;
    m_pData = pNew;
    m_uiCapacity = uiCapacity;
}

template <typename T, int nKind>
void CArray<T, nKind>::PushBack(const T& element)
{
    if (m_uiSize == m_uiCapacity)
    {
        if (m_bExternalMemory)
            return;
        // The first growth from empty gives 2 * 8 + 1 = 17 slots, the next 35.
        Reallocate(2 * std::max<uint64_t>(m_uiCapacity, 8) + 1);
    }
    m_pData[m_uiSize++] = element;
}

template <typename T, int nKind>
void CArray<T, nKind>::SetSize(uint64_t n)
{
    if (m_bExternalMemory)
    {
        m_uiSize = std::min(m_uiCapacity, n);
        return;
    }
    if (m_uiCapacity < n)
        Reallocate(n);
    m_uiSize = n;
}

template <typename T, int nKind>
void CArray<T, nKind>::Reserve(uint64_t n)
{
    if (!m_bExternalMemory && n > m_uiCapacity)
        Reallocate(n);
}

template <typename T, int nKind>
void CArray<T, nKind>::Release()
{
    if (!m_bExternalMemory)
        delete[] m_pData;
    m_bExternalMemory = false;
    m_pData = nullptr;
    m_uiSize = 0;
    m_uiCapacity = 0;
}

template <typename T, int nKind>
void CArray<T, nKind>::SetExternalMemory(T* pData, uint64_t uiCapacity)
{
    // Must come first: it frees an owned block while the flag still says so. The size is then 0,
    // so elements already in pData show only after SetSize.
    Release();
    m_pData = pData;
    m_uiCapacity = pData != nullptr ? uiCapacity : 0;
    m_bExternalMemory = pData != nullptr;
}

template <typename T, int nKind>
T& CArray<T, nKind>::operator[](uint64_t uiIndex)
{
    LUM_ASSERT(uiIndex < m_uiSize);
    if (uiIndex >= m_uiSize)
    {
        static thread_local T s_dummy{};
        // Cleared on each bad access, so that a value written through an earlier one is not read
        // back.
        s_dummy = T{};
        return s_dummy;
    }
    return m_pData[uiIndex];
}

template <typename T, int nKind>
const T& CArray<T, nKind>::operator[](uint64_t uiIndex) const
{
    return const_cast<CArray*>(this)->operator[](uiIndex);
}

}  // namespace Sylvaform
