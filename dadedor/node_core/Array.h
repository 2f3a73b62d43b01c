#pragma once
// Sylvaform::CArray: the growable array of the triangle octree. It either owns its block or
// borrows one (external memory), in which case it never reallocates or frees it and drops
// elements that do not fit. Not thread safe; one owner at a time.
#include <cstdint>

namespace Sylvaform {

template <typename T, int nKind = 1>
class CArray
{
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    virtual ~CArray() { Release(); }

    // Appends one element; a full owned block grows to 2 * max(capacity, 8) + 1 elements.
    void PushBack(const T& element);
    // Sets the size; an owned block smaller than n grows to exactly n (new elements
    // value-initialised); with external memory the size is held to the capacity.
    void SetSize(uint64_t n);
    // Makes room for n elements in an owned block; never shrinks.
    void Reserve(uint64_t n);
    // Frees an owned block or forgets a borrowed one; data null, size and capacity 0.
    void Release();
    // Borrows pData (room for uiCapacity elements) instead of owning a block.
    void SetExternalMemory(T* pData, uint64_t uiCapacity);

    // Element access; an index at or above the size is an internal error.
    T& operator[](uint64_t uiIndex);
    const T& operator[](uint64_t uiIndex) const;

    uint64_t GetSize() const { return m_uiSize; }
    uint64_t GetCapacity() const { return m_uiCapacity; }
    bool IsEmpty() const { return m_uiSize == 0; }
    bool HasExternalMemory() const { return m_bExternalMemory; }
    T* Data() { return m_pData; }
    const T* Data() const { return m_pData; }
    T* begin() { return m_pData; }
    T* end() { return m_pData + m_uiSize; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_uiSize; }

private:
    void Reallocate(uint64_t uiCapacity);

    T* m_pData = nullptr;
    uint64_t m_uiSize = 0;
    uint64_t m_uiCapacity = 0;
    bool m_bExternalMemory = false;
};

}  // namespace Sylvaform

#include "dadedor/node_core/Array_inl.h"
