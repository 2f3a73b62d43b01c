#pragma once
// The Integer and Boolean values of a generator's properties by property, as a settings
// snapshot holds them: one block of slots (open addressing on the property's address, linear
// probing, a power-of-two table at most half full) instead of a block per entry, and the
// block is kept when the table is filled again.
//
// Threads: filled on the GUI thread; any number of threads may Find while nothing fills it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class LumProperty;

class CPropertyValueTable
{
public:
    CPropertyValueTable() = default;
    CPropertyValueTable(const CPropertyValueTable&) = default;
    CPropertyValueTable& operator=(const CPropertyValueTable&) = default;
    // The other is left empty.
    CPropertyValueTable(CPropertyValueTable&& other) noexcept { *this = std::move(other); }
    CPropertyValueTable& operator=(CPropertyValueTable&& other) noexcept
    {
        if (this != &other)
        {
            m_vSlots = std::move(other.m_vSlots);
            m_nCount = other.m_nCount;
            other.m_vSlots.clear();
            other.m_nCount = 0;
        }
        return *this;
    }

    // Empties the table and makes room for nCount entries without growing; the block stays
    // when it is large enough.
    void Reset(size_t nCount)
    {
        size_t nSlots = kMinSlots;
        while (nSlots < 2 * nCount)
            nSlots *= 2;
        m_vSlots.assign(nSlots, SSlot{});
        m_nCount = 0;
    }

    // Enters the property with its value; a property already in the table keeps its value.
    void Insert(const LumProperty* pProperty, int32_t nValue)
    {
        if (pProperty == nullptr)
            return;
        if (2 * (m_nCount + 1) > m_vSlots.size())
            Grow();
        SSlot& slot = m_vSlots[SlotOf(pProperty)];
        if (slot.m_pProperty != nullptr)
            return;
        slot.m_pProperty = pProperty;
        slot.m_nValue = nValue;
        ++m_nCount;
    }

    // The value of the property, or null when it is not in the table.
    const int32_t* Find(const LumProperty* pProperty) const
    {
        if (m_nCount == 0 || pProperty == nullptr)
            return nullptr;
        const SSlot& slot = m_vSlots[SlotOf(pProperty)];
        return slot.m_pProperty != nullptr ? &slot.m_nValue : nullptr;
    }

    size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }

private:
    static constexpr size_t kMinSlots = 16;

    struct SSlot
    {
        const LumProperty* m_pProperty = nullptr;  // null: free
        int32_t m_nValue = 0;
    };

    // The property's slot, or the free slot where it would go.
    size_t SlotOf(const LumProperty* pProperty) const
    {
        const size_t nMask = m_vSlots.size() - 1;
        size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(pProperty) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & nMask;
        while (m_vSlots[i].m_pProperty != nullptr && m_vSlots[i].m_pProperty != pProperty)
            i = (i + 1) & nMask;
        return i;
    }

    void Grow()
    {
        std::vector<SSlot> vOld;
        vOld.swap(m_vSlots);
        m_vSlots.assign(vOld.empty() ? kMinSlots : 2 * vOld.size(), SSlot{});
        m_nCount = 0;
        for (const SSlot& slot : vOld)
        {
            if (slot.m_pProperty != nullptr)
                Insert(slot.m_pProperty, slot.m_nValue);
        }
    }

    std::vector<SSlot> m_vSlots;
    size_t m_nCount = 0;
};
