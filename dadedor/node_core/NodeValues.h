#pragma once
// Per-node values and the records of a node's edit table. A node kind embeds one SNodeValue
// per entry of its class's property record table; the generator writes the node's own values,
// the user's edits live in the node's edit table (SNodeEdit) and the getters below combine
// the two. The getters only read and take no lock; compute threads call them while nothing
// changes the values or the edit table. Everything else runs on the GUI thread.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class CNode;
class LumBezierSpline;
class LumProperty;
struct SPropertyRecord;

// The 4-byte value slot shared by values and edits: a float, a signed 32-bit integer or, for
// a Boolean, its low byte.
inline float NodeBitsToFloat(uint32_t uiBits)
{
    float f;
    std::memcpy(&f, &uiBits, sizeof f);
    return f;
}

inline uint32_t NodeFloatToBits(float f)
{
    uint32_t ui;
    std::memcpy(&ui, &f, sizeof ui);
    return ui;
}

// One record of a node's edit table. It owns its profile curve: copying a record copies the
// curve, destroying it deletes it.
struct SNodeEdit
{
    SNodeEdit();
    SNodeEdit(const SNodeEdit& other);
    SNodeEdit(SNodeEdit&& other) noexcept;
    SNodeEdit& operator=(const SNodeEdit& other);
    SNodeEdit& operator=(SNodeEdit&& other) noexcept;
    ~SNodeEdit();

    float GetFloat() const { return NodeBitsToFloat(m_uiValue); }
    int32_t GetInt() const { return static_cast<int32_t>(m_uiValue); }
    void SetFloat(float f) { m_uiValue = NodeFloatToBits(f); }
    void SetInt(int32_t n) { m_uiValue = static_cast<uint32_t>(n); }
    // Creates the profile curve when missing (an empty curve) and answers it.
    LumBezierSpline& EnsureProfile();
    // True when there is no profile or it is the flat line at 0.
    bool HasNeutralProfile() const;

    // An offset, a replacement or a state code, as the getter that reads it decides.
    uint32_t m_uiValue = 0;
    // An additive curve, or null.
    std::unique_ptr<LumBezierSpline> m_pProfile;
    // Switch of a force edit: 0 follow the generator, 1 on, 2 off; 0 in every other edit.
    int16_t m_nState = 0;
};

using NodeEditTable = std::vector<SNodeEdit>;

// The per-node value: the generator's value for this node and the slot of its edit.
struct SNodeValue
{
    // Copies the 4-byte value and leaves the edit slot alone.
    void Assign(const SNodeValue& other) { m_uiValue = other.m_uiValue; }
    bool HasNoEdit() const { return m_nEditSlot == -1; }
    uint32_t GetRawValue() const { return m_uiValue; }
    float GetRawFloat() const { return NodeBitsToFloat(m_uiValue); }
    int32_t GetRawInt() const { return static_cast<int32_t>(m_uiValue); }
    void SetRawFloat(float f) { m_uiValue = NodeFloatToBits(f); }
    void SetRawInt(int32_t n) { m_uiValue = static_cast<uint32_t>(n); }

    // The getters below are inline: the builders read values for every node and ring.
    // Own value plus the edit, as floats.
    float GetFloat(const NodeEditTable& vEdits) const
    {
        const SNodeEdit* pEdit = FindEdit(vEdits);
        return pEdit != nullptr ? GetRawFloat() + pEdit->GetFloat() : GetRawFloat();
    }
    // Own value plus the edit, as integers (a wrap-around sum, as the 32-bit values add).
    int32_t GetInt(const NodeEditTable& vEdits) const
    {
        const SNodeEdit* pEdit = FindEdit(vEdits);
        return pEdit != nullptr ? static_cast<int32_t>(m_uiValue + pEdit->m_uiValue) : GetRawInt();
    }
    // Edit 0: own value; 1: true; anything else: false.
    bool GetBool(const NodeEditTable& vEdits) const
    {
        const SNodeEdit* pEdit = FindEdit(vEdits);
        if (pEdit == nullptr || pEdit->GetInt() == 0)
            return (m_uiValue & 0xFFu) != 0;
        return pEdit->GetInt() == 1;
    }
    // Edit -1: 0; 0: own; otherwise the edit.
    int32_t GetIntOverride(const NodeEditTable& vEdits) const;
    // Edit -1: own; otherwise the edit (0 included).
    int32_t GetEnum(const NodeEditTable& vEdits) const;
    // Edit 0: own; n: n - 1 (the "Generated" entry comes first in the node-level list).
    int32_t GetIndexOverride(const NodeEditTable& vEdits) const
    {
        const SNodeEdit* pEdit = FindEdit(vEdits);
        if (pEdit == nullptr || pEdit->GetInt() == 0)
            return GetRawInt();
        return pEdit->GetInt() - 1;
    }
    // The edit's 4-byte value, 0 without an edit.
    uint32_t GetEditValue(const NodeEditTable& vEdits) const;
    // The distribution of nCount items: of the edit's profile with the base curve added when
    // the edit has a profile, else of the base curve alone. pBase may be null only when the
    // edit has a profile; with neither the list is emptied.
    void GetDistribution(unsigned int nCount, std::vector<float>& vOut, LumBezierSpline* pBase,
                         const NodeEditTable& vEdits) const;
    // The same list read in place, valid until the thread's next distribution of any curve
    // (LumBezierSpline::Distribution); empty with neither curve.
    const std::vector<float>& Distribution(unsigned int nCount, LumBezierSpline* pBase,
                                           const NodeEditTable& vEdits) const;
    // Inverse look-up on the edit's profile plus the base curve, or on the base curve alone;
    // answers fValue when there is no curve at all.
    float FindParameterForValue(float fValue, LumBezierSpline* pBase, const NodeEditTable& vEdits) const;
    // The node's season material pair from its generator, then the edit (non-zero replaces the
    // material, -1 gives 0) and the override code (non-zero replaces the second member, -1
    // gives 0, -2 stays -2).
    void ResolveMaterialPair(CNode* pNode, int nRecordIndex, const NodeEditTable& vEdits, int32_t nOverride,
                             int32_t& nMaterialOut, int32_t& nSecondOut) const;

    // Fills a node-level property from this value's edit (see the property rules of the
    // record). bHasOverride / nOverride: the column-override entry of the record.
    void ApplyToProperty(const SPropertyRecord& record, LumProperty* pProperty, const NodeEditTable& vEdits,
                         bool bHasOverride, int32_t nOverride) const;
    // Clears the edit slot (the record stays in the table until compaction) and, when the
    // property is given, resets it to its state without an edit.
    void ResetProperty(const SPropertyRecord& record, LumProperty* pProperty);

    const SNodeEdit* FindEdit(const NodeEditTable& vEdits) const
    {
        return (m_nEditSlot >= 0 && static_cast<size_t>(m_nEditSlot) < vEdits.size()) ? &vEdits[m_nEditSlot]
                                                                                      : nullptr;
    }

    uint32_t m_uiValue = 0;
    int16_t m_nEditSlot = -1;
};

// Code 0: the own integer; -2: -2; -1: 0; any other code: the code.
int32_t ResolveIntOverride(int32_t nOwn, int32_t nCode);
