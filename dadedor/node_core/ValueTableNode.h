#pragma once
// What every kind with a table of values shares: the node's values and seeds, the template of
// records all nodes of the kind read (one per kind), the typed getters of a value and of its
// profile curve, and the check of the template against the value count.
//
// A kind derives from TValueTableNode<CKind, COUNT, SEEDS>: it keeps its rows, its registrars
// (RegisterProperties), its DisplayOrder() and its kTemplateMismatchMessage, and points its
// descriptor's m_pPropertyTables at a TNodePropertyTables<CKind>, which answers the template
// and the seed slots. A kind with seed names or seeds of its own (SEEDS 0) hides SeedSlotNames
// or SeedPosition with its own.
//
// Threads: the template is written once on the GUI thread (RegisterProperties) before any
// compute; the getters only read and may run on any thread.
#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodePropertyTables.h"
#include "dadedor/node_core/PropertyRecord.h"
#include "dadedor/node_core/ValueTable.h"
#include "lumcommon_source/LumRandomTable.h"

// Prints the kind's template mismatch message (a format with the node's name) and ends the
// program: a kind whose records do not match its values cannot compute.
[[noreturn]] void ExitOnTemplateMismatch(const char* pszMessage, const std::string& sName);

static_assert(std::is_trivially_copyable_v<SNodeValue>, "a node's values are copied as one block");

template <typename TKind, int TCount, int TSeeds>
class TValueTableNode : public CNode
{
public:
    static_assert(TCount > 0 && TSeeds >= 0, "a value table holds values");
    static constexpr int kValueCount = TCount;
    static constexpr int kSeedCount = TSeeds;

    // The names of the kind's seed slots.
    static const std::vector<std::string>& SeedSlotNames() { return SeedNames(); }
    // The node's position in the random table for a seed slot; null for other slots.
    SRandomPosition* SeedPosition(int nSlot)
    {
        if constexpr (TSeeds > 0)
            return (nSlot >= 0 && nSlot < TSeeds) ? &m_aSeeds[static_cast<size_t>(nSlot)] : nullptr;
        else
            return nullptr;
    }

    // Ends the program with the kind's kTemplateMismatchMessage when the records are not one per
    // value; else sets the display order from the kind's DisplayOrder().
    void CheckPropertyTemplate()
    {
        if (Records().size() != static_cast<size_t>(TCount))
            ExitOnTemplateMismatch(TKind::kTemplateMismatchMessage, GetName());
        const auto& order = TKind::DisplayOrder();
        Order().assign(order.begin(), order.end());
    }

    // ---- Values and curves ----
    SNodeValueTable Values() const { return SNodeValueTable{m_aValues.data(), TCount, m_vEdits}; }
    float GetFloatValue(int nIndex) const { return Values().Float(nIndex); }
    int32_t GetIntValue(int nIndex) const { return Values().Int(nIndex); }
    bool GetBoolValue(int nIndex) const { return Values().Bool(nIndex); }
    // Enumerations and index overrides: a node edit n selects option n - 1.
    int32_t GetEnumValue(int nIndex) const { return Values().Enum(nIndex); }
    // The value's curve pair (the generator's curve, the node's edit curve).
    SProfileCurve GetCurve(int nIndex) const { return Values().Curve(nIndex, m_pGenerator, Records()); }
    float SampleCurve(int nIndex, float t) const { return GetCurve(nIndex).Sample(t); }

    // A new node's values are one copy of the kind's default block, not TCount stores.
    std::array<SNodeValue, TCount> m_aValues = DefaultValues();
    std::array<SRandomPosition, TSeeds> m_aSeeds{};

protected:
    TValueTableNode()
    {
        for (SRandomPosition& seed : m_aSeeds)
            FoldSeed(seed, 0);
        SetValueArray(m_aValues.data());
    }
    // The base's value pointer must not outlive the array it points to.
    ~TValueTableNode() override { SetValueArray(nullptr); }

    // Every value 0 without an edit, made once.
    static const std::array<SNodeValue, TCount>& DefaultValues()
    {
        static const std::array<SNodeValue, TCount> s_aDefault{};
        return s_aDefault;
    }

    template <typename>
    friend class TNodePropertyTables;

    // The kind's template: its records, their display order and the names of its seed slots.
    static PropertyRecordTable& Records()
    {
        static PropertyRecordTable s_vRecords;
        return s_vRecords;
    }
    static std::vector<int>& Order()
    {
        static std::vector<int> s_vOrder;
        return s_vOrder;
    }
    static std::vector<std::string>& SeedNames()
    {
        static std::vector<std::string> s_vNames;
        return s_vNames;
    }
};

// The property tables of a kind TKind derived from TValueTableNode: its template, and the
// node's seed positions for its SEEDS slots.
template <typename TKind>
class TNodePropertyTables : public CNodePropertyTables
{
public:
    PropertyRecordTable& GetRecords() const override { return TKind::Records(); }
    const std::vector<int>& GetOrder() const override { return TKind::Order(); }
    const std::vector<std::string>& GetSeedSlots() const override { return TKind::SeedSlotNames(); }
    PropertyRecordIndex& GetRecordIndex() const override
    {
        static PropertyRecordIndex s_map;
        static std::once_flag s_once;
        std::call_once(s_once, [] { BuildPropertyRecordIndex(TKind::Records(), s_map); });
        return s_map;
    }
    SRandomPosition* GetSeedIndex(CNode& node, int nSlot) const override
    {
        return static_cast<TKind&>(node).SeedPosition(nSlot);
    }
    size_t GetSeedIndices(CNode& node, SRandomPosition** apSeeds, size_t nSlots) const override
    {
        TKind& kind = static_cast<TKind&>(node);
        for (size_t i = 0; i < nSlots; ++i)
            apSeeds[i] = kind.SeedPosition(static_cast<int>(i));
        // A slot below the kind's seed count has its own entry of the seed array.
        return std::min(nSlots, static_cast<size_t>(TKind::kSeedCount));
    }
};
