#pragma once
// A list of plain values that keeps its first N values inside its owner and takes one heap
// block only once it grows past them: the short point lists most curves hold need no block.
//
// The interface is the part of std::vector the framework uses: size, empty, capacity,
// operator[], data, front, back, begin and end, clear (the storage stays), reserve, push_back,
// copying and moving. reserve and copying take exactly the room asked for past N, push_back
// doubles it, as std::vector does. Threads: as std::vector (reads may overlap, writes may not).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

template <typename T, size_t N>
class LumInlineVector
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "plain values only");
    static_assert(N > 0, "room for at least one value inside");

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    static constexpr size_t kInlineCount = N;

    LumInlineVector() noexcept : m_pData(m_aInline) {}
    LumInlineVector(const LumInlineVector& other) : LumInlineVector() { Assign(other.m_pData, other.m_nSize); }
    // Takes the other's block, or copies its values when they are inside it; the other is
    // left empty.
    LumInlineVector(LumInlineVector&& other) noexcept : LumInlineVector() { Take(other); }
    LumInlineVector& operator=(const LumInlineVector& other)
    {
        if (this != &other)
            Assign(other.m_pData, other.m_nSize);
        return *this;
    }
    LumInlineVector& operator=(LumInlineVector&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            Take(other);
        }
        return *this;
    }
    ~LumInlineVector() { Release(); }

    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    size_t capacity() const { return m_nCapacity; }
    // Whether the values are inside the owner (no heap block).
    bool IsInline() const { return m_pData == m_aInline; }

    T* data() { return m_pData; }
    const T* data() const { return m_pData; }
    T& operator[](size_t i) { return m_pData[i]; }
    const T& operator[](size_t i) const { return m_pData[i]; }
    T& front() { return m_pData[0]; }
    const T& front() const { return m_pData[0]; }
    T& back() { return m_pData[m_nSize - 1]; }
    const T& back() const { return m_pData[m_nSize - 1]; }
    T* begin() { return m_pData; }
    const T* begin() const { return m_pData; }
    T* end() { return m_pData + m_nSize; }
    const T* end() const { return m_pData + m_nSize; }

    void clear() { m_nSize = 0; }
    void reserve(size_t nCount)
    {
        if (nCount > m_nCapacity)
            Reallocate(nCount);
    }
    void push_back(const T& value)
    {
        if (m_nSize == m_nCapacity)
        {
            const T copy = value;  // value may be one of the list's own
            Reallocate(2 * m_nCapacity);
            m_pData[m_nSize++] = copy;
            return;
        }
        m_pData[m_nSize++] = value;
    }

private:
    void Reallocate(size_t nCapacity)
    {
        T* pNew = std::allocator<T>().allocate(nCapacity);
        std::uninitialized_copy(m_pData, m_pData + m_nSize, pNew);
        const uint32_t nSize = m_nSize;
        Release();
        m_pData = pNew;
        m_nSize = nSize;
        m_nCapacity = static_cast<uint32_t>(nCapacity);
    }
    void Assign(const T* pValues, size_t nCount)
    {
        if (nCount > m_nCapacity)
        {
            m_nSize = 0;
            Reallocate(nCount);
        }
        std::copy(pValues, pValues + nCount, m_pData);
        m_nSize = static_cast<uint32_t>(nCount);
    }
    void Take(LumInlineVector& other)
    {
        if (other.IsInline())
        {
            std::copy(other.m_pData, other.m_pData + other.m_nSize, m_pData);
            m_nSize = other.m_nSize;
        }
        else
        {
            m_pData = other.m_pData;
            m_nSize = other.m_nSize;
            m_nCapacity = other.m_nCapacity;
            other.m_pData = other.m_aInline;
            other.m_nCapacity = N;
        }
        other.m_nSize = 0;
    }
    // Frees the block, if any; the list is then empty and inside its owner.
    void Release()
    {
        if (!IsInline())
            std::allocator<T>().deallocate(m_pData, m_nCapacity);
        m_pData = m_aInline;
        m_nCapacity = N;
        m_nSize = 0;
    }

    T* m_pData;
    uint32_t m_nSize = 0;
    uint32_t m_nCapacity = N;
    T m_aInline[N];
};
