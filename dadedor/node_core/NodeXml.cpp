// A node's own element content: its edits, flags and hand-drawn shape. The same form serves
// model files, templates, undo snapshots and copy and paste; node elements read from a file
// are untrusted, so every count and index is checked against the data present.
#include <cstring>
#include <limits>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumSysApp.h"

// WriteList, ReadList and ReadFixed copy these types byte for byte as they lie in memory, so a
// change of size would make saved points unreadable.
static_assert(sizeof(LumVector3) == 12, "hand-drawn points are stored as three floats");
static_assert(sizeof(LumMatrix3) == 36, "frames are stored as nine floats");

namespace {

// Edit slots are 16 bits wide; a table never holds more records than they can name.
constexpr size_t kMaxEdits = static_cast<size_t>(std::numeric_limits<int16_t>::max());

void WriteCurve(LumMasterXMLInterface& xml, const LumBezierSpline& curve)
{
    for (const SLumControlPoint& point : curve.GetControlPoints())
    {
        xml.AddChild("ControlPoint");
        xml.WriteChildDouble("X", point.m_fX);
        xml.WriteChildDouble("Y", point.m_fY);
        xml.WriteChildDouble("TangentX", point.m_fTangentX);
        xml.WriteChildDouble("TangentY", point.m_fTangentY);
        xml.WriteChildDouble("Length", point.m_fLength);
        xml.GoToParent();
    }
}

// Reads the control points of the element at the cursor into a fresh curve.
void ReadCurve(LumMasterXMLInterface& xml, LumBezierSpline& curve)
{
    curve.Invalidate();
    if (!xml.GoToFirstChild())
        return;
    do
    {
        // In a do-while, continue jumps to the loop condition, so the cursor still moves to the
        // next sibling and a foreign element cannot stall the loop.
        if (xml.GetElementName() != "ControlPoint")
            continue;
        const LumVector2 position{xml.ReadChildFloat("X", 0.0f), xml.ReadChildFloat("Y", 0.0f)};
        const LumVector2 tangent{xml.ReadChildFloat("TangentX", 1.0f), xml.ReadChildFloat("TangentY", 0.0f)};
        const float fLength = xml.ReadChildFloat("Length", 0.001f);
        if (LumBezierSpline::IsExactTangentText(xml.ReadChildString("TangentX", ""), xml.ReadChildString("TangentY", "")))
            curve.AddStoredControlPoint(position, tangent, fLength);
        else
            curve.AddControlPoint(position, tangent, fLength);
    } while (xml.GoToNextSibling());
    xml.GoToParent();
}

// Writes the number of entries, not bytes. An empty list gets a count of 0 and no data element,
// which suits ReadList: it returns on that count before it asks for the data.
template <typename T>
void WriteList(LumMasterXMLInterface& xml, const char* pszCount, const char* pszData, const std::vector<T>& vList)
{
    xml.WriteChildInt(pszCount, static_cast<int>(vList.size()));
    if (!vList.empty())
        xml.WriteChildBinary(pszData, vList.data(), vList.size() * sizeof(T));
}

// Reads a counted list. The list takes the count read, but never more entries than the Base64
// data holds: a count beyond the data is reported and cut to what is there.
template <typename T>
void ReadList(LumMasterXMLInterface& xml, const char* pszCount, const char* pszData, std::vector<T>& vList,
              const std::string& ownerName)
{
    const int nCount = xml.ReadChildInt(pszCount, 0);
    // A missing count reads as 0 and empties the list. Negative counts must stop here too, because
    // the cast to size_t below would turn -1 into the largest possible size.
    if (nCount <= 0)
    {
        vList.clear();
        return;
    }
    const std::string text = xml.ReadChildString(pszData, std::string());
    // Each Base64 character carries 6 bits, so 32 characters give 32 * 6 / 8 = 24 bytes, or two
    // 12-byte points. Padding counts as data here, which makes this an upper bound; DecodeBase64
    // still has to accept the text.
    const size_t nAvailable = (text.size() * 6 / 8) / sizeof(T);
    size_t nTake = static_cast<size_t>(nCount);
    if (nTake > nAvailable)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s'] %s holds %zu entries, not %d; only those are read.\n",
                                ownerName.c_str(), pszData, nAvailable, nCount);
        nTake = nAvailable;
    }
    // The size comes from the capped count, so the allocation is bounded by the length of the text
    // and not by the number in the file. Decoding into a separate list also keeps a half-decoded
    // result out of vList.
    std::vector<T> vRead(nTake);
    if (nTake > 0 && !DecodeBase64(text, vRead.data(), nTake * sizeof(T)))
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s'] %s is not valid Base64; the list is left empty.\n",
                                ownerName.c_str(), pszData);
        vRead.clear();
    }
    vList.swap(vRead);
}

// Decodes into a local first, so a missing or unreadable element leaves value as the caller had
// it. T has to be a plain block of bytes, like the vector and matrices read below.
template <typename T>
void ReadFixed(LumMasterXMLInterface& xml, const char* pszName, T& value)
{
    T read;
    if (xml.ReadChildBinary(pszName, &read, sizeof(T)))
        value = read;
}

} // namespace

// Writes the edit table first and then, under Indices, which value, force or common slot owns
// which record. An index is the record's position in m_vEdits, so the Edit elements must keep
// table order and none may be left out. A node without edits gets neither element, while the flags
// are written for every node.
void CNode::SaveXml(LumMasterXMLInterface& xml)
{
    if (!m_vEdits.empty())
    {
        xml.AddChild("Edits");
        for (const SNodeEdit& edit : m_vEdits)
        {
            xml.AddChild("Edit");
            xml.WriteAttributeInt("offset", edit.GetInt());
            if (edit.m_nState != 0)
                xml.WriteAttributeInt("override", edit.m_nState);
            // A profile that is zero everywhere is not written, so after a reload the record has
            // no profile at all.
            if (edit.m_pProfile && !edit.m_pProfile->IsConstantZero())
            {
                xml.AddChild("profile");
                WriteCurve(xml, *edit.m_pProfile);
                xml.GoToParent();
            }
            xml.GoToParent();
        }
        xml.GoToParent();

        xml.AddChild("Indices");
        for (int c = 0; c < COMMON_VALUE_COUNT; ++c)
        {
            if (m_anCommonEditSlots[c] == -1)
                continue;
            xml.AddChild(kCommonValueNames[c]);
            xml.WriteAttributeInt("index", m_anCommonEditSlots[c]);
            xml.GoToParent();
        }
        if (m_pValues != nullptr)
        {
            const PropertyRecordTable& vRecords = GetPropertyRecords();
            for (size_t r = 0; r < vRecords.size(); ++r)
            {
                if (m_pValues[r].m_nEditSlot == -1)
                    continue;
                xml.AddChild("derived");
                // The record is named by its path, which LoadXml looks up in the record index, so
                // the entry still finds its value when the order of the records has changed.
                xml.WriteAttributeString("which_name", vRecords[r].m_sPath);
                xml.WriteAttributeInt("index", m_pValues[r].m_nEditSlot);
                xml.GoToParent();
            }
        }
        for (size_t f = 0; f < m_vForceProperties.size(); ++f)
        {
            if (m_vForceProperties[f].m_nEditSlot == -1)
                continue;
            xml.AddChild("force");
            // A force has only its position to go by, so the entry fits a node whose force
            // properties stand in the same order.
            xml.WriteAttributeInt("which", static_cast<int>(f));
            xml.WriteAttributeInt("index", m_vForceProperties[f].m_nEditSlot);
            xml.GoToParent();
        }
        xml.GoToParent();
    }

    xml.WriteChildBool("m_bHasSkin", HasSkin());
    xml.WriteChildBool("m_bValidPosition", HasValidPosition());
    xml.WriteChildBool("m_bDeleted", IsDeleted());
    xml.WriteChildBool("m_bCulled", IsCulled());
    xml.WriteChildBool("m_bAllowForces", AllowsForces());
    xml.WriteChildInt("m_nAnchorIndex", m_nAnchorIndex);
    xml.WriteChildBool("m_bParentGeneration", (m_ucPlacementFlags & PLACE_PARENT_GENERATION) != 0);

    // The element's absence carries meaning: LoadXml clears the hand-drawn shape of a node that
    // has one when it finds no HandDrawn element.
    if (m_pHandDrawn)
    {
        const SHandDrawnRecord& record = *m_pHandDrawn;
        xml.AddChild("HandDrawn");
        WriteList(xml, "NumHandDrawnPoints", "HandDrawnPoints", record.m_vDrawnPoints);
        WriteList(xml, "NumTransformedControlPoints", "TransformedControlPoints", record.m_vTransformedControlPoints);
        WriteList(xml, "NumControlPointOffsets", "ControlPointOffsets", record.m_vControlPointOffsets);
        WriteList(xml, "NumControlPointStyles", "ControlPointStyles", record.m_vControlPointStyles);
        xml.WriteChildBinary("m_vecStartPos", &record.m_vecStartPos, sizeof(LumVector3));
        xml.WriteChildBinary("m_matStart", &record.m_matStart, sizeof(LumMatrix3));
        xml.WriteChildBinary("m_matStartInverse", &record.m_matStartInverse, sizeof(LumMatrix3));
        xml.WriteChildFloat("m_fStartSizeScalar", record.m_fStartSizeScalar);
        xml.WriteChildFloat("m_fControlPointScalar", record.m_fControlPointScalar);
        xml.WriteChildFloat("m_fAbsoluteStartPercent", m_fAbsoluteStartPercent);
        xml.WriteChildFloat("m_fRelativeStartPercent", m_fRelativeStartPercent);
        xml.WriteChildFloat("m_fAngleStartPercent", m_fAngleStartPercent);
        // The cast keeps the bits, so an id above 2147483647 comes out negative: 4294967295 is
        // written as -1, and the cast back in LoadXml restores it.
        xml.WriteChildInt("m_uiSeedId", static_cast<int>(m_uiSeedId));
        xml.WriteChildFloat("m_fLocalSizeScalar", m_fLocalSizeScalar);
        xml.WriteChildFloat("m_fSink", m_fSink);
        xml.WriteChildFloat("m_fInheritedSizeScalar", m_fInheritedSizeScalar);
        xml.GoToParent();
    }
}

// Reads the form SaveXml writes, in an order that matters. Properties are built first so that the
// indices have values and forces to attach to, the edits are read before the indices that refer to
// them, and unowned records are dropped only after the last owner is known.
void CNode::LoadXml(LumMasterXMLInterface& xml)
{
    const std::string generatorName = m_pGenerator != nullptr ? m_pGenerator->GetName() : GetTypeName();
    if (xml.ReadChildBool("HasProperties", false))
    {
        BuildNodeProperties(GetPropertyRecords());
        SyncNodeProperties(GetPropertyRecords());
    }

    // Clears the bit as well as setting it, so a false in the file overrides a true in the node.
    // The complement is computed as int, hence the cast back to a byte.
    const auto SetBit = [](uint8_t& ucFlags, uint8_t ucBit, bool bOn) {
        if (bOn)
            ucFlags |= ucBit;
        else
            ucFlags &= static_cast<uint8_t>(~ucBit);
    };
    // The node's present state is the default for each flag, so a file that lacks an element
    // leaves that flag alone.
    SetBit(m_ucStateFlags, STATE_HAS_SKIN, xml.ReadChildBool("m_bHasSkin", HasSkin()));
    SetBit(m_ucStateFlags, STATE_VALID_POSITION, xml.ReadChildBool("m_bValidPosition", HasValidPosition()));
    SetBit(m_ucModelFlags, MODEL_DELETED, xml.ReadChildBool("m_bDeleted", IsDeleted()));
    SetBit(m_ucStateFlags, STATE_CULLED, xml.ReadChildBool("m_bCulled", IsCulled()));
    SetBit(m_ucModelFlags, MODEL_ALLOW_FORCES, xml.ReadChildBool("m_bAllowForces", AllowsForces()));
    m_nAnchorIndex = xml.ReadChildInt("m_nAnchorIndex", m_nAnchorIndex);
    SetBit(m_ucPlacementFlags, PLACE_PARENT_GENERATION,
           xml.ReadChildBool("m_bParentGeneration", (m_ucPlacementFlags & PLACE_PARENT_GENERATION) != 0));

    // An undo must end with the snapshot's edits alone, so the node's own are reset before nBase
    // is taken. On any other load they stay, and the records read are added behind them.
    const CTreeModel* pModel = GetModel();
    if (pModel != nullptr && pModel->GetActivity().m_bUndoing)
        ResetNodeEdits();

    // Records read here are appended; the indices of the file name them relative to the
    // first record read, so they never point at records the node held before.
    const size_t nBase = m_vEdits.size();
    if (xml.GoToChild("Edits"))
    {
        if (xml.GoToFirstChild())
        {
            bool bReported = false;
            do
            {
                if (xml.GetElementName() != "Edit")
                    continue;
                // The limit applies to the whole table, earlier records included. With at most
                // 32767 records the highest slot is 32766, which fits int16_t and leaves -1 free
                // to mean no edit.
                if (m_vEdits.size() >= kMaxEdits)
                {
                    if (!bReported)
                        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - '%s'] Too many node edits; the rest are "
                                                "ignored.\n",
                                                generatorName.c_str());
                    bReported = true;
                    // The walk goes on without storing. Only the tail of the file is lost this
                    // way, so the records kept still match their file indices; an index into the
                    // tail is refused by Resolve.
                    continue;
                }
                SNodeEdit edit;
                edit.SetInt(xml.ReadAttributeInt("offset", 0));
                edit.m_nState = static_cast<int16_t>(xml.ReadAttributeInt("override", 0));
                if (xml.GoToChild("profile"))
                {
                    LumBezierSpline curve;
                    ReadCurve(xml, curve);
                    edit.m_pProfile = std::make_unique<LumBezierSpline>(curve);
                    xml.GoToParent();
                }
                m_vEdits.push_back(std::move(edit));
            } while (xml.GoToNextSibling());
            xml.GoToParent();
        }
        xml.GoToParent();
    }
    const int nRead = static_cast<int>(m_vEdits.size() - nBase);

    if (xml.GoToChild("Indices"))
    {
        // One flag per record read. Two owners of one slot would share a single edit, so that
        // changing one value would change the other.
        std::vector<bool> vClaimed(static_cast<size_t>(nRead), false);
        // The slot for a file index, or -1 (reported) when it names no record read here or one
        // already taken.
        const auto Resolve = [&](int nIndex, const char* pszWhat, const std::string& what) -> int16_t {
            if (nIndex >= nRead || (nIndex >= 0 && vClaimed[nIndex]))
            {
                LumSysApp::PrintMessage(pszWhat, generatorName.c_str(), what.c_str());
                return -1;
            }
            // Callers have to filter out negative indices first: a negative one passes the test
            // above and would index the vector out of range here.
            vClaimed[nIndex] = true;
            // With 4 records held before and a file index of 2, the slot is 4 + 2 = 6. The sum
            // stays below the table's size, so the narrowing loses nothing.
            return static_cast<int16_t>(nBase + static_cast<size_t>(nIndex));
        };
        if (xml.GoToFirstChild())
        {
            const PropertyRecordIndex& mapIndex = GetPropertyRecordIndex();
            const int nRecords = GetValueCount();
            do
            {
                const std::string name = xml.GetElementName();
                if (name == "derived")
                {
                    const std::string path = xml.ReadAttributeString("which_name", std::string());
                    int nRecord = -1;
                    // A known path decides. Otherwise the order number in "which" is translated
                    // through GetValueIndexByOrder, and without that number nRecord is -1 and the
                    // entry is skipped.
                    const auto it = mapIndex.find(path);
                    if (it != mapIndex.end())
                        nRecord = it->second;
                    else
                    {
                        const int nWhich = xml.ReadAttributeInt("which", -1);
                        nRecord = nWhich >= 0 ? GeneratorEditing(*this).GetValueIndexByOrder(*this, nWhich) : -1;
                    }
                    const int nIndex = xml.ReadAttributeInt("index", -1);
                    // Skipping leaves the value's present slot alone, whereas a refusal by Resolve
                    // sets it to -1. The record named by a skipped entry stays without an owner,
                    // unless another entry claims it, and is dropped after the loop.
                    if (nRecord < 0 || nRecord >= nRecords || nIndex < 0 || m_pValues == nullptr)
                        continue;
                    const std::string recordPath = GetPropertyRecords()[nRecord].m_sPath;
                    m_pValues[nRecord].m_nEditSlot = Resolve(
                        nIndex, "<error>[INTERNAL ERROR - '%s'] Node edit index out of range for property %s.  Edit removed.\n",
                        recordPath);
                }
                else if (name == "force")
                {
                    const int nWhich = xml.ReadAttributeInt("which", -1);
                    const int nIndex = xml.ReadAttributeInt("index", -1);
                    if (nWhich < 0 || nIndex < 0 || nWhich >= static_cast<int>(m_vForceProperties.size()))
                        continue;
                    m_vForceProperties[nWhich].m_nEditSlot = Resolve(
                        nIndex, "<error>[INTERNAL ERROR - '%s'] Node edit index out of range for force %s.  Edit removed.\n",
                        std::to_string(nWhich));
                }
                else
                {
                    for (int c = 0; c < COMMON_VALUE_COUNT; ++c)
                    {
                        if (name != kCommonValueNames[c])
                            continue;
                        const int nIndex = xml.ReadAttributeInt("index", -1);
                        // Here a negative or missing index clears the slot, unlike the derived and
                        // force entries, which leave it as it was.
                        if (nIndex < 0)
                            m_anCommonEditSlots[c] = -1;
                        else
                            m_anCommonEditSlots[c] = Resolve(
                                nIndex,
                                "<error>[INTERNAL ERROR - '%s'] Node edit index out of range for '%s'.  Edit removed.\n",
                                kCommonValueNames[c]);
                        break;
                    }
                }
            } while (xml.GoToNextSibling());
            xml.GoToParent();
        }
        xml.GoToParent();
    }
    // Records that no value, force or common slot names (read without an index, or replaced by
    // a record read for the same value) would never be edited again: they go.
    if (nRead > 0)
        DropUnownedEdits();

    if (xml.GoToChild("HandDrawn"))
    {
        // An existing record is reused. Its lists are replaced below, but a fixed-size or scalar
        // member missing from the file keeps its old value.
        if (!m_pHandDrawn)
            m_pHandDrawn = std::make_unique<SHandDrawnRecord>();
        SHandDrawnRecord& record = *m_pHandDrawn;
        ReadList(xml, "NumHandDrawnPoints", "HandDrawnPoints", record.m_vDrawnPoints, generatorName);
        ReadList(xml, "NumTransformedControlPoints", "TransformedControlPoints", record.m_vTransformedControlPoints,
                 generatorName);
        ReadList(xml, "NumControlPointOffsets", "ControlPointOffsets", record.m_vControlPointOffsets, generatorName);
        ReadList(xml, "NumControlPointStyles", "ControlPointStyles", record.m_vControlPointStyles, generatorName);
        ReadFixed(xml, "m_vecStartPos", record.m_vecStartPos);
        ReadFixed(xml, "m_matStart", record.m_matStart);
        ReadFixed(xml, "m_matStartInverse", record.m_matStartInverse);
        record.m_fStartSizeScalar = xml.ReadChildFloat("m_fStartSizeScalar", record.m_fStartSizeScalar);
        record.m_fControlPointScalar = xml.ReadChildFloat("m_fControlPointScalar", record.m_fControlPointScalar);
        // These node members fall back to fixed defaults instead of their present values: 1 for
        // the two size scalars, 0 for the others.
        m_fAbsoluteStartPercent = xml.ReadChildFloat("m_fAbsoluteStartPercent", 0.0f);
        m_fRelativeStartPercent = xml.ReadChildFloat("m_fRelativeStartPercent", 0.0f);
        m_fAngleStartPercent = xml.ReadChildFloat("m_fAngleStartPercent", 0.0f);
        m_uiSeedId = static_cast<uint32_t>(xml.ReadChildInt("m_uiSeedId", 0));
        m_fLocalSizeScalar = xml.ReadChildFloat("m_fLocalSizeScalar", 1.0f);
        m_fSink = xml.ReadChildFloat("m_fSink", 0.0f);
        m_fInheritedSizeScalar = xml.ReadChildFloat("m_fInheritedSizeScalar", 1.0f);
        xml.GoToParent();
        if (CTreeModel* pModel = GetModel())
            pModel->RemoveControlPoints(this, true);
    }
    else if (m_pHandDrawn)
    {
        // A form saved before the shape was drawn has no HandDrawn element, so loading it in an
        // undo removes the drawing.
        ClearHandDrawn();
    }
}
